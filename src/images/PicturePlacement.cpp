// The arithmetic of placing pictures; the document methods splice what it gives.
#include "images/PicturePlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Helpers.h"

namespace vellumor {

namespace {

// Widens char by char, which is right for ASCII only; here it gets nothing but number text.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

const std::u16string kLineEnd = u"\r\n";

std::string SixNumbers(const float m[6]) {
  std::string s;
  for (int i = 0; i < 6; ++i) s += (i ? " " : "") + TwoDecimals(m[i]);
  return s;
}

}  // namespace

std::string TwoDecimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  // A tiny negative value such as -0.004 prints as "-0.00".
  if (s == "-0.00") s = "0.00";
  return s;
}

// The unit square's corners land on (0,0), (a,b), (c,d) and their sum. The box around them gives
// the centre that e and f move onto the rectangle's. For a 200 x 100 rectangle at the origin and
// 90 degrees, the box is x -100..0, y 0..200, so e = 150 and f = -50.
TPictureMatrix PictureMatrix(const TPicturePlacement& p) {
  const double theta = p.angle * M_PI / 180;
  const auto cs = static_cast<float>(std::cos(theta)), sn = static_cast<float>(std::sin(theta));
  const float W = p.rect.right - p.rect.left, H = p.rect.top - p.rect.bottom;
  TPictureMatrix m;
  m.a = W * cs;
  m.b = W * sn;
  m.c = H * (0 - sn);
  m.d = H * cs;
  // Starting at 0 takes in the corner at the origin, which the loop leaves out.
  float minx = 0, maxx = 0, miny = 0, maxy = 0;
  const float px[3] = {m.a, m.c, m.a + m.c}, py[3] = {m.b, m.d, m.b + m.d};
  for (int i = 0; i < 3; ++i) {
    minx = std::min(minx, px[i]), maxx = std::max(maxx, px[i]);
    miny = std::min(miny, py[i]), maxy = std::max(maxy, py[i]);
  }
  // With the sides swapped, the example above gets its centre at (50,100), so e = 100 and f = 0,
  // and the turned picture keeps the rectangle's lower-left corner.
  const float cx = p.specialrotation ? p.rect.left + H / 2 : p.rect.left + W / 2;
  const float cy = p.specialrotation ? p.rect.bottom + W / 2 : p.rect.bottom + H / 2;
  m.e = cx - ((maxx - minx) / 2 + minx);
  m.f = cy - ((maxy - miny) / 2 + miny);
  return m;
}

TPictureOperators PictureOperators(const TPicturePlacement& p) {
  const TPictureMatrix m = PictureMatrix(p);
  const float six[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  const std::u16string gs = p.gstate + u" gs" + kLineEnd;
  const std::u16string cm = Wide(SixNumbers(six)) + u" cm" + kLineEnd;
  const std::u16string doline = p.name + u" Do" + kLineEnd;
  TPictureOperators out;
  if (p.inback) {
    // The picture's q and Q keep its gs and cm from reaching the page content that follows.
    out.before = u"\rq" + kLineEnd + gs + cm + doline + u"\rQ" + kLineEnd;
  } else {
    out.before = u"\rq" + kLineEnd;
    // Q comes first, so that the page's own matrix and state are undone before the picture is
    // drawn. The CR keeps it apart from the content's last token.
    out.after = u"\rQ" + kLineEnd + gs + cm + doline;
  }
  return out;
}

TPictureOperators PictureAgainOperators(const std::u16string& name, const float cm[6], bool front, bool setcolor,
                                        uint32_t color) {
  std::u16string body;
  std::string numbers;
  for (int i = 0; i < 6; ++i) numbers += (i ? " " : "") + FloatToPlainText(cm[i]);
  body += Wide(numbers) + u" cm" + kLineEnd;
  if (setcolor) {
    std::string rgb;
    // Red is the low byte: 0x000000FF gives 1, 0, 0.
    for (int i = 0; i < 3; ++i)
      rgb += FloatToPlainText(static_cast<float>(((color >> (8 * i)) & 255) / 255.0)) + " ";
    body += Wide(rgb) + u"rg" + kLineEnd;
  }
  body += name + u" Do" + kLineEnd;
  TPictureOperators out;
  if (front) {
    out.before = u"q" + kLineEnd;
    out.after = u"Q" + kLineEnd + body;
  } else {
    out.before = u"q" + kLineEnd + body + u"Q" + kLineEnd;
  }
  return out;
}

void FitRectToPicture(TPictureRect& r, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  // d is the height the full width would need. In a 200 x 100 rectangle a square picture needs
  // 200, so the width drops to 100; a 400 x 100 one needs 50, so the top comes down.
  const float d = (r.right - r.left) * static_cast<float>(h) / static_cast<float>(w);
  if (d > r.top - r.bottom)
    r.right = r.left + (r.top - r.bottom) * static_cast<float>(w) / static_cast<float>(h);
  else
    r.top = r.bottom + d;
}

TBackgroundSize BackgroundPictureSize(double boxw, double boxh, int32_t w, int32_t h, int32_t rotate, bool aspect) {
  TBackgroundSize s;
  const double X = boxw, Y = boxh;
  const bool turned = rotate == 90 || rotate == 270 || rotate == -90 || rotate == -270;
  s.turned = turned;
  // Proportions would divide by these sides.
  if (w <= 0 || h <= 0) aspect = false;
  if (turned) {
    if (aspect) {
      // Fits the shown page's height, X, first and goes by its width, Y, if that leaves a gap. A
      // 300 x 200 picture on a 600 x 800 box gets 900 x 600, which covers 800 x 600.
      s.width = X * w / h;
      s.height = X;
      if (Y > s.width) {
        s.width = Y;
        s.height = Y * h / w;
      }
    } else {
      s.width = Y;
      s.height = X;
    }
  } else if (aspect) {
    s.width = X;
    s.height = X * h / w;
    if (Y > s.height) {
      s.height = Y;
      s.width = Y * w / h;
    }
  } else {
    s.width = X;
    s.height = Y;
  }
  return s;
}

// Adds or takes off one turn at most, enough for -540..540: 270 becomes -90, while 180 and -180
// stay.
int32_t AngleWithin180(int32_t rotate) {
  if (rotate < -180) rotate += 360;
  if (rotate > 180) rotate -= 360;
  return rotate;
}

std::vector<int32_t> PageSeries(int32_t start, int32_t step, int32_t count) {
  std::vector<int32_t> out;
  if (step < 1) step = 1;
  // j has 64 bits because the last step may pass INT32_MAX. Start 0, step 3, count 8 gives 1, 4,
  // 7.
  for (int64_t j = std::max(start, 1); j <= count; j += step) out.push_back(static_cast<int32_t>(j));
  return out;
}

void KeyTransMask(uint32_t key, int64_t tolerance, int32_t mask[6]) {
  const int64_t rgb[3] = {key & 255, (key >> 8) & 255, (key >> 16) & 255};
  for (int i = 0; i < 3; ++i) {
    // A channel of 250 with tolerance 10 gives 240..255.
    mask[2 * i] = static_cast<int32_t>(std::clamp<int64_t>(rgb[i] - tolerance, 0, 255));
    mask[2 * i + 1] = static_cast<int32_t>(std::clamp<int64_t>(rgb[i] + tolerance, 0, 255));
  }
}

// Works in whole cents: " 12,50 " times 1.1 is 1250 x 1.1 = 1375, giving " 13,75 ", and "5,-"
// times 2 gives "10,00". Thousands separators are refused, since only digits may precede the
// separator.
std::optional<std::u16string> MultiplyPrice(std::u16string_view text, double multiplier, bool comma) {
  const char16_t sep = comma ? u',' : u'.';
  size_t b = 0, e = text.size();
  while (b < e && text[b] == u' ') ++b;
  while (e > b && text[e - 1] == u' ') --e;
  const std::u16string_view core = text.substr(b, e - b);
  const size_t at = core.find(sep);
  if (at == std::u16string_view::npos || at == 0) return std::nullopt;
  int64_t units = 0;
  for (size_t i = 0; i < at; ++i) {
    // At most 15 digits keep units * 100 within 64 bits.
    if (core[i] < u'0' || core[i] > u'9' || at > 15) return std::nullopt;
    units = units * 10 + (core[i] - u'0');
  }
  const std::u16string_view frac = core.substr(at + 1);
  int64_t cents = 0;
  if (frac == u"-") {
    cents = 0;
  } else if (frac.size() == 2 && frac[0] >= u'0' && frac[0] <= u'9' && frac[1] >= u'0' && frac[1] <= u'9') {
    cents = (frac[0] - u'0') * 10 + (frac[1] - u'0');
  } else {
    return std::nullopt;
  }
  const double value = std::nearbyint(static_cast<double>(units * 100 + cents) * multiplier);
  // Up to 9e15 a double still holds every whole number exactly.
  if (!std::isfinite(value) || value < 0 || value > 9e15) return std::nullopt;
  const auto total = static_cast<int64_t>(value);
  std::string digits = std::to_string(total / 100);
  const int64_t rest = total % 100;
  digits += static_cast<char>(sep);
  digits += static_cast<char>('0' + rest / 10);
  digits += static_cast<char>('0' + rest % 10);
  return std::u16string(text.substr(0, b)) + Wide(digits) + std::u16string(text.substr(e));
}

}  // namespace vellumor
