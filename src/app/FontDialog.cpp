/*
 * Runs the font choice and adds the chosen font to the document. Execute reaches exec through the
 * modal hook; exec builds a fresh Qt dialog from Font and writes back only an accepted choice. The
 * two base constructors create and name the shared controls but lay none of them out: a derived
 * dialog places them, partly through AddNewFontChoices and ButtonRow, and connects OK and "Add new
 * font..." itself. AddChosenFont joins both halves, from the font dialog through the main window
 * to the new entry in ComboBox1.
 */
#include "app/FontDialog.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ColorComboBox.h"
#include "app/MainForm.h"
#include "platform/ModalHook.h"

namespace vellumor {

bool TFontDialog::Execute() { return ShowModal(this) == QDialog::Accepted; }

// This object is not the window the user sees. A separate dialog runs under the same parent, and
// setResult copies its outcome here so that result() agrees with the returned value. After a
// cancel, Font and Color keep their earlier values.
int TFontDialog::exec() {
  if (!ShowColor) {
    QFontDialog dialog(Font, parentWidget());
    dialog.setOption(QFontDialog::ScalableFonts);
    const int result = dialog.exec();
    if (result == QDialog::Accepted) Font = dialog.selectedFont();
    setResult(result);
    return result;
  }
  // Qt's font dialog has no colour: it is embedded with a colour box below it.
  QDialog outer(parentWidget());
  outer.setWindowTitle(QStringLiteral("Font"));
  auto* layout = new QVBoxLayout(&outer);
  auto* fonts = new QFontDialog(Font, &outer);
  // A QFontDialog is a top-level window by default; as a plain widget it sits inside the outer
  // dialog's layout.
  fonts->setWindowFlags(Qt::Widget);
  // Its own buttons would close only the embedded part and leave outer.exec() running, so the
  // button box below takes their place.
  fonts->setOptions(QFontDialog::ScalableFonts | QFontDialog::NoButtons);
  layout->addWidget(fonts);
  auto* row = new QFormLayout;
  auto* colour = new TColorComboBox(&outer);
  colour->setObjectName(QStringLiteral("ColorBox"));
  colour->SetSelected(Color);
  row->addRow(QStringLiteral("Color:"), colour);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &outer);
  connect(buttons, &QDialogButtonBox::accepted, &outer, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &outer, &QDialog::reject);
  layout->addWidget(buttons);
  const int result = outer.exec();
  if (result == QDialog::Accepted) {
    // selectedFont is filled only when the font dialog itself is accepted; here the outer dialog
    // is, so the current font is read.
    Font = fonts->currentFont();
    Color = colour->Selected();
  }
  setResult(result);
  return result;
}

TFontPickDialog::TFontPickDialog(QWidget* parent, const char* name, const QString& caption) : QDialog(parent) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(caption);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  EmbedCheck = MakeCheck("EmbedCheck", QStringLiteral("Embed new fonts"));
  NewFontBtn = MakeButton("NewFontBtn", QStringLiteral("Add new font..."));
  OkBtn = MakeButton("OkBtn", QStringLiteral("OK"));
  CancelBtn = MakeButton("CancelBtn", QStringLiteral("Cancel"));
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QCheckBox* TFontPickDialog::MakeCheck(const char* name, const QString& caption) {
  auto* box = new QCheckBox(caption, this);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QPushButton* TFontPickDialog::MakeButton(const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, this);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

TFontChoiceDialog::TFontChoiceDialog(QWidget* parent, const char* name, const QString& caption)
    : TFontPickDialog(parent, name, caption) {
  CharSetBox = new QComboBox(this);
  CharSetBox->setObjectName(QStringLiteral("CharSetBox"));
  // The order matters: AddChosenFont tests the index, not the text.
  CharSetBox->addItems({QStringLiteral("Latin charset"), QStringLiteral("Japanese charset")});
  CharSetBox->setCurrentIndex(0);
  UnicodeCheck = MakeCheck("UnicodeCheck", QStringLiteral("Unicode encoding"));
  BitBtnXP1 = MakeButton("BitBtnXP1", QStringLiteral("Missing characters?"));
  connect(BitBtnXP1, &QPushButton::clicked, this, [this] { BitBtnXP1Click(); });
}

void TFontChoiceDialog::AddNewFontChoices(QFormLayout* form, QBoxLayout* layout) {
  form->addRow(QStringLiteral("Charset for new fonts:"), CharSetBox);
  layout->addWidget(EmbedCheck);
  layout->addWidget(UnicodeCheck);
}

// The row has no owner until the caller adds it to a layout.
QHBoxLayout* TFontChoiceDialog::ButtonRow() {
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(NewFontBtn);
  buttons->addWidget(BitBtnXP1);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  return buttons;
}

// Without a main window the font dialog is not even shown. False also covers an empty name from
// AddInstalledFont; the list then stays as it was.
bool TFontChoiceDialog::AddChosenFont(TFontDialog& dialog) {
  if (!MainForm || !dialog.Execute()) return false;
  // Index 1, the Japanese charset, is passed as 932 and any other index as 0.
  const std::u16string name =
      MainForm->AddInstalledFont(dialog.Font.family().toStdU16String(), dialog.Font.bold(), dialog.Font.italic(),
                                 CharSetBox->currentIndex() == 1 ? 932 : 0, EmbedCheck->isChecked(),
                                 UnicodeCheck->isChecked());
  if (name.empty()) return false;
  ComboBox1->addItem(QString::fromStdU16String(name));
  // addItem appends, so with three fonts listed the new one gets index 3, which is count() - 1.
  // Selecting it also emits the combo box's change signals, which a derived dialog may use to
  // update OK.
  ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
  return true;
}

void TFontChoiceDialog::BitBtnXP1Click() {
  // Every "Missing characters?" of the program goes through the main window's command.
  if (MainForm) MainForm->MenuItem2Click();
}

}  // namespace vellumor
