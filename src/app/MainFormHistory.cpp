// The user's history: recently opened files (File > Reopen, "velfiles.dat"), the preferred
// folders of the file browser ("velfolders.dat") and the backup copies a save leaves in
// "__history". Every change of a list is written at once, to a new file renamed over the old.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSaveFile>

#include "app/HistoryLists.h"
#include "app/MainForm.h"
#include "app/SettingsDialogs.h"
#include "app/ShellForms.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

// WriteList and ReadHistoryLists join the folder and this name without adding a separator, so the
// folder string must already end with one.
constexpr auto kFoldersFile = "velfolders.dat";
constexpr auto kFilesFile = "velfiles.dat";

// QString to UTF-8 lines, the form in which FormatListFile and MoveToFront take a list; FromLines
// is the way back.
std::vector<std::string> ToLines(const QStringList& list) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(list.size()));
  for (const QString& entry : list) lines.push_back(entry.toStdString());
  return lines;
}

QStringList FromLines(const std::vector<std::string>& lines) {
  QStringList list;
  for (const std::string& line : lines) list.append(QString::fromStdString(line));
  return list;
}

// Writes a list into the settings folder; a file that cannot be written leaves the old one.
void WriteList(const QString& folder, const char* name, const QStringList& entries) {
  // Until commit() the bytes stand in a temporary file beside the target. The early returns below
  // skip commit(), and the destructor then discards that file.
  QSaveFile file(folder + QString::fromLatin1(name));
  if (!file.open(QIODevice::WriteOnly)) return;
  const std::string bytes = FormatListFile(ToLines(entries));
  // A short write, as on a full disk, must not replace the good list by a truncated one.
  if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    file.cancelWriting();
    return;
  }
  file.commit();
}

// The item has no owner yet: the caller has to insert it into a list widget, which then deletes
// it.
QListWidgetItem* FolderItem(const QString& folder) {
  auto* item = new QListWidgetItem(folder);
  item->setIcon(QIcon::fromTheme(QStringLiteral("folder")));
  return item;
}

// Every action of a menu and its submenus, in menu order.
void CollectActions(QWidget* container, QList<QAction*>& out, int depth = 0) {
  // Bounds the recursion: depths 0 to 8 are read, deeper submenus are left out.
  if (depth > 8) return;
  for (QAction* action : container->actions()) {
    // A submenu's own action is listed too, ahead of its items.
    out.append(action);
    if (QMenu* sub = action->menu()) CollectActions(sub, out, depth + 1);
  }
}

}  // namespace

// The list widget itself is the store of the preferred folders; the top row comes first in the
// result and in the file.
QStringList TMainForm::PrefFolders() const {
  QStringList folders;
  for (int i = 0; i < PrefListBox->count(); ++i) folders.append(PrefListBox->item(i)->text());
  return folders;
}

// Moves or adds a folder to the top: with A, B, C in the list, adding C gives C, A, B.
void TMainForm::AddToPrefFolders(const QString& folder) {
  // The last equal entry goes; case matters.
  for (int i = PrefListBox->count() - 1; i >= 0; --i) {
    if (PrefListBox->item(i)->text() == folder) {
      // takeItem hands the item back to the caller, so it has to be deleted here.
      delete PrefListBox->takeItem(i);
      break;
    }
  }
  PrefListBox->insertItem(0, FolderItem(folder));
  SavePrefFolders();
}

void TMainForm::SavePrefFolders() { WriteList(GetProgramDir(true), kFoldersFile, PrefFolders()); }

void TMainForm::DeleteFavoriteEntryClick() {
  const int row = PrefListBox->currentRow();
  // A row can be current without being selected, and the row is -1 when none is current; both
  // cases delete nothing.
  if (row < 0 || !PrefListBox->item(row)->isSelected()) return;
  delete PrefListBox->takeItem(row);
  SavePrefFolders();
}

// Empties the whole list, not just the selected entry, but only while an entry is selected.
void TMainForm::ClearFavoriteListClick() {
  if (PrefListBox->selectedItems().isEmpty()) return;
  PrefListBox->clear();
  SavePrefFolders();
}

void TMainForm::RemoveInvalidEntriesClick() {
  // Runs from the bottom up because taking a row out moves the rows below it.
  for (int i = PrefListBox->count() - 1; i >= 0; --i)
    if (!QFileInfo(PrefListBox->item(i)->text()).isDir()) delete PrefListBox->takeItem(i);
  SavePrefFolders();
}

void TMainForm::StartUpFolderActionExecute() { ShowModal(StartupFolderForm); }

void TMainForm::ReadHistoryLists() {
  if (!NoConfig()) {
    const QString folder = GetProgramDir(false);
    // Keeps the widget from repainting after each added folder.
    PrefListBox->setUpdatesEnabled(false);
    for (const QString& line : FromLines(ReadListFile((folder + QString::fromLatin1(kFoldersFile)).toStdString())))
      PrefListBox->addItem(FolderItem(line));
    PrefListBox->setUpdatesEnabled(true);
    // The newest file stands first, so the cut below drops the oldest entries.
    lastopen = FromLines(ReadListFile((folder + QString::fromLatin1(kFilesFile)).toStdString()));
    while (lastopen.size() > static_cast<qsizetype>(kMaxRecentFiles)) lastopen.removeLast();
  }
  // The start folder: the first preferred folder that still exists; vanished ones leave the list.
  while (PrefListBox->count() > 0 && PrefListBox->selectedItems().isEmpty()) {
    const QString first = PrefListBox->item(0)->text();
    if (QFileInfo(first).isDir()) {
      // Only remembered here; the folder stays in the list and ends the search.
      foldertoselect = first;
      break;
    }
    delete PrefListBox->takeItem(0);
    SavePrefFolders();
  }
  if (foldertoselect.isEmpty()) foldertoselect = progpath;
}

// The menu is built from lastopen, so the list is changed first, then written, then shown.
void TMainForm::AddToLastOpenedFiles(const QString& path) {
  std::vector<std::string> list = ToLines(lastopen);
  MoveToFront(list, path.toStdString(), kMaxRecentFiles);
  lastopen = FromLines(list);
  SaveLastOpenedFiles();
  ListLastOpenedFiles();
}

void TMainForm::SaveLastOpenedFiles() { WriteList(GetProgramDir(true), kFilesFile, lastopen); }

void TMainForm::ListLastOpenedFiles() {
  // Deleting an action also takes it out of the menu. This comes before the check below, so old
  // entries go even when no new ones can be placed.
  for (QAction* action : std::as_const(todeleteactions)) delete action;
  todeleteactions.clear();
  if (!baselastfilesitem || !ReopenMenu) return;
  QAction* after = baselastfilesitem;
  for (qsizetype i = 0; i < lastopen.size(); ++i) {
    auto* action = new QAction(lastopen[i], this);
    action->setObjectName(QStringLiteral("LastOpen%1").arg(i + 1));
    action->setData(static_cast<int>(i + 1));
    connect(action, &QAction::triggered, this, [this, action] { LastOpenClick(action); });
    // Read again for each entry, since the insertion before has changed the menu.
    const QList<QAction*> items = ReopenMenu->actions();
    const qsizetype at = items.indexOf(after);
    // Inserts in front of the item that follows "after"; a null position appends at the end of the
    // menu.
    ReopenMenu->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, action);
    // The next entry goes below this one, which keeps the order of lastopen.
    after = action;
    todeleteactions.append(action);
  }
}

// The caption is the path itself, as ListLastOpenedFiles set it.
void TMainForm::LastOpenClick(QAction* sender) { openthePDFnow(sender->text().toStdString()); }

// Finds the item by its English caption without "&", so it has to run while the menu still has
// English texts. ListLastOpenedFiles places its entries below this item.
void TMainForm::SearchLastOpenedItems() {
  QList<QAction*> items;
  CollectActions(ActionMainMenuBar1, items);
  for (QAction* item : items)
    if (RemoveUnd(item->text()) == QStringLiteral("Recently opened files...")) baselastfilesitem = item;
}

void TMainForm::SearchStampItems() {
  QList<QAction*> items;
  CollectActions(ActionMainMenuBar2, items);
  for (QAction* item : items)
    if (RemoveUnd(item->text()) == QStringLiteral("Delete stamp...")) basestampItem = item;
}

void TMainForm::MakeBackupCopy(const QString& fn) { MakeBackupCopyFile(fn.toStdString()); }

}  // namespace vellumor
