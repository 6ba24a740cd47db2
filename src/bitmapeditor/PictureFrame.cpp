// The picture frame's store and view: loading a picture, the undo store, copies, the working
// colours, zoom, scrolling by hand, the caption and the picture information.
//
// An undo point is made whole before the oldest entry goes: a copy that fails stops the change and
// leaves the store as it was, so no entry ever lacks its picture and Undo never empties the frame.
#include "bitmapeditor/PictureFrame.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/Translation.h"
#include "images/BitmapUtilities.h"

namespace vellumor {

namespace {

// Copying the bytes one by one into UTF-16 is enough, because std::to_string of an integer yields
// ASCII digits and at most a minus sign.
std::u16string FrameNumber(int64_t v) {
  const std::string s = std::to_string(v);
  return {s.begin(), s.end()};
}

}  // namespace

TPictureFrame::TPictureFrame() = default;

void TPictureFrame::OutOfMemory() {
  host->Message(u"Error: Not enough memory for this function!!!", u"", TMessageIcon::error);
}

void TPictureFrame::LoadPicture(dib picture, const std::u16string& name) {
  FinishDraging();
  while (CanUndo > 0) FreeUndoBuffer(1);
  FreeSel(sel_);
  sel_ = SelectionType{};
  di = std::move(picture);
  selpunkte = TSelectionPoints{};
  selaktiv = false;
  PaintZeug = 0;
  inPaint = false;
  zoomin = zoomout = 1;
  WinName = name;
  changed = false;
  // The mask has one bit per pixel and is at least 1 x 1, so a picture without pixels still asks
  // for a valid size.
  newdib(seldib, std::max(DibWidth(di), 1), std::max(DibHeight(di), 1), 1);
  SizePaintBox();
  col1 = 0;
  col2 = static_cast<uint32_t>(DibColorCount(di) - 1);
  // Both setters run after di is in place, because the swatch colour of a palette index is looked
  // up in the new picture's palette.
  setcol1(col1);
  setcol2(col2);
  UpdateCaption();
  host->UpdateMenuItems();
}

// An empty source gives an empty copy without a message; only a failed copy reports. Callers see
// both as an empty result, so an undo point on an empty picture is refused silently.
dib TPictureFrame::MakeDIBCopy(const dib& d) {
  if (!d.poi) return {};
  dib copy = vellumor::MakeDIBCopy(d);
  if (!copy.poi) OutOfMemory();
  return copy;
}

bool TPictureFrame::SaveForUndo() { return SaveUndoEntry(nullptr); }

bool TPictureFrame::SaveForUndoReplacing(dib next) { return next.poi && SaveUndoEntry(&next); }

// Builds the entry in a local first. Each copy that can fail comes before the first change to the
// frame, so an early return leaves picture, flags and store alone.
bool TPictureFrame::SaveUndoEntry(dib* next) {
  UndoEntry e;
  if (!next) {
    e.di = MakeDIBCopy(di);
    if (!e.di.poi) return false;
  }
  e.selaktiv = selaktiv;
  if (selaktiv) {
    e.seldib = MakeDIBCopy(seldib);
    if (!e.seldib.poi) return false;
    e.DragingNotFinished = DragingNotFinished;
    if (DragingNotFinished) {
      e.tempdi = MakeDIBCopy(tempdi);
      e.dragdi1 = MakeDIBCopy(dragdi1);
      if (!e.tempdi.poi || !e.dragdi1.poi) return false;
      // The third buffer is copied only with dragSel; otherwise the entry's dragdi2 stays empty
      // and LoadFromUndo restores it as empty.
      if (dragSel) {
        e.dragdi2 = MakeDIBCopy(dragdi2);
        if (!e.dragdi2.poi) return false;
      }
      e.dragtrans = dragtrans;
      e.dragSel = dragSel;
      e.DragCorner = DragCorner;
    }
  }
  if (next) {
    e.di = std::move(di);
    di = std::move(*next);
  }
  // Must be read before changed is set below; CancelLastUndoPoint relies on it to take the
  // caption's star away again.
  changedBeforeLastUndo = changed;
  if (!changed) {
    changed = true;
    UpdateCaption();
  }
  // With three entries stored, dropping the oldest lowers CanUndo to 2, and the new entry lands in
  // slot 2. Without this the index would run past the array.
  if (CanUndo >= kUndoDepth) FreeUndoBuffer(1);
  UndoInfo[static_cast<size_t>(CanUndo)] = std::move(e);
  ++CanUndo;
  host->UpdateMenuItems();
  return true;
}

void TPictureFrame::FreeUndoBuffer(int32_t nr) {
  if (CanUndo < 1 || nr < 1 || nr > CanUndo) return;
  // nr counts from 1, slots from 0. For nr 1 of 3, slot 1 moves to slot 0 and slot 2 to slot 1;
  // the last slot is then reset.
  for (int32_t i = nr; i < CanUndo; ++i) UndoInfo[static_cast<size_t>(i - 1)] = std::move(UndoInfo[static_cast<size_t>(i)]);
  UndoInfo[static_cast<size_t>(CanUndo - 1)] = UndoEntry{};
  --CanUndo;
}

// Moves the newest entry back into the frame. The current picture is overwritten, not stored, so
// there is no redo, and changed stays as it is.
void TPictureFrame::LoadFromUndo() {
  if (CanUndo <= 0) {
    host->UpdateMenuItems();
    return;
  }
  UndoEntry& e = UndoInfo[static_cast<size_t>(CanUndo - 1)];
  di = std::move(e.di);
  // The paint box is resized only when the restored picture measures differently at the current
  // zoom, which undo keeps.
  if (ToPaintBox(DibWidth(di)) != paintBoxWidth || ToPaintBox(DibHeight(di)) != paintBoxHeight) {
    SizePaintBox();
    host->SetZoom(zoomin, zoomout);
  }
  // The current floating buffers give way to the entry's (or to none).
  if (DragingNotFinished) FinishDraging();
  selaktiv = e.selaktiv;
  if (selaktiv) {
    seldib = std::move(e.seldib);
    DragingNotFinished = e.DragingNotFinished;
    if (DragingNotFinished) {
      tempdi = std::move(e.tempdi);
      dragdi1 = std::move(e.dragdi1);
      dragdi2 = std::move(e.dragdi2);
      dragtrans = e.dragtrans;
      dragSel = e.dragSel;
      DragCorner = e.DragCorner;
    }
  } else if (DibWidth(seldib) != DibWidth(di) || DibHeight(seldib) != DibHeight(di)) {
    // A picture of another size gets a mask of its own size.
    newdib(seldib, std::max(DibWidth(di), 1), std::max(DibHeight(di), 1), 1);
  } else if (seldib.poi) {
    // The entry holds no mask when nothing was selected, so the current one is cleared over its
    // full row stride.
    std::memset(seldib.poi, 0, static_cast<size_t>(seldib.bytew) * static_cast<size_t>(DibHeight(seldib)));
  }
  e = UndoEntry{};
  --CanUndo;
  UpdateSelddib();
  host->PaletteChanged();
  PaintBox1Paint();
  host->UpdateMenuItems();
}

// Only one earlier state of changed is remembered, so this fits the latest undo point alone and
// not a second call in a row.
void TPictureFrame::CancelLastUndoPoint() {
  const bool wasChanged = changedBeforeLastUndo;
  LoadFromUndo();
  if (!wasChanged) {
    changed = false;
    UpdateCaption();
  }
}

// Red sits in the lowest byte: 0x00336699 gives r 153, g 102, b 51.
void TPictureFrame::SplitRGB(uint32_t value, int32_t& r, int32_t& g, int32_t& b) {
  r = static_cast<int32_t>(value & 255);
  g = static_cast<int32_t>((value >> 8) & 255);
  b = static_cast<int32_t>((value >> 16) & 255);
}

void TPictureFrame::PixelToRGB(uint32_t value, int32_t& r, int32_t& g, int32_t& b) const {
  if (DibColorCount(di) <= 256) {
    const PALETTEENTRY& p = di.pal.rgb0[value & 255];
    r = p.peRed, g = p.peGreen, b = p.peBlue;
    return;
  }
  SplitRGB(value, r, g, b);
}

uint32_t TPictureFrame::ValueToColour(uint32_t value) const {
  int32_t r = 0, g = 0, b = 0;
  PixelToRGB(value, r, g, b);
  return static_cast<uint32_t>(r | g << 8 | b << 16);
}

// col1 keeps the raw pixel value, an index on palette pictures, while the host receives the real
// colour.
void TPictureFrame::setcol1(uint32_t c) {
  col1 = c;
  host->SwatchChanged(1, ValueToColour(c));
}

void TPictureFrame::setcol2(uint32_t c) {
  col2 = c;
  host->SwatchChanged(2, ValueToColour(c));
}

void TPictureFrame::SizePaintBox() {
  paintBoxWidth = ToPaintBox(DibWidth(di));
  paintBoxHeight = ToPaintBox(DibHeight(di));
  host->SetPaintBoxSize(paintBoxWidth, paintBoxHeight);
}

// Widens the visible area to whole picture pixels, so magnified pixels are never cut. At zoom 4:1,
// scrollH 10 and clientW 101 give destLeft 8 and destWidth 104, hence srcLeft 2 and srcWidth 26.
TPaintRects TPictureFrame::PaintRectangles(int32_t scrollH, int32_t scrollV, int32_t clientW, int32_t clientH) const {
  TPaintRects r;
  const int32_t z = zoomin;
  r.destLeft = scrollH / z * z;
  r.destTop = scrollV / z * z;
  r.destWidth = (clientW + scrollH % z + z - 1) / z * z;
  r.destHeight = (clientH + scrollV % z + z - 1) / z * z;
  r.srcLeft = ToPicture(r.destLeft);
  r.srcTop = ToPicture(r.destTop);
  r.srcWidth = ToPicture(r.destWidth);
  r.srcHeight = ToPicture(r.destHeight);
  // Rows are counted from the bottom: height 100, srcTop 2 and srcHeight 26 give 72. The value
  // turns negative when the view reaches below the picture.
  r.srcBottomRow = DibHeight(di) - r.srcHeight - r.srcTop;
  return r;
}

// Centres the view on picture pixel (px, py). The paint box is sized first because the scroll
// range depends on it. Pixel 300 at 4:1 in a view 800 wide gives 1200 - 400 = 800, then clamped to
// the range.
void TPictureFrame::AfterZoom(int32_t px, int32_t py) {
  SizePaintBox();
  const TPoint32 view = host->ViewportSize(), range = host->MaxScroll();
  const int32_t h = std::clamp(ToPaintBox(px) - view.x / 2, 0, std::max(range.x, 0));
  const int32_t v = std::clamp(ToPaintBox(py) - view.y / 2, 0, std::max(range.y, 0));
  host->SetScrollPosition(h, v);
  // The list runs from 16:1 at item 0 through 1:1 at item 15 to 1:16 at item 30; 2:1 is item 14
  // and 1:2 is item 16.
  host->SetZoomBoxItem(zoomin > 1 ? 16 - zoomin : zoomout > 1 ? zoomout + 14 : 15);
  UpdateCaption();
  host->UpdateMenuItems();
}

void TPictureFrame::ZoomInAt(int32_t X, int32_t Y) {
  // Converted with the old factors, before the step changes them; afterwards X and Y would point
  // at another pixel.
  const int32_t px = ToPicture(X), py = ToPicture(Y);
  // One of the two factors stays at 1, so the steps run 1:3, 1:2, 1:1, 2:1. At 16:1 the zoom
  // stays, but the view is still centred.
  if (zoomout > 1) --zoomout;
  else if (zoomin < 16) ++zoomin;
  AfterZoom(px, py);
}

void TPictureFrame::ZoomOutAt(int32_t X, int32_t Y) {
  const int32_t px = ToPicture(X), py = ToPicture(Y);
  if (zoomin > 1) --zoomin;
  else if (zoomout < 16) ++zoomout;
  AfterZoom(px, py);
}

void TPictureFrame::ScrollByHand(int32_t X, int32_t Y) {
  const TPoint32 pos = host->ScrollPosition(), range = host->MaxScroll();
  // The view moves against the mouse: X 20 to the right of PaintInfo.ox scrolls 20 to the left,
  // stopping at 0.
  host->SetScrollPosition(std::clamp(pos.x + PaintInfo.ox - X, 0, std::max(range.x, 0)),
                          std::clamp(pos.y + PaintInfo.oy - Y, 0, std::max(range.y, 0)));
}

void TPictureFrame::UpdateCaption() {
  host->SetCaption(TranslatedText(85) + u" - " + WinName + (changed ? u"*" : u"") + u" [" + FrameNumber(zoomin) + u":" +
                   FrameNumber(zoomout) + u"]");
}

std::u16string TPictureFrame::PictureInformation() const {
  // Shown in whole units of 1024 bytes, rounded down: 921600 bytes read as 900. Without a header
  // the size counts as 0.
  const uint32_t size = di.pmi ? di.pmi->bmiHeader.biSizeImage : 0;
  return TranslatedText(90) + u": " + FrameNumber(DibWidth(di)) + u" x " + FrameNumber(DibHeight(di)) + u" x " +
         FrameNumber(DibColorCount(di)) + u" - " + FrameNumber(size >> 10) + TranslatedText(91);
}

void TPictureFrame::ScrollBox1MouseMove(TShiftState, int32_t, int32_t) { host->SetStatus(1, PictureInformation()); }

}  // namespace vellumor
