// pdfprobe-window: the probe's runs that need Qt (a window, dialogs, Qt's fonts or pictures).
// pdfprobe (pdfprobe.cpp) reads documents without a window itself and runs this program, with the
// same arguments, for every other run. What either takes:
//
// pdfprobe --canvas CALLS OUT [--pdfa] (ProbeCanvas.h)
// pdfprobe --bitmap SCRIPT IN OUT.png [--mask M.png] (ProbeBitmap.h)
// pdfprobe --edit-picture OBJ SCRIPT [--discard] --save OUT_DIR FILE (ProbePictureEditor.h)
// pdfprobe --import-text TEXT --font FACE --size N [--embed] [--unicode] --save OUT [PDF] (ProbeTextImport.h)
// pdfprobe --scan [--insert] [--page N] [--option K=V]... --save OUT [PDF] (ProbeScan.h)
// pdfprobe --separate PICTURE | --scanned SCRIPT --save OUT FILE | --difference MODE DX DY --page N FILE OUT.png (ProbeScanned.h)
// pdfprobe --search TEXT FILE... | --search-folder DIR TEXT (ProbeSearch.h)
// pdfprobe --justify OPS --save OUT_DIR FILE... (ProbeJustify.h)
// pdfprobe --textop OPS --save OUT_DIR FILE... (ProbeTextOp.h)
// pdfprobe [--password P] [--hit POINTS [--zoom Z] [--only-text]] [--selectall] [--guiwalk] [--detach DIR] [--objects] [--no-interpret] [--annotations] [--pictures DIR] [--own-jbig2] [--render DIR --dpi N [--pages A-B] [--nowrite]] [--print DIR [--dpi N]] [--icons] FILE_OR_FOLDER...
// pdfprobe --save OUT_DIR [--edit] [--no-annotation-read] FILE...: after reading (annotations and
// fields not read with --no-annotation-read), each file is saved unchanged as
// OUT_DIR/<stem>.pdf and, with --edit, edited (a line added to page 1, the last of two or more
// pages deleted) as OUT_DIR/<stem>-edit.pdf; the JSON line gains "save" (and "edit") with the
// result, milliseconds and the size written. With --attach FILE (window) the file is first
// added through the embedded-file list's "Add file...".
// Before that save: --compress N=jpeg|jpx|jbig2 gives
// the picture of object N that compression (repeatable); --remove-invalid-pictures removes the
// pictures that cannot be shown ("removed_pictures"); --shrink k=v,... shrinks the pictures
// ("shrink": result, milliseconds) with bw=jbig2|ccitt, palette=truecolor|flate,
// truecolor=jpx|jpeg, jpx=N, jpeg=N, rate=N, limit=0|1, max=N (the dialog's defaults otherwise).
// pdfprobe --save OUT_DIR --image-pdf --dpi N [--pages A-B] [--invert] [--pdfa] FILE...: the pages
// painted at N dpi into OUT_DIR/<stem>-images.pdf, one JPEG picture each (quality 85); the JSON
// line gains "image_pdf" with the file, success, milliseconds and the message of a failure.
// pdfprobe --save OUT_DIR --reduce|--remove-unused|--remove-fonts|--rewrite-lengths|--pdfa|--cmyk-pictures
// FILE...: the clean-up command or save variant run on each file, written as
// OUT_DIR/<stem>-<kind>.pdf; the JSON line gains "cleanup" (ProbeCleanup.h).
// pdfprobe --save OUT_DIR --repair|--clean text|pictures|duplicates FILE...: the page regeneration
// or a document clean-up command, saved likewise (ProbeRepair.h).
// pdfprobe --startup FILE: milliseconds from making the main window, with FILE as its command
// line, to the first painting of the page view that shows the opened document in the shown window
// (and from the process's start), the peak memory then, and the milliseconds until the whole file
// is open.
// With --settings DIR the settings live in DIR (as XDG_CONFIG_HOME) instead of an empty folder
// made for the run, and the window is closed at the end as a user closes it: a run after the
// first starts as a user's second start does.
// pdfprobe --canvas CALLS OUT [--pdfa] (ProbeCanvas.h)
// pdfprobe [--password P] --combine OUT IN...: the file combiner writes OUT from the inputs; one
// JSON line with the result, the pages, objects, outline items, fields, named destinations,
// attachments and scripts written, each input's state, the milliseconds and the peak memory.
// pdfprobe --extract OUT PAGES FILE: "Extract pages..." writes the pages PAGES ("2,4-5") of FILE
// to OUT, with the size reduction declined; the JSON line gains "extract" with the result, the
// file, the pages written and the milliseconds.
// pdfprobe --batch LIST: the runs of LIST's lines (arguments separated by tabs) in one process.
// pdfprobe --canvas CALLS OUT [--pdfa] (ProbeCanvas.h)
// pdfprobe [--password P] --outline FILE...: each bookmark of each file with its title, depth, and
// the page and point it leads to (ParseBookMark), page 0 when it leads to no page.
// Opens each PDF the way the application does and prints one JSON object per line per file: the
// road taken, the pages with their boxes and rotation, the title, the counts of bookmarks,
// named destinations and embedded files, and every font record as loaded. Files are read as a
// document without a window; only the options that show the document (--render, --print, --icons,
// --detach, --startup) make the main window, on the offscreen platform, with every message box
// answered with its default. It exits 0 once every file was tried, whatever the
// results: a crash is then plainly a crash. A test and measurement tool, not part of the product.
// Every page is interpreted: its box entry counts the objects of each kind; with --objects one
// JSON line per object follows the file's line (ProbeObjects.h); --no-interpret leaves that out
// (no counts in the boxes, interpret_ms 0), so that a timed command is not mostly the pages'
// interpretation. "pictures" lists the picture
// records; --pictures DIR decodes every image into DIR/<stem>-<obj>.png, --own-jbig2 has the own
// JBIG2 decoder tried before the library (ProbePictures.h). --annotations adds "annotations": per
// page each annotation and field record as read (ProbeAnnotations.h).
//
// With --render, every page (or pages A to B) is painted through PaintPage's picture destination
// at N dots per inch (zoom N / 96 x 100 with the screen pinned at 96) and written as
// DIR/<stem>-<page>.png; the JSON line then gains "render": one entry per page with its pixel
// size, painting state, render time, the pictures shown as missing, its annotation count, how
// many annotations were painted from appearances and by own drawing, and the counts of objects
// composited through transparency layers, shadings and pattern fills.
// --nowrite renders without writing the files (benchmarks).
//
// With --print, every page goes through the print command (100 %, each sheet the size of the
// page's shown box, --dpi N as the print resolution, 150 without it) into DIR/<stem>-print.pdf;
// the JSON line gains "print" with the file, success, milliseconds and each page's annotation count. With --icons, "Read in all
// page icons" runs on the file and "icons" gives their count and milliseconds.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/EnterPassForm.h"
#include "app/FirstPageStart.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "document/Document.h"
#include "core/LimitCounts.h"
#include "core/LargeBlocks.h"
#include "pages/EmbeddedForm.h"
#include "render/PaintBox.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "render/DibImage.h"
#include "ProbeAnnotations.h"
#include "ProbeFileLine.h"
#include "ProbeBitmap.h"
#include "ProbePictureEditor.h"
#include "ProbeCleanup.h"
#include "ProbeRepair.h"
#include "ProbeObjects.h"
#include "support/FontconfigInit.h"
#include "ProbePictures.h"
#include "ProbePictureOps.h"
#include "ProbePageOps.h"
#include "ProbeObjectOps.h"
#include "ProbeTextCommands.h"
#include "ProbeFormCsv.h"
#include "ProbeCopyPage.h"
#include "ProbeGesture.h"
#include "ProbeHit.h"
#include "ProbeGuiWalk.h"
#include "ProbeHelp.h"
#include "ProbeSelection.h"
#include "ProbeWord.h"
#include "convert/WordToPDFForm.h"
#include "ProbeExportText.h"
#include "ProbeExportDrawing.h"
#include "ProbeCanvas.h"
#include "ProbeTextImport.h"
#include "ProbeScan.h"
#include "ProbeScanned.h"
#include "ProbeSearch.h"
#include "ProbeJustify.h"
#include "ProbeTextOp.h"
#include "ProbeWatermark.h"

namespace fs = std::filesystem;
using probe::JsonNumber;
using probe::JsonString;
using probe::PeakMemoryKb;
using probe::PrintProbe;
using probe::Probe;
using probe::ProbeFile;
using probe::RenderedPage;
using probe::ResetPeakMemory;
using probe::SaveDocument;
using probe::TProbeDocument;

namespace {

struct RenderOptions {
  fs::path dir;
  bool write = true;  // --nowrite: render only (benchmarks)
  int dpi = 0;
  int first = 1, last = 1 << 30;
};

// A render file is read once, by the comparison: Qt's PNG quality 80 is zlib's fastest level,
// which writes in about half the time of the default for files a few times larger.
bool WriteRenderPng(const QImage& image, const fs::path& out) {
  QImageWriter writer(QString::fromStdString(out.string()), "PNG");
  writer.setQuality(80);
  return writer.write(image.convertToFormat(QImage::Format_RGB888));
}

// Paints the chosen pages into pictures and writes them as PNG files.
// Pictures and prints show the pages as exported with no tool chosen: no field borders of the
// tools, whether or not the file was rendered before it was printed.
void NoToolChosen(vellumor::TMainForm& form) {
  form.ZeigerBtnchecked = false;
  form.KommentarBtnchecked = false;
}

void RenderPages(vellumor::TMainForm& form, const RenderOptions& opt, const fs::path& file, Probe& p) {
  p.render = true;
  const float zoom = static_cast<float>(opt.dpi / 96.0 * 100.0);
  vellumor::gdi::TCanvas nowhere;  // the picture destination needs no canvas
  NoToolChosen(form);
  const int count = static_cast<int>(form.pages.Count());
  for (int page = std::max(1, opt.first); page <= std::min(count, opt.last); ++page) {
    RenderedPage r;
    r.page = page;
    const auto start = std::chrono::steady_clock::now();
    bool again = true;
    form.paintcounts = {};
    for (int pass = 0; again && pass < 3; ++pass)
      form.PaintPage(nowhere, page, zoom, false, 1, 0, 0, again, nullptr, false, true);
    r.layers = form.paintcounts.layers;
    r.shadings = form.paintcounts.shadings;
    r.patterns = form.paintcounts.patterns;
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.state = form.GlRotateBoxItemIndex;
    r.fromappearance = form.annotsfromappearance;
    r.owndrawn = form.annotsowndrawn;
    r.toolarge = form.surfacetoolarge;
    // Without files to write only the size is needed: a copy of the picture would add to the
    // peak memory that the render benchmark measures.
    const QImage image = opt.write ? vellumor::DibImage(form.theconvertdib) : QImage();
    const bool painted = form.theconvertdib.poi != nullptr;
    r.width = painted ? vellumor::DibWidth(form.theconvertdib) : 0;
    r.height = painted ? vellumor::DibHeight(form.theconvertdib) : 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      if (form.texte[i].page == page && form.texte[i].objtyp == vellumor::kObjPicture && form.texte[i].bildnr == -2)
        ++r.missing;
    const vellumor::TPageRec& rec = form.pages[static_cast<uint32_t>(page - 1)];
    r.annots = rec.annots ? static_cast<int>(rec.annots->Count()) : 0;
    const fs::path out = opt.dir / (file.stem().string() + "-" + std::to_string(page) + ".png");
    r.ok = !r.toolarge && r.width > 0 && r.height > 0 &&
           (!opt.write || WriteRenderPng(image, out));
    p.rendered.push_back(r);
    // A document of many pages keeps only the objects of the pages in hand.
    if (page % 10 == 0) form.deinterpretall();
  }
}

// Sees the page view's paint events once a document is open (not the opening's own events), and
// when that painting's frame has ended: the whole opening a first-page start queues at the painting
// may run inside the same event processing, and is no part of the time to the first paint.
class TFirstPaint : public QObject {
 public:
  TFirstPaint(vellumor::TMainForm& form, std::function<void()> ended) : form_(form), ended_(std::move(ended)) {}
  bool painted = false;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    // A painting before the window system shows the window is never seen: it does not count.
    const QWindow* window = form_.windowHandle();
    if (receiver == form_.PaintBox1 && event->type() == QEvent::Paint && form_.pages.Count() > 0 &&
        !form_.inopenfile && window && window->isVisible())
      painted = true;
    else if (painted && event->type() == QEvent::MetaCall && receiver->objectName() == QStringLiteral("FirstPageStart"))
      ended_();
    return false;
  }

 private:
  vellumor::TMainForm& form_;
  std::function<void()> ended_;
};

// Milliseconds since this process was started (the kernel's start time, in clock ticks since
// boot): the whole process, its libraries' loading included, as a tool run from a shell is timed.
double ProcessMilliseconds() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Fields 3 to 21 come before the start time (22).
  for (int i = 3; i <= 21 && fields >> field; ++i) {
  }
  unsigned long long ticks = 0;
  if (!(fields >> ticks)) return -1;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (now.tv_sec + now.tv_nsec / 1e9 - static_cast<double>(ticks) / sysconf(_SC_CLK_TCK)) * 1000;
}

int RunStartup(const std::string& file, char* program, bool closeatend) {
  QElapsedTimer clock;
  clock.start();
  // As the program starts: page 1 first, the whole file right after its first painting.
  vellumor::AllowFirstPageStart(true);
  vellumor::TMainForm form(nullptr, {QString::fromLocal8Bit(program), QString::fromStdString(file)});
  const qint64 created = clock.elapsed();
  qint64 ms = -1;
  double processms = -1;
  long paintpeak = -1;
  auto paintended = [&] {
    if (ms >= 0) return;
    ms = clock.elapsed();
    processms = ProcessMilliseconds();
    paintpeak = PeakMemoryKb();
  };
  TFirstPaint watch(form, paintended);
  qApp->installEventFilter(&watch);
  form.show();
  const qint64 shown = clock.elapsed();
  // The first show opens the file; the page view paints when the event loop runs. A file that
  // did not open leaves nothing to paint.
  while (!watch.painted && form.pages.Count() > 0 && clock.elapsed() < 600000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  paintended();
  qApp->removeEventFilter(&watch);
  // Then the whole opening, which the first painting queued.
  while (vellumor::FirstPageStartPending(form) && clock.elapsed() < 600000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  QApplication::processEvents();
  const qint64 complete = clock.elapsed();
  // created: the window made; shown: its first show done, which opens the file (or its first
  // page); startup: the first painting; process_paint: the same from the process's start;
  // complete: the whole file open, with "pages" counted then.
  std::printf("{\"file\":%s,\"pages\":%u,\"painted\":%s,\"created_ms\":%lld,\"shown_ms\":%lld,\"startup_ms\":%lld,"
              "\"process_paint_ms\":%.1f,\"paint_peak_kb\":%ld,\"complete_ms\":%lld,\"complete_peak_kb\":%ld}\n",
              JsonString(file).c_str(), form.pages.Count(), watch.painted ? "true" : "false",
              static_cast<long long>(created), static_cast<long long>(shown), static_cast<long long>(ms), processms,
              paintpeak, static_cast<long long>(complete), PeakMemoryKb());
  std::fflush(stdout);
  // The close handler stores the options and the window's placement for the next start.
  if (closeatend) {
    form.close();
    QApplication::processEvents();
  }
  return watch.painted && !vellumor::FirstPageStartPending(form) ? 0 : 1;
}

}  // namespace

std::string Utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

const char* StateName(vellumor::TCombineInputState state) {
  switch (state) {
    case vellumor::TCombineInputState::read: return "read";
    case vellumor::TCombineInputState::skipped: return "skipped";
    case vellumor::TCombineInputState::cutshort: return "cut short";
    case vellumor::TCombineInputState::notreached: return "not reached";
  }
  return "";
}

// The page list's rows of the pages chosen, selected, and "Extract pages..." answered with out.
std::string Extract(vellumor::TMainForm& form, const fs::path& out, const std::vector<int>& pages, QString& dialogfile) {
  form.Act(QStringLiteral("DonotShrinkWhenExtractChecked"))->setChecked(true);
  form.ListView1->clearSelection();
  for (int page : pages)
    if (page <= form.ListView1->topLevelItemCount()) form.ListView1->topLevelItem(page - 1)->setSelected(true);
  std::error_code ec;
  fs::remove(out, ec);
  dialogfile = QString::fromStdString(out.string());
  const auto start = std::chrono::steady_clock::now();
  form.Act(QStringLiteral("ExtractPagesBtn"))->trigger();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  dialogfile.clear();
  const bool written = fs::exists(out, ec);
  int count = 0;
  if (written) {
    TProbeDocument check;
    if (check.openthePDFnow(out)) count = static_cast<int>(check.pages.Count());
  }
  return std::string("{\"ok\":") + (written ? "true" : "false") + ",\"file\":" + JsonString(out.string()) +
         ",\"pages\":" + std::to_string(count) + ",\"ms\":" + JsonNumber(ms) + "}";
}

int RunCombine(TProbeDocument& doc, const fs::path& out, const std::vector<fs::path>& inputs) {
  ResetPeakMemory();
  const auto start = std::chrono::steady_clock::now();
  const int32_t result = doc.AddPDFs2One(out, inputs);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const vellumor::TCombineResult& r = doc.combineresult;
  int skipped = 0;
  std::string list;
  for (const vellumor::TCombineInputReport& in : r.inputs) {
    if (in.state == vellumor::TCombineInputState::skipped) ++skipped;
    if (!list.empty()) list += ",";
    list += "{\"file\":" + JsonString(in.file.string()) + ",\"state\":\"" + StateName(in.state) +
            "\",\"pages\":" + std::to_string(in.pages) + ",\"plaincopy\":" + (in.plaincopy ? "true" : "false") +
            ",\"message\":" + JsonString(Utf8(in.message)) + "}";
  }
  std::printf("{\"combine\":%s,\"result\":%d,\"pages\":%lld,\"objects\":%lld,\"skipped\":%d,\"outline_items\":%zu,"
              "\"fields\":%lld,\"names\":%lld,\"attachments\":%lld,\"scripts\":%lld,\"messages\":%d,\"inputs\":[%s],"
              "\"ms\":%s,\"peak_kb\":%ld}\n",
              JsonString(out.string()).c_str(), result, static_cast<long long>(r.pages), static_cast<long long>(r.objects),
              skipped, r.outline.size(), static_cast<long long>(r.fields), static_cast<long long>(r.names),
              static_cast<long long>(r.attachments), static_cast<long long>(r.scripts), doc.messages, list.c_str(),
              JsonNumber(ms).c_str(), PeakMemoryKb());
  return result == 1 ? 0 : 1;
}

// Each bookmark as the bookmark tab resolves it.
void PrintOutline(TProbeDocument& doc, const fs::path& file) {
  const bool ok = doc.openthePDFnow(file);
  std::string items;
  for (size_t i = 0; ok && i < doc.outlineitems.size(); ++i) {
    const vellumor::TOutlineItem& item = doc.outlineitems[i];
    int depth = 0;
    for (int32_t p = item.parent; p >= 0 && depth <= static_cast<int>(i); p = doc.outlineitems[static_cast<size_t>(p)].parent)
      ++depth;
    vellumor::TBookData book;
    book.a = item.action;
    book.dest = item.destination;
    book.se = item.structure;
    bool found = false;
    int32_t page = 0;
    float x = 0, y = 0;
    doc.ParseBookMark(&book, found, page, x, y);
    if (!items.empty()) items += ",";
    items += "{\"title\":" + JsonString(Utf8(item.title)) + ",\"depth\":" + std::to_string(depth) +
             ",\"page\":" + std::to_string(found ? page : 0) + ",\"x\":" + JsonNumber(found ? x : 0) +
             ",\"y\":" + JsonNumber(found ? y : 0) + "}";
  }
  std::printf("{\"file\":%s,\"ok\":%s,\"outline\":[%s]}\n", JsonString(file.string()).c_str(), ok ? "true" : "false",
              items.c_str());
  std::fflush(stdout);
}

// One run of the probe: args as a command line gives them (args[0] the program). The application
// object is made by the first run that needs a window and kept for the process's later runs.
int RunProbe(const std::vector<std::string>& args, std::optional<QApplication>& application) {
  if (args.size() > 1 && args[1] == "--word")
    return probe::word::Run(args, vellumor::gdi::PlayWinMetafile, vellumor::RenderImportPages);
  if (args.size() > 1 && args[1] == "--bitmap") return probe::bitmap::Run(args);
  std::vector<char*> argvec;
  for (const std::string& a : args) argvec.push_back(const_cast<char*>(a.c_str()));
  argvec.push_back(nullptr);
  const int argc = static_cast<int>(args.size());
  char** argv = argvec.data();
  static int qargc = 1;
  static std::string program = args[0];
  static char* qargv[] = {program.data(), nullptr};
  auto startapplication = [&] {
    if (!application) application.emplace(qargc, qargv);
  };
  probe::TDocumentOptions o;  // the options a run without a window takes (ProbeFileLine.h)
  RenderOptions render;
  std::string startup;
  std::string settingsdir;  // --settings DIR: the settings folder kept across runs
  fs::path detach;
  bool icons = false;  // --icons: "Read in all page icons" of every file, timed
  fs::path printdir;  // --print DIR: every page through the print command into DIR/<stem>-print.pdf
  QString attach;  // --attach FILE: added to the embedded files before the save
  std::string pageops;  // --pageop OPS: page commands before the save (ProbePageOps.h)
  std::string objectops;  // --objectop OPS: restyling before the save (ProbeObjectOps.h)
  std::string textcmds;   // --textcmd OPS: commands on text runs before the save (ProbeTextCommands.h)
  bool imagepdf = false, imageinvert = false, imagepdfa = false;
  std::vector<fs::path> files;
  fs::path combineout;   // --combine OUT: the inputs follow
  probe::formcsv::Options formcsv;  // --csv-import, --csv-export (ProbeFormCsv.h)
  probe::exportdrawing::Options drawing;  // --export-dxf, --export-svg (ProbeExportDrawing.h)
  std::string hitspec;  // --hit POINTS [--zoom Z] [--only-text] (ProbeHit.h)
  bool selectall = false;  // --selectall (ProbeSelection.h)
  probe::exporttext::Options exporttext;  // --export-text, --export-csv, --export-rtf (ProbeExportText.h)
  bool guiwalk = false;    // --guiwalk (ProbeGuiWalk.h)
  std::string pictureops;  // --pictureop OPS (ProbePictureOps.h)
  std::string editobj;     // --edit-picture OBJ SCRIPT [--discard] (ProbePictureEditor.h)
  fs::path editscript;
  bool editdiscard = false;
  double hitzoom = 100;
  fs::path gesturescript;  // --gesture SCRIPT [--save OUT_DIR] (ProbeGesture.h)
  int copypage = 0;        // --copypage N [--save OUT_DIR] (ProbeCopyPage.h)
  fs::path watermarksettings;  // --watermark SETTINGS [FILE...] (ProbeWatermark.h)
  bool hitonlytext = false;
  bool outline = false;  // --outline
  fs::path extractout;      // --extract OUT PAGES
  std::vector<int> extractpages;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (const probe::TParsed parsed = probe::ParseDocumentOption(i, argc, argv, o); parsed != probe::TParsed::no) {
      if (parsed == probe::TParsed::wrong) return 2;
      continue;
    }
    if (probe::formcsv::Parse(arg, i, argc, argv, formcsv)) continue;
    if (probe::exporttext::Parse(arg, i, argc, argv, exporttext)) continue;
    if (probe::exportdrawing::Parse(arg, i, argc, argv, drawing)) continue;
    if (arg == "--selectall") {
      selectall = true;
      continue;
    }
    if (arg == "--edit-picture" && i + 2 < argc) {
      editobj = argv[++i];
      editscript = argv[++i];
      continue;
    }
    if (arg == "--discard") {
      editdiscard = true;
      continue;
    }
    if (arg == "--pictureop" && i + 1 < argc) {
      pictureops = argv[++i];
      continue;
    }
    if (arg == "--guiwalk") {
      guiwalk = true;
      continue;
    }
    if (probe::copypage::Parse(arg, i, argc, argv, copypage)) continue;
    if (arg == "--watermark" && i + 1 < argc) {
      watermarksettings = argv[++i];
      continue;
    }
    if (arg == "--gesture" && i + 1 < argc) {
      gesturescript = argv[++i];
      continue;
    }
    if (arg == "--hit" && i + 1 < argc) {
      hitspec = argv[++i];
      continue;
    }
    if (arg == "--zoom" && i + 1 < argc) {
      hitzoom = std::atof(argv[++i]);
      continue;
    }
    if (arg == "--only-text") {
      hitonlytext = true;
      continue;
    }
    if (arg == "--combine" && i + 1 < argc) {
      combineout = argv[++i];
      continue;
    }
    if (arg == "--extract" && i + 2 < argc) {
      extractout = argv[++i];
      if (!probe::pageops::PageList(argv[++i], extractpages)) {
        std::fprintf(stderr, "--extract needs OUT and pages such as 2,4-5\n");
        return 2;
      }
      continue;
    }
    if (arg == "--outline") {
      outline = true;
      continue;
    }
    if (arg == "--settings" && i + 1 < argc) {
      settingsdir = argv[++i];
      continue;
    }
    if (arg == "--startup" && i + 1 < argc) {
      startup = argv[++i];
      continue;
    }
    if (arg == "--detach" && i + 1 < argc) {
      detach = argv[++i];
      fs::create_directories(detach);
      continue;
    }
    if (arg == "--icons") {
      icons = true;
      continue;
    }
    if (arg == "--attach" && i + 1 < argc) {
      attach = QString::fromLocal8Bit(argv[++i]);
      continue;
    }
    if (arg == "--textcmd" && i + 1 < argc) {
      textcmds = argv[++i];
      continue;
    }
    if (arg == "--objectop" && i + 1 < argc) {
      objectops = argv[++i];
      continue;
    }
    if (arg == "--pageop" && i + 1 < argc) {
      pageops = argv[++i];
      continue;
    }
    if (arg == "--image-pdf" || arg == "--invert" || arg == "--pdfa") {
      (arg == "--image-pdf" ? imagepdf : arg == "--invert" ? imageinvert : imagepdfa) = true;
      // Without --image-pdf, --pdfa is the PDF/A save of the document.
      if (arg == "--pdfa") o.cleanupkind = "pdfa";
      continue;
    }
    if (arg == "--print" && i + 1 < argc) {
      printdir = argv[++i];
      continue;
    }
    if (arg == "--render" && i + 1 < argc) {
      render.dir = argv[++i];
      continue;
    }
    if (arg == "--nowrite") {
      render.write = false;
      continue;
    }
    if (arg == "--dpi" && i + 1 < argc) {
      render.dpi = std::atoi(argv[++i]);
      continue;
    }
    if (arg == "--pages" && i + 1 < argc) {
      const std::string range = argv[++i];
      const size_t dash = range.find('-');
      render.first = std::atoi(range.substr(0, dash).c_str());
      render.last = dash == std::string::npos ? render.first : std::atoi(range.substr(dash + 1).c_str());
      continue;
    }
    probe::AddFiles(arg, files);
  }
  // Openings record their files in the recent-file list: keep the user's settings out of it.
  QTemporaryDir settings;
  if (!settingsdir.empty())
    setenv("XDG_CONFIG_HOME", settingsdir.c_str(), 1);
  else if (settings.isValid())
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
  if (!combineout.empty() || outline) {
    testsupport::LoadFontconfigOutsideLeakCheck();
    TProbeDocument doc;
    doc.settingsfolder = fs::path(vellumor::SettingsFolder().toStdU16String());
    if (!o.password.empty()) doc.headlesspasswords.push_back(QString::fromStdString(o.password).toStdU16String());
    if (!combineout.empty()) return RunCombine(doc, combineout, files);
    for (const auto& f : files) {
      doc.headlesspasswordsused = 0;
      PrintOutline(doc, f);
    }
    return 0;
  }
  if (exporttext.Any()) {
    startapplication();
    return probe::exporttext::Run(exporttext, render.first, render.last, files, JsonString);
  }
  if (selectall) {
    startapplication();
    return probe::selection::Run(files, JsonString);
  }
  if (!editobj.empty() && !o.savedir.empty()) {
    startapplication();
    return probe::pictureeditor::Run(editobj, editscript, editdiscard, o.savedir, files, JsonString);
  }
  if (!pictureops.empty() && !o.savedir.empty()) {
    startapplication();
    return probe::pictureops::Run(pictureops, o.savedir, files, JsonString);
  }
  if (guiwalk) {
    startapplication();
    return probe::guiwalk::Run(files, JsonString);
  }
  if (copypage > 0) {
    startapplication();
    return probe::copypage::Run(copypage, o.savedir, files, JsonString);
  }
  if (!watermarksettings.empty()) {
    startapplication();
    return probe::watermark::Run(watermarksettings, files, JsonString);
  }
  if (!gesturescript.empty()) {
    startapplication();
    return probe::gesture::Run(gesturescript, o.savedir, files, JsonString);
  }
  if (!hitspec.empty()) {
    startapplication();
    return probe::hit::Run(hitspec, hitzoom, hitonlytext, files, JsonString);
  }
  if (!startup.empty()) {
    startapplication();
    vellumor::SetBatchMode(true);
    return RunStartup(startup, argv[0], !settingsdir.empty());
  }
  if (files.empty() || (!render.dir.empty() && render.dpi <= 0)) {
    std::fprintf(stderr, "usage: pdfprobe [--password P] [--objects] [--annotations] [--pictures DIR] [--own-jbig2] [--render DIR --dpi N [--pages A-B]] FILE_OR_FOLDER... | pdfprobe [--settings DIR] --startup FILE\n");
    return 2;
  }
  if (!printdir.empty()) {
    std::error_code ec;
    fs::create_directories(printdir, ec);
    vellumor::gdi::SetScreenLogPixels(96);
  }
  if (imagepdf && (o.savedir.empty() || render.dpi <= 0)) {
    std::fprintf(stderr, "--image-pdf needs --save OUT_DIR and --dpi N\n");
    return 2;
  }
  if (!render.dir.empty() || imagepdf) {
    std::error_code ec;
    if (!render.dir.empty()) fs::create_directories(render.dir, ec);
    // Zoom N / 96 x 100 gives N dots per inch only with the screen at 96.
    vellumor::gdi::SetScreenLogPixels(96);
  }

  // Options that show the document (painting, printing, page icons, the embedded-file list's
  // save command) need the main window; the rest reads the document without one.
  const bool window =
      !render.dir.empty() || !printdir.empty() || icons || !detach.empty() || !attach.isEmpty() || imagepdf ||
      !extractout.empty() || !drawing.flipdir.empty();
  if (!window) {
    // The document commands that need Qt's text conversions or fonts run here.
    auto more = [&](TProbeDocument& doc, const fs::path& f, Probe& p) {
      probe::TMoreDone done;
      const std::string csv = p.ok ? probe::formcsv::Run(doc, formcsv, f) : std::string();
      const std::string drawn = p.ok ? probe::exportdrawing::Run(doc, drawing, f) : std::string();
      if (!o.savedir.empty() && p.ok) {
        done.handled = true;
        if (!textcmds.empty())
          p.textcmd = probe::textcmds::Run(doc, textcmds, o.savedir, f, JsonString);
        else if (!objectops.empty())
          p.objectop = probe::objectops::Run(doc, objectops, o.savedir, f, JsonString);
        else if (!pageops.empty())
          p.pageop = probe::pageops::Run(doc, pageops, o.savedir, f, argv[0], JsonString);
        else
          done.handled = false;
      }
      done.finish = [csv, drawn](std::string json) {
        return probe::exportdrawing::AddTo(probe::formcsv::AddTo(std::move(json), csv), drawn);
      };
      return done;
    };
    return probe::RunDocuments(o, files, fs::path(vellumor::SettingsFolder().toStdU16String()), more);
  }

  startapplication();
  // Every box gets its default answer, as in a batch run; dialogs are cancelled.
  int messages = 0;
  // The password dialog gets --password once per file; a second ask is cancelled.
  bool passwordGiven = false;
  QString detachto;  // the file "Save file..." of the embedded-file list saves to
  vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
    if (r.kind == vellumor::ModalRequest::Dialog) {
      if (auto* save = qobject_cast<QFileDialog*>(r.dialog); save && !detachto.isEmpty()) {
        save->selectFile(detachto);
        return QDialog::Accepted;
      }
      auto* pass = dynamic_cast<vellumor::TEnterPassForm*>(r.dialog);
      if (!pass || o.password.empty() || passwordGiven) return QDialog::Rejected;
      passwordGiven = true;
      pass->PassEd->setText(QString::fromStdString(o.password));
      return QDialog::Accepted;
    }
    ++messages;
    if (r.defaultButton != QMessageBox::NoButton) return r.defaultButton;
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      if (r.buttons & b) return b;
    return QMessageBox::Ok;
  });
  vellumor::TMainForm form;
  form.ownjbig2first = o.ownjbig2;
  for (const auto& f : files) {
    passwordGiven = false;
    // Limits the file trips while it is read and shown: "limits" in its line, when any did.
    vellumor::TLimitCounts limitcounts;
    const vellumor::TLimitCountScope limitscope(&limitcounts);
    std::vector<std::string> lines;
    Probe p = ProbeFile(form, messages, f, o.objects ? &lines : nullptr, o.pictures, o.annotations, o.interpret);
    if (!render.dir.empty() && p.ok) RenderPages(form, render, f, p);
    if (imagepdf && p.ok) {
      NoToolChosen(form);
      const fs::path out = o.savedir / (f.stem().string() + "-images.pdf");
      vellumor::SetJPEGQual(85);
      const auto start = std::chrono::steady_clock::now();
      const std::u16string failure =
          form.WritePagesAsPictures(out, render.dpi, render.first, render.last, imageinvert, imagepdfa);
      p.imagepdfms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      p.imagepdf = out.string();
      p.imagepdfok = failure.empty();
      p.imagepdfmessage = QString::fromStdU16String(failure).toStdString();
    }
    // --detach: each listed embedded file saved by the list's "Save file..." as 1.bin, 2.bin ...
    if (!detach.empty() && p.ok) {
      form.EmbeddedForm->Fill(&form.EmbeddedFiles);
      QTreeWidget* list = form.EmbeddedForm->ListView1;
      for (int row = 0; row < list->topLevelItemCount(); ++row) {
        list->setCurrentItem(list->topLevelItem(row));
        detachto = QString::fromStdString((detach / (std::to_string(row + 1) + ".bin")).string());
        form.EmbeddedForm->BitBtn2Click();
      }
      detachto.clear();
    }
    if (!extractout.empty() && p.ok) p.extract = Extract(form, extractout, extractpages, detachto);
    if (!attach.isEmpty() && p.ok) {
      form.EmbeddedForm->Fill(&form.EmbeddedFiles);
      form.EmbeddedForm->AddFile(attach);
    }
    if (!o.savedir.empty() && p.ok) SaveDocument(form, o.savedir, f, o.edit, p);
    if (icons && p.ok) {
      vellumor::gdi::SetScreenLogPixels(96);
      QElapsedTimer timer;
      timer.start();
      form.ReadinAllTumbsExecute();
      p.iconsms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
      p.icons = static_cast<int>(form.PageImageList.size());
    }
    if (!printdir.empty() && p.ok && form.pages.Count() > 0) {
      // At 100 %, each sheet the size of its page's shown box, at --dpi (150 without it).
      form.printDPI = static_cast<float>(render.dpi > 0 ? render.dpi : 150);
      NoToolChosen(form);
      const fs::path out = printdir / (f.stem().string() + "-print.pdf");
      QElapsedTimer timer;
      timer.start();
      p.printed = out.string();
      p.printok = form.PrintPagesToPdf(out, 1, static_cast<int32_t>(form.pages.Count()));
      for (uint32_t i = 0; i < form.pages.Count(); ++i)
        p.printannots.push_back(form.pages[i].annots ? static_cast<int>(form.pages[i].annots->Count()) : 0);
      p.printms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    const std::string site = p.ok ? probe::exportdrawing::RunWindow(form, drawing, f, render.dpi, render.first, render.last) : "";
    PrintProbe(probe::exportdrawing::AddTo(limitcounts.AddTo(p.Json()), site), lines);
  }
  vellumor::SetModalResponder({});
  return 0;
}

// pdfprobe --batch LIST ("-": standard input): one run a line, its arguments separated by tabs, as
// `pdfprobe ARGS` would run it. Starting the probe costs more than many a small file's run (Qt,
// the sanitizers, the leak check at exit), so the walks give a process many runs. A batch holds
// runs of one kind: a run gets a document and window of its own, but the process's caches and
// the application object are shared as among several files of one run. Each run is named on
// standard error before it starts, so a crash names its run; the exit status is the first
// failing run's.
int RunBatch(const char* program, const char* list, std::optional<QApplication>& application) {
  std::ifstream file;
  if (std::string(list) != "-") {
    file.open(list);
    if (!file) {
      std::fprintf(stderr, "--batch: cannot read %s\n", list);
      return 2;
    }
  }
  std::istream& in = file.is_open() ? static_cast<std::istream&>(file) : std::cin;
  int status = 0, item = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> args{program};
    std::stringstream fields(line);
    for (std::string a; std::getline(fields, a, '\t');) args.push_back(a);
    std::fprintf(stderr, "pdfprobe --batch: run %d: %s\n", ++item, line.c_str());
    std::fflush(stderr);
    const int s = RunProbe(args, application);
    if (status == 0) status = s;
  }
  return status;
}

int main(int argc, char** argv) {
  vellumor::KeepFreedHeapMemory();  // as the program does
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::optional<QApplication> application;
  if (argc == 2 && probe::help::IsHelp(argv[1])) return probe::help::PrintHelp();
  if (argc == 3 && std::string(argv[1]) == "--batch") return RunBatch(argv[0], argv[2], application);
  if (int rc = 0; probe::canvas::Run(std::vector<std::string>(argv, argv + argc), rc, JsonString)) return rc;
  if (int rc = 0; probe::textimport::Run(std::vector<std::string>(argv, argv + argc), rc,
                                         [&] { if (!application) application.emplace(argc, argv); }, JsonString))
    return rc;
  if (int rc = 0; probe::scanpage::Run(std::vector<std::string>(argv, argv + argc), rc,
                                        [&] { if (!application) application.emplace(argc, argv); }, JsonString))
    return rc;
  if (int rc = 0; probe::scanned::Run(std::vector<std::string>(argv, argv + argc), rc,
                                       [&] { if (!application) application.emplace(argc, argv); }, JsonString))
    return rc;
  if (int rc = 0; probe::search::Run(std::vector<std::string>(argv, argv + argc), rc,
                                      [&] { if (!application) application.emplace(argc, argv); }, JsonString))
    return rc;
  if (int rc = 0; probe::justify::Run(std::vector<std::string>(argv, argv + argc), rc,
                                       [&] { if (!application) application.emplace(argc, argv); }, JsonString))
    return rc;
  if (int rc = 0; probe::textop::Run(std::vector<std::string>(argv, argv + argc), rc,
                                      [&] { if (!application) application.emplace(argc, argv); }, JsonString))
    return rc;
  return RunProbe(std::vector<std::string>(argv, argv + argc), application);
}
