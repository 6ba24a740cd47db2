// The file browser of the "Open PDF file" tab: a folder tree beside a list of the PDF files in
// the chosen folder. A double click (or Enter) on a file opens it as the document; on a folder
// it shows that folder.
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QFile>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardPaths>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

// Enter in the file list reaches JamShellList1KeyPress; Alt+Enter passes on.
class TShellListKeys : public QObject {
 public:
  explicit TShellListKeys(TMainForm& form) : QObject(&form), form_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & Qt::AltModifier))
      return false;
    int code = 13;
    form_.JamShellList1KeyPress(code);
    return code == 0;
  }

 private:
  TMainForm& form_;
};

}  // namespace

bool IsZipArchiveFolder(const QString& folder) {
  const QFileInfo info(folder);
  return info.suffix().toUpper() == QStringLiteral("ZIP") && info.isFile();
}

void TMainForm::CreateFileBrowser(QWidget* tab, QBoxLayout* layout) {
  auto* splitter = new QSplitter(Qt::Horizontal, tab);

  shelltreemodel = new QFileSystemModel(this);
  shelltreemodel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  shelltreemodel->setRootPath(QDir::rootPath());
  JamShellTree1 = new QTreeView(splitter);
  JamShellTree1->setObjectName(QStringLiteral("JamShellTree1"));
  JamShellTree1->setModel(shelltreemodel);
  JamShellTree1->setHeaderHidden(true);
  for (int column = 1; column < shelltreemodel->columnCount(); ++column) JamShellTree1->hideColumn(column);

  shelllistmodel = new QFileSystemModel(this);
  // Folders stay listed whatever the filter, so the list can be walked into.
  shelllistmodel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  shelllistmodel->setNameFilters(PdfBrowserFilter());
  shelllistmodel->setNameFilterDisables(false);
  shelllistmodel->setReadOnly(false);
  JamShellList1 = new TShellList(splitter);
  JamShellList1->setObjectName(QStringLiteral("JamShellList1"));
  JamShellList1->setModel(shelllistmodel);
  JamShellList1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  JamShellList1->installEventFilter(new TShellListKeys(*this));
  splitter->addWidget(JamShellTree1);
  splitter->addWidget(JamShellList1);
  splitter->setStretchFactor(1, 2);
  layout->addWidget(splitter, 1);

  connect(JamShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) {
              const QString folder = shelltreemodel->filePath(current);
              JamShellList1->setRootIndex(shelllistmodel->setRootPath(folder));
            }
          });
  connect(JamShellList1, &QAbstractItemView::doubleClicked, this, [this] { JamShellList1DblClick(); });

  auto addCheck = [&](QCheckBox*& box, const char* name, const char* caption, bool checked) {
    box = new QCheckBox(QString::fromLatin1(caption), tab);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    layout->addWidget(box);
  };
  addCheck(ReadPicsCheck, "ReadPicsCheck", "Read in pictures", true);
  addCheck(readformfieldscheck, "readformfieldscheck", "Read in form fields and annotations", true);

  SetShellFolder(QDir::homePath());
}

void TMainForm::SetShellFolder(const QString& folder) {
  const QModelIndex index = shelltreemodel->index(folder);
  if (index.isValid()) {
    JamShellTree1->setCurrentIndex(index);
    JamShellTree1->scrollTo(index);
  }
  // The list follows the tree; set it as well, for a folder the tree has not loaded yet.
  JamShellList1->setRootIndex(shelllistmodel->setRootPath(folder));
}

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
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  AddToPrefFolders(folder);
  lastfilename = shelllistmodel->filePath(item).toStdString();
  openthePDFnow(lastfilename);
}

namespace {
QString PrefFoldersFile() { return SettingsFolder() + QStringLiteral("/velfolders.dat"); }
}  // namespace

void TMainForm::AddToPrefFolders(const QString& folder) {
  // The list is read at start-up; until then the file's entries are taken in before the first
  // change, so that writing keeps them.
  if (preffolders.isEmpty()) {
    QFile file(PrefFoldersFile());
    if (file.open(QIODevice::ReadOnly)) {
      const QString text = QString::fromUtf8(file.readAll());
      for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (!line.isEmpty()) preffolders.append(line);
      }
    }
  }
  const qsizetype old = preffolders.lastIndexOf(folder);
  if (old >= 0) preffolders.removeAt(old);
  preffolders.prepend(folder);
  SavePrefFolders();
}

void TMainForm::SavePrefFolders() {
  // One folder per line, CR LF; file names are kept in UTF-8 as the file system has them.
  if (!QDir().mkpath(SettingsFolder())) return;
  QSaveFile file(PrefFoldersFile());
  if (!file.open(QIODevice::WriteOnly)) return;
  for (const QString& folder : preffolders) file.write(folder.toUtf8() + "\r\n");
  file.commit();
}

void TMainForm::JamShellList1KeyPress(int& key) {
  if (key == 13 && !JamShellList1->IsEditing()) {
    JamShellList1DblClick();
    key = 0;
  }
}

}  // namespace vellumor
