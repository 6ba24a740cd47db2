// The DXF writer: the colour index table, the entity bytes of the path and text cases, glyph
// outlines, and whole files of real pages audited by ezdxf.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../app/MiniPdf.h"
#include "export/DxfWriter.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/gdi/GlyphOutline.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// A path segment list: 'M' move, 'L' line, 'C' curve (three points), 'Z' close.
struct TSeg {
  char kind;
  // Two numbers for M and L, six for C in the order first control point, second control point,
  // end; Z reads none, so its list may stay empty.
  std::vector<float> xy;
};

// Builds a path object by carrying two points along the list: the current point, where each
// segment starts, and the start of the subpath, where Z returns to. The list should begin with M,
// otherwise the first segment starts at 0, 0.
ttext DxfPath(const std::vector<TSeg>& segs, bool stroke = true, uint8_t fill = 0, uint32_t col1 = 0) {
  ttext o;
  o.objtyp = kObjPath;
  o.page = 1;
  o.stroke = stroke;
  o.fill = fill;
  o.col1 = col1;
  o.path = std::make_unique<TPathList>();
  float cx = 0, cy = 0, sx = 0, sy = 0;
  for (const TSeg& s : segs) {
    TPathPoint* p = o.path->Add();
    // A segment starts where the one before it ended. The first control point sits on that start
    // unless a curve overwrites it below, so straight pieces have control points equal to their
    // ends.
    p->x1 = p->cx1 = cx;
    p->y1 = p->cy1 = cy;
    if (s.kind == 'Z') {
      // The close is a drawn line back to the last M, flagged in addition as closing. After M 0,0
      // and L 72,0 it runs from 72,0 to 0,0.
      p->drawn = p->closep = true;
      p->x2 = p->cx2 = sx;
      p->y2 = p->cy2 = sy;
    } else if (s.kind == 'C') {
      p->drawn = p->iscurve = true;
      p->cx1 = s.xy[0], p->cy1 = s.xy[1], p->cx2 = s.xy[2], p->cy2 = s.xy[3], p->x2 = s.xy[4], p->y2 = s.xy[5];
    } else {
      // A move is stored too, as an undrawn segment from the old point to the new one. Only M
      // resets the subpath start; L leaves it alone for a later Z.
      p->drawn = s.kind == 'L';
      p->x2 = p->cx2 = s.xy[0];
      p->y2 = p->cy2 = s.xy[1];
      if (s.kind == 'M') sx = s.xy[0], sy = s.xy[1];
    }
    cx = p->x2, cy = p->y2;
  }
  return o;
}

// A DXF file is a run of line pairs, a group code and then its value. The padding of the codes is
// part of the expected bytes, so each string is written exactly as passed.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The colour index appears twice, as the entity's colour (62) and as its layer name (8). The two
// blanks before the colour suit the one-digit indices used here; group 66 announces that vertices
// follow.
std::string Polyline(const std::string& aci = "0") { return Lines({"0", "POLYLINE", "  62", "  " + aci, "8", aci, "66", "1"}); }
// Coordinates are passed as text because the tests compare bytes and not values. A null bulge
// leaves out the whole 42 pair, which is how the vertex that closes an outline is written.
std::string V(const std::string& x, const std::string& y, const char* bulge = "0") {
  return Lines({"0", "VERTEX", "8", "0", "10", x, "20", y}) + (bulge ? Lines({"42", bulge}) : "");
}
const std::string kSeqend = Lines({"0", "SEQEND"});

// Runs the objects through one page writer, so output and path count add up over the list. Text
// objects get the fixed string T; the count is read after the last object.
std::string Entities(const std::vector<ttext>& objects, const TDxfOptions& o, int32_t* paths = nullptr) {
  TDxfWriter w;
  TDxfPageWriter page(w, o);
  for (const ttext& t : objects) t.objtyp == kObjPath ? page.Path(t) : page.Text(t, u"T");
  if (paths) *paths = page.DxfPathCount;
  return w.out;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search goes on one character after each hit, so matches that share characters are counted
  // as well. The layer count further down needs this, since neighbours may share a line break.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

// Palette entries hold red in the lowest byte, then green, then blue: 0x00003FFF is red 255, green
// 63, blue 0. The fixed entries are checked before the Python call, so they count even where ezdxf
// is not installed.
TEST(DxfAci, PaletteAgainstEzdxfListsOnlyTheLowerLevelsAndGreys) {
  const auto& p = InitAciPalette();
  EXPECT_EQ(p[0], 0u);
  EXPECT_EQ(p[20], 0x00003FFFu);  // (255, 63, 0)
  EXPECT_EQ(p[21], 0x007F9FFFu);  // (255, 159, 127)
  EXPECT_EQ(p[13], 0x006666CCu);  // (204, 102, 102)
  EXPECT_EQ(p[251], 0x005B5B5Bu);
  const testsupport::CommandResult r = testsupport::Run(
      {"/usr/bin/python3", "-c",
       "from ezdxf.colors import aci2rgb\nprint(' '.join('%d,%d,%d' % tuple(aci2rgb(i)) for i in range(1, 256)))"});
  if (r.status != 0) GTEST_SKIP() << "python3-ezdxf missing";
  std::istringstream in(r.out);
  std::set<int> differ;
  for (int i = 1; i < 256; ++i) {
    int cr = 0, cg = 0, cb = 0;
    char comma;
    // The script prints triples such as 255,0,0 divided by blanks. Reading each comma into a char
    // steps over it, and the stream skips the blanks itself.
    ASSERT_TRUE(in >> cr >> comma >> cg >> comma >> cb);
    if (p[static_cast<size_t>(i)] != (static_cast<uint32_t>(cr) | static_cast<uint32_t>(cg) << 8 | static_cast<uint32_t>(cb) << 16))
      differ.insert(i);
  }
  // Our levels are 255, 204, 153, 127, 76 and the greys 51 to 214; ezdxf's table steps 255, 165,
  // 127, 76, 38 and has other greys. Everything else agrees.
  std::set<int> expected;
  // In each group of ten from 10 to 249 the first two entries agree and the other eight differ,
  // for example 12 to 19. With 250 to 254 that makes 24 x 8 + 5 = 197 indices. The sets must be
  // equal, so an entry that starts to agree fails the test as well.
  for (int k = 0; k < 24; ++k)
    for (int j = 2; j < 10; ++j) expected.insert(10 + 10 * k + j);
  for (int i = 250; i < 255; ++i) expected.insert(i);
  EXPECT_EQ(differ, expected);
}

// Colours have red in the low byte here too, so 0x0000FF is red and gives 1, while 0xFF0000 is
// blue and gives 5. The tie cases fix the search order: a later entry must be strictly nearer to
// replace an earlier one.
TEST(DxfAci, NearestEntryLowestIndexOnTies) {
  const struct {
    uint32_t color;
    int32_t aci;
  } cases[] = {
      {0x000000, 0},   {0x0000FF, 1},   {0x0101FE, 1},    {0xFFFFFF, 7},  // 7 and 255 tie: 7
      {0xFF0000, 5},                                                     // 5 and 170 tie: 5
      {0x808080, 8},   {0x7F9FFF, 21},  {0x333333, 250},
  };
  for (const auto& c : cases) EXPECT_EQ(AciNumber(c.color), c.aci) << std::hex << c.color;
}

// Compares the complete output of each case. Without useMm 72 units make one drawing unit, so 144
// is written as 2 and 72 as 1.
TEST(DxfPage, EntityBytesOfTheCases) {
  TDxfOptions plain;
  TDxfOptions mm;
  mm.useMm = true;
  TDxfOptions arcs;
  arcs.createArcs = true;
  // Two pieces per curve keep the expected vertex list of the arc case short.
  arcs.divide = 2;
  TDxfOptions nofill;
  nofill.noFilled = true;
  const struct {
    const char* name;
    std::vector<ttext> objects;
    TDxfOptions options;
    std::string expected;
  } cases[] = {
      {"rectangle",
       [] {
         // The list is filled with push_back, which can move the temporary object; a braced
         // initializer list would have to copy it.
         std::vector<ttext> v;
         // The close becomes a fifth vertex that repeats the start without a bulge.
         v.push_back(DxfPath({{'M', {0, 0}}, {'L', {144, 0}}, {'L', {144, 72}}, {'L', {0, 72}}, {'Z', {}}}));
         return v;
       }(),
       plain, Polyline() + V("0", "0") + V("2", "0") + V("2", "1") + V("0", "1") + V("0", "0", nullptr) + kSeqend},
      {"two subpaths",
       [] {
         std::vector<ttext> v;
         // The second move starts away from the current point, so it opens a polyline of its own.
         // Red, 0x0000FF, is index 1 and therefore also layer 1 in both.
         v.push_back(DxfPath({{'M', {0, 0}}, {'L', {72, 0}}, {'M', {0, 72}}, {'L', {72, 72}}}, true, 0, 0x0000FF));
         return v;
       }(),
       plain, Polyline("1") + V("0", "0") + V("1", "0") + kSeqend + Polyline("1") + V("0", "1") + V("1", "1") + kSeqend},
      {"move onto the last point continues",
       [] {
         std::vector<ttext> v;
         // The move goes to where the line just ended. It neither starts a new polyline nor
         // repeats the vertex, so three vertices remain.
         v.push_back(DxfPath({{'M', {0, 0}}, {'L', {72, 0}}, {'M', {72, 0}}, {'L', {72, 72}}}));
         return v;
       }(),
       plain, Polyline() + V("0", "0") + V("1", "0") + V("1", "1") + kSeqend},
      {"degenerate arcs",
       [] {
         std::vector<ttext> v;
         // The control points lie on the line at even steps, so no circle passes through the
         // pieces and the bulges stay 0. Halving at 36 gives 0.5, and the points 0, 0.5 and 1 each
         // appear twice.
         v.push_back(DxfPath({{'M', {0, 0}}, {'C', {24, 0, 48, 0, 72, 0}}}));
         return v;
       }(),
       arcs, Polyline() + V("0", "0") + V("0", "0") + V("0.5", "0") + V("0.5", "0") + V("1", "0") + V("1", "0") + kSeqend},
      {"mm",
       [] {
         std::vector<ttext> v;
         // One inch comes out as 25.39995 and not as 25.4. The expected string fixes the writer's
         // factor and its single precision digits, so a change to either shows here.
         v.push_back(DxfPath({{'M', {0, 0}}, {'L', {72, 0}}}));
         return v;
       }(),
       mm, Polyline() + V("0", "0") + V("25.3999500274658", "0") + kSeqend},
      {"filled unstroked",
       [] {
         std::vector<ttext> v;
         // This outline has no close of its own. For a filled path without a stroke the writer
         // adds the closing vertex back to 0, 0.
         v.push_back(DxfPath({{'M', {0, 0}}, {'L', {72, 0}}, {'L', {72, 72}}}, false, 1));
         return v;
       }(),
       plain, Polyline() + V("0", "0") + V("1", "0") + V("1", "1") + V("0", "0", nullptr) + kSeqend},
      {"filled unstroked left out",
       [] {
         std::vector<ttext> v;
         // The same path with noFilled writes nothing, yet the path count checked below is still
         // 1.
         v.push_back(DxfPath({{'M', {0, 0}}, {'L', {72, 0}}, {'L', {72, 72}}}, false, 1));
         return v;
       }(),
       nofill, ""},
      {"clip paths are no drawing",
       [] {
         std::vector<ttext> v;
         v.push_back(DxfPath({{'M', {0, 0}}, {'L', {72, 0}}}));
         // The path has its stroke on, as DxfPath does by default, so it is setclip that keeps it
         // out of both the output and the count.
         v.back().setclip = 1;
         return v;
       }(),
       plain, ""},
  };
  for (const auto& c : cases) {
    int32_t paths = 0;
    EXPECT_EQ(Entities(c.objects, c.options, &paths), c.expected) << c.name;
    // The count is per path object and not per polyline, so the two subpaths give 1. The expected
    // value hangs on the case name: a name containing "clip" expects 0, which matters when
    // renaming or adding cases.
    EXPECT_EQ(paths, std::string(c.name).find("clip") == std::string::npos ? 1 : 0) << c.name;
  }
}

TEST(DxfPage, CurveDividedIntoTenGivesTwelveVertices) {
  std::vector<ttext> v;
  v.push_back(DxfPath({{'M', {0, 0}}, {'C', {0, 72, 72, 72, 72, 0}}}));
  const std::string out = Entities(v, TDxfOptions{});
  // The move's vertex, then start, ten division points, end.
  EXPECT_EQ(Count(out, "VERTEX"), 13u);
  EXPECT_EQ(Count(out, "POLYLINE"), 1u);
  // The curve ends at 72, 0, written as 1, 0, and the polyline must end right after the doubled
  // end point.
  EXPECT_NE(out.find(V("1", "0") + V("1", "0") + kSeqend), std::string::npos);  // end written twice
}

TEST(DxfPage, ArcsGiveBulgesAndNeverANaN) {
  TDxfWriter w;
  TDxfPageWriter page(w, TDxfOptions{});
  // A quarter circle through its midpoint: the bulge is tan(90 degrees / 4).
  const float r = 72, m = static_cast<float>(72 / std::sqrt(2.0));
  // The points are 72,0 then about 50.9,50.9 then 0,72 on a circle around the origin. A quarter
  // turn gives tan(22.5 degrees), about 0.4142.
  ASSERT_TRUE(page.DxfArcThroughPoints(r, 0, m, m, 0, r));
  const size_t at = w.out.find("42\r\n");
  ASSERT_NE(at, std::string::npos);
  // The offset of 4 skips the code and its line break, and stod stops at the end of the value's
  // line.
  EXPECT_NEAR(std::stod(w.out.substr(at + 4)), std::tan(M_PI / 8), 1e-5);
  // Half circles: the half chord equals the radius, and rounding may put it beyond.
  for (float radius : {0.1f, 1.7f, 33.3f, 1234.567f, 98765.4f}) {
    w.out.clear();
    // The points lie left of, above and right of the centre 0, 7, so the chord is the diameter.
    // The radii are mostly values a float cannot hold exactly, which lets rounding errors show.
    ASSERT_TRUE(page.DxfArcThroughPoints(-radius, 7, 0, 7 + radius, radius, 7)) << radius;
    EXPECT_EQ(w.out.find("NAN"), std::string::npos) << radius;
  }
  w.out.clear();
  EXPECT_FALSE(page.DxfArcThroughPoints(0, 0, 1, 1, 2, 2));  // collinear: nothing
  EXPECT_TRUE(w.out.empty());
}

// The position is written as 72 / 72 = 1 and (156 - 12) / 72 = 2, so y moves down by the text
// height. scaleFont is a percentage: 12 x 50 / 100 / 72 is 0.08333, with the digits of a float.
TEST(DxfPage, TextEntity) {
  ttext t;
  t.objtyp = kObjText;
  t.xp = 72;
  t.yp = 156;
  t.hoch = 12;
  t.fsize = 12;
  t.col2 = 0;
  TDxfOptions o;
  o.scaleFont = 50;
  TDxfWriter w;
  TDxfPageWriter page(w, o);
  // Four ways for a character to go: the euro sign becomes the single byte 0x80, the omega an
  // escape with its code, the control character is dropped, and the surrogate pair is joined into
  // one escape, 1F600.
  page.Text(t, u"A\u20AC\u03A9\x01\U0001F600");
  EXPECT_EQ(w.out, Lines({"  0", "TEXT", "  62", "  0", "  8", "0", " 10", "1", " 20", "2", " 30", "0.0", " 40",
                          "0.0833333358168602", " 50", "0", "  1", "A\x80\\U+03A9\\U+1F600"}));
  w.out.clear();
  // A position that is not a number must suppress the whole entity, because half of one would
  // break the pairs of codes and values.
  t.xp = NAN;
  page.Text(t, u"x");
  EXPECT_TRUE(w.out.empty());
}

TEST(DxfGlyphs, NativeOutlineOfO) {
  // The negative height asks for an em of 100 pixels, so the metrics below read as hundredths of
  // an em.
  gdi::HFONT font = gdi::CreateFontW(-100, 0, 0, 0, gdi::FW_BOLD, 0, 0, 0, gdi::DEFAULT_CHARSET, gdi::OUT_TT_PRECIS, 0,
                                     gdi::PROOF_QUALITY, 0, u"Arial");
  ASSERT_NE(font, nullptr);
  gdi::HDC dc = gdi::CreateDCW(u"DISPLAY");
  gdi::SelectObject(dc, font);
  gdi::GLYPHMETRICS gm;
  // The first call, with no buffer, only returns the number of bytes needed; the second must fill
  // exactly that many.
  const uint32_t need = gdi::GetGlyphOutlineW(dc, u'O', gdi::GGO_NATIVE, &gm, 0, nullptr, nullptr);
  ASSERT_NE(need, gdi::GDI_ERROR);
  std::vector<uint8_t> buf(need);
  ASSERT_EQ(gdi::GetGlyphOutlineW(dc, u'O', gdi::GGO_NATIVE, &gm, need, buf.data(), nullptr), need);
  int contours = 0;
  // Each contour starts with a 16 byte header: its length, its type and the start point. The
  // length includes the header, so adding it leads to the next contour.
  for (size_t at = 0; at + 16 <= buf.size(); ++contours) {
    const uint32_t cb = buf[at] | buf[at + 1] << 8 | buf[at + 2] << 16 | static_cast<uint32_t>(buf[at + 3]) << 24;
    EXPECT_EQ(buf[at + 4], gdi::TT_POLYGON_TYPE);
    for (size_t r = at + 16; r + 4 <= at + cb;) {
      const int kind = buf[r] | buf[r + 1] << 8, n = buf[r + 2] | buf[r + 3] << 8;
      EXPECT_TRUE(kind == gdi::TT_PRIM_LINE || kind == gdi::TT_PRIM_QSPLINE) << kind;
      // A curve record has two 16 bit fields, kind and point count, followed by 8 bytes per point.
      // With three points it takes 4 + 24 = 28 bytes.
      r += 4 + 8 * static_cast<size_t>(n);
    }
    at += cb;
  }
  // The letter O has an outer and an inner contour.
  EXPECT_EQ(contours, 2);
  // Bold Liberation Sans: about 0.78 em wide, cap height about 0.73 em.
  EXPECT_NEAR(gm.gmCellIncX, 78, 2);
  EXPECT_NEAR(gm.gmptGlyphOrigin.y, 72, 4);
  // A space needs no outline bytes, which is a result of 0 and not the error value, and its
  // advance is filled in all the same.
  EXPECT_EQ(gdi::GetGlyphOutlineW(dc, u' ', gdi::GGO_NATIVE, &gm, 0, nullptr, nullptr), 0u);
  EXPECT_GT(gm.gmCellIncX, 20);
  // The device context goes first, because the font is still selected into it and GDI objects
  // should not be deleted while selected.
  gdi::DeleteDC(dc);
  gdi::DeleteObject(font);
}

namespace {

// Collects the x and y of each vertex in file order and ignores the bulges, so arcs are seen by
// their end points only.
std::vector<std::pair<double, double>> GlyphVertices(const std::string& out) {
  std::vector<std::pair<double, double>> v;
  for (size_t at = out.find("VERTEX"); at != std::string::npos; at = out.find("VERTEX", at + 1)) {
    const size_t x = out.find("10\r\n", at), y = out.find("20\r\n", at);
    v.emplace_back(std::stod(out.substr(x + 4)), std::stod(out.substr(y + 4)));
  }
  return v;
}

// Draws the text as outlines with a height of 100 units, turned by alpha degrees. Output is in
// units of 72, so one em is about 1.39.
std::string Outlines(const std::u16string& text, float alpha) {
  ttext t;
  t.objtyp = kObjText;
  t.hoch = 100;
  t.alpha = alpha;
  TDxfOptions o;
  o.textAsVector = true;
  o.fontFace = u"Arial";
  TDxfWriter w;
  TDxfPageWriter page(w, o);
  page.Text(t, text);
  return w.out;
}

}  // namespace

TEST(DxfGlyphs, OutlinesOfTexts) {
  EXPECT_EQ(Outlines(u" ", 0), "");  // a space has no outline
  const std::string o = Outlines(u"O", 0);
  ASSERT_EQ(Count(o, "POLYLINE"), 2u);
  EXPECT_EQ(Count(o, "SEQEND"), 2u);
  EXPECT_EQ(Count(o, "62\r\n"), 0u);  // no colour line, layer 0 throughout
  // Both counts can only match if layer 0 follows directly after each vertex.
  EXPECT_EQ(Count(o, "VERTEX\r\n8\r\n0\r\n"), Count(o, "VERTEX"));
  // Each contour closes with a chord back to its start.
  const size_t second = o.find("POLYLINE", o.find("SEQEND"));
  // The output is cut at the second polyline, so each contour's vertices can be checked alone.
  const auto first = GlyphVertices(o.substr(0, second)), other = GlyphVertices(o.substr(second));
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(first.front(), first.back());
  EXPECT_EQ(other.front(), other.back());
  EXPECT_EQ(first.size() % 2, 0u);  // chords are vertex pairs

  // At 90 degrees local x runs up and local y to the left; the em shift stays on y.
  const auto flat = GlyphVertices(o), up = GlyphVertices(Outlines(u"O", 90));
  ASSERT_EQ(flat.size(), up.size());
  for (size_t i = 0; i < flat.size(); ++i) {
    // Undoes the scaling and the shift of 100 to get back to glyph coordinates. A flat vertex at
    // 0.5, -1 has lx 36 and ly 28, and must appear turned at -28 / 72 = -0.3889 and (36 - 100) /
    // 72 = -0.8889.
    const double lx = flat[i].first * 72, ly = flat[i].second * 72 + 100;
    EXPECT_NEAR(up[i].first, -ly / 72, 1e-4);
    EXPECT_NEAR(up[i].second, (lx - 100) / 72, 1e-4);
  }
  // A space still advances: the O after it lies further right.
  const auto spaced = GlyphVertices(Outlines(u" O", 0));
  ASSERT_EQ(spaced.size(), flat.size());
  // 0.2 drawing units are 14.4 of the 100 units of the em.
  EXPECT_GT(spaced[0].first, flat[0].first + 0.2);
}

namespace {

// Audits a DXF file with ezdxf's recovering reader: "errors polylines texts", or empty.
std::string EzdxfAudit(const std::filesystem::path& file) {
  const testsupport::CommandResult r = testsupport::Run(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom ezdxf import recover\ndoc, auditor = recover.readfile(sys.argv[1])\n"
       "msp = doc.modelspace()\n"
       "print(len(auditor.errors), len(msp.query('POLYLINE')), len(msp.query('TEXT')))",
       file.string()});
  // An empty result never equals the expected counts, so a reader that fails on the file fails the
  // test.
  if (r.status != 0) return {};
  return r.out.substr(0, r.out.find('\n'));
}

// Asked before each audit, so a machine without ezdxf leaves out the audit and still runs the byte
// checks.
bool HaveEzdxf() { return testsupport::Run({"/usr/bin/python3", "-c", "import ezdxf"}).status == 0; }

}  // namespace

TEST(DxfDocument, EmptyPageTextAndPathsThroughTheDocument) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "empty.pdf", minipdf::Pages(1).Build());
  testsupport::WriteBytes(
      dir / "drawn.pdf",
      minipdf::HelveticaPage("BT /F1 12 Tf 72 700 Td (R&D) Tj ET\n1 0 0 RG 2 w 72 72 144 72 re S\n"
                             "0 0 1 rg 300 300 m 400 300 l 400 400 l f\n"));
  testsupport::TRecordingDocument empty;
  ASSERT_TRUE(empty.openthePDFnow(dir / "empty.pdf"));
  ASSERT_TRUE(empty.DXFExportPage(dir / "empty.dxf", 1, TDxfOptions{}));
  EXPECT_EQ(empty.DxfPathCount, 0);
  const std::string e = testsupport::ReadText(dir / "empty.dxf");
  EXPECT_TRUE(e.starts_with(Lines({" 0", "SECTION", "  2", "TABLES"})));
  EXPECT_EQ(Count(e, "\r\nLAYER\r\n"), 257u);  // the table's name and 256 layers
  // Layer 0 gets colour 7, since 0 is not a colour of its own in DXF but stands for that of the
  // block. Layer 255 below carries its own number.
  EXPECT_NE(e.find(Lines({"0", "LAYER", "2", "0", "70", "0", "62", "7", "6", "AUSGEZOGEN"})), std::string::npos);
  EXPECT_NE(e.find(Lines({"0", "LAYER", "2", "255", "70", "0", "62", "255"})), std::string::npos);
  EXPECT_TRUE(e.ends_with(Lines({"  2", "ENTITIES", "  0", "ENDSEC", "  0", "EOF"})));
  // Equal counts mean that no line feed stands without its carriage return.
  EXPECT_EQ(Count(e, "\n"), Count(e, "\r\n"));
  EXPECT_FALSE(empty.DXFExportPage(dir / "none.dxf", 2, TDxfOptions{}));  // no such page, no file
  EXPECT_FALSE(std::filesystem::exists(dir / "none.dxf"));

  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "drawn.pdf"));
  ASSERT_TRUE(doc.DXFExportPage(dir / "drawn.dxf", 1, TDxfOptions{}));
  // The stroked rectangle and the filled triangle count; the text does not.
  EXPECT_EQ(doc.DxfPathCount, 2);
  const std::string d = testsupport::ReadText(dir / "drawn.dxf");
  EXPECT_NE(d.find(Lines({"  1", "R&D"})), std::string::npos);
  EXPECT_NE(d.find(Lines({"0", "POLYLINE", "  62", "  1", "8", "1"})), std::string::npos);  // red stroke
  if (HaveEzdxf()) {
    EXPECT_EQ(EzdxfAudit(dir / "empty.dxf"), "0 0 0");
    EXPECT_EQ(EzdxfAudit(dir / "drawn.dxf"), "0 2 1");
  }

  // A file that cannot be made: message 5, no file; an existing one stays as it was.
  EXPECT_FALSE(doc.DXFExportPage(dir / "missing" / "x.dxf", 1, TDxfOptions{}));
  // Exactly one error also shows that the export before it reported none.
  ASSERT_EQ(doc.errors.size(), 1u);
  EXPECT_EQ(doc.errors[0].find(TDocument::MessageText(5)), 0u);
}

// The pages have different heights, 100 and 300, so the shift shows whose height is used: the
// second page's own would give 336 / 72 = 4.67 instead.
TEST(DxfDocument, AllPagesOneBelowAnother) {
  testsupport::TempDir dir;
  const std::string page = "0 0 0 RG 0 0 m 72 0 l S\n";
  minipdf::Document d;
  // Objects are numbered in the order they are added, starting at 1. The references in the strings
  // rely on that: the pages are 3 and 5, their contents 4 and 6.
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", page));
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 6 0 R >>");
  d.Add(minipdf::Stream("", page));
  testsupport::WriteBytes(dir / "two.pdf", d.Build());
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "two.pdf"));
  // The last argument asks for all pages in one file, and the path count then covers both.
  ASSERT_TRUE(doc.DXFExportPage(dir / "all.dxf", 1, TDxfOptions{}, true));
  const std::string all = testsupport::ReadText(dir / "all.dxf");
  EXPECT_EQ(doc.DxfPathCount, 2);
  EXPECT_NE(all.find(V("0", "0")), std::string::npos);
  // The second page moves down by the first one's height and 36 units: 136 / 72.
  EXPECT_NE(all.find(V("0", "-1.88888883590698")), std::string::npos) << all.substr(all.find("ENTITIES"));
  if (HaveEzdxf()) {
    EXPECT_EQ(EzdxfAudit(dir / "all.dxf"), "0 2 0");
  }
}
