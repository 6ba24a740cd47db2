// Poppler's render of the first page of a file at 72 dpi, read back as RGB rows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace testsupport {

struct TPopplerPage {
  int w = 0, h = 0;  // zero when pdftoppm gave no picture
  std::string rgb;
  // The colour at (x, y), counted from the top-left pixel; white outside the picture.
  uint32_t Rgb(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0xFFFFFFFF;
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(static_cast<uint8_t>(rgb[at])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(rgb[at + 1])) << 8 | static_cast<uint8_t>(rgb[at + 2]);
  }
  // The same point counted from the bottom (page units at 72 dpi).
  uint32_t AtPagePoint(int x, int y) const { return Rgb(x, h - 1 - y); }
};

// Renders into `dir` (which must exist) and reads the picture.
inline TPopplerPage PopplerPage(const std::filesystem::path& file, const std::filesystem::path& dir) {
  Run({"pdftoppm", "-r", "72", "-singlefile", file.string(), (dir / "page").string()});
  const std::string ppm = ReadText(dir / "page.ppm");
  TPopplerPage r;
  int maxval = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &r.w, &r.h, &maxval, &used) != 3) return r;
  r.rgb = ppm.substr(static_cast<size_t>(used) + 1);
  if (r.rgb.size() < static_cast<size_t>(r.w) * static_cast<size_t>(r.h) * 3) r.w = r.h = 0;
  return r;
}

}  // namespace testsupport
