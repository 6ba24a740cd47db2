// A colour box: a drop-down list of the standard colours, each with its swatch. A colour that is
// not in the list is added to it when selected.
#pragma once

#include <QColor>
#include <QComboBox>

namespace vellumor {

class TColorComboBox : public QComboBox {
 public:
  explicit TColorComboBox(QWidget* parent = nullptr);
  QColor Selected() const;
  void SetSelected(const QColor& color);
};

}  // namespace vellumor
