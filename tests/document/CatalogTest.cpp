// The catalog: where the name dictionary's trees live, and the optional-content configuration
// (visibility of the groups, the order tree).
#include <gtest/gtest.h>

#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// Opens the file built from `doc` in `form`; the bytes are returned for offset checks.
std::string Open(TDocument& form, const TempDir& dir, const minipdf::Document& doc, const char* name = "doc.pdf") {
  // The file is built once, so the bytes written and the bytes returned are the same and an offset
  // found in them holds for the parsed file. A failed open is reported with EXPECT_TRUE because
  // ASSERT_TRUE needs a function returning void, so the caller goes on after a failure.
  const std::string bytes = doc.Build();
  testsupport::WriteBytes(dir / name, bytes);
  EXPECT_TRUE(form.openthePDFnow(dir / name)) << name;
  return bytes;
}

// Text that does not occur gives -1, since npos is narrowed to int32_t. Passed on as `from`, that
// -1 becomes the largest size_t again and the outer search fails too.
int32_t Offset(const std::string& bytes, const std::string& text, size_t from = 0) {
  return static_cast<int32_t>(bytes.find(text, from));
}

std::u16string U(const char16_t* s) { return s; }

}  // namespace

TEST(Catalog, NamesDictionaryLocatesItsTrees) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string catalogextra;
    bool direct;
  } cases[] = {
      {"direct.pdf", "/Names << /Dests 4 0 R /AP 5 0 R /EmbeddedFiles 6 0 R /JavaScript << /Names [] >> >>", true},
      {"referenced.pdf", "/Names 7 0 R", false},
  };
  // Both cases describe the same four trees, so only the checks on the place of the dictionary
  // itself depend on `direct`. Object 7 is added in either case but referenced only in the second.
  for (const Case& c : cases) {
    minipdf::Document d = minipdf::Pages(1, c.catalogextra);
    d.Add("<< /Names [] >>");  // 4
    d.Add("<< /Names [] >>");  // 5
    d.Add("<< /Names [] >>");  // 6
    d.Add("<< /Dests 4 0 R /AP 5 0 R /EmbeddedFiles 6 0 R /JavaScript << /Names [] >> >>");  // 7
    TDocument form;
    const std::string bytes = Open(form, dir, d, c.name);
    EXPECT_TRUE(form.namessetted) << c.name;
    EXPECT_EQ(form.namesoverwritepossetted, c.direct) << c.name;
    if (c.direct) {
      // The search finds the slash of the catalog's entry, and adding 1 gives the byte after it.
      // The inner /Names of /JavaScript is followed by an array and cannot match.
      EXPECT_EQ(form.namessettedpos, Offset(bytes, "/Names <<") + 1);
    } else {
      EXPECT_EQ(form.namesobj, 7);
    }
    EXPECT_TRUE(form.destsetted) << c.name;
    // The inner search skips to the body of object 4, so the expected position is that of the
    // tree's own dictionary and not of the reference to it.
    EXPECT_EQ(form.destsettedpos, Offset(bytes, "<<", Offset(bytes, "4 0 obj"))) << c.name;
    EXPECT_TRUE(form.embsetted && form.embsettedknowobj) << c.name;
    EXPECT_EQ(form.embsettedobj, 6) << c.name;
    EXPECT_TRUE(form.javasetted) << c.name;
    // /JavaScript is written in place in both cases, so it is found but has no object number,
    // unlike /EmbeddedFiles.
    EXPECT_FALSE(form.javasettedknowobj) << c.name;
    // Just the /Dests and /AP entries are kept as text; /EmbeddedFiles and /JavaScript are left
    // out.
    EXPECT_EQ(form.namesdircont, "/Dests 4 0 R /AP 5 0 R") << c.name;
  }
}

// Visibility of the groups from /BaseState, /ON and /OFF; group names decoded.
TEST(Catalog, OptionalContentVisibility) {
  TempDir dir;
  struct Case {
    const char* config;
    std::vector<bool> visible;  // groups 5, 6, 7, 8
  } cases[] = {
      {"", {true, true, true, true}},
      {"/D << >>", {true, true, true, true}},
      {"/D << /BaseState /OFF /ON [5 0 R] >>", {true, false, false, false}},
      {"/D << /BaseState /Unchanged /ON [6 0 R] >>", {false, true, false, false}},
      {"/D << /OFF [7 0 R 8 0 R] >>", {true, true, false, false}},
      {"/D 9 0 R", {false, false, true, false}},
  };
  for (const Case& c : cases) {
    minipdf::Document d = minipdf::Pages(1, "/OCProperties << /OCGs [5 0 R 6 0 R 7 0 R 8 0 R] " +
                                                std::string(c.config) + " >>");
    // Takes number 4 so that the groups become objects 5 to 8 and the configuration object 9.
    d.Add("<< >>");  // 4, unused
    d.Add("<< /Type /OCG /Name (Base) >>");
    d.Add("<< /Type /OCG /Name " + minipdf::HexUtf16(u"\u0394elta") + " >>");
    d.Add("<< /Type /OCG /Name (Seven) >>");
    d.Add("<< /Type /OCG /Name (Eight) >>");
    d.Add("<< /BaseState /OFF /ON [7 0 R] /Name (Config) /Creator (Test) /ListMode /VisiblePages >>");
    TDocument form;
    Open(form, dir, d);
    ASSERT_EQ(form.ocgs.Count(), 4u) << c.config;
    for (uint32_t g = 0; g < 4; ++g) {
      EXPECT_EQ(form.ocgs[g].obj, static_cast<int32_t>(5 + g));
      // With /BaseState /Unchanged and /ON [6 0 R], group 6 alone is visible: a group not listed
      // is then treated as under /OFF.
      EXPECT_EQ(form.ocgs[g].visible, c.visible[g]) << c.config << " group " << 5 + g;
      EXPECT_EQ(form.getocgvisible(5 + static_cast<int32_t>(g), 0), c.visible[g]);
    }
    EXPECT_EQ(form.ocgs[1].name, U(u"\u0394elta"));
    // A number that belongs to no group counts as visible.
    EXPECT_TRUE(form.getocgvisible(99, 0));  // no such group
  }
  // The configuration given by reference, with its texts and list mode.
  minipdf::Document d = minipdf::Pages(1, "/OCProperties << /OCGs [4 0 R] /D 5 0 R >>");
  d.Add("<< /Type /OCG /Name (A) >>");
  d.Add("<< /Name (Config) /Creator (Test) /ListMode /VisiblePages /BaseState /Unchanged >>");
  TDocument form;
  Open(form, dir, d, "config.pdf");
  EXPECT_EQ(form.ocddir.name, U(u"Config"));
  EXPECT_EQ(form.ocddir.creator, U(u"Test"));
  EXPECT_EQ(form.ocddir.listmode, 1);
  EXPECT_EQ(form.ocddir.basestate, 2);
  // Reopening another file empties the configuration.
  Open(form, dir, minipdf::Pages(1), "plain.pdf");
  EXPECT_EQ(form.ocgs.Count(), 0u);
  EXPECT_TRUE(form.ocddir.name.empty());
  EXPECT_EQ(form.ocddir.listmode, 0);
  EXPECT_EQ(form.ocddir.basestate, 0);
}

TEST(Catalog, OrderTree) {
  TempDir dir;
  // Only object 4 is a group here. The orders name objects 5 to 8, which the file does not have,
  // so the tree must keep references without looking them up.
  auto build = [](const std::string& order) {
    minipdf::Document d =
        minipdf::Pages(1, "/OCProperties << /OCGs [4 0 R] /D << /Order " + order + " >> >>");
    d.Add("<< /Type /OCG /Name (A) >>");
    return d;
  };
  {
    TDocument form;
    Open(form, dir, build("[5 0 R [(Label) 6 0 R 7 0 R] 8 0 R]"));
    const Torder& root = form.ocddir.order;
    ASSERT_EQ(root.elements.Count(), 3u);
    EXPECT_EQ(root.elements[0].kind, 0);
    EXPECT_EQ(root.elements[0].obj, 5);
    ASSERT_EQ(root.elements[1].kind, 1);
    const Torder& nested = *root.elements[1].sub;
    // The leading string becomes the name of the nested order and is not an element, which leaves
    // two elements.
    EXPECT_EQ(nested.name, U(u"Label"));
    ASSERT_EQ(nested.elements.Count(), 2u);
    EXPECT_EQ(nested.elements[0].obj, 6);
    EXPECT_EQ(nested.elements[1].obj, 7);
    EXPECT_EQ(root.elements[2].obj, 8);
  }
  {
    // An extra "]" leaves the scan at the root.
    TDocument form;
    Open(form, dir, build("[5 0 R ] 8 0 R]"));
    ASSERT_EQ(form.ocddir.order.elements.Count(), 2u);
    EXPECT_EQ(form.ocddir.order.elements[1].obj, 8);
  }
  {
    // Arrays nested ten thousand deep neither overflow the stack nor lose the reference after them.
    std::string deep = "[" + std::string(10000, '[') + "5 0 R" + std::string(10000, ']') + " 8 0 R]";
    TDocument form;
    Open(form, dir, build(deep));
    // Follows the first element of each level down. Keeping every bracket would give a depth of
    // 10000, so the check below requires that the tree is cut off earlier.
    const Torder* node = &form.ocddir.order;
    int depth = 0;
    while (node->elements.Count() > 0 && node->elements[0].kind == 1) {
      node = node->elements[0].sub.get();
      ++depth;
    }
    EXPECT_LT(depth, 10000);
    // The last root element is taken, since the reference after the nested arrays must still land
    // at the root.
    EXPECT_EQ(form.ocddir.order.elements[form.ocddir.order.elements.Count() - 1].obj, 8);
    form.ClearAll();
    EXPECT_EQ(form.ocddir.order.elements.Count(), 0u);
  }
}
