// The colour converters. Little CMS is linked at build time; the profile is the only thing looked
// up at run time, and without it the plain formulas stay.
#include "interpret/ColorConversion.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>

namespace vellumor {

namespace {

// The process's colour management: the CMYK profile, sRGB and the transforms between them.
// The converters are plain function pointers, so the transforms they use live here.
struct TColorManagement {
  // Set by the first start even when no profile is found, so the folders are searched once until
  // StopColorManagement.
  bool started = false;
  TColorConverters chosen;
  cmsHPROFILE hSrc = nullptr;   // the CMYK profile
  cmsHPROFILE hDest = nullptr;  // sRGB
  cmsHTRANSFORM CMYK2RGBxform = nullptr;
  cmsHTRANSFORM RGB2CMYKxform = nullptr;
};

// Nothing here locks the state, so starting and stopping must not overlap with conversions on
// other threads.
TColorManagement& Cms() {
  static TColorManagement state;
  return state;
}

// The sum is an int and cannot wrap: ink 200 with k 100 makes 300 and gives 0, ink 50 with k 100
// gives 105.
uint8_t InkToChannel(uint8_t ink, uint8_t k) { return ink + k < 255 ? static_cast<uint8_t>(255 - ink - k) : 0; }

// The sRGB transfer curve of a linear value 0..1, as a byte.
uint8_t EncodeSrgb(double linear) {
  linear = std::clamp(linear, 0.0, 1.0);
  const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<uint8_t>(std::clamp(static_cast<int>(v * 255 + 0.5), 0, 255));
}

}  // namespace

void CmykToRgbPlain(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b) {
  r = InkToChannel(c, k);
  g = InkToChannel(m, k);
  b = InkToChannel(y, k);
}

// The part common to all three inks moves into k. For 200, 100, 50 the inks are 55, 155, 205, so k
// is 55 and c, m, y are 0, 100, 150. CmykToRgbPlain turns that back into the same colour.
void RgbToCmykPlain(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k) {
  const uint8_t c1 = 255 - r, m1 = 255 - g, y1 = 255 - b;
  k = std::min({c1, m1, y1});
  c = c1 - k;
  m = m1 - k;
  y = y1 - k;
}

void CmykToRgbLcms(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b) {
  cmsHTRANSFORM xform = Cms().CMYK2RGBxform;
  // Without a transform, as after StopColorManagement, a converter pointer still held elsewhere
  // keeps working through the plain formula.
  if (!xform) {
    CmykToRgbPlain(c, m, y, k, r, g, b);
    return;
  }
  const uint8_t in[4] = {c, m, y, k};
  uint8_t out[3] = {0, 0, 0};
  cmsDoTransform(xform, in, out, 1);
  // The transform is created with TYPE_BGR_8, so blue comes first.
  b = out[0];
  g = out[1];
  r = out[2];
}

void RgbToCmykLcms(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k) {
  cmsHTRANSFORM xform = Cms().RGB2CMYKxform;
  if (!xform) {
    RgbToCmykPlain(r, g, b, c, m, y, k);
    return;
  }
  const uint8_t in[3] = {b, g, r};
  uint8_t out[4] = {0, 0, 0, 0};
  cmsDoTransform(xform, in, out, 1);
  c = out[0];
  m = out[1];
  y = out[2];
  k = out[3];
}

void LabToRGB(int32_t L, int32_t a, int32_t b, uint8_t& R, uint8_t& G, uint8_t& B) {
  constexpr float kEpsilon = 0.008856f;
  constexpr float k16of116 = 0.13793103448275862f;
  float Y = std::pow((static_cast<float>(L) + 16.0f) / 116.0f, 3.0f);
  // Near black the cube gives way to a straight line: for L = 0 the cube leaves about 0.0026, the
  // line exactly 0.
  if (Y < kEpsilon) Y = static_cast<float>(L) / 903.3f;
  const float fy = Y > kEpsilon ? std::cbrt(Y) : 7.787f * Y + k16of116;
  const float fx = static_cast<float>(a) / 500.0f + fy;
  const float X = fx > 0.206893f ? fx * fx * fx : (fx - k16of116) / 7.787f;
  const float fz = fy - static_cast<float>(b) / 200.0f;
  const float Z = fz > 0.206893f ? fz * fz * fz : (fz - k16of116) / 7.787f;
  // The D65 white point.
  const float x = X * 0.950456f, y = Y, z = Z * 1.088754f;
  const double r = 3.240479 * x - 1.53715 * y - 0.498535 * z;
  const double g = -0.969256 * x + 1.875992 * y + 0.041556 * z;
  const double bl = 0.055648 * x - 0.204043 * y + 1.057311 * z;
  // Colours outside sRGB give values below 0 or above 1 here, which EncodeSrgb clamps.
  R = EncodeSrgb(r);
  G = EncodeSrgb(g);
  B = EncodeSrgb(bl);
}

TColorConverters StartColorManagement(const std::vector<std::filesystem::path>& folders) {
  TColorManagement& s = Cms();
  if (s.started) return s.chosen;
  s.started = true;
  s.chosen = TColorConverters{};

  std::filesystem::path profile;
  for (const std::filesystem::path& folder : folders) {
    std::error_code ec;
    const std::filesystem::path candidate = folder / kCmykProfileName;
    // The first folder with the profile wins. With the error code, a folder that cannot be read is
    // skipped instead of throwing.
    if (std::filesystem::is_regular_file(candidate, ec)) {
      profile = candidate;
      break;
    }
  }
  if (profile.empty()) return s.chosen;

  s.hSrc = cmsOpenProfileFromFile(profile.c_str(), "r");
  if (s.hSrc) s.hDest = cmsCreate_sRGBProfile();
  if (s.hSrc && s.hDest) s.CMYK2RGBxform = cmsCreateTransform(s.hSrc, TYPE_CMYK_8, s.hDest, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
  if (s.CMYK2RGBxform) {
    s.chosen.CMYKTORGB = CmykToRgbLcms;
    s.RGB2CMYKxform = cmsCreateTransform(s.hDest, TYPE_BGR_8, s.hSrc, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
    if (s.RGB2CMYKxform) s.chosen.RGBTOCMYK = RgbToCmykLcms;
  }
  // CMYKTORGB may already use the profile while this is false, since the flag needs both
  // directions.
  s.chosen.uselcms = s.CMYK2RGBxform && s.RGB2CMYKxform;
  if (!s.CMYK2RGBxform) {
    // Nothing to keep: the plain formulas stay.
    StopColorManagement();
    // The stop cleared this flag with the rest, and without setting it again the next call would
    // repeat the search.
    s.started = true;
  }
  return s.chosen;
}

// Releases the handles that exist, then resets the state, so a later start searches again.
void StopColorManagement() {
  TColorManagement& s = Cms();
  if (s.RGB2CMYKxform) cmsDeleteTransform(s.RGB2CMYKxform);
  if (s.CMYK2RGBxform) cmsDeleteTransform(s.CMYK2RGBxform);
  if (s.hDest) cmsCloseProfile(s.hDest);
  if (s.hSrc) cmsCloseProfile(s.hSrc);
  s = TColorManagement{};
}

// Takes one of three ways: a whole row through the transform, the same after reordering into a
// buffer, or pixel by pixel through the converter. Comparing the pointer with CmykToRgbLcms tells
// whether the transform may be used directly.
void CmykRowToBgr(TCMYKTORGB converter, const uint8_t* cmyk, uint8_t* bgr, size_t pixels, TCmykOrder order,
                  bool invert) {
  cmsHTRANSFORM xform = converter == CmykToRgbLcms ? Cms().CMYK2RGBxform : nullptr;
  if (xform && order == TCmykOrder::Cmyk && !invert) {
    // One call per row; chunks only for rows beyond what one call can count.
    constexpr size_t kChunk = size_t{1} << 30;
    for (size_t done = 0; done < pixels; done += kChunk) {
      const size_t n = std::min(kChunk, pixels - done);
      cmsDoTransform(xform, cmyk + 4 * done, bgr + 3 * done, static_cast<cmsUInt32Number>(n));
    }
    return;
  }
  if (xform) {
    // Bring the row into C, M, Y, K order first, then one call.
    thread_local std::vector<uint8_t> row;
    row.resize(4 * pixels);
    for (size_t i = 0; i < pixels; ++i) {
      const uint8_t* p = cmyk + 4 * i;
      uint8_t* q = row.data() + 4 * i;
      if (order == TCmykOrder::Cmyk) {
        q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = p[3];
      } else {
        q[0] = p[3], q[1] = p[2], q[2] = p[1], q[3] = p[0];
      }
      if (invert)
        for (int j = 0; j < 4; ++j) q[j] = static_cast<uint8_t>(255 - q[j]);
    }
    // The row is now in plain order and not inverted, so this call takes the first branch and goes
    // no deeper.
    CmykRowToBgr(converter, row.data(), bgr, pixels, TCmykOrder::Cmyk, false);
    return;
  }
  // A null converter means the plain formula.
  if (!converter) converter = CmykToRgbPlain;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = cmyk + 4 * i;
    uint8_t c = p[0], m = p[1], y = p[2], k = p[3];
    if (order == TCmykOrder::Kymc) c = p[3], m = p[2], y = p[1], k = p[0];
    if (invert) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    uint8_t* q = bgr + 3 * i;
    // Red goes to q[2] and blue to q[0], which gives the same B, G, R layout as the transform.
    converter(c, m, y, k, q[2], q[1], q[0]);
  }
}

}  // namespace vellumor
