// "Extract pages...": the selected pages of the page list go into a new file through the writer,
// which leaves out pages marked deleted; the open document is left as it was unless the user
// lets the new file be reduced, which then becomes the document.
#include <QCheckBox>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "writer/CleanupCommands.h"

namespace vellumor {

namespace {

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::weakly_canonical(a, ec) == std::filesystem::weakly_canonical(b, ec);
}

}  // namespace

void TMainForm::ExtractPagesBtnClick() {
  if (pages.Count() == 0) return;
  const std::filesystem::path keptname = afilename;
  const bool keptmodified = modifieddocument;
  // Nothing is written when the dialog is cancelled.
  const QString chosen = AskSaveAsName();
  if (chosen.isEmpty()) return;
  const std::filesystem::path target = chosen.toStdString();
  // The document's own file would lose every page not selected while the document still shows
  // them as saved.
  if (!keptname.empty() && SameFile(target, keptname)) {
    ShowErrorMessage(Text(5) + QString::fromStdString(target.string()));
    return;
  }

  std::vector<bool> marks(pages.Count());
  for (uint32_t i = 0; i < pages.Count(); ++i) marks[i] = pages[i].deleted;
  // Pages the list does not show keep their mark.
  const uint32_t listed = std::min<uint32_t>(pages.Count(), static_cast<uint32_t>(ListView1->topLevelItemCount()));
  for (uint32_t i = 0; i < listed; ++i) pages[i].deleted = !ListView1->topLevelItem(static_cast<int>(i))->isSelected();

  const bool show = ShowPDFCheck && ShowPDFCheck->isChecked();
  if (ShowPDFCheck) ShowPDFCheck->setChecked(false);
  const bool saving = insavedocument;
  insavedocument = true;
  const bool written = SaveWithChoices(target, true) == 1;
  if (written) SaveWasSuccessful = true;
  insavedocument = saving;
  if (ShowPDFCheck) ShowPDFCheck->setChecked(show);

  for (uint32_t i = 0; i < pages.Count(); ++i) pages[i].deleted = marks[i];
  afilename = keptname;
  if (keptmodified)
    SetStateToModified();
  else
    SetStateToNotModified();
  if (written) ReduceExtractedFile(*this, target);
}

}  // namespace vellumor
