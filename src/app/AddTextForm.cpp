#include "app/AddTextForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ColorComboBox.h"
#include "app/FontDialog.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {

namespace {

QDoubleSpinBox* MakeSpin(QWidget* parent, const char* name, double min, double max, double value, int decimals,
                         double step = 1) {
  auto* spin = new QDoubleSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setDecimals(decimals);
  spin->setRange(min, max);
  spin->setSingleStep(step);
  spin->setValue(value);
  return spin;
}

// The window-placement store: control values kept between runs.
QSettings PlacementStore() {
  return QSettings(SettingsFolder() + QStringLiteral("/placement.ini"), QSettings::IniFormat);
}

}  // namespace

TAddTextForm::TAddTextForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AddTextForm"));
  setWindowTitle(QStringLiteral("Add text"));
  auto* layout = new QVBoxLayout(this);

  layout->addWidget(new QLabel(QStringLiteral("Text:"), this));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->installEventFilter(this);
  layout->addWidget(Memo1, 1);

  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  int row = 0;
  auto addRow = [&](const char* label, QWidget* control, QWidget* extra = nullptr) {
    grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
    grid->addWidget(control, row, 1);
    if (extra) grid->addWidget(extra, row, 2);
    ++row;
  };
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
  addRow("Font:", ComboBox1);
  FontSizeEd = MakeSpin(this, "FontSizeEd", 1, 1000, 12, 0);
  addRow("Font size:", FontSizeEd);
  const QString paletteHint = QStringLiteral("Use color from color palette in main window");
  FarloColorComboBox1 = new TColorComboBox(this);
  FarloColorComboBox1->setObjectName(QStringLiteral("FarloColorComboBox1"));
  BitBtn1 = new QPushButton(QStringLiteral("<<<"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setToolTip(paletteHint);
  addRow("Text color:", FarloColorComboBox1, BitBtn1);
  WinkelEd = MakeSpin(this, "WinkelEd", -180, 180, 0, 2);
  addRow("Angle (turn left):", WinkelEd);
  LineSpaceEd = MakeSpin(this, "LineSpaceEd", 1, 10, 1, 2, 0.1);
  addRow("Line space:", LineSpaceEd);
  FillModeCombo = new QComboBox(this);
  FillModeCombo->setObjectName(QStringLiteral("FillModeCombo"));
  FillModeCombo->addItems({QStringLiteral("Fill text"), QStringLiteral("Stroke text"),
                           QStringLiteral("Fill, then stroke Text"), QStringLiteral("Invisible")});
  FillModeCombo->setCurrentIndex(0);
  addRow("Fill mode:", FillModeCombo);
  FarloColorComboBox2 = new TColorComboBox(this);
  FarloColorComboBox2->setObjectName(QStringLiteral("FarloColorComboBox2"));
  BitBtn2 = new QPushButton(QStringLiteral("<<<"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setToolTip(paletteHint);
  addRow("Stroke color:", FarloColorComboBox2, BitBtn2);
  LinieEd = MakeSpin(this, "LinieEd", 0.01, 500, 0.3, 2, 0.1);
  addRow("Stroke line width:", LinieEd);

  auto* justify = new QHBoxLayout;
  LeftJustifyCheck = new QRadioButton(QStringLiteral("Left justify"), this);
  LeftJustifyCheck->setObjectName(QStringLiteral("LeftJustifyCheck"));
  CenterJustifyCheck = new QRadioButton(QStringLiteral("Center justify"), this);
  CenterJustifyCheck->setObjectName(QStringLiteral("CenterJustifyCheck"));
  RightJustifyCheck = new QRadioButton(QStringLiteral("Right justify"), this);
  RightJustifyCheck->setObjectName(QStringLiteral("RightJustifyCheck"));
  LeftJustifyCheck->setChecked(true);
  justify->addWidget(LeftJustifyCheck);
  justify->addWidget(CenterJustifyCheck);
  justify->addWidget(RightJustifyCheck);
  layout->addLayout(justify);

  auto addCheck = [&](const char* name, const char* caption) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), this);
    box->setObjectName(QString::fromLatin1(name));
    layout->addWidget(box);
    return box;
  };
  RightToLeftCheck = addCheck("RightToLeftCheck", "Right to left writing");
  PasteinBackCheck = addCheck("PasteinBackCheck", "Insert in back of all other objects");
  AutoPreviewCheck = addCheck("AutoPreviewCheck", "Auto preview");

  auto* fonts = new QFormLayout;
  CharSetBox = new QComboBox(this);
  CharSetBox->setObjectName(QStringLiteral("CharSetBox"));
  CharSetBox->addItems({QStringLiteral("Latin charset"), QStringLiteral("Japanese charset")});
  CharSetBox->setCurrentIndex(0);
  fonts->addRow(QStringLiteral("Charset for new fonts:"), CharSetBox);
  layout->addLayout(fonts);
  EmbedCheck = addCheck("EmbedCheck", "Embed new fonts");
  UnicodeCheck = addCheck("UnicodeCheck", "Unicode encoding");

  auto* buttons = new QHBoxLayout;
  NewFontBtn = new QPushButton(QStringLiteral("Add new font..."), this);
  NewFontBtn->setObjectName(QStringLiteral("NewFontBtn"));
  BitBtnXP1 = new QPushButton(QStringLiteral("Missing characters?"), this);
  BitBtnXP1->setObjectName(QStringLiteral("BitBtnXP1"));
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setEnabled(false);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  buttons->addWidget(NewFontBtn);
  buttons->addWidget(BitBtnXP1);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  // The system font dialogs: FontDialog1 picks new fonts (no face preset), FontDialog2 and
  // FontDialog3Japanese hold the default faces.
  FontDialog1 = new TFontDialog(this);
  FontDialog1->setObjectName(QStringLiteral("FontDialog1"));
  FontDialog1->Font = QFont();
  FontDialog2 = new TFontDialog(this);
  FontDialog2->setObjectName(QStringLiteral("FontDialog2"));
  FontDialog2->Font = QFont(QStringLiteral("Arial"));
  FontDialog2->Font.setBold(true);
  FontDialog2->Charset = gdi::ANSI_CHARSET;
  FontDialog3Japanese = new TFontDialog(this);
  FontDialog3Japanese->setObjectName(QStringLiteral("FontDialog3Japanese"));
  FontDialog3Japanese->Font = QFont(QString::fromUtf16(u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF"));
  FontDialog3Japanese->Charset = gdi::SHIFTJIS_CHARSET;

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(1000);

  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  connect(AutoPreviewCheck, &QCheckBox::clicked, this, [this] { RestartPreviewTimer(); });
  connect(FarloColorComboBox1, &QComboBox::currentIndexChanged, this, [this] { RestartPreviewTimer(); });
  connect(FarloColorComboBox2, &QComboBox::currentIndexChanged, this, [this] { RestartPreviewTimer(); });
  connect(PasteinBackCheck, &QCheckBox::clicked, this, [this] { RestartPreviewTimer(); });
  connect(WinkelEd, &QDoubleSpinBox::valueChanged, this, [this] { RestartPreviewTimer(); });
  connect(LineSpaceEd, &QDoubleSpinBox::valueChanged, this, [this] { RestartPreviewTimer(); });
  connect(FontSizeEd, &QDoubleSpinBox::valueChanged, this, [this] { RestartPreviewTimer(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(RightToLeftCheck, &QCheckBox::clicked, this, [this] { RightToLeftCheckClick(); });
  connect(NewFontBtn, &QPushButton::clicked, this, [this] { NewFontBtnClick(); });
  connect(BitBtnXP1, &QPushButton::clicked, this, [this] { BitBtnXP1Click(); });
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  QSettings store = PlacementStore();
  FontSizeEd->setValue(store.value(QStringLiteral("AddTextForm/FontSizeEd.Value"), FontSizeEd->value()).toDouble());
  RightToLeftCheck->setChecked(store.value(QStringLiteral("AddTextForm/RightToLeftCheck.Checked"), false).toBool());
  RightToLeftCheckClick();
}

TAddTextForm::~TAddTextForm() {
  QSettings store = PlacementStore();
  store.setValue(QStringLiteral("AddTextForm/FontSizeEd.Value"), FontSizeEd->value());
  store.setValue(QStringLiteral("AddTextForm/RightToLeftCheck.Checked"), RightToLeftCheck->isChecked());
}

void TAddTextForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TAddTextForm::UpdateOkBtn() {
  OkBtn->setEnabled(!Memo1->toPlainText().isEmpty() && ComboBox1->count() > 0 && ComboBox1->currentIndex() >= 0);
}

void TAddTextForm::FormShow() {
  UpdateOkBtn();
  Memo1->setFocus();
}

void TAddTextForm::Memo1Change() {
  UpdateOkBtn();
  RestartPreviewTimer();
}

void TAddTextForm::ComboBox1Change() {
  UpdateOkBtn();
  RestartPreviewTimer();
}

void TAddTextForm::RestartPreviewTimer() {
  if (!AutoPreviewCheck->isChecked()) return;
  Timer1->stop();
  Timer1->start();
}

void TAddTextForm::Timer1Timer() {
  Timer1->stop();
  // The preview inserts the text as the add-text command does; that command comes with the
  // object creation tools, and until then there is nothing to preview into.
}

bool TAddTextForm::eventFilter(QObject* watched, QEvent* event) {
  // Alt+Enter in the text closes the dialog as OK; Enter alone is a new line.
  if (watched == Memo1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::AltModifier)) {
      done(QDialog::Accepted);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TAddTextForm::RightToLeftCheckClick() {
  const bool rtl = RightToLeftCheck->isChecked();
  Memo1->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  QTextOption option = Memo1->document()->defaultTextOption();
  option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  Memo1->document()->setDefaultTextOption(option);
  if (rtl) {
    RightJustifyCheck->setChecked(true);
  } else {
    // An exclusive radio button cannot be unchecked on its own.
    RightJustifyCheck->setAutoExclusive(false);
    RightJustifyCheck->setChecked(false);
    RightJustifyCheck->setAutoExclusive(true);
  }
}

void TAddTextForm::NewFontBtnClick() {
  if (!MainForm || !FontDialog1->Execute()) return;
  const std::u16string name = MainForm->AddInstalledFont(FontDialog1->Font.family().toStdU16String(),
                                                         FontDialog1->Font.bold(), FontDialog1->Font.italic(),
                                                         CharSetBox->currentIndex() == 1 ? 932 : 0,
                                                         EmbedCheck->isChecked(), UnicodeCheck->isChecked());
  if (name.empty()) return;
  ComboBox1->addItem(QString::fromStdU16String(name));
  ComboBox1->setCurrentIndex(ComboBox1->count() - 1);
  UpdateOkBtn();
}

void TAddTextForm::BitBtnXP1Click() {
  if (MainForm) MainForm->MenuItem2Click();
}

}  // namespace vellumor
