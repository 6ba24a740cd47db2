/*
 * Keeps limits and digits as the caller gave them, applies them to Qt's double spin box after a
 * change, and links pairs of controls through their valueChanged signals. The twin edits stop
 * their echo with a flag the caller owns, the edit and track bar by comparing values.
 */
#include "platform/widgets/RxSpinEdit.h"

#include <QSlider>
#include <cmath>

namespace vellumor {

namespace {
// The reach of an edit without limits: far beyond any length, zoom or count a dialog takes.
constexpr double kUnlimited = 1e12;
// Millimetres per inch as the program converts them: a 32-bit float, not exactly 25.4.
constexpr float kTwinMmPerInch = 25.39995f;
}  // namespace

TRxSpinEdit::TRxSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
  setKeyboardTracking(true);
  ApplyDecimals();
  ApplyLimits();
}

void TRxSpinEdit::SetMinValue(double v) {
  minvalue = v;
  ApplyLimits();
}

void TRxSpinEdit::SetMaxValue(double v) {
  maxvalue = v;
  ApplyLimits();
}

void TRxSpinEdit::SetLimits(double min, double max) {
  minvalue = min;
  maxvalue = max;
  ApplyLimits();
}

void TRxSpinEdit::SetDecimal(int digits) {
  decimal = digits < 0 ? 0 : digits;
  ApplyDecimals();
}

void TRxSpinEdit::SetValueType(TValueType type) {
  valuetype = type;
  ApplyDecimals();
}

// Qt makes the minimum the only value when it exceeds the maximum, so a minimum of 5 set while the
// maximum is still 0 pins the value to 5; SetLimits stores both before applying.
void TRxSpinEdit::ApplyLimits() {
  if (minvalue == 0 && maxvalue == 0)
    setRange(-kUnlimited, kUnlimited);
  else
    setRange(minvalue, maxvalue);
}

void TRxSpinEdit::ApplyDecimals() { setDecimals(valuetype == TValueType::Integer ? 0 : decimal); }

TRxSpinEdit* MakeSpinEdit(QWidget* parent, const char* name, double min, double max, double value, int decimals,
                          double step) {
  auto* spin = new TRxSpinEdit(parent);
  spin->setObjectName(QString::fromLatin1(name));
  // Digits come before the value because the box rounds to the digits in force: 0.25 set while
  // still Integer would become 0.
  if (decimals > 0) {
    spin->SetValueType(TRxSpinEdit::TValueType::Float);
    spin->SetDecimal(decimals);
  }
  spin->SetLimits(min, max);
  spin->SetIncrement(step);
  spin->SetValue(value);
  return spin;
}

void LinkTwinEdits(QDoubleSpinBox* inchEdit, QDoubleSpinBox* mmEdit, bool& guard) {
  // The connections keep this address, so the flag has to live as long as the linked edits.
  bool* flag = &guard;
  QObject::connect(inchEdit, &QDoubleSpinBox::valueChanged, mmEdit, [inchEdit, mmEdit, flag] {
    if (*flag) return;
    *flag = true;
    mmEdit->setValue(inchEdit->value() * kTwinMmPerInch);
    *flag = false;
  });
  QObject::connect(mmEdit, &QDoubleSpinBox::valueChanged, inchEdit, [inchEdit, mmEdit, flag] {
    if (*flag) return;
    *flag = true;
    inchEdit->setValue(mmEdit->value() / kTwinMmPerInch);
    *flag = false;
  });
}

void TwinFromInch(QDoubleSpinBox* inchEdit, QDoubleSpinBox* mmEdit, bool& guard) {
  if (guard) return;
  guard = true;
  mmEdit->setValue(inchEdit->value() * kTwinMmPerInch);
  guard = false;
}

void LinkTrackBar(QDoubleSpinBox* edit, QSlider* bar) {
  QObject::connect(edit, &QDoubleSpinBox::valueChanged, bar, [edit, bar] {
    // A fraction that moves the bar comes back whole: going from 5 to 6.4 sets the bar to 6, whose
    // signal sets the edit to 6, and there the values agree and the exchange ends.
    if (edit->value() != bar->value()) bar->setValue(static_cast<int>(std::nearbyint(edit->value())));
  });
  QObject::connect(bar, &QSlider::valueChanged, edit, [edit, bar] {
    if (edit->value() != bar->value()) edit->setValue(bar->value());
  });
}

QSlider* MakeTrackBar(QWidget* parent, const char* name, int min, int max, int position) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  // The range goes first: a new slider ends at 99 and would cut a larger position.
  bar->setRange(min, max);
  bar->setValue(position);
  return bar;
}

}  // namespace vellumor
