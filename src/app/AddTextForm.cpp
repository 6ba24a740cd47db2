/*
 * Builds the add-text dialog, keeps OK in step with the text and the font list, and draws a
 * delayed preview on the page through the main window. Edits to the text, font, size, angle, line
 * space or colours restart Timer1 while "Auto preview" is on; when it runs out, Timer1Timer takes
 * the last preview away and adds a new one. The position fields have to be set before that
 * happens, since the timer passes them on as they stand. Font size and writing direction are read
 * from the placement store in the constructor and written back in the destructor.
 */
#include "app/AddTextForm.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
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
#include "app/ColorShape.h"
#include "app/FontDialog.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {

namespace {

// The window-placement store: control values kept between runs.
QSettings PlacementStore() {
  // QSettings cannot be copied, so it has to be built right in the return statement. Each caller
  // gets its own object, whose destructor writes out pending changes.
  return QSettings(SettingsFolder() + QStringLiteral("/placement.ini"), QSettings::IniFormat);
}

}  // namespace

TAddTextForm::TAddTextForm(QWidget* parent) : TFontChoiceDialog(parent, "AddTextForm", QStringLiteral("Add text")) {
  auto* layout = new QVBoxLayout(this);

  layout->addWidget(new QLabel(QStringLiteral("Text:"), this));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Without the filter the editor would handle Alt+Enter itself; eventFilter gets the key press
  // first.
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
  addRow("Font:", ComboBox1);
  FontSizeEd = MakeSpinEdit(this, "FontSizeEd", 1, 1000, 12, 0);
  addRow("Font size:", FontSizeEd);
  // A colour box with its "<<<" button, which takes the main window's colour.
  auto addColorRow = [&](const char* label, const char* name, const char* button, TColorComboBox*& box,
                         QPushButton*& arrow) {
    // box and arrow are references to the member pointers, so the same few lines set
    // FarloColorComboBox1 with BitBtn1 and later FarloColorComboBox2 with BitBtn2.
    box = new TColorComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    arrow = MakeButton(button, QStringLiteral("<<<"));
    arrow->setToolTip(QStringLiteral("Use color from color palette in main window"));
    addRow(label, box, arrow);
  };
  addColorRow("Text color:", "FarloColorComboBox1", "BitBtn1", FarloColorComboBox1, BitBtn1);
  WinkelEd = MakeSpinEdit(this, "WinkelEd", -180, 180, 0, 2);
  addRow("Angle (turn left):", WinkelEd);
  LineSpaceEd = MakeSpinEdit(this, "LineSpaceEd", 1, 10, 1, 2, 0.1);
  addRow("Line space:", LineSpaceEd);
  FillModeCombo = new QComboBox(this);
  FillModeCombo->setObjectName(QStringLiteral("FillModeCombo"));
  FillModeCombo->addItems({QStringLiteral("Fill text"), QStringLiteral("Stroke text"),
                           QStringLiteral("Fill, then stroke Text"), QStringLiteral("Invisible")});
  FillModeCombo->setCurrentIndex(0);
  addRow("Fill mode:", FillModeCombo);
  addColorRow("Stroke color:", "FarloColorComboBox2", "BitBtn2", FarloColorComboBox2, BitBtn2);
  LinieEd = MakeSpinEdit(this, "LinieEd", 0.01, 500, 0.3, 2, 0.1);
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
    QCheckBox* box = MakeCheck(name, QString::fromLatin1(caption));
    layout->addWidget(box);
    return box;
  };
  RightToLeftCheck = addCheck("RightToLeftCheck", "Right to left writing");
  PasteinBackCheck = addCheck("PasteinBackCheck", "Insert in back of all other objects");
  AutoPreviewCheck = addCheck("AutoPreviewCheck", "Auto preview");

  auto* fonts = new QFormLayout;
  layout->addLayout(fonts);
  AddNewFontChoices(fonts, layout);
  // Stays off until UpdateOkBtn finds both a text and a selected font.
  OkBtn->setEnabled(false);
  layout->addLayout(ButtonRow());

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
  // One second of quiet after the last edit before the preview is drawn.
  Timer1->setInterval(1000);

  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
  // Adding the first entry to an empty combo box makes it current, so this can also run while the
  // font list is being filled, not only on a user's choice.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
  // The click arrives after the box has changed state: ticking it starts a preview without any
  // other edit, and unticking it makes RestartPreviewTimer return at once.
  connect(AutoPreviewCheck, &QCheckBox::clicked, this, [this] { RestartPreviewTimer(); });
  connect(FarloColorComboBox1, &QComboBox::currentIndexChanged, this, [this] { RestartPreviewTimer(); });
  connect(FarloColorComboBox2, &QComboBox::currentIndexChanged, this, [this] { RestartPreviewTimer(); });
  connect(PasteinBackCheck, &QCheckBox::clicked, this, [this] { RestartPreviewTimer(); });
  connect(WinkelEd, &QDoubleSpinBox::valueChanged, this, [this] { RestartPreviewTimer(); });
  connect(LineSpaceEd, &QDoubleSpinBox::valueChanged, this, [this] { RestartPreviewTimer(); });
  connect(FontSizeEd, &QDoubleSpinBox::valueChanged, this, [this] { RestartPreviewTimer(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(RightToLeftCheck, &QCheckBox::clicked, this, [this] { RightToLeftCheckClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(NewFontBtn, &QPushButton::clicked, this, [this] { NewFontBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

  QSettings store = PlacementStore();
  // With no stored value the number already in the box is used. The spin box pulls a stored number
  // outside its range to the nearest limit.
  FontSizeEd->setValue(store.value(QStringLiteral("AddTextForm/FontSizeEd.Value"), FontSizeEd->value()).toDouble());
  RightToLeftCheck->setChecked(store.value(QStringLiteral("AddTextForm/RightToLeftCheck.Checked"), false).toBool());
  // setChecked does not emit clicked, so the restored state has to be applied to the text and the
  // justification by hand.
  RightToLeftCheckClick();
}

TAddTextForm::~TAddTextForm() {
  // The controls are children of the dialog and are deleted only after this body, by the base
  // destructors, so their values can still be read here.
  QSettings store = PlacementStore();
  store.setValue(QStringLiteral("AddTextForm/FontSizeEd.Value"), FontSizeEd->value());
  store.setValue(QStringLiteral("AddTextForm/RightToLeftCheck.Checked"), RightToLeftCheck->isChecked());
}

// Runs at each showing, so the OK state is worked out afresh after the caller has changed the font
// list or the text.
void TAddTextForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TAddTextForm::UpdateOkBtn() {
  // Blanks and line breaks count as text; only a wholly empty memo keeps OK off. A current index
  // of -1 means that no font is selected.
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
  // Starting again discards the time already run: edits at 0 ms and 600 ms give a single preview
  // at 1600 ms.
  Timer1->start();
}

void TAddTextForm::Timer1Timer() {
  // The timer repeats by default, so without this stop the preview would be taken away and drawn
  // again every second.
  Timer1->stop();
  if (!MainForm) return;
  // The previous preview goes first, so that only the newest one stands on the page.
  if (textpreviewed) MainForm->RckgngigmachenbiszumgespeichertenZustand1Click();
  MainForm->AddTextNow(theex, theey, theeglpaintbox1height, theeshift, 0, static_cast<float>(LineSpaceEd->value()));
  // Tells the next run that a preview stands on the page and must go first. It is set only after
  // AddTextNow has returned.
  textpreviewed = true;
}

void TAddTextForm::BitBtn1Click() {
  // A colour missing from the list is added by SetSelected. If the selection changes, the box's
  // own signal restarts the preview, so no call is needed here.
  if (MainForm && MainForm->Shape1) FarloColorComboBox1->SetSelected(MainForm->Shape1->Brush().Color);
}

void TAddTextForm::BitBtn2Click() {
  if (MainForm && MainForm->Shape2) FarloColorComboBox2->SetSelected(MainForm->Shape2->Brush().Color);
}

bool TAddTextForm::eventFilter(QObject* watched, QEvent* event) {
  // Alt+Enter in the text closes the dialog as OK; Enter alone is a new line.
  if (watched == Memo1 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Key_Return is the main key and Key_Enter the one on the number pad, so both are tested.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::AltModifier)) {
      done(QDialog::Accepted);
      // Marks the key as handled, so that the memo does not receive it as well.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TAddTextForm::RightToLeftCheckClick() {
  const bool rtl = RightToLeftCheck->isChecked();
  // Sets the direction of the editor widget; the document's text direction is a separate setting
  // and follows below.
  Memo1->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  // This is a copy of the document's option: changing it has no effect until it is set back, and
  // starting from it keeps the other settings.
  QTextOption option = Memo1->document()->defaultTextOption();
  option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  Memo1->document()->setDefaultTextOption(option);
  if (rtl) {
    // The three radio buttons share one parent and are exclusive, so this also clears left or
    // center.
    RightJustifyCheck->setChecked(true);
  } else {
    // An exclusive radio button cannot be unchecked on its own.
    RightJustifyCheck->setAutoExclusive(false);
    RightJustifyCheck->setChecked(false);
    RightJustifyCheck->setAutoExclusive(true);
  }
}

void TAddTextForm::NewFontBtnClick() {
  // When AddChosenFont returns false, the OK state stays as it was.
  if (AddChosenFont(*FontDialog1)) UpdateOkBtn();
}

}  // namespace vellumor
