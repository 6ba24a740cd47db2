// The picture frame's widget. Everything the frame changes reaches the screen through update():
// a paint draws the visible, zoom-snapped part of the picture and then the overlays the gesture
// state describes, rubber bands and the free-hand line in XOR so they show on any colour. The
// marching outline is drawn with the picture while no gesture runs, its visible points only.
#include "bitmapeditor/window/ChildFrame.h"

#include "bitmapeditor/window/EditorCursors.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <algorithm>

#include "platform/pixtrel3/screen/DibScreen.h"

namespace vellumor {

// Answers the view's questions from the widget and passes everything else to the window.
class TMDIChild::ViewHost : public TPictureFrameHost {
 public:
  explicit ViewHost(TMDIChild* child) : child_(child) {}
  // Null until SetWindowHost is called, and null again after SetWindowHost(nullptr). The window is
  // not owned here.
  TPictureFrameHost* window = nullptr;

  TEditorTool ToolDown() override { return window ? window->ToolDown() : TPictureFrameHost::ToolDown(); }
  TToolOptions Options() override { return window ? window->Options() : TPictureFrameHost::Options(); }
  const dib& Pattern() override { return window ? window->Pattern() : TPictureFrameHost::Pattern(); }
  bool TextDialogAccepted() override { return window ? window->TextDialogAccepted() : TPictureFrameHost::TextDialogAccepted(); }
  // This notice goes to the base class and then to the window as well, whereas a question such as
  // ToolDown is answered by just one of them.
  void SetCaption(const std::u16string& text) override {
    TPictureFrameHost::SetCaption(text);
    if (window) window->SetCaption(text);
  }
  void SetStatus(int32_t panel, const std::u16string& text) override {
    TPictureFrameHost::SetStatus(panel, text);
    if (window) window->SetStatus(panel, text);
  }
  void ShowColourReadout(uint32_t colour, const std::u16string& r, const std::u16string& g, const std::u16string& b,
                         const std::u16string& i) override {
    TPictureFrameHost::ShowColourReadout(colour, r, g, b, i);
    if (window) window->ShowColourReadout(colour, r, g, b, i);
  }
  void SwatchChanged(int32_t which, uint32_t colour) override {
    TPictureFrameHost::SwatchChanged(which, colour);
    if (window) window->SwatchChanged(which, colour);
  }
  void UpdateMenuItems() override {
    TPictureFrameHost::UpdateMenuItems();
    if (window) window->UpdateMenuItems();
  }
  void SetZoom(int32_t zin, int32_t zout) override {
    TPictureFrameHost::SetZoom(zin, zout);
    if (window) window->SetZoom(zin, zout);
  }
  void SetZoomBoxItem(int32_t item) override {
    TPictureFrameHost::SetZoomBoxItem(item);
    if (window) window->SetZoomBoxItem(item);
  }
  void PaletteChanged() override {
    if (window) window->PaletteChanged();
  }
  bool Progress(int32_t percent) override { return window ? window->Progress(percent) : TPictureFrameHost::Progress(percent); }
  void Message(const std::u16string& text, const std::u16string& caption_, TMessageIcon icon) override {
    // Either the window or the base class gets the message, so the user is not told twice.
    if (window) window->Message(text, caption_, icon);
    else TPictureFrameHost::Message(text, caption_, icon);
  }
  // Qt grabs the mouse for the widget pressed on until the release; nothing else to take.
  void CaptureMouse(bool take) override { captured = take; }
  bool MouseHeldElsewhere() override {
    // A grab by the paint box itself is the frame's own gesture and does not count as elsewhere.
    QWidget* grabber = QWidget::mouseGrabber();
    return grabber && grabber != child_->PaintBox1;
  }

  void SetCursor(int32_t number) override {
    TPictureFrameHost::SetCursor(number);
    child_->PaintBox1->setCursor(EditorCursor(number));
  }
  void Repaint() override {
    TPictureFrameHost::Repaint();
    child_->PaintBox1->update();
  }
  void OverlayChanged() override { child_->PaintBox1->update(); }
  void SetPaintBoxSize(int32_t w, int32_t h) override {
    TPictureFrameHost::SetPaintBoxSize(w, h);
    // At least 1 x 1, so an empty picture still leaves a widget with an area.
    child_->PaintBox1->resize(std::max(w, 1), std::max(h, 1));
    // The ranges are needed at once (a hidden scroll area updates them only when shown).
    const TPoint32 range = MaxScroll();
    // A scroll bar cuts setValue to its range, so a position set right after a zoom would
    // otherwise be limited by the old picture size.
    child_->horizontalScrollBar()->setRange(0, range.x);
    child_->verticalScrollBar()->setRange(0, range.y);
  }
  TPoint32 ScrollPosition() override { return {child_->horizontalScrollBar()->value(), child_->verticalScrollBar()->value()}; }
  void SetScrollPosition(int32_t h, int32_t v) override {
    child_->horizontalScrollBar()->setValue(h);
    child_->verticalScrollBar()->setValue(v);
  }
  TPoint32 ViewportSize() override { return {child_->viewport()->width(), child_->viewport()->height()}; }

 private:
  TMDIChild* child_;
};

namespace {

TShiftState FrameModifiers(Qt::KeyboardModifiers m) {
  return {m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::AltModifier), m.testFlag(Qt::ControlModifier)};
}

TMouseButton FrameButton(Qt::MouseButton b) {
  // Any button other than right and middle, side buttons included, counts as left.
  return b == Qt::RightButton ? TMouseButton::right : b == Qt::MiddleButton ? TMouseButton::middle : TMouseButton::left;
}

}  // namespace

TFramePaintBox::TFramePaintBox(TMDIChild* frame) : QWidget(frame), frame_(frame) {
  // Without tracking, Qt would send moves only while a button is held.
  setMouseTracking(true);
  // Qt does not erase the widget before a paint, so DrawView has to lay down the background
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The event's region is not looked at: DrawView draws the whole visible part and Qt clips it to
// what needs painting.
void TFramePaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  frame_->DrawView(painter);
}

void TFramePaintBox::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  frame_->PaintBox1MouseDown(FrameButton(event->button()), FrameModifiers(event->modifiers()), p.x(), p.y());
}

void TFramePaintBox::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  frame_->PaintBox1MouseMove(FrameModifiers(event->modifiers()), p.x(), p.y());
}

void TFramePaintBox::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  frame_->PaintBox1MouseUp(FrameButton(event->button()), FrameModifiers(event->modifiers()), p.x(), p.y());
}

TMDIChild::TMDIChild(QWidget* parent) : QScrollArea(parent) {
  viewHost_ = new ViewHost(this);
  SetHost(viewHost_);
  PaintBox1 = new TFramePaintBox(this);
  // The scroll area takes ownership of the paint box. Its size comes from SetPaintBoxSize and not
  // from the viewport, hence setWidgetResizable(false).
  setWidget(PaintBox1);
  setWidgetResizable(false);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setBackgroundRole(QPalette::Dark);
  // Lets moves beside a small picture reach viewportEvent, which hands them to
  // ScrollBox1MouseMove.
  viewport()->setMouseTracking(true);
  Timer1 = new QTimer(this);
  Timer1->setInterval(250);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  Timer1->start();
}

TMDIChild::~TMDIChild() {
  // The TPictureFrame part is destroyed after this body, so it must not keep a pointer to the
  // deleted host.
  SetHost(nullptr);
  delete viewHost_;
}

void TMDIChild::SetWindowHost(TPictureFrameHost* window) { viewHost_->window = window; }

bool TMDIChild::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::MouseMove) {
    const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
    ScrollBox1MouseMove(FrameModifiers(static_cast<QMouseEvent*>(event)->modifiers()), p.x(), p.y());
  }
  return QScrollArea::viewportEvent(event);
}

// The painter works in paint box coordinates, where the visible part starts at the scroll
// position. While a gesture runs its overlay is drawn and the function returns, so the marching
// outline appears only between gestures.
void TMDIChild::DrawView(QPainter& painter) {
  const TPoint32 scroll = Host().ScrollPosition(), view = Host().ViewportSize();
  const TPaintRects r = PaintRectangles(scroll.x, scroll.y, view.x, view.y);
  // Filled before the picture is drawn, so whatever the picture leaves uncovered shows the dark
  // background.
  painter.fillRect(QRect(r.destLeft, r.destTop, r.destWidth, r.destHeight), palette().dark());
  StretchDrawDib(painter, r.destLeft, r.destTop, r.destWidth, r.destHeight, di, r.srcLeft, r.srcBottomRow, r.srcWidth,
                 r.srcHeight);
  const TPaintInfo& p = PaintInfo;
  if (inPaint) {
    painter.save();
    // White in XOR inverts what lies beneath: black turns white and white turns black. A pen of
    // width 0 stays one pixel wide.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 0));
    painter.setBrush(Qt::NoBrush);
    const int32_t kind = Host().Options().TypBox;
    if (PaintZeug == 1) {
      painter.drawLine(p.sx, p.sy, p.ox, p.oy);
    } else if (PaintZeug == 2 || PaintZeug == 4) {
      // The corners are sorted because a drag can go any way: from (50, 40) to (10, 20) the
      // rectangle runs from (10, 20) to (50, 40).
      if (kind <= 1) painter.drawRect(QRect(QPoint(std::min(p.sx, p.ox), std::min(p.sy, p.oy)), QPoint(std::max(p.sx, p.ox), std::max(p.sy, p.oy))));
      else ScreenEllipse(painter, p.sx, p.sy, p.ox - 1, p.oy - 1);
    } else if (PaintZeug == 5 && !sel_.poi1.empty()) {
      // One polyline: joints are drawn once, so XOR leaves none of them out.
      QPolygon line;
      // The points are drawn unconverted, so they have to be in paint box coordinates already.
      for (const TPoint32& q : sel_.poi1[0]) line << QPoint(q.x, q.y);
      painter.drawPolyline(line);
    } else if (PaintZeug == 3 && CloneNow) {
      const TPoint32 c = CloneCross();
      painter.drawLine(c.x - 10, c.y - 10, c.x + 10, c.y + 10);
      painter.drawLine(c.x + 10, c.y - 10, c.x - 10, c.y + 10);
    }
    painter.restore();
    return;
  }
  if (!selaktiv || view.x <= 0 || view.y <= 0) return;
  // The outline's visible points only, set as pixels of one image over the view and drawn once:
  // a wand's outline has millions of points, too many to paint one by one within a tick.
  const int32_t left = ToPicture(scroll.x) - 1, top = ToPicture(scroll.y) - 1;
  const int32_t right = ToPicture(scroll.x + view.x) + 1, bottom = ToPicture(scroll.y + view.y) + 1;
  // At 4:1 each outline point fills a 4 x 4 block; zoomed out, zoomin is 1 and a point is a single
  // pixel.
  const int32_t cell = std::max(zoomin, 1);
  // As large as the view and not the zoomed picture, so a high zoom does not make it grow.
  QImage overlay(view.x, view.y, QImage::Format_ARGB32_Premultiplied);
  if (overlay.isNull()) return;
  overlay.fill(Qt::transparent);
  const int32_t stride = static_cast<int32_t>(overlay.bytesPerLine() / 4);
  auto* pixels = reinterpret_cast<QRgb*>(overlay.bits());
  // OutlineRows narrows the list to an index range for the visible rows; the test in the loop then
  // drops points to the left and right.
  const auto [from, to] = OutlineRows(top, bottom);
  for (size_t i = from; i < to; ++i) {
    const TPoint32& q = selpunkte.ps[i];
    if (q.x < left || q.x > right || q.y < top || q.y > bottom) continue;
    // Both colours are fully opaque, so their premultiplied form is the same value.
    const QRgb colour = OutlineWhite(q.x, q.y) ? 0xFFFFFFFFu : 0xFF000000u;
    const int32_t x0 = ToPaintBox(q.x) - scroll.x, y0 = ToPaintBox(q.y) - scroll.y;
    // The block is cut to the view before writing, as `pixels` has no bounds check: with x0 = -2
    // and cell 4, only columns 0 and 1 are set.
    for (int32_t y = std::max(y0, 0); y < std::min(y0 + cell, view.y); ++y)
      for (int32_t x = std::max(x0, 0); x < std::min(x0 + cell, view.x); ++x) pixels[y * stride + x] = colour;
  }
  // The image starts at the view's corner, which in the painter's coordinates is the scroll
  // position.
  painter.drawImage(scroll.x, scroll.y, overlay);
}

// Draws the text white on black, turns the bright pixels into a 1-bit mask and hands that over as
// the selection. Without lines, or with lines that have no width, nothing happens and the present
// selection stays.
void TMDIChild::PlaceTextAsSelection() {
  if (textLines.isEmpty()) return;
  QFont font = textFont;
  // The mask knows only on and off, so soft letter edges would be lost in it anyway.
  font.setStyleStrategy(QFont::NoAntialias);
  const QFontMetrics metrics(font);
  int width = 0;
  for (const QString& l : textLines) width = std::max(width, metrics.horizontalAdvance(l));
  const int lineHeight = metrics.height();
  const int height = lineHeight * static_cast<int>(textLines.size());
  if (width <= 0 || height <= 0) return;
  QImage bitmap(width, height, QImage::Format_RGB32);
  if (bitmap.isNull()) {
    OutOfMemory();
    return;
  }
  bitmap.fill(Qt::black);
  {
    // The block ends the painter before the image's rows are read below.
    QPainter painter(&bitmap);
    painter.setFont(font);
    painter.setPen(Qt::white);
    int y = 0;
    for (const QString& l : textLines) {
      const int w = metrics.horizontalAdvance(l);
      const int x = Rightb ? width - w : Zentr ? (width - w) / 2 : 0;
      // drawText takes the baseline, so the ascent is added to the top of the line.
      painter.drawText(x, y + metrics.ascent(), l);
      y += lineHeight;
    }
  }
  dib mask;
  newdib(mask, width, height, 1);
  if (!mask.poi) {
    OutOfMemory();
    return;
  }
  // Only the ones are written; the rest relies on newdib starting with pixels of 0.
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(bitmap.constScanLine(y));
    for (int x = 0; x < width; ++x)
      if (qRed(row[x]) > 127) setpixel(mask, x, y, 1);
  }
  PlaceMaskAsSelection(std::move(mask));
}

}  // namespace vellumor
