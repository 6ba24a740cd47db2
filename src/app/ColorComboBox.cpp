/*
 * Fills a combo box with named colours and keeps each QColor as the item's data, which is what
 * selecting and reading work on; the text is only for show. Colours added by SetSelected stay in
 * the list as long as the box lives.
 */
#include "app/ColorComboBox.h"

#include <QPixmap>

namespace vellumor {

namespace {

struct NamedColor {
  const char* name;
  QRgb rgb;
};
// The first entry is the one selected at the start. The values are 0xRRGGBB without alpha.
constexpr NamedColor kStandardColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x800000}, {"Green", 0x008000},  {"Olive", 0x808000},
    {"Navy", 0x000080},  {"Purple", 0x800080}, {"Teal", 0x008080},   {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},   {"Lime", 0x00FF00},   {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

QIcon Swatch(const QColor& color) {
  QPixmap pixmap(16, 12);
  pixmap.fill(color);
  return QIcon(pixmap);
}

}  // namespace

TColorComboBox::TColorComboBox(QWidget* parent) : QComboBox(parent) {
  for (const NamedColor& c : kStandardColors) {
    const QColor color = QColor::fromRgb(c.rgb);
    addItem(Swatch(color), QString::fromLatin1(c.name), color);
  }
  setCurrentIndex(0);
}

QColor TColorComboBox::Selected() const {
  const QVariant data = currentData();
  // With no current item the data is invalid, and black is returned.
  return data.isValid() ? data.value<QColor>() : QColor(Qt::black);
}

void TColorComboBox::SetSelected(const QColor& color) {
  // QColor's comparison also looks at alpha and the colour model, so the colour is first made
  // opaque RGB like the stored ones; otherwise equal colours could be listed twice.
  const QColor rgb = QColor::fromRgb(color.rgb());
  for (int i = 0; i < count(); ++i) {
    if (itemData(i).value<QColor>() == rgb) {
      setCurrentIndex(i);
      return;
    }
  }
  // name() gives the "#rrggbb" form, so 0x123456 is listed as "#123456".
  addItem(Swatch(rgb), rgb.name(), rgb);
  setCurrentIndex(count() - 1);
}

}  // namespace vellumor
