// Every modal interaction of the program goes through here: dialogs shown with ShowModal, message
// boxes, questions and prompts. Tests install a responder that answers them without a window;
// batch runs print messages to standard error and take the default answer, so nothing blocks.
#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <functional>

class QDialog;
class QMenu;
class QWidget;

namespace vellumor {

struct ModalRequest {
  enum Kind { Dialog, Message, Menu };
  Kind kind = Message;
  QDialog* dialog = nullptr;  // for Dialog: the dialog about to be shown
  QMenu* menu = nullptr;      // for Menu: the pop-up menu about to open, at `at` (screen)
  QPoint at;
  QString text;
  QString caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Returns the modal result: a QDialog::DialogCode (or custom code) for dialogs, a
// QMessageBox::StandardButton for messages.
using ModalResponder = std::function<int(const ModalRequest&)>;

// Installs a responder (tests); an empty function removes it.
void SetModalResponder(ModalResponder responder);
// Batch runs: messages go to standard error and the default answer is taken.
void SetBatchMode(bool on);
bool BatchMode();
// True in a batch run and on a platform without a visible screen (offscreen, minimal): boxes
// then write their text to standard error and take their default answer, dialogs are cancelled.
bool NoOneToAnswer();

// Shows a dialog modally; the responder may set its controls and return the result.
int ShowModal(QDialog* dialog);

// Opens a pop-up menu at a screen point without waiting for it; a responder only records it.
void PopupMenu(QMenu* menu, const QPoint& at);

// A message box of the application. The default answer is defaultButton, or the first of
// Ok, Yes, No, Cancel among buttons.
QMessageBox::StandardButton ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// A message box with the information icon and no caption of its own.
void ShowInfoMessage(const QString& text);
// A message box with the error icon and no caption of its own.
void ShowErrorMessage(const QString& text);

}  // namespace vellumor
