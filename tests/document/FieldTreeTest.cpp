// The field tree: kind, value and name of a field through its parent (which sits on its first
// kid's page), radio groups across pages, parents that loop or go on too long, pop-ups, new link
// numbers and line breaks. Files are written here and checked with qpdf.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FormFiles.h"
#include "annotations/CommentKeys.h"
#include "core/LimitCounts.h"
#include "core/Limits.h"
#include "core/Random.h"

using namespace vellumor;
using formfiles::FormFile;
using formfiles::Opened;

namespace {

std::string Widget(const std::string& more) {
  return "<< /Type /Annot /Subtype /Widget /Rect [100 600 120 620] /F 4 " + more + " >>";
}

// A radio group whose parent (object 7, in no /Annots) has the value /B: button 5 (state /A) on
// page 1, button 6 (state /B) on page 2. The state streams are 8 and 9.
std::string RadioAcrossPages(int32_t groupflags = 49152) {
  const int first = formfiles::FirstObject(2);  // 5
  EXPECT_EQ(first, 5);
  const std::string states = "/AP << /N << /A 8 0 R /Off 9 0 R >> >>";
  const std::string statesb = "/AP << /N << /B 8 0 R /Off 9 0 R >> >>";
  return FormFile({{5}, {6}},
                  {Widget("/Parent 7 0 R /AS /Off " + states), Widget("/Parent 7 0 R /AS /B " + statesb),
                   "<< /FT /Btn /Ff " + std::to_string(groupflags) + " /T (choice) /V /B /Kids [5 0 R 6 0 R] >>",
                   minipdf::Stream("/BBox [0 0 20 20]", "0 g 5 5 10 10 re f"),
                   minipdf::Stream("/BBox [0 0 20 20]", "")},
                  "/AcroForm << /Fields [7 0 R] >>");
}

std::vector<bool> CheckedOf(Opened& o, std::initializer_list<std::pair<uint32_t, int32_t>> records) {
  std::vector<bool> out;
  for (const auto& [page, obj] : records) out.push_back(o.Take(page, obj)->ischecked);
  return out;
}

TEST(FieldTree, ParentOnAnotherPageIsFoundAndEveryPlaceIsKept) {
  Opened o;
  ASSERT_TRUE(o.Open(RadioAcrossPages()));
  // The parent joined the list of its first kid's page, once.
  ASSERT_EQ(o.List(0).Count(), 2u);
  ASSERT_EQ(o.List(1).Count(), 1u);
  EXPECT_EQ(o.List(0)[1].comobj, 7);
  EXPECT_EQ(o.List(0)[1].caption, u"choice");

  // From inside a First/WhileNext loop over page 2's list.
  TDocument& f = o.form;
  f.pages.GetObject(1);
  TDynaArray<TComment>& list = o.List(1);
  list.First();
  ASSERT_TRUE(list.WhileNext());
  TComment* const button = f.acom;
  f.anrpage = 77;
  ASSERT_TRUE(f.FindParent(true));
  EXPECT_EQ(f.anrpage, 0);
  EXPECT_EQ(f.anr, 1);
  EXPECT_EQ(f.ob, 7);
  EXPECT_EQ(f.ge, 0);
  EXPECT_EQ(f.apage, &f.pages[1]);
  EXPECT_EQ(f.pages.CurrentIndex(), 1);
  EXPECT_EQ(f.acom, button);
  EXPECT_EQ(list.CurrentIndex(), 1);  // the loop's cursor, one past the record

  // The caller's way to the parent, and back to its page.
  f.pages.GetObject(static_cast<uint32_t>(f.anrpage));
  f.apage->annots->GetObject(static_cast<uint32_t>(f.anr));
  f.ReturnToPreFindParentPage();
  EXPECT_EQ(f.acom->comobj, 7);
  EXPECT_EQ(f.apage, &f.pages[1]);

  // Kind and value come from the parent, wherever it is.
  f.acom = button;
  EXPECT_EQ(f.GetBtnType(list), 3);
  EXPECT_EQ(f.GetCommentText(true), u"/B");
  EXPECT_EQ(f.GetCommentCaption(true), u"choice");
  EXPECT_EQ(f.getCompleteCommentCaption(true), u"choice");

  // No parent: false, and ob/ge/anr describe the record itself.
  TComment* const parent = o.Take(0, 7);
  f.anrpage = 77;
  EXPECT_FALSE(f.FindParent(true));
  EXPECT_EQ(f.anrpage, 77);
  EXPECT_EQ(f.ob, 7);
  EXPECT_EQ(f.anr, 1);
  EXPECT_EQ(f.acom, parent);
}

// The value names the checked state through the parent: the button on page 2 is on, the one on
// page 1 off. A click on page 1 leaves exactly that one on, across both pages.
TEST(FieldTree, RadioGroupAcrossPagesKeepsOneButtonOn) {
  struct Case {
    const char* name;
    int32_t flags;
    int32_t kind;
  };
  for (const Case c : {Case{"cannot be switched off", 49152, 3}, Case{"radio", 32768, 4}}) {
    SCOPED_TRACE(c.name);
    Opened o;
    ASSERT_TRUE(o.Open(RadioAcrossPages(c.flags)));
    EXPECT_EQ(CheckedOf(o, {{0, 5}, {1, 6}}), (std::vector<bool>{false, true}));
    EXPECT_FALSE(o.Take(0, 7)->ischecked);

    TComment* clicked = o.Take(0, 5);
    EXPECT_EQ(o.form.GetBtnType(o.List(0)), c.kind);
    o.form.UncheckOptionssiblings(o.List(0));
    clicked->ischecked = true;
    EXPECT_EQ(CheckedOf(o, {{0, 5}, {1, 6}}), (std::vector<bool>{true, false}));

    // Changed marks reach the other kid on the other page, and the record itself.
    o.Take(0, 5);
    o.form.ComChangeAllSiblings(o.List(0));
    EXPECT_TRUE(o.Take(0, 5)->comchanged);
    EXPECT_TRUE(o.Take(1, 6)->comchanged);
  }
}

// A group made in the program is tied by link numbers: every button is switched off, the
// clicked one too, and the caller sets that one.
TEST(FieldTree, RadioGroupMadeInTheProgramByLinkNumbers) {
  Opened o;
  ASSERT_TRUE(o.Open(FormFile({{}}, {})));
  TDocument& f = o.form;
  f.pages.GetObject(0);
  TDynaArray<TComment>& list = o.List(0);
  auto add = [&] {
    TComment* c = list.Add();
    CreateCommentLists(*c, f.CommentBindings());
    return static_cast<uint32_t>(list.Count() - 1);
  };
  const uint32_t group = add();
  list[group].formtype = u"/Btn";
  list[group].ffflags = 0xC000;
  list[group].flex = f.getnewflex();
  for (int k = 0; k < 3; ++k) {
    const uint32_t b = add();
    list[b].kind = 7;
    list[b].flex = f.getnewflex();
    list[b].parentsetted = list[b].parentflex = true;
    list[b].linkflex = list[group].flex;
    list[b].ischecked = true;
    TKidRef* kid = list[group].ckids->Add();
    kid->flex = list[b].flex;
    kid->byflex = true;
  }
  f.acom = list.GetObject(2);
  EXPECT_EQ(f.GetBtnType(list), 3);
  f.UncheckOptionssiblings(list);
  EXPECT_FALSE(list[1].ischecked || list[2].ischecked || list[3].ischecked);
}

// Parent links that loop, or go on past the limit, end every climb: opening, the full name, the
// button kind, the value and the topmost ancestor.
TEST(FieldTree, LoopingAndOverlongParentChainsEnd) {
  struct Case {
    const char* name;
    std::vector<std::string> objects;  // object 4 is the widget on the page
    std::u16string fullname;
  };
  std::vector<std::string> chain = {Widget("/T (w) /Parent 5 0 R")};
  const int length = limits::kMaxFieldParentDepth + 20;
  for (int i = 0; i < length; ++i)
    chain.push_back("<< /T (p" + std::to_string(i) + ") /Parent " + std::to_string(6 + i) + " 0 R >>");
  chain.push_back("<< /T (root) >>");
  std::u16string deepest;  // the names the climb reaches: the widget and its parents up to the limit
  for (int i = limits::kMaxFieldParentDepth - 2; i >= 0; --i) {
    const std::string part = "p" + std::to_string(i);
    deepest += std::u16string(part.begin(), part.end()) + u".";
  }
  const Case cases[] = {
      {"self-parent", {Widget("/T (self) /Parent 4 0 R")}, u"self"},
      {"A to B to A", {Widget("/T (w) /Parent 5 0 R"), "<< /T (a) /Parent 6 0 R >>", "<< /T (b) /Parent 5 0 R >>"},
       u"b.a.w"},
      {"past the limit", chain, deepest + u"w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    TLimitCounts counts;
    const TLimitCountScope scope(&counts);
    ASSERT_TRUE(o.Open(FormFile({{4}}, c.objects)));
    TDocument& f = o.form;
    f.pages.GetObject(0);
    f.acom = o.List(0).GetObject(0);
    EXPECT_EQ(f.getCompleteCommentCaption(false), c.fullname);
    EXPECT_EQ(f.GetBtnType(o.List(0)), 0);
    EXPECT_EQ(f.GetCommentText(false), u"");
    EXPECT_TRUE(f.FindParent(false));
    EXPECT_EQ(f.acom, &o.List(0)[0]);
  }
}

TEST(FieldTree, NamesAndValuesThroughParents) {
  // Widget 4 (no name, no value) under field 5 (b, no value) under 6 (a); widget 7 has a name of
  // its own (it is a field) under 6; widget 8 under field 9, which has a value with line breaks.
  Opened o;
  ASSERT_TRUE(o.Open(FormFile({{4, 7, 8}}, {Widget("/Parent 5 0 R"), "<< /T (b) /FT /Tx /Parent 6 0 R >>",
                                            "<< /T (a) /Kids [5 0 R 7 0 R] >>", Widget("/T (c) /FT /Tx /Parent 6 0 R"),
                                            Widget("/Parent 9 0 R"), "<< /T (d) /FT /Tx /V (one\\rtwo\\n) >>"})));
  TDocument& f = o.form;
  o.Take(0, 4);
  EXPECT_EQ(f.getCompleteCommentCaption(false), u"a.b");
  EXPECT_EQ(f.GetCommentCaption(false), u"b");
  EXPECT_EQ(f.GetCommentText(false), u"");  // through a parent without a value
  o.Take(0, 8);
  EXPECT_EQ(f.GetCommentText(false), u"one\r\ntwo");

  // A widget without a name stores its value in its field, even while the field has none; the
  // widget mirrors it without owning it.
  TComment* widget = o.Take(0, 4);
  f.SetCommentText(false, u"typed");
  EXPECT_FALSE(widget->textsetted);
  EXPECT_TRUE(o.Take(0, 5)->textsetted);
  EXPECT_EQ(o.Take(0, 5)->text, u"typed");
  o.Take(0, 4);
  EXPECT_EQ(f.GetCommentText(false), u"typed");

  // A widget that is a field of its own keeps its value while its parent has none.
  TComment* named = o.Take(0, 7);
  f.SetCommentText(false, u"own");
  EXPECT_TRUE(named->textsetted);
  EXPECT_EQ(named->text, u"own");
  EXPECT_FALSE(o.Take(0, 6)->textsetted);

  // Renaming a widget without a name renames its field; neither gains a name flag.
  widget = o.Take(0, 4);
  f.SetCommentCaption(false, u"renamed");
  EXPECT_EQ(widget->caption, u"renamed");
  EXPECT_FALSE(widget->captionsetted);
  EXPECT_EQ(o.Take(0, 5)->caption, u"renamed");
  o.Take(0, 4);
  EXPECT_EQ(f.getCompleteCommentCaption(false), u"a.renamed");
}

// Kind by the node that carries the type: a radio flag on a record without a parent makes a
// check box; the push-button flag a push button; an untyped parent passes to its own parent.
TEST(FieldTree, ButtonKinds) {
  struct Case {
    const char* name;
    std::vector<std::string> objects;  // object 4 is the widget
    int32_t kind;
  };
  const Case cases[] = {
      {"radio flag alone", {Widget("/FT /Btn /Ff 32768")}, 1},
      {"push button", {Widget("/FT /Btn /Ff 65536")}, 2},
      {"check box", {Widget("/FT /Btn")}, 1},
      {"text", {Widget("/FT /Tx")}, 0},
      {"radio through an untyped parent",
       {Widget("/Parent 5 0 R"), "<< /T (x) /Parent 6 0 R >>", "<< /T (g) /FT /Btn /Ff 32768 >>"}, 4},
      {"text parent of a button widget", {Widget("/FT /Btn /Parent 5 0 R"), "<< /T (t) /FT /Tx >>"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    ASSERT_TRUE(o.Open(FormFile({{4}}, c.objects)));
    o.Take(0, 4);
    EXPECT_EQ(o.form.GetBtnType(o.List(0)), c.kind);
  }
}

TEST(FieldTree, PopupOnTheSamePage) {
  Opened o;
  ASSERT_TRUE(o.Open(FormFile({{4, 5}}, {"<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] /Popup 5 0 R >>",
                                         "<< /Type /Annot /Subtype /Popup /Rect [30 30 200 100] /Parent 4 0 R >>"})));
  o.Take(0, 4);
  EXPECT_TRUE(o.form.FindPopup());
  EXPECT_EQ(o.form.anr, 1);
  EXPECT_EQ(o.form.ob, 5);
  o.Take(0, 5);
  EXPECT_FALSE(o.form.FindPopup());
}

// The seeded generator gives the same numbers again: a number a record of the page already has
// is drawn again.
TEST(FieldTree, NewLinkNumbersAvoidThoseOfThePage) {
  Opened o;
  ASSERT_TRUE(o.Open(FormFile({{}}, {})));
  TDocument& f = o.form;
  f.pages.GetObject(0);
  SeedRandom(1234);
  const int32_t first = f.getnewflex();
  const int32_t second = f.getnewflex();
  EXPECT_GE(first, 1);
  EXPECT_LE(first, 999999);
  TComment* c = o.List(0).Add();
  CreateCommentLists(*c, f.CommentBindings());
  c->flex = first;
  SeedRandom(1234);
  EXPECT_EQ(f.getnewflex(), second);
}

TEST(FieldTree, LineBreaksBecomeCrLf) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"one\ntwo\r\n", u"one\r\ntwo"},
      {u"a\rb\r\rc", u"a\r\nb\r\n\r\nc"},
      {u"a\r\n\r\nb", u"a\r\n\r\nb"},
      {u"\n", u""},
      {std::u16string(u"cut\0off", 7), u"cut"},
      {u"", u""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(NormalizeLineBreaks(in), want) << testsupport::ShowUtf16(in);
}

}  // namespace
