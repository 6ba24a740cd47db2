// A node of the bookmark tree and the record it owns.
#pragma once

#include <QString>
#include <QTreeWidgetItem>

#include "pages/BookData.h"

namespace vellumor {

// The record goes with the node, so deleting a node (or clearing the tree) releases the texts.
class TBookNode : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  TBookData data;
  // The title as last shown or accepted: a finished edit that differs from it changed the title.
  QString title;
};

// The record of a node; nullptr for a node that carries none.
inline TBookData* BookDataOf(QTreeWidgetItem* node) {
  auto* book = dynamic_cast<TBookNode*>(node);
  return book ? &book->data : nullptr;
}

}  // namespace vellumor
