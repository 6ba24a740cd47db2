/*
 * Decides who answers a dialog, menu or message box: an installed responder first, then the fixed
 * answer when no one is there, and a real window last. The responder and the batch flag are plain
 * globals read at each call, so a change takes effect from the next request on. A responder
 * therefore also wins in a batch run.
 */
#include "platform/ModalHook.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <cstdio>

namespace vellumor {

namespace {
ModalResponder g_responder;
bool g_batch = false;

// With Yes and No offered and no default given the answer is Yes, so a question whose Yes changes
// something needs an explicit default of No.
QMessageBox::StandardButton DefaultAnswer(QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton) {
  if (defaultButton != QMessageBox::NoButton) return defaultButton;
  for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
    if (buttons & b) return b;
  return QMessageBox::Ok;
}
}  // namespace

void SetModalResponder(ModalResponder responder) { g_responder = std::move(responder); }
void SetBatchMode(bool on) { g_batch = on; }
bool BatchMode() { return g_batch; }

bool NoOneToAnswer() {
  if (g_batch) return true;
  // Platforms without a screen anyone sees: a box there would wait for ever.
  const QByteArray platform = QGuiApplication::platformName().toLatin1();
  return platform == "offscreen" || platform == "minimal";
}

// The dialog stays the caller's; a responder gets the pointer itself and may fill in its controls
// before it returns the result.
int ShowModal(QDialog* dialog) {
  if (g_responder) {
    ModalRequest request;
    request.kind = ModalRequest::Dialog;
    request.dialog = dialog;
    request.caption = dialog->windowTitle();
    return g_responder(request);
  }
  if (NoOneToAnswer()) {
    std::fprintf(stderr, "%s: cancelled, no one to answer it\n",
                 (dialog->windowTitle().isEmpty() ? dialog->objectName() : dialog->windowTitle()).toLocal8Bit().constData());
    return QDialog::Rejected;
  }
  return dialog->exec();
}

void PopupMenu(QMenu* menu, const QPoint& at) {
  if (!menu) return;
  if (g_responder) {
    ModalRequest request;
    request.kind = ModalRequest::Menu;
    request.menu = menu;
    request.at = at;
    request.caption = menu->objectName();
    g_responder(request);
    return;
  }
  if (NoOneToAnswer()) return;
  // popup returns at once, unlike exec, so the menu must outlive this call.
  menu->popup(at);
}

QMessageBox::StandardButton ShowMessage(const QString& text, const QString& caption, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
  if (g_responder) {
    ModalRequest request;
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    // The responder's number is cast unchecked; it has to be one of the button values.
    return static_cast<QMessageBox::StandardButton>(g_responder(request));
  }
  if (NoOneToAnswer()) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return DefaultAnswer(buttons, defaultButton);
  }
  // The active window becomes the parent, so the box is modal over it.
  QMessageBox box(icon, caption.isEmpty() ? QApplication::applicationDisplayName() : caption, text, buttons,
                  QApplication::activeWindow());
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowInfoMessage(const QString& text) { ShowMessage(text, QString(), QMessageBox::Information); }
void ShowErrorMessage(const QString& text) { ShowMessage(text, QString(), QMessageBox::Critical); }

}  // namespace vellumor
