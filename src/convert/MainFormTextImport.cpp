// File > "Import text file...": the lines of a plain text file as text blocks on new pages. The
// pages are counted first, from the empty page's box and the chosen size, and appended in one
// rebuild; then each is filled through the add-text machinery, one block per line: left margin
// 54 units, the first baseline 54 + size below the top, one line every size units, a new page
// once the next baseline would fall below 54 units above the bottom. One font resource, offered
// on every page, serves the whole import, so its program is in the file once. Escape between two
// pages takes the import's pages away again in one rebuild.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QDoubleSpinBox>
#include <algorithm>
#include <cmath>

#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/FontDialog.h"
#include "app/MainForm.h"
#include "convert/TextFileLines.h"
#include "document/Document.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

constexpr float kImportMargin = 54;

// Lines one page takes, by the fill's rule: they go on while the sum of the sizes stays within
// top - size - 108.
size_t LinesPerPage(double top, double size) {
  if (size <= 0) return 1;
  const double room = top - size - 2 * kImportMargin;
  if (room < 0) return 1;
  return static_cast<size_t>(std::floor(room / size)) + 1;
}

}  // namespace

void TMainForm::BindTextImportCommands(QSet<QString>& bound) {
  BindAction(bound, "ImportTextAction", [this] { ImportTextActionExecute(); });
}

void TMainForm::ImportTextActionExecute() {
  if (!AddTextForm) return;
  QFileDialog dialog(this, QString());
  dialog.setObjectName(QStringLiteral("OpenDialog5"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("Text files (*.txt)"));
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const std::filesystem::path file = dialog.selectedFiles().first().toStdString();
  TFontDialog* fontdialog = AddTextForm->FontDialog2;
  if (!fontdialog || !fontdialog->Execute()) return;
  const QFont& face = fontdialog->Font;
  const double size = face.pointSizeF() > 0 ? std::fabs(face.pointSizeF()) : 12.0;
  ImportTextLines(file, face.family().toStdU16String(), face.bold(), face.italic(), size,
                  AddTextForm->EmbedCheck->isChecked(), AddTextForm->UnicodeCheck->isChecked());
}

bool TMainForm::ImportTextLines(const std::filesystem::path& file, const std::u16string& face, bool bold, bool italic,
                                double size, bool embed, bool unicode) {
  std::vector<std::u16string> lines;
  std::string error;
  if (!ReadTextFileLines(file, lines, error)) {
    ShowErrorMessage(QString::fromStdString(error));
    return false;
  }
  // The pages the lines need, counted on the empty page's box: a new document brings its first.
  const std::filesystem::path empty = EmptyPageTemplate();
  if (empty.empty()) return false;
  double top = 842;
  {
    TDocument probe;
    if (probe.openthePDFnow(empty) && probe.pages.Count() > 0) top = std::max(probe.pages[0].mediabox.y1, probe.pages[0].mediabox.y2);
  }
  const size_t perpage = LinesPerPage(top, size);
  const bool haddocument = pages.Count() > 0;
  const bool wasmodified = modifieddocument;
  const auto needed = static_cast<int32_t>(std::max<size_t>(1, (lines.size() + perpage - 1) / perpage));
  int32_t first = 0;
  if (pages.Count() == 0) {
    FileNewandemptyPDFfile1Click();
    if (pages.Count() == 0) return false;
    if (needed > 1 && !AddEmptyPages(needed - 1)) return false;
  } else {
    first = static_cast<int32_t>(pages.Count());
    if (!AddEmptyPages(needed)) return false;
  }

  const std::u16string resname = AddInstalledFont(face, bold, italic, 0, embed, unicode);
  if (resname.empty()) return false;
  const auto fontnr = static_cast<int32_t>(fonts.Count()) - 1;
  TAddTextForm& d = *AddTextForm;
  d.ComboBox1->addItem(QString::fromStdU16String(resname), fontnr);
  d.ComboBox1->setCurrentIndex(d.ComboBox1->count() - 1);
  d.FarloColorComboBox1->SetSelected(Qt::black);
  d.WinkelEd->setValue(0);
  d.FillModeCombo->setCurrentIndex(0);
  d.PasteinBackCheck->setChecked(false);
  d.CharSetBox->setCurrentIndex(0);
  d.FontSizeEd->setValue(size);
  ThefontToselect = fontnr;

  size_t next = 0;
  int32_t page = first + 1;
  // A page the size dialog made smaller takes fewer lines: what is left goes on further pages.
  for (;;) {
    if (AbortRequested()) {
      d.Memo1->clear();
      UndoTextImport(haddocument, first, wasmodified);
      return false;
    }
    if (!ImportTextRunPage(lines, next, page, size)) break;
    if (++page > static_cast<int32_t>(pages.Count()) && !AddEmptyPages(1)) break;
  }
  d.Memo1->clear();
  SetStateToModified();
  for (uint32_t i = 0; i < pages.Count(); ++i) pages[i].repaintneeded = true;
  if (PaintBox1) PaintBox1->update();
  return true;
}

void TMainForm::UndoTextImport(bool haddocument, int32_t first, bool wasmodified) {
  if (!haddocument) {
    // The document the import made goes as a whole.
    SetStateToNotModified();
    CloseBtnExecute();
    return;
  }
  // Only the import's pages are marked for the one rebuild; the user's marks come back after it.
  std::vector<bool> marks;
  for (int32_t i = 0; i < first; ++i) {
    marks.push_back(pages[static_cast<uint32_t>(i)].deleted);
    pages[static_cast<uint32_t>(i)].deleted = false;
  }
  for (auto i = static_cast<uint32_t>(first); i < pages.Count(); ++i) pages[i].deleted = true;
  // Back to the pages the document had: the rebuild's modified mark is not the user's.
  if (FinishRebuild(RemoveMarkedPages(), wasmodified) && !wasmodified) SetStateToNotModified();
  for (size_t i = 0; i < marks.size() && i < pages.Count(); ++i) pages[static_cast<uint32_t>(i)].deleted = marks[i];
  ShowPageMarks();
  if (PaintBox1) PaintBox1->update();
}

bool TMainForm::ImportTextRunPage(const std::vector<std::u16string>& lines, size_t& next, int32_t page, double size) {
  // AddNewText writes on the page of the page box.
  pageed->setValue(page);
  const TPageBox& box = pages[static_cast<uint32_t>(page - 1)].mediabox;
  const float top = std::max(box.y1, box.y2);
  const auto s = static_cast<float>(size);
  TAddTextForm& d = *AddTextForm;
  float sum = 0;
  while (next < lines.size()) {
    d.Memo1->setPlainText(QString::fromStdU16String(lines[next]));
    AddNewText(kImportMargin, top - sum - s - kImportMargin, 0, 1.0f);
    sum += s;
    ++next;
    if (sum > top - s - 2 * kImportMargin) return next < lines.size();
  }
  return false;
}

}  // namespace vellumor
