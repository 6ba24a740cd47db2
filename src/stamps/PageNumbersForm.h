// "Page numbers (headers/footers)...": the text with its page fields, the first number, the font
// (fonts of the document, or installed TrueType fonts added here), size, angle, colour, layer
// and the start point measured from an edge or the middle of the page.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vellumor {

class TColorComboBox;
class TFontDialog;
class TRxSpinEdit;

class TPageNumbersForm : public QDialog {
 public:
  explicit TPageNumbersForm(QWidget* parent = nullptr);
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* BitBtn1 = nullptr;    // "Insert page number field"
  QPushButton* BitBtnXP1 = nullptr;  // "Insert page count field"
  TRxSpinEdit* StartPNoEd = nullptr;
  QCheckBox* UseFirstPageOfSelectionCheck = nullptr;
  QComboBox* ComboBox1 = nullptr;
  TRxSpinEdit* FontSizeEd = nullptr;
  TRxSpinEdit* WinkelEd = nullptr;
  TColorComboBox* FarloColorComboBox1 = nullptr;
  QCheckBox* PasteinBackCheck = nullptr;
  QComboBox* CharSetBox = nullptr;
  QCheckBox* EmbedCheck = nullptr;
  QPushButton* NewFontBtn = nullptr;
  QRadioButton* TopCheck = nullptr;
  QRadioButton* BottomCheck = nullptr;
  TRxSpinEdit* StartYEd = nullptr;
  QLabel* Label8 = nullptr;
  QRadioButton* LeftCheck = nullptr;
  QRadioButton* RightCheck = nullptr;
  QRadioButton* centerCheck = nullptr;
  TRxSpinEdit* StartXEd = nullptr;
  QLabel* Label9 = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  TFontDialog* FontDialog1 = nullptr;
  // Adds the chosen installed font to the document (the main window's builder).
  std::function<std::u16string(TFontDialog&)> addfont;

  // OK exactly when there is text and a font is selected.
  void UpdateOk();
  void NewFontBtnClick();
  // Closing keeps the position, its edges, the colour and the size for the next session.
  void done(int r) override;

 private:
  void KeepValues(bool store);
};

}  // namespace vellumor
