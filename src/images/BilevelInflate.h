// Large one-bit Flate pictures without a predictor inflated straight into their bitmap's rows,
// instead of into a block of the whole stream that is then copied row by row: a huge soft mask
// or page scan is written to memory once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// Whether a picture of these rows is large enough to take the direct way.
bool WorthInflatingBilevelDirectly(int32_t width, int32_t height);

// Inflates input[0, length) into a new one-bit width x height bitmap (rows bottom-up, as the
// sample conversion makes it). True only when the stream holds exactly the picture's rows and
// then ends (its end marker, or the data simply stops): the bitmap is then what inflating the
// whole stream and converting its samples gives. False in every other case (short or long data,
// a data error, no memory), with di left without picture: the caller takes the ordinary way.
bool InflateBilevelRows(const uint8_t* input, size_t length, int32_t width, int32_t height, dib& di);

}  // namespace vellumor
