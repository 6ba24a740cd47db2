// The site's pictures are shaded in place on the rendered surface, so one page picture is held
// at a time.
#include "export/FlipPagesSite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

#include "core/AtomicOutput.h"

namespace vellumor {

// Works out how many pictures a flip book needs and what they are called, fills in its catalog
// page, and draws the shading straight into the caller's pixel rows. The count is always even, so
// three pages give four pictures. The parity of n decides the side: odd pictures have their spine
// on the left, even ones on the right. TurnFlipCorner overwrites the corner pixels, so a picture's
// flat version must be saved before it runs.
int32_t FlipPictureCount(int32_t first, int32_t last) {
  const int32_t n = std::max(0, last - first + 1);
  return n % 2 ? n + 1 : n;
}

std::string FlipCatalog(std::string html, int32_t pictures) {
  // Four pictures give 5 / 2 + 1 = 3 spreads: 0 and 1, 2 and 3, 4 and 5.
  const std::string key = "%%ANZPAGES%%", value = std::to_string((pictures + 1) / 2 + 1);
  for (size_t at = html.find(key); at != std::string::npos; at = html.find(key, at + value.size()))
    html.replace(at, key.size(), value);
  return html;
}

std::string FlipPictureName(int32_t n, bool flip) {
  return std::string("catalogpage") + (flip ? "flip" : "") + std::to_string(n) + ".jpg";
}

namespace {

// Rounded half up in integers: the numerator is never negative, so this equals lround of the
// quotient, without a library call per channel.
uint8_t Blend(int c, int v) { return static_cast<uint8_t>((c * v + (100 - v) * 128 + 50) / 100); }

}  // namespace

void ShadeFlipPage(const TFlipRows& r, int32_t n) {
  const int32_t w = r.width, h = r.height;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = r.top + y * r.stride;
    for (int32_t x = 0; x < w; ++x, p += r.bytesPerPixel) {
      int32_t v;
      if (n % 2) {
        // v is the percentage of the pixel's own colour that is kept, before 50 is added. It grows
        // by 1 per pixel from the spine but by 5 from the outer edge, so the spine shadow is 50
        // pixels wide and the edge shadow 10.
        v = x > w - 10 ? 5 * (w - x - 1) : x;
      } else {
        v = w - x - 1;
        if (v > w - 10) v = 5 * x;
      }
      if (y < 10 && 5 * y < v) v = 5 * y;
      if (y > h - 11 && 5 * (h - y - 1) < v) v = 5 * (h - y - 1);
      v = std::min(v + 50, 100);
      if (v == 100) continue;  // blends to itself: most of the page
      for (int c = 0; c < 3; ++c) p[c] = Blend(p[c], v);
    }
  }
}

void TurnFlipCorner(const TFlipRows& r, int32_t n) {
  const int32_t w = r.width, h = r.height;
  const double s45 = std::sin(std::numbers::pi / 4);
  for (int32_t y = std::max(0, h - 80); y < h; ++y) {
    uint8_t* row = r.top + y * r.stride;
    const int32_t from = n % 2 ? std::max(0, w - 80) : 0, to = n % 2 ? w - 1 : std::min(w - 1, 80);
    for (int32_t x = from; x <= to; ++x) {
      const int32_t dx = n % 2 ? w - x : x, dy = h - y;
      int32_t v = static_cast<int32_t>(std::lround((dx + dy) * s45));
      // Only the diagonal band between 60 and 100 pixels from the corner turns grey, 204 at
      // distance 60; the rest becomes white.
      if (v < 60 || v > 100) v = 100;
      const uint8_t grey = Blend(255, v);
      uint8_t* p = row + int64_t{x} * r.bytesPerPixel;
      p[0] = p[1] = p[2] = grey;
    }
  }
}

void FillWhite(const TFlipRows& r) {
  for (int32_t y = 0; y < r.height; ++y) {
    uint8_t* p = r.top + y * r.stride;
    for (int32_t x = 0; x < r.width; ++x, p += r.bytesPerPixel) p[0] = p[1] = p[2] = 255;
  }
}

bool CopyFileKeepTimes(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::ifstream in(source, std::ios::binary);
  struct stat st {};
  if (!in || ::stat(source.c_str(), &st) != 0) return false;
  TAtomicOutput out;
  if (!out.Open(target)) return false;
  std::vector<char> block(2048);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    if (in.gcount() > 0 && !out.Write(block.data(), static_cast<size_t>(in.gcount()))) return false;
  }
  // The final short read also sets the fail state, so only bad() tells a read error from the end
  // of the file.
  if (in.bad() || !out.Commit()) return false;
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::utimensat(AT_FDCWD, target.c_str(), times, 0);
  return true;
}

}  // namespace vellumor
