// Start-up on a long file: the window shows page 1 from a first-page opening and then opens the
// file whole (src/document/DocumentDeferredLoading.cpp). Between the two the document holds one
// page, so every command must wait: input to the program's windows is held by an application
// event filter and posted again, in order, once the whole opening is done. Events are held at
// the top-level window (not at the widget), so that posting them again goes through the window's
// own dispatch (focus, grabs, popups) as they would have; shortcuts are matched before that, so
// their events are held at the action. The opening window shown during the whole opening is a
// child of the main window: clicks on it and its Escape pass, so its Cancel stops that opening as
// it stops File > Open's, instead of landing on whatever lies under it afterwards.
#include "app/FirstPageStart.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QMouseEvent>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "app/OpenPDFForm.h"
#include "document/DeferredLoading.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

// A window that is never painted (started minimised, no expose) still gets its whole document.
constexpr int kCompleteWithoutPaintMs = 1000;

bool firstpagestartallowed = false;

const QString kFirstPageStartName = QStringLiteral("FirstPageStart");

// Input to the main window waits; a message box or question the whole opening shows must be
// answerable, so input to other windows, and shortcuts while one of them is modal, pass.
bool HeldInputEvent(const QWindow* mainwindow, const QObject* receiver, const QEvent* event) {
  switch (event->type()) {
    case QEvent::Shortcut:
      return QApplication::activeModalWidget() == nullptr;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return receiver->isWindowType() && receiver == mainwindow;
    default:
      return false;
  }
}

class TFirstPageStart final : public QObject {
 public:
  explicit TFirstPageStart(TMainForm& form) : QObject(&form), form_(form) {
    setObjectName(kFirstPageStartName);
    qApp->installEventFilter(this);
  }
  ~TFirstPageStart() override { qApp->removeEventFilter(this); }
  TFirstPageStart(const TFirstPageStart&) = delete;
  TFirstPageStart& operator=(const TFirstPageStart&) = delete;

  // Page 1 of fn is open: its first painting (or the time-out) starts the whole opening.
  void Arm(const std::filesystem::path& fn) {
    file_ = fn;
    armed_ = true;
    QTimer::singleShot(kCompleteWithoutPaintMs, this, [this] { QueueCompletion(); });
  }

  bool WholeOpeningBegun() const { return wholeopening_; }

  void AddLaterStep(std::function<void()> step) { latersteps_.push_back(std::move(step)); }

  // Input flows again; what was held is posted in the order it came.
  void Release() {
    setObjectName(QString());
    qApp->removeEventFilter(this);
    for (THeld& h : held_)
      if (h.receiver) QCoreApplication::postEvent(h.receiver, h.event.release());
    held_.clear();
    deleteLater();
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::Paint && receiver->isWidgetType()) {
      // The opening pumps events and repaints its progress inside the window's first show,
      // before the window system shows the window; showing it repaints the whole window, so a
      // painting of any of its parts before that is never seen: each is painted once, after it.
      const QWindow* window = form_.windowHandle();
      const bool hidden = !window || !window->isVisible();
      if (receiver == form_.PaintBox1) {
        if (hidden) return true;
        // The completion runs once this painting has ended.
        if (!form_.inopenfile) QueueCompletion();
        return false;
      }
      return hidden && static_cast<QWidget*>(receiver)->window() == &form_;
    }
    if (!HeldInputEvent(form_.windowHandle(), receiver, event)) return false;
    if (ForOpeningWindow(receiver, event)) return false;
    // A plain move without a button only hovers: a later one replaces it.
    if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
      return true;
    held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    event->accept();
    return true;
  }

 private:
  struct THeld {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };

  // Input the shown opening window takes: its Escape, and the mouse over it (a press that began
  // there keeps its release and drags).
  bool ForOpeningWindow(const QObject* receiver, const QEvent* event) {
    const TOpenPDFForm* opening = form_.OpenPDFForm;
    const bool shown = opening && opening->isVisible();
    if (event->type() == QEvent::Shortcut) {
      for (const QObject* o = receiver; o; o = o->parent())
        if (o == opening) return shown;
      return false;
    }
    if (!shown) {
      pressonopening_ = false;
      return false;
    }
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const QPoint at = opening->mapFrom(&form_, mouse->position().toPoint());
        const bool over = opening->rect().contains(at) || pressonopening_;
        if (event->type() == QEvent::MouseButtonPress && opening->rect().contains(at)) pressonopening_ = true;
        if (event->type() == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton) pressonopening_ = false;
        return over;
      }
      default:
        return false;
    }
  }

  void QueueCompletion() {
    if (!armed_ || queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(this, [this] { Complete(); }, Qt::QueuedConnection);
  }

  void Complete() {
    wholeopening_ = true;
    // A window closed meanwhile needs no document.
    if (form_.isVisible()) {
      // The opening pumps events only inside its loops: drawn whole now, the opening window
      // shows its Cancel from the start instead of page 1's stale picture of it.
      if (TOpenPDFForm* opening = form_.OpenPDFForm) {
        opening->ShowForOpening(&form_);
        opening->repaint();
      }
      form_.openthePDFnow(file_);
      // As after an eager opening; a window closed during the opening needs them no more.
      if (form_.isVisible())
        for (const std::function<void()>& step : latersteps_) step();
    }
    Release();
  }

  TMainForm& form_;
  std::filesystem::path file_;
  bool armed_ = false;
  bool wholeopening_ = false;
  bool queued_ = false;
  bool pressonopening_ = false;
  std::vector<THeld> held_;
  std::vector<std::function<void()>> latersteps_;
};

}  // namespace

void AllowFirstPageStart(bool allow) { firstpagestartallowed = allow; }

bool FirstPageStartPending(const TMainForm& form) {
  return form.findChild<QObject*>(kFirstPageStartName, Qt::FindDirectChildrenOnly) != nullptr;
}

namespace {

// The window's pending first-page start whose whole opening has not begun, or null.
TFirstPageStart* StartBeforeWholeOpening(const TMainForm& form) {
  auto* start =
      dynamic_cast<TFirstPageStart*>(form.findChild<QObject*>(kFirstPageStartName, Qt::FindDirectChildrenOnly));
  return start && !start->WholeOpeningBegun() ? start : nullptr;
}

}  // namespace

bool ShowsFirstPageAlone(const TMainForm& form) { return StartBeforeWholeOpening(form) != nullptr; }

void AfterFirstPageStart(TMainForm& form, std::function<void()> step) {
  if (TFirstPageStart* start = StartBeforeWholeOpening(form))
    start->AddLaterStep(std::move(step));
  else
    step();
}

void OpenStartupFile(TMainForm& form, const std::filesystem::path& fn) {
  if (firstpagestartallowed) {
    // Input is held from before the first-page opening: its end lets events in.
    auto* start = new TFirstPageStart(form);
    // The file joins the recent list once, with the whole opening.
    if (OpenFirstPageOnly(form, fn)) {
      start->Arm(fn);
      return;
    }
    start->Release();
  }
  form.openthePDFnow(fn);
}

}  // namespace vellumor
