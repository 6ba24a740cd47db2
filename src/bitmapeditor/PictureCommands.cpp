/*
 * Runs the editing commands on a picture frame. A command that edits in place takes an undo point,
 * works on `f.di` and, when stopped, goes back through DropLastUndoPoint; one that changes the
 * size builds a separate result and hands it to SetNewSizedDib, which takes the undo point itself.
 * With an active selection, mirroring and turning work on the lifted part instead: dragdi1 holds
 * its pixels, dragdi2 its mask when dragSel is set, tempdi the background beneath it. LowerDepth,
 * LoadPaletteFile and AdaptToPaletteFile take no undo point and leave that to the caller.
 */
#include "bitmapeditor/PictureCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>

#include "bitmapeditor/ColorAdjust.h"
#include "bitmapeditor/PictureGeometry.h"
#include "core/Translation.h"
#include "images/DepthPromotion.h"
#include "images/Dithering.h"

namespace vellumor {

namespace {

constexpr char16_t kCommandNoMemory[] = u"Error: Not enough memory for this function!!!";
constexpr char16_t kCommandNoPicture[] = u"Error: Could not create picture! (Low memory?)";

std::u16string CommandNumber(int64_t v) {
  const std::string s = std::to_string(v);
  return {s.begin(), s.end()};
}

// A kernel written as rows top to bottom (each row left to right) of a 3 x 3 core or a 5 x 5 window.
filtertype KernelOfRows(int32_t div, int32_t bias, std::initializer_list<int32_t> rows) {
  filtertype k;
  k.fxdiv = div;
  k.fxbias = bias;
  const int32_t n = rows.size() == 9 ? 3 : 5, offset = n == 3 ? 1 : 0;
  int32_t i = 0;
  for (int32_t weight : rows) {
    const int32_t row = i / n + offset, column = i % n + offset;
    // The matrix is stored column by column while the weights come row by row, and nine weights go
    // into the middle of the 5 x 5 window. There i = 5 is row 2, column 3 and lands at 5 * 3 + 2 =
    // 17.
    k.fxmatrix[static_cast<size_t>(5 * column + row)] = weight;
    ++i;
  }
  return k;
}

void SizeViewToPicture(TPictureFrame& f) {
  f.paintBoxWidth = f.ToPaintBox(DibWidth(f.di));
  f.paintBoxHeight = f.ToPaintBox(DibHeight(f.di));
  f.Host().SetPaintBoxSize(f.paintBoxWidth, f.paintBoxHeight);
  f.Host().SetZoom(f.zoomin, f.zoomout);
}

void ClearSelectionMask(dib& mask) {
  if (mask.poi) std::memset(mask.poi, 0, static_cast<size_t>(mask.bytew) * static_cast<size_t>(DibHeight(mask)));
}

// The background beneath a floating part back over the picture.
void PutBackgroundBack(TPictureFrame& f) {
  // One block copy is only possible while row length and height agree; otherwise the picture is
  // left as it is.
  if (f.tempdi.poi && f.di.poi && f.tempdi.bytew == f.di.bytew && DibHeight(f.tempdi) == DibHeight(f.di))
    std::memcpy(f.di.poi, f.tempdi.poi, static_cast<size_t>(f.di.bytew) * static_cast<size_t>(DibHeight(f.di)));
}

// The floating part's corner as the frame's drawing takes it: paint-box pixels.
void DrawFloatingAt(TPictureFrame& f, TPoint32 corner, bool imtoo, bool seltoo) {
  f.DrawDragedDib(f.ToPaintBox(corner.x), f.ToPaintBox(corner.y), imtoo, seltoo);
}

// Lifts an active selection that does not float yet; true when a floating part exists.
bool LiftedSelection(TPictureFrame& f) {
  if (!f.DragingNotFinished) f.MakeSelectionDragable();
  return f.DragingNotFinished;
}

// For palette pictures both colours are indexes: 0 and the last entry, 15 with 16 colours.
void ResetDrawingColours(TPictureFrame& f) {
  f.setcol1(0);
  f.setcol2(static_cast<uint32_t>(DibColorCount(f.di) - 1));
}

void TakeLowerDepth(TPictureFrame& f, dib picture) {
  f.di = std::move(picture);
  ResetDrawingColours(f);
  f.Host().PaletteChanged();
}

// The colour-table entries of a palette picture from its record.
void PaletteIntoTable(dib& d, int32_t n) {
  for (int32_t i = 0; i < n && i < 256; ++i) {
    const PALETTEENTRY& e = d.pal.rgb0[i];
    RGBQUAD& q = d.pmi->bmiColors[i];
    // Copied field by field, since PALETTEENTRY starts with red and RGBQUAD with blue.
    q.rgbRed = e.peRed, q.rgbGreen = e.peGreen, q.rgbBlue = e.peBlue;
  }
}

}  // namespace

TPixelScope FrameScope(TPictureFrame& f) {
  TPixelScope scope;
  // The scope points into the frame and its lambda refers to it, so it must not outlive `f`.
  if (f.selaktiv && f.seldib.poi) scope.mask = &f.seldib;
  scope.progress = [&f](int32_t percent) { return f.Host().Progress(percent); };
  return scope;
}

void DropLastUndoPoint(TPictureFrame& f) {
  // Read before LoadFromUndo, which changes the frame's state. Only a picture that was unchanged
  // before the undo point loses its changed mark; after earlier edits the mark is not touched
  // here.
  const bool wasChanged = f.changedBeforeLastUndo;
  f.LoadFromUndo();
  if (!wasChanged) {
    f.changed = false;
    f.UpdateCaption();
  }
}

std::optional<filtertype> BuiltinKernel(std::string_view item) {
  // Built once, on the first call. Where the weights add up to the divisor, even areas keep their
  // brightness: Sharpen1 has 20 - 8 = 12 over 12. Where they add up to 0, even areas become the
  // bias: 0 for the edge kernels, 128 for the emboss ones.
  static const std::pair<std::string_view, filtertype> kernels[] = {
      {"Eckenhervorheben1", KernelOfRows(1, 0, {-1, -1, -1, -1, 9, -1, -1, -1, -1})},
      {"Eckenfinden1", KernelOfRows(1, 0, {-1, -1, -1, -1, 8, -1, -1, -1, -1})},
      {"HorizontaleEckenfinden1", KernelOfRows(1, 0, {-1, 0, 1, -1, 0, 1, -1, 0, 1})},
      {"VertikaleEckenfinden1", KernelOfRows(1, 0, {-1, -1, -1, 0, 0, 0, 1, 1, 1})},
      {"Konturenzeichnen1", KernelOfRows(1, 0, {-1, -1, -1, -1, 8, -1, -1, -1, -1})},
      {"SchwachWeichzeichnen1", KernelOfRows(5, 0, {0, 1, 0, 1, 1, 1, 0, 1, 0})},
      {"Soften1", KernelOfRows(9, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1})},
      {"StarkSoften1",
       KernelOfRows(25, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})},
      {"Sharpen1", KernelOfRows(12, 0, {-1, -1, -1, -1, 20, -1, -1, -1, -1})},
      {"StarkSchrfen1", KernelOfRows(36, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 60,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1})},
      {"Emboss1", KernelOfRows(1, 128, {-1, 0, 1, -1, 0, 1, -1, 0, 1})},
      {"EmbossVertikal1", KernelOfRows(1, 128, {-1, -1, -1, 0, 0, 0, 1, 1, 1})},
  };
  for (const auto& [name, kernel] : kernels)
    if (name == item) return kernel;
  return std::nullopt;
}

bool RunOnPicture(TPictureFrame& f, const std::function<bool(dib&, const TPixelScope&)>& op) {
  if (!f.di.poi || !f.SaveForUndo()) return false;
  const bool done = op(f.di, FrameScope(f));
  f.Host().Progress(0);
  // An operation that stopped may have changed some rows already, so the saved picture is put
  // back, not just forgotten.
  if (!done) DropLastUndoPoint(f);
  f.PaintBox1Paint();
  return done;
}

bool FrameDibFilter(TPictureFrame& f, const filtertype& fil) {
  // A divisor of 0 would divide by zero: refused before the undo point, so nothing changes.
  if (fil.fxdiv == 0 || !f.di.poi) return false;
  f.Host().Progress(0);
  if (!f.SaveForUndo()) return false;
  const TFilterResult r = DibFilter(f.di, FrameScope(f), fil);
  f.Host().Progress(0);
  if (r == TFilterResult::nomemory) f.Host().Message(kCommandNoMemory, u"Error", TMessageIcon::error);
  if (r == TFilterResult::stopped) DropLastUndoPoint(f);
  f.PaintBox1Paint();
  return r == TFilterResult::done;
}

void TraceContour(TPictureFrame& f) {
  if (!FrameDibFilter(f, *BuiltinKernel("Konturenzeichnen1"))) return;
  const TPixelScope scope = FrameScope(f);
  // No undo point of its own: the one from FrameDibFilter still holds the picture before the
  // convolution, so stopping here takes back both halves.
  if (!DibInvert(f.di, scope)) DropLastUndoPoint(f);
  f.Host().Progress(0);
  f.PaintBox1Paint();
}

namespace {

// Without a selection the mirrored copy simply replaces `f.di`, as the size stays the same. With
// one, the lifted pixels and their mask are mirrored and then drawn anew into picture and mask.
void MirrorCommand(TPictureFrame& f, dib (*mirrored)(const dib&)) {
  if (!f.di.poi) return;
  if (!f.selaktiv) {
    if (!f.SaveForUndo()) return;
    dib copy = mirrored(f.di);
    if (!copy.poi) {
      DropLastUndoPoint(f);
      return;
    }
    f.di = std::move(copy);
    f.PaintBox1Paint();
    return;
  }
  if (!f.SaveForUndo()) return;
  if (!LiftedSelection(f)) return;
  dib picture = mirrored(f.dragdi1);
  if (picture.poi) f.dragdi1 = std::move(picture);
  if (f.dragSel) {
    dib mask = mirrored(f.dragdi2);
    if (mask.poi) f.dragdi2 = std::move(mask);
  }
  const TPoint32 corner = f.DragCorner;
  // Without the restored background and the emptied mask, the part as it was before mirroring
  // would remain beneath the new one, in the picture and in the outline.
  PutBackgroundBack(f);
  ClearSelectionMask(f.seldib);
  DrawFloatingAt(f, corner, true, true);
  f.UpdateSelddib();
  f.PaintBox1Paint();
}

}  // namespace

void FlipH(TPictureFrame& f) { MirrorCommand(f, FlipDibH); }
void FlipV(TPictureFrame& f) { MirrorCommand(f, FlipDibV); }

// Consumes `di`: SaveForUndoReplacing moves it into the frame, so the sizes read after that call
// are the new ones. False when `di` has no pixels or the undo entry cannot be made.
bool SetNewSizedDib(TPictureFrame& f, dib di) {
  if (!di.poi) return false;
  // The floating part belongs to the old picture's size.
  if (f.DragingNotFinished) f.FinishDraging();
  // The old picture goes into the undo entry as it is: no copy beside the new one.
  if (!f.SaveForUndoReplacing(std::move(di))) return false;
  f.selaktiv = false;
  f.selpunkte = TSelectionPoints{};
  TPictureFrame::FreeSel(f.sel_);
  f.sel_ = SelectionType{};
  newdib(f.seldib, DibWidth(f.di), DibHeight(f.di), 1);
  SizeViewToPicture(f);
  f.UpdateSelddib();
  f.PaintBox1Paint();
  return true;
}

bool InstallNewSize(TPictureFrame& f, dib result) {
  if (!result.poi) {
    f.Host().Message(u"Error when modifying the size...", u"", TMessageIcon::error);
    f.PaintBox1Paint();
    return false;
  }
  return SetNewSizedDib(f, std::move(result));
}

// Works backwards: for each target pixel the source position is computed and the nearest source
// pixel taken, so the turned picture has no holes.
dib DibRotxxx(const dib& di, double winkel, int32_t richt, uint32_t col2, bool) {
  // The formula below leads from target to source, so a positive angle turns the picture
  // counterclockwise; clockwise needs the other sign.
  if (richt == 1) winkel = -winkel;
  const double theta = winkel * 3.141592653589793 / 180;
  const double c = std::cos(theta), s = std::sin(theta);
  const int32_t w = DibWidth(di), h = DibHeight(di);
  const int32_t hw = w / 2, hh = h / 2, wr = w - hw, hb = h - hh;
  const int32_t corners[4][2] = {{wr, -hh}, {wr, hb}, {-hw, hb}, {-hw, -hh}};
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  // The turned corners give the new size. At 45 degrees a 100 x 100 picture reaches 70.7, rounded
  // 71, to each side and becomes 142 x 142.
  for (const auto& p : corners) {
    const auto X = static_cast<int32_t>(std::nearbyint(p[0] * c - p[1] * s));
    const auto Y = static_cast<int32_t>(std::nearbyint(p[0] * s + p[1] * c));
    minX = std::min(minX, X), maxX = std::max(maxX, X);
    minY = std::min(minY, Y), maxY = std::max(maxY, Y);
  }
  const int32_t W = maxX - minX, H = maxY - minY;
  dib out = NewPictureLike(di, W, H);
  if (!out.poi) return out;
  const int32_t bits = DibBitCount(di);
  if (bits == 8 || bits == 24) {
    // Whole bytes: the same source pixel as below, read and written without the bit arithmetic.
    const auto bpp = static_cast<size_t>(bits / 8);
    // 24-bit pixels are stored blue, green, red, while col2 has red in its low byte: 0x0000FF
    // becomes 0, 0, 255. With 8 bits only the first byte counts, as the palette index.
    const uint8_t fill[3] = {static_cast<uint8_t>(bits == 8 ? col2 : col2 >> 16), static_cast<uint8_t>(col2 >> 8),
                             static_cast<uint8_t>(col2)};
    for (int32_t y = 0; y < H; ++y) {
      const int32_t dy = y - H / 2;
      uint8_t* o = DibRow(out, H - 1 - y);
      for (int32_t x = 0; x < W; ++x, o += bpp) {
        const int32_t dx = x - W / 2;
        const auto sx = static_cast<int32_t>(std::nearbyint(dx * c - dy * s)) + hw;
        const auto sy = static_cast<int32_t>(std::nearbyint(dx * s + dy * c)) + hh;
        const uint8_t* p = sx >= 0 && sx < w && sy >= 0 && sy < h ? DibRow(di, h - 1 - sy) + static_cast<size_t>(sx) * bpp : fill;
        for (size_t k = 0; k < bpp; ++k) o[k] = p[k];
      }
    }
    return out;
  }
  for (int32_t y = 0; y < H; ++y) {
    const int32_t dy = y - H / 2;
    for (int32_t x = 0; x < W; ++x) {
      const int32_t dx = x - W / 2;
      const auto sx = static_cast<int32_t>(std::nearbyint(dx * c - dy * s)) + hw;
      const auto sy = static_cast<int32_t>(std::nearbyint(dx * s + dy * c)) + hh;
      setpixel(out, x, y, sx >= 0 && sx < w && sy >= 0 && sy < h ? getpixel(di, sx, sy) : col2);
    }
  }
  return out;
}

namespace {

// 270 degrees to the right is 90 to the left, so the same two functions serve both. Only the free
// angle uncovers corners and needs `fill`.
dib TurnedCopy(const dib& d, const TRotateChoice& c, uint32_t fill) {
  switch (c.angle) {
    case 90:
      return c.right ? RotRight(d) : RotLeft(d);
    case 270:
      return c.right ? RotLeft(d) : RotRight(d);
    case 180:
      return Rot180(d);
    default:
      return DibRotxxx(d, c.grad, c.right ? 1 : 0, fill, c.interpol);
  }
}

}  // namespace

void RotatePicture(TPictureFrame& f, const TRotateChoice& c) {
  if (!f.di.poi) return;
  if (!f.selaktiv) {
    // A failed turn changes nothing and takes no undo point.
    dib turned = TurnedCopy(f.di, c, f.col2);
    if (turned.poi) SetNewSizedDib(f, std::move(turned));
    f.PaintBox1Paint();
    return;
  }
  if (!LiftedSelection(f) || !f.SaveForUndo()) return;
  dib picture = TurnedCopy(f.dragdi1, c, f.col2);
  if (picture.poi) f.dragdi1 = std::move(picture);
  if (f.dragSel) {
    // Fill 0 leaves the uncovered corners unselected; col2 could mark them as part of the
    // selection.
    dib mask = TurnedCopy(f.dragdi2, c, 0);
    if (mask.poi) f.dragdi2 = std::move(mask);
  }
  const TPoint32 corner = f.DragCorner;
  ClearSelectionMask(f.seldib);
  PutBackgroundBack(f);
  if (c.angle == 0) {
    // The turned part is larger; the outline is found from its mask, and both floating pictures
    // are cut to the outline's rectangle so the part sits where its pixels are.
    DrawFloatingAt(f, corner, false, true);
    f.UpdateSelddib();
    if (f.selaktiv) {
      // With the part at 10, 10 and its outline found at 13, 12, dx is 3 and dy is 2, so a 40 x 30
      // part becomes 37 x 28. The negative offsets make NewCanvas drop the left 3 columns and
      // upper 2 rows; the right and lower margins stay.
      const int32_t dx = f.selrect.Left - corner.x, dy = f.selrect.Top - corner.y;
      const int32_t w = DibWidth(f.dragdi1) - dx, h = DibHeight(f.dragdi1) - dy;
      if (w > 0 && h > 0) {
        dib cut = NewCanvas(f.dragdi1, w, h, -dx, -dy, f.col2);
        if (cut.poi) f.dragdi1 = std::move(cut);
        if (f.dragSel) {
          dib cutMask = NewCanvas(f.dragdi2, w, h, -dx, -dy, 0);
          if (cutMask.poi) f.dragdi2 = std::move(cutMask);
        }
      }
      // The corner moves by what was cut off, so the pixels keep their place on the picture.
      f.DragCorner = {f.selrect.Left, f.selrect.Top};
    }
    DrawFloatingAt(f, f.DragCorner, true, false);
  } else {
    DrawFloatingAt(f, corner, true, true);
    f.UpdateSelddib();
  }
  f.PaintBox1Paint();
}

void CropToSelection(TPictureFrame& f) {
  if (!f.selaktiv || !f.di.poi) return;
  const TPixelRect r = f.selrect;
  // Right and Bottom belong to the selection, hence the + 1: columns 10 to 14 are 5 columns.
  const int32_t w = r.Right - r.Left + 1, h = r.Bottom - r.Top + 1;
  dib out = w > 0 && h > 0 ? NewPictureLike(f.di, w, h) : dib{};
  if (!out.poi) {
    f.Host().Message(kCommandNoPicture, u"", TMessageIcon::error);
    return;
  }
  for (int32_t y = r.Top; y <= r.Bottom; ++y) {
    // A one-row selection has no span to divide by: it reports 0.
    const int32_t percent = r.Bottom > r.Top ? static_cast<int32_t>(int64_t{y - r.Top} * 100 / (r.Bottom - r.Top)) : 0;
    if (!f.Host().Progress(percent)) {
      // Escape: the picture stays as it was.
      f.Host().Progress(0);
      return;
    }
    // Unselected pixels inside the rectangle are not copied and keep what NewPictureLike put
    // there.
    for (int32_t x = r.Left; x <= r.Right; ++x)
      if (getpixel(f.seldib, x, y) == 1) setpixel(out, x - r.Left, y - r.Top, getpixel(f.di, x, y));
  }
  // The undo point is taken in here, once the result is complete, so stopping above leaves none
  // behind.
  SetNewSizedDib(f, std::move(out));
  f.Host().Progress(0);
}

void CountUsedColors(TPictureFrame& f) {
  int64_t n = CountColors(f.di, FrameScope(f));
  f.Host().Progress(0);
  if (n < 0) {
    f.Host().Message(kCommandNoMemory, u"", TMessageIcon::error);
    // A negative count means no memory; set to 0, it brings up the second message too.
    n = 0;
  }
  if (n <= 0) {
    f.Host().Message(u"The number of used colors could not be determined...", u"", TMessageIcon::error);
    return;
  }
  const std::u16string text =
      f.selaktiv ? TranslatedText(104) + u" " + CommandNumber(n) : TranslatedText(103) + u": " + CommandNumber(n);
  f.Host().Message(text, TranslatedText(103), TMessageIcon::information);
}

void FloatSelection(TPictureFrame& f) {
  f.MakeSelectionDragable();
  f.Host().UpdateMenuItems();
}

void DefloatSelection(TPictureFrame& f) {
  if (f.DragingNotFinished) f.FinishDraging();
  f.Host().UpdateMenuItems();
}

void UndoLastStep(TPictureFrame& f) {
  if (f.CanUndo <= 0) return;
  f.LoadFromUndo();
  f.PaintBox1Paint();
}

// Items 0 and 1 are the frame's own two colours, 2 to 6 the fixed ones; a number outside that
// range gives col2. Red is in the low byte, so item 4, 0x0000FF, is pure red.
uint32_t ListedColour(const TPictureFrame& f, int32_t item) {
  static constexpr uint32_t fixed[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000};
  if (item == 0) return f.col1;
  if (item < 2 || item > 6) return f.col2;
  const uint32_t colour = fixed[item - 2];
  // Above 8 bits the value is a colour; up to 8 bits a pixel is a palette index, so an index is
  // returned.
  if (DibBitCount(f.di) > 8) return colour;
  const int64_t count = std::min<int64_t>(DibColorCount(f.di), 256);
  return static_cast<uint32_t>(NearestPaletteIndex(f.di.pal.rgb0, static_cast<int32_t>(count), colour & 255,
                                                   colour >> 8 & 255, colour >> 16 & 255));
}

void RaiseDepth(TPictureFrame& f, int32_t nbpp) {
  if (!f.di.poi || !f.SaveForUndo()) return;
  const int32_t before = DibBitCount(f.di);
  // Kept only to compare addresses: another pixel block afterwards shows that the picture was
  // really converted. Never read through it, as the old block may be gone.
  const uint8_t* old = f.di.poi;
  DepthUpTo(f.di, nbpp);
  // Pictures from 16 and 32 bits keep their colours; palette sources restart with the new ends.
  if (f.di.poi != old && before <= 8) ResetDrawingColours(f);
  f.Host().UpdateMenuItems();
  f.Host().Progress(0);
  f.Host().PaletteChanged();
  f.PaintBox1Paint();
}

void LowerDepth(TPictureFrame& f, const TDepthDownChoice& choice) {
  if (!f.di.poi) return;
  // No mask is set: the depth belongs to the whole picture, whatever is selected.
  TPixelScope scope;
  scope.progress = [&f](int32_t percent) { return f.Host().Progress(percent); };
  dib lower = DepthDownTo(f.di, choice, scope);
  if (lower.poi) {
    TakeLowerDepth(f, std::move(lower));
    f.Host().UpdateMenuItems();
  } else if (f.CanUndo > 0) {
    // Stopped or refused: the picture is as it was, so the caller's undo point goes too.
    DropLastUndoPoint(f);
  }
  f.Host().Progress(0);
  f.Host().PaletteChanged();
  f.PaintBox1Paint();
}

namespace {

bool HoldsPaletteRecordSize(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code form does not throw; when the size cannot be read it returns the largest value,
  // so the answer is false.
  return std::filesystem::file_size(file, ec) == 1028 && !ec;
}

int32_t PaletteFileEntries(const dib& d) {
  const int64_t n = DibColorCount(d);
  return n == 16 || n == 256 ? static_cast<int32_t>(n) : 0;
}

}  // namespace

void LoadPaletteFile(TPictureFrame& f, const std::filesystem::path& file) {
  LPAL pal;
  if (!ReadPaletteFile(file, pal)) {
    // A record of the right size that was refused has the wrong version.
    f.Host().Message(TranslatedText(HoldsPaletteRecordSize(file) ? 96 : 97), u"", TMessageIcon::error);
  } else if (const int32_t n = PaletteFileEntries(f.di); n > 0 && pal.num == n) {
    // The pixels keep their indexes and only the colours behind them change, so the file must have
    // exactly as many entries as the picture. col1 and col2 are set again for the same reason.
    for (int32_t i = 0; i < n; ++i) f.di.pal.rgb0[i] = pal.rgb0[i];
    PaletteIntoTable(f.di, n);
    f.setcol1(f.col1);
    f.setcol2(f.col2);
    f.Host().PaletteChanged();
  } else {
    f.Host().Message(TranslatedText(96), u"", TMessageIcon::error);
  }
  f.PaintBox1Paint();
}

void SavePaletteFile(TPictureFrame& f, const std::filesystem::path& file) {
  if (PaletteFileEntries(f.di) == 0) return;
  if (!WritePaletteFile(file, f.di.pal)) f.Host().Message(TranslatedText(98), u"", TMessageIcon::error);
}

// Maps the whole picture, selected or not, into a separate one, so `f.di` stays readable until
// TakeLowerDepth replaces it. Depths other than 4, 8 and 24 bits are not converted; only menu and
// view are refreshed.
void AdaptToPaletteFile(TPictureFrame& f, const std::filesystem::path& file, const std::function<bool()>& askDither) {
  LPAL pal;
  const int32_t bits = DibBitCount(f.di);
  if (!ReadPaletteFile(file, pal)) {
    f.Host().Message(TranslatedText(HoldsPaletteRecordSize(file) ? 101 : 97), u"", TMessageIcon::error);
  } else if (pal.num != 16 && pal.num != 256) {
    f.Host().Message(TranslatedText(101), u"", TMessageIcon::error);
  } else if (bits == 4 || bits == 8 || bits == 24) {
    BITMAPINFO colours{};
    for (int32_t i = 0; i < pal.num; ++i) {
      colours.bmiColors[i].rgbRed = pal.rgb0[i].peRed;
      colours.bmiColors[i].rgbGreen = pal.rgb0[i].peGreen;
      colours.bmiColors[i].rgbBlue = pal.rgb0[i].peBlue;
    }
    dib out;
    newdib(out, DibWidth(f.di), DibHeight(f.di), pal.num == 16 ? 4 : 8, &colours, pal.num);
    if (!out.poi) {
      f.Host().Message(kCommandNoMemory, u"", TMessageIcon::error);
      f.Host().Message(TranslatedText(97), u"", TMessageIcon::error);
    } else {
      // An empty askDither means nearest colours. Both ways ignore what Progress returns, so
      // Escape does not stop the conversion.
      if (askDither && askDither()) {
        DitherToPalette(f.di, out, [&f](int32_t p) { f.Host().Progress(p); });
      } else {
        const int32_t w = DibWidth(f.di), h = DibHeight(f.di);
        // Widened before multiplying: 50000 x 50000 is 2500000000, more than int32_t holds.
        // Smaller pictures search the palette directly for each pixel.
        const bool cached = int64_t{w} * h >= kNearestCacheMinPixels;
        TNearestColourCache nearest(pal.rgb0, pal.num);
        for (int32_t y = 0; y < h; ++y) {
          f.Host().Progress(h > 1 ? static_cast<int32_t>(int64_t{y} * 100 / (h - 1)) : 0);
          for (int32_t x = 0; x < w; ++x) {
            // Palette sources hold indexes, so the pixel is turned into a colour before it is
            // matched.
            const uint32_t colour = f.ValueToColour(getpixel(f.di, x, y));
            const auto r = static_cast<int32_t>(colour & 255), g = static_cast<int32_t>(colour >> 8 & 255),
                       b = static_cast<int32_t>(colour >> 16 & 255);
            setpixel(out, x, y,
                     static_cast<uint32_t>(cached ? nearest.Index(r, g, b) : NearestPaletteIndex(pal.rgb0, pal.num, r, g, b)));
          }
        }
      }
      f.Host().Progress(0);
      TakeLowerDepth(f, std::move(out));
    }
  }
  f.Host().UpdateMenuItems();
  f.PaintBox1Paint();
}

void ApplyEditedPalette(TPictureFrame& f, const LPAL& pal) {
  if (!f.di.poi || DibBitCount(f.di) > 8) return;
  // An undo point, so the edit can be undone and asks to be saved.
  if (!f.SaveForUndo()) return;
  f.di.pal = pal;
  // The record is taken whole, the colour table only as far as both have entries: 256 entries for
  // a 16-colour picture write 16.
  PaletteIntoTable(f.di, std::min<int32_t>(pal.num, static_cast<int32_t>(DibColorCount(f.di))));
  f.setcol1(f.col1);
  f.setcol2(f.col2);
  f.Host().PaletteChanged();
  f.PaintBox1Paint();
}

dib PreviewCopy(TPictureFrame& f) {
  dib copy = NewPictureLike(f.di, DibWidth(f.di), DibHeight(f.di));
  if (!copy.poi) {
    f.Host().Message(kCommandNoPicture, u"", TMessageIcon::error);
    return copy;
  }
  std::memcpy(copy.poi, f.di.poi, static_cast<size_t>(f.di.bytew) * static_cast<size_t>(DibHeight(f.di)));
  return copy;
}

void RestoreOld(TPictureFrame& f, const dib& HKdi) {
  if (!f.di.poi || !HKdi.poi) return;
  // The smaller of both sizes, so a copy of another size cannot make memcpy run past either block.
  const size_t bytes = std::min(static_cast<size_t>(f.di.bytew) * static_cast<size_t>(DibHeight(f.di)),
                                static_cast<size_t>(HKdi.bytew) * static_cast<size_t>(DibHeight(HKdi)));
  std::memcpy(f.di.poi, HKdi.poi, bytes);
  if (f.di.ispal) {
    f.di.pal = HKdi.pal;
    const int32_t bits = DibBitCount(f.di);
    PaletteIntoTable(f.di, bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0);
  }
}

int32_t SaveWithJpegQuality(const dib& d, const std::filesystem::path& file, int32_t format, int32_t quality) {
  // The quality is one setting for the whole program, so it is swapped around this single save; an
  // early return in between would leave the editor's value behind.
  const int32_t program = GetJPEGQual();
  SetJPEGQual(quality);
  const int32_t written = SaveDib_(d, file, format);
  SetJPEGQual(program);
  return written;
}

std::optional<TPrintRect> PrintPlacement(int32_t pw, int32_t ph, int32_t w, int32_t h, const TPrintChoice& c) {
  if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) return std::nullopt;
  TPrintRect r;
  if (c.fullPage) {
    r.w = pw, r.h = ph;
    if (c.aspect) {
      // The full width is tried first. On a 2000 x 1000 page a 400 x 300 picture would need a
      // height of 1500, so the height decides: 400 * 1000 / 300 = 1333 wide and 1000 high. A 400 x
      // 100 picture fits with a height of 500.
      if (ph < int64_t{h} * r.w / w)
        r.w = static_cast<int32_t>(int64_t{w} * ph / h);
      else
        r.h = static_cast<int32_t>(int64_t{h} * r.w / w);
    }
  } else {
    // Halves go to the even number in the default rounding mode: 50 percent of 4961 is 2480.5 and
    // gives 2480. `aspect` plays no part in this branch.
    r.w = static_cast<int32_t>(std::nearbyint(c.breit * static_cast<double>(pw) / 100));
    r.h = static_cast<int32_t>(std::nearbyint(c.hoch * static_cast<double>(ph) / 100));
  }
  // Done last, since it needs the final size. Above 100 percent the corner turns negative: 1500 on
  // a page of 1000 starts at -250.
  if (c.centred) r.x = (pw - r.w) / 2, r.y = (ph - r.h) / 2;
  return r;
}

}  // namespace vellumor
