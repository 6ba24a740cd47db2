/*
 * Shows a rendered page on which the user marks a point, drawn as a red cross. A click is
 * converted from preview pixels to 1/72 inch units and stored in the main form, and the paint
 * handler converts it back, so the cross stays on the same page spot when the zoom changes. The
 * click, button and page handlers change state and request a repaint; the drawing itself happens
 * in PaintBox3Paint. As the point lives in the main form, a click takes effect at once, before OK.
 */
#include "app/SelectLocationForm.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/FontDialog.h"
#include "app/MainForm.h"
#include "app/PictureWindows.h"
#include "platform/gdi/GdiFonts.h"
#include "render/BitmapPart.h"

namespace vellumor {

namespace {

// Passes the page painter may ask for before the preview gives up on it.
constexpr int kMaxPreviewPasses = 4;

}  // namespace

TSelectLocationForm::TSelectLocationForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SelectLocationForm"));
  setWindowTitle(QStringLiteral("Select link location"));
  resize(640, 560);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  ZoomEd3 = MakeSpinEdit(this, "ZoomEd3", 10, 300, 50, 0, 10);
  PageED3 = MakeSpinEdit(this, "PageED3", 1, 10000, 1, 0, 1);
  form->addRow(QStringLiteral("Zoom:"), ZoomEd3);
  form->addRow(QStringLiteral("Page:"), PageED3);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("Click on a place in the document to select a destination for the bookmark."), this));
  SetTo00Btn = new QPushButton(QStringLiteral("Set to left upper corner..."), this);
  SetTo00Btn->setObjectName(QStringLiteral("SetTo00Btn"));
  SetTo00Btn->setAutoDefault(false);
  layout->addWidget(SetTo00Btn);
  ScrollBox3 = new QScrollArea(this);
  ScrollBox3->setObjectName(QStringLiteral("ScrollBox3"));
  ScrollBox3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PaintBox3 = new TPicturePaintBox;
  PaintBox3->setObjectName(QStringLiteral("PaintBox3"));
  PaintBox3->resize(200, 200);
  ScrollBox3->setWidget(PaintBox3);
  layout->addWidget(ScrollBox3, 1);
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  layout->addWidget(OkBtn, 0, Qt::AlignRight);
  PaintBox3->onpaint = [this](QPainter& p, const QRect&) { PaintBox3Paint(p); };
  // Every mouse button picks.
  PaintBox3->onmousedown = [this](QMouseEvent* e) {
    PaintBox3MouseDown(static_cast<int>(e->position().x()), static_cast<int>(e->position().y()));
  };
  PaintBox3->onwheel = [this](QWheelEvent* e) { ScrollByWheel(ScrollBox3, e); };
  connect(SetTo00Btn, &QPushButton::clicked, this, [this] { SetTo00BtnClick(); });
  connect(PageED3, &QDoubleSpinBox::valueChanged, this, [this] { PageED3Change(); });
  // A repaint is enough here, as the stored point does not depend on the zoom.
  connect(ZoomEd3, &QDoubleSpinBox::valueChanged, PaintBox3, qOverload<>(&QWidget::update));
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TSelectLocationForm::PaintBox3MouseDown(int x, int y) {
  const double dpi = gdi::ScreenLogPixels();
  const double z = ZoomEd3->value();
  // Undoes screen resolution and zoom: at 96 dpi and zoom 50, x = 200 gives 200 * 72 / 96 * 100 /
  // 50 = 300.
  MainForm->globalxp = static_cast<float>(x * 72.0 / dpi * 100.0 / z);
  MainForm->globalyp = static_cast<float>(y * 72.0 / dpi * 100.0 / z);
  PaintBox3->update();
}

void TSelectLocationForm::SetTo00BtnClick() {
  MainForm->globalxp = 0;
  MainForm->globalyp = 0;
  PaintBox3->update();
}

void TSelectLocationForm::PageED3Change() {
  const int32_t count = MainForm ? static_cast<int32_t>(MainForm->pages.Count()) : 0;
  // setValue fires valueChanged and enters this handler again; by then the value equals count, so
  // it goes no deeper. With no pages there is no limit to apply.
  if (count > 0 && PageED3->value() > count) PageED3->setValue(count);
  PaintBox3->update();
}

void TSelectLocationForm::PaintBox3Paint(QPainter& p) {
  if (!MainForm) return;
  const double z = ZoomEd3->value();
  if (MainForm->pages.Count() > 0) {
    TBitmapPart target;
    // At least one pixel each way, so the image is never empty even if the paint box has no size.
    target.SetWidth(std::max(PaintBox3->width(), 1));
    target.SetHeight(std::max(PaintBox3->height(), 1));
    target.image.fill(palette().color(QPalette::Window));
    bool again = true;
    // PaintPage sets again when it wants another pass; after four passes the bitmap is shown as it
    // stands.
    for (int pass = 0; again && pass < kMaxPreviewPasses; ++pass) {
      again = false;
      MainForm->PaintPage(target.Canvas(), static_cast<int32_t>(PageED3->value()), static_cast<float>(z), false, 1, 5,
                          5, again, PaintBox3, true, false);
    }
    target.Canvas().ReleasePainter();
    p.drawImage(0, 0, target.image);
  }
  const double dpi = gdi::ScreenLogPixels();
  // The inverse of the click conversion: 300 at 96 dpi and zoom 50 gives 300 * 96 / 72 * 50 / 100
  // = 200.
  const int x = static_cast<int>(std::nearbyint(MainForm->globalxp * dpi / 72.0 * z / 100.0));
  const int y = static_cast<int>(std::nearbyint(MainForm->globalyp * dpi / 72.0 * z / 100.0));
  p.setPen(QPen(Qt::red, 2));
  p.setBackgroundMode(Qt::OpaqueMode);
  // The arms reach 10 pixels at any zoom, and the cross is drawn even when no page is open.
  p.drawLine(x - 10, y - 10, x + 10, y + 10);
  p.drawLine(x + 10, y - 10, x - 10, y + 10);
}

}  // namespace vellumor
