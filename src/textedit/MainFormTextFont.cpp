// Changing the font of one text run in place: the "Font" command of the text objects' context
// menu and of the text tool. The run gets a text object of its own inside q ... Q that sets the
// chosen font, size (through its matrix), turn, skew, spacing, scaling and colour; behind it a
// new text object resumes at the old matrix past the run, so the runs after it keep their place.
// The run's strings are written again in the chosen font's codes; a character the font lacks
// refuses the command and names it.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QMenu>

#include <array>
#include <optional>

#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/FontForm.h"
#include "app/MainForm.h"
#include "core/Helpers.h"
#include "fonts/FontRec.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {


void TMainForm::CreateTextMenu() {
  // The page view builds the text objects' menu from its own list, which takes this action.
  FontInPlace = new QAction(QStringLiteral("Font"), this);
  FontInPlace->setObjectName(QStringLiteral("FontInPlace"));
  actionsbyname.insert(FontInPlace->objectName(), FontInPlace);
  connect(FontInPlace, &QAction::triggered, this, [this] { FontTextClick(); });
}

void TMainForm::FontTextClick() {
  if (popupobjnr < 0 || static_cast<uint32_t>(popupobjnr) >= texte.Count()) return;
  atext = texte.GetObject(static_cast<uint32_t>(popupobjnr));
  const int32_t p = PageEdValue();
  if (p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  EditTextFont(atext->streampos, atext->streamend2, pages[static_cast<uint32_t>(p - 1)].contentlen);
}

QString TMainForm::RunFontRefusalText(const TRunFontResult& r, int32_t fontnr) const {
  switch (r.refusal) {
    case 1: return QStringLiteral("The text has the size 0 or the horizontal scaling 0: its font is not changed.");
    case 2: return QStringLiteral("The text is a clipping path: its font is not changed.");
    case 3: return QStringLiteral("The text could not be found in the page content: its font is not changed.");
    case 4: return MissingCharacterText(r.missing, fontnr);
    default: return {};
  }
}

void TMainForm::EditTextFont(int32_t from, int32_t, int32_t) {
  const int32_t p = PageEdValue();
  if (!FontForm || p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
  if (!page.contentdecoded) return;
  // The run is atext; a caller without one gives its first byte.
  int32_t obj = -1;
  for (uint32_t i = 0; i < texte.Count() && obj < 0; ++i)
    if (&texte[i] == atext || (!atext && texte[i].page == p && texte[i].objtyp == kObjText && texte[i].streampos == from))
      obj = static_cast<int32_t>(i);
  if (obj < 0 || texte[static_cast<uint32_t>(obj)].objtyp != kObjText || !texte[static_cast<uint32_t>(obj)].textobj)
    return;
  const ttext& run = texte[static_cast<uint32_t>(obj)];

  TFontForm& dialog = *FontForm;
  dialog.FarloColorComboBox1->SetSelected(FromColorValue(run.col2));
  dialog.WinkelEd->setValue(0);
  dialog.FontSizeEd->setValue(100);
  dialog.SWinkEd->setValue(0);
  dialog.SWink2Ed->setValue(0);
  dialog.ScaleEd->setValue(run.textobj->hscale);
  dialog.CharSpaceEd->setValue(run.textobj->charspace);
  dialog.WordSpaceEd->setValue(run.textobj->wordspace);
  dialog.ComboBox1->clear();
  std::vector<std::pair<int32_t, std::u16string>> items;
  int32_t selected = -1;
  for (const auto& [fontnr, name] : FontsUsableOnPage(p - 1)) {
    const TFontRec& font = fonts[static_cast<uint32_t>(fontnr)];
    if (font.notfornewtext) continue;
    items.emplace_back(fontnr, name);
    dialog.ComboBox1->addItem(QString::fromStdU16String(name) + QStringLiteral(" (") +
                                  QString::fromStdU16String(font.basefont) + QStringLiteral(")"),
                              fontnr);
    if (fontnr == run.fontnr) selected = dialog.ComboBox1->count() - 1;
  }
  dialog.ComboBox1->setCurrentIndex(selected);
  dialog.ComboBox1Change();
  const uint32_t fontsbefore = fonts.Count();
  if (ShowModal(&dialog) != QDialog::Accepted) return;
  atext = texte.GetObject(static_cast<uint32_t>(obj));
  // "Add new font..." appended each font it added to the list, in the order they were added.
  for (uint32_t i = fontsbefore; i < fonts.Count(); ++i) items.emplace_back(static_cast<int32_t>(i), fonts[i].resname);

  // The list again with the names alone; the chosen item names the font written.
  const int chosen = dialog.ComboBox1->currentIndex();
  dialog.ComboBox1->clear();
  for (const auto& [fontnr, name] : items) dialog.ComboBox1->addItem(QString::fromStdU16String(name), fontnr);
  dialog.ComboBox1->setCurrentIndex(chosen);
  if (chosen < 0 || static_cast<size_t>(chosen) >= items.size() || items[static_cast<size_t>(chosen)].second.empty()) {
    // No font is no name to write: an unlisted one would leave the text without a font.
    ShowErrorMessage(QStringLiteral("Choose a font from the list: the font is not changed."));
    return;
  }
  const auto& [fontnr2, fontname] = items[static_cast<size_t>(chosen)];
  const std::optional<std::array<double, 4>> q =
      RunFontMatrix(run.matrix0, dialog.WinkelEd->value(), dialog.SWinkEd->value(), dialog.SWink2Ed->value(),
                    dialog.FontSizeEd->value());
  if (!q) {
    ShowErrorMessage(QStringLiteral("A size of 0 % or a skew of 90 degrees leaves no text to show: the font is not "
                                    "changed."));
    return;
  }

  TRunFont f;
  f.fontname = WideToByteString(fontname);
  f.fontnr = fontnr2;
  f.color = ColorValue(dialog.FarloColorComboBox1->Selected());
  f.matrix = q;
  f.charspace = dialog.CharSpaceEd->value();
  f.wordspace = dialog.WordSpaceEd->value();
  f.hscale = dialog.ScaleEd->value();
  // Refused before anything is kept for Undo.
  const TRunFontResult trial = SetRunFont(p, static_cast<uint32_t>(obj), f, false);
  if (trial.refusal != 0) {
    ShowErrorMessage(RunFontRefusalText(trial, fontnr2));
    return;
  }
  if (page.undolevels == 0) SaveForUndo(p);
  if (SetRunFont(p, static_cast<uint32_t>(obj), f).refusal != 0) return;
  UseFontOnPage(fontnr2, p - 1);
  InterpretPageAgain(p - 1);
  page.repaintneeded = true;
  if (page.cachebit) page.cachebit->SetWidth(0);
  RepaintView();
  SetStateToModified();
}

}  // namespace vellumor
