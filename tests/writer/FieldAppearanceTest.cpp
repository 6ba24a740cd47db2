// Field appearances built before a save: golden stream text for text fields, check boxes and
// push buttons, the /DA helpers and the wrapping of multi-line values, and saved files checked
// with qpdf and read back by MuPDF's text extraction (which draws the appearance streams).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "annotations/FieldAppearanceText.h"
#include "app/MiniPdf.h"
#include "core/Random.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/PopplerPage.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

class TFormDocument : public testsupport::TRecordingDocument {
 public:
  bool cross = false;
  bool CheckBoxCrossOption() const override { return cross; }
};

// One page 300 by 200 units, with `annots` as its /Annots and `more` as objects 5 on.
minipdf::Document OnePage(const std::string& annots = "", const std::vector<std::string>& more = {},
                          const std::string& catalogextra = "") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R " + catalogextra + " >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << >> " +
        (annots.empty() ? std::string() : "/Annots " + annots) + " >>");
  d.Add(minipdf::Stream("", ""));
  for (const std::string& o : more) d.Add(o);
  return d;
}

struct Form {
  TempDir dir;
  TFormDocument doc;

  bool Open(const minipdf::Document& d) {
    WriteBytes(dir / "in.pdf", d.Build());
    return doc.openthePDFnow(dir / "in.pdf");
  }
  // A widget made in the program, w by h points, its top left 1 inch from the page's.
  TComment& Field(const std::u16string& type, int32_t ff, float w, float h) {
    doc.apage = &doc.pages[0];
    TComment& c = *doc.pages[0].annots->Add();
    CreateCommentLists(c, doc.CommentBindings());
    c.kind = 7;
    c.flex = doc.getnewflex();
    c.formtype = type;
    c.ffflags = ff;
    c.caption = u"f" + std::u16string(1, static_cast<char16_t>(u'0' + doc.pages[0].annots->Count()));
    c.captionsetted = true;
    // At the page top, so the height in inches comes back to whole points.
    c.x1 = 1;
    c.y1 = 0;
    c.x2 = 1 + w / 72;
    c.y2 = h / 72;
    c.flags = 4;
    c.comchanged = true;
    return c;
  }
  static std::string Stream(const TComment& c, uint32_t k = 0) {
    const TAppearanceEntry& e = (*c.apps)[k];
    return std::string(e.DataText());
  }
  std::string Save() {
    if (doc.SavePDFNEW(dir / "out.pdf") != 1) return {};
    return ReadText(dir / "out.pdf");
  }
  fs::path Out() const { return dir / "out.pdf"; }
};

void ExpectSound(const fs::path& file) {
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0) << "qpdf --check " << file;
}

// What MuPDF reads off the page, appearance streams included.
std::string MuPdfText(const fs::path& file) {
  return testsupport::Run({"mutool", "draw", "-q", "-F", "txt", "-o", "-", file.string()}).out;
}

TEST(FieldAppearanceText, GoldenStreamsOfNewAppearances) {
  Form f;
  ASSERT_TRUE(f.Open(OnePage()));
  TComment& hello = f.Field(u"/Tx", 0, 144, 12);
  hello.text = u"Hello";
  hello.textsetted = true;
  TComment& centred = f.Field(u"/Tx", 0, 144, 12);
  centred.text = u"Hello";
  centred.textsetted = true;
  centred.quadding = 1;
  TComment& check = f.Field(u"/Btn", 0, 20, 20);
  TComment& button = f.Field(u"/Btn", 0x10000, 72, 20);
  button.ca = u"OK";
  TComment& typed = f.Field(u"/Btn", 0x10000, 72, 20);
  typed.ca = u"a(b\\";
  TComment& small = f.Field(u"/Tx", 0, 100, 8);
  small.text = u"x";
  TComment& fixed = f.Field(u"/Tx", 0, 100, 20);
  fixed.text = u"x";
  fixed.dastring = u"/DA(/Helv 10 Tf 0 g)";
  TComment& rotated = f.Field(u"/Tx", 0, 40, 100);
  rotated.rotate = 90;
  f.doc.RenderAppearances(5, 6);

  EXPECT_EQ(Form::Stream(hello), "/Tx BMC q  BT /Helv 7.5 Tf 0 0 0 rg  2 3 Td (Hello) Tj ET Q EMC");
  EXPECT_EQ(hello.dastring, u"/DA(/Helv 7.5 Tf 0 0 0 rg )");
  EXPECT_EQ(hello.drstring, u"/DR<</Font<</Helv 5 0 R>>>>");
  EXPECT_EQ((*hello.apps)[0].resources, u"/Resources<</Font<</Helv 5 0 R>>>>");
  EXPECT_EQ((*hello.apps)[0].mode, 3);
  // Fields of one /DR hold one copy of it and of the /Resources text made from it.
  EXPECT_EQ(centred.drstring.data(), hello.drstring.data());
  EXPECT_EQ((*centred.apps)[0].resources.data(), (*hello.apps)[0].resources.data());
  // Hello in Helvetica: 722 + 556 + 222 + 222 + 556 thousandths.
  EXPECT_FLOAT_EQ(f.doc.FieldTextWidth(centred, u"Hello", 7.5f), 2278 * 7.5f / 1000);
  EXPECT_EQ(Form::Stream(centred), "/Tx BMC q  BT /Helv 7.5 Tf 0 0 0 rg  " +
                                       fieldappearance::Num((144 - 2278 * 7.5f / 1000) / 2) + " 3 Td (Hello) Tj ET Q EMC");
  EXPECT_EQ(Form::Stream(check), "q BT /ZaDb 16 Tf 0 0 0 rg 4 4 Td (4) Tj ET Q");
  EXPECT_EQ((*check.apps)[0].statename, u"/Yes");
  EXPECT_EQ((*check.apps)[0].resources, u"/Resources << /Font << /ZaDb 6 0 R >> /ProcSet[/PDF/Text]>>");
  const float ok = (72 - f.doc.FieldTextWidth(button, u"OK", 8)) / 2;
  EXPECT_EQ(Form::Stream(button), "q  BT /Helv 8 Tf 0 0 0 rg " + fieldappearance::Num(ok) + " 6 Td (OK) Tj ET Q");
  // A typed caption cannot end the string early.
  EXPECT_NE(Form::Stream(typed).find("(a\\(b\\\\) Tj"), std::string::npos) << Form::Stream(typed);
  // 8 - 4.5 is raised to 4; a fixed size is kept and places the text.
  EXPECT_NE(Form::Stream(small).find("/Helv 4 Tf"), std::string::npos) << Form::Stream(small);
  EXPECT_NE(Form::Stream(fixed).find("/Helv 10 Tf"), std::string::npos) << Form::Stream(fixed);
  EXPECT_NE(Form::Stream(rotated).find(" 0 1 -1 0 40 0 cm "), std::string::npos) << Form::Stream(rotated);
}

TEST(FieldAppearanceText, FontSizeAndColourOfTheDefaultAppearance) {
  float inuse = 0;
  EXPECT_EQ(fieldappearance::FitFontSize(u"/DA(/Helv 0 Tf 0 g)", 7.5f, inuse), u"/DA(/Helv 7.5 Tf 0 g)");
  EXPECT_EQ(inuse, 7.5f);
  EXPECT_EQ(fieldappearance::FitFontSize(u"/DA(/Helv 0 Tf 0 g)", 1, inuse), u"/DA(/Helv 4 Tf 0 g)");
  EXPECT_EQ(inuse, 4);
  EXPECT_EQ(fieldappearance::FitFontSize(u"/DA(/Helv 10 Tf 0 g)", 7.5f, inuse), u"/DA(/Helv 10 Tf 0 g)");
  EXPECT_EQ(inuse, 10);
  // A size that cannot be read, or is not finite, leaves the size in use.
  for (const char16_t* da : {u"/DA(/Helv x Tf 0 g)", u"/DA(/Helv 1e99 Tf 0 g)", u"/DA(/Helv Tf)"}) {
    inuse = 9;
    fieldappearance::FitFontSize(da, 7.5f, inuse);
    EXPECT_EQ(inuse, 9);
  }
  EXPECT_EQ(fieldappearance::RecolourDA(u"/DA (/Helv 0 Tf 0 g) ", 0x0000FF), u" /DA ( /Helv 0 Tf 1 0 0 rg )");
  EXPECT_EQ(fieldappearance::RecolourDA(u"/DA(/Helv 0 Tf 0 0 1 rg)", 0x00FF00), u" /DA ( /Helv 0 Tf 0 1 0 rg )");
  EXPECT_EQ(fieldappearance::RecolourDA(u"/DA(/F1 9 Tf 0 0 0 1 k)", 0), u" /DA ( /F1 9 Tf 0 0 0 rg )");
}

TEST(FieldAppearanceText, WrapsAtBlanksThenBetweenCharacters) {
  // Every character 500 thousandths wide: at size 10, 5 units each.
  auto each = [](char16_t) { return 500.0f; };
  auto lines = [&](std::u16string_view text, float width) {
    std::vector<std::u16string> out;
    for (auto [b, e] : fieldappearance::WrapLines(text, width, 10, each)) out.emplace_back(text.substr(b, e - b));
    return out;
  };
  using L = std::vector<std::u16string>;
  EXPECT_EQ(lines(u"abcd efgh ijkl", 50), (L{u"abcd efgh", u"ijkl"}));
  EXPECT_EQ(lines(u"abcd efgh ijkl", 24), (L{u"abcd", u"efgh", u"ijkl"}));
  EXPECT_EQ(lines(u"abcdefghijklmnopqrst", 50), (L{u"abcdefghij", u"klmnopqrst"}));
  EXPECT_EQ(lines(u"one\r\ntwo\rthree\nfour", 500), (L{u"one", u"two", u"three", u"four"}));
  EXPECT_EQ(lines(u"ab   cd", 12), (L{u"ab", u"cd"}));
  EXPECT_EQ(lines(u"ab   cd", 22), (L{u"ab  ", u"cd"}));
  EXPECT_EQ(lines(u"x", -5), (L{u"x"}));
  // A long value wraps in one pass over it: a million characters in lines of ten.
  const std::u16string big(1000000, u'a');
  EXPECT_EQ(fieldappearance::WrapLines(big, 50, 10, each).size(), 100000u);
}

TEST(FieldAppearanceText, RadioStateNamesAreUniqueInTheGroup) {
  Form f;
  ASSERT_TRUE(f.Open(OnePage()));
  SeedRandom(7);
  TComment& group = f.Field(u"/Btn", 0x8000, 0, 0);
  group.kind = 0;
  const int32_t groupflex = group.flex;
  std::vector<TComment*> kids;
  for (int i = 0; i < 40; ++i) {
    TComment& kid = f.Field(u"", 0, 20, 20);
    kid.captionsetted = false;
    kid.parentsetted = kid.parentflex = true;
    kid.linkflex = groupflex;
    TKidRef* k = (*f.doc.pages[0].annots)[0].ckids->Add();
    k->flex = kid.flex;
    k->byflex = true;
  }
  for (uint32_t i = 1; i < f.doc.pages[0].annots->Count(); ++i) kids.push_back(&(*f.doc.pages[0].annots)[i]);
  f.doc.RenderAppearances(5, 6);
  std::set<std::u16string> names;
  for (TComment* k : kids) {
    ASSERT_EQ(k->apps->Count(), 1u);
    EXPECT_EQ((*k->apps)[0].statename, k->checkedstate);
    EXPECT_EQ(Form::Stream(*k), "q BT /ZaDb 16 Tf 0 0 0 rg 4 4 Td (l) Tj ET Q");
    names.insert(k->checkedstate);
  }
  EXPECT_EQ(names.size(), kids.size());
}

TEST(FieldAppearanceSave, NewAppearancesReachOtherReaders) {
  Form f;
  ASSERT_TRUE(f.Open(OnePage()));
  TComment& price = f.Field(u"/Tx", 0, 144, 20);
  price.text = u"1234.5";
  price.textsetted = true;
  price.fscript = u"AFNumber_Format(2, 0, 0, 0, \"$\", true);";
  TComment& note = f.Field(u"/Tx", 0x1000, 100, 60);
  note.y1 += 0.5f;
  note.y2 += 0.5f;
  price.y1 += 1.5f;
  price.y2 += 1.5f;
  note.text = u"caf\u00e9 (one) two\rthree";
  note.textsetted = true;
  TComment& check = f.Field(u"/Btn", 0, 16, 16);
  check.x1 += 3;
  check.x2 += 3;
  check.ischecked = true;
  const std::string out = f.Save();
  ASSERT_FALSE(out.empty());
  ExpectSound(f.Out());
  EXPECT_EQ(out.find("/NeedAppearances"), std::string::npos);
  const std::string text = MuPdfText(f.Out());
  EXPECT_NE(text.find("$1,234.50"), std::string::npos) << text;
  EXPECT_NE(text.find("caf\xc3\xa9 (one) two"), std::string::npos) << text;
  EXPECT_NE(text.find("three"), std::string::npos) << text;
  const std::string json = testsupport::Run({"qpdf", "--json", "--json-key=acroform", f.Out().string()}).out;
  EXPECT_NE(json.find("\"appearancestate\": \"/Yes\""), std::string::npos) << json;
  // A second save writes the same appearances again, without doubling the value block.
  const std::string again = f.Save();
  ExpectSound(f.Out());
  EXPECT_NE(MuPdfText(f.Out()).find("$1,234.50"), std::string::npos);
}

// A text field read with a value block in its stream, a second stream whose filter cannot be
// decoded, and an ink annotation with a stream of its own.
minipdf::Document ReadForm() {
  return OnePage("[5 0 R 8 0 R]",
                 {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (old) /Rect [20 150 164 170] "
                  "/DA (/Helv 0 Tf 0 g) /AP << /N 6 0 R /D 7 0 R >> >>",
                  minipdf::Stream("/Subtype /Form /BBox [0 0 144 20] /Resources << /Font << /Helv 10 0 R >> >>",
                                  "0.9 g 0 0 144 20 re f /Tx BMC q BT /Helv 12 Tf 2 5 Td (old) Tj ET Q EMC"),
                  minipdf::Stream("/Subtype /Form /BBox [0 0 144 20] /Filter /NoSuchFilter", "xyz"),
                  "<< /Type /Annot /Subtype /Ink /Rect [20 20 120 120] /InkList [[30 30 110 110]] /AP << /N 9 0 R >> >>",
                  minipdf::Stream("/Subtype /Form /BBox [20 20 120 120]", "1 0 0 RG 30 30 m 110 110 l S"),
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                 "/AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >>");
}

TEST(FieldAppearanceSave, ChangedFieldRebuildsItsValueAndKeepsTheRest) {
  Form f;
  ASSERT_TRUE(f.Open(ReadForm()));
  TDynaArray<TComment>& list = *f.doc.pages[0].annots;
  ASSERT_EQ(list.Count(), 2u);
  TComment& field = list[0];
  TComment& ink = list[1];
  field.text = u"new (value)";
  field.comchanged = true;
  ink.comchanged = true;
  ink.x1 += 0.5f;
  ink.x2 += 0.5f;
  const std::string out = f.Save();
  ASSERT_FALSE(out.empty());
  ExpectSound(f.Out());
  const std::string text = MuPdfText(f.Out());
  EXPECT_NE(text.find("new (value)"), std::string::npos) << text;
  EXPECT_EQ(text.find("old"), std::string::npos) << text;
  // The background outside the value block stays; the block is replaced, not appended.
  const TAppearanceEntry& normal = (*field.apps)[0];
  const std::string stream(normal.DataText());
  EXPECT_EQ(stream.rfind("0.9 g 0 0 144 20 re f /Tx BMC q", 0), 0u) << stream;
  EXPECT_EQ(stream.find("/Tx BMC", 10), stream.find("/Tx BMC"));
  // The stream that could not be decoded is still the source's, not an empty one.
  const std::string widget = testsupport::Run({"qpdf", "--show-object=5", f.Out().string()}).out;
  EXPECT_NE(widget.find("/D 7 0 R"), std::string::npos) << widget;
  const std::string down = testsupport::Run({"qpdf", "--show-object=7", "--raw-stream-data", f.Out().string()}).out;
  EXPECT_EQ(down, "xyz");
  // The ink drawing keeps its own stream.
  const std::string inkobj = testsupport::Run({"qpdf", "--show-object=8", f.Out().string()}).out;
  EXPECT_NE(inkobj.find("/N 9 0 R"), std::string::npos) << inkobj;
  EXPECT_EQ(testsupport::Run({"qpdf", "--show-object=9", "--filtered-stream-data", f.Out().string()}).out,
            "1 0 0 RG 30 30 m 110 110 l S");
}

TEST(FieldAppearanceSave, UnchangedFieldsKeepTheirStreams) {
  Form f;
  ASSERT_TRUE(f.Open(ReadForm()));
  const std::string out = f.Save();
  ASSERT_FALSE(out.empty());
  ExpectSound(f.Out());
  const std::string widget = testsupport::Run({"qpdf", "--show-object=5", f.Out().string()}).out;
  EXPECT_NE(widget.find("/N 6 0 R"), std::string::npos) << widget;
  EXPECT_NE(MuPdfText(f.Out()).find("old"), std::string::npos);
}

}  // namespace


// The direction MuPDF reads for the line of text that holds `word` ("1 0" left to right, "0 -1"
// downwards), from its structured text of the saved page.
std::string LineDirection(const fs::path& file, const std::string& word) {
  const std::string xml = testsupport::Run({"mutool", "draw", "-q", "-F", "stext", "-o", "-", file.string()}).out;
  std::string dir;
  for (size_t at = xml.find("<line"); at != std::string::npos; at = xml.find("<line", at + 1)) {
    const size_t end = xml.find("</line>", at);
    const std::string line = xml.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string text;
    for (size_t c = line.find(" c=\""); c != std::string::npos; c = line.find(" c=\"", c + 1)) text += line[c + 4];
    if (text.find(word) == std::string::npos) continue;
    const size_t d = line.find("dir=\"");
    if (d != std::string::npos) dir = line.substr(d + 5, line.find('"', d + 5) - d - 5);
  }
  return dir;
}

// A push button turned by /MK /R shows its caption turned in other readers; check boxes and radio
// buttons draw their /MK border and background (a radio button's round) under the glyph.
TEST(FieldAppearanceSave, ButtonsTurnTheirCaptionAndDrawTheirFrame) {
  struct TTurn {
    int32_t rotate;
    const char* direction;  // of the caption's line as MuPDF reads it
  };
  const TTurn turns[] = {{0, "1 0"}, {90, "0 -1"}, {180, "-1 0"}, {270, "0 1"}};
  for (const TTurn& turn : turns) {
    SCOPED_TRACE(turn.rotate);
    Form f;
    ASSERT_TRUE(f.Open(OnePage()));
    TComment& button = f.Field(u"/Btn", 0x10000, 40, 100);
    button.ca = u"Send";
    button.rotate = turn.rotate;
    ASSERT_FALSE(f.Save().empty());
    ExpectSound(f.Out());
    EXPECT_EQ(LineDirection(f.Out(), "Send"), turn.direction);
  }

  Form f;
  ASSERT_TRUE(f.Open(OnePage()));
  // Both 40 points square, 1 inch from the page's left and top: page points 72..112, 160..200.
  TComment& check = f.Field(u"/Btn", 0, 40, 40);
  check.ischecked = true;
  TComment& radio = f.Field(u"/Btn", 0x8000, 40, 40);
  radio.x1 += 1;
  radio.x2 += 1;
  radio.ischecked = true;
  for (TComment* c : {&check, &radio}) {
    c->bccolor = 0x0000FF;  // red
    c->bccolorsetted = true;
    c->bgcolor = 0xFFFF00;  // cyan
    c->bgcolorsetted = true;
    c->lw = 4;
  }
  check.style = u"/S";
  radio.style = u"/D";
  ASSERT_FALSE(f.Save().empty());
  ExpectSound(f.Out());
  const testsupport::TPopplerPage r = testsupport::PopplerPage(f.Out(), f.dir.path());
  ASSERT_GT(r.w, 0);
  // The check box: border all round, background inside (left of the check mark).
  EXPECT_EQ(r.AtPagePoint(73, 180), 0xFF0000u);
  EXPECT_EQ(r.AtPagePoint(110, 162), 0xFF0000u);
  EXPECT_EQ(r.AtPagePoint(79, 194), 0x00FFFFu);
  // The radio button: round, so its box's corners stay blank; cyan between the dot and the
  // border; the border dashed, so its ring is red in parts only.
  const int cx = 164, cy = 180;
  EXPECT_EQ(r.AtPagePoint(cx - 19, cy - 19), 0xFFFFFFu);
  EXPECT_EQ(r.AtPagePoint(cx + 18, cy + 18), 0xFFFFFFu);
  EXPECT_EQ(r.AtPagePoint(cx - 14, cy), 0x00FFFFu);
  int red = 0, other = 0;
  for (int a = 0; a < 360; a += 5) {
    const double t = a * 3.14159265358979 / 180;
    const uint32_t px = r.AtPagePoint(cx + static_cast<int>(std::lround(18 * std::cos(t))), cy + static_cast<int>(std::lround(18 * std::sin(t))));
    (px == 0xFF0000u ? red : other) += 1;
  }
  EXPECT_GT(red, 10);
  EXPECT_GT(other, 10) << "a dashed border leaves gaps";
}

TEST(FieldAppearanceSave, BeveledAndInsetBordersDrawTwoShadedBands) {
  // Red border 4 wide: beveled is light above and left, dark below and right; inset the reverse.
  const uint32_t light = 0xFF8080u, dark = 0x800000u;
  struct TCase {
    const char16_t* style;
    const char16_t* type;
    int32_t ff;
    uint32_t upper, lower;
  };
  const TCase cases[] = {
      {u"/B", u"/Tx", 0, light, dark},         {u"/I", u"/Tx", 0, dark, light},
      {u"/B", u"/Btn", 0x10000, light, dark},  {u"/I", u"/Btn", 0x10000, dark, light},
      {u"/B", u"/Btn", 0, light, dark},        {u"/I", u"/Btn", 0, dark, light},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(testsupport::ShowUtf16(std::u16string(k.type) + u" " + k.style));
    Form f;
    ASSERT_TRUE(f.Open(OnePage()));
    // Page points 72..172 across, 160..200 up.
    TComment& c = f.Field(k.type, k.ff, 100, 40);
    c.style = k.style;
    c.lw = 4;
    c.bccolor = 0x0000FF;
    c.bccolorsetted = true;
    c.bgcolor = 0xFFFF00;
    c.bgcolorsetted = true;
    c.ischecked = true;
    ASSERT_FALSE(f.Save().empty());
    ExpectSound(f.Out());
    const testsupport::TPopplerPage r = testsupport::PopplerPage(f.Out(), f.dir.path());
    ASSERT_GT(r.w, 0);
    EXPECT_EQ(r.AtPagePoint(120, 198), k.upper) << "top";
    EXPECT_EQ(r.AtPagePoint(74, 180), k.upper) << "left";
    EXPECT_EQ(r.AtPagePoint(120, 161), k.lower) << "bottom";
    EXPECT_EQ(r.AtPagePoint(170, 180), k.lower) << "right";
    // The bands meet on the diagonals of the top-right and bottom-left corners.
    EXPECT_EQ(r.AtPagePoint(168, 199), k.upper) << "top-right, above the diagonal";
    EXPECT_EQ(r.AtPagePoint(171, 196), k.lower) << "top-right, below the diagonal";
    EXPECT_EQ(r.AtPagePoint(73, 163), k.upper) << "bottom-left, above the diagonal";
    EXPECT_EQ(r.AtPagePoint(76, 161), k.lower) << "bottom-left, below the diagonal";
    EXPECT_EQ(r.AtPagePoint(78, 194), 0x00FFFFu) << "background inside the bands";
  }
}

namespace {

// Colour channels within `tol` of r g b: rings and bands are anti-aliased at their edges.
bool NearRgb(uint32_t px, uint32_t rgb, int tol = 40) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((px >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > tol) return false;
  return true;
}

struct TSample {
  const char* where;
  int x, y;
  uint32_t rgb;
};

// Each sample of the page as Poppler renders the file.
void ExpectSamples(const fs::path& file, const fs::path& dir, const std::vector<TSample>& samples, const char* whose) {
  SCOPED_TRACE(whose);
  const testsupport::TPopplerPage r = testsupport::PopplerPage(file, dir);
  ASSERT_GT(r.w, 0);
  for (const TSample& s : samples)
    EXPECT_TRUE(NearRgb(r.AtPagePoint(s.x, s.y), s.rgb)) << s.where << ": " << std::hex << r.AtPagePoint(s.x, s.y);
}

}  // namespace

// Beveled and inset radio buttons, border 8 wide in blue on yellow, as Poppler draws them when it
// makes their appearances itself: without a caption a ring of the border colour with the light and
// dark half rings inside it (split on the diagonals) over a square background; with one the square
// frame's two bands. Our saved streams must show the same.
TEST(FieldAppearanceSave, BeveledAndInsetRadioButtonsAsPopplerDrawsThem) {
  const std::string kid =
      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /P 3 0 R /F 4 /Rect [%r] /AS /Off "
      "/MK << /BC [0 0 1] /BG [1 1 0] %c >> /BS << /W 8 /S /%s >> >>";
  auto widget = [&](const std::string& rect, const std::string& caption, const std::string& style) {
    std::string w = kid;
    w.replace(w.find("%r"), 2, rect);
    w.replace(w.find("%c"), 2, caption);
    w.replace(w.find("%s"), 2, style);
    return w;
  };
  const minipdf::Document d = OnePage(
      "[6 0 R 7 0 R 8 0 R]",
      {"<< /FT /Btn /Ff 49152 /T (pick) /V /Off /Kids [6 0 R 7 0 R 8 0 R] >>",
       widget("20 40 120 140", "", "B"), widget("160 40 260 140", "/CA (l)", "I"), widget("20 150 60 190", "", "I")},
      "/AcroForm << /Fields [5 0 R] >>");
  const uint32_t blue = 0x0000FF, light = 0x8080FF, dark = 0x000080, yellow = 0xFFFF00;
  // Centre 70 90, radius 50: the border's ring at 46..50, the half rings at 42..46. Samples clear
  // of the dot a chosen button shows.
  const std::vector<TSample> frames = {
      {"ring, left", 22, 90, blue},          {"ring, top", 70, 138, blue},
      {"ring, bottom", 70, 42, blue},        {"half ring, left", 26, 90, light},
      {"half ring, top", 70, 134, light},    {"half ring, top-left", 39, 121, light},
      {"half ring, bottom", 70, 46, dark},   {"half ring, bottom-right", 101, 59, dark},
      {"corner of the square background", 22, 138, yellow},
      // With a caption: the square frame, inset (dark above and left).
      {"band, top", 210, 136, dark},         {"band, left", 164, 90, dark},
      {"band, bottom", 210, 44, light},      {"band, right", 256, 90, light},
      // Small and inset: centre 40 170, radius 20, half rings at 12..16.
      {"small: half ring, left", 26, 170, dark},
  };
  Form f;
  ASSERT_TRUE(f.Open(d));
  // Poppler makes these appearances itself for the file that has none: off, so without the dot.
  std::vector<TSample> off = frames;
  off.push_back({"half ring, right", 114, 90, dark});
  off.push_back({"inside", 70, 90, yellow});
  ExpectSamples(f.dir / "in.pdf", f.dir.path(), off, "Poppler's own");
  // Ours are drawn under the dot of the chosen state.
  for (uint32_t i = 0; i < f.doc.pages[0].annots->Count(); ++i) (*f.doc.pages[0].annots)[i].ischecked = true;
  ASSERT_FALSE(f.Save().empty());
  ExpectSound(f.Out());
  ExpectSamples(f.Out(), f.dir.path(), frames, "our saved streams");
}

// A beveled field turned by /MK /R 90 keeps its light side above and left on the page, as Poppler
// draws it, whether its appearance is made new or its value is rebuilt in the stream it has.
TEST(FieldAppearanceSave, TurnedFieldKeepsItsBevelOnThePageNewAndRebuilt) {
  const std::string field = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (turned) /V (old) /P 3 0 R /F 4 "
                            "/Rect [20 20 80 180] /DA (/Helv 10 Tf 0 g) "
                            "/MK << /R 90 /BC [0 0 1] /BG [1 1 0] >> /BS << /W 6 /S /B >>";
  const std::vector<std::string> more = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  const minipdf::Document fresh = OnePage("[5 0 R]", {field + " >>", more[0]}, "/AcroForm << /Fields [5 0 R] >>");
  const minipdf::Document read = OnePage(
      "[5 0 R]",
      {field + " /AP << /N 6 0 R >> >>",
       minipdf::Stream("/Subtype /Form /BBox [0 0 160 60] /Matrix [0 1 -1 0 60 0] /Resources << /Font << /Helv 7 0 R >> >>",
                       "/Tx BMC q BT /Helv 10 Tf 2 20 Td (old) Tj ET Q EMC"),
       more[0]},
      "/AcroForm << /Fields [5 0 R] >>");
  const uint32_t light = 0x8080FF, dark = 0x000080;
  const std::vector<TSample> samples = {
      {"top", 50, 177, light}, {"left", 23, 100, light}, {"bottom", 50, 23, dark}, {"right", 77, 100, dark}};
  for (const minipdf::Document* d : {&fresh, &read}) {
    SCOPED_TRACE(d == &fresh ? "new" : "rebuilt");
    Form f;
    ASSERT_TRUE(f.Open(*d));
    if (d == &fresh) ExpectSamples(f.dir / "in.pdf", f.dir.path(), samples, "Poppler's own");
    TComment& c = (*f.doc.pages[0].annots)[0];
    c.text = u"new";
    c.comchanged = true;
    ASSERT_FALSE(f.Save().empty());
    ExpectSound(f.Out());
    ExpectSamples(f.Out(), f.dir.path(), samples, "our saved streams");
    EXPECT_NE(MuPdfText(f.Out()).find("new"), std::string::npos);
  }
}

namespace {

// MuPDF's render of the first page at 72 dpi, in the form of Poppler's.
testsupport::TPopplerPage MuPdfPage(const fs::path& file, const fs::path& dir) {
  testsupport::Run({"mutool", "draw", "-q", "-r", "72", "-o", (dir / "mupage.ppm").string(), file.string(), "1"});
  const std::string ppm = ReadText(dir / "mupage.ppm");
  testsupport::TPopplerPage r;
  int maxval = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &r.w, &r.h, &maxval, &used) != 3) return r;
  r.rgb = ppm.substr(static_cast<size_t>(used) + 1);
  if (r.rgb.size() < static_cast<size_t>(r.w) * static_cast<size_t>(r.h) * 3) r.w = r.h = 0;
  return r;
}

}  // namespace

// Plain radio buttons (solid border, red on cyan, 4 wide) with a caption: Poppler draws the square
// frame for them when it makes their appearances itself, border round the box and background into
// its corners, as the page view paints a field. The stream saved for the chosen state shows the
// same in Poppler and MuPDF.
TEST(FieldAppearanceSave, PlainRadioButtonsWithACaptionDrawTheSquareFrame) {
  const std::string kid = "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /P 3 0 R /F 4 /Rect [%r] /AS /Off "
                          "/MK << /BC [1 0 0] /BG [0 1 1] /CA (4) >> /BS << /W 4 /S /S >> >>";
  auto widget = [&](const std::string& rect) {
    std::string w = kid;
    w.replace(w.find("%r"), 2, rect);
    return w;
  };
  const minipdf::Document d = OnePage(
      "[6 0 R 7 0 R]",
      {"<< /FT /Btn /Ff 49152 /T (pick) /V /Off /Kids [6 0 R 7 0 R] >>", widget("20 40 120 140"),
       widget("160 40 260 140")},
      "/AcroForm << /Fields [5 0 R] >>");
  const uint32_t red = 0xFF0000, cyan = 0x00FFFF;
  // Outside the circle a round frame would draw (centre 70 90, radius 48).
  auto frame = [&](int dx) {
    return std::vector<TSample>{{"border, top-left corner", 21 + dx, 139, red},
                                {"border, bottom-right corner", 119 + dx, 41, red},
                                {"border, left", 21 + dx, 90, red},
                                {"background, top-left corner", 26 + dx, 134, cyan},
                                {"background, bottom-right corner", 114 + dx, 46, cyan}};
  };
  std::vector<TSample> both = frame(0);
  for (const TSample& s : frame(140)) both.push_back(s);
  Form f;
  ASSERT_TRUE(f.Open(d));
  ExpectSamples(f.dir / "in.pdf", f.dir.path(), both, "Poppler's own");
  // The first button chosen: its saved stream draws it (the other has no stream of its state).
  for (uint32_t i = 0; i < f.doc.pages[0].annots->Count(); ++i)
    if (TComment& c = (*f.doc.pages[0].annots)[i]; c.kind == 7) {
      c.ischecked = true;
      break;
    }
  ASSERT_FALSE(f.Save().empty());
  ExpectSound(f.Out());
  const std::vector<TSample> chosen = frame(0);
  ExpectSamples(f.Out(), f.dir.path(), chosen, "our saved stream");
  const testsupport::TPopplerPage mu = MuPdfPage(f.Out(), f.dir.path());
  ASSERT_GT(mu.w, 0);
  for (const TSample& s : chosen)
    EXPECT_TRUE(NearRgb(mu.AtPagePoint(s.x, s.y), s.rgb)) << "MuPDF: " << s.where << ": " << std::hex << mu.AtPagePoint(s.x, s.y);
}

// The undo store copies a page's records after a save: a stream made for that save comes back
// still made by the program, so the next save writes it again under a new number instead of
// naming the number the first file gave it.
TEST(FieldAppearanceSave, StreamsMadeForASaveSurviveAnUndoCopy) {
  Form f;
  ASSERT_TRUE(f.Open(OnePage()));
  TComment& check = f.Field(u"/Btn", 0, 16, 16);
  check.ischecked = true;
  TComment& name = f.Field(u"/Tx", 0, 144, 20);
  name.y1 += 1;
  name.y2 += 1;
  name.text = u"Undone";
  name.textsetted = true;
  const std::string first = f.Save();
  ASSERT_FALSE(first.empty());
  ExpectSound(f.Out());

  // What the undo store does: a copy of the page's records at a level, copied back on undo.
  TDynaArray<TComment>& live = *f.doc.pages[0].annots;
  TDynaArray<TComment> level;
  const TCommentBindings bindings = f.doc.CommentBindings();
  for (uint32_t i = 0; i < live.Count(); ++i) CopyComment(live[i], *level.Add(), false, bindings);
  FreeAcomList(live);
  for (uint32_t i = 0; i < level.Count(); ++i) CopyComment(level[i], *live.Add(), false, bindings);
  FreeAcomList(level);

  const std::string again = f.Save();
  ASSERT_FALSE(again.empty());
  ExpectSound(f.Out());
  EXPECT_NE(MuPdfText(f.Out()).find("Undone"), std::string::npos);
  const std::string json = testsupport::Run({"qpdf", "--json", "--json-key=acroform", f.Out().string()}).out;
  EXPECT_NE(json.find("\"appearancestate\": \"/Yes\""), std::string::npos) << json;
  auto count = [](const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(again, "/AP <<"), count(first, "/AP <<"));
  EXPECT_EQ(count(again, "/Subtype /Form /BBox"), count(first, "/Subtype /Form /BBox"));
}

// Readers asked to draw a form's fields look the /DA fonts up in /DR: a font the /DA names and
// the /DR lacks joins it (the writer's own /ZaDb here), once, and stays under the same name.
TEST(FieldAppearanceSave, EveryFontADaNamesIsInTheFormResources) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  Form f;
  ASSERT_TRUE(f.Open(OnePage(
      "[5 0 R 6 0 R]",
      {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (tick) /V /Yes /AS /Yes /Rect [20 20 36 36] "
       "/DA (/ZaDb 0 Tf 0 g) >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ann) /Rect [60 20 200 40] /DA (/Helv 0 Tf 0 g) >>",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      "/AcroForm << /Fields [5 0 R 6 0 R] /NeedAppearances true /DR << /Font << /Helv 7 0 R >> >> "
      "/DA (/Helv 0 Tf 0 g) >>")));
  ASSERT_FALSE(f.Save().empty());
  ExpectSound(f.Out());
  // The form dictionary's own text, as qpdf shows it (the /DR is written in it).
  auto form = [](const fs::path& file) {
    auto show = [&](const std::string& which) {
      return testsupport::Run({"qpdf", "--show-object=" + which, file.string()}).out;
    };
    auto ref = [](const std::string& text, const std::string& key) -> std::string {
      const auto m = testsupport::TextPattern(key + R"re(\s+(\d+) \d+ R)re").Search(text);
      return m ? std::string((*m)[1]) : std::string();
    };
    const std::string root = ref(show("trailer"), "/Root");
    const std::string acroform = root.empty() ? std::string() : ref(show(root), "/AcroForm");
    return acroform.empty() ? std::string() : show(acroform);
  };
  auto fonts = [&](const fs::path& file) {
    const std::string text = form(file);
    return std::make_pair(text.find("/Helv ") != std::string::npos,
                          text.find("/ZaDb ") != std::string::npos);
  };
  EXPECT_EQ(fonts(f.Out()), std::make_pair(true, true));
  // Saved again from the copy: the /DR names it already, so nothing is added twice.
  const fs::path copy = f.dir / "copy.pdf";
  fs::copy_file(f.Out(), copy);
  TFormDocument again;
  ASSERT_TRUE(again.openthePDFnow(copy));
  ASSERT_EQ(again.SavePDFNEW(f.dir / "again.pdf"), 1);
  ExpectSound(f.dir / "again.pdf");
  const std::string text = ReadText(f.dir / "again.pdf");
  size_t n = 0;
  for (size_t at = text.find("/ZaDb "); at != std::string::npos; at = text.find("/ZaDb ", at + 1)) ++n;
  EXPECT_EQ(fonts(f.dir / "again.pdf"), std::make_pair(true, true));
  EXPECT_LE(n, 3u) << "the font named again and again: " << n;
}
