/*
 * Builds a small tool window that stays on top and holds the scale, the number of decimals and the
 * line colour for measuring. It computes nothing itself: a changed value makes the main window
 * measure again, and clicks on the button or the colour swatch are handed on to the main window
 * too. The values live in the settings store under the dialog's object name; they are loaded at
 * the end of construction and written whenever the window is hidden. The main window is reached
 * through the global MainForm, tested before each use.
 */
#include "app/MeasureForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QSettings>
#include <algorithm>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "app/ColorShape.h"
#include "app/FontDialog.h"
#include "app/FormStorage.h"
#include "app/MainForm.h"

namespace vellumor {

// The order matters: object names and widgets first, then Restore, which uses them, and the change
// signals last, so that loading saved values does not start a measurement.
TMeasureForm::TMeasureForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("MeasureForm"));
  setWindowTitle(QStringLiteral("Measure"));
  setSizeGripEnabled(true);
  auto* grid = new QGridLayout(this);
  // The settings keep a unit as its position in this list (6 is cm), so inserting or reordering
  // entries would change the meaning of saved values.
  const QStringList units = {QStringLiteral("inch"), QStringLiteral("ft"), QStringLiteral("yd"),
                             QStringLiteral("mi"),   QStringLiteral("nm"), QStringLiteral("mm"),
                             QStringLiteral("cm"),   QStringLiteral("m"),  QStringLiteral("km")};
  auto unitBox = [&](const char* name) {
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(units);
    box->setCurrentIndex(0);
    return box;
  };
  grid->addWidget(new QLabel(QStringLiteral("Scale:"), this), 0, 0);
  RxSpinEdit1 = MakeSpinEdit(this, "RxSpinEdit1", 0, 1e9, 1, 4, 1);
  ComboBox1 = unitBox("ComboBox1");
  RxSpinEdit2 = MakeSpinEdit(this, "RxSpinEdit2", 0, 1e9, 1, 4, 1);
  ComboBox2 = unitBox("ComboBox2");
  grid->addWidget(RxSpinEdit1, 0, 1);
  grid->addWidget(ComboBox1, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("="), this), 0, 3);
  grid->addWidget(RxSpinEdit2, 0, 4);
  grid->addWidget(ComboBox2, 0, 5);
  grid->addWidget(new QLabel(QStringLiteral("Digits after decimal:"), this), 1, 0, 1, 2);
  DigitsEd = MakeSpinEdit(this, "DigitsEd", 0, 15, 4, 0, 1);
  grid->addWidget(DigitsEd, 1, 2);
  Shape1 = new TColorShape(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setToolTip(QStringLiteral("Line color:"));
  Shape1->setFixedSize(24, 24);
  // The swatch's mouse presses reach eventFilter only through this registration.
  Shape1->installEventFilter(this);
  grid->addWidget(Shape1, 1, 4);
  int row = 2;
  // The three labels take rows 2, 3 and 4 across all six columns; row then stands at 5, where the
  // button goes.
  for (QLabel** label : {&Label1, &Label4, &Label5}) {
    *label = new QLabel(this);
    grid->addWidget(*label, row++, 0, 1, 6);
  }
  Label1->setObjectName(QStringLiteral("Label1"));
  Label4->setObjectName(QStringLiteral("Label4"));
  Label5->setObjectName(QStringLiteral("Label5"));
  AddAreaComment = new QPushButton(QStringLiteral("Add area and perimeter as comment..."), this);
  AddAreaComment->setObjectName(QStringLiteral("AddAreaComment"));
  AddAreaComment->setDefault(true);
  grid->addWidget(AddAreaComment, row, 0, 1, 6);
  Restore();
  for (QDoubleSpinBox* e : {RxSpinEdit1, RxSpinEdit2, DigitsEd})
    connect(e, &QDoubleSpinBox::valueChanged, this, [this] { Recalc(); });
  for (QComboBox* b : {ComboBox1, ComboBox2}) connect(b, &QComboBox::currentIndexChanged, this, [this] { Recalc(); });
  connect(AddAreaComment, &QPushButton::clicked, this, [] {
    if (MainForm) MainForm->AddAreaCommentClick();
  });
}

// Repeats the measurement at the last end point the main window holds, so a new scale or precision
// applies without a mouse move.
void TMeasureForm::Recalc() {
  if (MainForm) MainForm->CalcMeasure(MainForm->lastendx, MainForm->lastendy);
}

bool TMeasureForm::eventFilter(QObject* watched, QEvent* event) {
  // The swatch is the main window's line colour: a press there runs its Shape1MouseDown.
  if (watched == Shape1 && event->type() == QEvent::MouseButtonPress && MainForm && MainForm->Shape1) {
    // Whatever button was pressed, the main window's shape gets a left press at (1, 1). sendEvent
    // returns only after delivery, so the event can live on the stack.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(MainForm->Shape1, &press);
    // Returning true ends the press here; the swatch itself does not see it.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Missing keys fall back to a 1 : 1 scale in inches with four decimals, the same values the
// constructor sets.
void TMeasureForm::Restore() {
  QSettings store = FormStore();
  store.beginGroup(objectName());
  // Without a saved colour the swatch keeps the one it was made with.
  if (store.contains(QStringLiteral("Shape1")))
    Shape1->SetBrushColor(QColor::fromRgba(store.value(QStringLiteral("Shape1")).toUInt()));
  RxSpinEdit1->setValue(store.value(QStringLiteral("RxSpinEdit1"), 1.0).toDouble());
  RxSpinEdit2->setValue(store.value(QStringLiteral("RxSpinEdit2"), 1.0).toDouble());
  DigitsEd->setValue(store.value(QStringLiteral("DigitsEd"), 4).toInt());
  // Clamped because a saved index may not fit the list: with nine units, 12 becomes 8 and -1
  // becomes 0. The spin boxes need no such step, as setValue keeps them in range.
  ComboBox1->setCurrentIndex(std::clamp(store.value(QStringLiteral("ComboBox1"), 0).toInt(), 0, ComboBox1->count() - 1));
  ComboBox2->setCurrentIndex(std::clamp(store.value(QStringLiteral("ComboBox2"), 0).toInt(), 0, ComboBox2->count() - 1));
  store.endGroup();
  RestoreFormPlacement(this);
}

// The keys and the group must match those in Restore. The colour is stored as one unsigned number
// with its alpha, which fromRgba reads back.
void TMeasureForm::hideEvent(QHideEvent* event) {
  QSettings store = FormStore();
  store.beginGroup(objectName());
  store.setValue(QStringLiteral("Shape1"), Shape1->Brush().Color.rgba());
  store.setValue(QStringLiteral("RxSpinEdit1"), RxSpinEdit1->value());
  store.setValue(QStringLiteral("RxSpinEdit2"), RxSpinEdit2->value());
  store.setValue(QStringLiteral("DigitsEd"), DigitsEd->value());
  store.setValue(QStringLiteral("ComboBox1"), ComboBox1->currentIndex());
  store.setValue(QStringLiteral("ComboBox2"), ComboBox2->currentIndex());
  store.endGroup();
  SaveFormPlacement(this);
  QDialog::hideEvent(event);
}

}  // namespace vellumor
