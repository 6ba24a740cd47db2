/*
 * Builds three windows of the shell and wires their events. The splash and about windows share one
 * painted picture. The add-pages dialog joins a folder tree, a list of PDF files and a list of
 * favourite folders; a choice in any of them leads to the list showing that folder, with
 * SelectFolder moving the tree along. Accepting that dialog adds nothing by itself: it only closes
 * and leaves the selection in the list for the caller to read. For a parent marked
 * WA_DontShowOnScreen, the splash and add-pages constructors skip work that only matters on a
 * screen.
 */
#include "app/ShellForms.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/FormStorage.h"

namespace vellumor {

namespace {

// The splash picture: the program's name on a quiet gradient.
QPixmap SplashPicture() {
  // The size is repeated as plain numbers in the gradient and in the splash window's geometry, so
  // a change here has to be made there too.
  QPixmap picture(420, 240);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 0, 240);
  gradient.setColorAt(0, QColor(0x1f, 0x3a, 0x5f));
  gradient.setColorAt(1, QColor(0x4a, 0x78, 0xa8));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPointSize(26);
  font.setBold(true);
  painter.setFont(font);
  // The shifted rectangles set the two lines apart: cutting 40 from the bottom centres the name
  // near y = 100, while cutting 60 from the top centres the version near y = 150.
  painter.drawText(picture.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter, QStringLiteral("Vellumor"));
  font.setPointSize(11);
  font.setBold(false);
  painter.setFont(font);
  painter.drawText(picture.rect().adjusted(0, 60, 0, 0), Qt::AlignCenter, QStringLiteral("Quorvel Vellumor 5.0"));
  return picture;
}

}  // namespace

TStartUpForm::TStartUpForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("StartUpForm"));
  // The splash never takes the focus: hidden again, it would keep it from the main window.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  // A batch run's window (never put on a screen) shows no splash: its picture is not drawn.
  if (!parent || !parent->testAttribute(Qt::WA_DontShowOnScreen)) Image1->setPixmap(SplashPicture());
  Image1->setScaledContents(true);
  Image1->setGeometry(0, 0, 420, 240);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  // Ends at x = 410 and y = 228, which leaves 10 pixels to the right edge and 12 to the bottom of
  // the picture.
  ProgressBar1->setGeometry(250, 214, 160, 14);
  setFixedSize(420, 240);
  // Needs the fixed size set just before, since rect() supplies half the window. On an available
  // area of 1920 by 1040 at the origin, the centre (959, 519) less (209, 119) puts the window at
  // (750, 400). With no screen it stays where it is.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  // Only the interval is set; the timer does not run until it is started.
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

// Handlers of the waiting events run inside this call, so code reached from them can execute
// before the timer handler returns.
void TStartUpForm::Timer1Timer() { QApplication::processEvents(); }

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("Info"));
  auto* layout = new QVBoxLayout(this);
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* inner = new QGridLayout(frame);
  ProgramIcon = new QLabel(frame);
  // The picture's ratio is 1.75, and 55 times 1.75 is 96.25, so it fills the 96 by 55 box without
  // distortion.
  ProgramIcon->setPixmap(SplashPicture().scaled(96, 55, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  ProductName = new QLabel(QStringLiteral("Quorvel Vellumor"), frame);
  Version = new QLabel(QStringLiteral("Version 5.0 64 bit"), frame);
  Copyright = new QLabel(QStringLiteral("Quorvel"), frame);
  Comments = new QLabel(QStringLiteral("View and edit PDF files."), frame);
  inner->addWidget(ProgramIcon, 0, 0, 4, 1);
  inner->addWidget(ProductName, 0, 1);
  inner->addWidget(Version, 1, 1);
  inner->addWidget(Copyright, 2, 1);
  inner->addWidget(Comments, 3, 1);
  layout->addWidget(frame);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(OKButton);
  layout->addLayout(row);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TAddPagesForm::TAddPagesForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AddPagesForm"));
  setWindowTitle(QStringLiteral("Add pages..."));
  auto* layout = new QVBoxLayout(this);
  Splitter2 = new QSplitter(Qt::Vertical, this);
  PrefListBox = new QListWidget(Splitter2);
  PrefListBox->setObjectName(QStringLiteral("PrefListBox"));
  PrefListBox->setToolTip(QStringLiteral("Favorite folders:"));
  Splitter1 = new QSplitter(Qt::Horizontal, Splitter2);
  treemodel = new QFileSystemModel(this);
  // The tree lists folders and drives only; files appear in the list beside it.
  treemodel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // The root is read in the background for the eye; a batch run's window (never put on a
  // screen) shows no dialog.
  if (!parent || !parent->testAttribute(Qt::WA_DontShowOnScreen)) treemodel->setRootPath(QDir::rootPath());
  JamShellTree1 = new QTreeView(Splitter1);
  JamShellTree1->setObjectName(QStringLiteral("JamShellTree1"));
  JamShellTree1->setModel(treemodel);
  JamShellTree1->setHeaderHidden(true);
  // Column 0 holds the name; size, type and date are hidden to leave a plain folder tree.
  for (int column = 1; column < treemodel->columnCount(); ++column) JamShellTree1->hideColumn(column);
  listmodel = new QFileSystemModel(this);
  listmodel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  listmodel->setNameFilters({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")});
  // Files that do not match are hidden instead of greyed out. AllDirs exempts folders from the
  // name filters, so they stay in the list and can be opened from there.
  listmodel->setNameFilterDisables(false);
  JamShellList1 = new QListView(Splitter1);
  JamShellList1->setObjectName(QStringLiteral("JamShellList1"));
  JamShellList1->setModel(listmodel);
  JamShellList1->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several files are added in one go, as the list orders them.
  JamShellList1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(Splitter2, 1);
  OkBtn = new QPushButton(QStringLiteral("Add pages..."), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(OkBtn);
  row->addWidget(CancelBtn);
  layout->addLayout(row);
  // Connected after setModel, because setModel gives the view a new selection model and a
  // connection to the earlier one would not fire. Moving through the tree by keyboard also changes
  // the current item, so the list follows that as well.
  connect(JamShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // setRootPath makes the model load and watch the folder and returns its index, which
            // the view needs to show that folder's contents instead of the top level.
            if (current.isValid()) JamShellList1->setRootIndex(listmodel->setRootPath(treemodel->filePath(current)));
          });
  connect(JamShellList1, &QAbstractItemView::doubleClicked, this, [this] { JamShellList1DblClick(); });
  connect(PrefListBox, &QListWidget::itemDoubleClicked, this, [this] { PrefListBoxDblClick(); });
  resize(640, 420);
}

// Making the folder current in the tree already updates the list through currentChanged. The last
// line sets the list directly as well, which covers a folder the tree has no index for and one
// that is already current, where no signal comes.
void TAddPagesForm::SelectFolder(const QString& folder) {
  const QModelIndex index = treemodel->index(folder);
  if (index.isValid()) {
    JamShellTree1->setCurrentIndex(index);
    JamShellTree1->scrollTo(index);
  }
  JamShellList1->setRootIndex(listmodel->setRootPath(folder));
}

void TAddPagesForm::JamShellList1DblClick() {
  const QModelIndex item = JamShellList1->currentIndex();
  if (!item.isValid()) return;
  if (listmodel->isDir(item)) {
    SelectFolder(listmodel->filePath(item));
    return;
  }
  // A file was double-clicked: the dialog ends as if OK had been pressed.
  accept();
}

void TAddPagesForm::PrefListBoxDblClick() {
  const int row = PrefListBox->currentRow();
  if (row < 0 || row >= PrefListBox->count()) return;
  // The row's text is used as the path itself, so each row has to hold a plain folder path.
  SelectFolder(PrefListBox->item(row)->text());
}

}  // namespace vellumor
