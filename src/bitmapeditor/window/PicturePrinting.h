// Printing the editor's picture: the dialog with its page preview and the print job on the
// editor's printer.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>

#include "bitmapeditor/PictureCommands.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

// The printer the editor prints on, kept for the program's life (its set-up dialog changes it).
QPrinter& EditorPrinter();

class TPrintForm : public QDialog {
 public:
  explicit TPrintForm(QWidget* parent = nullptr);
  dib di;  // shares the frame's picture
  bool inedit = false;
  QWidget* PrintPaintBox = nullptr;
  QRadioButton* UseFullCheck = nullptr;
  QRadioButton* UserdefCheck = nullptr;
  TRxSpinEdit* BreitEdit = nullptr;
  TRxSpinEdit* HochEdit = nullptr;
  QCheckBox* SverhCheck = nullptr;
  QCheckBox* ZentrCheck = nullptr;
  QPushButton* PrintSetupBtn = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  TPrintChoice Choice() const;
  // The page and the picture in the preview box, in its pixels.
  QRect PreviewPage() const;
  QRect PreviewPicture() const;
  // Repaints the preview, then keeps the height to the picture's aspect ratio.
  void PrintPaintBoxPaint();
  void BreitEditChange();
  void HochEditChange();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Sets the other percentage from the width's (or the height's) through the picture's and the
  // page's proportions, while "keep proportions" is checked.
  void KeepShape(bool fromwidth);
};

// Prints the picture as the dialog's choice places it; false (with a message) when the printer
// has no page size or the picture no pixels.
bool PrintPicture(const dib& picture, QPrinter& printer, const TPrintChoice& choice);
// The print command: the dialog, then the print job on OK.
void PrintPictureCommand(TPictureFrame& frame, QWidget* parent);
// "Printer setup...": the platform's printer dialog on the editor's printer.
void PrinterSetupCommand(QWidget* parent);

}  // namespace vellumor
