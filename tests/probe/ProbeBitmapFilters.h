// The `filter NAME ARGS` lines of pdfprobe --bitmap: each picture operation of the editor run
// through the frame as its command runs it (one undo point, the selection, progress and the
// `escape` line's stop). Numbers are decimal (gamma and bulge take fractions); flags are 0 or 1;
// colours 0x00BBGGRR or palette indexes.
//   filter kernel ITEM                  a built-in kernel by its menu item (Soften1, Emboss1, ...)
//   filter DibFilter DIV BIAS W1..W25   a user kernel, weights row by row from the top left
//   filter TraceContour
//   filter DibInvert | DibGrayscale | StretchHistogramm | DibErodeFilter | DibDilateFilter
//   filter Saettigung S | DibPoster BITS | DibSolar F | Helligkeit A | Kontrast A | Gamma G
//   filter HighMidShadow HI MID SHADOW | RedGreenBlue R G B | Colorize HUE SAT
//   filter FlipH | FlipV | RotLeft | RotRight | Rot180 | DibRotxxx ANGLE RIGHT INTERPOL
//   filter Resize W H INTERPOL | Perspektive STARK HORZ PERSP | Woelben WERT HORZ VERT
//   filter DepthUpTo BITS | DepthDownTo BITS COLOURS OPTIMISED MERGE METHOD (0 nearest, 1 error
//          diffusion, 2 ordered) | CountColors (its count goes to the messages)
//   filter loadpal FILE | savepal FILE | loadpal0 FILE DITHER
//   filter AddBorders TOP BOTTOM LEFT RIGHT | NewCanvas W H LEFT TOP
//   filter DrawShadow PX PY TRANS BLUR COLOUR | Buttonize PX TRANS SOLID COLOUR
//   filter MosaikEffekt W H | AddNoise STARK WAHRS | DelNoise GRENZE
#pragma once

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bitmapeditor/ColorAdjust.h"
#include "bitmapeditor/PictureCommands.h"
#include "bitmapeditor/PictureEffects.h"
#include "bitmapeditor/PictureFrame.h"
#include "bitmapeditor/PictureGeometry.h"

namespace probe::bitmap {

// w[0] is "filter", w[1] the operation. False with `error` set when the line cannot be read.
inline bool RunFilterLine(vellumor::TPictureFrame& f, const std::vector<std::string>& w, std::string& error) {
  using namespace vellumor;
  if (w.size() < 2) {
    error = "filter needs an operation";
    return false;
  }
  const std::string& op = w[1];
  std::vector<double> a;
  for (size_t i = 2; i < w.size(); ++i) {
    char* end = nullptr;
    const double v = std::strtod(w[i].c_str(), &end);
    if (end && *end == '\0' && end != w[i].c_str()) a.push_back(v);
    else if (w[i].rfind("0x", 0) == 0) a.push_back(static_cast<double>(std::strtoull(w[i].c_str(), nullptr, 16)));
  }
  auto arg = [&](size_t i) { return static_cast<int32_t>(a[i]); };
  auto need = [&](size_t count) {
    if (a.size() >= count) return true;
    error = op + " needs " + std::to_string(count) + " numbers";
    return false;
  };
  using Op = std::function<bool(dib&, const TPixelScope&)>;
  auto onPicture = [&](const Op& run) {
    RunOnPicture(f, run);
    return true;
  };
  static const std::map<std::string, bool (*)(dib&, const TPixelScope&)> plain{
      {"DibInvert", DibInvert},         {"DibGrayscale", DibGrayscale},         {"StretchHistogramm", StretchHistogramm},
      {"DibErodeFilter", DibErodeFilter}, {"DibDilateFilter", DibDilateFilter}};
  if (const auto it = plain.find(op); it != plain.end()) return onPicture(it->second);
  if (op == "kernel" && w.size() == 3) {
    const auto k = BuiltinKernel(w[2]);
    if (!k) {
      error = "no kernel " + w[2];
      return false;
    }
    FrameDibFilter(f, *k);
    return true;
  }
  if (op == "DibFilter") {
    if (!need(27)) return false;
    filtertype k;
    k.fxdiv = arg(0), k.fxbias = arg(1);
    // Element 5 x column + row, as the filter reads it.
    for (size_t i = 0; i < 25; ++i) k.fxmatrix[5 * (i % 5) + i / 5] = arg(2 + i);
    FrameDibFilter(f, k);
    return true;
  }
  if (op == "TraceContour") return TraceContour(f), true;
  if (op == "Saettigung" && need(1)) return onPicture([&](dib& d, const TPixelScope& s) { return Saettigung(d, s, arg(0)); });
  if (op == "DibPoster" && need(1)) return onPicture([&](dib& d, const TPixelScope& s) { return DibPoster(d, s, arg(0)); });
  if (op == "DibSolar" && need(1)) return onPicture([&](dib& d, const TPixelScope& s) { return DibSolar(d, s, arg(0)); });
  if (op == "Helligkeit" && need(1)) return onPicture([&](dib& d, const TPixelScope& s) { return Helligkeit(d, s, arg(0)); });
  if (op == "Kontrast" && need(1)) return onPicture([&](dib& d, const TPixelScope& s) { return Kontrast(d, s, arg(0)); });
  if (op == "Gamma" && need(1)) return onPicture([&](dib& d, const TPixelScope& s) { return Gamma(d, s, a[0]); });
  if (op == "HighMidShadow" && need(3))
    return onPicture([&](dib& d, const TPixelScope& s) { return HighMidShadow(d, s, arg(0), arg(1), arg(2)); });
  if (op == "RedGreenBlue" && need(3))
    return onPicture([&](dib& d, const TPixelScope& s) { return RedGreenBlue(d, s, arg(0), arg(1), arg(2)); });
  if (op == "Colorize" && need(2)) return onPicture([&](dib& d, const TPixelScope& s) { return Colorize(d, s, arg(0), arg(1)); });
  if (op == "FlipH") return FlipH(f), true;
  if (op == "FlipV") return FlipV(f), true;
  if (op == "RotLeft" || op == "RotRight" || op == "Rot180" || op == "DibRotxxx") {
    TRotateChoice c;
    c.angle = op == "Rot180" ? 180 : op == "DibRotxxx" ? 0 : 90;
    c.right = op == "RotRight";
    if (op == "DibRotxxx") {
      if (!need(3)) return false;
      c.grad = a[0], c.right = arg(1) != 0, c.interpol = arg(2) != 0;
    }
    RotatePicture(f, c);
    return true;
  }
  if (op == "Resize" && need(3)) {
    if (f.DragingNotFinished) f.FinishDraging();
    InstallNewSize(f, Resize(f.di, arg(0), arg(1), arg(2) != 0));
    return true;
  }
  if (op == "AddBorders" && need(4)) {
    if (f.DragingNotFinished) f.FinishDraging();
    InstallNewSize(f, AddBorders(f.di, arg(0), arg(1), arg(2), arg(3), f.col2));
    return true;
  }
  if (op == "NewCanvas" && need(4)) {
    if (f.DragingNotFinished) f.FinishDraging();
    InstallNewSize(f, NewCanvas(f.di, arg(0), arg(1), arg(2), arg(3), f.col2));
    return true;
  }
  if ((op == "Perspektive" || op == "Woelben") && need(3)) {
    // As the previewing dialogs run them: the unchanged copy is the source.
    dib from = PreviewCopy(f);
    if (!from.poi) return true;
    return onPicture([&](dib& d, const TPixelScope& s) {
      return op == "Perspektive" ? Perspektive(d, from, s, f.col2, arg(0), arg(1) != 0, arg(2) != 0)
                                 : Woelben(d, from, s, a[0], arg(1) != 0, arg(2) != 0);
    });
  }
  if (op == "DepthUpTo" && need(1)) return RaiseDepth(f, arg(0)), true;
  if (op == "DepthDownTo" && need(5)) {
    TDepthDownChoice c;
    c.nbpp = arg(0), c.colours = arg(1), c.optimised = arg(2) != 0, c.merge = arg(3) != 0;
    c.method = arg(4) == 1 ? TDepthMethod::floydsteinberg : arg(4) == 2 ? TDepthMethod::ordered : TDepthMethod::nearest;
    if (f.SaveForUndo()) LowerDepth(f, c);
    return true;
  }
  if (op == "CountColors") return CountUsedColors(f), true;
  if ((op == "loadpal" || op == "savepal") && w.size() == 3) {
    if (op == "savepal") return SavePaletteFile(f, w[2]), true;
    if (f.SaveForUndo()) LoadPaletteFile(f, w[2]);
    return true;
  }
  if (op == "loadpal0" && w.size() == 4) {
    const bool dither = w[3] == "1";
    if (f.SaveForUndo()) AdaptToPaletteFile(f, w[2], [dither] { return dither; });
    return true;
  }
  if (op == "DrawShadow" && need(5)) {
    const TPixelRect r = f.selrect;
    return onPicture([&](dib& d, const TPixelScope& s) {
      return DrawShadow(d, s, r, arg(0), arg(1), arg(2), arg(3), static_cast<uint32_t>(a[4]));
    });
  }
  if (op == "Buttonize" && need(4)) {
    const TPixelRect r = f.selrect;
    return onPicture([&](dib& d, const TPixelScope& s) {
      return Buttonize(d, s, r, arg(0), arg(1), arg(2) != 0, static_cast<uint32_t>(a[3]));
    });
  }
  if (op == "MosaikEffekt" && need(2))
    return onPicture([&](dib& d, const TPixelScope& s) { return MosaikEffekt(d, s, arg(0), arg(1)); });
  if (op == "AddNoise" && need(2)) return onPicture([&](dib& d, const TPixelScope& s) { return AddNoise(d, s, arg(0), arg(1)); });
  if (op == "DelNoise" && need(1)) return onPicture([&](dib& d, const TPixelScope& s) { return DelNoise(d, s, arg(0)); });
  if (error.empty()) error = "cannot run filter " + op;
  return false;
}

}  // namespace probe::bitmap
