// JBIG2 generic region decoding of a 300-dpi A4 text page (2480 x 3508 pixels, the text page of
// the group 4 benchmark), coded with template 0, its nominal AT pixels and typical prediction by
// the test writer: the own decoder against libjbig2dec on the same stream. Figures are
// milliseconds per page, best of several runs.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <cstring>
#include <string>
#include <vector>

#include "Bench.h"
#include "images/Jbig2Arith.h"
#include "images/Jbig2Decoder.h"
#include "images/Jbig2Library.h"
#include "images/Jbig2LibraryConverter.h"
#include "images/Jbig2Regions.h"
#include "support/Jbig2Writer.h"

namespace {

using jbig2test::Bytes;

// The page drawn by ImageMagick, read from its PBM file.
std::optional<jbig2test::Image> TextPage() {
  const auto pbm = bench::TextPagePbm();
  if (pbm.empty()) return std::nullopt;
  std::ifstream in(pbm, std::ios::binary);
  std::string magic;
  int w = 0, h = 0;
  in >> magic >> w >> h;
  in.get();
  if (magic != "P4" || w <= 0 || h <= 0) return std::nullopt;
  std::vector<char> rows(static_cast<size_t>((w + 7) / 8) * static_cast<size_t>(h));
  in.read(rows.data(), static_cast<std::streamsize>(rows.size()));
  jbig2test::Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Set(x, y, (rows[static_cast<size_t>(y * ((w + 7) / 8) + x / 8)] >> (7 - x % 8)) & 1);
  return img;
}

bench::Register generic("jbig2.generic_template0_tpgdon_a4_text_page_vs_libjbig2dec", [] {
  const std::optional<jbig2test::Image> page = TextPage();
  if (!page) {
    bench::Report("jbig2: needs ImageMagick's convert", 0, "");
    return uint64_t{0};
  }
  jbig2test::GenericOptions o;
  o.tpgdon = true;
  jbig2test::Segment info, region, end;
  info.number = 0;
  info.type = 48;
  info.data = jbig2test::PageInfoData(static_cast<uint32_t>(page->w), static_cast<uint32_t>(page->h));
  region.number = 1;
  region.type = 38;
  region.data = jbig2test::GenericRegionData(*page, 0, 0, 0, o);
  end.number = 2;
  end.type = 49;
  const Bytes stream = jbig2test::Stream({info, region, end}, true);

  // libjbig2dec on its own, as a program would call it.
  const double library = bench::BestSeconds(15, [&] {
    Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, static_cast<Jbig2Options>(0), nullptr, nullptr, nullptr);
    jbig2_data_in(ctx, stream.data(), stream.size());
    Jbig2Image* image = jbig2_page_out(ctx);
    if (image) jbig2_release_page(ctx, image);
    jbig2_ctx_free(ctx);
  });
  // The same through the program's converter (capped allocator, instance check).
  const double converter = bench::BestSeconds(15, [&] {
    vellumor::Jbig2LibraryDecode(stream, {}, false, page->w, page->h, [](int32_t, int32_t, int64_t, const uint8_t*) {});
  });
  // The own decoder: the whole stream into a page bitmap.
  vellumor::jbig2::Bitmap out;
  const double own = bench::BestSeconds(15, [&] {
    int32_t pages = 0;
    vellumor::JBIG2Decode(stream, {}, 1, pages, out);
  });
  // The generic region procedure alone, on the region's coded data.
  const std::span<const uint8_t> coded(region.data.data() + 18 + 8, region.data.size() - 18 - 8);
  vellumor::jbig2::ArithContexts cx;
  vellumor::jbig2::GenericParams gp;
  gp.width = page->w;
  gp.height = page->h;
  gp.tpgdon = true;
  vellumor::jbig2::SetNominalAt(gp);
  const double procedure = bench::BestSeconds(15, [&] {
    vellumor::jbig2::MqDecoder mq;
    mq.MqInitDecoder(coded);
    std::fill(cx.gb.begin(), cx.gb.end(), uint8_t{0});
    vellumor::jbig2::Bitmap bm = vellumor::jbig2::ReadGenericRegion(mq, cx.gb.data(), gp, nullptr);
  });

  int differ = 0;
  for (int y = 0; y < page->h; ++y)
    for (int x = 0; x < page->w; ++x) differ += out.GetPixel(x, y) != page->Get(x, y);
  if (differ) bench::Report("jbig2: MISMATCH with the page coded", differ, "pixels");

  const std::string note = std::to_string(page->w) + "x" + std::to_string(page->h) + ", " +
                           std::to_string(region.data.size() / 1024) + " KB coded";
  bench::Report("jbig2.libjbig2dec alone (ms per page)", library * 1000, "ms", note);
  bench::Report("jbig2.library converter (ms per page)", converter * 1000, "ms",
                std::to_string(converter / library).substr(0, 4) + "x libjbig2dec's time");
  bench::Report("jbig2.JBIG2Decode, own decoder (ms per page)", own * 1000, "ms",
                std::to_string(own / library).substr(0, 4) + "x libjbig2dec's time (goal <= 1)");
  bench::Report("jbig2.ReadGenericRegion alone (ms per page)", procedure * 1000, "ms",
                std::to_string(procedure / library).substr(0, 4) + "x libjbig2dec's time");
  return static_cast<uint64_t>(stream.size());
});

}  // namespace
