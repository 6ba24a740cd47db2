/*
 * Builds a small modal-style dialog around one masked input line. OK and Cancel only set the
 * dialog's result; the text is not checked here, so an empty entry is accepted too, and it stays
 * in PassEd for the caller to read.
 */
#include "app/EnterPassForm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellumor {

TEnterPassForm::TEnterPassForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EnterPassForm"));
  setWindowTitle(QStringLiteral("Enter password"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Password:"), this);
  PassEd = new QLineEdit(this);
  PassEd->setObjectName(QStringLiteral("PassEd"));
  PassEd->setEchoMode(QLineEdit::Password);
  label->setBuddy(PassEd);
  auto* buttons = new QDialogButtonBox(this);
  // As the default button, OK is also pressed by Enter in the password line.
  buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(label);
  layout->addWidget(PassEd);
  layout->addWidget(buttons);
}

void TEnterPassForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Puts the cursor in the password line at each showing, whichever control had the focus before.
  PassEd->setFocus();
}

}  // namespace vellumor
