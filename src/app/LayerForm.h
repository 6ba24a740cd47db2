// The "Layer" dialog: the document's optional-content groups in the tree of the catalog's /Order,
// each group shown visible (image 2) or hidden (image 1), with buttons that switch the selected
// group on or off.
#pragma once

#include <QDialog>
#include <QIcon>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vellumor {

struct TOCGroup;

class TLayerForm : public QDialog {
 public:
  explicit TLayerForm(QWidget* parent = nullptr);

  // Data roles of a tree node: the group it stands for (a TOCGroup*, none for a heading) and its
  // image index (1 hidden, 2 visible).
  static constexpr int kGroupRole = Qt::UserRole;
  static constexpr int kImageRole = Qt::UserRole + 1;

  static TOCGroup* GroupOf(const QTreeWidgetItem* node);
  // Sets the node's image index and selected index (one image serves both).
  void SetNodeImage(QTreeWidgetItem* node, int index);

  void BitBtn2Click();  // "Make visible"
  void BitBtn3Click();  // "Make unvisible"

  QTreeWidget* TreeView1 = nullptr;
  std::vector<QIcon> ImageList1;  // 0 unused, 1 hidden, 2 visible
  QPushButton* BitBtn1 = nullptr;  // OK
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
};

}  // namespace vellumor
