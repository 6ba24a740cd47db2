// A test-only JBIG2 writer (ITU-T T.88): small streams with the codings the decoder reads, to be
// checked with the jbig2dec tool before they test the program. MQ, integer and symbol-ID
// encoders; generic regions (templates 0 to 3, AT pixels, typical prediction); refinement;
// symbol dictionaries (arithmetic or Huffman, with refinement and aggregation); text regions
// (every REFCORNER, TRANSPOSED, strips, refinement; arithmetic or standard Huffman tables);
// pattern dictionaries and halftone regions. Nothing here aims at compression.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace jbig2test {

// A test picture, one byte per pixel, 1 black; outside reads 0.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  Image() = default;
  Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * static_cast<size_t>(height)) {}
  int Get(int64_t x, int64_t y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0 : px[static_cast<size_t>(y * w + x)]; }
  void Set(int64_t x, int64_t y, int v) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(v);
  }
  bool operator==(const Image&) const = default;
};

// A picture drawn from a function of (x, y).
Image MakeImage(int w, int h, const std::function<int(int, int)>& f);
// A picture from packed rows (first pixel in the high bit, 1 black) stride bytes apart.
Image FromRows(int w, int h, int64_t stride, const uint8_t* rows);
// Draws src at (x, y) with a combination operator (0 OR, 1 AND, 2 XOR, 3 XNOR, 4 REPLACE).
void Draw(Image& dst, const Image& src, int64_t x, int64_t y, int op);
// Rows of text-like marks: reproducible pseudo-random glyph boxes, some rows repeated.
Image TextLikePage(int w, int h, uint32_t seed);

// T.88 Annex E encoder.
class MqEncoder {
 public:
  void Encode(uint8_t& cx, int bit);
  // FLUSH and the 0xFF 0xAC end marker; the encoder is finished.
  std::vector<uint8_t> Finish();

 private:
  void ByteOut();
  void Renorm();
  uint32_t a_ = 0x8000, c_ = 0;
  int ct_ = 12;
  std::vector<uint8_t> out_{0};  // out_[0] stands for the byte before the data
};

// T.88 A.2 and A.3 encoders; nullopt encodes OOB. ctx holds 512 contexts (IAID: 1 << len).
void EncodeInteger(MqEncoder& mq, uint8_t* ctx, std::optional<int64_t> v);
void EncodeIAID(MqEncoder& mq, uint8_t* ctx, int len, uint32_t id);

// Bits most significant first.
class BitWriter {
 public:
  void Bits(uint64_t v, int n);
  void Align();
  void Bytes(std::span<const uint8_t> b);
  const std::vector<uint8_t>& bytes() const { return out_; }

 private:
  std::vector<uint8_t> out_;
  int used_ = 8;
};

// Encodes v (nullopt: OOB) with standard table B.n.
void HuffEncode(BitWriter& w, int table, std::optional<int64_t> v);

struct GenericOptions {
  int tmpl = 0;
  int atx[4] = {3, -3, 2, -2};  // nominal for template 0; SetTemplate gives the others theirs
  int aty[4] = {-1, -1, -2, -2};
  bool tpgdon = false;
  void SetTemplate(int t);
};
// Arithmetic generic region coding (T.88 6.2.5) with the given contexts (65,536).
void EncodeGeneric(MqEncoder& mq, uint8_t* gb, const Image& img, const GenericOptions& o, const Image* skip = nullptr);
// Generic refinement coding (T.88 6.3.5) of target against ref placed at (dx, dy); at: GRAT1
// x, y, GRAT2 x, y (template 0); tpgron: typical prediction (6.3.5.6). Contexts: 8,192.
void EncodeRefinement(MqEncoder& mq, uint8_t* gr, const Image& target, const Image* ref, int tmpl, int64_t dx,
                      int64_t dy, const int at[4], bool tpgron = false);

using Bytes = std::vector<uint8_t>;

struct Segment {
  uint32_t number = 0;
  uint8_t type = 0;
  std::vector<uint32_t> refs;
  Bytes data;
  bool unknownLength = false;  // data length written as 0xFFFFFFFF
  bool longRefForm = false;    // referred-to segments in the long form (T.88 7.2.4)
};
Bytes SegmentBytes(const Segment& s);
// Segments, after a file header (sequential, one page) when fileHeader.
Bytes Stream(const std::vector<Segment>& segs, bool fileHeader);

// The page flags say regions may use their own combination operators.
Bytes PageInfoData(uint32_t w, uint32_t h, bool defpixel = false, uint16_t striping = 0);
Bytes EndOfStripeData(uint32_t endRow);

// Generic region segment data (types 36, 38, 39); with unknownRows the height field is
// 0xFFFFFFFF and the row count follows the end marker. mmr: coded by the group 4 encoder.
Bytes GenericRegionData(const Image& img, int64_t x, int64_t y, int op, const GenericOptions& o, bool mmr = false,
                        bool unknownRows = false);

// Generic refinement region segment data (types 40, 42, 43): target coded against reference,
// which is the referred region or the page under the region (T.88 7.4.7).
Bytes RefinementRegionData(const Image& target, const Image& reference, int64_t x, int64_t y, int op, int tmpl,
                           bool tpgron, const int at[4]);

// One symbol instance of a text region: symbol id with its top-left corner at (x, y) of the
// region; with refined set, that picture is drawn instead, refined from the symbol with the
// offsets rdx, rdy (T.88 6.4.11).
struct Instance {
  uint32_t id = 0;
  int64_t x = 0, y = 0;
  const Image* refined = nullptr;
  int64_t rdx = 0, rdy = 0;
};

struct TextOptions {
  bool huff = false;
  bool refine = false;
  int logStrips = 0;
  int refcorner = 1;  // 0 BOTTOMLEFT, 1 TOPLEFT, 2 BOTTOMRIGHT, 3 TOPRIGHT
  bool transposed = false;
  int combop = 0;
  bool defpixel = false;
  int dsoffset = 0;  // -16 to 15
  int rtemplate = 0;
  int rat[4] = {-1, -1, -1, -1};
  // Huffman: table selections (FS 0/1 = B.6/B.7, DS 0..2 = B.8..B.10, DT 0..2 = B.11..B.13,
  // RD 0/1 = B.14/B.15 for RDW, RDH, RDX, RDY) and the symbol code lengths (empty: all equal).
  int fsSel = 0, dsSel = 0, dtSel = 0, rdSel = 1;
  std::vector<int> codeLengths;
  bool repeatFirst = false;  // a damaged symbol ID table: run code 32 before any length
};
// Text region segment data (types 4, 6, 7) over the symbols available (in their order).
Bytes TextRegionData(int64_t w, int64_t h, int64_t x, int64_t y, int op, const std::vector<const Image*>& symbols,
                     const std::vector<Instance>& instances, const TextOptions& o);

// A new symbol of a dictionary. Without refagg it is coded as a bitmap; with refagg either
// refined from symbol refineFrom (inputs, then new symbols) with rdx, rdy, or, with parts, an
// aggregate of instances (whose union the bitmap must be).
struct NewSymbol {
  Image bitmap;
  int refineFrom = -1;
  int64_t rdx = 0, rdy = 0;
  std::vector<Instance> parts;
};

struct SymbolDictOptions {
  bool huff = false;
  bool refagg = false;
  bool mmr = false;  // Huffman without refagg: collective bitmaps by MMR, else stored
  int dhSel = 0, dwSel = 0;  // Huffman height and width deltas: B.4 or B.5, B.2 or B.3 (negative)
  GenericOptions generic;
  int rtemplate = 0;
  int rat[4] = {-1, -1, -1, -1};
  std::vector<bool> exportFlags;  // inputs, then new symbols; empty exports the new ones
};
// Symbol dictionary segment data (type 0). New symbols go in the order given; consecutive
// symbols of equal height form one height class, so give them by rising height.
Bytes SymbolDictionaryData(const std::vector<const Image*>& inputs, const std::vector<NewSymbol>& news,
                           const SymbolDictOptions& o);

// Pattern dictionary (type 16) of equal-sized patterns; halftone region (types 20, 22, 23) of a
// grid of gray values (row mg holds hgw values).
Bytes PatternDictionaryData(const std::vector<Image>& patterns, int tmpl, bool mmr = false);
struct HalftoneOptions {
  int tmpl = 0;
  bool mmr = false;
  bool enableSkip = false;
  int combop = 0;
  bool defpixel = false;
  int32_t hgx = 0, hgy = 0;
  int16_t hrx = 256, hry = 0;
};
Bytes HalftoneRegionData(int64_t w, int64_t h, int64_t x, int64_t y, int op, int hgw, int hgh,
                         const std::vector<uint32_t>& gray, int numPatterns, int hpw, int hph,
                         const HalftoneOptions& o);

// MMR coding (T.6 without EOFB) of a picture through the program's group 4 encoder.
Bytes MmrEncode(const Image& img);

// Runs the jbig2dec tool on the stream (with globals as a second, embedded stream when given)
// and reads the page it writes; nullopt when it writes none.
std::optional<Image> DecodeWithTool(const Bytes& stream, const Bytes* globals = nullptr);

}  // namespace jbig2test
