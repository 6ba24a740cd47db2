// Whole JBIG2 streams from the test writer. Every stream is first decoded by the jbig2dec tool,
// which must give the expected page (else the writer is wrong); then the program's own decoder
// and the library converter must give it too. Conduct that only the own decoder has (mends,
// error handling, page choice) is checked against the expectation alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "images/Jbig2Decoder.h"
#include "images/Jbig2LibraryConverter.h"
#include "support/Jbig2Writer.h"
#include "support/TestSupport.h"

namespace {

using namespace jbig2test;
using vellumor::JBIG2Decode;
using vellumor::Jbig2LibraryDecode;

Image FromBitmap(const vellumor::jbig2::Bitmap& bm) {
  return FromRows(bm.width(), bm.height(), bm.stride(), bm.data());
}

std::optional<Image> Own(const Bytes& data, const Bytes& globals = {}, int32_t page = 1, int32_t* pages = nullptr) {
  vellumor::jbig2::Bitmap bm;
  int32_t completed = -1;
  const bool ok = JBIG2Decode(data, globals, page, completed, bm);
  if (pages) *pages = completed;
  if (!ok) return std::nullopt;
  return FromBitmap(bm);
}

// The library converter, told the picture is w x h (as its dictionary would say).
std::optional<Image> Library(const Bytes& data, const Bytes* globals, bool embedded, int w, int h) {
  std::optional<Image> out;
  auto sink = [&](int32_t pw, int32_t ph, int64_t stride, const uint8_t* rows) {
    out = FromRows(pw, ph, stride, rows);
  };
  if (embedded) Jbig2LibraryDecode(globals ? *globals : Bytes{}, data, true, w, h, sink);
  else Jbig2LibraryDecode(data, {}, false, w, h, sink);
  return out;
}

std::string Diff(const std::optional<Image>& got, const Image& want) {
  if (!got) return "no page";
  std::ostringstream s;
  if (got->w != want.w || got->h != want.h) {
    s << "size " << got->w << "x" << got->h << ", expected " << want.w << "x" << want.h;
    return s.str();
  }
  int n = 0, fx = -1, fy = -1;
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x)
      if (got->Get(x, y) != want.Get(x, y) && n++ == 0) {
        fx = x;
        fy = y;
      }
  s << n << " pixels differ, the first at (" << fx << ", " << fy << ")";
  return s.str();
}

// The tool, the own decoder and the library converter all give expected. Streams without a file
// header are embedded page streams (globals, when given, come first).
void ExpectAllDecoders(const Bytes& stream, const Image& expected, const Bytes* globals = nullptr) {
  const std::optional<Image> tool = DecodeWithTool(stream, globals);
  EXPECT_TRUE(tool && *tool == expected) << "jbig2dec: " << Diff(tool, expected);
  const std::optional<Image> own = Own(stream, globals ? *globals : Bytes{});
  EXPECT_TRUE(own && *own == expected) << "own decoder: " << Diff(own, expected);
  const bool embedded = globals || stream.empty() || stream[0] != 0x97;
  const std::optional<Image> lib = Library(stream, globals, embedded, expected.w, expected.h);
  EXPECT_TRUE(lib && *lib == expected) << "library: " << Diff(lib, expected);
}

// Conduct only the own decoder has (the tool decodes differently or not at all).
void ExpectOwn(const Bytes& stream, const Image& expected, const Bytes& globals = {}) {
  const std::optional<Image> own = Own(stream, globals);
  EXPECT_TRUE(own && *own == expected) << "own decoder: " << Diff(own, expected);
}

Segment Seg(uint32_t number, uint8_t type, Bytes data, std::vector<uint32_t> refs = {}) {
  Segment s;
  s.number = number;
  s.type = type;
  s.data = std::move(data);
  s.refs = std::move(refs);
  return s;
}

// A one-page file: page information, the given segments, end of page and end of file.
Bytes PageFile(int w, int h, std::vector<Segment> body, bool defpixel = false) {
  std::vector<Segment> segs = {Seg(0, 48, PageInfoData(static_cast<uint32_t>(w), static_cast<uint32_t>(h), defpixel))};
  for (Segment& s : body) segs.push_back(std::move(s));
  segs.push_back(Seg(900, 49, {}));
  segs.push_back(Seg(901, 51, {}));
  return Stream(segs, true);
}

// Text-like content with repeated rows (typical prediction copies them) and a width that is no
// multiple of 8 or 32.
Image Sample(int w, int h, uint32_t seed) {
  Image img = TextLikePage(w, h, seed);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rng() % 53 == 0) img.Set(x, y, 1);
  for (int y = 5; y < h; y += 9)  // a repeated row
    for (int x = 0; x < w; ++x) img.Set(x, y, img.Get(x, y - 1));
  return img;
}

struct GenericCase {
  int tmpl;
  bool tpgdon;
  bool nominalAt;
};

class Jbig2GenericOracleTest : public ::testing::TestWithParam<GenericCase> {};

TEST_P(Jbig2GenericOracleTest, DecodesEveryTemplateWithItsPixelsAndTypicalPrediction) {
  const GenericCase c = GetParam();
  GenericOptions o;
  o.SetTemplate(c.tmpl);
  o.tpgdon = c.tpgdon;
  if (!c.nominalAt) {
    // A1 in the current row (read back while the row is decoded), the others far up and right.
    const int ax[4] = {-5, -1, 4, -7}, ay[4] = {0, -3, -1, -2};
    for (int i = 0; i < 4; ++i) {
      o.atx[i] = c.tmpl == 0 || i == 0 ? ax[i] : 0;
      o.aty[i] = c.tmpl == 0 || i == 0 ? ay[i] : 0;
    }
  }
  const Image img = Sample(203, 61, static_cast<uint32_t>(c.tmpl * 4 + c.tpgdon * 2 + c.nominalAt));
  Image page(240, 80);
  Draw(page, img, 17, 9, 0);
  ExpectAllDecoders(PageFile(240, 80, {Seg(1, 38, GenericRegionData(img, 17, 9, 0, o))}), page);
}

INSTANTIATE_TEST_SUITE_P(Templates, Jbig2GenericOracleTest,
                         ::testing::Values(GenericCase{0, false, true}, GenericCase{0, true, true},
                                           GenericCase{0, true, false}, GenericCase{0, false, false},
                                           GenericCase{1, false, true}, GenericCase{1, true, false},
                                           GenericCase{2, true, true}, GenericCase{2, false, false},
                                           GenericCase{3, true, true}, GenericCase{3, false, false}));

TEST(Jbig2OracleTest, GenericRegionsByMmrAndOfUnknownLength) {
  const Image img = Sample(150, 40, 3);
  Image page(160, 50);
  Draw(page, img, 4, 6, 0);
  GenericOptions o;
  o.tpgdon = true;
  for (const bool mmr : {true, false})
    for (const bool unknown : {false, true}) {
      SCOPED_TRACE(std::string(mmr ? "MMR" : "arithmetic") + (unknown ? ", unknown length" : ""));
      Segment s = Seg(1, 38, GenericRegionData(img, 4, 6, 0, o, mmr, unknown));
      s.unknownLength = unknown;
      // The row count of an unknown length sets the height: the region's header says 0xFFFFFFFF.
      ExpectAllDecoders(PageFile(160, 50, {s}), page);
    }
}

TEST(Jbig2OracleTest, RegionsComposeWithTheirOperatorsInOrder) {
  const Image a = Sample(90, 30, 11), b = Sample(70, 25, 12);
  for (const bool defpixel : {false, true})
    for (int op = 0; op <= 4; ++op) {
      SCOPED_TRACE("default pixel " + std::to_string(defpixel) + ", operator " + std::to_string(op));
      Image page = MakeImage(120, 50, [&](int, int) { return defpixel ? 1 : 0; });
      Draw(page, a, 5, 4, 0);
      Draw(page, b, 40, 15, op);  // overlaps the first; REPLACE keeps b's 0 pixels too
      ExpectAllDecoders(PageFile(120, 50,
                                 {Seg(1, 38, GenericRegionData(a, 5, 4, 0, {})),
                                  Seg(3, 39, GenericRegionData(b, 40, 15, op, {}))},
                                 defpixel),
                        page);
    }
}

// A picture cut from img at (x, y).
Image Cut(const Image& img, int x, int y, int w, int h) {
  return MakeImage(w, h, [&](int i, int j) { return img.Get(x + i, y + j); });
}

// A lossy picture made exact: the target differs from its reference in scattered pixels and in
// a few whole rows, so typical prediction has rows of both kinds.
Image Retouched(const Image& ref, uint32_t seed) {
  Image t = ref;
  std::mt19937 rng(seed);
  for (int y = 0; y < t.h; ++y)
    if (y % 7 == 3)
      for (int x = 0; x < t.w; ++x)
        if (rng() % 9 == 0) t.Set(x, y, 1 - t.Get(x, y));
  for (int x = 0; x < t.w; x += 5) t.Set(x, t.h - 1, 1);
  return t;
}

// Poppler's decoding of an embedded page stream: the w x h picture pdfimages takes out of a PDF
// page that shows the stream as a 1-bit image. jbig2dec 0.19 decodes no intermediate region and
// refines the page from its corner whatever the region's place, where Poppler follows T.88
// 7.4.7.4; Poppler's typical prediction in refinement (TPGRON) reads a flag at every pixel,
// where jbig2dec follows T.88 6.3.5.6. Each serves where it follows the standard.
std::optional<Image> DecodeWithPoppler(const Bytes& embedded, int w, int h) {
  testsupport::TempDir dir;
  std::string pdf = "%PDF-1.5\n";
  std::vector<size_t> offsets;
  auto add = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  const std::string ws = std::to_string(w), hs = std::to_string(h);
  const std::string content = "q " + ws + " 0 0 " + hs + " 0 0 cm /Im Do Q";
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + ws + " " + hs +
      "] /Resources << /XObject << /Im 5 0 R >> >> /Contents 4 0 R >>");
  add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  add("<< /Type /XObject /Subtype /Image /Width " + ws + " /Height " + hs +
      " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode /Length " +
      std::to_string(embedded.size()) + " >>\nstream\n" + std::string(embedded.begin(), embedded.end()) +
      "\nendstream");
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t o : offsets) {
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer << /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  testsupport::WriteBytes(dir / "j.pdf", pdf);
  if (testsupport::Run({"pdfimages", (dir / "j.pdf").string(), (dir / "img").string()}).status != 0) return std::nullopt;
  const std::vector<uint8_t> pbm = testsupport::ReadBytes(dir / "img-000.pbm");
  // "P4\n<w> <h>\n" and packed rows, 1 black.
  const std::string head = "P4\n" + ws + " " + hs + "\n";
  const size_t rowBytes = static_cast<size_t>(w + 7) / 8;
  if (pbm.size() != head.size() + rowBytes * static_cast<size_t>(h) || !std::equal(head.begin(), head.end(), pbm.begin()))
    return std::nullopt;
  return MakeImage(w, h, [&](int x, int y) {
    return (pbm[head.size() + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
  });
}

// The own decoder and Poppler both give expected from the embedded page stream body (page
// information first, no end of page).
void ExpectOwnAndPoppler(int w, int h, std::vector<Segment> body, const Image& expected) {
  std::vector<Segment> segs = {Seg(0, 48, PageInfoData(static_cast<uint32_t>(w), static_cast<uint32_t>(h)))};
  for (Segment& s : body) segs.push_back(std::move(s));
  const Bytes embedded = Stream(segs, false);
  const std::optional<Image> own = Own(embedded);
  EXPECT_TRUE(own && *own == expected) << "own decoder: " << Diff(own, expected);
  const std::optional<Image> poppler = DecodeWithPoppler(embedded, w, h);
  EXPECT_TRUE(poppler && *poppler == expected) << "Poppler: " << Diff(poppler, expected);
}

struct RefinementCase {
  const char* name;
  int tmpl;
  bool tpgron;
  int at[4];
};

class Jbig2RefinementOracleTest : public ::testing::TestWithParam<RefinementCase> {};

// A rough page made exact by a refinement region over all of it that refers to no region: the
// page drawn so far is the reference.
TEST_P(Jbig2RefinementOracleTest, RefinementRegionsRefineThePage) {
  const RefinementCase& c = GetParam();
  const Image rough = Sample(90, 44, 21);
  const Image exact = Retouched(rough, 24);
  ExpectAllDecoders(PageFile(90, 44,
                             {Seg(1, 38, GenericRegionData(rough, 0, 0, 0, {})),
                              Seg(2, 42, RefinementRegionData(exact, rough, 0, 0, 4, c.tmpl, c.tpgron, c.at))}),
                    exact);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, Jbig2RefinementOracleTest,
    ::testing::Values(RefinementCase{"Template0", 0, false, {-1, -1, -1, -1}},
                      RefinementCase{"Template0CustomAtTypical", 0, true, {-2, -1, 2, 1}},
                      RefinementCase{"Template1", 1, false, {}},
                      RefinementCase{"Template1Typical", 1, true, {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Jbig2RefinementTest, RefinementOfPartOfThePageTakesThePageUnderIt) {
  const Image base = Sample(90, 44, 21);
  Image page(100, 50);
  Draw(page, base, 3, 2, 0);
  const int rx = 17, ry = 9, rw = 61, rh = 33, at[4] = {-1, -1, -1, -1};
  const Image under = Cut(page, rx, ry, rw, rh), exact = Retouched(under, 24);
  std::vector<Segment> body = {Seg(1, 38, GenericRegionData(base, 3, 2, 0, {})),
                               Seg(2, 42, RefinementRegionData(exact, under, rx, ry, 4, 0, false, at))};
  Draw(page, exact, rx, ry, 4);
  ExpectOwnAndPoppler(100, 50, std::move(body), page);
}

TEST(Jbig2RefinementTest, IntermediateRegionsAreRefinedAndDrawnOnce) {
  // A rough region drawn nowhere, refined, the refinement refined again (itself intermediate)
  // and ORed onto the page over other content.
  const Image base = Sample(90, 44, 21);
  const Image rough = Sample(50, 30, 31);
  const Image better = Retouched(rough, 32), exact = Retouched(better, 33);
  const int at[4] = {-1, -1, -1, -1};
  for (const int tmpl : {0, 1}) {
    SCOPED_TRACE("template " + std::to_string(tmpl));
    Image page(100, 50);
    Draw(page, base, 3, 2, 0);
    Draw(page, exact, 26, 11, 0);
    ExpectOwnAndPoppler(100, 50,
                        {Seg(1, 38, GenericRegionData(base, 3, 2, 0, {})),
                         Seg(2, 36, GenericRegionData(rough, 26, 11, 0, {})),
                         Seg(3, 40, RefinementRegionData(better, rough, 26, 11, 0, tmpl, false, at), {2}),
                         Seg(4, 42, RefinementRegionData(exact, better, 26, 11, 0, tmpl, false, at), {3})},
                        page);
  }
}

// Symbols of several sizes, and instances spread over the region (some crossing its edges).
std::vector<Image> Glyphs() {
  std::vector<Image> g;
  const int sizes[][2] = {{5, 7}, {9, 7}, {3, 7}, {12, 11}, {7, 11}, {16, 15}};
  for (int i = 0; i < 6; ++i)
    g.push_back(MakeImage(sizes[i][0], sizes[i][1], [i](int x, int y) { return (x * 3 + y * (i + 2) + i) % 5 < 2; }));
  return g;
}

std::vector<Instance> Scatter(int n, int w, int h, int nsyms, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Instance> v;
  for (int i = 0; i < n; ++i) {
    Instance in;
    in.id = static_cast<uint32_t>(rng() % static_cast<uint32_t>(nsyms));
    in.x = static_cast<int64_t>(rng() % static_cast<uint32_t>(w + 10)) - 8;
    in.y = static_cast<int64_t>(rng() % static_cast<uint32_t>(h + 10)) - 8;
    v.push_back(in);
  }
  return v;
}

std::vector<const Image*> Pointers(const std::vector<Image>& v) {
  std::vector<const Image*> p;
  for (const Image& i : v) p.push_back(&i);
  return p;
}

// The region a text region should give: each instance drawn with the operator.
Image Expected(int w, int h, const std::vector<const Image*>& syms, const std::vector<Instance>& inst, int combop,
               bool defpixel) {
  Image r = MakeImage(w, h, [&](int, int) { return defpixel ? 1 : 0; });
  for (const Instance& i : inst) Draw(r, i.refined ? *i.refined : *syms.at(i.id), i.x, i.y, combop);
  return r;
}

struct TextCase {
  int refcorner;
  bool transposed;
  int logStrips;
  int dsoffset;
  int combop;
};

class Jbig2TextOracleTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(Jbig2TextOracleTest, PlacesSymbolsByCornerTranspositionAndStrips) {
  const TextCase c = GetParam();
  const std::vector<Image> glyphs = Glyphs();
  SymbolDictOptions so;
  std::vector<NewSymbol> news;
  for (const Image& g : glyphs) news.push_back({g, -1, 0, 0, {}});
  std::stable_sort(news.begin(), news.end(), [](const NewSymbol& a, const NewSymbol& b) { return a.bitmap.h < b.bitmap.h; });
  std::vector<Image> ordered;
  for (const NewSymbol& n : news) ordered.push_back(n.bitmap);
  const std::vector<const Image*> osyms = Pointers(ordered);
  const std::vector<Instance> inst = Scatter(40, 130, 70, 6, static_cast<uint32_t>(c.refcorner * 8 + c.transposed));
  TextOptions to;
  to.refcorner = c.refcorner;
  to.transposed = c.transposed;
  to.logStrips = c.logStrips;
  to.dsoffset = c.dsoffset;
  to.combop = c.combop;
  Image page(150, 90);
  Draw(page, Expected(130, 70, osyms, inst, c.combop, false), 10, 12, 0);
  ExpectAllDecoders(PageFile(150, 90,
                             {Seg(1, 0, SymbolDictionaryData({}, news, so)),
                              Seg(2, 6, TextRegionData(130, 70, 10, 12, 0, osyms, inst, to), {1})}),
                    page);
}

INSTANTIATE_TEST_SUITE_P(Corners, Jbig2TextOracleTest,
                         ::testing::Values(TextCase{0, false, 0, 0, 0}, TextCase{1, false, 2, -1, 0},
                                           TextCase{2, false, 1, 3, 2}, TextCase{3, false, 3, 0, 0},
                                           TextCase{0, true, 2, 0, 0}, TextCase{1, true, 0, -1, 0},
                                           TextCase{2, true, 3, 0, 0}, TextCase{3, true, 1, -16, 0},
                                           TextCase{1, false, 0, 15, 1}, TextCase{1, false, 1, 0, 3}));

TEST(Jbig2OracleTest, TextRegionsRefineInstances) {
  std::vector<Image> glyphs = Glyphs();
  std::vector<NewSymbol> news;
  for (const Image& g : glyphs) news.push_back({g, -1, 0, 0, {}});
  std::stable_sort(news.begin(), news.end(), [](const NewSymbol& a, const NewSymbol& b) { return a.bitmap.h < b.bitmap.h; });
  std::vector<Image> ordered;
  for (const NewSymbol& n : news) ordered.push_back(n.bitmap);
  const std::vector<const Image*> syms = Pointers(ordered);
  // Refined pictures: a symbol grown, shrunk (odd negative size deltas) and altered.
  const Image grown = MakeImage(15, 13, [](int x, int y) { return (x + y) % 3 == 0; });
  const Image shrunk = MakeImage(4, 4, [](int x, int y) { return x == y || x == 3 - y; });
  const Image altered = MakeImage(ordered[5].w, ordered[5].h, [&](int x, int y) { return ordered[5].Get(x, y) ^ (x == 4); });
  std::vector<Instance> inst = Scatter(12, 100, 60, 6, 5);
  inst.push_back({3, 20, 30, &grown, 1, -2});
  inst.push_back({4, 60, 5, &shrunk, -1, 0});
  inst.push_back({5, 70, 40, &altered, 0, 0});
  inst.push_back({0, 2, 2, &grown, 2, 1});
  for (const bool huff : {false, true})
    for (int rtemplate : {0, 1}) {
      SCOPED_TRACE(std::string(huff ? "Huffman" : "arithmetic") + " refinement template " + std::to_string(rtemplate));
      TextOptions to;
      to.refine = true;
      to.huff = huff;
      to.rtemplate = rtemplate;
      const int rat[4] = {-2, -1, 1, 1};  // off the nominal (-1, -1) places
      std::copy(rat, rat + 4, to.rat);
      SymbolDictOptions so;
      so.huff = huff;
      so.dwSel = 1;  // widths fall inside a height class
      Image page(110, 70);
      Draw(page, Expected(100, 60, syms, inst, 0, false), 5, 5, 0);
      const Bytes stream = PageFile(110, 70,
                                    {Seg(1, 0, SymbolDictionaryData({}, news, so)),
                                     Seg(2, 6, TextRegionData(100, 60, 5, 5, 0, syms, inst, to), {1})});
      // In Huffman-coded regions T.88 codes each refinement as arithmetic data of its own, after
      // its size; jbig2dec 0.19 reads them from the region's start instead, so only the own
      // decoder is held to the expected page there.
      if (huff) ExpectOwn(stream, page);
      else ExpectAllDecoders(stream, page);
    }
}

struct HuffCase {
  int fs, ds, dt, dh;  // text region FS, DS, DT tables; the dictionary's height-delta table
};

class Jbig2HuffmanOracleTest : public ::testing::TestWithParam<HuffCase> {};

TEST_P(Jbig2HuffmanOracleTest, TextRegionsUseTheSelectedStandardTables) {
  const HuffCase c = GetParam();
  std::vector<Image> glyphs = Glyphs();
  std::vector<NewSymbol> news;
  for (const Image& g : glyphs) news.push_back({g, -1, 0, 0, {}});
  std::stable_sort(news.begin(), news.end(), [](const NewSymbol& a, const NewSymbol& b) { return a.bitmap.h < b.bitmap.h; });
  // The dictionary referred to four times: 24 symbols, some unused (code length 0, coded by run
  // codes 33 and 34) and runs of equal lengths (run code 32).
  std::vector<Image> ordered;
  for (const NewSymbol& n : news) ordered.push_back(n.bitmap);
  std::vector<const Image*> syms;
  for (int i = 0; i < 24; ++i) syms.push_back(&ordered[static_cast<size_t>(i % 6)]);
  TextOptions to;
  to.huff = true;
  to.fsSel = c.fs;
  to.dsSel = c.ds;
  to.dtSel = c.dt;
  to.logStrips = 1;
  to.codeLengths = {3, 3, 3, 3, 3, 4, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 5};
  // Far apart (large deltas, negative first S values below -2049) and close together.
  std::vector<Instance> inst;
  const int used[] = {0, 1, 2, 3, 4, 5, 9, 22, 23, 23};
  std::mt19937 rng(static_cast<uint32_t>(c.fs + 2 * c.ds + 8 * c.dt + 32 * c.dh));
  for (int i = 0; i < 30; ++i) {
    Instance in;
    in.id = static_cast<uint32_t>(used[rng() % 10]);
    in.x = i < 10 ? static_cast<int64_t>(rng() % 3000) - 2600 : static_cast<int64_t>(rng() % 300);
    in.y = static_cast<int64_t>(rng() % 400);
    inst.push_back(in);
  }
  SymbolDictOptions so;
  so.huff = true;
  so.dhSel = c.dh;
  so.dwSel = 1;
  Image page(320, 420);
  Draw(page, Expected(310, 410, syms, inst, 0, false), 3, 4, 0);
  ExpectAllDecoders(PageFile(320, 420,
                             {Seg(1, 0, SymbolDictionaryData({}, news, so)),
                              Seg(2, 6, TextRegionData(310, 410, 3, 4, 0, syms, inst, to), {1, 1, 1, 1})}),
                    page);
}

INSTANTIATE_TEST_SUITE_P(Tables, Jbig2HuffmanOracleTest,
                         ::testing::Values(HuffCase{0, 0, 0, 0}, HuffCase{1, 1, 1, 1}, HuffCase{0, 2, 2, 1},
                                           HuffCase{1, 0, 2, 0}));

// Six glyphs ordered by height, as one dictionary holds them.
std::vector<Image> OrderedGlyphs() {
  std::vector<Image> g = Glyphs();
  std::stable_sort(g.begin(), g.end(), [](const Image& a, const Image& b) { return a.h < b.h; });
  return g;
}

std::vector<NewSymbol> Plain(const std::vector<Image>& images) {
  std::vector<NewSymbol> n;
  for (const Image& i : images) n.push_back({i, -1, 0, 0, {}});
  return n;
}

enum class DictCoding { Generic0, Generic1, Generic2, Generic3, HuffmanStored, HuffmanMmr, RefAggArith, RefAggHuffman };

class Jbig2DictionaryOracleTest : public ::testing::TestWithParam<DictCoding> {};

// A first dictionary holds six glyphs; the dictionary under test refers to it, adds symbols in
// its coding and exports some of both; a text region draws every exported symbol.
TEST_P(Jbig2DictionaryOracleTest, DictionariesDecodeAndExportTheirSymbols) {
  const DictCoding c = GetParam();
  const std::vector<Image> inputs = OrderedGlyphs();
  const std::vector<const Image*> in = Pointers(inputs);
  SymbolDictOptions so;
  std::vector<NewSymbol> news;
  const bool refagg = c == DictCoding::RefAggArith || c == DictCoding::RefAggHuffman;
  if (!refagg) {
    news = Plain({MakeImage(6, 4, [](int x, int y) { return (x ^ y) & 1; }), MakeImage(2, 4, [](int, int) { return 1; }),
                  MakeImage(11, 4, [](int x, int) { return x % 3 == 0; }), MakeImage(9, 13, [](int x, int y) { return x == y % 9; }),
                  MakeImage(5, 13, [](int x, int y) { return (x + y) % 4 == 0; }), MakeImage(1, 20, [](int, int) { return 0; }),
                  MakeImage(21, 20, [](int x, int y) { return x * x + y * y < 200; })});
    so.generic.SetTemplate(c <= DictCoding::Generic3 ? static_cast<int>(c) : 0);
    if (c == DictCoding::Generic0) so.generic.atx[0] = -2;  // AT pixels off their places
    if (c == DictCoding::Generic2) so.generic.aty[0] = -2;
    so.huff = c == DictCoding::HuffmanStored || c == DictCoding::HuffmanMmr;
    so.mmr = c == DictCoding::HuffmanMmr;
    so.dwSel = so.huff ? 1 : 0;
  } else {
    so.refagg = true;
    so.huff = c == DictCoding::RefAggHuffman;
    so.dwSel = so.huff ? 1 : 0;
    so.rtemplate = 0;
    const int rat[4] = {-1, -1, 1, -1};
    std::copy(rat, rat + 4, so.rat);
    // Refined from an input symbol; an aggregate of three inputs; refined from the first new one.
    NewSymbol a{MakeImage(inputs[2].w + 1, 9, [&](int x, int y) { return inputs[2].Get(x, y) | (y == 8); }), 2, 0, 0, {}};
    NewSymbol b{Image(20, 14), -1, 0, 0, {{0, 0, 0}, {3, 7, 3}, {1, 14, 4}}};
    for (const Instance& p : b.parts) Draw(b.bitmap, inputs[p.id], p.x, p.y, 0);
    NewSymbol d{MakeImage(a.bitmap.w, 14, [&](int x, int y) { return a.bitmap.Get(x, y - 2) ^ (x == 1); }), 6, 1, 2, {}};
    news = {a, b, d};
  }
  std::vector<bool> flags(inputs.size() + news.size(), true);
  flags[0] = flags[3] = flags[inputs.size()] = false;  // some inputs and the first new one stay
  so.exportFlags = flags;
  std::vector<const Image*> exported;
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i]) exported.push_back(i < inputs.size() ? in[i] : &news[i - inputs.size()].bitmap);
  std::vector<Instance> inst;
  for (uint32_t i = 0; i < exported.size(); ++i) inst.push_back({i, 4 + 25 * static_cast<int64_t>(i), 6 + 3 * (i % 3)});
  Image page(260, 40);
  Draw(page, Expected(250, 30, exported, inst, 0, false), 2, 3, 0);
  const Bytes stream = PageFile(260, 40,
                                {Seg(1, 0, SymbolDictionaryData({}, Plain(inputs), {})),
                                 Seg(2, 0, SymbolDictionaryData(in, news, so), {1}),
                                 Seg(3, 6, TextRegionData(250, 30, 2, 3, 0, exported, inst, {}), {2})});
  // jbig2dec 0.19 decodes neither refinement nor aggregation in Huffman-coded dictionaries as
  // T.88 6.5.8.2 has them (it reads both from the dictionary's start), so there only the own
  // decoder is held to the page.
  if (c == DictCoding::RefAggHuffman) ExpectOwn(stream, page);
  else ExpectAllDecoders(stream, page);
}

INSTANTIATE_TEST_SUITE_P(Codings, Jbig2DictionaryOracleTest,
                         ::testing::Values(DictCoding::Generic0, DictCoding::Generic1, DictCoding::Generic2,
                                           DictCoding::Generic3, DictCoding::HuffmanStored, DictCoding::HuffmanMmr,
                                           DictCoding::RefAggArith, DictCoding::RefAggHuffman));

TEST(Jbig2OracleTest, DictionaryExportingNoNewSymbolLeavesTheInputsItReexports) {
  const std::vector<Image> inputs = OrderedGlyphs();
  SymbolDictOptions so;
  so.exportFlags = {false, true, false, false, true, true, false, false};
  const std::vector<const Image*> exported = {&inputs[1], &inputs[4], &inputs[5]};
  const std::vector<Instance> inst = {{0, 1, 1}, {1, 20, 1}, {2, 40, 1}};
  Image page(70, 20);
  Draw(page, Expected(70, 20, exported, inst, 0, false), 0, 0, 0);
  ExpectAllDecoders(PageFile(70, 20,
                             {Seg(1, 0, SymbolDictionaryData({}, Plain(inputs), {})),
                              Seg(2, 0, SymbolDictionaryData(Pointers(inputs), Plain({Sample(7, 9, 1), Sample(5, 9, 2)}), so), {1}),
                              Seg(3, 6, TextRegionData(70, 20, 0, 0, 0, exported, inst, {}), {2})}),
                    page);
}

TEST(Jbig2OracleTest, TextRegionsOverManySymbolsUseLongSymbolCodes) {
  // 700 symbols: their IDs take 10 bits, more than 512 contexts hold.
  std::vector<Image> glyphs;
  for (int i = 0; i < 700; ++i) glyphs.push_back(MakeImage(4, 4, [i](int x, int y) { return ((i * 7919) >> (x + 4 * y) % 13) & 1; }));
  std::vector<Instance> inst;
  for (uint32_t i = 0; i < 120; ++i) inst.push_back({(i * 37 + 600) % 700, (i % 30) * 6, (i / 30) * 6});
  const std::vector<const Image*> syms = Pointers(glyphs);
  Image page(190, 30);
  Draw(page, Expected(190, 30, syms, inst, 0, false), 0, 0, 0);
  ExpectAllDecoders(PageFile(190, 30,
                             {Seg(1, 0, SymbolDictionaryData({}, Plain(glyphs), {})),
                              Seg(2, 6, TextRegionData(190, 30, 0, 0, 0, syms, inst, {}), {1})}),
                    page);
}

TEST(Jbig2DecoderTest, TextRegionsReferringToMoreThanFourDictionaries) {
  // More than four referred-to segments need the long form of the segment header.
  const std::vector<Image> glyphs = OrderedGlyphs();
  std::vector<Segment> segs;
  std::vector<uint32_t> refs;
  for (uint32_t d = 0; d < 6; ++d) {
    segs.push_back(Seg(1 + d, 0, SymbolDictionaryData({}, Plain({glyphs[d]}), {})));
    refs.push_back(1 + d);
  }
  const std::vector<const Image*> syms = Pointers(glyphs);
  const std::vector<Instance> inst = {{5, 1, 1}, {0, 20, 2}, {3, 30, 1}, {4, 45, 3}};
  segs.push_back(Seg(10, 6, TextRegionData(70, 20, 0, 0, 0, syms, inst, {}), refs));
  Image page(70, 20);
  Draw(page, Expected(70, 20, syms, inst, 0, false), 0, 0, 0);
  // The retention flags take ceil((count + 1) / 8) bytes (T.88 7.2.4); jbig2dec 0.19 skips
  // floor((count + 1) / 8), one byte short here, so only the own decoder is held to the page.
  ExpectOwn(PageFile(70, 20, segs), page);
}

struct HalftoneCase {
  int tmpl;
  bool mmr;
  bool skip;
  bool rotated;
  int combop;
  bool defpixel;
};

class Jbig2HalftoneOracleTest : public ::testing::TestWithParam<HalftoneCase> {};

TEST_P(Jbig2HalftoneOracleTest, HalftoneRegionsDrawTheirGridOfPatterns) {
  const HalftoneCase c = GetParam();
  // Five 4 x 4 patterns of rising darkness: gray values take three bit planes.
  std::vector<Image> patterns;
  for (int k = 0; k < 5; ++k) patterns.push_back(MakeImage(4, 4, [k](int x, int y) { return (x * 5 + y * 3) % 4 < k; }));
  const int hgw = 15, hgh = 11;
  std::vector<uint32_t> gray;
  for (int mg = 0; mg < hgh; ++mg)
    for (int ng = 0; ng < hgw; ++ng) gray.push_back(static_cast<uint32_t>((mg * 3 + ng * ng) % 5));
  HalftoneOptions o;
  o.tmpl = c.tmpl;
  o.mmr = c.mmr;
  o.enableSkip = c.skip;
  o.combop = c.combop;
  o.defpixel = c.defpixel;
  // Grid origin and vectors in 1/256 pixel; the skipping case starts the grid left of and above
  // the region, so some cells lie wholly outside it.
  o.hgx = c.skip ? -10 * 256 : 3 * 256 + 77;
  o.hgy = c.skip ? -9 * 256 : 2 * 256;
  o.hrx = c.rotated ? 230 : 4 * 256;
  o.hry = c.rotated ? 90 : 0;
  const int w = 64, h = 50;
  Image region = MakeImage(w, h, [&](int, int) { return c.defpixel ? 1 : 0; });
  for (int mg = 0; mg < hgh; ++mg)
    for (int ng = 0; ng < hgw; ++ng) {
      const int64_t x = (int64_t{o.hgx} + mg * int64_t{o.hry} + ng * int64_t{o.hrx}) >> 8;
      const int64_t y = (int64_t{o.hgy} + mg * int64_t{o.hrx} - ng * int64_t{o.hry}) >> 8;
      Draw(region, patterns[gray[static_cast<size_t>(mg * hgw + ng)]], x, y, c.combop);
    }
  Image page(80, 60);
  Draw(page, region, 5, 4, 0);
  const Bytes stream = PageFile(80, 60,
                                {Seg(1, 16, PatternDictionaryData(patterns, c.tmpl, c.mmr)),
                                 Seg(2, 22, HalftoneRegionData(w, h, 5, 4, 0, hgw, hgh, gray, 5, 4, 4, o), {1})});
  // jbig2dec 0.19 starts every halftone region white, whatever HDEFPIXEL says (T.88 6.6.5 fills
  // it with HDEFPIXEL), so regions starting black are held to the page by the own decoder alone.
  if (c.defpixel) ExpectOwn(stream, page);
  else ExpectAllDecoders(stream, page);
}

INSTANTIATE_TEST_SUITE_P(Grids, Jbig2HalftoneOracleTest,
                         ::testing::Values(HalftoneCase{0, false, false, false, 0, false},
                                           HalftoneCase{1, false, false, true, 0, false},
                                           HalftoneCase{2, false, true, false, 2, false},
                                           HalftoneCase{3, false, false, true, 4, true},
                                           HalftoneCase{0, false, true, true, 0, true},
                                           HalftoneCase{0, true, false, false, 0, false},
                                           HalftoneCase{0, true, false, true, 1, true}));

TEST(Jbig2OracleTest, GlobalSegmentsReachBothDecoders) {
  // A PDF image keeps its dictionary in /JBIG2Globals and the page in the stream (no file
  // header, no end of page): the own decoder gets the globals as the library does.
  const std::vector<Image> glyphs = OrderedGlyphs();
  const std::vector<const Image*> syms = Pointers(glyphs);
  const Bytes globals = Stream({Seg(0, 0, SymbolDictionaryData({}, Plain(glyphs), {}))}, false);
  const std::vector<Instance> inst = Scatter(25, 90, 40, 6, 3);
  const Bytes page = Stream({Seg(1, 48, PageInfoData(100, 50)), Seg(2, 6, TextRegionData(90, 40, 5, 5, 0, syms, inst, {}), {0})},
                            false);
  Image expected(100, 50);
  Draw(expected, Expected(90, 40, syms, inst, 0, false), 5, 5, 0);
  ExpectAllDecoders(page, expected, &globals);
  EXPECT_EQ(Own(page), Image(100, 50)) << "without the globals the text region has no symbols";
}

TEST(Jbig2DecoderTest, StripedPageOfUnknownHeightEndsWithItsLastStripe) {
  const Image a = Sample(40, 15, 1), b = Sample(33, 10, 2);
  Segment info = Seg(0, 48, PageInfoData(50, 0xFFFFFFFF, false, 0x8000 | 20));
  const Bytes stream = Stream({info, Seg(1, 38, GenericRegionData(a, 3, 2, 0, {})), Seg(2, 50, EndOfStripeData(19)),
                               Seg(3, 38, GenericRegionData(b, 10, 25, 0, {})), Seg(4, 50, EndOfStripeData(39)),
                               Seg(5, 49, {})},
                              true);
  Image page(50, 40);
  Draw(page, a, 3, 2, 0);
  Draw(page, b, 10, 25, 0);
  // The last stripe ends at row 39 (T.88 7.4.9); jbig2dec 0.19 ends the page with its lowest
  // region instead (35 rows here), so only the own decoder is held to the height.
  ExpectOwn(stream, page);
}

TEST(Jbig2OracleTest, SegmentsWithoutFileHeaderOrEndOfPageMakeOnePage) {
  const Image a = Sample(60, 20, 4);
  Image page(64, 24);
  Draw(page, a, 2, 2, 0);
  ExpectAllDecoders(Stream({Seg(0, 48, PageInfoData(64, 24)), Seg(1, 38, GenericRegionData(a, 2, 2, 0, {}))}, false), page);
}

TEST(Jbig2DecoderTest, PagesAreCountedAndTheAskedOneComes) {
  const Image a = Sample(30, 10, 5), b = Sample(20, 12, 6);
  const Bytes stream = Stream({Seg(0, 48, PageInfoData(30, 10)), Seg(1, 38, GenericRegionData(a, 0, 0, 0, {})), Seg(2, 49, {}),
                               Seg(3, 48, PageInfoData(20, 12)), Seg(4, 38, GenericRegionData(b, 0, 0, 0, {})), Seg(5, 49, {}),
                               Seg(6, 51, {})},
                              true);
  int32_t pages = 0;
  EXPECT_EQ(Own(stream, {}, 1, &pages), a);
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(Own(stream, {}, 2, &pages), b);
  EXPECT_FALSE(Own(stream, {}, 3, &pages));
  EXPECT_EQ(pages, 2);
}

TEST(Jbig2DecoderTest, IntermediateRegionsAreNotDrawn) {
  const Image a = Sample(30, 10, 5);
  Image page(40, 20);
  Draw(page, a, 5, 5, 0);
  ExpectOwn(PageFile(40, 20, {Seg(1, 36, GenericRegionData(Sample(40, 20, 9), 0, 0, 0, {})), Seg(2, 38, GenericRegionData(a, 5, 5, 0, {})),
                              Seg(3, 4, TextRegionData(40, 20, 0, 0, 0, {}, {}, {}))}),
            page);
}

TEST(Jbig2DecoderTest, RefinementNamingNoSymbolRefinesABlankReference) {
  const std::vector<Image> glyphs = OrderedGlyphs();
  const std::vector<const Image*> syms = Pointers(glyphs);
  const Image target = MakeImage(9, 7, [](int x, int y) { return (x + 2 * y) % 3 == 0; });
  std::vector<Instance> inst = {{1, 3, 3}, {7, 20, 4, &target, 1, 1}};  // 6 symbols: ID 7 names none
  TextOptions to;
  to.refine = true;
  Image page(40, 20);
  Draw(page, *syms[1], 3, 3, 0);
  Draw(page, target, 20, 4, 0);
  ExpectOwn(PageFile(40, 20, {Seg(1, 0, SymbolDictionaryData({}, Plain(glyphs), {})),
                              Seg(2, 6, TextRegionData(40, 20, 0, 0, 0, syms, inst, to), {1})}),
            page);
}

TEST(Jbig2DecoderTest, DamagedSymbolIdTablesLoseOnlyTheirSegment) {
  // A symbol-ID table of more than 65,536 lines, and one opening with run code 32 (repeat the
  // previous length, of which there is none), are errors of their text region; the generic
  // region after it is still drawn.
  const Image a = Sample(30, 10, 5);
  Image page(40, 20);
  Draw(page, a, 5, 5, 0);
  const std::vector<Image> many(32769, MakeImage(1, 1, [](int, int) { return 1; }));
  const std::vector<const Image*> manySyms = [&] {
    std::vector<const Image*> p = Pointers(many);
    p.insert(p.end(), p.begin(), p.end());
    return p;
  }();
  TextOptions huff;
  huff.huff = true;
  huff.codeLengths.assign(manySyms.size(), 0);
  huff.codeLengths[0] = 1;
  ExpectOwn(PageFile(40, 20, {Seg(1, 0, SymbolDictionaryData({}, Plain(many), {})),
                              Seg(2, 6, TextRegionData(40, 20, 0, 0, 0, manySyms, {{0, 1, 1}}, huff), {1, 1}),
                              Seg(3, 38, GenericRegionData(a, 5, 5, 0, {}))}),
            page);
  const std::vector<Image> glyphs = OrderedGlyphs();
  TextOptions bad;
  bad.huff = true;
  bad.repeatFirst = true;
  ExpectOwn(PageFile(40, 20, {Seg(1, 0, SymbolDictionaryData({}, Plain(glyphs), {})),
                              Seg(2, 6, TextRegionData(40, 20, 0, 0, 0, Pointers(glyphs), {{0, 1, 1}}, bad), {1}),
                              Seg(3, 38, GenericRegionData(a, 5, 5, 0, {}))}),
            page);
  // The same region with a sound table is drawn: the failures above are the tables'.
  TextOptions good;
  good.huff = true;
  Image withText = page;
  Draw(withText, glyphs[0], 1, 1, 0);
  ExpectOwn(PageFile(40, 20, {Seg(1, 0, SymbolDictionaryData({}, Plain(glyphs), {})),
                              Seg(2, 6, TextRegionData(40, 20, 0, 0, 0, Pointers(glyphs), {{0, 1, 1}}, good), {1}),
                              Seg(3, 38, GenericRegionData(a, 5, 5, 0, {}))}),
            withText);
}

TEST(Jbig2DecoderTest, GrayValuesNamingNoPatternDrawNothing) {
  std::vector<Image> patterns;
  for (int k = 0; k < 5; ++k) patterns.push_back(MakeImage(3, 3, [k](int x, int y) { return x + y < k; }));
  const std::vector<uint32_t> gray = {0, 4, 6, 7, 2, 5};  // 6 and 7 fit the three planes, name nothing
  HalftoneOptions o;
  o.hrx = 3 * 256;
  Image page(20, 10);
  for (int i = 0; i < 6; ++i)
    if (gray[static_cast<size_t>(i)] < 5) Draw(page, patterns[gray[static_cast<size_t>(i)]], 3 * i, 0, 0);
  ExpectOwn(PageFile(20, 10, {Seg(1, 16, PatternDictionaryData(patterns, 0)),
                              Seg(2, 22, HalftoneRegionData(20, 10, 0, 0, 0, 6, 1, gray, 5, 3, 3, o), {1})}),
            page);
}

// The real streams of the shared corpus (a standalone file organisation with text regions over
// arithmetic dictionaries, and an embedded page with Huffman dictionaries, MMR collective
// bitmaps, strips and its globals apart) give jbig2dec's pages in both decoders.
TEST(Jbig2CorpusTest, RealStreamsMatchJbig2dec) {
  struct Case {
    const char* file;
    const char* globals;
  };
  for (const Case c : {Case{"jbig2/003.jb2", nullptr}, Case{"jbig2/005.jb2", nullptr}, Case{"jbig2/21.jb2", "jbig2/21.glob"}}) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> data = testsupport::ReadBytes(testsupport::Corpus(c.file));
    ASSERT_FALSE(data.empty());
    const std::vector<uint8_t> globals = c.globals ? testsupport::ReadBytes(testsupport::Corpus(c.globals)) : Bytes{};
    const std::optional<Image> tool = DecodeWithTool(data, c.globals ? &globals : nullptr);
    ASSERT_TRUE(tool);
    const std::optional<Image> own = Own(data, globals);
    EXPECT_TRUE(own && *own == *tool) << Diff(own, *tool);
    const std::optional<Image> lib = Library(data, c.globals ? &globals : nullptr, c.globals != nullptr, tool->w, tool->h);
    EXPECT_TRUE(lib && *lib == *tool) << Diff(lib, *tool);
  }
}

// A stream with every kind of segment, to be cut and damaged.
Bytes Everything() {
  const std::vector<Image> glyphs = OrderedGlyphs();
  std::vector<Image> patterns;
  for (int k = 0; k < 4; ++k) patterns.push_back(MakeImage(3, 3, [k](int x, int y) { return x + y < k; }));
  TextOptions refine;
  refine.refine = true;
  const Image refined = MakeImage(8, 8, [](int x, int y) { return x == y; });
  TextOptions huff;
  huff.huff = true;
  huff.logStrips = 2;
  HalftoneOptions ho;
  ho.hrx = 3 * 256;
  GenericOptions tp;
  tp.tpgdon = true;
  return PageFile(120, 80,
                  {Seg(1, 0, SymbolDictionaryData({}, Plain(glyphs), {})),
                   Seg(2, 6, TextRegionData(100, 40, 0, 0, 0, Pointers(glyphs), Scatter(20, 100, 40, 6, 1), refine), {1}),
                   Seg(3, 6, TextRegionData(100, 40, 10, 30, 2, Pointers(glyphs), {{1, 5, 5}, {2, 30, 9, &refined, 1, 0}}, refine), {1}),
                   Seg(4, 7, TextRegionData(100, 40, 5, 5, 0, Pointers(glyphs), Scatter(10, 100, 40, 6, 2), huff), {1}),
                   Seg(5, 16, PatternDictionaryData(patterns, 1)),
                   Seg(6, 22, HalftoneRegionData(40, 20, 60, 50, 0, 12, 6, std::vector<uint32_t>(72, 3), 4, 3, 3, ho), {5}),
                   Seg(7, 38, GenericRegionData(Sample(70, 30, 3), 30, 40, 2, tp)),
                   Seg(8, 38, GenericRegionData(Sample(50, 20, 4), 2, 55, 4, {}, true))});
}

TEST(Jbig2DecoderTest, CutStreamsDecodeWhatTheyHold) {
  // Every length: segments cut short are left out or decode as far as their data goes; the
  // library converter is run alike.
  const Bytes whole = Everything();
  ASSERT_TRUE(Own(whole));
  for (size_t n = 0; n < whole.size(); n += 3) {
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    const std::optional<Image> own = Own(cut);
    if (own) {
      EXPECT_LE(own->w * own->h, 120 * 80);
    }
    Library(cut, nullptr, false, 120, 80);
  }
}

TEST(Jbig2DecoderTest, DamagedStreamsEndWithoutHarm) {
  const Bytes whole = Everything();
  const std::vector<uint8_t> real = testsupport::ReadBytes(testsupport::Corpus("jbig2/005.jb2"));
  ASSERT_FALSE(real.empty());
  std::mt19937 rng(2024);
  // A few rounds on the real page (a whole page each), more on the small stream; the fuzz
  // targets go much further.
  for (int round = 0; round < 96; ++round) {
    Bytes b = round % 16 ? whole : Bytes(real.begin(), real.end());
    for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) b[rng() % b.size()] = static_cast<uint8_t>(rng());
    Own(b);
    Library(b, nullptr, false, round % 16 ? 120 : 2544, round % 16 ? 80 : 3330);
  }
}

TEST(Jbig2DecoderTest, SizesBeyondTheLimitsGiveNoPage) {
  const Image a = Sample(20, 10, 1);
  // A page of 2^31 x 2^31 pixels: no bitmap is made, in either decoder.
  const Bytes hugePage = Stream({Seg(0, 48, PageInfoData(0x7FFFFFFF, 0x7FFFFFFF)), Seg(1, 38, GenericRegionData(a, 0, 0, 0, {})),
                                 Seg(2, 49, {})},
                                true);
  EXPECT_FALSE(Own(hugePage));
  EXPECT_FALSE(Library(hugePage, nullptr, false, 20, 10));
  // A region claiming 2^31 rows is left out; the page around it decodes.
  Bytes tall = GenericRegionData(a, 0, 0, 0, {});
  tall[4] = 0x80;  // height field
  Image page(30, 20);
  Draw(page, a, 5, 5, 0);
  EXPECT_EQ(Own(PageFile(30, 20, {Seg(1, 38, tall), Seg(2, 38, GenericRegionData(a, 5, 5, 0, {}))})), page);
  // 4,294,967,295 instances of a 300 x 300 symbol in a few bytes: decoding ends when the data
  // runs out, long before the work limit.
  const Image big = MakeImage(300, 300, [](int x, int y) { return (x ^ y) & 1; });
  Bytes text = TextRegionData(400, 400, 0, 0, 0, {&big}, {{0, 0, 0}}, {});
  text[19] = text[20] = text[21] = text[22] = 0xFF;  // SBNUMINSTANCES
  EXPECT_TRUE(Own(PageFile(400, 400, {Seg(1, 0, SymbolDictionaryData({}, Plain({big}), {})), Seg(2, 6, text, {1})})));
  // A sound stream drawing that symbol 300,000 times on one spot (a few bytes of coded data)
  // asks far more work than its page and data allow: no page, quickly.
  for (const size_t n : {size_t{50}, size_t{300000}}) {
    const std::vector<Instance> pile(n, Instance{0, 0, 0});
    EXPECT_EQ(Own(PageFile(300, 300, {Seg(1, 0, SymbolDictionaryData({}, Plain({big}), {})),
                                      Seg(2, 6, TextRegionData(300, 300, 0, 0, 0, {&big}, pile, {}), {1})}))
                  .has_value(),
              n == 50);
  }
}

}  // namespace
