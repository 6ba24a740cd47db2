// "Set compression method for pictures...": the picture rows shown in the dialog's list. Sizes
// are whole kilobytes; ratios are fixed-point numbers in the user's locale.
#include <QLocale>
#include <QTreeWidget>
#include <QLineEdit>

#include "app/MainForm.h"
#include "app/ShowPicSizeForm.h"
#include "app/Texts.h"
#include "images/PictureList.h"
#include "platform/ModalHook.h"

namespace vellumor {

namespace {

// Integer division drops the remainder, so 1023 bytes show as 0 and 1536 as 1, followed by
// Text(91).
QString KBytes(int64_t bytes) { return QString::number(bytes / 1024) + Text(91); }

QString Ratio(int64_t compressed, int64_t uncompressed) {
  // Without this case an uncompressed size of 0 would divide by zero and put an infinity or NaN
  // into the list.
  if (uncompressed == 0) return QStringLiteral("0%");
  // The product is formed in double, so large sizes cannot overflow; 2500 of 10000 bytes give 25
  // with two decimals, using the system locale's decimal mark.
  return QLocale::system().toString(static_cast<double>(compressed) * 100 / static_cast<double>(uncompressed), 'f', 2) +
         QStringLiteral("%");
}

}  // namespace

void TMainForm::ShowMemPicDo() {
  if (!ShowPicSizeForm) return;
  const TPictureList list = PictureListRows(bilder);
  QTreeWidget* view = ShowPicSizeForm->ListView1;
  // Repainting is held back while the rows are exchanged: clear() deletes the old items and
  // addTopLevelItems() gives the new ones to the view.
  view->setUpdatesEnabled(false);
  view->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(list.rows.size()));
  for (const TPictureListRow& row : list.rows)
    items << new QTreeWidgetItem(QStringList{QString::fromStdU16String(row.name), KBytes(row.compressed),
                                             KBytes(row.uncompressed), Ratio(row.compressed, row.uncompressed),
                                             QString::number(row.width), QString::number(row.height),
                                             QString::number(row.bits), QString::fromUtf16(row.compression)});
  view->addTopLevelItems(items);
  view->setUpdatesEnabled(true);
  ShowPicSizeForm->Edit1->setText(KBytes(list.compressed));
  ShowPicSizeForm->Edit2->setText(KBytes(list.uncompressed));
  // The overall ratio comes from the byte totals, not from the truncated kilobytes or an average
  // of the rows.
  ShowPicSizeForm->Edit3->setText(Ratio(list.compressed, list.uncompressed));
}

void TMainForm::ShowMemPicBtnExecute() {
  if (!ShowPicSizeForm) return;
  // The dialog's compression buttons fill the list again.
  ShowPicSizeForm->refill = [this] { ShowMemPicDo(); };
  // Both callbacks must be set before the modal call below, which returns only when the dialog
  // closes.
  ShowPicSizeForm->edit = [this](uint32_t index) { EditListPicture(index); };
  ShowMemPicDo();
  ShowModal(ShowPicSizeForm);
}

}  // namespace vellumor
