#include "app/FontDialog.h"
#include "app/SelectFontForm.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AddTextForm.h"
#include "app/MainForm.h"

namespace vellumor {

TSelectFontForm::TSelectFontForm(QWidget* parent)
    : TFontPickDialog(parent, "SelectFontForm", QStringLiteral("Select font")) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Font:"), ComboBox1);
  layout->addLayout(form);
  layout->addWidget(NewFontBtn);
  layout->addWidget(EmbedCheck);
  auto* buttons = new QHBoxLayout;
  OkBtn->setEnabled(false);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  connect(NewFontBtn, &QPushButton::clicked, this, [this] { NewFontBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TSelectFontForm::ComboBox1Change() { OkBtn->setEnabled(ComboBox1->currentIndex() >= 0); }

void TSelectFontForm::NewFontBtnClick() {
  if (!MainForm || !MainForm->AddTextForm) return;
  TAddTextForm* addtext = MainForm->AddTextForm;
  // The add-text dialog's builder runs with this dialog's embed choice and never makes a
  // Unicode font; the add-text dialog's own boxes are left as they were.
  const bool embed = addtext->EmbedCheck->isChecked();
  const bool unicode = addtext->UnicodeCheck->isChecked();
  addtext->EmbedCheck->setChecked(EmbedCheck->isChecked());
  addtext->UnicodeCheck->setChecked(false);
  addtext->NewFontBtnClick();
  addtext->EmbedCheck->setChecked(embed);
  addtext->UnicodeCheck->setChecked(unicode);

  ComboBox1->clear();
  TDynaArray<TFontRec>& fonts = MainForm->fonts;
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    const TFontRec& font = fonts[i];
    if (font.codepage == 0 && !font.hasdescendant) ComboBox1->addItem(QString::fromStdU16String(font.basefont));
  }
  // The combo box picks its first item by itself; the refilled list starts with none chosen.
  ComboBox1->setCurrentIndex(-1);
  ComboBox1Change();
}

}  // namespace vellumor
