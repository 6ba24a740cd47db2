// Adding text at a point of the page view: the view point becomes a point of the page, the
// add-text dialog's selected item becomes the font for new text, and the text block writer
// puts the text there.
//
// The page view has no zoom yet and the interpreter makes no text runs yet: the point is taken
// at 100 % and is not aligned to text already on the page.
#include <QComboBox>
#include <QTreeWidget>

#include "app/AddTextForm.h"
#include "app/MainForm.h"
#include "platform/gdi/Canvas.h"

namespace vellumor {

void TMainForm::FillAddTextFontList() {
  if (!AddTextForm) return;
  QComboBox* list = AddTextForm->ComboBox1;
  const int32_t p = PageEdValue();
  const int32_t index = list->currentIndex();
  list->clear();
  if (p >= 1) {
    for (const auto& [fontnr, name] : FontsUsableOnPage(p - 1)) list->addItem(QString::fromStdU16String(name), fontnr);
  }
  list->setCurrentIndex(index < list->count() ? index : -1);
}

int32_t TMainForm::AddTextSelectedFont() {
  if (!AddTextForm) return -1;
  const QVariant data = AddTextForm->ComboBox1->currentData();
  if (data.isValid()) return data.toInt();
  // Items listed without their font: the font of that name usable on the page.
  const std::u16string name = AddTextForm->ComboBox1->currentText().toStdU16String();
  if (name.empty()) return -1;
  for (const auto& [fontnr, fontname] : FontsUsableOnPage(PageEdValue() - 1))
    if (fontname == name) return fontnr;
  return -1;
}

void TMainForm::AddTextNow(int32_t x, int32_t y, int32_t glpaintbox1height, int32_t Shift, int32_t justify,
                           float linespace) {
  (void)Shift;  // the alignment search it steers needs the text runs of the page
  const int32_t dpi = PaintBox1Canvas().GetDeviceCaps(gdi::LOGPIXELSX);
  const int32_t p = PageEdValue();
  if (!AddTextForm || dpi <= 0 || p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));

  FillAddTextFontList();
  page.addtextfontindex = AddTextForm->ComboBox1->currentIndex();
  page.addtextfontset = true;
  const int32_t font = AddTextSelectedFont();
  if (font >= 0) ThefontToselect = font;

  constexpr float zoom = 100;
  const float ppx = static_cast<float>(int64_t{x} * 100) / zoom * 72 / static_cast<float>(dpi) + page.pagebox.x1;
  const float ppy = static_cast<float>((int64_t{glpaintbox1height} - y - 1) * 100) / zoom * 72 /
                        static_cast<float>(dpi) +
                    page.pagebox.y1;
  AddNewText(ppx, ppy, justify, linespace);
}

}  // namespace vellumor
