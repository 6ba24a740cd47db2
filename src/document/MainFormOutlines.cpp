// The bookmark tree and its tab: one node per outline item the document read (the first
// top-level item's branch expanded), the commands that build, move, re-level, rename and delete
// bookmarks, and the preview on which a bookmark's target point is picked.
//
// Every command that changes the tree or a record marks the document modified, also when there
// was nothing to change; a title edit marks it when it ends with a different title.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QTreeWidget>
#include <cmath>
#include <vector>

#include "app/MainForm.h"
#include "app/OpenPDFForm.h"
#include "app/Texts.h"
#include "pages/BookNode.h"
#include "platform/gdi/GdiFonts.h"
#include "render/BitmapPart.h"

namespace vellumor {

namespace {

// Passes the page painter may ask for before the preview gives up on it.
constexpr int kMaxPreviewPasses = 4;

TBookNode* NewNode(QTreeWidgetItem* parent, QTreeWidget* tree, const QString& title) {
  auto* node = parent ? new TBookNode(parent) : new TBookNode(tree);
  node->setFlags(node->flags() | Qt::ItemIsEditable);
  node->title = title;
  node->setText(0, title);
  return node;
}

// The node's place among its siblings: its parent (nullptr at the top level) and index.
int IndexOf(QTreeWidget* tree, QTreeWidgetItem* node) {
  return node->parent() ? node->parent()->indexOfChild(node) : tree->indexOfTopLevelItem(node);
}

QTreeWidgetItem* TakeNode(QTreeWidget* tree, QTreeWidgetItem* node) {
  QTreeWidgetItem* parent = node->parent();
  return parent ? parent->takeChild(parent->indexOfChild(node)) : tree->takeTopLevelItem(tree->indexOfTopLevelItem(node));
}

void InsertNode(QTreeWidget* tree, QTreeWidgetItem* parent, int index, QTreeWidgetItem* node) {
  if (parent)
    parent->insertChild(index, node);
  else
    tree->insertTopLevelItem(index, node);
}

void ExpandAll(QTreeWidgetItem* node) {
  std::vector<QTreeWidgetItem*> stack{node};
  while (!stack.empty()) {
    QTreeWidgetItem* n = stack.back();
    stack.pop_back();
    n->setExpanded(true);
    for (int c = 0; c < n->childCount(); ++c) stack.push_back(n->child(c));
  }
}

}  // namespace

void TMainForm::ShowOutlines() {
  if (!TreeView1) return;
  TreeView1->setUpdatesEnabled(false);
  TreeView1->clear();
  std::vector<TBookNode*> nodes;
  nodes.reserve(outlineitems.size());
  for (const TOutlineItem& item : outlineitems) {
    // A parent is always listed before its children.
    const bool child = item.parent >= 0 && static_cast<size_t>(item.parent) < nodes.size();
    TBookNode* node = NewNode(child ? nodes[static_cast<size_t>(item.parent)] : nullptr, TreeView1,
                              QString::fromStdU16String(item.title));
    node->data.a = item.action;
    node->data.dest = item.destination;
    node->data.se = item.structure;
    nodes.push_back(node);
  }
  ExpandFirstBookmark();
  // Items the file keeps open are shown open (a save writes what the tab shows).
  for (size_t i = 0; i < nodes.size(); ++i)
    if (outlineitems[i].open) nodes[i]->setExpanded(true);
  TreeView1->setUpdatesEnabled(true);
}

void TMainForm::ExpandFirstBookmark() {
  if (TreeView1->topLevelItemCount() > 0) ExpandAll(TreeView1->topLevelItem(0));
}

void TMainForm::TreeView1Edited(QTreeWidgetItem* item) {
  auto* node = dynamic_cast<TBookNode*>(item);
  if (!node || node->text(0) == node->title) return;
  node->title = node->text(0);
  SetStateToModified();
}

void TMainForm::AddBookmark(QTreeWidgetItem* parent) {
  TBookNode* node = NewNode(parent, TreeView1, Text(60));
  node->data.gotopage = true;
  node->data.pagenr = static_cast<int32_t>(std::lround(PageEd3->value()));
  node->data.xp = globalxp;
  node->data.yp = globalyp;
  TreeView1->setCurrentItem(node);
  TreeView1->editItem(node);
}

void TMainForm::NewBookBtnClick() {
  TreeView1->setFocus();
  QTreeWidgetItem* selected = TreeView1->currentItem();
  AddBookmark(selected ? selected->parent() : nullptr);
  SetStateToModified();
}

void TMainForm::NewChildBookBtnClick() {
  TreeView1->setFocus();
  QTreeWidgetItem* selected = TreeView1->currentItem();
  if (selected) ExpandAll(selected);
  AddBookmark(selected);
  SetStateToModified();
}

void TMainForm::DelBookBtnClick() {
  delete TreeView1->currentItem();  // its record and its children go with it
  SetStateToModified();
}

void TMainForm::EditCaptionBtnClick() {
  if (QTreeWidgetItem* selected = TreeView1->currentItem()) TreeView1->editItem(selected);
  SetStateToModified();
}

void TMainForm::Rename1Click() {
  if (QTreeWidgetItem* selected = TreeView1->currentItem()) TreeView1->editItem(selected);
}

void TMainForm::MoveBookUpBtnClick() {
  QTreeWidgetItem* selected = TreeView1->currentItem();
  if (selected && IndexOf(TreeView1, selected) > 0) {
    const int index = IndexOf(TreeView1, selected);
    QTreeWidgetItem* parent = selected->parent();
    InsertNode(TreeView1, parent, index - 1, TakeNode(TreeView1, selected));
    TreeView1->setCurrentItem(selected);
  }
  if (selected) ExpandFirstBookmark();
  SetStateToModified();
}

void TMainForm::MoveBookDownBtnClick() {
  QTreeWidgetItem* selected = TreeView1->currentItem();
  if (selected) {
    QTreeWidgetItem* parent = selected->parent();
    const int index = IndexOf(TreeView1, selected);
    const int count = parent ? parent->childCount() : TreeView1->topLevelItemCount();
    if (index + 1 < count) {
      // The next sibling moves in front of the selected node.
      QTreeWidgetItem* next = parent ? parent->child(index + 1) : TreeView1->topLevelItem(index + 1);
      InsertNode(TreeView1, parent, index, TakeNode(TreeView1, next));
      TreeView1->setCurrentItem(selected);
    }
    ExpandFirstBookmark();
  }
  SetStateToModified();
}

void TMainForm::LevelUpBtnClick() {
  QTreeWidgetItem* selected = TreeView1->currentItem();
  if (selected && selected->parent()) {
    // It becomes the sibling just before its former parent, its own children kept.
    QTreeWidgetItem* parent = selected->parent();
    QTreeWidgetItem* grandparent = parent->parent();
    const int index = IndexOf(TreeView1, parent);
    InsertNode(TreeView1, grandparent, index, TakeNode(TreeView1, selected));
    TreeView1->setCurrentItem(selected);
    ExpandFirstBookmark();
  }
  SetStateToModified();
}

void TMainForm::LevelDownClick() {
  QTreeWidgetItem* selected = TreeView1->currentItem();
  if (selected) {
    QTreeWidgetItem* parent = selected->parent();
    const int index = IndexOf(TreeView1, selected);
    const int count = parent ? parent->childCount() : TreeView1->topLevelItemCount();
    if (index + 1 < count) {
      // It becomes the last child of its next sibling.
      QTreeWidgetItem* next = parent ? parent->child(index + 1) : TreeView1->topLevelItem(index + 1);
      next->addChild(TakeNode(TreeView1, selected));
      TreeView1->setCurrentItem(selected);
    }
    ExpandFirstBookmark();
  }
  SetStateToModified();
}

namespace {

// The selected bookmark takes the preview's page and point; gotopage says whether it leads there.
void AssignBookmarkTarget(TMainForm& form, bool gotopage) {
  if (TBookData* book = BookDataOf(form.TreeView1->currentItem())) {
    book->gotopage = gotopage;
    book->pagenr = static_cast<int32_t>(std::lround(form.PageEd3->value()));
    book->xp = form.globalxp;
    book->yp = form.globalyp;
    form.TreeView1Click();
  }
  form.SetStateToModified();
}

}  // namespace

void TMainForm::SetActualPageBtnClick() { AssignBookmarkTarget(*this, true); }

void TMainForm::NotToNoPageBtnClick() { AssignBookmarkTarget(*this, false); }

void TMainForm::SetTo00BtnClick() {
  globalxp = 0;
  globalyp = 0;
  PaintBox3->update();
}

void TMainForm::TreeView1Click() {
  StatusBar2->clearMessage();
  QTreeWidgetItem* selected = TreeView1->currentItem();
  if (!selected) return;
  bool found = false;
  int32_t seite = 0;
  float xp = 0, yp = 0;
  ParseBookMark(BookDataOf(selected), found, seite, xp, yp);
  if (!found) {
    StatusBar2->showMessage(Text(62));
    return;
  }
  StatusBar2->showMessage(Text(61) + QString::number(seite));
  globalxp = xp;
  globalyp = yp;
  if (static_cast<int32_t>(std::lround(PageEd3->value())) != seite)
    PageEd3->setValue(seite);  // its change repaints the preview
  else
    PaintBox3->update();
  pageed->setValue(seite);
}

void TMainForm::TreeView1MouseDown(const QPoint& at) {
  Bookmarkpopup->popup(TreeView1->viewport()->mapToGlobal(at));
}

void TMainForm::PaintBox3Paint(QPainter& p) {
  const double zoom = ZoomEd3->value();
  if (pages.Count() > 0) {
    TBitmapPart target;
    target.SetWidth(std::max(PaintBox3->width(), 1));
    target.SetHeight(std::max(PaintBox3->height(), 1));
    target.image.fill(PaintBox3->palette().color(QPalette::Window));
    bool again = true;
    for (int pass = 0; again && pass < kMaxPreviewPasses; ++pass) {
      again = false;
      PaintPage(target.Canvas(), static_cast<int32_t>(PageEd3->value()), static_cast<float>(zoom), false, 1, 5, 5, again,
                PaintBox3, true, false);
    }
    target.Canvas().ReleasePainter();
    p.drawImage(0, 0, target.image);
  }
  // The picked point: a red cross.
  const double dpi = gdi::ScreenLogPixels();
  const int x = static_cast<int>(std::lround(globalxp * dpi / 72.0 * zoom / 100.0));
  const int y = static_cast<int>(std::lround(globalyp * dpi / 72.0 * zoom / 100.0));
  p.setPen(QPen(Qt::red, 2));
  p.setBackgroundMode(Qt::OpaqueMode);
  p.drawLine(x - 10, y - 10, x + 10, y + 10);
  p.drawLine(x + 10, y - 10, x - 10, y + 10);
}

void TMainForm::PaintBox3MouseDown(int x, int y) {
  // The pressed point in page units; the box's drawing margin is not taken off, so the cross
  // stands where the user clicked.
  const double dpi = gdi::ScreenLogPixels();
  const double zoom = ZoomEd3->value();
  globalxp = static_cast<float>(x * 72.0 / dpi * 100.0 / zoom);
  globalyp = static_cast<float>(y * 72.0 / dpi * 100.0 / zoom);
  PaintBox3->update();
}

void TMainForm::ZoomEd3Change() { PaintBox3->update(); }

void TMainForm::PageEd3Change() {
  const auto count = static_cast<double>(pages.Count());
  if (count > 0 && PageEd3->value() > count) {
    PageEd3->setValue(count);  // runs this handler again
    return;
  }
  PaintBox3->update();
}

void TMainForm::CollectCombineFields() {
  auto* versions = findChild<QComboBox*>(QStringLiteral("PDFVersionBox"));
  combinefields.versionindex = versions ? versions->currentIndex() : 1;
  QLineEdit* const edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6};
  for (size_t i = 0; i < combinefields.info.size(); ++i)
    combinefields.info[i] = edits[i] ? edits[i]->text().toStdU16String() : std::u16string();
  auto date = [](QDateEdit* d, QTimeEdit* t) {
    const QDate day = d ? d->date() : QDate::currentDate();
    const QTime time = t ? t->time() : QTime::currentTime();
    return TInfoDate{true, true, day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
  };
  combinefields.created = date(DateTimePicker1, DateTimePicker2);
  combinefields.changed = date(DateTimePicker3, DateTimePicker4);
}

void TMainForm::ShowCombineProgress(bool show) {
  if (show) {
    if (OpenPDFForm) OpenPDFForm->ShowForOpening(this);
  } else {
    HideOpenPDFForm();
  }
}

void TMainForm::ShowCombineVersion(int32_t versionindex) {
  if (auto* versions = findChild<QComboBox*>(QStringLiteral("PDFVersionBox"))) versions->setCurrentIndex(versionindex);
}

}  // namespace vellumor
