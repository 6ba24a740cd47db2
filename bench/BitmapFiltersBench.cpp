// The bitmap editor's picture operations on a 300-dpi A4 RGB picture (2480 x 3508) beside
// ImageMagick with one thread (its run less its plain read-and-write run); the peak memory of
// each operation run as the editor's command runs it (undo point included) in a worker, and
// heaptrack's peaks of the popularity counter and the colour count.
// Run: build-rel/bench/vellumor_bench bitmapfilters   (heaptrack for the heap rows)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "Bench.h"
#include "PhotoPage.h"
#include "bitmapeditor/ColorAdjust.h"
#include "bitmapeditor/ColorDepth.h"
#include "bitmapeditor/ConvolutionFilter.h"
#include "bitmapeditor/PictureCommands.h"
#include "bitmapeditor/PictureEffects.h"
#include "bitmapeditor/PictureFrame.h"
#include "bitmapeditor/PictureGeometry.h"
#include "core/Random.h"
#include "images/Dithering.h"
#include "probe/ProbeBitmapFilters.h"

namespace {

using namespace vellumor;
namespace fs = std::filesystem;

using bench::kFilterPageH;
using bench::kFilterPageW;

}  // namespace

// Builds the same page on each call because the generator is seeded first, so the timed runs and
// the worker processes all work on identical pixels. Two smooth ramps, a diagonal pattern and a
// little noise give it many colours.
vellumor::dib bench::PhotoPage() {
  dib d;
  newdib(d, kFilterPageW, kFilterPageH, 24);
  SeedRandom(5);
  for (int32_t y = 0; y < kFilterPageH; ++y) {
    // The row index runs against y: y = 0 writes row kFilterPageH - 1 and the last y writes row 0.
    uint8_t* row = DibRow(d, kFilterPageH - 1 - y);
    for (int32_t x = 0; x < kFilterPageW; ++x) {
      // One draw from -4 to 4 serves all three bytes of a pixel. The second byte subtracts it, so
      // it moves against the other two.
      const int32_t n = static_cast<int32_t>(RandomBelow(9)) - 4;
      // The clamp matters at the ends of the ramp: at x = 0 with n = -4 the sum is -4, which the
      // bare cast would turn into 252.
      row[3 * x] = static_cast<uint8_t>(ClampByte(x * 255 / kFilterPageW + n));
      row[3 * x + 1] = static_cast<uint8_t>(ClampByte(y * 255 / kFilterPageH - n));
      // The mask keeps the pattern in 0 to 127, so the byte lies between 60 and 195 with the
      // noise. At x = 700, y = 100 it is 100 + 20 + 64 = 184 before the noise.
      row[3 * x + 2] = static_cast<uint8_t>(ClampByte(((x / 7 + y / 5) & 127) + 64 + n));
    }
  }
  return d;
}

namespace {

// A plain mean over 25 pixels: ones divided by 25 leave an even area as it was (25 * 200 / 25 =
// 200). The yardstick's kernel of ones with the scale 0.04 is the same filter.
filtertype SoftenFive() {
  filtertype k;
  k.fxdiv = 25;
  k.fxmatrix.fill(1);
  return k;
}

// One operation written three ways: as a call, as convert's operators and as a worker line. The
// three must change together, or the time and memory rows of one name describe different work.
struct TOperation {
  const char* name;
  std::function<void(dib&)> ours;     // on a fresh copy of the page
  // An empty list marks the colour count, which is timed with identify instead of convert.
  std::vector<std::string> magick;    // convert's operators between input and output
  const char* line;                   // the probe's filter line, for the heap worker
};

std::vector<TOperation> Operations() {
  // The lambdas take this by value because they outlive the function inside the returned table.
  const TPixelScope all;
  static const std::string kFive = "5x5:" + [] {
    std::string s;
    for (int i = 0; i < 25; ++i) s += i ? ",1" : "1";
    return s;
  }();
  // Erode, dilate and noise removal are set beside this same 5 x 5 correlation, so their ratios
  // compare them with one neighbourhood pass and not with the filter of the same name.
  const std::vector<std::string> correlate{"-virtual-pixel", "edge", "-define", "convolve:scale=0.04", "-morphology",
                                           "Correlate", kFive};
  return {
      {"convolution 5 x 5", [all](dib& d) { DibFilter(d, all, SoftenFive()); }, correlate, "filter kernel StarkSoften1"},
      {"erode", [all](dib& d) { DibErodeFilter(d, all); }, correlate, "filter DibErodeFilter"},
      {"dilate", [all](dib& d) { DibDilateFilter(d, all); }, correlate, "filter DibDilateFilter"},
      {"noise removal", [all](dib& d) { DelNoise(d, all, 20); }, correlate, "filter DelNoise 20"},
      {"negative", [all](dib& d) { DibInvert(d, all); }, {"-negate"}, "filter DibInvert"},
      {"gamma", [all](dib& d) { Gamma(d, all, 2.0); }, {"-gamma", "2"}, "filter Gamma 2"},
      {"brightness", [all](dib& d) { Helligkeit(d, all, 25); }, {"-evaluate", "add", "10%"}, "filter Helligkeit 25"},
      {"mirror", [](dib& d) { d = FlipDibH(d); }, {"-flop"}, "filter FlipH"},
      {"quarter turn", [](dib& d) { d = RotRight(d); }, {"-rotate", "90"}, "filter RotRight"},
      {"borders", [](dib& d) { d = AddBorders(d, 50, 50, 50, 50, 0xFFFFFF); },
       {"-background", "white", "-gravity", "center", "-extent", "2580x3608"}, "filter AddBorders 50 50 50 50"},
      {"resize nearest", [](dib& d) { d = Resize(d, 1240, 1754, false); }, {"-sample", "1240x1754!"},
       "filter Resize 1240 1754 0"},
      {"rotation 30", [](dib& d) { d = DibRotxxx(d, 30, 1, 0xFFFFFF, false); }, {"-rotate", "30"},
       "filter DibRotxxx 30 1 0"},
      {"noise", [all](dib& d) { AddNoise(d, all, 40, 50); }, {"+noise", "Uniform"}, "filter AddNoise 40 50"},
      {"Floyd-Steinberg to 256 colours",
       [all](dib& d) {
         TDepthDownChoice c;
         c.method = TDepthMethod::floydsteinberg;
         d = DepthDownTo(d, c, all);
       },
       {"-dither", "FloydSteinberg", "-remap", "@PAL"}, "filter DepthDownTo 8 256 0 0 1"},
      {"popularity to 256 colours",
       [all](dib& d) {
         // The worker line of this entry is also searched for its beginning, "DepthDownTo 8 256
         // 1", to pick the heap row; a changed line needs the search changed too.
         TDepthDownChoice c;
         c.optimised = true;
         d = DepthDownTo(d, c, all);
       },
       {"+dither", "-colors", "256"}, "filter DepthDownTo 8 256 1 0 0"},
      {"count colours", [all](dib& d) { CountColors(d, all); }, {}, "filter CountColors"},
  };
}

// One operation through the frame, as the editor's command runs it; the heap worker.
bench::RegisterWorker filterWorker("bitmapfilters_one", [](const std::vector<std::string>& args) {
  // The whole operation arrives as one argument and is split at white space below. A wrong
  // argument count returns 2 and a line that fails returns 1; the caller prints no memory row for
  // either.
  if (args.size() != 1) return 2;
  TPictureFrame f;
  f.LoadPicture(bench::PhotoPage(), u"NONAME");
  std::istringstream in(args[0]);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::string error;
  // This leaves only after the page is loaded into the frame, so the "none" run carries the same
  // page and frame as the others and can be subtracted from them.
  if (words.size() == 1 && words[0] == "none") return 0;
  if (words.size() == 1 && words[0] == "counter") {
    // The popularity palette alone: its counter is the run's heap peak.
    PALETTEENTRY palette[256];
    BuildPopularPalette(f.di, 256, 4, palette);
    return 0;
  }
  if (!probe::bitmap::RunFilterLine(f, words, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("undo %d\n", f.CanUndo);
  return 0;
});

bench::Register bitmapfilters("bitmapfilters_a4_rgb_vs_imagemagick", [] {
  const fs::path dir = fs::temp_directory_path() / "vellumor-bitmapfilters";
  fs::create_directories(dir);
  const dib page = bench::PhotoPage();
  const auto input = dir / "page.miff", output = dir / "out.miff", pal = dir / "pal.png";
  SaveDib_(page, dir / "page.png", kDibSavePng);
  bench::RunChild({"convert", (dir / "page.png").string(), input.string()});
  {
    // The standard palette as a picture, the yardstick's -remap target.
    dib p;
    newdib(p, 256, 1, 8);
    for (int i = 0; i < 256; ++i) {
      const PALETTEENTRY& e = StandardPalette256()[static_cast<size_t>(i)];
      SetDibColor(p, i, e.peRed, e.peGreen, e.peBlue);
      // Each palette entry gets one pixel, so all 256 entries occur in the picture that -remap
      // takes its colours from.
      setpixel(p, i, 0, static_cast<uint32_t>(i));
    }
    SaveDib_(p, pal, kDibSavePng);
  }
  auto best = [](const std::vector<std::string>& argv) {
    double s = 1e30;
    for (int i = 0; i < 3; ++i) s = std::min(s, bench::RunChild(argv).seconds);
    return s;
  };
  // The same command without an operator; its time is taken off each convert run, which leaves the
  // operator's share.
  const double plain = best({"convert", "-limit", "thread", "1", input.string(), output.string()});
  // Asks only for the width, so that taking it off the %k run leaves the counting of colours.
  const double plainIdentify = best({"identify", "-limit", "thread", "1", "-format", "%w", input.string()});
  dib work;
  const size_t bytes = static_cast<size_t>(page.bytew) * kFilterPageH;
  // A row of 2480 pixels takes 7440 bytes, and 3508 rows make 26099520 bytes, about 26.1 MB.
  const double pictureMB = static_cast<double>(bytes) / 1e6;
  // Pictures are mapped blocks heaptrack does not see: the peak resident size of a run with the
  // operation less that of a run that only makes the picture is what the operation added.
  const long loadedKB = bench::RunMeasured(bench::WorkerCommand("bitmapfilters_one", {"none"})).peak_kb;
  for (const TOperation& op : Operations()) {
    const double ours = bench::BestSeconds(
        3,
        [&] {
          // The picture is made anew before each run because an operation may replace it by one of
          // another size, as the quarter turn and the borders do; the copy of `bytes` bytes needs
          // the page's own size.
          work = NewPictureLike(page, kFilterPageW, kFilterPageH);
          std::memcpy(work.poi, page.poi, bytes);
        },
        [&] { op.ours(work); });
    double theirs = 0;
    if (op.magick.empty()) {
      theirs = best({"identify", "-limit", "thread", "1", "-format", "%k", input.string()}) - plainIdentify;
    } else {
      std::vector<std::string> argv{"convert", "-limit", "thread", "1", input.string()};
      // The palette's path is known only at run time, so the table holds the mark @PAL in its
      // place.
      for (const std::string& a : op.magick) argv.push_back(a == "@PAL" ? pal.string() : a);
      argv.push_back(output.string());
      theirs = best(argv) - plain;
    }
    const std::string name = std::string("bitmapfilters.") + op.name;
    bench::Report(name, ours * 1000, "ms");
    bench::Report(name + ": ImageMagick less read-and-write", theirs * 1000, "ms");
    // The difference of two timed runs can come out at zero or below for a quick operator, and a
    // ratio would then mean nothing.
    if (theirs > 0) bench::Report(name + ": time ratio", ours / theirs, "x", "goal <= 1");
    const std::string function = std::string(op.line).find("DepthDownTo 8 256 1") != std::string::npos ? "BuildPopularPalette"
                                 : std::string(op.line).find("CountColors") != std::string::npos   ? "CountColors"
                                                                                                   : "";
    const bench::ChildRun measured = bench::RunMeasured(bench::WorkerCommand("bitmapfilters_one", {op.line}));
    if (measured.status == 0)
      bench::Report(name + ": peak memory above the loaded picture", static_cast<double>(measured.peak_kb - loadedKB) / 1e3,
                    "MB", "goal <= undo entry + work copy (the new picture where the size changes; picture " +
                               std::to_string(pictureMB).substr(0, 5) + " MB)");
    if (!function.empty()) {
      // The popularity row runs the palette builder alone, while the colour count runs its full
      // worker line.
      const std::string line = function == "BuildPopularPalette" ? "counter" : op.line;
      const bench::HeapRun own = bench::Heaptrack(bench::WorkerCommand("bitmapfilters_one", {line}), dir, "own", function);
      if (own.ok)
        bench::Report(name + ": heap peak of " + function, own.peakmb * 1000, "KB",
                      function == "CountColors" ? "goal <= 2097 KB" : "goal <= 131 KB");
    }
  }
  // The folder goes last because the child runs read their input and the palette from it and
  // heaptrack is given it too.
  fs::remove_all(dir);
  return uint64_t{bytes};
});

}  // namespace
