// Group 4 decoding of a 300-dpi A4 text page (2480 x 3508 pixels, 62 lines of 11-point text drawn by
// ImageMagick and coded by libtiff's ppm2tiff), ours against libtiff's TIFFReadEncodedStrip on the
// same strip. Figures are milliseconds per page, best of several runs.
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Bench.h"
#include "images/CcittFaxDecoder.h"
#include "images/FaxBitmap.h"

namespace {

using Bytes = std::vector<uint8_t>;

bench::Register g4page("ccitt.g4_a4_text_page_vs_libtiff", [] {
  const auto pbm = bench::TextPagePbm();
  if (pbm.empty()) return uint64_t{0};
  const auto tif = pbm.parent_path() / "page.tif";
  if (!std::filesystem::exists(tif)) {
    const auto coded = bench::RunChild({"ppm2tiff", "-c", "g4", "-r", "3508", pbm.string(), tif.string()});
    if (coded.status != 0) {
      bench::Report("ccitt: needs libtiff-tools' ppm2tiff", 0, "");
      return uint64_t{0};
    }
  }
  TIFF* t = TIFFOpen(tif.c_str(), "r");
  if (!t) return uint64_t{0};
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  Bytes raw(static_cast<size_t>(TIFFRawStripSize(t, 0)));
  TIFFReadRawStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
  Bytes theirs(static_cast<size_t>(TIFFStripSize(t)));
  const double libtiff =
      bench::BestSeconds(20, [&] { TIFFReadEncodedStrip(t, 0, theirs.data(), static_cast<tmsize_t>(theirs.size())); });
  TIFFClose(t);

  Bytes ours;
  int64_t len = 0;
  const double buffer = bench::BestSeconds(20, [&] {
    vellumor::CcittG4Decode(raw.data(), static_cast<int64_t>(raw.size()), ours, len, static_cast<int32_t>(w),
                            static_cast<int32_t>(h), false);
  });
  // Min-is-white: libtiff's 1 bits are black, as in our rows.
  if (ours != theirs) bench::Report("ccitt: MISMATCH with libtiff", 0, "");

  // The whole entry point: a new dib, decoded into.
  const double dibTime = bench::BestSeconds(20, [&] {
    vellumor::dib d = vellumor::CcittToDib(raw.data(), static_cast<int64_t>(raw.size()), static_cast<int32_t>(w),
                                           static_cast<int32_t>(h), false, false);
    vellumor::FreeDib(d);
  });
  // Into a bitmap that is there already, as libtiff decodes into the caller's buffer.
  const int64_t bytew = (static_cast<int64_t>(w) + 31) / 32 * 4;
  Bytes bits(static_cast<size_t>(bytew * h));
  const double bitmap = bench::BestSeconds(20, [&] {
    std::fill(bits.begin(), bits.end(), 0);
    vellumor::fax::DecodeG4ToBitmap(raw.data(), static_cast<int64_t>(raw.size()),
                                    {bits.data(), bytew, static_cast<int32_t>(w), static_cast<int32_t>(h)}, false,
                                    false);
  });

  const std::string page = std::to_string(w) + "x" + std::to_string(h) + ", " + std::to_string(raw.size() / 1024) + " KB coded";
  bench::Report("ccitt.libtiff TIFFReadEncodedStrip (ms per page)", libtiff * 1000, "ms", page);
  bench::Report("ccitt.CcittG4Decode into a new buffer (ms per page)", buffer * 1000, "ms",
                std::to_string(buffer / libtiff).substr(0, 4) + "x libtiff's time");
  bench::Report("ccitt.group 4 into an existing bitmap (ms per page)", bitmap * 1000, "ms",
                std::to_string(bitmap / libtiff).substr(0, 4) + "x libtiff's time (goal <= 1)");
  bench::Report("ccitt.CcittToDib, a new dib each time (ms per page)", dibTime * 1000, "ms",
                std::to_string(dibTime / libtiff).substr(0, 4) + "x libtiff's time");
  return static_cast<uint64_t>(raw.size());
});

}  // namespace
