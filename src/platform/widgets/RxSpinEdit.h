// The spin edit of the dialogs, with the properties their callers use: Value, MinValue and
// MaxValue (both 0: no limit), Increment (the step of the arrows), Decimal (digits shown after
// the point) and whole or floating-point values. A value outside the limits shows as the nearest
// limit. Also the small links the dialogs make between controls: two edits of one length in
// inches and millimetres, and an edit paired with a track bar.
#pragma once

#include <QDoubleSpinBox>

class QSlider;

namespace vellumor {

class TRxSpinEdit : public QDoubleSpinBox {
 public:
  enum class TValueType { Integer, Float };

  explicit TRxSpinEdit(QWidget* parent = nullptr);

  double Value() const { return value(); }
  void SetValue(double v) { setValue(v); }
  double MinValue() const { return minvalue; }
  double MaxValue() const { return maxvalue; }
  void SetMinValue(double v);
  void SetMaxValue(double v);
  // Both limits at once; (0, 0) lifts them.
  void SetLimits(double min, double max);
  double Increment() const { return singleStep(); }
  void SetIncrement(double step) { setSingleStep(step); }
  int Decimal() const { return decimal; }
  void SetDecimal(int digits);
  TValueType ValueType() const { return valuetype; }
  void SetValueType(TValueType type);

 private:
  void ApplyLimits();
  void ApplyDecimals();
  double minvalue = 0, maxvalue = 0;
  int decimal = 2;
  TValueType valuetype = TValueType::Integer;
};

// A spin edit named name with limits min and max (both 0: none), start value, digits after the
// point (0: whole numbers) and step.
TRxSpinEdit* MakeSpinEdit(QWidget* parent, const char* name, double min, double max, double value, int decimals,
                          double step = 1);

// Keeps an inch edit and a millimetre edit of one length equal: a change of either writes the
// converted value into the other once. guard is the dialog's re-entrance flag (`inch`); while it
// is set a change does nothing, so the partner's change never echoes back.
void LinkTwinEdits(QDoubleSpinBox* inchEdit, QDoubleSpinBox* mmEdit, bool& guard);
// The millimetre edit recomputed from the inch edit (dialogs that keep the inch value between
// runs do this when shown).
void TwinFromInch(QDoubleSpinBox* inchEdit, QDoubleSpinBox* mmEdit, bool& guard);

// Keeps a spin edit and a track bar in step: each follows the other only when they differ, so the
// pair does not ring; the track bar takes the edit's value rounded to a whole number.
void LinkTrackBar(QDoubleSpinBox* edit, QSlider* bar);

// A track bar (horizontal slider) named name with its range and position.
QSlider* MakeTrackBar(QWidget* parent, const char* name, int min, int max, int position);

}  // namespace vellumor
