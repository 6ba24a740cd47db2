// What the editor window puts on the clipboard and takes from it, without Qt: the copied part of
// the picture with its selection mask, the mask's block (header, two colours, four spare bytes,
// rows), and the conversion of a pasted picture to the depth and palette of the one it lands in.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

class TPictureFrame;

// The copied block: the selection's bounding rectangle (unselected pixels col2) with its mask,
// or the whole picture without a mask (the rectangle is then stored in the frame's selrect).
struct TClipboardCopy {
  dib picture;
  dib mask;  // without pixels when nothing was selected
};
TClipboardCopy CopyFrameSelection(TPictureFrame& frame);

// The mask block: 40-byte header, 8 bytes of colours, 4 spare bytes, the rows; a mask without
// pixels gives the single byte 7.
std::vector<uint8_t> MaskToClipboardBlock(const dib& mask);
// The mask of a pasted picture of width x height: empty for the byte 7, for a block whose sizes
// do not agree with its length, and for a mask of another size than the picture's.
dib MaskFromClipboardBlock(std::span<const uint8_t> block, int32_t width, int32_t height);

// di2 becomes a copy at di's depth and palette (nearest palette entries, palette colours); it
// stays as it is when the copy cannot be made or both are deeper than 8 bits.
void MakeCompatibleDib(const dib& di, dib& di2);

}  // namespace vellumor
