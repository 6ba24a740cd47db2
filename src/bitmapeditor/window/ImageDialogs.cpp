/*
 * Builds the picture editor's parameter dialogs and keeps linked fields in step; no picture is
 * changed here. Each constructor adds its rows from top to bottom and ends with FinishLayout, and
 * the caller reads the result from the public control pointers. Where choices outlast a dialog,
 * the constructor restores them and done() stores the same controls, so the two lists must match.
 * The resize and canvas dialogs calculate from the old picture size, which the caller has to
 * supply before showing them.
 */
#include "bitmapeditor/window/ImageDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QRadioButton>
#include <cmath>

#include "app/FormStorage.h"

namespace vellumor {

namespace {

// Two radio buttons or more that exclude each other inside a form of other radio buttons.
void GroupDialogRadios(QWidget* owner, std::initializer_list<QRadioButton*> radios) {
  // Qt treats radio buttons with the same parent as one exclusive set, so a form with two
  // independent questions needs an explicit group for each. The owner is the group's QObject
  // parent and deletes it along with the dialog.
  auto* group = new QButtonGroup(owner);
  for (QRadioButton* r : radios) group->addButton(r);
}

}  // namespace

TNewForm::TNewForm(QWidget* parent) : TValueDialog(parent, "NewForm", QStringLiteral("New picture"), true) {
  AddNote(QStringLiteral("Size of the picture; number of colors"));
  // The four entries carry no data of their own, so a reader of the choice has to map the index (0
  // to 3) to a colour depth. Reordering them changes what each index means.
  TiefeBox = AddCombo(QStringLiteral("Number of colors:"), "TiefeBox",
                      {QStringLiteral("2 bits - black and white"), QStringLiteral("4 bits - 16 colours"),
                       QStringLiteral("8 bits - 256 colours"), QStringLiteral("24 bits - 16.7 mill. colours")},
                      0);
  BreitEdit = AddSpinRow(QStringLiteral("Width:"), "BreitEdit", 1, 32767, 320, 0, 1);
  HochEdit = AddSpinRow(QStringLiteral("Height:"), "HochEdit", 1, 32767, 200, 0, 1);
  FinishLayout();
}

TConfigBars::TConfigBars(QWidget* parent) : TValueDialog(parent, "ConfigBars", QStringLiteral("Toolbars"), true) {
  CheckList = new QListWidget(this);
  CheckList->setObjectName(QStringLiteral("CheckList"));
  for (const QString& bar :
       {QStringLiteral("Standart tools (open...)"), QStringLiteral("Drawing tools"), QStringLiteral("Color palette")}) {
    // Passing the list to the constructor both inserts the item and hands over its ownership.
    // Items are told apart only by row: 0 standard tools, 1 drawing tools, 2 palette.
    auto* item = new QListWidgetItem(bar, CheckList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // A list item shows a check box only once it has a check state. All bars start ticked here,
    // whatever is visible in the window, so the caller has to set the real state.
    item->setCheckState(Qt::Checked);
  }
  AddRow(QString(), CheckList);
  FinishLayout();
}

TPosterFaktor::TPosterFaktor(QWidget* parent) : TValueDialog(parent, "PosterFaktor", QStringLiteral("Solarize"), true) {
  AddNote(QStringLiteral("Limit color depth to X bits per channel"));
  // The value is a number of bits, not of levels: 1 leaves 2 levels per channel, 4 leaves 16 and 7
  // leaves 128.
  PosterEdit = AddSpinRow(QString(), "PosterEdit", 1, 7, 4, 0, 1);
  FinishLayout();
}

TSolarfaktor::TSolarfaktor(QWidget* parent) : TValueDialog(parent, "Solarfaktor", QStringLiteral("Solarize..."), true) {
  SolarEdit = AddSpinRow(QStringLiteral("Border value:"), "SolarEdit", 1, 255, 128, 0, 1);
  FinishLayout();
}

TResizeForm::TResizeForm(QWidget* parent) : TValueDialog(parent, "ResizeForm", QStringLiteral("Change size"), true) {
  BreitEdit = AddSpinRow(QStringLiteral("New width:"), "BreitEdit", 1, 32767, 1, 0, 1);
  HochEdit = AddSpinRow(QStringLiteral("New height:"), "HochEdit", 1, 32767, 1, 0, 1);
  SverhCheck = AddCheck("SverhCheck", QStringLiteral("Maintain aspect ratio"), true);
  InterpolCheck = AddCheck("InterpolCheck", QStringLiteral("Interpolate colors"), true);
  // Restoring comes before the connections below, so setting up the controls does not start the
  // ratio calculation while oldxx and oldyy still hold their default of 1.
  RestoreControlValues(this, {SverhCheck, InterpolCheck});
  connect(BreitEdit, &QDoubleSpinBox::valueChanged, this, [this] { BreitEditChange(); });
  connect(HochEdit, &QDoubleSpinBox::valueChanged, this, [this] { HochEditChange(); });
  // Uses clicked rather than a value signal, so only the user's own click counts. Ticking the box
  // recalculates the height from the current width; the width leads.
  connect(SverhCheck, &QCheckBox::clicked, this, [this] { BreitEditChange(); });
  FinishLayout();
}

// `init` is set while one edit writes the other, so the written one does not write back.
void TResizeForm::BreitEditChange() {
  if (SverhCheck->isChecked() && !init) {
    init = true;
    // With an old size of 300 x 200, entering width 100 gives 100 * 200 / 300 = 66.67, cut to 66.
    // The change of HochEdit calls HochEditChange, which finds init set and only clears it, ending
    // the exchange. The max keeps an old width of 0 from dividing by zero.
    HochEdit->SetValue(std::trunc(BreitEdit->Value() * oldyy / std::max(oldxx, 1)));
  } else {
    init = false;
  }
}

void TResizeForm::HochEditChange() {
  if (SverhCheck->isChecked() && !init) {
    init = true;
    // The mirror case: for 300 x 200, entering height 50 gives 50 * 300 / 200 = 75 as the width.
    BreitEdit->SetValue(std::trunc(HochEdit->Value() * oldxx / std::max(oldyy, 1)));
  } else {
    init = false;
  }
}

void TResizeForm::showEvent(QShowEvent* event) {
  // Filling in the edits before the dialog opens also runs the handlers, so the flag is cleared to
  // let the first edit by the user count.
  init = false;
  TValueDialog::showEvent(event);
}

void TResizeForm::done(int result) {
  // Qt's accept and reject both end in done, and the result is not checked, so the choices are
  // kept after Cancel too.
  StoreControlValues(this, {SverhCheck, InterpolCheck});
  TValueDialog::done(result);
}

TDIBRotateForm::TDIBRotateForm(QWidget* parent)
    : TValueDialog(parent, "DIBRotateForm", QStringLiteral("Rotate picture..."), true) {
  AddNote(QStringLiteral("Direction"));
  RotLeftCheck = AddRadio("RotLeftCheck", QStringLiteral("Left"), true);
  RotRightCheck = AddRadio("RotRightCheck", QStringLiteral("Right"), false);
  AddNote(QStringLiteral("Angle in degrees"));
  Grad90Check = AddRadio("Grad90Check", QStringLiteral("90"), false);
  Grad180Check = AddRadio("Grad180Check", QStringLiteral("180"), false);
  Grad270Check = AddRadio("Grad270Check", QStringLiteral("270"), false);
  FreiGradCheck = AddRadio("FreiGradCheck", QStringLiteral("Freely:"), true);
  GradEdit = AddSpinRow(QString(), "GradEdit", 0.01, 359.99, 45.0, 2, 1);
  InterpolCheck = AddCheck("InterpolCheck", QStringLiteral("Interpolate colors"), false);
  // Hidden from the user and left out of the stored controls, so it stays unticked unless other
  // code sets it.
  InterpolCheck->setVisible(false);
  // Direction and angle become separate sets before the stored values come back. As a single set,
  // checking the stored angle would uncheck the stored direction.
  GroupDialogRadios(this, {RotLeftCheck, RotRightCheck});
  GroupDialogRadios(this, {Grad90Check, Grad180Check, Grad270Check, FreiGradCheck});
  RestoreControlValues(this,
                       {RotLeftCheck, RotRightCheck, Grad90Check, Grad180Check, Grad270Check, FreiGradCheck, GradEdit});
  FinishLayout();
}

void TDIBRotateForm::done(int result) {
  // GradEdit is stored along with the radio buttons, so the free angle survives even when a fixed
  // angle was chosen.
  StoreControlValues(this,
                     {RotLeftCheck, RotRightCheck, Grad90Check, Grad180Check, Grad270Check, FreiGradCheck, GradEdit});
  TValueDialog::done(result);
}

TAddBForm::TAddBForm(QWidget* parent) : TValueDialog(parent, "AddBForm", QStringLiteral("Add border"), true) {
  AddNote(QStringLiteral("Border size"));
  SymCheck = AddCheck("SymCheck", QStringLiteral("Symmetrically"), false);
  // The four edits share the range 0 to 16000, so a value copied from one always fits the others.
  // Keep the limits equal when changing them.
  TopEdit = AddSpinRow(QStringLiteral("Top:"), "TopEdit", 0, 16000, 0, 0, 1);
  BottomEdit = AddSpinRow(QStringLiteral("Bottom:"), "BottomEdit", 0, 16000, 0, 0, 1);
  LeftEdit = AddSpinRow(QStringLiteral("Left:"), "LeftEdit", 0, 16000, 0, 0, 1);
  RightEdit = AddSpinRow(QStringLiteral("Right:"), "RightEdit", 0, 16000, 0, 0, 1);
  RestoreControlValues(this, {SymCheck});
  // One handler serves all four edits; each connection captures its own edit, so EditChange knows
  // which value to spread.
  for (TRxSpinEdit* e : {TopEdit, BottomEdit, LeftEdit, RightEdit})
    connect(e, &QDoubleSpinBox::valueChanged, this, [this, e] { EditChange(e); });
  FinishLayout();
}

void TAddBForm::EditChange(TRxSpinEdit* changed) {
  // Each SetValue below raises valueChanged again, and copying makes those nested calls return at
  // once. Ticking the box copies nothing by itself; the sides become equal at the next change, for
  // example Top set to 12 puts 12 in the other three.
  if (!SymCheck->isChecked() || copying) return;
  copying = true;
  for (TRxSpinEdit* e : {TopEdit, BottomEdit, LeftEdit, RightEdit})
    if (e != changed) e->SetValue(changed->Value());
  copying = false;
}

void TAddBForm::done(int result) {
  StoreControlValues(this, {SymCheck});
  TValueDialog::done(result);
}

TCanvasSForm::TCanvasSForm(QWidget* parent)
    : TValueDialog(parent, "CanvasSForm", QStringLiteral("Modify canvas size"), true) {
  AddNote(QStringLiteral("Size"));
  BreitEdit = AddSpinRow(QStringLiteral("New width:"), "BreitEdit", 320, 32767, 320, 0, 1);
  HochEdit = AddSpinRow(QStringLiteral("New height:"), "HochEdit", 200, 32767, 200, 0, 1);
  OldBreitLabel = new QLabel(QStringLiteral("0"), this);
  OldBreitLabel->setObjectName(QStringLiteral("OldBreitLabel"));
  AddRow(QStringLiteral("Old width:"), OldBreitLabel);
  OldHochLabel = new QLabel(QStringLiteral("0"), this);
  OldHochLabel->setObjectName(QStringLiteral("OldHochLabel"));
  AddRow(QStringLiteral("Old height:"), OldHochLabel);
  AddNote(QStringLiteral("Picture placement"));
  ZentHCheck = AddCheck("ZentHCheck", QStringLiteral("Center horizontal"), true);
  ZentVCheck = AddCheck("ZentVCheck", QStringLiteral("Center vertically"), true);
  LeftEdit = AddSpinRow(QStringLiteral("Left:"), "LeftEdit", -16000, 16000, 0, 0, 1);
  TopEdit = AddSpinRow(QStringLiteral("Top:"), "TopEdit", -16000, 16000, 0, 0, 1);
  RestoreControlValues(this, {ZentHCheck, ZentVCheck});
  connect(BreitEdit, &QDoubleSpinBox::valueChanged, this, [this] { BreitEditChange(); });
  connect(HochEdit, &QDoubleSpinBox::valueChanged, this, [this] { HochEditChange(); });
  FinishLayout();
}

// Half the growth, halves to the even neighbour.
void TCanvasSForm::BreitEditChange() {
  // Growing from 320 to 325 gives 2.5 and so 2, while 327 gives 3.5 and so 4. A smaller canvas
  // gives a negative offset: 640 to 500 is -70. While the box is ticked, a new width overwrites an
  // offset typed by hand.
  if (ZentHCheck->isChecked())
    LeftEdit->SetValue(std::nearbyint((BreitEdit->Value() - OldBreitLabel->text().toDouble()) / 2));
}

void TCanvasSForm::HochEditChange() {
  if (ZentVCheck->isChecked())
    TopEdit->SetValue(std::nearbyint((HochEdit->Value() - OldHochLabel->text().toDouble()) / 2));
}

void TCanvasSForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  // Calculates both offsets once the old size labels are filled, because changing a label raises
  // no signal that would do it.
  BreitEditChange();
  HochEditChange();
}

void TCanvasSForm::done(int result) {
  StoreControlValues(this, {ZentHCheck, ZentVCheck});
  TValueDialog::done(result);
}

QComboBox* MakeColorBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QStringLiteral("ColorBox"));
  box->addItems({QStringLiteral("Foreground colour"), QStringLiteral("Background colour"), QStringLiteral("Black"),
                 QStringLiteral("White"), QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")});
  // Index 1 is the background colour. The showEvent of both the shadow and button dialogs selects
  // it by number too, so a change in the order above must be carried over there.
  box->setCurrentIndex(1);
  return box;
}

TShadowForm::TShadowForm(QWidget* parent) : TValueDialog(parent, "ShadowForm", QStringLiteral("Add shadows"), true) {
  AddNote(QStringLiteral("Properties"));
  ColorBox = MakeColorBox(this);
  AddRow(QString(), ColorBox);
  TransEd = AddSpinRow(QStringLiteral("Transparency:"), "TransEd", 0, 100, 10, 0, 1);
  BlurEd = AddSpinRow(QStringLiteral("Softness:"), "BlurEd", 0, 100, 10, 0, 1);
  AddNote(QStringLiteral("Position"));
  HorzEd = AddSpinRow(QStringLiteral("Horizontal:"), "HorzEd", -100, 100, 5, 0, 1);
  VertEd = AddSpinRow(QStringLiteral("Vertical:"), "VertEd", -100, 100, 5, 0, 1);
  FinishLayout();
}

void TShadowForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  // Sets the background colour again at every show, replacing a selection made before the dialog
  // opened.
  ColorBox->setCurrentIndex(1);
}

TButtonForm::TButtonForm(QWidget* parent)
    : TValueDialog(parent, "ButtonForm", QStringLiteral("Create push button"), true) {
  AddNote(QStringLiteral("Properties"));
  ColorBox = MakeColorBox(this);
  AddRow(QStringLiteral("Color:"), ColorBox);
  TransED = AddSpinRow(QStringLiteral("Transparency:"), "TransED", 0, 100, 10, 0, 1);
  // These are the form's only radio buttons and ask a single question, so Qt's default exclusion
  // is enough and GroupDialogRadios is not needed.
  SolidCheck = AddRadio("SolidCheck", QStringLiteral("Fixed border"), true);
  TransCheck = AddRadio("TransCheck", QStringLiteral("Transparent border"), false);
  BreitEd = AddSpinRow(QStringLiteral("Border width:"), "BreitEd", 0, 100, 10, 0, 1);
  RestoreControlValues(this, {SolidCheck, TransCheck});
  FinishLayout();
}

void TButtonForm::showEvent(QShowEvent* event) {
  TValueDialog::showEvent(event);
  ColorBox->setCurrentIndex(1);
}

void TButtonForm::done(int result) {
  // Only the border kind is stored here; the colour is reset by showEvent.
  StoreControlValues(this, {SolidCheck, TransCheck});
  TValueDialog::done(result);
}

TMosaikForm::TMosaikForm(QWidget* parent)
    : TValueDialog(parent, "MosaikForm", QStringLiteral("Mosaic effect..."), true) {
  // The lower limit of 1 in both directions keeps a block size of zero from being entered.
  BreitEd = AddSpinRow(QStringLiteral("Block width:"), "BreitEd", 1, 100, 4, 0, 1);
  HochEd = AddSpinRow(QStringLiteral("Block height:"), "HochEd", 1, 100, 4, 0, 1);
  FinishLayout();
}

TNoiseForm::TNoiseForm(QWidget* parent) : TValueDialog(parent, "NoiseForm", QStringLiteral("Add noise"), true) {
  StarkEd = AddSpinRow(QStringLiteral("Strength:"), "StarkEd", 1, 256, 96, 0, 1);
  WahrEd = AddSpinRow(QStringLiteral("Probability in %:"), "WahrEd", 1, 100, 50, 0, 1);
  FinishLayout();
}

TDelNoiseForm::TDelNoiseForm(QWidget* parent)
    : TValueDialog(parent, "DelNoiseForm", QStringLiteral("Remove noise"), true) {
  // The scale runs against its label, as the note below tells the user: 1 is the strongest
  // smoothing and 255 the weakest.
  GrenzEd = AddSpinRow(QStringLiteral("Strength (5x5 pixel radius):"), "GrenzEd", 1, 255, 50, 0, 1);
  AddNote(
      QStringLiteral("Note: The lower the strength value, the more noise will be removed but the more diffuse the "
                     "picture will become."));
  FinishLayout();
}

}  // namespace vellumor
