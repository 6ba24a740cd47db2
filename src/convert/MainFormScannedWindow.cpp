// The scanned-page editor window: its controls, menus and tool bar, the separation runs with
// progress and Escape, the hand-over, projects, options and the exports. The editing view's
// painting, gestures and text entry are in MainFormScannedEditing.cpp.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <fstream>
#include <utility>

#include "app/AddPicForm.h"
#include "app/ColorComboBox.h"
#include "app/PictureWindows.h"
#include "app/ShellForms.h"
#include "app/Texts.h"
#include "convert/DepthReduction.h"
#include "convert/ScannedForm.h"
#include "core/Limits.h"
#include "images/BitmapUtilities.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/DibImage.h"

namespace vellumor {

namespace {

constexpr const char* kTitle = "Quorvel Scrivane 1.0";
// LoadOptions looks for this name in the settings directory and then in the program directory;
// SaveOptions writes it to the settings directory.
constexpr const char* kOptionsFile = "scaoptions.dat";
constexpr int kScannedWheelStep = 20;

// Makes a paint box inside a scroll area. The area must not resize the box, because the box's size
// is the picture's size and decides how far it can be scrolled. The area owns the box, and the
// caller's pointer is set through the reference.
QScrollArea* ScannedScrollBox(QWidget* parent, const char* name, const char* boxname, TPicturePaintBox*& box) {
  auto* area = new QScrollArea(parent);
  area->setObjectName(QString::fromLatin1(name));
  area->setWidgetResizable(false);
  area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  box = new TPicturePaintBox;
  box->setObjectName(QString::fromLatin1(boxname));
  box->resize(1, 1);
  area->setWidget(box);
  return area;
}

// The file's bytes, at most cap + 1 of them; `progress` hears the percentage read and stops the
// reading (nothing returned) with false.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& file, size_t cap,
                                   const std::function<bool(int32_t)>& progress = {}) {
  // A file that cannot be opened gives the same empty result as an empty file or a stopped
  // reading; OpenProjectFile tells the stop apart by escapepressed.
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::error_code ec;
  const auto total = std::filesystem::file_size(file, ec);
  std::vector<uint8_t> bytes;
  std::vector<char> chunk(size_t{1} << 22);
  // The size is tested between blocks of 4 MiB, so reading ends soon after the cap is passed. A
  // result longer than the cap is how the caller learns that the file is too large.
  while (in && bytes.size() <= cap) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last block is usually short, so the count actually read is used and not the size of the
    // buffer.
    bytes.insert(bytes.end(), chunk.data(), chunk.data() + in.gcount());
    // For a file of 16 MiB the first block reports 25. Without a known size, or with a size of 0,
    // no percentage can be formed and progress is not called; a file that grows while it is read
    // stays at 100.
    if (progress && !ec && total > 0 && !progress(static_cast<int32_t>(std::min<uint64_t>(bytes.size() * 100 / total, 100))))
      return {};
  }
  return bytes;
}

// The dialogs are made once and owned by the window, so each one is reused for later calls.
QFileDialog* MakeFileDialog(QWidget* parent, const char* name, bool save) {
  auto* d = new QFileDialog(parent);
  d->setObjectName(QString::fromLatin1(name));
  d->setOption(QFileDialog::DontUseNativeDialog);
  d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  return d;
}

}  // namespace

TScannedForm::TScannedForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ScannedForm"));
  setWindowTitle(QString::fromLatin1(kTitle));
  resize(960, 720);
  // Gives all five layers a small picture, so that the editor has a page to show, save and add
  // objects to before a picture is opened.
  for (dib* layer : {&page.ditext, &page.ditmask, &page.dibk, &page.dimask, &page.dicol}) newdib(*layer, 320, 200, 24);

  auto* layout = new QVBoxLayout(this);
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  layout->setMenuBar(MainMenu1);
  // Makes one command of the window. The object name matters: Act finds the action by it. Adding
  // the action to the window as well as the menu keeps its shortcut working, and tools pass no
  // menu at all.
  auto action = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& keys,
                       std::function<void()> handler) {
    auto* a = new QAction(QString::fromUtf8(caption), this);
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) a->setShortcut(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    if (menu) menu->addAction(a);
    addAction(a);
    connect(a, &QAction::triggered, this, std::move(handler));
    return a;
  };
  // For commands whose page method keeps page.changed itself: the title is brought in line with
  // the flag instead of being forced to changed.
  auto repaint = [this] {
    SetChanged(page.changed);
    PaintBox3->update();
  };

  QMenu* file = MainMenu1->addMenu(QStringLiteral("&File"));
  action(file, "DateiCreatenewprojectfrompicture1", "Create new project from picture...", QKeySequence(QStringLiteral("Ctrl+N")),
         [this] { OpenBtnClick(); });
  action(file, "DateiOpen1", "Open...", QKeySequence(QStringLiteral("Ctrl+O")), [this] { DateiOpen1Click(); });
  action(file, "DateiSave1", "Save", QKeySequence(QStringLiteral("Ctrl+S")), [this] { SaveFile(); });
  action(file, "DateiSaveas1", "Save as...", {}, [this] { DateiSaveas1Click(); });
  action(file, "DateiExportaspicture1", "Export as picture...", {}, [this] { ExportPicture(false); });
  action(file, "DateiExportasblackwhitepicture1", "Export as black/white picture", {}, [this] { ExportPicture(true); });
  action(file, "DateiExit1", "Exit", {}, [this] { reject(); });
  action(file, "FileReturntoVellumor1", "Return to Vellumor", QKeySequence(QStringLiteral("Ctrl+R")),
         [this] { ReturntoVellumor1Click(); });

  QMenu* edit = MainMenu1->addMenu(QStringLiteral("&Edit"));
  action(edit, "EditUndo1", "Undo", QKeySequence(QStringLiteral("Ctrl+Z")), [this] {
    page.ReStoreFromUndo();
    PaintBox3->update();
  });
  action(edit, "EditCopy1", "Copy", QKeySequence(QStringLiteral("Ctrl+C")), [this] { page.CopySelected(); });
  action(edit, "EditPaste1", "Paste", QKeySequence(QStringLiteral("Ctrl+V")), [this] { EditPaste1Click(); });
  action(edit, "EditDelete1", "Delete", QKeySequence(Qt::Key_Delete), [this, repaint] {
    page.DeleteSelected();
    repaint();
  });
  action(edit, "EditSelectall1", "Select all", QKeySequence(QStringLiteral("Ctrl+A")), [this] {
    page.SelectAll();
    PaintBox3->update();
  });
  action(edit, "EditSelectnothing1", "Select nothing", {}, [this] {
    page.DeSelectAll();
    PaintBox3->update();
  });
  action(edit, "EditInvertselection1", "Invert selection", {}, [this] {
    page.InvertSelection();
    PaintBox3->update();
  });
  action(edit, "EditAddobjectstothebackground1", "Add objects to the background", {}, [this, repaint] {
    // The selection is needed by FixSelection, so it is dropped afterwards; the form's DeSelectAll
    // also ends a text entry.
    page.FixSelection();
    DeSelectAll();
    repaint();
  });
  action(edit, "EditFreeobjectionfromthebackground1", "Free objects from the background", {}, [this, repaint] {
    page.FreeAll();
    repaint();
  });
  action(edit, "BearbeitenNachvorne1", "To the front", QKeySequence(QStringLiteral("Ctrl+F")), [this, repaint] {
    page.ToFront();
    repaint();
  });
  action(edit, "BearbeitenNachhinten1", "To the back", QKeySequence(QStringLiteral("Ctrl+B")), [this, repaint] {
    page.ToBack();
    repaint();
  });

  QMenu* rotate = MainMenu1->addMenu(QStringLiteral("&Rotate"));
  action(rotate, "RotateLeft", "Rotate left", {}, [this] { RotateExecute(true); });
  action(rotate, "RotateRight", "Rotate right", {}, [this] { RotateExecute(false); });

  QMenu* options = MainMenu1->addMenu(QStringLiteral("&Options"));
  for (const char* name : {"OptionsWaitforsecondmouseclickwhenaddingapicture1", "OptionsHidebackground1",
                           "OptionsDonotbufferdrawingoperations1"}) {
    // The letter after "Options" tells the three names apart: W waits for the second click, H
    // hides the background and the remaining one is the buffering option.
    const bool first = name[7] == 'W';
    QAction* a = action(options, name,
                        first                 ? "Wait for second mouse click when adding a picture"
                        : name[7] == 'H'      ? "Hide background"
                                              : "Do not buffer drawing operations",
                        {}, [this, first] {
                          // This runs on a user's choice. LoadOptions uses setChecked, which does
                          // not trigger the action, so loading does not write the file again.
                          SaveOptions();
                          if (!first) PaintBox3->update();
                        });
    a->setCheckable(true);
    // Waiting for the second click starts switched on and the other two off; LoadOptions may
    // replace this later.
    a->setChecked(first);
  }

  QMenu* help = MainMenu1->addMenu(QStringLiteral("&Help"));
  action(help, "HelpHelp1", "Help", {}, [this] {
    const std::filesystem::path helpfile = progpath / "vellumor.html";
    // Without the help file in the program directory the command does nothing. The fragment is set
    // apart from the path, since a # inside a file name would be taken as part of the name.
    if (std::filesystem::exists(helpfile)) {
      QUrl url = QUrl::fromLocalFile(QString::fromStdU16String(helpfile.u16string()));
      url.setFragment(QStringLiteral("scanned"));
      QDesktopServices::openUrl(url);
    }
  });
  action(help, "HelpAbout1", "About...", {}, [this] {
    TAboutBox box(this);
    ShowModal(&box);
  });

  // Zoom and the settings of added text.
  auto* panel = new QHBoxLayout;
  panel->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
  // The lower limit has to stay above zero, because the editing view divides by Zoom().
  ZoomEd = MakeSpinEdit(this, "ZoomEd", kScannedMinZoom, kScannedMaxZoom, 100, 0, 10);
  panel->addWidget(ZoomEd);
  panel->addWidget(new QLabel(QStringLiteral("%"), this));
  panel->addWidget(new QLabel(QStringLiteral("Font size:"), this));
  FontSizeEd = MakeSpinEdit(this, "FontSizeEd", 1, 1000, 24, 0);
  panel->addWidget(FontSizeEd);
  FontComboBox1 = new QFontComboBox(this);
  FontComboBox1->setObjectName(QStringLiteral("FontComboBox1"));
  FontComboBox1->setCurrentFont(QFont(QStringLiteral("Arial")));
  panel->addWidget(FontComboBox1);
  FettCheck = new QCheckBox(QStringLiteral("Bold"), this);
  FettCheck->setObjectName(QStringLiteral("FettCheck"));
  panel->addWidget(FettCheck);
  UnderLineCheck = new QCheckBox(QStringLiteral("Underlined"), this);
  UnderLineCheck->setObjectName(QStringLiteral("UnderLineCheck"));
  panel->addWidget(UnderLineCheck);
  FarloColorComboBox1 = new TColorComboBox(this);
  FarloColorComboBox1->setObjectName(QStringLiteral("FarloColorComboBox1"));
  FarloColorComboBox1->SetSelected(Qt::black);
  panel->addWidget(FarloColorComboBox1);
  panel->addStretch();
  layout->addLayout(panel);
  // Connected after the fields have their first values: the handlers use PaintBox3, which is made
  // further down and must exist before any of these signals arrives.
  connect(ZoomEd, &QDoubleSpinBox::valueChanged, this, [this] {
    SizeView();
    PaintBox3->update();
  });
  auto textChanged = [this] { PaintBox3->update(); };
  connect(FontComboBox1, &QFontComboBox::currentFontChanged, this, textChanged);
  connect(FontSizeEd, &QDoubleSpinBox::valueChanged, this, textChanged);
  connect(FettCheck, &QCheckBox::toggled, this, textChanged);
  connect(UnderLineCheck, &QCheckBox::toggled, this, textChanged);
  connect(FarloColorComboBox1, &QComboBox::currentIndexChanged, this, textChanged);

  // The tools, one of them checked.
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  // An action group is exclusive by default, so checking one tool unchecks the one before.
  auto* tools = new QActionGroup(this);
  for (const auto& [name, caption] : {std::pair{"Zeiger1", "Pointer"}, std::pair{"Hand1", "Hand"}, std::pair{"Zoom1", "Zoom"},
                                      std::pair{"TextEinfgen1", "Add text"}, std::pair{"Bildeinfgen1", "Add picture"}}) {
    QAction* a = action(nullptr, name, caption, {}, [this, name = name] { ChooseTool(name); });
    a->setCheckable(true);
    tools->addAction(a);
    ToolBar1->addAction(a);
  }
  // Checked directly and not triggered, because ChooseTool repaints PaintBox3, which does not
  // exist yet.
  Act("Zeiger1")->setChecked(true);
  ToolBar1->addAction(action(nullptr, "ReturntoVellumor1", "Return to Vellumor", {}, [this] { ReturntoVellumor1Click(); }));
  layout->addWidget(ToolBar1);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  auto* first = new QWidget;
  auto* firstLayout = new QVBoxLayout(first);
  auto* buttons = new QHBoxLayout;
  OpenBtn = new QPushButton(QStringLiteral("Open picture..."), first);
  OpenBtn->setObjectName(QStringLiteral("OpenBtn"));
  buttons->addWidget(OpenBtn);
  buttons->addWidget(new QLabel(QStringLiteral("Value to separate text and background (1% - 99%):"), first));
  buttons->addWidget(new QLabel(QStringLiteral("Background:"), first));
  // The two percentages go to the page's separation as s1 and s2. Changing a field has no effect
  // of its own until the user renders again, rotates or opens a picture.
  SchwellEd = MakeSpinEdit(first, "SchwellEd", 1, 99, 10, 0);
  buttons->addWidget(SchwellEd);
  buttons->addWidget(new QLabel(QStringLiteral("Text:"), first));
  SchwellWert2Ed = MakeSpinEdit(first, "SchwellWert2Ed", 1, 99, 50, 0);
  buttons->addWidget(SchwellWert2Ed);
  RenderBlackWhiteBtn = new QPushButton(QStringLiteral("Render again with new values"), first);
  RenderBlackWhiteBtn->setObjectName(QStringLiteral("RenderBlackWhiteBtn"));
  buttons->addWidget(RenderBlackWhiteBtn);
  EditBtn = new QPushButton(QStringLiteral("Edit document..."), first);
  EditBtn->setObjectName(QStringLiteral("EditBtn"));
  buttons->addWidget(EditBtn);
  buttons->addStretch();
  firstLayout->addLayout(buttons);
  firstLayout->addWidget(new QLabel(
      QStringLiteral("Choose the values so that on the left side only the background is visible and on the right "
                     "side only the text is visible."),
      first));
  auto* splitter = new QSplitter(first);
  ScrollBox1 = ScannedScrollBox(splitter, "ScrollBox1", "PaintBox1", PaintBox1);
  ScrollBox2 = ScannedScrollBox(splitter, "ScrollBox2", "PaintBox2", PaintBox2);
  splitter->addWidget(ScrollBox1);
  splitter->addWidget(ScrollBox2);
  firstLayout->addWidget(splitter, 1);
  PageControl1->addTab(first, QStringLiteral("Open/scan document"));
  auto* second = new QWidget;
  auto* secondLayout = new QVBoxLayout(second);
  ScrollBox3 = ScannedScrollBox(second, "ScrollBox3", "PaintBox3", PaintBox3);
  // The scroll area must be able to take the focus, since typed text reaches eventFilter through
  // it.
  ScrollBox3->setFocusPolicy(Qt::StrongFocus);
  secondLayout->addWidget(ScrollBox3, 1);
  // A widget of one pixel whose job is to hold the focus in the edit view. With the focus on the
  // scroll area, the arrow keys would scroll instead of moving the selected objects.
  keyedit = new QWidget(second);
  keyedit->setObjectName(QStringLiteral("keyedit"));
  keyedit->setFocusPolicy(Qt::StrongFocus);
  keyedit->setFixedSize(1, 1);
  secondLayout->addWidget(keyedit);
  PageControl1->addTab(second, QStringLiteral("Edit"));
  // Set before the tab change is connected, so the focus handler does not run yet; showEvent gives
  // keyedit the focus for the first showing.
  PageControl1->setCurrentIndex(1);
  layout->addWidget(PageControl1, 1);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->hide();
  layout->addWidget(ProgressBar1);

  connect(OpenBtn, &QPushButton::clicked, this, [this] { OpenBtnClick(); });
  connect(RenderBlackWhiteBtn, &QPushButton::clicked, this, [this] { RenderBlackWhiteBtnClick(); });
  connect(EditBtn, &QPushButton::clicked, this, [this] { PageControl1->setCurrentIndex(1); });
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == 1) keyedit->setFocus();
  });
  // The handlers hold pointers to layer1 and layer2, so they draw whatever RepaintViews assigns
  // later without being set again.
  for (auto [box, image] : {std::pair{PaintBox1, &layer1}, std::pair{PaintBox2, &layer2}}) {
    box->onpaint = [box = box, image = image](QPainter& p, const QRect&) {
      if (image->isNull()) return;
      // A new picture is noticed at the next painting. The box then takes its size and draws
      // nothing, and the resize brings another paint event that finds the sizes equal.
      if (box->size() != image->size()) {
        box->resize(image->size());
        return;
      }
      p.drawImage(0, 0, *image);
    };
  }
  PaintBox2->onwheel = [this](QWheelEvent* e) { ScrollByWheel(ScrollBox2, e); };
  // Moves must arrive without a pressed button too: the cursor follows the tool, and a picture
  // rectangle waiting for its second click follows the mouse.
  PaintBox3->setMouseTracking(true);
  PaintBox3->onpaint = [this](QPainter& p, const QRect& r) { PaintBox3Paint(p, r); };
  PaintBox3->onmousedown = [this](QMouseEvent* e) {
    PaintBox3MouseDown(e->button(), e->modifiers(), static_cast<int32_t>(e->position().x()),
                       static_cast<int32_t>(e->position().y()));
  };
  PaintBox3->onmousemove = [this](QMouseEvent* e) {
    PaintBox3MouseMove(static_cast<int32_t>(e->position().x()), static_cast<int32_t>(e->position().y()));
  };
  PaintBox3->onmouseup = [this](QMouseEvent* e) {
    PaintBox3MouseUp(e->button(), e->modifiers(), static_cast<int32_t>(e->position().x()),
                     static_cast<int32_t>(e->position().y()));
  };
  PaintBox3->onwheel = [this](QWheelEvent* e) { ScrollByWheel(ScrollBox3, e); };
  // Both filters lead to eventFilter, keyedit for moving and deleting objects, ScrollBox3 for text
  // entry.
  keyedit->installEventFilter(this);
  ScrollBox3->installEventFilter(this);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  // PaintBox3MouseDown looks these entries up in PopupMenu1 by object name to enable or disable
  // them, and uses the result without a test, so a renamed entry has to be renamed there too.
  auto popup = [&](const char* name, const char* caption, std::function<void()> handler) {
    QAction* a = PopupMenu1->addAction(QString::fromLatin1(caption));
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAction::triggered, this, std::move(handler));
  };
  // Most entries trigger the matching command of the main menu, so the work is written once. Paste
  // differs because it uses the place of the right click.
  popup("Kopieren1", "Copy", [this] { Act("EditCopy1")->trigger(); });
  popup("Einfgen1", "Paste", [this] { Einfgen1Click(); });
  popup("Lschen1", "Delete", [this] { Act("EditDelete1")->trigger(); });
  PopupMenu1->addSeparator();
  popup("Nachvorne1", "To the front", [this] { Act("BearbeitenNachvorne1")->trigger(); });
  popup("Nachhinten1", "To the back", [this] { Act("BearbeitenNachhinten1")->trigger(); });
  PopupMenu1->addSeparator();
  popup("ObjektezumHintergrundhinzufgen1", "Add objects to the background",
        [this] { Act("EditAddobjectstothebackground1")->trigger(); });
  popup("ObjektevomHintergrundlsen1", "Free objects from the background",
        [this] { Act("EditFreeobjectionfromthebackground1")->trigger(); });

  // Shared by opening a picture and by InsertPic, which both accept several files at once.
  OpenDialog1 = MakeFileDialog(this, "OpenDialog1", false);
  OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
  QStringList pictures{Text(135) + QStringLiteral(" (*.bmp *.dib *.gif *.iff *.jif *.jpg *.lbm *.pcx *.rle *.tga *.tif *.png *.jp2)")};
  pictures << DibDialogFilters(GetDIBOpenFilter()) << Text(136) + QStringLiteral(" (*)");
  OpenDialog1->setNameFilters(pictures);
  OpenDialog2 = MakeFileDialog(this, "OpenDialog2", false);
  OpenDialog2->setFileMode(QFileDialog::ExistingFile);
  SaveDialog1 = MakeFileDialog(this, "SaveDialog1", true);
  // The order of these filters carries meaning: ExportPicture derives the format number from the
  // index of the chosen one.
  SaveDialog1->setNameFilters(DibDialogFilters(GetDIBSaveFilter()));
  SaveDialog2 = MakeFileDialog(this, "SaveDialog2", true);
  for (QFileDialog* d : {OpenDialog2, SaveDialog2}) {
    d->setNameFilter(QStringLiteral("Scrivane files (*.sca)"));
    d->setDefaultSuffix(QStringLiteral("sca"));
  }
  // Also writes the first window title, with the name used for unsaved work.
  SetUnChanged();
}

// Searches all children of the window by object name and gives null for an unknown one. Most
// callers use the result directly, so the names in the constructor and in the calls have to agree.
QAction* TScannedForm::Act(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

double TScannedForm::Zoom() const { return ZoomEd->value(); }

// For edits that certainly count as a change; the other form takes the state from its argument.
void TScannedForm::SetChanged() {
  page.changed = true;
  SetChanged(true);
}

// Keeps flag and title together. Unsaved work that has changed reads "Quorvel Scrivane 1.0 -
// [unbenannt.sca*]"; without changes the star is missing.
void TScannedForm::SetChanged(bool on) {
  page.changed = on;
  const QString name = afilename.isEmpty() ? QStringLiteral("unbenannt.sca") : afilename;
  setWindowTitle(QString::fromLatin1(kTitle) + QStringLiteral(" - [") + name + (on ? QStringLiteral("*]") : QStringLiteral("]")));
}

void TScannedForm::SetUnChanged() { SetChanged(false); }

// True means that the caller may replace or leave the work: nothing had changed, it was saved, or
// the user chose No. Cancel gives false, and so does Yes when the save fails or its file dialog is
// cancelled.
bool TScannedForm::AskToSave() {
  if (!page.changed) return true;
  const QMessageBox::StandardButton answer =
      ShowMessage(Text(130), Text(131), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Yes) return SaveFile();
  return answer == QMessageBox::No;
}

// Called from inside a long run. Handling the waiting events here redraws the bar and lets Escape
// arrive, which sets escapepressed; the returned false then asks the run to stop.
bool TScannedForm::Progress(int32_t percent) {
  ProgressBar1->setValue(percent);
  QCoreApplication::processEvents();
  return !escapepressed;
}

// Wraps a long step with the progress bar and the Escape key. While working is set, reject and
// keyPressEvent turn Escape into a stop request instead of closing the window. Only a finished
// step gives true; lack of memory is reported here, a stop by the user is silent.
bool TScannedForm::RunSeparation(const std::function<TScanResult(const TScanProgress&)>& step) {
  working = true;
  // Cleared before the step so that an old key press cannot stop it at once, and again after it so
  // that none is left over.
  escapepressed = false;
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  const TScanResult r = step([this](int32_t p) { return Progress(p); });
  ProgressBar1->hide();
  working = false;
  escapepressed = false;
  if (r == TScanResult::NoMemory) ShowMessage(Text(132), QString(), QMessageBox::Critical);
  return r == TScanResult::Done;
}

// Called after the layers were replaced. The first tab shows copies as images, background on the
// left and text on the right, which stay as they are until the next call; the edit view is
// composed afresh at each painting.
void TScannedForm::RepaintViews() {
  layer1 = DibImage(page.dibk);
  layer2 = DibImage(page.ditext);
  PaintBox1->update();
  PaintBox2->update();
  SizeView();
  PaintBox3->update();
}

// Separates again from the page's colour layer with the present two values. Unlike opening a
// picture, it leaves page.rotation as it is, since the picture is still the same one.
bool TScannedForm::RenderAll() {
  const int32_t s1 = static_cast<int32_t>(SchwellEd->value()), s2 = static_cast<int32_t>(SchwellWert2Ed->value());
  const dib colour = page.dicol;
  if (!RunSeparation([&](const TScanProgress& p) { return page.Separate(colour, s1, s2, p); })) return false;
  // The outcome counts as new work without a name, so the next save asks for a file and does not
  // write over the earlier project.
  afilename.clear();
  SetUnChanged();
  RepaintViews();
  return true;
}

// Entry for a picture handed over by the main window. It does not ask about unsaved work. A
// picture that IntakePicture cannot take leaves the page as it was and shows no message.
void TScannedForm::OpenFromdib(dib di2) {
  const dib picture = TScannedPage::IntakePicture(std::move(di2));
  if (!picture.poi) return;
  const int32_t s1 = static_cast<int32_t>(SchwellEd->value()), s2 = static_cast<int32_t>(SchwellWert2Ed->value());
  if (!RunSeparation([&](const TScanProgress& p) { return page.Separate(picture, s1, s2, p); })) return;
  // A newly opened picture starts unturned.
  page.rotation = 0;
  afilename.clear();
  SetUnChanged();
  RepaintViews();
}

// Selection and text entry end first; letters not yet confirmed with Return are not in the result.
// The option that hides the background applies to the returned picture too, not just to the view.
dib TScannedForm::GetResultAsDIB() {
  DeSelectAll();
  return page.GetResultAsDIB(Act("OptionsHidebackground1")->isChecked());
}

// Like OpenFromdib, but reads the picture from a file, names that file when it cannot be used, and
// tells the caller whether the separation was finished.
bool TScannedForm::OpenPic(const QString& s) {
  dib picture = TScannedPage::IntakePicture(OpenDib(std::filesystem::path(s.toStdU16String()), kDibOpenAuto));
  if (!picture.poi) {
    ShowMessage(Text(123) + s + QStringLiteral("!"), QString(), QMessageBox::Critical);
    return false;
  }
  const int32_t s1 = static_cast<int32_t>(SchwellEd->value()), s2 = static_cast<int32_t>(SchwellWert2Ed->value());
  if (!RunSeparation([&](const TScanProgress& p) { return page.Separate(picture, s1, s2, p); })) return false;
  page.rotation = 0;
  afilename.clear();
  SetUnChanged();
  RepaintViews();
  return true;
}

void TScannedForm::OpenBtnClick() {
  // Asked once, before the file dialog. Each chosen file then replaces the one opened before it,
  // so the last that succeeds stays in the editor.
  if (!AskToSave()) return;
  if (ShowModal(OpenDialog1) != QDialog::Accepted) return;
  for (const QString& file : OpenDialog1->selectedFiles()) OpenPic(file);
}

void TScannedForm::RenderBlackWhiteBtnClick() {
  // A new separation replaces the edits and marks the work as unchanged, so the question has to
  // come first.
  if (!AskToSave()) return;
  RenderAll();
}

void TScannedForm::RotateExecute(bool left) {
  // Turning separates again: the edits would vanish without the question.
  if (!AskToSave()) return;
  const int32_t s1 = static_cast<int32_t>(SchwellEd->value()), s2 = static_cast<int32_t>(SchwellWert2Ed->value());
  // The page turns and separates in one step; when that is stopped or fails, name, title and views
  // are left alone.
  if (!RunSeparation([&](const TScanProgress& p) { return page.Rotate(left, s1, s2, p); })) return;
  afilename.clear();
  SetUnChanged();
  RepaintViews();
}

// Collects objects, layers, the two separation values and the zoom into one project and writes it
// under afilename, which the caller must have set. Undo levels are not stored. The changed flag is
// left to the callers, which also report a failure.
bool TScannedForm::SaveTheFile() {
  TScannedProject p;
  p.objects = page.charobjs;
  p.ditext = page.ditext, p.ditmask = page.ditmask, p.dibk = page.dibk, p.dimask = page.dimask, p.dicol = page.dicol;
  p.schwell1 = static_cast<int32_t>(SchwellEd->value());
  p.schwell2 = static_cast<int32_t>(SchwellWert2Ed->value());
  p.zoom = static_cast<int32_t>(ZoomEd->value());
  const std::vector<uint8_t> bytes = WriteScannedProject(p);
  return WriteFileReplacing(std::filesystem::path(afilename.toStdU16String()), bytes);
}

// Asks for a name only when the work has none. A cancelled dialog gives false, which AskToSave
// passes on, so that closing or opening something else is called off as well.
bool TScannedForm::SaveFile() {
  if (afilename.isEmpty()) {
    if (ShowModal(SaveDialog2) != QDialog::Accepted || SaveDialog2->selectedFiles().isEmpty()) return false;
    afilename = SaveDialog2->selectedFiles().first();
  }
  if (!SaveTheFile()) {
    ShowMessage(Text(124) + afilename, QString(), QMessageBox::Critical);
    // The name may have been chosen just now, so the title is written again with it while the
    // changed state stays as it was.
    SetChanged(page.changed);
    return false;
  }
  SetUnChanged();
  return true;
}

void TScannedForm::DateiSaveas1Click() {
  if (ShowModal(SaveDialog2) != QDialog::Accepted || SaveDialog2->selectedFiles().isEmpty()) return;
  // The new name is kept even when writing fails, so a later Save tries the same file.
  afilename = SaveDialog2->selectedFiles().first();
  if (SaveTheFile()) {
    SetUnChanged();
  } else {
    ShowMessage(Text(124) + afilename, QString(), QMessageBox::Critical);
    SetChanged(page.changed);
  }
}

void TScannedForm::DateiOpen1Click() {
  if (!AskToSave()) return;
  OpenFile();
}

bool TScannedForm::OpenFile() {
  if (ShowModal(OpenDialog2) != QDialog::Accepted || OpenDialog2->selectedFiles().isEmpty()) return false;
  return OpenProjectFile(OpenDialog2->selectedFiles().first());
}

bool TScannedForm::OpenProjectFile(const QString& file) {
  // Read whole and checked before anything of the editor changes.
  working = true;
  // The same preparation as in RunSeparation, so Escape stops the reading through Progress instead
  // of closing the window.
  escapepressed = false;
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  const std::vector<uint8_t> bytes = ReadWholeFile(std::filesystem::path(file.toStdU16String()),
                                                   static_cast<size_t>(limits::kMaxFileBytes),
                                                   [this](int32_t p) { return Progress(p); });
  ProgressBar1->hide();
  working = false;
  // Escape while reading: nothing of the editor changes.
  if (std::exchange(escapepressed, false)) return false;
  TScannedProject p;
  // ReadWholeFile may stop just past the limit, so the length is tested before the incomplete
  // bytes are parsed.
  if (bytes.size() > static_cast<size_t>(limits::kMaxFileBytes) || !ReadScannedProject(bytes, p)) {
    ShowMessage(Text(123) + file + QStringLiteral("!"), QString(), QMessageBox::Critical);
    return false;
  }
  page.charobjs = std::move(p.objects);
  page.ditext = p.ditext, page.ditmask = p.ditmask, page.dibk = p.dibk, page.dimask = p.dimask, page.dicol = p.dicol;
  // Undo levels held objects of the previous work.
  page.ClearUndo();
  // Nothing is connected to these two fields, so setting them does not separate again; the layers
  // come ready from the project. The zoom field is connected and resizes the edit view at once,
  // which is why the layers are set before it.
  SchwellEd->setValue(p.schwell1);
  SchwellWert2Ed->setValue(p.schwell2);
  ZoomEd->setValue(p.zoom);
  // From here on Save writes back to this file without asking.
  afilename = file;
  SetUnChanged();
  RepaintViews();
  return true;
}

void TScannedForm::SaveOptions() {
  TScannedOptions o;
  o.waitforsecondclick = Act("OptionsWaitforsecondmouseclickwhenaddingapicture1")->isChecked();
  o.hidebackground = Act("OptionsHidebackground1")->isChecked();
  o.donotbuffer = Act("OptionsDonotbufferdrawingoperations1")->isChecked();
  // Without a settings directory the choices last as long as the window. A directory that cannot
  // be made or a failed write is passed over silently.
  if (settingspath.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(settingspath, ec);
  WriteFileReplacing(settingspath / kOptionsFile, WriteScannedOptions(o));
}

void TScannedForm::LoadOptions() {
  std::vector<uint8_t> bytes;
  // The user's own file comes first and the program's serves as the default; the first one with
  // any content is used alone, the two are not merged.
  for (const std::filesystem::path& dir : {settingspath, progpath}) {
    if (dir.empty()) continue;
    bytes = ReadWholeFile(dir / kOptionsFile, 4096);
    if (!bytes.empty()) break;
  }
  // With no file in either place, the states set in the constructor stay.
  if (bytes.empty()) return;
  const TScannedOptions o = ReadScannedOptions(bytes);
  Act("OptionsWaitforsecondmouseclickwhenaddingapicture1")->setChecked(o.waitforsecondclick);
  Act("OptionsHidebackground1")->setChecked(o.hidebackground);
  Act("OptionsDonotbufferdrawingoperations1")->setChecked(o.donotbuffer);
}

void TScannedForm::ExportPicture(bool blackwhite) {
  if (ShowModal(SaveDialog1) != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) return;
  QString name = SaveDialog1->selectedFiles().first();
  const QStringList filters = SaveDialog1->nameFilters();
  // The position of the chosen filter serves twice, for a missing file extension and for the
  // format number below, where the first filter stands for 3 and the third for 5.
  const qsizetype index = filters.indexOf(SaveDialog1->selectedNameFilter());
  if (QFileInfo(name).suffix().isEmpty() && index >= 0) {
    // The first pattern of the chosen filter, "(*.BMP ...)".
    const QString f = filters[index];
    // From "(*.BMP *.DIB)" this takes ".BMP" and makes it ".bmp". A single pattern as in "(*.PNG)"
    // has no space after it; the rest is then taken and the bracket removed.
    const qsizetype star = f.indexOf(QStringLiteral("*."));
    if (star >= 0) name += f.mid(star + 1, f.indexOf(QLatin1Char(' '), star) - star - 1).remove(QLatin1Char(')')).toLower();
  }
  dib result = GetResultAsDIB();
  if (blackwhite) ReduceDibDepth(result, 1);
  // The save filter lists formats from 3 on; a format SaveDib cannot write gives 0.
  if (!result.poi || index < 0 || SaveDib(result, std::filesystem::path(name.toStdU16String()), static_cast<int32_t>(index) + 3) != 1)
    ShowMessage(Text(124) + name, QString(), QMessageBox::Critical);
}

// Ends the modal showing with Accepted, on which the main window fetches GetResultAsDIB. It goes
// straight to done and so does not ask about saving a project, because the result goes back to the
// page.
void TScannedForm::ReturntoVellumor1Click() {
  canreturnnow = true;
  done(QDialog::Accepted);
}

// Tells whether the window may close: at once after a hand-over, otherwise as AskToSave answers.
bool TScannedForm::FormCloseQuery() {
  if (canreturnnow) return true;
  return AskToSave();
}

// Escape, the Exit command and the window's close button all end here. During a run the request
// just stops the run, since closing would pull the window away from under it; a second request is
// needed to close.
void TScannedForm::reject() {
  if (working) {
    escapepressed = true;
    return;
  }
  if (FormCloseQuery()) QDialog::reject();
}

void TScannedForm::showEvent(QShowEvent* event) {
  // The window object is reused, so the permission from an earlier hand-over must not carry over,
  // or closing would skip the question about unsaved work.
  canreturnnow = false;
  if (!thefirst) {
    thefirst = true;
    SetUnChanged();
  }
  QDialog::showEvent(event);
  // The tab handler runs when the tab changes; with the edit tab already in front, the focus has
  // to be set here.
  if (PageControl1->currentIndex() == 1) keyedit->setFocus();
}

// Takes Escape before QDialog can treat it as closing. The run does not end here but at its next
// call of Progress.
void TScannedForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && working) {
    escapepressed = true;
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace vellumor
