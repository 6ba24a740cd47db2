// The picture block's Windows metafile, made with libUEMF's record builders.
#include <uwmf.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/Limits.h"
#include "export/RtfWriter.h"

namespace vellumor {

namespace {

void PutWord32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  // Two 16-bit words, low word first: the header's 32-bit fields are not aligned.
  d[at] = static_cast<uint8_t>(v), d[at + 1] = static_cast<uint8_t>(v >> 8);
  d[at + 2] = static_cast<uint8_t>(v >> 16), d[at + 3] = static_cast<uint8_t>(v >> 24);
}

struct TTrack {
  WMFTRACK* wt = nullptr;
  ~TTrack() {
    if (wt) wmf_free(&wt);
  }
};

}  // namespace

std::vector<uint8_t> PictureMetafile(const TExportPicture& pic, int32_t width, int32_t height) {
  const int64_t pixels = int64_t{pic.pixwidth} * pic.pixheight;
  if (pic.pixwidth <= 0 || pic.pixheight <= 0 || pixels > limits::kMaxSurfacePixels ||
      pic.bgr.size() != static_cast<size_t>(pixels) * 3)
    return {};
  // The record's coordinates are 16-bit.
  constexpr int32_t kMax16 = std::numeric_limits<int16_t>::max();
  if (width <= 0 || height <= 0 || width > kMax16 || height > kMax16 || pic.pixwidth > kMax16 ||
      pic.pixheight > kMax16)
    return {};
  // Rows bottom up, each padded to four bytes.
  const size_t stride = (static_cast<size_t>(pic.pixwidth) * 3 + 3) & ~size_t{3};
  const size_t size = stride * static_cast<size_t>(pic.pixheight);
  if (size > std::numeric_limits<uint32_t>::max() / 2) return {};
  std::vector<char> rows(size, 0);
  for (int32_t r = 0; r < pic.pixheight; ++r)
    std::memcpy(&rows[stride * static_cast<size_t>(pic.pixheight - 1 - r)],
                &pic.bgr[static_cast<size_t>(r) * static_cast<size_t>(pic.pixwidth) * 3],
                static_cast<size_t>(pic.pixwidth) * 3);

  // libUEMF keeps a file open beside its buffer; the bytes are taken from the buffer.
  TTrack track;
  if (wmf_start("/dev/null", 4096 + static_cast<uint32_t>(size), 65536, &track.wt) != 0 || !track.wt) return {};
  WMFTRACK* wt = track.wt;
  auto append = [&](char* rec) { return rec && wmf_append(reinterpret_cast<U_METARECORD*>(rec), wt, 1) == 0; };
  char* header = U_WMRHEADER_set(nullptr, 96);
  if (!header || wmf_header_append(reinterpret_cast<U_METARECORD*>(header), wt, 1) != 0) return {};
  const U_POINT16 origin{0, 0};
  const U_POINT16 extent{static_cast<int16_t>(width), static_cast<int16_t>(height)};
  const U_POINT16 source{static_cast<int16_t>(pic.pixwidth), static_cast<int16_t>(pic.pixheight)};
  if (!append(U_WMRSETWINDOWORG_set(origin)) || !append(U_WMRSETWINDOWEXT_set(extent))) return {};
  const U_BITMAPINFOHEADER bh = bitmapinfoheader_set(pic.pixwidth, pic.pixheight, 1, 24, U_BI_RGB,
                                                     static_cast<uint32_t>(size), 0, 0, 0, 0);
  PU_BITMAPINFO bi = bitmapinfo_set(bh, nullptr);
  if (!bi) return {};
  char* dib = U_WMRSTRETCHDIB_set(origin, extent, origin, source, U_DIB_RGB_COLORS, U_SRCCOPY, bi,
                                  static_cast<uint32_t>(size), rows.data());
  std::free(bi);
  if (!append(dib) || !append(U_WMREOF_set())) return {};
  std::vector<uint8_t> data(reinterpret_cast<const uint8_t*>(wt->buf), reinterpret_cast<const uint8_t*>(wt->buf) + wt->used);
  if (data.size() < 18) return {};
  // What finishing the file would fill in: its size and its largest record, in 16-bit words.
  PutWord32(data, 6, static_cast<uint32_t>(data.size() / 2));
  PutWord32(data, 12, wt->largest / 2);
  return data;
}

}  // namespace vellumor
