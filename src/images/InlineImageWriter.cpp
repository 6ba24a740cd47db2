// Inline image writer. The group 4 coder is fed whole picture lines from the top; the deflated
// data are made at zlib's default level.
#include "images/InlineImageWriter.h"

#include <zlib.h>

#include <cstdio>
#include <new>
#include <string>

#include "images/DepthPromotion.h"
#include "platform/codecs/CcittG4Encoder.h"

namespace vellumor {

namespace {

void Append(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// Room for zlib's worst case is needed up front; compress2 writes the real length back into size,
// and the second resize cuts the tail off.
bool Deflate(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  out.resize(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    return false;
  out.resize(size);
  return true;
}

}  // namespace

bool EncodeInlineImage(const dib& picture, bool imask, std::vector<uint8_t>& out) {
  if (!picture.poi || !picture.pmi) return false;
  const int32_t w = DibWidth(picture), h = DibHeight(picture), bits = DibBitCount(picture);
  if (w <= 0 || h <= 0) return false;
  const std::string size = "BI /W " + std::to_string(w) + " /H " + std::to_string(h);
  try {
    // The text is assembled in a local and moved to out only after the last append, so a false
    // return or a caught bad_alloc leaves the caller's bytes as they were.
    std::vector<uint8_t> text;
    if (bits == 1) {
      // Entry 0 light: a set bit is a black pixel; entry 0 black: a set bit is white.
      const bool setIsBlack = picture.pal.rgb0[0].peRed != 0;
      CcittG4Encoder coder;
      coder.g4j_initialize(w, h);
      // The last DIB row is the top picture line, so y counts down here and in the loops of the
      // other depths.
      for (int32_t y = h - 1; y >= 0; --y) coder.g4j_encode_row(DibRow(picture, y), setIsBlack);
      coder.g4j_encode_EOFB();
      // No /BlackIs1 is written, so its default holds and black pixels decode to 0 samples: black
      // in /G, and the painted pixels under /IM true.
      Append(text, size + (imask ? " /IM true" : " /CS /G") + " /BPC 1 /F /CCF /DP<</K -1 /Columns " +
                       std::to_string(w) + " /Rows " + std::to_string(h) + ">> ID ");
      text.insert(text.end(), coder.data().begin(), coder.data().end());
    } else if (bits == 4 || bits == 8) {
      // Rows of 8-bit samples need no padding in a PDF image, so w * h bytes hold them all. In
      // 4-bit rows the even pixel is the high nibble: byte 0x3A gives 3, then 10.
      std::vector<uint8_t> indexes(static_cast<size_t>(w) * static_cast<size_t>(h));
      size_t at = 0;
      for (int32_t y = h - 1; y >= 0; --y) {
        const uint8_t* row = DibRow(picture, y);
        for (int32_t x = 0; x < w; ++x)
          indexes[at++] = bits == 8 ? row[x] : static_cast<uint8_t>((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4);
      }
      std::vector<uint8_t> data;
      if (!Deflate(indexes, data)) return false;
      std::string palette;
      palette.reserve(256 * 6);
      char hex[8];
      // The whole palette is written even for 4-bit pictures, to match the highest index, 255,
      // declared in the colour space below.
      for (const PALETTEENTRY& e : picture.pal.rgb0) {
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", e.peRed, e.peGreen, e.peBlue);
        palette += hex;
      }
      Append(text, size + " /CS [/I /RGB 255 <" + palette + ">] /BPC 8 /F [/Fl]ID ");
      text.insert(text.end(), data.begin(), data.end());
    } else {
      // The copy shares the pixels until DepthUpTo gives it its own: the picture stays as it was.
      dib copy = picture;
      DepthUpTo(copy, 24);
      if (!copy.poi || DibBitCount(copy) != 24) return false;
      std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
      size_t at = 0;
      for (int32_t y = h - 1; y >= 0; --y) {
        const uint8_t* px = DibRow(copy, y);
        for (int32_t x = 0; x < w; ++x, px += 3) {
          // DIB pixels lie blue, green, red; the PDF samples go out red first.
          rgb[at++] = px[2];
          rgb[at++] = px[1];
          rgb[at++] = px[0];
        }
      }
      std::vector<uint8_t> data;
      if (!Deflate(rgb, data)) return false;
      Append(text, size + " /CS /RGB /BPC 8 /F [/Fl]ID ");
      text.insert(text.end(), data.begin(), data.end());
    }
    Append(text, " EI ");
    out = std::move(text);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool SpliceInlineImage(std::vector<uint8_t>& content, int32_t contentlen, int32_t streampos, int32_t streamend,
                       const std::vector<uint8_t>& image) {
  if (contentlen < 0 || static_cast<size_t>(contentlen) > content.size()) return false;
  if (streampos < 0 || streamend < streampos || streamend >= contentlen) return false;
  std::vector<uint8_t> next;
  // Both ends of the range are replaced: with contentlen 100 and positions 10 to 29, 20 bytes go
  // and 80 stay, 0 to 9 before the image and 30 to 99 after it.
  next.reserve(static_cast<size_t>(contentlen - (streamend - streampos + 1)) + image.size());
  next.insert(next.end(), content.begin(), content.begin() + streampos);
  next.insert(next.end(), image.begin(), image.end());
  next.insert(next.end(), content.begin() + streamend + 1, content.begin() + contentlen);
  content = std::move(next);
  return true;
}

}  // namespace vellumor
