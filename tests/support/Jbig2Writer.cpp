// Test-only JBIG2 writer. The coding procedures mirror T.88 directly, pixel by pixel, so they
// share nothing with the decoder's fast paths; the standard Huffman tables' line data and the MQ
// state table come from the decoder, and the jbig2dec tool checks every stream made from them.
#include "support/Jbig2Writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <stdexcept>

#include "images/Jbig2Arith.h"
#include "images/Jbig2Huffman.h"
#include "platform/codecs/CcittG4Encoder.h"
#include "support/ChildProcess.h"

namespace jbig2test {

namespace {

using vellumor::jbig2::kMqStates;

// Returns the smallest k with 2^k >= n, so both 0 and 1 give 0 and 5 gives 3. Callers that need at
// least one bit apply std::max themselves.
int CeilLog2(uint64_t n) {
  int k = 0;
  while ((uint64_t{1} << k) < n) ++k;
  return k;
}

// Multi-byte fields go out most significant byte first; every header writer below builds on this
// and Put16.
void Put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
void Put16(Bytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void Append(Bytes& b, std::span<const uint8_t> more) { b.insert(b.end(), more.begin(), more.end()); }

// The parameters are 64-bit so that callers can pass 0xFFFFFFFF as a height. The casts keep the
// low 32 bits, which turns a negative x or y into its two's complement form.
Bytes RegionInfo(int64_t w, int64_t h, int64_t x, int64_t y, int op) {
  Bytes b;
  Put32(b, static_cast<uint32_t>(w));
  Put32(b, static_cast<uint32_t>(h));
  Put32(b, static_cast<uint32_t>(x));
  Put32(b, static_cast<uint32_t>(y));
  b.push_back(static_cast<uint8_t>(op & 7));
  return b;
}

// The contexts of one segment's arithmetic coding.
struct Contexts {
  // Each byte is a whole MQ context: it indexes kMqStates, and its low bit is the more probable
  // symbol. 512 entries suffice because EncodeInteger keeps its index within 1 to 511.
  uint8_t iadh[512] = {}, iadw[512] = {}, iaex[512] = {}, iaai[512] = {}, iardx[512] = {}, iardy[512] = {},
          iafs[512] = {}, iads[512] = {}, iait[512] = {}, iari[512] = {}, iardw[512] = {}, iardh[512] = {},
          iadt[512] = {};
  // iaid stays empty here because its size depends on the symbol code length: the user must assign
  // 2^length entries before any EncodeIAID call. gb covers the 16 context bits of generic template
  // 0, gr the 13 bits of refinement template 0.
  std::vector<uint8_t> iaid, gb = std::vector<uint8_t>(65536), gr = std::vector<uint8_t>(8192);
};

// Canonical codes of T.88 B.3 for the given prefix lengths (0: no code).
std::vector<uint32_t> CanonicalCodes(const std::vector<int>& lens) {
  // Codes of one length are consecutive numbers in index order. Lengths {2, 1, 0, 2} give index 1
  // the code 0, index 0 the code 10 and index 3 the code 11; index 2 has no code and its entry
  // stays 0.
  int maxLen = 0;
  for (int l : lens) maxLen = std::max(maxLen, l);
  std::vector<uint32_t> count(static_cast<size_t>(maxLen) + 1), codes(lens.size());
  for (int l : lens)
    if (l > 0) ++count[static_cast<size_t>(l)];
  uint32_t first = 0;
  for (int len = 1; len <= maxLen; ++len) {
    // The first code of a length is the one after the last code of the previous length, with a
    // zero bit appended. Lengths that no symbol uses still double it.
    first = (first + (len > 1 ? count[static_cast<size_t>(len) - 1] : 0)) << 1;
    uint32_t next = first;
    for (size_t i = 0; i < lens.size(); ++i)
      if (lens[i] == len) codes[i] = next++;
  }
  return codes;
}

// How text region instances are coded: arithmetic with contexts, or Huffman with tables and
// symbol codes (or fixed-length IDs).
struct TextCoder {
  bool huff = false;
  // All pointers are borrowed from the caller. Arithmetic coding needs mq and cx with iaid sized;
  // Huffman coding needs bw, and cx as well, because refinements take their gr contexts from it.
  MqEncoder* mq = nullptr;
  Contexts* cx = nullptr;
  int symCodeLen = 0;
  BitWriter* bw = nullptr;
  // Numbers of the standard tables for first S, delta S, delta T and the refinement deltas. Symbol
  // dictionaries code their aggregates with these defaults; TextRegionData overwrites them from
  // its selectors.
  int fs = 6, ds = 8, dt = 11, rd = 15;
  // When null, Huffman symbol IDs are written as plain numbers of symCodeLen bits.
  const std::vector<uint32_t>* codes = nullptr;  // Huffman symbol codes with their lengths
  const std::vector<int>* lens = nullptr;

  // Callers name both the Huffman table and the arithmetic context, and the mode picks one. An
  // empty v is the out-of-band value that ends a strip or a height class.
  void Int(int table, uint8_t* ctx, std::optional<int64_t> v) {
    if (huff) HuffEncode(*bw, table, v);
    else EncodeInteger(*mq, ctx, v);
  }
};

struct TextLayout {
  // refcorner counts 0 bottom left, 1 top left, 2 bottom right, 3 top right. rat is read only with
  // rtemplate 0, so it may stay null for template 1.
  int logStrips = 0, refcorner = 1, dsoffset = 0, rtemplate = 0;
  bool transposed = false, refine = false;
  const int* rat = nullptr;
};

// T.88 6.4.5 in reverse: strips, S coordinates and symbol IDs of the instances.
void EncodeInstances(TextCoder& tc, const TextLayout& lay, const std::vector<const Image*>& symbols,
                     const std::vector<Instance>& instances) {
  const int64_t strips = int64_t{1} << lay.logStrips;
  const bool right = lay.refcorner == 2 || lay.refcorner == 3;
  const bool bottom = lay.refcorner == 0 || lay.refcorner == 2;
  struct Placed {
    const Instance* in;
    const Image* bitmap;
    int64_t stripT, curt, pre;
  };
  std::vector<Placed> placed;
  for (const Instance& in : instances) {
    // A refined instance is measured by its own bitmap, since that is what ends up on the page. An
    // unrefined one must name an existing symbol, or at() throws.
    const Image* bm = in.refined ? in.refined : symbols.at(in.id);
    // T is where the reference corner lies across the strips: with a bottom corner, an 8-row
    // symbol at y = 10 has t = 17. When transposed, x plays the part of T and y that of S.
    const int64_t t = lay.transposed ? in.x + (right ? bm->w - 1 : 0) : in.y + (bottom ? bm->h - 1 : 0);
    // Rounds down also for negative t, so that the offset in the strip stays within 0 to strips -
    // 1. With strips of 4, t = -3 gives strip -4 and offset 1, where plain division would give
    // strip 0 and offset -3.
    const int64_t stripT = (t >= 0 ? t / strips : -((-t + strips - 1) / strips)) * strips;
    placed.push_back({&in, bm, stripT, t - stripT, lay.transposed ? in.y : in.x});
  }
  // Strips must ascend because only positive strip deltas are coded. Within a strip the instances
  // run by S, and the stable sort keeps the caller's order for equal positions.
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.stripT != b.stripT ? a.stripT < b.stripT : a.pre < b.pre;
  });
  Contexts& cx = *tc.cx;
  // STRIPT starts at -DT x SBSTRIPS. Tables B.11 to B.13 code only deltas of 1 and more, so the
  // start lies at least one strip above the first strip.
  const int64_t firstStrip = placed.empty() ? 0 : placed.front().stripT;
  // With strips of 4, a first strip at 8 gives dt0 = 1, a start at -4 and a first delta of 3. A
  // first strip at -8 gives dt0 = 3, a start at -12 and a first delta of 1.
  const int64_t dt0 = std::max<int64_t>(1, 1 - firstStrip / strips);
  tc.Int(tc.dt, cx.iadt, dt0);
  int64_t prevStrip = -dt0 * strips, firsts = 0;
  for (size_t i = 0; i < placed.size();) {
    const int64_t stripT = placed[i].stripT;
    tc.Int(tc.dt, cx.iadt, (stripT - prevStrip) / strips);
    prevStrip = stripT;
    int64_t post = 0;
    bool first = true;
    for (; i < placed.size() && placed[i].stripT == stripT; ++i) {
      const Placed& p = placed[i];
      if (first) {
        // The first S of a strip is coded against the first S of the strip before it, not against
        // the last instance written, so firsts outlives the strip.
        tc.Int(tc.fs, cx.iafs, p.pre - firsts);
        firsts = p.pre;
        first = false;
      } else {
        // Later instances code the distance from the last column (or row) of the previous one.
        // After an 8 wide symbol at x = 10, post is 17, and a symbol at x = 20 codes 3 when
        // dsoffset is 0.
        tc.Int(tc.ds, cx.iads, p.pre - post - lay.dsoffset);
      }
      // In strips one pixel high the offset is always 0, and nothing is written for it.
      if (strips > 1) {
        if (tc.huff) tc.bw->Bits(static_cast<uint64_t>(p.curt), lay.logStrips);
        else EncodeInteger(*tc.mq, cx.iait, p.curt);
      }
      const uint32_t id = p.in->id;
      if (!tc.huff) EncodeIAID(*tc.mq, cx.iaid.data(), tc.symCodeLen, id);
      else if (tc.codes) tc.bw->Bits((*tc.codes)[id], (*tc.lens)[id]);
      else tc.bw->Bits(id, tc.symCodeLen);
      // In a refining region every instance carries this flag, refined or not. Instances with a
      // refined bitmap belong only in layouts with refine set, since otherwise their data would
      // follow without the flag.
      if (lay.refine) {
        const int ri = p.in->refined ? 1 : 0;
        if (tc.huff) tc.bw->Bits(static_cast<uint64_t>(ri), 1);
        else EncodeInteger(*tc.mq, cx.iari, ri);
      }
      if (p.in->refined) {
        // An ID beyond the symbols leaves ref null, and EncodeRefinement then refines against a
        // blank image.
        const Image* ref = id < symbols.size() ? symbols[id] : nullptr;
        const int64_t rdw = p.bitmap->w - (ref ? ref->w : 0), rdh = p.bitmap->h - (ref ? ref->h : 0);
        tc.Int(tc.rd, cx.iardw, rdw);
        tc.Int(tc.rd, cx.iardh, rdh);
        tc.Int(tc.rd, cx.iardx, p.in->rdx);
        tc.Int(tc.rd, cx.iardy, p.in->rdy);
        // Half the size change centres the reference in the new bitmap, and rdx and rdy shift it
        // from there. The shift rounds down: a width change of 3 gives 1, one of -3 gives -2.
        const int64_t dx = (rdw >> 1) + p.in->rdx, dy = (rdh >> 1) + p.in->rdy;
        if (tc.huff) {
          // In Huffman mode each refinement is a separate arithmetic stream, preceded by its byte
          // count and starting on a byte boundary. The coder is new each time, but the gr contexts
          // carry over from one instance to the next.
          MqEncoder sub;
          EncodeRefinement(sub, cx.gr.data(), *p.bitmap, ref, lay.rtemplate, dx, dy, lay.rat);
          const Bytes data = sub.Finish();
          HuffEncode(*tc.bw, 1, static_cast<int64_t>(data.size()));
          tc.bw->Align();
          tc.bw->Bytes(data);
        } else {
          EncodeRefinement(*tc.mq, cx.gr.data(), *p.bitmap, ref, lay.rtemplate, dx, dy, lay.rat);
        }
      }
      post = p.pre + (lay.transposed ? p.bitmap->h : p.bitmap->w) - 1;
    }
    // Out-of-band in the delta S code ends the strip. A region without instances never gets here
    // and consists of the initial delta T alone.
    tc.Int(tc.ds, cx.iads, std::nullopt);
  }
}

// Run codes of T.88 7.4.3.1.7 for the symbol code lengths.
void WriteSymbolIdTable(BitWriter& bw, const std::vector<int>& lens, bool repeatFirst) {
  // The run codes get fixed lengths instead of fitted ones: 6 bits for the plain lengths 0 to 31
  // and 3 bits for the repeat codes 32 to 34. Each of the 35 lengths is sent in 4 bits before the
  // codes are used.
  std::vector<int> runLens(35, 6);
  runLens[32] = runLens[33] = runLens[34] = 3;
  for (int l : runLens) bw.Bits(static_cast<uint64_t>(l), 4);
  const std::vector<uint32_t> runCodes = CanonicalCodes(runLens);
  auto run = [&](int rc) { bw.Bits(runCodes[static_cast<size_t>(rc)], runLens[static_cast<size_t>(rc)]); };
  // Writes a "repeat the previous length three times" before any length has been coded, so the
  // table starts with a repeat that has nothing to refer to.
  if (repeatFirst) {
    run(32);
    bw.Bits(0, 2);
  }
  for (size_t i = 0; i < lens.size();) {
    const int len = lens[i];
    size_t same = i;
    while (same < lens.size() && lens[same] == len) ++same;
    size_t n = same - i;
    if (len == 0 && n >= 3) {
      // Code 34 takes runs of 11 to 138 zeros, code 33 runs of 3 to 10. 150 zeros become a run of
      // 138 and, on the next round, one of 12; one or two leftover zeros are written singly.
      const size_t k = std::min<size_t>(n, n >= 11 ? 138 : 10);
      if (k >= 11) {
        run(34);
        bw.Bits(k - 11, 7);
      } else {
        run(33);
        bw.Bits(k - 3, 3);
      }
      i += k;
      continue;
    }
    // The length itself goes first, because code 32 repeats the one before it. It must be below 32
    // to be a plain length and not a repeat code.
    run(len);
    ++i;
    --n;
    // Repeats cover 3 to 6 lengths each. Nine symbols of length 5 become one 5, a repeat of 6, and
    // two more single 5s from the outer loop.
    while (len != 0 && n >= 3) {
      const size_t k = std::min<size_t>(n, 6);
      run(32);
      bw.Bits(k - 3, 2);
      i += k;
      n -= k;
    }
  }
  bw.Align();
}

}  // namespace

Image MakeImage(int w, int h, const std::function<int(int, int)>& f) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Set(x, y, f(x, y) ? 1 : 0);
  return img;
}

Image FromRows(int w, int h, int64_t stride, const uint8_t* rows) {
  // Pages of several million pixels are read back in this unoptimised code: a plain loop, not
  // MakeImage's call per pixel.
  Image img(w, h);
  // Writes straight through px, which relies on one byte per pixel, row after row without padding.
  uint8_t* out = img.px.data();
  // stride may exceed the bytes that w needs; the leftmost pixel is the top bit of each byte.
  for (int y = 0; y < h; ++y, rows += stride)
    for (int x = 0; x < w; ++x) *out++ = static_cast<uint8_t>((rows[x >> 3] >> (7 - (x & 7))) & 1);
  return img;
}

// op is 0 OR, 1 AND, 2 XOR, 3 XNOR and 4 REPLACE; other values act as OR. Pixels that fall outside
// dst are dropped, so x and y may be negative.
void Draw(Image& dst, const Image& src, int64_t x, int64_t y, int op) {
  for (int sy = 0; sy < src.h; ++sy)
    for (int sx = 0; sx < src.w; ++sx) {
      const int64_t dx = x + sx, dy = y + sy;
      if (dx < 0 || dy < 0 || dx >= dst.w || dy >= dst.h) continue;
      const int d = dst.Get(dx, dy), s = src.Get(sx, sy);
      int r = d | s;
      if (op == 1) r = d & s;
      if (op == 2) r = d ^ s;
      if (op == 3) r = 1 - (d ^ s);
      if (op == 4) r = s;
      dst.Set(dx, dy, r);
    }
}

Image TextLikePage(int w, int h, uint32_t seed) {
  // Everything random comes from this one generator in a fixed order, so equal sizes and seeds
  // give equal pages. An added or removed rng() call changes all that follows it.
  std::mt19937 rng(seed);
  Image img(w, h);
  for (int line = 20; line + 40 < h; line += 50)
    for (int x = 30; x + 30 < w;) {
      // Glyphs are 8 to 25 wide and 20 to 33 high, which keeps them inside the margins that the
      // two loop conditions leave.
      const int gw = 8 + static_cast<int>(rng() % 18), gh = 20 + static_cast<int>(rng() % 14);
      if (rng() % 7 == 0) {
        x += gw;  // a space
        continue;
      }
      for (int yy = 0; yy < gh; ++yy)
        for (int xx = 0; xx < gw; ++xx) {
          // Strokes are 3 pixels thick: left and right stems, a top bar and a middle bar. One
          // stroke pixel in sixteen is left out as noise, and all glyphs of a line stand on the
          // same baseline.
          const bool stem = xx < 3 || xx >= gw - 3 || (yy >= gh / 2 - 1 && yy <= gh / 2 + 1) || yy < 3;
          if (stem && (rng() % 16) != 0) img.Set(x + xx, line + 34 - gh + yy, 1);
        }
      x += gw + 3;
    }
  return img;
}

// T.88 E.2: CODEMPS, CODELPS, RENORME, BYTEOUT, FLUSH.
void MqEncoder::Encode(uint8_t& cx, int bit) {
  const auto& s = kMqStates[cx];
  const uint32_t qe = s.qe;
  const int mps = cx & 1;
  // The interval splits into a lower part of size qe and an upper part of size a_ - qe. The more
  // probable symbol normally takes the upper part.
  a_ -= qe;
  if (bit == mps) {
    // No renormalisation is due, so the context stays as it is: probabilities adapt only when the
    // interval is rescaled.
    if (a_ & 0x8000) {
      c_ += qe;
      return;
    }
    // When the upper part has become the smaller one, the two symbols swap parts, so the more
    // probable one still gets the larger. The other branch makes the same swap.
    if (a_ < qe) a_ = qe;
    else c_ += qe;
    cx = s.nmps;
  } else {
    if (a_ < qe) c_ += qe;
    else a_ = qe;
    cx = s.nlps;
  }
  Renorm();
}

void MqEncoder::Renorm() {
  // At least one shift is always due here, since Encode calls this only with a_ below 0x8000. ct_
  // counts the shifts left until c_ holds a full output byte.
  do {
    a_ <<= 1;
    c_ <<= 1;
    if (--ct_ == 0) ByteOut();
  } while (!(a_ & 0x8000));
}

void MqEncoder::ByteOut() {
  // The last byte is held back because a carry may still raise it. This needs out_ to be non-empty
  // from the start; Finish drops that leading byte.
  uint8_t& b = out_.back();
  if (b == 0xFF) {
    // After 0xFF only 7 new bits go out, which leaves the top bit of the next byte free to take a
    // carry. Otherwise the carry would have to run through the 0xFF.
    out_.push_back(static_cast<uint8_t>(c_ >> 20));
    c_ &= 0xFFFFF;
    ct_ = 7;
  } else if (c_ < 0x8000000) {
    out_.push_back(static_cast<uint8_t>(c_ >> 19));
    c_ &= 0x7FFFF;
    ct_ = 8;
  } else {
    // The carry cannot overflow the byte, as 0xFF was handled above. If it makes the byte 0xFF,
    // the next one again gets only 7 bits, and the carry bit must be cleared first so that it is
    // not written twice.
    ++b;
    if (b == 0xFF) {
      c_ &= 0x7FFFFFF;
      out_.push_back(static_cast<uint8_t>(c_ >> 20));
      c_ &= 0xFFFFF;
      ct_ = 7;
    } else {
      // The carry bit lies just above the eight bits taken here, so the cast drops it.
      out_.push_back(static_cast<uint8_t>(c_ >> 19));
      c_ &= 0x7FFFF;
      ct_ = 8;
    }
  }
}

std::vector<uint8_t> MqEncoder::Finish() {
  // Chooses a value inside the final interval that ends in as many 1 bits as possible; if filling
  // with ones overshoots the upper end, 0x8000 comes off. Two ByteOut calls then flush the
  // register, so a coder can be finished only once.
  const uint32_t tempc = c_ + a_;  // SETBITS
  c_ |= 0xFFFF;
  if (c_ >= tempc) c_ -= 0x8000;
  c_ <<= ct_;
  ByteOut();
  c_ <<= ct_;
  ByteOut();
  // The stream ends in the marker FF AC. A last data byte of 0xFF already serves as its first half
  // and is not doubled.
  if (out_.back() != 0xFF) out_.push_back(0xFF);
  out_.push_back(0xAC);
  return std::vector<uint8_t>(out_.begin() + 1, out_.end());
}

void EncodeInteger(MqEncoder& mq, uint8_t* ctx, std::optional<int64_t> v) {
  uint32_t prev = 1;
  auto bit = [&](int b) {
    mq.Encode(ctx[prev], b);
    // prev is the context index: a leading 1 followed by the bits coded so far. From 256 on it
    // keeps the last eight bits under a fixed top bit, so long values stay within the 512
    // contexts.
    prev = prev < 256 ? (prev << 1) | static_cast<uint32_t>(b) : (((prev << 1) | static_cast<uint32_t>(b)) & 511) | 256;
  };
  auto bits = [&](uint64_t val, int n) {
    for (int i = n - 1; i >= 0; --i) bit(static_cast<int>((val >> i) & 1));
  };
  // Out-of-band is coded as minus zero, a sign of 1 with magnitude 0, which no real number
  // produces.
  const bool neg = !v || *v < 0;
  const uint64_t mag = v ? static_cast<uint64_t>(*v < 0 ? -*v : *v) : 0;
  bit(neg ? 1 : 0);
  if (mag < 4) {
    bit(0);
    bits(mag, 2);
  } else if (mag < 20) {
    bits(0b10, 2);
    bits(mag - 4, 4);
  } else if (mag < 84) {
    // Each prefix names a range, and the offset into it follows. 25 is written as sign 0, prefix
    // 110 and 25 - 20 = 5 in six bits.
    bits(0b110, 3);
    bits(mag - 20, 6);
  } else if (mag < 340) {
    bits(0b1110, 4);
    bits(mag - 84, 8);
  } else if (mag < 4436) {
    bits(0b11110, 5);
    bits(mag - 340, 12);
  } else {
    bits(0b11111, 5);
    bits(mag - 4436, 32);
  }
}

void EncodeIAID(MqEncoder& mq, uint8_t* ctx, int len, uint32_t id) {
  // The context index is a leading 1 and the ID bits so far: ID 5 in 3 bits uses contexts 1, 3 and
  // 6. ctx therefore needs 2^len entries, and len 0 codes nothing.
  uint32_t prev = 1;
  for (int i = len - 1; i >= 0; --i) {
    const int b = static_cast<int>((id >> i) & 1);
    mq.Encode(ctx[prev], b);
    prev = (prev << 1) | static_cast<uint32_t>(b);
  }
}

void BitWriter::Bits(uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) {
    // used_ == 8 means the last byte is full. A new byte is added only when a bit needs it, so no
    // empty byte trails the output.
    if (used_ == 8) {
      out_.push_back(0);
      used_ = 0;
    }
    if ((v >> i) & 1) out_.back() = static_cast<uint8_t>(out_.back() | (0x80 >> used_));
    ++used_;
  }
}

// Declares the current byte full. Its unused bits stay 0, and aligning twice adds nothing.
void BitWriter::Align() { used_ = 8; }

void BitWriter::Bytes(std::span<const uint8_t> b) {
  Align();
  Append(out_, b);
}

void HuffEncode(BitWriter& w, int table, std::optional<int64_t> v) {
  using namespace vellumor::jbig2;
  const HuffTable& t = StandardHuffTable(table);
  std::vector<int> lens;
  for (size_t i = 0; i < t.size(); ++i) lens.push_back(t.line(i).preflen);
  // The tables supply only prefix lengths, so the codes are derived again on each call, in line
  // order.
  const std::vector<uint32_t> codes = CanonicalCodes(lens);
  for (size_t i = 0; i < t.size(); ++i) {
    const HuffLine& l = t.line(i);
    bool fits;
    // An empty v matches only the out-of-band line, and a number never does. In a table without
    // such a line an empty v ends in the throw below.
    if (!v) fits = l.rangelen == kHuffOobLine;
    else if (l.rangelen == kHuffOobLine) fits = false;
    else if (l.rangelen == kHuffLowerRange) fits = *v <= l.rangelow;
    else if (l.rangelen == 32) fits = *v >= l.rangelow;
    else fits = *v >= l.rangelow && *v < l.rangelow + (int64_t{1} << l.rangelen);
    if (!fits) continue;
    w.Bits(codes[i], l.preflen);
    if (!v) return;
    // The lower range counts downwards from its limit, while other lines count upwards from
    // rangelow. A line with rangelow 16 and 8 range bits covers 16 to 271 and writes 20 as offset
    // 4.
    if (l.rangelen == kHuffLowerRange) w.Bits(static_cast<uint64_t>(l.rangelow - *v), 32);
    else w.Bits(static_cast<uint64_t>(*v - l.rangelow), l.rangelen);
    return;
  }
  throw std::runtime_error("value outside table B." + std::to_string(table));
}

void GenericOptions::SetTemplate(int t) {
  tmpl = t;
  // The usual adaptive pixel positions of template 0. Templates 1 to 3 have a single adaptive
  // pixel, at (3, -1) for template 1 and (2, -1) for the others, and their remaining slots are
  // zeroed.
  const int x0[4] = {3, -3, 2, -2}, y0[4] = {-1, -1, -2, -2};
  for (int i = 0; i < 4; ++i) {
    atx[i] = t == 0 ? x0[i] : i == 0 ? (t == 1 ? 3 : 2) : 0;
    aty[i] = t == 0 ? y0[i] : i == 0 ? -1 : 0;
  }
}

void EncodeGeneric(MqEncoder& mq, uint8_t* gb, const Image& img, const GenericOptions& o, const Image* skip) {
  static const uint32_t kTp[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
  int ltp = 0;
  for (int y = 0; y < img.h; ++y) {
    if (o.tpgdon) {
      bool same = true;
      // The first row is compared with row -1, and the contexts below also reach past the edges,
      // so this coder relies on Get accepting coordinates outside the image.
      for (int x = 0; x < img.w && same; ++x) same = img.Get(x, y) == img.Get(x, y - 1);
      const int newLtp = same ? 1 : 0;
      // The bit says whether "same as the row above" changed since the last row, not the state
      // itself. A repeated row then costs only this bit.
      mq.Encode(gb[kTp[o.tmpl]], newLtp ^ ltp);
      ltp = newLtp;
      if (ltp) continue;
    }
    for (int x = 0; x < img.w; ++x) {
      // Skipped pixels write nothing but still appear in their neighbours' contexts, so the image
      // must hold there what the decoder assumes, which is 0.
      if (skip && skip->Get(x, y)) continue;
      auto p = [&](int dx, int dy) { return static_cast<uint32_t>(img.Get(x + dx, y + dy)); };
      auto a = [&](int i) { return p(o.atx[i], o.aty[i]); };
      uint32_t c;
      // Contexts use only pixels already coded, to the left or in the two rows above, unless the
      // adaptive positions say otherwise. They have 16, 13, 10 and 10 bits for templates 0 to 3,
      // and the bit order must match the kTp values.
      switch (o.tmpl) {
        case 0:
          c = p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | a(0) << 4 | p(2, -1) << 5 | p(1, -1) << 6 |
              p(0, -1) << 7 | p(-1, -1) << 8 | p(-2, -1) << 9 | a(1) << 10 | a(2) << 11 | p(1, -2) << 12 |
              p(0, -2) << 13 | p(-1, -2) << 14 | a(3) << 15;
          break;
        case 1:
          c = p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | a(0) << 3 | p(2, -1) << 4 | p(1, -1) << 5 | p(0, -1) << 6 |
              p(-1, -1) << 7 | p(-2, -1) << 8 | p(2, -2) << 9 | p(1, -2) << 10 | p(0, -2) << 11 | p(-1, -2) << 12;
          break;
        case 2:
          c = p(-1, 0) | p(-2, 0) << 1 | a(0) << 2 | p(1, -1) << 3 | p(0, -1) << 4 | p(-1, -1) << 5 | p(-2, -1) << 6 |
              p(1, -2) << 7 | p(0, -2) << 8 | p(-1, -2) << 9;
          break;
        default:
          c = p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | a(0) << 4 | p(1, -1) << 5 | p(0, -1) << 6 |
              p(-1, -1) << 7 | p(-2, -1) << 8 | p(-3, -1) << 9;
          break;
      }
      mq.Encode(gb[c], img.Get(x, y));
    }
  }
}

void EncodeRefinement(MqEncoder& mq, uint8_t* gr, const Image& target, const Image* ref, int tmpl, int64_t dx,
                      int64_t dy, const int at[4], bool tpgron) {
  static const Image kBlank;
  const Image& r = ref ? *ref : kBlank;
  // The value every pixel of the reference's 3 x 3 neighbourhood has, or -1.
  auto uniform = [&](int64_t x, int64_t y) {
    // Target pixel (x, y) corresponds to reference pixel (x - dx, y - dy).
    const int v = r.Get(x - dx, y - dy);
    for (int j = -1; j <= 1; ++j)
      for (int i = -1; i <= 1; ++i)
        if (r.Get(x - dx + i, y - dy + j) != v) return -1;
    return v;
  };
  int ltp = 0;
  for (int y = 0; y < target.h; ++y) {
    if (tpgron) {
      // A row is typical when every pixel of a uniform neighbourhood has its value.
      int typical = 1;
      for (int x = 0; x < target.w && typical; ++x) {
        const int u = uniform(x, y);
        // One pixel that differs from its uniform neighbourhood makes the whole row untypical,
        // because the loop below would otherwise leave that pixel out.
        if (u >= 0 && u != target.Get(x, y)) typical = 0;
      }
      mq.Encode(gr[tmpl == 0 ? 0x100 : 0x40], typical ^ ltp);
      ltp = typical;
    }
    for (int x = 0; x < target.w; ++x) {
      // In a typical row the decoder takes these pixels from the reference, so only those near an
      // edge of the reference are coded.
      if (ltp && uniform(x, y) >= 0) continue;
      auto t = [&](int64_t ox, int64_t oy) { return static_cast<uint32_t>(target.Get(x + ox, y + oy)); };
      auto q = [&](int64_t ox, int64_t oy) { return static_cast<uint32_t>(r.Get(x - dx + ox, y - dy + oy)); };
      uint32_t c;
      // The t pixels must already be coded, but the q pixels may lie below and to the right, as
      // the whole reference is known. Template 0 has 13 context bits, two of them adaptive;
      // template 1 has 10.
      if (tmpl == 0)
        c = t(-1, 0) | t(1, -1) << 1 | t(0, -1) << 2 | t(at[0], at[1]) << 3 | q(1, 1) << 4 | q(0, 1) << 5 |
            q(-1, 1) << 6 | q(1, 0) << 7 | q(0, 0) << 8 | q(-1, 0) << 9 | q(1, -1) << 10 | q(0, -1) << 11 |
            q(at[2], at[3]) << 12;
      else
        c = t(-1, 0) | t(1, -1) << 1 | t(0, -1) << 2 | t(-1, -1) << 3 | q(1, 1) << 4 | q(0, 1) << 5 | q(1, 0) << 6 |
            q(0, 0) << 7 | q(-1, 0) << 8 | q(0, -1) << 9;
      mq.Encode(gr[c], target.Get(x, y));
    }
  }
}

Bytes RefinementRegionData(const Image& target, const Image& reference, int64_t x, int64_t y, int op, int tmpl,
                           bool tpgron, const int at[4]) {
  Bytes b = RegionInfo(target.w, target.h, x, y, op);
  b.push_back(static_cast<uint8_t>((tmpl & 1) | (tpgron ? 2 : 0)));
  if (tmpl == 0)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(at[i]));
  std::vector<uint8_t> gr(8192);
  MqEncoder mq;
  // The offsets are 0: reference and target share the same top left corner.
  EncodeRefinement(mq, gr.data(), target, &reference, tmpl, 0, 0, at, tpgron);
  Append(b, mq.Finish());
  return b;
}

Bytes SegmentBytes(const Segment& s) {
  Bytes b;
  Put32(b, s.number);
  b.push_back(s.type);
  const size_t n = s.refs.size();
  // The short form puts the count in the top three bits of one byte, so two references give 0x40.
  // longRefForm forces the long form for small counts too.
  if (n <= 4 && !s.longRefForm) {
    b.push_back(static_cast<uint8_t>(n << 5));
  } else {
    Put32(b, static_cast<uint32_t>(0xE0000000u | n));
    // One retention bit for each reference and one for the segment itself, rounded up to bytes: 5
    // references need 1 byte, 8 need 2.
    for (size_t i = 0; i < (n + 8) / 8; ++i) b.push_back(0);  // retention bits
  }
  // The width of the references follows from this segment's own number, not from the numbers it
  // refers to.
  const int refSize = s.number <= 256 ? 1 : s.number <= 65536 ? 2 : 4;
  for (uint32_t r : s.refs)
    for (int i = refSize - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(r >> (8 * i)));
  b.push_back(1);  // page association
  Put32(b, s.unknownLength ? 0xFFFFFFFFu : static_cast<uint32_t>(s.data.size()));
  Append(b, s.data);
  return b;
}

Bytes Stream(const std::vector<Segment>& segs, bool fileHeader) {
  Bytes b;
  // Without the header the result is bare segments; DecodeWithTool tells the two forms apart by
  // the first byte.
  if (fileHeader) {
    Append(b, std::vector<uint8_t>{0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01});
    Put32(b, 1);
  }
  for (const Segment& s : segs) Append(b, SegmentBytes(s));
  return b;
}

Bytes PageInfoData(uint32_t w, uint32_t h, bool defpixel, uint16_t striping) {
  Bytes b;
  Put32(b, w);
  Put32(b, h);
  // The two zero words are the horizontal and vertical resolution, left unknown.
  Put32(b, 0);
  Put32(b, 0);
  // 0x40 lets regions use a combination operator other than the page's default.
  b.push_back(static_cast<uint8_t>((defpixel ? 4 : 0) | 0x40));
  Put16(b, striping);
  return b;
}

Bytes EndOfStripeData(uint32_t endRow) {
  Bytes b;
  Put32(b, endRow);
  return b;
}

Bytes GenericRegionData(const Image& img, int64_t x, int64_t y, int op, const GenericOptions& o, bool mmr,
                        bool unknownRows) {
  Bytes b = RegionInfo(img.w, unknownRows ? 0xFFFFFFFF : img.h, x, y, op);
  b.push_back(static_cast<uint8_t>((mmr ? 1 : 0) | o.tmpl << 1 | (o.tpgdon ? 8 : 0)));
  if (mmr) {
    Append(b, MmrEncode(img));
    if (unknownRows) {
      // With an unknown segment length a reader finds the end by a marker: 00 00 after MMR data,
      // FF AC after arithmetic data, which Finish already writes. The true row count follows at
      // the very end.
      b.push_back(0);
      b.push_back(0);
    }
  } else {
    for (int i = 0; i < (o.tmpl == 0 ? 4 : 1); ++i) {
      b.push_back(static_cast<uint8_t>(o.atx[i]));
      b.push_back(static_cast<uint8_t>(o.aty[i]));
    }
    Contexts cx;
    MqEncoder mq;
    EncodeGeneric(mq, cx.gb.data(), img, o);
    Append(b, mq.Finish());
  }
  if (unknownRows) Put32(b, static_cast<uint32_t>(img.h));
  return b;
}

Bytes TextRegionData(int64_t w, int64_t h, int64_t x, int64_t y, int op, const std::vector<const Image*>& symbols,
                     const std::vector<Instance>& instances, const TextOptions& o) {
  Bytes b = RegionInfo(w, h, x, y, op);
  // dsoffset is a signed five-bit field, so -1 is stored as 31.
  Put16(b, static_cast<uint16_t>((o.huff ? 1 : 0) | (o.refine ? 2 : 0) | o.logStrips << 2 | o.refcorner << 4 |
                                 (o.transposed ? 64 : 0) | o.combop << 7 | (o.defpixel ? 512 : 0) |
                                 (o.dsoffset & 31) << 10 | o.rtemplate << 15));
  if (o.huff)
    Put16(b, static_cast<uint16_t>(o.fsSel | o.dsSel << 2 | o.dtSel << 4 | o.rdSel << 6 | o.rdSel << 8 |
                                   o.rdSel << 10 | o.rdSel << 12));
  if (o.refine && o.rtemplate == 0)
    for (int a : o.rat) b.push_back(static_cast<uint8_t>(a));
  Put32(b, static_cast<uint32_t>(instances.size()));
  TextLayout lay{o.logStrips, o.refcorner, o.dsoffset, o.rtemplate, o.transposed, o.refine, o.rat};
  Contexts cx;
  TextCoder tc;
  tc.cx = &cx;
  if (o.huff) {
    BitWriter bw;
    std::vector<int> lens = o.codeLengths;
    // Without given lengths all symbols get the same length, at least one bit, as a length of 0
    // would mean no code.
    if (lens.empty()) lens.assign(symbols.size(), std::max(1, CeilLog2(symbols.size())));
    WriteSymbolIdTable(bw, lens, o.repeatFirst);
    const std::vector<uint32_t> codes = CanonicalCodes(lens);
    tc.huff = true;
    tc.bw = &bw;
    // The selectors in the header count from the first table of each group, so these sums must
    // agree with the flags written above.
    tc.fs = 6 + o.fsSel;
    tc.ds = 8 + o.dsSel;
    tc.dt = 11 + o.dtSel;
    tc.rd = 14 + o.rdSel;
    tc.codes = &codes;
    tc.lens = &lens;
    EncodeInstances(tc, lay, symbols, instances);
    bw.Align();
    Append(b, bw.bytes());
  } else {
    MqEncoder mq;
    tc.mq = &mq;
    tc.symCodeLen = CeilLog2(symbols.size());
    cx.iaid.assign(size_t{1} << tc.symCodeLen, 0);
    EncodeInstances(tc, lay, symbols, instances);
    Append(b, mq.Finish());
  }
  return b;
}

Bytes SymbolDictionaryData(const std::vector<const Image*>& inputs, const std::vector<NewSymbol>& news,
                           const SymbolDictOptions& o) {
  const size_t total = inputs.size() + news.size();
  std::vector<bool> flags = o.exportFlags;
  if (flags.empty()) {
    // By default only the new symbols are exported. Given flags must cover the inputs first and
    // then the new symbols.
    flags.assign(total, true);
    std::fill(flags.begin(), flags.begin() + static_cast<std::ptrdiff_t>(inputs.size()), false);
  }
  Bytes b;
  const int dhSel = o.huff ? o.dhSel : 0, dwSel = o.huff ? o.dwSel : 0;
  Put16(b, static_cast<uint16_t>((o.huff ? 1 : 0) | (o.refagg ? 2 : 0) | dhSel << 2 | dwSel << 4 |
                                 o.generic.tmpl << 10 | o.rtemplate << 12));
  if (!o.huff)
    for (int i = 0; i < (o.generic.tmpl == 0 ? 4 : 1); ++i) {
      b.push_back(static_cast<uint8_t>(o.generic.atx[i]));
      b.push_back(static_cast<uint8_t>(o.generic.aty[i]));
    }
  if (o.refagg && o.rtemplate == 0)
    for (int a : o.rat) b.push_back(static_cast<uint8_t>(a));
  Put32(b, static_cast<uint32_t>(std::count(flags.begin(), flags.end(), true)));
  Put32(b, static_cast<uint32_t>(news.size()));

  // T.88 6.5.8.2.3: Huffman symbol IDs take at least one bit.
  const int codeLen = o.huff ? std::max(1, CeilLog2(total)) : CeilLog2(total);
  Contexts cx;
  cx.iaid.assign(size_t{1} << codeLen, 0);
  MqEncoder mq;
  BitWriter bw;
  TextCoder tc;
  tc.huff = o.huff;
  tc.mq = &mq;
  tc.bw = &bw;
  tc.cx = &cx;
  tc.symCodeLen = codeLen;
  // Holds pointers into the caller's images and into news, in ID order: inputs first, then each
  // new symbol once it is coded.
  std::vector<const Image*> known(inputs);  // what aggregates and refinements may name
  GenericOptions go = o.generic;
  // The dictionary header written above has no bit for typical prediction, so a set option must
  // not reach the coder.
  go.tpgdon = false;
  int prevHeight = 0;
  for (size_t i = 0; i < news.size();) {
    const int height = news[i].bitmap.h;
    // Neighbouring symbols of equal height form a class, and the class codes its height against
    // the previous one. Heights 10, 10, 12 give two classes with deltas 10 and 2. news is not
    // sorted here, so its order decides the classes.
    tc.Int(4 + dhSel, cx.iadh, height - prevHeight);
    prevHeight = height;
    int symwidth = 0;
    const size_t first = i;
    for (; i < news.size() && news[i].bitmap.h == height; ++i) {
      const NewSymbol& s = news[i];
      tc.Int(2 + dwSel, cx.iadw, s.bitmap.w - symwidth);
      symwidth = s.bitmap.w;
      if (!o.refagg) {
        // Plain Huffman symbols write only their widths here; their bitmaps follow together after
        // the class.
        if (!o.huff) EncodeGeneric(mq, cx.gb.data(), s.bitmap, go);
      } else if (s.parts.empty()) {
        // An instance count of 1 means a single refined symbol, stored as ID and offsets without
        // any text region fields. parts should therefore hold at least two instances when it is
        // used.
        tc.Int(1, cx.iaai, 1);
        // Only inputs and symbols already coded can be refined; any other index throws.
        const Image* ref = known.at(static_cast<size_t>(s.refineFrom));
        if (o.huff) {
          bw.Bits(static_cast<uint64_t>(s.refineFrom), codeLen);
          HuffEncode(bw, 15, s.rdx);
          HuffEncode(bw, 15, s.rdy);
          MqEncoder sub;
          EncodeRefinement(sub, cx.gr.data(), s.bitmap, ref, o.rtemplate, s.rdx, s.rdy, o.rat);
          const Bytes data = sub.Finish();
          HuffEncode(bw, 1, static_cast<int64_t>(data.size()));
          bw.Bytes(data);
        } else {
          EncodeIAID(mq, cx.iaid.data(), codeLen, static_cast<uint32_t>(s.refineFrom));
          EncodeInteger(mq, cx.iardx, s.rdx);
          EncodeInteger(mq, cx.iardy, s.rdy);
          EncodeRefinement(mq, cx.gr.data(), s.bitmap, ref, o.rtemplate, s.rdx, s.rdy, o.rat);
        }
      } else {
        tc.Int(1, cx.iaai, static_cast<int64_t>(s.parts.size()));
        TextLayout lay;
        lay.refine = true;
        lay.rtemplate = o.rtemplate;
        lay.rat = o.rat;
        // An aggregate is a small text region with the default layout: strips of one row, top left
        // corner, refinement allowed. The contexts are those of the whole dictionary and keep
        // adapting across symbols.
        EncodeInstances(tc, lay, known, s.parts);
      }
      known.push_back(&s.bitmap);
    }
    tc.Int(2 + dwSel, cx.iadw, std::nullopt);
    if (o.huff && !o.refagg) {
      int totwidth = 0;
      for (size_t k = first; k < i; ++k) totwidth += news[k].bitmap.w;
      // The class is drawn side by side into one bitmap. Widths 5 and 7 make it 12 wide, with the
      // second symbol starting at column 5, and the decoder cuts it apart by the widths coded
      // above.
      Image collective(totwidth, height);
      int x = 0;
      for (size_t k = first; k < i; ++k) {
        Draw(collective, news[k].bitmap, x, 0, 4);
        x += news[k].bitmap.w;
      }
      if (o.mmr) {
        const Bytes data = MmrEncode(collective);
        HuffEncode(bw, 1, static_cast<int64_t>(data.size()));
        bw.Bytes(data);
      } else {
        // Size 0 announces an uncompressed bitmap. Its rows are padded to whole bytes, so a width
        // of 12 writes 16 bits per row.
        HuffEncode(bw, 1, 0);
        bw.Align();
        for (int y = 0; y < height; ++y)
          for (int xx = 0; xx < (totwidth + 7) / 8 * 8; ++xx) bw.Bits(static_cast<uint64_t>(collective.Get(xx, y)), 1);
      }
    }
  }
  // Export flags as alternating runs, the first one of symbols not exported.
  bool flag = false;
  // Flags {0, 0, 1} become the runs 2 and 1. If the first symbol is exported, the first run is 0:
  // i stays put and only flag flips.
  for (size_t i = 0; i < total; flag = !flag) {
    size_t j = i;
    while (j < total && flags[j] == flag) ++j;
    if (o.huff) HuffEncode(bw, 1, static_cast<int64_t>(j - i));
    else EncodeInteger(mq, cx.iaex, static_cast<int64_t>(j - i));
    i = j;
  }
  if (o.huff) {
    bw.Align();
    Append(b, bw.bytes());
  } else {
    Append(b, mq.Finish());
  }
  return b;
}

Bytes PatternDictionaryData(const std::vector<Image>& patterns, int tmpl, bool mmr) {
  // The first pattern sets the size for all, so every pattern must have it, and an empty list
  // throws. Each dimension has to fit in one byte.
  const int pw = patterns.at(0).w, ph = patterns.at(0).h;
  Bytes b;
  b.push_back(static_cast<uint8_t>((mmr ? 1 : 0) | tmpl << 1));
  b.push_back(static_cast<uint8_t>(pw));
  b.push_back(static_cast<uint8_t>(ph));
  // The header holds the largest pattern index, one less than the count.
  Put32(b, static_cast<uint32_t>(patterns.size() - 1));
  Image collective(pw * static_cast<int>(patterns.size()), ph);
  for (size_t i = 0; i < patterns.size(); ++i) Draw(collective, patterns[i], static_cast<int64_t>(i) * pw, 0, 4);
  if (mmr) {
    Append(b, MmrEncode(collective));
  } else {
    GenericOptions o;
    o.tmpl = tmpl;
    // The first adaptive pixel looks one pattern width to the left, at the same spot of the
    // previous pattern, which tends to be alike.
    const int at[8] = {-pw, 0, -3, -1, 2, -2, -2, -2};
    for (int i = 0; i < 4; ++i) {
      o.atx[i] = at[2 * i];
      o.aty[i] = at[2 * i + 1];
    }
    Contexts cx;
    MqEncoder mq;
    EncodeGeneric(mq, cx.gb.data(), collective, o);
    Append(b, mq.Finish());
  }
  return b;
}

Bytes HalftoneRegionData(int64_t w, int64_t h, int64_t x, int64_t y, int op, int hgw, int hgh,
                         const std::vector<uint32_t>& gray, int numPatterns, int hpw, int hph,
                         const HalftoneOptions& o) {
  Bytes b = RegionInfo(w, h, x, y, op);
  b.push_back(static_cast<uint8_t>((o.mmr ? 1 : 0) | o.tmpl << 1 | (o.enableSkip ? 8 : 0) | o.combop << 4 |
                                   (o.defpixel ? 128 : 0)));
  Put32(b, static_cast<uint32_t>(hgw));
  Put32(b, static_cast<uint32_t>(hgh));
  Put32(b, static_cast<uint32_t>(o.hgx));
  Put32(b, static_cast<uint32_t>(o.hgy));
  Put16(b, static_cast<uint16_t>(o.hrx));
  Put16(b, static_cast<uint16_t>(o.hry));
  // Number of bit planes: 5 patterns need 3, while a single pattern needs none and the region then
  // has no plane data.
  const int bpp = CeilLog2(static_cast<uint64_t>(numPatterns));
  Image skip(hgw, hgh);
  if (o.enableSkip)
    for (int mg = 0; mg < hgh; ++mg)
      for (int ng = 0; ng < hgw; ++ng) {
        // Grid positions are fixed point with 8 fraction bits. With hgx and hry 0 and hrx 1024,
        // each cell is 4 pixels apart, and column 3 starts at x = 12.
        const int64_t cx = (int64_t{o.hgx} + int64_t{mg} * o.hry + int64_t{ng} * o.hrx) >> 8;
        const int64_t cy = (int64_t{o.hgy} + int64_t{mg} * o.hrx - int64_t{ng} * o.hry) >> 8;
        // A cell is skipped only when its pattern lies wholly outside the region; one that touches
        // it with a single pixel is coded.
        if (cx + hpw <= 0 || cx >= w || cy + hph <= 0 || cy >= h) skip.Set(ng, mg, 1);
      }
  GenericOptions go;
  go.SetTemplate(o.tmpl);
  Contexts cx;
  MqEncoder mq;
  // Planes go from the highest bit down, since the decoder needs plane j + 1 to undo the XOR of
  // plane j. Arithmetic planes share one coder and its contexts, while each MMR plane is a stream
  // of its own.
  for (int j = bpp - 1; j >= 0; --j) {
    // Gray code: bit j of the value XOR bit j + 1 (the top plane as it is).
    // Skipped cells are not coded: they decode as 0, in every plane.
    const Image plane = MakeImage(hgw, hgh, [&](int ng, int mg) {
      if (skip.Get(ng, mg)) return 0;
      const uint32_t g = gray.at(static_cast<size_t>(mg * hgw + ng));
      // For three planes the value 6, binary 110, is sent as 1, 0, 1.
      const uint32_t hi = j + 1 < bpp ? (g >> (j + 1)) & 1 : 0;
      return static_cast<int>(((g >> j) & 1) ^ hi);
    });
    if (o.mmr) Append(b, MmrEncode(plane));
    else EncodeGeneric(mq, cx.gb.data(), plane, go, o.enableSkip ? &skip : nullptr);
  }
  if (!o.mmr) Append(b, mq.Finish());
  return b;
}

Bytes MmrEncode(const Image& img) {
  vellumor::CcittG4Encoder enc;
  enc.g4j_initialize(img.w, img.h);
  std::vector<uint8_t> row(static_cast<size_t>(img.w + 7) / 8);
  for (int y = 0; y < img.h; ++y) {
    // The row buffer is reused, and the loop below only sets bits, so it has to be cleared each
    // time.
    std::fill(row.begin(), row.end(), uint8_t{0});
    for (int x = 0; x < img.w; ++x)
      if (img.Get(x, y)) row[static_cast<size_t>(x) / 8] = static_cast<uint8_t>(row[static_cast<size_t>(x) / 8] | (0x80 >> (x % 8)));
    enc.g4j_encode_row(row.data(), true);
  }
  enc.g4j_encode_EOFB();
  return enc.data();
}

std::optional<Image> DecodeWithTool(const Bytes& stream, const Bytes* globals) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the X's in place, hence a modifiable string.
  std::string tmpl = (fs::temp_directory_path() / "jbig2test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return std::nullopt;
  const fs::path dir = tmpl;
  auto write = [](const fs::path& f, const Bytes& b) {
    std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  write(dir / "in.jb2", stream);
  // Globals exist only for embedded streams, so passing them forces embedded mode whatever the
  // first byte is.
  const bool embedded = globals || stream.size() < 8 || stream[0] != 0x97;
  std::vector<std::string> argv = {"jbig2dec", "-q", "-t", "pbm", "-o", "-"};
  if (embedded) argv.push_back("-e");
  if (globals) {
    write(dir / "glob.jb2", *globals);
    argv.push_back((dir / "glob.jb2").string());
  }
  argv.push_back((dir / "in.jb2").string());
  // The exit status is not looked at; the result is judged by the PBM on standard output alone.
  const testsupport::ChildRun run = testsupport::RunChild(argv);
  std::error_code ec;
  // The picture is already in memory, so the directory can go before any of the early returns
  // below. Errors of the removal are ignored.
  fs::remove_all(dir, ec);
  const std::string& pbm = run.out;
  // "P4\n<w> <h>\n" and packed rows.
  size_t pos = 0;
  auto token = [&]() -> std::string {
    while (pos < pbm.size() && (pbm[pos] == ' ' || pbm[pos] == '\n')) ++pos;
    std::string t;
    while (pos < pbm.size() && pbm[pos] != ' ' && pbm[pos] != '\n') t += static_cast<char>(pbm[pos++]);
    return t;
  };
  if (token() != "P4") return std::nullopt;
  int w = 0, h = 0;
  // stoi throws on a missing or non-numeric size, which counts as a failed decode.
  try {
    w = std::stoi(token());
    h = std::stoi(token());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Exactly one whitespace byte separates the height from the pixels. Skipping more could swallow
  // pixel bytes that look like a space or a newline.
  ++pos;
  const size_t rowBytes = static_cast<size_t>(w + 7) / 8;
  if (w <= 0 || h <= 0 || pbm.size() < pos + rowBytes * static_cast<size_t>(h)) return std::nullopt;
  return FromRows(w, h, static_cast<int64_t>(rowBytes), reinterpret_cast<const uint8_t*>(pbm.data() + pos));
}

}  // namespace jbig2test
