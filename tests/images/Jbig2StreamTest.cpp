// Whole JBIG2 streams from the test writer. Every stream is first decoded by the jbig2dec tool,
// which must give the expected page (else the writer is wrong); then the program's own decoder
// and the library converter must give it too. Conduct that only the own decoder has (mends,
// error handling, page choice) is checked against the expectation alone.
#include <gtest/gtest.h>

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
  return MakeImage(bm.width(), bm.height(), [&](int x, int y) { return bm.GetPixel(x, y); });
}

std::optional<Image> Own(const Bytes& data, const Bytes& globals = {}, int32_t page = 1, int32_t* pages = nullptr) {
  vellumor::jbig2::Bitmap bm;
  int32_t completed = -1;
  const bool ok = JBIG2Decode(data, globals, page, completed, bm);
  if (pages) *pages = completed;
  if (!ok) return std::nullopt;
  return FromBitmap(bm);
}

std::optional<Image> Library(const Bytes& data, const Bytes* globals, bool embedded) {
  std::optional<Image> out;
  auto sink = [&](int32_t w, int32_t h, int64_t stride, const uint8_t* rows) {
    out = MakeImage(w, h, [&](int x, int y) { return (rows[y * stride + x / 8] >> (7 - x % 8)) & 1; });
  };
  if (embedded) Jbig2LibraryDecode(globals ? *globals : Bytes{}, data, true, sink);
  else Jbig2LibraryDecode(data, {}, false, sink);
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
  ASSERT_TRUE(tool && *tool == expected) << "jbig2dec: " << Diff(tool, expected);
  const std::optional<Image> own = Own(stream, globals ? *globals : Bytes{});
  EXPECT_TRUE(own && *own == expected) << "own decoder: " << Diff(own, expected);
  const bool embedded = globals || stream.empty() || stream[0] != 0x97;
  const std::optional<Image> lib = Library(stream, globals, embedded);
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

}  // namespace
