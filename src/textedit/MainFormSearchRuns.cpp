// Search and replace inside text runs: every run of every page through the run rewriter with the
// search dialog's rule (or the price dialog's), one page at a time.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <vector>

#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "textedit/SearchForms.h"
#include "textedit/SearchReplace.h"

namespace vellumor {

int32_t TMainForm::SearchandReplacewithinTextObjects() {
  if (pages.Count() == 0) return 0;
  // An empty search text would rewrite every run for nothing.
  if (SearchReplaceForm->Edit1->text().isEmpty() && !searchprices) return 0;
  const bool onlyselected = searchprices ? ReplacePricesForm->OnlySelectedObjectsCheck->isChecked()
                                         : SearchReplaceForm->OnlySelectedObjectsCheck->isChecked();
  // "Only selected objects": those selected when the run starts (page, content offset).
  std::vector<std::pair<int32_t, int32_t>> chosen;
  if (onlyselected)
    for (uint32_t i = 0; i < texte.Count(); ++i)
      if (texte[i].selected && texte[i].objtyp == kObjText) chosen.emplace_back(texte[i].page, texte[i].streampos);
  return ReplaceWithinRuns(onlyselected ? &chosen : nullptr);
}

int32_t TMainForm::ReplaceWithinRuns(const std::vector<std::pair<int32_t, int32_t>>* chosen) {
  if (pages.Count() == 0) return 0;
  searchandreplace = SearchHook(CurrentSearchRule(searchprices));
  searchskippedruns = 0;
  escapepressed = false;
  const bool wasmodified = modifieddocument;
  int32_t changed = 0;
  const auto n = static_cast<int32_t>(pages.Count());
  for (int32_t p = 1; p <= n; ++p) {
    QCoreApplication::processEvents();
    if (escapepressed) break;
    SetProStatus(static_cast<int32_t>(int64_t{p} * 100 / n));
    if (PageEdValue() != p) deinterpretall();
    {
      const QSignalBlocker quiet(pageed);
      if (pageed) pageed->setValue(p);
    }
    InterpretPageAgain(p - 1);
    apage = pages.GetObject(static_cast<uint32_t>(p - 1));
    bool pagechanged = false;
    // From the last run to the first: a rewrite moves only the offsets after it.
    for (uint32_t i = texte.Count(); i-- > 0;) {
      const ttext& o = texte[i];
      if (o.objtyp != kObjText || o.page != p) continue;
      if (chosen) {
        bool was = false;
        for (const auto& [page, pos] : *chosen) was = was || (page == p && pos == o.streampos);
        if (!was) continue;
      }
      if (EditTextFromTo(o.streampos, o.streamend, apage->contentlen - 1, o.fontnr, o.fontnr, false, true, false, false,
                         false, false)) {
        ++changed;
        pagechanged = true;
      }
    }
    if (pagechanged) InterpretPageAgain(p - 1);
  }
  searchandreplace = nullptr;
  SetProStatus(0);
  if (changed > 0)
    SetStateToModified();
  else
    modifieddocument = wasmodified;
  RepaintView();
  return changed;
}

void TMainForm::EditSearchandReplacewithineachtextobject1Click() {
  if (pages.Count() == 0) return;
  if (ShowSearchDialog(false, false, false, false, QString(), Text(140))) SearchandReplacewithinTextObjects();
  RepaintView();
}

void TMainForm::ReplacePricesActionExecute() {
  if (pages.Count() == 0 || ShowModal(ReplacePricesForm.get()) != QDialog::Accepted) return;
  searchprices = true;
  SearchandReplacewithinTextObjects();
  searchprices = false;
}

}  // namespace vellumor
