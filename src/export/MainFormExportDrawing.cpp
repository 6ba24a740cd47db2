// The drawing export commands: the file and options dialogs around the document's writers,
// progress and Escape for the page-by-page ones.
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontComboBox>
#include <QRadioButton>
#include <cmath>

#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

namespace {

// A save dialog that asks before overwriting; empty after Cancel.
QString AskDrawingExportFile(QWidget* parent, const char* name, const QString& filter, const QString& suffix) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QString::fromLatin1(name));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(suffix);
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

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
  const QString file = AskDrawingExportFile(this, "SaveDialog6", QStringLiteral("DXF files (*.dxf)"), QStringLiteral("dxf"));
  if (file.isEmpty()) return;
  ShowModal(DXFExportForm);  // closed in any way, the export goes on
  DXFExportFile(file.toStdString());
}

void TMainForm::DXFExportFile(const std::filesystem::path& fname) {
  DxfPathCount = 0;
  const bool all = DXFExportForm->AllPagesCheck->isChecked();
  const int32_t page = pageed ? static_cast<int32_t>(std::trunc(pageed->value())) : 1;
  if (DXFExportPage(fname, page, DxfOptionsOfDialog(), all) && DxfPathCount == 0)
    ShowMessage(Text(161), QString(), QMessageBox::Information);
}

void TMainForm::DoExportasSVG() {
  if (pages.Count() == 0) return;
  const QString file = AskDrawingExportFile(this, "SaveDialog8", QStringLiteral("SVG files (*.svg)"), QStringLiteral("svg"));
  if (!file.isEmpty()) ExportAsSVGFile(file.toStdString());
}

void TMainForm::ExportAsSVGFile(const std::filesystem::path& fname) {
  escapepressed = false;
  const bool texts = DXFExportForm->ConvertTextCheck->isChecked();
  TDocument::ExportAsSVGFile(fname, texts, [this](int32_t page, int32_t count) {
    QCoreApplication::processEvents();
    if (escapepressed) return false;
    if (pageed) pageed->setValue(page);  // shows and interprets the page
    SetProStatus(static_cast<int32_t>(int64_t{page} * 100 / std::max(count, 1)));
    return true;
  });
  SetProStatus(0);
}

void TMainForm::DoExportasEMF() {
  if (pages.Count() == 0) return;
  const QString file = AskDrawingExportFile(this, "SaveDialog7", QStringLiteral("EMF files (*.emf)"), QStringLiteral("emf"));
  if (file.isEmpty()) return;
  ShowModal(OutputResForm);  // closed in any way, the drawing goes on
  TEmfOptions o;
  o.resolution = static_cast<float>(OutputResForm->ResEd->Value());
  o.vectors = !vektorcheck || vektorcheck->isChecked();
  o.colors = !colorscheck || colorscheck->isChecked();
  o.logpixels = gdi::ScreenLogPixels();
  EMFExportPage(file.toStdString(), PageEdValue(), o);
}

void TMainForm::BindExportDrawingCommands(QSet<QString>& bound) {
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("ExportDXFAction", [this] { DoExportasDXF(); });
  bind("ExportAsSVGBtn", [this] { DoExportasSVG(); });
  bind("ExportASEMF", [this] { DoExportasEMF(); });
}

}  // namespace vellumor
