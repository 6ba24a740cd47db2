// The SVG writer. A path's cap, join, dash and width are those of its last segment that set
// them, as one `path` element carries one style.
#include "export/SvgWriter.h"

#include <cmath>
#include <cstdio>

#include "core/Helpers.h"

namespace vellumor {

namespace {

// Writes at least four uppercase hex digits, so "<" becomes "&#x003C;". The largest code point,
// 0x10FFFF, takes ten characters and fits the buffer.
void Reference(std::string& out, uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "&#x%04X;", static_cast<unsigned>(c));
  out += buf;
}

// The value goes in unescaped, so free text has to pass through SvgEscape first, as Text does with
// the family name.
std::string Attr(std::string_view name, std::string_view value) {
  std::string s(name);
  s += "=\"";
  s += value;
  s += '"';
  return s;
}

}  // namespace

std::string SvgEscape(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      // The bounds test comes before the look at the next unit, as the text may end in a high
      // surrogate. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step skips
      // the low half.
      if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        Reference(out, 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
        ++i;
      }
      continue;  // a lone surrogate is no character
    }
    if (c < 32 || c == 0xFFFE || c == 0xFFFF) continue;  // XML has no such characters
    if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      // Quotes are escaped too, because the result also stands inside the double quotes that Attr
      // writes.
      out += "&quot;";
    } else if (c == '<' || c == '>' || c >= 127) {
      Reference(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Red is the lowest byte: 0x00FF8000 gives "rgb(0,128,255)".
std::string SvgColor(uint32_t color) {
  return "rgb(" + std::to_string(color & 0xFF) + "," + std::to_string((color >> 8) & 0xFF) + "," +
         std::to_string((color >> 16) & 0xFF) + ")";
}

// Nothing is put between the parts, so the extension has to bring its own dot. Page 12345 keeps
// all five digits.
std::string SvgPageFileName(const std::string& base, int32_t page, const std::string& extension) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(page));
  return base + digits + extension;
}

// Has to run before Text and Path, which subtract their y values from the top edge stored here.
void TSvgWriter::Begin(float mediaright, float mediatop) {
  top_ = mediatop;
  // Cuts the fraction off, 595.9 giving "595". The range test comes before the cast, since
  // converting a NaN or an oversized value to an integer is undefined.
  auto whole = [](float v) {
    const double t = std::trunc(static_cast<double>(v));
    return std::isfinite(t) && std::fabs(t) < 1e15 ? std::to_string(static_cast<int64_t>(t)) : std::string("0");
  };
  Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  Line("<!DOCTYPE svg>");
  Line("<svg " + Attr("width", whole(mediaright)) + " " + Attr("height", whole(mediatop)) + " " +
       Attr("xmlns", "http://www.w3.org/2000/svg") + " " + Attr("xmlns:xlink", "http://www.w3.org/1999/xlink") + ">");
}

void TSvgWriter::End() { Line("</svg>"); }

void TSvgWriter::Text(const ttext& o, const std::u16string& text, const std::u16string& family) {
  for (float v : {o.xp, o.yp, o.fsize})
    if (!std::isfinite(v)) return;
  Line("<text " + Attr("x", FloatToPlainText(o.xp)) + " " + Attr("y", FloatToPlainText(top_ - o.yp + o.fsize)) + " " +
       Attr("fill", SvgColor(o.col2)) + " " + Attr("font-family", SvgEscape(family)) + " " +
       Attr("font-size", FloatToPlainText(o.fsize)) + ">" + SvgEscape(text) + "</text>");
}

// The element is put together in local strings and written at the very end, so a value that is not
// finite drops the whole path and leaves no half element behind.
void TSvgWriter::Path(const ttext& o) {
  if (o.setclip || o.saveclippath || o.restoreclippath) return;
  if (!o.fill && !o.stroke) return;
  const uint32_t count = o.path ? o.path->Count() : 0;
  std::string d, dash;
  std::string cap = "butt", join = "miter";
  float width = 1;
  auto num = [&](float v) {
    d += FloatToPlainText(v);
    d += ' ';
  };
  for (uint32_t i = 0; i < count; ++i) {
    const TPathPoint& s = (*o.path)[i];
    for (float v : {s.x1, s.y1, s.cx1, s.cy1, s.cx2, s.cy2, s.x2, s.y2, s.slw})
      if (!std::isfinite(v)) return;
    if (s.closep) {
      d += "Z ";
    } else if (s.drawn) {
      cap = s.cap == 1 ? "round" : s.cap == 2 ? "square" : "butt";
      join = s.join == 1 ? "round" : s.join == 2 ? "bevel" : "miter";
      // A segment without a dash leaves an earlier one in force. A dash of 3 and 2 becomes the
      // list "3 2 ".
      if (!s.dash.empty()) {
        std::string values;
        for (float v : s.dash) values += (std::isfinite(v) ? FloatToPlainText(v) : std::string("0")) + " ";
        dash = Attr("stroke-dashoffset", std::to_string(s.dashphase)) + " " + Attr("stroke-dasharray", values) + " ";
      }
      // A curve puts its two control points first; the end point after the branch serves lines and
      // curves alike.
      if (s.iscurve) {
        d += "C ";
        num(s.cx1), num(top_ - s.cy1), num(s.cx2), num(top_ - s.cy2);
      } else {
        d += "L ";
      }
      num(s.x2), num(top_ - s.y2);
    } else {
      // The target of a move is x2, y2; x1 and y1 are checked above but not written.
      d += "M ";
      num(s.x2), num(top_ - s.y2);
    }
    // Taken from moves and closing points as well, so the last point decides. The initial 1 stays
    // only when there are no points.
    width = s.slw;
  }
  const std::string rule = Attr("fill-rule", o.fill == 1 ? "nonzero" : "evenodd");
  std::string attrs;
  if (o.fill && o.stroke) {
    attrs = dash + Attr("stroke-linecap", cap) + " " + Attr("stroke-linejoin", join) + " " + rule + " " +
            Attr("stroke", SvgColor(o.col1)) + " " + Attr("stroke-width", FloatToPlainText(width)) + " " +
            Attr("fill", SvgColor(o.col2)) + " " + Attr("fill-opacity", "1");
  } else if (o.stroke) {
    // SVG fills a shape black by default, so a path that is only stroked needs its fill made fully
    // transparent.
    attrs = dash + Attr("stroke-linecap", cap) + " " + Attr("stroke-linejoin", join) + " " +
            Attr("stroke", SvgColor(o.col1)) + " " + Attr("stroke-width", FloatToPlainText(width)) + " " +
            Attr("fill-opacity", "0");
  } else {
    // Only a fill is left here. SVG draws no stroke unless asked, so none has to be switched off.
    attrs = rule + " " + Attr("fill", SvgColor(o.col2)) + " " + Attr("fill-opacity", "1");
  }
  Line("<path " + Attr("d", d) + " " + attrs + " />");
}

}  // namespace vellumor
