/*
 * Builds three picture windows around one paint box widget, whose events go to callbacks that the
 * windows set in their constructors. In the crop dialog and the viewer a zoom change only asks for
 * a repaint; the paint handler compares the box with the zoomed picture size, resizes it if they
 * differ, and draws once they match. The scroll bars follow from the box size, and dragging or the
 * wheel in the viewer merely moves them. SetPicture has to run before there is anything to draw,
 * and the viewer drops its picture again on closing.
 */
#include "app/PictureWindows.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/FontDialog.h"
#include "app/FormStorage.h"
#include "render/DibImage.h"

namespace vellumor {

namespace {

constexpr int kWheelStep = 20;  // pixels per wheel notch

// Trunc(v x z / 100).
int Zoomed(int64_t v, double z) { return static_cast<int>(std::trunc(static_cast<double>(v) * z / 100.0)); }

// Returns the scroll area and hands the new box back through the reference parameter; setWidget
// makes the area its owner. The area must not resize the box, because the paint handlers set its
// size from the zoom.
QScrollArea* MakeScrollBox(QWidget* parent, TPicturePaintBox*& box) {
  auto* area = new QScrollArea(parent);
  area->setObjectName(QStringLiteral("ScrollBox1"));
  area->setWidgetResizable(false);
  area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  box = new TPicturePaintBox;
  box->setObjectName(QStringLiteral("PaintBox1"));
  // Not empty, since a widget without area gets no paint event and the handlers do their sizing
  // while painting.
  box->resize(1, 1);
  area->setWidget(box);
  return area;
}

}  // namespace

void ScrollByWheel(QScrollArea* area, const QWheelEvent* event) {
  // Qt reports 120 per notch, so a delta of -240 gives -2 notches and moves the bar 40 pixels
  // down. setValue keeps the result within the bar's range.
  const int notches = event->angleDelta().y() / 120;
  // A turn towards the user (negative delta) scrolls down.
  QScrollBar* v = area->verticalScrollBar();
  v->setValue(v->value() - notches * kWheelStep);
}

void TPicturePaintBox::paintEvent(QPaintEvent* event) {
  if (!onpaint) return;
  QPainter p(this);
  onpaint(p, event->rect());
}

void TPicturePaintBox::mousePressEvent(QMouseEvent* event) {
  if (onmousedown) onmousedown(event);
}

void TPicturePaintBox::mouseMoveEvent(QMouseEvent* event) {
  if (onmousemove) onmousemove(event);
}

void TPicturePaintBox::mouseReleaseEvent(QMouseEvent* event) {
  if (onmouseup) onmouseup(event);
}

void TPicturePaintBox::wheelEvent(QWheelEvent* event) {
  // Without a handler the base class leaves the event unaccepted, so it travels on to the scroll
  // area, which scrolls in its own way. The crop dialog relies on this.
  if (!onwheel) {
    QWidget::wheelEvent(event);
    return;
  }
  onwheel(event);
  // Stops the scroll area from scrolling a second time for the same turn.
  event->accept();
}

QSize ZoomedPictureSize(const QImage& picture, double z) {
  return QSize(std::clamp(Zoomed(picture.width(), z), 0, QWIDGETSIZE_MAX),
               std::clamp(Zoomed(picture.height(), z), 0, QWIDGETSIZE_MAX));
}

// Maps the exposed rectangle back to picture pixels and stretches only that piece. A picture 200
// wide shown 800 wide has sx = 0.25, so an exposed strip at x 400, 80 wide, comes from x 100, 20
// wide.
void DrawExposedPart(QPainter& p, const QImage& picture, const QSize& size, const QRect& exposed) {
  if (picture.isNull() || size.isEmpty()) return;
  const QRect target = exposed.intersected(QRect(QPoint(0, 0), size));
  if (target.isEmpty()) return;
  // Taken from the truncated size rather than the zoom, so that the full target covers exactly the
  // full picture. The source rectangle keeps its fractions to let separately painted strips line
  // up.
  const double sx = static_cast<double>(picture.width()) / size.width();
  const double sy = static_cast<double>(picture.height()) / size.height();
  const QRectF source(target.x() * sx, target.y() * sy, target.width() * sx, target.height() * sy);
  // A plain copy: no smoothing.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.drawImage(QRectF(target), picture, source);
}

TCropPictureForm::TCropPictureForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CropPictureForm"));
  setWindowTitle(QStringLiteral("Crop picture..."));
  resize(600, 480);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
  ZoomEd = MakeSpinEdit(this, "ZoomEd", 1, 1000, 100, 0, 10);
  top->addWidget(ZoomEd);
  top->addStretch();
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  top->addWidget(OkBtn);
  layout->addLayout(top);
  ScrollBox1 = MakeScrollBox(this, PaintBox1);
  layout->addWidget(ScrollBox1, 1);
  PaintBox1->onpaint = [this](QPainter& p, const QRect& r) { PaintBox1Paint(p, r); };
  PaintBox1->onmousedown = [this](QMouseEvent* e) {
    PaintBox1MouseDown(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
  };
  connect(ZoomEd, &QDoubleSpinBox::valueChanged, PaintBox1, qOverload<>(&QWidget::update));
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
}

// Leaves crop and cropmode as they are: marks set earlier stay and are drawn over the new picture.
void TCropPictureForm::SetPicture(const dib& pic) {
  di = pic;
  picture = DibImage(di);
  PaintBox1->update();
}

// Turns a click in the zoomed box into picture pixels, so the marks stay valid when the zoom
// changes: x 150 at 200 percent becomes 75. Clicks alternate between the two corners, and the
// values are stored as clicked, so Right may be less than Left.
void TCropPictureForm::PaintBox1MouseDown(int x, int y) {
  const double z = ZoomEd->value();
  const int px = static_cast<int>(std::trunc(x * 100.0 / z));
  const int py = static_cast<int>(std::trunc(y * 100.0 / z));
  if (cropmode == 0) {
    crop.Left = px;
    crop.Top = py;
    cropmode = 1;
  } else {
    crop.Right = px;
    crop.Bottom = py;
    cropmode = 0;
  }
  PaintBox1->update();
}

void TCropPictureForm::PaintBox1Paint(QPainter& p, const QRect& exposed) {
  const double z = ZoomEd->value();
  const QSize size = ZoomedPictureSize(picture, z);
  if (PaintBox1->size() != size) {
    // The resize brings another paint.
    PaintBox1->resize(size);
    return;
  }
  DrawExposedPart(p, picture, size, exposed);
  QPen pen(Qt::red, 1, Qt::DotLine);
  p.setPen(pen);
  p.setBackground(Qt::white);
  // Fills the gaps between the red dots with white, which keeps the lines visible on red or dark
  // pictures.
  p.setBackgroundMode(Qt::OpaqueMode);
  const int h = PaintBox1->height(), w = PaintBox1->width();
  for (int x : {Zoomed(crop.Left, z), Zoomed(crop.Right, z)}) p.drawLine(x, 0, x, h);
  for (int y : {Zoomed(crop.Top, z), Zoomed(crop.Bottom, z)}) p.drawLine(0, y, w, y);
}

TViewPicForm::TViewPicForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("ViewPicForm"));
  setWindowTitle(QStringLiteral("View picture..."));
  resize(600, 480);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
  ZoomEd = MakeSpinEdit(this, "ZoomEd", 5, 9000, 100, 0, 10);
  top->addWidget(ZoomEd);
  top->addStretch();
  ReadyBtn = new QPushButton(QStringLiteral("Close..."), this);
  ReadyBtn->setObjectName(QStringLiteral("ReadyBtn"));
  top->addWidget(ReadyBtn);
  layout->addLayout(top);
  ScrollBox1 = MakeScrollBox(this, PaintBox1);
  layout->addWidget(ScrollBox1, 1);
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  layout->addWidget(StatusBar1);
  PaintBox1->onpaint = [this](QPainter& p, const QRect& r) { PaintBox1Paint(p, r); };
  PaintBox1->onmousedown = [this](QMouseEvent* e) {
    ziehen = true;
    // The grab point is kept in box coordinates, which move with the scrolled picture;
    // PaintBox1MouseMove depends on that.
    ziehx = static_cast<int>(e->position().x());
    ziehy = static_cast<int>(e->position().y());
  };
  PaintBox1->onmousemove = [this](QMouseEvent* e) {
    PaintBox1MouseMove(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
  };
  PaintBox1->onmouseup = [this](QMouseEvent*) { ziehen = false; };
  PaintBox1->onwheel = [this](QWheelEvent* e) { ScrollByWheel(ScrollBox1, e); };
  connect(ZoomEd, &QDoubleSpinBox::valueChanged, PaintBox1, qOverload<>(&QWidget::update));
  // Goes through close() because closeEvent frees the picture; hide() alone would only store the
  // placement.
  connect(ReadyBtn, &QPushButton::clicked, this, &QWidget::close);
  RestoreFormPlacement(this);
}

void TViewPicForm::SetPicture(dib pic) {
  di = std::move(pic);
  picture = DibImage(di);
  PaintBox1->update();
}

void TViewPicForm::PaintBox1Paint(QPainter& p, const QRect& exposed) {
  // Also holds back the resizing. Clearing the flag does not repaint by itself.
  if (donotpaitnow) return;
  const QSize size = ZoomedPictureSize(picture, ZoomEd->value());
  // Width and height are corrected one after the other, each resize bringing another paint.
  if (PaintBox1->width() != size.width()) {
    PaintBox1->resize(size.width(), PaintBox1->height());
  } else if (PaintBox1->height() == size.height()) {
    DrawExposedPart(p, picture, size, exposed);
  } else {
    PaintBox1->resize(PaintBox1->width(), size.height());
  }
}

// Scrolls so that the grabbed point returns under the pointer. Grabbed at 300 with the bar at 100,
// a pointer now at 280 gives 300 + 100 - 280 = 120; the box shifts 20 left and the pointer is over
// 300 again, so ziehx needs no update during the drag.
void TViewPicForm::PaintBox1MouseMove(int x, int y) {
  if (!ziehen) return;
  QScrollBar* h = ScrollBox1->horizontalScrollBar();
  QScrollBar* v = ScrollBox1->verticalScrollBar();
  const int nh = std::clamp(ziehx + h->value() - x, 0, std::max(h->maximum(), 0));
  const int nv = std::clamp(ziehy + v->value() - y, 0, std::max(v->maximum(), 0));
  h->setValue(nh);
  v->setValue(nv);
}

void TViewPicForm::closeEvent(QCloseEvent* event) {
  FreeDib(di);
  // The drawable copy goes together with di, so showing a picture again takes a new SetPicture.
  picture = QImage();
  QDialog::closeEvent(event);
}

void TViewPicForm::hideEvent(QHideEvent* event) {
  SaveFormPlacement(this);
  QDialog::hideEvent(event);
}

TMagnifyForm::TMagnifyForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("MagnifyForm"));
  setWindowTitle(QStringLiteral("Screen magnifier"));
  resize(240, 240);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PaintBox1 = new TPicturePaintBox(this);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  layout->addWidget(PaintBox1);
  // Stretches the whole image over the box, whatever part is exposed, so it follows the window
  // size. Assigning bit triggers no paint; PaintBox1 needs an update afterwards.
  PaintBox1->onpaint = [this](QPainter& p, const QRect&) {
    if (!bit.isNull()) p.drawImage(PaintBox1->rect(), bit);
  };
  RestoreFormPlacement(this);
}

void TMagnifyForm::hideEvent(QHideEvent* event) {
  SaveFormPlacement(this);
  QDialog::hideEvent(event);
}

}  // namespace vellumor
