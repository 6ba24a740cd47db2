/*
 * Builds the page number dialog from three tabs of controls, sets their defaults, connects the
 * signals and only then loads the values kept from the last session. A change of the text or of
 * the chosen font runs through UpdateOk, which decides whether OK can be pressed. New fonts reach
 * the list through the addfont callback, which has to be set before the button for them does
 * anything. OK and Cancel both end in done, which stores the kept values again.
 */
#include "stamps/PageNumbersForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/FormStorage.h"
#include "app/FontDialog.h"
#include "platform/widgets/RxSpinEdit.h"
#include "stamps/PageFields.h"

namespace vellumor {

namespace {

// Hands back the same pointer with its concrete type, so a control can be created, named and
// assigned to its member in one expression.
template <typename T>
T* Named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

}  // namespace

TPageNumbersForm::TPageNumbersForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PageNumbersForm"));
  setWindowTitle(QStringLiteral("Page numbers (headers/footers)..."));
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  layout->addWidget(tabs);

  auto* text = new QWidget;
  auto* tf = new QFormLayout(text);
  Memo1 = Named(new QPlainTextEdit(text), "Memo1");
  tf->addRow(Memo1);
  BitBtn1 = Named(new QPushButton(QStringLiteral("Insert page number field"), text), "BitBtn1");
  BitBtnXP1 = Named(new QPushButton(QStringLiteral("Insert page count field"), text), "BitBtnXP1");
  auto* fields = new QHBoxLayout;
  fields->addWidget(BitBtn1);
  fields->addWidget(BitBtnXP1);
  tf->addRow(fields);
  StartPNoEd = MakeSpinEdit(text, "StartPNoEd", -10000000, 10000000, 1, 0, 1);
  tf->addRow(QStringLiteral("Page no. 1 has page number:"), StartPNoEd);
  UseFirstPageOfSelectionCheck = Named(
      new QCheckBox(QStringLiteral("Use first page of selection instead of first page of document"), text),
      "UseFirstPageOfSelectionCheck");
  tf->addRow(UseFirstPageOfSelectionCheck);
  tabs->addTab(text, QStringLiteral("Text"));

  auto* font = new QWidget;
  auto* ff = new QFormLayout(font);
  ComboBox1 = Named(new QComboBox(font), "ComboBox1");
  ff->addRow(QStringLiteral("Font:"), ComboBox1);
  FontSizeEd = MakeSpinEdit(font, "FontSizeEd", 1, 1000, 12, 2, 1);
  ff->addRow(QStringLiteral("Font size:"), FontSizeEd);
  WinkelEd = MakeSpinEdit(font, "WinkelEd", -180, 180, 0, 2, 1);
  ff->addRow(QStringLiteral("Angle (turn left):"), WinkelEd);
  FarloColorComboBox1 = Named(new TColorComboBox(font), "FarloColorComboBox1");
  FarloColorComboBox1->SetSelected(Qt::black);
  ff->addRow(QStringLiteral("Text color:"), FarloColorComboBox1);
  PasteinBackCheck = Named(new QCheckBox(QStringLiteral("Insert in back of all other objects"), font),
                           "PasteinBackCheck");
  ff->addRow(PasteinBackCheck);
  CharSetBox = Named(new QComboBox(font), "CharSetBox");
  CharSetBox->addItems({QStringLiteral("Latin charset"), QStringLiteral("Japanese charset")});
  CharSetBox->setCurrentIndex(0);
  ff->addRow(QStringLiteral("Charset for new fonts:"), CharSetBox);
  EmbedCheck = Named(new QCheckBox(QStringLiteral("Embed new fonts"), font), "EmbedCheck");
  EmbedCheck->setChecked(true);
  ff->addRow(EmbedCheck);
  NewFontBtn = Named(new QPushButton(QStringLiteral("Add new font..."), font), "NewFontBtn");
  ff->addRow(NewFontBtn);
  tabs->addTab(font, QStringLiteral("Font"));

  auto* pos = new QWidget;
  auto* pf = new QFormLayout(pos);
  // Qt makes radio buttons of one parent exclude each other. All five here are children of pos, so
  // without the two groups a click on a horizontal choice would clear the vertical one.
  auto* vertical = new QButtonGroup(pos);
  TopCheck = Named(new QRadioButton(QStringLiteral("Starting point is xxx away from the top of the page:"), pos),
                   "TopCheck");
  BottomCheck = Named(
      new QRadioButton(QStringLiteral("Starting point is xxxx away from the bottom of the page:"), pos), "BottomCheck");
  vertical->addButton(TopCheck);
  vertical->addButton(BottomCheck);
  TopCheck->setChecked(true);
  pf->addRow(TopCheck);
  pf->addRow(BottomCheck);
  StartYEd = MakeSpinEdit(pos, "StartYEd", -100000, 100000, 0, 2, 1);
  Label8 = Named(new QLabel(QStringLiteral("mm"), pos), "Label8");
  auto* y = new QHBoxLayout;
  y->addWidget(StartYEd);
  y->addWidget(Label8);
  pf->addRow(y);
  auto* horizontal = new QButtonGroup(pos);
  LeftCheck = Named(
      new QRadioButton(QStringLiteral("Starting point is xxx away from the left side of the page:"), pos), "LeftCheck");
  RightCheck = Named(
      new QRadioButton(QStringLiteral("Starting point is xxxx away from the right side of the page:"), pos),
      "RightCheck");
  centerCheck = Named(
      new QRadioButton(QStringLiteral("Starting point in the middle of the pages (not centered text)"), pos),
      "centerCheck");
  for (QRadioButton* b : {LeftCheck, RightCheck, centerCheck}) {
    horizontal->addButton(b);
    pf->addRow(b);
  }
  LeftCheck->setChecked(true);
  StartXEd = MakeSpinEdit(pos, "StartXEd", -100000, 100000, 0, 2, 1);
  Label9 = Named(new QLabel(QStringLiteral("mm"), pos), "Label9");
  auto* x = new QHBoxLayout;
  x->addWidget(StartXEd);
  x->addWidget(Label9);
  pf->addRow(x);
  tabs->addTab(pos, QStringLiteral("Position"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OkBtn = Named(new QPushButton(QStringLiteral("OK"), this), "OkBtn");
  CancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
  // The text and the font list both start empty, so OK starts disabled and waits for UpdateOk.
  OkBtn->setEnabled(false);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  FontDialog1 = Named(new TFontDialog(this), "FontDialog1");
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { UpdateOk(); });
  // This fires for changes made in code too: the first font added to an empty list becomes the
  // current one, which can enable OK without a click.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { UpdateOk(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { InsertAtCaret(Memo1, kPageNoField); });
  connect(BitBtnXP1, &QPushButton::clicked, this, [this] { InsertAtCaret(Memo1, kPageCountField); });
  connect(NewFontBtn, &QPushButton::clicked, this, [this] { NewFontBtnClick(); });
  // Has to stay last: it needs the controls to exist, and the defaults set above remain wherever
  // no usable value was stored.
  KeepValues(false);
}

// One list of controls serves both directions, so a control added to it is stored and restored
// alike. The colour box is handled apart, under its own key that begins with the form's object
// name. The text, the first page number and the angle are not in the list and start at their
// defaults in a new dialog.
void TPageNumbersForm::KeepValues(bool store) {
  const std::initializer_list<QWidget*> controls{StartXEd,  StartYEd,   TopCheck,    BottomCheck,
                                                 LeftCheck, RightCheck, centerCheck, FontSizeEd};
  const QString colourkey = objectName() + QStringLiteral("/FarloColorComboBox1.Color");
  if (store) {
    StoreControlValues(this, controls);
    FormStore().setValue(colourkey, static_cast<qlonglong>(ColorValue(FarloColorComboBox1->Selected())));
    return;
  }
  RestoreControlValues(this, controls);
  bool ok = false;
  const qlonglong colour = FormStore().value(colourkey).toLongLong(&ok);
  // A missing or unreadable entry leaves ok false, and a number outside 0 to 0xFFFFFF is refused
  // too. For example 16777216 is one too many, and the black set by the constructor stays.
  if (ok && colour >= 0 && colour <= 0xFFFFFF)
    FarloColorComboBox1->SetSelected(FromColorValue(static_cast<uint32_t>(colour)));
}

// QDialog's accept and reject both call done, so the values are kept after Cancel as well. They
// are stored before the base class hides the dialog and reports the result.
void TPageNumbersForm::done(int r) {
  KeepValues(true);
  QDialog::done(r);
}

// Only an entirely empty text blocks OK; a single space or line break counts as text.
void TPageNumbersForm::UpdateOk() {
  OkBtn->setEnabled(!Memo1->toPlainText().isEmpty() && ComboBox1->count() > 0 && ComboBox1->currentIndex() >= 0);
}

// The callback is tested first, so without one the font dialog does not even open. An empty name
// from the callback means that no font was added, and the list and its selection stay as they
// were.
void TPageNumbersForm::NewFontBtnClick() {
  if (!addfont || !FontDialog1->Execute()) return;
  const std::u16string name = addfont(*FontDialog1);
  if (!name.empty()) {
    ComboBox1->addItem(QString::fromStdU16String(name));
    // The new entry is the last one: with three fonts listed before, it gets index 3 and is
    // selected.
    ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
  }
  UpdateOk();
}

}  // namespace vellumor
