// Image sample conversion. The rules are tried in a fixed order and the first that matches
// decides; every rule reads whole rows only as far as the buffer holds them.
#include "images/ImageSamples.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vellumor {

namespace {

// Sample k of a row of bpp-bit samples (1, 2, 4 or 8), most significant bits first.
inline uint32_t Sample(const uint8_t* row, int64_t k, int32_t bpp) {
  switch (bpp) {
    case 1:
      return (row[k >> 3] >> (7 - (k & 7))) & 1;
    case 2:
      return (row[k >> 2] >> (6 - 2 * (k & 3))) & 3;
    case 4:
      return (k & 1) ? row[k >> 1] & 15 : row[k >> 1] >> 4;
    default:
      return row[k];
  }
}

// Rows of `rowBytes` that lie wholly inside the buffer, at most `height`.
int64_t WholeRows(int64_t nbufl, int64_t rowBytes, int32_t height) {
  if (rowBytes <= 0) return 0;
  return std::min<int64_t>(height, nbufl / rowBytes);
}

// Three or four components of 1, 2 or 4 bits into a 24-bit picture, each sample times `scale`;
// four go through the CMYK converter.
void ColourSamples(const uint8_t* nbuf, int64_t nbufl, int32_t comps, int32_t bpp, int32_t scale, int32_t width,
                   int32_t height, dib& di, TCMYKTORGB cmyktorgb) {
  newdib(di, width, height, 24);
  if (!di.poi) return;
  const int64_t rowBytes = (static_cast<int64_t>(width) * bpp * comps + 7) / 8;
  const int64_t rows = WholeRows(nbufl, rowBytes, height);
  for (int64_t y = 0; y < rows; ++y) {
    const uint8_t* src = nbuf + y * rowBytes;
    uint8_t* dst = DibRow(di, static_cast<int32_t>(height - 1 - y));
    for (int64_t x = 0, k = 0; x < width; ++x, k += comps, dst += 3) {
      const auto v0 = static_cast<uint8_t>(Sample(src, k, bpp) * scale);
      const auto v1 = static_cast<uint8_t>(Sample(src, k + 1, bpp) * scale);
      const auto v2 = static_cast<uint8_t>(Sample(src, k + 2, bpp) * scale);
      if (comps == 4) {
        const auto v3 = static_cast<uint8_t>(Sample(src, k + 3, bpp) * scale);
        uint8_t r, g, b;
        cmyktorgb(v0, v1, v2, v3, r, g, b);
        dst[0] = b, dst[1] = g, dst[2] = r;
      } else {
        dst[0] = v2, dst[1] = v1, dst[2] = v0;
      }
    }
  }
}

}  // namespace

void InterPretPicData(uint8_t* nbuf, int64_t nbufl, int32_t FarbMode, int32_t bpp, int32_t width, int32_t height,
                      dib& di, bool readcolorspace, bool invertccitt, TCMYKTORGB cmyktorgb) {
  di = dib{};
  if (!nbuf || nbufl < 0) nbufl = 0;
  if (width <= 0 || height <= 0) return;
  if (!cmyktorgb) cmyktorgb = CmykToRgbPlain;

  // 16-bit samples: their high bytes, then the 8-bit rules.
  std::vector<uint8_t> highBytes;
  if (bpp == 16 && FarbMode > 0) {
    const int64_t samples = static_cast<int64_t>(width) * FarbMode;
    const int64_t rows = WholeRows(nbufl, samples * 2, height);
    highBytes.resize(static_cast<size_t>(rows * samples));
    for (int64_t i = 0; i < rows * samples; ++i) highBytes[i] = nbuf[2 * i];
    nbuf = highBytes.data();
    nbufl = static_cast<int64_t>(highBytes.size());
    bpp = 8;
  }

  const int64_t w = width;
  if (FarbMode == 4 && bpp == 2) return ColourSamples(nbuf, nbufl, 4, 2, 85, width, height, di, cmyktorgb);
  if (FarbMode == 3 && bpp == 2) return ColourSamples(nbuf, nbufl, 3, 2, 85, width, height, di, cmyktorgb);
  if (FarbMode == 4 && bpp == 1) return ColourSamples(nbuf, nbufl, 4, 1, 255, width, height, di, cmyktorgb);
  if (FarbMode == 3 && bpp == 1) return ColourSamples(nbuf, nbufl, 3, 1, 255, width, height, di, cmyktorgb);

  if (FarbMode == 4 && bpp == 8) {
    newdib(di, width, height, 24);
    if (!di.poi) return;
    // A row at a time: the colour-managed converter takes a row in one transform call.
    const int64_t rows = WholeRows(nbufl, w * 4, height);
    for (int64_t y = 0; y < rows; ++y) {
      uint8_t* dst = DibRow(di, static_cast<int32_t>(height - 1 - y));
      CmykRowToBgr(cmyktorgb, nbuf + y * w * 4, dst, static_cast<size_t>(w));
    }
    return;
  }

  if (nbufl == w * height * 3 || (FarbMode == 3 && bpp == 8)) {
    newdib(di, width, height, 24);
    if (!di.poi) return;
    const int64_t rows = WholeRows(nbufl, w * 3, height);
    for (int64_t y = 0; y < rows; ++y) {
      const uint8_t* src = nbuf + y * w * 3;
      uint8_t* dst = DibRow(di, static_cast<int32_t>(height - 1 - y));
      for (int64_t x = 0; x < w; ++x, src += 3, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
    }
    return;
  }

  if (bpp == 1) {
    newdib(di, width, height, 1);
    if (!di.poi) return;
    const int64_t rowBytes = (w + 7) / 8;
    const int64_t rows = WholeRows(nbufl, rowBytes, height);
    for (int64_t y = 0; y < rows; ++y) {
      uint8_t* src = nbuf + y * rowBytes;
      if (invertccitt)
        for (int64_t i = 0; i < rowBytes; ++i) src[i] = static_cast<uint8_t>(~src[i]);
      std::memcpy(DibRow(di, static_cast<int32_t>(height - 1 - y)), src, static_cast<size_t>(rowBytes));
    }
    return;
  }

  if (FarbMode == 1 && (bpp == 2 || bpp == 4)) {
    newdib(di, width, height, 8);
    if (!di.poi) return;
    const int32_t scale = readcolorspace ? 1 : bpp == 2 ? 85 : 17;
    const int64_t rowBytes = (w * bpp + 7) / 8;
    const int64_t rows = WholeRows(nbufl, rowBytes, height);
    for (int64_t y = 0; y < rows; ++y) {
      const uint8_t* src = nbuf + y * rowBytes;
      uint8_t* dst = DibRow(di, static_cast<int32_t>(height - 1 - y));
      for (int64_t x = 0; x < w; ++x) dst[x] = static_cast<uint8_t>(Sample(src, x, bpp) * scale);
    }
    return;
  }

  if ((FarbMode == 3 || FarbMode == 4) && bpp == 4)
    return ColourSamples(nbuf, nbufl, FarbMode, 4, 17, width, height, di, cmyktorgb);

  // Anything else (one component or an indexed picture at 8 bits, in practice): rows as they are.
  newdib(di, width, height, bpp);
  if (!di.poi) return;
  if (w * height > nbufl) return;
  const int64_t rowBytes = w * bpp / 8;
  const int64_t rows = WholeRows(nbufl, rowBytes, height);
  for (int64_t y = 0; y < rows; ++y)
    std::memcpy(DibRow(di, static_cast<int32_t>(height - 1 - y)), nbuf + y * rowBytes, static_cast<size_t>(rowBytes));
}

}  // namespace vellumor
