// Affine matrices of moved, scaled, turned and skewed objects, and the splice that wraps an
// object's bytes in operator text. Data in, data out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interpret/PageObject.h"

namespace vellumor {

// im := nm x cm, the matrix that applies nm first; im may be nm or cm.
void multiplicateMatrix(const TMatrixx& nm, const TMatrixx& cm, TMatrixx& im);
inline TMatrixx Then(const TMatrixx& first, const TMatrixx& second) {
  TMatrixx r;
  multiplicateMatrix(first, second, r);
  return r;
}
inline TMatrixx Translation(double x, double y) {
  return TMatrixx{1, 0, 0, 1, static_cast<float>(x), static_cast<float>(y)};
}
// The inverse in place; false, cm unchanged, when there is none (or a value is not finite).
bool invertmatrix(TMatrixx& cm);
// All six values finite: no NaN or infinity may reach content.
bool MatrixFinite(const TMatrixx& m);

// The shear of a skew handle (codes 12 top, 13 bottom, 14 left, 15 right) of the frame r (page
// pixels), by the drag (dx, dy); zoom, subx and suby carry pixels into the target units; with
// nosub the frame's rows are turned into heights above the page's foot (paintheight). Other
// codes give the identity.
TMatrixx MakeSkewMatrix(int32_t code, const TScreenRect& r, int32_t dx, int32_t dy, float zoom, float subx,
                        float suby, bool nosub, int32_t paintheight);
// The turn by wink about the point (x, y), carried by zoom, subx and suby.
TMatrixx MakeRotMatrix(float wink, int32_t x, int32_t y, float zoom, float subx, float suby);
// Matrices about the page point (x, y): T(-x, -y) x X x T(x, y). The turn by wink radians
// clockwise (a negative angle turns left), the scale by percent, the shear by the two angles'
// tangents (b = tan wink, c = tan wink2), the reflections in the lines x = x and y = y.
TMatrixx Rotieren(float x, float y, float wink);
TMatrixx Vergroessern(float x, float y, float percent);
TMatrixx Skew(float x, float y, float wink, float wink2);
TMatrixx Mirror(float x);
TMatrixx Flip(float y);
// rotmatrix := T(movx, movy) x rotmatrix x T(-movx, -movy); called with the point negated.
void MakeMatrixPointed(TMatrixx& rotmatrix, float movx, float movy);
// Transforms the integer point in place, rounded half to even.
void TransFormPointInt(int32_t& x, int32_t& y, const TMatrixx& m);
// An angle within 0.1 of a multiple of pi/4 (from -pi to pi) becomes that multiple.
void SnapWink(float& wink);

// "a b c d e f" in the transform number format.
std::string MatrixNumbers(const TMatrixx& m);
// content[0, p1) O content[p1, p2) C content[p2, end); positions past the end stand for it.
std::vector<uint8_t> WrapSplice(const std::vector<uint8_t>& content, int64_t p1, const std::string& O, int64_t p2,
                                const std::string& C);

// One WrapSplice: O in front of byte p1, C in front of byte p2.
struct TWrapSplice {
  int64_t p1 = 0, p2 = 0;
  std::string O, C;
};
// The splices applied one after the other, each on the result of the one before, in a single
// pass when each lies wholly in front of the ones applied before it (objects visited from the
// last to the first); otherwise one at a time. The bytes are the same either way.
std::vector<uint8_t> WrapSplices(const std::vector<uint8_t>& content, const std::vector<TWrapSplice>& splices);

}  // namespace vellumor
