// Adding text at a point of the page view: the view point becomes a point of the page, aligned
// to the text runs around it, the add-text dialog's selected item becomes the font for new text,
// and the text block writer puts the text there.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTreeWidget>
#include <cmath>

#include "app/AddTextForm.h"
#include "app/MainForm.h"
#include "platform/gdi/Canvas.h"

namespace vellumor {

void TMainForm::FillAddTextFontList(bool display) {
  if (!AddTextForm) return;
  QComboBox* list = AddTextForm->ComboBox1;
  const int32_t p = PageEdValue();
  const int32_t index = list->currentIndex();
  list->clear();
  if (p >= 1) {
    for (const auto& [fontnr, name] : FontsUsableOnPage(p - 1)) {
      QString item = QString::fromStdU16String(name);
      if (display) {
        const TFontRec& font = fonts[static_cast<uint32_t>(fontnr)];
        std::u16string fontname = font.facename.empty() ? font.basefont : font.facename;
        if (!fontname.empty() && fontname[0] == u'/') fontname.erase(0, 1);
        item += QStringLiteral(" (") + QString::fromStdU16String(fontname) + QStringLiteral(")");
      }
      list->addItem(item, fontnr);
    }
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
  const int32_t dpi = PaintBox1Canvas().GetDeviceCaps(gdi::LOGPIXELSX);
  const int32_t p = PageEdValue();
  if (!AddTextForm || dpi <= 0 || p < 1 || static_cast<uint32_t>(p) > pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
  QComboBox* list = AddTextForm->ComboBox1;

  // The plain form while the text is written: the item's text is the font operand.
  page.addtextfontindex = list->currentIndex();
  page.addtextfontset = true;
  FillAddTextFontList(false);
  const int32_t font = AddTextSelectedFont();
  if (font >= 0) ThefontToselect = font;

  const double zoom = zoomed ? zoomed->value() : 100;
  const float x0 = page.pagebox.x1, y0 = page.pagebox.y1;
  const auto keys = Qt::KeyboardModifiers(Shift);
  double dx = 100, dy = 100;
  float sx = 0, sy = 0;
  if (!(keys & Qt::ShiftModifier)) {
    const double s = dpi / 72.0 * zoom / 100;
    for (uint32_t i = 0; i < texte.Count(); ++i) {
      ttext& o = texte[i];
      if (o.objtyp != kObjText) continue;
      o.highlighted = false;
      if (o.page != p) continue;
      const double tx = (static_cast<double>(o.xp) - x0) * s;
      const double ty = glpaintbox1height - (static_cast<double>(o.yp) - o.hoch - y0) * s;
      if (std::fabs(y - ty) < dy) {
        dy = std::fabs(y - ty);
        sy = o.yp - o.hoch - y0;
      }
      if (std::fabs(x - tx) < dx && std::fabs(ty - y) < 0.1 * glpaintbox1height) {
        dx = std::fabs(x - tx);
        sx = o.xp - x0;
      }
    }
  }
  float ppx = static_cast<float>(static_cast<double>(int64_t{x} * 100) / zoom * 72 / dpi) + x0;
  float ppy = static_cast<float>(static_cast<double>((int64_t{glpaintbox1height} - y - 1) * 100) / zoom * 72 / dpi) + y0;
  if (!(keys & Qt::AltModifier)) {
    // Seven view pixels at 100 %, growing with the zoom.
    if (zoom * 7 / 100 > dx) ppx = sx + x0;
    if (zoom * 7 / 100 > dy) ppy = sy + y0;
  }
  AddNewText(ppx, ppy, justify, linespace);

  // The display form again for the user, the same item selected.
  page.addtextfontindex = list->currentIndex();
  FillAddTextFontList(true);
}

}  // namespace vellumor
