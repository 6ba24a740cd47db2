// Straight lines recognised in a picture: black-and-white separation at a threshold from the
// grey-level histogram, the outlines of the dark areas by an edge filter, and the outline pixels
// traced into segments, written as closed POLYLINEs of a DXF drawing 10 units wide.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellumor {

// A working picture: rows from the top, red, green and blue per pixel.
struct TRgbPicture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint8_t* At(int32_t x, int32_t y) { return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3]; }
  const uint8_t* At(int32_t x, int32_t y) const {
    return &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
  }
  bool Resize(int32_t w, int32_t h);  // false when the pixels would pass the surface budget
};

struct TLineInf {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool startsnew = false;  // the first segment of a traced stroke
};

// Pictures up to 3000 pixels each way grow three times (3 x 3 blocks of one pixel); larger ones
// keep their size, each 3 x 3 block taking its first pixel. False (picture unchanged) when the
// enlarged one would pass the surface budget.
bool PrepareForRecognition(TRgbPicture& picture);
// White where the grey level is the background's or nearer to it than the threshold (percent of
// the distance to the nearest other histogram peak), black elsewhere.
TRgbPicture ToBlackWhite(const TRgbPicture& picture, int32_t schwelle);
void DibInvert(TRgbPicture& picture);
// The 5 x 5 filter, per channel; false (picture unchanged) when the bordered copy would pass
// the surface budget.
bool DibFilter(TRgbPicture& picture, const int32_t (&matrix)[5][5], int32_t div, int32_t bias);
// Filters the black-and-white picture to the outlines of its dark areas (false: too large to
// filter, the unfiltered picture is traced) and traces them. `band` hears every row of the scan
// and stops it by answering false.
bool LinienErkenne(TRgbPicture& picture, std::vector<TLineInf>& lines,
                   const std::function<bool(int32_t row, int32_t height)>& band = {});
// The DXF drawing of the segments, the picture `width` pixels wide scaled to 10 units.
std::string LinesAsDxf(const std::vector<TLineInf>& lines, int32_t width, int32_t height);

}  // namespace vellumor
