// Amiga IFF pictures (".iff", ".lbm"): interleaved bitplanes (ILBM) and the chunky form of Deluxe
// Paint (PBM), plain or ByteRun1. Sizes come from the file and are checked against the data there
// is: a run gives at most 128 bytes from two. Read: up to eight planes as palette pictures, 24
// planes as true colour. Written: ILBM with ByteRun1, as many planes as the picture has bits.
#include <algorithm>
#include <cstring>

#include "core/Limits.h"
#include "platform/pixtrel3/DibCodecs.h"

namespace vellumor::pixtrel3 {

namespace {

// Converts between IFF chunks with big-endian numbers and a dib. ReadIff first notes where the
// header, palette and body lie, checks the sizes, then unpacks and converts row by row; WriteIff
// packs the body first, so that its length is known when the chunks are put together. For ILBM
// both use a line buffer holding one row's planes one after another, rowBytes each, with plane k
// supplying bit k of the pixel value. ReadIff has no return value: a failed read leaves out
// without pixels.
uint32_t IffBe32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint32_t IffBe16(const uint8_t* p) { return uint32_t{p[0]} << 8 | p[1]; }

void IffPutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s & 255));
}
void IffPutBe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8 & 255));
  out.push_back(static_cast<uint8_t>(v & 255));
}

// ByteRun1 of one row's bytes.
void IffPackRow(const uint8_t* q, size_t n, std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && q[i + run] == q[i]) ++run;
    // A run is stored as 257 - run: three equal bytes give 254, which is -2 as a signed byte and
    // is read back as 1 - (-2) = 3. Runs of 2 to 128 give 255 down to 129, so the no-op code 128
    // is never written.
    if (run >= 2) {
      out.push_back(static_cast<uint8_t>(257 - run));
      out.push_back(q[i]);
      i += run;
      continue;
    }
    // Literals stop before the next equal pair so that it can become a run: A B C C C is packed as
    // two literals, then a run of three.
    size_t lit = 1;
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && q[i + lit] == q[i + lit + 1])) ++lit;
    out.push_back(static_cast<uint8_t>(lit - 1));
    out.insert(out.end(), q + i, q + i + lit);
    i += lit;
  }
}

}  // namespace

void ReadIff(std::span<const uint8_t> data, dib& out) {
  out = dib{};
  if (data.size() < 12 || std::memcmp(data.data(), "FORM", 4) != 0) return;
  const bool chunky = std::memcmp(data.data() + 8, "PBM ", 4) == 0;
  if (!chunky && std::memcmp(data.data() + 8, "ILBM", 4) != 0) return;
  // The announced length can shorten the search but not carry it past the data.
  const size_t end = std::min<size_t>(data.size(), size_t{8} + IffBe32(data.data() + 4));
  const uint8_t* bmhd = nullptr;
  const uint8_t* cmap = nullptr;
  size_t cmapSize = 0;
  const uint8_t* body = nullptr;
  size_t bodySize = 0;
  for (size_t pos = 12; pos + 8 <= end;) {
    const uint8_t* c = data.data() + pos;
    const size_t size = IffBe32(c + 4);
    // Written as a subtraction because the loop condition guarantees at least 8 bytes here. A
    // chunk that overruns ends the search; those found before it still count.
    if (size > end - pos - 8) break;
    if (std::memcmp(c, "BMHD", 4) == 0 && size >= 20) bmhd = c + 8;
    if (std::memcmp(c, "CMAP", 4) == 0) cmap = c + 8, cmapSize = size;
    if (std::memcmp(c, "BODY", 4) == 0) body = c + 8, bodySize = size;
    // Chunks of odd size are followed by a pad byte: size 5 moves on by 14.
    pos += 8 + size + (size & 1);
  }
  if (!bmhd || !body) return;
  const int32_t w = static_cast<int32_t>(IffBe16(bmhd)), h = static_cast<int32_t>(IffBe16(bmhd + 2));
  const uint32_t planes = bmhd[8], masking = bmhd[9], compression = bmhd[10];
  if (w <= 0 || h <= 0 || compression > 1 || (chunky && planes != 8)) return;
  if (!chunky && !(planes >= 1 && planes <= 8) && planes != 24) return;
  // Plane rows are padded to 16 bits, chunky rows to an even byte count: a width of 17 takes 4
  // bytes per plane, or 18 chunky.
  const size_t rowBytes = chunky ? (static_cast<size_t>(w) + 1) & ~size_t{1} : ((static_cast<size_t>(w) + 15) / 16) * 2;
  // A mask plane follows the colour planes in each row. It must be unpacked to stay in step,
  // though its bits are not used.
  const size_t rowPlanes = chunky ? 1 : planes + (masking == 1 ? 1 : 0);
  const uint64_t needed = uint64_t{rowBytes} * rowPlanes * static_cast<uint64_t>(h);
  // Tested before newdib, so a short body cannot ask for a large picture: 100 packed bytes can
  // yield at most 6400.
  if (int64_t{w} * h > limits::kMaxSurfacePixels || needed > uint64_t{bodySize} * (compression ? 64 : 1)) return;
  // Two to four planes share the 4-bit depth, five to eight the 8-bit one.
  const int32_t bits = planes == 24 ? 24 : planes == 1 ? 1 : planes <= 4 && !chunky ? 4 : 8;
  newdib(out, w, h, bits);
  if (!out.poi) return;
  // Palette entries beyond the depth are ignored; a 4-bit picture takes at most 16.
  if (bits <= 8 && cmap)
    for (size_t i = 0; i < std::min<size_t>(cmapSize / 3, size_t{1} << bits); ++i)
      SetDibColor(out, static_cast<int32_t>(i), cmap[3 * i], cmap[3 * i + 1], cmap[3 * i + 2]);
  std::vector<uint8_t> line(rowBytes * rowPlanes);
  size_t pos = 0;
  for (int32_t y = 0; y < h; ++y) {
    // One row of every plane (and the mask), unpacked.
    size_t filled = 0;
    // The planes of a row are filled as one stretch, so a run may cross from one plane into the
    // next.
    while (filled < line.size()) {
      if (!compression) {
        if (pos + line.size() > bodySize) {
          out = dib{};
          return;
        }
        std::memcpy(line.data(), body + pos, line.size());
        pos += line.size();
        filled = line.size();
        break;
      }
      if (pos >= bodySize) {
        out = dib{};
        return;
      }
      // As a signed byte, 0 to 127 announces n + 1 literal bytes and -1 to -127 repeats the next
      // byte 1 - n times; -128 does nothing.
      const auto n = static_cast<int8_t>(body[pos++]);
      if (n >= 0) {
        // Output is cut at the end of the row, but pos below still advances by the full literal
        // count, so the next code is found in the right place.
        const size_t count = std::min<size_t>(static_cast<size_t>(n) + 1, line.size() - filled);
        if (pos + static_cast<size_t>(n) + 1 > bodySize) {
          out = dib{};
          return;
        }
        std::memcpy(line.data() + filled, body + pos, count);
        pos += static_cast<size_t>(n) + 1;
        filled += count;
      } else if (n != -128) {
        if (pos >= bodySize) {
          out = dib{};
          return;
        }
        const size_t count = std::min<size_t>(static_cast<size_t>(1 - n), line.size() - filled);
        std::memset(line.data() + filled, body[pos++], count);
        filled += count;
      }
    }
    uint8_t* row = DibRow(out, h - 1 - y);
    for (int32_t x = 0; x < w; ++x) {
      if (chunky) {
        row[x] = line[static_cast<size_t>(x)];
        continue;
      }
      uint32_t v = 0;
      // Gathers the pixel's bit from each plane, plane 0 lowest: bits set in planes 0 and 2 give
      // 5.
      for (uint32_t k = 0; k < planes; ++k) v |= static_cast<uint32_t>(line[k * rowBytes + static_cast<size_t>(x >> 3)] >> (7 - (x & 7)) & 1) << k;
      if (bits == 24) {
        // The first eight planes are red and land in the low byte of v; the row stores blue first.
        row[3 * x] = static_cast<uint8_t>(v >> 16), row[3 * x + 1] = static_cast<uint8_t>(v >> 8), row[3 * x + 2] = static_cast<uint8_t>(v);
      } else {
        setpixel(out, x, y, v);
      }
    }
  }
}

// Builds the whole file aside and appends it to out at the end, so a refused picture leaves out
// untouched. The limit of 65535 comes from the 16-bit size fields.
bool WriteIff(const dib& d, std::vector<uint8_t>& out) {
  const int32_t bits = DibBitCount(d), w = DibWidth(d), h = DibHeight(d);
  if (!d.poi || w <= 0 || h <= 0 || w > 65535 || h > 65535) return false;
  const uint32_t planes = bits <= 8 ? static_cast<uint32_t>(bits) : 24;
  const size_t rowBytes = ((static_cast<size_t>(w) + 15) / 16) * 2;
  std::vector<uint8_t> body;
  std::vector<uint8_t> line(rowBytes * planes);
  for (int32_t y = 0; y < h; ++y) {
    // Bits are only ORed in below, so the previous row must be cleared; this also keeps the
    // padding zero.
    std::fill(line.begin(), line.end(), 0);
    const uint8_t* row = DibRow(d, h - 1 - y);
    for (int32_t x = 0; x < w; ++x) {
      uint32_t v = 0;
      if (bits <= 8) {
        v = getpixel(d, x, y);
      } else {
        uint8_t r = 0, g = 0, b = 0;
        PixelRgb(d, row, x, r, g, b);
        v = uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16;
      }
      for (uint32_t k = 0; k < planes; ++k)
        if (v >> k & 1) line[k * rowBytes + static_cast<size_t>(x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    // Each plane is packed by itself, so no run crosses a plane boundary.
    for (uint32_t k = 0; k < planes; ++k) IffPackRow(line.data() + k * rowBytes, rowBytes, body);
  }
  // The four zeros are the form's length, filled in once the file is complete.
  std::vector<uint8_t> file{'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M', 'B', 'M', 'H', 'D'};
  IffPutBe32(file, 20);
  IffPutBe16(file, static_cast<uint32_t>(w));
  IffPutBe16(file, static_cast<uint32_t>(h));
  IffPutBe32(file, 0);  // position
  // Plane count, no mask, ByteRun1, and a pad byte.
  file.insert(file.end(), {static_cast<uint8_t>(planes), 0, 1, 0});
  IffPutBe16(file, 0);  // transparent colour
  file.insert(file.end(), {1, 1});
  IffPutBe16(file, static_cast<uint32_t>(w));
  IffPutBe16(file, static_cast<uint32_t>(h));
  if (bits <= 8) {
    const uint32_t n = 1u << bits;
    file.insert(file.end(), {'C', 'M', 'A', 'P'});
    IffPutBe32(file, 3 * n);
    for (uint32_t i = 0; i < n; ++i) {
      const RGBQUAD& q = d.pmi->bmiColors[i];
      file.insert(file.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
    }
    if ((3 * n) & 1) file.push_back(0);
  }
  file.insert(file.end(), {'B', 'O', 'D', 'Y'});
  // The length leaves out the pad byte, as the reader expects.
  IffPutBe32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  if (body.size() & 1) file.push_back(0);
  // The form's length excludes its own tag and length field but includes the pad bytes.
  const auto formSize = static_cast<uint32_t>(file.size() - 8);
  for (int i = 0; i < 4; ++i) file[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(formSize >> (24 - 8 * i));
  out.insert(out.end(), file.begin(), file.end());
  return true;
}

}  // namespace vellumor::pixtrel3
