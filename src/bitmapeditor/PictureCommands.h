// The editor window's image commands as the frame runs them, without a window: the built-in
// kernels, the undo point each command takes, installing a picture of another size, turning the
// picture or its floating part, cropping, counting colours, colour depth, palette files, the
// previews' copy and restore, and where a printed picture lands. The dialogs that ask for the
// arguments are in bitmapeditor/window; messages go through the frame's host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "bitmapeditor/ColorDepth.h"
#include "bitmapeditor/ConvolutionFilter.h"
#include "bitmapeditor/PictureFrame.h"

namespace vellumor {

// The frame's selection (when one is active) and its progress bar with Escape.
TPixelScope FrameScope(TPictureFrame& f);
// Puts back the state before the last undo point and drops that point (work stopped part way).
void DropLastUndoPoint(TPictureFrame& f);

// The kernel of a built-in filter command, by its menu item's name; none for other names.
std::optional<filtertype> BuiltinKernel(std::string_view item);

// A colour operation on the selected pixels: undo point, the operation, repaint; stopped part way
// (Escape), the picture goes back to the undo point. False when nothing was done.
bool RunOnPicture(TPictureFrame& f, const std::function<bool(dib&, const TPixelScope&)>& op);
// The convolution with its own undo point (taken also for palette pictures, which it leaves
// alone). False when the divisor is 0 or the work stopped; nothing changes then.
bool FrameDibFilter(TPictureFrame& f, const filtertype& fil);
// The contour kernel and then the negative, as one step.
void TraceContour(TPictureFrame& f);

// Mirrors the picture, or the floating part when a selection exists (lifting it first).
void FlipH(TPictureFrame& f);
void FlipV(TPictureFrame& f);

// Puts `di` in place of the frame's picture: a floating part is fixed first, one undo point holds
// the old picture, the selection goes and the mask takes the new size; the zoom stays.
bool SetNewSizedDib(TPictureFrame& f, dib di);
// A new-size command's result: installed when made, else the message (no undo point).
bool InstallNewSize(TPictureFrame& f, dib result);

// A new picture turned by winkel degrees about its centre, clockwise when richt is 1; uncovered
// pixels take col2. Without pixels when it cannot be made.
dib DibRotxxx(const dib& di, double winkel, int32_t richt, uint32_t col2, bool intp);

struct TRotateChoice {
  int32_t angle = 0;  // 90, 180 or 270; 0: freely by `grad`
  bool right = false;
  double grad = 45.0;
  bool interpol = false;
};
// Turns the picture, or with a selection its floating part (lifted first).
void RotatePicture(TPictureFrame& f, const TRotateChoice& c);
// Keeps the selected pixels inside the selection's rectangle as the new picture.
void CropToSelection(TPictureFrame& f);
// Counts the colours among the selected pixels and tells the count in a box.
void CountUsedColors(TPictureFrame& f);
void FloatSelection(TPictureFrame& f);
void DefloatSelection(TPictureFrame& f);
void UndoLastStep(TPictureFrame& f);

// The colour of the shadow and button dialogs' colour list (item 0..6); palette pictures take
// the nearest entry of the fixed colours.
uint32_t ListedColour(const TPictureFrame& f, int32_t item);

// Colour depth: the undo point, the new depth, the colours reset to the new picture's first and
// last, the palette panel repainted.
void RaiseDepth(TPictureFrame& f, int32_t nbpp);
// LowerDepth follows the caller's undo point; stopped or refused, it drops that point again.
void LowerDepth(TPictureFrame& f, const TDepthDownChoice& choice);

// Palette files (the window asks for the names and takes the undo point where one is due).
void LoadPaletteFile(TPictureFrame& f, const std::filesystem::path& file);
void SavePaletteFile(TPictureFrame& f, const std::filesystem::path& file);
// Converts the picture to the file's 16 or 256 colours; askDither chooses dithering over nearest.
void AdaptToPaletteFile(TPictureFrame& f, const std::filesystem::path& file, const std::function<bool()>& askDither);
// The palette editor's OK: the record and the first `num` colour-table entries, with an undo point.
void ApplyEditedPalette(TPictureFrame& f, const LPAL& pal);

// A preview dialog's copy of the picture, palette included; without pixels (after the message)
// when it cannot be made.
dib PreviewCopy(TPictureFrame& f);
// The copy's pixels and palette back over the frame's picture.
void RestoreOld(TPictureFrame& f, const dib& HKdi);

// Writes a JPEG (or any format) at the editor's quality, then gives the program back the quality
// it had: the document's own pictures keep theirs. SaveDib's result.
int32_t SaveWithJpegQuality(const dib& d, const std::filesystem::path& file, int32_t format, int32_t quality);

// Where a printed picture of w x h goes on a page of pw x ph printer pixels.
struct TPrintChoice {
  bool fullPage = true;
  bool aspect = true;
  bool centred = true;
  int32_t breit = 50, hoch = 50;  // percent of the page for the user-defined size
};
struct TPrintRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const TPrintRect&) const = default;
};
// None when the page or the picture has no size.
std::optional<TPrintRect> PrintPlacement(int32_t pw, int32_t ph, int32_t w, int32_t h, const TPrintChoice& c);

}  // namespace vellumor
