// The font list of the document ("Fonts..."): one row per font record, and the deletion of a
// font, which drops the font's objects at the next save unless another font shares them.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "app/FontListForm.h"
#include "app/MainForm.h"
#include "app/Texts.h"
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

  // Giving the font's text another font page by page (the object editor's "Font..." command)
  // and saving without the listed objects, then reopening, need the object editor and the PDF
  // writer; until they exist the document stays as it is.
  todellist.Clear();
}

}  // namespace vellumor
