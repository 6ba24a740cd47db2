/*
 * Shows a document's named streams as rows and lets the user save, delete, undelete or add one.
 * Fill keeps a pointer to the caller's entries and builds the rows together with rowentry, which
 * maps a row number to an entry index; the buttons find their entry through that map, so rows and
 * rowentry must grow and be rebuilt together. Deleting only sets a flag. Bytes and sizes not held
 * yet are fetched through the optional access callbacks, which also hear of changes. The list,
 * selection and file dialog helpers are free functions that take their state as arguments.
 */
#include "pages/EmbeddedForm.h"

#include <QFile>
#include <algorithm>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ReplaceFile.h"
#include "app/Texts.h"
#include "core/Limits.h"
#include "platform/ModalHook.h"

namespace vellumor {

QTreeWidget* MakeReportList(QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QStringLiteral("ListView1"));
  list->setRootIsDecorated(false);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("State")});
  return list;
}

namespace {

QString StateText(bool deleted) { return Text(deleted ? 51 : 30); }

// The bytes the entry holds: the decoded data when it was read, else what the document counts,
// else the stream's /Length.
int64_t EntrySize(TNamedStream& e, const TNamedStreamAccess& access) {
  if (e.datapresent) return static_cast<int64_t>(e.data.size());
  return access.size ? access.size(e) : static_cast<int64_t>(e.length);
}

}  // namespace

// Reduces a name from the document to a bare file name. For example "a/b\c.pdf" is cut after the
// later separator and gives "c.pdf", while "docs/" leaves nothing and becomes "embedded".
QString EmbeddedSaveName(const std::u16string& name) {
  QString s = QString::fromStdU16String(name);
  // A name written as a C string may carry its terminating zero and what follows.
  const qsizetype zero = s.indexOf(QChar(0));
  // Cut before the separator search, so that a slash behind the zero cannot choose the part that
  // is kept.
  if (zero >= 0) s.truncate(zero);
  const qsizetype cut = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\')));
  // Without a separator cut is -1, and mid(0) keeps the whole name.
  s = s.mid(cut + 1);
  for (QChar& c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
  if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String("..")) s = QStringLiteral("embedded");
  return s;
}

// Only the last point counts: "a.tar.gz" gives ".gz", and ".profile" is returned whole.
QString NameExtension(const QString& basename) {
  const qsizetype dot = basename.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : basename.mid(dot);
}

// Entries that ListedEntries leaves out get no row, so a row number is not an entry index. With
// rows {0, 2}, the second row stands for entry 2; callers must keep the returned vector to find
// their way back.
std::vector<uint32_t> FillNamedStreamRows(QTreeWidget* list, TDynaArray<TNamedStream>& entries,
                                          const TNamedStreamAccess& access) {
  list->setUpdatesEnabled(false);
  list->clear();
  const std::vector<uint32_t> rows = ListedEntries(entries);
  for (uint32_t i : rows) {
    TNamedStream& e = entries[i];
    // Constructing an item with the list as parent appends it, which keeps the rows in the order
    // of the index vector.
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, QString::fromStdU16String(ListedName(e)));
    row->setText(1, QString::number(EntrySize(e, access)));
    row->setText(2, StateText(e.deleted));
  }
  list->setUpdatesEnabled(true);
  return rows;
}

TEmbeddedForm::TEmbeddedForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EmbeddedForm"));
  setWindowTitle(QStringLiteral("Embedded files..."));
  resize(560, 320);
  auto* layout = new QVBoxLayout(this);
  ListView1 = MakeReportList(this);
  layout->addWidget(ListView1);
  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons in a QDialog are auto-default otherwise, and Enter could then press a focused
    // Delete; with this off, Enter goes to the default button, Back.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  BitBtn2 = button("BitBtn2", "Save file...");
  BitBtn3 = button("BitBtn3", "Delete file");
  BitBtn5 = button("BitBtn5", "Undelete file");
  BitBtn4 = button("BitBtn4", "Add file...");
  buttons->addStretch();
  BitBtn1 = button("BitBtn1", "Back...");
  BitBtn1->setDefault(true);
  layout->addLayout(buttons);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
  connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
}

QFileDialog* TEmbeddedForm::SaveDialog1() { return ListSaveDialog(this, savedialog); }

QFileDialog* TEmbeddedForm::OpenDialog1() { return ListOpenDialog(this, opendialog); }

// The pointer is taken by reference, so the dialog made on the first call is stored in the
// caller's member and reused. The parent owns it and deletes it.
QFileDialog* ListSaveDialog(QWidget* parent, QFileDialog*& dialog) {
  if (!dialog) {
    dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("SaveDialog1"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
  }
  return dialog;
}

QFileDialog* ListOpenDialog(QWidget* parent, QFileDialog*& dialog) {
  if (!dialog) {
    dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("OpenDialog1"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
  }
  return dialog;
}

// The list must not be null and must outlive its use here, as only its address is kept. Set access
// before calling, because the sizes shown are asked for now.
void TEmbeddedForm::Fill(TDynaArray<TNamedStream>* list) {
  entries = list;
  rowentry = FillNamedStreamRows(ListView1, *list, access);
}

TNamedStream* TEmbeddedForm::SelectedEntry() { return SelectedNamedStream(ListView1, rowentry, entries); }

// Gives null when no list was filled, when nothing is selected, or when the row no longer maps to
// an existing entry; the click handlers treat that as nothing to do.
TNamedStream* SelectedNamedStream(QTreeWidget* list, const std::vector<uint32_t>& rowentry,
                                  TDynaArray<TNamedStream>* entries) {
  if (!entries) return nullptr;
  QTreeWidgetItem* item = list->currentItem();
  // Qt can keep a current item that is not selected, so both are checked.
  if (!item || !item->isSelected()) return nullptr;
  const int row = list->indexOfTopLevelItem(item);
  if (row < 0 || static_cast<size_t>(row) >= rowentry.size() || rowentry[row] >= entries->Count()) return nullptr;
  return &(*entries)[rowentry[row]];
}

void TEmbeddedForm::BitBtn2Click() {
  TNamedStream* entry = SelectedEntry();
  if (!entry) return;
  // A locked file asks for its password before anything else; a refused one saves nothing (the
  // password dialog has said why).
  if (entry->locked && !(access.load && access.load(*entry))) return;
  const QString name = EmbeddedSaveName(entry->name);
  const QString ext = NameExtension(name);
  QFileDialog* dialog = SaveDialog1();
  // The suffix is wanted without its point: ".pdf" gives "pdf". A name without an extension gives
  // an empty suffix and the filter "* (*)".
  dialog->setDefaultSuffix(ext.mid(1));
  dialog->setNameFilter(QStringLiteral("*%1 (*%1)").arg(ext));
  dialog->selectFile(name);
  if (ShowModal(dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
  const QString path = dialog->selectedFiles().constFirst();
  // Decoded now, the first time it is asked for. An entry whose data could not be read has
  // nothing to write: say so rather than leave an empty file behind.
  const bool present = entry->datapresent || (access.load && access.load(*entry));
  // When the data is not present the write is not attempted, so a file already at the path is left
  // alone.
  const bool ok = present && WriteFileReplacing(path, entry->data.data(), entry->data.size());
  if (!ok) ShowErrorMessage(Text(27) + path);
}

void TEmbeddedForm::SetDeleted(bool deleted) {
  TNamedStream* entry = SelectedEntry();
  if (!entry) return;
  // Compared before the flag is overwritten: deleting an entry already marked deleted must not
  // report a modification.
  const bool changed = entry->deleted != deleted;
  entry->deleted = deleted;
  ListView1->currentItem()->setText(2, StateText(deleted));
  if (changed && access.modified) access.modified();
}

void TEmbeddedForm::BitBtn3Click() { SetDeleted(true); }

void TEmbeddedForm::BitBtn5Click() { SetDeleted(false); }

void TEmbeddedForm::BitBtn4Click() {
  QFileDialog* dialog = OpenDialog1();
  if (ShowModal(dialog) != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
  AddFile(dialog->selectedFiles().constFirst());
}

// Reads the whole file before touching the list, so a failure on the way leaves neither an entry
// nor a row behind.
bool TEmbeddedForm::AddFile(const QString& path) {
  if (!entries) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 size = file.size();
  if (size < 0 || size > limits::kMaxEmbeddedFileBytes) {
    ShowErrorMessage(Translate(QStringLiteral("This file is too large to be embedded: ")) + path);
    return false;
  }
  std::vector<uint8_t> data(static_cast<size_t>(size));
  qint64 got = 0;
  // One read may bring fewer bytes than asked for, so reading goes on from got. End of file or an
  // error stops it, and the count check below then rejects the short data.
  while (got < size) {
    const qint64 n = file.read(reinterpret_cast<char*>(data.data()) + got, size - got);
    if (n <= 0) break;
    got += n;
  }
  if (got != size) {
    ShowErrorMessage(Text(27) + path);
    return false;
  }
  TNamedStream* entry = entries->Add();
  if (!entry) return false;
  entry->added = true;
  entry->length = static_cast<int32_t>(size);
  entry->datalen = static_cast<int32_t>(size);
  entry->data = std::move(data);
  entry->datapresent = true;
  entry->name = QFileInfo(path).fileName().toStdU16String();
  auto* row = new QTreeWidgetItem(ListView1);
  row->setText(0, QString::fromStdU16String(entry->name));
  row->setText(1, QString::number(size));
  row->setText(2, StateText(false));
  // The new entry is the last one, and its index goes in at the same position as the new row,
  // which keeps the row map aligned without a refill.
  rowentry.push_back(entries->Count() - 1);
  if (access.modified) access.modified();
  return true;
}

}  // namespace vellumor
