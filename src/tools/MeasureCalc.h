// The arithmetic of the measure tool: lengths, perimeter and area of a chain of points, turned
// by a drawing scale into real-world units and written with a fixed number of decimals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellumor {

// The length of one page unit (1/72 inch) in unit `index` of the measure window's unit list
// (inch, ft, yd, mi, nm, mm, cm, m, km); 0 for an index outside it.
double MeasureUnitFactor(int32_t index);

struct TMeasureScale {
  double paper = 1;       // paper length of the scale
  int32_t paperunit = 0;  // its unit, an index of MeasureUnitFactor
  double real = 1;        // the real length it stands for
  std::string unit;       // the unit name written behind every result
  double digits = 4;      // decimals, rounded down, 0 to 15
};

// Page units per real unit: nothing when the paper length is 0 or the factor is not finite.
std::optional<double> MeasureFactor(const TMeasureScale& scale);

// A number in fixed notation with `digits` decimals and a point.
std::string FixedDecimals(double value, int32_t digits);

struct TMeasureValues {
  double segment = 0;    // the last segment's length, page units
  double perimeter = 0;
  double area = 0;       // square page units
};

// The chain's last segment, perimeter and area (closed through the corner of the smallest x and
// y); while not finished the segment to the end point (endx, endy) belongs to the chain. Nothing
// when the chain has no segment.
std::optional<TMeasureValues> MeasureChain(const std::vector<std::pair<float, float>>& points, bool finished,
                                           float endx, float endy);

// The three texts behind the captions ("10.0000 ft", "40.0000 ft", "100.0000 ft²", the last in
// UTF-8); nothing when there is no result or a value is not finite.
struct TMeasureTexts {
  std::string segment, perimeter, area;
};
std::optional<TMeasureTexts> MeasureResultTexts(const std::vector<std::pair<float, float>>& points, bool finished,
                                                float endx, float endy, const TMeasureScale& scale);

// One segment's length, converted and with its unit; empty without a result.
std::string MeasureLengthText(float anfx, float anfy, float endx, float endy, const TMeasureScale& scale);

}  // namespace vellumor
