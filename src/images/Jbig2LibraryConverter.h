// The library JBIG2 converter: libjbig2dec run in-process, the first choice for JBIG2 pictures
// (the program's own decoder is the fallback).
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

// A decoded page: rows top down, stride bytes apart, 1 black, bits past width undefined.
using Jbig2PageSink = std::function<void(int32_t width, int32_t height, int64_t stride, const uint8_t* rows)>;

// With globals: first holds the global segments and second the page's segments (embedded
// organisation, as a PDF stream has them). Without: first is a JBIG2 file with its header and
// second is unused. The first page goes to sink; false when none came out. width x height is the
// picture's size as its dictionary gives it: the library may allocate limits::Jbig2MemoryBudget
// of it and the data in all, and never more than limits::kMaxJbig2LiveBytes at once. A text region
// claiming more instances than its data can code (limits::kMaxJbig2InstancesPerByte) keeps the
// stream from the library: false. Its messages are dropped.
bool Jbig2LibraryDecode(std::span<const uint8_t> first, std::span<const uint8_t> second, bool withGlobals,
                        int64_t width, int64_t height, const Jbig2PageSink& sink);

}  // namespace vellumor

namespace vellumor {

// convertbwdecno2: flag 1, first the /JBIG2Globals and second the page stream; flag 0, first a
// JBIG2 file (second unused). The first page as the 1-bit picture that opening the converter's
// PNG file gives: pixel bits 1 for white (the PNG's grey samples), colour 0 black and colour 1
// white. poi is nullptr when the library gives no page. width x height as for
// Jbig2LibraryDecode.
dib convertbwdecno2(std::span<const uint8_t> first, std::span<const uint8_t> second, int32_t flag, int64_t width,
                    int64_t height);

}  // namespace vellumor
