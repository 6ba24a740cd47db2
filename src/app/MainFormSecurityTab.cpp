// The security tab's handlers. A change of the encryption choice, a password or a permission
// alone is a change of the document: the next save writes it, and closing asks about it.
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include "app/MainForm.h"

namespace vellumor {

void TMainForm::EncryptCheckClick() {
  SetStateToModified();
  const bool on = EncryptCheck->isChecked();
  OPassED->setEnabled(on);
  UPassEd->setEnabled(on);
  bit128encCheck->setEnabled(on);
  for (int i = 0; i < 8; ++i) PermissionBox(i)->setEnabled(on);
}

void TMainForm::OPassEDChange() { SetStateToModified(); }

void TMainForm::UPassEdChange() { SetStateToModified(); }

void TMainForm::CheckBoxPermissionClick(int) { SetStateToModified(); }

void TMainForm::ConnectSecurityTab() {
  for (int i = 0; i < 8; ++i) {
    PermissionBox(i)->setChecked(true);
    PermissionBox(i)->setEnabled(false);
    // Setting a box from code runs the handler too (an opening that fills the tab).
    connect(PermissionBox(i), &QCheckBox::toggled, this, [this, i] { CheckBoxPermissionClick(i); });
  }
  bit128encCheck->setChecked(false);
  bit128encCheck->setEnabled(false);
  OPassED->setEnabled(false);
  UPassEd->setEnabled(false);
  OPassED->setObjectName(QStringLiteral("OPassED"));
  UPassEd->setObjectName(QStringLiteral("UPassEd"));
  NoEncryptCheck->setObjectName(QStringLiteral("NoEncryptCheck"));
  EncryptCheck->setObjectName(QStringLiteral("EncryptCheck"));
  bit128encCheck->setObjectName(QStringLiteral("bit128encCheck"));
  AutoDecryptCheck->setObjectName(QStringLiteral("AutoDecryptCheck"));
  // Either radio button's change runs the handler, so selecting "Don't encrypt PDF file"
  // disables the choices again.
  connect(EncryptCheck, &QRadioButton::toggled, this, [this] { EncryptCheckClick(); });
  connect(OPassED, &QLineEdit::textChanged, this, [this] { OPassEDChange(); });
  connect(UPassEd, &QLineEdit::textChanged, this, [this] { UPassEdChange(); });
}

}  // namespace vellumor
