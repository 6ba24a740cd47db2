// TIFF files through libtiff, from and into memory: the first page is read, black-and-white
// pages at one bit, palette pages at their depth, everything else through libtiff's RGBA reader
// as 24 bits. Written are one
// bit as CCITT group 4, palette pictures with their colour map and true colour as RGB, both LZW.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/Limits.h"
#include "platform/pixtrel3/DibCodecs.h"

namespace vellumor::pixtrel3 {

namespace {

struct TiffMemory {
  std::span<const uint8_t> in;
  std::vector<uint8_t>* out = nullptr;
  uint64_t pos = 0;
};

tmsize_t TiffRead(thandle_t h, void* buf, tmsize_t size) {
  auto* m = static_cast<TiffMemory*>(h);
  const uint64_t have = m->out ? m->out->size() : m->in.size();
  if (m->pos >= have || size <= 0) return 0;
  const auto n = static_cast<size_t>(std::min<uint64_t>(have - m->pos, static_cast<uint64_t>(size)));
  std::memcpy(buf, (m->out ? m->out->data() : m->in.data()) + m->pos, n);
  m->pos += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t TiffWrite(thandle_t h, void* buf, tmsize_t size) {
  auto* m = static_cast<TiffMemory*>(h);
  if (!m->out || size < 0) return 0;
  const uint64_t end = m->pos + static_cast<uint64_t>(size);
  if (end > (uint64_t{1} << 32)) return 0;
  if (m->out->size() < end) m->out->resize(static_cast<size_t>(end));
  std::memcpy(m->out->data() + m->pos, buf, static_cast<size_t>(size));
  m->pos = end;
  return size;
}

toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TiffMemory*>(h);
  const uint64_t size = m->out ? m->out->size() : m->in.size();
  uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? size : 0;
  m->pos = base + off;
  return m->pos;
}

int TiffClose(thandle_t) { return 0; }

toff_t TiffSize(thandle_t h) {
  auto* m = static_cast<TiffMemory*>(h);
  return m->out ? m->out->size() : m->in.size();
}

int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// libtiff's warnings and errors would go to standard error for every odd file.
void TiffQuiet() {
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
}

}  // namespace

void ReadTiff(std::span<const uint8_t> data, dib& out) {
  out = dib{};
  TiffQuiet();
  TiffMemory m{data, nullptr, 0};
  TIFF* tif = TIFFClientOpen("memory", "rm", &m, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
  if (!tif) return;
  uint32_t w = 0, h = 0;
  uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  const bool sane = w > 0 && h > 0 && w <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) &&
                    h <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) &&
                    uint64_t{w} * h <= static_cast<uint64_t>(limits::kMaxSurfacePixels);
  if (!sane) {
    TIFFClose(tif);
    return;
  }
  const auto width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
  if (bps == 1 && spp == 1 && (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) &&
      !TIFFIsTiled(tif)) {
    newdib(out, width, height, 1);
    std::vector<uint8_t> line(static_cast<size_t>(std::max<tmsize_t>(TIFFScanlineSize(tif), 1)));
    const auto rowBytes = static_cast<size_t>((width + 7) / 8);
    bool ok = out.poi && line.size() >= rowBytes;
    for (int32_t y = 0; ok && y < height; ++y) {
      ok = TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y)) >= 0;
      if (ok) std::memcpy(DibRow(out, height - 1 - y), line.data(), rowBytes);
    }
    if (ok && photometric == PHOTOMETRIC_MINISWHITE) {
      SetDibColor(out, 0, 255, 255, 255);
      SetDibColor(out, 1, 0, 0, 0);
    }
    if (!ok) out = dib{};
    TIFFClose(tif);
    return;
  }
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if ((bps == 4 || bps == 8) && spp == 1 && photometric == PHOTOMETRIC_PALETTE && !TIFFIsTiled(tif) &&
      TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue) {
    // Palette pictures keep their depth and colours (16-bit map entries divided by 257, as ImageMagick reads them).
    newdib(out, width, height, bps);
    std::vector<uint8_t> line(static_cast<size_t>(std::max<tmsize_t>(TIFFScanlineSize(tif), 1)));
    const auto rowBytes = static_cast<size_t>((int64_t{width} * bps + 7) / 8);
    bool ok = out.poi && line.size() >= rowBytes;
    for (int32_t i = 0; ok && i < (1 << bps); ++i)
      SetDibColor(out, i, static_cast<uint8_t>(red[i] / 257), static_cast<uint8_t>(green[i] / 257),
                  static_cast<uint8_t>(blue[i] / 257));
    for (int32_t y = 0; ok && y < height; ++y) {
      ok = TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y)) >= 0;
      if (ok) std::memcpy(DibRow(out, height - 1 - y), line.data(), rowBytes);
    }
    if (!ok) out = dib{};
    TIFFClose(tif);
    return;
  }
  uint16_t planar = PLANARCONFIG_CONTIG, extra = 0, orientation = ORIENTATION_TOPLEFT;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  if (bps == 8 && spp == 3 && extra == 0 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG &&
      orientation == ORIENTATION_TOPLEFT && !TIFFIsTiled(tif)) {
    // Plain 8-bit RGB rows: read as they are, without the RGBA raster of the general path.
    newdib(out, width, height, 24);
    std::vector<uint8_t> line(static_cast<size_t>(std::max<tmsize_t>(TIFFScanlineSize(tif), 1)));
    bool ok = out.poi && line.size() >= static_cast<size_t>(width) * 3;
    for (int32_t y = 0; ok && y < height; ++y) {
      ok = TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y)) >= 0;
      uint8_t* row = DibRow(out, height - 1 - y);
      for (int32_t x = 0; ok && x < width; ++x) {
        row[3 * x] = line[3 * static_cast<size_t>(x) + 2];
        row[3 * x + 1] = line[3 * static_cast<size_t>(x) + 1];
        row[3 * x + 2] = line[3 * static_cast<size_t>(x)];
      }
    }
    if (!ok) out = dib{};
    TIFFClose(tif);
    return;
  }
  std::vector<uint32_t> raster;
  try {
    raster.resize(static_cast<size_t>(w) * h);
  } catch (const std::bad_alloc&) {
    TIFFClose(tif);
    return;
  }
  if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_BOTLEFT, 0)) {
    newdib(out, width, height, 24);
    for (int32_t y = 0; out.poi && y < height; ++y) {
      uint8_t* row = DibRow(out, y);
      const uint32_t* src = raster.data() + static_cast<size_t>(y) * w;
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = src[x];
        // Transparent parts on white, as the editor shows no alpha.
        const uint32_t a = TIFFGetA(p);
        auto blend = [a](uint32_t c) { return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255); };
        row[3 * x] = blend(TIFFGetB(p));
        row[3 * x + 1] = blend(TIFFGetG(p));
        row[3 * x + 2] = blend(TIFFGetR(p));
      }
    }
  }
  TIFFClose(tif);
  if (!out.poi) out = dib{};
}

bool WriteTiff(const dib& d, std::vector<uint8_t>& out) {
  TiffQuiet();
  std::vector<uint8_t> bytes;
  TiffMemory m{{}, &bytes, 0};
  TIFF* tif = TIFFClientOpen("memory", "w", &m, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
  if (!tif) return false;
  const int32_t width = DibWidth(d), height = DibHeight(d), bits = DibBitCount(d);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
  std::vector<uint8_t> line;
  bool ok = true;
  if (bits == 1 && PaletteIsGrey(d)) {
    // Group 4 knows black and white only: entry 0 decides which of the two 0 stands for.
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    const bool zeroIsBlack = d.pmi->bmiColors[0].rgbRed < 128;
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, zeroIsBlack ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
    line.resize(static_cast<size_t>((width + 7) / 8));
    for (int32_t y = 0; ok && y < height; ++y) {
      std::memcpy(line.data(), DibRow(d, height - 1 - y), line.size());
      ok = TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y)) >= 0;
    }
  } else if (bits <= 8) {
    const int32_t n = 1 << bits;
    std::vector<uint16_t> r(static_cast<size_t>(n)), g(static_cast<size_t>(n)), b(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      const RGBQUAD& q = d.pmi->bmiColors[i];
      r[static_cast<size_t>(i)] = static_cast<uint16_t>(q.rgbRed * 257);
      g[static_cast<size_t>(i)] = static_cast<uint16_t>(q.rgbGreen * 257);
      b[static_cast<size_t>(i)] = static_cast<uint16_t>(q.rgbBlue * 257);
    }
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    line.resize(static_cast<size_t>((int64_t{width} * bits + 7) / 8));
    for (int32_t y = 0; ok && y < height; ++y) {
      std::memcpy(line.data(), DibRow(d, height - 1 - y), line.size());
      ok = TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y)) >= 0;
    }
  } else {
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    line.resize(static_cast<size_t>(width) * 3);
    for (int32_t y = 0; ok && y < height; ++y) {
      const uint8_t* row = DibRow(d, height - 1 - y);
      for (int32_t x = 0; x < width; ++x) PixelRgb(d, row, x, line[3 * x], line[3 * x + 1], line[3 * x + 2]);
      ok = TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y)) >= 0;
    }
  }
  TIFFClose(tif);
  if (!ok || bytes.empty()) return false;
  out.insert(out.end(), bytes.begin(), bytes.end());
  return true;
}

}  // namespace vellumor::pixtrel3
