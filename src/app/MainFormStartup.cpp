// Program start: FormCreate prepares everything that needs no document, in the fixed order of its
// steps; the windows of the program follow in their fixed order; the first show reads the
// options, applies the language under the splash window, processes the command line and starts
// the timers, one of which applies the visual style a second later.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QToolBar>
#include <QTreeWidget>
#include <clocale>
#include <cmath>
#include <ctime>

#include "annotations/AnnotationWindow.h"
#include "app/AddTextForm.h"
#include "app/BatchVerbRun.h"
#include "app/ColorShape.h"
#include "app/EnterPassForm.h"
#include "app/ErrorMessagesForm.h"
#include "app/FirstPageStart.h"
#include "app/FontForm.h"
#include "app/FontListForm.h"
#include "app/FormStorage.h"
#include "app/MainForm.h"
#include "app/MissingForm.h"
#include "app/OpenPDFForm.h"
#include "app/SelectFontForm.h"
#include "app/SettingsDialogs.h"
#include "app/ShellForms.h"
#include "app/Texts.h"
#include "app/TranslateComponents.h"
#include "app/TranslateForm.h"
#include "bitmapeditor/RgbHsl.h"
#include "core/Translation.h"
#include "pages/EmbeddedForm.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

void ShowAllocFailure(const std::string& text) { ShowErrorMessage(QString::fromStdString(text)); }

// "VIEWER" file.pdf ["NOFILEMENU"] (the verb in any case): the window shows the file for reading
// only: the Edit tab alone, no drawing tools or colours, the hand tool, no editing menus or file
// commands; with NOFILEMENU no menu bar either. The program stays open.
bool StartViewer(TMainForm& form, const QStringList& args) {
  if (args.size() < 3 || AsciiUpper(args[1]) != QStringLiteral("VIEWER") || !HasExtension(args[2], "PDF"))
    return false;
  for (int i = 0; i < form.PageControl2->count(); ++i) form.PageControl2->setTabVisible(i, i == 1);
  form.PageControl2->setCurrentIndex(1);
  form.LeftToolPanel->hide();
  form.RightSidePanel->hide();
  form.NOEDITMode = true;
  if (QAction* hand = form.Act(QStringLiteral("HandBtn"))) form.ToolCommand(hand);
  form.ActionMainMenuBar2->hide();
  for (const char* menu : {"myedit7", "view1", "page3", "MenuItem1", "language1", "help1"})
    if (QMenu* m = form.menusbyname.value(QString::fromLatin1(menu))) m->menuAction()->setVisible(false);
  auto hide = [&form](std::initializer_list<const char*> names) {
    for (const char* name : names)
      if (QAction* a = form.Act(QString::fromLatin1(name))) a->setVisible(false);
  };
  hide({"FileNewandemptyPDFfile1", "FileOpen1", "FileSaveas1", "SaveAction", "ExportBtn", "ExportWord2",
        "FileExportastextfile1", "FileReducefilesize1", "FilePrintAcrobat1"});
  form.statusBar()->hide();
  form.Panel18->setFixedWidth(150);
  if (args.size() >= 4 && AsciiUpper(args[3]) == QStringLiteral("NOFILEMENU")) {
    form.menuBar()->hide();
    form.ActionToolBar3->hide();
    form.Panel1->hide();
    hide({"FilePrint1", "EditUndogobacktothesavedstate1", "CurrentToolAction"});
    form.Panel18->setFixedWidth(90);
  }
  form.openthePDFnow(form.CommandLineFile(args[2]).toStdString());
  form.ZoomWidthBtnClick();
  form.ZoomWidthBtnClick();
  return true;
}

// Label and mask of every picture kind the picture commands open, "All pictures" first.
constexpr std::pair<const char*, const char*> kPictureKinds[] = {
    {"BMP - Windows, OS/2 Bitmap", "*.BMP"},
    {"DIB - Windows, OS/2 DIB", "*.DIB"},
    {"GIF - CompuServe Graphics Interchange", "*.GIF"},
    {"IFF - Amiga", "*.IFF"},
    {"JIF - JPEG - JFIF Compilant", "*.JIF"},
    {"JPG - JPEG - JFIF Compilant", "*.JPG"},
    {"LBM - Deluxe Paint", "*.LBM"},
    {"PCX - ZSoft Paintbrush", "*.PCX"},
    {"RLE - Windows RLE", "*.RLE"},
    {"TGA - Truevision Targa", "*.TGA"},
    {"TIF - Tagged image file Format", "*.TIF"},
    {"PNG - Portable Graphics Network", "*.PNG"},
    {"EMF - Windows Enhanced Metafile", "*.EMF"},
    {"JP2 - JPEG 2000", "*.JP2"},
};

}  // namespace

QString TMainForm::CommandLineFile(const QString& name) const {
  return name.isEmpty() ? name : QDir::cleanPath(QDir(startfolder).absoluteFilePath(name));
}

bool TMainForm::NoConfig() const {
  const QStringList args = programarguments.isEmpty() ? QCoreApplication::arguments() : programarguments;
  return args.size() > 1 && args[1] == QStringLiteral("-noconfig");
}

QString TMainForm::PictureFileFilter() {
  QString filter = Text(67) + QStringLiteral("|*.BMP;*.DIB;*.GIF;*.IFF;*.JIF;*.JPG;*.LBM;*.PCX;*.RLE;*.TGA;*.TIF;*.PNG;*.JP2|");
  for (const auto& [label, mask] : kPictureKinds)
    filter += QString::fromLatin1(label) + QLatin1Char('|') + QString::fromLatin1(mask) + QLatin1Char('|');
  filter += Text(68) + QStringLiteral(" (*.*)|*.*|");
  return filter;
}

QIcon TMainForm::MenuImage(int index) const {
  // The program's image list: pictures of the platform's style, one per number.
  static constexpr QStyle::StandardPixmap kImages[] = {
      QStyle::SP_FileIcon,          QStyle::SP_FileDialogDetailedView, QStyle::SP_DesktopIcon,
      QStyle::SP_FileDialogContentsView, QStyle::SP_DialogApplyButton, QStyle::SP_MessageBoxQuestion,
      QStyle::SP_DriveHDIcon,       QStyle::SP_DialogHelpButton,  QStyle::SP_DirOpenIcon,
      QStyle::SP_FileDialogListView, QStyle::SP_ArrowRight,       QStyle::SP_TitleBarNormalButton,
      QStyle::SP_FileDialogNewFolder, QStyle::SP_DirIcon,         QStyle::SP_FileDialogInfoView,
      QStyle::SP_DialogSaveButton,  QStyle::SP_ComputerIcon,      QStyle::SP_BrowserReload};
  const auto count = static_cast<int>(std::size(kImages));
  if (index < 0) return {};
  return style()->standardIcon(kImages[index % count]);
}

void TMainForm::CreateTimers() {
  auto timer = [this](const char* name, int interval) {
    auto* t = new QTimer(this);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(interval);
    return t;
  };
  Timer1 = timer("Timer1", 300);
  Timer2 = timer("Timer2", 100);
  Timer3 = timer("Timer3", 1000);
  AColTimer1 = timer("AColTimer1", 3000);
  PageMoveTimer = timer("PageMoveTimer", 500);
  PageMoveTimer2 = timer("PageMoveTimer2", 100);
  connect(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });
  // Puts the colour readout back to rest and stops.
  connect(AColTimer1, &QTimer::timeout, this, [this] { AColTimer1Timer(); });
  ConnectPageListTimers();
}

void TMainForm::ApplyPanelSizes() {
  auto setSplit = [](QWidget* first, int size, bool vertical) {
    auto* splitter = first ? qobject_cast<QSplitter*>(first->parentWidget()) : nullptr;
    if (!splitter || splitter->count() < 2) return;
    const int total = vertical ? splitter->height() : splitter->width();
    splitter->setSizes({size, std::max(total - size, 1)});
  };
  if (JamShellTree1) setSplit(JamShellTree1->parentWidget(), panelsizes[0], false);
  setSplit(Panel2, panelsizes[1], true);
  setSplit(ListView1, panelsizes[2], false);
  setSplit(Panel30, panelsizes[3], false);
  // The add-pages window takes its sizes when it is made.
  if (AddPagesForm.Made()) ApplyAddPagesSizes(*AddPagesForm);
}

void TMainForm::ApplyAddPagesSizes(TAddPagesForm& window) {
  window.Splitter1->setSizes({panelsizes[4], std::max(window.width() - panelsizes[4], 1)});
  window.Splitter2->setSizes({panelsizes[5], std::max(window.height() - panelsizes[5], 1)});
}

void TMainForm::FormCreate() {
  // 1. The hidden edit that takes typed text is made with the tool panels; its key handling
  // comes with direct text editing.
  // 2. Zoom up to 30000 percent.
  if (zoomed) zoomed->setMaximum(30000);
  // 3. Predefined sizes (field defaults), the recent-file list, the pointer tool.
  lastopen.clear();
  todeleteactions.clear();
  ZeigerBtnchecked = true;
  // 4. Numbers print with a point whatever the locale; dates take the zone's offset of their
  // moment (TTimeZoneInformation); printing defaults.
  std::setlocale(LC_NUMERIC, "C");
  printDPI = 150;
  printzoom = 100;
  printscaletopage = 0;
  // 5.
  mul88.resize(256 * 256);
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) mul88[static_cast<size_t>(i * 256 + j)] = static_cast<uint16_t>(i * j);
  starttime = QDateTime::currentMSecsSinceEpoch();
  // 7. The program folder; the start folder, which names on the command line are relative to.
  startfolder = QDir::currentPath();
  progpath = QCoreApplication::applicationDirPath();
  if (!progpath.endsWith(QLatin1Char('/'))) progpath += QLatin1Char('/');
  // 8. Pages copied between running instances travel in this clipboard format.
  CopyPDFFormat = QStringLiteral("application/x-quorvel-pdf-selection");
  // 10.
  if (ShowSpellErrorsCheck) ShowSpellErrorsCheck->setVisible(false);
  if (QAction* addword = Act(QStringLiteral("AddwordAction"))) addword->setVisible(false);
  // 11., 12. The word list and the translation dictionary.
  SetAllocFailureHandler(ShowAllocFailure);
  LoadWordList();
  InitProgramTexts(progpath);
  // 13.
  if (QAction* vectortext = Act(QStringLiteral("AddVectorText"))) vectortext->setVisible(true);
  // 14., 15. Preferred folders and recent files, the start folder.
  ReadHistoryLists();
  // 17. Cursors, the PDF version box, FreeType.
  PalPaintBox->setCursor(CursorNumber(1009));
  if (auto* versions = findChild<QComboBox*>(QStringLiteral("PDFVersionBox"))) versions->setCurrentIndex(1);
  StartFreeType();
  // 18.
  shape1colorsetto = ColorValue(Shape1->Brush().Color);
  shape2colorsetto = ColorValue(Shape2->Brush().Color);
  tempfiles.clear();
  // 19. The colour field: hue down the rows, lightness across the columns.
  pal24dib = QImage(48, 96, QImage::Format_RGB888);
  if (pal24dib.isNull()) {
    ShowMessage(QStringLiteral("Error: Not enough memory to work correcly with this program!!!"), QString(),
                QMessageBox::Critical);
  } else {
    for (int y = 0; y < 96; ++y) {
      for (int x = 0; x < 48; ++x) {
        int32_t r = 0, g = 0, b = 0;
        HslToRgb(y * 255 / 95, 255, x * 255 / 47, r, g, b);
        pal24dib.setPixel(x, y, qRgb(r, g, b));
      }
    }
  }
  // 20. Default annotation colours are the fields' start values.
  // 21. Colour conversion: the plain formulas, replaced by the colour-managed converters when the
  // CMYK profile and its transforms can be had.
  CMYKTORGB = CmykToRgbPlain;
  StartColorConversion();
  // 23. The private Dingbats face and the font dialogs.
  InitInstalledFonts();
  CreateFontListCommand();
  CreateTextMenu();
  OpenStamps();
  // 25. Where the recent files and the stamps are inserted.
  SearchStampItems();
  SearchLastOpenedItems();
  if (basestampItem && StampsMenu) {
    const QList<QAction*> items = StampsMenu->actions();
    const qsizetype at = items.indexOf(basestampItem);
    QAction* separator = new QAction(StampsMenu);
    separator->setSeparator(true);
    StampsMenu->insertAction(at + 1 < items.size() ? items[at + 1] : nullptr, separator);
    basestampItem = separator;
  }
  // 26.
  for (const char* name : {"EditPaste1", "PasteinBackBtn", "PasteInPlaceBtn"})
    if (QAction* action = Act(QString::fromLatin1(name))) action->setEnabled(false);
  EditUndogobacktothesavedstate1->setEnabled(false);
  // 27.
  ScanUsingWIAChecked->setVisible(false);
  ScanMultipleAtOnceCheck->setVisible(false);

  // The images of the top-level menus and the tabs (MakeIconsVisible hides and restores them).
  const char* const menus[] = {"myedit7", "view1", "page3", "MenuItem1", "language1",
                               "help1",   "color1", "advanced1", "file1", "myselection1"};
  int image = 1;
  for (const char* name : menus) {
    if (QMenu* menu = menusbyname.value(QString::fromLatin1(name))) {
      // The number only: Qt's menu bar would show a picture instead of the caption.
      menu->menuAction()->setProperty("ImageIndex", image);
    }
    ++image;
  }
  for (int tab = 0; tab < PageControl2->count(); ++tab, ++image) {
    PageControl2->widget(tab)->setProperty("ImageIndex", image);
    if (!testAttribute(Qt::WA_DontShowOnScreen)) PageControl2->setTabIcon(tab, MenuImage(image));
  }
  PlaceMainWindow();
  SetStateToNotModified();
}

void TMainForm::CreateForms() {
  // The windows in the order the program makes them; those that parts of the main window made
  // already keep their place in it.
  createdforms = {this};
  DefaultZoomForm = new TDefaultZoomForm(this);
  StartupFolderForm = new TStartupFolderForm(this);
  createdforms << DefaultZoomForm << StartupFolderForm << SelectFontForm;
  GridWidthForm = new TGridWidthForm(this);
  createdforms << GridWidthForm;
  StartUpForm = new TStartUpForm(this);
  createdforms << OpenPDFForm << AddTextForm << EnterPassForm << StartUpForm << FontForm << MissingForm;
  // "Add pages..." is the first to reach its window, which reads the folder tree from the disk's
  // root: start-up neither makes it nor reads for it. Its panel sizes are the ones start-up read
  // (or its own, once moved).
  MakeOnFirstUse<TAddPagesForm>(AddPagesForm, [this](TAddPagesForm& window) {
    if (firstshow) ApplyAddPagesSizes(window);
    connect(window.Splitter1, &QSplitter::splitterMoved, this,
            [this] { panelsizes[4] = AddPagesForm->JamShellTree1->width(); });
    connect(window.Splitter2, &QSplitter::splitterMoved, this,
            [this] { panelsizes[5] = AddPagesForm->PrefListBox->height(); });
  });
  // The translation editor and the lists of embedded files and scripts: nothing reads them
  // before their commands.
  MakeOnFirstUse(TranslateForm);
  createdforms << FontListForm;
  PDFSubjectLineForm = new TPDFSubjectLineForm(this);
  // ErrorMessagesForm is made with its View option (CreateErrorMessagesWindow).
  BlackWhiteTresholdForm = new TBlackWhiteTresholdForm(this);
  SetJPEGQualForm = new TSetJPEGQualForm(this);
  createdforms << PDFSubjectLineForm << ErrorMessagesForm << BlackWhiteTresholdForm << SetJPEGQualForm;
  MakeOnFirstUse<TEmbeddedForm>(EmbeddedForm, [this](TEmbeddedForm& window) {
    window.access = {[this](TNamedStream& e) { return EmbeddedFileSize(e); },
                     [this](TNamedStream& e) { return EmbeddedFileData(e); }, [this] { SetStateToModified(); }};
  });
  MakeOnFirstUse(JavaScriptForm);
  CreateDialogWindows();
  CreateValueDialogs();
  CreateAnnotationWindow(*this);
}

void TMainForm::WindowMade(QWidget* window) {
  createdforms << window;
  if (windowstranslated && CurrentLanguage() != 0) TranslateComponents(window);
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  FormShow();
}

void TMainForm::FormShow() {
  if (firstshow) return;
  // 1. Set first: the splash timer lets events in, and a second show must do nothing.
  firstshow = true;
  const QStringList args = programarguments.isEmpty() ? QCoreApplication::arguments() : programarguments;
  // A batch run answers nothing from its start: messages go to standard error.
  if (IsBatchCommandLine(args)) SetBatchMode(true);
  // 2., 3.
  LinieEd->setValue(1);
  LoadOptions();
  // 4. "language" n (exactly so) chooses the language; a number outside the table leaves column
  // 0 in force when it is applied below.
  if (args.size() >= 3 && args[1] == QStringLiteral("language")) {
    bool ok = false;
    const int language = args[2].toInt(&ok);
    if (ok) languagesetto = language;
  }
  // 5.-8.
  setWindowTitle(windowTitle() + QStringLiteral(" 64 bit"));
  RestoreFormPlacement(GridWidthForm);
  themaincap = windowTitle();
  // 9.-11. The splash window while the texts are translated.
  StartUpForm->ProgressBar1->setVisible(languagesetto != 0);
  if (ShowSplash->isChecked() && !testAttribute(Qt::WA_DontShowOnScreen)) {
    StartUpForm->show();
    StartUpForm->repaint();
  }
  StartUpForm->Timer1->start();
  TranslateAllBuiltinTexts();
  SetCurrentLanguage(languagesetto);
  if (CurrentLanguage() != 0) TranslateComponents(qApp, StartUpForm->ProgressBar1);
  windowstranslated = true;
  // 12. No document yet: its commands wait for one.
  ShowDocumentCommands();
  // 14.
  AddTextForm->WinkelEd->setValue(0);
  AddTextForm->LineSpaceEd->setValue(0);
  // 15. A fixed start folder replaces the first favourite.
  StartupFolderForm->RestoreValues();
  if (StartupFolderForm->RadioButton2->isChecked()) foldertoselect = StartupFolderForm->DirectoryEdit1->text();
  // 17.
  StartUpForm->Timer1->stop();
  StartUpForm->hide();
  // 18.
  AddArialCheck->setVisible(false);
  if (QAction* export2 = Act(QStringLiteral("ExportWord2"))) export2->setVisible(false);
  // 19.
  themaincap = windowTitle();
  SetStateToNotModified();
  ListLastOpenedFiles();
  ListStamps();
  // 20. The command line: a batch verb runs and ends the program with its status (the close
  // handler does not run, so no options are written); otherwise a PDF file as the first argument
  // is opened. Names on the command line are the user's, relative to the folder the program was
  // started in.
  if (const std::optional<int> status = RunBatchVerb(args)) {
    // The loop starts after the first show; the exit waits for it.
    QMetaObject::invokeMethod(qApp, [code = *status] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
  } else if (StartViewer(*this, args)) {
  } else if (args.size() >= 2 && QFileInfo(args[1]).suffix().toUpper() == QStringLiteral("PDF")) {
    OpenStartupFile(*this, CommandLineFile(args[1]).toStdString());
  }
  // 21., 22. The character-set boxes matter for the Japanese interface only.
  AddTextForm->CharSetBox->setCurrentIndex(0);
  AddTextForm->FillModeCombo->setCurrentIndex(0);
  FontForm->CharSetBox->setCurrentIndex(0);
  if (CurrentLanguage() != 4) {
    for (QWidget* box : {static_cast<QWidget*>(AddTextForm->CharSetBox), static_cast<QWidget*>(FontForm->CharSetBox)}) {
      box->setVisible(false);
      for (QLabel* label : box->window()->findChildren<QLabel*>())
        if (label->buddy() == box) label->setVisible(false);
    }
  }
  // 23.-27.
  picturefilefilter = PictureFileFilter();
  AColTimer1->start();
  Shape1->SetBrushColor(FromColorValue(shape1colorsetto));
  Shape2->SetBrushColor(FromColorValue(shape2colorsetto));
  // Reading the folder's listing and its files' types is costly and the browser's tab is hidden
  // behind the page view's while page 1 of a first-page start shows: it waits for the whole file.
  if (!testAttribute(Qt::WA_DontShowOnScreen))
    AfterFirstPageStart(*this, [this, folder = foldertoselect] { SetShellFolder(folder); });
  ApplyPanelSizes();
  Timer3->start();
}

void TMainForm::Timer3Timer() {
  Timer3->stop();
  if (!Windows1->isChecked()) SetProgramStyle();
}

}  // namespace vellumor
