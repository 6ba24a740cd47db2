// The flip-pages web site: the book's picture count and names, the template's placeholder, and
// the shading of page pictures (spine, edges, a turned-up corner) on 32- or 24-bit rows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vellumor {

// Pictures of a book of the pages first..last: an even number.
int32_t FlipPictureCount(int32_t first, int32_t last);
// The template with every "%%ANZPAGES%%" replaced by the number of spreads, the blank
// half-spreads at both ends included.
std::string FlipCatalog(std::string htmltemplate, int32_t pictures);
// "catalogpage3.jpg" and "catalogpageflip3.jpg".
std::string FlipPictureName(int32_t n, bool flip);

// Rows from the top, `stride` bytes apart, blue-green-red first in each pixel.
struct TFlipRows {
  uint8_t* top = nullptr;
  int64_t stride = 0;
  int32_t width = 0, height = 0, bytesPerPixel = 4;
};
// Blends picture n towards grey at its spine (left for odd n, right for even n) and its edges.
void ShadeFlipPage(const TFlipRows& rows, int32_t n);
// The turned-up corner at the bottom outer corner of picture n.
void TurnFlipCorner(const TFlipRows& rows, int32_t n);
void FillWhite(const TFlipRows& rows);

// Copies a file and gives the copy the source's access and modification times; false when the
// source cannot be read or the target not written (the target is then not left half written).
bool CopyFileKeepTimes(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace vellumor
