/*
 * Builds two like panels, one for the page and one for the crop box, and keeps width and height in
 * proportion where asked. The edits must be filled before the dialog is shown, because FormShow
 * then records their sizes as the base of the proportion. Each change handler computes the partner
 * edit from that base, and the shared inchange flag stops the partner's own handler from
 * answering. The dialog ends with 1 for OK and 2 for Cancel.
 */
#include "app/PageSizeForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/ProgramOptions.h"
#include "platform/widgets/RxSpinEdit.h"

namespace vellumor {

namespace {

// Each size is kept in both units so that a preset puts round figures into the edits: Letter is
// 8.5 x 11 inches, but 216 x 279 mm instead of 215.9 x 279.4.
struct TPaperPreset {
  const char* caption;
  double inchw, inchh;  // in inch units
  double mmw, mmh;      // in millimetres
};

// The position is the preset's number for PresetClick and decides its button, so the order here is
// also the order of the buttons. The count of 6 is repeated in the loops, in PresetClick and in
// the size of PresetBtn.
const TPaperPreset kPresets[6] = {
    {"Letter", 8.5, 11, 216, 279},
    {"Legal", 8.5, 14, 216, 356},
    {"A5", 148 / kMmPerInch, 210 / kMmPerInch, 148, 210},
    {"A4", 210 / kMmPerInch, 297 / kMmPerInch, 210, 297},
    {"A3", 297 / kMmPerInch, 420 / kMmPerInch, 297, 420},
    {"A2", 420 / kMmPerInch, 594 / kMmPerInch, 420, 594},
};

}  // namespace

TPageSizeForm::TPageSizeForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PageSizeForm"));
  setWindowTitle(QStringLiteral("Change page size"));
  auto* layout = new QVBoxLayout(this);
  // Builds one panel and stores the new controls through the references and pointers passed in, so
  // the same code fills the members of either panel. When use is given, it takes the first row and
  // moves the others down by one.
  auto panel = [&](const QString& title, TRxSpinEdit*& w, TRxSpinEdit*& h, TRxSpinEdit*& l, TRxSpinEdit*& b,
                   const char* names[4], QLabel** labels[4], QCheckBox*& aspect, const char* aspectname,
                   int firstpreset, QCheckBox* use) {
    auto* box = new QGroupBox(title, this);
    auto* grid = new QGridLayout(box);
    int row = 0;
    if (use) grid->addWidget(use, row++, 0, 1, 3);
    const QString captions[4] = {QStringLiteral("Width:"), QStringLiteral("Height:"),
                                 QStringLiteral("Start of the page from left:"),
                                 QStringLiteral("Start of the page from bottom:")};
    TRxSpinEdit** edits[4] = {&w, &h, &l, &b};
    for (int i = 0; i < 4; ++i) {
      // Width and height start their range at 25, while the two offsets may go down to -20000, as
      // a page box can begin left of or below the origin.
      const bool size = i < 2;
      *edits[i] = MakeSpinEdit(box, names[i], size ? 25 : -20000, 20000, 25, 2, 1);
      *labels[i] = new QLabel(QStringLiteral(" mm"), box);
      grid->addWidget(new QLabel(captions[i], box), row, 0);
      grid->addWidget(*edits[i], row, 1);
      grid->addWidget(*labels[i], row, 2);
      ++row;
    }
    aspect = new QCheckBox(QStringLiteral("Maintain aspect ratio"), box);
    aspect->setObjectName(QString::fromLatin1(aspectname));
    grid->addWidget(aspect, row++, 0, 1, 3);
    auto* presets = new QHBoxLayout;
    for (int n = 0; n < 6; ++n) {
      auto* button = new QPushButton(QString::fromLatin1(kPresets[n].caption), box);
      button->setObjectName(QStringLiteral("BitBtn%1").arg(firstpreset + n));
      // The button names count from 3, the array from 0: BitBtn3 lands in slot 0, and BitBtn14,
      // the last of the panel starting at 9, in slot 11.
      PresetBtn[firstpreset - 3 + n] = button;
      presets->addWidget(button);
    }
    grid->addLayout(presets, row, 0, 1, 3);
    layout->addWidget(box);
  };
  const char* medianames[4] = {"BreitEd", "HochEd", "LeftEd", "BottomEd"};
  QLabel** medialabels[4] = {&Label5, &Label6, &Label7, &Label8};
  panel(QStringLiteral("Page"), BreitEd, HochEd, LeftEd, BottomEd, medianames, medialabels, MaintainAspect1Check,
        "MaintainAspect1Check", 3, nullptr);
  // Made before the panel, which needs it for its first row.
  usecropcheck = new QCheckBox(QStringLiteral("Use the following crop box:"), this);
  usecropcheck->setObjectName(QStringLiteral("usecropcheck"));
  const char* cropnames[4] = {"cbreited", "choched", "clefted", "cbottomed"};
  QLabel** croplabels[4] = {&Label13, &Label14, &Label15, &Label16};
  panel(QStringLiteral("Crop box"), cbreited, choched, clefted, cbottomed, cropnames, croplabels,
        MaintainAspect2Check, "MaintainAspect2Check", 9, usecropcheck);

  ZoomProportionalCheck = new QRadioButton(QStringLiteral("Zoom content proportional to page width"), this);
  ZoomProportionalCheck->setObjectName(QStringLiteral("ZoomProportionalCheck"));
  UseFreeZoomCheck = new QRadioButton(QStringLiteral("Use free zoom value"), this);
  UseFreeZoomCheck->setObjectName(QStringLiteral("UseFreeZoomCheck"));
  UseFreeZoomCheck->setChecked(true);
  zoomed = MakeSpinEdit(this, "zoomed", 1, 10000, 100, 2, 1);
  auto* zoomrow = new QHBoxLayout;
  zoomrow->addWidget(new QLabel(QStringLiteral("Zoom content:"), this));
  zoomrow->addWidget(zoomed);
  zoomrow->addWidget(new QLabel(QStringLiteral("%"), this));
  layout->addWidget(ZoomProportionalCheck);
  layout->addWidget(UseFreeZoomCheck);
  layout->addLayout(zoomrow);
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);

  connect(OkBtn, &QPushButton::clicked, this, [this] { done(1); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { done(2); });
  connect(BreitEd, &QDoubleSpinBox::valueChanged, this, [this] { BreitEdChange(); });
  connect(HochEd, &QDoubleSpinBox::valueChanged, this, [this] { HochEdChange(); });
  connect(cbreited, &QDoubleSpinBox::valueChanged, this, [this] { cbreitedChange(); });
  connect(choched, &QDoubleSpinBox::valueChanged, this, [this] { chochedChange(); });
  // clicked, unlike toggled, is not sent by setChecked, so PresetClick can untick the boxes
  // without running these handlers.
  connect(MaintainAspect1Check, &QCheckBox::clicked, this, [this] { MaintainAspect1CheckClick(); });
  connect(MaintainAspect2Check, &QCheckBox::clicked, this, [this] { MaintainAspect2CheckClick(); });
  // Slots 0 to 5 belong to the page and 6 to 11 to the crop box: slot 8 gives preset 2, A5, for
  // the crop box.
  for (int n = 0; n < 12; ++n)
    connect(PresetBtn[n], &QPushButton::clicked, this, [this, n] { PresetClick(n % 6, n >= 6); });
}

void TPageSizeForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// The base stays fixed while the user edits, so rounding in one step is not carried into the next.
void TPageSizeForm::FormShow() {
  oldbreit = BreitEd->Value();
  oldhoch = HochEd->Value();
  oldcbreit = cbreited->Value();
  oldchoch = choched->Value();
}

// With a base of 210 x 297, a width of 105 sets the height to 297 * 105 / 210 = 148.5. While
// inchange is set, the change this causes in HochEd returns at once instead of writing the width
// back. A base width of 0 leaves the height alone, as there is no ratio to divide by.
void TPageSizeForm::BreitEdChange() {
  if (inchange) return;
  inchange = true;
  if (MaintainAspect1Check->isChecked() && oldbreit != 0) HochEd->SetValue(oldhoch * BreitEd->Value() / oldbreit);
  inchange = false;
}

// The same rule from the other side: on a base of 210 x 297, a height of 148.5 sets the width to
// 105.
void TPageSizeForm::HochEdChange() {
  if (inchange) return;
  inchange = true;
  if (MaintainAspect1Check->isChecked() && oldhoch != 0) BreitEd->SetValue(oldbreit * HochEd->Value() / oldhoch);
  inchange = false;
}

// Works as BreitEdChange does, on the crop box's own base and check box.
void TPageSizeForm::cbreitedChange() {
  if (inchange) return;
  inchange = true;
  if (MaintainAspect2Check->isChecked() && oldcbreit != 0)
    choched->SetValue(oldchoch * cbreited->Value() / oldcbreit);
  inchange = false;
}

void TPageSizeForm::chochedChange() {
  if (inchange) return;
  inchange = true;
  if (MaintainAspect2Check->isChecked() && oldchoch != 0)
    cbreited->SetValue(oldcbreit * choched->Value() / oldchoch);
  inchange = false;
}

// Ticking the box fits the height to the present width at once: on a base of 210 x 297, a width
// already changed to 420 brings the height to 594. Unticking changes nothing, since the handler
// tests the box.
void TPageSizeForm::MaintainAspect1CheckClick() { BreitEdChange(); }

void TPageSizeForm::MaintainAspect2CheckClick() { cbreitedChange(); }

// The proportion box is unticked first, or the two writes would disturb each other: on an A4 base,
// Letter's width of 216 would be followed by a height of 279 that pulls the width to about 197.27.
// inchunits only picks which pair of numbers is written; nothing is converted. A number outside 0
// to 5 is ignored.
void TPageSizeForm::PresetClick(int n, bool crop) {
  if (n < 0 || n >= 6) return;
  const TPaperPreset& p = kPresets[n];
  (crop ? MaintainAspect2Check : MaintainAspect1Check)->setChecked(false);
  (crop ? cbreited : BreitEd)->SetValue(inchunits ? p.inchw : p.mmw);
  (crop ? choched : HochEd)->SetValue(inchunits ? p.inchh : p.mmh);
}

}  // namespace vellumor
