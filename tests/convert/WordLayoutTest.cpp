// The import layout on small models built in code. Characters get fixed sizes (10 mm wide, 5 mm
// high unless a case says otherwise), so the body's text width of 159.8 mm (the A4 page at the
// 96-dpi screen less two margins of 25 mm) holds exactly 15 of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/WordLayout.h"
#include "convert/WordPagePainter.h"
#include "support/FontconfigInit.h"

namespace {

using vellumor::Teinzeichen;
using vellumor::TEinezeile;
using vellumor::TFeld;
using vellumor::TWordLayout;

struct LayoutModel : TWordLayout {
  LayoutModel() {
    testsupport::LoadFontconfigOutsideLeakCheck();
    vellumor::gdi::SetScreenLogPixels(96);
    felder[0].zeilen.clear();
    felder[0].anzzeilen = 0;
  }
  int32_t ScreenDpi() const override { return 96; }

  // Appends a line of `text` to area f; '\t' is a tab. Returns its index.
  int32_t Add(const std::u16string& text, int32_t breakkind = 1, int32_t f = 0, double w = 10, double h = 5) {
    TFeld& feld = felder[static_cast<size_t>(f)];
    feld.zeilen.emplace_back();
    TEinezeile& line = feld.zeilen.back();
    for (char16_t c : text) {
      Teinzeichen z;
      z.c = c == u'\t' ? char16_t{9} : c;
      z.w = c == u'\t' ? 0 : w;
      z.h = h;
      line.zeichen.push_back(z);
    }
    line.anz = static_cast<int32_t>(line.zeichen.size());
    line.breakkind = breakkind;
    feld.anzzeilen = static_cast<int32_t>(feld.zeilen.size());
    return feld.anzzeilen - 1;
  }
  std::u16string Text(int32_t f, int32_t z) const {
    std::u16string s;
    for (const Teinzeichen& c : felder[static_cast<size_t>(f)].zeilen[static_cast<size_t>(z)].zeichen) s += c.c;
    return s;
  }
  std::vector<std::u16string> Lines(int32_t f = 0) const {
    std::vector<std::u16string> out;
    for (int32_t z = 0; z < felder[static_cast<size_t>(f)].anzzeilen; ++z) out.push_back(Text(f, z));
    return out;
  }
};

std::string Show(const std::vector<std::u16string>& lines) {
  std::string s;
  for (const std::u16string& l : lines) {
    s += '[';
    for (char16_t c : l) s += c < 128 ? static_cast<char>(c) : '?';
    s += ']';
  }
  return s;
}

TEST(WordLayout, WrapsAtTheLastSpaceOrHyphenAndCutsLongWords) {
  struct Case {
    const char16_t* text;
    const char* lines;
  } cases[] = {
      {u"aaaa bbbbbbb cccc", "[aaaa bbbbbbb ][cccc]"},
      {u"aaaa-bbbbbbbbbbbbb", "[aaaa-][bbbbbbbbbbbbb]"},
      {u"aaaaaaaaaaaaaaaaaaaa", "[aaaaaaaaaaaaaaa][aaaaa]"},
      // The space that overflows stays at the end of the first line.
      {u"aaaaaaaaaaaaaaa bbb", "[aaaaaaaaaaaaaaa ][bbb]"},
      {u"aaaaaaaaaaaaaaa", "[aaaaaaaaaaaaaaa]"},
      // The space after the fifteenth character overflows and stays; the rest fits one line.
      {u"aaaaaaa bbbbbbb ccccccc ddddddd", "[aaaaaaa bbbbbbb ][ccccccc ddddddd]"},
  };
  for (const Case& c : cases) {
    LayoutModel m;
    m.Add(c.text);
    m.CompleteRefresh();
    EXPECT_EQ(Show(m.Lines()), c.lines) << Show({c.text});
    EXPECT_EQ(m.felder[0].zeilen.back().breakkind, 1);
    for (int32_t z = 0; z + 1 < m.felder[0].anzzeilen; ++z) EXPECT_EQ(m.felder[0].zeilen[static_cast<size_t>(z)].breakkind, 0);
  }
}

TEST(WordLayout, ALayoutWithoutChangesLeavesTheLinesAsTheyWere) {
  LayoutModel m;
  m.Add(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj");
  m.Add(u"short");
  m.CompleteRefresh();
  const auto first = m.Lines();
  m.MakeSoftEnters();  // nothing dirty: nothing joined or wrapped
  EXPECT_EQ(Show(m.Lines()), Show(first));
  m.CompleteRefresh();  // everything again: the same lines
  EXPECT_EQ(Show(m.Lines()), Show(first));
  for (const TEinezeile& l : m.felder[0].zeilen) EXPECT_FALSE(l.dirty);
}

TEST(WordLayout, TabWidths) {
  struct Case {
    const char* name;
    std::vector<vellumor::TTabStop> stops;
    double sttab;
    const char16_t* text;
    double width;
    uint8_t fill;
  } cases[] = {
      // After "ab" (20 mm): the next multiple of 12.5 mm.
      {"default step", {}, 12.5, u"ab\t1", 5, 0},
      // A step of 0 (or less) counts as 12.5 mm instead of dividing by it.
      {"step 0", {}, 0, u"ab\t1", 5, 0},
      {"step -3", {}, -3, u"ab\t1", 5, 0},
      {"beyond the stops", {{15, 0, 2}}, 12.5, u"ab\t1", 5, 0},
      {"left stop with leader", {{60, 0, 2}}, 12.5, u"ab\t1", 40, 2},
      // A right stop ends "12" (20 mm) at the stop.
      {"right", {{100, 2, 0}}, 12.5, u"ab\t12", 60, 0},
      // A decimal stop puts the comma at the stop ("1" before it).
      {"decimal comma", {{100, 3, 0}}, 12.5, u"ab\t1,5", 70, 0},
      {"centred", {{100, 1, 1}}, 12.5, u"ab\t12", 70, 1},
      // Never below 0.
      {"right, too long", {{30, 2, 0}}, 12.5, u"ab\t12345", 0, 0},
  };
  for (const Case& c : cases) {
    LayoutModel m;
    m.Add(c.text);
    auto& a = m.felder[0].zeilen[0].Absatz;
    a.tabs = c.stops;
    a.anztab = static_cast<int32_t>(c.stops.size());
    a.sttab = c.sttab;
    m.CompleteRefresh();
    const Teinzeichen& tab = m.felder[0].zeilen[0].zeichen[2];
    EXPECT_NEAR(tab.w, c.width, 1e-9) << c.name;
    EXPECT_EQ(tab.ztabfill, c.fill) << c.name;
  }
}

TEST(WordLayout, LineSpacingKinds) {
  struct Case {
    uint8_t kind;
    double value, height;
  } cases[] = {{0, 1.0, 5}, {0, 1.5, 7.5}, {1, 8, 8}, {1, 3, 5}, {2, 3, 3}, {2, 9, 9}};
  for (const Case& c : cases) {
    LayoutModel m;
    m.Add(u"abc");
    m.felder[0].zeilen[0].Absatz.zeilenabtyp = c.kind;
    m.felder[0].zeilen[0].Absatz.zeilenab = c.value;
    m.CompleteRefresh();
    EXPECT_NEAR(m.felder[0].zeilen[0].themaxh, c.height, 1e-9) << int(c.kind) << " " << c.value;
  }
}

TEST(WordLayout, NumberedListsRestartAndCountPerTableColumn) {
  LayoutModel m;
  for (const char16_t* t : {u"one", u"two", u"three", u"plain", u"four", u"five"}) m.Add(t);
  for (int z : {0, 1, 2, 4, 5}) m.felder[0].zeilen[static_cast<size_t>(z)].Absatz.aufztyp = 2;
  m.CompleteRefresh();
  std::vector<int32_t> numbers;
  for (const TEinezeile& l : m.felder[0].zeilen) numbers.push_back(l.Absatz.aufznummer);
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 0, 1, 2}));

  // Two rows of a two-cell table, every cell numbered: each column counts on its own.
  LayoutModel t;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      const int32_t z = t.Add(col ? u"b" : u"a");
      TEinezeile& l = t.felder[0].zeilen[static_cast<size_t>(z)];
      l.tablecols = 2;
      l.Tablecol = col;
      l.tablemiddle = l.tabletop = l.tablebottom = true;
      l.tablewidthpro = 50;
      l.Absatz.aufztyp = 2;
    }
  t.CompleteRefresh();
  std::vector<int32_t> cells;
  for (const TEinezeile& l : t.felder[0].zeilen) cells.push_back(l.Absatz.aufznummer);
  EXPECT_EQ(cells, (std::vector<int32_t>{1, 1, 2, 2}));
}

TEST(WordLayout, TableRowLinesEqualisedAndStable) {
  LayoutModel m;
  // Two cells sharing 159.8 mm half and half (79.9 mm: 7 characters a line).
  const std::u16string texts[2] = {u"aaaaaa bbbbbb cccccc", u"x"};
  for (int col = 0; col < 2; ++col) {
    const int32_t z = m.Add(texts[col], 1, 0, 10, col ? 8 : 5);
    TEinezeile& l = m.felder[0].zeilen[static_cast<size_t>(z)];
    l.tablecols = 2;
    l.Tablecol = col;
    l.tablemiddle = l.tabletop = l.tablebottom = true;
    l.tablewidthpro = 1;
    l.Absatz.abvor = col ? 2 : 1;
  }
  m.CompleteRefresh();
  const auto lines = m.Lines();
  EXPECT_EQ(Show(lines), "[aaaaaa ][x][bbbbbb ][][cccccc][]");
  ASSERT_EQ(m.felder[0].anzzeilen, 6);
  for (int z = 0; z < 6; z += 2) {
    const TEinezeile& a = m.felder[0].zeilen[static_cast<size_t>(z)];
    const TEinezeile& b = m.felder[0].zeilen[static_cast<size_t>(z) + 1];
    EXPECT_DOUBLE_EQ(a.themaxh, b.themaxh) << z;
    EXPECT_DOUBLE_EQ(a.Absatz.abvor, 2) << z;
    EXPECT_EQ(a.tabletop, z == 0);
    EXPECT_EQ(a.tablebottom, z == 4);
  }
  EXPECT_DOUBLE_EQ(m.felder[0].zeilen[0].themaxh, 8);
  // Rejoined and wrapped again: the same row lines.
  m.CompleteRefresh();
  EXPECT_EQ(Show(m.Lines()), Show(lines));
  m.CompleteRefresh();
  EXPECT_EQ(Show(m.Lines()), Show(lines));
}

TEST(WordLayout, ACellRowWithoutWidthsSharesItEqually) {
  LayoutModel m;
  for (int col = 0; col < 2; ++col) {
    const int32_t z = m.Add(u"aaaaaaaaaa");
    TEinezeile& l = m.felder[0].zeilen[static_cast<size_t>(z)];
    l.tablecols = 2;
    l.Tablecol = col;
    l.tablemiddle = l.tabletop = l.tablebottom = true;
    l.tablewidthpro = 0;
  }
  m.CompleteRefresh();
  // 79.9 mm a cell: seven characters, then three.
  EXPECT_EQ(Show(m.Lines()), "[aaaaaaa][aaaaaaa][aaa][aaa]");
}

TEST(WordLayout, ATableWidthGivenInTheEndValueMakesTheTableThatWide) {
  LayoutModel m;
  for (int col = 0; col < 2; ++col) {
    const int32_t z = m.Add(u"aaaaaaaaaa");
    TEinezeile& l = m.felder[0].zeilen[static_cast<size_t>(z)];
    l.tablecols = 2;
    l.Tablecol = col;
    l.tablemiddle = l.tabletop = l.tablebottom = true;
    l.tablewidthpro = col ? 3 : 1;
    l.tablestartmm = 5;
    l.tableendmm = 99999 + 80;
  }
  m.RefreshTableWidths();
  const TEinezeile& a = m.felder[0].zeilen[0];
  const TEinezeile& b = m.felder[0].zeilen[1];
  EXPECT_NEAR(a.tablewidthpro, 20, 1e-9);
  EXPECT_NEAR(b.tablewidthpro, 60, 1e-9);
  EXPECT_NEAR(a.tablewidthpro + b.tablewidthpro, 80, 1e-9);
  EXPECT_NEAR(a.tableendmm, 160 - 5 - 80, 1e-9);
  // Wrapped to the cells' shares of the layout's text width (the screen page's, 0.2 mm less than
  // the paper's): 19.95 and 59.86 mm, one and five characters a line.
  m.CompleteRefresh();
  EXPECT_EQ(Show(m.Lines()), "[a][aaaaa][a][aaaaa][a][][a][][a][][a][][a][][a][][a][][a][]");
}

TEST(WordLayout, PagesFillAndShrink) {
  // 49 lines of 5 mm fit: 50 mm of margins + 49 x 5 = 295 <= 296.86 mm.
  LayoutModel m;
  for (int i = 0; i < 50; ++i) m.Add(u"line");
  m.CompleteRefresh();
  EXPECT_EQ(m.GetAnzPages(), 2);
  ASSERT_EQ(m.feldanz, 8);
  EXPECT_EQ(m.felder[0].anzzeilen, 49);
  EXPECT_EQ(m.felder[7].page, 1);
  EXPECT_EQ(m.felder[7].prevfeld, 0);
  EXPECT_EQ(m.felder[0].nextfeld, 7);
  EXPECT_EQ(m.felder[7].anzzeilen, 1);
  // A layout without changes keeps the pages.
  m.MakeSoftEnters();
  EXPECT_EQ(m.GetAnzPages(), 2);
  EXPECT_EQ(m.felder[0].anzzeilen, 49);
  // The text shrinks: the continuation page goes and its predecessor's link with it.
  m.felder[0].zeilen.pop_back();
  m.felder[0].anzzeilen = 48;
  m.CompleteRefresh();
  EXPECT_EQ(m.GetAnzPages(), 1);
  EXPECT_EQ(m.feldanz, 7);
  EXPECT_EQ(m.felder[0].nextfeld, -1);
  EXPECT_EQ(m.felder[0].anzzeilen, 49);
}

TEST(WordLayout, LaidOutLinesAndPagesKeepNoSpareRoom) {
  // 300 paragraphs of three lines each over about 19 pages, laid out twice as the import does:
  // a page holding the room of every line after it, or a wrapped line the room of its whole
  // paragraph, multiplies the heap of a long document.
  LayoutModel m;
  for (int i = 0; i < 300; ++i) m.Add(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh");
  m.CompleteRefresh();
  m.CompleteRefresh();
  ASSERT_GT(m.GetAnzPages(), 15);
  size_t lines = 0, lineroom = 0, chars = 0, charroom = 0;
  for (const TFeld& feld : m.felder) {
    lines += feld.zeilen.size();
    lineroom += feld.zeilen.capacity();
    for (const TEinezeile& line : feld.zeilen) {
      chars += line.zeichen.size();
      charroom += line.zeichen.capacity();
    }
  }
  ASSERT_GE(lines, 900u);
  EXPECT_LE(lineroom, lines + lines / 10);
  EXPECT_LE(charroom, chars + chars / 10);
}

TEST(WordLayout, PageBreaks) {
  // A page break moves the next line on although space remains.
  LayoutModel m;
  m.Add(u"one", 3);
  m.Add(u"two");
  m.CompleteRefresh();
  EXPECT_EQ(m.GetAnzPages(), 2);
  EXPECT_EQ(Show(m.Lines(7)), "[two]");
  // A page break in the last line makes no empty page.
  LayoutModel last;
  last.Add(u"one");
  last.Add(u"two", 3);
  last.CompleteRefresh();
  EXPECT_EQ(last.GetAnzPages(), 1);
  EXPECT_EQ(last.feldanz, 7);
}

TEST(WordLayout, ColumnsBalancedOrFilled) {
  auto columns = [](bool followed) {
    LayoutModel m;
    for (int i = 0; i < 6; ++i) {
      const int32_t z = m.Add(u"col");
      m.felder[0].zeilen[static_cast<size_t>(z)].anzspalten = 2;
      m.felder[0].zeilen[static_cast<size_t>(z)].spaltenabst = 10;
    }
    if (followed) m.Add(u"after");
    m.CompleteRefresh();
    std::vector<int32_t> cols;
    for (int z = 0; z < 6; ++z) cols.push_back(m.felder[0].zeilen[static_cast<size_t>(z)].thecolumn);
    return std::make_pair(cols, m.felder[0].zeilen[3].sezx);
  };
  const auto [balanced, sezx] = columns(true);
  EXPECT_EQ(balanced, (std::vector<int32_t>{0, 0, 0, 1, 1, 1}));
  // Column width (159.8 - 10) / 2 plus the gap.
  const double W = 793.0 / 96 * vellumor::kImportMmPerInch - 50;
  EXPECT_NEAR(sezx, (W - 10) / 2 + 10, 1e-9);
  // At the end of the document the first column fills to the page height first.
  EXPECT_EQ(columns(false).first, (std::vector<int32_t>{0, 0, 0, 0, 0, 0}));

  // A height limit of 0 or less ends the column trial at once.
  LayoutModel m;
  for (int i = 0; i < 4; ++i) {
    const int32_t z = m.Add(u"col");
    m.felder[0].zeilen[static_cast<size_t>(z)].anzspalten = 2;
  }
  m.Add(u"after");
  m.CompleteRefresh();
  for (double limit : {0.0, -5.0}) {
    int32_t anzlines = 0, theline = 0, thecol = 0, lastcol = 0;
    bool up = false, first = false, fc = false, lc = false, newpage = false;
    vellumor::pspalteninf sinf = nullptr;
    double empfh = 0, jumpy = 0, after = 0;
    m.getspalteninfo(0, 3, anzlines, theline, up, first, sinf, empfh, thecol, fc, lc, jumpy, after, limit, newpage, lastcol);
    delete sinf;
    EXPECT_EQ(anzlines, 4);
    EXPECT_TRUE(newpage) << limit;
  }
}

TEST(WordLayout, FootnotesStackAtTheFootOfTheirPage) {
  LayoutModel m;
  const int32_t z = m.Add(u"ab");
  for (int k : {0, 1}) {
    Teinzeichen ref;
    ref.typ = 2;
    ref.footnote = static_cast<uint16_t>(k + 1);
    ref.w = 3;
    ref.h = 5;
    m.felder[0].zeilen[static_cast<size_t>(z)].zeichen.push_back(ref);
  }
  m.felder[0].zeilen[static_cast<size_t>(z)].anz = 4;
  for (int k : {1, 2}) {
    m.NewPage(false);
    TFeld& note = m.felder.back();
    note.kind = 2;
    note.footnotenr = k;
    note.y1frombottom = note.y2frombottom = true;
    note.margintop = note.marginbottom = 0;
    m.Add(u"note text", 1, m.feldanz - 1, 10, 4);
    m.Add(u"more", 1, m.feldanz - 1, 10, 4);
  }
  // A third note that no reference claims goes.
  m.NewPage(false);
  m.felder.back().kind = 2;
  m.felder.back().footnotenr = 3;
  m.CompleteRefresh();
  ASSERT_EQ(m.feldanz, 9);
  const TFeld& first = m.felder[7];
  const TFeld& second = m.felder[8];
  EXPECT_TRUE(first.firstonpage);
  EXPECT_FALSE(second.firstonpage);
  EXPECT_NEAR(second.y2, 25, 1e-9);  // the body's bottom margin
  EXPECT_NEAR(second.y1, 33, 1e-9);
  EXPECT_NEAR(first.y2, 33, 1e-9);  // above the second
  EXPECT_NEAR(first.y1, 41, 1e-9);
  EXPECT_EQ(m.felder[0].zeilen[0].zeichen[2].dispFootNote, 1);
  EXPECT_EQ(m.felder[0].zeilen[0].zeichen[3].dispFootNote, 2);

  // A note taller than half the page is held to half of it.
  LayoutModel tall;
  tall.Add(u"x");
  Teinzeichen ref;
  ref.typ = 2;
  ref.footnote = 1;
  tall.felder[0].zeilen[0].zeichen.push_back(ref);
  tall.felder[0].zeilen[0].anz = 2;
  tall.NewPage(false);
  tall.felder.back().kind = 2;
  tall.felder.back().footnotenr = 1;
  tall.felder.back().y1frombottom = tall.felder.back().y2frombottom = true;
  for (int i = 0; i < 100; ++i) tall.Add(u"n", 1, tall.feldanz - 1, 10, 4);
  tall.CompleteRefresh();
  EXPECT_NEAR(tall.felder[7].y1 - tall.felder[7].y2, 297.0 / 2, 1e-9);
}

TEST(WordAreas, PageRules) {
  // Rows: onall; columns: page index 0..4 (the area's own page is 2).
  struct Case {
    uint8_t onall;
    const char* shows;
  } cases[] = {{0, "..x.."}, {1, "xxxxx"}, {2, ".xxxx"}, {3, ".x.x."}, {4, "x.x.x"},
               {5, ".x.x."}, {6, "..x.x"}, {99, "....."}};
  for (const Case& c : cases) {
    std::string got;
    for (int y = 0; y < 5; ++y) got += TWordLayout::istOnAllPagesGedeckt(c.onall, 2, y) ? 'x' : '.';
    EXPECT_EQ(got, c.shows) << int(c.onall);
  }
}

// Draws nothing, measures every text as 1 x 1.
struct TNullPaintTarget : vellumor::TImportPaintTarget {
  void FillRect(int32_t, int32_t, int32_t, int32_t, vellumor::TColor32) override {}
  void Rectangle(int32_t, int32_t, int32_t, int32_t, vellumor::TColor32, int32_t, bool, vellumor::TColor32) override {}
  void Ellipse(int32_t, int32_t, int32_t, int32_t, vellumor::TColor32, int32_t, bool, vellumor::TColor32) override {}
  void Line(int32_t, int32_t, int32_t, int32_t, vellumor::TColor32, int32_t) override {}
  void SetFont(const std::u16string&, double, uint8_t, uint8_t) override {}
  double TextWidth(std::u16string_view) override { return 1; }
  double TextHeight(std::u16string_view) override { return 1; }
  void Text(double, double, std::u16string_view, vellumor::TColor32) override {}
  void Picture(int32_t, int32_t, int32_t, int32_t, const vellumor::dib&) override {}
  void ClipRect(int32_t, int32_t, int32_t, int32_t) override {}
  void ClipOff() override {}
};

TEST(WordAreas, AnchoredFramesFollowTheirLineWhenPainted) {
  LayoutModel m;
  m.Add(u"first");
  m.Add(u"anchor line");
  m.CompleteRefresh();
  m.felder[0].zeilen[1].Anker = 100;
  m.NewPage(false);
  TFeld& frame = m.felder.back();
  frame.kind = 3;
  frame.anchored = true;
  frame.ankerid = 100;
  frame.ankerdx = 4;
  frame.ankerdy = 2;
  frame.x1 = 0;
  frame.x2 = 30;
  frame.y1 = 0;
  frame.y2 = 20;
  frame.x2fromright = frame.y2frombottom = false;
  frame.page = 3;
  vellumor::TImportPageGeometry g;
  g.screen = true;
  g.m = vellumor::kImportMmPerInch / 96;
  g.p = 96 / 72.0;
  g.PW = 793;
  g.PH = 1122;
  TNullPaintTarget target;
  bool relayout = false;
  m.PaintImportPage(target, g, 0, relayout);
  const TFeld& moved = m.felder.back();
  // Left margin 25 mm + 4; top margin 25 mm + the first line's 5 mm + 2.
  EXPECT_NEAR(moved.x1, 29, 1e-9);
  EXPECT_NEAR(moved.x2, 59, 1e-9);
  EXPECT_NEAR(moved.y1, 32, 1e-9);
  EXPECT_NEAR(moved.y2, 52, 1e-9);
  EXPECT_EQ(moved.page, 0);
  EXPECT_TRUE(relayout);
  EXPECT_EQ(m.felder[0].zeilen[1].Anker, 0);
  // The frame holds no number until it is anchored again after a painting without changes.
  EXPECT_EQ(moved.ankerid, 0);
}

TEST(WordAreas, FreeAnchorNumbers) {
  LayoutModel m;
  EXPECT_EQ(m.getFreeAnkerID(), 100);
  for (int id : {100, 101}) {
    m.NewPage(false);
    m.felder.back().kind = 3;
    m.felder.back().anchored = true;
    m.felder.back().ankerid = id;
  }
  EXPECT_EQ(m.getFreeAnkerID(), 102);
  EXPECT_EQ(m.getfieldWithAnkerID(0, 101), 8);
  EXPECT_EQ(m.getfieldWithAnkerID(0, 105), -1);
}

TEST(WordAreas, FieldTexts) {
  LayoutModel m;
  m.DokumentProps[0] = u"The title";
  struct Case {
    const char16_t* formula;
    int32_t page;
    const char16_t* value;
  } cases[] = {
      {u"page", 8, u"1"},  // equally wide digits: the first widest of 1 .. 9
      {u"page", 9, u"10"},
      {u"docinf1", 0, u"The title"},
      {u"docinf5", 0, u" "},
      {u"docinf", 0, u" "},
      {u"docinfx", 0, u" "},
      {u"dbfield Name", 0, u"{data field}"},
      {u"dsetcount", 0, u"{number of records}"},
      {u"datetime dd", 0, u" "},
      {u"autonumber", 0, u"1"},
      {u"something", 0, u"kept"},
  };
  for (const Case& c : cases) {
    m.felder[0].zeilen.clear();
    m.felder[0].page = c.page;
    m.Add(u"x");
    Teinzeichen& z = m.felder[0].zeilen[0].zeichen[0];
    z.typ = 4;
    z.feldformel = c.formula;
    z.feldinhalt = u"kept";
    m.FelderAktuallisieren();
    EXPECT_EQ(m.felder[0].zeilen[0].zeichen[0].feldinhalt, std::u16string(c.value)) << Show({c.formula});
  }
}

TEST(WordAreas, DeletingAnAreaKeepsTheOtherLinks) {
  LayoutModel m;
  for (int i = 0; i < 3; ++i) m.NewPage(false);  // 7, 8, 9
  m.felder[0].nextfeld = 7;
  m.felder[7].prevfeld = 0;
  m.felder[7].nextfeld = 8;
  m.felder[8].prevfeld = 7;
  m.felder[8].nextfeld = 9;
  m.felder[9].prevfeld = 8;
  m.DeleteField(8);
  EXPECT_EQ(m.felder[7].nextfeld, -1);
  EXPECT_EQ(m.felder[8].prevfeld, -1);  // the old 9
  EXPECT_EQ(m.felder[0].nextfeld, 7);
  EXPECT_EQ(m.felder[7].prevfeld, 0);
}

}  // namespace
