// The bitmap editor's tools on a 300-dpi A4 RGB picture (2480 x 3508): a whole-page flood fill
// beside ImageMagick's floodfill (one thread, its plain read-and-write run subtracted), the magic
// wand on noise, a brush move, repaints of a 1000 x 800 view at both zoom ends, and moving a
// floating 1000 x 1000 picture, the marching outline's tick over the wand's outline; heaptrack's
// figures of a thousand undoable strokes against three, also over a floating part. The frame
// runs without a window; the view is drawn into an image.
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>

#include "Bench.h"
#include "bitmapeditor/PictureFrame.h"
#include "bitmapeditor/window/ChildFrame.h"
#include "core/Random.h"
#include "platform/pixtrel3/screen/DibScreen.h"

namespace {

using namespace vellumor;

constexpr int32_t kPageW = 2480, kPageH = 3508;

dib WhitePage() {
  dib d;
  newdib(d, kPageW, kPageH, 24);
  std::fill_n(d.poi, static_cast<size_t>(d.bytew) * kPageH, uint8_t{255});
  return d;
}

// Black and white noise, 70 % white: the wand's region is one large ragged area.
dib NoisePage() {
  dib d = WhitePage();
  SeedRandom(7);
  for (int32_t y = 0; y < kPageH; ++y)
    for (int32_t x = 0; x < kPageW; ++x)
      if (RandomBelow(100) >= 70) setpixel(d, x, y, 0);
  return d;
}

size_t PictureBytes(const dib& d) { return d.poi ? static_cast<size_t>(d.bytew) * static_cast<size_t>(DibHeight(d)) : 0; }

// Brush strokes on an 800 x 600 picture, each its own undo point, optionally over a floating
// 400 x 300 part; the frame is kept to the end, so what the heap still holds then is its own.
// Pictures of 2 MB and more are mapped blocks heaptrack does not see: this one stays below.
// Prints the layers' and one undo entry's bytes.
bench::RegisterWorker strokesWorker("bitmaptools_strokes", [](const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  const int count = std::stoi(args[0]);
  const bool floating = args[1] == "1";
  dib page;
  newdib(page, 800, 600, 24);
  std::fill_n(page.poi, PictureBytes(page), uint8_t{255});
  auto* f = new TPictureFrame;
  f->LoadPicture(std::move(page), u"NONAME");
  if (floating) {
    recht_filled(f->seldib, 100, 100, 499, 399, 1);
    f->UpdateSelddib();
    f->SaveForUndo();
    f->MakeSelectionDragable();
  }
  f->Host().tool = TEditorTool::brush;
  f->Host().options.SizeEdit = 9;
  for (int i = 0; i < count; ++i) {
    const int32_t y = 50 + (i * 7) % 500;
    f->PaintBox1MouseDown(TMouseButton::left, {}, 20, y);
    f->PaintBox1MouseMove({}, 700, y + 5);
    f->PaintBox1MouseUp(TMouseButton::left, {}, 700, y + 5);
  }
  const size_t layers = PictureBytes(f->di) + PictureBytes(f->seldib) + PictureBytes(f->tempdi) +
                        PictureBytes(f->dragdi1) + PictureBytes(f->dragdi2);
  size_t entry = 0;
  for (const UndoEntry& e : f->UndoInfo)
    entry = std::max(entry, PictureBytes(e.di) + PictureBytes(e.seldib) + PictureBytes(e.tempdi) +
                                PictureBytes(e.dragdi1) + PictureBytes(e.dragdi2));
  std::printf("strokes\nundo=%d\nlayers=%zu\nentry=%zu\n", f->CanUndo, layers, entry);
  return 0;  // the frame stays allocated on purpose
});

double ViewRepaintSeconds(TPictureFrame& f, QImage& view) {
  return bench::BestSeconds(5, [&] {
    QPainter painter(&view);
    const TPaintRects r = f.PaintRectangles(0, 0, view.width(), view.height());
    StretchDrawDib(painter, r.destLeft, r.destTop, r.destWidth, r.destHeight, f.di, r.srcLeft, r.srcBottomRow, r.srcWidth,
                   r.srcHeight);
  });
}

bench::Register bitmaptools("bitmaptools_a4_rgb_vs_imagemagick", [] {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vellumor-bitmaptools";
  std::filesystem::create_directories(dir);
  TPictureFrame f;
  f.LoadPicture(WhitePage(), u"NONAME");
  const dib none;
  dib work;
  newdib(work, kPageW, kPageH, 1);
  const double fill = bench::BestSeconds(
      3, [&] { std::fill_n(f.di.poi, static_cast<size_t>(f.di.bytew) * kPageH, uint8_t{255}); },
      [&] { filldib(f.di, 0, 0, 0x0000FF, 0, 0, none, 0, work, 0, 0, none); });
  bench::Report("bitmaptools.whole-page fill", fill * 1000, "ms");
  const auto page = dir / "page.png";
  const auto out = dir / "out.miff";
  SaveDib_(WhitePage(), page, kDibSavePng);
  double im = 1e30, plain = 1e30;
  for (int i = 0; i < 3; ++i) {
    im = std::min(im, bench::RunChild({"convert", "-limit", "thread", "1", page.string(), "-fill", "red", "-draw",
                                       "color 0,0 floodfill", out.string()})
                          .seconds);
    plain = std::min(plain, bench::RunChild({"convert", "-limit", "thread", "1", page.string(), out.string()}).seconds);
  }
  bench::Report("bitmaptools.ImageMagick floodfill less read-and-write", (im - plain) * 1000, "ms");
  if (im - plain > 0) bench::Report("bitmaptools.fill: time ratio", fill / (im - plain), "x", "goal <= 1");

  const dib noise = NoisePage();
  dib noiseCopy;
  newdib(noiseCopy, kPageW, kPageH, 24);
  const double noiseFill = bench::BestSeconds(
      3, [&] { std::copy_n(noise.poi, static_cast<size_t>(noise.bytew) * kPageH, noiseCopy.poi); },
      [&] { filldib(noiseCopy, kPageW / 2, kPageH / 2, 0x0000FF, 0, 0, none, 0, work, 0, 0, none); });
  bench::Report("bitmaptools.fill of the wand's region on noise", noiseFill * 1000, "ms");
  f.LoadPicture(noise, u"NONAME");
  f.Host().options.TolEdit = 0;
  const auto a = std::chrono::steady_clock::now();
  f.MagicWandSelect(kPageW / 2, kPageH / 2);
  const double wand = bench::Seconds(a, std::chrono::steady_clock::now());
  bench::Report("bitmaptools.magic wand on noise (" + std::to_string(f.selpunkte.anz) + " outline points)", wand * 1000, "ms");
  bench::Report("bitmaptools.wand: time ratio to the whole-page fill", wand / fill, "x", "goal <= 2");
  bench::Report("bitmaptools.wand: time ratio to the fill of its region", wand / noiseFill, "x", "goal <= 2");

  f.LoadPicture(WhitePage(), u"NONAME");
  QImage view(1000, 800, QImage::Format_ARGB32_Premultiplied);
  f.Host().options.SizeEdit = 50;
  f.Host().options.HardEdit = 50;
  f.Host().options.OpaCityEdit = 30;
  int32_t x = 100;
  const double brush = bench::BestSeconds(10, [&] {
    f.BrushLine(x, 300, x + 20, 300, 0xFF0000);
    x += 20;
    QPainter painter(&view);
    StretchDrawDib(painter, 0, 0, 1000, 800, f.di, 0, kPageH - 800, 1000, 800);
  });
  bench::Report("bitmaptools.brush move (size 50, 20 pixels) with repaint", brush * 1000, "ms", "goal <= 16");
  for (int i = 0; i < 20; ++i) f.ZoomOutAt(0, 0);
  bench::Report("bitmaptools.repaint 1000 x 800 at 1:16", ViewRepaintSeconds(f, view) * 1000, "ms", "goal <= 16");
  for (int i = 0; i < 40; ++i) f.ZoomInAt(0, 0);
  bench::Report("bitmaptools.repaint 1000 x 800 at 16:1", ViewRepaintSeconds(f, view) * 1000, "ms", "goal <= 16");
  for (int i = 0; i < 15; ++i) f.ZoomOutAt(0, 0);

  recht_filled(f.seldib, 100, 100, 1099, 1099, 1);
  f.UpdateSelddib();
  f.MakeSelectionDragable();
  f.StartSelectionDrag(100, 100);
  int32_t step = 0;
  const double move = bench::BestSeconds(10, [&] {
    ++step;
    f.MoveDragged(100 + step * 7, 100 + step * 5);
  });
  bench::Report("bitmaptools.move of a floating 1000 x 1000 picture", move * 1000, "ms", "goal <= 16");

  // The marching outline's tick with the wand's millions of outline points, a 1000 x 800 view.
  {
    bench::EnsureApplication();
    TMDIChild child;
    child.resize(1000 + 20, 800 + 20);
    child.LoadPicture(NoisePage(), u"NONAME");
    child.Host().options.TolEdit = 0;
    child.MagicWandSelect(kPageW / 2, kPageH / 2);
    child.Host().SetScrollPosition(kPageW / 2 - 500, kPageH / 2 - 400);
    QImage tickView(1000, 800, QImage::Format_ARGB32_Premultiplied);
    const double tick = bench::BestSeconds(10, [&] {
      child.Timer1Timer();
      QPainter painter(&tickView);
      child.DrawView(painter);
    });
    bench::Report("bitmaptools.outline tick (" + std::to_string(child.selpunkte.anz) + " points) with its paint",
                  tick * 1000, "ms", "goal <= 16");
  }

  // Heap: a thousand undoable strokes against three, and the peak while a part floats.
  for (const char* floating : {"0", "1"}) {
    double end3 = 0;
    for (const int count : {3, 1000}) {
      const bench::HeapRun heap =
          bench::Heaptrack(bench::WorkerCommand("bitmaptools_strokes", {std::to_string(count), floating}), dir, "strokes");
      if (!heap.ok) {
        bench::Report("bitmaptools.strokes: heaptrack failed", count, "strokes");
        break;
      }
      const double layers = bench::ReadFigure(heap.out, "layers") / 1e6, entry = bench::ReadFigure(heap.out, "entry") / 1e6;
      const std::string what = std::string("bitmaptools.") + std::to_string(count) + " strokes" +
                               (floating[0] == '1' ? " over a floating part" : "");
      bench::Report(what + ": heap at the end", heap.leakedmb, "MB", count == 3 ? "" : "goal: as after three");
      bench::Report(what + ": heap peak", heap.peakmb, "MB",
                    "goal <= layers + 3 entries + one copy = " + std::to_string(layers + 4 * entry).substr(0, 6) + " MB");
      if (count == 3) {
        end3 = heap.leakedmb;
      } else {
        bench::Report(what + ": end less three strokes' end", heap.leakedmb - end3, "MB", "goal 0");
        // Three strokes' end is the layers and three entries with the program's own heap.
        bench::Report(what + ": peak above three strokes' end", heap.peakmb - end3, "MB",
                      "goal <= one entry in making = " + std::to_string(entry).substr(0, 5) + " MB");
      }
    }
  }
  std::filesystem::remove_all(dir);
  return uint64_t{static_cast<uint64_t>(kPageW) * kPageH * 3};
});

}  // namespace
