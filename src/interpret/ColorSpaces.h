// Colour-space resources (ISO 32000-1, 8.6): reading a colour-space value of the file into its
// TTColor record, the display colours of Separation colorants, and the screen colour of a tint
// transform's outputs.
//
// The reader works on a TPdfFile and stands alone (no window). It lets no error escape: a value it
// cannot make sense of leaves the fields it has not reached as they were, and a tint transform
// that cannot be read leaves the space without one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "interpret/ColorConversion.h"
#include "interpret/GraphicsResources.h"

namespace vellumor {

class TPdfFile;

// One line for the opening window's status list.
using TStatusLine = std::function<void(const std::u16string& line)>;

// A row of the PANTONE table: colour number, variant (0 plain, 2 for names with "CVC"), RGB.
struct TPantoneRow {
  int32_t number, variant, r, g, b;
};
// The rows the program knows; other numbers take the space's own tint transform at tint 1.
extern const TPantoneRow PantoneColors[5];

// The display colour (red + green x 256 + blue x 65536) of a Separation colorant by its name
// token, with its slash, as the file spells it. Names compare with ASCII letters in capitals.
// A PANTONE name whose number is not in PantoneColors sets *unknownpantone and gives grey.
uint32_t SeparationDisplayColor(std::string_view colorant, bool* unknownpantone = nullptr);

// The screen colour of m tint-transform outputs: 1 or 2 outputs a grey, 3 RGB (L*a*b* when
// labinsep), 4 CMYK through the converter. False for any other count.
bool TintOutputColor(const float* out, int32_t m, bool labinsep, TCMYKTORGB cmyktorgb, uint32_t& color);

// Evaluates the space's tint transform for n inputs and gives the screen colour of its outputs;
// false when there is no transform or the evaluation fails.
bool TintColor(const TTColor& space, const float* inputs, int32_t n, TCMYKTORGB cmyktorgb, uint32_t& color);

// One entry of a lookup table over a Lab base (bytes L, a, b) as RGB: L* = byte x 100 / 255,
// a* and b* the byte scaled into the space's range, in integers (ISO 32000-1, 8.6.6.3).
void LabEntryToRgb(const uint8_t* entry, int32_t mina, int32_t maxa, int32_t minb, int32_t maxb, uint8_t& r,
                   uint8_t& g, uint8_t& b);

// The colour of entry `index` (rounded, clamped to 0 .. hival) of an Indexed space's lookup table
// over a grey, RGB, CMYK or Lab base (ISO 32000-1, 8.6.6.3); false when the table lacks the entry.
bool IndexedColor(const TTColor& space, double index, TCMYKTORGB cmyktorgb, uint32_t& color);

// Reads the colour-space value at c.pos into c. Lookup streams with a filter other than the five
// the lookup reader knows add the line of messages 10 and 19 through status.
void ReadAColorSpace(TPdfFile& f, TTColor& c, TCMYKTORGB cmyktorgb = CmykToRgbPlain,
                     const TStatusLine& status = {});

}  // namespace vellumor
