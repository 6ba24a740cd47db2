/*
 * Builds a modal-style help dialog with a fixed text in a read-only box and an OK button; every
 * widget has the dialog as parent, so Qt deletes them along with it.
 */
#include "app/MissingForm.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellumor {

TMissingForm::TMissingForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MissingForm"));
  setWindowTitle(QStringLiteral("Missing characters?"));
  auto* layout = new QVBoxLayout(this);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  // Without wrapping, a line ends only at a \n in the text, so the long sentences are reached with
  // the horizontal bar. Both bars stay visible even when everything fits.
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setPlainText(QStringLiteral(
      "Why I can not use all characters?\n"
      "\n"
      "If you want to change text but you can not use all characters right click on the text or the "
      "selection of text \n"
      "objects and click on the \"Font\" command to change the font of the text.\n"
      "\n"
      "Font names starting with 6 capital characters and a + sign does not contain all characters (this are "
      "font subsets).\n"
      "For example the font /BFFIIO+CorporateA-Regular does not contain all characters it is a font subset.\n"));
  layout->addWidget(Memo1);
  auto* buttons = new QHBoxLayout;
  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons);
  // accept() closes the dialog with the result Accepted; Escape takes QDialog's own way through
  // reject().
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace vellumor
