#include "app/OpenPDFForm.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace vellumor {

namespace {

// A loading step reports every percent, and the bar repaints at once on each: in a short opening
// that painting costs more than the loading. Every value still reaches the bar (and its
// valueChanged); the painting a new value asks for sooner than kProgressPaintMs after the last one
// draws the last painting again from a copy, and one later painting shows the value. The copy is
// needed: a backing store need not keep a widget's earlier pixels (X11's handed the region back
// blank, and the bar stayed empty through a long opening). Every other painting (exposed, grabbed,
// rendered) draws the bar as usual.
class TOpenProgressBar : public QProgressBar {
 public:
  explicit TOpenProgressBar(QWidget* parent) : QProgressBar(parent) {
    // Every painting covers the whole bar: the window's background under the rounded frame too.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(this, &QProgressBar::valueChanged, this, [this](int v) { changedto_ = v; });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const bool asked = changedto_ == value();
    changedto_.reset();
    const bool edge = value() <= minimum() || value() >= maximum();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    QPainter painter(this);
    if (asked && !edge && painted_.isValid() && painted_.elapsed() < kProgressPaintMs && shown_.size() == pixels) {
      painter.drawPixmap(0, 0, shown_);
      if (!pending_) {
        pending_ = true;
        QTimer::singleShot(kProgressPaintMs - painted_.elapsed(), this, [this] {
          pending_ = false;
          update();
        });
      }
      return;
    }
    if (shown_.size() != pixels) {
      shown_ = QPixmap(pixels);
      shown_.setDevicePixelRatio(ratio);
    }
    {
      QPainter copy(&shown_);
      if (QWidget* window = parentWidget())
        copy.fillRect(rect(), window->palette().brush(window->backgroundRole()));
      else
        copy.fillRect(rect(), palette().brush(backgroundRole()));
      QStyleOptionProgressBar option;
      initStyleOption(&option);
      style()->drawControl(QStyle::CE_ProgressBar, &option, &copy, this);
    }
    painter.drawPixmap(0, 0, shown_);
    painted_.start();
  }
  // Newly shown or resized, the copy may not be what the bar looks like now.
  void showEvent(QShowEvent* event) override {
    painted_.invalidate();
    QProgressBar::showEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    painted_.invalidate();
    QProgressBar::resizeEvent(event);
  }

 private:
  QElapsedTimer painted_;
  QPixmap shown_;                 // the last painting, drawn again while a painting is left out
  std::optional<int> changedto_;  // the value whose own repaint is coming
  bool pending_ = false;
};

}  // namespace

TOpenPDFForm::TOpenPDFForm(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("OpenPDFForm"));
  setWindowTitle(QStringLiteral("Open PDF file..."));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(2);
  setAutoFillBackground(true);
  resize(420, 300);

  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel(QStringLiteral("Open PDF file..."), this);
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  layout->addWidget(caption);

  Label1 = new QLabel(QStringLiteral("Opening the PDF file now... This could take a while if the file is big."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);
  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  ProgressBar1 = new TOpenProgressBar(this);
  ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  ProgressBar2 = new TOpenProgressBar(this);
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) {
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  StatusMemo = new QPlainTextEdit(this);
  StatusMemo->setObjectName(QStringLiteral("StatusMemo"));
  StatusMemo->setReadOnly(true);
  // The info-tip colours set the status lines apart from the document's own windows.
  QPalette tip = StatusMemo->palette();
  tip.setColor(QPalette::Base, tip.color(QPalette::ToolTipBase));
  tip.setColor(QPalette::Text, tip.color(QPalette::ToolTipText));
  StatusMemo->setPalette(tip);
  BreakBtn = new QPushButton(QStringLiteral("Cancel action..."), this);
  BreakBtn->setObjectName(QStringLiteral("BreakBtn"));
  BreakBtn->setFocusPolicy(Qt::NoFocus);
  connect(BreakBtn, &QPushButton::clicked, this, [this] { BreakBtnClick(); });
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setSizeGripEnabled(false);

  layout->addWidget(Label1);
  layout->addWidget(Label2);
  layout->addWidget(ProgressBar1);
  layout->addWidget(ProgressBar2);
  layout->addWidget(StatusMemo, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BreakBtn);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar1);

  // Escape stops the opening wherever the keyboard focus is in the main window, while this
  // window is shown.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] { BreakBtnClick(); });
  hide();
}

void TOpenPDFForm::BreakBtnClick() {
  if (onBreak) onBreak();
}

void TOpenPDFForm::ShowForOpening(QWidget* mainwindow) {
  if (mainwindow && parentWidget() != mainwindow) setParent(mainwindow);
  Label2->clear();
  StatusMemo->clear();
  ProgressBar1->setValue(0);
  ProgressBar2->setValue(0);
  if (QWidget* p = parentWidget()) move(std::max(0, (p->width() - width()) / 2), std::max(0, (p->height() - height()) / 2));
  show();
  raise();
}

void TOpenPDFForm::AddLine(const QString& line) { StatusMemo->appendPlainText(line); }

void TOpenPDFForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    BreakBtnClick();
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace vellumor
