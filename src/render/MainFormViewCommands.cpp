// The controls that drive the page view: the page-number spin edit with its "n of N" display,
// the zoom, and zoom to page width. Changing a spin edit's value runs its change handler, so
// every command here works by writing a value and letting the handlers follow.
#include <QAction>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QToolBar>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

#include "app/MainForm.h"
#include "app/Texts.h"
#include "render/PaintBox.h"
#include "render/ScrollBox.h"
#include "render/UpDown.h"

namespace vellumor {

namespace {

// A ruler's paint box: its paint event paints the ruler.
class TRulerBox : public QWidget {
 public:
  TRulerBox(TMainForm& form, bool horizontal, QWidget* parent)
      : QWidget(parent), form_(form), horizontal_(horizontal) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    form_.PaintRuler(painter, this, horizontal_);
  }

 private:
  TMainForm& form_;
  bool horizontal_;
};

}  // namespace

void TMainForm::CreatePageViewControls() {
  if (auto* box = dynamic_cast<TScrollBox*>(ScrollBox1)) box->SetView(PaintBox1);
  VertScrollbar = ScrollBox1->verticalScrollBar();
  HorzScrollBar = ScrollBox1->horizontalScrollBar();
  VertScrollbar->setSingleStep(20);
  VertScrollbar->setPageStep(120);
  HorzScrollBar->setSingleStep(20);
  HorzScrollBar->setPageStep(120);
  // A scroll step re-blits the cached pages: nothing is rendered.
  auto scrolled = [this] {
    paintforscrollonly = !PageViewPainting();
    RepaintPageView(PaintBox1);
    paintforscrollonly = false;
  };
  connect(VertScrollbar, &QScrollBar::valueChanged, this, scrolled);
  connect(HorzScrollBar, &QScrollBar::valueChanged, this, scrolled);

  // The rulers lie in the scroll box's margins, above and left of the view, while shown.
  TRuler = new TRulerBox(*this, true, ScrollBox1);
  TRuler->setObjectName(QStringLiteral("TRuler"));
  LRuler = new TRulerBox(*this, false, ScrollBox1);
  LRuler->setObjectName(QStringLiteral("LRuler"));
  TRuler->hide();
  LRuler->hide();

  PageToolBar = addToolBar(QStringLiteral("Pages"));
  PageToolBar->setObjectName(QStringLiteral("PageToolBar"));
  PageEdit = new QLineEdit(PageToolBar);
  PageEdit->setObjectName(QStringLiteral("PageEdit"));
  PageEdit->setAlignment(Qt::AlignCenter);
  PageEdit->setFixedWidth(110);
  connect(PageEdit, &QLineEdit::returnPressed, this, [this] {
    int key = 13;
    PageEditKeyPress(key);
  });
  PageToolBar->addWidget(PageEdit);

  // Whole page numbers; the value is read rounded, as every caller expects.
  pageed = new QDoubleSpinBox(PageToolBar);
  pageed->setObjectName(QStringLiteral("pageed"));
  pageed->setDecimals(0);
  pageed->setRange(1, 10000);
  pageed->setValue(1);
  connect(pageed, &QDoubleSpinBox::valueChanged, this, [this] { PageEdChange(); });
  PageToolBar->addWidget(pageed);

  zoomed = new QDoubleSpinBox(PageToolBar);
  zoomed->setObjectName(QStringLiteral("zoomed"));
  zoomed->setDecimals(2);
  zoomed->setRange(1, 30000);
  zoomed->setSingleStep(10);
  zoomed->setValue(100);
  connect(zoomed, &QDoubleSpinBox::valueChanged, this, [this] { ZoomEdChange(); });
  // zoomed holds the zoom but is hidden: the user types into Edit7 and steps with its arrows.
  PageToolBar->addWidget(zoomed)->setVisible(false);
  Edit7 = new QLineEdit(QStringLiteral("100"), PageToolBar);
  Edit7->setObjectName(QStringLiteral("Edit7"));
  Edit7->setFixedWidth(56);
  Edit7->setAlignment(Qt::AlignRight);
  Edit7->setToolTip(QStringLiteral("Zoom (%)"));
  PageToolBar->addWidget(Edit7);
  zoomshowed = new TUpDown(Edit7, PageToolBar);
  zoomshowed->setObjectName(QStringLiteral("zoomshowed"));
  zoomshowed->Min = 1;
  zoomshowed->Max = 30000;
  zoomshowed->Increment = 10;
  {
    const QSignalBlocker quiet(Edit7);
    zoomshowed->SetPosition(100);
  }
  PageToolBar->addWidget(zoomshowed);
  connect(Edit7, &QLineEdit::textChanged, this, [this] { ZoomShowEdChange(); });

  // "Zoom to page width" (ZoomWidthBtn) stands in the main window's tool bar with the other zoom
  // commands.

  ShowPageNumber();
  InstallPageViewInput();
}

void TMainForm::ShowPageNumber() {
  // Without a document there is no page to name.
  if (pages.Count() == 0) {
    PageEdit->clear();
    return;
  }
  PageEdit->setText(QString::number(static_cast<int64_t>(std::trunc(pageed->value()))) + QStringLiteral(" ") +
                    Text(28) + QString::number(pages.Count()));
}

void TMainForm::PageEdChange() {
  // Many interpreted pages hold many object lists: past ten, all are dropped.
  uint32_t interpreted = 0;
  for (uint32_t i = 0; i < pages.Count(); ++i)
    if (pages[i].interpreted) ++interpreted;
  if (interpreted > 10) deinterpretall();

  inpageedchange = true;
  // Below 1 (no pages) the spin edit keeps its minimum.
  if (pageed->value() > pages.Count()) pageed->setValue(pages.Count());
  ShowPageNumber();
  isthispagepainted = false;
  // A changed scroll position repaints the view.
  if (!setnoscrollpos) SetScrollposToPage();
  inpageedchange = false;
  UpdateRotBox();
}

void TMainForm::PageEditKeyPress(int& key) {
  if (key != 13) return;
  key = 0;
  const QString text = PageEdit->text();
  const qsizetype blank = text.indexOf(QLatin1Char(' '));
  bool ok = false;
  const int number = (blank < 0 ? text : text.left(blank)).toInt(&ok);
  if (ok)
    pageed->setValue(number);
  else
    ShowPageNumber();
}

void TMainForm::ZoomEdChange() {
  if (inchangezoom) return;
  // Cached pages were rendered at the old zoom.
  DelAllPageBits();
  DeHighlightAll();
  inchangezoom = true;
  if (zoomshowed) {
    zoomshowed->SetPosition(static_cast<int>(std::trunc(zoomed->value())));
    // At least 1: below 5 % a step of R(zoom / 10) would not move.
    zoomshowed->Increment = std::max(1, static_cast<int>(std::nearbyint(zoomed->value() / 10)));
  }
  inchangezoom = false;
  BeendeTextEditieren();
  PaintBox1->update();
}

void TMainForm::ZoomShowEdChange() {
  if (inchangezoom || !zoomshowed) return;
  int position = zoomshowed->Position();
  if (position > 30000) {
    const QSignalBlocker quiet(Edit7);
    zoomshowed->SetPosition(30000);
    position = 30000;
  }
  // The strip point at the view's centre, kept there.
  const int64_t cx = HorzScrollBar->value() + PaintBox1->width() / 2;
  const int64_t cy = VertScrollbar->value() + PaintBox1->height() / 2;
  const float old = static_cast<float>(zoomed->value());
  inchangezoom = true;
  zoomed->setValue(position);
  zoomshowed->Increment = std::max(1, static_cast<int>(std::nearbyint(zoomed->value() / 10)));
  inchangezoom = false;
  const double now = zoomed->value();
  const int64_t nx = std::llrint(cx * now / old), ny = std::llrint(cy * now / old);
  DelAllPageBits();
  DeHighlightAll();
  CalcScrollRange();
  {
    // Set without a repaint each: the view is painted once below.
    const QSignalBlocker h(HorzScrollBar), v(VertScrollbar);
    HorzScrollBar->setValue(static_cast<int>(std::clamp<int64_t>(nx - ScrollBox1->viewport()->width() / 2, INT32_MIN, INT32_MAX)));
    VertScrollbar->setValue(static_cast<int>(std::clamp<int64_t>(ny - ScrollBox1->viewport()->height() / 2, INT32_MIN, INT32_MAX)));
  }
  ShowPageNumber();
  PaintBox1->update();
}

void TMainForm::ZoomWidthBtnClick() {
  const int32_t p = PageEdValue();
  if (p >= 1 && static_cast<uint32_t>(p) <= pages.Count()) {
    const TPageRec& page = *pages.GetObject(static_cast<uint32_t>(p - 1));
    const int32_t state = PaintingState(page);
    const double n = std::trunc(pageed->value());
    const double dpi = ViewDpi();
    const TPageBox& b = page.pagebox;
    const double across = state == 1 || state == 2 ? b.y2 - b.y1 : b.x2 - b.x1;
    const double e = std::nearbyint(across * dpi / 72);
    // The page fills the view's width less 20 pixels. A page without width keeps the zoom.
    if (e > 0) zoomed->setValue((ScrollBox1->viewport()->width() * 100.0 - 2000) / e);
    pageed->setValue(n);
    SetScrollposToPage();
  }
  HorzScrollBar->setValue(HorzScrollBar->maximum() / 2);
}

}  // namespace vellumor
