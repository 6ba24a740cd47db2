// Which of the picture writers a save hands a picture to, decided once from what the numbering
// learns of the bitmap, and the colour-key values a colour-keyed picture is written with.
#pragma once

#include <array>
#include <cstdint>

#include "interpret/ColorConversion.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

enum class TPictureKind : uint8_t {
  none = 0,
  truecolor,        // RGB: Flate, JPEG or JPEG 2000
  cmyk,             // CMYK Flate
  bilevel,          // 1 bit: CCITT group 4 or JBIG2
  indexed,          // 8-bit /Indexed, Flate
  colorkeyed,       // RGB or CMYK Flate with a /Mask array of colour ranges
  colorkeyedindex,  // 8-bit /Indexed with a /Mask of index ranges
  softmask,         // 8-bit DeviceGray Flate: the soft mask of another picture
};

// What the numbering knows of a picture once its bitmap is decoded.
struct TPictureFacts {
  int32_t bits = 0;             // bits per pixel of the bitmap
  bool blackwhite = false;      // 1 bit with a black and a white palette entry
  bool added = false;           // added in this session (else a kept picture written anew)
  bool transparent = false;     // has a colour key
  int32_t keyvalues = 0;        // how many key values it has
  bool stencil = false;         // /ImageMask
  bool softmask = false;        // the /SMask of another picture
  int32_t compressmode = 0;     // 0 automatic, 1 JPEG, 2 JPEG 2000, 3 JBIG2
};

// The save's settings that steer the choice.
struct TPictureSettings {
  bool cmyk = false;        // saveascmykpictures
  bool shrink = false;      // shrinkpdfnow
  int32_t bwlist = 0;       // 0 JBIG2, 1 CCITT
  int32_t palettepics = 0;  // 0 convert to true colour, 1 Flate
};

struct TPictureRoute {
  TPictureKind kind = TPictureKind::none;
  bool jbig2 = false;  // bilevel: JBIG2 (a globals stream follows), else group 4
};

TPictureRoute RoutePicture(const TPictureFacts& f, const TPictureSettings& s);

// Whether a 1-bit picture's two palette entries are black and white, in either order.
bool IsBlackAndWhite(const dib& di);

// The /Mask ranges of a colour-keyed picture written as 8-bit RGB: minimum and maximum per
// component. transmask holds count values in the source's order; bpc is the source's bits per
// component (values of other depths are scaled to 0..255). Four-component keys are converted
// with cmyktorgb, two-component ones repeated for red, green and blue. Converted ends are put in
// order per channel: a CMYK minimum is an RGB maximum.
std::array<int32_t, 6> RgbKeyValues(const int32_t* transmask, int32_t count, int32_t bpc, TCMYKTORGB cmyktorgb);
// The same for a picture written as CMYK: eight values, C minimum, C maximum ... K maximum.
std::array<int32_t, 8> CmykKeyValues(const int32_t* transmask, int32_t count, int32_t bpc, TRGBTOCMYK rgbtocmyk);

}  // namespace vellumor
