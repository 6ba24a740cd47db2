#include "app/FontForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/FontDialog.h"
#include "app/MainForm.h"

namespace vellumor {

namespace {

QDoubleSpinBox* MakeSpin(QWidget* parent, const char* name, double min, double max, double value, int decimals) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setDecimals(decimals);
  spin->setRange(min, max);
  spin->setValue(value);
  return spin;
}

}  // namespace

TFontForm::TFontForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FontForm"));
  setWindowTitle(QStringLiteral("Font"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  form->addRow(QStringLiteral("Font:"), ComboBox1);
  FontSizeEd = MakeSpin(this, "FontSizeEd", 1, 1000, 100, 0);
  auto* size = new QHBoxLayout;
  size->addWidget(FontSizeEd);
  size->addWidget(new QLabel(QStringLiteral("%"), this));
  form->addRow(QStringLiteral("Font size:"), size);
  WinkelEd = MakeSpin(this, "WinkelEd", -180, 180, 0, 0);
  form->addRow(QStringLiteral("Angle (turn left):"), WinkelEd);
  FarloColorComboBox1 = new TColorComboBox(this);
  FarloColorComboBox1->setObjectName(QStringLiteral("FarloColorComboBox1"));
  form->addRow(QStringLiteral("Text color:"), FarloColorComboBox1);
  SWinkEd = MakeSpin(this, "SWinkEd", -85, 85, 0, 0);
  form->addRow(QStringLiteral("Skew X:"), SWinkEd);
  SWink2Ed = MakeSpin(this, "SWink2Ed", -85, 85, 0, 0);
  form->addRow(QStringLiteral("Skew Y:"), SWink2Ed);
  // Spacing has no limits of its own.
  const double big = std::numeric_limits<float>::max();
  CharSpaceEd = MakeSpin(this, "CharSpaceEd", -big, big, 0, 2);
  form->addRow(QStringLiteral("Char spacing:"), CharSpaceEd);
  WordSpaceEd = MakeSpin(this, "WordSpaceEd", -big, big, 0, 2);
  form->addRow(QStringLiteral("Word spacing:"), WordSpaceEd);
  ScaleEd = MakeSpin(this, "ScaleEd", -10000, 10000, 100, 0);
  form->addRow(QStringLiteral("Horizontal scaling:"), ScaleEd);
  CharSetBox = new QComboBox(this);
  CharSetBox->setObjectName(QStringLiteral("CharSetBox"));
  CharSetBox->addItems({QStringLiteral("Latin charset"), QStringLiteral("Japanese charset")});
  CharSetBox->setCurrentIndex(0);
  form->addRow(QStringLiteral("Charset for new fonts:"), CharSetBox);
  EmbedCheck = new QCheckBox(QStringLiteral("Embed new fonts"), this);
  EmbedCheck->setObjectName(QStringLiteral("EmbedCheck"));
  UnicodeCheck = new QCheckBox(QStringLiteral("Unicode encoding"), this);
  UnicodeCheck->setObjectName(QStringLiteral("UnicodeCheck"));
  layout->addWidget(EmbedCheck);
  layout->addWidget(UnicodeCheck);

  auto* buttons = new QHBoxLayout;
  NewFontBtn = new QPushButton(QStringLiteral("Add new font..."), this);
  NewFontBtn->setObjectName(QStringLiteral("NewFontBtn"));
  BitBtnXP1 = new QPushButton(QStringLiteral("Missing characters?"), this);
  BitBtnXP1->setObjectName(QStringLiteral("BitBtnXP1"));
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addWidget(NewFontBtn);
  buttons->addWidget(BitBtnXP1);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { ComboBox1Change(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(NewFontBtn, &QPushButton::clicked, this, [this] { NewFontBtnClick(); });
  connect(BitBtnXP1, &QPushButton::clicked, this, [this] { BitBtnXP1Click(); });
}

void TFontForm::ComboBox1Change() { OkBtn->setEnabled(!ComboBox1->currentText().isEmpty()); }

void TFontForm::OkBtnClick() { done(QDialog::Accepted); }

void TFontForm::NewFontBtnClick() {
  // The font is chosen in the add-text dialog's font dialog, which remembers the last choice.
  if (!MainForm || !MainForm->AddTextForm) return;
  TFontDialog* dialog = MainForm->AddTextForm->FontDialog1;
  if (!dialog->Execute()) return;
  const std::u16string name =
      MainForm->AddInstalledFont(dialog->Font.family().toStdU16String(), dialog->Font.bold(), dialog->Font.italic(),
                                 CharSetBox->currentIndex() == 1 ? 932 : 0, EmbedCheck->isChecked(),
                                 UnicodeCheck->isChecked());
  if (name.empty()) return;
  ComboBox1->addItem(QString::fromStdU16String(name));
  ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
}

void TFontForm::BitBtnXP1Click() {
  if (MainForm) MainForm->MenuItem2Click();
}

}  // namespace vellumor
