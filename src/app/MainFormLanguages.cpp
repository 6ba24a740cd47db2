// Languages, visual styles and the look of the menus. A language command only switches the
// translation column and asks for a restart: every window was translated once at the first show.
// A style applies at once: "Windows" is the platform's own Qt style, every other style is Fusion
// with a palette of our own colours.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QLayout>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QToolBar>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "app/TranslateForm.h"
#include "core/Translation.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

// The language commands and the dictionary column each one chooses.
constexpr std::pair<const char*, int> kLanguages[] = {
    {"LanguageEnglish1", 0},          {"LanguageEnglish2", 0},       {"LanguageDeutsch1", 1},
    {"LanguageFrensh1", 2},           {"LanguageItaliano1", 3},      {"LanguageJapanese1", 4},
    {"LanguageEspaol1", 5},           {"LanguageNorsk1", 6},         {"LanguageCatalan1", 7},
    {"LanguageNederlands1", 8},       {"LanguageFinnish1", 9},       {"LanguageSerbisch1", 10},
    {"LanguageRomance1", 11},         {"LanguageTschechisch1", 12},  {"LanguageChineseTraditional1", 13},
    {"Languagechinesevereinfacht", 14}, {"LanguagePortugues", 15},   {"LanguageSweden1", 16},
    {"Polish1", 17},                  {"Brazilian1", 18},            {"Russisch1", 19},
};

// A style's colours: window, base (edit fields), button, text, highlight.
struct TStyleColors {
  // Object name of the menu command, looked up through Act() in BindLanguageCommands.
  const char* action;
  // Written as 0xRRGGBB without an alpha part; QColor's constructor from QRgb ignores alpha, so
  // the colours come out opaque.
  QRgb window, base, button, text, highlight;
};

// Number = position: the number stored in the options file.
constexpr TStyleColors kStyles[] = {
    {"Windows1", 0, 0, 0, 0, 0},
    {"Amakrits1", 0x2b2b2b, 0x1e1e1e, 0x3a3a3a, 0xe0e0e0, 0xc0392b},
    {"AmethystKamri1", 0xe7e0ef, 0xfbf9fd, 0xd6cae6, 0x2a1f3a, 0x7b4fa8},
    {"AquaGraphite1", 0xdfe3e8, 0xffffff, 0xcfd5dc, 0x1c2127, 0x5b6b7c},
    {"AquaLightSlate1", 0xe4eaf0, 0xffffff, 0xd3dce6, 0x1d2630, 0x4a7ab0},
    {"Auric1", 0x3b3325, 0x2b251b, 0x4b4130, 0xf2e6c8, 0xd4a017},
    {"Carbon1", 0x262626, 0x1a1a1a, 0x333333, 0xdcdcdc, 0xe07b00},
    {"CharcoalDarkSlate1", 0x2f353b, 0x23282d, 0x3b4249, 0xe3e6e9, 0x4f87c2},
    {"CobaltXEMedia1", 0xdde6f3, 0xffffff, 0xc9d7ec, 0x102040, 0x1f5fbf},
    {"CyanDusk1", 0x24343c, 0x1a262c, 0x2f434d, 0xd9eef5, 0x2fa4c4},
    {"CyanNight1", 0x16232a, 0x0f181d, 0x1f3039, 0xcfeaf2, 0x1597bb},
    {"EmeraldLightSlate1", 0xe3ece8, 0xffffff, 0xd0ded7, 0x18281f, 0x2e9a63},
    {"GoldenGraphite1", 0x34373b, 0x26292c, 0x41454a, 0xeae6da, 0xc9a227},
    {"IcebergClassico1", 0xeef3f7, 0xffffff, 0xdde6ee, 0x1a2733, 0x5a9bd5},
    {"LavenderClassico1", 0xefecf5, 0xffffff, 0xe0dbed, 0x2a2438, 0x8a74c2},
    {"MetroBlack1", 0x1f1f1f, 0x141414, 0x2b2b2b, 0xf0f0f0, 0x1ba1e2},
    {"MetroBlue1", 0xe6eef7, 0xffffff, 0xd2e1f2, 0x10243a, 0x1b6ac9},
    {"MetroGreen1", 0xe6f2e6, 0xffffff, 0xd2e8d2, 0x133013, 0x339933},
    {"SapphireKamri1", 0xdde3f0, 0xf8f9fd, 0xc8d1e6, 0x141c33, 0x2f4fa8},
    {"SlateClassico1", 0xe1e4e8, 0xffffff, 0xd0d4da, 0x22272e, 0x61707f},
    {"SmokeyQuartzKamri1", 0xe6e1dc, 0xfbf9f7, 0xd6cec6, 0x2e2822, 0x8c7662},
    {"TurquoiseGray1", 0xdfe6e6, 0xffffff, 0xcbd6d6, 0x1d2929, 0x2aa198},
};

// qGray weighs the channels into a brightness of 0 to 255: 0x2b2b2b gives 43 and is dark, 0xe7e0ef
// gives 228 and is light. The shades StylePalette derives depend on this choice.
bool IsDark(QRgb window) { return qGray(window) < 128; }

// Builds a full palette from five colours. The calls without a colour group set active, inactive
// and disabled widgets alike; the disabled text colours are put over that at the end.
QPalette StylePalette(const TStyleColors& s) {
  const QColor window(s.window), base(s.base), button(s.button), text(s.text), highlight(s.highlight);
  QPalette palette;
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  // Alternate rows must differ a little from the base: a dark base gets 15 % brighter, a light one
  // about 4 % darker.
  palette.setColor(QPalette::AlternateBase, IsDark(s.window) ? base.lighter(115) : base.darker(104));
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, button);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Highlight, highlight);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::ToolTipBase, base);
  palette.setColor(QPalette::ToolTipText, text);
  // Placeholders move from the text colour towards the background: dimmed on a dark style,
  // brightened on a light one.
  palette.setColor(QPalette::PlaceholderText, IsDark(s.window) ? text.darker(150) : text.lighter(250));
  // On a dark style the text's brightness is divided by 1.8, so 0xe0 (224) becomes about 124;
  // light styles share one middle grey.
  const QColor disabled = IsDark(s.window) ? text.darker(180) : QColor(0x80, 0x80, 0x80);
  // Has to follow the general calls above, which write the disabled group too and would overwrite
  // these colours.
  palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
  palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
  return palette;
}

// The platform's own look, as it was when the program started.
struct TNativeLook {
  // The name is kept, not the style object: QApplication owns the current style and deletes it
  // when another is set, so SetProgramStyle makes a new one from the name.
  QString style;
  QPalette palette;
};

// The static is filled at the first call and stays as it is. That call must therefore come before
// the first change of style or palette, or the wrong look would be remembered.
TNativeLook& NativeLook() {
  static TNativeLook look{QApplication::style() ? QApplication::style()->name() : QString(),
                          QApplication::palette()};
  return look;
}

}  // namespace

// Runs for a language command with its dictionary column. While dontchlang is set it changes
// neither the column nor the check mark and shows no message.
void TMainForm::LanguageClick(QAction* action, int column) {
  if (dontchlang) return;
  // LanguageGroup is exclusive, so this also takes the mark from the language checked before.
  action->setChecked(true);
  SetCurrentLanguage(column);
  // Fetched after the switch, so they come in the language just chosen.
  ShowMessage(Text(72), Text(73), QMessageBox::Information);
}

// StyleActions is filled in the order of kStyles, so the result is an index into both and the
// style's number in the options file; -1 means that no style is checked.
int TMainForm::CheckedStyle() const {
  for (qsizetype i = 0; i < StyleActions.size(); ++i)
    if (StyleActions[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

void TMainForm::SetProgramStyle() {
  const int style = CheckedStyle();
  if (style < 0) return;
  // Called for its side effect: it records the platform's look before the first setStyle below.
  NativeLook();
  // Style 0 has no colours of its own; its row of zeros must not reach StylePalette, which would
  // turn everything but the highlighted text black or nearly so.
  if (style == 0) {
    QApplication::setStyle(QStyleFactory::create(NativeLook().style));
    QApplication::setPalette(NativeLook().palette);
    return;
  }
  // Style first, palette second: a change of style can reset the application's palette.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(StylePalette(kStyles[style]));
}

void TMainForm::MakeIconsVisible() {
  // The order counts: a menu's position here is its slot in iconnr. The names must exist in
  // menusbyname, as the pointers are used without a check.
  QMenu* const menus[] = {menusbyname.value(QStringLiteral("myedit7")),     menusbyname.value(QStringLiteral("view1")),
                          menusbyname.value(QStringLiteral("page3")),       menusbyname.value(QStringLiteral("MenuItem1")),
                          menusbyname.value(QStringLiteral("language1")),   menusbyname.value(QStringLiteral("help1")),
                          menusbyname.value(QStringLiteral("color1")),      menusbyname.value(QStringLiteral("advanced1")),
                          menusbyname.value(QStringLiteral("file1")),       menusbyname.value(QStringLiteral("myselection1"))};
  // An item that was given no picture number counts as -1, the same as a hidden picture.
  auto imageOf = [](QObject* item) { return item->property("ImageIndex").isValid() ? item->property("ImageIndex").toInt() : -1; };
  // A top-level item keeps its picture's number only: Qt's menu bar would show the picture
  // instead of the caption.
  auto setImage = [](QAction* item, int index) { item->setProperty("ImageIndex", index); };
  auto setTabImage = [this](int tab, int index) {
    PageControl2->widget(tab)->setProperty("ImageIndex", index);
    PageControl2->setTabIcon(tab, index >= 0 ? MenuImage(index) : QIcon());
  };
  // The first menu stands for the whole set, since pictures are hidden and brought back together.
  const bool shown = imageOf(menus[0]->menuAction()) >= 0;
  // Hides only what is shown: a second run would otherwise store -1 over the saved numbers. The
  // way back needs a saved number of at least 1 in iconnr[0].
  if (NoIconsInMainMenu->isChecked() && shown) {
    for (int i = 0; i < 10; ++i) {
      iconnr[i] = imageOf(menus[i]->menuAction());
      setImage(menus[i]->menuAction(), -1);
    }
    for (int t = 0; t < 7 && t < PageControl2->count(); ++t) {
      // Slots 0 to 9 of iconnr belong to the menus and 10 to 16 to the first seven tabs, so tab 2
      // uses slot 12.
      iconnr[10 + t] = imageOf(PageControl2->widget(t));
      setTabImage(t, -1);
    }
  } else if (!NoIconsInMainMenu->isChecked() && iconnr[0] >= 1) {
    for (int i = 0; i < 10; ++i) setImage(menus[i]->menuAction(), iconnr[i]);
    for (int t = 0; t < 7 && t < PageControl2->count(); ++t) setTabImage(t, iconnr[10 + t]);
  }
}

void TMainForm::NoIconsInMainMenuExecute() { MakeIconsVisible(); }

void TMainForm::SaveSpaceCheckExecute() {
  // QAction switches its check mark before it emits triggered, so this is already the new state.
  const bool small = SaveSpaceCheck->isChecked();
  // CreateMenus reads the same field when it makes the tool bars, and the loop below brings
  // existing bars to the new size.
  menuiconsize = small ? 16 : 24;
  for (QToolBar* bar : {ActionToolBar1, ActionToolBar2, ActionToolBar3, ActionToolBar4, ActionToolBar5})
    bar->setIconSize(QSize(menuiconsize, menuiconsize));
  if (small) {
    ActionMainMenuBar1->setMaximumHeight(26);
    Panel5->setFixedWidth(130);
    Panel18->setFixedWidth(220);
    Panel40->setFixedWidth(210);
    ActionToolBar1->setContentsMargins(0, 0, 0, 0);
    if (ActionToolBar1->layout()) ActionToolBar1->layout()->setSpacing(0);
    Panel23->setFixedHeight(26);
    Panel1->setFixedHeight(26);
  } else {
    Panel5->setFixedWidth(170);
    Panel18->setFixedWidth(278);
    Panel40->setFixedWidth(265);
    ActionMainMenuBar1->setMaximumHeight(36);
    Panel23->setFixedHeight(34);
    Panel1->setFixedHeight(34);
  }
}

// Makes the language and style commands checkable, groups them and connects them. The names put
// into bound keep BindCommands from disabling these commands at its end.
void TMainForm::BindLanguageCommands(QSet<QString>& bound) {
  LanguageGroup = new QActionGroup(this);
  LanguageGroup->setObjectName(QStringLiteral("LanguageGroup"));
  for (const auto& [name, column] : kLanguages) {
    // The result is used unchecked, so each name in kLanguages must be an item of the menu table;
    // the same holds for kStyles below.
    QAction* action = Act(QString::fromLatin1(name));
    action->setCheckable(true);
    LanguageGroup->addAction(action);
    LanguageActions.append(action);
    // A plain copy for the lambda, because not every C++ standard lets a structured binding be
    // captured.
    const int col = column;
    connect(action, &QAction::triggered, this, [this, action, col] { LanguageClick(action, col); });
    bound.insert(action->objectName());
  }
  // setChecked does not emit triggered, so the starting mark neither switches the language nor
  // shows the restart message.
  LanguageEnglish1->setChecked(true);

  StyleGroup = new QActionGroup(this);
  StyleGroup->setObjectName(QStringLiteral("StyleGroup"));
  for (const TStyleColors& style : kStyles) {
    QAction* action = Act(QString::fromLatin1(style.action));
    action->setCheckable(true);
    StyleGroup->addAction(action);
    // Must keep the order of kStyles, as CheckedStyle returns the position in this list.
    StyleActions.append(action);
    connect(action, &QAction::triggered, this, [this, action] {
      // SetProgramStyle takes the style from the check marks, so the mark has to be right before
      // it runs.
      action->setChecked(true);
      SetProgramStyle();
    });
    bound.insert(action->objectName());
  }
  // Only the mark is set; the program keeps the look it started with until SetProgramStyle is
  // called.
  Windows1->setChecked(true);

  connect(SaveSpaceCheck, &QAction::triggered, this, [this] { SaveSpaceCheckExecute(); });
  connect(NoIconsInMainMenu, &QAction::triggered, this, [this] { NoIconsInMainMenuExecute(); });
  bound.insert(SaveSpaceCheck->objectName());
  bound.insert(NoIconsInMainMenu->objectName());
}

// Takes out each "&", so "&Delete stamp..." becomes "Delete stamp..." and captions can be compared
// whatever their access key.
QString TMainForm::RemoveUnd(const QString& caption) {
  QString s = caption;
  s.remove(QLatin1Char('&'));
  return s;
}

void TMainForm::LanguageTranslation1Click() {
  TranslateForm->FillStringGrid();
  ShowModal(TranslateForm);
  // Windows already translated take new texts only at the next start.
  ShowMessage(Text(72), Text(73), QMessageBox::Information);
}

}  // namespace vellumor
