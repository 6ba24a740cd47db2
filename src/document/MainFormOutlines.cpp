// The bookmark tree: one node per outline item the document read, the first top-level item's
// branch expanded.
#include <QTreeWidget>
#include <vector>

#include "app/MainForm.h"
#include "pages/BookData.h"

namespace vellumor {

void TMainForm::ShowOutlines() {
  if (!TreeView1) return;
  TreeView1->setUpdatesEnabled(false);
  TreeView1->clear();
  std::vector<TBookNode*> nodes;
  nodes.reserve(outlineitems.size());
  for (const TOutlineItem& item : outlineitems) {
    // A parent is always listed before its children.
    const bool child = item.parent >= 0 && static_cast<size_t>(item.parent) < nodes.size();
    auto* node = child ? new TBookNode(nodes[static_cast<size_t>(item.parent)]) : new TBookNode(TreeView1);
    node->setText(0, QString::fromStdU16String(item.title));
    node->data.a = item.action;
    node->data.dest = item.destination;
    node->data.se = item.structure;
    nodes.push_back(node);
  }
  if (TreeView1->topLevelItemCount() > 0) {
    std::vector<QTreeWidgetItem*> stack{TreeView1->topLevelItem(0)};
    while (!stack.empty()) {
      QTreeWidgetItem* node = stack.back();
      stack.pop_back();
      node->setExpanded(true);
      for (int c = 0; c < node->childCount(); ++c) stack.push_back(node->child(c));
    }
  }
  TreeView1->setUpdatesEnabled(true);
}

}  // namespace vellumor
