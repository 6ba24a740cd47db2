/*
 * Turns chains of page points into lengths, perimeters and areas in real units, written as text.
 * The scale becomes one factor k; the chain is worked out in page units and only then multiplied,
 * lengths by k and areas by k squared. A scale without a usable factor or a chain without a
 * segment ends in an empty optional or an empty string. Nothing is kept between calls.
 */
#include "tools/MeasureCalc.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vellumor {

double MeasureUnitFactor(int32_t index) {
  // 25.4 mm per inch held as a 32-bit float, as the lengths of the rest of the program.
  const double mm = static_cast<double>(25.4f);
  switch (index) {
    case 0: return 1.0 / 72;
    case 1: return 1.0 / 864;
    case 2: return 1.0 / 2592;
    case 3: return 1.0 / 4561920;
    case 4: return mm / (72.0 * 1852000);
    case 5: return mm / 72;
    case 6: return mm / 720;
    case 7: return mm / 72000;
    case 8: return mm / 72000000;
    default: return 0;
  }
}

std::optional<double> MeasureFactor(const TMeasureScale& scale) {
  if (scale.paper == 0) return std::nullopt;
  // A page length times k is the real length: with 1 inch on paper for 10 real units, k is 10/72
  // and 72 page units give 10. An unknown paper unit has factor 0, so with a finite scale the
  // lengths come out as 0, not as nothing.
  const double k = MeasureUnitFactor(scale.paperunit) * scale.real / scale.paper;
  if (!std::isfinite(k)) return std::nullopt;
  return k;
}

std::string FixedDecimals(double value, int32_t digits) {
  // The longest double has 309 digits before the point; with sign, point and 15 decimals that
  // makes 326 characters, which the buffer holds.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::clamp(digits, 0, 15));
  if (r.ec != std::errc()) return {};
  std::string text(buf, r.ptr);
  // No "-0.00": a value that rounds to zero has no sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::optional<TMeasureValues> MeasureChain(const std::vector<std::pair<float, float>>& points, bool finished,
                                           float endx, float endy) {
  if (points.empty()) return std::nullopt;
  double rx = points[0].first, ry = points[0].second;
  for (const auto& [x, y] : points) rx = std::min<double>(rx, x), ry = std::min<double>(ry, y);
  TMeasureValues v;
  double sum = 0;
  bool any = false;
  // Each segment adds twice the signed area of its triangle with the corner (rx, ry). Points
  // (0,0), (10,0), (10,10) add 0 and 100, so the area is 50.
  auto add = [&](double px, double py, double cx, double cy) {
    v.segment = std::hypot(cx - px, cy - py);
    v.perimeter += v.segment;
    sum += (px - rx) * (cy - ry) - (cx - rx) * (py - ry);
    any = true;
  };
  for (size_t i = 1; i < points.size(); ++i)
    add(points[i - 1].first, points[i - 1].second, points[i].first, points[i].second);
  if (!finished) add(points.back().first, points.back().second, endx, endy);
  if (!any) return std::nullopt;
  v.area = std::fabs(sum) / 2;
  return v;
}

std::optional<TMeasureTexts> MeasureResultTexts(const std::vector<std::pair<float, float>>& points, bool finished,
                                                float endx, float endy, const TMeasureScale& scale) {
  const std::optional<double> k = MeasureFactor(scale);
  const std::optional<TMeasureValues> v = MeasureChain(points, finished, endx, endy);
  if (!k || !v) return std::nullopt;
  // A negative scale makes k negative, hence the absolute lengths; k squared has no sign to drop.
  const double segment = std::fabs(v->segment * *k), perimeter = std::fabs(v->perimeter * *k),
               area = v->area * *k * *k;
  if (!std::isfinite(segment) || !std::isfinite(perimeter) || !std::isfinite(area)) return std::nullopt;
  const auto digits = static_cast<int32_t>(std::floor(std::clamp(scale.digits, 0.0, 15.0)));
  return TMeasureTexts{FixedDecimals(segment, digits) + " " + scale.unit,
                       FixedDecimals(perimeter, digits) + " " + scale.unit,
                       FixedDecimals(area, digits) + " " + scale.unit + "\xC2\xB2"};
}

std::string MeasureLengthText(float anfx, float anfy, float endx, float endy, const TMeasureScale& scale) {
  const std::optional<double> k = MeasureFactor(scale);
  if (!k) return {};
  const double d = std::fabs(std::hypot(static_cast<double>(endx) - anfx, static_cast<double>(endy) - anfy) * *k);
  if (!std::isfinite(d)) return {};
  const auto digits = static_cast<int32_t>(std::floor(std::clamp(scale.digits, 0.0, 15.0)));
  return FixedDecimals(d, digits) + " " + scale.unit;
}

}  // namespace vellumor
