// The drawing export commands: the file and options dialogs around the document's writers,
// progress and Escape for the page-by-page ones.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QImage>
#include <QUrl>
#include <QFontComboBox>
#include <QRadioButton>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "app/MainForm.h"
#include "app/SaveFileDialog.h"
#include "app/PageValueDialogs.h"
#include "app/Texts.h"
#include "core/AtomicOutput.h"
#include "core/PdfStrings.h"
#include "export/FlipPagesSite.h"
#include "export/LinesOfPicture.h"
#include "platform/gdi/Canvas.h"
#include "platform/pixtrel3/JpegRows.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "render/BitmapPart.h"
#include "render/SurfaceCapture.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/BrowseEdit.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

// Runs the main form's drawing exports: DXF, SVG, EMF, the lines recognised in a picture, and the
// flip-page site. The menu handlers ask for a file or folder and show the option forms, then hand
// over to the document's writers or to WriteFlipPagesSite. Options are read from the form's
// controls when the export starts, so they keep whatever was set there last. The long runs share
// the escapepressed flag and the progress display: a command clears the flag before it starts, and
// the progress returns to 0 at the end.
TDxfOptions TMainForm::DxfOptionsOfDialog() {
  TDXFExportForm* f = DXFExportForm;
  TDxfOptions o;
  o.convertText = f->ConvertTextCheck->isChecked();
  o.textAsVector = f->TextasVectorCheck->isChecked();
  o.fontFace = f->FontBox->currentFont().family().toStdU16String();
  o.divide = static_cast<int32_t>(std::trunc(f->DivideEd->Value()));
  o.createArcs = f->createarcsCheck->isChecked();
  o.useMm = f->UsemmCheck->isChecked();
  o.scaleFont = static_cast<int32_t>(std::trunc(f->ScaleFontEd->Value()));
  o.noFilled = f->DoNoExportFilledCheck->isChecked();
  return o;
}

void TMainForm::DoExportasDXF() {
  if (pages.Count() == 0) return;
  const QString file = AskSaveFileName(this, "SaveDialog6", QStringLiteral("DXF files (*.dxf)"), QStringLiteral("dxf"));
  if (file.isEmpty()) return;
  ShowModal(DXFExportForm);  // closed in any way, the export goes on
  DXFExportFile(file.toStdString());
}

// Recognition runs before the file name is asked for, so a stopped run, or one with nothing to
// trace, ends without that dialog. It leaves the filtered picture in di, and SaveAsDXF then takes
// the drawing's scale from di's size.
void TMainForm::ExportalsDXFDatei1Click(dib& di) {
  if (!di.poi) return;
  ShowModal(RegLinesForm.get());  // closed in any way, the recognition goes on
  const auto threshold = static_cast<int32_t>(std::lround(RegLinesForm->Schwelled->Value()));
  // Cleared first, or an Escape pressed during an earlier command would stop this one at its first
  // row.
  escapepressed = false;
  const bool done = RecognizeLinesIn(*this, di, std::clamp(threshold, 1, 99), [this](int32_t row, int32_t height) {
    SetProStatus(static_cast<int32_t>(int64_t{row} * 100 / std::max(height, 1)));
    // Without this the key press would not be delivered while the scan keeps the thread busy, and
    // the flag could not change.
    QCoreApplication::processEvents();
    return !escapepressed;
  });
  SetProStatus(0);
  if (!done) return;
  const QString file = AskSaveFileName(this, "SaveDialog6", QStringLiteral("DXF files (*.dxf)"), QStringLiteral("dxf"));
  if (!file.isEmpty()) SaveAsDXF(*this, file.toStdString(), di);
}

void TMainForm::DXFExportFile(const std::filesystem::path& fname) {
  // The count has to start at zero here, because it is read after the export to tell whether a
  // drawing without paths was written. Message 161 appears only if DXFExportPage answers true and
  // the count is still zero.
  DxfPathCount = 0;
  const bool all = DXFExportForm->AllPagesCheck->isChecked();
  // Without a page control the export falls back to page 1.
  const int32_t page = pageed ? static_cast<int32_t>(std::trunc(pageed->value())) : 1;
  if (DXFExportPage(fname, page, DxfOptionsOfDialog(), all) && DxfPathCount == 0)
    ShowMessage(Text(161), QString(), QMessageBox::Information);
}

void TMainForm::DoExportasSVG() {
  if (pages.Count() == 0) return;
  const QString file = AskSaveFileName(this, "SaveDialog8", QStringLiteral("SVG files (*.svg)"), QStringLiteral("svg"));
  if (!file.isEmpty()) ExportAsSVGFile(file.toStdString());
}

void TMainForm::ExportAsSVGFile(const std::filesystem::path& fname) {
  escapepressed = false;
  // SVG has no options form of its own here; it follows the text check box of the DXF form, which
  // this command does not show.
  const bool texts = DXFExportForm->ConvertTextCheck->isChecked();
  TDocument::ExportAsSVGFile(fname, texts, [this](int32_t page, int32_t count) {
    QCoreApplication::processEvents();
    // Asked before the page is changed, so after Escape the view does not move on to another page.
    if (escapepressed) return false;
    if (pageed) pageed->setValue(page);  // shows and interprets the page
    SetProStatus(static_cast<int32_t>(int64_t{page} * 100 / std::max(count, 1)));
    return true;
  });
  SetProStatus(0);
}

void TMainForm::DoExportasEMF() {
  if (pages.Count() == 0) return;
  const QString file = AskSaveFileName(this, "SaveDialog7", QStringLiteral("EMF files (*.emf)"), QStringLiteral("emf"));
  if (file.isEmpty()) return;
  ShowModal(OutputResForm);  // closed in any way, the drawing goes on
  TEmfOptions o;
  o.resolution = static_cast<float>(OutputResForm->ResEd->Value());
  // Vectors and colours count as switched on when their check box does not exist.
  o.vectors = !vektorcheck || vektorcheck->isChecked();
  o.colors = !colorscheck || colorscheck->isChecked();
  o.logpixels = gdi::ScreenLogPixels();
  EMFExportPage(file.toStdString(), PageEdValue(), o);
}

namespace {

const char* const kFlipButtons[] = {"vcr-end.gif",   "vcr-next.gif",          "vcr-previous.gif",
                                    "vcr-start.gif", "magnifying-glass-plus.gif", "magnifying-glass-minus.gif"};

bool WriteWhole(const std::filesystem::path& file, const void* data, size_t size, bool sync = true) {
  TAtomicOutput out;
  if (!out.Open(file)) return false;
  if (!sync) out.SkipSync();
  // Commit is reached only after a complete write, so a failed one is never put in place of an
  // existing file.
  return out.Write(data, size) && out.Commit();
}

}  // namespace

// Returns an empty text unless something failed, otherwise the message to show. Each page is
// painted once into a surface, whose pixels are then shaded, saved, given the corner and saved
// again, so each step relies on what the one before left there.
std::u16string TMainForm::WriteFlipPagesSite(const std::filesystem::path& folder, double dpi, int32_t first,
                                             int32_t last) {
  namespace fs = std::filesystem;
  const int32_t count = static_cast<int32_t>(pages.Count());
  // The range is cut to the pages that exist: with 10 pages, 8 to 20 becomes 8 to 10.
  first = std::max(first, 1);
  last = std::min(last, count);
  if (first > last) return u"The page range holds no page: no site was made.";
  const fs::path program = progpath.toStdString();
  // The template and all buttons are checked before the folder is created, so a missing one leaves
  // nothing behind.
  std::ifstream in(program / "flippages.htm", std::ios::binary);
  if (!in) return u"The template \"flippages.htm\" is missing in the program folder: no site was made.";
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* button : kFlipButtons)
    if (!fs::is_regular_file(program / button))
      return u"The button \"" + Utf8ToUtf16(button) + u"\" is missing in the program folder: no site was made.";
  std::error_code ec;
  fs::create_directories(folder, ec);
  const int32_t N = FlipPictureCount(first, last);
  const std::string catalog = FlipCatalog(html, N);
  if (!WriteWhole(folder / "catalog.htm", catalog.data(), catalog.size()))
    return MessageText(5) + Utf8ToUtf16((folder / "catalog.htm").string());
  for (const char* button : kFlipButtons)
    if (!CopyFileKeepTimes(program / button, folder / button))
      return MessageText(5) + Utf8ToUtf16((folder / button).string());
  // The zoom that paints at dpi dots per inch, as saving pages as pictures computes it.
  const float zoom = static_cast<float>(dpi * 100.0 / std::max(gdi::ScreenLogPixels(), 1));
  gdi::TCanvas nowhere;
  std::u16string failure;
  // i counts pages and n pictures. For pages 8 to 10, N is 4 and i runs to 11; that last round
  // paints page 10 again only to get a surface of the right size, which is then filled with white.
  for (int32_t i = first, n = 1; i <= first + N - 1; ++i, ++n) {
    if (AbortRequested()) break;
    SetProStatus(static_cast<int32_t>(int64_t{n} * 100 / N));
    const int32_t page = std::min(i, last);
    bool again = true;
    TBitmapPart* surface = nullptr;
    {
      TSurfaceCapture capture;
      // Painting is repeated while `again` stays set, but at most 8 times, so a page that keeps
      // asking for another pass cannot hold up the export.
      for (int pass = 0; again && pass < 8; ++pass)
        PaintPage(nowhere, page, zoom, false, 1, 0, 0, again, nullptr, false, true);
      surface = capture.surface;
    }
    QImage* pixels = surface ? &surface->image : nullptr;
    // The format must be checked because the rows below are read as four bytes per pixel with the
    // colours in the first three.
    if (!pixels || pixels->isNull() || surfacetoolarge || pixels->format() != QImage::Format_RGB32) {
      failure = u"Page " + NumberText(page) + u" could not be painted at this resolution.";
      break;
    }
    // The rows point into the surface's own image and copy nothing, so they may be used only until
    // the pages are released at the end of the round.
    const TFlipRows rows{pixels->bits(), pixels->bytesPerLine(), pixels->width(), pixels->height(), 4};
    // Pictures are still renamed into place whole, but not synced one by one: two syncs a page
    // took longer than painting it, and running the command again makes them anew.
    auto save = [&](int32_t number, bool flip) {
      std::vector<uint8_t> jpeg;
      if (!WriteJpegRows(rows.top, rows.stride, rows.width, rows.height, 4, jpeg) ||
          !WriteWhole(folder / FlipPictureName(number, flip), jpeg.data(), jpeg.size(), false)) {
        failure = MessageText(5) + Utf8ToUtf16((folder / FlipPictureName(number, flip)).string());
        return false;
      }
      return true;
    };
    // An odd number of pages leaves one extra picture at the end, which is blank but shaded like
    // the others.
    if (i > last) FillWhite(rows);
    ShadeFlipPage(rows, n);
    if (!save(n, false)) break;
    TurnFlipCorner(rows, n);
    if (!save(n, true)) break;
    // The blank outer halves take the size of the first picture and can reuse its surface, since
    // both of its versions are already saved. With N = 4 these are pictures 0 and 5; only 5 also
    // gets a flip version.
    if (n == 1) {
      FillWhite(rows);
      if (!save(0, false) || !save(N + 1, false) || !save(N + 1, true)) break;
    }
    // One page picture and one page's objects held at a time.
    deinterpretall();
  }
  SetProStatus(0);
  return failure;
}

void TMainForm::FlippagesBtnExecute() {
  if (pages.Count() == 0) return;
  if (ShowModal(SelectFolderForm) != QDialog::Accepted) return;
  const QString folder = SelectFolderForm->DirectoryEdit1->Text().trimmed();
  if (folder.isEmpty()) {
    ShowErrorMessage(Text(158));
    return;
  }
  TBitmapResolution* form = BitmapResolution;
  form->ResEd->SetValue(50);
  if (ShowModal(form) != QDialog::Accepted) return;
  // The form holds the compression, so 30 there means quality 70. The setting outlives this
  // command, which is why the normal quality is put back after the site is written, even when that
  // failed.
  SetJPEGQual(static_cast<int32_t>(std::trunc(100 - form->CompressEd->Value())));
  int32_t first = 1, last = static_cast<int32_t>(pages.Count());
  if (form->RadioButton2->isChecked()) {
    first = static_cast<int32_t>(std::lround(form->frompageed->Value()));
    last = static_cast<int32_t>(std::lround(form->topageed->Value()));
  }
  escapepressed = false;
  const std::filesystem::path dir = folder.toStdString();
  const std::u16string failure = WriteFlipPagesSite(dir, form->ResEd->Value(), first, last);
  SetJPEGQual(NormalJpegQuality());
  // Dropped and painted anew, as the export has released the pages the view was showing.
  deinterpretall();
  RepaintView();
  if (!failure.empty()) {
    ShowErrorMessage(QString::fromStdU16String(failure));
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString((dir / "catalog.htm").string())));
}

// The handlers take no arguments, so ExportalsDXFDatei1Click, which needs a picture, is not among
// them.
void TMainForm::BindExportDrawingCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("ExportDXFAction", [this] { DoExportasDXF(); });
  bind("ExportAsSVGBtn", [this] { DoExportasSVG(); });
  bind("ExportASEMF", [this] { DoExportasEMF(); });
  bind("FlippagesBtn", [this] { FlippagesBtnExecute(); });
}

}  // namespace vellumor
