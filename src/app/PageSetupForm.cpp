/*
 * Lays out the print settings and draws a live preview of them. The change handlers store nothing:
 * they only ask PaintBox1 to repaint, and its paint event calls back into PaintBox1Paint, which
 * reads the controls and the printer afresh. The picture di and the page size pw, ph are not set
 * here, so they have to be filled in before the preview can show a page. The dialog ends with 1
 * for OK and 2 for Cancel.
 */
#include "app/PageSetupForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/PrintGeometry.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

namespace {

// Passes its paint event on to the form, so the drawing code can sit beside the controls it reads.
// The painter is open on this box only while the call runs.
class TPreviewBox : public QWidget {
 public:
  explicit TPreviewBox(TPageSetupForm* form) : QWidget(form), form_(form) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    form_->PaintBox1Paint(painter);
  }

 private:
  TPageSetupForm* form_;
};

}  // namespace

TPageSetupForm::TPageSetupForm(QWidget* parent, QPrinter* printer) : QDialog(parent), printer(printer) {
  setObjectName(QStringLiteral("PageSetupForm"));
  setWindowTitle(QStringLiteral("Page setup"));
  DPIEd = MakeSpinEdit(this, "DPIEd", 1, 100000, 150, 0, 1);
  ZoomEd = MakeSpinEdit(this, "ZoomEd", 1, 100000, 100, 0, 10);
  ScaleMode = new QComboBox(this);
  ScaleMode->setObjectName(QStringLiteral("ScaleMode"));
  ScaleMode->addItems({QStringLiteral("Use percent value to scale "), QStringLiteral("Scale to fit page for all pages"),
                       QStringLiteral("Scale to fit page for large pages")});
  ScaleMode->setCurrentIndex(0);
  MoveXEd = MakeSpinEdit(this, "MoveXEd", 0, 0, 0, 2, 10);
  MoveYEd = MakeSpinEdit(this, "MoveYEd", 0, 0, 0, 2, 10);
  MarginXEd = MakeSpinEdit(this, "MarginXEd", 0, 0, 0, 2, 10);
  MarginYEd = MakeSpinEdit(this, "MarginYEd", 0, 0, 0, 2, 10);
  UsePhysicalResCheck = new QCheckBox(QStringLiteral("Use physical resolution"), this);
  UsePhysicalResCheck->setObjectName(QStringLiteral("UsePhysicalResCheck"));
  PrinterSetupBtn = new QPushButton(QStringLiteral("Printer setup..."), this);
  PrinterSetupBtn->setObjectName(QStringLiteral("PrinterSetupBtn"));
  DefaultBtn = new QPushButton(QStringLiteral("Default settings"), this);
  DefaultBtn->setObjectName(QStringLiteral("DefaultBtn"));
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
  PaintBox1 = new TPreviewBox(this);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  PaintBox1->setMinimumSize(240, 300);
  ScrollBox1->setWidget(PaintBox1);
  // The box grows with the scroll area, but not below its minimum of 240 x 300; in a smaller view
  // the scroll bars appear instead.
  ScrollBox1->setWidgetResizable(true);

  auto* form = new QFormLayout;
  auto pair = [&](QWidget* a, const QString& unit) {
    auto* row = new QHBoxLayout;
    row->addWidget(a);
    row->addWidget(new QLabel(unit, this));
    return row;
  };
  form->addRow(QStringLiteral("Resolution:"), pair(DPIEd, QStringLiteral("DPI")));
  form->addRow(UsePhysicalResCheck);
  form->addRow(QStringLiteral("Scale:"), pair(ZoomEd, QStringLiteral("%")));
  form->addRow(ScaleMode);
  form->addRow(QStringLiteral("Margin X:"), pair(MarginXEd, QStringLiteral("mm")));
  form->addRow(QStringLiteral("Margin Y:"), pair(MarginYEd, QStringLiteral("mm")));
  form->addRow(QStringLiteral("Move X:"), pair(MoveXEd, QStringLiteral("mm")));
  form->addRow(QStringLiteral("Move Y:"), pair(MoveYEd, QStringLiteral("mm")));
  auto* top = new QHBoxLayout;
  top->addLayout(form);
  top->addWidget(ScrollBox1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(PrinterSetupBtn);
  buttons->addWidget(DefaultBtn);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);

  // Connected last, so the start values set above run no handler. DPIEd and UsePhysicalResCheck
  // have no handler because the preview does not read them.
  connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
  connect(DefaultBtn, &QPushButton::clicked, this, [this] { DefaultBtnClick(); });
  connect(PrinterSetupBtn, &QPushButton::clicked, this, [this] { PrinterSetupBtnClick(); });
  connect(MoveXEd, &QDoubleSpinBox::valueChanged, this, [this] { MoveXEdChange(); });
  connect(MarginXEd, &QDoubleSpinBox::valueChanged, this, [this] { MoveXEdChange(); });
  connect(MoveYEd, &QDoubleSpinBox::valueChanged, this, [this] { MoveYEdChange(); });
  connect(MarginYEd, &QDoubleSpinBox::valueChanged, this, [this] { MoveYEdChange(); });
  connect(ScaleMode, &QComboBox::currentIndexChanged, this, [this] { ScaleModeChange(); });
  connect(ZoomEd, &QDoubleSpinBox::valueChanged, this, [this] { ZoomEdChange(); });
}

// Writes the controls only; repainting is left to the handlers connected in the constructor. The
// scale mode becomes entry 1, fit all pages, while a new dialog starts with entry 0.
void TPageSetupForm::DefaultBtnClick() {
  DPIEd->SetValue(150);
  UsePhysicalResCheck->setChecked(false);
  ScaleMode->setCurrentIndex(1);
  ZoomEd->SetValue(100);
  MarginXEd->SetValue(0);
  MarginYEd->SetValue(0);
  MoveXEd->SetValue(0);
  MoveYEd->SetValue(0);
}

// update() only schedules a paint, so several changes made in one go, as by DefaultBtnClick, end
// in a single repaint.
void TPageSetupForm::MoveXEdChange() { PaintBox1->update(); }
void TPageSetupForm::MoveYEdChange() { PaintBox1->update(); }
void TPageSetupForm::ScaleModeChange() { PaintBox1->update(); }
void TPageSetupForm::ZoomEdChange() { PaintBox1->update(); }

// The page setup dialog works on the printer object itself, so there is no result to copy back.
// The repaint reads the paper again however that dialog was closed.
void TPageSetupForm::PrinterSetupBtnClick() {
  if (printer) {
    QPageSetupDialog dialog(printer, this);
    ShowModal(&dialog);
  }
  PaintBox1->update();
}

// Draws in layers and stops at the first one that lacks data: the dark ground needs nothing, the
// white paper needs a printer and a geometry that is not empty, the page picture needs di and a
// positive size.
void TPageSetupForm::PaintBox1Paint(QPainter& painter) {
  const int W = PaintBox1->width(), H = PaintBox1->height();
  painter.fillRect(0, 0, W, H, palette().color(QPalette::Dark));
  if (!printer) return;
  // The page is measured in printer dots, so the resolution is passed along to relate it to pw and
  // ph, which are in inches: 4800 dots at 600 dots per inch are 8 inches.
  const QRect page = printer->pageRect(QPrinter::DevicePixel).toRect();
  const TPreviewGeometry g =
      PreviewGeometry(W, H, page.width(), page.height(), printer->resolution(), pw, ph, ZoomEd->Value(),
                      ScaleMode->currentIndex(), MarginXEd->Value(), MarginYEd->Value(), MoveXEd->Value(),
                      MoveYEd->Value());
  if (g.empty) return;
  painter.setBrush(Qt::white);
  painter.setPen(Qt::black);
  // A one pixel outline drawn by drawRect reaches one pixel past the given width and height, hence
  // the - 1: a paperw of 200 covers exactly 200 pixels.
  painter.drawRect(g.paperleft, g.papertop, g.paperw - 1, g.paperh - 1);
  if (di.isNull() || g.picw <= 0 || g.pich <= 0) return;
  // A QRect made from two points includes both corners, while clipright and clipbottom are taken
  // as the first pixel outside: 10 and 110 give the 100 pixels from 10 to 109.
  painter.setClipRect(QRect(QPoint(g.clipleft, g.cliptop), QPoint(g.clipright - 1, g.clipbottom - 1)));
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(QRect(g.picx, g.picy, g.picw, g.pich), di);
  painter.setClipping(false);
}

}  // namespace vellumor
