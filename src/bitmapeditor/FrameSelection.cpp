// The picture frame's selection: the mask's outline and its marching pattern, the magic wand,
// the mask commands, and the floating picture (lifting, dragging, dropping, fixing it in place).
//
// The floating picture keeps its own top-left corner (DragCorner, picture pixels): after a drop
// partly outside the picture, or once its transparent rim has left the mask, the outline's
// bounding box no longer says where the floating picture lies.
#include <algorithm>
#include <cstring>

#include "bitmapeditor/PictureFrame.h"

namespace vellumor {

namespace {

// The leftmost pixel of a byte is its highest bit: x = 10 reads row[1] shifted right by 5. There
// is no range check, so x must lie inside the row.
inline bool SelBit(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Whether pixel (x, y) of a floating picture is masked in.
inline bool MaskedIn(const dib& mask, bool useMask, int32_t x, int32_t y) {
  // A floating picture without a mask counts as masked in throughout, and dragdi2 is then not
  // read.
  return !useMask || getpixel(mask, x, y) == 1;
}

}  // namespace

// Ignores a point outside the mask; an accepted one widens selrect, which has to hold a valid or
// inverted start rectangle beforehand.
void TPictureFrame::AddOutlinePoint(int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= DibWidth(seldib) || y >= DibHeight(seldib)) return;
  selpunkte.ps.push_back({x, y});
  selpunkte.anz = static_cast<int32_t>(selpunkte.ps.size());
  selrect.Left = std::min(selrect.Left, x);
  selrect.Top = std::min(selrect.Top, y);
  selrect.Right = std::max(selrect.Right, x);
  selrect.Bottom = std::max(selrect.Bottom, y);
  selaktiv = true;
}

// Rebuilds the outline, its bounding box and selaktiv from the bits of seldib. Call it after the
// mask has changed, because dragging and painting go by these derived values and not by the mask
// alone.
void TPictureFrame::UpdateSelddib() {
  selpunkte = TSelectionPoints{};
  selpos = 0;
  const int32_t w = DibWidth(seldib), h = DibHeight(seldib);
  // The rectangle starts inverted so that the first point sets all four sides. With an empty mask
  // it stays so: a 100 x 80 picture leaves Left 99 and Right 0, a width of -98, which the lifting
  // methods refuse with their w < 1 test.
  selrect = TPixelRect{w - 1, h - 1, 0, 0};
  selaktiv = false;
  // Every point found lies inside the mask: appended without AddOutlinePoint's checks.
  auto add = [this](int32_t x, int32_t y) {
    selpunkte.ps.push_back({x, y});
    selrect.Left = std::min(selrect.Left, x);
    selrect.Top = std::min(selrect.Top, y);
    selrect.Right = std::max(selrect.Right, x);
    selrect.Bottom = std::max(selrect.Bottom, y);
  };
  for (int32_t y = 0; y < h; ++y) {
    // Rows are stored bottom up, so picture row y is stored row h - 1 - y and the row below it on
    // screen comes one earlier in memory.
    const uint8_t* row = DibRow(seldib, h - 1 - y);
    const uint8_t* below = y + 1 < h ? DibRow(seldib, h - 2 - y) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      const bool b = SelBit(row, x);
      // A selected pixel on the picture's rim is outline by itself. Leaving the loop body here
      // also keeps the neighbour tests off x + 1 and the row below, which do not exist at the
      // right and bottom edges.
      if (x == 0 || x == w - 1 || y == 0 || y == h - 1) {
        if (b) add(x, y);
        continue;
      }
      const bool r = SelBit(row, x + 1);
      // Of two neighbours that differ, the selected one becomes the point, so the outline lies
      // inside the selection. A pixel with changes both to the right and below is stored twice.
      if (!b && r) add(x + 1, y);
      else if (b && !r) add(x, y);
      const bool d = SelBit(below, x);
      // This may append a point of row y + 1 while row y is scanned, so the list is sorted by y
      // only to within one row. OutlineRows allows for that.
      if (!b && d) add(x, y + 1);
      else if (b && !d) add(x, y);
    }
  }
  selpunkte.anz = static_cast<int32_t>(selpunkte.ps.size());
  selaktiv = selpunkte.anz > 0;
  host->UpdateMenuItems();
}

// Returns a half-open index range that holds the points of rows top to bottom, perhaps with some
// of the neighbouring rows, so that a repaint need not walk the whole outline.
std::pair<size_t, size_t> TPictureFrame::OutlineRows(int32_t top, int32_t bottom) const {
  const std::vector<TPoint32>& ps = selpunkte.ps;
  // Points of rows scanned before top - 1 all lie above top; the first point at or below
  // top - 1 starts the range (the row scanned at top - 2 may mix in points of row top - 1).
  size_t lo = 0, hi = ps.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (ps[mid].y < top - 1) lo = mid + 1;
    else hi = mid;
  }
  // Scanning row bottom + 1 can already give a point of row bottom + 2, where this stops. Nothing
  // of row bottom is lost, since its points were appended while rows bottom - 1 and bottom were
  // scanned.
  size_t end = lo;
  while (end < ps.size() && ps[end].y <= bottom + 1) ++end;
  return {lo, end};
}

void TPictureFrame::Timer1Timer() {
  if (!selaktiv || inPaint) return;
  // Ten steps are one full period of the pattern in OutlineWhite (two bands of five), so the wrap
  // from 9 to 0 shows no jump.
  if (++selpos >= 10) selpos = 0;
  DrawSelection();
}

// Gives the colour of an outline point at the present step. Enlarged, at (3, 0), step 0 gives 0 +
// 0, not white, and step 2 gives 1 + 0, white. Otherwise the bands are measured in paint box
// pixels, so they stay five screen pixels wide when the picture is shown reduced.
bool TPictureFrame::OutlineWhite(int32_t x, int32_t y) const {
  if (zoomin > 1) return ((x + selpos) / 5 + (y + selpos) / 5) % 2 == 1;
  const int32_t sx = ToPaintBox(x), sy = ToPaintBox(y);
  return ((sx + selpos) / 5 + sy / 5) % 2 == 1;
}

void TPictureFrame::FreeSel(SelectionType& sell) {
  if (!sell.aktiv) return;
  sell.poi1.clear();
  sell.poi2.clear();
}

// Returns the bit a selecting tool has to write: 1 adds (Shift), 0 removes (Ctrl), and Shift wins
// if both are held. Without a key it also empties the mask so that the new area replaces the old
// one; therefore call it once per gesture, after the undo point and before drawing into seldib.
uint32_t TPictureFrame::SelectionMode() {
  if (ShiftState.shift) return 1;
  if (ShiftState.ctrl) return 0;
  if (seldib.poi) std::memset(seldib.poi, 0, static_cast<size_t>(seldib.bytew) * static_cast<size_t>(DibHeight(seldib)));
  return 1;
}

// Lets the flood fill run on a throwaway copy of the picture and reads the region it found from
// work, which is then added to or taken from the mask.
void TPictureFrame::MagicWandSelect(int32_t x, int32_t y) {
  const uint32_t mode = SelectionMode();
  dib copy = MakeDIBCopy(di);
  if (!copy.poi) return;
  dib work;
  newdib(work, DibWidth(di), DibHeight(di), 1);
  if (!work.poi) {
    OutOfMemory();
    return;
  }
  // The fill value must differ from the start pixel, or the fill would change nothing there: 0
  // normally, and the highest value when the pixel is 0 itself, such as 255 with 256 colours.
  const uint32_t fill = getpixel(copy, x, y) != 0 ? 0 : static_cast<uint32_t>(DibColorCount(copy) - 1);
  const bool done = filldib(copy, x, y, fill, 0, host->Options().TolEdit, seldib, 0, work, 0, 0, seldib,
                            [this](int32_t p) { return host->Progress(p); });
  host->Progress(0);
  if (!done) {
    // Escape: the mask is as the undo point found it, and the point goes again.
    if (CanUndo > 0) CancelLastUndoPoint();
    return;
  }
  // The fill changed exactly the region's pixels that did not hold the fill value already.
  const int32_t w = DibWidth(di), h = DibHeight(di);
  for (int32_t yy = 0; yy < h; ++yy) {
    const uint8_t* wrow = DibRow(work, h - 1 - yy);
    uint8_t* srow = DibRow(seldib, h - 1 - yy);
    for (int32_t xx = 0; xx < w; ++xx) {
      // Setting the low three bits moves xx to the last pixel of this byte, and the loop's own
      // step then begins the next byte: 8 becomes 15, then 16.
      if (wrow[xx >> 3] == 0) {  // eight pixels outside the region
        xx |= 7;
        continue;
      }
      if (!SelBit(wrow, xx) || getpixel(di, xx, yy) == fill) continue;
      const auto bit = static_cast<uint8_t>(0x80 >> (xx & 7));
      srow[xx >> 3] = static_cast<uint8_t>(mode ? srow[xx >> 3] | bit : srow[xx >> 3] & ~bit);
    }
  }
  UpdateSelddib();
}

// Ends the floating state and empties the mask, leaving the picture's pixels as they are. It takes
// no undo point and does not repaint; its callers do both.
void TPictureFrame::Deselect() {
  FinishDraging();
  if (seldib.poi) std::memset(seldib.poi, 0, static_cast<size_t>(seldib.bytew) * static_cast<size_t>(DibHeight(seldib)));
  selaktiv = false;
  selpunkte = TSelectionPoints{};
}

void TPictureFrame::SelectAll() {
  if (Tag != 0 || !SaveForUndo()) return;
  FinishDraging();
  // The padding bits at the row ends are set too; UpdateSelddib stops at the picture's width and
  // does not see them.
  std::memset(seldib.poi, 255, static_cast<size_t>(seldib.bytew) * static_cast<size_t>(DibHeight(seldib)));
  UpdateSelddib();
  PaintBox1Paint();
}

void TPictureFrame::SelectNone() {
  if (Tag != 0 || !SaveForUndo()) return;
  Deselect();
  PaintBox1Paint();
  // Needed here because Deselect bypasses UpdateSelddib, which refreshes the menu for the other
  // mask commands.
  host->UpdateMenuItems();
}

void TPictureFrame::SelectInvert() {
  if (Tag != 0 || !SaveForUndo()) return;
  FinishDraging();
  const size_t n = static_cast<size_t>(seldib.bytew) * static_cast<size_t>(DibHeight(seldib));
  for (size_t i = 0; i < n; ++i) seldib.poi[i] = static_cast<uint8_t>(~seldib.poi[i]);
  UpdateSelddib();
  PaintBox1Paint();
}

// Takes ownership of a floating picture and its mask and attaches them to the mouse. __nr is 98
// for a drag that ends on release and 99 for one that ends on the next press. With setoff false
// the caller must have set DragOx and DragOy already.
void TPictureFrame::InitDraging(dib di2, dib savesel, bool saveselhan, bool trans, int32_t __nr, bool setoff) {
  if (setoff) DragOx = DragOy = 0;
  // Has to come before the new buffers are stored, since it frees tempdi, dragdi1 and dragdi2 of
  // an earlier floating picture.
  FinishDraging();
  // The background under the floating picture, to which each move returns. When it cannot be made
  // the drag does not start, and StartSelectionDrag recognises this by the empty tempdi.
  tempdi = MakeDIBCopy(di);
  if (!tempdi.poi) return;  // di2 and savesel go with this call's copies
  PaintZeug = __nr;
  inPaint = true;
  PaintInfo.ax = DibWidth(di) / 2;
  PaintInfo.ay = DibHeight(di) / 2;
  if (!host->MouseHeldElsewhere()) {
    Capture = true;
    host->CaptureMouse(true);
  }
  dragtrans = trans;
  dragdi1 = std::move(di2);
  dragdi2 = saveselhan ? std::move(savesel) : dib{};
  dragSel = saveselhan;
  // While the picture floats with the mouse nothing is selected; DropDragged writes the selection
  // back at the new place.
  if (seldib.poi) std::memset(seldib.poi, 0, static_cast<size_t>(seldib.bytew) * static_cast<size_t>(DibHeight(seldib)));
  selaktiv = false;
}

// Picks up the selection at paint box point (X, Y). A picture that has been dropped but not fixed
// is taken up again with its old background; otherwise the selected pixels are cut out of di,
// leaving col2 behind.
void TPictureFrame::StartSelectionDrag(int32_t X, int32_t Y) {
  if (DragingNotFinished) {
    // Must read the mask before it is cleared further down.
    GrabPixelsUnderSelection();
    PaintZeug = 98;
    inPaint = true;
    PaintInfo.ax = X, PaintInfo.ay = Y;
    // The distance from the pointer to the picture's corner, in paint box pixels. With the corner
    // at 40 and a press at 55 it is -15, so a move to 75 draws the corner at 60 and the picture
    // does not jump under the pointer.
    DragOx = ToPaintBox(DragCorner.x) - X;
    DragOy = ToPaintBox(DragCorner.y) - Y;
    if (!host->MouseHeldElsewhere()) {
      Capture = true;
      host->CaptureMouse(true);
    }
    std::memset(seldib.poi, 0, static_cast<size_t>(seldib.bytew) * static_cast<size_t>(DibHeight(seldib)));
    selaktiv = false;
  } else {
    const TPixelRect r = selrect;
    const int32_t w = r.Right - r.Left + 1, h = r.Bottom - r.Top + 1;
    if (w < 1 || h < 1) return;
    dib picture, mask;
    newdib(picture, w, h, DibBitCount(di), di.pmi, DibColorCount(di) <= 256 ? static_cast<int32_t>(DibColorCount(di)) : 0);
    newdib(mask, w, h, 1);
    if (!picture.poi || !mask.poi) {
      OutOfMemory();
      return;
    }
    for (int32_t y = r.Top; y <= r.Bottom; ++y) {
      // Escape part way: the picture and the mask go back to the undo point the press took.
      if (!host->Progress(static_cast<int32_t>(int64_t{y - r.Top} * 100 / h))) {
        host->Progress(0);
        if (CanUndo > 0) CancelLastUndoPoint();
        return;
      }
      for (int32_t x = r.Left; x <= r.Right; ++x) {
        const uint32_t bit = getpixel(seldib, x, y);
        if (bit == 1) {
          setpixel(picture, x - r.Left, y - r.Top, getpixel(di, x, y));
          // The hole is made before InitDraging copies di, so the background kept for the drag
          // already contains it.
          setpixel(di, x, y, col2);
        }
        setpixel(mask, x - r.Left, y - r.Top, bit);
      }
    }
    host->Progress(0);
    DragOx = ToPaintBox(r.Left) - X;
    DragOy = ToPaintBox(r.Top) - Y;
    DragCorner = {r.Left, r.Top};
    InitDraging(std::move(picture), std::move(mask), true, false, 98, false);
    if (!tempdi.poi) return;
  }
  MoveDragged(X, Y);
}

// Copies the selected pixels from di back into the floating picture, so that what was painted on
// them since the drop travels along. Positions not selected keep their old value.
void TPictureFrame::GrabPixelsUnderSelection() {
  const int32_t w = DibWidth(dragdi1), h = DibHeight(dragdi1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t px = x + DragCorner.x, py = y + DragCorner.y;
      if (getpixel(seldib, px, py) == 1) setpixel(dragdi1, x, y, getpixel(di, px, py));
    }
}

// Overwrites di with the kept background, which also removes the floating picture drawn there. It
// does nothing when the two differ in row length or height, because the single block copy relies
// on equal layouts.
void TPictureFrame::RestoreBackground() {
  if (tempdi.poi && di.poi && tempdi.bytew == di.bytew && DibHeight(tempdi) == DibHeight(di))
    std::memcpy(di.poi, tempdi.poi, static_cast<size_t>(di.bytew) * static_cast<size_t>(DibHeight(di)));
}

// Restoring first keeps the picture from leaving a trail. The mask and DragCorner are not touched
// until the drop.
void TPictureFrame::MoveDragged(int32_t X, int32_t Y) {
  RestoreBackground();
  DrawDragedDib(X + DragOx, Y + DragOy, true, false);
  PaintBox1Paint();
}

// Draws the floating picture at its final place, this time with its selection, and derives the
// outline from that. The buffers are kept and DragingNotFinished is set, so the next press inside
// can lift the picture again without leaving a hole.
void TPictureFrame::DropDragged(int32_t X, int32_t Y) {
  PaintZeug = 0;
  inPaint = false;
  if (Capture) {
    Capture = false;
    host->CaptureMouse(false);
  }
  RestoreBackground();
  DrawDragedDib(X + DragOx, Y + DragOy, true, true);
  UpdateSelddib();
  DragingNotFinished = true;
  PaintBox1Paint();
}

void TPictureFrame::DrawDragedDib(int32_t _x, int32_t _y, bool imtoo, bool seltoo) {
  DrawDraggedAt(ToPicture(_x), ToPicture(_y), imtoo, seltoo);
}

// Draws the floating picture with its corner at picture pixel (x0, y0): imtoo paints the pixels,
// seltoo marks them in seldib and records the corner.
void TPictureFrame::DrawDraggedAt(int32_t x0, int32_t y0, bool imtoo, bool seltoo) {
  const int32_t w = DibWidth(dragdi1), h = DibHeight(dragdi1);
  const int32_t W = DibWidth(di), H = DibHeight(di);
  if (seltoo) DragCorner = {x0, y0};
  if (dragtrans) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        if (!MaskedIn(dragdi2, dragSel, x, y)) continue;
        const uint32_t v = getpixel(dragdi1, x, y);
        // In transparent mode pixels of colour col2 let the background through. On the drop they
        // also leave both masks, so afterwards a masked picture needs no colour test and dragtrans
        // can be switched off.
        if (v != col2) {
          setpixel(di, x0 + x, y0 + y, v);
          if (seltoo) setpixel(seldib, x0 + x, y0 + y, 1);
        } else if (seltoo) {
          setpixel(seldib, x0 + x, y0 + y, 0);
          if (dragSel) setpixel(dragdi2, x, y, 0);
        }
      }
    if (seltoo) dragtrans = false;
    return;
  }
  const int32_t bits = DibBitCount(di);
  // Without its mask a masked floating picture has no pixel masked in.
  if (dragSel && !dragdi2.poi) return;
  // At equal depths of 8 or 24 bits the stored bytes can be copied as they are; other cases go
  // pixel by pixel through getpixel and setpixel.
  const bool direct = bits == DibBitCount(dragdi1) && (bits == 24 || bits == 8);
  if (imtoo) {
    for (int32_t y = 0; y < h; ++y) {
      const int32_t ty = y0 + y;
      if (ty < 0 || ty >= H) continue;
      // The raw copy below has no bounds check, so columns are clipped here. A picture 10 wide at
      // x0 = -3 uses columns 3 to 9; at x0 = 95 in a picture 100 wide it uses 0 to 4.
      const int32_t xFrom = std::max(0, -x0), xTo = std::min(w, W - x0);
      if (direct) {
        const uint8_t* src = DibRow(dragdi1, h - 1 - y);
        uint8_t* dst = DibRow(di, H - 1 - ty);
        const uint8_t* mrow = dragSel ? DibRow(dragdi2, h - 1 - y) : nullptr;
        const int32_t bpp = bits / 8;
        for (int32_t x = xFrom; x < xTo; ++x) {
          if (mrow && !SelBit(mrow, x)) continue;
          std::memcpy(dst + static_cast<int64_t>(x0 + x) * bpp, src + static_cast<int64_t>(x) * bpp, static_cast<size_t>(bpp));
        }
      } else {
        for (int32_t x = xFrom; x < xTo; ++x)
          if (MaskedIn(dragdi2, dragSel, x, y)) setpixel(di, x0 + x, ty, getpixel(dragdi1, x, y));
      }
    }
  }
  if (seltoo)
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (MaskedIn(dragdi2, dragSel, x, y)) setpixel(seldib, x0 + x, y0 + y, 1);
}

// Fixes the floating picture in place simply by forgetting it: its pixels were already written
// into di by the drop. Without DragingNotFinished nothing is freed, so buffers of a drag still
// under way survive.
void TPictureFrame::FinishDraging() {
  if (!DragingNotFinished) return;
  DragingNotFinished = false;
  FreeDib(dragdi1);
  FreeDib(dragdi2);
  FreeDib(tempdi);
}

// Makes the selection a floating picture where it lies, as if it had just been dropped. Unlike
// StartSelectionDrag it cuts no hole, so the background still holds the selected pixels and a
// later drag leaves them behind.
void TPictureFrame::MakeSelectionDragable() {
  const TPixelRect r = selrect;
  const int32_t w = r.Right - r.Left + 1, h = r.Bottom - r.Top + 1;
  if (w < 1 || h < 1) return;
  dib picture, mask;
  newdib(picture, w, h, DibBitCount(di), di.pmi, DibColorCount(di) <= 256 ? static_cast<int32_t>(DibColorCount(di)) : 0);
  newdib(mask, w, h, 1);
  if (!picture.poi || !mask.poi) {
    OutOfMemory();
    return;
  }
  for (int32_t y = r.Top; y <= r.Bottom; ++y)
    for (int32_t x = r.Left; x <= r.Right; ++x) {
      const uint32_t bit = getpixel(seldib, x, y);
      if (bit == 1) setpixel(picture, x - r.Left, y - r.Top, getpixel(di, x, y));
      setpixel(mask, x - r.Left, y - r.Top, bit);
    }
  dib background = MakeDIBCopy(di);
  if (!background.poi) return;
  // The members change only from here on, after the allocations have succeeded; a failure above
  // leaves the frame as it was.
  tempdi = std::move(background);
  dragtrans = false;
  dragdi1 = std::move(picture);
  dragdi2 = std::move(mask);
  dragSel = true;
  DragCorner = {r.Left, r.Top};
  DragingNotFinished = true;
}

// Turns a one-bit mask into a floating picture in colour col1, masked by the same bits. Gesture 99
// with zero offsets makes its top-left corner follow the pointer until the next press drops it.
void TPictureFrame::PlaceMaskAsSelection(dib textMask) {
  const int32_t w = DibWidth(textMask), h = DibHeight(textMask);
  if (!textMask.poi) {
    OutOfMemory();
    return;
  }
  dib picture;
  newdib(picture, w, h, DibBitCount(di), di.pmi, DibColorCount(di) <= 256 ? static_cast<int32_t>(DibColorCount(di)) : 0);
  if (!picture.poi) {
    OutOfMemory();
    return;
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (getpixel(textMask, x, y) == 1) setpixel(picture, x, y, col1);
  InitDraging(std::move(picture), std::move(textMask), true, false, 99, true);
}

}  // namespace vellumor
