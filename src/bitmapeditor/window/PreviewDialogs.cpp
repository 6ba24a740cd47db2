/*
 * Implements the adjustment dialogs that work directly on the frame's picture. The base class runs
 * one cycle for them: put the saved copy HKdi back, let the subclass's Apply change the frame's
 * picture, then repaint. Preview leaves the result standing, while OK records an undo point
 * between the first two steps and closes on success. Subclasses supply the controls, Apply, the
 * reset values and the remembered settings. Both child and HKdi must be set before Preview or OK
 * is used; without a child these do nothing.
 */
#include "bitmapeditor/window/PreviewDialogs.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/FormStorage.h"
#include "bitmapeditor/ColorAdjust.h"
#include "bitmapeditor/PictureCommands.h"
#include "bitmapeditor/PictureGeometry.h"
#include "bitmapeditor/RgbHsl.h"

namespace vellumor {

namespace {

// The perspective dialog's sketch box.
class TSketchBox : public QWidget {
 public:
  explicit TSketchBox(TPerspForm* owner) : QWidget(owner), owner_(owner) {
    setObjectName(QStringLiteral("PaintBox1"));
    setFixedSize(57, 57);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    QVector<QPoint> points = owner_->Sketch();
    // Taking first() of an empty list is not allowed, so this has to come before the outline is
    // closed.
    if (points.isEmpty()) return;
    // Sketch returns the four corners only; repeating the first one makes the polyline draw the
    // fourth side.
    points.append(points.first());
    p.setPen(Qt::black);
    p.drawPolyline(points.data(), static_cast<int>(points.size()));
  }

 private:
  TPerspForm* owner_;
};

}  // namespace

// Creates the buttons but does not place them: a subclass adds its rows to form and calls
// FinishButtons for that. The name given here also becomes the prefix of the settings keys, so it
// must differ between dialogs.
TPreviewForm::TPreviewForm(QWidget* parent, const char* name, const QString& caption) : QDialog(parent) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  form = new QFormLayout;
  layout->addLayout(form);
  auto button = [this](QPushButton*& field, const char* objectName, const QString& text) {
    field = new QPushButton(text, this);
    field->setObjectName(QString::fromLatin1(objectName));
  };
  button(VschauBitBtn4, "VschauBitBtn4", QStringLiteral("Preview"));
  button(BacksetBitBtnXP3, "BacksetBitBtnXP3", QStringLiteral("Reset"));
  button(OkBitBtn1, "OkBitBtn1", QStringLiteral("&OK"));
  button(CancelBitBtn2, "CancelBitBtn2", QStringLiteral("&Cancel"));
  OkBitBtn1->setDefault(true);
  connect(VschauBitBtn4, &QPushButton::clicked, this, [this] { VschauBitBtn4Click(); });
  // The lambda calls the virtual at click time, when the subclass is complete, so binding it in
  // the base constructor is possible although the method is pure here.
  connect(BacksetBitBtnXP3, &QPushButton::clicked, this, [this] { BacksetBitBtnXP3Click(); });
  connect(OkBitBtn1, &QPushButton::clicked, this, [this] { OkBitBtn1Click(); });
  // Cancel only closes the dialog. This class does not put the picture back on that path, so a
  // standing preview has to be undone from HKdi by whoever opened the dialog.
  connect(CancelBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Each subclass constructor has to call this once, or the four buttons stay outside the layout.
// The cast relies on the base constructor having installed a QVBoxLayout.
void TPreviewForm::FinishButtons() {
  auto* row = new QHBoxLayout;
  row->addWidget(VschauBitBtn4);
  row->addWidget(BacksetBitBtnXP3);
  row->addStretch();
  row->addWidget(OkBitBtn1);
  row->addWidget(CancelBitBtn2);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

QSlider* TPreviewForm::AddTrackBar(const QString& label, const char* name, int min, int max, int position) {
  QSlider* bar = MakeTrackBar(this, name, min, max, position);
  bar->setTickPosition(QSlider::NoTicks);
  form->addRow(label, bar);
  return bar;
}

QRadioButton* TPreviewForm::AddRadio(const char* name, const QString& caption, bool checked) {
  auto* radio = new QRadioButton(caption, this);
  radio->setObjectName(QString::fromLatin1(name));
  radio->setChecked(checked);
  form->addRow(radio);
  return radio;
}

// Keys have the form "HKForm/TrackBar1.Position". The dialog's name keeps apart the sliders called
// TrackBar1 in several dialogs, and renaming either object loses the remembered value.
void TPreviewForm::StoreBars(std::initializer_list<QSlider*> bars) {
  QSettings store = FormStore();
  for (QSlider* bar : bars)
    store.setValue(objectName() + QLatin1Char('/') + bar->objectName() + QStringLiteral(".Position"), bar->value());
}

void TPreviewForm::RestoreBars(std::initializer_list<QSlider*> bars) {
  QSettings store = FormStore();
  for (QSlider* bar : bars) {
    const QString key = objectName() + QLatin1Char('/') + bar->objectName() + QStringLiteral(".Position");
    // A slider without a stored value keeps its present position. QSlider limits a stored value to
    // its own range, and a changed position sends valueChanged, so connected controls follow.
    if (store.contains(key)) bar->setValue(store.value(key).toInt());
  }
}

void TPreviewForm::RestoreOld() {
  // The qualification picks the namespace's function; the bare name would find this member
  // instead.
  if (child) vellumor::RestoreOld(*child, HKdi);
}

// Restoring first makes each preview replace the last: brightness 20 previewed twice is still 20,
// not 40.
void TPreviewForm::VschauBitBtn4Click() {
  if (!child) return;
  RestoreOld();
  // Escape part way: the picture stays as it was before the preview.
  if (!Apply()) RestoreOld();
  child->Host().Progress(0);
  child->PaintBox1Paint();
}

void TPreviewForm::OkBitBtn1Click() {
  if (!child) return;
  // The preview must be gone before SaveForUndo, otherwise undo would lead back to the previewed
  // picture instead of the one the dialog started with.
  RestoreOld();
  // Without an undo point nothing is applied: the picture is back at the saved copy and the dialog
  // stays open.
  if (!child->SaveForUndo()) return;
  const bool done = Apply();
  child->Host().Progress(0);
  // A stopped operation takes its undo point back, so that the history gains no step that changes
  // nothing. The dialog stays open for another try.
  if (!done) {
    DropLastUndoPoint(*child);
    RestoreOld();
    child->PaintBox1Paint();
    return;
  }
  child->PaintBox1Paint();
  accept();
}

// Accepting, cancelling and closing the window all come through here, so the control values are
// remembered even after Cancel.
void TPreviewForm::done(int result) {
  StoreSettings();
  QDialog::done(result);
}

THKForm::THKForm(QWidget* parent)
    : TPreviewForm(parent, "HKForm", QStringLiteral("Brightness, contrast and saturation")) {
  TrackBar1 = AddTrackBar(QStringLiteral("Brightness:"), "TrackBar1", -127, 127, 0);
  TrackBar2 = AddTrackBar(QStringLiteral("Contrast:"), "TrackBar2", 0, 200, 100);
  TrackBar3 = AddTrackBar(QStringLiteral("Saturation:"), "TrackBar3", -100, 100, 0);
  FinishButtons();
}

// The steps run in this order, each on the result of the one before. The first that returns false
// skips the rest, and the caller's RestoreOld removes what the earlier ones had already changed.
bool THKForm::Apply() {
  const TPixelScope scope = FrameScope(*child);
  return Helligkeit(child->di, scope, TrackBar1->value()) && Kontrast(child->di, scope, TrackBar2->value()) &&
         Saettigung(child->di, scope, TrackBar3->value());
}

// Reset moves only the controls, here as in the other dialogs; the picture keeps its last preview
// until Preview or OK is pressed.
void THKForm::BacksetBitBtnXP3Click() {
  TrackBar1->setValue(0);
  TrackBar2->setValue(100);
  TrackBar3->setValue(0);
}

// The list must match the one in StoreSettings: a slider missing from either would silently return
// to its starting value the next time.
void THKForm::RestoreSettings() { RestoreBars({TrackBar1, TrackBar2, TrackBar3}); }
void THKForm::StoreSettings() { StoreBars({TrackBar1, TrackBar2, TrackBar3}); }

TColizeForm::TColizeForm(QWidget* parent) : TPreviewForm(parent, "ColizeForm", QStringLiteral("Colorize...")) {
  TrackBar1 = AddTrackBar(QStringLiteral("Color:"), "TrackBar1", 0, 255, 128);
  TrackBar2 = AddTrackBar(QStringLiteral("Saturation:"), "TrackBar2", 0, 255, 128);
  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setFixedSize(40, 20);
  // A plain child widget does not fill its background by itself; without this the palette colour
  // set in TrackBarChange would not show.
  Shape1->setAutoFillBackground(true);
  form->addRow(Shape1);
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
  connect(TrackBar2, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
  FinishButtons();
  // The sliders got their start values before the connections were made, so no signal has coloured
  // the sample yet.
  TrackBarChange();
}

uint32_t TColizeForm::ShapeColour() const {
  int32_t r = 0, g = 0, b = 0;
  HslToRgb(TrackBar1->value(), TrackBar2->value(), 128, r, g, b);
  // Puts red in the lowest byte, which works only for parts of 0 to 255: r = 10, g = 20, b = 30
  // gives 10 + 5120 + 1966080 = 1971210, or 0x1E140A.
  return static_cast<uint32_t>(r + g * 256 + b * 65536);
}

void TColizeForm::TrackBarChange() {
  const uint32_t c = ShapeColour();
  QPalette p = Shape1->palette();
  // Takes the three bytes apart again; the shift binds tighter than the &, so c >> 8 & 255 is the
  // second byte.
  p.setColor(QPalette::Window,
             QColor(static_cast<int>(c & 255), static_cast<int>(c >> 8 & 255), static_cast<int>(c >> 16 & 255)));
  Shape1->setPalette(p);
}

void TColizeForm::showEvent(QShowEvent* event) {
  TPreviewForm::showEvent(event);
  TrackBarChange();
}

bool TColizeForm::Apply() { return Colorize(child->di, FrameScope(*child), TrackBar1->value(), TrackBar2->value()); }

void TColizeForm::BacksetBitBtnXP3Click() {
  TrackBar1->setValue(128);
  TrackBar2->setValue(128);
}

void TColizeForm::RestoreSettings() { RestoreBars({TrackBar1, TrackBar2}); }
void TColizeForm::StoreSettings() { StoreBars({TrackBar1, TrackBar2}); }

TRGBForm::TRGBForm(QWidget* parent) : TPreviewForm(parent, "RGBForm", QStringLiteral("Red, green, blue")) {
  TrackBar1 = AddTrackBar(QStringLiteral("Red:"), "TrackBar1", -100, 100, 0);
  TrackBar2 = AddTrackBar(QStringLiteral("Green:"), "TrackBar2", -100, 100, 0);
  TrackBar3 = AddTrackBar(QStringLiteral("Blue:"), "TrackBar3", -100, 100, 0);
  FinishButtons();
}

bool TRGBForm::Apply() {
  return RedGreenBlue(child->di, FrameScope(*child), TrackBar1->value(), TrackBar2->value(), TrackBar3->value());
}

void TRGBForm::BacksetBitBtnXP3Click() {
  TrackBar1->setValue(0);
  TrackBar2->setValue(0);
  TrackBar3->setValue(0);
}

void TRGBForm::RestoreSettings() { RestoreBars({TrackBar1, TrackBar2, TrackBar3}); }
void TRGBForm::StoreSettings() { StoreBars({TrackBar1, TrackBar2, TrackBar3}); }

TLightForm::TLightForm(QWidget* parent)
    : TPreviewForm(parent, "LightForm", QStringLiteral("Highlight, midtone, shadow")) {
  TrackBar1 = AddTrackBar(QStringLiteral("Highlight:"), "TrackBar1", 0, 255, 255);
  TrackBar2 = AddTrackBar(QStringLiteral("Midtone:"), "TrackBar2", 0, 255, 128);
  TrackBar3 = AddTrackBar(QStringLiteral("Shadow:"), "TrackBar3", 0, 255, 0);
  FinishButtons();
}

// The sliders do not limit each other, so a shadow above the highlight reaches HighMidShadow just
// as it was set.
bool TLightForm::Apply() {
  return HighMidShadow(child->di, FrameScope(*child), TrackBar1->value(), TrackBar2->value(), TrackBar3->value());
}

void TLightForm::BacksetBitBtnXP3Click() {
  TrackBar1->setValue(255);
  TrackBar2->setValue(128);
  TrackBar3->setValue(0);
}

void TLightForm::RestoreSettings() { RestoreBars({TrackBar1, TrackBar2, TrackBar3}); }
void TLightForm::StoreSettings() { StoreBars({TrackBar1, TrackBar2, TrackBar3}); }

TGammaForm::TGammaForm(QWidget* parent) : TPreviewForm(parent, "GammaForm", QStringLiteral("Gamma correction")) {
  GammaEdit = MakeSpinEdit(this, "GammaEdit", 0.1, 8.9, 1.8, 1, 0.1);
  form->addRow(QStringLiteral("Gamma correction:"), GammaEdit);
  FinishButtons();
}

bool TGammaForm::Apply() { return Gamma(child->di, FrameScope(*child), GammaEdit->Value()); }
void TGammaForm::BacksetBitBtnXP3Click() { GammaEdit->SetValue(1.8); }
// The bar helpers take sliders only, so the spin edit is remembered through the general control
// helpers.
void TGammaForm::RestoreSettings() { RestoreControlValues(this, {GammaEdit}); }
void TGammaForm::StoreSettings() { StoreControlValues(this, {GammaEdit}); }

QVector<QPoint> PerspectiveSketch(int32_t W, int32_t H, int32_t s, bool persp, bool horz) {
  if (!persp) {
    // Skew slides the top and bottom edges in opposite directions, each by s / 200 of the width.
    // In a 57 x 57 box, s = 50 moves them by 50 * 57 / 200 = 14: the top runs from 14 to 71 and
    // the bottom from -14 to 43. Corners may thus lie outside the box.
    if (horz) return {{s * W / 200, 0}, {s * W / 200 + W, 0}, {-s * W / 200 + W, H - 1}, {-s * W / 200, H - 1}};
    // The same with the axes exchanged: for a positive s the left edge moves down and the right
    // edge up.
    return {{0, s * H / 200}, {0, s * H / 200 + H}, {W - 1, -s * H / 200 + H}, {W - 1, -s * H / 200}};
  }
  if (horz) {
    // Horizontal perspective shortens one upright edge from both ends, the left for a negative s
    // and the right otherwise. With H = 57 and s = -50 the inset is 50 * 28 / 100 = 14, so the
    // left edge runs from 14 to 42; at -100 both ends meet at 28.
    if (s < 0) {
      const int32_t t = -s;
      return {{0, t * (H / 2) / 100}, {W - 1, 0}, {W - 1, H - 1}, {0, H - t * (H / 2) / 100 - 1}};
    }
    return {{W - 1, s * (H / 2) / 100}, {0, 0}, {0, H - 1}, {W - 1, H - s * (H / 2) / 100 - 1}};
  }
  // Vertical perspective narrows the top edge for a negative s and the bottom edge otherwise.
  if (s < 0) {
    const int32_t t = -s;
    return {{t * (W / 2) / 100, 0}, {0, H - 1}, {W - 1, H - 1}, {W - t * (W / 2) / 100 - 1, 0}};
  }
  return {{s * (W / 2) / 100, H - 1}, {0, 0}, {W - 1, 0}, {W - s * (W / 2) / 100 - 1, H - 1}};
}

TPerspForm::TPerspForm(QWidget* parent) : TPreviewForm(parent, "PerspForm", QStringLiteral("Perspective")) {
  form->addRow(new QLabel(QStringLiteral("Work mode"), this));
  PerspCheck = AddRadio("PerspCheck", QStringLiteral("Perspective"), true);
  SkewCheck = AddRadio("SkewCheck", QStringLiteral("Skew"), false);
  StarkED1 = AddTrackBar(QStringLiteral("Strength:"), "StarkED1", -100, 100, 50);
  StarkEd2 = MakeSpinEdit(this, "StarkEd2", -100, 100, 50, 0, 1);
  form->addRow(QString(), StarkEd2);
  // Sketch and Apply read the spin edit, whereas reset and restored settings move the slider; they
  // rely on this link to carry the value across.
  LinkTrackBar(StarkEd2, StarkED1);
  form->addRow(new QLabel(QStringLiteral("Options"), this));
  HorzCheck = AddRadio("HorzCheck", QStringLiteral("Horizontal"), true);
  VertCheck = AddRadio("VertCheck", QStringLiteral("Vertical"), false);
  // All four radio buttons have the same parent and would exclude one another as a single set. The
  // two groups let work mode and direction be chosen independently.
  auto* mode = new QButtonGroup(this);
  mode->addButton(PerspCheck);
  mode->addButton(SkewCheck);
  auto* direction = new QButtonGroup(this);
  direction->addButton(HorzCheck);
  direction->addButton(VertCheck);
  PaintBox1 = new TSketchBox(this);
  form->addRow(QStringLiteral("New outline:"), PaintBox1);
  auto repaint = [this] { PaintBox1->update(); };
  connect(StarkED1, &QSlider::valueChanged, this, repaint);
  connect(StarkEd2, &QDoubleSpinBox::valueChanged, this, repaint);
  for (QRadioButton* r : {PerspCheck, SkewCheck, HorzCheck, VertCheck})
    connect(r, &QRadioButton::clicked, this, repaint);
  FinishButtons();
}

QVector<QPoint> TPerspForm::Sketch() const {
  return PerspectiveSketch(PaintBox1->width(), PaintBox1->height(), static_cast<int32_t>(StarkEd2->Value()),
                           PerspCheck->isChecked(), HorzCheck->isChecked());
}

// The strength is cut to a whole number just as in Sketch, so the outline and the result use the
// same value. HKdi is handed over as well and must come back unchanged, since the next preview
// starts from it.
bool TPerspForm::Apply() {
  return Perspektive(child->di, HKdi, FrameScope(*child), child->col2, static_cast<int32_t>(StarkEd2->Value()),
                     HorzCheck->isChecked(), PerspCheck->isChecked());
}

// Zero is not the starting value of 50 but the strength at which the sketch shows no distortion.
// Work mode and direction stay as chosen.
void TPerspForm::BacksetBitBtnXP3Click() { StarkED1->setValue(0); }

void TPerspForm::RestoreSettings() {
  RestoreControlValues(this, {HorzCheck, VertCheck, PerspCheck, SkewCheck});
  // Only the slider's position is stored; the spin edit gets the strength through its link.
  RestoreBars({StarkED1});
}

void TPerspForm::StoreSettings() {
  StoreControlValues(this, {HorzCheck, VertCheck, PerspCheck, SkewCheck});
  StoreBars({StarkED1});
}

TWoelbenForm::TWoelbenForm(QWidget* parent) : TPreviewForm(parent, "WoelbenForm", QStringLiteral("Curve")) {
  form->addRow(new QLabel(QStringLiteral("Work mode"), this));
  // These three need no button group: they share a parent, and Qt makes such radio buttons
  // exclusive by default.
  BothCheck = AddRadio("BothCheck", QStringLiteral("Normal"), true);
  HorzCheck = AddRadio("HorzCheck", QStringLiteral("Horizontal"), false);
  VertCheck = AddRadio("VertCheck", QStringLiteral("Vertical"), false);
  StarkED2 = MakeSpinEdit(this, "StarkED2", 0.01, 10.0, 1.4, 2, 0.1);
  form->addRow(QStringLiteral("Strength:"), StarkED2);
  auto* note =
      new QLabel(QStringLiteral("Note: Values greater than 1 deforms the picture to the outside. Values smaller "
                                "than 1 deforms the picture to the inside."),
                 this);
  note->setWordWrap(true);
  form->addRow(note);
  FinishButtons();
}

bool TWoelbenForm::Apply() {
  // Each direction is on unless the other was chosen alone: BothCheck gives true and true,
  // HorzCheck true and false, VertCheck false and true.
  const bool horz = !VertCheck->isChecked(), vert = !HorzCheck->isChecked();
  // Keeps a zero strength from reaching Woelben and lets the edit show the value really used.
  if (StarkED2->Value() == 0) StarkED2->SetValue(0.01);
  // HKDi is a reference to the base class's HKdi, so this is the same copy that RestoreOld puts
  // back.
  return Woelben(child->di, HKDi, FrameScope(*child), StarkED2->Value(), horz, vert);
}

void TWoelbenForm::BacksetBitBtnXP3Click() { StarkED2->SetValue(1.4); }
void TWoelbenForm::RestoreSettings() { RestoreControlValues(this, {StarkED2, BothCheck, HorzCheck, VertCheck}); }
void TWoelbenForm::StoreSettings() { StoreControlValues(this, {StarkED2, BothCheck, HorzCheck, VertCheck}); }

}  // namespace vellumor
