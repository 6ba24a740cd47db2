// "Split into separate files...", "Split double pages into single pages" and "Alternate mix
// pages with pages of another PDF file...": the dialogs and the page list around the document's
// split, double and mix.
#include <QFileDialog>
#include <QTreeWidget>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace fs = std::filesystem;

void TMainForm::SplitPDFBtnClick() {
  if (pages.Count() == 0) return;
  const QString chosen = AskSaveAsName();
  if (chosen.isEmpty()) return;
  const fs::path base = chosen.toStdString();
  const uint32_t listed = std::min<uint32_t>(pages.Count(), static_cast<uint32_t>(ListView1->topLevelItemCount()));
  for (uint32_t k = 0; k < listed; ++k) {
    if (!ListView1->topLevelItem(static_cast<int>(k))->isSelected()) continue;
    std::vector<bool> keep(pages.Count(), false);
    keep[k] = true;
    const fs::path part = SplitPartName(base, static_cast<int32_t>(k + 1));
    // A failed part is said and the split goes on; the writer says why it could not write.
    if (WritePagePart(part, keep) == TPartWrite::ownfile)
      ShowErrorMessage(Translate(QStringLiteral("A part may not replace the open document's own file: ")) +
                       QString::fromStdString(part.string()));
  }
  ShowPageMarks();
  SetStateToModified();
}

void TMainForm::SplitDoublePagesBtnExecute() {
  if (pages.Count() == 0) return;
  const bool wasmodified = modifieddocument;
  std::vector<int32_t> order;
  const TRebuild r = SplitDoublePages(&order);
  if (!FinishRebuild(r, wasmodified)) return;
  ApplyPageOrder(order);
  ShowPageMarks();
  for (uint32_t i = 0; i < pages.Count(); ++i) pages[i].repaintneeded = true;
  DelAllPageBits();
  PaintBox1->update();
}

void TMainForm::AlternateMixActionExecute() {
  if (pages.Count() == 0) return;
  QFileDialog dialog(this, QStringLiteral("Open"));
  dialog.setObjectName(QStringLiteral("OpenDialog4"));
  dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const bool wasmodified = modifieddocument;
  std::vector<int32_t> order;
  const TRebuild r = MixPagesWith(dialog.selectedFiles().constFirst().toStdString(), &order);
  if (!FinishRebuild(r, wasmodified)) return;
  ApplyPageOrder(order);
  ShowPageMarks();
  PaintBox1->update();
}

}  // namespace vellumor
