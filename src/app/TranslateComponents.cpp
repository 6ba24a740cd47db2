// Translating a window tree in place. The walk goes level by level over QObject children, each
// object's children from the last to the first. Composite controls (spin boxes, combo boxes,
// line and text edits, Qt's own standard dialogs) are leaves: their inner widgets are parts of
// one control, not designed controls, and Qt translates its standard dialogs itself.
#include "app/TranslateComponents.h"

#include "app/Texts.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <deque>
#include <string>

#include "core/Translation.h"

namespace vellumor {

namespace {

// A spin box whose Tag is this keeps its tool tip: it holds a value, not a sentence.
constexpr int kUntranslatedTag = 99;

// Menus nest; a chain longer than this is no menu tree a window builds.
constexpr int kMaxMenuDepth = 32;

QString Tr(const QString& text) { return Translate(text); }

template <typename Get, typename Set>
void TranslateField(Get get, Set set) {
  const QString text = get();
  if (text.isEmpty()) return;
  const QString translated = Tr(text);
  if (translated != text) set(translated);
}

void TranslateToolTip(QWidget* widget) {
  TranslateField([&] { return widget->toolTip(); }, [&](const QString& t) { widget->setToolTip(t); });
}

// Qt's standard dialogs carry their own translations.
bool IsStandardDialog(const QObject* object) {
  return qobject_cast<const QFileDialog*>(object) || qobject_cast<const QFontDialog*>(object) ||
         qobject_cast<const QColorDialog*>(object) || qobject_cast<const QMessageBox*>(object) ||
         qobject_cast<const QInputDialog*>(object);
}

// Controls whose child objects are the control's own parts.
bool IsLeafControl(const QObject* object) {
  return qobject_cast<const QAbstractSpinBox*>(object) || qobject_cast<const QComboBox*>(object) ||
         qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object) ||
         qobject_cast<const QPlainTextEdit*>(object) || IsStandardDialog(object);
}

// An action of the main window's menu bar or tool bars, directly or through nested menus. These
// stand for the items of the main window's command bars, whose captions are translated without
// their "&" marks.
bool InMainWindowBars(const QAction* action, int depth) {
  for (QObject* object : action->associatedObjects()) {
    if (qobject_cast<QMenuBar*>(object) || qobject_cast<QToolBar*>(object)) {
      for (QWidget* w = static_cast<QWidget*>(object); w; w = w->parentWidget())
        if (qobject_cast<QMainWindow*>(w)) return true;
    } else if (auto* menu = qobject_cast<QMenu*>(object)) {
      if (depth < kMaxMenuDepth && InMainWindowBars(menu->menuAction(), depth + 1)) return true;
    }
  }
  return false;
}

// QAction::toolTip() falls back to the text; only a tool tip that was set is a text of its own.
bool HasOwnToolTip(const QAction* action) {
  QAction probe;
  probe.setText(action->text());
  probe.setIconText(action->iconText());
  return action->toolTip() != probe.toolTip();
}

void TranslateAction(QAction* action) {
  const bool ownToolTip = HasOwnToolTip(action);
  if (InMainWindowBars(action, 0)) {
    QString caption = action->text();
    caption.remove(u'&');
    if (!caption.isEmpty()) action->setText(Tr(caption));
  } else {
    TranslateField([&] { return action->text(); }, [&](const QString& t) { action->setText(t); });
  }
  if (ownToolTip)
    TranslateField([&] { return action->toolTip(); }, [&](const QString& t) { action->setToolTip(t); });
}

// Memo text: every line on its own, first to last.
template <typename Edit>
void TranslateLines(Edit* edit) {
  const QString text = edit->toPlainText();
  if (text.isEmpty()) return;
  QStringList lines = text.split(u'\n');
  for (QString& line : lines) line = Tr(line);
  const QString translated = lines.join(u'\n');
  if (translated != text) edit->setPlainText(translated);
}

void TranslateWindowTitle(QWidget* window) {
  TranslateField([&] { return window->windowTitle(); }, [&](const QString& t) { window->setWindowTitle(t); });
}

// The rules, by class; the first that applies.
void TranslateObject(QObject* object) {
  if (qobject_cast<QMenuBar*>(object)) return;
  if (auto* dialog = qobject_cast<QFileDialog*>(object)) {
    QStringList filters = dialog->nameFilters();
    for (QString& filter : filters) filter = Tr(filter);
    if (filters != dialog->nameFilters()) dialog->setNameFilters(filters);
    return;
  }
  if (IsStandardDialog(object)) return;

  if (auto* label = qobject_cast<QLabel*>(object)) {
    TranslateField([&] { return label->text(); }, [&](const QString& t) { label->setText(t); });
  } else if (auto* check = qobject_cast<QCheckBox*>(object)) {
    TranslateToolTip(check);
    TranslateField([&] { return check->text(); }, [&](const QString& t) { check->setText(t); });
  } else if (auto* radio = qobject_cast<QRadioButton*>(object)) {
    TranslateField([&] { return radio->text(); }, [&](const QString& t) { radio->setText(t); });
  } else if (auto* tabs = qobject_cast<QTabWidget*>(object)) {
    for (int i = 0; i < tabs->count(); ++i)
      TranslateField([&] { return tabs->tabText(i); }, [&](const QString& t) { tabs->setTabText(i, t); });
  } else if (qobject_cast<QMainWindow*>(object) || qobject_cast<QDialog*>(object)) {
    TranslateWindowTitle(static_cast<QWidget*>(object));
  } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
    TranslateField([&] { return group->title(); }, [&](const QString& t) { group->setTitle(t); });
    TranslateToolTip(group);
  } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
    // A tool bar's button shows its action, which is translated on its own.
    if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->defaultAction()) return;
    TranslateField([&] { return button->text(); }, [&](const QString& t) { button->setText(t); });
    TranslateToolTip(button);
  } else if (auto* action = qobject_cast<QAction*>(object)) {
    TranslateAction(action);
  } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(object)) {
    if (spin->property("Tag").toInt() != kUntranslatedTag) TranslateToolTip(spin);
  } else if (qobject_cast<QFontComboBox*>(object)) {
    // Its items are the installed font families.
  } else if (auto* combo = qobject_cast<QComboBox*>(object)) {
    const int selected = combo->currentIndex();
    for (int i = 0; i < combo->count(); ++i) {
      TranslateField([&] { return combo->itemText(i); }, [&](const QString& t) { combo->setItemText(i, t); });
      combo->setCurrentIndex(selected);
    }
  } else if (auto* grid = qobject_cast<QTableWidget*>(object)) {
    for (int c = 0; c < grid->columnCount(); ++c)
      if (QTableWidgetItem* item = grid->horizontalHeaderItem(c))
        TranslateField([&] { return item->text(); }, [&](const QString& t) { item->setText(t); });
  } else if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
    QTreeWidgetItem* header = tree->headerItem();
    for (int c = 0; header && c < tree->columnCount(); ++c) {
      // A column without a title shows its number, which Qt stores as the header's text.
      if (header->text(c) == QString::number(c + 1)) continue;
      TranslateField([&] { return header->text(c); }, [&](const QString& t) { header->setText(c, t); });
    }
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) {
    TranslateLines(plain);
  } else if (auto* rich = qobject_cast<QTextEdit*>(object)) {
    TranslateLines(rich);
  } else if (auto* edit = qobject_cast<QLineEdit*>(object)) {
    TranslateField([&] { return edit->text(); }, [&](const QString& t) { edit->setText(t); });
  } else if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->isWindow()) {
    TranslateWindowTitle(widget);
  }
}

// The objects a walk step visits below parent. The application object owns no windows in Qt;
// its windows are the parentless top-level widgets.
QList<QPointer<QObject>> OwnedComponents(QObject* parent) {
  QList<QPointer<QObject>> owned;
  if (IsLeafControl(parent)) return owned;
  for (QObject* child : parent->children()) owned.append(child);
  if (parent == QCoreApplication::instance() && qobject_cast<QApplication*>(parent)) {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (!window->parent()) owned.append(window);
  }
  return owned;
}

}  // namespace

void TranslateComponents(QObject* root, QProgressBar* progress) {
  if (!root) return;
  if (auto* window = qobject_cast<QWidget*>(root); window && window->isWindow() && !IsStandardDialog(root))
    TranslateWindowTitle(window);

  std::deque<QPointer<QObject>> queue{QPointer<QObject>(root)};
  while (!queue.empty()) {
    QPointer<QObject> parent = queue.front();
    queue.pop_front();
    if (!parent) continue;
    const QList<QPointer<QObject>> owned = OwnedComponents(parent);
    const auto count = static_cast<int>(owned.size());
    for (int index = count - 1; index >= 0; --index) {
      if (progress) progress->setValue(static_cast<int>(std::nearbyint((count - index) * 100.0 / count)));
      if (QObject* child = owned[index]) {
        TranslateObject(child);
        queue.push_back(owned[index]);
      }
    }
  }
}

}  // namespace vellumor
