// Page text rebuilt into lines and CSV cells, measured with a font of fixed proportions: at 72
// pixels per inch a pixel is a point, a character is half its height wide and a line is its
// height tall.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/TextExportLines.h"

namespace vellumor {
namespace {

class TFixedMeasure : public TTextMeasure {
 public:
  int32_t spacewidth = -1;  // -1: half the height like every character
  void SetHeight(double points) override { h_ = std::max(1, static_cast<int32_t>(points + 0.5)); }
  int32_t WidthPx(std::u16string_view text) override {
    int32_t w = 0;
    for (char16_t c : text) w += c == u' ' && spacewidth >= 0 ? spacewidth : h_ / 2;
    return w;
  }
  int32_t HeightPx(std::u16string_view) override { return h_; }
  int32_t Resolution() const override { return 72; }

 private:
  int32_t h_ = 10;
};

TExportObject TextRun(const char16_t* text, float x, float y, float h = 10, std::vector<float> adds = {}) {
  TExportObject o;
  o.text = text;
  o.ncodes = static_cast<int32_t>(o.text.size());
  o.xp = x, o.yp = y, o.hoch = h;
  o.adds = std::move(adds);
  return o;
}

TEST(TextExportLines, RunsAreGroupedByTheFirstRunOfTheirLine) {
  struct Case {
    const char* name;
    std::vector<TExportObject> runs;
    std::vector<int32_t> lines;
    std::u16string order;  // first characters after ordering
  };
  const std::vector<Case> cases = {
      // B lies within 0.6 of A; C within 0.6 of B but not of A, the line's reference.
      {"chain", {TextRun(u"A", 10, 700), TextRun(u"B", 50, 695), TextRun(u"C", 90, 689)}, {0, 0, 1}, u"ABC"},
      {"right to left on one line", {TextRun(u"Z", 300, 700), TextRun(u"Y", 10, 701)}, {0, 0}, u"YZ"},
      {"top first", {TextRun(u"L", 10, 100), TextRun(u"U", 10, 700)}, {0, 1}, u"UL"},
  };
  for (const Case& c : cases) {
    std::vector<TExportObject> runs = c.runs;
    NumberExportLines(runs);
    std::u16string order;
    std::vector<int32_t> lines;
    for (const TExportObject& r : runs) order += r.text[0], lines.push_back(r.linenr);
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(order, c.order) << c.name;
  }
}

TEST(TextExportLines, KeepsOnlyRunsWithCodesAndVisibleOnesUnlessAsked) {
  std::vector<TExportObject> all = {TextRun(u"a", 0, 0), TextRun(u"", 0, 0), TextRun(u"i", 0, 0), TextRun(u"s", 0, 0)};
  all[2].rendermode = 3;
  all[3].selected = true;
  TExportObject path;
  path.objtyp = kObjPath;
  all.push_back(path);
  auto texts = [](std::vector<TExportObject> v, bool invisible, bool selected) {
    KeepExportRuns(v, invisible, selected);
    std::u16string s;
    for (const TExportObject& o : v) s += o.text;
    return s;
  };
  EXPECT_EQ(texts(all, false, false), u"as");
  EXPECT_EQ(texts(all, true, false), u"ais");
  EXPECT_EQ(texts(all, false, true), u"s");
}

// The pane's lines of one page 100 points wide and `top` high, without the page's top and
// bottom margins unless asked.
std::vector<std::u16string> Lines(std::vector<TExportObject> runs, bool margins = false, double top = 100,
                                  TFixedMeasure* measure = nullptr) {
  TFixedMeasure own;
  TTextPane pane;
  TLineBuilder b{&pane, measure ? measure : &own, 10, margins};
  NumberExportLines(runs);
  b.WritePage(runs, top, 100, top);
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < pane.LineCount(); ++i) lines.push_back(pane.LineText(i));
  return lines;
}

TEST(TextExportLines, DistancesBecomeSpacesAndEmptyLines) {
  using L = std::vector<std::u16string>;
  // Characters and spaces are 5 points wide at height 10; the left margin is the leftmost run.
  EXPECT_EQ(Lines({TextRun(u"ab", 10, 90), TextRun(u"cd", 40, 90)}), (L{u"ab    cd"}));
  // Baselines one line apart give adjacent lines, two lines apart one empty line.
  EXPECT_EQ(Lines({TextRun(u"a", 0, 90), TextRun(u"b", 0, 80)}), (L{u"a", u"b"}));
  EXPECT_EQ(Lines({TextRun(u"a", 0, 90), TextRun(u"b", 0, 70)}), (L{u"a", u"", u"b"}));
  // A run that starts left of the line's end is joined without spaces.
  EXPECT_EQ(Lines({TextRun(u"abcd", 0, 90), TextRun(u"XY", 10, 90)}), (L{u"abcdXY"}));
  // A TJ move inside a run (text space x the matrix's scale) gives spaces inside it.
  TExportObject tj = TextRun(u"AB", 0, 90, 10, {12, 0});
  EXPECT_EQ(Lines({tj}), (L{u"A  B"}));
  tj.hscale = 0.5f;
  EXPECT_EQ(Lines({tj}), (L{u"A B"}));
}

TEST(TextExportLines, GapsAfterALigatureStayAfterTheirCode) {
  using L = std::vector<std::u16string>;
  // Codes "di", a ligature showing "ff", "er": a word gap after the ligature's code and one after
  // the last code. Read per character, both gaps would land one character late ("dif fe r").
  TExportObject run = TextRun(u"di\u000Ber", 0, 90, 10, {0, 0, 12, 0, 12});
  run.wids = {5, 5, 8, 5, 5};
  AlignRunToText(run, {u"d", u"i", u"ff", u"e", u"r"});
  EXPECT_EQ(run.text, u"differ");
  EXPECT_EQ(run.ncodes, 6);
  EXPECT_EQ(run.adds, (std::vector<float>{0, 0, 0, 12, 0, 12}));
  EXPECT_EQ(run.wids, (std::vector<float>{5, 5, 4, 4, 5, 5}));
  EXPECT_EQ(Lines({run}), (L{u"diff  er  "}));
  // A code that shows nothing hands its move to the character before; without moves none appear.
  TExportObject quiet = TextRun(u"a\u0001b", 0, 90, 10, {0, 12, 0});
  AlignRunToText(quiet, {u"a", u"", u"b"});
  EXPECT_EQ(quiet.text, u"ab");
  EXPECT_EQ(quiet.adds, (std::vector<float>{12, 0}));
  TExportObject plain = TextRun(u"\u000B", 0, 90);
  AlignRunToText(plain, {u"ff"});
  EXPECT_EQ(plain.text, u"ff");
  EXPECT_TRUE(plain.adds.empty());
}

TEST(TextExportLines, PageMarginsAndTheNextPageContinuingTheLastLine) {
  TFixedMeasure m;
  TTextPane pane;
  TLineBuilder b{&pane, &m, 10, true};
  std::vector<TExportObject> one = {TextRun(u"x", 0, 70)};
  NumberExportLines(one);
  b.WritePage(one, 100, 100, 100);
  // Trunc(30 / 10) empty lines above; the one line's end leaves the bottom reference at the page
  // top, so Trunc(100 / 10) empty lines follow.
  ASSERT_EQ(pane.LineCount(), 3u + 10u);
  EXPECT_EQ(pane.LineText(3), u"");
  EXPECT_EQ(pane.LineText(2), u"x");
  std::vector<TExportObject> two = {TextRun(u"y", 0, 100)};
  NumberExportLines(two);
  b.WritePage(two, 100, 100, 100);
  // The second page's first run lands on the last empty line of the first page.
  EXPECT_EQ(pane.LineText(12), u"y");
  EXPECT_EQ(pane.PlainText().substr(0, 6), u"\r\n\r\nx\r");
}

TEST(TextExportLines, HostileSizesStayBounded) {
  // Height 0 (a text layer set with Tf 0) measures as 1 point; a space of width 0 adds nothing.
  TFixedMeasure zero;
  zero.spacewidth = 0;
  const std::vector<std::u16string> lines =
      Lines({TextRun(u"a", 0, 90, 0, {1e6f}), TextRun(u"b", 50, 90, 0), TextRun(u"c", 0, 10, 0)}, true, 100, &zero);
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(lines.size(), 220u);
  for (const std::u16string& l : lines) EXPECT_LE(l.size(), 30u);
  // Far outside the page: empty lines and spaces stop at the page's size.
  const std::vector<std::u16string> far = Lines({TextRun(u"a", 1e9f, -1e9f, 0.001f, {1e30f, 5})}, true, 100);
  ASSERT_FALSE(far.empty());
  EXPECT_LE(far.size(), 210u);
  for (const std::u16string& l : far) EXPECT_LE(l.size(), 100u);
}

TEST(TextExportCsv, CellsOfLinesAndRuns) {
  struct Case {
    const char* name;
    std::vector<TExportObject> runs;
    std::vector<std::u16string> lines;
  };
  auto painted = [](TExportObject o, int32_t left, int32_t right) {
    o.screenrre = TScreenRect{left, 0, right, 10};
    return o;
  };
  const std::vector<Case> cases = {
      {"two runs far apart",
       {painted(TextRun(u"Name", 0, 90), 0, 40), painted(TextRun(u"Value", 200, 90), 200, 250)},
       {u"", u"\"Name\";\"Value\""}},
      // The second starts less than one run height right of the first's end.
      {"touching runs share a cell",
       {painted(TextRun(u"Na", 0, 90), 0, 20), painted(TextRun(u"me", 25, 90), 25, 45)},
       {u"", u"\"Name\""}},
      {"a wide move splits the run; before the last character it does not",
       {painted(TextRun(u"abcd", 0, 90, 10, {0, 0.6f, 0, 0}), 0, 40), painted(TextRun(u"xy", 0, 50, 10, {0.9f, 0}), 0, 20)},
       {u"", u"\"ab\";\"cd\"", u"\"xy\""}},
      {"a quotation mark is doubled", {painted(TextRun(u"say \"hi\"", 0, 90), 0, 80)}, {u"", u"\"say \"\"hi\"\"\""}},
      {"a page without text", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<TExportObject> runs = c.runs;
    NumberExportLines(runs);
    EXPECT_EQ(CsvPageLines(runs), c.lines) << c.name;
  }
}

}  // namespace
}  // namespace vellumor
