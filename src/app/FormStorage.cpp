/*
 * Keeps window placements and control values in one INI file between runs. Each key is built from
 * object names, so these must be set before a call, and renaming a window or control orphans its
 * stored value. Storing and restoring share ControlKey and tell the control kinds apart by the
 * same casts, so a new kind has to be added in all three places.
 */
#include "app/FormStorage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QWidget>

#include "app/Texts.h"
#include "platform/widgets/BrowseEdit.h"

namespace vellumor {

// QSettings cannot be copied; returning it works because the temporary is constructed directly in
// the caller. Pending changes are written when that object is destroyed.
QSettings FormStore() { return QSettings(SettingsFolder() + QStringLiteral("/placement.ini"), QSettings::IniFormat); }

// False when nothing was stored or Qt rejects the data. The window then keeps its size, so a
// default size is set before this call, as TErrorMessagesForm does.
bool RestoreFormPlacement(QWidget* window) {
  const QByteArray geometry = FormStore().value(window->objectName() + QStringLiteral("/Geometry")).toByteArray();
  // restoreGeometry brings a place saved on a screen no longer there back onto the present ones.
  return !geometry.isEmpty() && window->restoreGeometry(geometry);
}

void SaveFormPlacement(QWidget* window) {
  FormStore().setValue(window->objectName() + QStringLiteral("/Geometry"), window->saveGeometry());
}

namespace {

// The stored property of a control and its key; empty for kinds the storage does not keep.
QString ControlKey(QWidget* window, QWidget* control) {
  // A spin box FontSizeEd in a window FontForm gives "FontForm/FontSizeEd.Value".
  const QString base = window->objectName() + QLatin1Char('/') + control->objectName();
  if (qobject_cast<QDoubleSpinBox*>(control)) return base + QStringLiteral(".Value");
  if (qobject_cast<QAbstractButton*>(control)) return base + QStringLiteral(".Checked");
  // dynamic_cast works without the Q_OBJECT macro that qobject_cast demands of its target class.
  if (qobject_cast<QLineEdit*>(control) || dynamic_cast<TBrowseEdit*>(control)) return base + QStringLiteral(".Text");
  // The position is stored, not the text, so reordering a list changes what an old value selects.
  if (qobject_cast<QComboBox*>(control)) return base + QStringLiteral(".ItemIndex");
  return {};
}

}  // namespace

// The pointers must not be null, since ControlKey reads each control's name first.
void StoreControlValues(QWidget* window, std::initializer_list<QWidget*> controls) {
  QSettings store = FormStore();
  for (QWidget* control : controls) {
    const QString key = ControlKey(window, control);
    if (key.isEmpty()) continue;
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
      store.setValue(key, spin->value());
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
      store.setValue(key, button->isChecked());
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
      store.setValue(key, edit->text());
    else if (auto* browse = dynamic_cast<TBrowseEdit*>(control))
      store.setValue(key, browse->Text());
    else if (auto* combo = qobject_cast<QComboBox*>(control))
      store.setValue(key, combo->currentIndex());
  }
}

void RestoreControlValues(QWidget* window, std::initializer_list<QWidget*> controls) {
  QSettings store = FormStore();
  for (QWidget* control : controls) {
    const QString key = ControlKey(window, control);
    // A control with no stored value keeps what it shows, so defaults set earlier survive a first
    // run.
    if (key.isEmpty() || !store.contains(key)) continue;
    const QVariant v = store.value(key);
    // INI values may come back as text, hence the conversions. The setters emit the usual change
    // signals, so handlers already connected will run.
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(control))
      spin->setValue(v.toDouble());
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
      button->setChecked(v.toBool());
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
      edit->setText(v.toString());
    else if (auto* browse = dynamic_cast<TBrowseEdit*>(control))
      browse->SetText(v.toString());
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
      const int index = v.toInt();
      // -1 means no selection. With three items, -1 to 2 are accepted; a stored 3 from a once
      // longer list is ignored.
      if (index >= -1 && index < combo->count()) combo->setCurrentIndex(index);
    }
  }
}

}  // namespace vellumor
