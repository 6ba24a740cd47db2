// "Split into separate files by bookmark level...". Parts are written as the other split writes
// them (every other page marked for one write); for each part the bookmarks that lead only to
// pages outside it are taken out of the tree the writer reads as the outline, and put back at
// their places afterwards, so the tab shows the tree unchanged.
#include "pages/PageSplitLevels.h"

#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

#include "app/MainForm.h"
#include "app/PageValueDialogs.h"
#include "app/Texts.h"
#include "pages/BookNode.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

namespace fs = std::filesystem;

namespace {

// Every node, a node before its children, children before the node's next sibling.
void DepthFirst(QTreeWidget* tree, const std::function<void(QTreeWidgetItem*, int32_t)>& visit) {
  std::function<void(QTreeWidgetItem*, int32_t)> walk = [&](QTreeWidgetItem* node, int32_t depth) {
    visit(node, depth);
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
  };
  for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 1);
}

// The page (1-based) a node leads to in the document, 0 when none.
int32_t NodePage(TMainForm& form, QTreeWidgetItem* node) {
  const TBookData* data = BookDataOf(node);
  if (!data) return 0;
  bool found = false;
  int32_t page = 0;
  float xp = 0, yp = 0;
  form.ParseBookMark(data, found, page, xp, yp);
  return found && page >= 1 && static_cast<uint32_t>(page) <= form.pages.Count() ? page : 0;
}

// A node taken out of the tree, with where it stood.
struct TTaken {
  QTreeWidgetItem* parent;
  int index;
  QTreeWidgetItem* node;
};

// Takes out the leaves that lead to a page outside the part, again until nothing goes: a node
// whose children all went is a leaf then. Bookmarks that lead nowhere stay.
std::vector<TTaken> PruneOutside(TMainForm& form, const std::vector<bool>& keep) {
  std::vector<TTaken> taken;
  for (;;) {
    std::vector<QTreeWidgetItem*> leaves;
    DepthFirst(form.TreeView1, [&](QTreeWidgetItem* node, int32_t) {
      if (node->childCount() > 0) return;
      const int32_t page = NodePage(form, node);
      if (page > 0 && !keep[static_cast<size_t>(page - 1)]) leaves.push_back(node);
    });
    if (leaves.empty()) return taken;
    for (QTreeWidgetItem* node : leaves) {
      QTreeWidgetItem* parent = node->parent();
      const int index = parent ? parent->indexOfChild(node) : form.TreeView1->indexOfTopLevelItem(node);
      if (parent)
        parent->takeChild(index);
      else
        form.TreeView1->takeTopLevelItem(index);
      taken.push_back({parent, index, node});
    }
  }
}

void PutBack(TMainForm& form, std::vector<TTaken>& taken) {
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) {
    if (it->parent)
      it->parent->insertChild(it->index, it->node);
    else
      form.TreeView1->insertTopLevelItem(it->index, it->node);
  }
  taken.clear();
}

}  // namespace

std::vector<std::pair<int32_t, int32_t>> ChapterParts(int32_t count, const std::vector<int32_t>& starts) {
  std::vector<int32_t> sorted = starts;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::pair<int32_t, int32_t>> parts;
  for (int32_t start = 1; start <= count;) {
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), start);
    const int32_t last = next != sorted.end() && *next <= count ? *next - 1 : count;
    parts.emplace_back(start, last);
    start = last + 1;
  }
  return parts;
}

std::vector<int32_t> BookmarkLevelPages(TMainForm& form, int32_t level) {
  std::vector<int32_t> found;
  if (!form.TreeView1) return found;
  DepthFirst(form.TreeView1, [&](QTreeWidgetItem* node, int32_t depth) {
    if (depth != level) return;
    if (const int32_t page = NodePage(form, node)) found.push_back(page);
  });
  return found;
}

std::vector<fs::path> SplitByBookmarkLevel(TMainForm& form, const fs::path& base, int32_t level) {
  std::vector<fs::path> written;
  const auto count = static_cast<int32_t>(form.pages.Count());
  if (count == 0 || !form.TreeView1) return written;
  const QSignalBlocker quiet(form.TreeView1);
  QTreeWidgetItem* current = form.TreeView1->currentItem();
  int32_t n = 0;
  for (const auto& [first, last] : ChapterParts(count, BookmarkLevelPages(form, level))) {
    std::vector<bool> keep(static_cast<size_t>(count), false);
    for (int32_t p = first; p <= last; ++p) keep[static_cast<size_t>(p - 1)] = true;
    const fs::path part = TDocument::SplitPartName(base, ++n);
    std::vector<TTaken> taken = PruneOutside(form, keep);
    const TDocument::TPartWrite r = form.WritePagePart(part, keep);
    PutBack(form, taken);
    if (r == TDocument::TPartWrite::written) written.push_back(part);
    // A failed part is said and the split goes on; the writer says why it could not write.
    if (r == TDocument::TPartWrite::ownfile)
      ShowErrorMessage(Translate(QStringLiteral("A part may not replace the open document's own file: ")) +
                       QString::fromStdString(part.string()));
  }
  if (current) form.TreeView1->setCurrentItem(current);
  return written;
}

void SplitFavBtnExecute(TMainForm& form, const std::function<QString()>& askname) {
  TBookLevelForm* dialog = form.BookLevelForm.get();
  if (!dialog || ShowModal(dialog) != QDialog::Accepted) return;
  const auto level = static_cast<int32_t>(dialog->BookEd->value());
  if (form.pages.Count() == 0) return;
  const QString chosen = askname();
  if (chosen.isEmpty()) return;
  const std::vector<fs::path> parts = SplitByBookmarkLevel(form, chosen.toStdString(), level);
  form.SetStateToModified();
  ReduceSplitParts(form, parts);
}

}  // namespace vellumor
