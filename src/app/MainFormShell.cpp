// The main window's creation and the shell commands around the open document: caption,
// progress in the status bar, the File menu.
#include <QAction>
#include <QBoxLayout>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QFormLayout>
#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QComboBox>
#include <QSplitter>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <mutex>
#include <thread>
#include "app/EnterPassForm.h"
#include "app/FontDialog.h"
#include "app/FormStorage.h"
#include "app/PictureWindows.h"

#include "app/MainForm.h"
#include "app/WindowFit.h"
#include "app/TranslateComponents.h"
#include "app/ColorShape.h"
#include "core/Translation.h"
#include "app/Texts.h"
#include "core/TempFolder.h"
#include "pages/PageSmallCommands.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"
#include "render/ScrollBox.h"

namespace vellumor {

// Builds the main window from start to end of its life: the constructor sets this global pointer,
// starts reading the font list on a thread, then runs the Create steps in a fixed order.
// CreateCentre makes the tab control and its pages, and CreateTopRows later inserts two command
// rows above it in the same layout. The widgets are kept in members of TMainForm, through which
// the handlers connected here reach them; a few are found by object name instead. PlaceMainWindow
// sets the window's place on the screen, and the destructor joins the font thread before it
// releases the rest.
TMainForm* MainForm = nullptr;

namespace {

// Qt fills its font list under its font lock and reads fontconfig's configuration while it does
// so. Filled on a thread, the window's first text waits for the lock instead of reading the
// configuration a second time beside the thread (a configuration read alone on a thread is
// read again by Qt when Qt comes first). Joined with the window: the list needs the application.
struct TInterfaceFontsPreload {
  // Lets one thread start per process, however many windows are made. Without it a second window
  // could assign to a thread that is still joinable, which ends the program through
  // std::terminate.
  std::once_flag started;
  std::thread thread;
  // Joined at exit too, for a process that never destroys its window: a thread still joinable
  // there would end the process through std::terminate.
  ~TInterfaceFontsPreload() {
    // Joining a thread that never started or was already joined throws, and an exception leaving a
    // destructor ends the program, hence the test.
    if (thread.joinable()) thread.join();
  }
};

// The holder is made at the first call and lives until the process exits, so the references the
// callers take stay valid while the thread runs.
TInterfaceFontsPreload& interfacefontspreload() {
  static TInterfaceFontsPreload p;
  return p;
}

// Starts the reading and returns at once. The list that families() returns is dropped; the call is
// made for its side effect of filling Qt's font list.
void PreloadInterfaceFonts() {
  TInterfaceFontsPreload& p = interfacefontspreload();
  std::call_once(p.started, [&p] { p.thread = std::thread([] { QFontDatabase::families(); }); });
}

// Waits until the font thread has ended. After a batch start no thread exists, and after an
// earlier wait it is no longer joinable; both cases return at once.
void AwaitInterfaceFonts() {
  TInterfaceFontsPreload& p = interfacefontspreload();
  if (p.thread.joinable()) p.thread.join();
}

}  // namespace

// The Create steps depend on each other, so their order must be kept. What one step places in a
// layout or connects has to exist by then, and most members are plain widget pointers that an
// earlier step must have filled.
TMainForm::TMainForm(QWidget* parent, const QStringList& arguments)
    : QMainWindow(parent), programarguments(arguments) {
  // Set before any Create step, so that whatever those steps call can already reach the window
  // through the global pointer.
  MainForm = this;
  FitEveryWindowToScreen();
  // A batch run's window: the verb ends the program from the first show, so nobody ever sees
  // it. It is never put on a screen, and what only the eye needs (pictures, the splash, the
  // folder tree's reading) is not made; the attribute says so to the steps below.
  if (IsBatchCommandLine(programarguments.isEmpty() ? QCoreApplication::arguments() : programarguments))
    setAttribute(Qt::WA_DontShowOnScreen);
  else
    // The window's first text reads fontconfig's configuration and Qt's list of installed
    // fonts: read meanwhile, while the window is made.
    PreloadInterfaceFonts();
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(themaincap);
  resize(764, 522);
  // Has to come before CreateCentre, which puts ActionMainMenuBar3 and ActionToolBar5 into the
  // "Pages" tab.
  CreateMenus();
  CreateCentre();
  CreateStatusBar();
  CreatePageViewControls();
  CreateViewOptions();
  CreateErrorMessagesWindow();
  CreateLayerCommand();
  CreateSplitCommands();
  // Needs the central widget and its layout from CreateCentre, and PageToolBar from the page
  // view's controls if that bar is to move into the top row.
  CreateTopRows();
  CreateMakersPanel();
  CreateOpenPDFForm();
  CreateTimers();
  FormCreate();
  CreateForms();
  CreateBarPictures();
}

// Uses the remembered placement if there is one; otherwise the window takes four fifths of the
// primary screen's free area, centred.
void TMainForm::PlaceMainWindow() {
  if (RestoreFormPlacement(this)) {
    // A placement remembered from a larger screen comes back within this one.
    FitWindowToScreen(this);
    return;
  }
  // With no screen attached this is null, and the window then keeps the size it already has.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Multiplying before dividing keeps the integer arithmetic right: 4 / 5 alone would be 0. A free
  // area of 1920 x 1040 gives a window of 1536 x 832, which the centring below moves to x 192, y
  // 104.
  QRect placed(0, 0, area.width() * 4 / 5, area.height() * 4 / 5);
  placed.moveCenter(area.center());
  setGeometry(placed);
}

// The font thread is joined first, while the application still exists. FormDestroy runs in the
// body, so the members and child widgets are still there for it; Qt deletes the children
// afterwards, in the base class destructor.
TMainForm::~TMainForm() {
  AwaitInterfaceFonts();
  FormDestroy();
  // Cleared only if it still points to this window: had a newer window taken over the global,
  // destroying the older one must not wipe it.
  if (MainForm == this) MainForm = nullptr;
  StopFreeType();
  StopColorConversion();
}

namespace {

// The "Information" tab: the document information fields the opening fills and the writer writes.
QWidget* CreateInformationTab(TMainForm& form, QWidget* parent) {
  auto* tab = new QWidget(parent);
  tab->setObjectName(QStringLiteral("TabSheet6"));
  auto* grid = new QGridLayout(tab);
  // One line of the grid: the caption in column 0, its field in column 1 and, for the two dates,
  // the time field in column 2.
  auto addRow = [&](int row, const char* label, QWidget* first, QWidget* second = nullptr) {
    grid->addWidget(new QLabel(QString::fromLatin1(label), tab), row, 0);
    grid->addWidget(first, row, 1);
    if (second) grid->addWidget(second, row, 2);
  };
  // Addresses of the form's pointers, so the loop can store each new edit in its member. The
  // captions run parallel to them: i = 0 makes Edit1 for the producer, i = 5 makes Edit6 for the
  // keywords.
  QLineEdit** edits[] = {&form.Edit1, &form.Edit2, &form.Edit3, &form.Edit4, &form.Edit5, &form.Edit6};
  const char* labels[] = {"Producer (Acrobat...):", "Creator (Word...):", "Author:", "Title:", "Subject:", "Keywords"};
  for (int i = 0; i < 6; ++i) {
    QLineEdit* edit = new QLineEdit(tab);
    edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    // textChanged also fires when code sets the text, so filling the tab from an opened file
    // reaches InfoTabChanged just as typing does.
    QObject::connect(edit, &QLineEdit::textChanged, &form, [&form] { form.InfoTabChanged(); });
    *edits[i] = edit;
    addRow(i, labels[i], edit);
  }
  auto makeDate = [&](const QString& name) {
    auto* picker = new QDateEdit(QDate::currentDate(), tab);
    picker->setObjectName(name);
    // Lowers the limit to the year 100, since a Qt date edit by default accepts nothing before
    // September 1752 and would not take an older date.
    picker->setMinimumDate(QDate(100, 1, 1));
    picker->setCalendarPopup(true);
    QObject::connect(picker, &QDateEdit::dateChanged, &form, [&form] { form.InfoTabChanged(); });
    return picker;
  };
  auto makeTime = [&](const QString& name) {
    auto* picker = new QTimeEdit(QTime::currentTime(), tab);
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    QObject::connect(picker, &QTimeEdit::timeChanged, &form, [&form] { form.InfoTabChanged(); });
    return picker;
  };
  // The pickers work in pairs, one holding the date and the next the time: 1 and 2 for the
  // creation, 3 and 4 for the last change. They start at the current date and time, and as each
  // signal is connected after that, the start values don't run InfoTabChanged.
  form.DateTimePicker1 = makeDate(QStringLiteral("DateTimePicker1"));
  form.DateTimePicker2 = makeTime(QStringLiteral("DateTimePicker2"));
  form.DateTimePicker3 = makeDate(QStringLiteral("DateTimePicker3"));
  form.DateTimePicker4 = makeTime(QStringLiteral("DateTimePicker4"));
  addRow(6, "Created:", form.DateTimePicker1, form.DateTimePicker2);
  addRow(7, "Changed:", form.DateTimePicker3, form.DateTimePicker4);
  form.NowBtn = new QPushButton(QStringLiteral("Set to now"), tab);
  form.NowBtn->setObjectName(QStringLiteral("NowBtn"));
  QObject::connect(form.NowBtn, &QPushButton::clicked, &form, [&form] { form.NowBtnClick(); });
  grid->addWidget(form.NowBtn, 7, 3);
  // The empty row 8 takes the spare height, which keeps the rows above it together at the top.
  grid->setRowStretch(8, 1);
  return tab;
}

}  // namespace

// The order of the addTab calls fixes the tab indexes that PageControl2Change receives: 0 open, 1
// edit, 2 pages, 3 bookmarks, 4 information, 5 security, 6 save. A tab inserted in between shifts
// those after it.
void TMainForm::CreateCentre() {
  auto* centre = new QWidget(this);
  centre->setObjectName(QStringLiteral("OuterPanel"));
  auto* centreLayout = new QVBoxLayout(centre);
  centreLayout->setContentsMargins(0, 0, 0, 0);
  centreLayout->setSpacing(0);
  PageControl2 = new QTabWidget(centre);
  PageControl2->setObjectName(QStringLiteral("PageControl2"));

  auto* openTab = new QWidget(PageControl2);
  openTab->setObjectName(QStringLiteral("TabSheet2"));
  PageControl2->addTab(openTab, QStringLiteral("Open PDF file"));
  auto* openLayout = new QVBoxLayout(openTab);
  CreateFileBrowser(openTab, openLayout);
  ReadType3Check = new QCheckBox(QStringLiteral("Read in Type3 Fonts"), openTab);
  ReadType3Check->setObjectName(QStringLiteral("ReadType3Check"));
  ReadType3Check->setChecked(true);
  openLayout->addWidget(ReadType3Check);
  DivideFormsCheck = new QCheckBox(QStringLiteral("Split form XObjects"), openTab);
  DivideFormsCheck->setObjectName(QStringLiteral("DivideFormsCheck"));
  openLayout->addWidget(DivideFormsCheck);

  // "Edit": the page view between the drawing tools and the colour panel, rulers above and left.
  auto* editTab = new QWidget(PageControl2);
  editTab->setObjectName(QStringLiteral("TabSheet3"));
  auto* editLayout = new QGridLayout(editTab);
  editLayout->setContentsMargins(0, 0, 0, 0);
  editLayout->setSpacing(0);
  ScrollBox1 = new TScrollBox(editTab);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  PaintBox1 = new TPaintBox(this, ScrollBox1->viewport());
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  Panel16 = new QWidget(editTab);
  Panel16->setObjectName(QStringLiteral("Panel16"));
  Panel16->setFixedHeight(20);
  Panel16->hide();
  Panel21 = new QWidget(editTab);
  Panel21->setObjectName(QStringLiteral("Panel21"));
  Panel21->setFixedWidth(20);
  Panel21->hide();
  CreateToolPanels(editTab);
  // The grid has the tools in column 0 and the side panel in column 3, both across two rows, with
  // the rulers in row 0 and column 1 around the view at row 1, column 2. That cell alone
  // stretches, so it takes what a resize adds; a hidden ruler takes no room.
  editLayout->addWidget(LeftToolPanel, 0, 0, 2, 1);
  editLayout->addWidget(Panel16, 0, 2);
  editLayout->addWidget(Panel21, 1, 1);
  editLayout->addWidget(ScrollBox1, 1, 2);
  editLayout->addWidget(RightSidePanel, 0, 3, 2, 1);
  editLayout->setColumnStretch(2, 1);
  editLayout->setRowStretch(1, 1);
  PageControl2->addTab(editTab, QStringLiteral("Edit"));

  // "Pages": the page list menu and bar above the list beside its preview.
  auto* pagesTab = new QWidget(PageControl2);
  pagesTab->setObjectName(QStringLiteral("TabSheet1"));
  auto* pagesLayout = new QVBoxLayout(pagesTab);
  Panel22 = new QWidget(pagesTab);
  Panel22->setObjectName(QStringLiteral("Panel22"));
  auto* panel22Layout = new QVBoxLayout(Panel22);
  panel22Layout->setContentsMargins(0, 0, 0, 0);
  panel22Layout->setSpacing(0);
  panel22Layout->addWidget(ActionMainMenuBar3);
  panel22Layout->addWidget(ActionToolBar5);
  pagesLayout->addWidget(Panel22);
  CreatePagesTab(pagesTab, pagesLayout);
  PageControl2->addTab(pagesTab, QStringLiteral("Pages"));

  auto* bookmarksTab = new QWidget(PageControl2);
  bookmarksTab->setObjectName(QStringLiteral("TabSheet5"));
  CreateBookmarksTab(bookmarksTab);
  PageControl2->addTab(bookmarksTab, QStringLiteral("Bookmarks"));

  PageControl2->addTab(CreateInformationTab(*this, PageControl2), QStringLiteral("Information"));

  PageControl2->addTab(CreateSecurityTab(PageControl2), QStringLiteral("Security"));
  auto* saveTab = new QWidget(PageControl2);
  saveTab->setObjectName(QStringLiteral("TabSheet4"));
  auto* saveLayout = new QVBoxLayout(saveTab);
  ShowPDFCheck = new QCheckBox(QStringLiteral("Show PDF file after saving"), saveTab);
  ShowPDFCheck->setObjectName(QStringLiteral("ShowPDFCheck"));
  ShowPDFCheck->setChecked(true);
  saveLayout->addWidget(ShowPDFCheck);
  auto* versionBox = new QComboBox(saveTab);
  // The box has no member of its own: SecurityTabWriteOptions finds it by this name and passes its
  // current index on as pdfVersionIndex. The name and the order of the entries therefore both
  // matter; index 0 stands for 1.2 and index 5 for 1.7.
  versionBox->setObjectName(QStringLiteral("PDFVersionBox"));
  versionBox->addItems({QStringLiteral("1.2 (Acrobat 3 and later)"), QStringLiteral("1.3 (Acrobat 4 and later)"),
                        QStringLiteral("1.4 (Acrobat 5 and later)"), QStringLiteral("1.5 (Acrobat 6 and later)"),
                        QStringLiteral("1.6 (Acrobat 7 and later)"), QStringLiteral("1.7 (Acrobat 8/9 and later)")});
  saveLayout->addWidget(versionBox);
  // A choice of the user marks the document modified; the start-up's own choice does not.
  connect(versionBox, &QComboBox::activated, this, [this] { PDFVersionBoxChange(); });
  saveLayout->addStretch();
  PageControl2->addTab(saveTab, QStringLiteral("Save PDF file"));
  ShowPageModeOfFile();
  // Starts on the "Edit" tab. The handler is connected after this, so neither adding the tabs nor
  // this choice runs PageControl2Change.
  PageControl2->setCurrentIndex(1);
  connect(PageControl2, &QTabWidget::currentChanged, this, [this](int index) { PageControl2Change(*this, index); });
  centreLayout->addWidget(PageControl2, 1);
  setCentralWidget(centre);

}

// The "Bookmarks" tab: the tree with its commands and status line beside the preview on which a
// bookmark's target is picked.
void TMainForm::CreateBookmarksTab(QWidget* tab) {
  auto* layout = new QVBoxLayout(tab);
  auto* splitter = new QSplitter(Qt::Horizontal, tab);
  splitter->setObjectName(QStringLiteral("BookmarksSplitter"));
  Panel30 = new QWidget(splitter);
  Panel30->setObjectName(QStringLiteral("Panel30"));
  auto* panel30Layout = new QVBoxLayout(Panel30);
  panel30Layout->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QGridLayout;
  // Makes one button, stores it in the member passed by reference and places it in the grid. The
  // handler is a member function pointer, captured by value because the parameter is gone by the
  // time of a click.
  auto button = [&](QToolButton*& b, const char* name, const char* caption, int row, int column, void (TMainForm::*click)()) {
    b = new QToolButton(Panel30);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setToolTip(QString::fromLatin1(caption));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(b, &QToolButton::clicked, this, [this, click] { (this->*click)(); });
    buttons->addWidget(b, row, column);
  };
  button(NewBookBtn, "NewBookBtn", "New bookmark", 0, 0, &TMainForm::NewBookBtnClick);
  button(NewChildBookBtn, "NewChildBookBtn", "New child bookmark", 0, 1, &TMainForm::NewChildBookBtnClick);
  button(DelBookBtn, "DelBookBtn", "Delete", 0, 2, &TMainForm::DelBookBtnClick);
  button(EditCaptionBtn, "EditCaptionBtn", "Edit description", 1, 0, &TMainForm::EditCaptionBtnClick);
  button(MoveBookUpBtn, "MoveBookUpBtn", "Move upward", 1, 1, &TMainForm::MoveBookUpBtnClick);
  button(MoveBookDownBtn, "MoveBookDownBtn", "Move downward", 1, 2, &TMainForm::MoveBookDownBtnClick);
  button(LevelUpBtn, "LevelUpBtn", "One level up", 2, 0, &TMainForm::LevelUpBtnClick);
  button(LevelDown, "LevelDown", "One level down", 2, 1, &TMainForm::LevelDownClick);
  button(SetActualPageBtn, "SetActualPageBtn", "Set to actual page", 2, 2, &TMainForm::SetActualPageBtnClick);
  button(NotToNoPageBtn, "NotToNoPageBtn", "Assign no link to the bookmark", 3, 0, &TMainForm::NotToNoPageBtnClick);
  panel30Layout->addLayout(buttons);
  TreeView1 = new QTreeWidget(Panel30);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  // Titles are edited in place: by the commands, a key, or a click on the selected bookmark.
  TreeView1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  // The tree then opens no menu itself but reports the place of the request, in the coordinates of
  // its viewport, to TreeView1MouseDown.
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1Click(); });
  // itemChanged reports changes made by code as well as finished edits, so TreeView1Edited can run
  // while the tree is being filled unless its signals are blocked.
  connect(TreeView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node) { TreeView1Edited(node); });
  connect(TreeView1, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) { TreeView1MouseDown(at); });
  panel30Layout->addWidget(TreeView1, 1);
  StatusBar2 = new QStatusBar(Panel30);
  StatusBar2->setObjectName(QStringLiteral("StatusBar2"));
  StatusBar2->setSizeGripEnabled(false);
  panel30Layout->addWidget(StatusBar2);

  Bookmarkpopup = new QMenu(TreeView1);
  Bookmarkpopup->setObjectName(QStringLiteral("Bookmarkpopup"));
  // Menu entries share the click handlers of the buttons above, except Rename1, which has its own.
  auto item = [&](QAction*& a, const char* name, const char* caption, void (TMainForm::*click)()) {
    a = Bookmarkpopup->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, [this, click] { (this->*click)(); });
  };
  item(Newbookmarkpop1, "Newbookmarkpop1", "New bookmark", &TMainForm::NewBookBtnClick);
  item(Newchildbookmark1, "Newchildbookmark1", "New child bookmark", &TMainForm::NewChildBookBtnClick);
  item(Delete6, "Delete6", "Delete", &TMainForm::DelBookBtnClick);
  item(Rename1, "Rename1", "Edit description", &TMainForm::Rename1Click);
  item(Settoactualpage1, "Settoactualpage1", "Set to actual page", &TMainForm::SetActualPageBtnClick);

  auto* destination = new QWidget(splitter);
  destination->setObjectName(QStringLiteral("BookmarkDestination"));
  auto* destinationLayout = new QVBoxLayout(destination);
  Label21 = new QLabel(QStringLiteral("Click on a place in the document to select a destination for the bookmark."), destination);
  Label21->setObjectName(QStringLiteral("Label21"));
  Label21->setWordWrap(true);
  destinationLayout->addWidget(Label21);
  auto* row = new QHBoxLayout;
  PageEd3 = MakeSpinEdit(destination, "PageEd3", 1, 10000, 1, 0, 1);
  ZoomEd3 = MakeSpinEdit(destination, "ZoomEd3", 10, 300, 60, 0, 10);
  row->addWidget(new QLabel(QStringLiteral("Page:"), destination));
  row->addWidget(PageEd3);
  row->addWidget(new QLabel(QStringLiteral("Zoom:"), destination));
  row->addWidget(ZoomEd3);
  SetTo00Btn = new QPushButton(QStringLiteral("Set to left upper corner..."), destination);
  SetTo00Btn->setObjectName(QStringLiteral("SetTo00Btn"));
  row->addWidget(SetTo00Btn);
  row->addStretch();
  destinationLayout->addLayout(row);
  ScrollBox3 = new QScrollArea(destination);
  ScrollBox3->setObjectName(QStringLiteral("ScrollBox3"));
  ScrollBox3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Made without a parent; setWidget below hands it to the scroll area, which then owns and
  // deletes it. The scroll area doesn't resize it, so the preview's own size decides how far one
  // can scroll.
  auto* preview = new TPicturePaintBox;
  preview->setObjectName(QStringLiteral("PaintBox3"));
  preview->resize(200, 200);
  preview->onpaint = [this](QPainter& p, const QRect&) { PaintBox3Paint(p); };
  // The position is relative to the preview itself, not to the visible part, so no scroll offset
  // has to be added. The cast cuts the fraction: 120.7 becomes 120.
  preview->onmousedown = [this](QMouseEvent* e) {
    PaintBox3MouseDown(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
  };
  preview->onwheel = [this](QWheelEvent* e) { ScrollByWheel(ScrollBox3, e); };
  PaintBox3 = preview;
  ScrollBox3->setWidget(PaintBox3);
  destinationLayout->addWidget(ScrollBox3, 1);
  connect(SetTo00Btn, &QPushButton::clicked, this, [this] { SetTo00BtnClick(); });
  // Connected after the edits got their start values, so building the tab doesn't run the change
  // handlers.
  connect(PageEd3, &QDoubleSpinBox::valueChanged, this, [this] { PageEd3Change(); });
  connect(ZoomEd3, &QDoubleSpinBox::valueChanged, this, [this] { ZoomEd3Change(); });
  layout->addWidget(splitter);
  connect(splitter, &QSplitter::splitterMoved, this, [this] { panelsizes[3] = Panel30->width(); });
}

// The rows at the top: the tool bar row (file and page commands, page number and zoom, the stamp
// tool) and the tool menu row (the second menu line and the pointer tools).
void TMainForm::CreateTopRows() {
  // The cast is unchecked and holds because CreateCentre gives the central widget a QVBoxLayout;
  // another kind of layout there has to be changed here too.
  auto* layout = static_cast<QVBoxLayout*>(centralWidget()->layout());
  auto row = [&](const char* name) {
    auto* panel = new QWidget(centralWidget());
    panel->setObjectName(QString::fromLatin1(name));
    auto* box = new QHBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    panel->setFixedHeight(34);
    return panel;
  };
  // Wraps a bar in a named panel and appends it to the row, so the order of the calls is the order
  // from left to right. A width of 0 leaves the panel its natural width. The parent needs a layout
  // already, which row() gives it.
  auto holder = [&](QWidget* parent, const char* name, QWidget* content, int width) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    auto* box = new QHBoxLayout(panel);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(content);
    if (width > 0) panel->setFixedWidth(width);
    parent->layout()->addWidget(panel);
    return panel;
  };
  Panel23 = row("Panel23");
  Panel18 = holder(Panel23, "Panel18", ActionToolBar1, 278);
  Panel40 = holder(Panel23, "Panel40", ActionToolBar2, 265);
  // The page box and the zoom box come from the page view's controls.
  if (PageToolBar) {
    // removeToolBar takes the bar out of the window's own tool bar area and hides it without
    // deleting it, so it has to be shown again once it is in the row.
    removeToolBar(PageToolBar);
    Panel23->layout()->addWidget(PageToolBar);
    PageToolBar->show();
  }
  Panel14 = holder(Panel23, "Panel14", ActionToolBar4, 0);
  static_cast<QHBoxLayout*>(Panel23->layout())->addStretch();

  Panel1 = row("Panel1");
  Panel13 = holder(Panel1, "Panel13", ActionMainMenuBar2, 0);
  Panel5 = holder(Panel1, "Panel5", ActionToolBar3, 170);
  static_cast<QHBoxLayout*>(Panel1->layout())->addStretch();
  // Inserting at 0 and then at 1 puts Panel23 on top and Panel1 below it, and moves the tab
  // control to third place.
  layout->insertWidget(0, Panel23);
  layout->insertWidget(1, Panel1);
}

// Makes the widgets of the tab and leaves their start state and signals to ConnectSecurityTab. The
// two radio buttons exclude each other because they share the tab as parent.
QWidget* TMainForm::CreateSecurityTab(QWidget* parent) {
  auto* tab = new QWidget(parent);
  tab->setObjectName(QStringLiteral("TabSheet7"));
  auto* layout = new QVBoxLayout(tab);
  NoEncryptCheck = new QRadioButton(QStringLiteral("Don't encrypt PDF file"), tab);
  EncryptCheck = new QRadioButton(QStringLiteral("Encrypt PDF file"), tab);
  NoEncryptCheck->setChecked(true);
  auto* form = new QFormLayout;
  // Password edits never show what was typed.
  OPassED = new QLineEdit(tab);
  UPassEd = new QLineEdit(tab);
  OPassED->setEchoMode(QLineEdit::Password);
  UPassEd->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("User password (for viewing)"), UPassEd);
  form->addRow(QStringLiteral("Owner password (for changing):"), OPassED);
  layout->addWidget(NoEncryptCheck);
  layout->addWidget(EncryptCheck);
  layout->addLayout(form);
  // The order is shared with the boxes below, with PermissionBox and with the flags in
  // SecurityTabWriteOptions. Index 0 is CheckBox2 and the print flag, index 7 is CheckBox9 and
  // highQualityPrint; a change in one list must be made in all of them, or a box sets the wrong
  // permission.
  const char* permissions[] = {
      "Allow to print document",
      "Allow to modify contents of document",
      "Allow to copy text and graphics from document",
      "Allow to add or modify text annotations, modify interactive form fields",
      "Always allow to fill in existing interactive form fields",
      "Make accessible through assistive technologies such as Braille output dev.",
      "Always allow to assemble the document",
      "Allow to print the document in the highest possible quality (digital copy)",
  };
  QCheckBox** boxes[] = {&CheckBox2, &CheckBox3, &CheckBox4, &CheckBox5,
                         &CheckBox6, &CheckBox7, &CheckBox8, &CheckBox9};
  for (int i = 0; i < 8; ++i) {
    *boxes[i] = new QCheckBox(QString::fromLatin1(permissions[i]), tab);
    (*boxes[i])->setObjectName(QStringLiteral("CheckBox%1").arg(i + 2));
    layout->addWidget(*boxes[i]);
  }
  bit128encCheck = new QCheckBox(QStringLiteral("128 Bit Encryption"), tab);
  AutoDecryptCheck = new QCheckBox(QStringLiteral("Automatically decrypt PDF file after opening"), tab);
  layout->addWidget(bit128encCheck);
  layout->addWidget(AutoDecryptCheck);
  layout->addStretch();
  // Must follow the creation of every widget above, since it uses them without a test for null. It
  // also ticks the permission boxes and disables them until encryption is chosen.
  ConnectSecurityTab();
  EnterPassForm = new TEnterPassForm(this);
  return tab;
}

// Maps index 0 to 7 to CheckBox2 to CheckBox9 and gives null for any other index. The loops over
// the permissions use the result untested, so they must stay within 0 to 7 and run after
// CreateSecurityTab has made the boxes.
QCheckBox* TMainForm::PermissionBox(int index) const {
  QCheckBox* const boxes[] = {CheckBox2, CheckBox3, CheckBox4, CheckBox5,
                              CheckBox6, CheckBox7, CheckBox8, CheckBox9};
  return index >= 0 && index < 8 ? boxes[index] : nullptr;
}

}  // namespace vellumor
