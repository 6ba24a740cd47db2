// Saving pages as pictures: each page is painted at the chosen resolution and placed as one
// JPEG picture on a page of a new file written by TPDFCanvas. The open document keeps its name
// and modified mark. A file is left only when every page of the range was painted and written.
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QImage>
#include <QRadioButton>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "app/SettingsDialogs.h"
#include "app/Texts.h"
#include "convert/PDFWriterCanvas.h"
#include "images/ImagePdf.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/GdiFonts.h"
#include "render/BitmapPart.h"
#include "render/SurfaceCapture.h"

namespace vellumor {

void InvertOutputBitmap(const TCanvasRows& rows) {
  if (!rows.top || rows.bytesPerPixel < 3) return;
  for (int32_t y = 0; y < rows.height; ++y) {
    uint8_t* p = rows.top + int64_t{y} * rows.stride;
    for (int32_t x = 0; x < rows.width; ++x, p += rows.bytesPerPixel) {
      p[0] = static_cast<uint8_t>(~p[0]);
      p[1] = static_cast<uint8_t>(~p[1]);
      p[2] = static_cast<uint8_t>(~p[2]);
    }
  }
}

TImagePdfRange ClampedPageRange(int32_t from, int32_t to, int32_t count) {
  return {std::max(from, 1), std::min(to, count)};
}

std::u16string TMainForm::WritePagesAsPictures(const std::filesystem::path& fn, double dpi, int32_t from, int32_t to,
                                               bool invert, bool pdfa) {
  const int32_t count = static_cast<int32_t>(pages.Count());
  const TImagePdfRange range = ClampedPageRange(from, to, count);
  int32_t painted = 0;
  for (int32_t i = range.first; i <= range.last; ++i) painted += pages[static_cast<uint32_t>(i - 1)].deleted ? 0 : 1;
  if (painted == 0) return u"The page range holds no page: no file was written.";
  // The screen's resolution is what PaintPage scales the zoom by.
  const float zoom = static_cast<float>(dpi * 100.0 / std::max(gdi::ScreenLogPixels(), 1));
  // Every canvas page has the size of the largest page; smaller pages fill its top-left part.
  float w = 0, h = 0;
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    const TPageBox& b = pages[i].pagebox;
    w = std::max(w, std::abs(b.x2 - b.x1));
    h = std::max(h, std::abs(b.y2 - b.y1));
  }
  TPDFCanvas canvas;
  canvas.ispdfa = pdfa;
  canvas.PageWidth = std::max(static_cast<int32_t>(w), 1);
  canvas.PageHeight = std::max(static_cast<int32_t>(h), 1);
  if (!canvas.BeginDoc(fn)) return MessageText(5) + fn.u16string();
  gdi::TCanvas nowhere;  // the picture destination needs no canvas
  bool first = true;
  std::u16string failure;
  for (int32_t i = range.first; i <= range.last && failure.empty(); ++i) {
    const TPageRec& page = pages[static_cast<uint32_t>(i - 1)];
    if (page.deleted) continue;
    if (AbortRequested()) {
      failure = u"Stopped: no file was written.";
      break;
    }
    if (!first) canvas.NewPage();
    first = false;
    SetProStatus(static_cast<int32_t>(int64_t{i} * 100 / count));
    bool again = true;
    FreeDib(theconvertdib);
    // The page is coded from the surface it was painted on, with no 24-bit copy made. The capture
    // spans the painting alone: a command run from the events of the progress display keeps
    // its copy.
    TBitmapPart* surface = nullptr;
    {
      TSurfaceCapture capture;
      for (int pass = 0; again && pass < 8; ++pass)
        PaintPage(nowhere, i, zoom, false, 1, 0, 0, again, nullptr, false, true);
      surface = capture.surface;
    }
    QImage* pixels = surface ? &surface->image : nullptr;
    if (!pixels || pixels->isNull() || surfacetoolarge || pixels->format() != QImage::Format_RGB32) {
      failure = u"Page " + NumberText(i) + u" could not be painted at this resolution: no file was written.";
      break;
    }
    const TCanvasRows rows{pixels->bits(), pixels->bytesPerLine(), pixels->width(), pixels->height(), 4};
    if (invert) InvertOutputBitmap(rows);
    const TPageBox& b = pages[static_cast<uint32_t>(i - 1)].pagebox;
    canvas.DrawRows(0, 0, std::max(static_cast<int32_t>(std::abs(b.x2 - b.x1)), 1),
                    std::max(static_cast<int32_t>(std::abs(b.y2 - b.y1)), 1), rows);
    // Only the page in hand stays interpreted.
    deinterpretall();
  }
  SetProStatus(0);
  if (!failure.empty()) {
    canvas.AbortDoc();
  } else if (!canvas.EndDoc()) {
    failure = MessageText(5) + fn.u16string();
  }
  deinterpretall();
  RepaintView();
  return failure;
}

void TMainForm::SaveasImagePDFActionExecute() {
  const auto restore = [this] { SetJPEGQual(NormalJpegQuality()); };
  TBitmapResolution* form = BitmapResolution;
  if (ShowModal(form) != QDialog::Accepted) return restore();
  SetJPEGQual(static_cast<int32_t>(std::trunc(100 - form->CompressEd->Value())));
  if (pages.Count() == 0) return restore();
  QString target = SaveDialog1FileName;
  if (!inautosavemode || target.isEmpty()) {
    QFileDialog dialog(this, QStringLiteral("Save as"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return restore();
    target = dialog.selectedFiles().first();
  }
  int32_t from = 1, to = static_cast<int32_t>(pages.Count());
  if (form->RadioButton2->isChecked()) {
    from = static_cast<int32_t>(std::lround(form->frompageed->Value()));
    to = static_cast<int32_t>(std::lround(form->topageed->Value()));
  }
  const std::filesystem::path fn = target.toStdString();
  const std::u16string failure =
      WritePagesAsPictures(fn, form->ResEd->Value(), from, to, inverttheoutputbitmap, outputaspdfa);
  if (!failure.empty())
    ShowErrorMessage(QString::fromStdU16String(failure));
  else if (ShowPDFCheck && ShowPDFCheck->isChecked())
    QDesktopServices::openUrl(QUrl::fromLocalFile(target));
  restore();
}

void TMainForm::Action17Execute() {
  inverttheoutputbitmap = true;
  SaveasImagePDFActionExecute();
  inverttheoutputbitmap = false;
}

void TMainForm::SaveasPDFaExecute() {
  outputaspdfa = true;
  SaveasImagePDFActionExecute();
  outputaspdfa = false;
}

}  // namespace vellumor
