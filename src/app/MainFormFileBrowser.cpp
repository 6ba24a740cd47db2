// The file browser of the "Open PDF file" tab: a folder tree beside a list of the PDF files in
// the chosen folder. A double click (or Enter) on a file opens it as the document; on a folder
// it shows that folder.
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>
#include <QFile>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardPaths>

#include "app/FileBrowser.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

// Enter in the file list reaches JamShellList1KeyPress; Alt+Enter passes on.
class TShellListKeys : public QObject {
 public:
  // The form owns the filter as its parent, so the caller need not keep or delete it.
  explicit TShellListKeys(TMainForm& form) : QObject(&form), form_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & Qt::AltModifier))
      return false;
    // The handler sets the code to 0 when it has used the key, and the event then ends here. While
    // a name is being edited the code stays 13 and Enter goes on to the list.
    int code = 13;
    form_.JamShellList1KeyPress(code);
    return code == 0;
  }

 private:
  TMainForm& form_;
};

}  // namespace

// Both tests are needed: an ordinary folder may be named "old.zip", and that is not an archive.
bool IsZipArchiveFolder(const QString& folder) {
  const QFileInfo info(folder);
  return info.suffix().toUpper() == QStringLiteral("ZIP") && info.isFile();
}

// Builds the tab's browser and connects its parts: a folder chosen in either tree becomes the
// list's root, and a double click in the list goes through JamShellList1DblClick. It creates
// PrefListBox, to which CreateDialogWindows later attaches its key filter, so this has to run
// first.
void TMainForm::CreateFileBrowser(QWidget* tab, QBoxLayout* layout) {
  // The preferred folders above the browser; a right click offers the list's commands.
  auto* vertical = new QSplitter(Qt::Vertical, tab);
  vertical->setObjectName(QStringLiteral("OpenTabSplitter"));
  Panel2 = new QWidget(vertical);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  auto* prefLayout = new QVBoxLayout(Panel2);
  prefLayout->setContentsMargins(0, 0, 0, 0);
  PrefListBox = new QListWidget(Panel2);
  PrefListBox->setObjectName(QStringLiteral("PrefListBox"));
  PrefListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  prefLayout->addWidget(PrefListBox);
  FoldersMenu = new QMenu(this);
  FoldersMenu->setObjectName(QStringLiteral("FoldersMenu"));
  DeleteFavoriteEntry = FoldersMenu->addAction(QStringLiteral("Delete entry"));
  DeleteFavoriteEntry->setObjectName(QStringLiteral("DeleteFavoriteEntry"));
  ClearFavoriteList = FoldersMenu->addAction(QStringLiteral("Clear list"));
  ClearFavoriteList->setObjectName(QStringLiteral("ClearFavoriteList"));
  RemoveInvalidEntries = FoldersMenu->addAction(QStringLiteral("Remove invalid entries"));
  RemoveInvalidEntries->setObjectName(QStringLiteral("RemoveInvalidEntries"));
  FoldersMenu->addSeparator();
  if (QAction* startFolder = Act(QStringLiteral("StartUpFolderAction"))) FoldersMenu->addAction(startFolder);
  connect(DeleteFavoriteEntry, &QAction::triggered, this, [this] { DeleteFavoriteEntryClick(); });
  connect(ClearFavoriteList, &QAction::triggered, this, [this] { ClearFavoriteListClick(); });
  connect(RemoveInvalidEntries, &QAction::triggered, this, [this] { RemoveInvalidEntriesClick(); });
  connect(PrefListBox, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A scroll area reports the position relative to its viewport, so the viewport does the
    // conversion to screen coordinates.
    FoldersMenu->popup(PrefListBox->viewport()->mapToGlobal(at));
  });
  connect(PrefListBox, &QListWidget::itemDoubleClicked, this, [this] { PrefListBoxDblClick(); });

  auto* splitter = new QSplitter(Qt::Horizontal, vertical);

  shelltreemodel = new QFileSystemModel(this);
  shelltreemodel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  // Setting the root starts reading the disk in the background, for the eye only.
  if (!testAttribute(Qt::WA_DontShowOnScreen)) shelltreemodel->setRootPath(QDir::rootPath());
  // Mounted network shares, when shown, stand as a root of their own above the folder tree.
  auto* trees = new QWidget(splitter);
  auto* treesLayout = new QVBoxLayout(trees);
  treesLayout->setContentsMargins(0, 0, 0, 0);
  treesLayout->setSpacing(0);
  NetworkTree = new QTreeView(trees);
  NetworkTree->setObjectName(QStringLiteral("NetworkTree"));
  NetworkTree->setModel(shelltreemodel);
  NetworkTree->setHeaderHidden(true);
  NetworkTree->hide();
  // Leaves just the name column. The columns exist once the model is set, so this has to follow
  // setModel.
  for (int column = 1; column < shelltreemodel->columnCount(); ++column) NetworkTree->hideColumn(column);
  JamShellTree1 = new QTreeView(trees);
  treesLayout->addWidget(NetworkTree, 1);
  treesLayout->addWidget(JamShellTree1, 3);
  JamShellTree1->setObjectName(QStringLiteral("JamShellTree1"));
  JamShellTree1->setModel(shelltreemodel);
  JamShellTree1->setHeaderHidden(true);
  for (int column = 1; column < shelltreemodel->columnCount(); ++column) JamShellTree1->hideColumn(column);

  shelllistmodel = new QFileSystemModel(this);
  // Folders stay listed whatever the filter, so the list can be walked into.
  shelllistmodel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  shelllistmodel->setNameFilters(PdfBrowserFilter());
  // Files that do not match the filter are hidden rather than shown greyed out.
  shelllistmodel->setNameFilterDisables(false);
  // Lets a name edited in the list rename the file on disk. A double click is not among the edit
  // triggers below, as it opens the item.
  shelllistmodel->setReadOnly(false);
  JamShellList1 = new TShellList(splitter);
  JamShellList1->setObjectName(QStringLiteral("JamShellList1"));
  JamShellList1->setModel(shelllistmodel);
  JamShellList1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  JamShellList1->installEventFilter(new TShellListKeys(*this));
  splitter->addWidget(trees);
  splitter->addWidget(JamShellList1);
  splitter->setStretchFactor(1, 2);
  layout->addWidget(vertical, 1);
  connect(vertical, &QSplitter::splitterMoved, this, [this] { panelsizes[1] = Panel2->height(); });
  connect(splitter, &QSplitter::splitterMoved, this, [this] { panelsizes[0] = JamShellTree1->width(); });

  // Connect after setModel, which gives the view a new selection model; a connection to the
  // earlier one would no longer report changes.
  connect(JamShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) {
              const QString folder = shelltreemodel->filePath(current);
              // An index belongs to one model, so the folder passes from the tree's model to the
              // list's as a path. setRootPath returns the matching index in the list's model.
              JamShellList1->setRootIndex(shelllistmodel->setRootPath(folder));
            }
          });
  connect(NetworkTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid())
              JamShellList1->setRootIndex(shelllistmodel->setRootPath(shelltreemodel->filePath(current)));
          });
  connect(JamShellList1, &QAbstractItemView::doubleClicked, this, [this] { JamShellList1DblClick(); });

  // Takes the member pointer by reference, so the new box is stored in the window's field, where
  // ReadPicturesOption and ReadFormFieldsOption look for it.
  auto addCheck = [&](QCheckBox*& box, const char* name, const char* caption, bool checked) {
    box = new QCheckBox(QString::fromLatin1(caption), tab);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    layout->addWidget(box);
  };
  addCheck(ReadPicsCheck, "ReadPicsCheck", "Read in pictures", true);
  addCheck(readformfieldscheck, "readformfieldscheck", "Read in form fields and annotations", true);
  // The folder shown comes with the first show (foldertoselect): reading another one before it
  // would be work nobody sees.
}

void TMainForm::SetShellFolder(const QString& folder) {
  // Making a different folder current fires the handler connected in CreateFileBrowser, which
  // already moves the list. A path the model does not know leaves the tree where it was.
  const QModelIndex index = shelltreemodel->index(folder);
  if (index.isValid()) {
    JamShellTree1->setCurrentIndex(index);
    JamShellTree1->scrollTo(index);
  }
  // The list follows the tree; set it as well, for a folder the tree has not loaded yet.
  JamShellList1->setRootIndex(shelllistmodel->setRootPath(folder));
}

// Opens the current item, for a double click as well as for Enter. A folder is shown in the
// browser; a file is opened after its folder has been added to the preferred ones, so the folder
// is recorded whether or not opening succeeds.
void TMainForm::JamShellList1DblClick() {
  const QModelIndex item = JamShellList1->currentIndex();
  if (!item.isValid()) return;
  if (shelllistmodel->isDir(item)) {
    SetShellFolder(shelllistmodel->filePath(item));
    return;
  }
  QString folder = shelltreemodel->filePath(JamShellTree1->currentIndex());
  if (IsZipArchiveFolder(folder)) {
    ShowErrorMessage(Text(182));
    return;
  }
  // With nothing current in the tree the path is empty, and the desktop folder is recorded
  // instead.
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // "/home/docs" becomes "/home/docs/", while the root "/" stays as it is.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  AddToPrefFolders(folder);
  lastfilename = shelllistmodel->filePath(item).toStdString();
  openthePDFnow(lastfilename);
}

// Where the desktop's gvfs service mounts network shares: a runtime folder of "/run/user/1000"
// gives "/run/user/1000/gvfs". Without the variable the result is empty, since "/gvfs" alone would
// point at the disk's root. Whether the folder exists is for the caller to test.
static QString NetworkSharesFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/gvfs");
}

// Shows the network tree when its box is checked and the shares folder exists at this moment. The
// folder is not watched, so a change in either needs another call.
void TMainForm::OpenTabShowHide() {
  const QString shares = NetworkSharesFolder();
  const bool show = ShowNetWorkCheck && ShowNetWorkCheck->isChecked() && !shares.isEmpty() && QFileInfo(shares).isDir();
  if (show) NetworkTree->setRootIndex(shelltreemodel->index(shares));
  NetworkTree->setVisible(show);
}

// The key is passed both ways: 0 on return tells TShellListKeys that it was used. During a rename
// Enter is left alone, so that it finishes the edit instead of opening the file.
void TMainForm::JamShellList1KeyPress(int& key) {
  if (key == 13 && !JamShellList1->IsEditing()) {
    JamShellList1DblClick();
    key = 0;
  }
}

}  // namespace vellumor
