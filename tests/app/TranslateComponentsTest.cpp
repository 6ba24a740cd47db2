// Translating window trees with a small German dictionary: each control class gets the texts its
// rule names translated, and the inner parts of composite controls stay out of the dictionary.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/AppTestSupport.h"
#include "app/TranslateComponents.h"
#include "core/Translation.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace vellumor;

namespace {

// Runs TranslateComponents over real Qt widget trees and checks both the texts the controls show
// afterwards and the rows the dictionary then holds. The fixture writes a German dictionary to a
// temporary folder, loads it and selects its language, so each test body only builds widgets,
// translates them and compares. Translating a text the dictionary lacks adds it as a row, and
// HasRow searches the English column for it. A missing row therefore shows that a text was never
// looked up.
bool HasRow(std::u16string_view english) {
  for (uint32_t r = 0; r < TranslationRowCount(); ++r)
    if (TranslationCell(r, 0) == english) return true;
  return false;
}

// The dictionary and the current language are global, not members, so every test loads its own and
// puts both back afterwards.
class TranslateComponentsTest : public ::testing::Test {
 protected:
  // The file has to be on disk before InitTranslations is called with its folder, and the language
  // can be chosen only once the dictionary is loaded. The settings folder is only named here, not
  // created.
  void SetUp() override {
    fs::create_directories(dir / "program");
    // "&Paste" is not among these pairs, so a row for it can only come from the walk over the
    // controls.
    testsupport::WriteBytes(dir / "program" / "translate.dat",
                            testsupport::GermanDictionary({
                                {u"Settings", u"Einstellungen"},
                                {u"File name:", u"Dateiname:"},
                                {u"Open", u"Öffnen"},
                                {u"Opens a file", u"Öffnet eine Datei"},
                                {u"Read fonts", u"Schriften lesen"},
                                {u"Slow", u"Langsam"},
                                {u"Red", u"Rot"},
                                {u"Green", u"Grün"},
                                {u"Blue", u"Blau"},
                                {u"Zoom", u"Vergrößerung"},
                                {u"General", u"Allgemein"},
                                {u"Options", u"Optionen"},
                                {u"Deep", u"Tief"},
                                {u"Yes", u"Ja"},
                                {u"Untitled", u"Unbenannt"},
                                {u"Hello", u"Hallo"},
                                {u"World", u"Welt"},
                                {u"Column", u"Spalte"},
                                {u"Page", u"Seite"},
                                {u"&Copy", u"&Kopieren"},
                                {u"Copies", u"Kopiert"},
                                {u"File", u"Datei"},
                                {u"Open...", u"Öffnen..."},
                                {u"All pictures (*.png)", u"Alle Bilder (*.png)"},
                            }));
    InitTranslations(dir / "program", dir / "settings");
    SetCurrentLanguage(1);
  }
  // Runs before the member dir is destroyed, so the dictionary is reset while its folder still
  // exists.
  void TearDown() override {
    SetCurrentLanguage(0);
    InitTranslations({}, {});
  }

  testsupport::TempDir dir;
};

TEST_F(TranslateComponentsTest, DialogControlsByClass) {
  QDialog dialog;
  dialog.setWindowTitle("Settings");
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel("File name:");
  auto* button = new QPushButton("Open");
  button->setToolTip("Opens a file");
  auto* check = new QCheckBox("Read fonts");
  check->setToolTip("Slow");
  auto* combo = new QComboBox;
  combo->addItems({"Red", "Green", "Blue"});
  // Translating the items must not move the selection: index 1 is "Green" before the walk and has
  // to be "Grün" at index 1 after it.
  combo->setCurrentIndex(1);
  auto* keptSpin = new QSpinBox;
  keptSpin->setToolTip("Zoom");
  // The two spin boxes have the same tool tip and differ in this property. A Tag of 99 exempts the
  // control, so this one keeps "Zoom" while the other becomes "Vergrößerung".
  keptSpin->setProperty("Tag", 99);
  auto* spin = new QSpinBox;
  spin->setToolTip("Zoom");
  // A spin box shows its number in an inner line edit. A walk that entered it would treat "12" as
  // a text to translate and add a row for it.
  spin->setValue(12);
  auto* edit = new QLineEdit("Untitled");
  // A memo is translated line by line and keeps the indentation: "  Hello" finds the row "Hello"
  // and becomes "  Hallo".
  auto* memo = new QPlainTextEdit("Hello\nWorld\n  Hello");
  auto* grid = new QTableWidget(1, 2);
  grid->setHorizontalHeaderItem(0, new QTableWidgetItem("Column"));
  auto* tree = new QTreeWidget;
  tree->setHeaderLabels({"Page"});
  auto* untitledTree = new QTreeWidget;
  // Without labels the header shows the column numbers 1 and 2, which must not reach the
  // dictionary.
  untitledTree->setColumnCount(2);
  auto* tabs = new QTabWidget;
  auto* page = new QWidget;
  tabs->addTab(page, "General");
  // Four levels below the dialog: the walk goes down the whole tree.
  auto* group = new QGroupBox("Options", page);
  auto* inner = new QWidget(group);
  auto* deep = new QLabel("Deep", inner);
  auto* radio = new QRadioButton("Yes", inner);
  for (QWidget* w : std::initializer_list<QWidget*>{label, button, check, combo, keptSpin, spin, edit, memo, grid,
                                                      tree, untitledTree, tabs})
    layout->addWidget(w);
  // A popup menu keeps the "&" of its items; a tool tip only when one was set.
  auto* popup = new QMenu(&dialog);
  QAction* copy = popup->addAction("&Copy");
  copy->setToolTip("Copies");
  // With no tool tip set, QAction::toolTip() returns one derived from the text without its "&",
  // here "Paste". Translating that value would add a row nobody wrote.
  QAction* paste = popup->addAction("&Paste");

  QProgressBar progress;
  TranslateComponents(&dialog, &progress);

  EXPECT_EQ(dialog.windowTitle(), "Einstellungen");
  EXPECT_EQ(label->text(), "Dateiname:");
  EXPECT_EQ(button->text(), "Öffnen");
  EXPECT_EQ(button->toolTip(), "Öffnet eine Datei");
  EXPECT_EQ(check->text(), "Schriften lesen");
  EXPECT_EQ(check->toolTip(), "Langsam");
  EXPECT_EQ(combo->itemText(0), "Rot");
  EXPECT_EQ(combo->itemText(2), "Blau");
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_EQ(combo->currentText(), "Grün");
  EXPECT_EQ(keptSpin->toolTip(), "Zoom");
  EXPECT_EQ(spin->toolTip(), "Vergrößerung");
  EXPECT_EQ(spin->value(), 12);
  EXPECT_EQ(edit->text(), "Unbenannt");
  EXPECT_EQ(memo->toPlainText(), "Hallo\nWelt\n  Hallo");
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Spalte");
  EXPECT_EQ(tree->headerItem()->text(0), "Seite");
  EXPECT_EQ(tabs->tabText(0), "Allgemein");
  EXPECT_EQ(group->title(), "Optionen");
  EXPECT_EQ(deep->text(), "Tief");
  EXPECT_EQ(radio->text(), "Ja");
  EXPECT_EQ(copy->text(), "&Kopieren");
  EXPECT_EQ(copy->toolTip(), "Kopiert");
  EXPECT_EQ(paste->text(), "&Paste");
  // 100 is the default maximum of a QProgressBar, so the walk has to report its end as well as its
  // steps.
  EXPECT_EQ(progress.value(), 100);

  // This is the counterpart of the checks below: it shows that unknown texts do become rows,
  // without which the missing rows would mean nothing.
  EXPECT_TRUE(HasRow(u"&Paste"));
  // Neither the automatic tool tip of an action nor the inner parts of composite controls
  // (the spin box's number, the numbers of untitled columns) become dictionary rows.
  EXPECT_FALSE(HasRow(u"Paste"));
  EXPECT_FALSE(HasRow(u"12"));
  EXPECT_FALSE(HasRow(u"1"));
  EXPECT_FALSE(HasRow(u"2"));
}

// Unlike the popup menu of the dialog test, the menus of a menu bar are looked up without the "&":
// "&File" finds the row "File" and the title becomes "Datei", with no mnemonic left.
TEST_F(TranslateComponentsTest, MainWindowMenusLoseTheirAmpersands) {
  auto* window = new QMainWindow;
  window->setWindowTitle("Settings");
  QMenu* fileMenu = window->menuBar()->addMenu("&File");
  QAction* open = fileMenu->addAction("&Open...");
  QToolBar* bar = window->addToolBar("Tools");
  // The menu and the tool bar share one action, so the walk can meet it by two ways and its text
  // must still come out translated once.
  bar->addAction(open);
  auto* dialog = new QFileDialog(window);
  dialog->setNameFilters({"All pictures (*.png)"});

  // From the application object the walk reaches the parentless windows.
  TranslateComponents(qApp);

  EXPECT_EQ(window->windowTitle(), "Einstellungen");
  EXPECT_EQ(fileMenu->title(), "Datei");
  EXPECT_EQ(open->text(), "Öffnen...");
  EXPECT_EQ(dialog->nameFilters(), QStringList{"Alle Bilder (*.png)"});
  // The "&" has to be removed before the lookup; removing it only from the result would leave this
  // row behind.
  EXPECT_FALSE(HasRow(u"&File"));
  EXPECT_FALSE(HasRow(u"Files of type:"));  // the file dialog's own labels
  // The window has no parent, so the test owns it. Its menus, tool bar and file dialog are deleted
  // with it, and no later walk from qApp can meet them.
  delete window;
}

}  // namespace
