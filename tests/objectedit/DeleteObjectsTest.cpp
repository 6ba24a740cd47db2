// Deleting page objects: the bytes each kind leaves behind, the area tools' flagged deletes, the
// colour match of the colour deletes, and a saved copy that lacks what was deleted.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "objectedit/PageObjectsHold.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::PageContent;
using testsupport::TempDir;

namespace deleteobjtest {

// Checks the delete calls by the exact bytes they leave in the content of a page. TDeletePage
// builds and interprets the page, Mark sets selected or deletethis on the objects in doc.texte,
// and a delete call then rewrites the content. Interpretation has to come before Mark, because the
// objects and their byte ranges come from it. TDeleteDoc replaces SetStateToModified with a
// counter, so a test can tell how often a change was reported.
struct TDeleteDoc : testsupport::TRecordingDocument {
  int modified = 0;
  void SetStateToModified() override { ++modified; }
};

std::string Image() {
  return testsupport::LengthStream(
      "\x80", "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 ");
}

struct TDeletePage {
  TempDir dir;
  TDeleteDoc doc;
  bool Open(const std::string& content) {
    // The picture and the shading have to become objects 7 and 8, the numbers the resources give,
    // so their order in the list matters.
    testsupport::OpenPage(doc, dir, content,
                          "/XObject << /Im1 7 0 R >> /Shading << /Sh1 8 0 R >>",
                          {Image(), "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
                                    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"});
    return InterpretPageForCommand(doc, 0);
  }
  // Selects (or flags for the area tools) the objects of the page that `pick` takes.
  int Mark(const std::function<bool(const ttext&)>& pick, bool flag = false) {
    int n = 0;
    for (uint32_t i = 0; i < doc.texte.Count(); ++i) {
      ttext& o = doc.texte[i];
      // Objects count pages from 1, while doc.pages counts from 0. Clip saves and restores and
      // types above kObjPath never reach pick. The chosen flag is written on every object, true or
      // false, so a mark from an earlier call does not linger.
      const bool take = o.page == 1 && !o.saveclippath && !o.restoreclippath && o.objtyp <= kObjPath && pick(o);
      (flag ? o.deletethis : o.selected) = take;
      n += take;
    }
    doc.globalrrepage = 1;
    return n;
  }
};

bool AnyText(const ttext& o) { return o.objtyp == kObjText; }
bool AnyPath(const ttext& o) { return o.objtyp == kObjPath; }
bool AnyPicture(const ttext& o) { return o.objtyp == kObjPicture; }

TEST(DeleteObjects, TheBytesEachKindLeaves) {
  struct Case {
    const char* what;
    std::string content;
    bool (*pick)(const ttext&);
    std::string want;
  };
  // A string becomes () and keeps its operator; numbers in an array stay. A painting operator
  // becomes n and a space, which ends the path unpainted: S takes its line break along, S before
  // /G grows by a byte, and f* fits exactly. /Im1 Do leaves nothing, hence two spaces before Q. In
  // the row with the limit 18, the paths start at 0 and 23, so only the first is picked.
  const Case cases[] = {
      {"literal", "BT /F1 9 Tf (Hello) Tj ET", AnyText, "BT /F1 9 Tf () Tj ET"},
      {"array", "BT /F1 9 Tf [(He) -20 (llo)] TJ ET", AnyText, "BT /F1 9 Tf [() -20 ()] TJ ET"},
      {"hex", "BT /F1 9 Tf <48656C6C6F> Tj ET", AnyText, "BT /F1 9 Tf () Tj ET"},
      {"nested parentheses", "BT /F1 9 Tf (a(b)c) Tj ET", AnyText, "BT /F1 9 Tf () Tj ET"},
      {"escaped parenthesis", "BT /F1 9 Tf (a\\)b) Tj ET", AnyText, "BT /F1 9 Tf () Tj ET"},
      {"escaped backslash before the end", "BT /F1 9 Tf (a\\\\) Tj ET", AnyText, "BT /F1 9 Tf () Tj ET"},
      {"path before a line break", "0 0 m 100 100 l S\n", AnyPath, "0 0 m 100 100 l n "},
      {"path before a name keeps a delimiter", "0 0 m 100 100 l S/G gs 0 0 m 5 5 l S\n",
       [](const ttext& o) { return o.objtyp == kObjPath && o.streampos < 18; }, "0 0 m 100 100 l n /G gs 0 0 m 5 5 l S\n"},
      {"two-byte operator", "0 0 100 100 re f*\n", AnyPath, "0 0 100 100 re n \n"},
      {"shading loses its name", "q /Sh1 sh Q\n", AnyPath, "q n  Q\n"},
      {"picture", "q 10 0 0 10 5 5 cm /Im1 Do Q\n", AnyPicture, "q 10 0 0 10 5 5 cm  Q\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDeletePage t;
    ASSERT_TRUE(t.Open(c.content));
    ASSERT_GT(t.Mark(c.pick), 0);
    t.doc.DelSelectedObjects();
    // The loader ends the content with a line break of its own.
    EXPECT_EQ(PageContent(t.doc.pages[0]), c.want + "\n");
    EXPECT_EQ(t.doc.modified, 1);
    EXPECT_TRUE(t.doc.pages[0].changed);
    // No object is selected afterwards.
    for (uint32_t i = 0; i < t.doc.texte.Count(); ++i) EXPECT_FALSE(t.doc.texte[i].selected);
    testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
  }
}

TEST(DeleteObjects, NothingSelectedKeepsTheBytes) {
  TDeletePage t;
  const std::string content = "q 1 0 0 1 0 0 cm BT /F1 9 Tf (Hi) Tj ET Q 0 0 m 5 5 l S\n";
  ASSERT_TRUE(t.Open(content));
  t.Mark([](const ttext&) { return false; });
  t.doc.DelSelectedObjects();
  EXPECT_EQ(PageContent(t.doc.pages[0]), content + "\n");
  // The change is reported once even though nothing was selected.
  EXPECT_EQ(t.doc.modified, 1);
}

TEST(DeleteObjects, FlaggedByTheAreaTools) {
  TDeletePage t;
  ASSERT_TRUE(t.Open("BT /F1 9 Tf (Hi) Tj ET 0 0 m 5 5 l S\n1 1 m 9 9 l S/G gs\n"));
  t.Mark(AnyText, true);
  t.doc.DeleteMarkedTexts();
  EXPECT_EQ(PageContent(t.doc.pages[0]), "BT /F1 9 Tf () Tj ET 0 0 m 5 5 l S\n1 1 m 9 9 l S/G gs\n\n");
  // The area helpers leave interpretation to their caller: the objects' ranges are still the
  // old ones, which are the same here (a string emptied ahead of nothing else).
  ASSERT_TRUE(InterpretPageForCommand(t.doc, 0));
  t.Mark(AnyPath, true);
  t.doc.DelMarkedVektors();
  // Unlike DelSelectedObjects in the table above, this call keeps the line break after S and puts
  // n and a space before it.
  EXPECT_EQ(PageContent(t.doc.pages[0]), "BT /F1 9 Tf () Tj ET 0 0 m 5 5 l n \n1 1 m 9 9 l n /G gs\n\n");
  EXPECT_EQ(t.doc.modified, 2);
}

TEST(DeleteObjects, ColourMatchOfTheColourDeletes) {
  TDeletePage t;
  // Stroked in (109, 41, 9) and (110, 50, 0); filled in (109, 41, 9); filled and stroked.
  ASSERT_TRUE(t.Open("0.427451 0.160784 0.035294 RG 0 0 m 5 5 l S\n"
                     "0.431373 0.196078 0 RG 0 0 m 6 6 l S\n"
                     "0.427451 0.160784 0.035294 rg 0 0 5 5 re f\n"
                     "0.427451 0.160784 0.035294 RG 0 0 7 7 re B\n"));
  // Red is the lowest byte. The first stroke is 9 away in each channel (109 to 100, 41 to 50, 9 to
  // 0) and matches; the second is 10 away in red and does not.
  const uint32_t swatch = 100 | (50 << 8) | (0 << 16);
  EXPECT_EQ(t.doc.SelectPathsOfColor(1, true, swatch), 1);  // the first line only
  EXPECT_TRUE(t.doc.texte[0].objtyp == kObjPath && t.doc.texte[0].selected);
  // The path painted with B still has the fill colour set by the rg one line earlier. It counts
  // here as filled, and did not count as stroked above.
  EXPECT_EQ(t.doc.SelectPathsOfColor(1, false, swatch), 2);  // the filled ones, the stroked one too
  EXPECT_EQ(t.doc.SelectPathsOfColor(2, false, swatch), 0);
}

TEST(DeleteObjects, SavedCopyLacksTheDeletedObjects) {
  TDeletePage t;
  ASSERT_TRUE(t.Open("BT /F1 20 Tf 50 700 Td (Keepme) Tj ET\nBT /F1 20 Tf 50 600 Td (Dropme) Tj ET\n"
                     "q 100 0 0 100 300 300 cm /Im1 Do Q\n"));
  t.Mark([](const ttext& o) {
    return o.objtyp == kObjPicture || (o.objtyp == kObjText && o.textobj && o.textobj->ntext == u"Dropme");
  });
  t.doc.DelSelectedObjects();
  const auto out = testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
  const std::string text = testsupport::Run({"pdftotext", out.string(), "-"}).out;
  EXPECT_NE(text.find("Keepme"), std::string::npos);
  EXPECT_EQ(text.find("Dropme"), std::string::npos);
  const std::string images = testsupport::Run({"pdfimages", "-list", out.string()}).out;
  // Each picture's row in this list has the type image, and the heading lacks that word, so
  // finding none means no picture is left.
  EXPECT_EQ(images.find("image"), std::string::npos) << images;
}

}  // namespace deleteobjtest
