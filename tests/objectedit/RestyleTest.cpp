// Restyled objects: the text-run isolation's bytes and where later text lands (pdftotext), the
// painting-mode and fill-rule tables, widths in the view's units, the opacity wrap of a clipping
// path, and saved files that qpdf accepts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Helpers.h"
#include "document/Document.h"
#include "objectedit/ContentOperators.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/ObjectCommits.h"
#include "objectedit/PageObjectsHold.h"
#include "objectedit/RestyleOperators.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/PopplerPage.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::PageContent;
using testsupport::TempDir;

namespace {

struct TRestyleDoc : testsupport::TRecordingDocument {
  int modified = 0;
  void SetStateToModified() override { ++modified; }
};

// Runs by Tj, TJ with leading and inner numbers, ' and ", a negative size, Tz 50, Tz 0, a
// clipping render mode; a closed filled path that clips, an open stroked path.
const char* const kRestyleContent =
    "BT /F1 12 Tf 100 700 Td (Hello) Tj ( World) Tj (end) Tj ET\n"
    "BT /F1 12 Tf 14 TL 100 660 Td (Line) Tj (Next) ' 1 2 (Quote) \" (tail) Tj ET\n"
    "BT /F1 12 Tf 100 620 Td [-300 (Arr) -500 (ay)] TJ (Behind) Tj ET\n"
    "BT /F1 -12 Tf 1 0 0 -1 100 580 Tm (Upside) Tj (Down) Tj ET\n"
    "BT /F1 12 Tf 50 Tz 100 540 Td (Narrow) Tj (Text) Tj ET\n"
    "BT /F1 12 Tf 0 Tz 100 500 Td (Zero) Tj ET\n"
    "BT 100 Tz 5 Tr /F1 12 Tf 100 460 Td (Clip) Tj ET\n"
    "q 10 10 m 60 10 l 60 60 l h W f\n"
    "BT 0 Tr /F1 12 Tf 20 20 Td (Clipped) Tj ET Q\n"
    "2 0 0 2 0 0 cm 20 300 m 80 300 l S\n";

struct TRestylePage {
  TempDir dir;
  TRestyleDoc doc;
  bool Open(const std::string& content = kRestyleContent) {
    testsupport::OpenPage(doc, dir, content);
    return doc.pages.Count() == 1 && InterpretPageForCommand(doc, 0);
  }
  void Select(const std::function<bool(const ttext&)>& which) {
    for (uint32_t i = 0; i < doc.texte.Count(); ++i) doc.texte[i].selected = which(doc.texte[i]);
  }
  std::string Save(const std::string& name) {
    const auto out = dir / name;
    EXPECT_EQ(doc.SaveDocumentTo(out, false), 1);
    const auto check = testsupport::Run({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    return out.string();
  }
};

// Words with their boxes, as pdftotext -bbox gives them.
std::multimap<std::string, std::array<double, 4>> RestyleWords(const std::string& file) {
  const auto r = testsupport::Run({"pdftotext", "-bbox", file, "-"});
  std::multimap<std::string, std::array<double, 4>> words;
  const std::regex word(R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), word), end; it != end; ++it)
    words.emplace((*it)[5].str(), std::array<double, 4>{std::stod((*it)[1].str()), std::stod((*it)[2].str()),
                                                        std::stod((*it)[3].str()), std::stod((*it)[4].str())});
  return words;
}

void ExpectSameWords(const std::string& before, const std::string& after) {
  const auto a = RestyleWords(before), b = RestyleWords(after);
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GT(a.size(), 10u);
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    EXPECT_EQ(i->first, j->first);
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(i->second[k], j->second[k], 0.1) << i->first << " edge " << k;
  }
}

// What a run's own text object carries: its place and what changes, in the content's short
// numbers. The text state outlives ET and BT, so Tf is written only for a font change and a
// leading of 0 only where T* would move the run (' and ").
TEST(Restyle, IsolationBytesOfOneRun) {
  struct Case {
    const char* what;
    const char* content;
    bool font;
    const char* A;
    const char* B;  // up to the empty TJ's number
    double adj;
  } cases[] = {
      {"colour", "BT /F1 10 Tf 50 60 Td (Ab) Tj (c) Tj ET\n", false, " ET q BT 1 0 0 1 50 60 Tm\r1 0 0 rg\r",
       " ET Q BT 1 0 0 1 50 60 Tm\r[()", -1223},
      {"font size 150 %", "BT /F1 10 Tf 50 60 Td (Ab) Tj (c) Tj ET\n", true,
       " ET q BT 1 0 0 1 50 60 Tm\r1 0 0 rg\r/F1 15 Tf\r", " ET Q BT 1 0 0 1 50 60 Tm\r[()", -1223},
      {"shown by '", "BT /F1 10 Tf 12 TL 50 60 Td (Ab) ' (c) Tj ET\n", false,
       " ET q BT 1 0 0 1 50 48 Tm\r0 TL\r1 0 0 rg\r", " ET Q BT 1 0 0 1 50 48 Tm\r[()", -1223},
      {"half size, Tz 50", "BT /F1 10 Tf 50 Tz 0.5 0 0 0.5 50 60 Tm (Ab) Tj (c) Tj ET\n", false,
       " ET q BT 0.5 0 0 0.5 50 60 Tm\r1 0 0 rg\r", " ET Q BT 0.5 0 0 0.5 50 60 Tm\r[()", -1223},
      // Nothing after it in its text object needs the text position.
      {"last of its text object", "BT /F1 10 Tf 0.5 0 0 0.5 50 60 Tm (Ab) Tj\nET\n", false, " ET q BT 0.5 0 0 0.5 50 60 Tm\r1 0 0 rg\r",
       " ET Q BT ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRestylePage p;
    ASSERT_TRUE(p.Open(c.content));
    const ttext* run = nullptr;
    for (uint32_t i = 0; i < p.doc.texte.Count(); ++i)
      if (p.doc.texte[i].objtyp == kObjText && !run) run = &p.doc.texte[i];
    ASSERT_NE(run, nullptr);
    TRunChange change;
    change.coloroperator = "1 0 0 rg";
    if (c.font) {
      change.kind = TRunChange::font;
      change.sizefactor = 1.5;
    }
    TRunIsolation iso;
    ASSERT_EQ(IsolateTextRun(*run, p.doc.pages[0].content.Bytes(), "/F1", change, iso), TRunRefusal::none);
    EXPECT_EQ(iso.A, c.A);
    // "Ab" in Helvetica: 667 + 556 thousandths of the size; the empty TJ moves back by as much.
    const std::string head = c.B;
    if (c.adj == 0) {
      EXPECT_EQ(iso.B, head);
      continue;
    }
    ASSERT_EQ(iso.B.substr(0, head.size()), head) << iso.B;
    EXPECT_NEAR(std::stod(iso.B.substr(head.size())), c.adj, 0.001);
    EXPECT_EQ(iso.B.substr(iso.B.size() - 4), "]TJ\r");
    EXPECT_EQ(iso.from, run->streampos);
    EXPECT_EQ(iso.too, run->streamend2);
  }
}

// A font size over every run of the page is one copy of the content; its bytes are those of the
// runs isolated one at a time from the last, each in the content the runs after it left.
TEST(Restyle, FontSizeOfAllRunsGivesTheBytesOfOneRunAtATime) {
  TRestylePage p;
  ASSERT_TRUE(p.Open());
  const TPageRec& page = p.doc.pages[0];
  std::vector<uint8_t> expected(page.content.Bytes().begin(), page.content.Bytes().begin() + page.contentlen);
  int isolated = 0;
  for (uint32_t i = p.doc.texte.Count(); i-- > 0;) {
    const ttext& o = p.doc.texte[i];
    if (o.objtyp != kObjText) continue;
    TRunChange change;
    change.kind = TRunChange::font;
    change.coloroperator = p.doc.getColorCommand(o.col2, false);
    change.sizefactor = 1.5;
    TRunIsolation iso;
    if (IsolateTextRun(o, expected, WideToByteString(p.doc.RunFontNameForFontChange(o.fontnr, 0)), change, iso) !=
        TRunRefusal::none)
      continue;
    expected = WrapSplice(expected, iso.from, iso.A, iso.too, iso.B);
    ++isolated;
  }
  p.Select([](const ttext& o) { return o.objtyp == kObjText; });
  TDocument::TRestyle r;
  r.font = true;
  r.fontfactor = 1.5;
  const TDocument::TRestyleCount n = p.doc.RestyleSelectedObjects(1, r);
  EXPECT_EQ(n.changed, isolated);
  EXPECT_EQ(n.leftalone, 2);
  EXPECT_EQ(PageContent(p.doc.pages[0]), std::string(expected.begin(), expected.end()));
}

TEST(Restyle, RestyledRunsKeepEveryWordInPlace) {
  struct Case {
    const char* what;
    TDocument::TRestyle r;
    const char* mark;  // what each isolated run carries
  };
  std::vector<Case> cases(3);
  cases[0] = {"line colour", {}, "1 0 0 rg\r"};
  cases[0].r.linecolor = 0x0000FFu;
  cases[1] = {"opacity", {}, "/ExtG0 gs\r"};
  cases[1].r.opacity = std::pair<float, float>{0.5f, 0.5f};
  cases[2] = {"font at 100 %", {}, " Tf\r"};
  cases[2].r.font = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRestylePage p;
    ASSERT_TRUE(p.Open());
    const std::string before = p.Save("before.pdf");
    p.Select([](const ttext& o) { return o.objtyp == kObjText; });
    const TDocument::TRestyleCount n = p.doc.RestyleSelectedObjects(1, c.r);
    // Tz 0 and the clipping render mode stay as they are.
    const std::string content = PageContent(p.doc.pages[0]);
    EXPECT_EQ(n.leftalone, 2) << content;
    EXPECT_EQ(n.changed, 14);
    size_t marks = 0;
    for (size_t k = content.find(c.mark); k != std::string::npos; k = content.find(c.mark, k + 1)) ++marks;
    EXPECT_GE(marks, 14u);
    EXPECT_NE(content.find("(Zero) Tj"), std::string::npos);
    // '"' keeps its two operands.
    EXPECT_NE(content.find("1 2 (Quote) \""), std::string::npos);
    // A negative size keeps its sign; only the font change writes a size.
    EXPECT_EQ(content.find("/F1 -12 Tf\r") != std::string::npos, c.r.font);
    p.doc.InterpretPageAgain(0);
    ExpectSameWords(before, p.Save("after.pdf"));
  }
}

TEST(Restyle, FillModeTable) {
  struct Case {
    bool closed, stroke;
    uint8_t fill;
    int32_t mode;
    const char* want;  // empty: left as it is
  };
  const Case cases[] = {
      {true, false, 1, 0, "s\r\n"},   {false, false, 1, 0, "S\r\n"},  {true, true, 0, 0, ""},
      {false, false, 0, 0, "S\r\n"},  // "n" takes a border
      {true, true, 0, 1, "f\r\n"},    {true, true, 2, 1, "f*\r\n"},   {false, true, 0, 1, "F\r\n"},
      {false, true, 2, 1, "f*\r\n"},  // an open even-odd path keeps its rule
      {false, false, 2, 1, ""},       {true, false, 1, 2, "b\r\n"},   {true, false, 2, 2, "b*\r\n"},
      {false, false, 2, 2, "B*\r\n"}, {false, false, 0, 2, "B\r\n"},  {true, true, 1, 2, ""},
      {true, false, 1, 3, ""},
  };
  for (const Case& c : cases) {
    ttext o;
    o.objtyp = kObjPath;
    o.stroke = c.stroke;
    o.fill = c.fill;
    o.path = std::make_unique<TPathList>();
    TPathPoint* pt = o.path->Add();
    pt->closep = c.closed;
    EXPECT_EQ(FillModeOperator(o, c.mode), c.want)
        << "closed " << c.closed << " stroke " << c.stroke << " fill " << int(c.fill) << " mode " << c.mode;
  }
  // q and Q entries and shadings are never rewritten.
  ttext q;
  q.objtyp = kObjPath;
  q.saveclippath = true;
  EXPECT_EQ(FillModeOperator(q, 0), "");
  ttext sh;
  sh.objtyp = kObjPath;
  sh.issh = true;
  sh.fill = 1;
  EXPECT_EQ(FillModeOperator(sh, 0), "");
}

TEST(Restyle, FillRuleTable) {
  struct Case {
    bool closed, stroke;
    uint8_t fill;
    bool evenodd;
    const char* want;
  };
  const Case cases[] = {
      {true, true, 1, true, "b*"},   {false, true, 1, true, "B*"},  {true, false, 1, true, "f*"},
      {false, false, 1, true, "f*"}, {true, true, 0, true, "s"},    {false, false, 0, true, "S"},
      {true, true, 2, false, "b"},   {false, true, 2, false, "B"},  {true, false, 2, false, "f"},
      {false, false, 2, false, "F"}, {true, false, 0, false, "s"},  {false, true, 0, false, "S"},
  };
  for (const Case& c : cases) {
    ttext o;
    o.objtyp = kObjPath;
    o.stroke = c.stroke;
    o.fill = c.fill;
    o.path = std::make_unique<TPathList>();
    o.path->Add()->closep = c.closed;
    EXPECT_EQ(FillRuleOperator(o, c.evenodd), std::string(c.want) + "\r\n");
  }
}

TEST(Restyle, WidthIsWrittenInThePathsOwnUnits) {
  TRestylePage p;
  ASSERT_TRUE(p.Open("q 2 0 0 2 0 0 cm 20 300 m 80 300 l S Q\n10 10 m 50 10 l S\n"));
  p.Select([](const ttext& o) { return o.objtyp == kObjPath && !o.saveclippath && !o.restoreclippath; });
  TDocument::TRestyle r;
  r.linewidth = 3;
  EXPECT_EQ(p.doc.RestyleSelectedObjects(1, r).changed, 2);
  const std::string content = PageContent(p.doc.pages[0]);
  // The doubled path shows 3 units as 1.5 of its own.
  EXPECT_NE(content.find("1.5 w"), std::string::npos) << content;
  EXPECT_NE(content.find("3 w"), std::string::npos) << content;
  p.doc.InterpretPageAgain(0);
  std::vector<float> widths;
  for (uint32_t i = 0; i < p.doc.texte.Count(); ++i) {
    const ttext& o = p.doc.texte[i];
    if (o.objtyp == kObjPath && o.path && o.path->Count() > 1) widths.push_back((*o.path)[1].slw);
  }
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_NEAR(widths[0], 3, 0.01);
  EXPECT_NEAR(widths[1], 3, 0.01);
  p.Save("width.pdf");
}

// Paths and runs given the colours they already have: Poppler draws the page as before, pixel
// for pixel (a path under a scaled matrix, one under a singular one, a run shown by '), and
// each path takes its colours in q ... Q alone: no matrix is written, nothing moves.
TEST(Restyle, SameColoursAgainDrawTheSamePage) {
  TRestylePage p;
  ASSERT_TRUE(p.Open("q 2 0 0 2 0 0 cm 0 0 1 rg 10 10 20 20 re f Q\n"
                     "0 0 1 rg 0 G 100 100 m 150 100 l 150 150 l h B\n"
                     "q 1 0 0 0 0 0 cm 0 0 1 rg 10 200 20 20 re f Q\n"
                     "0 g BT /F1 12 Tf 14 TL 100 300 Td (Same colour) Tj (again) ' ET\n"
                     "0 G 3 w 20 500 m 200 520 l S\n"));
  const std::string before = p.Save("before.pdf");
  const size_t length = PageContent(p.doc.pages[0]).size();
  p.Select([](const ttext& o) { return o.objtyp == kObjPath || o.objtyp == kObjText; });
  TDocument::TRestyle r;
  r.linecolor = 0x000000u;
  r.fillcolor = 0xFF0000u;
  const TDocument::TRestyleCount n = p.doc.RestyleSelectedObjects(1, r);
  EXPECT_EQ(n.changed, 6);
  const std::string content = PageContent(p.doc.pages[0]);
  EXPECT_NE(content.find(" q\r0 0 0 RG\r\n0 0 1 rg\r\n100 100 m"), std::string::npos) << content;
  size_t cms = 0;
  for (size_t k = content.find(" cm"); k != std::string::npos; k = content.find(" cm", k + 1)) ++cms;
  EXPECT_EQ(cms, 2u) << content;
  EXPECT_LT(content.size(), length + 6 * 80) << content;
  p.doc.InterpretPageAgain(0);
  const std::string after = p.Save("after.pdf");
  std::filesystem::create_directories(p.dir / "a");
  std::filesystem::create_directories(p.dir / "b");
  const testsupport::TPopplerPage a = testsupport::PopplerPage(before, p.dir / "a"),
                                  b = testsupport::PopplerPage(after, p.dir / "b");
  ASSERT_GT(a.w, 0);
  EXPECT_EQ(a.w, b.w);
  int differ = 0;
  for (int y = 0; y < a.h && a.w == b.w; ++y)
    for (int x = 0; x < a.w; ++x)
      if (a.Rgb(x, y) != b.Rgb(x, y) && differ++ < 5) ADD_FAILURE() << x << " " << y << " " << std::hex << a.Rgb(x, y) << " " << b.Rgb(x, y) << std::dec;
  EXPECT_EQ(differ, 0) << content;
}

// A grey square clipped to its left half after a clipping path: Poppler's pixel at the right
// half stays white when the clip survives the restyle.
TEST(Restyle, ClippingPathKeepsItsClipAfterRecolourAndOpacity) {
  const std::string content =
      "0 0 100 200 re W n\n"
      "q 1 0 0 rg 10 10 m 60 10 l 60 60 l h f Q\n"
      "0.5 g 0 0 200 200 re f\n";
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "colour" : "opacity");
    TRestylePage p;
    ASSERT_TRUE(p.Open(content));
    p.Select([](const ttext& o) { return o.objtyp == kObjPath && o.setclip != 0; });
    TDocument::TRestyle r;
    if (kind == 0)
      r.fillcolor = 0xFF0000u;
    else
      r.opacity = std::pair<float, float>{0.5f, 0.5f};
    EXPECT_EQ(p.doc.RestyleSelectedObjects(1, r).changed, 1);
    const std::string text = PageContent(p.doc.pages[0]);
    EXPECT_NE(text.find(" Q\r0 0 100 200 re W n\r"), std::string::npos) << text;
    p.doc.InterpretPageAgain(0);
    const std::string file = p.Save("clip.pdf");
    const auto out = p.dir / "clip";
    ASSERT_EQ(testsupport::Run({"pdftoppm", "-r", "9", "-gray", file, out.string()}).status, 0);
    const std::vector<uint8_t> raw = testsupport::ReadBytes(out.string() + "-1.pgm");
    const std::string pgm(raw.begin(), raw.end());
    // P5 width height 255, then rows from the top: the page is 76 x 99 pixels at 9 dpi.
    std::istringstream in(pgm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w * h));
    const auto at = [&](double x, double y) {
      const int px = static_cast<int>(x / 72 * 9), py = h - 1 - static_cast<int>(y / 72 * 9);
      return static_cast<uint8_t>(pixels[static_cast<size_t>(py * w + px)]);
    };
    EXPECT_EQ(at(160, 150), 255) << "the clip was lost";
    EXPECT_LT(at(80, 150), 200) << "the grey inside the clip";
  }
}

// A shading's name stays with its operator: it takes no colour, and its opacity wraps both.
TEST(Restyle, ShadingKeepsItsNameOperand) {
  const std::string shading =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  TRestylePage p;
  testsupport::OpenPage(p.doc, p.dir, "q 0 0 100 100 re W n /Sh0 sh Q\n", "/Shading << /Sh0 7 0 R >>", {shading});
  ASSERT_TRUE(InterpretPageForCommand(p.doc, 0));
  p.Select([](const ttext& o) { return o.objtyp == kObjPath && o.issh; });
  TDocument::TRestyle colour;
  colour.linecolor = 0xFF;
  colour.fillcolor = 0xFF;
  EXPECT_EQ(p.doc.RestyleSelectedObjects(1, colour).changed, 0);
  TDocument::TRestyle fade;
  fade.opacity = std::pair<float, float>{0.5f, 0.5f};
  EXPECT_EQ(p.doc.RestyleSelectedObjects(1, fade).changed, 1);
  const std::string text = PageContent(p.doc.pages[0]);
  EXPECT_NE(text.find(" q\r/ExtG0 gs\r/Sh0 sh Q\r"), std::string::npos) << text;
  p.doc.InterpretPageAgain(0);
  p.Save("shading.pdf");
}

// A run alone in its text object keeps that object: q ... Q around it, and after the Q what the
// object set before the run (colour, font, spacing) is set again for the text after it, which
// relies on it. Given the colour they have, Poppler draws the page as before, pixel for pixel;
// tagged content and a run shown by '"' still take a text object of their own.
TEST(Restyle, LoneRunKeepsItsTextObjectAndWhatItSets) {
  TRestylePage p;
  ASSERT_TRUE(p.Open("0 1 0 rg\n"
                     "BT 0 0 1 rg /F1 12 Tf 2 Tc 100 700 Td (Alone) Tj ET\n"
                     "BT 100 680 Td (Relies on it) Tj ET\n"
                     "BT /F1 10 Tf 14 TL [2 1] 0 d 100 640 Td (Quoted words) ' ET\n"
                     "BT /Span <</MCID 0>> BDC 100 600 Td (Tagged) Tj EMC ET\n"
                     "BT 100 560 Td 1 2 (Double quoted) \" ET\n"
                     "BT 100 520 Td (Last words) Tj ET\n"));
  const std::string before = p.Save("before.pdf");
  const std::set<std::u16string> chosen = {u"Alone", u"Quoted words", u"Tagged", u"Double quoted"};
  p.Select([&](const ttext& o) { return o.objtyp == kObjText && o.textobj && chosen.count(o.textobj->text) > 0; });
  TDocument::TRestyle r;
  r.linecolor = 0xFF0000u;  // blue, as they are
  const TDocument::TRestyleCount n = p.doc.RestyleSelectedObjects(1, r);
  EXPECT_EQ(n.changed, 4);
  EXPECT_EQ(n.leftalone, 0);
  const std::string content = PageContent(p.doc.pages[0]);
  EXPECT_NE(content.find(" q\rBT 0 0 1 rg /F1 12 Tf 2 Tc 100 700 Td  0 0 1 rg\r(Alone) Tj ET Q\r0 0 1 rg\r/F1 12 Tf\r2 Tc\r"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find(" q\rBT /F1 10 Tf 14 TL [2 1] 0 d 100 640 Td  0 0 1 rg\r(Quoted words) ' ET Q\r/F1 10 Tf\r14 TL\r[2 1] 0 d\r"),
            std::string::npos)
      << content;
  size_t textobjects = 0;
  for (size_t k = content.find("BT"); k != std::string::npos; k = content.find("BT", k + 1)) ++textobjects;
  EXPECT_EQ(textobjects, 6u + 2 + 2) << content;
  p.doc.InterpretPageAgain(0);
  const std::string after = p.Save("after.pdf");
  ExpectSameWords(before, after);
  std::filesystem::create_directories(p.dir / "a");
  std::filesystem::create_directories(p.dir / "b");
  const testsupport::TPopplerPage a = testsupport::PopplerPage(before, p.dir / "a"),
                                  b = testsupport::PopplerPage(after, p.dir / "b");
  ASSERT_GT(a.w, 0);
  EXPECT_EQ(a.w, b.w);
  int differ = 0;
  for (int y = 0; y < a.h && a.w == b.w; ++y)
    for (int x = 0; x < a.w; ++x)
      if (a.Rgb(x, y) != b.Rgb(x, y) && differ++ < 5) ADD_FAILURE() << x << " " << y << " " << std::hex << a.Rgb(x, y) << " " << b.Rgb(x, y) << std::dec;
  EXPECT_EQ(differ, 0) << content;
}

TEST(Restyle, SameOpacityPairSharesOneState) {
  TRestylePage p;
  ASSERT_TRUE(p.Open("10 10 m 50 10 l S\nBT /F1 12 Tf 100 100 Td (A) Tj ET\n"));
  p.Select([](const ttext& o) { return o.objtyp == kObjPath || o.objtyp == kObjText; });
  TDocument::TRestyle r;
  r.opacity = std::pair<float, float>{0.25f, 0.75f};
  EXPECT_EQ(p.doc.RestyleSelectedObjects(1, r).changed, 2);
  const std::string text = PageContent(p.doc.pages[0]);
  EXPECT_NE(text.find(" q\r/ExtG0 gs\r"), std::string::npos) << text;
  EXPECT_NE(text.find("/ExtG0 gs\r(A) Tj"), std::string::npos) << text;
  EXPECT_EQ(text.find("/ExtG1"), std::string::npos);
  p.doc.InterpretPageAgain(0);
  const std::string file = p.Save("opacity.pdf");
  const auto json = testsupport::Run({"qpdf", "--json", "--json-key=qpdf", file});
  EXPECT_NE(json.out.find("\"/ca\": 0.75"), std::string::npos) << json.out.substr(0, 3000);
  EXPECT_NE(json.out.find("\"/CA\": 0.25"), std::string::npos);
}

}  // namespace
