// What a save asks of the window: the bookmark tree as the user left it on the bookmark tab, and
// whether to save without embedded files whose password was refused.
#include <QTreeWidget>
#include <deque>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "pages/BookNode.h"
#include "platform/ModalHook.h"

namespace vellumor {

std::vector<TBookmarkItem> TMainForm::BookmarkTree() {
  if (!TreeView1) return TDocument::BookmarkTree();
  std::vector<TBookmarkItem> items;
  // Level by level: a parent is listed before its children.
  struct TPending {
    QTreeWidgetItem* node;
    int32_t parent;
  };
  std::deque<TPending> queue;
  for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) queue.push_back({TreeView1->topLevelItem(i), -1});
  while (!queue.empty()) {
    const TPending p = queue.front();
    queue.pop_front();
    TBookmarkItem item;
    item.title = p.node->text(0).toStdU16String();
    if (const TBookData* data = BookDataOf(p.node)) {
      item.data = *data;
      item.hasdata = true;
    }
    item.parent = p.parent;
    const auto index = static_cast<int32_t>(items.size());
    items.push_back(std::move(item));
    for (int c = 0; c < p.node->childCount(); ++c) queue.push_back({p.node->child(c), index});
  }
  return items;
}

bool TMainForm::SaveWithoutLockedAttachments() {
  return ShowMessage(Translate(QStringLiteral("Embedded files of this document are encrypted and could not be "
                                              "decrypted. Save the document without them?")),
                     QString(), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                     QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace vellumor
