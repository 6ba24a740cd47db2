// The security tab's handlers and the write options an encrypted save takes from it. A change of
// the encryption choice, a password or a permission alone is a change of the document: the next
// save writes it, and closing asks about it.
//
// The tab offers RC4 with 40 or 128 bits only. A protected file opened with AES remembers its
// method, and a save with the tab as it came writes AES again: saving never weakens a file. It
// also remembers what keeps both of its passwords working, since only one was typed at opening.
// A click on "128 Bit Encryption" puts the method back in the tab's hands, an edit of a password
// the passwords.
#include <QCheckBox>
#include <QComboBox>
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
  // clicked, not toggled: filling the tab from an opened file is no choice of the user's.
  connect(bit128encCheck, &QCheckBox::clicked, this, [this] {
    openedencryption.reset();
    openedpasswords.reset();
    SetStateToModified();
  });
  for (QLineEdit* edit : {OPassED, UPassEd})
    connect(edit, &QLineEdit::textEdited, this, [this] { openedpasswords.reset(); });
  connect(OPassED, &QLineEdit::textChanged, this, [this] { OPassEDChange(); });
  connect(UPassEd, &QLineEdit::textChanged, this, [this] { UPassEdChange(); });
}

void TMainForm::RememberOpenedEncryption(const TRewriteSecurity& security) {
  openedencryption.reset();
  openedpasswords.reset();
  if (!security.encrypted || !EncryptCheck->isChecked()) return;
  openedencryption = security.method;
  openedpasswords = security.kept;
}

TRewriteWriteOptions TMainForm::SecurityTabWriteOptions() const {
  TRewriteWriteOptions options;
  if (const auto* versions = findChild<QComboBox*>(QStringLiteral("PDFVersionBox")))
    options.pdfVersionIndex = versions->currentIndex();
  options.encrypt = EncryptCheck->isChecked();
  if (!options.encrypt) return options;
  options.userPassword = UPassEd->text().toStdU16String();
  options.ownerPassword = OPassED->text().toStdU16String();
  security::TPermissionFlags& p = options.permissions;
  bool* flags[] = {&p.print, &p.modify, &p.copy, &p.annotate, &p.fillForms, &p.accessibility, &p.assemble,
                   &p.highQualityPrint};
  for (int i = 0; i < 8; ++i) *flags[i] = PermissionBox(i)->isChecked();
  options.bit128 = bit128encCheck->isChecked();
  options.method = openedencryption;
  options.keep = openedpasswords;
  return options;
}

}  // namespace vellumor
