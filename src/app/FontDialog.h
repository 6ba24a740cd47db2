// The system font dialog of the main window and of the font dialogs, and what the font dialogs
// share. TFontDialog keeps the chosen font in Font (its family is the face name) with its
// character set; Execute shows it through the modal hook, so that a test can answer it by
// setting Font. The Qt font dialog itself lists every installed family when it is made, so it
// is made only when shown.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <cstdint>

#include "platform/widgets/RxSpinEdit.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QHBoxLayout;
class QPushButton;

namespace vellumor {

class TFontDialog : public QDialog {
 public:
  explicit TFontDialog(QWidget* parent = nullptr) : QDialog(parent) {}
  QFont Font;
  int32_t Charset = 0;  // GDI character set of the chosen font
  // The font's colour; the dialog offers it only when ShowColor is set (the watermark texts).
  QColor Color = Qt::black;
  bool ShowColor = false;
  // True when the user chose a font (Font then holds it).
  bool Execute();
  // Shows the Qt font dialog on Font (and Color); an accepted choice goes to Font (and Color).
  int exec() override;
};

// The dialogs that pick a font of the document: the font list, "Embed new fonts", "Add new
// font..." and OK / Cancel. Each control carries its name.
class TFontPickDialog : public QDialog {
 public:
  QComboBox* ComboBox1 = nullptr;
  QCheckBox* EmbedCheck = nullptr;
  QPushButton* NewFontBtn = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  TFontPickDialog(QWidget* parent, const char* name, const QString& caption);
  QCheckBox* MakeCheck(const char* name, const QString& caption);
  QPushButton* MakeButton(const char* name, const QString& caption);
};

// The dialogs that also add installed fonts in a character set and encoding of the user's
// choice (the add-text and font dialogs): "Charset for new fonts:", "Unicode encoding" and
// "Missing characters?".
class TFontChoiceDialog : public TFontPickDialog {
 public:
  QComboBox* CharSetBox = nullptr;
  QCheckBox* UnicodeCheck = nullptr;
  QPushButton* BitBtnXP1 = nullptr;
  // Shows the missing-characters window.
  void BitBtnXP1Click();

 protected:
  TFontChoiceDialog(QWidget* parent, const char* name, const QString& caption);
  // "Charset for new fonts:" as a row of `form`; the two boxes into `layout`.
  void AddNewFontChoices(QFormLayout* form, QBoxLayout* layout);
  // "Add new font...", "Missing characters?", then OK and Cancel on the right.
  QHBoxLayout* ButtonRow();
  // Adds the installed font the user picks in `dialog` with this dialog's character set, embed
  // and Unicode choices, then lists and selects its resource name. False when cancelled.
  bool AddChosenFont(TFontDialog& dialog);
};

}  // namespace vellumor
