// Changing the font of text in place: the "Font" command of the text objects' context menu
// shows the font dialog for one run and writes the chosen font and size into the run's
// content. Font operators inside the run's stretch are rewritten; a run whose font was set
// before its stretch gets the new font in front of it and its old font again behind it, so
// the runs after it keep theirs.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QMenu>

#include <algorithm>

#include "app/ColorComboBox.h"
#include "app/FontForm.h"
#include "app/MainForm.h"
#include "core/Helpers.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"
#include "textedit/FontOperators.h"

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

void TMainForm::EditTextFont(int32_t from, int32_t too, int32_t maxx) {
  const int32_t p = PageEdValue();
  if (!FontForm || p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
  if (!page.contentdecoded) return;
  const int32_t length = std::clamp(std::min(maxx, page.contentlen), 0, static_cast<int32_t>(page.content.size()));
  from = std::clamp(from, 0, length);
  too = std::clamp(too, from, length);
  ttext* run = atext;

  TFontForm& dialog = *FontForm;
  dialog.FontSizeEd->setValue(100);
  dialog.WinkelEd->setValue(0);
  dialog.SWinkEd->setValue(0);
  dialog.SWink2Ed->setValue(0);
  if (run) dialog.FarloColorComboBox1->SetSelected(QColor::fromRgb(run->col2 & 0xFF, (run->col2 >> 8) & 0xFF,
                                                                   (run->col2 >> 16) & 0xFF));
  dialog.ComboBox1->clear();
  int32_t selected = -1;
  for (const auto& [fontnr, name] : FontsUsableOnPage(p - 1)) {
    dialog.ComboBox1->addItem(QString::fromStdU16String(name), fontnr);
    if (run && fontnr == run->fontnr) selected = dialog.ComboBox1->count() - 1;
  }
  dialog.ComboBox1->setCurrentIndex(selected);
  dialog.ComboBox1Change();
  if (ShowModal(&dialog) != QDialog::Accepted) return;
  atext = run;

  const QVariant chosen = dialog.ComboBox1->currentData();
  const int32_t fontnr = chosen.isValid() ? chosen.toInt() : -1;
  const std::string name = dialog.ComboBox1->currentText().isEmpty()
                               ? std::string("/Arial")
                               : WideToByteString(dialog.ComboBox1->currentText().toStdU16String());
  const double percent = dialog.FontSizeEd->value();

  const std::string_view bytes(reinterpret_cast<const char*>(page.content.data()), static_cast<size_t>(length));
  int32_t count = 0;
  const std::string rewritten =
      RewriteFontOperators(bytes.substr(static_cast<size_t>(from), static_cast<size_t>(too - from)), name, percent,
                           count);
  std::string front, back;
  if (count == 0) {
    if (!run || run->objtyp != 0) return;
    const double size = run->fsizeisnegativ ? -run->fsizeTf : run->fsizeTf;
    front = name + " " + ContentNumber(size * percent / 100) + " Tf ";
    const std::u16string old = FontNameOnPage(run->fontnr, p - 1);
    if (!old.empty()) back = " " + WideToByteString(old) + " " + ContentNumber(size) + " Tf ";
  }
  UseFontOnPage(fontnr, p - 1);
  if (page.undolevels == 0) SaveForUndo(p);

  std::vector<uint8_t> joined;
  joined.reserve(static_cast<size_t>(length) + front.size() + rewritten.size() + back.size());
  joined.insert(joined.end(), bytes.begin(), bytes.begin() + from);
  joined.insert(joined.end(), front.begin(), front.end());
  joined.insert(joined.end(), rewritten.begin(), rewritten.end());
  joined.insert(joined.end(), back.begin(), back.end());
  joined.insert(joined.end(), bytes.begin() + too, bytes.end());
  page.content = std::move(joined);
  page.contentlen = static_cast<int32_t>(page.content.size());
  page.changed = true;
  InterPretPage(page.content, page.contentlen, p, false, false, nullptr, texte, Ltexte, false, false, 0, 0);
  if (page.cachebit) page.cachebit->SetWidth(0);
  if (PaintBox1) PaintBox1->update();
  SetStateToModified();
}

}  // namespace vellumor
