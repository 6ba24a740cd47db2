// Generic and refinement region decoding (ITU-T T.88 6.2 and 6.3).
//
// Generic regions carry whole pages, so their decoder is the hot loop of the JBIG2 decoder: the
// context of a pixel is kept in a register and shifted one pixel along per decoded bit, taking in
// one new pixel from each of the two rows above (read a byte at a time) and the bit just decoded.
// Context numbers follow T.88 6.2.5.3, where the typical-prediction contexts of 6.2.5.7 live.
// With AT pixels off their nominal places (or a skip bitmap) the moving context is still kept
// for the fixed pixels and the AT pixels are read one by one.
#include "images/Jbig2Regions.h"

#include <algorithm>
#include <cstring>

#include "images/CcittFaxDecoder.h"

namespace vellumor::jbig2 {

namespace {

// Where a template's pixels sit in the context word. Row y-2 holds pixels x-n2+1+r2 .. x+r2
// from bit b2 + n2 - 1 down to b2; row y-1 likewise with n1, r1, b1; row y holds x-n0 .. x-1 in
// bits n0-1 .. 0. keep masks the bits that move one place left per pixel.
struct Shape {
  int n2, b2, r2;
  int n1, b1, r1;
  int n0;
  uint32_t keep;
  uint32_t tpctx;  // SLTP context (T.88 6.2.5.7)
  int nat;
  int atBit[4], atX[4], atY[4];  // nominal AT pixels and their bits
};
constexpr Shape kShapes[4] = {
    {5, 11, 2, 7, 4, 3, 4, 0x7BF7, 0x9B25, 4, {4, 10, 11, 15}, {3, -3, 2, -2}, {-1, -1, -2, -2}},
    {4, 9, 2, 6, 3, 3, 3, 0x0EFB, 0x0795, 1, {3, 0, 0, 0}, {3, 0, 0, 0}, {-1, 0, 0, 0}},
    {3, 7, 1, 5, 2, 2, 2, 0x01BD, 0x00E5, 1, {2, 0, 0, 0}, {2, 0, 0, 0}, {-1, 0, 0, 0}},
    {0, 0, 0, 6, 4, 2, 4, 0x01F7, 0x0195, 1, {4, 0, 0, 0}, {2, 0, 0, 0}, {-1, 0, 0, 0}},
};

template <int T, bool kGeneral>
void DecodeRows(MqDecoder& mq, uint8_t* gb, const GenericParams& p, Bitmap& bm) {
  constexpr Shape s = kShapes[T];
  const int32_t w = bm.width(), h = bm.height();
  const int64_t nbytes = (int64_t{w} + 7) >> 3;
  uint32_t atMask = 0;
  for (int i = 0; i < s.nat; ++i) atMask |= 1u << s.atBit[i];
  int ltp = 0;
  for (int32_t y = 0; y < h; ++y) {
    if (mq.Exhausted()) break;
    uint8_t* out = bm.Row(y);
    if (p.tpgdon) {
      ltp ^= mq.MqDecode(gb[s.tpctx]);
      if (ltp) {
        if (y > 0) std::memcpy(out, bm.Row(y - 1), static_cast<size_t>(bm.stride()));
        continue;
      }
    }
    const uint8_t* r1 = y >= 1 ? bm.Row(y - 1) : nullptr;
    const uint8_t* r2 = y >= 2 ? bm.Row(y - 2) : nullptr;
    auto byteAt = [nbytes](const uint8_t* r, int64_t i) -> uint32_t { return r && i < nbytes ? r[i] : 0u; };
    uint32_t w1 = byteAt(r1, 0) << 8 | byteAt(r1, 1);
    uint32_t w2 = byteAt(r2, 0) << 8 | byteAt(r2, 1);
    // The context of x = 0: pixels 0 .. r of the rows above (those left of the row are 0).
    uint32_t ctx = 0;
    for (int j = 0; j <= s.r1; ++j) ctx |= ((w1 >> (15 - j)) & 1u) << (s.b1 + s.r1 - j);
    if constexpr (s.n2 > 0)
      for (int j = 0; j <= s.r2; ++j) ctx |= ((w2 >> (15 - j)) & 1u) << (s.b2 + s.r2 - j);
    for (int64_t bx = 0; bx < nbytes; ++bx) {
      if ((bx & 255) == 255 && mq.Exhausted()) break;  // a row can be long
      // Bytes bx .. bx + 2 of the rows above: pixel 8 bx + i at bit 23 - i.
      w1 = (w1 << 8) | byteAt(r1, bx + 2);
      if constexpr (s.n2 > 0) w2 = (w2 << 8) | byteAt(r2, bx + 2);
      const int kn = static_cast<int>(std::min<int64_t>(8, w - bx * 8));
      uint32_t acc = 0;
      for (int k = 0; k < kn; ++k) {
        uint32_t bit;
        if constexpr (kGeneral) {
          const int64_t x = bx * 8 + k;
          if (p.skip && p.skip->GetPixel(x, y)) {
            bit = 0;
          } else {
            uint32_t c = ctx & ~atMask;
            for (int i = 0; i < s.nat; ++i)
              c |= static_cast<uint32_t>(bm.GetPixel(x + p.atx[i], int64_t{y} + p.aty[i])) << s.atBit[i];
            bit = static_cast<uint32_t>(mq.MqDecode(gb[c]));
          }
          acc |= bit << (7 - k);
          out[bx] = static_cast<uint8_t>(acc);  // AT pixels may read it back
        } else {
          bit = static_cast<uint32_t>(mq.MqDecode(gb[ctx]));
          acc |= bit << (7 - k);
        }
        ctx = ((ctx & s.keep) << 1) | bit | (((w1 >> (22 - s.r1 - k)) & 1u) << s.b1);
        if constexpr (s.n2 > 0) ctx |= ((w2 >> (22 - s.r2 - k)) & 1u) << s.b2;
      }
      out[bx] = static_cast<uint8_t>(acc);
    }
  }
}

template <int T>
void DecodeTemplate(MqDecoder& mq, uint8_t* gb, const GenericParams& p, Bitmap& bm) {
  constexpr Shape s = kShapes[T];
  bool nominal = p.skip == nullptr;
  for (int i = 0; i < s.nat; ++i) nominal = nominal && p.atx[i] == s.atX[i] && p.aty[i] == s.atY[i];
  if (nominal) DecodeRows<T, false>(mq, gb, p, bm);
  else DecodeRows<T, true>(mq, gb, p, bm);
}

void ChargePixels(Ledger* ledger, int64_t width, int64_t height) {
  if (ledger) ledger->Work(width * height + height);
}

}  // namespace

void SetNominalAt(GenericParams& p) {
  const Shape& s = kShapes[p.tmpl & 3];
  for (int i = 0; i < 4; ++i) {
    p.atx[i] = s.atX[i];
    p.aty[i] = s.atY[i];
  }
}

Bitmap ReadGenericRegion(MqDecoder& mq, uint8_t* gb, const GenericParams& p, Ledger* ledger) {
  Bitmap bm(p.width, p.height, ledger);
  ChargePixels(ledger, p.width, p.height);
  switch (p.tmpl & 3) {
    case 0: DecodeTemplate<0>(mq, gb, p, bm); break;
    case 1: DecodeTemplate<1>(mq, gb, p, bm); break;
    case 2: DecodeTemplate<2>(mq, gb, p, bm); break;
    default: DecodeTemplate<3>(mq, gb, p, bm); break;
  }
  return bm;
}

Bitmap ReadGenericRegionMmr(std::span<const uint8_t> data, const GenericParams& p, Ledger* ledger, int64_t& used) {
  return DecodeMmrRegion(data, p.width, p.height, false, ledger, used);
}

Bitmap DecodeMmrRegion(std::span<const uint8_t> data, int64_t width, int64_t height, bool uncompressed,
                       Ledger* ledger, int64_t& used) {
  Bitmap bm(width, height, ledger);
  ChargePixels(ledger, width, height);
  const int64_t rowBytes = (width + 7) / 8;
  used = 0;
  if (bm.empty()) return bm;
  const uint8_t lastMask = static_cast<uint8_t>(0xFF00u >> ((width & 7) ? (width & 7) : 8));
  if (uncompressed) {
    // Rows straight from the data, as far as it holds them.
    const int64_t avail = static_cast<int64_t>(data.size());
    for (int32_t y = 0; y < bm.height() && (y + 1) * rowBytes <= avail; ++y) {
      std::memcpy(bm.Row(y), data.data() + y * rowBytes, static_cast<size_t>(rowBytes));
      bm.Row(y)[rowBytes - 1] &= lastMask;
    }
    used = std::min(avail, rowBytes * bm.height());
    return bm;
  }
  std::vector<uint8_t> rows;
  int64_t rowsLength = 0, mmrUsed = 0;
  MmrDecode(data.data(), static_cast<int64_t>(data.size()), rows, rowsLength, bm.width(), bm.height(), false, mmrUsed);
  const int64_t have = std::min<int64_t>(rowsLength, static_cast<int64_t>(rows.size())) / rowBytes;
  for (int32_t y = 0; y < bm.height() && y < have; ++y) {
    std::memcpy(bm.Row(y), rows.data() + y * rowBytes, static_cast<size_t>(rowBytes));
    bm.Row(y)[rowBytes - 1] &= lastMask;
  }
  used = mmrUsed;
  return bm;
}

Bitmap ReadRefinementRegion(MqDecoder& mq, uint8_t* gr, const RefinementParams& p, Ledger* ledger) {
  Bitmap bm(p.width, p.height, ledger);
  ChargePixels(ledger, p.width, p.height);
  static const Bitmap kBlank;
  const Bitmap& ref = p.reference ? *p.reference : kBlank;
  // The context of the row flag SLTP: of the template's pixels only the reference pixel that
  // jbig2dec places in bit 8 (template 0) or bit 6 (template 1) is 1; this decoder numbers the
  // context bits as jbig2dec does, and encoders agree with it.
  const uint32_t sltp = p.tmpl == 0 ? 0x100 : 0x40;
  int ltp = 0;
  for (int32_t y = 0; y < bm.height(); ++y) {
    if (mq.Exhausted()) break;
    if (p.tpgron) ltp ^= mq.MqDecode(gr[sltp]);
    const int64_t ry = y - p.dy;
    for (int32_t x = 0; x < bm.width(); ++x) {
      if ((x & 2047) == 2047 && mq.Exhausted()) break;
      const int64_t rx = x - p.dx;
      if (ltp) {
        // A typical row: where the reference's 3 x 3 neighbourhood is of one value, the pixel
        // takes it without being coded.
        const int v = ref.GetPixel(rx, ry);
        bool uniform = true;
        for (int j = -1; j <= 1 && uniform; ++j)
          for (int i = -1; i <= 1 && uniform; ++i) uniform = ref.GetPixel(rx + i, ry + j) == v;
        if (uniform) {
          if (v) bm.SetPixel(x, y, 1);
          continue;
        }
      }
      uint32_t c;
      if (p.tmpl == 0) {
        c = static_cast<uint32_t>(bm.GetPixel(x - 1, y) | bm.GetPixel(x + 1, y - 1) << 1 | bm.GetPixel(x, y - 1) << 2 |
                                  bm.GetPixel(int64_t{x} + p.atx[0], int64_t{y} + p.aty[0]) << 3 |
                                  ref.GetPixel(rx + 1, ry + 1) << 4 | ref.GetPixel(rx, ry + 1) << 5 |
                                  ref.GetPixel(rx - 1, ry + 1) << 6 | ref.GetPixel(rx + 1, ry) << 7 |
                                  ref.GetPixel(rx, ry) << 8 | ref.GetPixel(rx - 1, ry) << 9 |
                                  ref.GetPixel(rx + 1, ry - 1) << 10 | ref.GetPixel(rx, ry - 1) << 11 |
                                  ref.GetPixel(rx + p.atx[1], ry + p.aty[1]) << 12);
      } else {
        c = static_cast<uint32_t>(bm.GetPixel(x - 1, y) | bm.GetPixel(x + 1, y - 1) << 1 | bm.GetPixel(x, y - 1) << 2 |
                                  bm.GetPixel(x - 1, y - 1) << 3 | ref.GetPixel(rx + 1, ry + 1) << 4 |
                                  ref.GetPixel(rx, ry + 1) << 5 | ref.GetPixel(rx + 1, ry) << 6 |
                                  ref.GetPixel(rx, ry) << 7 | ref.GetPixel(rx - 1, ry) << 8 |
                                  ref.GetPixel(rx, ry - 1) << 9);
      }
      if (mq.MqDecode(gr[c])) bm.SetPixel(x, y, 1);
    }
  }
  return bm;
}

}  // namespace vellumor::jbig2
