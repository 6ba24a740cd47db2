// Appearance streams of form fields, built before every save: a field without one gets a stream
// that shows its value, a changed text or choice field gets its value block rebuilt, and each
// gets the /DA and /DR texts its stream uses. Nothing is written to the file here: the writer
// writes the entries as they stand. Stream text is Windows-1252 bytes throughout, so a value's
// escapes and bytes above 127 reach the file exactly as made.
#include <algorithm>
#include <cmath>

#include "annotations/FieldAppearanceText.h"
#include "annotations/FieldFormat.h"
#include "core/CodePage1252.h"
#include "core/Helpers.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "fonts/Base14Fonts.h"
#include "fonts/GlyphTables.h"
#include "writer/AnnotEntries.h"

namespace vellumor {

namespace fieldappearance {

std::string Num(float v) { return CommaToPoint(FloatToPlainText(v)); }

std::u16string Wide(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::string Rgb(uint32_t color) {
  return Num(static_cast<float>(color & 0xFF) / 255.0f) + " " + Num(static_cast<float>((color >> 8) & 0xFF) / 255.0f) +
         " " + Num(static_cast<float>((color >> 16) & 0xFF) / 255.0f);
}

size_t FindNameToken(std::string_view text, std::string_view name, size_t from) {
  auto delimiter = [](char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0' || c == '(' || c == ')' ||
           c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' || c == '%';
  };
  for (size_t at = text.find(name, from); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if (end == text.size() || delimiter(text[end])) return at;
  }
  return std::string_view::npos;
}

std::u16string FitFontSize(const std::u16string& da, float s, float& inuse) {
  if (!(s >= 4)) s = std::isnan(s) ? 4 : std::max(s, 4.0f);
  const size_t auto0 = da.find(u"0 Tf");
  if (auto0 != std::u16string::npos && (auto0 == 0 || da[auto0 - 1] == u' ')) {
    inuse = s;
    const std::string size = Num(s);
    return da.substr(0, auto0) + std::u16string(size.begin(), size.end()) + u" Tf" + da.substr(auto0 + 4);
  }
  // A fixed size: the number before the first "Tf". One that cannot be read, or is no finite
  // number, leaves the size as it was (the first field's: the automatic size).
  const size_t tf = da.find(u"Tf");
  if (tf == std::u16string::npos) return da;
  size_t end = tf;
  while (end > 0 && da[end - 1] == u' ') --end;
  size_t begin = end;
  while (begin > 0 && da[begin - 1] != u' ') --begin;
  double v = 0;
  std::string number;
  for (size_t i = begin; i < end; ++i) number += da[i] < 128 ? static_cast<char>(da[i]) : '?';
  if (TryStrToFloat(number, v) && std::isfinite(static_cast<float>(v))) inuse = static_cast<float>(v);
  return da;
}

std::u16string RecolourDA(const std::u16string& da, uint32_t color) {
  std::u16string out;
  std::u16string window[5];
  // A collected token that is a colour operator takes its operands out of the window with it.
  auto push = [&](const std::u16string& token, bool collected) {
    if (!window[0].empty()) out += u" " + window[0];
    for (int i = 0; i < 4; ++i) window[i] = std::move(window[i + 1]);
    window[4] = token;
    if (!collected) return;
    const int drop = window[4] == u"g" ? 2 : window[4] == u"rg" ? 4 : window[4] == u"k" ? 5 : 0;
    for (int i = 4; i > 4 - drop; --i) window[i].clear();
  };
  std::u16string token;
  for (char16_t ch : da) {
    if (ch != u'(' && ch != u')' && ch != u' ' && ch != u'\r' && ch != u'\n') {
      token += ch;
      continue;
    }
    if (!token.empty()) push(token, true);
    token.clear();
    if (ch == u')') {
      const std::string rgb = Rgb(color);
      size_t b = 0;
      while (b < rgb.size()) {
        const size_t e = std::min(rgb.find(' ', b), rgb.size());
        push(std::u16string(rgb.begin() + static_cast<std::ptrdiff_t>(b), rgb.begin() + static_cast<std::ptrdiff_t>(e)), false);
        b = e + 1;
      }
      push(u"rg", false);
    }
    if (ch != u' ') push(std::u16string(1, ch), false);
  }
  for (int i = 0; i < 5; ++i) push({}, false);
  return out;
}

std::vector<std::pair<size_t, size_t>> WrapLines(std::u16string_view text, float width, float size,
                                                 const std::function<float(char16_t)>& advance) {
  // The value's own lines, split at CR, LF or CR LF.
  std::vector<std::pair<size_t, size_t>> pending;
  for (size_t b = 0;;) {
    size_t e = b;
    while (e < text.size() && text[e] != u'\r' && text[e] != u'\n') ++e;
    pending.emplace_back(b, e);
    if (e >= text.size()) break;
    b = e + (text[e] == u'\r' && e + 1 < text.size() && text[e + 1] == u'\n' ? 2 : 1);
  }
  std::vector<std::pair<size_t, size_t>> lines;
  for (auto [b, e] : pending) {
    // A line too wide is cut at the blank before its last word, then before the word before
    // that, until it fits or has one character; with no such blank left it loses characters
    // from its end. What is cut off, blanks trimmed, is the next line. The cut that process ends
    // at is found directly: only the part up to the first character past the width is measured,
    // so a long value costs about its length.
    for (;;) {
      const size_t len = e - b;
      float sum = 0;
      size_t over = width < 0 ? 0 : len + 1;  // the shortest prefix wider than the field
      for (size_t k = 0; k < len && over > len; ++k) {
        sum += advance(text[b + k]);
        if (sum * size / 1000.0f > width) over = k + 1;
      }
      if (over > len || len <= 1) {
        lines.emplace_back(b, e);
        break;
      }
      auto wordstart = [&](size_t j) { return j + 1 < len && text[b + j] == u' ' && text[b + j + 1] != u' '; };
      size_t cut = std::max<size_t>(1, over > 0 ? over - 1 : 0);
      bool found = false;
      for (size_t j = std::min(over, len); j-- > 0;)
        if (wordstart(j)) {
          cut = j;
          found = true;
          break;
        }
      // The walk also stops at a line of one character or none.
      for (size_t j : {size_t{1}, size_t{0}})
        if (wordstart(j) && (!found || j > cut)) {
          cut = j;
          found = true;
          break;
        }
      lines.emplace_back(b, b + cut);
      b += cut;
      while (b < e && text[b] == u' ') ++b;
      while (e > b && text[e - 1] == u' ') --e;
    }
  }
  return lines;
}

}  // namespace fieldappearance

using namespace fieldappearance;

namespace {

constexpr int32_t kMultiline = 0x1000;
constexpr int32_t kCombo = 0x20000;

std::string Utf16Bytes(std::u16string_view text) { return ToCp1252(text); }

// A text as a literal string's body: Windows-1252 bytes with the string delimiters escaped.
std::string Escaped(std::u16string_view text) { return WideToByteString(EscapePdfLiteralAnsi(ToCp1252(text))); }

bool IsListBox(const TComment& field) { return field.formtype == u"/Ch" && !(field.ffflags & kCombo); }

}  // namespace

int32_t fieldappearance::CombCells(const TComment& field) {
  constexpr int32_t kComb = 0x1000000, kNotComb = kMultiline | 0x2000 | 0x100000;  // multi-line, password, file
  if (field.formtype != u"/Tx" || !(field.ffflags & kComb) || (field.ffflags & kNotComb)) return 0;
  const std::string text = KeptEntryValue(WideToByteString(field.dirwokids), "/MaxLen");
  int32_t cells = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9' || cells > 100000) return 0;
    cells = cells * 10 + (ch - '0');
  }
  return cells;
}

float TDocument::FieldTextWidth(const TComment& c, std::u16string_view text, float size) {
  float sum = 0;
  for (char16_t ch : text) sum += FieldCharWidth(c, ch);
  return sum * size / 1000.0f;
}

float TDocument::FieldCharWidth(const TComment& c, char16_t ch) {
  const uint8_t code = UnicodeToCp1252(ch);
  const int32_t fontnr = c.setfontforcom ? c.fonttoset : c.fontnrpreset ? c.fontnrpre : -1;
  if (fontnr >= 0 && static_cast<uint32_t>(fontnr) < fonts.Count()) {
    const TFontRec& f = fonts[static_cast<uint32_t>(fontnr)];
    const int32_t slot = code - f.firstchar;
    if (slot >= 0 && slot < 256 && f.haswidth[static_cast<size_t>(slot)]) return f.widths[static_cast<size_t>(slot)];
    return f.missingwidth;
  }
  if (fontnr >= 0) return 0;  // a font index the list does not hold measures nothing
  // The built-in Helvetica widths, by the glyph the Windows-1252 byte names: the metric lines
  // above the printable ASCII range are not in code order.
  static const std::optional<TBase14Table> helvetica = FindBase14Table(u"/Helvetica");
  if (!helvetica) return 0;
  if (code >= 32 && code <= 126) return static_cast<float>(Base14Width(*helvetica, code).value_or(0));
  if (code < 32) return 0;
  const std::string name = CharCodeToGlyphName(code, kWinAnsiColumn);
  return static_cast<float>(Base14WidthOfName(*helvetica, name).value_or(0));
}

// A flat field has no proportion to keep and keeps its rectangle.
void fieldappearance::NewAppearanceBox(const TComment& c, float bbox[4]) {
  const float w = std::fabs(c.x2 - c.x1) * 72, h = std::fabs(c.y2 - c.y1) * 72;
  bbox[0] = bbox[1] = 0;
  bbox[2] = w;
  bbox[3] = h;
  if (c.oh != 0 && h != 0) {
    bbox[3] = static_cast<float>(c.oh);
    bbox[2] = w * static_cast<float>(c.oh) / h;
  }
}

std::string fieldappearance::TurnText(int32_t rotate, const float bbox[4]) {
  const std::string x1 = Num(bbox[2]), y1 = Num(bbox[3]);
  if (rotate == 90) return " 0 1 -1 0 " + x1 + " 0 cm ";
  if (rotate == 180) return " -1 0 0 -1 " + x1 + " " + y1 + " cm ";
  if (rotate == 270) return " 0 -1 1 0 0 " + y1 + " cm ";
  return {};
}

std::string TDocument::BorderAndBackground(const TComment& c, const float bbox[4]) {
  if (RaisedOrSunkenBorder(c)) return BevelledBorderAndBackground(c, bbox);
  if (!c.bccolorsetted && !c.bgcolorsetted) return {};
  const char* paint = c.bccolorsetted && c.bgcolorsetted ? " re B " : c.bccolorsetted ? " re S " : " re f ";
  return " " + Num(c.lw) + " w" + BorderDash(c) + " " + Rgb(c.bccolor) + " RG " + Rgb(c.bgcolor) + " rg " +
         Num(bbox[0] + c.lw / 2) + " " + Num(bbox[1] + c.lw / 2) + " " + Num(bbox[2] - c.lw) + " " +
         Num(bbox[3] - c.lw) + paint;
}

bool fieldappearance::RaisedOrSunkenBorder(const TComment& c) {
  return (c.style == u"/B" || c.style == u"/I") && c.bccolorsetted && c.lw > 0;
}

fieldappearance::TBevelBands fieldappearance::BevelBands(float left, float bottom, float right, float top, float lw) {
  // Bands wider than half the box would cross each other.
  lw = std::clamp(lw, 0.0f, std::min(std::fabs(right - left), std::fabs(top - bottom)) / 2);
  const float il = left + lw, ib = bottom + lw, ir = right - lw, it = top - lw;
  return {{left, bottom, left, top, right, top, ir, it, il, it, il, ib},
          {left, bottom, right, bottom, right, top, ir, it, ir, ib, il, ib}};
}

void fieldappearance::BevelColours(const TComment& c, float upper[3], float lower[3]) {
  const bool raised = c.style == u"/B";
  for (int k = 0; k < 3; ++k) {
    const float v = static_cast<float>((c.bccolor >> (8 * k)) & 0xFF) / 255.0f;
    const float light = (1 + v) / 2, dark = v / 2;
    upper[k] = raised ? light : dark;
    lower[k] = raised ? dark : light;
  }
}

namespace {

// Under a bevel the background fills the whole box, as other readers draw it.
std::string BevelBoxBackground(const TComment& c, const float bbox[4]) {
  if (!c.bgcolorsetted) return {};
  return " " + fieldappearance::Rgb(c.bgcolor) + " rg " + fieldappearance::Num(bbox[0]) + " " +
         fieldappearance::Num(bbox[1]) + " " + fieldappearance::Num(bbox[2] - bbox[0]) + " " +
         fieldappearance::Num(bbox[3] - bbox[1]) + " re f";
}

}  // namespace

std::string fieldappearance::BevelledBorderAndBackground(const TComment& c, const float bbox[4]) {
  std::string t = BevelBoxBackground(c, bbox);
  const TBevelBands bands = BevelBands(bbox[0], bbox[1], bbox[2], bbox[3], c.lw);
  float colours[2][3];
  BevelColours(c, colours[0], colours[1]);
  const float* polygons[2] = {bands.upper, bands.lower};
  for (int b = 0; b < 2; ++b) {
    t += " " + Num(colours[b][0]) + " " + Num(colours[b][1]) + " " + Num(colours[b][2]) + " rg";
    for (int k = 0; k < 6; ++k)
      t += " " + Num(polygons[b][2 * k]) + " " + Num(polygons[b][2 * k + 1]) + (k == 0 ? " m" : " l");
    t += " f";
  }
  return t + " ";
}

fieldappearance::TRadioRings fieldappearance::RadioRings(float left, float bottom, float right, float top, float lw) {
  const float r = std::min(std::fabs(right - left), std::fabs(top - bottom)) / 2;
  // Rings wider than the circle would cross its centre.
  lw = std::clamp(lw, 0.0f, r);
  return {(left + right) / 2, (bottom + top) / 2, r - lw / 4, r - 3 * lw / 4, lw / 2};
}

std::string fieldappearance::RadioRingsAndBackground(const TComment& c, const float bbox[4]) {
  std::string t = BevelBoxBackground(c, bbox);
  const TRadioRings g = RadioRings(bbox[0], bbox[1], bbox[2], bbox[3], c.lw);
  auto point = [&](float dx, float dy) { return " " + Num(g.cx + dx) + " " + Num(g.cy + dy); };
  // Two Bezier quarters from the diagonal at 45 degrees over the top to 225 degrees; turned by
  // 180 degrees (s = -1), the other half.
  auto start = [&](float r, float s) {
    const float d = r / std::sqrt(2.0f) * s;
    return point(d, d) + " m";
  };
  auto half = [&](float r, float s) {
    const float k = 0.5523f, d = r / std::sqrt(2.0f) * s;
    return point((1 - k) * d, (1 + k) * d) + point(-(1 - k) * d, (1 + k) * d) + point(-d, d) + " c" +
           point(-(1 + k) * d, (1 - k) * d) + point(-(1 + k) * d, -(1 - k) * d) + point(-d, -d) + " c";
  };
  float colours[2][3];
  BevelColours(c, colours[0], colours[1]);
  t += " " + Num(g.width) + " w " + Rgb(c.bccolor) + " RG" + start(g.outer, 1) + half(g.outer, 1) + half(g.outer, -1) +
       " h S";
  for (int b = 0; b < 2; ++b) {
    const float s = b == 0 ? 1.0f : -1.0f;
    t += " " + Num(colours[b][0]) + " " + Num(colours[b][1]) + " " + Num(colours[b][2]) + " RG" + start(g.inner, s) +
         half(g.inner, s) + " S";
  }
  return t + " ";
}

std::string fieldappearance::BorderDash(const TComment& c) {
  if (c.style != u"/D" || !c.bccolorsetted) return {};
  // /BS /D without its own array dashes 3 on, 3 off; a pattern of zeros alone would draw nothing.
  std::string dash;
  float sum = 0;
  for (int32_t i = 0; i < std::min(c.dcount, 10); ++i) {
    if (!(c.d[i] >= 0)) return " [3] 0 d";
    dash += (dash.empty() ? "" : " ") + Num(c.d[i]);
    sum += c.d[i];
  }
  return sum > 0 ? " [" + dash + "] 0 d" : " [3] 0 d";
}

void fieldappearance::AddFontToResources(std::u16string& dr, const std::string& ref) {
  if (dr.empty()) {
    dr = Wide("/DR<<" + std::string("/Font<<") + ref + ">>>>");
    return;
  }
  const std::string text = WideToByteString(dr);
  if (text.find(ref) != std::string::npos) return;
  const size_t font = FindNameToken(text, "/Font", 0);
  if (font == std::string::npos) {
    // No font dictionary yet: one is added at the front of the resources.
    const size_t open = text.find("<<");
    if (open == std::string::npos) return;
    dr.insert(open + 2, Wide("/Font<<" + ref + ">>"));
    return;
  }
  // Only a direct font dictionary takes the name; a referenced one is another object.
  size_t at = font + 5;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
  if (text.compare(at, 2, "<<") != 0) return;
  dr.insert(at + 2, Wide(ref + " "));
}

void TDocument::RecordFieldFont(const TComment& c) {
  if (!c.setfontforcom || c.fonttoset < 0 || static_cast<uint32_t>(c.fonttoset) >= fonts.Count()) return;
  const TFontRec& f = fonts[static_cast<uint32_t>(c.fonttoset)];
  AddFontToResources(globaldr, "/FontToUse" + std::to_string(c.fontnrtouse) + " " + std::to_string(f.fontobj) + " " +
                                   std::to_string(f.fontgen) + " R");
}

void TDocument::FieldDefaultTexts(TComment& c, const TComment& field, int32_t helvob, TSharedTexts& shared) {
  const bool list = IsListBox(field);
  if (c.setfontforcom && c.fonttoset >= 0 && static_cast<uint32_t>(c.fonttoset) < fonts.Count()) {
    const TFontRec& f = fonts[static_cast<uint32_t>(c.fonttoset)];
    const std::string name = "/FontToUse" + std::to_string(c.fontnrtouse);
    c.drstring = TSharedTexts::Keep(
        shared.fontdr, Wide("/DR<</Font<<" + name + " " + std::to_string(f.fontobj) + " " + std::to_string(f.fontgen) + " R>>>>"));
    c.dastring = Wide("/DA(" + name + (list ? " 12 Tf " : " 0 Tf ") + Rgb(c.textcolor) + " rg )");
  }
  if (c.dastring.empty()) c.dastring = Wide(std::string(list ? "/DA(/Helv 12 Tf " : "/DA(/Helv 0 Tf ") + Rgb(c.textcolor) + " rg )");
  if (c.drstring.empty())
    c.drstring = TSharedTexts::Keep(shared.helvdr, Wide("/DR<</Font<</Helv " + std::to_string(helvob) + " 0 R>>>>"));
}

std::string TDocument::FieldValueBlock(TComment& c, const TComment& field, const std::string& t, const float bbox[4],
                                      bool rebuilt, float& inuse) {
  const bool across = c.rotate == 90 || c.rotate == 270;
  const float L = across ? std::fabs(c.x2 - c.x1) * 72 : std::fabs(c.y2 - c.y1) * 72;
  const float W = across ? (c.y2 - c.y1) * 72 : (c.x2 - c.x1) * 72;
  const bool list = IsListBox(field);
  const bool multiline = (field.ffflags & kMultiline) != 0;
  const float s = list || multiline ? 12.0f : L - 4.5f;
  // A fixed size leaves the text as it is, and the record keeps the block it has.
  if (std::u16string fitted = FitFontSize(c.dastring, s, inuse); c.dastring.view() != fitted) c.dastring = fitted;
  const float M = inuse;
  std::u16string d = c.dastring.size() > 3 ? c.dastring.substr(3) : u"";
  if (const size_t open = d.find(u'('); open != std::u16string::npos) d.erase(0, open + 1);
  if (const size_t close = d.rfind(u')'); close != std::u16string::npos) d.erase(close);
  const std::string D = Utf16Bytes(d);
  const std::u16string value = GetCommentText(true);
  const std::string head = "/Tx BMC q " + t;
  auto offset = [&](float w) { return field.quadding == 1 ? (W - w) / 2 : field.quadding == 2 ? W - w - 2 : 2.0f; };

  if (field.formtype == u"/Ch" && (field.ffflags & kCombo)) {
    std::string block;
    for (uint32_t i = 0; field.opts && i < field.opts->Count(); ++i) {
      const TOptItem& o = (*field.opts)[i];
      if (!o.exportvalue.empty() && o.exportvalue == value)
        block = head + " BT " + D + " 2 " + Num(L - M - 2) + " Td (" + Escaped(o.displaytext) + ") Tj ET Q EMC";
    }
    return block;
  }
  if (list) {
    std::string block = head + " 0.199997 0.600006 1 rg 1 " + Num(L - 1.2f * M - 2) + " " + Num(bbox[2] - bbox[0] - 2) +
                        " " + Num(L - 4) + " re f 0 g BT " + D + " 2 " + Num(L - M - 2) + " Td ";
    uint32_t first = 0;
    for (uint32_t i = 0; field.opts && i < field.opts->Count(); ++i) {
      const TOptItem& o = (*field.opts)[i];
      if (!o.exportvalue.empty() && o.exportvalue == value) {
        first = i;
        break;
      }
    }
    for (uint32_t i = first; field.opts && i < field.opts->Count(); ++i) {
      block += i == first ? "1 g " : "0 g 0 -" + Num(1.2f * M) + " Td ";
      block += "(" + Escaped((*field.opts)[i].displaytext) + ") Tj ";
    }
    return block + "ET Q EMC";
  }
  const float size = std::fabs(M);
  if (multiline) {
    std::string block = head + " BT " + D + " 2 " + Num(L - M - 2) + " Td ";
    const auto lines = WrapLines(value, W, size, [&](char16_t ch) { return FieldCharWidth(c, ch); });
    float p = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::u16string_view line = std::u16string_view(value).substr(lines[i].first, lines[i].second - lines[i].first);
      const float x = offset(FieldTextWidth(c, line, size));
      block += Num(x - p) + (i == 0 ? std::string(" 0 Td ") : " -" + Num(1.2f * M) + " Td ");
      block += "(" + Escaped(line) + ") Tj ";
      p = x;
    }
    return block + "ET Q EMC";
  }
  // A single line shows its value as the format script has it, in new and rebuilt streams alike.
  (void)rebuilt;
  std::u16string shown = GetFirstLine(value);
  if (!field.fscript.empty()) shown = FormatFFString(shown, field.fscript);
  if (const int32_t cells = fieldappearance::CombCells(field); cells > 0) {
    // One character centred in each of the equal cells, the filled cells placed by the quadding,
    // as other readers lay comb fields out; characters past the last cell are not shown.
    const float cell = W / static_cast<float>(cells);
    const auto n = static_cast<int32_t>(std::min(shown.size(), static_cast<size_t>(cells)));
    const int32_t skip = field.quadding == 1 ? (cells - n) / 2 : field.quadding == 2 ? cells - n : 0;
    std::string block = head + " BT " + D + " ";
    float p = 0;
    for (int32_t i = 0; i < n; ++i) {
      const std::u16string_view ch = std::u16string_view(shown).substr(static_cast<size_t>(i), 1);
      const float x = (static_cast<float>(skip + i) + 0.5f) * cell - FieldTextWidth(c, ch, size) / 2;
      block += Num(x - p) + " " + (i == 0 ? Num(std::fabs(L / 4)) : std::string("0")) + " Td (" + Escaped(ch) + ") Tj ";
      p = x;
    }
    return block + "ET Q EMC";
  }
  const float x = offset(FieldTextWidth(c, shown, size));
  return head + " BT " + D + " " + Num(x) + " " + Num(std::fabs(L / 4)) + " Td (" + Escaped(shown) + ") Tj ET Q EMC";
}

void TDocument::NewFieldAppearance(TComment& c, const TComment& field, int32_t helvob, float& inuse,
                                   TSharedTexts& shared) {
  TAppearanceEntry* e = c.apps->Add();
  if (!e) return;
  aapp = e;
  // No object list until the stream is interpreted: a made stream is written, not painted.
  e->SetMatrix(IdentityMatrix());
  NewAppearanceBox(c, e->bbox);
  const bool hadda = !c.dastring.empty(), haddr = !c.drstring.empty();
  if (hadda && !haddr && !globaldr.empty()) c.drstring = TSharedTexts::Keep(shared.formdr, globaldr);
  FieldDefaultTexts(c, field, helvob, shared);
  // Fields of one /DR share the /Resources text made from it.
  if (shared.fromdr.view() != c.drstring.view()) {
    shared.fromdr = c.drstring;
    shared.resources = u"/Resources" + (c.drstring.size() > 3 ? c.drstring.substr(3) : u"");
  }
  e->resources = shared.resources;
  const std::string t = BorderAndBackground(c, e->bbox) + TurnText(c.rotate, e->bbox);
  const std::string block = FieldValueBlock(c, field, t, e->bbox, false, inuse);
  e->SetData(block);
  e->decoded = true;
  e->pending = false;
  e->built = true;
  e->mode = 3;
}

void TDocument::RebuildFieldAppearances(TComment& c, const TComment& field, int32_t helvob, float& inuse,
                                        TSharedTexts& shared) {
  if (c.setfontforcom && c.fonttoset >= 0 && static_cast<uint32_t>(c.fonttoset) < fonts.Count()) {
    c.dastring.clear();
    c.drstring.clear();
    FieldDefaultTexts(c, field, helvob, shared);
  }
  for (uint32_t k = 0; k < c.apps->Count(); ++k) {
    TAppearanceEntry& e = (*c.apps)[k];
    aapp = &e;
    // A stream that could not be decoded stays the source's stream: rebuilding it would write it
    // empty.
    if (e.pending && !e.decoded) continue;
    if (c.dastring.empty() && !globalda.empty()) c.dastring = globalda;
    if (c.drstring.empty() && !globaldr.empty()) c.drstring = TSharedTexts::Keep(shared.formdr, globaldr);
    if (c.dastring.empty())
      FieldDefaultTexts(c, field, helvob, shared);
    else if (!c.setfontforcom)
      c.dastring = RecolourDA(c.dastring, c.textcolor);
    if (c.drstring.empty()) FieldDefaultTexts(c, field, helvob, shared);
    std::u16string trimmed = e.resources.str();
    while (!trimmed.empty() && trimmed.back() <= u' ') trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() <= u' ') trimmed.erase(0, 1);
    if (trimmed.empty() || trimmed == u"/Resources") {
      std::u16string r = c.drstring;
      for (size_t at = r.find(u"/DR"); at != std::u16string::npos; at = r.find(u"/DR", at + 10)) r.replace(at, 3, u"/Resources");
      e.resources = r;
    } else {
      const std::string res = WideToByteString(e.resources);
      const size_t font = FindNameToken(res, "/Font", 0);
      if (font != std::string::npos) {
        if (c.setfontforcom && c.fonttoset >= 0 && static_cast<uint32_t>(c.fonttoset) < fonts.Count()) {
          const TFontRec& f = fonts[static_cast<uint32_t>(c.fonttoset)];
          const std::string ref = "/FontToUse" + std::to_string(c.fontnrtouse) + " " + std::to_string(f.fontobj) + " " +
                                  std::to_string(f.fontgen) + " R";
          size_t at = font + 5;
          while (at < res.size() && res[at] <= ' ') ++at;
          // Only into a direct font dictionary; a referenced one is kept as the file has it.
          if (res.find(ref) == std::string::npos && res.compare(at, 2, "<<") == 0) {
            std::u16string r = e.resources;
            e.resources = r.insert(at + 2, Wide(ref + " "));
          }
        }
      } else if (const size_t open = res.find("<<"); open != std::string::npos) {
        const std::u16string_view dr = c.drstring;
        const size_t a = dr.find(u"<<"), b = dr.rfind(u">>");
        if (a != std::u16string::npos && b != std::u16string::npos && b > a + 2) {
          std::u16string r = e.resources;
          e.resources = r.insert(open + 2, dr.substr(a + 2, b - a - 2));
        }
      }
    }
    const float w = std::fabs(c.x2 - c.x1) * 72, h = std::fabs(c.y2 - c.y1) * 72;
    e.SetMatrix(IdentityMatrix());
    e.bbox[0] = e.bbox[1] = 0;
    e.bbox[2] = w;
    e.bbox[3] = h;
    if (c.rotate == 270) {
      e.SetMatrix(TMatrixx{0, -1, 1, 0, 0, h});
      std::swap(e.bbox[2], e.bbox[3]);
    } else if (c.rotate == 90) {
      e.SetMatrix(TMatrixx{0, 1, -1, 0, w, 0});
      std::swap(e.bbox[2], e.bbox[3]);
    } else if (c.rotate == 180) {
      e.SetMatrix(TMatrixx{-1, 0, 0, -1, w, h});
    }
    // The frame stands on the page as in a new appearance (a bevel's light side above and left,
    // as other readers draw it): drawn in the unturned box, turned back from the stream's /Matrix.
    std::string t = BorderAndBackground(c, e.bbox);
    const bool turned = c.rotate == 90 || c.rotate == 180 || c.rotate == 270;
    if (const std::string back = turned ? TurnText(360 - c.rotate, e.bbox) : ""; !back.empty() && !t.empty()) {
      const float unturned[4] = {0, 0, w, h};
      t = " q" + back + BorderAndBackground(c, unturned) + " Q ";
    }
    const std::string block = FieldValueBlock(c, field, t, e.bbox, true, inuse);
    std::string stream(e.DataText());
    const size_t begin = stream.find("/Tx BMC");
    const size_t end = begin == std::string::npos ? std::string::npos : stream.find("EMC", begin + 7);
    if (end != std::string::npos)
      stream.replace(begin, end + 3 - begin, block);
    else
      stream += " " + block;
    e.SetData(stream);
    e.decoded = true;
    e.built = true;
  }
  // A stream the file names as /N, /R and /D alike (as a new look is saved) stays one stream:
  // three rebuilt copies would be two objects more with the save.
  for (bool merged = true; merged;) {
    merged = false;
    for (uint32_t k = 0; k < c.apps->Count() && !merged; ++k) {
      TAppearanceEntry& normal = (*c.apps)[k];
      if (normal.mode != 0 || !normal.built || normal.srcobj <= 0) continue;
      int32_t same[2] = {-1, -1};  // the rollover and the down entry
      for (uint32_t j = 0; j < c.apps->Count(); ++j) {
        const TAppearanceEntry& e = (*c.apps)[j];
        if ((e.mode == 1 || e.mode == 2) && e.built && e.srcobj == normal.srcobj &&
            e.statename.view() == normal.statename.view())
          same[e.mode - 1] = static_cast<int32_t>(j);
      }
      if (same[0] < 0 || same[1] < 0) continue;
      normal.mode = 3;
      c.apps->Delete(std::max(same[0], same[1]));
      c.apps->Delete(std::min(same[0], same[1]));
      merged = true;
    }
  }
}

void TDocument::RenderAppearances(int32_t helvob, int32_t zapob) {
  TPageRec* const savedpage = apage;
  TComment* const savedcom = acom;
  // The size in use before any /DA named one: a first field whose size cannot be read takes
  // its automatic size.
  float inuse = std::nanf("");
  TSharedTexts shared;
  for (uint32_t p = 0; p < pages.Count(); ++p) {
    apage = &pages[p];
    if (!apage->annots) continue;
    TDynaArray<TComment>& list = *apage->annots;
    for (uint32_t i = 0; i < list.Count(); ++i) {
      apage = &pages[p];
      TComment& c = list[i];
      acom = &c;
      if (!c.apps) CreateCommentLists(c, CommentBindings());
      if (c.setfontforcom) RecordFieldFont(c);
      const int32_t btn = GetBtnType(list);
      acom = &c;
      const bool hasapps = c.apps->Count() > 0;
      if ((hasapps && btn != 2) || c.kind != 7) {
        // An annotation that is no field keeps its streams: they draw what it is, not a value.
        // A form that asks readers to draw its fields (/NeedAppearances) gets its text and
        // choice fields drawn from their values: the streams they came with may be empty or old.
        // One with other states than the normal look (a down look) keeps what it has.
        bool normalonly = true;
        for (uint32_t k = 0; k < c.apps->Count(); ++k) normalonly = normalonly && ((*c.apps)[k].mode == 0 || (*c.apps)[k].mode == 3);
        if ((c.comchanged || (needappearances && normalonly)) && c.kind == 7 && btn == 0) {
          TComment& field = GetFieldTypeRecord();
          acom = &c;
          if (std::isnan(inuse)) inuse = FirstFieldSize(c, field);
          RebuildFieldAppearances(c, field, helvob, inuse, shared);
        }
      } else if (btn == 2) {
        PushButtonAppearance(c, helvob, shared);
      } else if (btn == 1 || btn == 3 || btn == 4) {
        CheckAppearance(c, btn, zapob, shared);
      } else {
        TComment& field = GetFieldTypeRecord();
        acom = &c;
        if (std::isnan(inuse)) inuse = FirstFieldSize(c, field);
        NewFieldAppearance(c, field, helvob, inuse, shared);
      }
      acom = &c;
      if (c.kind != 0 && HasBuiltAppearance(c)) DropReplacedAppearanceObject(c);
    }
  }
  apage = savedpage;
  acom = savedcom;
}

void TDocument::DropReplacedAppearanceObject(const TComment& c) {
  const std::string ap = WideToByteString(c.appear);
  if (ap.find("<<") != std::string::npos) return;  // the dictionary stands in the annotation
  int32_t obj = 0, gen = 0;
  ForEachTextReference(ap, [&](int32_t o, int32_t g) {
    obj = o;
    gen = g;
  });
  if (obj <= 0) return;
  for (uint32_t i = 0; i < dels.Count(); ++i)
    if (dels[i].obj == obj) return;
  if (TDelRef* d = dels.Add()) {
    d->obj = obj;
    d->gen = gen;
  }
}

float TDocument::FirstFieldSize(const TComment& c, const TComment& field) {
  const bool across = c.rotate == 90 || c.rotate == 270;
  const float L = across ? std::fabs(c.x2 - c.x1) * 72 : std::fabs(c.y2 - c.y1) * 72;
  const float s = IsListBox(field) || (field.ffflags & kMultiline) ? 12.0f : L - 4.5f;
  return std::isfinite(s) ? std::max(s, 4.0f) : 12.0f;
}

}  // namespace vellumor
