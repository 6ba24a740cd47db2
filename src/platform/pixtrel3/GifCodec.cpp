// GIF files through giflib, from and into memory. The first image of a file is read as an 8-bit
// palette picture on the logical screen's size (its own colour map before the global one);
// pictures of up to 8 bits are written with their palette.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "core/Limits.h"
#include "platform/pixtrel3/DibCodecs.h"

namespace vellumor::pixtrel3 {

namespace {

struct GifInput {
  std::span<const uint8_t> data;
  size_t pos = 0;
};

int GifRead(GifFileType* gif, GifByteType* buf, int size) {
  auto* in = static_cast<GifInput*>(gif->UserData);
  if (size <= 0) return 0;
  const size_t n = std::min(static_cast<size_t>(size), in->data.size() - in->pos);
  std::memcpy(buf, in->data.data() + in->pos, n);
  in->pos += n;
  return static_cast<int>(n);
}

int GifWrite(GifFileType* gif, const GifByteType* buf, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  if (size > 0) out->insert(out->end(), buf, buf + size);
  return size;
}

}  // namespace

void ReadGif(std::span<const uint8_t> data, dib& out) {
  out = dib{};
  GifInput in{data, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&in, GifRead, &error);
  if (!gif) return;
  // The sizes announced are checked before giflib allocates the rasters they ask for.
  const int64_t screen = int64_t{gif->SWidth} * gif->SHeight;
  if (gif->SWidth <= 0 || gif->SHeight <= 0 || screen > limits::kMaxSurfacePixels ||
      screen > static_cast<int64_t>(data.size()) * 4096) {
    DGifCloseFile(gif, &error);
    return;
  }
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    DGifCloseFile(gif, &error);
    return;
  }
  const SavedImage& image = gif->SavedImages[0];
  const GifImageDesc& desc = image.ImageDesc;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map || !image.RasterBits || desc.Width <= 0 || desc.Height <= 0) {
    DGifCloseFile(gif, &error);
    return;
  }
  const int32_t w = gif->SWidth, h = gif->SHeight;
  newdib(out, w, h, 8);
  if (out.poi) {
    for (int32_t i = 0; i < 256; ++i) {
      const GifColorType c = map->Colors[std::min(i, map->ColorCount - 1)];
      SetDibColor(out, i, c.Red, c.Green, c.Blue);
    }
    // Outside the first image: the screen's background colour.
    const auto background = static_cast<uint8_t>(gif->SBackGroundColor);
    for (int32_t y = 0; y < h; ++y) std::memset(DibRow(out, y), background, static_cast<size_t>(w));
    // DGifSlurp has put interlaced rows in order already.
    for (int32_t k = 0; k < desc.Height; ++k) {
      const int32_t y = desc.Top + k;
      if (y < 0 || y >= h) continue;
      const GifByteType* src = image.RasterBits + static_cast<size_t>(k) * static_cast<size_t>(desc.Width);
      uint8_t* row = DibRow(out, h - 1 - y);
      for (int32_t x = 0; x < desc.Width; ++x) {
        const int32_t px = desc.Left + x;
        if (px >= 0 && px < w) row[px] = src[x];
      }
    }
  }
  DGifCloseFile(gif, &error);
  if (!out.poi) out = dib{};
}

bool WriteGif(const dib& d, std::vector<uint8_t>& out) {
  const int32_t bits = DibBitCount(d), w = DibWidth(d), h = DibHeight(d);
  // GIF holds at most 256 colours: true-colour pictures are refused.
  if (!d.poi || bits > 8 || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
  const int colours = 1 << bits;
  std::vector<GifColorType> table(static_cast<size_t>(std::max(colours, 2)));
  for (int i = 0; i < colours; ++i) {
    const RGBQUAD& q = d.pmi->bmiColors[i];
    table[static_cast<size_t>(i)] = {q.rgbRed, q.rgbGreen, q.rgbBlue};
  }
  std::vector<uint8_t> bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, GifWrite, &error);
  if (!gif) return false;
  ColorMapObject* map = GifMakeMapObject(std::max(colours, 2), table.data());
  bool ok = map && EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (int32_t y = 0; ok && y < h; ++y) {
    const uint8_t* row = DibRow(d, h - 1 - y);
    for (int32_t x = 0; x < w; ++x)
      line[static_cast<size_t>(x)] = bits == 8   ? row[x]
                                     : bits == 4 ? static_cast<uint8_t>((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4)
                                                 : static_cast<uint8_t>(row[x >> 3] >> (7 - (x & 7)) & 1);
    ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
  }
  if (map) GifFreeMapObject(map);
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  if (!ok) return false;
  out.insert(out.end(), bytes.begin(), bytes.end());
  return true;
}

}  // namespace vellumor::pixtrel3
