// An up-down control bound to a line edit, as the zoom box uses it: the edit is what the user
// types into, the two arrows step the number in it. The position is read from the edit's text,
// so a typed number the arrows' range does not allow is still seen (and then corrected) by the
// edit's change handler.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vellumor {

class TUpDown : public QWidget {
 public:
  TUpDown(QLineEdit* buddy, QWidget* parent);
  // The whole number in the edit; the last position set when the text holds none.
  int Position() const;
  // Writes v, held within Min..Max, into the edit (which runs the edit's change handler).
  void SetPosition(int v);
  int Min = 1, Max = 100, Increment = 1;
  QToolButton* UpButton = nullptr;
  QToolButton* DownButton = nullptr;

 private:
  void Step(int sign);
  QLineEdit* buddy_;
  int last_ = 0;
};

}  // namespace vellumor
