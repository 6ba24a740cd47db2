// Splitting form XObjects into page content: the choice (the option "Split form XObjects", the
// question asked once per opened file, "Always split"), the form content made ready for its new
// place (every "q" closed), and the marking of the renamed resources it brings along, which the
// writer then writes as resources of the page.
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QTimer>

#include "app/MainForm.h"
#include "interpret/ContentScan.h"
#include "interpret/ResourceIndex.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::CreateSplitCommands() {
  SplitObjectsForm = new TSplitObjectsForm(this);
  if (HintToDivideFormXobjects || !OptionsMenu) return;  // the menu table made them
  HintToDivideFormXobjects = OptionsMenu->addAction(QStringLiteral("Ask if form XObjects should be splitted"));
  HintToDivideFormXobjects->setObjectName(QStringLiteral("HintToDivideFormXobjects"));
  HintToDivideFormXobjects->setCheckable(true);
  HintToDivideFormXobjects->setChecked(true);
  SplitGroupedXObjects =
      OptionsMenu->addAction(QStringLiteral("Also split grouped XObjects, even if transparency will be lost"));
  SplitGroupedXObjects->setObjectName(QStringLiteral("SplitGroupedXObjects"));
  SplitGroupedXObjects->setCheckable(true);
  SplitGroupedXObjects->setChecked(false);
}

void TMainForm::AskSplitQuestion() {
  switch (ShowModal(SplitObjectsForm)) {
    case TSplitObjectsForm::mrSplit: DivideThisTime = true; break;
    case TSplitObjectsForm::mrIgnore: HintToDivideFormXobjects->setChecked(false); break;
    case TSplitObjectsForm::mrAll:
      if (DivideFormsCheck) DivideFormsCheck->setChecked(true);
      HintToDivideFormXobjects->setChecked(false);
      break;
    default: break;
  }
}

bool TMainForm::SplitThisForm(const TBild& form) {
  if (!picwasreadedin || !form.isform) return false;
  if (form.isgroupobject && !(SplitGroupedXObjects && SplitGroupedXObjects->isChecked())) return false;
  const bool divide = DivideFormsCheck && DivideFormsCheck->isChecked();
  const bool hint = HintToDivideFormXobjects && HintToDivideFormXobjects->isChecked();
  if (firsthint) DivideThisTime = false;
  if (!divide && firsthint && hint && SplitObjectsForm) {
    if (PageViewPainting()) {
      // A modal question inside a paint event would leave the window unpainted under it: this
      // paint shows the forms as they are, the question follows it, and a "split" answer reads
      // the pages again.
      if (!splitquestionqueued) {
        splitquestionqueued = true;
        QTimer::singleShot(0, this, [this] {
          splitquestionqueued = false;
          if (!firsthint) return;
          AskSplitQuestion();
          firsthint = false;
          if (DivideThisTime || (DivideFormsCheck && DivideFormsCheck->isChecked())) {
            deinterpretall();
            if (PaintBox1) PaintBox1->update();
          }
        });
      }
      return false;
    }
    AskSplitQuestion();
  }
  firsthint = false;
  return ((DivideFormsCheck && DivideFormsCheck->isChecked()) || DivideThisTime) && !form.formpoi.empty();
}

void TMainForm::GleicheSaveundRestoreAus(std::vector<uint8_t>& buf, int32_t& len) {
  len = std::clamp<int32_t>(len, 0, static_cast<int32_t>(std::min<size_t>(buf.size(), INT32_MAX)));
  TPdfFile scratch;
  const int32_t open = UnmatchedSaves(scratch, buf.data(), len);
  if (open <= 0) return;
  static constexpr char kClose[] = "\r\nQ\r\n";
  const int64_t grown = int64_t{len} + int64_t{open} * 5;
  if (grown > limits::kMaxDecodedStreamBytes) return;
  buf.resize(static_cast<size_t>(len));
  for (int32_t i = 0; i < open; ++i) buf.insert(buf.end(), kClose, kClose + 5);
  len = static_cast<int32_t>(buf.size());
}

void TMainForm::ActivateRessourcenForSaveing(const uint8_t* buf, int32_t len) {
  if (ress.Count() == 0) return;
  std::unordered_map<std::string, std::vector<uint32_t>> byname;
  std::string narrow;
  for (uint32_t i = 0; i < ress.Count(); ++i)
    if (NarrowName(ress[i].newname, narrow)) byname[narrow].push_back(i);
  TPdfFile scratch;
  ForEachContentToken(scratch, buf, len, [&](std::string_view t, int32_t, bool isoperator) {
    if (isoperator || t[0] != '/') return;
    auto it = byname.find(std::string(t));
    if (it == byname.end()) return;
    for (uint32_t i : it->second) ress[i].used = true;
  });
}

}  // namespace vellumor
