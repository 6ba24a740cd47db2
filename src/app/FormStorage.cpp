#include "app/FormStorage.h"

#include <QWidget>

#include "app/Texts.h"

namespace vellumor {

QSettings FormStore() { return QSettings(SettingsFolder() + QStringLiteral("/placement.ini"), QSettings::IniFormat); }

void RestoreFormPlacement(QWidget* window) {
  const QByteArray geometry = FormStore().value(window->objectName() + QStringLiteral("/Geometry")).toByteArray();
  if (!geometry.isEmpty()) window->restoreGeometry(geometry);
}

void SaveFormPlacement(QWidget* window) {
  FormStore().setValue(window->objectName() + QStringLiteral("/Geometry"), window->saveGeometry());
}

}  // namespace vellumor
