/*
 * Couples a line edit with a button whose click opens a file dialog and writes the accepted path
 * back into the edit. The path is kept in the edit alone. Browse takes the dialog's mode from the
 * folder flag and converts Filter afresh at each run, so a filter set after construction still
 * counts.
 */
#include "platform/widgets/BrowseEdit.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "platform/ModalHook.h"

namespace vellumor {

TBrowseEdit::TBrowseEdit(QWidget* parent, const char* name, bool folder) : QWidget(parent), folder(folder) {
  // The name is set first because the children's names are built from it: "Dir" gives "DirText"
  // and "DirButton".
  setObjectName(QString::fromLatin1(name));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Edit = new QLineEdit(this);
  Edit->setObjectName(objectName() + QStringLiteral("Text"));
  Button = new QToolButton(this);
  Button->setObjectName(objectName() + QStringLiteral("Button"));
  Button->setText(QStringLiteral("..."));
  layout->addWidget(Edit, 1);
  layout->addWidget(Button);
  QObject::connect(Button, &QToolButton::clicked, this, [this] { Browse(); });
}

QString TBrowseEdit::Text() const { return Edit->text(); }

void TBrowseEdit::SetText(const QString& text) { Edit->setText(text); }

void TBrowseEdit::Browse() {
  QFileDialog dialog(window(), QString(), Edit->text());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (folder) {
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!Filter.isEmpty()) dialog.setNameFilter(QtFileFilter(Filter));
  }
  if (ShowModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    Edit->setText(dialog.selectedFiles().first());
}

QString QtFileFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  // Steps over whole label and mask pairs, so a last label without a mask is dropped;
  // "Images|*.a;*.b" gives "Images (*.a *.b)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString masks = parts[i + 1];
    masks.replace(QLatin1Char(';'), QLatin1Char(' '));
    // A label that shows its masks already ("All files (*.*)") is taken as it is.
    out << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + QStringLiteral(" (") + masks + QStringLiteral(")"));
  }
  return out.join(QStringLiteral(";;"));
}

}  // namespace vellumor
