// Small services on `dib` pictures that the picture commands share: an independent copy, the
// reduction of 16- and 32-bit pictures to 24 bits, rotation by any angle, the grey, plate and
// black-and-white conversions, the comparison of two pictures within a tolerance, and the
// clipboard's device-independent bitmap block (header, colour table, rows) in both directions.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "interpret/ColorConversion.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// An independent copy of di: same size, bit count and colour table (none above 256 colours),
// pixels copied. A record without picture, or a copy that gets no memory, gives one without.
dib MakeDIBCopy(const dib& di);

// A 16-bit (5-5-5) or 32-bit picture is replaced by a 24-bit copy; any other stays as it was.
void DIBCheckDepth16(dib& di);

// A copy of di turned by winkel degrees (richt 1 turns the sign), grown to hold every corner;
// target pixels outside the source get col2 (getpixel's value form). `progress` hears 0, the
// percentage of rows done, and 0 at the end. Empty when the new picture gets no memory.
dib DibRotxxx(const dib& di, double winkel, int32_t richt, uint32_t col2,
              const std::function<void(int32_t)>& progress = {});

// Grey level of a colour as the colour commands count it: (30 R + 59 G + 11 B) div 100.
inline int32_t GreyLevel(int32_t r, int32_t g, int32_t b) { return (r * 30 + g * 59 + b * 11) / 100; }

// Which CMYK plate a conversion keeps; None gives the grey level.
enum class TPlate { None, Cyan, Magenta, Yellow, Black };

// An 8-bit grey picture (grey ramp) of a 24-bit picture: per pixel 255 minus the plate's value
// of `convert`, or the grey level. Empty for a picture that is not 24 bits or gets no memory.
dib ConvertPicToGray(const dib& rgb24, TPlate plate, TRGBTOCMYK convert);
// A 1-bit picture (0 black, 1 white) of a 24-bit picture: white where the grey level is above
// threshold. Empty for a picture that is not 24 bits or gets no memory.
dib ConvertPicToBlackWhite(const dib& rgb24, int32_t threshold);

// Same size, and every colour byte of every pixel within tolerance of the search picture's.
bool PicturesMatch(const dib& picture, const dib& search, int32_t tolerance);

// The clipboard's bitmap block: the 40-byte header, the colour table (8, 64 or 1024 bytes for 1,
// 4 and 8 bits, none otherwise) and the rows bottom-up at the picture's stride.
std::vector<uint8_t> DibToClipboardBlock(const dib& di);
// A picture from such a block. Every size is checked against the block's length and the limits:
// a short, inconsistent or oversized block gives an empty record. Top-down rows (negative height)
// are turned bottom-up.
dib DibFromClipboardBlock(std::span<const uint8_t> block);

}  // namespace vellumor
