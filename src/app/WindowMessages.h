// Messages other windows send the main window: WM_USER (1024) carries a percentage of progress in
// its first parameter. Senders use QCoreApplication::sendEvent, so the bar is drawn before they
// go on.
#pragma once

#include <QEvent>
#include <cstdint>

namespace vellumor {

inline constexpr QEvent::Type kWMUser = static_cast<QEvent::Type>(1024);

class TWMUserEvent : public QEvent {
 public:
  explicit TWMUserEvent(int32_t percent) : QEvent(kWMUser), wparam(percent) {}
  int32_t wparam;
};

}  // namespace vellumor
