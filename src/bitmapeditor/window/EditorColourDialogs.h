// The picture editor's palette editor, its two colour-reduction dialogs, the text tool's dialog
// and the JPEG quality dialog.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "app/SettingsDialogs.h"
#include "bitmapeditor/PictureFrame.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

// "Edit color palette": a square per entry, 18 pixels apart; a click edits the entry's colour.
class TPaleditForm : public QDialog {
 public:
  explicit TPaleditForm(QWidget* parent = nullptr);
  LPAL pal;
  QWidget* PaintBox1 = nullptr;
  QLabel* InfoLabel = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QPushButton* BitBtn2 = nullptr;
  // The entry whose square holds the point (edges included); -1 outside every square.
  int32_t EntryAt(int32_t x, int32_t y) const;
  int32_t Columns() const { return PaintBox1->width() / 18; }
  void PaintBox1MouseDown(int32_t x, int32_t y);
  void PaintBox1MouseMove(int32_t x, int32_t y);
};

// "Reduce number of colors..." for 1, 4 and 8 bits.
class TDepthDownForm : public TValueDialog {
 public:
  explicit TDepthDownForm(QWidget* parent = nullptr);
  QRadioButton* OptPalCheck = nullptr;
  QRadioButton* StdPalCheck = nullptr;
  QRadioButton* NearCheck = nullptr;
  QRadioButton* DitherCheck = nullptr;
  QRadioButton* FSErrCheck = nullptr;
  QCheckBox* WinColCheck = nullptr;
  bool To256 = false;
  void PalCheckClick();
};

// "Reduce number of colors..." to a number of colours.
class TFreeDepthForm : public TValueDialog {
 public:
  explicit TFreeDepthForm(QWidget* parent = nullptr);
  QRadioButton* NearCheck = nullptr;
  QRadioButton* FSErrCheck = nullptr;
  QCheckBox* WinColCheck = nullptr;
  TRxSpinEdit* NumColEd = nullptr;
  // Merging keeps twenty fixed colours, so it needs at least 22.
  void WinColCheckClick();

 protected:
  void done(int result) override;
};

// "Add text": the lines, font, colour and alignment the text tool places.
class TDIBAddTextForm : public TValueDialog {
 public:
  TDIBAddTextForm(TPictureFrame& frame, QWidget* parent = nullptr);
  QPushButton* SelFont = nullptr;
  QLineEdit* FntLabel = nullptr;
  QWidget* FontPaintBox = nullptr;
  QPlainTextEdit* TxtMemo = nullptr;
  QRadioButton* Leftb = nullptr;
  QRadioButton* Zentr = nullptr;
  QRadioButton* Rightb = nullptr;
  QFont font;
  // The colour sample's colour: the frame's line colour, 0x00BBGGRR.
  uint32_t lineColour = 0;
  void UpdateFontLabel();
  void SelFontClick();
  // The font dialog's answer: a font and its colour.
  void FontChosen(const QFont& chosen, uint32_t colour);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  TPictureFrame& frame_;
};

// "Choose JPEG compression rate": made when first needed, then kept.
class TJPEGQForm : public TValueDialog {
 public:
  explicit TJPEGQForm(QWidget* parent = nullptr);
  QSlider* QualED1 = nullptr;
  TRxSpinEdit* QualEd2 = nullptr;

 protected:
  void done(int result) override;
};
TJPEGQForm& JPEGQForm();
// Asks for the quality of a JPEG file about to be written (the dialog above); false: Cancel, the
// file is not to be written. The save then goes through SaveWithJpegQuality.
bool AskJpegQuality(QWidget* parent, int32_t& quality);

}  // namespace vellumor
