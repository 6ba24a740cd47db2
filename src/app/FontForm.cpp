/*
 * Builds the controls for restyling existing text and leaves their values for the caller to read
 * once the dialog is accepted. No style is applied here; only "Add new font..." reaches the
 * document, through AddChosenFont. A change of the current font name runs ComboBox1Change, which
 * ties OK to a name being present.
 */
#include "app/FontDialog.h"
#include "app/FontForm.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/MainForm.h"

namespace vellumor {

TFontForm::TFontForm(QWidget* parent) : TFontChoiceDialog(parent, "FontForm", QStringLiteral("Font")) {
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);

  form->addRow(QStringLiteral("Font:"), ComboBox1);
  // A percentage of the present size, not points: 200 on 12-point text means 24 points.
  FontSizeEd = MakeSpinEdit(this, "FontSizeEd", 1, 1000, 100, 0);
  auto* size = new QHBoxLayout;
  size->addWidget(FontSizeEd);
  size->addWidget(new QLabel(QStringLiteral("%"), this));
  form->addRow(QStringLiteral("Font size:"), size);
  WinkelEd = MakeSpinEdit(this, "WinkelEd", -180, 180, 0, 0);
  form->addRow(QStringLiteral("Angle (turn left):"), WinkelEd);
  FarloColorComboBox1 = new TColorComboBox(this);
  FarloColorComboBox1->setObjectName(QStringLiteral("FarloColorComboBox1"));
  form->addRow(QStringLiteral("Text color:"), FarloColorComboBox1);
  SWinkEd = MakeSpinEdit(this, "SWinkEd", -85, 85, 0, 0);
  form->addRow(QStringLiteral("Skew X:"), SWinkEd);
  SWink2Ed = MakeSpinEdit(this, "SWink2Ed", -85, 85, 0, 0);
  form->addRow(QStringLiteral("Skew Y:"), SWink2Ed);
  // Spacing has no limits of its own.
  const double big = std::numeric_limits<float>::max();
  // The bounds are the largest float either way, so a value accepted here converts to float
  // without overflow.
  CharSpaceEd = MakeSpinEdit(this, "CharSpaceEd", -big, big, 0, 2);
  form->addRow(QStringLiteral("Char spacing:"), CharSpaceEd);
  WordSpaceEd = MakeSpinEdit(this, "WordSpaceEd", -big, big, 0, 2);
  form->addRow(QStringLiteral("Word spacing:"), WordSpaceEd);
  ScaleEd = MakeSpinEdit(this, "ScaleEd", -10000, 10000, 100, 0);
  form->addRow(QStringLiteral("Horizontal scaling:"), ScaleEd);
  // This call's place sets the look: the charset becomes the form's last row, and the two boxes go
  // below the form, above the button row.
  AddNewFontChoices(form, layout);
  OkBtn->setDefault(true);
  layout->addLayout(ButtonRow());

  // The signal also fires when code fills or clears the list, not only when the user picks.
  connect(ComboBox1, &QComboBox::currentTextChanged, this, [this] { ComboBox1Change(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(NewFontBtn, &QPushButton::clicked, this, [this] { NewFontBtnClick(); });
}

void TFontForm::ComboBox1Change() { OkBtn->setEnabled(!ComboBox1->currentText().isEmpty()); }

void TFontForm::OkBtnClick() { done(QDialog::Accepted); }

// Does nothing until the main window and its add-text dialog exist. A cancelled choice leaves the
// list alone; an added font becomes the current one and so enables OK through ComboBox1Change.
void TFontForm::NewFontBtnClick() {
  // The font is chosen in the add-text dialog's font dialog, which remembers the last choice.
  if (MainForm && MainForm->AddTextForm) AddChosenFont(*MainForm->AddTextForm->FontDialog1);
}

}  // namespace vellumor
