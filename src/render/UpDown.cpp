/*
 * Steps the whole number in a line edit: a click reads the text through Position, moves it by
 * Increment and writes it back through SetPosition, which also keeps it as the fallback for
 * unreadable text.
 */
#include "render/UpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace vellumor {

TUpDown::TUpDown(QLineEdit* buddy, QWidget* parent) : QWidget(parent), buddy_(buddy) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  UpButton = new QToolButton(this);
  UpButton->setArrowType(Qt::UpArrow);
  UpButton->setAutoRepeat(true);
  DownButton = new QToolButton(this);
  DownButton->setArrowType(Qt::DownArrow);
  DownButton->setAutoRepeat(true);
  for (QToolButton* b : {UpButton, DownButton}) {
    b->setFixedSize(16, 11);
    // Clicking an arrow leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    column->addWidget(b);
  }
  connect(UpButton, &QToolButton::clicked, this, [this] { Step(1); });
  connect(DownButton, &QToolButton::clicked, this, [this] { Step(-1); });
}

int TUpDown::Position() const {
  bool ok = false;
  const qlonglong v = buddy_->text().trimmed().toLongLong(&ok);
  if (!ok) return last_;
  // Saturates instead of wrapping: 3000000000 gives 2147483647.
  return static_cast<int>(std::clamp<qlonglong>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void TUpDown::SetPosition(int v) {
  // std::clamp needs ordered bounds; with Max below Min, every value becomes Min.
  last_ = std::clamp(v, Min, std::max(Min, Max));
  buddy_->setText(QString::number(last_));
}

void TUpDown::Step(int sign) {
  // Summed in 64 bits, so stepping from an int limit cannot overflow. With Max 100, a typed 250
  // steps down to 100, not 249.
  const int64_t v = static_cast<int64_t>(Position()) + static_cast<int64_t>(sign) * Increment;
  SetPosition(static_cast<int>(std::clamp<int64_t>(v, Min, std::max(Min, Max))));
}

}  // namespace vellumor
