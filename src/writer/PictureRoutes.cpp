// The order of the tests is the writer's: soft masks and stencils keep their nature whatever
// else is asked (a mask written as RGB or CMYK is no mask), colour keys next, then CMYK, then
// the depth with the chosen compression.
#include "writer/PictureRoutes.h"

#include <algorithm>

namespace vellumor {

namespace {

bool KeyCountUsable(int32_t n) { return n == 2 || n == 6 || n == 8; }

// A key value of a bpc-bit source as an 8-bit sample.
int32_t Scaled(int32_t v, int32_t bpc) {
  if (bpc == 8 || bpc <= 0 || bpc > 16) return std::clamp(v, 0, 255);
  const int64_t top = (int64_t{1} << bpc) - 1;
  return static_cast<int32_t>(std::clamp<int64_t>((int64_t{v} * 255 + top / 2) / top, 0, 255));
}

}  // namespace

TPictureRoute RoutePicture(const TPictureFacts& f, const TPictureSettings& s) {
  const bool jbig2 = f.compressmode == 3 || (!f.added && s.shrink && s.bwlist == 0);
  if (f.softmask && !f.stencil) return {TPictureKind::softmask, false};
  if (f.stencil) return {TPictureKind::bilevel, jbig2};
  if (f.transparent && KeyCountUsable(f.keyvalues)) {
    // An index key stays an index key: the palette picture keeps its indexes.
    if (f.keyvalues == 2 && f.bits <= 8 && !s.cmyk) return {TPictureKind::colorkeyedindex, false};
    return {TPictureKind::colorkeyed, false};
  }
  if (s.cmyk) return {TPictureKind::cmyk, false};
  if ((f.bits == 1 && f.blackwhite && f.compressmode == 0) || f.compressmode == 3) return {TPictureKind::bilevel, jbig2};
  const bool palette = (f.bits >= 2 && f.bits <= 8) || (f.bits == 1 && !f.blackwhite);
  if (palette && f.compressmode == 0 && (f.added || !s.shrink || s.palettepics == 1))
    return {TPictureKind::indexed, false};
  return {TPictureKind::truecolor, false};
}

bool IsBlackAndWhite(const dib& di) {
  const PALETTEENTRY& a = di.pal.rgb0[0];
  const PALETTEENTRY& b = di.pal.rgb0[1];
  auto black = [](const PALETTEENTRY& e) { return e.peRed == 0 && e.peGreen == 0 && e.peBlue == 0; };
  auto white = [](const PALETTEENTRY& e) { return e.peRed == 255 && e.peGreen == 255 && e.peBlue == 255; };
  return (black(a) && white(b)) || (white(a) && black(b));
}

std::array<int32_t, 6> RgbKeyValues(const int32_t* t, int32_t count, int32_t bpc, TCMYKTORGB cmyktorgb) {
  std::array<int32_t, 6> out{};
  if (count == 8 && cmyktorgb) {
    uint8_t lo[3], hi[3];
    auto b = [&](int i) { return static_cast<uint8_t>(Scaled(t[i], bpc)); };
    cmyktorgb(b(0), b(2), b(4), b(6), lo[0], lo[1], lo[2]);
    cmyktorgb(b(1), b(3), b(5), b(7), hi[0], hi[1], hi[2]);
    for (int c = 0; c < 3; ++c) {
      out[2 * c] = std::min(lo[c], hi[c]);
      out[2 * c + 1] = std::max(lo[c], hi[c]);
    }
  } else if (count >= 6) {
    for (int i = 0; i < 6; ++i) out[static_cast<size_t>(i)] = Scaled(t[i], bpc);
  } else if (count >= 2) {
    for (int c = 0; c < 3; ++c) {
      out[2 * c] = Scaled(t[0], bpc);
      out[2 * c + 1] = Scaled(t[1], bpc);
    }
  }
  return out;
}

std::array<int32_t, 8> CmykKeyValues(const int32_t* t, int32_t count, int32_t bpc, TRGBTOCMYK rgbtocmyk) {
  std::array<int32_t, 8> out{};
  if (count >= 8) {
    for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = Scaled(t[i], bpc);
    return out;
  }
  if (count < 2 || !rgbtocmyk) return out;
  uint8_t rgb[2][3];
  for (int e = 0; e < 2; ++e)
    for (int c = 0; c < 3; ++c)
      rgb[e][c] = static_cast<uint8_t>(Scaled(count >= 6 ? t[2 * c + e] : t[e], bpc));
  uint8_t lo[4], hi[4];
  rgbtocmyk(rgb[0][0], rgb[0][1], rgb[0][2], lo[0], lo[1], lo[2], lo[3]);
  rgbtocmyk(rgb[1][0], rgb[1][1], rgb[1][2], hi[0], hi[1], hi[2], hi[3]);
  for (int c = 0; c < 4; ++c) {
    out[static_cast<size_t>(2 * c)] = std::min(lo[c], hi[c]);
    out[static_cast<size_t>(2 * c + 1)] = std::max(lo[c], hi[c]);
  }
  return out;
}

}  // namespace vellumor
