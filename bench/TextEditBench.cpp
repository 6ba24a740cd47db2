// Marked text, the text clipboard, rewriting runs and text blocks, side by side:
//   - Shift+Down on GeoTopo page 1 at 100 % against our full repaint of that page (the marking is
//     an overlay: goal <= 16 ms and <= 0.1x the repaint);
//   - deleting the marking of a 1,000-run page (Select all, Delete) against one interpretation
//     plus full repaint of it (goal <= 1.5x);
//   - Select all and copy of GeoTopo page 1 against `pdftotext -f 1 -l 1 -layout` (goal <= 1x);
//   - pasting 10,000 characters in 100 lines on GeoTopo page 1 against 100 Enters there (<= 2x);
//   - "Edit text..." answered OK and adding a line of text on a page of 50 MB of content against
//     interpreting that content (goal <= 0.5x each);
//   - the text-block editor answered OK on the 1,000 runs against one interpretation (<= 1x);
//   - heaptrack: 1,000 cycles of marking, Delete and Undo keep no more than the page's 20 undo
//     levels.
//
// Run: build-rel/bench/vellumor_bench textedit   (pdftotext; heaptrack for the heap)
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "Bench.h"
#include "app/AddTextForm.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace fs = std::filesystem;

namespace {

fs::path EditGeoTopo() { return bench::CorpusFolder() / "py-pdf" / "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf"; }

std::string EditRatio(double a, double b) { return b > 0 ? std::to_string(a / b).substr(0, 4) + "x" : "-"; }

double EditMedianMs(int rounds, const std::function<void()>& prepare, const std::function<void()>& run) {
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    prepare();
    times.push_back(bench::BestSeconds(1, run) * 1000);
  }
  return bench::MedianOf(times);
}

// The caret after the first character of page 1's run of four characters or more number `nth`,
// in the flow frame a click into that run computes, or with `pageframe` in the page's frame (as
// after a double click into empty space).
bool EditCaretIntoLongRun(vellumor::TMainForm& form, int nth = 0, bool pageframe = false) {
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const vellumor::ttext& o = form.texte[i];
    if (o.page != 1 || o.objtyp != vellumor::kObjText || !o.textobj || o.textobj->text.size() < 4) continue;
    if (nth-- > 0) continue;
    form.SetCursorpage(1);
    // The neighbours below are found inside the frame.
    if (pageframe)
      form.FindMaxx(true, -1, false, 72, 72, 0, 0);
    else
      form.FindMaxx(false, static_cast<int32_t>(i), false, 0, 0, 0, 0);
    form.PlaceCaretOnRun(static_cast<int32_t>(i), 1);
    // The last key's Shift may still read as held: the anchor goes to the caret.
    form.CollapseMarking();
    form.SaveForUndo(1);
    return form.cursorobj != -1;
  }
  return false;
}

void EditKey(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(QApplication::focusWidget(), &press);
  QApplication::processEvents();
}

void EditUndo(vellumor::TMainForm& form) {
  form.FlushTypingUndo();
  form.EditUndogobacktothesavedstate1->trigger();
  QApplication::processEvents();
}

// The main window on page 1 of file at 100 %, painted, dialogs answered OK as they stand.
struct EditWindow {
  bool app = (bench::EnsureApplication(), true);  // before the window
  vellumor::TMainForm form;
  bool ok = false;
  explicit EditWindow(const fs::path& file) {
    form.resize(1000, 800);
    form.show();
    form.PageControl2->setCurrentIndex(1);
    if (!bench::OpenInWindow(form, file)) return;
    vellumor::SetModalResponder([](const vellumor::ModalRequest& r) {
      return r.kind == vellumor::ModalRequest::Dialog ? int(QDialog::Accepted) : 0;
    });
    form.zoomed->setValue(100);
    form.PaintBox1->repaint();
    // The keys go to the focus widget of the active window.
    QApplication::setActiveWindow(&form);
    QApplication::processEvents();
    ok = EditCaretIntoLongRun(form);
    if (ok && !QApplication::focusWidget()) std::fprintf(stderr, "no focus widget: keys go nowhere\n");
  }
  ~EditWindow() { vellumor::SetModalResponder([](const vellumor::ModalRequest&) { return 0; }); }
  double FullRepaintMs(int rounds) {
    return EditMedianMs(
        rounds, [&] { form.pages[0].repaintneeded = true; }, [&] { form.PaintBox1->repaint(); });
  }
  double InterpretAndRepaintMs(int rounds) {
    return EditMedianMs(rounds, [] {}, [&] {
      form.InterpretPageAgain(0);
      form.pages[0].repaintneeded = true;
      form.PaintBox1->repaint();
    });
  }
};

// Shift+Down from a run with a line below it in its flow frame, against the page's full repaint.
// Down stays inside the frame a click computes, the block of lines around the run; a title page
// whose lines stand apart (GeoTopo page 1) has none below in it: the page's frame is taken then.
void ReportShiftDown(vellumor::TMainForm& form, const std::string& what, double full) {
  int below = 0;
  bool pageframe = false;
  auto search = [&] {
    for (below = 0; below < 50 && EditCaretIntoLongRun(form, below, pageframe); ++below) {
      EditKey(Qt::Key_Down, Qt::ShiftModifier);
      if (!form.MarkingEmpty()) return true;
    }
    return false;
  };
  if (!search()) {
    pageframe = true;
    search();
  }
  const double down = EditMedianMs(
      10, [&] { EditCaretIntoLongRun(form, below, pageframe); }, [&] { EditKey(Qt::Key_Down, Qt::ShiftModifier); });
  bench::Report(what + ": our full repaint (ms, median)", full, "ms");
  if (form.MarkingEmpty()) {
    bench::Report(what + ": Shift+Down found no line below any run: not measured", 0, "");
    return;
  }
  bench::Report(what + ": Shift+Down (ms, median" + (pageframe ? ", the page's frame)" : ")"), down, "ms",
                "goal <= 16 ms and <= 0.1x full (" + EditRatio(down, full) + ")");
}

fs::path EditGeoTopoPage1(const QTemporaryDir& dir) {
  const fs::path out = fs::path(dir.path().toStdString()) / "page1.pdf";
  bench::RunChild({"qpdf", EditGeoTopo().string(), "--pages", ".", "1", "--", out.string()});
  return fs::exists(out) ? out : fs::path();
}

fs::path Edit1000Runs(const QTemporaryDir& dir) {
  std::string content = "BT /F1 9 Tf\n";
  for (int r = 0; r < 1000; ++r)
    content += "1 0 0 1 " + std::to_string(20 + (r % 10) * 58) + " " + std::to_string(770 - (r / 10) * 7.5) +
               " Tm (word" + std::to_string(r) + ") Tj\n";
  content += "ET\n";
  return bench::WriteBenchFile(dir.path().toStdString(), "runs.pdf", minipdf::HelveticaPage(content));
}

static bench::Register geotopo("textedit_geotopo_page1", [] {
  QTemporaryDir dir;
  const fs::path file = EditGeoTopoPage1(dir);
  if (file.empty()) return uint64_t{0};
  EditWindow w(file);
  if (!w.ok) return uint64_t{0};
  vellumor::TMainForm& form = w.form;
  const double full = w.FullRepaintMs(5);
  ReportShiftDown(form, "GeoTopo page 1", full);

  const double pdftotext = EditMedianMs(3, [] {}, [&] {
    bench::RunMeasured({"pdftotext", "-f", "1", "-l", "1", "-layout", EditGeoTopo().string(), "/dev/null"});
  });
  const double copy = EditMedianMs(
      5, [&] { EditCaretIntoLongRun(form); },
      [&] {
        form.SelectAllText();
        form.CopyText();
      });
  if (QApplication::clipboard()->text().isEmpty()) std::fprintf(stderr, "nothing copied\n");
  bench::Report("GeoTopo page 1: pdftotext -f 1 -l 1 -layout (ms, median)", pdftotext, "ms", "peer");
  bench::Report("GeoTopo page 1: Select all and copy (ms, median)", copy, "ms",
                "goal <= 1x pdftotext (" + EditRatio(copy, pdftotext) + ")");
  return uint64_t{1};
});

// Minutes: run alone.
static bench::Register paste("textedit_geotopo_paste", [] {
  QTemporaryDir dir;
  const fs::path file = EditGeoTopoPage1(dir);
  if (file.empty()) return uint64_t{0};
  EditWindow w(file);
  if (!w.ok) return uint64_t{0};
  vellumor::TMainForm& form = w.form;

  // 100 Enters, each splitting a run, against a paste of 100 lines of 99 characters.
  const double enters = 100 * EditMedianMs(
                                  10, [&] { EditCaretIntoLongRun(form); },
                                  [&] { EditKey(Qt::Key_Return); });
  QString lines;
  for (int l = 0; l < 100; ++l) lines += QString(99, QLatin1Char('a' + l % 26)) + QLatin1Char('\n');
  QApplication::clipboard()->setText(lines);
  EditUndo(form);
  EditCaretIntoLongRun(form);
  const double paste = bench::BestSeconds(1, [&] {
                         form.PasteText();
                         QApplication::processEvents();
                       }) *
                       1000;
  bench::Report("GeoTopo page 1: 100 Enters (ms, 100x the median)", enters, "ms");
  bench::Report("GeoTopo page 1: pasting 10,000 characters in 100 lines (ms)", paste, "ms",
                "goal <= 2x (" + EditRatio(paste, enters) + ")");
  return uint64_t{1};
});

static bench::Register runs1000("textedit_1000_runs", [] {
  QTemporaryDir dir;
  EditWindow w(Edit1000Runs(dir));
  if (!w.ok) return uint64_t{0};
  vellumor::TMainForm& form = w.form;
  const double interpret = w.InterpretAndRepaintMs(5);
  ReportShiftDown(form, "1,000 runs", w.FullRepaintMs(5));
  const double del = EditMedianMs(
      5,
      [&] {
        EditUndo(form);
        EditCaretIntoLongRun(form);
        form.SelectAllText();
      },
      [&] {
        form.DeleteMarkierung();
        QApplication::processEvents();
      });
  EditUndo(form);
  const double interpretonly = EditMedianMs(5, [] {}, [&] { form.InterpretPageAgain(0); });
  int32_t bt = -1, et = -1;
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    if (form.texte[i].page != 1) continue;
    if (form.texte[i].objtyp == vellumor::kObjBT && bt < 0) bt = static_cast<int32_t>(i);
    if (form.texte[i].objtyp == vellumor::kObjET) et = static_cast<int32_t>(i);
  }
  const double block =
      bt < 0 || et < 0 ? 0 : EditMedianMs(5, [] {}, [&] {
        form.EditTextBlock(form.texte[static_cast<uint32_t>(bt)].streampos,
                           form.texte[static_cast<uint32_t>(et)].streamend, bt + 1, et + 1);
      });
  bench::Report("1,000 runs: interpretation and full repaint (ms, median)", interpret, "ms");
  bench::Report("1,000 runs: deleting the page's marking (ms, median)", del, "ms",
                "goal <= 1.5x (" + EditRatio(del, interpret) + ")");
  bench::Report("1,000 runs: interpretation (ms, median)", interpretonly, "ms");
  bench::Report("1,000 runs: the text-block editor answered OK (ms, median)", block, "ms",
                "goal <= 1x (" + EditRatio(block, interpretonly) + ")");
  return uint64_t{1000};
});

static bench::Register content50mb("textedit_50mb_content", [] {
  std::string content;
  content.reserve(51u << 20);
  content += "BT /F1 12 Tf 40 760 Td (Editing goes here) Tj ET\n";
  for (int b = 0; content.size() < (50u << 20); ++b) content += "0.5 g " + std::to_string(b % 600) + " 10 2 2 re f\n";
  QTemporaryDir dir;
  EditWindow w(bench::WriteBenchFile(dir.path().toStdString(), "big.pdf", minipdf::HelveticaPage(content)));
  if (!w.ok) return uint64_t{0};
  vellumor::TMainForm& form = w.form;
  const double interpret = EditMedianMs(3, [] {}, [&] { form.InterpretPageAgain(0); });
  const std::vector<uint8_t> before = form.pages[0].content.Bytes();
  const double edit = EditMedianMs(3, [] {}, [&] { form.EditTextsBtnClick(); });
  if (form.pages[0].content.Bytes() != before) std::fprintf(stderr, "Edit text... changed the content\n");
  vellumor::TAddTextForm* d = form.AddTextForm;
  form.FillAddTextFontList(false);
  if (d && d->ComboBox1->count() > 0) {
    d->ComboBox1->setCurrentIndex(0);
    form.ThefontToselect = d->ComboBox1->itemData(0).toInt();
  }
  const double add = !d ? 0 : EditMedianMs(
                                  3,
                                  [&] {
                                    d->Memo1->setPlainText(QStringLiteral("Added line"));
                                    d->FontSizeEd->setValue(12);
                                  },
                                  [&] { form.AddNewText(72, 72, 0, 1.0f); });
  bench::Report("50 MB of content: interpretation (ms, median)", interpret, "ms");
  bench::Report("50 MB of content: \"Edit text...\" answered OK (ms, median)", edit, "ms",
                "goal <= 0.5x (" + EditRatio(edit, interpret) + ")");
  bench::Report("50 MB of content: adding a line of text (ms, median)", add, "ms",
                "goal <= 0.5x (" + EditRatio(add, interpret) + ")");
  return uint64_t{content.size()};
});

// COUNT cycles on FILE's page 1: the caret into the first long run, Shift+End, Delete, Undo;
// prints the page's undo levels. Run under heaptrack by the case below.
static bench::RegisterWorker markheap("textedit_heap", [](const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  const int count = std::stoi(args[1]);
  auto* w = new EditWindow(args[0]);  // left alive: Qt's globals may go first at exit
  if (!w->ok) return 1;
  int deleted = 0;
  for (int i = 0; i < count; ++i) {
    EditCaretIntoLongRun(w->form);
    EditKey(Qt::Key_End, Qt::ShiftModifier);
    const int32_t before = w->form.pages[0].contentlen;
    EditKey(Qt::Key_Delete);
    deleted += w->form.pages[0].contentlen != before;
    EditUndo(w->form);
  }
  bench::PrintFigure("undolevels", w->form.pages[0].undolevels);
  bench::PrintFigure("deleted", deleted);
  return 0;
});

static bench::Register heap("textedit_heap_1000_cycles", [] {
  QTemporaryDir dir;
  const fs::path file = EditGeoTopoPage1(dir);
  if (file.empty()) return uint64_t{0};
  const fs::path tmp = dir.path().toStdString();
  double end10 = 0;
  for (const int count : {10, 1000}) {
    const bench::HeapRun run =
        bench::Heaptrack(bench::WorkerCommand("textedit_heap", {file.string(), std::to_string(count)}), tmp,
                         "textedit" + std::to_string(count));
    if (!run.ok) {
      bench::Report("textedit heap: heaptrack failed", count, "cycles");
      return uint64_t{0};
    }
    bench::Report("heap at the end after " + std::to_string(count) + " mark-delete-Undo cycles (MB)", run.leakedmb,
                  "MB",
                  "peak " + std::to_string(run.peakmb).substr(0, 6) + " MB, " +
                      std::to_string(static_cast<int>(bench::ReadFigure(run.out, "undolevels"))) + " undo levels, " +
                      std::to_string(static_cast<int>(bench::ReadFigure(run.out, "deleted"))) + " deletions");
    if (count == 10) end10 = run.leakedmb;
    else bench::Report("heap growth 10 -> 1,000 cycles (MB)", run.leakedmb - end10, "MB");
  }
  return uint64_t{1};
});

}  // namespace
