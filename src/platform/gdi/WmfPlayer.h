// A small bounded player of Windows metafiles (WMF), standing in for turning metafile bits into
// an enhanced metafile and playing it: Word documents keep drawings as compressed metafiles.
//
// The picture is as large as the metafile's window extent in pixels at 96 dpi (the placeable
// header's bounding box, when there is one), scaled down to the pixel cap. Played: window origin
// and extent, pens, brushes, fonts, object selection and deletion, polygons, polylines,
// rectangles, ellipses, lines, text and DIB blits; every other record is skipped. Record sizes,
// counts and object numbers are checked against the bytes, and the record count is capped.
#pragma once

#include <cstdint>
#include <span>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor::gdi {

// Plays the metafile into a new 24-bit picture on a white background; false (and no picture)
// when the bits are no metafile or give no picture size.
bool PlayWinMetafile(std::span<const uint8_t> bits, dib& out);

}  // namespace vellumor::gdi
