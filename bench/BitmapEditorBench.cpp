// The bitmap editor window on a 300-dpi A4 RGB picture (2480 x 3508): opening and saving PNG,
// JPEG and TIFF beside ImageMagick's `convert in out` (one thread), the hand-over and take-back
// beside one picture copy, a preview beside its operation and a restore, and heaptrack's figures
// of a hand-over and of ten edits and the take-back (on an 800 x 600 picture).
// Run: build-rel/bench/vellumor_bench bitmapeditor   (heaptrack for the heap rows)
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Bench.h"
#include "PhotoPage.h"
#include "bitmapeditor/ColorAdjust.h"
#include "bitmapeditor/PictureCommands.h"
#include "bitmapeditor/window/ChildFrame.h"
#include "bitmapeditor/window/DIBMainForm.h"
#include "core/Random.h"
#include "images/BitmapUtilities.h"
#include "platform/ModalHook.h"
#include "platform/pixtrel3/DibCodecs.h"

namespace {

using namespace vellumor;
namespace fs = std::filesystem;

size_t EditorBytes(const dib& d) { return static_cast<size_t>(d.bytew) * static_cast<size_t>(DibHeight(d)); }

// Leaves the editor with "use changes" after `edits` negatives, each its own undo point.
void AnswerWithEdits(int edits) {
  SetModalResponder([edits](const ModalRequest& r) -> int {
    auto* editor = r.kind == ModalRequest::Dialog ? dynamic_cast<TDIBMainForm*>(r.dialog) : nullptr;
    if (!editor) return QMessageBox::Ok;
    for (int i = 0; i < edits; ++i) RunOnPicture(*editor->MDIChild1, DibInvert);
    editor->FileExitItemClick();
    return QDialog::Accepted;
  });
}

// One hand-over of an 800 x 600 picture with `edits` edits, the editor made first (as the program
// makes it once) and the taken picture kept; prints the picture's bytes. Pictures of 2 MB and
// more are mapped blocks heaptrack does not see: this one stays below.
bench::RegisterWorker handOverWorker("bitmapeditor_handover", [](const std::vector<std::string>& args) {
  if (args.size() != 1) return 2;
  bench::EnsureApplication();
  auto* editor = new TDIBMainForm;
  dib document;
  newdib(document, 800, 600, 24);
  for (int32_t y = 0; y < 600; ++y)
    for (int32_t x = 0; x < 800; ++x) setpixel(document, x, y, static_cast<uint32_t>(x * 3 ^ y * 5));
  const int edits = std::stoi(args[0]);
  // Below 0: the heap as the program holds it before any hand-over.
  if (edits < 0) {
    std::printf("handover\npicture=%zu\nback=0\n", EditorBytes(document));
    return 0;
  }
  AnswerWithEdits(edits);
  dib back = HandPictureToEditor(*editor, MakeDIBCopy(document));
  std::printf("handover\npicture=%zu\nback=%d\n", EditorBytes(document), back.poi ? 1 : 0);
  // The document's picture is replaced by the taken one, as the program does.
  document = std::move(back);
  return 0;  // the editor and the picture stay allocated on purpose
});

bench::Register bitmapeditor("bitmapeditor_a4_rgb", [] {
  bench::EnsureApplication();
  const fs::path dir = fs::temp_directory_path() / "vellumor-bitmapeditor";
  fs::create_directories(dir);
  const dib page = bench::PhotoPage();
  const size_t bytes = EditorBytes(page);

  struct TFormat {
    const char* name;
    const char* ext;
    int32_t save;
  };
  for (const TFormat& fmt : {TFormat{"PNG", "png", kDibSavePng}, TFormat{"JPEG", "jpg", kDibSaveJpeg},
                             TFormat{"TIFF", "tif", pixtrel3::kDibTiff}}) {
    const fs::path in = dir / (std::string("in.") + fmt.ext), out = dir / (std::string("out.") + fmt.ext);
    SaveDib_(page, in, fmt.save);
    const double ours = bench::BestSeconds(3, [&] {
      dib opened = OpenDib(in, kDibOpenAuto);
      SaveDib_(opened, out, fmt.save);
    });
    double theirs = 1e30;
    for (int i = 0; i < 3; ++i)
      theirs = std::min(theirs, bench::RunChild({"convert", "-limit", "thread", "1", in.string(), out.string()}).seconds);
    const std::string name = std::string("bitmapeditor.open and save ") + fmt.name;
    bench::Report(name, ours * 1000, "ms");
    bench::Report(name + ": ImageMagick convert in out", theirs * 1000, "ms");
    bench::Report(name + ": time ratio", ours / theirs, "x", "goal <= 1.2");
  }

  TDIBMainForm editor;
  AnswerWithEdits(0);
  dib back;
  const double handOver = bench::BestSeconds(3, [&] { back = HandPictureToEditor(editor, MakeDIBCopy(page)); });
  SetModalResponder({});
  const double copy = bench::BestSeconds(3, [&] { back = MakeDIBCopy(page); });
  bench::Report("bitmapeditor.hand-over and take-back", handOver * 1000, "ms");
  bench::Report("bitmapeditor.one picture copy", copy * 1000, "ms");
  bench::Report("bitmapeditor.hand-over: time ratio to a copy", handOver / copy, "x", "goal <= 2");

  // A preview (the gamma dialog's): the copy put back, then the operation.
  TPictureFrame f;
  f.LoadPicture(MakeDIBCopy(page), u"NONAME");
  const dib kept = PreviewCopy(f);
  const TPixelScope all;
  const double preview = bench::BestSeconds(7, [&] {
    RestoreOld(f, kept);
    Gamma(f.di, FrameScope(f), 1.8);
  });
  dib work = MakeDIBCopy(page);
  const double operation = bench::BestSeconds(7, [&] { std::memcpy(work.poi, page.poi, bytes); }, [&] { Gamma(work, all, 1.8); });
  const double restore = bench::BestSeconds(7, [&] { RestoreOld(f, kept); });
  bench::Report("bitmapeditor.gamma operation / restore", operation * 1000, "ms", std::to_string(restore * 1000).substr(0, 5) + " ms");
  bench::Report("bitmapeditor.gamma preview", preview * 1000, "ms");
  bench::Report("bitmapeditor.gamma preview: ratio to operation + restore", preview / (operation + restore), "x",
                "goal <= 1");

  const double pictureMB = 800.0 * 600 * 3 / 1e6;
  const double blankMB = 320.0 * 200 * 3 / 1e6;
  double base = 0, basePeak = 0;
  for (const int edits : {-1, 0, 10}) {
    const bench::HeapRun heap = bench::Heaptrack(bench::WorkerCommand("bitmapeditor_handover", {std::to_string(edits)}), dir,
                                                 "handover");
    if (!heap.ok) {
      bench::Report("bitmapeditor.hand-over: heaptrack failed", edits, "edits");
      break;
    }
    if (edits < 0) {
      // The document's picture and the editor with its 320 x 200 blank, before any hand-over.
      base = heap.leakedmb, basePeak = heap.peakmb;
      bench::Report("bitmapeditor.before a hand-over (800 x 600 picture, editor made): heap", heap.leakedmb, "MB");
      continue;
    }
    const std::string what = "bitmapeditor.hand-over of 800 x 600 with " + std::to_string(edits) + " edits";
    bench::Report(what + ": heap peak above the heap before it", heap.peakmb - basePeak, "MB",
                  "goal <= copy + 3 entries + work copy = " + std::to_string(5 * pictureMB).substr(0, 5) + " MB");
    bench::Report(what + ": heap at the end less before", heap.leakedmb - base, "MB",
                  "goal 0 (the editor's 320 x 200 blank, " + std::to_string(blankMB).substr(0, 4) + " MB, is in both)");
  }
  fs::remove_all(dir);
  return uint64_t{bytes};
});

}  // namespace
