// Printing: every page of a range is rendered by PaintPage's print destination at the reference
// resolution and stretched onto the printer page by the printer-to-reference ratio, placed and
// clipped by the print settings (PrintGeometry). The page setup dialog shows the same placement
// in small; "Print (Acrobat)..." hands a written copy of the document to the print system.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>

#include "app/MainForm.h"
#include "app/PageSetupForm.h"
#include "app/PrintGeometry.h"
#include "core/Helpers.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/DibImage.h"
#include "render/PaintBox.h"
#include "render/PageGeometry.h"
#include "render/PageObjectRelease.h"

namespace vellumor {

namespace {

// PaintPage asks for another pass while the interpreter needs one; a few are always enough.
constexpr int kMaxPrintPasses = 4;

// The paper of a page printed at its own size: its shown box, turned by /Rotate.
QPageLayout PagePaper(const TPageRec& page) {
  const TPageBox box = ShownBox(page);
  double w = box.x2 - box.x1, h = box.y2 - box.y1;
  // A quarter turn swaps the sides: a 595 x 842 page with /Rotate 90 needs paper 842 wide and 595
  // high.
  if (page.rotate == 90 || page.rotate == 270) std::swap(w, h);
  // Exactly the page's size: a size near a standard paper must not snap to it.
  const QPageSize size(QSizeF(std::max(w, 1.0), std::max(h, 1.0)), QPageSize::Point, QString(), QPageSize::ExactMatch);
  // Portrait keeps width and height as given even when the page is wider than high; Landscape
  // would swap them a second time.
  return QPageLayout(size, QPageLayout::Portrait, QMarginsF());
}

}  // namespace

// Made on first use and then shared by printing and both setup dialogs, so choices made in one
// carry over to the next. Full page mode puts the origin at the paper's corner instead of the
// printable area's.
QPrinter& TMainForm::ThePrinter() {
  if (!Printer) {
    Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    Printer->setFullPage(true);
  }
  return *Printer;
}

// Collects the current print members into a copy. PrintPageRange takes it once before its loop, so
// events handled between pages cannot change the placement in mid-job.
TPrintSettings TMainForm::PrintSettings() const {
  TPrintSettings s;
  s.dpi = printDPI;
  s.physicalres = printusephysicalres;
  s.zoom = printzoom;
  s.scalemode = printscaletopage;
  s.marginx = printmarginx;
  s.marginy = printmarginy;
  s.movex = printmovex;
  s.movey = printmovey;
  return s;
}

// Prints pages from .. to, counted from 1 and cut to the document. With pagepaper each page gets
// paper of its own size; otherwise the printer's layout stays. Returns false when the range is
// empty or the printer cannot be started.
bool TMainForm::PrintPageRange(QPrinter& printer, int32_t from, int32_t to, bool pagepaper) {
  const auto count = static_cast<int32_t>(pages.Count());
  from = std::max(from, 1);
  to = std::min(to, count);
  if (from > to) return false;
  printer.setDocName(QStringLiteral("Vellumor"));
  // The first page's layout has to be set before the painter begins, and later ones before
  // newPage, because a started page keeps its size.
  if (pagepaper) printer.setPageLayout(PagePaper(pages[static_cast<uint32_t>(from - 1)]));
  const int32_t remembered = pageed ? static_cast<int32_t>(pageed->value()) : 1;
  if (keyedit) keyedit->setFocus();
  // Cleared so that an Escape pressed before this job does not end it at once.
  escapepressed = false;
  QPainter painter;
  const TPrintSettings settings = PrintSettings();
  const int32_t viewdpi = ViewDpi();
  gdi::TCanvas& measuring = PaintBox1Canvas();
  bool begun = false;
  for (int32_t i = from; i <= to; ++i) {
    if (escapepressed) break;
    TPageRec& page = pages[static_cast<uint32_t>(i - 1)];
    if (!begun) {
      // Beginning the painter opens the first page, so newPage is called from the second one on.
      if (!painter.begin(&printer)) return false;
      begun = true;
    } else {
      if (pagepaper) printer.setPageLayout(PagePaper(page));
      printer.newPage();
    }
    if (pageed) {
      // Raised before setValue and lowered after it, since a Qt change signal runs its handlers
      // within the call.
      setnoscrollpos = true;
      pageed->setValue(i);
      setnoscrollpos = false;
    }
    // The placement below is computed from this box, so it is refreshed first.
    page.pagebox = ShownBox(page);
    const QRect paper = printer.pageRect(QPrinter::DevicePixel).toRect();
    const TPrintPlacement place =
        PlacePrintedPage(settings, printer.resolution(), viewdpi, paper.width(), paper.height(),
                         static_cast<double>(page.pagebox.x2) - page.pagebox.x1,
                         static_cast<double>(page.pagebox.y2) - page.pagebox.y1, page.rotate);
    // Remembered so that objects the page already had before printing are kept; those made for the
    // job are released after the page.
    const bool wasinterpreted = page.interpreted;
    if (!place.blank) {
      // The clip bounds exclude their right and bottom edge, while a QRect built from two corners
      // includes the second one: 0 to 100 must become 0 .. 99.
      painter.setClipRect(QRect(QPoint(place.clipleft, place.cliptop),
                                QPoint(place.clipright - 1, place.clipbottom - 1)));
      // Set just around the PaintPage calls. The painter is local to this function, so the pointer
      // must be cleared before it goes away.
      printerpainter = &painter;
      bool again = true;
      // PaintPage reports through `again` whether it needs another pass; the limit keeps a page
      // that goes on asking from holding up the job.
      for (int pass = 0; again && pass < kMaxPrintPasses; ++pass)
        PaintPage(measuring, i, static_cast<float>(place.zoom), true, place.ratio, place.paintx, place.painty, again,
                  PaintBox1, false, false);
      printerpainter = nullptr;
      painter.setClipping(false);
    }
    // The job holds one page's objects at a time.
    if (!wasinterpreted && pages[static_cast<uint32_t>(i - 1)].interpreted) ReleasePageObjects(*this, i);
    PaintBox1->update();
    // Escape between pages ends the job after the page being printed.
    QCoreApplication::processEvents();
  }
  if (begun) painter.end();
  if (pageed) {
    setnoscrollpos = true;
    pageed->setValue(remembered);
    setnoscrollpos = false;
  }
  PaintBox1->update();
  // A job ended early by Escape still returns true, because printing had begun.
  return begun;
}

// Unlike PrintPageRange, which trims the range, this refuses one that reaches outside the
// document.
bool TMainForm::PrintPagesToPdf(const std::filesystem::path& file, int32_t from, int32_t to) {
  if (from < 1 || to > static_cast<int32_t>(pages.Count()) || from > to) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(file.string()));
  printer.setFullPage(true);
  printer.setResolution(static_cast<int>(printDPI > 0 ? printDPI : 150));
  // Each page on paper of its own size, at 100 %.
  const float keptzoom = printzoom, keptmx = printmarginx, keptmy = printmarginy, keptx = printmovex,
              kepty = printmovey;
  const int32_t keptmode = printscaletopage;
  // PrintPageRange reads its settings from these members, so they are overwritten for the job and
  // put back afterwards. The resolution settings are left as they are.
  printzoom = 100;
  printscaletopage = 0;
  printmarginx = printmarginy = printmovex = printmovey = 0;
  const bool ok = PrintPageRange(printer, from, to, true);
  printzoom = keptzoom;
  printscaletopage = keptmode;
  printmarginx = keptmx;
  printmarginy = keptmy;
  printmovex = keptx;
  printmovey = kepty;
  return ok;
}

// In autoprintmode the dialog is skipped and the range set on the printer just before is used.
// Returns false for an empty document, a cancelled dialog or a job that did not start.
bool TMainForm::FilePrint1Click() {
  const auto count = static_cast<int32_t>(pages.Count());
  if (count == 0) return false;
  QPrinter& printer = ThePrinter();
  // The printer object outlives one job, so a range left from an earlier print is replaced.
  printer.setFromTo(1, count);
  if (!autoprintmode) {
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setMinMax(1, count);
    dialog.setFromTo(1, count);
    if (ShowModal(&dialog) != QDialog::Accepted) return false;
  }
  int32_t from = printer.fromPage(), to = printer.toPage();
  // "All pages" leaves no range: the whole document.
  if (printer.printRange() == QPrinter::AllPages || from <= 0 || to <= 0) {
    from = 1;
    to = count;
  }
  // The paper stays the one chosen for the printer, not the page's own size.
  return PrintPageRange(printer, from, to, false);
}

// Both commands need the WriteDocumentCopy callback. The state is taken at the moment of the call,
// so this has to run again whenever the callback is set or cleared.
void TMainForm::UpdateCopyCommands() {
  const bool canwrite = static_cast<bool>(WriteDocumentCopy);
  if (QAction* a = Act(QStringLiteral("FilePrintAcrobat1"))) a->setEnabled(canwrite);
  if (QAction* a = Act(QStringLiteral("FileSendasemailattachment1"))) a->setEnabled(canwrite);
}

void TMainForm::FilePrintAcrobat1Click() {
  if (pages.Count() == 0 || !WriteDocumentCopy) return;
  std::filesystem::path file;
  try {
    file = UniqueTempFileName("decrpt", ".pdf");
  } catch (const std::exception&) {
    return;
  }
  const QString name = QString::fromStdString(file.string());
  // Just the result 1 counts as a written file; after any other the partial file is removed.
  if (WriteDocumentCopy(file) == 1) {
    // The print system reads the file later: it is deleted when the program ends.
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    // Started detached, so the command does not depend on this program staying open. The "--" ends
    // the options, so the file name cannot be taken for one.
    if (!lp.isEmpty()) QProcess::startDetached(lp, {QStringLiteral("-t"), QStringLiteral("Vellumor"), QStringLiteral("--"), name});
    tempfiles.append(name);
  } else {
    std::error_code ec;
    // The error_code form does not throw, so a file that cannot be removed is ignored.
    std::filesystem::remove(file, ec);
  }
  PaintBox1->update();
}

void TMainForm::FilePagesetup2Click() {
  QPrinter& printer = ThePrinter();
  // Built once and kept with the main window as parent; later calls reuse it and refill its
  // fields.
  if (!PageSetupForm) PageSetupForm = new TPageSetupForm(this, &printer);
  // Without the page control the number is 0, which fails the range test and skips the dialog.
  const int32_t p = pageed ? RoundEven(pageed->value()) : 0;
  if (p >= 1 && p <= static_cast<int32_t>(pages.Count())) {
    TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
    page.pagebox = ShownBox(page);
    // Points to inches: a 612 x 792 page gives 8.5 x 11.
    double pw = (static_cast<double>(page.pagebox.x2) - page.pagebox.x1) / 72;
    double ph = (static_cast<double>(page.pagebox.y2) - page.pagebox.y1) / 72;
    if (page.rotate == 90 || page.rotate == 270) std::swap(pw, ph);
    PageSetupForm->pw = pw;
    PageSetupForm->ph = ph;
    // The page at 36 pixels per inch, whatever the screen.
    const int32_t dpi = ViewDpi();
    // The zoom is a percentage of the view resolution: at 96 dpi, 3600 / 96 = 37.5 %, which is 36
    // pixels per inch.
    if (dpi > 0) {
      bool again = true;
      for (int pass = 0; again && pass < kMaxPrintPasses; ++pass)
        PaintPage(PaintBoxCanvas(), p, 3600.0f / static_cast<float>(dpi), false, 1.0f, 0, 0, again, PaintBox1, false,
                  true);
    }
    if (theconvertdib.poi && DibWidth(theconvertdib) > 0 && DibHeight(theconvertdib) > 0) {
      // The preview pass leaves its picture in theconvertdib. The dialog gets a copy with its own
      // pixels, since that bitmap is freed below.
      PageSetupForm->di = DibImage(theconvertdib).copy();
      PageSetupForm->DPIEd->SetValue(printDPI);
      PageSetupForm->ZoomEd->SetValue(printzoom);
      // Clamped to the three scale modes, so a stored value outside 0 .. 2 still selects an entry.
      PageSetupForm->ScaleMode->setCurrentIndex(std::clamp(printscaletopage, 0, 2));
      PageSetupForm->MoveXEd->SetValue(printmovex);
      PageSetupForm->MoveYEd->SetValue(printmovey);
      PageSetupForm->MarginXEd->SetValue(printmarginx);
      PageSetupForm->MarginYEd->SetValue(printmarginy);
      PageSetupForm->UsePhysicalResCheck->setChecked(printusephysicalres);
      // The print settings change on acceptance alone; any other result leaves them untouched.
      if (ShowModal(PageSetupForm) == 1) {
        printDPI = static_cast<float>(PageSetupForm->DPIEd->Value());
        printzoom = static_cast<float>(PageSetupForm->ZoomEd->Value());
        printscaletopage = PageSetupForm->ScaleMode->currentIndex();
        printmovex = static_cast<float>(PageSetupForm->MoveXEd->Value());
        printmovey = static_cast<float>(PageSetupForm->MoveYEd->Value());
        printmarginx = static_cast<float>(PageSetupForm->MarginXEd->Value());
        printmarginy = static_cast<float>(PageSetupForm->MarginYEd->Value());
        printusephysicalres = PageSetupForm->UsePhysicalResCheck->isChecked();
      }
      // The form lives on after closing, so its preview is dropped here to free the memory.
      PageSetupForm->di = QImage();
      FreeDib(theconvertdib);
    }
  }
  // Reached on every path, also after a cancelled dialog or when no page was shown.
  deinterpretall();
  PaintBox1->update();
}

// Edits the shared printer directly, so the paper chosen here is the one FilePrint1Click prints
// on.
void TMainForm::PrinterSetupActionExecute() {
  QPageSetupDialog dialog(&ThePrinter(), this);
  ShowModal(&dialog);
}

}  // namespace vellumor
