/*
 * Builds a dialog with a tree and three buttons, and switches the selected group on or off. Each
 * click handler takes the current node, gets its group through GroupOf, writes the group's visible
 * flag directly and has SetNodeImage update the mark. The constructor leaves the tree empty, and
 * the nodes only borrow their group pointers, so the groups must outlive them. Changes take effect
 * at once: closing the dialog in whatever way does not undo them.
 */
#include "app/LayerForm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "document/Catalog.h"

namespace vellumor {

namespace {

QIcon Square(const QColor& fill) {
  QPixmap pix(12, 12);
  pix.fill(Qt::transparent);
  QPainter p(&pix);
  p.setPen(Qt::black);
  p.setBrush(fill);
  // With the one-pixel pen this covers pixels 1 to 10, leaving a transparent edge in the 12 by 12
  // image.
  p.drawRect(1, 1, 9, 9);
  return QIcon(pix);
}

}  // namespace

TLayerForm::TLayerForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LayerForm"));
  setWindowTitle(QStringLiteral("Layer"));
  auto* layout = new QVBoxLayout(this);
  TreeView1 = new QTreeWidget(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setHeaderHidden(true);
  layout->addWidget(TreeView1);
  ImageList1 = {QIcon(), Square(Qt::white), Square(Qt::green)};

  auto* buttons = new QHBoxLayout;
  BitBtn2 = new QPushButton(QStringLiteral("Make visible"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn3 = new QPushButton(QStringLiteral("Make unvisible"), this);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtn3);
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  layout->addLayout(buttons);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
}

TOCGroup* TLayerForm::GroupOf(const QTreeWidgetItem* node) {
  if (!node) return nullptr;
  // The pointer travels as an integer; a node without this data yields 0, so a heading gives null
  // and the buttons ignore it.
  return reinterpret_cast<TOCGroup*>(node->data(0, kGroupRole).value<quintptr>());
}

void TLayerForm::SetNodeImage(QTreeWidgetItem* node, int index) {
  if (!node) return;
  node->setData(0, kImageRole, index);
  // An index outside the list is still recorded under kImageRole, but the old icon stays.
  if (index >= 0 && static_cast<size_t>(index) < ImageList1.size()) node->setIcon(0, ImageList1[static_cast<size_t>(index)]);
}

void TLayerForm::BitBtn2Click() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  TOCGroup* group = GroupOf(node);
  if (!group) return;
  group->visible = true;
  SetNodeImage(node, 2);
}

void TLayerForm::BitBtn3Click() {
  QTreeWidgetItem* node = TreeView1->currentItem();
  TOCGroup* group = GroupOf(node);
  if (!group) return;
  group->visible = false;
  SetNodeImage(node, 1);
}

}  // namespace vellumor
