#include "app/ErrorMessagesForm.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/FormStorage.h"
#include "app/MainForm.h"

namespace vellumor {

TErrorMessagesForm::TErrorMessagesForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("ErrorMessagesForm"));
  setWindowTitle(QStringLiteral("Error messages"));
  setSizeGripEnabled(true);
  resize(480, 260);
  auto* layout = new QVBoxLayout(this);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  // Read-only text still takes Ctrl+A and copying from the keyboard.
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(Memo1);
  // Memo1KeyDown: Ctrl+A selects the whole text.
  new QShortcut(QKeySequence::SelectAll, Memo1, Memo1, &QPlainTextEdit::selectAll, Qt::WidgetShortcut);
  RestoreFormPlacement(this);
}

void TErrorMessagesForm::hideEvent(QHideEvent* event) {
  SaveFormPlacement(this);
  QDialog::hideEvent(event);
}

void TMainForm::CreateErrorMessagesWindow() {
  ErrorMessagesForm = new TErrorMessagesForm(this);
  // The menu table makes the option and its toggle shows the window; without it, it is made here.
  const bool made = ShowErrorMessagesCheck != nullptr;
  if (!made) {
    ShowErrorMessagesCheck = new QAction(QStringLiteral("Show error &message window"), this);
    ShowErrorMessagesCheck->setObjectName(QStringLiteral("ShowErrorMessagesCheck"));
    ShowErrorMessagesCheck->setCheckable(true);
    ShowErrorMessagesCheck->setChecked(false);
    connect(ShowErrorMessagesCheck, &QAction::triggered, this, [this] { ShowErrorMessagesCheckExecute(); });
  }
  // Closing the window by its frame switches the option off, so the two never disagree.
  connect(ErrorMessagesForm, &QDialog::finished, this, [this] {
    if (ShowErrorMessagesCheck->isChecked()) ShowErrorMessagesCheck->setChecked(false);
  });
  if (!made && ViewMenu) ViewMenu->addAction(ShowErrorMessagesCheck);
}

void TMainForm::ShowErrorMessagesCheckExecute() {
  ErrorMessagesForm->setVisible(ShowErrorMessagesCheck->isChecked());
}

void TMainForm::AddErrorMessageLine(const std::u16string& line) {
  if (ErrorMessagesForm) ErrorMessagesForm->Memo1->appendPlainText(QString::fromStdU16String(line));
}

}  // namespace vellumor
