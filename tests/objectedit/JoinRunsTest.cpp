// Lining up and joining text runs without a window: which runs form a line, the shifts and
// stretches of a line, and runs joined in the object list and written anew, whose glyphs must
// keep their place and look (mutool's trace of the saved copy against the source's) while runs
// that differ in any state stay apart.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"
#include "textedit/RunGeometry.h"
#include "textedit/TextJustify.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

TEST(JustifyLines, MiddleThirdForLinesOverlapForBothSides) {
  const struct {
    const char* what;
    std::vector<TScreenRect> rects;  // left, top, right, bottom
    std::vector<std::vector<size_t>> lines, bothlines;
  } cases[] = {
      {"two on a line, one below",
       {{10, 100, 50, 130}, {60, 100, 90, 130}, {10, 140, 40, 170}},
       {{0, 1}, {2}},
       {{0, 1}, {2}}},
      {"a lower run whose middle third misses the first's height",
       {{10, 100, 50, 130}, {60, 121, 90, 151}},
       {{0}, {1}},
       {{0, 1}}},
      {"a run reaching just into the middle third",
       {{10, 100, 50, 130}, {60, 120, 90, 150}},
       {{0, 1}},
       {{0, 1}}},
      {"an earlier run joins a later first member",
       {{10, 200, 50, 230}, {60, 100, 90, 130}, {5, 205, 9, 228}},
       {{0, 2}, {1}},
       {{0, 2}, {1}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormJustifyLines(c.rects, false), c.lines) << c.what;
    EXPECT_EQ(FormJustifyLines(c.rects, true), c.bothlines) << c.what;
  }
}

TEST(JustifyLines, ShiftsOfALine) {
  using M = TJustifyMode;
  const struct {
    M mode;
    int32_t l0, r0, lmin, lmax;
    bool added;
    int32_t shift;
  } cases[] = {
      {M::left, 10, 200, 30, 120, false, -20},
      {M::right, 10, 200, 30, 120, false, 80},
      {M::centre, 10, 200, 30, 120, false, 30},
      {M::centre, 0, 5, 0, 0, false, 2},    // a = 0, b = 5: toward zero
      {M::centre, 0, -5, 0, 0, false, -2},  // a = 0, b = -5
      {M::left, 10, 200, 10, 200, false, 0},
      {M::right, 100, 300, 100, 160, true, -60},  // added text ends at the click
      {M::centre, 100, 300, 100, 160, true, -30},  // and centres on it
  };
  for (const auto& c : cases)
    EXPECT_EQ(JustifyLineShift(c.mode, c.l0, c.r0, c.lmin, c.lmax, c.added), c.shift)
        << int(c.mode) << " " << c.l0 << " " << c.r0 << " " << c.lmin << " " << c.lmax;
}

TEST(JustifyLines, BothSidesShiftAndSpacingIncrement) {
  // The line 100..200 stretched over 100..300: twice as wide.
  const struct {
    const char* what;
    int32_t l, r, lmin, lmax;
    size_t codes;
    double hscale;
    bool ok;
    int32_t shift;
    float increment;
  } cases[] = {
      // e = 200, f = 300: 100 pixels for a 50-pixel run over 4 gaps, 0.75 units a pixel, a2 0.1.
      {"second half of the line", 150, 200, 100, 200, 5, 100, true, 50, 0.9375f},
      {"first run stays at the left", 100, 150, 100, 200, 5, 100, true, 0, 0.9375f},
      {"spacing under Tz 50 is twice as large", 150, 200, 100, 200, 5, 50, true, 50, 1.875f},
      {"one character gets no spacing", 150, 160, 100, 200, 1, 100, true, 50, 0},
      {"a line without width stays", 100, 100, 100, 100, 3, 100, false, 0, 0},
  };
  for (const auto& c : cases) {
    TStretch st;
    ASSERT_EQ(StretchRun(c.l, c.r, c.lmin, c.lmax, 100, 300, c.codes, 0.1, c.hscale, 0.75, st), c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(st.shift, c.shift) << c.what;
    EXPECT_NEAR(st.increment, c.increment, 1e-6) << c.what;
  }
}

// Each glyph of mutool's trace: its character, origin, size matrix and colour.
struct TTracedGlyph {
  std::string unicode, trm, color;
  double x, y;
};

std::vector<TTracedGlyph> TraceGlyphs(const fs::path& pdf) {
  const auto r = testsupport::Run({"mutool", "trace", pdf.string()});
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<TTracedGlyph> out;
  const std::regex fill(R"re(<fill_text[^>]* color="([^"]*)")re"), span(R"re(<span [^>]*trm="([^"]*)")re"),
      glyph(R"re(<g unicode="([^"]*)"[^>]* x="([^"]*)" y="([^"]*)")re");
  std::string color, trm;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    // The regenerated page writes grey as RGB: the colour is compared, not its space.
    if (std::regex_search(line, m, fill)) {
      const std::string c = m[1];
      color = c.find(' ') == std::string::npos ? c + " " + c + " " + c : c;
    }
    if (std::regex_search(line, m, span)) trm = m[1];
    if (std::regex_search(line, m, glyph)) out.push_back({m[1], trm, color, std::stod(m[2]), std::stod(m[3])});
  }
  return out;
}

void ExpectSameGlyphs(const fs::path& source, const fs::path& written, const std::string& what) {
  const std::vector<TTracedGlyph> a = TraceGlyphs(source), b = TraceGlyphs(written);
  ASSERT_EQ(a.size(), b.size()) << what;
  ASSERT_FALSE(a.empty()) << what;
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].unicode, b[i].unicode) << what << " glyph " << i;
    EXPECT_EQ(a[i].trm, b[i].trm) << what << " glyph " << i;
    EXPECT_EQ(a[i].color, b[i].color) << what << " glyph " << i;
    EXPECT_NEAR(a[i].x, b[i].x, 0.01) << what << " glyph " << i << " " << a[i].unicode;
    EXPECT_NEAR(a[i].y, b[i].y, 0.01) << what << " glyph " << i << " " << a[i].unicode;
  }
}

std::string JoinPdf(const std::string& content) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> "
        "/ExtGState << /G1 7 0 R >> >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  d.Add("<< /Type /ExtGState /ca 0.5 >>");
  return d.Build();
}

struct TJoinOpened {
  testsupport::TempDir dir;
  testsupport::TRecordingDocument doc;
  fs::path source;
  bool Open(const std::string& content) {
    source = testsupport::WriteCheckedPdf(dir, "in.pdf", JoinPdf(content));
    if (!doc.openthePDFnow(source) || doc.pages.Count() == 0) return false;
    doc.InterpretPageAgain(0);
    return true;
  }
  std::vector<int32_t> Runs() const {
    std::vector<int32_t> runs;
    for (uint32_t i = 0; i < doc.texte.Count(); ++i)
      if (doc.texte[i].page == 1 && doc.texte[i].objtyp == kObjText && doc.texte[i].textobj &&
          !doc.texte[i].textobj->ntext.empty())
        runs.push_back(static_cast<int32_t>(i));
    return runs;
  }
  // Joins with each run's neighbour being the next run with codes, as the finders give it on
  // these one-line pages.
  int32_t JoinInOrder() {
    const std::vector<int32_t> runs = Runs();
    return doc.JoinNeighbourRuns(1, [&runs](int32_t k) {
      for (size_t i = 0; i + 1 < runs.size(); ++i)
        if (runs[i] == k) return runs[i + 1];
      return -1;
    });
  }
};

// Runs that may be one: after the join one run holds every code, the page is written anew, and
// every glyph of the saved copy stands where, and looks as, it stood.
TEST(JoinRuns, JoinedRunsKeepEveryGlyphsPlaceAndLook) {
  if (!testsupport::HaveTool("mutool")) GTEST_SKIP() << "mutool missing";
  const struct {
    const char* what;
    std::string content;
    std::u16string joined;
  } cases[] = {
      {"two objects, an odd gap", "BT /F1 20 Tf 72 700 Td (abc) Tj ET BT /F1 20 Tf 163.37 700 Td (de) Tj ET", u"abcde"},
      {"one object, a Td between", "BT /F1 20 Tf 72 700 Td (abc) Tj 91.37 0 Td (de) Tj ET", u"abcde"},
      {"adjustments inside and after the first",
       "BT /F1 20 Tf 72 700 Td [(ab) -300 (c) 120] TJ ET BT /F1 20 Tf 170.1 700 Td (de) Tj ET", u"abcde"},
      {"three runs in a chain", "BT /F1 12 Tf 50 500 Td (one) Tj 40 0 Td (two) Tj 33.3 0 Td (three) Tj ET",
       u"onetwothree"},
      {"same spacing, scaling, rise and colour",
       "BT 1 0 0 rg 2 Tc 3 Tw 50 Tz 4 Ts /F1 16 Tf 60 400 Td (a b) Tj 70.5 0 Td (c d) Tj ET", u"a bc d"},
      {"scaled and moved by the CTM", "q 1.5 0 0 1.5 20 30 cm BT /F1 10 Tf 40 300 Td (ab) Tj 33.3 0 Td (cd) Tj ET Q",
       u"abcd"},
      {"a negative size", "BT /F1 -20 Tf 300 600 Td (ab) Tj -60.25 0 Td (cd) Tj ET", u"abcd"},
      {"turned by 180 degrees", "BT /F1 20 Tf -1 0 0 -1 400 300 Tm (ab) Tj 50.5 0 Td (cd) Tj ET", u"abcd"},
      {"turned by 90 degrees", "BT /F1 20 Tf 0 1 -1 0 300 200 Tm (ab) Tj 44.4 0 Td (cd) Tj ET", u"abcd"},
  };
  for (const auto& c : cases) {
    TJoinOpened o;
    ASSERT_TRUE(o.Open(c.content)) << c.what;
    EXPECT_GE(o.JoinInOrder(), 1) << c.what;
    ASSERT_EQ(o.Runs().size(), 1u) << c.what;
    EXPECT_EQ(o.doc.texte[static_cast<uint32_t>(o.Runs()[0])].textobj->text, c.joined) << c.what;
    ASSERT_TRUE(o.doc.DeInterPretPage(0)) << c.what;
    o.doc.InterpretPageAgain(0);
    ASSERT_EQ(o.Runs().size(), 1u) << c.what << "\n" << testsupport::PageContent(o.doc.pages[0]);
    const fs::path out = testsupport::SaveCheckedCopy(o.doc, o.dir / "out.pdf");
    ExpectSameGlyphs(o.source, out, c.what);
  }
}

// Runs that differ in anything that shapes a glyph, or whose matrix cannot be inverted, stay
// apart: their characters would change look when shown in the first run's state.
TEST(JoinRuns, RunsThatDifferStayApart) {
  const std::string second = " 100 0 Td (de) Tj ET";
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"fill colour", "BT /F1 20 Tf 72 700 Td (abc) Tj 1 0 0 rg" + second},
      {"stroke colour under a stroking mode", "BT 1 Tr /F1 20 Tf 72 700 Td (abc) Tj 0 0 1 RG" + second},
      {"render mode", "BT /F1 20 Tf 72 700 Td (abc) Tj 2 Tr" + second},
      {"character spacing", "BT /F1 20 Tf 72 700 Td (abc) Tj 1 Tc" + second},
      {"word spacing", "BT /F1 20 Tf 72 700 Td (abc) Tj 1 Tw" + second},
      {"horizontal scaling", "BT /F1 20 Tf 72 700 Td (abc) Tj 90 Tz" + second},
      {"rise", "BT /F1 20 Tf 72 700 Td (abc) Tj 0 Tr 0.5 Ts 0 -0.5 Td" + second},
      {"font", "BT /F1 20 Tf 72 700 Td (abc) Tj /F2 20 Tf" + second},
      {"size", "BT /F1 20 Tf 72 700 Td (abc) Tj /F1 21 Tf" + second},
      {"graphics state", "BT /F1 20 Tf 72 700 Td (abc) Tj /G1 gs" + second},
      {"a baseline a few bits off", "BT /F1 20 Tf 72 700 Td (abc) Tj 100 0.0001 Td (de) Tj ET"},
      {"a skewed matrix", "BT /F1 20 Tf 72 700 Td (abc) Tj 1 0 0.2 1 172 700 Tm (de) Tj ET"},
      {"a matrix without inverse", "BT /F1 20 Tf 0 0 0 0 72 700 Tm (abc) Tj 100 0 Td (de) Tj ET"},
      {"an angle that is no quarter turn", "BT /F1 20 Tf 0.8 0.6 -0.6 0.8 72 600 Tm (abc) Tj 60 0 Td (de) Tj ET"},
  };
  for (const auto& c : cases) {
    TJoinOpened o;
    ASSERT_TRUE(o.Open(c.content)) << c.what;
    ASSERT_EQ(o.Runs().size(), 2u) << c.what;
    EXPECT_EQ(o.JoinInOrder(), 0) << c.what;
    EXPECT_EQ(o.Runs().size(), 2u) << c.what;
  }
}

}  // namespace

namespace {

// One run of a finder's table: its rectangle, its page, and whether it has codes and shown text.
struct TFinderRun {
  TScreenRect r;
  int32_t page = 1;
  bool codes = true, shown = true;
};

enum class TFinder { right, left, top, topanyline, bottom };

// The nearest run in each direction, on rectangles as a paint leaves them: the nearest wins and
// the earlier among equals, runs of other pages or without text are no candidates, and the flow
// frame bounds the search (at 2 pixels per unit here).
TEST(RunNeighbours, NearestRunInEachDirection) {
  const TScreenRect ref{100, 100, 150, 120};
  const TFlowFrame off = kNoFlowFrame;
  const struct {
    const char* what;
    TFinder finder;
    std::vector<TFinderRun> others;  // index 1 on; the reference is index 0
    TFlowFrame frame;
    int32_t want;
    bool refcodes = true;
  } cases[] = {
      {"the nearer of two to the right", TFinder::right, {{{260, 100, 300, 120}}, {{200, 101, 240, 121}}}, off, 2},
      {"the earlier of two as near", TFinder::right, {{{200, 100, 240, 120}}, {{200, 102, 230, 122}}}, off, 1},
      {"a run on the next line is not to the right", TFinder::right, {{{200, 117, 240, 137}}}, off, -1},
      {"another page's run is no candidate", TFinder::right, {{{200, 100, 240, 120}, 2}}, off, -1},
      {"a run without codes is no candidate", TFinder::right, {{{200, 100, 240, 120}, 1, false, true}}, off, -1},
      {"a run at the same left edge is not to the right", TFinder::right, {{{100, 100, 140, 120}}}, off, -1},
      {"an empty reference takes a run at its own left edge", TFinder::right, {{{100, 100, 140, 120}}}, off, 1, false},
      {"a right edge on the frame's limit", TFinder::right, {{{200, 100, 240, 120}}}, {120, 1e10f, -1e10f, -1e10f}, -1},
      {"a right edge inside the frame", TFinder::right, {{{200, 100, 239, 120}}}, {120, 1e10f, -1e10f, -1e10f}, 1},
      {"the nearer right edge to the left", TFinder::left, {{{10, 100, 60, 120}}, {{40, 100, 90, 120}}}, off, 2},
      {"a left edge on the frame's left limit", TFinder::left, {{{40, 100, 90, 120}}}, {1e10f, 1e10f, 20, -1e10f}, -1},
      {"the nearest run above", TFinder::top, {{{100, 40, 150, 60}}, {{120, 75, 160, 95}}}, off, 2},
      {"a run two lines up is too far", TFinder::top, {{{100, 40, 150, 60}}}, off, -1},
      {"unless the next line may be skipped", TFinder::topanyline, {{{100, 40, 150, 60}}}, off, 1},
      {"a run above without shown text", TFinder::topanyline, {{{100, 40, 150, 60}, 1, true, false}}, off, -1},
      {"a run above beside the reference", TFinder::top, {{{151, 80, 200, 100}}}, off, -1},
      {"the nearest run below", TFinder::bottom, {{{100, 160, 150, 180}}, {{90, 125, 140, 145}}}, off, 2},
      {"a run below past the frame's bottom limit", TFinder::bottom, {{{100, 125, 150, 145}}}, {1e10f, 72, -1e10f, -1e10f}, -1},
  };
  for (const auto& c : cases) {
    ttext* current = nullptr;
    TDynaArray<ttext> texte{&current};
    std::vector<TFinderRun> runs{{ref, 1, c.refcodes, c.refcodes}};
    runs.insert(runs.end(), c.others.begin(), c.others.end());
    for (const TFinderRun& r : runs) {
      ttext& o = *texte.Add();
      o.objtyp = kObjText;
      o.page = r.page;
      o.screenrre = r.r;
      o.textobj = std::make_unique<TTextObj>();
      if (r.codes) o.textobj->ntext = u"ab";
      if (r.shown) o.textobj->text = u"ab";
    }
    const TRunNeighbourhood n{texte, 1, c.frame, 2};
    int32_t got = -2;
    switch (c.finder) {
      case TFinder::right: got = RunOnTheRight(n, 0); break;
      case TFinder::left: got = RunOnTheLeft(n, 0); break;
      case TFinder::top: got = RunOnTheTop(n, 0, false); break;
      case TFinder::topanyline: got = RunOnTheTop(n, 0, true); break;
      case TFinder::bottom: got = RunOnTheBottom(n, 0); break;
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
}

}  // namespace
