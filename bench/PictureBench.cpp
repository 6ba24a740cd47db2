// The picture codec layer against the libraries alone, on a 300-dpi A4 colour page
// (2480 x 3508 pixels): a JPEG opened with OpenDib against libjpeg-turbo decoding into a buffer
// it is given, and Flate-compressed RGB samples through FlateDecode and InterPretPicData against
// zlib's uncompress into a buffer of the exact size. Figures are MB of 24-bit bitmap per second.
#include <zlib.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Bench.h"
#include "core/Filters.h"
#include "core/PdfFile.h"
#include "images/ImageSamples.h"
#include "images/PictureDecoding.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace {

using Bytes = std::vector<uint8_t>;
// A4 is 210 x 297 mm: 210 / 25.4 * 300 gives 2480 and 297 / 25.4 * 300 gives 3508. At three bytes
// a pixel the page takes 26,099,520 bytes.
constexpr int32_t kWidth = 2480, kHeight = 3508;

// Photo-like RGB samples, top line first: smooth shading with a little noise and some edges.
const Bytes& PageSamples() {
  // Built once on first use and then shared, so both benchmarks work on the same pixels; the fixed
  // seed makes them the same in every run.
  static const Bytes samples = [] {
    std::mt19937 rng(7);
    Bytes s(static_cast<size_t>(kWidth) * kHeight * 3);
    size_t i = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        // The cast comes before the subtraction because rng() is unsigned and would wrap below
        // zero; the noise runs from -4 to 4.
        const int noise = static_cast<int>(rng() % 9) - 4;
        // Cells of 300 x 400 pixels, every third one along a row or column being a box: x 300, y 0
        // gives 1 and is none, x 300, y 800 gives 1 + 2 = 3 and is one. Green is a flat 40 inside,
        // which makes the hard edges.
        const bool box = (x / 300 + y / 400) % 3 == 0;
        const int r = 128 + static_cast<int>(100 * std::sin(x * 0.004)) + noise;
        const int g = box ? 40 : 60 + y * 150 / kHeight + noise;
        const int b = 90 + (x + y) * 120 / (kWidth + kHeight) + noise;
        s[i++] = static_cast<uint8_t>(std::clamp(r, 0, 255));
        s[i++] = static_cast<uint8_t>(std::clamp(g, 0, 255));
        s[i++] = static_cast<uint8_t>(std::clamp(b, 0, 255));
      }
    return s;
  }();
  return samples;
}

// libjpeg-turbo alone: the same decoding (blue-green-red output) into a buffer it is given.
void LibjpegDecode(const Bytes& jpeg, Bytes& out) {
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  // The standard error manager ends the process on a fatal decoding error, so there is no error
  // path below. out must already hold width x height x 3 bytes.
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  // Has to come after jpeg_read_header, which sets the default output colour space, and before
  // jpeg_start_decompress, which fixes it.
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  const size_t stride = static_cast<size_t>(info.output_width) * 3;
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[16];
    int n = 0;
    // Offers up to 16 row pointers but none past the last line: with 3504 of 3508 lines done, only
    // 4 are set. The library may fill fewer than offered, so the outer loop goes by
    // output_scanline and not by n.
    for (; n < 16 && info.output_scanline + n < info.output_height; ++n)
      rows[n] = out.data() + (info.output_scanline + n) * stride;
    jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(n));
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

// A picture record over an in-memory file holding one image stream of `data`, as the dictionary
// reader leaves it: LoadOnePicture then does what the painter's first drawing does.
struct TPictureFile {
  // file.fi points into this vector, so it must not be resized after the constructor, and a copied
  // TPictureFile would still point at the original's bytes.
  Bytes bytes;
  vellumor::TPdfFile file;
  vellumor::TBild record;

  TPictureFile(const Bytes& data, int32_t filter, const std::string& name) {
    const std::string head = "1 0 obj\n<< /Subtype /Image >>\nstream\n";
    bytes.assign(head.begin(), head.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    const std::string tail = "\nendstream\nendobj\n";
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    file.fi = bytes.data();
    file.flen = static_cast<int32_t>(bytes.size());
    record.isimage = true;
    // Offset of the stream keyword, here 30. The dictionary in head carries neither length nor
    // filter; the record's fields supply them.
    record.pos2 = static_cast<int32_t>(head.find("stream"));
    record.len = static_cast<int32_t>(data.size());
    record.width = kWidth;
    record.height = kHeight;
    record.bpp = 8;
    record.FarbMODE = 3;
    // filter and name have to describe the same coding; the callers pass 1 with /DCTDecode and 2
    // with /FlateDecode.
    record.filter = filter;
    record.filterssetted = true;
    record.filters = {name};
  }

  // Peak memory of one decoding beyond what the process held before it, against the goal of 2.5
  // times the bitmap plus the stream: the share of that allowance used.
  double PeakShare() {
    // The old bitmap goes first, so that it does not count in the starting figure. Writing 5 to
    // clear_refs makes Linux reset the peak (VmHWM) to the present resident size; the inner braces
    // close the file, and so flush the write, before the figure is read.
    vellumor::FreeDib(record.di);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long before = StatusKb("VmRSS:");
    Load();
    const double used = (StatusKb("VmHWM:") - before) * 1024.0;
    // record.di is filled by Load, so the allowance can be worked out only now. With rows of 7440
    // bytes it is 2.5 * 7440 * 3508, about 65.2 MB, plus the stream; a result up to 1 meets the
    // goal.
    return used / (2.5 * static_cast<double>(record.di.bytew) * kHeight + static_cast<double>(record.len));
  }

  static long StatusKb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // Matches only at the start of a line; stol then skips the blanks and stops at the unit, so a
    // line with 1234 kB gives 1234. A missing key gives 0.
    while (std::getline(status, line))
      if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return 0;
  }

  // Decodes the picture anew; true when it has the page's size.
  bool Load() {
    // Without this a repeated call would start with the bitmap of the previous run still in the
    // record.
    vellumor::FreeDib(record.di);
    vellumor::LoadOnePicture(file, record, vellumor::TPictureContext{});
    return vellumor::DibWidth(record.di) == kWidth && vellumor::DibHeight(record.di) == kHeight;
  }
};

bench::Register jpeg("picture.jpeg", [] {
  using namespace vellumor;
  const Bytes& rgb = PageSamples();
  dib page;
  InterPretPicData(const_cast<uint8_t*>(rgb.data()), static_cast<int64_t>(rgb.size()), 3, 8, kWidth, kHeight, page,
                   false, false, CmykToRgbPlain);
  // SaveDib takes no quality argument, so it has to be set beforehand.
  SetJPEGQual(85);
  Bytes jpeg;
  SaveDib(page, jpeg, kDibSaveJpeg);
  // Decimal megabytes of uncompressed samples, about 26.1; all rates here divide this figure, not
  // the compressed size, and so compare directly.
  const double mb = rgb.size() / 1e6;

  dib opened;
  const double ours = bench::BestSeconds(5, [&] {
    opened = dib{};
    opened = OpenDib(jpeg, kDibOpenJpeg);
  });
  if (DibWidth(opened) != kWidth) bench::Report("picture.jpeg MISMATCH", 0, "");
  Bytes out(rgb.size());
  const double alone = bench::BestSeconds(5, [&] { LibjpegDecode(jpeg, out); });
  Bytes fresh;
  // Here each run also pays for allocating and zero-filling the buffer. OpenDib has to produce a
  // new bitmap too, which makes this the closer comparison.
  const double allocating = bench::BestSeconds(5, [&] {
    fresh = Bytes();
    fresh.resize(rgb.size());
    LibjpegDecode(jpeg, fresh);
  });
  bench::Report("picture.OpenDib JPEG (A4 at 300 dpi, quality 85)", mb / ours, "MB/s",
                std::to_string(ours / alone).substr(0, 4) + "x libjpeg-turbo's time into a reused buffer, " +
                    std::to_string(ours / allocating).substr(0, 4) + "x into a fresh one");
  bench::Report("picture.libjpeg-turbo alone, reused buffer", mb / alone, "MB/s");
  TPictureFile file(jpeg, 1, "/DCTDecode");
  bool loaded = true;
  // Load stands before the && so that it runs every time; the other way round, one failure would
  // short-circuit the later runs and they would time nothing.
  const double load = bench::BestSeconds(5, [&] { loaded = file.Load() && loaded; });
  if (!loaded) bench::Report("picture.LoadOnePicture JPEG MISMATCH", 0, "");
  bench::Report("picture.LoadOnePicture JPEG (A4 at 300 dpi, quality 85)", mb / load, "MB/s",
                std::to_string(load / allocating).substr(0, 4) + "x libjpeg-turbo's time into a fresh buffer; peak " +
                    std::to_string(file.PeakShare()).substr(0, 4) + " of 2.5 x bitmap + stream");
  return static_cast<uint64_t>(rgb.size());
});

bench::Register flate("picture.flate", [] {
  using namespace vellumor;
  const Bytes& rgb = PageSamples();
  // compressBound gives the worst case; compress2 then overwrites zsize with the real length, and
  // the vector is cut to it because the decoders below are handed z.size().
  uLongf zsize = compressBound(static_cast<uLong>(rgb.size()));
  Bytes z(zsize);
  compress2(z.data(), &zsize, rgb.data(), static_cast<uLong>(rgb.size()), 6);
  z.resize(zsize);
  const double mb = rgb.size() / 1e6;

  dib picture;
  const double ours = bench::BestSeconds(5, [&] {
    picture = dib{};
    Bytes samples;
    FlateDecode(z.data(), z.size(), samples);
    InterPretPicData(samples.data(), static_cast<int64_t>(samples.size()), 3, 8, kWidth, kHeight, picture, false,
                     false, CmykToRgbPlain);
  });
  // Compares pixel (5, 5) with its samples at offset (5 * 2480 + 5) * 3 = 37215, red in the low
  // byte and blue in bits 16 to 23, so swapped channels would show.
  if (getpixel(picture, 5, 5) != static_cast<uint32_t>(rgb[(5 * kWidth + 5) * 3] | rgb[(5 * kWidth + 5) * 3 + 1] << 8 |
                                                        rgb[(5 * kWidth + 5) * 3 + 2] << 16))
    bench::Report("picture.flate MISMATCH", 0, "");
  Bytes out(rgb.size());
  const double alone = bench::BestSeconds(5, [&] {
    // Set anew in each run: uncompress reads the buffer's capacity from n and writes the decoded
    // length back into it.
    uLongf n = static_cast<uLongf>(out.size());
    uncompress(out.data(), &n, z.data(), static_cast<uLong>(z.size()));
  });
  const double aloneFresh = bench::BestSeconds(5, [&] {
    out = Bytes();
    out.resize(rgb.size());
    uLongf n = static_cast<uLongf>(out.size());
    uncompress(out.data(), &n, z.data(), static_cast<uLong>(z.size()));
  });
  // The two steps apart: inflating (core/Filters) and the sample conversion into a new bitmap.
  Bytes samples;
  // Leaves the inflated samples behind, which the conversion timed next takes as its input, so the
  // two must stay in this order.
  const double inflating = bench::BestSeconds(5, [&] {
    samples = Bytes();
    FlateDecode(z.data(), z.size(), samples);
  });
  const double converting = bench::BestSeconds(5, [&] {
    picture = dib{};
    InterPretPicData(samples.data(), static_cast<int64_t>(samples.size()), 3, 8, kWidth, kHeight, picture, false,
                     false, CmykToRgbPlain);
  });
  bench::Report("picture.FlateDecode + InterPretPicData (A4 RGB at 300 dpi)", mb / ours, "MB/s",
                std::to_string(ours / aloneFresh).substr(0, 4) + "x zlib uncompress's time into a fresh buffer, " +
                    std::to_string(ours / alone).substr(0, 4) + "x into a reused one");
  bench::Report("picture.FlateDecode alone", mb / inflating, "MB/s",
                std::to_string(inflating / aloneFresh).substr(0, 4) + "x zlib's time into a fresh buffer");
  bench::Report("picture.InterPretPicData alone (RGB into a new 24-bit bitmap)", mb / converting, "MB/s",
                std::to_string(converting / aloneFresh).substr(0, 4) + "x zlib's time into a fresh buffer");
  bench::Report("picture.zlib uncompress alone, fresh buffer", mb / aloneFresh, "MB/s");
  TPictureFile file(z, 2, "/FlateDecode");
  bool loaded = true;
  const double load = bench::BestSeconds(5, [&] { loaded = file.Load() && loaded; });
  // picture still holds the last direct conversion, so this checks that the path through the
  // picture record gives the same pixel.
  if (!loaded || getpixel(file.record.di, 7, 9) != getpixel(picture, 7, 9))
    bench::Report("picture.LoadOnePicture Flate MISMATCH", 0, "");
  // PeakShare decodes once more, outside the timed runs, so the memory reading does not affect the
  // speed figure. substr cuts the ratios without rounding: 1.239 shows as 1.23.
  bench::Report("picture.LoadOnePicture Flate (A4 RGB at 300 dpi)", mb / load, "MB/s",
                std::to_string(load / aloneFresh).substr(0, 4) + "x zlib uncompress's time into a fresh buffer; peak " +
                    std::to_string(file.PeakShare()).substr(0, 4) + " of 2.5 x bitmap + stream");
  bench::Report("picture.zlib uncompress alone, reused buffer", mb / alone, "MB/s");
  return static_cast<uint64_t>(rgb.size());
});

}  // namespace
