// Window placement and control values kept between runs (the form-storage components): one INI
// file in the settings folder, a group per window.
#pragma once

#include <QSettings>
#include <QString>

class QWidget;

namespace vellumor {

QSettings FormStore();
// The stored position and size of window (by its object name), when there is one.
void RestoreFormPlacement(QWidget* window);
void SaveFormPlacement(QWidget* window);

}  // namespace vellumor
