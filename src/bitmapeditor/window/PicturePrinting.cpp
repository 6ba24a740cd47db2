/*
 * Runs the print dialog and the print job. The dialog's controls become a TPrintChoice, and
 * PrintPlacement turns that choice with the page and picture sizes into a rectangle; preview and
 * job both go through it, so they agree up to rounding. Page sizes are read afresh from the one
 * shared printer whenever they are needed, which is how a change in the set-up dialog reaches the
 * preview. The dialog's di has to be assigned before the percentages can be tied to the picture's
 * shape.
 */
#include "bitmapeditor/window/PicturePrinting.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QVBoxLayout>
#include <cmath>

#include "app/FormStorage.h"
#include "app/Texts.h"
#include "app/TranslateComponents.h"
#include "platform/ModalHook.h"
#include "platform/pixtrel3/screen/DibScreen.h"

namespace vellumor {

namespace {

// Size of the whole sheet, margins included, in device pixels at the printer's current resolution.
// Positions computed from it fit a painter only while the printer is in full-page mode, as
// EditorPrinter sets it.
QSize PrinterPageSize(QPrinter& printer) {
  const QRect page = printer.pageLayout().fullRectPixels(printer.resolution());
  return page.size();
}

class TPrintPreviewBox : public QWidget {
 public:
  explicit TPrintPreviewBox(TPrintForm* owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("PrintPaintBox"));
    setFixedSize(190, 190);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect page = owner_->PreviewPage();
    // PreviewPage is empty when the printer reports no page size; the box then stays bare.
    if (page.isEmpty()) return;
    p.setPen(Qt::white);
    p.setBrush(Qt::white);
    p.drawRect(page);
    const QRect pic = owner_->PreviewPicture();
    if (!pic.isEmpty())
      StretchDrawDib(p, pic.x(), pic.y(), pic.width(), pic.height(), owner_->di, 0, 0, DibWidth(owner_->di),
                     DibHeight(owner_->di));
  }

 private:
  TPrintForm* owner_;
};

// The picture as an image of its own size, which the page then scales.
QImage PrintedPictureImage(const dib& d) {
  const int32_t w = DibWidth(d), h = DibHeight(d);
  QImage image(w, h, QImage::Format_RGB32);
  // A picture without pixels, or one too big to allocate, gives a null image. PrintPicture tests
  // for that, and a painter could not work on it.
  if (image.isNull()) return image;
  // A new QImage holds undefined pixels, so it gets a paper-white ground before the picture is
  // drawn.
  image.fill(Qt::white);
  QPainter p(&image);
  StretchDrawDib(p, 0, 0, w, h, d, 0, 0, w, h);
  return image;
}

}  // namespace

// Builds the printer at the first call and never deletes it, so no QPrinter destructor runs at
// program exit, after the application object may be gone.
QPrinter& EditorPrinter() {
  static QPrinter* printer = [] {
    auto* p = new QPrinter(QPrinter::HighResolution);
    // Puts the painter's origin at the corner of the sheet instead of the printable area, to match
    // the full page rectangle that PrinterPageSize measures.
    p->setFullPage(true);
    return p;
  }();
  return *printer;
}

TPrintForm::TPrintForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PrintForm"));
  setWindowTitle(QStringLiteral("Print picture..."));
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Preview:"), this));
  PrintPaintBox = new TPrintPreviewBox(this);
  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::Panel);
  panel->setFrameShadow(QFrame::Sunken);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addWidget(PrintPaintBox);
  left->addWidget(panel);
  layout->addLayout(left);
  auto* right = new QVBoxLayout;
  auto* form = new QFormLayout;
  form->addRow(new QLabel(QStringLiteral("Print size"), this));
  UseFullCheck = new QRadioButton(QStringLiteral("Use full page"), this);
  UseFullCheck->setObjectName(QStringLiteral("UseFullCheck"));
  UseFullCheck->setChecked(true);
  form->addRow(UseFullCheck);
  UserdefCheck = new QRadioButton(QStringLiteral("User-defined"), this);
  UserdefCheck->setObjectName(QStringLiteral("UserdefCheck"));
  form->addRow(UserdefCheck);
  BreitEdit = MakeSpinEdit(this, "BreitEdit", 1, 100, 50, 0, 1);
  form->addRow(QStringLiteral("Width in %:"), BreitEdit);
  HochEdit = MakeSpinEdit(this, "HochEdit", 1, 100, 50, 0, 1);
  form->addRow(QStringLiteral("Height in %:"), HochEdit);
  form->addRow(new QLabel(QStringLiteral("Print options"), this));
  SverhCheck = new QCheckBox(QStringLiteral("Maintain aspect ratio"), this);
  SverhCheck->setObjectName(QStringLiteral("SverhCheck"));
  SverhCheck->setChecked(true);
  form->addRow(SverhCheck);
  ZentrCheck = new QCheckBox(QStringLiteral("Centered output"), this);
  ZentrCheck->setObjectName(QStringLiteral("ZentrCheck"));
  ZentrCheck->setChecked(true);
  form->addRow(ZentrCheck);
  right->addLayout(form);
  auto* buttons = new QHBoxLayout;
  auto button = [&](QPushButton*& field, const char* name, const QString& text) {
    field = new QPushButton(text, this);
    field->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(field);
  };
  button(PrintSetupBtn, "PrintSetupBtn", QStringLiteral("Setup printer..."));
  button(OkBtn, "OkBtn", QStringLiteral("OK"));
  button(CancelBtn, "CancelBtn", QStringLiteral("&Cancel"));
  OkBtn->setDefault(true);
  right->addLayout(buttons);
  layout->addLayout(right);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // The set-up may have changed paper or orientation, so the height percentage is worked out again
  // from the width for the new page.
  connect(PrintSetupBtn, &QPushButton::clicked, this, [this] {
    PrinterSetupCommand(this);
    PrintPaintBoxPaint();
  });
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{UseFullCheck, SverhCheck, ZentrCheck})
    connect(b, &QAbstractButton::clicked, this, [this] { PrintPaintBoxPaint(); });
  connect(UserdefCheck, &QRadioButton::clicked, this, [this] {
    if (UserdefCheck->isChecked()) BreitEditChange();
  });
  // Either edit drives the other through KeepShape, whose own SetValue can fire these signals
  // again; inedit stops that echo.
  connect(BreitEdit, &QDoubleSpinBox::valueChanged, this, [this] { BreitEditChange(); });
  connect(HochEdit, &QDoubleSpinBox::valueChanged, this, [this] { HochEditChange(); });
}

// UserdefCheck is not read: the two radio buttons share a parent and exclude each other, so
// fullPage tells both. The percentages lose any fraction and are passed on even for a full page.
TPrintChoice TPrintForm::Choice() const {
  TPrintChoice c;
  c.fullPage = UseFullCheck->isChecked();
  c.aspect = SverhCheck->isChecked();
  c.centred = ZentrCheck->isChecked();
  c.breit = static_cast<int32_t>(BreitEdit->Value());
  c.hoch = static_cast<int32_t>(HochEdit->Value());
  return c;
}

QRect TPrintForm::PreviewPage() const {
  const QSize page = PrinterPageSize(EditorPrinter());
  const int32_t BW = PrintPaintBox->width(), BH = PrintPaintBox->height(), PW = page.width(), PH = page.height();
  if (PW <= 0 || PH <= 0) return {};
  // The page's longer side fills the box and the other shrinks in proportion. A 2100 x 2970 page
  // in the 190 x 190 box gives w = 2100 * 190 / 2970 = 134 and a left edge of (190 - 134) / 2 =
  // 28. The products are 64-bit so that large pixel counts cannot overflow.
  int32_t w = BW, h = BH;
  if (PH < PW)
    h = static_cast<int32_t>(int64_t{PH} * BW / PW);
  else
    w = static_cast<int32_t>(int64_t{PW} * BH / PH);
  return QRect((BW - w) / 2, (BH - h) / 2, w, h);
}

// Gives PrintPlacement the shrunken page as if it were the paper, so the answer is already in box
// pixels and needs only the shift to the page's corner.
QRect TPrintForm::PreviewPicture() const {
  const QRect page = PreviewPage();
  const auto r = PrintPlacement(page.width(), page.height(), DibWidth(di), DibHeight(di), Choice());
  if (!r) return {};
  return QRect(page.x() + r->x, page.y() + r->y, r->w, r->h);
}

void TPrintForm::PrintPaintBoxPaint() {
  PrintPaintBox->update();
  BreitEditChange();
}

// Keeps the printed shape the picture's: one percentage from the other, through the page's own
// proportions.
void TPrintForm::KeepShape(bool fromwidth) {
  const QSize page = PrinterPageSize(EditorPrinter());
  const int32_t w = DibWidth(di), h = DibHeight(di);
  // Besides the nested call and the unchecked box, this keeps zero sizes out of the divisions
  // below. The repaint still happens, because the edited percentage alone changes the preview.
  if (inedit || !SverhCheck->isChecked() || w <= 0 || h <= 0 || page.isEmpty()) {
    PrintPaintBox->update();
    return;
  }
  inedit = true;
  // The percentages refer to different page sides, so the picture's ratio must be corrected by the
  // page's. For a 400 x 300 picture on a 2100 x 2970 page, a width of 50 gives 50 * 300 / 400 *
  // 2100 / 2970 = 26.5, cut to 26.
  if (fromwidth)
    HochEdit->SetValue(std::trunc(BreitEdit->Value() * h / w * page.width() / page.height()));
  else
    BreitEdit->SetValue(std::trunc(HochEdit->Value() * w / h * page.height() / page.width()));
  PrintPaintBox->update();
  inedit = false;
}

void TPrintForm::BreitEditChange() { KeepShape(true); }

void TPrintForm::HochEditChange() { KeepShape(false); }

void TPrintForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The constructor runs before di is assigned, so the percentages cannot be fitted there.
  BreitEditChange();
}

bool PrintPicture(const dib& picture, QPrinter& printer, const TPrintChoice& choice) {
  const QSize page = PrinterPageSize(printer);
  // Without a page size the placement would divide by zero: nothing is printed.
  const auto r = PrintPlacement(page.width(), page.height(), DibWidth(picture), DibHeight(picture), choice);
  if (!r) {
    ShowErrorMessage(QStringLiteral("The printer has no page size: nothing was printed."));
    return false;
  }
  printer.setDocName(Text(85) + QLatin1Char(' ') + Text(90));
  const QImage image = PrintedPictureImage(picture);
  QPainter painter;
  // The image is tested first, so an unusable picture never opens a job on the printer.
  if (image.isNull() || !painter.begin(&printer)) return false;
  painter.drawImage(QRect(r->x, r->y, r->w, r->h), image);
  return painter.end();
}

void PrintPictureCommand(TPictureFrame& frame, QWidget* parent) {
  TPrintForm form(parent);
  TranslateComponents(&form);
  // Must come before BreitEditChange, which takes the aspect ratio from di.
  form.di = frame.di;
  form.BreitEditChange();
  if (ShowModal(&form) != QDialog::Accepted) return;
  PrintPicture(frame.di, EditorPrinter(), form.Choice());
}

void PrinterSetupCommand(QWidget* parent) {
  // The dialog writes the accepted settings into the shared printer itself. Its result is not
  // needed, since nothing is printed from here.
  QPrintDialog dialog(&EditorPrinter(), parent);
  dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
  ShowModal(&dialog);
}

}  // namespace vellumor
