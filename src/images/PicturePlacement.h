// Where and how a picture is drawn into page content: the operator text spliced around a page's
// content for a rectangle, an angle and an opacity state; the fitted rectangle of a picture of
// given proportions; the size of a page-background picture; the pages of a series; a colour
// key's mask; and the price rule of the price replacement.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

// A target rectangle in page units (y upwards), normalised: left <= right, bottom <= top.
struct TPictureRect {
  float left = 0, top = 0, right = 0, bottom = 0;
};

struct TPicturePlacement {
  TPictureRect rect;
  double angle = 0;              // degrees, counter-clockwise
  bool specialrotation = false;  // the rectangle was sized for a page shown turned by 90 or 270
  bool inback = false;           // behind everything instead of in front
  std::u16string gstate;         // opacity state's name, with its slash
  std::u16string name;           // picture resource name, with its slash
};

// Text put before and after a page's content; each line ends in CR LF.
struct TPictureOperators {
  std::u16string before, after;
};

// The six numbers of the picture's matrix: the unit square turned by the angle, scaled to the
// rectangle, and centred on it (single precision, as the placement has always computed them).
struct TPictureMatrix {
  float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};
TPictureMatrix PictureMatrix(const TPicturePlacement& p);
// Fixed point with exactly two decimals and a point; -0.00 is written 0.00.
std::string TwoDecimals(double v);
TPictureOperators PictureOperators(const TPicturePlacement& p);

// The operators that draw resource `name` with matrix cm again, in front or behind, with a fill
// colour (0x00BBGGRR) when setcolor.
TPictureOperators PictureAgainOperators(const std::u16string& name, const float cm[6], bool front, bool setcolor,
                                        uint32_t color);

// Shrinks r to a w x h picture's proportions, keeping its lower-left corner.
void FitRectToPicture(TPictureRect& r, int32_t w, int32_t h);

// Width and height of a background picture of w x h pixels on a page whose box is boxw x boxh
// units, turned by rotate degrees; with aspect the picture keeps its proportions and covers the
// page (reaching beyond it on one side). `turned` says the size is for the page as shown.
struct TBackgroundSize {
  double width = 0, height = 0;
  bool turned = false;
};
TBackgroundSize BackgroundPictureSize(double boxw, double boxh, int32_t w, int32_t h, int32_t rotate, bool aspect);

// /Rotate brought into -180..180.
int32_t AngleWithin180(int32_t rotate);

// Pages (from 1) start, start + step, ... up to count.
std::vector<int32_t> PageSeries(int32_t start, int32_t step, int32_t count);

// A colour key (0x00BBGGRR) with a per-channel tolerance as the six mask bounds (low and high
// red, green, blue), each clamped to 0..255.
void KeyTransMask(uint32_t key, int64_t tolerance, int32_t mask[6]);

// A text that is a price (blanks around, digits, one separator, two digits or "-") multiplied,
// with two decimals, the same separator and the blanks kept; nothing for any other text.
std::optional<std::u16string> MultiplyPrice(std::u16string_view text, double multiplier, bool comma);

}  // namespace vellumor
