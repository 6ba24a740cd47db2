// The main window's creation and the shell commands around the open document: caption,
// progress in the status bar, the File menu.
#include <QAction>
#include <QRadioButton>
#include <QLineEdit>
#include <QFormLayout>
#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QMenuBar>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "app/TranslateComponents.h"
#include "app/ColorShape.h"
#include "core/Translation.h"
#include "app/Texts.h"
#include "core/TempFolder.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"
#include "render/ScrollBox.h"

namespace vellumor {

TMainForm* MainForm = nullptr;

namespace {
void ShowAllocFailure(const std::string& text) { ShowErrorMessage(QString::fromStdString(text)); }
}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  MainForm = this;
  setObjectName(QStringLiteral("MainForm"));
  resize(764, 522);
  CreateMenus();
  CreateCentre();
  CreateStatusBar();
  CreatePageViewControls();
  CreateErrorMessagesWindow();
  CreateOpenPDFForm();
  FormCreate();
}

TMainForm::~TMainForm() {
  if (MainForm == this) MainForm = nullptr;
  StopFreeType();
  StopColorConversion();
}

void TMainForm::FormCreate() {
  progpath = QCoreApplication::applicationDirPath();
  if (!progpath.endsWith(QLatin1Char('/'))) progpath += QLatin1Char('/');
  SetAllocFailureHandler(ShowAllocFailure);
  InitProgramTexts(progpath);
  StartFreeType();
  StartColorConversion();
  InitInstalledFonts();
  PlaceMissingCharactersCommand();
  CreateColorShapes();
  CreateTextMenu();
  LoadWordList();
  SetStateToNotModified();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!firstshowdone) {
    firstshowdone = true;
    FormShow();
  }
}

void TMainForm::FormShow() {
  TranslateAllBuiltinTexts();
  SetCurrentLanguage(languagesetto);
  if (CurrentLanguage() != 0) TranslateComponents(qApp);
}

void TMainForm::CreateMenus() {
  FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
  FileOpen = FileMenu->addAction(QStringLiteral("&Open..."));
  FileOpen->setObjectName(QStringLiteral("FileOpen"));
  FileOpen->setShortcut(QKeySequence::Open);
  connect(FileOpen, &QAction::triggered, this, [this] { FileOpenExecute(); });
  FileMenu->addSeparator();
  FileExit = FileMenu->addAction(QStringLiteral("E&xit"));
  FileExit->setObjectName(QStringLiteral("FileExit"));
  connect(FileExit, &QAction::triggered, this, [this] { FileExitExecute(); });

  EditMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
  EditMenu->setObjectName(QStringLiteral("EditMenu"));
  EditMenu->addAction(EditUndogobacktothesavedstate1);

  LanguageMenu = menuBar()->addMenu(QStringLiteral("&Language"));
  LanguageTranslation1 = LanguageMenu->addAction(QStringLiteral("Translation..."));
  LanguageTranslation1->setObjectName(QStringLiteral("LanguageTranslation1"));
  connect(LanguageTranslation1, &QAction::triggered, this, [this] { LanguageTranslation1Click(); });
  TranslateForm = new TTranslateForm(this);

  CreateFontListCommand();
  CreateLayerCommand();

  OptionsMenu = menuBar()->addMenu(QStringLiteral("&Options"));
  auto addToggle = [this](const char* name, const char* caption, bool checked) {
    QAction* action = OptionsMenu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
  };
  EmbFontCheck = addToggle("EmbFontCheck", "Embedded fonts (slower)", true);
  EmbedallnewfontsCheck = addToggle("EmbedallnewfontsCheck", "Embed all new fonts", false);
  ShowSpellErrorsCheck = addToggle("ShowSpellErrorsCheck", "Show spell errors", false);
  ShowSpellErrorsCheck->setVisible(false);
  CreateSplitCommands();
}

namespace {

// The "Information" tab: the document information fields the opening fills and the writer writes.
QWidget* CreateInformationTab(TMainForm& form, QWidget* parent) {
  auto* tab = new QWidget(parent);
  tab->setObjectName(QStringLiteral("TabSheet6"));
  auto* grid = new QGridLayout(tab);
  auto addRow = [&](int row, const char* label, QWidget* first, QWidget* second = nullptr) {
    grid->addWidget(new QLabel(QString::fromLatin1(label), tab), row, 0);
    grid->addWidget(first, row, 1);
    if (second) grid->addWidget(second, row, 2);
  };
  QLineEdit** edits[] = {&form.Edit1, &form.Edit2, &form.Edit3, &form.Edit4, &form.Edit5, &form.Edit6};
  const char* labels[] = {"Producer (Acrobat...):", "Creator (Word...):", "Author:", "Title:", "Subject:", "Keywords"};
  for (int i = 0; i < 6; ++i) {
    QLineEdit* edit = new QLineEdit(tab);
    edit->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
    QObject::connect(edit, &QLineEdit::textChanged, &form, [&form] { form.SetStateToModified(); });
    *edits[i] = edit;
    addRow(i, labels[i], edit);
  }
  auto makeDate = [&](const QString& name) {
    auto* picker = new QDateEdit(QDate::currentDate(), tab);
    picker->setObjectName(name);
    picker->setMinimumDate(QDate(100, 1, 1));
    picker->setCalendarPopup(true);
    QObject::connect(picker, &QDateEdit::dateChanged, &form, [&form] { form.SetStateToModified(); });
    return picker;
  };
  auto makeTime = [&](const QString& name) {
    auto* picker = new QTimeEdit(QTime::currentTime(), tab);
    picker->setObjectName(name);
    picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    QObject::connect(picker, &QTimeEdit::timeChanged, &form, [&form] { form.SetStateToModified(); });
    return picker;
  };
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
  grid->setRowStretch(8, 1);
  return tab;
}

}  // namespace

void TMainForm::CreateCentre() {
  PageControl2 = new QTabWidget(this);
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

  ScrollBox1 = new TScrollBox(PageControl2);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  PaintBox1 = new TPaintBox(this, ScrollBox1->viewport());
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PageControl2->addTab(ScrollBox1, QStringLiteral("Edit"));

  auto* pagesTab = new QWidget(PageControl2);
  pagesTab->setObjectName(QStringLiteral("TabSheet1"));
  auto* pagesLayout = new QVBoxLayout(pagesTab);
  ListView1 = new QListWidget(pagesTab);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  pagesLayout->addWidget(ListView1);
  PageControl2->addTab(pagesTab, QStringLiteral("Pages"));

  auto* bookmarksTab = new QWidget(PageControl2);
  bookmarksTab->setObjectName(QStringLiteral("TabSheet3"));
  auto* bookmarksLayout = new QVBoxLayout(bookmarksTab);
  TreeView1 = new QTreeWidget(bookmarksTab);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  bookmarksLayout->addWidget(TreeView1);
  PageControl2->addTab(bookmarksTab, QStringLiteral("Bookmarks"));

  PageControl2->addTab(CreateInformationTab(*this, PageControl2), QStringLiteral("Information"));

  PageControl2->addTab(CreateSecurityTab(PageControl2), QStringLiteral("Security"));
  auto* saveTab = new QWidget(PageControl2);
  saveTab->setObjectName(QStringLiteral("TabSheet4"));
  PageControl2->addTab(saveTab, QStringLiteral("Save PDF file"));
  PageControl2->setCurrentIndex(1);
  setCentralWidget(PageControl2);
}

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
  form->addRow(QStringLiteral("Owner password:"), OPassED);
  form->addRow(QStringLiteral("User password:"), UPassEd);
  layout->addWidget(NoEncryptCheck);
  layout->addWidget(EncryptCheck);
  layout->addLayout(form);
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
  EnterPassForm = new TEnterPassForm(this);
  return tab;
}

QCheckBox* TMainForm::PermissionBox(int index) const {
  QCheckBox* const boxes[] = {CheckBox2, CheckBox3, CheckBox4, CheckBox5,
                              CheckBox6, CheckBox7, CheckBox8, CheckBox9};
  return index >= 0 && index < 8 ? boxes[index] : nullptr;
}

void TMainForm::CreateStatusBar() {
  StatusPanel0 = new QLabel(this);
  StatusPanel1 = new QLabel(this);
  StatusPanel2 = new QLabel(this);
  StatusPanel0->setMinimumWidth(350);
  StatusPanel1->setMinimumWidth(200);
  StatusPanel2->setMinimumWidth(192);
  statusBar()->addWidget(StatusPanel0);
  statusBar()->addWidget(StatusPanel1);
  statusBar()->addWidget(StatusPanel2);
}

void TMainForm::SetProStatus(int32_t pro) {
  pro_status = std::clamp(pro, 0, 100);
  if (OpenPDFForm) OpenPDFForm->ProgressBar1->setValue(pro_status);
  StatusPanel2->setText(pro_status > 0 ? QStringLiteral("%1 %").arg(pro_status) : QString());
}

void TMainForm::SetStateToModified() {
  modifieddocument = true;
  SetStateToNotModified();
  modifieddocument = true;
  setWindowTitle(windowTitle() + QStringLiteral("*"));
}

void TMainForm::SetStateToNotModified() {
  modifieddocument = false;
  if (afilename.empty())
    setWindowTitle(themaincap);
  else
    setWindowTitle(themaincap + QStringLiteral(" - [") + QString::fromStdString(afilename.filename().string()) +
                   QStringLiteral("]"));
}

QString TMainForm::RemoveUnd(const QString& caption) {
  QString s = caption;
  s.remove(QLatin1Char('&'));
  return s;
}

void TMainForm::FileOpenExecute() {
  QFileDialog dialog(this, QStringLiteral("Open"));
  dialog.setObjectName(QStringLiteral("OpenDialog1"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters({QStringLiteral("PDF files (*.pdf)"), Text(68) + QStringLiteral(" (*)")});
  if (ShowModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  openthePDFnow(dialog.selectedFiles().first().toStdString());
}

void TMainForm::FileExitExecute() { close(); }

void TMainForm::LanguageTranslation1Click() {
  TranslateForm->FillStringGrid();
  ShowModal(TranslateForm);
  // Windows already translated take new texts only at the next start.
  ShowMessage(Text(72), Text(73), QMessageBox::Information);
}

void TMainForm::CreateColorShapes() {
  QToolBar* bar = findChild<QToolBar*>();
  if (!bar) {
    bar = addToolBar(QStringLiteral("Colors"));
    bar->setObjectName(QStringLiteral("ColorToolBar"));
  }
  Shape1 = new TColorShape(bar);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setToolTip(QStringLiteral("Text color"));
  Shape2 = new TColorShape(bar);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  Shape2->setToolTip(QStringLiteral("Stroke color"));
  bar->addWidget(Shape1);
  bar->addWidget(Shape2);
}

void TMainForm::PlaceMissingCharactersCommand() {
  QMenu* advanced = menuBar()->findChild<QMenu*>(QStringLiteral("AdvancedMenu"));
  if (!advanced || !MenuItem2) return;
  const QList<QAction*> items = advanced->actions();
  const qsizetype at = items.indexOf(FontListAction);
  advanced->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, MenuItem2);
}

}  // namespace vellumor
