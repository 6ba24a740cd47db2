// The lists of the document's embedded files and scripts. Each row stands for one entry of the
// main window's list whose stream was found or that was added since opening; the buttons save an
// entry's bytes to disk, mark it deleted or not, and add a file from disk. Scripts are only
// listed, never run.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/DynaArray.h"
#include "document/NameTrees.h"

class QFileDialog;
class QPushButton;
class QTreeWidget;

namespace vellumor {

// The name an embedded file proposes to the save dialog: the part after the last folder
// separator of either kind, control characters replaced by "_", never "." or ".." (a name in
// a document must not choose where the file lands).
QString EmbeddedSaveName(const std::u16string& name);
// The extension of a base name, with its point; empty when it has none.
QString NameExtension(const QString& basename);

// How the lists reach an entry's bytes, which the document decodes only when asked for. Without
// it an entry has what it holds: its data, or its stream's /Length as its size.
struct TNamedStreamAccess {
  std::function<int64_t(TNamedStream&)> size;  // the decoded size
  std::function<bool(TNamedStream&)> load;     // decodes (or unlocks) the data; false when it has none
  std::function<void()> modified;              // the list changed: the document is modified
};

// Fills a report list with one row per listed entry: name, size, "Deleted" / "Not deleted".
// Returns the entry index of each row.
std::vector<uint32_t> FillNamedStreamRows(QTreeWidget* list, TDynaArray<TNamedStream>& entries,
                                          const TNamedStreamAccess& access = {});

class TEmbeddedForm : public QDialog {
 public:
  explicit TEmbeddedForm(QWidget* parent = nullptr);

  QTreeWidget* ListView1 = nullptr;  // "Name", "Size", "State"
  QPushButton* BitBtn1 = nullptr;    // "Back..."
  QPushButton* BitBtn2 = nullptr;    // "Save file..."
  QPushButton* BitBtn3 = nullptr;    // "Delete file"
  QPushButton* BitBtn4 = nullptr;    // "Add file..."
  QPushButton* BitBtn5 = nullptr;    // "Undelete file"
  // Made when first used (a file dialog reads its folder when made).
  QFileDialog* SaveDialog1();
  QFileDialog* OpenDialog1();

  // Shows the entries of list; the buttons act on it.
  void Fill(TDynaArray<TNamedStream>* list);
  // Set by the main window: sizes and bytes of entries not decoded yet.
  TNamedStreamAccess access;

  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();

  // Adds the file at path as a new entry; false (after the message) when it cannot be read or
  // is longer than a length field holds.
  bool AddFile(const QString& path);

 private:
  TNamedStream* SelectedEntry();
  void SetDeleted(bool deleted);

  QFileDialog* savedialog = nullptr;
  QFileDialog* opendialog = nullptr;
  TDynaArray<TNamedStream>* entries = nullptr;
  std::vector<uint32_t> rowentry;  // entry index of each row
};

class TJavaNameForm;
class TMessageForm;
class TEditJavaForm;
class TExpirationForm;

// The report list of both windows: "Name", "Size", "State", whole rows, one selected.
QTreeWidget* MakeReportList(QWidget* parent);
// The entry of the list's selected row (rows map to entries through rowentry), or none.
TNamedStream* SelectedNamedStream(QTreeWidget* list, const std::vector<uint32_t>& rowentry,
                                  TDynaArray<TNamedStream>* entries);

// The list windows' "SaveDialog1" and "OpenDialog1", made on first use and kept in `dialog`.
QFileDialog* ListSaveDialog(QWidget* parent, QFileDialog*& dialog);
QFileDialog* ListOpenDialog(QWidget* parent, QFileDialog*& dialog);

// "JavaScript...": the document-level scripts. They are listed, saved, marked deleted or not,
// added from files or written anew, and edited as text; never run. Every change marks the
// document modified through `modified`.
class TJavaScriptForm : public QDialog {
 public:
  explicit TJavaScriptForm(QWidget* parent = nullptr);

  QTreeWidget* ListView1 = nullptr;  // "Name", "Size", "State"
  QPushButton* BitBtn1 = nullptr;    // "Back..."
  QPushButton* BitBtn2 = nullptr;    // "Save file..."
  QPushButton* BitBtn3 = nullptr;    // "Delete JavaScript"
  QPushButton* BitBtn4 = nullptr;    // "Add JavaScript file..."
  QPushButton* BitBtn5 = nullptr;    // "Undelete JavaScript"
  QPushButton* BitBtn6 = nullptr;    // "Add new JavaScript..."
  QPushButton* BitBtn7 = nullptr;    // "Edit JavaScript..."
  QPushButton* BitBtn8 = nullptr;    // "Display message when opening the pdf file..."
  QPushButton* BitBtn9 = nullptr;    // "Set expiration date for the pdf file..."
  TJavaNameForm* JavaNameForm = nullptr;
  TMessageForm* MessageForm = nullptr;
  TEditJavaForm* EditJavaForm = nullptr;
  TExpirationForm* ExpirationForm = nullptr;
  QFileDialog* SaveDialog1();
  QFileDialog* OpenDialog1();

  // Shows the scripts of list; the buttons act on it.
  void Fill(TDynaArray<TNamedStream>* list);
  std::function<void()> modified;

  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void BitBtn6Click();
  void BitBtn7Click();
  void BitBtn8Click();
  void BitBtn9Click();
  void ListView1DblClick() { BitBtn7Click(); }
  // Adds the script file at path under the name the name dialog confirms.
  bool AddFile(const QString& path);

 private:
  TNamedStream* SelectedEntry();
  void SetDeleted(bool deleted);
  void Changed();
  // The name dialog, emptied or preset; empty when it was not confirmed or (after message 188)
  // the name is empty.
  QString AskName(const QString& preset);
  // The message dialog's text; false when it was not confirmed.
  bool AskMessage(QString& message);
  // Appends a new entry with its row.
  void AddEntry(const QString& name, std::vector<uint8_t> bytes);

  QFileDialog* savedialog = nullptr;
  QFileDialog* opendialog = nullptr;
  TDynaArray<TNamedStream>* entries = nullptr;
  std::vector<uint32_t> rowentry;  // entry index of each row
};

}  // namespace vellumor
