/*
 * Lets the user edit the translation dictionary in a grid and writes the changes back to it.
 * FillStringGrid copies titles and cells from the dictionary into the grid; after that a changed
 * cell goes through StringGrid1SetEditText into the dictionary and starts Timer1, whose timeout
 * saves. Grid row r stands for dictionary row r throughout, so the grid must not be sorted and has
 * to be refilled after a row is deleted. The filling_ flag keeps the program's own filling from
 * being taken for the user's edits.
 */
#include "app/TranslateForm.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/Texts.h"
#include "core/Translation.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {
// fromUtf16 copies the characters, so the string stays valid when the dictionary changes later.
QString FromU16(std::u16string_view s) { return QString::fromUtf16(s.data(), s.size()); }
}  // namespace

TTranslateForm::TTranslateForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TranslateForm"));
  setWindowTitle(QStringLiteral("Translate"));
  resize(705, 453);
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  BackBtn = new QPushButton(QStringLiteral("Back..."), this);
  top->addWidget(BackBtn);
  top->addStretch();
  layout->addLayout(top);

  auto* filter = new QHBoxLayout;
  FilterEdit = new QLineEdit(this);
  FilterBtn = new QPushButton(QStringLiteral("Find"), this);
  DeleteRowBtn = new QPushButton(QStringLiteral("Delete row"), this);
  FixedColCheck = new QCheckBox(QStringLiteral("First column is fixed"), this);
  filter->addWidget(FilterEdit);
  filter->addWidget(FilterBtn);
  filter->addWidget(DeleteRowBtn);
  filter->addWidget(FixedColCheck);
  layout->addLayout(filter);

  StringGrid1 = new QTableWidget(this);
  StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
  StringGrid1->setColumnCount(kTranslationColumns);
  StringGrid1->horizontalHeader()->setDefaultSectionSize(250);
  StringGrid1->installEventFilter(this);
  layout->addWidget(StringGrid1);

  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(1000);

  connect(BackBtn, &QPushButton::clicked, this, [this] { accept(); });
  connect(FilterBtn, &QPushButton::clicked, this, [this] { FilterBtnClick(); });
  connect(DeleteRowBtn, &QPushButton::clicked, this, [this] { DeleteRowBtnClick(); });
  connect(FixedColCheck, &QCheckBox::toggled, this, [this] { FixedColCheckClick(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // itemChanged also fires when code sets an item's text, flags or background. Without the
  // filling_ test a refill would write every cell back and start the save timer.
  connect(StringGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!filling_) StringGrid1SetEditText(item->row(), item->column(), item->text());
  });
}

void TTranslateForm::FillStringGrid() {
  filling_ = true;
  const uint32_t rows = TranslationRowCount();
  StringGrid1->clearContents();
  StringGrid1->setRowCount(static_cast<int>(rows));
  QStringList titles;
  for (int c = 0; c < kTranslationColumns; ++c) titles << FromU16(TranslationColumnTitle(c));
  StringGrid1->setHorizontalHeaderLabels(titles);
  // New items replace the cleared ones; the table owns them and deletes them.
  for (uint32_t r = 0; r < rows; ++r)
    for (int c = 0; c < kTranslationColumns; ++c)
      StringGrid1->setItem(static_cast<int>(r), c, new QTableWidgetItem(FromU16(TranslationCell(r, c))));
  // New items are editable by default, so the state of the check box must be applied again. This
  // comes before filling_ is cleared because changing flags and background emits itemChanged too.
  FixedColCheckClick();
  filling_ = false;
}

void TTranslateForm::StringGrid1SetEditText(int row, int column, const QString& text) {
  if (row >= 0 && static_cast<uint32_t>(row) < TranslationRowCount())
    SetTranslationCell(static_cast<uint32_t>(row), column, text.toStdU16String());
  // Starting a running timer begins its second anew: edits at 0 and 0.6 seconds lead to one save
  // at 1.6 seconds.
  Timer1->start();
}

// Runs on the timeout and also directly from done(); the stop keeps a save made early from being
// repeated by the timer.
void TTranslateForm::Timer1Timer() {
  Timer1->stop();
  SaveTranslations();
}

// Accepting and rejecting the dialog, which includes closing its window, both end here.
void TTranslateForm::done(int result) {
  // No edit is lost: a save still waiting is done now.
  if (Timer1->isActive()) Timer1Timer();
  QDialog::done(result);
}

// Each click searches from the beginning, ignoring case, and asks after every hit; an answer other
// than Yes ends the search with that hit still selected. An empty text is refused because every
// cell would contain it.
void TTranslateForm::FilterBtnClick() {
  const QString wanted = FilterEdit->text().toUpper();
  if (wanted.isEmpty()) return;
  // The titles first, then the rows, each from its first column.
  for (int c = 0; c < kTranslationColumns; ++c) {
    // The header items exist only once FillStringGrid has set the labels, so the form must be
    // filled before a search.
    if (!StringGrid1->horizontalHeaderItem(c)->text().toUpper().contains(wanted)) continue;
    StringGrid1->selectColumn(c);
    if (ShowMessage(Text(141), Text(139), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
  }
  for (int r = 0; r < StringGrid1->rowCount(); ++r) {
    for (int c = 0; c < kTranslationColumns; ++c) {
      QTableWidgetItem* item = StringGrid1->item(r, c);
      if (!item || !item->text().toUpper().contains(wanted)) continue;
      StringGrid1->setCurrentCell(r, c);
      StringGrid1->scrollToItem(item, QAbstractItemView::PositionAtTop);
      if (ShowMessage(Text(141), Text(139), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) !=
          QMessageBox::Yes)
        return;
    }
  }
}

// Reached from the button, from Escape and from the Delete key in the grid. The row number is
// taken before the refill so that the selection can be put back afterwards.
void TTranslateForm::DeleteRowBtnClick() {
  const int r = StringGrid1->currentRow();
  if (r >= 0 && static_cast<uint32_t>(r) < TranslationRowCount()) {
    const QString english = FromU16(TranslationCell(static_cast<uint32_t>(r), 0));
    if (ShowMessage(english, Text(142), QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) == QMessageBox::Yes)
      DeleteTranslationRow(static_cast<uint32_t>(r));
  }
  // Saving and refilling happen whatever the answer was, so edits still waiting for the timer are
  // written here as well.
  SaveTranslations();
  FillStringGrid();
  // The same number now means the following row: after row 2 of five is deleted, the former row 3
  // is selected. If the last row went, r equals the row count and nothing is selected here.
  if (r >= 0 && r < StringGrid1->rowCount()) StringGrid1->setCurrentCell(r, StringGrid1->currentColumn() < 0 ? 0 : StringGrid1->currentColumn());
}

void TTranslateForm::FixedColCheckClick() {
  // A fixed first column shows the English texts as titles that cannot be edited.
  const bool fixed = FixedColCheck->isChecked();
  for (int r = 0; r < StringGrid1->rowCount(); ++r) {
    QTableWidgetItem* item = StringGrid1->item(r, 0);
    if (!item) continue;
    // Only the editable flag is changed, so the cells can still be selected, found and deleted by
    // row.
    item->setFlags(fixed ? item->flags() & ~Qt::ItemIsEditable : item->flags() | Qt::ItemIsEditable);
    item->setBackground(fixed ? palette().button() : palette().base());
  }
}

void TTranslateForm::keyPressEvent(QKeyEvent* event) {
  // "Delete row" is the window's cancel button: Escape asks to delete the current row.
  if (event->key() == Qt::Key_Escape) {
    // QDialog would close on Escape; returning without calling it keeps the window open.
    DeleteRowBtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TTranslateForm::eventFilter(QObject* watched, QEvent* event) {
  // While a cell is edited its editor has the keys, so the grid sees Delete only outside edits.
  if (watched == StringGrid1 && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    DeleteRowBtnClick();
    // True ends the handling here, so the table does not get the key as well.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vellumor
