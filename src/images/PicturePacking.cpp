// Packing copies each row once into a buffer allocated at its full size; compression runs zlib
// once over the whole buffer, so the writers' Flate pictures cost what zlib costs.
#include "images/PicturePacking.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace vellumor {

namespace {

// width x height x n bytes, or false when the picture is not `bits` deep or the size overflows.
bool Prepare(const dib& di, int32_t bits, int64_t n, std::vector<uint8_t>& out) {
  out.clear();
  const int32_t w = DibWidth(di), h = DibHeight(di);
  if (!di.poi || DibBitCount(di) != bits || w <= 0 || h <= 0) return false;
  const uint64_t size = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * static_cast<uint64_t>(n);
  if (size > SIZE_MAX / 2) return false;
  try {
    out.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

bool PackRgb(const dib& di, std::vector<uint8_t>& out) {
  if (!Prepare(di, 24, 3, out)) return false;
  const int32_t w = DibWidth(di), h = DibHeight(di);
  uint8_t* dst = out.data();
  for (int32_t y = h - 1; y >= 0; --y) {
    const uint8_t* src = DibRow(di, y);
    for (int32_t x = 0; x < w; ++x, src += 3, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  return true;
}

bool PackCmyk(const dib& di, TRGBTOCMYK convert, std::vector<uint8_t>& out) {
  if (!convert || !Prepare(di, 24, 4, out)) return false;
  const int32_t w = DibWidth(di), h = DibHeight(di);
  uint8_t* dst = out.data();
  for (int32_t y = h - 1; y >= 0; --y) {
    const uint8_t* src = DibRow(di, y);
    for (int32_t x = 0; x < w; ++x, src += 3, dst += 4) convert(src[2], src[1], src[0], dst[0], dst[1], dst[2], dst[3]);
  }
  return true;
}

bool PackIndices(const dib& di, std::vector<uint8_t>& out) {
  if (!Prepare(di, 8, 1, out)) return false;
  const int32_t w = DibWidth(di), h = DibHeight(di);
  uint8_t* dst = out.data();
  for (int32_t y = h - 1; y >= 0; --y, dst += w) std::copy(DibRow(di, y), DibRow(di, y) + w, dst);
  return true;
}

bool EncodePictureFile(const dib& di, bool jpeg2000, std::vector<uint8_t>& out, const char*& filter) {
  out.clear();
  if (!di.poi || DibBitCount(di) != 24) return false;
  // JPEG 2000 has nothing to gain on pictures this small.
  const bool jpx = jpeg2000 && DibWidth(di) >= 20 && DibHeight(di) >= 20;
  filter = jpx ? "/JPXDecode" : "/DCTDecode";
  try {
    return SaveDib(di, out, jpx ? kDibSaveJpeg2000 : kDibSaveJif) == 1;
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
}

bool Deflate(std::span<const uint8_t> data, std::vector<uint8_t>& out) {
  out.clear();
  // The output grows as zlib fills it: a worst-case buffer of the input's size cost a page fault
  // per 4 KB it zero-filled, most of them for bytes never written. zlib gives the same stream
  // whatever room each call has, so the bytes are compress2's.
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
  const size_t bound = compressBound(static_cast<uLong>(std::min<size_t>(data.size(), std::numeric_limits<uLong>::max())));
  // Small inputs in one step; larger ones start at an eighth, then grow to what the share of the
  // input read so far promises, with an eighth more for what zlib holds back.
  constexpr size_t kStep = size_t{64} << 10;
  const size_t room = bound <= kStep ? bound : std::max(kStep, data.size() / 8);
  const uint8_t* next = data.data();
  size_t left = data.size();
  size_t used = 0;
  int rc = Z_OK;
  try {
    while (rc == Z_OK) {
      if (used == out.size()) {
        const double read = static_cast<double>(z.total_in);
        const double promise = read > 0 ? 1.125 * static_cast<double>(used) * static_cast<double>(data.size()) / read : 0;
        const size_t grown = static_cast<size_t>(std::min(promise, static_cast<double>(bound))) + kStep;
        const size_t size = out.empty() ? room : std::max(grown, used + kStep);
        out.reserve(size);  // this much alone: resize would double the capacity
        out.resize(size);
      }
      const size_t chunk = std::min<size_t>(left, std::numeric_limits<uInt>::max());
      const size_t space = std::min<size_t>(out.size() - used, std::numeric_limits<uInt>::max());
      z.next_in = const_cast<Bytef*>(next);
      z.avail_in = static_cast<uInt>(chunk);
      z.next_out = out.data() + used;
      z.avail_out = static_cast<uInt>(space);
      rc = deflate(&z, left == chunk ? Z_FINISH : Z_NO_FLUSH);
      next += chunk - z.avail_in;
      left -= chunk - z.avail_in;
      used += space - z.avail_out;
    }
  } catch (const std::bad_alloc&) {
    rc = Z_MEM_ERROR;
  }
  deflateEnd(&z);
  if (rc != Z_STREAM_END) {
    std::vector<uint8_t>().swap(out);
    return false;
  }
  out.resize(used);
  return true;
}

}  // namespace vellumor
