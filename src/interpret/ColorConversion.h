// Colour conversion the interpreter, the picture decoders and the painters share: CMYK to RGB and
// back through the current converters, and CIE L*a*b* to RGB.
//
// The converters are plain formulas unless colour management starts: with the CMYK profile
// kCmykProfileName in one of the folders given at start-up, Little CMS transforms between that
// profile and sRGB take their place. The choice is made once; the transforms and profiles live
// until StopColorManagement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vellumor {

// C, M, Y, K bytes to R, G, B bytes: the form of the main window's CMYK converter.
using TCMYKTORGB = void (*)(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b);
// R, G, B bytes to C, M, Y, K bytes.
using TRGBTOCMYK = void (*)(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k);

// The plain formula: each channel is 255 - ink - black, 0 when they reach 255.
void CmykToRgbPlain(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b);
// The plain formula back: black is the smallest of the three inverted channels.
void RgbToCmykPlain(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k);
// Through the colour-managed transforms; the plain formula while there are none.
void CmykToRgbLcms(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b);
void RgbToCmykLcms(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k);

// L* (0..100), a*, b* with the D65 white point to 8-bit sRGB: linear RGB from XYZ, clamped, then
// the sRGB transfer curve (IEC 61966-2-1), each channel rounded.
void LabToRGB(int32_t L, int32_t a, int32_t b, uint8_t& R, uint8_t& G, uint8_t& B);

// The CMYK profile looked for at start-up.
inline constexpr const char* kCmykProfileName = "WebCoatedSWOP2006Grade3.icc";

struct TColorConverters {
  TCMYKTORGB CMYKTORGB = CmykToRgbPlain;
  TRGBTOCMYK RGBTOCMYK = RgbToCmykPlain;
  bool uselcms = false;  // the colour-managed converters are installed
};

// Looks for kCmykProfileName in the folders in order and, with the first one found, creates the
// transforms CMYK to sRGB and back (8 bits a channel, RGB stored blue, green, red; perceptual
// intent). A converter switches to its colour-managed form only once its transform exists; any
// failure leaves the rest plain, silently. Runs once: a second call answers what the first chose.
TColorConverters StartColorManagement(const std::vector<std::filesystem::path>& folders);

// Releases the transforms and profiles; the colour-managed converters then compute the plain
// formulas. Colour management can start again afterwards.
void StopColorManagement();

// How the four bytes of a CMYK pixel lie in memory.
enum class TCmykOrder { Cmyk, Kymc };

// Converts a row of pixels of four bytes into three bytes blue, green, red (a 24-bit bitmap row)
// with the converter given; with invert, each ink byte is 255 minus itself first. With the
// colour-managed converter the row goes through one transform call.
void CmykRowToBgr(TCMYKTORGB converter, const uint8_t* cmyk, uint8_t* bgr, size_t pixels,
                  TCmykOrder order = TCmykOrder::Cmyk, bool invert = false);

}  // namespace vellumor
