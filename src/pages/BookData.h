// The record behind one node of the bookmark tree, and the tree node that owns it.
#pragma once

#include <QTreeWidgetItem>
#include <cstdint>
#include <string>

namespace vellumor {

// Where a bookmark leads: the entry texts kept from the file (key first, one token per line), or,
// with gotopage, a page and a point set on the bookmark tab.
struct TBookData {
  std::u16string a;     // the action
  std::u16string dest;  // the destination
  std::u16string se;    // the structure element
  bool gotopage = false;
  int32_t pagenr = 0;
  float xp = 0;
  float yp = 0;
};

// A bookmark node. Its record goes with the node, so deleting a node (or clearing the tree)
// releases the texts.
class TBookNode : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  TBookData data;
};

// The record of a node; nullptr for a node that carries none.
inline TBookData* BookDataOf(QTreeWidgetItem* node) {
  auto* book = dynamic_cast<TBookNode*>(node);
  return book ? &book->data : nullptr;
}

}  // namespace vellumor
