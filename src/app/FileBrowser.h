// The file browser of the "Open PDF file" tab: a folder tree and a list of the PDF files (and
// their numbered backup copies) in the chosen folder, both on Qt's file-system model.
#pragma once

#include <QFileSystemModel>
#include <QListView>
#include <QString>
#include <QStringList>
#include <QTreeView>

namespace vellumor {

// Files the list shows: PDF files and the backup copies "name.pdf.~N~".
inline QStringList PdfBrowserFilter() { return {QStringLiteral("*.pdf"), QStringLiteral("*.pdf.~*~")}; }

// The file list: a list view that tells whether an item's name is being edited.
class TShellList : public QListView {
 public:
  using QListView::QListView;
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
};

// A folder the list cannot open from: a ZIP archive shown as a folder.
bool IsZipArchiveFolder(const QString& folder);

}  // namespace vellumor
