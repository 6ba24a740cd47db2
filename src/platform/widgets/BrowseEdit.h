// Folder and file-name edits: a line edit with a browse button at its right. The button's file
// dialog goes through the modal hook, so tests answer it like every other dialog.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vellumor {

class TBrowseEdit : public QWidget {
 public:
  QLineEdit* Edit = nullptr;
  QToolButton* Button = nullptr;
  QString Text() const;
  void SetText(const QString& text);
  // Runs the browse dialog; an accepted choice replaces the text.
  void Browse();

 protected:
  TBrowseEdit(QWidget* parent, const char* name, bool folder);
  bool folder;

 public:
  // File dialogs only: the filter ("All files (*.*)|*.*" form, label and mask pairs).
  QString Filter;
};

// A folder edit (`TDirectoryEdit`).
class TDirectoryEdit : public TBrowseEdit {
 public:
  TDirectoryEdit(QWidget* parent, const char* name) : TBrowseEdit(parent, name, true) {}
};

// A file-name edit (`TFilenameEdit`).
class TFilenameEdit : public TBrowseEdit {
 public:
  TFilenameEdit(QWidget* parent, const char* name) : TBrowseEdit(parent, name, false) {}
};

// "Label|*.a;*.b|Label 2|*.c" as the Qt file dialog lists it.
QString QtFileFilter(const QString& filter);

}  // namespace vellumor
