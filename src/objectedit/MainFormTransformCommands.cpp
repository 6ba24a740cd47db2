// The commands that transform the selected objects (Selection menu and the objects' context
// menu), the picture and text under the context menu, and the tool bar's page turns. They ask
// their dialog, build one matrix in page units and hand it to the engine, which rewrites every
// selected object of the selection page and interprets that page once: one step back.
#include <QAction>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <cmath>
#include <numbers>

#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/ProgramOptions.h"
#include "app/Texts.h"
#include "core/Translation.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/ObjectCommits.h"
#include "objectedit/ObjectTransform.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/PaintBox.h"
#include "render/PaintedFrames.h"
#include "tools/ToolPress.h"

namespace vellumor {

namespace {

// The selection commands use this because Rotieren and Skew take radians. The in-place picture
// commands hand their angles over in degrees and don't come through here.
double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

// Picks the page that a selection command works on, counted from 1. A positive globalrrepage wins
// over the number in the page field. A result of 0 means there is no such page, and the callers
// stop on it before they show a dialog or change anything.
int32_t TMainForm::TransformPage() {
  const int32_t nr = globalrrepage > 0 ? globalrrepage : PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return 0;
  // The flag is up just while the value is set, so code that reacts to the change can tell this
  // from a page turn by the user. TransformPage runs before the dialog, so the page field keeps
  // the new number even after a cancel.
  setnoscrollpos = true;
  pageed->setValue(nr);
  setnoscrollpos = false;
  return nr;
}

// Gives the selection's frame in view pixels and its centre in page units, the fixed point of the
// turn, skew, mirror and flip. The frames come from painting, so stale ones would put that point
// in the wrong place. repaint() paints before it returns; update() would only queue the paint, and
// the old frames would be read.
void TMainForm::SelectionCentre(int32_t nr, TScreenRect& frame, double& cx, double& cy) {
  if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  // The frames are those of the last paint: one is needed only when the view or the objects
  // changed since.
  if (PaintBox1 && !PaintedFramesCurrent(*this, nr)) PaintBox1->repaint();
  frame = TScreenRect{};
  SelectionFrame(*this, nr, frame);
  const TViewScale v = tools::ViewScaleOf(*this, nr);
  cx = v.PageX((frame.right - frame.left) / 2 + frame.left);
  cy = v.PageY((frame.bottom - frame.top) / 2 + frame.top);
}

// Turns the selection about its own centre. Like the other selection commands, it works from the
// selection of the page given by TransformPage and makes no change of its own to the objects.
void TMainForm::RotateActionExecute() {
  const int32_t nr = TransformPage();
  if (nr == 0) return;
  TRotateForm* form = RotateForm.get();
  form->WinkelEd->setValue(0);
  if (ShowModal(form) != QDialog::Accepted) return;
  inmoveselectedobjects = false;
  TScreenRect frame;
  double cx, cy;
  SelectionCentre(nr, frame, cx, cy);
  // A positive angle in the dialog turns left, while Rotieren turns clockwise for a positive one,
  // hence the minus: 90 degrees go in as about -1.5708.
  const float wink = static_cast<float>(-Radians(form->WinkelEd->value()));
  DoMatrixTransformation(*this, Rotieren(static_cast<float>(cx), static_cast<float>(cy), wink), 0, 0, 0,
                         tools::ViewScaleOf(*this, nr));
}

void TMainForm::SkewSelectedObjectsExecute() {
  const int32_t nr = TransformPage();
  if (nr == 0) return;
  TSkewForm* form = SkewForm.get();
  form->WinkelEd->setValue(0);
  form->Winkel2Ed->setValue(0);
  if (ShowModal(form) != QDialog::Accepted) return;
  inmoveselectedobjects = false;
  TScreenRect frame;
  double cx, cy;
  SelectionCentre(nr, frame, cx, cy);
  // The fields go in crosswise: Winkel2Ed gives b, the vertical shear, and WinkelEd gives c, the
  // horizontal one. With 45 in WinkelEd c is 1, so a point 10 units above the centre moves 10 to
  // the right and the centre stays put.
  const TMatrixx M = Skew(static_cast<float>(cx), static_cast<float>(cy),
                          static_cast<float>(Radians(form->Winkel2Ed->value())),
                          static_cast<float>(Radians(form->WinkelEd->value())));
  DoMatrixTransformation(*this, M, 0, 0, 0, tools::ViewScaleOf(*this, nr));
}

// Needs no dialog: the vertical line through the selection's centre is the axis, so the selection
// stays on its place. With the centre at x = 300, a point at 250 goes to 350.
void TMainForm::MirrorSelectedActionExecute() {
  const int32_t nr = TransformPage();
  if (nr == 0) return;
  inmoveselectedobjects = false;
  TScreenRect frame;
  double cx, cy;
  SelectionCentre(nr, frame, cx, cy);
  DoMatrixTransformation(*this, Mirror(static_cast<float>(cx)), 0, 0, 0, tools::ViewScaleOf(*this, nr));
}

// The counterpart of the mirror command, with the horizontal line through cy as its axis.
void TMainForm::FlipSelectedExecute() {
  const int32_t nr = TransformPage();
  if (nr == 0) return;
  inmoveselectedobjects = false;
  TScreenRect frame;
  double cx, cy;
  SelectionCentre(nr, frame, cx, cy);
  DoMatrixTransformation(*this, Flip(static_cast<float>(cy)), 0, 0, 0, tools::ViewScaleOf(*this, nr));
}

// A plain move has no fixed point, so this command doesn't ask for the selection's frame or
// centre.
void TMainForm::MoveSelectedObjectsExecute() {
  const int32_t nr = TransformPage();
  if (nr == 0) return;
  const bool inch = InchUnits();
  TMoveForm* form = MoveForm.get();
  form->MoveXEd->setValue(0);
  form->MoveYEd->setValue(0);
  const QString unit = inch ? QStringLiteral("inch") : Text(47);
  form->Label1->setText(unit);
  form->Label3->setText(unit);
  if (ShowModal(form) != QDialog::Accepted) return;
  inmoveselectedobjects = false;
  const double per = inch ? 1 : 25.4;  // Move alone takes 25.4 millimetres an inch
  // Page units are 1/72 inch with y upwards, while the Y field counts downwards, hence its minus.
  // With millimetres, 50.8 in X gives 144 units to the right and 25.4 in Y gives -72, an inch
  // down.
  const double dx = form->MoveXEd->value() / per * 72, dy = -form->MoveYEd->value() / per * 72;
  DoMatrixTransformation(*this, Translation(dx, dy), 0, 0, 0, tools::ViewScaleOf(*this, nr));
}

// Shows where the frame's top left corner stands and moves the selection by the difference to what
// is entered. The frame is measured before the dialog here, because the fields are preset from it.
void TMainForm::PositionActionExecute() {
  const int32_t nr = TransformPage();
  if (nr == 0) return;
  TScreenRect frame;
  double cx, cy;
  SelectionCentre(nr, frame, cx, cy);
  const TViewScale v = tools::ViewScaleOf(*this, nr);
  TPositionForm* form = PositionForm.get();
  form->inch = InchUnits();
  // View pixels become inches, with the zoom in percent: a left edge at 192 pixels with 96 dpi is
  // 2 inches at zoom 100 and 1 inch at zoom 200.
  form->PosXEd->setValue(frame.left / v.dpi * 100 / v.zoom);
  form->PosYEd->setValue(frame.top / v.dpi * 100 / v.zoom);
  // What the fields hold once preset: left unchanged they move nothing.
  const double x0 = form->PosXEd->value(), y0 = form->PosYEd->value();
  // The form is shared with the picture's position command, which does use the zoom row. It is
  // brought back before the result is looked at, so a cancel restores it too.
  form->ShowZoomRow(false);
  const bool ok = ShowModal(form) == QDialog::Accepted;
  form->ShowZoomRow(true);
  if (!ok) return;
  inmoveselectedobjects = false;
  // The values count as inches, so the difference times 72 is the move in page units. Reading x0
  // and y0 back from the fields keeps a rounding by the field out of that difference.
  DoMatrixTransformation(*this, Translation((form->PosXEd->value() - x0) * 72, -(form->PosYEd->value() - y0) * 72), 0,
                         0, 0, v);
}

// Scales the selection evenly about a chosen point of its frame. The percentage is entered
// directly or derived from a wanted width or height; the other side then follows in proportion.
void TMainForm::ScaleSelectionActionExecute() {
  const int32_t nr = TransformPage();
  if (nr == 0) return;
  TScreenRect frame;
  double cx, cy;
  SelectionCentre(nr, frame, cx, cy);
  const TViewScale v = tools::ViewScaleOf(*this, nr);
  TScaleForm* form = ScaleForm.get();
  form->ShowSelectionRows(true);
  form->ScaleEd->setValue(100);
  const bool inch = CurrentLanguage() == 0 && !Checked(LanguageEnglish2, false);
  const double unit = inch ? 1 : double(kMmPerInch);
  // w and h stay in inches whatever unit is shown. The fields get them times unit and are divided
  // by the same unit when read, so the factor cancels out.
  const double w = (frame.right - frame.left) / v.dpi * 100 / v.zoom, h = (frame.bottom - frame.top) / v.dpi * 100 / v.zoom;
  form->WidthEd->setValue(w * unit);
  form->HeightEd->setValue(h * unit);
  const QString caption = inch ? QStringLiteral("inch") : Text(47);
  form->Label4->setText(caption);
  form->Label3->setText(caption);
  const bool ok = ShowModal(form) == QDialog::Accepted;
  // The page-scaling command shows the percentage alone.
  form->ShowSelectionRows(false);
  if (!ok) return;
  inmoveselectedobjects = false;
  // The fixed point of the scaling, in view pixels: the centre unless the list names a corner.
  // Rows grow downwards, so frame.top is the upper edge; PageX and PageY carry the point to page
  // units further down.
  int32_t px = (frame.right - frame.left) / 2 + frame.left, py = (frame.bottom - frame.top) / 2 + frame.top;
  switch (form->ComboBox1->currentIndex()) {
    case 1: px = frame.left, py = frame.top; break;
    case 2: px = frame.right, py = frame.top; break;
    case 3: px = frame.left, py = frame.bottom; break;
    case 4: px = frame.right, py = frame.bottom; break;
    default: break;
  }
  double p = form->ScaleEd->value();
  // A selection 2 inches wide with 3 entered gives 3 * 100 / 2 = 150 percent. A frame without
  // width or height would divide by zero, so it yields 0, which the test below turns away.
  if (form->RadioButton2->isChecked()) p = w > 0 ? form->WidthEd->value() / unit * 100 / w : 0;
  if (form->RadioButton3->isChecked()) p = h > 0 ? form->HeightEd->value() / unit * 100 / h : 0;
  // A size of 0 would collapse the objects past any later transform.
  if (!(p > 0) || !std::isfinite(p)) return;
  DoMatrixTransformation(*this,
                         Vergroessern(static_cast<float>(v.PageX(px)), static_cast<float>(v.PageY(py)), static_cast<float>(p)),
                         0, 0, 0, v);
}

// Finds the object the context menu was opened on and makes it atext as well. It returns null when
// popupobjnr is outside the list, so callers test the result. The pointer aims into texte and
// holds only as long as the list's elements stay where they are.
ttext* TMainForm::PopupObject() {
  if (popupobjnr < 0 || static_cast<uint32_t>(popupobjnr) >= texte.Count()) return nullptr;
  ttext* o = &texte[static_cast<uint32_t>(popupobjnr)];
  atext = o;
  return o;
}

namespace {

// The picture's fields for a commit, on the picture's own page.
TCommitFields PictureFields(TMainForm& f, const ttext& o) {
  TCommitFields c;
  SetPictureFields(f, static_cast<uint32_t>(f.popupobjnr), c);
  // The view is taken from the object's own page, which need not be the one in the page field.
  // o.page counts from 1, whereas the commits count pages from 0, which is why callers subtract 1.
  c.view = tools::ViewScaleOf(f, o.page);
  return c;
}

}  // namespace

// Scales the picture by a fixed factor without a dialog. ZoomPicture is told not to interpret, so
// that is done here along with the repaint, and only after a successful commit. The page index is
// copied first, so o isn't read once the page has been interpreted again.
void TMainForm::ZoomPicInplace(float factor) {
  ttext* o = PopupObject();
  if (!o) return;
  const int32_t apag = o->page - 1;
  if (!ZoomPicture(*this, apag, PictureFields(*this, *o), factor, false)) return;
  o->highlighted = false;
  InterpretPageAgain(apag);
  pages[static_cast<uint32_t>(apag)].repaintneeded = true;
  RepaintView();
}

void TMainForm::ZoomPicinInplaceExecute() { ZoomPicInplace(1.1f); }

// The reciprocal of 1.1, so one step in and one step out cancel up to rounding: 200 becomes 220
// and then 200 again.
void TMainForm::ZoomPicoutInplaceExecute() { ZoomPicInplace(0.9090909f); }

void TMainForm::SkewInplaceExecute() {
  ttext* o = PopupObject();
  if (!o) return;
  o->highlighted = false;
  TSkewForm* form = SkewForm.get();
  form->WinkelEd->setValue(0);
  form->Winkel2Ed->setValue(0);
  if (ShowModal(form) != QDialog::Accepted) return;
  // The angles go over in degrees, the X angle first. The commit interprets and repaints by
  // itself, so nothing has to follow here.
  SetPictureSkew(*this, o->page - 1, PictureFields(*this, *o), static_cast<float>(form->WinkelEd->value()),
                 static_cast<float>(form->Winkel2Ed->value()));
}

void TMainForm::RotPicClick() {
  ttext* o = PopupObject();
  if (!o) return;
  o->highlighted = false;
  TRotateForm* form = RotateForm.get();
  form->WinkelEd->setValue(0);
  if (ShowModal(form) != QDialog::Accepted) return;
  // With setzentrum false the picture turns about the centre of its box, and the two zeros after
  // it play no part. A positive angle turns left, so no sign change is needed here.
  SetPictureRotation(*this, o->page - 1, PictureFields(*this, *o), static_cast<float>(form->WinkelEd->value()), true,
                     false, 0, 0);
}

// Shared by mirror (mode 0, left to right) and flip (mode 1, top to bottom).
void TMainForm::PicturePlaceCommit(int32_t mode) {
  ttext* o = PopupObject();
  if (!o) return;
  o->highlighted = false;
  SetPictureMirror(*this, o->page - 1, PictureFields(*this, *o), mode);
}

void TMainForm::MirrorInplaceExecute() { PicturePlaceCommit(0); }

void TMainForm::FlipInplaceExecute() { PicturePlaceCommit(1); }

void TMainForm::PositionpicInplaceExecute() {
  ttext* o = PopupObject();
  if (!o) return;
  // A copy, because the move is worked out after the dialog and must start from the position that
  // was shown.
  const TMatrixx m = o->matrix0;
  const float top = pages[static_cast<uint32_t>(o->page - 1)].pagebox.y2;
  TPositionForm* form = PositionForm.get();
  form->inch = InchUnits();
  form->PosXEd->setValue(m.e / 72.0);
  // The field counts inches down from the page box's upper edge, while m.f counts units upwards:
  // with top 792 and m.f 720 it shows 1.
  form->PosYEd->setValue((top - m.f) / 72.0);
  form->ZoomEd->setValue(100);
  form->ShowZoomRow(true);
  if (ShowModal(form) != QDialog::Accepted) return;
  // The dialog runs its own event loop, so the object is looked up afresh instead of trusting the
  // pointer from before it.
  o = PopupObject();
  if (!o) return;
  TCommitFields c = PictureFields(*this, *o);
  // The field holds percent and the commit wants a factor, so 100 becomes 1. The commit refuses a
  // factor of 0.
  c.dragpiczoom = static_cast<float>(form->ZoomEd->value() / 100);
  // The move in page units: the picture's corner lands where it was entered.
  const double dx = form->PosXEd->value() * 72 - m.e, dy = top - form->PosYEd->value() * 72 - m.f;
  SetPicBlockMoveNow(*this, o->page - 1, c, dx, dy, true);
}

// Moves a text object by changing its matrix0 instead of wrapping its bytes. The position shown
// comes from matrix2, and the entered difference is carried through the inverse of matrix1 before
// it is added to matrix0.
void TMainForm::TextPositioninPlaceExecute() {
  ttext* o = PopupObject();
  if (!o || o->objtyp != kObjText) return;
  const float top = pages[static_cast<uint32_t>(o->page - 1)].pagebox.y2;
  TPositionForm* form = PositionForm.get();
  form->inch = InchUnits();
  form->PosXEd->setValue(o->matrix2.e / 72.0);
  form->PosYEd->setValue((top - o->matrix2.f) / 72.0);
  const double x0 = form->PosXEd->value(), y0 = form->PosYEd->value();
  form->ShowZoomRow(false);
  if (ShowModal(form) != QDialog::Accepted) return;
  o = PopupObject();
  if (!o) return;
  TMatrixx C = o->matrix1;
  // Without an inverse the page move can't be expressed in matrix0's terms, so the text stays as
  // it is.
  if (!invertmatrix(C)) return;
  const double dx = (form->PosXEd->value() - x0) * 72, dy = (form->PosYEd->value() - y0) * 72;
  TMatrixx tm = o->matrix0;
  // dy counts downwards, hence the mixed signs. C.e and C.f are left out because a difference has
  // a direction but no place. If matrix1 merely doubles, C.a and C.d are 0.5, and 72 right and 72
  // down add 36 to e and take 36 from f.
  tm.e = static_cast<float>(tm.e - (-dx * C.a + dy * C.c));
  tm.f = static_cast<float>(tm.f - (-dx * C.b + dy * C.d));
  const int32_t apag = o->page - 1;
  if (!vellumor::EditTextPosition(*this, apag, *o, tm)) return;
  InterpretPageAgain(apag);
  pages[static_cast<uint32_t>(apag)].repaintneeded = true;
  RepaintView();
  SetStateToModified();
}

namespace {

// Turns the page in the page field by changing its rotate value; the objects and the content stay
// untouched. The refresh below runs even if the field names no page.
void TurnCurrentPage(TMainForm& f, int step) {
  const int32_t nr = f.PageEdValue();
  if (nr >= 1 && static_cast<uint32_t>(nr) <= f.pages.Count()) {
    TPageRec& page = f.pages[static_cast<uint32_t>(nr - 1)];
    const int32_t was = page.rotate;
    // A left turn adds 270 instead of taking 90 away, so the result stays within 0 to 270: left
    // from 0 gives 270, right from 270 gives 0. Other values of rotate are left alone and don't
    // mark the document as modified.
    if (was == 0 || was == 90 || was == 180 || was == 270) page.rotate = (was + (step < 0 ? 270 : 90)) % 360;
    // The turn is saved: the close query must know of it.
    if (page.rotate != was) f.SetStateToModified();
  }
  f.isthispagepainted = false;
  f.donotpaintthenext = false;
  f.BeendeTextEditieren();
  f.DelAllPageBits();
  // The flags are set before update(), which only queues the paint, so they are in place when it
  // runs.
  for (uint32_t i = 0; i < f.pages.Count(); ++i) f.pages[i].repaintneeded = true;
  if (f.PaintBox1) f.PaintBox1->update();
  // The page list's picture of the page turns with it (the list stands on the third tab).
  if (f.PageControl2 && f.PageControl2->currentIndex() == 2) f.PaintBox2Paint();
}

}  // namespace

void TMainForm::RotateLeftExecute() { TurnCurrentPage(*this, -1); }

void TMainForm::RotateRightExecute() { TurnCurrentPage(*this, 1); }

// Creates the context menu actions that don't exist yet, then ties the command names to their
// methods. The actions are entered in actionsbyname first, so their names are known there when the
// binding starts.
void TMainForm::BindTransformCommands(QSet<QString>& bound) {
  // The context menus' own items stand beside the window's actions under their names.
  const std::pair<const char*, const char*> inplace[] = {
      {"ZoomPicinInplace", "Change size (++)"}, {"ZoomPicoutInplace", "Change size (--)"},
      {"SkewInplace", "Skew"},                  {"MirrorInplace", "Mirror"},
      {"RotateInplace", "Rotate"},
      {"FlipInplace", "Flip"},                  {"PositionpicInplace", "Position and size..."},
      {"TextPositioninPlace", "Position..."},
  };
  for (const auto& [name, caption] : inplace) {
    const QString key = QString::fromLatin1(name);
    // An action already listed under the name is kept, so a second run makes no duplicates. New
    // ones get the form as parent, which deletes them with itself.
    if (actionsbyname.contains(key)) continue;
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(key);
    actionsbyname.insert(key, action);
  }
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("RotateAction", [this] { RotateActionExecute(); });
  bind("SkewSelectedObjects", [this] { SkewSelectedObjectsExecute(); });
  bind("MirrorSelectedAction", [this] { MirrorSelectedActionExecute(); });
  bind("FlipSelected", [this] { FlipSelectedExecute(); });
  bind("MoveSelectedObjects", [this] { MoveSelectedObjectsExecute(); });
  bind("PositionAction", [this] { PositionActionExecute(); });
  bind("ScaleSelectionAction", [this] { ScaleSelectionActionExecute(); });
  bind("ZoomPicinInplace", [this] { ZoomPicinInplaceExecute(); });
  bind("ZoomPicoutInplace", [this] { ZoomPicoutInplaceExecute(); });
  bind("SkewInplace", [this] { SkewInplaceExecute(); });
  // The picture's own turn, in RotPicClick; RotateAction above turns the whole selection instead.
  bind("RotateInplace", [this] { RotPicClick(); });
  bind("MirrorInplace", [this] { MirrorInplaceExecute(); });
  bind("FlipInplace", [this] { FlipInplaceExecute(); });
  bind("PositionpicInplace", [this] { PositionpicInplaceExecute(); });
  bind("TextPositioninPlace", [this] { TextPositioninPlaceExecute(); });
  bind("RotateLeft", [this] { RotateLeftExecute(); });
  bind("RotateRight", [this] { RotateRightExecute(); });
}

}  // namespace vellumor
