// The editor window's shape, the hand-over and the command states. The window is a dialog so
// the modal hook can drive it; it is hidden, never destroyed, between uses, and the frame it
// holds starts every use from the blank picture the hand-over leaves behind.
#include "bitmapeditor/window/DIBMainForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstring>

#include "app/FormStorage.h"
#include "app/TranslateComponents.h"
#include "bitmapeditor/RgbHsl.h"
#include "bitmapeditor/window/ChildFrame.h"
#include "bitmapeditor/window/ImageCommands.h"
#include "bitmapeditor/window/ImageDialogs.h"
#include "core/Translation.h"
#include "images/DepthPromotion.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

// One row of a menu table. The name becomes the action's object name, by which Action, SetEnabled
// and the tool buttons find it again. A name starting with "@" is no item itself but the place
// where certain image commands are put in.
struct TEditorItem {
  const char* name;
  const char* caption;
  const char* shortcut;
};

// The window's own menu items; "-" is a separator, ">" opens a submenu, "<" closes it.
const TEditorItem kFileItems[] = {
    {"FileNewItem", "New...", "Ctrl+N"},         {"FileOpenItem", "Open...", "Ctrl+O"},
    {"FileSaveItem", "Save", "Ctrl+S"},          {"FileSaveAsItem", "Save as...", "F12"},
    {"-", "", ""},                               {"@print", "", ""},
    {"-", "", ""},                               {"FileExitItem", "Back to Vellumor, use changes...", ""},
    {"BacktoVellumorusechanges1", "Back to Vellumor, don't use changes...", ""}};
// The rows between ">PasteItem" and "<" form the Insert submenu, which UpdateMenuItems switches on
// and off as a whole. Plain rows only create the action; its handler is connected by name at the
// end of BuildMenus.
const TEditorItem kEditItems[] = {{"@undo", "", ""},
                                  {"-", "", ""},
                                  {"CutItem", "Cut out", "Ctrl+X"},
                                  {"CopyItem", "Copy", "Ctrl+C"},
                                  {">PasteItem", "Insert", ""},
                                  {"AlsBild1", "As new picture", "Ctrl+E"},
                                  {"AlsAuswahl1", "As new selection", "Ctrl+V"},
                                  {"AlstransparenteAuswahl1", "As transparent selection", "Shift+Ctrl+V"},
                                  {"<", "", ""},
                                  {"Lschen1", "Delete", "Del"},
                                  {"Zwischenablagelschen1", "Empty Clipboard", ""}};
const TEditorItem kSelectionItems[] = {{"Allesauswhlen1", "Select all", "Ctrl+A"},
                                       {"Nichtauswhlen1", "Select none", "Ctrl+D"},
                                       {"Auswahlumkeheren1", "Invert", "Shift+Ctrl+I"},
                                       {"-", "", ""},
                                       {"@float", "", ""}};

// Where the image commands go: their menu, their submenu (empty: the menu itself), caption
// and shortcut. A name the table does not know goes to "Image" under its own name.
struct TCommandPlace {
  // Has to equal a name from ImageCommandNames, since that is what PlaceOf compares. Captions
  // would not do as a key: "Enhance" stands for two different commands.
  const char* name;
  const char* menu;
  // Also the key under which the submenu is kept in subMenus_. UpdateMenuItems looks the submenus
  // up by this same text, so a new wording here needs the same change there.
  const char* submenu;
  const char* caption;
  const char* shortcut;
};
// The table decides where a command goes, but the order inside a menu comes from
// ImageCommandNames. Rows for "File", "Edit" and "Selection" appear only where an "@" entry asks
// for them by name, while "Image" and "Colors" take in all of their rows.
const TCommandPlace kCommandPlaces[] = {
    {"Druckereinrichten1", "File", "", "Printer setup...", ""},
    {"Drucken1", "File", "", "Print...", "Ctrl+P"},
    {"Rckgngig1", "Edit", "", "Undo", "Ctrl+Z"},
    {"VomUntergrundlsen1", "Selection", "", "Float", "Ctrl+F"},
    {"MitUntergrundverschmelzen1", "Selection", "", "Defloat", "Shift+Ctrl+F"},
    {"Horizontalspiegeln1", "Image", "", "Mirror", "Ctrl+I"},
    {"Vertikalspiegeln1", "Image", "", "Flip", "Ctrl+M"},
    {"Rotieren1", "Image", "", "Rotate...", "Ctrl+R"},
    {"Randhinzufgen1", "Image", "", "Add borders...", ""},
    {"Rahmenvergrern1", "Image", "", "Canvas size...", ""},
    {"ZurAuswahlverkleinern1", "Image", "", "Crop to selection", "Shift+Alt+S"},
    {"Grendern1", "Image", "", "Resize...", "Shift+Alt+R"},
    {"Perspektive1", "Image", "Deformations", "Perspective...", ""},
    {"Wlben1", "Image", "Deformations", "Curve...", ""},
    {"Druckknopferstellen1", "Image", "Effects", "Create push button...", ""},
    {"Schattenhinzufgen1", "Image", "Effects", "Add shadows...", ""},
    {"MosaikEffekt1", "Image", "Effects", "Mosaic effect...", ""},
    {"Eckenhervorheben1", "Image", "Edge filters", "Enhance", ""},
    {"Eckenfinden1", "Image", "Edge filters", "Find all", ""},
    {"HorizontaleEckenfinden1", "Image", "Edge filters", "Find horizontal", ""},
    {"VertikaleEckenfinden1", "Image", "Edge filters", "Find vertical", ""},
    {"Konturenzeichnen1", "Image", "Edge filters", "Trace contour", ""},
    {"SchwachWeichzeichnen1", "Image", "Soften/Sharpen", "Soften less", ""},
    {"Soften1", "Image", "Soften/Sharpen", "Soften", ""},
    {"StarkSoften1", "Image", "Soften/Sharpen", "Soften more", ""},
    {"Sharpen1", "Image", "Soften/Sharpen", "Sharpen", ""},
    {"StarkSchrfen1", "Image", "Soften/Sharpen", "Sharpen more", ""},
    {"Hinzufgen1", "Image", "Noise", "Add...", ""},
    {"Entfernen1", "Image", "Noise", "Remove...", ""},
    {"Emboss1", "Image", "Special filters", "Emboss horizontal", ""},
    {"EmbossVertikal1", "Image", "Special filters", "Emboss vertical", ""},
    {"Erweitern1", "Image", "Special filters", "Enhance", ""},
    {"Auswachen1", "Image", "Special filters", "Dilate", ""},
    {"BenutzerdefinierteFilter1", "Image", "", "User defined filters...", ""},
    {"HelligkeitundKontrast1", "Colors", "Adjust", "Brightness, contrast and saturation...", ""},
    {"GammaKorrektion1", "Colors", "Adjust", "Gamma correction...", ""},
    {"GlanzlichtMitteSchatten1", "Colors", "Adjust", "Highlight, midtone, shadow...", ""},
    {"RotGrnBlau1", "Colors", "Adjust", "Red/green/blue...", ""},
    {"Colorieren1", "Colors", "", "Colorize...", "Shift+Alt+L"},
    {"Graustufen1", "Colors", "", "Gray scale", ""},
    {"HistogramFunktionen1", "Colors", "", "Optimize colors", ""},
    {"Farbenumkehren1", "Colors", "", "Negative image", ""},
    {"Tiefebeschrnken1", "Colors", "", "Posterize...", "Shift+Alt+Z"},
    {"Solarisieren1", "Colors", "", "Solarize...", ""},
    {"PaletteladenBildanpassen1", "Colors", "", "Open Palette and adapt picture...", "Shift+Alt+O"},
    {"Paletteladen1", "Colors", "", "Open palette...", ""},
    {"Palettespeichern1", "Colors", "", "Save palette...", ""},
    {"Paletteeditieren1", "Colors", "", "Edit palette...", "Shift+Alt+P"},
    {"BenutzteFarbenzhlen1", "Colors", "", "Count colors used", ""},
    {"N2Farbent1Bit1", "Colors", "Decrease color depth", "2 colors (1 bit)...", ""},
    {"N16Farbent4Bit1", "Colors", "Decrease color depth", "16 colors (4 bits)...", ""},
    {"N256Farbent8Bit1", "Colors", "Decrease color depth", "256 colors (8 bits)...", ""},
    {"XFarben4Bit8Bit1", "Colors", "Decrease color depth", "X colors (4 Bit/8 bits)...", ""},
    {"N16Farbent4Bit2", "Colors", "Increase color depth", "16 colors (4 bits)", ""},
    {"N256Farbent8Bit2", "Colors", "Increase color depth", "256 colors (8 bits)", ""},
    {"N16MillionenFarbent24Bit1", "Colors", "Increase color depth", "16 million colors (24 bits)", ""},
};

// A null answer is allowed: BuildMenus then shows the command in the Image menu with its own name
// as caption.
const TCommandPlace* PlaceOf(const QString& name) {
  for (const TCommandPlace& p : kCommandPlaces)
    if (name == QLatin1String(p.name)) return &p;
  return nullptr;
}

// Input while long work runs: Escape asks it to stop, other keys and the mouse wait.
bool SwallowedDuringWork(QEvent* event) {
  // The shortcut events are listed beside the key events because a shortcut could otherwise start
  // a second command in the middle of the first. Paints and timers are not listed, so the window
  // keeps redrawing while work runs.
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      return true;
    default:
      return false;
  }
}

}  // namespace

TDIBMainForm::TDIBMainForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("DIBMainForm"));
  setWindowTitle(QString::fromStdU16String(TranslatedText(85)));
  setSizeGripEnabled(true);
  resize(800, 600);
  ProgPath = QCoreApplication::applicationDirPath();
  // The path ends in a slash from here on, so a file name can be appended directly.
  if (!ProgPath.endsWith(QLatin1Char('/'))) ProgPath += QLatin1Char('/');
  SelFormat = QString::fromLatin1(kEditorSelectionMime);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  MainMenu1->setNativeMenuBar(false);
  outer->setMenuBar(MainMenu1);
  SpeedPanel = new QToolBar(this);
  SpeedPanel->setObjectName(QStringLiteral("SpeedPanel"));
  outer->addWidget(SpeedPanel);
  auto* middle = new QHBoxLayout;
  SpeedBar1 = new QToolBar(this);
  SpeedBar1->setObjectName(QStringLiteral("SpeedBar1"));
  SpeedBar1->setOrientation(Qt::Vertical);
  middle->addWidget(SpeedBar1);
  auto* centre = new QVBoxLayout;
  // Created before BuildMenus, whose actions work on this frame.
  MDIChild1 = new TMDIChild(this);
  MDIChild1->setObjectName(QStringLiteral("MDIChild1"));
  centre->addWidget(MDIChild1, 1);
  Panel4 = new QWidget(this);
  Panel4->setObjectName(QStringLiteral("Panel4"));
  centre->addWidget(Panel4);
  middle->addLayout(centre, 1);
  RightSidePanel = new QWidget(this);
  RightSidePanel->setObjectName(QStringLiteral("RightSidePanel"));
  RightSidePanel->setFixedWidth(120);
  middle->addWidget(RightSidePanel);
  outer->addLayout(middle, 1);
  ShowProzent = new QProgressBar(this);
  ShowProzent->setObjectName(QStringLiteral("ShowProzent"));
  ShowProzent->setRange(0, 100);
  ShowProzent->setValue(0);
  ShowProzent->setTextVisible(false);
  outer->addWidget(ShowProzent);
  StatusBar = new QStatusBar(this);
  StatusBar->setObjectName(QStringLiteral("StatusBar"));
  StatusBar->setSizeGripEnabled(false);
  StatusPanel0 = new QLabel(this);
  StatusPanel0->setMinimumWidth(250);
  StatusPanel1 = new QLabel(this);
  StatusPanel1->setMinimumWidth(320);
  StatusBar->addWidget(StatusPanel0);
  StatusBar->addWidget(StatusPanel1, 1);
  outer->addWidget(StatusBar);

  AColTimer1 = new QTimer(this);
  AColTimer1->setObjectName(QStringLiteral("AColTimer1"));
  // The timer is only set up here. It starts with the first showing and again at each hand-over.
  AColTimer1->setInterval(3000);
  connect(AColTimer1, &QTimer::timeout, this, [this] { AColTimer1Timer(); });

  OpenDialog = new QFileDialog(this, QStringLiteral("Open"));
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog->setFileMode(QFileDialog::ExistingFile);
  OpenDialog->setDirectory(ProgPath);
  SaveDialog = new QFileDialog(this, QStringLiteral("Save as"));
  SaveDialog->setObjectName(QStringLiteral("SaveDialog"));
  SaveDialog->setOption(QFileDialog::DontUseNativeDialog);
  SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog->setDirectory(ProgPath);

  // The menus, bars and panels are built before the frame gets this window as its host, because
  // host calls such as SetStatus and UpdateMenuItems reach for these controls.
  BuildMenus();
  BuildToolBars();
  BuildOptions();
  BuildColourPanel();
  MakeColourField();

  MDIChild1->SetWindowHost(this);
  MDIChild1->cansave = false;
  MDIChild1->SaveFilename.clear();
  // What is on the clipboard decides whether Insert is available, and another program can change
  // it at any time.
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, [this] { UpdateMenuItems(); });
  ZoomBtnClick();
  dib blank;
  newdib(blank, 320, 200, 24);
  // In a 24-bit picture bytes of 255 are white. The count covers whole stored rows, padding
  // included.
  if (blank.poi) std::memset(blank.poi, 255, static_cast<size_t>(blank.bytew) * 200);
  NewWindow(std::move(blank), u"NONAME", false);
  // Hints go to the status bar: every control and item with a tooltip gives it as its status tip.
  for (QWidget* w : findChildren<QWidget*>())
    if (w->statusTip().isEmpty() && !w->toolTip().isEmpty()) w->setStatusTip(w->toolTip());
  // Runs after everything is built, since findChildren sees only what exists by now. A status tip
  // set by hand is kept.
  for (QAction* a : findChildren<QAction*>())
    if (a->statusTip().isEmpty() && !a->toolTip().isEmpty() && a->toolTip() != a->text()) a->setStatusTip(a->toolTip());
  // The window's own surface tells that no picture is under the pointer.
  setMouseTracking(true);
}

TDIBMainForm::~TDIBMainForm() {
  // The frame is a child widget and is destroyed only after this body, so it must stop calling the
  // window first. The three pictures below belong to the window and are freed by it.
  MDIChild1->SetWindowHost(nullptr);
  FreeDib(pal24dib);
  FreeDib(pattern);
  FreeDib(savesel);
}

// Null when no action has this name; callers test for it before use.
QAction* TDIBMainForm::Action(const QString& name) const { return findChild<QAction*>(name); }

// The key is the caption for a submenu of image commands, as in "Effects", but the object name for
// one opened by a menu table, as in "PasteItem".
QMenu* TDIBMainForm::SubMenu(const QString& name) const {
  const auto it = subMenus_.find(name);
  return it == subMenus_.end() ? nullptr : it->second;
}

// Makes the six menus and fills them from two sources: the tables of the window's own items and
// the list of image commands. `add` creates a single action, `addCommands` places image commands
// and `fill` walks a table. Image commands are connected as they are placed, the window's own
// items by name at the end.
void TDIBMainForm::BuildMenus() {
  auto add = [this](QMenu* menu, const char* name, const QString& caption, const char* shortcut) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (shortcut && *shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    // The shortcut works wherever the focus is inside this window, but not while another window is
    // active.
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
  };
  std::map<QString, QMenu*> menus;
  auto top = [&](const char* name, const char* caption) {
    QMenu* m = MainMenu1->addMenu(QString::fromLatin1(caption));
    m->setObjectName(QString::fromLatin1(name));
    menus[QString::fromLatin1(caption)] = m;
    return m;
  };
  QMenu* file = top("FileMenu", "File");
  QMenu* edit = top("EditMenu", "Edit");
  QMenu* view = top("ViewMenu", "View");
  QMenu* image = top("ImageMenu", "Image");
  QMenu* colours = top("ColorsMenu", "Colors");
  QMenu* selection = top("SelectionMenu", "Selection");
  // The image commands in the order of the table, by menu; their names decide their place.
  const QStringList commands = ImageCommandNames();
  // With `only` set, just that one command is added, which lets an "@" entry fix its position;
  // with nullptr the menu gets every command that belongs to it.
  auto addCommands = [&](const QString& menuName, QMenu* menu, const char* only) {
    for (const QString& name : commands) {
      const TCommandPlace* p = PlaceOf(name);
      const QString where = p ? QString::fromLatin1(p->menu) : QStringLiteral("Image");
      if (where != menuName) continue;
      if (only && name != QLatin1String(only)) continue;
      QMenu* target = menu;
      if (p && *p->submenu) {
        const QString sub = QString::fromLatin1(p->submenu);
        // A reference to the map's slot: the first command of a submenu finds it null and creates
        // the menu, and later ones find the stored pointer.
        QMenu*& s = subMenus_[sub];
        if (!s) {
          s = menu->addMenu(sub);
          s->setObjectName(sub);
        }
        target = s;
      }
      QAction* a = add(target, name.toLatin1().constData(), p ? QString::fromLatin1(p->caption) : name, p ? p->shortcut : "");
      // The name is captured by value, because the action outlives this loop and its list.
      connect(a, &QAction::triggered, this, [this, name] {
        // Without a picture the command is not run, yet the menu states are still brought up to
        // date.
        if (MDIChild1->di.poi) RunImageCommand(name, *MDIChild1, this);
        UpdateMenuItems();
      });
    }
  };
  auto fill = [&](QMenu* menu, std::span<const TEditorItem> items, const QString& menuName) {
    // `current` is where the next row goes. ">" points it at a new submenu and "<" back to the
    // menu itself, so the tables can nest one level deep.
    QMenu* current = menu;
    for (const TEditorItem& it : items) {
      const QString name = QString::fromLatin1(it.name);
      if (name == QLatin1String("-")) {
        current->addSeparator();
      } else if (name.startsWith(QLatin1Char('>'))) {
        current = menu->addMenu(QString::fromLatin1(it.caption));
        current->setObjectName(name.mid(1));
        subMenus_[name.mid(1)] = current;
      } else if (name == QLatin1String("<")) {
        current = menu;
      } else if (name == QLatin1String("@print")) {
        addCommands(menuName, current, "Druckereinrichten1");
        addCommands(menuName, current, "Drucken1");
      } else if (name == QLatin1String("@undo")) {
        addCommands(menuName, current, "Rckgngig1");
      } else if (name == QLatin1String("@float")) {
        addCommands(menuName, current, "VomUntergrundlsen1");
        addCommands(menuName, current, "MitUntergrundverschmelzen1");
      } else {
        add(current, it.name, QString::fromLatin1(it.caption), it.shortcut);
      }
    }
  };
  fill(file, kFileItems, QStringLiteral("File"));
  // Scanning has no device here: the two items stay hidden as the window makes them.
  for (const char* hidden : {"Bildscannen1", "Scannerauswhlne1"}) {
    // The first letter tells the two names apart and picks the caption.
    QAction* a = add(file, hidden, QString::fromLatin1(hidden[0] == 'B' ? "Scan picture..." : "Select scanner..."), "");
    a->setVisible(false);
  }
  fill(edit, kEditItems, QStringLiteral("Edit"));
  // View: the zoom steps.
  QAction* one = add(view, "Nichtvergrert111", QStringLiteral("No zoom (1:1)"), "Ctrl+Alt+N");
  connect(one, &QAction::triggered, this, [this] { SetZoom(1, 1); });
  // Object names for the zoom steps 2 to 16, so step n has index n - 2: N211 is 2:1 and N1611 is
  // 16:1. They are listed in full because not all of them follow one pattern, as N1112 for 1:11
  // shows.
  static const char* const kIn[] = {"N211", "N311", "N411", "N511", "N611", "N711", "N811", "N911",
                                    "N1011", "N1111", "N1211", "N1311", "N1411", "N1511", "N1611"};
  static const char* const kOut[] = {"N121", "N131", "N141", "N151", "N161", "N171", "N181", "N191",
                                     "N1101", "N1112", "N1121", "N1131", "N1141", "N1151", "N1161"};
  QMenu* zin = view->addMenu(QStringLiteral("Zoom in"));
  zin->setObjectName(QStringLiteral("Vergrert1"));
  QMenu* zout = view->addMenu(QStringLiteral("Zoom out"));
  zout->setObjectName(QStringLiteral("Verkleinert1"));
  for (int n = 2; n <= 16; ++n) {
    QAction* a = add(zin, kIn[n - 2], QStringLiteral("%1:1").arg(n), "");
    // n is captured by value; each action keeps its own step after the loop has moved on.
    connect(a, &QAction::triggered, this, [this, n] { SetZoom(n, 1); });
    QAction* b = add(zout, kOut[n - 2], QStringLiteral("1:%1").arg(n), "");
    connect(b, &QAction::triggered, this, [this, n] { SetZoom(1, n); });
  }
  // Hidden as the window makes them; the command works when run.
  view->addSeparator()->setVisible(false);
  QAction* bars = add(view, "Toolbars1", QStringLiteral("Toolbars..."), "");
  bars->setVisible(false);
  connect(bars, &QAction::triggered, this, [this] { Toolbars1Click(); });
  addCommands(QStringLiteral("Image"), image, nullptr);
  addCommands(QStringLiteral("Colors"), colours, nullptr);
  fill(selection, kSelectionItems, QStringLiteral("Selection"));

  // Connects a menu item to a handler of the plain form void(). A name without an action is passed
  // over in silence, so a misspelt one leaves its item without effect.
  auto on = [this](const char* name, void (TDIBMainForm::*handler)()) {
    if (QAction* a = Action(QString::fromLatin1(name))) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  on("FileNewItem", &TDIBMainForm::FileNewItemClick);
  on("FileOpenItem", &TDIBMainForm::FileOpenItemClick);
  on("FileSaveItem", &TDIBMainForm::FileSaveItemClick);
  on("FileSaveAsItem", &TDIBMainForm::FileSaveAsItemClick);
  on("FileExitItem", &TDIBMainForm::FileExitItemClick);
  on("BacktoVellumorusechanges1", &TDIBMainForm::FileExitdontbtnClick);
  on("CutItem", &TDIBMainForm::CutItemClick);
  // Connected by a direct call, since `on` accepts only handlers of exactly that form.
  if (QAction* a = Action(QStringLiteral("CopyItem"))) connect(a, &QAction::triggered, this, [this] { CopyItemClick(); });
  on("AlsBild1", &TDIBMainForm::AlsBild1Click);
  on("AlsAuswahl1", &TDIBMainForm::AlsAuswahl1Click);
  on("AlstransparenteAuswahl1", &TDIBMainForm::AlstransparenteAuswahl1Click);
  on("Lschen1", &TDIBMainForm::Lschen1Click);
  on("Zwischenablagelschen1", &TDIBMainForm::Zwischenablagelschen1Click);
  on("Allesauswhlen1", &TDIBMainForm::Allesauswhlen1Click);
  on("Nichtauswhlen1", &TDIBMainForm::Nichtauswhlen1Click);
  on("Auswahlumkeheren1", &TDIBMainForm::Auswahlumkeheren1Click);
}

// The buttons hold no logic of their own. Each one looks up its menu item by name when clicked and
// triggers it, so button and menu cannot drift apart and the order in which the two are built does
// not matter.
void TDIBMainForm::BuildToolBars() {
  auto button = [this](const char* name, const char* hint, const char* target) {
    QAction* a = SpeedPanel->addAction(QString::fromLatin1(hint));
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(QString::fromLatin1(hint));
    a->setStatusTip(QString::fromLatin1(hint));
    const QString command = QString::fromLatin1(target);
    connect(a, &QAction::triggered, this, [this, command] {
      // A disabled menu item stops the button too, even if the button itself still looks
      // available.
      if (QAction* item = Action(command); item && item->isEnabled()) item->trigger();
    });
    return a;
  };
  button("ToolButton1", "New...", "FileNewItem");
  button("ToolButton2", "Open...", "FileOpenItem");
  button("SaveSpeedBtn", "Save...", "FileSaveItem");
  SpeedPanel->addSeparator();
  button("CutSpeedBtn", "Cut out", "CutItem");
  button("CopySpeedBtn", "Copy", "CopyItem");
  // Of the three ways to insert, the button takes "As new selection".
  button("PasteSpeedBtn", "Insert", "AlsAuswahl1");
  SpeedPanel->addSeparator();
  button("UndoItSpeedBtn", "Undo...", "Rckgngig1");
  SpeedPanel->addSeparator();
  button("ToolButton8", "Back to Vellumor; use changes in pdf file", "FileExitItem");
  button("FileExitdontbtn", "Back to Vellumor; don't use changes in pdf file", "BacktoVellumorusechanges1");
}

// Offers a picture to the frame and tells whether it was taken. An empty or refused picture leaves
// the frame with the one it had. The colours and menu states are refreshed in either case.
bool TDIBMainForm::NewWindow(dib picture, const std::u16string& name, bool setname) {
  (void)setname;
  bool taken = false;
  if (picture.poi) {
    // Deeper and shallower true-colour pictures are edited as 24 bits, as pasted ones are.
    if (DibBitCount(picture) == 16 || DibBitCount(picture) == 32) DepthUpTo(picture, 24);
    dib mask;
    // A trial only: a mask of the picture's size is made to see whether memory allows one, and it
    // is freed before LoadPicture. The picture is tested again below because the change of depth
    // may have cost it its pixels.
    newdib(mask, std::max(DibWidth(picture), 1), std::max(DibHeight(picture), 1), 1);
    if (!picture.poi || !mask.poi) {
      // Without a mask every selection command would write outside memory: refuse the picture.
      ShowMessage(QStringLiteral("Could not create bitmap."), QString::fromStdU16String(TranslatedText(132)),
                  QMessageBox::Critical);
      FreeDib(picture);
    } else {
      FreeDib(mask);
      MDIChild1->LoadPicture(std::move(picture), name);
      PalPaintBoxPaint();
      taken = true;
    }
  }
  UpdateAllColors();
  UpdateMenuItems();
  return taken;
}

// Brings the frame back to an unchanged 320 x 200 picture without selection or undo steps, so that
// a hidden editor does not hold on to the last, possibly large, picture.
void TDIBMainForm::ResetFrame() {
  TMDIChild& f = *MDIChild1;
  // Comes first, while the undo steps and the selection that an unfinished drag may refer to are
  // still there.
  f.FinishDraging();
  while (f.CanUndo > 0) f.FreeUndoBuffer(1);
  TPictureFrame::FreeSel(f.sel_);
  f.selpunkte = TSelectionPoints{};
  f.selaktiv = false;
  dib blank;
  newdib(blank, 320, 200, 24);
  f.di = std::move(blank);
  // The selection mask has the same size as the new picture, as both are addressed with the same
  // coordinates.
  newdib(f.seldib, 320, 200, 1);
  f.changed = false;
}

// Only notes the choice and closes. The picture itself is fetched by HandPictureToEditor, which
// reads `overtake` once the dialog has ended.
void TDIBMainForm::FileExitItemClick() {
  overtake = true;
  QDialog::accept();
}

void TDIBMainForm::FileExitdontbtnClick() {
  // Any answer but OK, closing the message included, keeps the editor open with its picture.
  if (ShowMessage(QString::fromStdU16String(TranslatedText(1)), QString::fromStdU16String(TranslatedText(2)),
                  QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
    return;
  overtake = false;
  QDialog::reject();
}

// Qt comes here for Escape and for the title bar's close button. Outside of long work this leaves
// the editor without a question and gives up the changes, unlike the menu item, which asks first.
void TDIBMainForm::reject() {
  // Long work reads Escape as "stop", never as leaving the editor.
  if (inProgress_) {
    escape_ = true;
    return;
  }
  overtake = false;
  QDialog::reject();
}

void TDIBMainForm::showEvent(QShowEvent* event) {
  // HandPictureToEditor has usually called this already. The second call does no harm, since the
  // one-time part is guarded by Introshowed and the rest just clears the choice again.
  BeginShowing();
  QDialog::showEvent(event);
}

void TDIBMainForm::hideEvent(QHideEvent* event) {
  // Saved at every hiding, as the window is kept between uses and its destructor would come too
  // late for most of them.
  SaveFormPlacement(this);
  QDialog::hideEvent(event);
}

bool TDIBMainForm::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    // Returning true ends the event here, so the tip goes to the first label and not over the
    // whole status bar. Qt sends an empty tip when the pointer leaves, which clears the label.
    StatusPanel0->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return QDialog::event(event);
}

void TDIBMainForm::mouseMoveEvent(QMouseEvent* event) {
  // Moves over controls without tracking arrive here too: only the bare surface and the window's
  // own plain panels count as "no picture".
  const QWidget* under = childAt(event->position().toPoint());
  // The meta object has to be QWidget's own, which leaves out labels, bars and other derived
  // controls. TFramePaintBox declares no meta object and would match as well; the test for the
  // parent keeps it out, because it sits inside the scroll area.
  if (!under || (under->metaObject() == &QWidget::staticMetaObject && under->parentWidget() == this))
    StatusPanel1->setText(QString::fromStdU16String(TranslatedText(105)));
  QDialog::mouseMoveEvent(event);
}

void TDIBMainForm::Toolbars1Click() {
  TConfigBars d(this);
  TranslateComponents(&d);
  // The order has to match the rows of the dialog's CheckList, as both loops pair them by index.
  QWidget* const bars[] = {SpeedPanel, SpeedBar1, RightSidePanel};
  // isVisibleTo tells whether the bar would show inside this window, so the answer holds even
  // while the window itself is hidden.
  for (int i = 0; i < 3; ++i)
    d.CheckList->item(i)->setCheckState(bars[i]->isVisibleTo(this) ? Qt::Checked : Qt::Unchecked);
  // Cancel leaves the bars as they were.
  if (ShowModal(&d) != QDialog::Accepted) return;
  for (int i = 0; i < 3; ++i) bars[i]->setVisible(d.CheckList->item(i)->checkState() == Qt::Checked);
}

void TDIBMainForm::BeginShowing() {
  // Every use starts undecided: a choice left from the last use must not replace the picture.
  overtake = false;
  // The rest is done once per run: the placement is restored and the file dialogs get their
  // filters. Later uses keep the placement the hidden window still has.
  if (!Introshowed) {
    Introshowed = true;
    // Where the user left the window in an earlier run.
    RestoreFormPlacement(this);
    // Patterns are given in capitals and small letters because file names may be matched by case.
    OpenDialog->setNameFilters(
        {QString::fromStdU16String(TranslatedText(67)) +
             QStringLiteral(" (*.BMP *.DIB *.GIF *.IFF *.JIF *.JPG *.LBM *.PCX *.RLE *.TGA *.TIF *.PNG *.JP2 *.bmp "
                            "*.dib *.gif *.iff *.jif *.jpg *.lbm *.pcx *.rle *.tga *.tif *.png *.jp2)"),
         QStringLiteral("BMP - Windows, OS/2 Bitmap (*.BMP *.bmp)"), QStringLiteral("DIB - Windows, OS/2 DIB (*.DIB *.dib)"),
         QStringLiteral("GIF - CompuServe Graphics Interchange (*.GIF *.gif)"), QStringLiteral("IFF - Amiga (*.IFF *.iff)"),
         QStringLiteral("JIF - JPEG - JFIF Compilant (*.JIF *.jif)"), QStringLiteral("JPG - JPEG - JFIF Compilant (*.JPG *.jpg)"),
         QStringLiteral("LBM - Deluxe Paint (*.LBM *.lbm)"), QStringLiteral("PCX - ZSoft Paintbrush (*.PCX *.pcx)"),
         QStringLiteral("RLE - Windows RLE (*.RLE *.rle)"), QStringLiteral("TGA - Truevision Targa (*.TGA *.tga)"),
         QStringLiteral("TIF - Tagged image file Format (*.TIF *.tif)"),
         QStringLiteral("PNG - Portable Graphics Network (*.PNG *.png)"), QStringLiteral("JP2 - JPEG 2000 (*.JP2 *.jp2)"),
         QString::fromStdU16String(TranslatedText(68)) + QStringLiteral(" (*.*) (*)")});
    // The filter text is a row of pairs parted by "|", a label and its patterns.
    // "JPEG|*.jpg;*.jif" becomes "JPEG (*.jpg *.jif)", the form Qt expects. A last label without
    // patterns is dropped by the `i + 1` test.
    const QStringList parts = QString::fromLatin1(GetDIBSaveFilter()).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
      filters << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                     QStringLiteral(")");
    SaveDialog->setNameFilters(filters);
    AColTimer1->start();
  }
}

// Only asks for a repaint; the drawing follows when Qt delivers the paint event.
void TDIBMainForm::UpdateAllColors() { MDIChild1->PaintBox1->update(); }

void TDIBMainForm::SetEnabled(const char* name, bool on) {
  if (QAction* a = Action(QString::fromLatin1(name))) a->setEnabled(on);
}

// Works out every state afresh from the frame and the clipboard instead of tracking changes, so it
// can be called after any command and as often as needed. The general settings come first and the
// finer ones then narrow them.
void TDIBMainForm::UpdateMenuItems() {
  if (!MDIChild1) return;
  TMDIChild& f = *MDIChild1;
  for (const char* name : {"ViewMenu", "ImageMenu", "ColorsMenu", "SelectionMenu"})
    if (QMenu* m = findChild<QMenu*>(QString::fromLatin1(name))) m->setEnabled(true);
  for (const char* name : {"FileSaveItem", "FileSaveAsItem", "CutItem", "Lschen1", "CopyItem", "AlsAuswahl1",
                           "AlstransparenteAuswahl1", "SaveSpeedBtn", "CutSpeedBtn", "CopySpeedBtn"})
    SetEnabled(name, true);
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  // Either the editor's own format or any image from another program can be inserted.
  const bool picture = data && (data->hasFormat(QString::fromLatin1(kEditorDibMime)) || data->hasImage());
  if (QMenu* paste = SubMenu(QStringLiteral("PasteItem"))) paste->setEnabled(picture);
  SetEnabled("PasteSpeedBtn", picture);
  SetEnabled("Zwischenablagelschen1", picture);
  SetEnabled("Nichtauswhlen1", f.selaktiv);
  // "No zoom" is of use only when one of the two factors differs from 1.
  SetEnabled("Nichtvergrert111", f.zoomin != 1 || f.zoomout != 1);
  // The image commands decide their own state; the undo button follows the undo item.
  const TPictureFrame* frame = f.di.poi ? &f : nullptr;
  // The undo item is among these commands, so this loop has to run before its state is copied to
  // the undo button.
  for (const QString& name : ImageCommandNames())
    if (QAction* a = Action(name)) a->setEnabled(ImageCommandEnabled(name, frame));
  if (QAction* undo = Action(QStringLiteral("Rckgngig1"))) SetEnabled("UndoItSpeedBtn", undo->isEnabled());
  else SetEnabled("UndoItSpeedBtn", false);
  // Without a picture there is no depth to judge by, and the submenus keep the state they had.
  if (!f.di.poi) return;
  auto sub = [this](const char* name, bool on) {
    if (QMenu* m = SubMenu(QString::fromLatin1(name))) m->setEnabled(on);
  };
  const int32_t b = DibBitCount(f.di);
  // Effects need a selection, and one whose dragging has been finished.
  sub("Effects", f.selaktiv && !f.DragingNotFinished);
  for (const char* name : {"Deformations", "Edge filters", "Soften/Sharpen", "Noise", "Special filters"}) sub(name, b == 24);
  sub("Adjust", b != 1);
  // A 1-bit picture can only gain depth, a 24-bit one can only lose it, and 4 and 8 bits can go
  // both ways. At any other depth the two submenus are left as they were.
  if (b == 1 || b == 4 || b == 8 || b == 24) {
    sub("Decrease color depth", b != 1);
    sub("Increase color depth", b != 24);
  }
}

void TDIBMainForm::ProgressMessage(int32_t percent) { ShowProzent->setValue(std::clamp(percent, 0, 100)); }

// While installed on the application, this sees the events of every object before they do;
// returning true drops the event. The Escape key press is swallowed too, but leaves its mark in
// `escape_`, which Progress hands to the running work as its answer.
bool TDIBMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (inProgress_ && SwallowedDuringWork(event)) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escape_ = true;
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Called by long work between its rows. It moves the bar, lets waiting events run for a moment so
// that the window redraws and Escape is noticed, and returns false once a stop was asked for. The
// caller then has to give up by itself, as nothing is interrupted from here.
bool TDIBMainForm::Progress(int32_t percent) {
  ProgressMessage(percent);
  // Work reports 0 when it begins, which clears an Escape left over from an earlier run. A nested
  // call must not clear it, or the stop meant for the outer work would be lost.
  if (percent == 0 && !inProgress_) escape_ = false;
  // Let Escape through to us, and nothing else of the user's input.
  const bool outer = !inProgress_;
  if (outer) {
    inProgress_ = true;
    qApp->installEventFilter(this);
  }
  // Network traffic is left waiting, so no handler for it runs in the middle of the work.
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  if (outer) {
    qApp->removeEventFilter(this);
    inProgress_ = false;
  }
  return !escape_;
}

void TDIBMainForm::Message(const std::u16string& text, const std::u16string& caption_, TMessageIcon icon) {
  ShowMessage(QString::fromStdU16String(text), QString::fromStdU16String(caption_),
              icon == TMessageIcon::error ? QMessageBox::Critical : QMessageBox::Information);
}

bool TDIBMainForm::TextDialogAccepted() { return RunEditorTextDialog(*MDIChild1, this); }

void TDIBMainForm::SetCaption(const std::u16string& text) { setWindowTitle(QString::fromStdU16String(text)); }

// Panel 0 is the first label; every other number means the second.
void TDIBMainForm::SetStatus(int32_t panel, const std::u16string& text) {
  (panel == 0 ? StatusPanel0 : StatusPanel1)->setText(QString::fromStdU16String(text));
}

// Runs one whole use of the editor: loads the copy, shows the window until the user leaves it and
// returns the edited picture. An empty result means that nothing is to be replaced, because the
// picture was refused or the user chose not to use the changes. The copy belongs to the editor
// from the call on.
dib HandPictureToEditor(TDIBMainForm& editor, dib copy) {
  editor.AColTimer1->start();
  if (!editor.NewWindow(std::move(copy), u"NONAME", false)) return {};
  // The document's picture has no file: "Save" must not write over the one last opened.
  editor.MDIChild1->cansave = false;
  editor.MDIChild1->SaveFilename.clear();
  // Clears the last use's choice before the dialog runs; from here on only FileExitItemClick sets
  // it.
  editor.BeginShowing();
  ShowModal(&editor);
  // Moved out before ResetFrame, which puts a blank picture in its place.
  dib result = std::move(editor.MDIChild1->di);
  editor.ResetFrame();
  editor.UpdateMenuItems();
  // Read only after the dialog has closed, when the choice is final. Without a yes the edited
  // pixels are freed and the empty picture is returned.
  if (!editor.overtake) FreeDib(result);
  return result;
}

}  // namespace vellumor
