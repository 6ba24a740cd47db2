// The picture frame's mouse: which tool a press starts, the gesture state machine, the figures a
// release draws, the flood fill, the free-hand selection's polygon, the readouts and the cursor.
// Rubber bands, the free-hand line and the clone cross are overlays the widget paints from the
// gesture points; the frame only says when they changed.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "bitmapeditor/PictureFrame.h"
#include "core/Translation.h"
#include "images/Dithering.h"

namespace vellumor {

namespace {

// Widening char by char is enough, as to_string gives nothing but ASCII digits and a minus sign.
std::u16string ToolNumber(int64_t v) {
  const std::string s = std::to_string(v);
  return {s.begin(), s.end()};
}

// The nearest integer, halves to even.
int32_t RoundEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Fills the polygon (even-odd, pixel centres on the integer grid) and draws its edges, in value.
void FillPolygon(const dib& d, const std::vector<TPoint32>& pts, uint32_t value) {
  // The wrap-around index further down takes i + 1 modulo n, which needs at least one point.
  if (pts.empty()) return;
  int32_t top = pts[0].y, bottom = pts[0].y;
  for (const TPoint32& p : pts) top = std::min(top, p.y), bottom = std::max(bottom, p.y);
  // Rows outside the picture are not scanned; for a polygon wholly above or below it, top ends up
  // greater than bottom and the loop does not run.
  top = std::max(top, 0);
  bottom = std::min(bottom, DibHeight(d) - 1);
  std::vector<double> xs;
  const size_t n = pts.size();
  for (int32_t y = top; y <= bottom; ++y) {
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const TPoint32 a = pts[i], b = pts[(i + 1) % n];
      // Each edge includes its upper end and excludes its lower one, so a corner between two
      // descending edges counts once and the crossings of a row come in pairs. Horizontal edges
      // fail both tests, which also rules out a division by zero.
      if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y))
        xs.push_back(a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Only pixel centres between the two crossings are filled: 2.3 and 6.8 give 3 to 6, while
      // 4.2 and 4.7 give 5 to 4 and thus nothing.
      const auto l = static_cast<int32_t>(std::ceil(xs[i])), r = static_cast<int32_t>(std::floor(xs[i + 1]));
      if (l <= r) recht_filled(d, l, y, r, y, value);
    }
  }
  // The edges add what the scan leaves out, such as the lowest corner's row and parts too thin to
  // contain a pixel centre.
  for (size_t i = 0; i < n; ++i) line(d, pts[i].x, pts[i].y, pts[(i + 1) % n].x, pts[(i + 1) % n].y, value);
}

}  // namespace

bool TPictureFrame::InsideSelection(int32_t X, int32_t Y) const {
  return getpixel(seldib, ToPicture(X), ToPicture(Y)) == 1;
}

// Starts a gesture with its points all at the press. Capture records whether this frame took the
// mouse, so that the release gives back just what was taken.
void TPictureFrame::BeginGesture(int32_t X, int32_t Y) {
  inPaint = true;
  PaintInfo = TPaintInfo{X, Y, X, Y, X, Y};
  if (!host->MouseHeldElsewhere()) {
    Capture = true;
    host->CaptureMouse(true);
  }
}

// Shared by the selecting tools. A plain press inside the selection moves it (left) or drops it
// (right button); with Shift or Ctrl the press goes on to the tool instead, so that the area can
// be extended or cut from within. A gesture of 0 is the magic wand, which finishes within the
// press.
void TPictureFrame::PressSelectTool(TMouseButton Button, int32_t X, int32_t Y, int32_t gesture) {
  if (InsideSelection(X, Y) && !ShiftState.shift && !ShiftState.ctrl) {
    if (!SaveForUndo()) return;
    if (Button == TMouseButton::right) {
      Deselect();
      PaintBox1Paint();
      host->UpdateMenuItems();
    } else {
      StartSelectionDrag(X, Y);
    }
    return;
  }
  if (!SaveForUndo()) return;
  // A new selection ends the floating state, so the old floating picture can no longer be lifted
  // from its background.
  FinishDraging();
  if (gesture == 0) {
    MagicWandSelect(ToPicture(X), ToPicture(Y));
    PaintBox1Paint();
    return;
  }
  PaintZeug = gesture;
  BeginGesture(X, Y);
  if (gesture == 5) {
    // The lists of an earlier free-hand selection are released before the record is replaced. The
    // new one gets a single empty polygon, to which the mouse moves append.
    FreeSel(sel_);
    sel_ = SelectionType{};
    sel_.aktiv = true;
    sel_.pz1 = 1;
    sel_.poi1.emplace_back();
  }
}

// Starts the current tool's gesture. Tools that change the picture or mask take their undo point
// first and give up when SaveForUndo fails; zooming, scrolling and picking a colour take none.
void TPictureFrame::PaintBox1MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Kept for SelectionMode, which the magic wand asks during this very press.
  ShiftState = Shift;
  const bool left = Button == TMouseButton::left;
  // The left button paints with col1 and has col2 as its second colour; another button swaps the
  // two.
  paintcolor = left ? col1 : col2;
  paint2color = left ? col2 : col1;
  // A pasted picture or text is hanging on the mouse. This press places it, whichever tool is
  // chosen, and does not start that tool.
  if (PaintZeug == 99 && inPaint) {
    DropDragged(X, Y);
  } else {
    switch (host->ToolDown()) {
      case TEditorTool::text:
        // The dialog is asked first, so cancelling it costs no undo point.
        if (host->TextDialogAccepted() && SaveForUndo()) {
          if (selaktiv) Deselect();
          PlaceTextAsSelection();
        }
        break;
      case TEditorTool::zoom:
        if (left) ZoomInAt(X, Y);
        else if (Button == TMouseButton::right) ZoomOutAt(X, Y);
        break;
      case TEditorTool::hand:
        if (selaktiv && InsideSelection(X, Y)) {
          if (SaveForUndo()) StartSelectionDrag(X, Y);
        } else {
          // Scrolling changes nothing of the picture: no undo point.
          PaintZeug = 6;
          BeginGesture(X, Y);
        }
        break;
      case TEditorTool::brush:
        if (!SaveForUndo()) break;
        Replace = false;
        PaintZeug = 3;
        BeginGesture(X, Y);
        break;
      case TEditorTool::clone:
        // Shift sets the source point and paints nothing. Clearing CloneFK makes the next painting
        // press the new reference point for the distance between source and target.
        if (Shift.shift) {
          CloneSet = true;
          CloneFK = false;
          clx = ToPicture(X), cly = ToPicture(Y);
          break;
        }
        if (!CloneSet) {
          host->Message(TranslatedText(86), TranslatedText(87), TMessageIcon::error);
          break;
        }
        if (!CloneFK) {
          CloneFK = true;
          cfx = ToPicture(X), cfy = ToPicture(Y);
        }
        // Unlike cfx and cfy, these are stored at each painting press and in paint box pixels;
        // CloneCross chooses between the two references.
        clsx = X, clsy = Y;
        if (!SaveForUndo()) break;
        CloneNow = true;
        PaintZeug = 3;
        BeginGesture(X, Y);
        break;
      case TEditorTool::replace:
        if (!SaveForUndo()) break;
        Replace = true;
        // The colour of the opposite button: a left press paints with col1 and sets RepColor to
        // col2.
        RepColor = paint2color;
        PaintZeug = 3;
        BeginGesture(X, Y);
        break;
      case TEditorTool::retouch:
        // Tested before SaveForUndo, so a refused press leaves no undo point.
        if (DibBitCount(di) != 24) {
          host->Message(TranslatedText(88), u"", TMessageIcon::information);
          break;
        }
        if (!SaveForUndo()) break;
        Retouch = true;
        PaintZeug = 3;
        BeginGesture(X, Y);
        break;
      case TEditorTool::line:
      case TEditorTool::shape:
        if (!SaveForUndo()) break;
        PaintZeug = host->ToolDown() == TEditorTool::line ? 1 : 2;
        BeginGesture(X, Y);
        break;
      case TEditorTool::select:
        PressSelectTool(Button, X, Y, 4);
        break;
      case TEditorTool::freesel:
        PressSelectTool(Button, X, Y, 5);
        break;
      case TEditorTool::magic:
        PressSelectTool(Button, X, Y, 0);
        break;
      case TEditorTool::drop: {
        const uint32_t v = getpixel(di, ToPicture(X), ToPicture(Y));
        if (left) setcol1(v);
        else if (Button == TMouseButton::right) setcol2(v);
        break;
      }
      case TEditorTool::fill:
        FillAt(X, Y);
        break;
      case TEditorTool::none:
        break;
    }
  }
  // For the brush-like tools the press itself already draws, from the point to itself, so a click
  // without a move leaves a mark. The start point then advances so that the first move continues
  // from here.
  if (PaintZeug == 3 && inPaint) {
    PaintInfo.ax = X, PaintInfo.ay = Y;
    BrushLine(ToPicture(PaintInfo.sx), ToPicture(PaintInfo.sy), ToPicture(PaintInfo.ax), ToPicture(PaintInfo.ay), paintcolor);
    PaintInfo.sx = X, PaintInfo.sy = Y;
    PaintBox1Paint();
    if (CloneNow) DrawRubberBand();
  }
}

// Shows the position, or the extent while a line, figure or selection is being drawn, and for the
// colour picker also the pixel's colour.
void TPictureFrame::UpdateReadouts(int32_t X, int32_t Y) {
  host->SetStatus(1, PictureInformation());
  const int32_t px = ToPicture(X), py = ToPicture(Y);
  std::u16string pos;
  if (inPaint && (PaintZeug == 1 || PaintZeug == 2 || PaintZeug == 4)) {
    // The distance is turned into picture pixels and 1 added to count both ends: 30 box pixels at
    // zoomin 3 and zoomout 1 give 11. The 64-bit product cannot overflow for int factors.
    const int64_t w = int64_t{std::abs(X - PaintInfo.sx)} * zoomout / zoomin + 1;
    const int64_t h = int64_t{std::abs(Y - PaintInfo.sy)} * zoomout / zoomin + 1;
    pos = u"( " + ToolNumber(ToPicture(PaintInfo.sx)) + u" , " + ToolNumber(ToPicture(PaintInfo.sy)) + u" ) - >" + u"( " +
          ToolNumber(px) + u" , " + ToolNumber(py) + u" ) = " + u"( " + ToolNumber(w) + u" x " + ToolNumber(h) + u" )";
  } else {
    pos = u"( " + ToolNumber(px) + u" , " + ToolNumber(py) + u" )";
  }
  host->SetStatus(0, pos);
  if (host->ToolDown() != TEditorTool::drop) return;
  const uint32_t v = getpixel(di, px, py);
  int32_t r = 0, g = 0, b = 0;
  PixelToRGB(v, r, g, b);
  // At 24 bits the pixel is a colour and no palette index, so the last readout shows dashes.
  const bool rgb = DibBitCount(di) == 24;
  host->ShowColourReadout(static_cast<uint32_t>(r | g << 8 | b << 16), TranslatedText(92) + ToolNumber(r),
                          TranslatedText(93) + ToolNumber(g), TranslatedText(94) + ToolNumber(b),
                          TranslatedText(95) + (rgb ? std::u16string(u"--") : u" " + ToolNumber(v)));
}

// Refreshes the readouts, then continues the gesture named by PaintZeug; without one it just picks
// the cursor.
void TPictureFrame::PaintBox1MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  UpdateReadouts(X, Y);
  if (!inPaint) {
    SetToolCursor(ToolCursorNumber(Shift, X, Y));
    return;
  }
  PaintInfo.ax = X, PaintInfo.ay = Y;
  switch (PaintZeug) {
    case 98:
    case 99:
      MoveDragged(X, Y);
      break;
    case 6:
      ScrollByHand(X, Y);
      break;
    case 5: {
      if (!sel_.aktiv || sel_.poi1.empty()) break;
      DrawFreeSelOutline();
      // A captured mouse can leave the paint box, so the point is held at its rim. The inner max
      // keeps the upper limit from falling to -1 at width 0, as std::clamp requires low not above
      // high.
      const int32_t cx = std::clamp(X, 0, std::max(paintBoxWidth - 1, 0));
      const int32_t cy = std::clamp(Y, 0, std::max(paintBoxHeight - 1, 0));
      sel_.poi1[0].push_back({cx, cy});
      DrawFreeSelOutline();
      break;
    }
    case 3:
      // Each move joins the previous position to the new one, which keeps a fast stroke free of
      // gaps.
      BrushLine(ToPicture(PaintInfo.sx), ToPicture(PaintInfo.sy), ToPicture(X), ToPicture(Y), paintcolor);
      PaintInfo.sx = X, PaintInfo.sy = Y;
      PaintBox1Paint();
      if (CloneNow) DrawRubberBand();
      break;
    case 1:
    case 2:
    case 4: {
      TPaintInfo& p = PaintInfo;
      const int32_t kind = host->Options().TypBox;
      // Types 1 and 3 have equal sides, so the longer distance is cut to the shorter one in the
      // direction of the drag: from (10, 10) to (50, 30) the distances are 40 and 20, and the end
      // becomes (30, 30). Lines are exempt.
      if (PaintZeug != 1 && (kind == 1 || kind == 3)) {
        const int32_t dx = std::abs(p.ax - p.sx), dy = std::abs(p.ay - p.sy);
        if (dx < dy) p.ay = p.sy < p.ay ? p.sy + dx : p.sy - dx;
        else p.ax = p.sx < p.ax ? p.sx + dy : p.sx - dy;
      }
      EraseRubberBand();
      DrawRubberBand();
      break;
    }
    default:
      break;
  }
}

// Ends the gesture: gives the mouse back, then lets the tool finish its work with the last points.
void TPictureFrame::PaintBox1MouseUp(TMouseButton, TShiftState Shift, int32_t X, int32_t Y) {
  // A pasted picture or a text follows the mouse until the next press, whatever is released
  // before (the text tool's own press ends in a release after its dialog).
  if (!inPaint || PaintZeug == 99) return;
  // Cleared before the tool finishes, so the repaints below already see the gesture as over.
  inPaint = false;
  if (Capture) {
    Capture = false;
    host->CaptureMouse(false);
  }
  EraseRubberBand();
  switch (PaintZeug) {
    case 98:
      DropDragged(X, Y);
      break;
    case 6:
      ScrollByHand(X, Y);
      break;
    case 5:
      // Taken anew, so whether the area is added, removed or replaces the old one depends on the
      // keys held at the release, not at the press.
      ShiftState = Shift;
      FinishFreeSelection();
      break;
    case 3:
      BrushLine(ToPicture(PaintInfo.sx), ToPicture(PaintInfo.sy), ToPicture(PaintInfo.ax), ToPicture(PaintInfo.ay), paintcolor);
      PaintInfo.sx = X, PaintInfo.sy = Y;
      PaintBox1Paint();
      // These modes last for one stroke; left set, they would carry over into the next plain brush
      // stroke.
      Replace = CloneNow = Retouch = false;
      break;
    default:
      ShiftState = Shift;
      FinishFigure();
      PaintBox1Paint();
      break;
  }
  // DropDragged has already reset 98 itself, and the hand's 6 is left standing.
  if (PaintZeug != 98 && PaintZeug != 6) PaintZeug = 0;
}

void TPictureFrame::DrawRubberBand() {
  // The selection frame may reach one past the last box pixel, because FinishFigure takes 1 off
  // the end point and so lands on the last one.
  if (PaintZeug == 4) {
    PaintInfo.ax = std::min(PaintInfo.ax, paintBoxWidth);
    PaintInfo.ay = std::min(PaintInfo.ay, paintBoxHeight);
  }
  PaintInfo.ox = PaintInfo.ax;
  PaintInfo.oy = PaintInfo.ay;
  host->OverlayChanged();
}

// Gives the clone source's place in paint box pixels for the current pointer. With source 10,
// first press 50, latest press 70 and pointer 75, all at full size, CloneBox 1 gives 15 (each
// stroke begins at the source again); otherwise it is 35 (the distance stays that of the first
// press).
TPoint32 TPictureFrame::CloneCross() const {
  int32_t cx = ToPaintBox(clx), cy = ToPaintBox(cly);
  if (host->Options().CloneBox == 1) cx -= clsx, cy -= clsy;
  else cx -= ToPaintBox(cfx), cy -= ToPaintBox(cfy);
  return {cx + PaintInfo.ax, cy + PaintInfo.ay};
}

// Draws the line or figure, or writes the rectangle or ellipse into the mask, from the press to
// the release point.
void TPictureFrame::FinishFigure() {
  // The end point is exclusive: at full size a drag from 10 to 20 covers columns 10 to 19.
  PaintInfo.ax -= 1;
  PaintInfo.ay -= 1;
  const int32_t x1 = ToPicture(PaintInfo.sx), y1 = ToPicture(PaintInfo.sy);
  const int32_t x2 = ToPicture(PaintInfo.ax), y2 = ToPicture(PaintInfo.ay);
  const TToolOptions opt = host->Options();
  // With a floating picture present, figures go into the background beneath it. Drawn into di
  // alone, they would vanish at the next RestoreBackground.
  const dib& target = DragingNotFinished ? tempdi : di;
  if (PaintZeug == 1) {
    const int32_t w = std::max(opt.BreitEdit, 1);
    double theta = 0;
    // An approximate slope angle without arctangent, exact at 0, 45 and 90 degrees: 10 across and
    // 5 down give 22.5. A line of a single point would divide zero by zero and gets 45 instead.
    if (std::abs(y2 - y1) <= std::abs(x2 - x1)) theta = x2 == x1 ? 45 : (y2 - y1) * 45.0 / (x2 - x1);
    else theta = 90 - (x2 - x1) * 45.0 / (y2 - y1);
    const double rad = theta * std::numbers::pi / 180;
    int32_t lo = (-w) / 2;
    const int32_t hi = w / 2;
    // An even width has no middle line, so one side is shortened: width 4 first gives -2 to 2,
    // five lines, then -1 to 2. Width 3 gives -1 to 1 at once.
    if (hi - lo + 1 > w) ++lo;
    int32_t ps = RoundEven(lo * std::sin(rad)), pc = RoundEven(lo * std::cos(rad));
    for (int32_t k = lo; k <= hi; ++k) {
      const int32_t s = RoundEven(k * std::sin(rad)), c = RoundEven(k * std::cos(rad));
      // The thick line is made of parallel ones, shifted at right angles to its direction.
      line(target, x1 - s, y1 + c, x2 - s, y2 + c, paintcolor);
      // Where the shift changes in x and y at once, neighbouring lines would leave pinholes
      // between them. Two more lines, each combining one old and one new shift, close them.
      line(target, x1 - ps, y1 + c, x2 - ps, y2 + c, paintcolor);
      line(target, x1 - s, y1 + pc, x2 - s, y2 + pc, paintcolor);
      ps = s, pc = c;
    }
  } else if (PaintZeug == 2) {
    const bool filled = opt.StilBox == 1;
    // Types 0 and 1 are rectangles, 2 and up ellipses; the equal sides of 1 and 3 were already
    // settled during the mouse moves.
    if (opt.TypBox >= 2) (filled ? FilledEllipse : ellipse)(target, x1, y1, x2, y2, paintcolor);
    else (filled ? recht_filled : rechteck)(target, x1, y1, x2, y2, paintcolor);
  } else if (PaintZeug == 4) {
    // Asked before drawing, since without a key it empties the mask.
    const uint32_t mode = SelectionMode();
    if (opt.TypBox >= 2) FilledEllipse(seldib, x1, y1, x2, y2, mode);
    else recht_filled(seldib, x1, y1, x2, y2, mode);
    UpdateSelddib();
  }
  if ((PaintZeug == 1 || PaintZeug == 2) && DragingNotFinished) {
    // Brings the new background into di and puts the floating picture back on top. The mask need
    // not be written again, as the picture has not moved.
    RestoreBackground();
    DrawDraggedAt(DragCorner.x, DragCorner.y, true, false);
  }
}

// Closes the drawn polygon, writes it into the mask and discards the points.
void TPictureFrame::FinishFreeSelection() {
  if (sel_.aktiv && !sel_.poi1.empty()) {
    std::vector<TPoint32>& poly = sel_.poi1[0];
    // Added before the conversion below, because the collected points are still in paint box
    // pixels.
    poly.push_back({PaintInfo.ox, PaintInfo.oy});
    for (TPoint32& p : poly) p = {ToPicture(p.x), ToPicture(p.y)};
    const uint32_t mode = SelectionMode();
    FillPolygon(seldib, poly, mode);
    UpdateSelddib();
  }
  FreeSel(sel_);
  sel_ = SelectionType{};
  PaintBox1Paint();
}

// Flood fill from the pressed pixel in a plain colour or, with style 1, a pattern. Pattern and
// work mask are prepared before the undo point is taken, so running out of memory for them changes
// nothing and leaves no point behind.
void TPictureFrame::FillAt(int32_t X, int32_t Y) {
  const TToolOptions opt = host->Options();
  const int32_t s = opt.FillStyleBox;
  dib p;
  if (s == 1) {
    if (!host->Pattern().poi) {
      host->Message(TranslatedText(89), u"", TMessageIcon::error);
      return;
    }
    p = MatchPatternToPicture(di, host->Pattern());
    if (!p.poi) {
      OutOfMemory();
      return;
    }
  }
  dib work;
  newdib(work, DibWidth(di), DibHeight(di), 1);
  if (!work.poi) {
    OutOfMemory();
    return;
  }
  if (!SaveForUndo()) return;
  const bool done = filldib(di, ToPicture(X), ToPicture(Y), paintcolor, paint2color, opt.TolEdit, seldib, selaktiv ? 1 : 0,
                            work, s, opt.DirectBox, p, [this](int32_t pc) { return host->Progress(pc); });
  host->Progress(0);
  // Escape: the fill painted nothing; its undo point goes again.
  if (!done) CancelLastUndoPoint();
  PaintBox1Paint();
}

// Returns the pattern in the picture's depth and palette, or a dib without pixels when memory runs
// out.
dib TPictureFrame::MatchPatternToPicture(const dib& picture, const dib& sample) {
  const int32_t pb = DibBitCount(picture), sb = DibBitCount(sample);
  // Equal depth is enough for a plain copy only above 8 bits. Palette pictures of the same depth
  // may have different palettes, so their indices still have to be translated.
  if (pb == sb && pb > 8) return MakeDIBCopy(sample);
  const int32_t w = DibWidth(sample), h = DibHeight(sample);
  dib out;
  const int64_t colours = DibColorCount(picture);
  newdib(out, w, h, pb, picture.pmi, colours <= 256 ? static_cast<int32_t>(colours) : 0);
  if (!out.poi) return out;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = getpixel(sample, x, y);
      uint32_t colour = v;
      if (sb <= 8 && sample.pmi) {
        const PALETTEENTRY& e = sample.pal.rgb0[v & 255];
        // Packs the palette colour with red lowest: red 255, green 128 and blue 0 become
        // 0x000080FF.
        colour = static_cast<uint32_t>(e.peRed | e.peGreen << 8 | e.peBlue << 16);
      }
      if (pb <= 8) {
        // The search runs through the palette of out, created from the picture's own header, so
        // the index found is valid for the picture too.
        setpixel(out, x, y,
                 static_cast<uint32_t>(NearestPaletteIndex(out.pal.rgb0, out.pal.num, static_cast<int32_t>(colour & 255),
                                                           static_cast<int32_t>((colour >> 8) & 255),
                                                           static_cast<int32_t>((colour >> 16) & 255))));
      } else {
        // 16-, 24- and 32-bit pictures all read and write colours as 0x00BBGGRR.
        setpixel(out, x, y, colour);
      }
    }
  return out;
}

int32_t TPictureFrame::ToolCursorNumber(TShiftState Shift, int32_t X, int32_t Y) const {
  const bool over = selaktiv && InsideSelection(X, Y);
  // The keys are tested in the same order as in SelectionMode, Shift first. Without a key, a
  // pointer over the selection shows the hand tool's cursor 1, because a left press there drags
  // it.
  auto pick = [&](int32_t n, int32_t shift, int32_t ctrl) {
    if (Shift.shift) return shift;
    if (Shift.ctrl) return ctrl;
    return over ? 1 : n;
  };
  switch (host->ToolDown()) {
    case TEditorTool::zoom: return 2;
    case TEditorTool::hand: return 1;
    case TEditorTool::line: return 5;
    case TEditorTool::shape: return 6;
    case TEditorTool::select: return pick(7, 15, 16);
    case TEditorTool::freesel: return pick(8, 17, 18);
    case TEditorTool::fill: return 12;
    case TEditorTool::magic: return pick(11, 13, 14);
    case TEditorTool::drop: return 9;
    case TEditorTool::text: return 10;
    case TEditorTool::brush:
    case TEditorTool::retouch:
    case TEditorTool::clone:
    case TEditorTool::replace: return 3;
    case TEditorTool::none: return 0;
  }
  return 0;
}

// Mouse moves come here constantly, so the host is told only when the number really changes.
void TPictureFrame::SetToolCursor(int32_t n) {
  if (currentCursor == 1000 + n) return;
  currentCursor = 1000 + n;
  host->SetCursor(currentCursor);
}

}  // namespace vellumor
