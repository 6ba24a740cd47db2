// The "Fonts..." window: the document's fonts in a report list, with the buttons to save a
// font's program or to delete a font (the modal result FontListDeleteResult).
#pragma once

#include <QDialog>

class QFileDialog;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vellumor {

// The modal result of "Delete font".
inline constexpr int FontListDeleteResult = 13;

class TFontListForm : public QDialog {
 public:
  explicit TFontListForm(QWidget* parent = nullptr);
  // Columns "Font", "Base name", "Embedded", "Size", "Kind"; one row per font record.
  QTreeWidget* ListView1 = nullptr;
  QPushButton* BitBtn1 = nullptr;   // Cancel
  QPushButton* SaveFont = nullptr;  // "Save font..."
  QPushButton* BitBtn2 = nullptr;   // "Delete font"
  QLabel* Label1 = nullptr;
  // The dialog of "Save font...", made when first asked for: a file dialog reads its folder
  // and icons when made.
  QFileDialog* SaveDialog1();

 private:
  QFileDialog* savedialog_ = nullptr;
};

}  // namespace vellumor
