// Compositing a transparency layer onto its target (ISO 32000-1, 11.3): constant alpha, the
// sixteen blend modes and soft masks, as loops over scan lines in integer arithmetic where the
// rules allow it. Standalone (no Qt): both sides are 32-bit pixels, blue, green, red and a fourth
// byte; a layer pixel whose fourth byte is 129 was not painted and leaves the target alone.
#pragma once

#include <cstdint>

namespace vellumor {

// The fourth byte of a layer pixel nothing was drawn on.
inline constexpr uint8_t kUntouched = 129;
// The page is a group whose backdrop is transparent (ISO 32000-1, 11.4.7), shown over white
// paper: while blend modes can meet it, the fourth byte of a page pixel carries the group's
// alpha as kPaper + 127 x alpha, kPaper for bare paper (a blend mode meets nothing there: the
// source shows as in Normal mode) and 255 where it is opaque. Drawing calls blend that byte like
// a colour channel, source over, which keeps the encoding, and so do the compositing rules;
// bytes below kPaper count as opaque.
inline constexpr uint8_t kPaper = 128;
inline constexpr int32_t kAlphaSteps = 127;
// The group's alpha in 127ths that a page pixel's fourth byte carries.
inline int32_t BackdropAlphaOf(uint8_t v) { return v >= kPaper ? v - kPaper : kAlphaSteps; }
// The fourth byte of a pixel after a drawing of coverage w (0 .. 255) went over it: the coverage
// in a premultiplied layer, the group's alpha on the page (255 stays 255).
inline uint8_t CoveredFourthByte(uint8_t v, int32_t w, bool premultiplied) {
  if (!premultiplied && v < kPaper) v = 255;
  return static_cast<uint8_t>((v * (255 - w) + 255 * w + 127) / 255);
}

// Blend modes: 0 Normal .. 12 Exclusion as the graphics-state reader numbers them, then the
// non-separable ones.
enum TBlendMode : int32_t {
  bmNormal = 0,
  bmCompatible,
  bmMultiply,
  bmScreen,
  bmOverlay,
  bmDarken,
  bmLighten,
  bmColorDodge,
  bmColorBurn,
  bmHardLight,
  bmSoftLight,
  bmDifference,
  bmExclusion,
  bmHue,
  bmSaturation,
  bmColor,
  bmLuminosity,
};

// Rows of 32-bit pixels: row y starts at bits + y x stride. Premultiplied rows hold colour
// times coverage and the coverage in the fourth byte (0: nothing drawn), as an antialiased
// painter leaves them on a transparent surface; the others use the markers above.
struct TPixelRows {
  uint8_t* bits = nullptr;
  int64_t stride = 0;
  int32_t width = 0, height = 0;
  bool premultiplied = false;
  uint8_t* Row(int32_t y) const { return bits + y * stride; }
};

// Inclusive pixel rectangle of a layer.
struct TLayerRect {
  int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
  bool Empty() const { return Right < Left || Bottom < Top; }
};

// The rectangle cut to the rows (empty when nothing of it lies inside).
TLayerRect ClampRect(const TLayerRect& r, const TPixelRows& rows);

// x + y - x y: the union of two alphas, and the Screen function.
double UnionAlpha(double x, double y);
// The D(x) of the SoftLight function.
double SoftLightD(double x);
// B(cb, cs) of a separable mode, channels 0 .. 1; a mode it does not know gives cs.
double BlendChannel(int32_t mode, double cb, double cs);
// The non-separable modes on a colour triple (red, green, blue, 0 .. 1) into out.
void BlendTriple(int32_t mode, const double cb[3], const double cs[3], double out[3]);

// A premultiplied layer's pixels weigh by their coverage on top of the alpha. A premultiplied
// target (a layer of an enclosing object) takes pixels over its transparent parts by the
// Normal rule, alpha included, and keeps its opaque parts opaque.

// On the page, every rule leaves a pixel's fourth byte as the union of the alpha it carried and
// the source's weight (kPaper above).

// Painted layer pixels replace the target's at a 256ths: ((s a) >> 8) + ((d (256 - a)) >> 8).
void BlendLayerAlpha(const TPixelRows& layer, const TPixelRows& target, int32_t a, const TLayerRect& rect);
// Painted layer pixels are blended by mode at a 256ths: Cr = (1 - as) Cb + as B(Cb, Cs), stored
// Trunc(Cr x 255), over an opaque backdrop; over bare paper B(Cb, Cs) = Cs, and over a backdrop
// of alpha ab the source meets it as (1 - ab) Cs + ab B(Cb, Cs).
void BlendLayerMode(const TPixelRows& layer, const TPixelRows& target, int32_t a, int32_t mode,
                    const TLayerRect& rect);
// Painted layer pixels are mixed through the mask: m = luminosity of the mask pixel at a
// 256ths; the source (blended by mode first when mode >= 2) weighs m, the target 256 - m (the
// other way round when invert is set).
void BlendLayerMask(const TPixelRows& layer, const TPixelRows& target, const TPixelRows& mask, int32_t a,
                    bool invert, int32_t mode, const TLayerRect& rect);

// Luminosity of a pixel's blue, green, red bytes: 0.30 R + 0.59 G + 0.11 B, 0 .. 255.
inline int32_t PixelLuminosity(const uint8_t* p) { return (28 * p[0] + 151 * p[1] + 77 * p[2]) >> 8; }

// Every byte of the rectangle set to v.
void FillLayerRect(const TPixelRows& rows, const TLayerRect& rect, uint8_t v);
// The fourth byte of every pixel set to v (the paper marker and its removal).
void SetFourthBytes(const TPixelRows& rows, uint8_t v);

// An alpha mask from one group painted twice, over black (onblack) and over white (onwhite):
// each pixel of onblack becomes the gray of the group's coverage, 255 - (white - black).
void CoverageFromPair(const TPixelRows& onblack, const TPixelRows& onwhite, const TLayerRect& rect);

}  // namespace vellumor
