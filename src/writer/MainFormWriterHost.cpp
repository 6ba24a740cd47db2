// What a save asks of the window: the bookmark tree as the user left it on the bookmark tab,
// whether to save without embedded files whose password was refused, and whether Escape stopped it.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QTreeWidget>
#include <chrono>
#include <deque>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "pages/BookNode.h"
#include "render/PaintBox.h"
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
    item.open = p.node->isExpanded();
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

namespace {

// Events are run at most this often: a poll per object of a large file must not cost a pass
// through the window system each time.
constexpr int64_t kAbortPollNs = 40'000'000;

// While long work polls: Escape is noted and eaten; every other input, a drop and the window's
// close are held back (a command or an edit must not run inside the save); timers wait for the
// work's end (a timer fires again after its interval). The page view is not painted meanwhile:
// painting interprets pages, which the work may be reading; it is painted once the work is over.
class TEscapeWatch : public QObject {
 public:
  explicit TEscapeWatch(QWidget* pageview) : pageview_(pageview) {}
  bool escape = false;
  bool paintheld = false;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escape = true;
        return true;
      case QEvent::ShortcutOverride:
        // Taken here, the key comes as a key press instead of firing a shortcut bound to it.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
          escape = true;
          event->accept();
        }
        return true;
      case QEvent::Shortcut:
        if (static_cast<QShortcutEvent*>(event)->key() == QKeySequence(Qt::Key_Escape)) escape = true;
        return true;
      case QEvent::Paint:
        if (pageview_ && receiver == pageview_) {
          paintheld = true;
          return true;
        }
        return false;
      case QEvent::Close:
      case QEvent::Timer:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return true;
      default:
        return event->isInputEvent();
    }
  }

 private:
  QWidget* pageview_;
};

}  // namespace

bool TMainForm::AbortRequested() {
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
  if (abortpolledns != 0 && now - abortpolledns < kAbortPollNs) return false;
  abortpolledns = now;
  TEscapeWatch watch(PaintBox1);
  QCoreApplication::instance()->installEventFilter(&watch);
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(&watch);
  // Asked again: the request waits for the next poll, or for the window's own loop after the work.
  if (watch.paintheld) PaintBox1->update();
  // The Escape stops the work that was running when it came; the shared flag tells the loops
  // around that work (a command saving part after part) to stop as well.
  if (watch.escape) escapepressed = true;
  return watch.escape;
}

}  // namespace vellumor
