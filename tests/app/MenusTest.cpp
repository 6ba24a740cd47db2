// The main window's bars in a real window: keys reach their commands, no key or access key is
// taken twice, tools raise their flags, the left tool panel's controls behave, languages and
// styles switch.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFile>
#include <cstring>
#include <functional>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <map>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/ColorShape.h"
#include "core/Translation.h"

using namespace vellumor;

namespace {

// A shown, active main window.
struct Window {
  testsupport::Responder responder;
  TMainForm form;
  Window() {
    form.show();
    form.activateWindow();
    // The splash is a transient child of the window: the window counts as active while the
    // splash still holds the focus, so wait for the window itself.
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &form; }));
  }
  ~Window() {
    // The language and style are the program's, not the window's.
    SetCurrentLanguage(0);
    form.Windows1->trigger();
  }
};

QChar AccessKey(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    return caption[i + 1].toUpper();
  }
  return {};
}

}  // namespace

TEST(Menus, NoKeySequenceIsTakenTwice) {
  testsupport::Responder responder;
  TMainForm form;
  std::map<QString, QString> owner;
  for (QAction* action : form.findChildren<QAction*>()) {
    for (const QKeySequence& key : action->shortcuts()) {
      const QString text = key.toString(QKeySequence::PortableText);
      const auto [it, fresh] = owner.emplace(text, action->objectName());
      EXPECT_TRUE(fresh) << text.toStdString() << ": " << it->second.toStdString() << " and "
                         << action->objectName().toStdString();
    }
  }
  EXPECT_GT(owner.size(), 50u);
  // The top-level access keys of the three menu bars, which are shown together, differ too.
  std::map<QChar, QString> keys;
  for (QMenuBar* bar : {form.ActionMainMenuBar1, form.ActionMainMenuBar2, form.ActionMainMenuBar3}) {
    for (QAction* item : bar->actions()) {
      const QChar key = AccessKey(item->text());
      if (key.isNull()) continue;
      const auto [it, fresh] = keys.emplace(key, item->text());
      EXPECT_TRUE(fresh) << QString(key).toStdString() << ": " << it->second.toStdString() << " and "
                         << item->text().toStdString();
    }
  }
}

TEST(Menus, KeysReachTheirCommands) {
  Window w;
  TMainForm& form = w.form;
  struct Case {
    QKeySequence key;
    const char* action;
    std::function<bool(TMainForm&)> done;
  } cases[] = {
      {QKeySequence(Qt::Key_F7), "LupeBtn",
       [](TMainForm& f) { return !f.ZeigerBtnchecked && !f.TextAddBtnchecked && !f.GrafikBtnchecked; }},
      {QKeySequence(Qt::Key_F8), "HandBtn", [](TMainForm& f) { return !f.ZeigerBtnchecked; }},
      {QKeySequence(Qt::Key_F5), "Zeiger1Btn", [](TMainForm& f) { return f.ZeigerBtnchecked; }},
      {QKeySequence(Qt::CTRL | Qt::Key_H), "Hervorheben1", [](TMainForm& f) { return f.TextAddBtnchecked; }},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O), "FreeTextEditOneObject",
       [](TMainForm& f) { return f.FreeTextEditOneObject->isChecked(); }},
      {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_B), "ViewShowpictures1",
       [](TMainForm& f) { return !f.ViewShowpictures1->isChecked(); }},
  };
  // The option's key toggles it: it starts off here.
  form.FreeTextEditOneObject->setChecked(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    QAction* action = form.Act(QString::fromLatin1(c.action));
    ASSERT_NE(action, nullptr);
    int triggered = 0;
    auto connection = QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
    ASSERT_TRUE(action->isEnabled());
    ASSERT_EQ(QApplication::activeWindow(), &form);
    QTest::keySequence(QApplication::focusWidget() ? QApplication::focusWidget() : &form, c.key);
    QObject::disconnect(connection);
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(c.done(form));
    if (action->actionGroup() == form.ToolGroup) {
      EXPECT_EQ(form.ToolGroup->checkedAction(), action);
    }
  }
  // The keys the changed commands gave up stay with their first owners.
  EXPECT_EQ(form.Act(QStringLiteral("Zoom100Procent"))->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
  EXPECT_EQ(form.Act(QStringLiteral("Action1"))->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
  // Alt+V opens "&View".
  QTest::keyClick(&form, Qt::Key_V, Qt::AltModifier);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activePopupWidget(), form.ViewMenu);
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

TEST(Menus, ToolsAndTheLeftToolPanel) {
  Window w;
  TMainForm& form = w.form;
  // The text block's Delete and the line recognition take their presses now; the shape buttons
  // follow the vector tool they choose.
  QAbstractButton* circle = form.ShapeButtons->button(1);
  ASSERT_NE(circle, nullptr);
  for (const char* tool : {"Textblocklschen1", "RecognizeDXFAction"})
    EXPECT_TRUE(form.Act(QString::fromLatin1(tool))->isEnabled()) << tool;
  EXPECT_EQ(circle->isEnabled(), form.AddVektorBtn->isEnabled());
  if (form.AddVektorBtn->isEnabled()) {
    // A shape button clicked twice stays down and chooses the graphics tool.
    form.PageControl2->setCurrentIndex(1);
    for (int click = 0; click < 2; ++click) QTest::mouseClick(circle, Qt::LeftButton);
    EXPECT_TRUE(circle->isChecked());
    EXPECT_TRUE(form.GrafikBtnchecked);
    EXPECT_TRUE(form.AddVektorBtn->isChecked());
    EXPECT_FALSE(form.ZeigerBtnchecked);
    // Choosing a tool releases the shape.
    form.Zeiger1Btn->trigger();
    EXPECT_FALSE(circle->isChecked());
    EXPECT_TRUE(form.ZeigerBtnchecked);
  }

  // Line width 2: the hint in millimetres, a pen of round(2 x 96 / 72) = 3 pixels in the preview.
  form.LinieEd->setValue(2);
  EXPECT_EQ(form.LinieEd->toolTip(), QStringLiteral("0.7056 mm"));
  ASSERT_EQ(form.PaintBox4->logicalDpiX(), 96);
  const QImage preview = form.PaintBox4->grab().toImage();
  int dark = 0;
  const int y = preview.rect().center().y();
  for (int x = 0; x < preview.width(); ++x)
    if (qGray(preview.pixel(x, y)) < 128) ++dark;
  EXPECT_EQ(dark, 3);
  form.setlineednochange = true;
  form.LinieEd->setValue(1);
  EXPECT_EQ(form.LinieEd->toolTip(), QStringLiteral("0.3528 mm"));
  form.setlineednochange = false;

  // The cap button goes round 16, 17, 18, 16.
  EXPECT_EQ(TMainForm::ImageIndex(form.LineCapStyle), 17);
  QTest::mouseClick(form.LineCapStyle, Qt::LeftButton);
  EXPECT_EQ(TMainForm::ImageIndex(form.LineCapStyle), 18);
  QTest::mouseClick(form.LineCapStyle, Qt::LeftButton);
  EXPECT_EQ(TMainForm::ImageIndex(form.LineCapStyle), 16);
}

TEST(Menus, LanguageAndStyleCommands) {
  Window w;
  TMainForm& form = w.form;
  QAction* japanese = form.Act(QStringLiteral("LanguageJapanese1"));
  japanese->trigger();
  EXPECT_EQ(CurrentLanguage(), 4);
  EXPECT_EQ(form.LanguageGroup->checkedAction(), japanese);
  ASSERT_EQ(w.responder.messages.size(), 1u);
  EXPECT_EQ(w.responder.messages[0].icon, QMessageBox::Information);
  // A style keeps the language's check mark, applies at once and is stored as its number.
  QAction* aqua = form.Act(QStringLiteral("AquaGraphite1"));
  aqua->trigger();
  EXPECT_EQ(form.LanguageGroup->checkedAction(), japanese);
  EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xdf, 0xe3, 0xe8));
  form.SaveOptions();
  QFile file(form.GetProgramDir(false) + QStringLiteral("veloptions.dat"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_EQ(bytes.size(), 388);
  double style = 0;
  std::memcpy(&style, bytes.constData() + 388 - 10, sizeof style);
  EXPECT_EQ(style, 3.0);
  EXPECT_EQ(*reinterpret_cast<const int32_t*>(bytes.constData() + 8), 4);
  file.remove();
}

TEST(Menus, AnActionInSeveralBarsIsOneCommand) {
  testsupport::Responder responder;
  TMainForm form;
  QAction* highlight = form.Act(QStringLiteral("Hervorheben1"));
  int menus = 0;
  for (QObject* place : highlight->associatedObjects())
    if (qobject_cast<QMenu*>(place)) ++menus;
  EXPECT_EQ(menus, 2);  // Annotations and Text > Highlight
  // A command of a part still to come stands in its place, disabled.
  QAction* later = nullptr;
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      if (a->menu()) walk(a->menu());
      else if (!later && a->property("unbound").toBool()) later = a;
    }
  };
  walk(form.FileMenu);
  ASSERT_NE(later, nullptr);
  EXPECT_FALSE(later->isEnabled());
}
