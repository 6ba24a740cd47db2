// The press on the page view: from the window point to page pixels of the current page, the
// text-flow limit lines, the focus, and the routing to the context menus or the left-click
// tools. Tools whose press routines do not exist yet stay disabled, so no row here stands in
// for them.
#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <cmath>

#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "interaction/PointerRelease.h"
#include "interaction/PressContext.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {
bool PressChecked(const QAction* a) { return a && a->isChecked(); }

// The actions of the picture and text-block tools, in the order the press tests them.
constexpr const char* kPictureActions[] = {
    "Bildzoomen1",         "PicturesPositionandsize2", "PicturesRotate1",   "PicturesSkew1",
    "PicturesFlip1",       "PicturesMirror1",          "Bildlschen1",       "Bildspeichernunter1",
    "RecognizeDXFAction",  "Bildverschieben1",         "CutPictureBtn",     "PicturesEditpicture1",
    "PicturesEdittextinscannedpicture1", "PicturesEditpicture2", "PicturesBringtothetopremoveclipingpath1",
    "PicturesBringtothebackbehindthetext1"};
constexpr const char* kTextBlockActions[] = {"Textblocklschen1", "TextblockPositionandsize1", "TextblockRotate1",
                                             "TextBlockMirror1", "Textblockflip1",            "TextBlockSkew1",
                                             "Textblockndern1",  "TextblockVerschieben1",     "Textblockzoomen1"};
}  // namespace

// Each press adds one point. The first empties brushcords and raises inaddbrushcords; later
// presses find the flag set and append. Nothing here lowers the flag.
void TMainForm::CollectVectorPoint(TPressContext& pc, int32_t shape) {
  // Brush, polyline and polygon points: page pixels with y counted from the page's foot.
  auto snapped = [&] {
    // Pixels become page units, 72 to the inch, and the page box's corner is added. At zoom 100
    // and 144 dpi, X = 200 gives 200 * 72 / 144 = 100 units from the left edge.
    const float x0 = apage->pagebox.x1, y0 = apage->pagebox.y1;
    float px = static_cast<float>(pc.X * 100.0 / pc.zoom * 72 / pc.dpi) + x0;
    // The row is turned over before scaling: with H = 1000 the bottom row, Y = 999, counts as 0
    // and the top row as 999.
    float py = static_cast<float>((pc.H - pc.Y - 1) * 100.0 / pc.zoom * 72 / pc.dpi) + y0;
    SnapToEndpoints(px, py, pc.shift | KeyState());
    const double s = pc.s();
    return QPoint(SatRound((px - x0) * s), SatRound((py - y0) * s));
  };
  if (inaddbrushcords) {
    brushcords.push_back(snapped());
    return;
  }
  brushcords.clear();
  // Only the first point depends on the shape: 12 and 13 start on a snapped point, others exactly
  // at the press. Later points are snapped whatever the shape.
  if (shape == 12 || shape == 13)
    brushcords.push_back(snapped());
  else
    brushcords.emplace_back(pc.X, pc.H - pc.Y - 1);
  inaddbrushcords = true;
}

// Shared by the press, the move and the release, so all three measure in the same page pixels. On
// success it also leaves apage on the current page; on false apage is untouched and only wx and wy
// are filled in.
bool TMainForm::MapPress(TPressContext& pc, int32_t x, int32_t y) {
  pc.wx = x;
  pc.wy = y;
  if (!pageed) return false;
  // The range is checked on the rounded double, before the cast. With 3 pages, 3.4 rounds to 3 and
  // passes while 4 fails; without pages no number passes.
  const double nr = std::nearbyint(pageed->value());
  if (nr < 1 || nr > static_cast<double>(pages.Count())) return false;
  pc.page = static_cast<int32_t>(nr);
  apage = &pages[static_cast<uint32_t>(pc.page - 1)];
  pc.W = apage->pixwidth;
  pc.H = apage->pixheight;
  // u and v are measured from where the page is painted: x = 350 with paintposx = 50 gives u =
  // 300. UnturnPoint then takes them through the page's painting state to X and Y.
  pc.u = x - apage->paintposx;
  pc.v = y - apage->paintposy;
  UnturnPoint(PaintingState(*apage), pc.u, pc.v, pc.W, pc.H, pc.X, pc.Y);
  pc.dpi = ViewDpi();
  pc.zoom = zoomed ? zoomed->value() : 100.0;
  return true;
}

void TMainForm::PaintBox1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int32_t x, int32_t y) {
  if (inmoveselectedobjectsSpecial) {
    inmoveselectedobjectsSpecial = false;
    return;
  }
  lastpresspoint = QPoint(x, y);
  TPressContext pc;
  pc.button = button;
  pc.shift = shift;
  // The double click belongs to this press alone, so the flag is cleared before MapPress can end
  // the routine.
  pc.doubleclick = wasadoubleclick;
  wasadoubleclick = false;
  if (!MapPress(pc, x, y)) return;

  // The limit lines of the caret page: the two-pixel double lines the painter draws. Limits in
  // double, saturated: a line parked at +-1e10 lies far outside instead of wrapping round.
  auto R = [&](float v) { return SatRound(static_cast<double>(v) * pc.zoom / 100.0 * pc.dpi / 72.0); };
  // Qt gives the scroll box the focus on any click into it: the lines count only when the last
  // paint drew them, which it does while the view has the focus.
  auto focused = [&] { return lastpaintwashilight && ScrollBox1 && ScrollBox1->hasFocus(); };
  // The lines are tested before keyedit takes the focus further down, since focused() needs it on
  // the scroll box. With maxflowx = 72 at zoom 100 and 96 dpi, R gives 96, and X from 96 to 98
  // grabs the line.
  if (pc.page == cursorpage) {
    if (focused() && R(maxflowx) <= pc.X && pc.X <= R(maxflowx) + 2) {
      inmovemaxflow = true;
      return;
    }
    if (focused() && R(maxflowy) <= pc.Y && pc.Y <= R(maxflowy) + 2) {
      inmovemaxflowy = true;
      return;
    }
    // This line is caught on its other side, at its own pixel and the two left of it: at 500 the
    // range is 498 to 500.
    if (focused() && R(maxflowx2) - 2 <= pc.X && pc.X <= R(maxflowx2)) {
      inmovemaxflow2 = true;
      return;
    }
    if (focused() && R(maxflowy2) <= pc.Y && pc.Y <= R(maxflowy2) + 2) {
      inmovemaxflowy2 = true;
      return;
    }
  }

  if (!nexttimenokeyeditsetfocus) {
    if (keyedit) keyedit->setFocus();
    // The limit lines show only while the view has the focus: paint them away.
    if (lastpaintwashilight) PaintPageNr(cursorpage - 1);
  }
  nexttimenokeyeditsetfocus = false;

  const bool zoomtool = PressChecked(Act(QStringLiteral("LupeBtn"))) ||
                        (NewPicBtnchecked && PressChecked(Act(QStringLiteral("Bildzoomen1")))) ||
                        (Textblock1checked && PressChecked(Act(QStringLiteral("Textblockzoomen1"))));
  // A checked zoom tool takes both buttons, so a right press goes to it and not to the menu. In
  // NOEDITMode a right press without a zoom tool meets neither branch.
  if (button == Qt::RightButton && !zoomtool && !NOEDITMode)
    ShowContextMenuAtClick(pc);
  else if (button == Qt::LeftButton || zoomtool)
    DispatchLeftClickTool(pc);
}

// The first match ends the press, so order decides: gestures already running come first, then the
// tools group by group, with HandBtn and LupeBtn last. Many actions count only together with their
// group's flag, such as KommentarBtnchecked.
void TMainForm::DispatchLeftClickTool(TPressContext& pc) {
  auto checked = [&](const char* name) { return PressChecked(Act(QString::fromLatin1(name))); };
  // These tools keep y counted from the top, unlike CollectVectorPoint, which counts it from the
  // foot. The old points must go first, or the new shape would begin with them.
  auto startpoints = [&](bool& flag) {
    brushcords.clear();
    brushcords.emplace_back(pc.X, pc.Y);
    flag = true;
  };
  if (inmeasure) return MeasurePress(pc.X, pc.Y, pc.H, false, pc.shift | KeyState());
  if (inpolyline || inpolygon || inrevisioncloud) {
    brushcords.emplace_back(pc.X, pc.Y);
    return;
  }
  if (KommentarBtnchecked) {
    if (checked("PolyLineAction")) return startpoints(inpolyline);
    if (checked("PolygonAction")) return startpoints(inpolygon);
    if (checked("Revisioncloud")) return startpoints(inrevisioncloud);
    if (checked("MarkerHilightAction")) return startpoints(inmarker);
    if (checked("AnnotationsFormsPencil1")) return startpoints(inpencil);
    // The pointer picks the flag to raise, so the start point is stored in one place; null means
    // none of the four tools is on and the tests go on.
    bool* start = checked("AnnotationsFormsRectangle1") ? &inrectstart
                  : checked("AnnotationsFormsEllipse1") ? &inellstart
                  : checked("ArrowAction")              ? &inarrowstart
                  : checked("AnnotationsFormsLine1")    ? &inlinestart
                                                        : nullptr;
    if (start) {
      linestartx = pc.X;
      linestarty = pc.Y;
      *start = true;
      return;
    }
    if (checked("AnnotationsFormsFreehighlight1") || checked("RectFreeHiLight")) {
      freehighlightstartx = pc.X;
      freehighlightstarty = pc.Y;
      infreehighlightstart = true;
      return;
    }
  }
  if (inpagecrop || inpagefinerot || inpagecopy) return PageToolPress(pc);
  if (TextAddBtnchecked && checked("Splittextobject1")) return StartCaretMarking(pc.X, pc.Y, false);
  if (needtodeactivatetextmarking || (TextAddBtnchecked && checked("TextFreetextedit1")))
    return StartCaretMarking(pc.X, pc.Y, true);
  if (TextAddBtnchecked && (checked("Hervorheben1") || checked("Durchstreichen1") || checked("Unterstreichen1"))) {
    textmarking = true;
    textmarkingsx = textmarkingsx2 = pc.X;
    textmarkingsy = textmarkingsy2 = pc.Y;
    return;
  }
  const bool left = pc.button == Qt::LeftButton;
  // A right press gets this far only through a zoom tool, so it enters the picture tools only when
  // their own zoom action is checked.
  if (NewPicBtnchecked && (left || checked("Bildzoomen1"))) {
    for (const char* name : kPictureActions)
      if (checked(name)) return PictureToolClick(pc);
  }
  // The block tool's Change: the block under the press in the text-block editor.
  if (Textblock1checked && checked("Textblockndern1")) {
    EditTextBlockAt(pc.X, pc.Y);
    return;
  }
  if (Textblock1checked && (left || checked("Textblockzoomen1"))) {
    for (const char* name : kTextBlockActions)
      if (checked(name)) return TextBlockToolClick(pc);
  }
  if (GrafikBtnchecked && checked("MeasureAction")) return MeasurePress(pc.X, pc.Y, pc.H, true, pc.shift | KeyState());
  if (GrafikBtnchecked && (checked("DeleteAreaOnAllPages") || checked("GraphicsDeletearea1") ||
                           checked("GraphicsMovearea1") || checked("GraphicsChangearea1")))
    return GraphicsAreaToolClick(pc);
  if (TextAddBtnchecked && (checked("TextDeleteareaOnAllPages1") || checked("TextDeletearea1") || checked("Redaction") ||
                            checked("TextMovearea1")))
    return TextAreaToolClick(pc);
  if (NewPicBtnchecked && checked("DeletePicturesOnAllPages")) return DeletePicturesAreaToolClick(pc);
  if (NewPicBtnchecked && (checked("Bildhinzufgen1") || checked("AddNewPicBtn"))) return AddPictureToolClick(pc);
  const int32_t shape = DownShapeButton();
  // These three shapes gather points over several presses. The test must stand before the next
  // one, which takes AddVektorBtn with any shape and would swallow them.
  if (GrafikBtnchecked && checked("AddVektorBtn") && (shape == 8 || shape == 12 || shape == 13))
    return CollectVectorPoint(pc, shape);
  if (GrafikBtnchecked && (checked("AddVektorBtn") || checked("DimensionAction"))) return AddVectorToolClick(pc);
  if (GrafikBtnchecked && checked("AddVectorText")) return AddVectorTextToolClick(pc);
  // The buffer is read at the window point wx, wy, not at the page pixels, and valid() rules out a
  // point outside the image.
  if (GrafikBtnchecked && checked("PipetteBtn")) {
    // The pipette reads the view's back buffer, not the screen.
    if (Shape1 && paintbit && paintbit->image.valid(pc.wx, pc.wy))
      Shape1->SetBrushColor(QColor(paintbit->image.pixel(pc.wx, pc.wy)));
    return;
  }
  if (GrafikBtnchecked && (checked("DelVektorBtn") || checked("GraphicsMove1"))) return VectorEditToolClick(pc);
  if (TextAddBtnchecked && checked("AddTextToAllPagesBtn")) return AddTextToAllPagesToolClick(pc);
  if (TextAddBtnchecked && checked("TextAusgeben1")) return AddTextToolClick(pc);
  if (TextAddBtnchecked && checked("AddTextDirectBtn")) return DirectTextEntry(pc.X, pc.Y);
  if (TextAddBtnchecked &&
      (checked("TextToVectorBtn") || checked("Textandernneu1") || checked("Textndern1") || checked("Textlschen1") ||
       checked("TextReplacetext1") || (checked("TextMove1") && !dragingtext) || checked("TextFont1") ||
       checked("TextPosition1")))
    return TextEditToolClick(pc);
  if (Stamps1checked) return StampToolPress(pc);
  if (ZeigerBtnchecked && (PressChecked(Zeiger1Btn) || checked("Selection1")) && !pc.doubleclick)
    return PointerToolPress(pc);
  if (checked("HandBtn")) {
    // The start values stay fixed during the drag: the move sets each bar from them and the
    // distance to ziehx and ziehy, so errors do not add up.
    ziehen = true;
    ziehvert = VertScrollbar ? VertScrollbar->value() : 0;
    ziehhorz = HorzScrollBar ? HorzScrollBar->value() : 0;
    ziehx = pc.wx;
    ziehy = pc.wy;
    return;
  }
  if (checked("LupeBtn")) DoLupe(pc.wx, pc.wy, pc.button, false, pc.shift);
}

}  // namespace vellumor
