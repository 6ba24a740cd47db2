// Window placement and control values kept between runs (the form-storage components): one INI
// file in the settings folder, a group per window.
#pragma once

#include <QSettings>
#include <QString>
#include <initializer_list>

class QWidget;

namespace vellumor {

QSettings FormStore();
// The stored position, size and state of window (by its object name), when there is one, moved
// onto the screens present; false when none was stored.
bool RestoreFormPlacement(QWidget* window);
void SaveFormPlacement(QWidget* window);
// The listed controls' values of window, kept between runs under "<window>/<control>.<property>":
// spin edits their Value, check boxes and radio buttons Checked, edits and folder or file-name
// edits their Text, combo boxes ItemIndex. A value never stored leaves the control as it is.
void StoreControlValues(QWidget* window, std::initializer_list<QWidget*> controls);
void RestoreControlValues(QWidget* window, std::initializer_list<QWidget*> controls);

}  // namespace vellumor
