// Copies, depth reduction, rotation, conversions, matching and the clipboard block of `dib`
// pictures. Everything works on the bottom-up rows directly; sizes come from the records.
#include "images/BitmapUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Limits.h"

namespace vellumor {

namespace {

// A depth above 8 bits, or a count above 256, gives 0, which the callers use as "no colour table":
// newdib is handed no entries and the clipboard block gets none.
int32_t ColourTableEntries(const dib& di) {
  const int64_t n = DibColorCount(di);
  return n <= 256 && DibBitCount(di) <= 8 ? static_cast<int32_t>(n) : 0;
}

// Each byte is widened before its shift, so a top byte of 128 or more does not shift into the sign
// of an int. Reading byte by byte also works at odd addresses and on either byte order.
uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutLe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

bool Is24(const dib& d) { return d.poi && DibBitCount(d) == 24; }

}  // namespace

dib MakeDIBCopy(const dib& di) {
  dib copy;
  if (!di.poi || !di.pmi) return copy;
  newdib(copy, DibWidth(di), DibHeight(di), DibBitCount(di), di.pmi, ColourTableEntries(di));
  if (!copy.poi) return copy;
  // One copy covers padding and pixels alike. It relies on both pictures having the same stride,
  // which follows from equal width and bit count.
  std::memcpy(copy.poi, di.poi, static_cast<size_t>(di.bytew) * static_cast<size_t>(DibHeight(di)));
  return copy;
}

// The 24-bit picture is finished before di is released, so when memory runs out di keeps its old
// pixels and depth.
void DIBCheckDepth16(dib& di) {
  const int32_t bits = DibBitCount(di);
  if (!di.poi || (bits != 16 && bits != 32)) return;
  const int32_t w = DibWidth(di), h = DibHeight(di);
  dib out;
  newdib(out, w, h, 24);
  if (!out.poi) return;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = DibRow(di, y);
    uint8_t* dst = DibRow(out, y);
    for (int32_t x = 0; x < w; ++x, dst += 3) {
      if (bits == 16) {
        const uint16_t v = ReadLe16(src + 2 * static_cast<int64_t>(x));
        // Blue sits in the lowest five bits, then green, then red; the top bit is ignored. Times 8
        // maps 0..31 to 0..248: 0x7C00 gives blue 0, green 0, red 248.
        dst[0] = static_cast<uint8_t>((v & 31) * 8);
        dst[1] = static_cast<uint8_t>(((v >> 5) & 31) * 8);
        dst[2] = static_cast<uint8_t>(((v >> 10) & 31) * 8);
      } else {
        // A 32-bit pixel already starts with blue, green and red; only its fourth byte is dropped.
        std::memcpy(dst, src + 4 * static_cast<int64_t>(x), 3);
      }
    }
  }
  FreeDib(di);
  di = std::move(out);
}

// Works backwards: each target pixel is traced to the nearest source pixel, so the result has no
// holes, as turning source pixels forwards would leave. No colours are mixed, which lets palette
// pictures keep their colour table.
dib DibRotxxx(const dib& di, double winkel, int32_t richt, uint32_t col2, const std::function<void(int32_t)>& progress) {
  dib out;
  if (!di.poi) return out;
  if (richt == 1) winkel = -winkel;
  const double rad = winkel * M_PI / 180;
  const double s = std::sin(rad), c = std::cos(rad);
  const int32_t w = DibWidth(di), h = DibHeight(di);
  // Corners are measured from the pixel (w / 2, h / 2). A 4 x 2 picture has corners at x 2 and -2,
  // y -1 and 1; turned by 90 degrees they span 2 by 4. Rounding removes the tiny remainder that
  // the cosine of 90 degrees leaves.
  const int32_t hw = w / 2, hh = h / 2;
  const double cx[4] = {double(w - hw), double(w - hw), double(-hw), double(-hw)};
  const double cy[4] = {double(-hh), double(h - hh), double(h - hh), double(-hh)};
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (int i = 0; i < 4; ++i) {
    const double x = std::nearbyint(cx[i] * c - cy[i] * s), y = std::nearbyint(cx[i] * s + cy[i] * c);
    minx = std::min(minx, x), maxx = std::max(maxx, x), miny = std::min(miny, y), maxy = std::max(maxy, y);
  }
  const double nwd = maxx - minx, nhd = maxy - miny;
  // Tested while still in doubles: with both sides at least 1 and their product capped, neither
  // side can exceed the cap when it is cast to 32 bits.
  if (nwd < 1 || nhd < 1 || nwd * nhd > static_cast<double>(limits::kMaxCommandPicturePixels)) return out;
  const auto nw = static_cast<int32_t>(nwd), nh = static_cast<int32_t>(nhd);
  newdib(out, nw, nh, DibBitCount(di), di.pmi, ColourTableEntries(di));
  if (!out.poi) return out;
  std::memset(out.poi, 255, static_cast<size_t>(out.bytew) * static_cast<size_t>(nh));
  if (progress) progress(0);
  for (int32_t y = 0; y < nh; ++y) {
    const double dy = y - nh / 2;
    for (int32_t x = 0; x < nw; ++x) {
      const double dx = x - nw / 2;
      const auto sx = static_cast<int64_t>(std::nearbyint(dx * c - dy * s)) + w / 2;
      const auto sy = static_cast<int64_t>(std::nearbyint(dx * s + dy * c)) + h / 2;
      // The grown rectangle also has areas the source does not cover, and there sx or sy may be
      // negative or too large. This test keeps getpixel inside di.
      if (sx >= 0 && sx < w && sy >= 0 && sy < h)
        setpixel(out, x, y, getpixel(di, static_cast<int32_t>(sx), static_cast<int32_t>(sy)));
      else
        setpixel(out, x, y, col2);
    }
    // Counts the rows before this one, so it stays below 100: four rows report 0, 25, 50, 75. The
    // product is taken in 64 bits.
    if (progress) progress(static_cast<int32_t>(static_cast<int64_t>(y) * 100 / nh));
  }
  if (progress) progress(0);
  return out;
}

dib ConvertPicToGray(const dib& rgb24, TPlate plate, TRGBTOCMYK convert) {
  dib out;
  if (!Is24(rgb24)) return out;
  const int32_t w = DibWidth(rgb24), h = DibHeight(rgb24);
  newdib(out, w, h, 8);
  if (!out.poi) return out;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = DibRow(rgb24, y);
    uint8_t* dst = DibRow(out, y);
    for (int32_t x = 0; x < w; ++x, src += 3) {
      const uint8_t b = src[0], g = src[1], r = src[2];
      // Without a conversion function, a requested plate falls back to the grey level too.
      if (plate == TPlate::None || !convert) {
        dst[x] = static_cast<uint8_t>(GreyLevel(r, g, b));
        continue;
      }
      uint8_t cc = 0, mm = 0, yy = 0, kk = 0;
      convert(r, g, b, cc, mm, yy, kk);
      const uint8_t v = plate == TPlate::Cyan ? cc : plate == TPlate::Magenta ? mm : plate == TPlate::Yellow ? yy : kk;
      // Ink becomes lightness: no ink (0) is white 255, full ink (255) is black 0.
      dst[x] = static_cast<uint8_t>(255 - v);
    }
  }
  return out;
}

dib ConvertPicToBlackWhite(const dib& rgb24, int32_t threshold) {
  dib out;
  if (!Is24(rgb24)) return out;
  const int32_t w = DibWidth(rgb24), h = DibHeight(rgb24);
  newdib(out, w, h, 1);
  if (!out.poi) return out;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = DibRow(rgb24, y);
    uint8_t* dst = DibRow(out, y);
    // Only white pixels are written; black ones rely on the new bitmap starting with 0 bits. The
    // leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1. A level equal to the
    // threshold stays black.
    for (int32_t x = 0; x < w; ++x, src += 3)
      if (GreyLevel(src[2], src[1], src[0]) > threshold) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
  return out;
}

bool PicturesMatch(const dib& picture, const dib& search, int32_t tolerance) {
  if (!Is24(picture) || !Is24(search)) return false;
  const int32_t w = DibWidth(picture), h = DibHeight(picture);
  if (w != DibWidth(search) || h != DibHeight(search)) return false;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* a = DibRow(picture, y);
    const uint8_t* b = DibRow(search, y);
    // Compares the w * 3 colour bytes and leaves out the row padding, whose content says nothing
    // about the picture. The first byte beyond tolerance ends the search; tolerance 0 asks for
    // equality.
    for (int64_t i = 0; i < int64_t{w} * 3; ++i)
      if (std::abs(static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[i])) > tolerance) return false;
  }
  return true;
}

std::vector<uint8_t> DibToClipboardBlock(const dib& di) {
  std::vector<uint8_t> out;
  if (!di.poi || !di.pmi) return out;
  const BITMAPINFOHEADER& hd = di.pmi->bmiHeader;
  const int32_t entries = ColourTableEntries(di);
  // Padding is included, since the rows go out at the bitmap's own stride.
  const int64_t pixels = di.bytew * DibHeight(di);
  out.reserve(static_cast<size_t>(40 + entries * 4 + pixels));
  PutLe32(out, 40);
  PutLe32(out, static_cast<uint32_t>(hd.biWidth));
  PutLe32(out, static_cast<uint32_t>(hd.biHeight));
  PutLe16(out, 1);
  PutLe16(out, hd.biBitCount);
  PutLe32(out, 0);
  PutLe32(out, static_cast<uint32_t>(pixels));
  PutLe32(out, static_cast<uint32_t>(hd.biXPelsPerMeter));
  PutLe32(out, static_cast<uint32_t>(hd.biYPelsPerMeter));
  PutLe32(out, static_cast<uint32_t>(entries));
  PutLe32(out, 0);
  for (int32_t i = 0; i < entries; ++i) {
    const RGBQUAD& q = di.pmi->bmiColors[i];
    // The fourth byte is written as 0 whatever the table holds there.
    out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  }
  out.insert(out.end(), di.poi, di.poi + pixels);
  return out;
}

dib DibFromClipboardBlock(std::span<const uint8_t> block) {
  dib out;
  // The fixed header fields below are read without further tests, so 40 bytes must be there first.
  if (block.size() < 40 || static_cast<int64_t>(block.size()) > limits::kMaxClipboardBlockBytes) return out;
  const uint8_t* p = block.data();
  const uint32_t headersize = ReadLe32(p);
  const auto width = static_cast<int32_t>(ReadLe32(p + 4));
  const auto rawheight = static_cast<int32_t>(ReadLe32(p + 8));
  const uint16_t bits = ReadLe16(p + 14);
  const uint32_t compression = ReadLe32(p + 16);
  // Longer headers are accepted: their extra bytes are skipped because the colour table is looked
  // for at headersize, not at 40.
  if (headersize < 40 || headersize > block.size() || compression != 0) return out;
  // INT32_MIN is refused because its negation does not fit 32 bits.
  if (rawheight == INT32_MIN || width <= 0 || rawheight == 0) return out;
  const bool topdown = rawheight < 0;
  const int32_t height = topdown ? -rawheight : rawheight;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return out;
  if (static_cast<int64_t>(width) * height > limits::kMaxCommandPicturePixels) return out;
  const int64_t tablebytes = bits == 1 ? 8 : bits == 4 ? 64 : bits == 8 ? 1024 : 0;
  // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, so 8 words or 32
  // bytes.
  const int64_t bytew = (static_cast<int64_t>(width) * bits + 31) / 32 * 4;
  const int64_t start = static_cast<int64_t>(headersize) + tablebytes;
  // Header, table and all rows must lie within the block. Both the table loop and the row copies
  // below depend on this test for their bounds.
  if (start + bytew * height > static_cast<int64_t>(block.size())) return out;
  BITMAPINFO colours;
  for (int64_t i = 0; i < tablebytes / 4; ++i) {
    const uint8_t* q = p + headersize + i * 4;
    colours.bmiColors[i] = RGBQUAD{q[0], q[1], q[2], 0};
  }
  newdib(out, width, height, bits, &colours, static_cast<int32_t>(tablebytes / 4));
  if (!out.poi) return out;
  for (int32_t y = 0; y < height; ++y) {
    // Row 0 of the bitmap is the bottom one, which a top-down block stores last: with height 3, y
    // = 0 reads row 2.
    const int32_t from = topdown ? height - 1 - y : y;
    std::memcpy(DibRow(out, y), p + start + bytew * from, static_cast<size_t>(bytew));
  }
  return out;
}

}  // namespace vellumor
