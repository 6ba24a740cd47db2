// The system font dialog of the main window and of the font dialogs: the chosen font is kept in
// Font (its family is the face name) with its character set, and Execute shows the dialog
// through the modal hook, so that a test can answer it by setting Font.
#pragma once

#include <QFont>
#include <QFontDialog>
#include <cstdint>

namespace vellumor {

class TFontDialog : public QFontDialog {
 public:
  explicit TFontDialog(QWidget* parent = nullptr);
  QFont Font;
  int32_t Charset = 0;  // GDI character set of the chosen font
  // True when the user chose a font (Font then holds it).
  bool Execute();

 protected:
  void done(int result) override;
};

}  // namespace vellumor
