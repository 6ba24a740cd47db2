// Tagged text of a text object: listing, reading back, and the matrices of its runs.
#include "textedit/TextBlockTags.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "core/Helpers.h"

namespace vellumor {

namespace {

// Each char is widened on its own, so this suits only ASCII input such as formatted numbers.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Tag(const char16_t* name, const std::u16string& value) {
  return u"<" + std::u16string(name) + u":" + value + u">";
}

// ReadNumber accepts fixed notation only, so the text produced here has to stay free of exponents
// to be read back.
std::u16string Number(float v) { return Ascii(FloatToPlainText(v)); }

// The value as plain ASCII; false for any other character.
bool AsciiOf(const std::u16string& value, std::string& out) {
  out.clear();
  for (char16_t c : value) {
    if (c > 127) return false;
    out.push_back(static_cast<char>(c));
  }
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // std::from_chars rejects a leading plus, so "+5" is reduced to "5" first; a value of blanks or
  // a lone "+" ends up empty and fails.
  if (!out.empty() && out.front() == '+') out.erase(out.begin());
  return !out.empty();
}

// On failure out keeps its old value, so a bad tag value leaves the state as it was.
bool ReadNumber(const std::u16string& value, float& out) {
  std::string s;
  if (!AsciiOf(value, s)) return false;
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  // The whole value has to be consumed: "12pt" stops at "p" and fails, and "1e3" stops at "e"
  // because the format is fixed.
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  const auto f = static_cast<float>(v);
  // from_chars also reads "inf" and "nan", and a finite double can still exceed the float range;
  // both checks keep such values out of the state.
  if (!std::isfinite(v) || !std::isfinite(f)) return false;
  out = f;
  return true;
}

// Reads a decimal number, so 255 means 0x000000FF, full red in the 0x00BBGGRR layout. A minus sign
// or a value such as 4294967296 makes from_chars fail.
bool ReadColour(const std::u16string& value, uint32_t& out) {
  std::string s;
  if (!AsciiOf(value, s)) return false;
  uint32_t v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}

}  // namespace

// Here state mirrors what ParseTextBlock would hold at this point, starting from the same
// defaults, so a tag is written only where the reader would otherwise be wrong.
std::vector<std::u16string> ListTextBlock(const std::vector<TBlockRun>& runs) {
  std::vector<std::u16string> lines;
  TBlockTagState state;
  for (const TBlockRun& run : runs) {
    const TBlockTagState& r = run.state;
    std::u16string tags;
    if (r.x != state.x) tags += Tag(u"deltax", Number(r.x - state.x));
    // The sign is turned round: a step down the page is positive, so going from y 700 to 686 gives
    // "deltay:14", which the reader subtracts.
    if (r.y != state.y) tags += Tag(u"deltay", Number(state.y - r.y));
    if (r.font != state.font) tags += Tag(u"fon", r.font);
    if (r.size != state.size) tags += Tag(u"siz", Number(r.size));
    if (r.colour != state.colour) tags += Tag(u"col", Ascii(std::to_string(r.colour)));
    if (r.angle != state.angle) tags += Tag(u"rot", Number(r.angle));
    if (!tags.empty()) lines.push_back(std::move(tags));
    std::u16string text;
    for (char16_t c : run.text) {
      // A bare "<" would open a tag on reading.
      if (c == u'<')
        text += u"<lt:>";
      else
        text.push_back(c);
    }
    lines.push_back(std::move(text));
    // Reading "deltax" adds to x: take the value the reader will reach, so that later
    // differences are measured from where it stands.
    float x = state.x, y = state.y;
    if (r.x != state.x) x = state.x + (r.x - state.x);
    if (r.y != state.y) y = state.y - (state.y - r.y);
    // This overwrites the position the sums above start from, so x and y had to be computed
    // beforehand and are put back after it.
    state = r;
    state.x = x;
    state.y = y;
  }
  return lines;
}

// One state machine runs over all lines: intag and pending outlive a line, so a tag may span a
// line break, and text lines with no tag between them join into one run.
TBlockParse ParseTextBlock(const std::vector<std::u16string>& lines) {
  TBlockParse out;
  TBlockTagState state;
  std::u16string pending, name, value;
  int32_t pendingline = 0, pendingcolumn = 0;
  bool intag = false, inname = false;
  int32_t tagline = 0, tagcolumn = 0;
  // Stores the pending text with a copy of the current state; without pending text no run arises,
  // so several tags in a row only add up their changes.
  auto flush = [&] {
    if (pending.empty()) return;
    out.runs.push_back(TBlockRun{state, pending, pendingline, pendingcolumn});
    pending.clear();
  };
  auto apply = [&] {
    float v = 0;
    if (name == u"x") {
      if (ReadNumber(value, v)) state.x = v;
    } else if (name == u"y") {
      if (ReadNumber(value, v)) state.y = v;
    } else if (name == u"deltax") {
      // Both numbers may be finite while their sum overflows, hence the second check; the step is
      // then ignored.
      if (ReadNumber(value, v) && std::isfinite(state.x + v)) state.x += v;
    } else if (name == u"deltay") {
      if (ReadNumber(value, v) && std::isfinite(state.y - v)) state.y -= v;
    } else if (name == u"fon") {
      if (!value.empty()) state.font = value;
    } else if (name == u"siz") {
      if (ReadNumber(value, v)) state.size = v;
    } else if (name == u"col") {
      uint32_t c = 0;
      if (ReadColour(value, c)) state.colour = c;
    } else if (name == u"rot") {
      if (ReadNumber(value, v)) state.angle = v;
    }
  };
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::u16string& line = lines[l];
    for (size_t c = 0; c < line.size(); ++c) {
      const char16_t ch = line[c];
      if (!intag) {
        if (ch == u'<') {
          intag = inname = true;
          name.clear();
          value.clear();
          tagline = static_cast<int32_t>(l);
          tagcolumn = static_cast<int32_t>(c);
        } else {
          // The run's position is that of its first character, so it is noted only while nothing
          // is pending.
          if (pending.empty()) {
            pendingline = static_cast<int32_t>(l);
            pendingcolumn = static_cast<int32_t>(c);
          }
          pending.push_back(ch);
        }
      } else if (inname && ch == u':') {
        // Only the first colon ends the name; later ones fall through to the value.
        inname = false;
      } else if (ch == u'>') {
        intag = false;
        // An escaped "<" joins the pending text without a flush, so "a<lt:>b" stays one run,
        // "a<b". If it starts the run, the run's position is that of the tag's opening "<".
        if (name == u"lt") {
          if (pending.empty()) {
            pendingline = tagline;
            pendingcolumn = tagcolumn;
          }
          pending.push_back(u'<');
        } else {
          // The flush has to come before apply, since the text collected so far belongs to the
          // state before this tag.
          flush();
          apply();
        }
      } else {
        (inname ? name : value).push_back(ch);
      }
    }
  }
  // An unclosed tag is reported but not applied, and what was read into its name or value reaches
  // no run.
  if (intag) {
    out.unclosedline = tagline;
    out.unclosedcolumn = tagcolumn;
  }
  flush();
  return out;
}

// With row vectors the result times the CTM gives the wanted page matrix. Under a CTM that scales
// by 2, x = 100 at angle 0 gives 50 and a scale of 0.5. The font size is not included.
std::array<double, 6> BlockRunMatrix(float angle, float x, float y, const TMatrixx& ctm) {
  const double rad = static_cast<double>(angle) * std::numbers::pi / 180.0;
  const double co = std::cos(rad), si = std::sin(rad);
  const double a = ctm.a, b = ctm.b, c = ctm.c, d = ctm.d, e = ctm.e, f = ctm.f;
  const double det = a * d - b * c;
  std::array<double, 6> inv{1, 0, 0, 1, 0, 0};
  // A zero or non-finite determinant leaves inv as the identity; the loop below does the same when
  // dividing by a tiny determinant overflows an entry.
  if (det != 0 && std::isfinite(det)) {
    inv = {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    for (double v : inv)
      if (!std::isfinite(v)) inv = {1, 0, 0, 1, 0, 0};
  }
  const double pa = co, pb = si, pc = -si, pd = co, pe = x, pf = y;
  return {pa * inv[0] + pb * inv[2],      pa * inv[1] + pb * inv[3],          pc * inv[0] + pd * inv[2],
          pc * inv[1] + pd * inv[3],      pe * inv[0] + pf * inv[2] + inv[4], pe * inv[1] + pf * inv[3] + inv[5]};
}

}  // namespace vellumor
