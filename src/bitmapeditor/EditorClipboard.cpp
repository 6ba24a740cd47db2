/*
 * Moves selections between a picture frame and memory blocks fit for the clipboard: a selection
 * becomes a cut-out picture with a 1-bit mask, and the mask is written to and read from a
 * device-independent bitmap block. Writer and reader share one fixed layout with the rows starting
 * at byte 52, so they must change together. A further step converts a second picture to the depth
 * and colour table of the first.
 */
#include "bitmapeditor/EditorClipboard.h"

#include <algorithm>
#include <cstring>

#include "bitmapeditor/PictureFrame.h"
#include "core/Limits.h"
#include "images/BitmapUtilities.h"
#include "images/Dithering.h"

namespace vellumor {

namespace {

int32_t TableEntries(const dib& d) {
  // More than 256 colours means a picture without a colour table, hence 0.
  const int64_t n = DibColorCount(d);
  return n <= 256 ? static_cast<int32_t>(n) : 0;
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe32(const uint8_t* p) {
  // Widening before the shift keeps a high top byte out of the sign bit of int.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

TClipboardCopy CopyFrameSelection(TPictureFrame& f) {
  TClipboardCopy out;
  const dib& di = f.di;
  if (!di.poi) return out;
  const int32_t w = DibWidth(di), h = DibHeight(di);
  if (!f.selaktiv) {
    // Without a selection the frame's rectangle is set to the whole picture and the mask stays
    // empty. Right and Bottom are inclusive, hence the - 1.
    f.selrect = {0, 0, w - 1, h - 1};
    out.picture = MakeDIBCopy(di);
    return out;
  }
  // A copy is clipped, so the frame keeps its own rectangle: Left -5 and Right 20 give columns
  // 0..20, 21 wide.
  TPixelRect r = f.selrect;
  r.Left = std::max(r.Left, 0), r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, w - 1), r.Bottom = std::min(r.Bottom, h - 1);
  const int32_t cw = r.Right - r.Left + 1, ch = r.Bottom - r.Top + 1;
  if (cw < 1 || ch < 1) return out;
  newdib(out.picture, cw, ch, DibBitCount(di), di.pmi, TableEntries(di));
  newdib(out.mask, cw, ch, 1);
  if (!out.picture.poi || !out.mask.poi) {
    // Both are released together, so the caller does not receive a picture without its mask.
    FreeDib(out.picture), FreeDib(out.mask);
    return out;
  }
  // Pixels outside the mask show the background colour, not whatever the block held.
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x) {
      const bool in = getpixel(f.seldib, x + r.Left, y + r.Top) != 0;
      setpixel(out.picture, x, y, in ? getpixel(di, x + r.Left, y + r.Top) : f.col2);
      if (in) setpixel(out.mask, x, y, 1);
    }
  return out;
}

std::vector<uint8_t> MaskToClipboardBlock(const dib& mask) {
  // This single byte stands for no mask; MaskFromClipboardBlock turns it down as shorter than 52
  // bytes.
  if (!mask.poi || !mask.pmi) return {7};
  const int64_t image = mask.bytew * DibHeight(mask);
  std::vector<uint8_t> block(static_cast<size_t>(52 + image), 0);
  uint8_t* p = block.data();
  PutLe32(p, 40);
  PutLe32(p + 4, static_cast<uint32_t>(DibWidth(mask)));
  PutLe32(p + 8, static_cast<uint32_t>(DibHeight(mask)));
  p[12] = 1;
  p[14] = 1;
  PutLe32(p + 20, static_cast<uint32_t>(image));
  PutLe32(p + 32, 2);
  for (int i = 0; i < 2; ++i) {
    const RGBQUAD& q = mask.pmi->bmiColors[i];
    p[40 + 4 * i] = q.rgbBlue, p[41 + 4 * i] = q.rgbGreen, p[42 + 4 * i] = q.rgbRed;
  }
  std::memcpy(p + 52, mask.poi, static_cast<size_t>(image));
  return block;
}

dib MaskFromClipboardBlock(std::span<const uint8_t> block, int32_t width, int32_t height) {
  dib mask;
  if (block.size() < 52 || static_cast<int64_t>(block.size()) > limits::kMaxClipboardBlockBytes) return mask;
  const uint8_t* p = block.data();
  const auto w = static_cast<int32_t>(GetLe32(p + 4));
  const auto rawh = static_cast<int32_t>(GetLe32(p + 8));
  const uint16_t bits = static_cast<uint16_t>(p[14] | p[15] << 8);
  // INT32_MIN is refused because negating it below would overflow.
  if (GetLe32(p) != 40 || bits != 1 || GetLe32(p + 16) != 0 || rawh == INT32_MIN) return mask;
  const bool topdown = rawh < 0;
  const int32_t h = topdown ? -rawh : rawh;
  // A mask of another picture selects nothing of this one.
  if (w != width || h != height || w <= 0 || h <= 0) return mask;
  // Rows are padded to four bytes: width 32 takes 4 bytes, width 33 takes 8.
  const int64_t bytew = (int64_t{w} + 31) / 32 * 4;
  if (52 + bytew * h > static_cast<int64_t>(block.size())) return mask;
  newdib(mask, w, h, 1);
  if (!mask.poi) return mask;
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(DibRow(mask, y), p + 52 + bytew * (topdown ? h - 1 - y : y), static_cast<size_t>(bytew));
  return mask;
}

void MakeCompatibleDib(const dib& di, dib& di2) {
  if (!di.poi || !di2.poi) return;
  const int32_t b1 = DibBitCount(di), b2 = DibBitCount(di2);
  // Two palette pictures are still converted, since their tables may differ.
  if (b1 > 8 && b2 > 8) return;
  const int32_t w = DibWidth(di2), h = DibHeight(di2);
  dib n;
  newdib(n, w, h, b1, di.pmi, TableEntries(di));
  if (!n.poi) return;
  const int32_t count = TableEntries(n);
  auto nearest = [&](int32_t r, int32_t g, int32_t b) {
    return static_cast<uint32_t>(NearestPaletteIndex(n.pal.rgb0, count, r, g, b));
  };
  {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t v = getpixel(di2, x, y);
        int32_t r = 0, g = 0, b = 0;
        if (b2 <= 8) {
          const PALETTEENTRY& e = di2.pal.rgb0[v & 255];
          r = e.peRed, g = e.peGreen, b = e.peBlue;
        } else {
          r = static_cast<int32_t>(v & 255), g = static_cast<int32_t>(v >> 8 & 255), b = static_cast<int32_t>(v >> 16 & 255);
        }
        setpixel(n, x, y,
                 b1 <= 8 ? nearest(r, g, b)
                         : static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16);
      }
  }
  // The old pixels are released only now, so a failed allocation above leaves di2 as it was.
  FreeDib(di2);
  di2 = std::move(n);
}

}  // namespace vellumor
