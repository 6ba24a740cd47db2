// The colour of a picture (ISO 32000-1, 8.6 and 8.9.5): the colour space read again at every
// decoding (Indexed lookup tables, Separation and DeviceN tint transforms, Lab ranges, the
// component count of ICC-based spaces), and the colour steps that recolour the decoded bitmap:
// through its palette for bitmaps of at most 8 bits, per pixel for the JPEG library's results.
// Masks are not applied here: the picture record keeps them for the painter.
//
// Standalone over a TPdfFile and the picture record; nothing escapes: a value that cannot be
// read ends the reading of that value, and the picture is decoded with what was set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "images/PictureRec.h"
#include "interpret/ColorConversion.h"
#include "interpret/Functions.h"

namespace vellumor {

class TPdfFile;

// The display colour of Separation and DeviceN pictures: middle grey (red = green = blue = 127).
inline constexpr uint32_t kSeparationDisplayGrey = 8355711;

// What the picture steps need of the window: the current CMYK converter and a line for the
// opening window's status list (message 10, the filter name, a blank and message `message`).
struct TPictureContext {
  TCMYKTORGB cmyktorgb = CmykToRgbPlain;
  std::function<void(const std::string& filter, int32_t message)> unsupported;
  bool ownjbig2first = false;  // the own JBIG2 decoder before the library converter
};

// Reads the colour space at b.colorspacepos when b.readcolorspace: FarbMODE, the Indexed fields
// with the lookup table in rpal, the Separation and DeviceN flags, the Lab range, and the tint
// transform into `tint` (none when the space has none). The cursor is left where the reading
// ended.
void LoadPictureColorSpace(TPdfFile& f, TBild& b, std::unique_ptr<TFunc>& tint, const TPictureContext& how);

// The screen colour of a tint transform's outputs (1 or 2: grey, 3: RGB, 4: CMYK through the
// converter), each output x taken as the low byte of x x 255 rounded half to even. False for
// any other number of outputs.
bool TintOutputsToRgb(const float* out, int32_t numout, TCMYKTORGB cmyktorgb, uint8_t& r, uint8_t& g, uint8_t& b);

// Palette steps, for bitmaps of at most 8 bits: the tint transform of a one-colorant picture
// applied to every entry, with the /Decode inversion handed back once; the Indexed lookup table
// applied to the entries it covers.
void ApplyTintToPalette(TBild& b, const TFunc* tint, TCMYKTORGB cmyktorgb);
void ApplyLookupToPalette(TBild& b, const TFunc* tint, TCMYKTORGB cmyktorgb);

// The samples of a DeviceN picture of several colorants through its tint transform into a
// 24-bit bitmap (ISO 32000-1, 8.6.6.5): each pixel's `colorants` samples of `bpc` bits (1, 2, 4,
// 8 or 16), scaled to 0..1 and reversed by a /Decode that starts 1 0, are the inputs; the outputs
// give the colour as for a palette. Only whole rows inside the buffer are read; the rest stays
// black. False, with `di` untouched, when the transform cannot colour the first pixel or the
// layout is none of these (more colorants than a function takes, another depth): the caller
// then converts the samples as they are.
bool TintSamplesToDib(const uint8_t* samples, int64_t length, int32_t colorants, int32_t bpc, int32_t width,
                      int32_t height, bool decodeinvert, const TFunc* tint, TCMYKTORGB cmyktorgb, dib& di);

// The JPEG library's result recoloured per pixel: the tint of a 24-bit Separation or DeviceN
// result, the Lab conversion of a 24-bit Lab result, and a 32-bit CMYK result (bytes K, Y, M, C)
// replaced by a 24-bit bitmap.
void JpegColorStep(TBild& b, const TFunc* tint, TCMYKTORGB cmyktorgb);
// A 32-bit JPEG 2000 result (C, M, Y, K) replaced by a 24-bit bitmap, row by row through the
// converter; it stays when the new bitmap cannot be made.
void Jpeg2000CmykStep(TBild& b, TCMYKTORGB cmyktorgb);
// A 24-bit result of a Lab picture converted per pixel from L*, a*, b* in the bytes red, green,
// blue (the samples as the sample conversion or the JPEG library left them).
void LabPixelStep(TBild& b);

}  // namespace vellumor
