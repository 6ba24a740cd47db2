/*
 * Builds the operators of one text object, one matrix per line, and splits them around the page's
 * old content so that neither's graphics state reaches the other.
 */
#include "tools/PageNumberText.h"

#include <cmath>

#include "tools/MeasureCalc.h"

namespace vellumor {

std::string PageNumberMatrixLine(const TPageNumberText& t, size_t i) {
  const double theta = t.angle * 3.14159265358979323846 / 180;
  const double s = std::sin(theta), c = std::cos(theta), l = t.size;
  const double k = static_cast<double>(i);
  auto two = [](double v) { return FixedDecimals(v, 2); };
  return two(c * l) + " " + two(s * l) + " " + two(-s * l) + " " + two(c * l) + " " + two(t.ppx + k * l * s) + " " +
         two(t.ppy - k * l * c) + " Tm";
}

TSpliceParts BuildPageNumberText(const TPageNumberText& t) {
  if (!std::isfinite(t.ppx) || !std::isfinite(t.ppy) || !std::isfinite(t.size) || !std::isfinite(t.angle)) return {};
  std::string object = "1 0 0 1 0 0 cm\r\n" + t.fillcolor + "\r\nBT\r\n" + t.fontname + " 1 Tf\r\n";
  auto line = [&](size_t i) {
    object += PageNumberMatrixLine(t, i) + "\r\n";
    if (!t.shows[i].empty()) object += t.shows[i] + " Tj\r\n";
  };
  // Every line has its own absolute matrix, so writing them backwards moves none of them.
  if (t.inback)
    for (size_t i = t.shows.size(); i-- > 0;) line(i);
  else
    for (size_t i = 0; i < t.shows.size(); ++i) line(i);
  object += "ET\r\n";
  TSpliceParts parts;
  if (t.inback) {
    parts.front = "\rq\r\n" + object + "\rQ\r\n";
  } else {
    parts.front = "\rq\r\n";
    parts.back = "\rQ\r\n" + object;
  }
  return parts;
}

}  // namespace vellumor
