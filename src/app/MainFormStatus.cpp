// The caption with the modified mark, and progress in the status bar's third panel. A growing
// value draws on top of the bar; only a falling one repaints the status bar, which starts a new
// operation's bar from empty.
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "app/BatchVerbRun.h"
#include "app/MainForm.h"
#include "app/OpenPDFForm.h"
#include "app/WindowMessages.h"

namespace vellumor {

namespace {

// The third panel: the main window draws it (StatusBar1DrawPanel).
class TProgressPanel : public QLabel {
 public:
  TProgressPanel(TMainForm& form, QWidget* parent) : QLabel(parent), form_(form) {
    setObjectName(QStringLiteral("StatusPanel2"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    form_.StatusBar1DrawPanel(painter, rect());
  }

 private:
  TMainForm& form_;
};

const QColor kNavy(0, 0, 128);

constexpr int64_t kProgressPaintNs = kProgressPaintMs * 1'000'000;

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void TMainForm::CreateStatusBar() {
  StatusPanel0 = new QLabel(this);
  StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
  StatusPanel1 = new QLabel(this);
  StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
  StatusPanel2 = new TProgressPanel(*this, this);
  StatusPanel0->setFixedWidth(350);
  StatusPanel1->setFixedWidth(200);
  StatusPanel2->setFixedWidth(192);
  statusBar()->setObjectName(QStringLiteral("StatusBar1"));
  statusBar()->addWidget(StatusPanel0);
  statusBar()->addWidget(StatusPanel1);
  statusBar()->addWidget(StatusPanel2);
}

void TMainForm::SetStateToModified() {
  modifieddocument = true;
  UpdateCaption();
}

void TMainForm::SetStateToNotModified() {
  modifieddocument = false;
  UpdateCaption();
}

void TMainForm::UpdateCaption() {
  // The mark stands inside the brackets, after the name; without a name there is none.
  if (afilename.empty())
    setWindowTitle(themaincap);
  else
    setWindowTitle(themaincap + QStringLiteral(" - [") + QString::fromStdString(afilename.filename().string()) +
                   (modifieddocument ? QStringLiteral("*]") : QStringLiteral("]")));
}

void TMainForm::SetProStatus(int32_t pro) {
  // Nobody sees a batch verb's progress: painting it would only cost time.
  if (inpaint || BatchVerbRunning()) return;
  if (OpenPDFForm) OpenPDFForm->ProgressBar1->setValue(std::clamp(pro, 0, 100));
  // Loops report every step; the bar changes only with the value (an opening of a thousand
  // pages reports each page, a hundred values).
  if (pro == StatusPosition) return;
  const int64_t now = SteadyNs();
  if (pro < StatusPosition) {
    StatusPosition = pro;
    statusBar()->repaint();
    statuspaintedns = now;
  } else {
    StatusPosition = pro;
    // Painting at once costs about half a millisecond, and loops report up to a hundred steps:
    // a step sooner than kProgressPaintNs after the last painting is shown by one deferred
    // painting (a negative time marks it as due), the full bar always at once.
    if (pro >= 100 || now - std::abs(statuspaintedns) >= kProgressPaintNs) {
      SBarPaintMore();
      statuspaintedns = now;
    } else if (statuspaintedns > 0) {
      statuspaintedns = -statuspaintedns;
      QTimer::singleShot(std::chrono::milliseconds(kProgressPaintMs), this, [this] {
        if (statuspaintedns >= 0 || inpaint) return;  // painted meanwhile, or the page painter runs
        SBarPaintMore();
        statuspaintedns = SteadyNs();
      });
    }
  }
}

void TMainForm::SBarPaintMore() {
  // Qt draws only in a paint event: the panel repaints now, drawing the bar up to StatusPosition.
  StatusPanel2->repaint();
}

void TMainForm::StatusBar1DrawPanel(QPainter& canvas, const QRect& rect) {
  const int position = std::clamp(StatusPosition, 0, 100);
  const int x = rect.left() + (rect.width() * position) / 100;
  canvas.fillRect(QRect(QPoint(rect.left(), rect.top()), QPoint(x - 1, rect.bottom())), kNavy);
  canvas.fillRect(QRect(QPoint(x, rect.top()), rect.bottomRight()), palette().color(QPalette::Button));
  sbrect = rect;
}

void TMainForm::WMUser(int32_t wparam) { SetProStatus(wparam); }

bool TMainForm::event(QEvent* e) {
  if (e->type() == kWMUser) {
    WMUser(static_cast<TWMUserEvent*>(e)->wparam);
    return true;
  }
  return QMainWindow::event(e);
}

}  // namespace vellumor
