// Targa and PC Paintbrush files, two simple run-length formats without a well-kept library.
// Every size read from a file is checked before use: the picture must fit the decoded-picture
// cap and the data there is, counting the most a run can give per byte, and a run never writes
// past the rows. Targa: colour-mapped, true-colour and grey pictures, plain or run-length, either
// row order. Paintbrush: one-bit, sixteen-colour planar, 256-colour and 24-bit pictures.
#include <algorithm>
#include <cstring>

#include "core/Limits.h"
#include "platform/pixtrel3/DibCodecs.h"

namespace vellumor::pixtrel3 {

namespace {

uint32_t Le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }

void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v & 255));
  out.push_back(static_cast<uint8_t>(v >> 8 & 255));
}

// The palette index of pixel x on a memory row of a 1-, 4- or 8-bit picture.
uint8_t IndexAt(const uint8_t* row, int32_t bits, int32_t x) {
  if (bits == 8) return row[x];
  if (bits == 4) return static_cast<uint8_t>((x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4);
  return static_cast<uint8_t>(row[x >> 3] >> (7 - (x & 7)) & 1);
}

bool Fits(int64_t w, int64_t h, int64_t dataBytes, int64_t pixelsPerByte) {
  return w > 0 && h > 0 && w * h <= limits::kMaxSurfacePixels && w * h <= dataBytes * pixelsPerByte;
}

}  // namespace

// ---- Targa

void ReadTga(std::span<const uint8_t> data, dib& out) {
  out = dib{};
  if (data.size() < 18) return;
  const uint8_t* p = data.data();
  const uint32_t idLength = p[0], mapType = p[1], type = p[2];
  const uint32_t mapStart = Le16(p + 3), mapLength = Le16(p + 5), mapDepth = p[7];
  const auto w = static_cast<int32_t>(Le16(p + 12)), h = static_cast<int32_t>(Le16(p + 14));
  const uint32_t depth = p[16], descriptor = p[17];
  const bool rle = type >= 9;
  const uint32_t kind = rle ? type - 8 : type;  // 1 mapped, 2 true colour, 3 grey
  if (kind < 1 || kind > 3 || mapType > 1) return;
  if (kind == 1 && (mapType != 1 || depth != 8 || mapStart + mapLength > 256 || mapLength == 0)) return;
  if (kind == 2 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return;
  if (kind == 3 && depth != 8) return;
  size_t pos = 18 + idLength;
  const uint32_t mapBytesPer = (mapDepth + 7) / 8;
  if (mapType == 1 && (mapBytesPer < 2 || mapBytesPer > 4)) return;
  const size_t mapBytes = mapType == 1 ? static_cast<size_t>(mapLength) * mapBytesPer : 0;
  if (pos + mapBytes > data.size()) return;
  const uint8_t* map = p + pos;
  pos += mapBytes;
  const uint32_t bpp = (depth + 7) / 8;
  // A raw picture needs all its bytes; a run-length packet gives at most 128 pixels from bpp + 1.
  if (!Fits(w, h, static_cast<int64_t>(data.size() - pos), rle ? 128 : 1) ||
      (!rle && int64_t{w} * h * bpp > static_cast<int64_t>(data.size() - pos)))
    return;
  const bool palette = kind != 2;
  newdib(out, w, h, palette ? 8 : 24);
  if (!out.poi) return;
  if (kind == 3)
    for (int i = 0; i < 256; ++i) SetDibColor(out, i, static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
  auto colour = [](const uint8_t* q, uint32_t bytes, uint8_t& r, uint8_t& g, uint8_t& b) {
    if (bytes == 2) {
      const uint32_t v = Le16(q);
      r = static_cast<uint8_t>((v >> 10 & 31) * 255 / 31), g = static_cast<uint8_t>((v >> 5 & 31) * 255 / 31),
      b = static_cast<uint8_t>((v & 31) * 255 / 31);
    } else {
      b = q[0], g = q[1], r = q[2];
    }
  };
  if (kind == 1)
    for (uint32_t i = 0; i < mapLength; ++i) {
      uint8_t r = 0, g = 0, b = 0;
      colour(map + static_cast<size_t>(i) * mapBytesPer, mapBytesPer, r, g, b);
      SetDibColor(out, static_cast<int32_t>(mapStart + i), r, g, b);
    }
  const bool topDown = descriptor & 0x20, rightToLeft = descriptor & 0x10;
  const int64_t total = int64_t{w} * h;
  int64_t done = 0;
  auto put = [&](const uint8_t* q) {
    const int32_t fileRow = static_cast<int32_t>(done / w), fileCol = static_cast<int32_t>(done % w);
    const int32_t y = topDown ? h - 1 - fileRow : fileRow;  // memory rows are bottom-up
    const int32_t x = rightToLeft ? w - 1 - fileCol : fileCol;
    uint8_t* row = DibRow(out, y);
    if (palette) {
      row[x] = q[0];
    } else {
      colour(q, bpp == 2 ? 2 : 3, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    ++done;
  };
  while (done < total) {
    if (!rle) {
      put(p + pos);
      pos += bpp;
      continue;
    }
    if (pos >= data.size()) break;
    const uint8_t head = p[pos++];
    const int32_t count = (head & 0x7F) + 1;
    if (head & 0x80) {
      if (pos + bpp > data.size()) break;
      for (int32_t k = 0; k < count && done < total; ++k) put(p + pos);
      pos += bpp;
    } else {
      if (pos + static_cast<size_t>(count) * bpp > data.size()) break;
      for (int32_t k = 0; k < count && done < total; ++k) put(p + pos + static_cast<size_t>(k) * bpp);
      pos += static_cast<size_t>(count) * bpp;
    }
  }
  if (done < total) out = dib{};
}

bool WriteTga(const dib& d, std::vector<uint8_t>& out) {
  const int32_t bits = DibBitCount(d), w = DibWidth(d), h = DibHeight(d);
  if (!d.poi || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
  const bool palette = bits <= 8;
  const uint32_t entries = palette ? 1u << bits : 0;
  std::vector<uint8_t> file{0, static_cast<uint8_t>(palette ? 1 : 0), static_cast<uint8_t>(palette ? 9 : 10)};
  PutLe16(file, 0);
  PutLe16(file, entries);
  file.push_back(palette ? 24 : 0);
  PutLe16(file, 0);
  PutLe16(file, 0);
  PutLe16(file, static_cast<uint32_t>(w));
  PutLe16(file, static_cast<uint32_t>(h));
  file.push_back(palette ? 8 : 24);
  file.push_back(0);  // bottom-up rows, as in memory
  for (uint32_t i = 0; i < entries; ++i) {
    const RGBQUAD& q = d.pmi->bmiColors[i];
    file.insert(file.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed});
  }
  const uint32_t bpp = palette ? 1 : 3;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * bpp);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = DibRow(d, y);
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = pixels.data() + static_cast<size_t>(x) * bpp;
      if (palette) q[0] = IndexAt(row, bits, x);
      else PixelRgb(d, row, x, q[2], q[1], q[0]);
    }
    // Packets stay within a row: runs of equal pixels, the rest as raw packets.
    int32_t x = 0;
    while (x < w) {
      int32_t run = 1;
      auto same = [&](int32_t a, int32_t b) { return std::memcmp(&pixels[a * bpp], &pixels[b * bpp], bpp) == 0; };
      while (x + run < w && run < 128 && same(x, x + run)) ++run;
      if (run >= 2) {
        file.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        file.insert(file.end(), &pixels[x * bpp], &pixels[x * bpp] + bpp);
        x += run;
        continue;
      }
      int32_t n = 1;
      while (x + n < w && n < 128 && !(x + n + 1 < w && same(x + n, x + n + 1))) ++n;
      file.push_back(static_cast<uint8_t>(n - 1));
      file.insert(file.end(), &pixels[x * bpp], &pixels[x * bpp] + static_cast<size_t>(n) * bpp);
      x += n;
    }
  }
  out.insert(out.end(), file.begin(), file.end());
  return true;
}

// ---- PC Paintbrush

void ReadPcx(std::span<const uint8_t> data, dib& out) {
  out = dib{};
  if (data.size() < 128) return;
  const uint8_t* p = data.data();
  if (p[0] != 10 || p[2] != 1) return;
  const uint32_t bpp = p[3], planes = p[65], bytesPerLine = Le16(p + 66);
  const int64_t w = int64_t{Le16(p + 8)} - Le16(p + 4) + 1, h = int64_t{Le16(p + 10)} - Le16(p + 6) + 1;
  int32_t bits = 0;
  if (bpp == 1 && planes == 1) bits = 1;
  else if (bpp == 1 && planes == 4) bits = 4;
  else if (bpp == 8 && planes == 1) bits = 8;
  else if (bpp == 8 && planes == 3) bits = 24;
  if (bits == 0 || bytesPerLine == 0 || bytesPerLine < (w * bpp + 7) / 8) return;
  // One two-byte run gives at most 63 bytes of a line.
  const int64_t lineBytes = int64_t{bytesPerLine} * planes;
  if (!Fits(w, h, static_cast<int64_t>(data.size()) * 32, 1) || lineBytes * h > static_cast<int64_t>(data.size()) * 32) return;
  newdib(out, static_cast<int32_t>(w), static_cast<int32_t>(h), bits);
  if (!out.poi) return;
  if (bits == 1 || bits == 4) {
    for (int i = 0; i < (1 << bits); ++i) SetDibColor(out, i, p[16 + 3 * i], p[17 + 3 * i], p[18 + 3 * i]);
    // The header's colours of a one-bit file are often unset: black and white then.
    if (bits == 1 && std::memcmp(p + 16, p + 19, 3) == 0) {
      SetDibColor(out, 0, 0, 0, 0);
      SetDibColor(out, 1, 255, 255, 255);
    }
  }
  if (bits == 8) {
    if (data.size() < 128 + 769 || p[data.size() - 769] != 12) {
      out = dib{};
      return;
    }
    const uint8_t* pal = p + data.size() - 768;
    for (int i = 0; i < 256; ++i) SetDibColor(out, i, pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]);
  }
  std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
  size_t pos = 128;
  for (int64_t y = 0; y < h; ++y) {
    size_t filled = 0;
    while (filled < line.size()) {
      if (pos >= data.size()) {
        out = dib{};
        return;
      }
      uint8_t b = p[pos++];
      size_t count = 1;
      if ((b & 0xC0) == 0xC0) {
        count = b & 0x3F;
        if (pos >= data.size()) {
          out = dib{};
          return;
        }
        b = p[pos++];
      }
      count = std::min(count, line.size() - filled);
      std::memset(line.data() + filled, b, count);
      filled += count;
    }
    uint8_t* row = DibRow(out, static_cast<int32_t>(h - 1 - y));
    if (bits == 1 || bits == 8) {
      std::memcpy(row, line.data(), static_cast<size_t>((w * bits + 7) / 8));
    } else if (bits == 4) {
      for (int64_t x = 0; x < w; ++x) {
        uint8_t v = 0;
        for (uint32_t k = 0; k < 4; ++k) v |= static_cast<uint8_t>((line[k * bytesPerLine + (x >> 3)] >> (7 - (x & 7)) & 1) << k);
        row[x >> 1] = static_cast<uint8_t>((x & 1) ? (row[x >> 1] & 0xF0) | v : (row[x >> 1] & 0x0F) | v << 4);
      }
    } else {
      for (int64_t x = 0; x < w; ++x) {
        row[3 * x + 2] = line[static_cast<size_t>(x)];
        row[3 * x + 1] = line[bytesPerLine + static_cast<size_t>(x)];
        row[3 * x] = line[2 * bytesPerLine + static_cast<size_t>(x)];
      }
    }
  }
}

bool WritePcx(const dib& d, std::vector<uint8_t>& out) {
  const int32_t bits = DibBitCount(d), w = DibWidth(d), h = DibHeight(d);
  if (!d.poi || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
  const bool truecolour = bits > 8;
  const uint32_t bpp = bits == 1 || bits == 4 ? 1 : 8, planes = bits == 4 ? 4 : truecolour ? 3 : 1;
  const uint32_t bytesPerLine = ((static_cast<uint32_t>(w) * bpp + 15) / 16) * 2;  // even
  std::vector<uint8_t> file(128, 0);
  file[0] = 10, file[1] = 5, file[2] = 1, file[3] = static_cast<uint8_t>(bpp);
  auto put16 = [&](size_t at, uint32_t v) { file[at] = static_cast<uint8_t>(v & 255), file[at + 1] = static_cast<uint8_t>(v >> 8); };
  put16(8, static_cast<uint32_t>(w - 1));
  put16(10, static_cast<uint32_t>(h - 1));
  put16(12, 72);
  put16(14, 72);
  if (bits <= 4)
    for (int i = 0; i < (1 << bits); ++i) {
      const RGBQUAD& q = d.pmi->bmiColors[i];
      file[16 + 3 * i] = q.rgbRed, file[17 + 3 * i] = q.rgbGreen, file[18 + 3 * i] = q.rgbBlue;
    }
  file[65] = static_cast<uint8_t>(planes);
  put16(66, bytesPerLine);
  put16(68, 1);
  std::vector<uint8_t> line(static_cast<size_t>(bytesPerLine) * planes);
  for (int32_t y = h - 1; y >= 0; --y) {
    std::fill(line.begin(), line.end(), 0);
    const uint8_t* row = DibRow(d, y);
    for (int32_t x = 0; x < w; ++x) {
      if (bits == 1) {
        line[static_cast<size_t>(x >> 3)] |= static_cast<uint8_t>(IndexAt(row, 1, x) << (7 - (x & 7)));
      } else if (bits == 4) {
        const uint8_t v = IndexAt(row, 4, x);
        for (uint32_t k = 0; k < 4; ++k)
          line[k * bytesPerLine + static_cast<size_t>(x >> 3)] |= static_cast<uint8_t>((v >> k & 1) << (7 - (x & 7)));
      } else if (bits == 8) {
        line[static_cast<size_t>(x)] = row[x];
      } else {
        PixelRgb(d, row, x, line[static_cast<size_t>(x)], line[bytesPerLine + static_cast<size_t>(x)],
                 line[2 * bytesPerLine + static_cast<size_t>(x)]);
      }
    }
    // Runs stay within one plane's line, as readers expect.
    for (uint32_t k = 0; k < planes; ++k) {
      const uint8_t* q = line.data() + static_cast<size_t>(k) * bytesPerLine;
      for (uint32_t i = 0; i < bytesPerLine;) {
        uint32_t run = 1;
        while (i + run < bytesPerLine && run < 63 && q[i + run] == q[i]) ++run;
        if (run > 1 || (q[i] & 0xC0) == 0xC0) file.push_back(static_cast<uint8_t>(0xC0 | run));
        file.push_back(q[i]);
        i += run;
      }
    }
  }
  if (bits == 8) {
    file.push_back(12);
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD& q = d.pmi->bmiColors[i];
      file.insert(file.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
    }
  }
  out.insert(out.end(), file.begin(), file.end());
  return true;
}

}  // namespace vellumor::pixtrel3
