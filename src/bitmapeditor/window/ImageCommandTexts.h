// The captions, status-bar hints and shortcuts of the image commands' menu items and of their
// submenus, for the window that makes the menus.
#pragma once

#include <QKeySequence>
#include <QString>

namespace vellumor {

struct TImageCommandText {
  QString caption;
  QString hint;
  QKeySequence shortcut;
};

// By the menu item's or submenu's object name; empty texts for other names.
TImageCommandText ImageCommandText(const QString& name);

}  // namespace vellumor
