// Image samples (after every stream filter and predictor) into a bitmap: the last step of the
// picture decoder for raw, Flate and LZW images and of the inline-image reader.
#pragma once

#include <cstdint>

#include "interpret/ColorConversion.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// Makes `di` anew (a picture it held loses this copy's hold) from `height` rows of samples,
// top row first, each row starting on a byte boundary, FarbMode components of bpp bits per pixel
// in colour-space order, most significant bit first (ISO 32000-1, 8.9.3).
//
// Bit depths 1, 2, 4 and 8 with 1, 3 and 4 components give 24-bit pictures for colour (CMYK
// through `cmyktorgb`), 1-bit pictures for 1-bit data (0 black, 1 white), 8-bit grey-ramp
// pictures otherwise. 16-bit samples are read by their high byte as 8-bit ones. Samples of 2 and
// 4 bits are scaled by 85 and 17 (the largest is white) unless `readcolorspace` asks for the
// sample itself as the palette index of a colour space the caller applies afterwards. A buffer
// of exactly width x height x 3 bytes is read as 8-bit RGB whatever the declared layout.
// `invertccitt` inverts 1-bit data in the caller's buffer before it is used.
//
// Only whole rows inside the nbufl bytes are read; the rest of the picture stays as newdib made
// it (zero). Nothing is reported: di.poi nullptr means no picture was made.
void InterPretPicData(uint8_t* nbuf, int64_t nbufl, int32_t FarbMode, int32_t bpp, int32_t width, int32_t height,
                      dib& di, bool readcolorspace, bool invertccitt, TCMYKTORGB cmyktorgb);

}  // namespace vellumor
