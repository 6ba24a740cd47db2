// Colour-depth promotion. The 1-bit paths go through getpixel and setpixel; the others read and
// write the rows directly (both bitmaps are bottom-up, so memory rows correspond one to one).
#include "images/DepthPromotion.h"

#include "core/Random.h"

namespace vellumor {

namespace {

// Raises a bitmap's depth by building a second bitmap and putting it in place of the first.
// DepthUpTo lets Supported rule on the pair of depths, creates the new bitmap, fills it in the
// branch for that pair and releases the source only at the end, so an early return leaves the
// caller's bitmap as it was. Filler, ColourValue and PutBgr supply those branches with spare
// palette entries and the two forms of a 24-bit colour.
bool Supported(int32_t target, int32_t source) {
  if (target == 4) return source == 1;
  if (target == 8) return source == 4 || source == 1;
  if (target == 24) return source == 1 || source == 4 || source == 8 || source == 16 || source == 32;
  return false;
}

// Entries no pixel uses: any valid colour will do.
void Filler(dib& n, int32_t from, int32_t to) {
  for (int32_t i = from; i <= to; ++i)
    SetDibColor(n, i, static_cast<uint8_t>(RandomBelow(64) * 4), static_cast<uint8_t>(RandomBelow(64) * 4),
                static_cast<uint8_t>(RandomBelow(64) * 4));
}

// The form setpixel takes for a 24-bit pixel, red in the low byte: red 1, green 2, blue 3 give
// 0x030201. PutBgr writes the opposite order, as the rows hold it in memory.
uint32_t ColourValue(const PALETTEENTRY& e) { return e.peRed | e.peGreen << 8 | e.peBlue << 16; }

void PutBgr(uint8_t* p, const PALETTEENTRY& e) { p[0] = e.peBlue, p[1] = e.peGreen, p[2] = e.peRed; }

}  // namespace

void DepthUpTo(dib& di, int32_t nbpp) {
  if (!di.poi) return;
  const int32_t w = DibWidth(di), h = DibHeight(di), s = DibBitCount(di);
  if (s == 24 || !Supported(nbpp, s)) return;
  dib n;
  newdib(n, w, h, nbpp);
  if (!n.poi) return;
  const PALETTEENTRY* pal = di.pal.rgb0;

  if (nbpp == 4) {  // from 1 bit: the indexes stay, entries 0 and 1 keep their colours
    SetDibColor(n, 0, pal[0].peRed, pal[0].peGreen, pal[0].peBlue);
    SetDibColor(n, 1, pal[1].peRed, pal[1].peGreen, pal[1].peBlue);
    Filler(n, 2, 15);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) setpixel(n, x, y, getpixel(di, x, y));
  } else if (nbpp == 8 && s == 4) {
    for (int32_t i = 0; i < 16; ++i) SetDibColor(n, i, pal[i].peRed, pal[i].peGreen, pal[i].peBlue);
    Filler(n, 16, 255);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = DibRow(di, y);
      uint8_t* dst = DibRow(n, y);
      // Two pixels share a byte, the left one in the high half: x = 4 reads src[2] >> 4, x = 5
      // reads src[2] & 15.
      for (int32_t x = 0; x < w; ++x) dst[x] = (x & 1) ? src[x >> 1] & 15 : src[x >> 1] >> 4;
    }
  } else if (nbpp == 8) {  // from 1 bit: 0 to index 0, 1 to index 255, in the source's colours
    SetDibColor(n, 0, pal[0].peRed, pal[0].peGreen, pal[0].peBlue);
    SetDibColor(n, 255, pal[1].peRed, pal[1].peGreen, pal[1].peBlue);
    // Both bounds are inclusive, so this range must stop short of 0 and 255 or it would overwrite
    // the two colours just set.
    Filler(n, 1, 254);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) setpixel(n, x, y, getpixel(di, x, y) ? 255 : 0);
  } else if (s == 1) {
    const uint32_t colour0 = ColourValue(pal[0]), colour1 = ColourValue(pal[1]);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) setpixel(n, x, y, getpixel(di, x, y) ? colour1 : colour0);
  } else {
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = DibRow(di, y);
      uint8_t* dst = DibRow(n, y);
      for (int32_t x = 0; x < w; ++x, dst += 3) {
        switch (s) {
          case 4:
            PutBgr(dst, pal[(x & 1) ? src[x >> 1] & 15 : src[x >> 1] >> 4]);
            break;
          case 8:
            PutBgr(dst, pal[src[x]]);
            break;
          case 16: {
            // Low byte first, five bits a channel with blue lowest: bytes 00 7C make 0x7C00, which
            // gives red 31 * 8 = 248 and no green or blue.
            const uint32_t v = src[2 * x] | src[2 * x + 1] << 8;
            dst[0] = static_cast<uint8_t>((v & 31) * 8);
            dst[1] = static_cast<uint8_t>(((v >> 5) & 31) * 8);
            dst[2] = static_cast<uint8_t>(((v >> 10) & 31) * 8);
            break;
          }
          default: {  // 32
            // The fourth byte of the pixel is dropped.
            const uint8_t* p = src + 4 * static_cast<int64_t>(x);
            dst[0] = p[0], dst[1] = p[1], dst[2] = p[2];
            break;
          }
        }
      }
    }
  }
  // The source goes last because pal and the row pointers refer to it throughout the loops above.
  FreeDib(di);
  di = n;
}

}  // namespace vellumor
