// The colour of a shading at a point (ISO 32000-1, 8.7.4.5): function-based (type 1), axial (2)
// and radial (3) shadings evaluated per device pixel. Standalone (no Qt): the painters hand it
// the device-to-shading-space transform and fill their band or layer pixels from it.
#pragma once

#include <array>
#include <cstdint>

#include "interpret/ColorConversion.h"
#include "interpret/GraphicsResources.h"

namespace vellumor {

// 2 x 3 affine transform, points map to (x a + y c + e, x b + y d + f).
struct TAffine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  bool Invert(TAffine& out) const;
  TAffine Then(const TAffine& next) const;  // this, then next
};

class TShadingSampler {
 public:
  // Slots of the colour cache over an axial or radial shading's domain.
  static constexpr int32_t kSlots = 1000;

  TShadingSampler(const TShadingRec& sh, TCMYKTORGB cmyktorgb);
  // Types 1, 2 and 3 with what they need (functions, a non-degenerate domain).
  bool Usable() const { return usable_; }
  // The colour (0x00BBGGRR) at shading-space point (x, y); false where the shading paints
  // nothing (outside the axis or the circles without extension, outside a type 1 domain).
  bool ColourAt(double x, double y, uint32_t& colour);
  // The colour of parameter value s of an axial or radial shading (t0 .. t1), cached in kSlots.
  bool ColourOfParameter(double s, uint32_t& colour);
  // The colour of the function outputs through the shading's colour space.
  bool ColourOfOutputs(const float* out, int32_t n, uint32_t& colour) const;

 private:
  bool Evaluate(const float* inputs, int32_t nin, float* out, int32_t& nout) const;
  const TShadingRec& sh_;
  TCMYKTORGB cmyk_;
  bool usable_ = false;
  TAffine inverse1_;  // type 1: page of the shading's /Matrix back to its domain
  std::array<uint32_t, kSlots> cache_{};
  std::array<bool, kSlots> filled_{};
};

}  // namespace vellumor
