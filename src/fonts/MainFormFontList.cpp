// The font list of the document ("Fonts..."): one row per font record, and the deletion of a
// font, which drops the font's objects at the next save unless another font shares them.
#include <QAction>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "app/FontListForm.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "core/Helpers.h"
#include "platform/ModalHook.h"

namespace vellumor {

void TMainForm::CreateFontListCommand() {
  // "Fonts..." (FontListAction) stands in the Advanced menu the shell builds.
  FontListForm = new TFontListForm(this);
}

void TMainForm::FontListActionExecute() {
  if (pages.Count() == 0) return;
  QTreeWidget* list = FontListForm->ListView1;
  list->clear();
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& font = fonts[i];
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, QString::fromStdU16String(font.resname));
    row->setText(1, QString::fromStdU16String(font.basefont));
    row->setText(2, Text(font.hasprogramlen ? 149 : 150));
    if (font.hasprogramlen) row->setText(3, QString::number(font.programstreamlen / 1024) + Text(91));
    row->setText(4, QString::fromLatin1(FontKindText(font)));
  }
  if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));

  if (ShowModal(FontListForm) != FontListDeleteResult) return;
  QTreeWidgetItem* selected = list->currentItem();
  if (!selected || !selected->isSelected()) return;
  const int chosen = list->indexOfTopLevelItem(selected);
  todellist.Clear();
  if (chosen < 0 || static_cast<uint32_t>(chosen) >= fonts.Count()) return;
  if (fonts[chosen].allpages) {
    ShowErrorMessage(Text(173));
    return;
  }
  ListFontObjectsToDelete(fonts, static_cast<uint32_t>(chosen), todellist);

  // The font's text gets another font page by page: the "Font..." command on that page's runs
  // of the font (with nothing selected on a page that does not use it).
  for (uint32_t p = 1; p <= pages.Count(); ++p) {
    setnoscrollpos = true;
    pageed->setValue(static_cast<int>(p));
    setnoscrollpos = false;
    globalrrepage = static_cast<int32_t>(p);
    if (!pages[p - 1].interpreted) InterpretPageAgain(static_cast<int32_t>(p) - 1);
    for (uint32_t k = 0; k < texte.Count(); ++k) {
      ttext& o = texte[k];
      o.selected = o.page == static_cast<int32_t>(p) && o.objtyp == kObjText && o.fontnr == chosen;
    }
    globalselected = true;
    RepaintView();
    ChangeFontforObjectsExecute();
  }
  globalrrepage = 0;
  // Saved without the font's objects and opened again, under the document's own name.
  const std::filesystem::path name = afilename;
  const std::filesystem::path temp = UniqueTempFileName("decrpt", ".pdf");
  if (SavePDFNEW(temp) == 1) {
    todellist.Clear();
    openthePDFnow(temp);
  }
  std::error_code ec;
  std::filesystem::remove(temp, ec);
  afilename = name;
  SetStateToModified();
  todellist.Clear();
}

}  // namespace vellumor
