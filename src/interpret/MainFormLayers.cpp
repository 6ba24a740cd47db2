// The "Layer..." command: the optional-content groups of the catalog's /Order in the layer dialog,
// where the user switches them on and off; the pages are then interpreted again, so content of a
// hidden group makes no objects.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "app/LayerForm.h"
#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

// The nodes of one /Order level under parent (the top level when parent is null). Nested arrays
// deeper than the catalog reader keeps do not exist, so the recursion is bounded by it.
void AddOrderNodes(TMainForm& f, const Torder& level, QTreeWidgetItem* parent) {
  TLayerForm& dialog = *f.LayerForm;
  for (uint32_t i = 0; i < level.elements.Count(); ++i) {
    const TOrderElement& e = level.elements[i];
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(dialog.TreeView1);
    if (e.kind != 0) {
      if (e.sub) {
        node->setText(0, QString::fromStdU16String(e.sub->name));
        AddOrderNodes(f, *e.sub, node);
      }
      continue;
    }
    node->setText(0, QString::fromStdU16String(f.getocgname(e.obj, e.gen)));
    dialog.SetNodeImage(node, f.getocgvisible(e.obj, e.gen) ? 2 : 1);
    node->setData(0, TLayerForm::kGroupRole, QVariant::fromValue(reinterpret_cast<quintptr>(f.getocgpointer(e.obj, e.gen))));
  }
}

}  // namespace

void TMainForm::CreateLayerCommand() {
  LayerForm = new TLayerForm(this);
  if (LayerBtn) return;  // the menu table made it and binds it
  QMenu* advanced = menuBar()->findChild<QMenu*>(QStringLiteral("AdvancedMenu"));
  if (!advanced) {
    advanced = menuBar()->addMenu(QStringLiteral("&Advanced"));
    advanced->setObjectName(QStringLiteral("AdvancedMenu"));
  }
  LayerBtn = new QAction(QStringLiteral("Layer..."), this);
  LayerBtn->setObjectName(QStringLiteral("LayerBtn"));
  // Right after "Fonts..." when it is there.
  const QList<QAction*> items = advanced->actions();
  const qsizetype at = FontListAction ? items.indexOf(FontListAction) : -1;
  advanced->insertAction(at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr, LayerBtn);
  connect(LayerBtn, &QAction::triggered, this, [this] { LayerBtnExecute(); });
}

void TMainForm::LayerBtnExecute() {
  QTreeWidget* tree = LayerForm->TreeView1;
  tree->setUpdatesEnabled(false);
  tree->clear();
  AddOrderNodes(*this, ocddir.order, nullptr);
  tree->setUpdatesEnabled(true);
  tree->expandAll();
  ShowModal(LayerForm);
  // Whatever closed the dialog: every page is interpreted again with the groups as they are now.
  deinterpretall();
  if (PaintBox1) PaintBox1->update();
}

}  // namespace vellumor
