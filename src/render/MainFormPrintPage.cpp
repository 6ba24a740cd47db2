// Printing pages through QPrinter: each page is rendered by PaintPage's print destination (the
// state comes from the page's /Rotate alone) at a resolution of its own and stretched onto the
// printer page, which takes the size of the shown box. A page too large for the surface budget
// stops the printing with an error message.
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "render/PageGeometry.h"

namespace vellumor {

namespace {

// Pixels per inch of the printed rendering.
constexpr double kPrintDpi = 150;

}  // namespace

bool TMainForm::PrintPagesToPdf(const std::filesystem::path& file, int32_t from, int32_t to) {
  if (from < 1 || to > static_cast<int32_t>(pages.Count()) || from > to) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(file.string()));
  printer.setFullPage(true);
  printer.setResolution(static_cast<int>(kPrintDpi));
  auto layoutfor = [&](int32_t p) {
    const TPageRec& page = pages[static_cast<uint32_t>(p - 1)];
    const TPageBox box = ShownBox(page);
    double w = box.x2 - box.x1, h = box.y2 - box.y1;
    const int32_t state = TurnedState(0, page.rotate);
    if (state == 1 || state == 2) std::swap(w, h);
    return QPageLayout(QPageSize(QSizeF(std::max(w, 1.0), std::max(h, 1.0)), QPageSize::Point),
                       QPageLayout::Portrait, QMarginsF());
  };
  printer.setPageLayout(layoutfor(from));
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  printerpainter = &painter;
  const float zoom = static_cast<float>(kPrintDpi / ViewDpi() * 100);
  // The rendering has the printer's own resolution: no scaling.
  const float printzoom = static_cast<float>(printer.resolution() / kPrintDpi);
  gdi::TCanvas nowhere;
  bool ok = true;
  for (int32_t p = from; p <= to && ok; ++p) {
    if (p > from) {
      printer.setPageLayout(layoutfor(p));
      printer.newPage();
    }
    bool again = true;
    for (int pass = 0; again && pass < 3; ++pass)
      PaintPage(nowhere, p, zoom, true, printzoom, 0, 0, again, nullptr, false, false);
    if (surfacetoolarge) {
      ShowErrorMessage(QStringLiteral("Page %1 is too large to print at this resolution.").arg(p));
      ok = false;
    }
  }
  printerpainter = nullptr;
  painter.end();
  return ok;
}

}  // namespace vellumor
