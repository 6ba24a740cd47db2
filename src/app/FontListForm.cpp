/*
 * Builds the font list window and, on demand, its save dialog. The rows are not filled here, and
 * "Save font..." gets no handler here. "Delete font" removes nothing itself: it closes the window
 * with its own result code, and the code that showed the window has to act on it.
 */
#include "app/FontListForm.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vellumor {

TFontListForm::TFontListForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FontListForm"));
  setWindowTitle(QStringLiteral("Fonts..."));
  resize(640, 360);
  auto* layout = new QVBoxLayout(this);

  auto* panel = new QHBoxLayout;
  BitBtn1 = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
  SaveFont = new QPushButton(QStringLiteral("Save font..."), this);
  SaveFont->setObjectName(QStringLiteral("SaveFont"));
  BitBtn2 = new QPushButton(QStringLiteral("Delete font"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  // The code 13 differs from Rejected (0) and Accepted (1), so a delete request cannot be mistaken
  // for Cancel. Closing does not clear the list's selection, so the row can still be read
  // afterwards.
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(FontListDeleteResult); });
  panel->addWidget(BitBtn1);
  panel->addWidget(SaveFont);
  panel->addWidget(BitBtn2);
  panel->addStretch();
  layout->addLayout(panel);

  Label1 = new QLabel(QStringLiteral("To replace a font you can delete the font. If the font is in use you can "
                                     "select a new font (for example an embedded font)."),
                      this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  layout->addWidget(Label1);

  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setColumnCount(5);
  ListView1->setHeaderLabels({QStringLiteral("Font"), QStringLiteral("Base name"), QStringLiteral("Embedded"),
                              QStringLiteral("Size"), QStringLiteral("Kind")});
  // The widths add up to 590, within the 640 the window opens with. The last is a starting value,
  // as a tree view's header stretches its last section by default.
  const int widths[] = {120, 120, 100, 100, 150};
  for (int i = 0; i < 5; ++i) ListView1->setColumnWidth(i, widths[i]);
  // The tree widget serves as a flat table, so the expansion arrows are switched off.
  ListView1->setRootIsDecorated(false);
  ListView1->setItemsExpandable(false);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  // At most one row is selected, and possibly none.
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(ListView1);
}

// Later calls return the same dialog, so settings made on it persist while the window lives. As a
// child of the window it is destroyed with it.
QFileDialog* TFontListForm::SaveDialog1() {
  if (savedialog_) return savedialog_;
  savedialog_ = new QFileDialog(this);
  savedialog_->setObjectName(QStringLiteral("SaveDialog1"));
  savedialog_->setAcceptMode(QFileDialog::AcceptSave);
  savedialog_->setNameFilters({QStringLiteral("OpenType font (*.otf)"), QStringLiteral("TrueType font (*.ttf)"),
                               QStringLiteral("CFF type 1 font (*.cff)")});
  // Added only to a name typed without an extension: "body" becomes "body.otf", while "body.ttf"
  // stays.
  savedialog_->setDefaultSuffix(QStringLiteral("otf"));
  return savedialog_;
}

}  // namespace vellumor
