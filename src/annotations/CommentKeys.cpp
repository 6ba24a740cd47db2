// Value readers of annotation and field dictionaries. Every index is checked against the entry's
// tokens; a value that does not convert leaves the field as it was.
#include "annotations/CommentKeys.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Limits.h"
#include "core/PdfFile.h"
#include "core/PdfStrings.h"
#include "document/DictValues.h"
#include "document/TokenText.h"
#include "fonts/FontNumbers.h"
#include "fonts/GlyphTables.h"
#include "fonts/LiteralStrings.h"

namespace vellumor {

namespace {

// Turns the entries of annotation and field dictionaries, given as token lists with the key first,
// into the fields of a TComment. CommentValueReader finds a key's reader in the kReaders table and
// ReadCommentValue runs it. Coordinates come in points with y upward and are stored in inches with
// y downward from top. Readers that follow a reference put the file position back afterwards,
// because they share one TPdfFile with the caller. Once the rectangle and the points are read,
// MakeCommentPointsRelative must run exactly once. The remaining functions decode strings,
// appearance colours, matrices, line breaks and button types.
constexpr std::array<std::string_view, 25> kKinds{
    "/Text",   "/FreeText",   "/Stamp",          "/StrikeOut", "/Highlight",   "/Underline", "/Widget",
    "/Link",   "/Line",       "/Square",         "/Circle",    "/Polygon",     "/PolyLine",  "/Squiggly",
    "/Caret",  "/Ink",        "/Popup",          "/FileAttachment", "/Sound",  "/Movie",     "/Screen",
    "/PrinterMark", "/TrapNet", "/Watermark",    "/3D"};

// The position is the icon number, so the order must not change: 0 to 6 are the kinds
// DrawAnnotationIcon has figures for, and later names draw nothing there.
constexpr std::array<std::string_view, 21> kIcons{
    "/Comment",  "/Insert",       "/Note",         "/Paragraph",  "/NewParagraph",     "/Key",
    "/Help",     "/Approved",     "/AsIs",         "/Confidential", "/Departmental",   "/Draft",
    "/Experimental", "/Expired",  "/Final",        "/ForComment", "/ForPublicRelease", "/NotApproved",
    "/NotForPublicRelease", "/Sold", "/TopSecret"};

// v is written only on success, which callers use to keep a default, such as the line width 1 in
// ReadBorderStyle. Infinite and NaN values are refused, and the clamp bounds what later arithmetic
// has to handle.
bool Number(const std::string& t, float& v) {
  double d = 0;
  if (!ParseFontNumber(t, d) || !std::isfinite(d)) return false;
  v = static_cast<float>(std::clamp(d, -1e9, 1e9));
  return true;
}

bool Integer(const std::string& t, int32_t& v) { return TPdfFile::ParseInteger(t, v); }

// Whether the token is the one delimiter ch (a comparison with a one-byte text measures it first).
bool IsDelimiter(const std::string& t, char ch) { return t.size() == 1 && t[0] == ch; }

// Scales 0..1 to 0..255 after clamping, so 1.2 gives 255. The mode shows at halves: 0.5 is 127.5,
// which truncates to 127 and rounds to 128.
uint8_t Component(float v, bool truncate) {
  const double c = std::clamp(static_cast<double>(v) * 255.0, 0.0, 255.0);
  return static_cast<uint8_t>(truncate ? std::trunc(c) : std::nearbyint(c));
}

// Packs red into the low byte: 1, 0.5, 0 with rounding gives 0x0080FF.
uint32_t ColorOf(float r, float g, float b, bool truncate) {
  return Component(r, truncate) | (Component(g, truncate) << 8) | (static_cast<uint32_t>(Component(b, truncate)) << 16);
}

// /C and /IC: three components set the colour, anything else nothing.
void ReadColor(const std::vector<std::string>& t, uint32_t& color, bool& present) {
  if (t.size() < 5 || !IsDelimiter(t[1], '[')) return;
  // Parsed into locals first, so a component that fails halfway leaves the old colour and its flag
  // untouched.
  float r, g, b;
  if (!Number(t[2], r) || !Number(t[3], g) || !Number(t[4], b)) return;
  color = ColorOf(r, g, b, false);
  present = true;
}

std::u16string StringValue(const std::string& token) { return FieldTextString(token); }

// Whether a string token's bytes start with the UTF-16 byte-order mark FE FF.
bool HasByteOrderMark(const std::string& token) {
  if (token.size() >= 2 && token[0] == '<') {
    std::string digits;
    // Collects the first four hex digits and skips anything between them, so "<FE FF 00 41>" is
    // recognised as well as "<feff0041>".
    for (size_t i = 1; i < token.size() && token[i] != '>' && digits.size() < 4; ++i)
      if (std::isxdigit(static_cast<unsigned char>(token[i]))) digits += static_cast<char>(std::tolower(token[i]));
    return digits == "feff";
  }
  // The mark is at most two octal escapes long: only the start of the body needs resolving.
  const std::u16string start = konvertSlash(BytesToUnits(std::string_view(token).substr(1, 12)), true);
  // The resolved body still has one unit per byte here, so the mark is two units and not the
  // single U+FEFF. The token must not be empty, as substr(1) would throw; FieldTextString passes
  // only tokens that begin with a bracket or parenthesis.
  return start.size() >= 2 && start[0] == 0xFE && start[1] == 0xFF;
}

// PDFDocEncoding (ISO 32000-1, D.2) to Unicode for the 256 byte values.
const std::array<char16_t, 256>& PdfDocToUnicode() {
  // Built on the first call and kept, so later strings cost only a lookup per character.
  static const std::array<char16_t, 256> table = [] {
    std::array<char16_t, 256> t{};
    for (int32_t b = 0; b < 256; ++b) t[b] = static_cast<char16_t>(RecodeCharCode(b, kPdfDocColumn, kUnicodeColumn));
    return t;
  }();
  return table;
}

// The tokens of a dictionary value: the entry's own from index 2 on, or the referenced object's.
std::vector<std::string> DictTokens(TPdfFile& f, const std::vector<std::string>& t) {
  // The result is one flat list of keys and values without the opening "<<". A reference that
  // cannot be followed gives an empty list, and the callers then keep their defaults.
  std::vector<std::string> out;
  if (IsReference(t)) {
    int32_t obj = 0, gen = 0;
    if (!ReferenceNumbers(t, obj, gen)) return out;
    // Looking up the object moves the shared read position; it is restored below whether or not
    // the object was found.
    const int32_t saved = f.fpos;
    if (f.findobjstart(obj, gen)) {
      ForEachDictEntry(f, f.fpos, [&](const TDirEntry& entry) {
        const std::vector<std::string>& e = entry.tokens;
        out.insert(out.end(), e.begin(), e.end());
      });
    }
    f.fpos = saved;
    return out;
  }
  if (t.size() > 2) out.assign(t.begin() + 2, t.end());
  return out;
}

void ReadBorderStyle(TPdfFile& f, TComment& c, const std::vector<std::string>& t) {
  // Set even when the dictionary turns out empty. Together with the width reset to 1 this makes
  // /BS win over /Border in either order: a width read earlier is overwritten, and ReadBorder
  // leaves a later one alone.
  c.bspresent = true;
  c.lw = 1;
  const std::vector<std::string> d = DictTokens(f, t);
  for (size_t i = 0; i + 1 < d.size(); ++i) {
    // A value is never read as the next key: "/S /S" is the solid style.
    if (d[i] == "/W") {
      Number(d[++i], c.lw);
    } else if (d[i] == "/S") {
      c.style = WidenBytes(d[++i]);
    } else if (d[i] == "/D" && d[i + 1] == "[") {
      // A new dash array replaces the old one. c.d has room for ten lengths, so further numbers
      // are dropped; "[3 2]" gives dcount 2 with 3 and 2.
      c.dcount = 0;
      for (size_t j = i + 2; j < d.size() && d[j] != "]"; ++j) {
        float v;
        if (c.dcount < 10 && Number(d[j], v)) c.d[c.dcount++] = v;
      }
    }
  }
}

void ReadBorderEffect(TPdfFile& f, TComment& c, const std::vector<std::string>& t) {
  const std::vector<std::string> d = DictTokens(f, t);
  // The list is scanned token by token, and stopping one short guarantees that d[i + 1] exists.
  for (size_t i = 0; i + 1 < d.size(); ++i) {
    if (d[i] == "/S")
      c.bes = WidenBytes(d[i + 1]);
    else if (d[i] == "/I")
      Number(d[i + 1], c.bei);
  }
}

// /MK /BC and /BG: three components truncated, or one grey.
void ReadMKColor(const std::vector<std::string>& t, size_t i, uint32_t& color, bool& set) {
  const size_t count = t.size();
  // The closing bracket must stand exactly after three components or after one, so an empty array
  // or one of four components leaves the colour unset. A grey of 0.5 becomes 0x7F7F7F.
  if (i + 5 < count && t[i + 1] == "[" && t[i + 5] == "]") {
    float r, g, b;
    if (!Number(t[i + 2], r) || !Number(t[i + 3], g) || !Number(t[i + 4], b)) return;
    color = ColorOf(r, g, b, true);
    set = true;
  } else if (i + 3 < count && t[i + 1] == "[" && t[i + 3] == "]") {
    float g;
    if (!Number(t[i + 2], g)) return;
    color = ColorOf(g, g, g, true);
    set = true;
  }
}

void ReadWidgetMK(TComment& c, const std::vector<std::string>& t) {
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    if (t[i] == "/R") {
      int32_t r = 0;
      // Unlike most values here, an unreadable rotation is reset to 0 instead of keeping the
      // earlier one.
      c.rotate = Integer(t[i + 1], r) ? r : 0;
    } else if (t[i] == "/CA") {
      // Only the outer parentheses go; escapes stay as written, since the record keeps a caption
      // as the body of a literal string. "(A\)B)" is stored as "A\)B", and CaptionShown is the way
      // to the readable form.
      std::string s = t[i + 1];
      if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
      c.ca = WidenBytes(s);
    } else if (t[i] == "/BC") {
      ReadMKColor(t, i, c.bccolor, c.bccolorsetted);
    } else if (t[i] == "/BG") {
      ReadMKColor(t, i, c.bgcolor, c.bgcolorsetted);
    }
  }
}

void ReadChoiceOptions(TPdfFile& f, TComment& c, const std::vector<std::string>& t) {
  if (!c.opts) return;
  // Both forms of the entry are brought into this list, starting with the opening bracket, so that
  // one loop can parse them.
  std::vector<std::string> a;
  if (IsReference(t)) {
    int32_t obj = 0, gen = 0;
    if (!ReferenceNumbers(t, obj, gen)) return;
    const int32_t saved = f.fpos;
    if (f.findobjstart(obj, gen) && f.ReadToken() == "[") {
      a.push_back("[");
      int32_t depth = 1;
      // Reading starts inside the outer array at depth 1; a pair raises it to 2 and the outer
      // closing bracket brings it to 0. The token limit and the file length stop the loop on an
      // array that never closes.
      for (int32_t n = 0; n < limits::kMaxChoiceOptionTokens && f.fpos < f.flen && depth > 0; ++n) {
        std::string token = f.ReadToken();
        if (token.empty() || token == "endobj") break;  // an array never closed ends with its object
        depth += token == "[" ? 1 : token == "]" ? -1 : 0;
        a.push_back(std::move(token));
      }
    }
    f.fpos = saved;
  } else {
    a.assign(t.begin() + 1, t.end());
  }
  if (a.empty() || a[0] != "[") return;
  // Each turn takes one option. A pair "[(1) (One)]" gives export value "1" and display text
  // "One", while a single string serves as both. Options are appended to those already in the
  // list, and a pair cut off by the end of the tokens ends the reading.
  for (size_t i = 1; i < a.size() && a[i] != "]";) {
    TOptItem e;
    if (a[i] == "[") {
      if (i + 2 >= a.size()) break;
      e.exportvalue = StringValue(a[i + 1]);
      e.displaytext = StringValue(a[i + 2]);
      i += 3;
      while (i < a.size() && a[i] != "]") ++i;  // the pair's closing bracket
      ++i;
    } else {
      e.exportvalue = e.displaytext = StringValue(a[i]);
      ++i;
    }
    if (TOptItem* o = c.opts->Add()) *o = std::move(e);
  }
}

// A text entry (/T, /Contents): its string, or the string a reference names. False when there is
// none or the referenced object is missing.
bool ReadTextValue(TPdfFile& f, const std::vector<std::string>& t, std::u16string& out) {
  std::string token;
  if (IsReference(t)) {
    if (!ReferencedToken(f, t, token)) return false;
  } else if (t.size() > 1) {
    token = t[1];
  } else {
    return false;
  }
  // Reached only with a token in hand, so on failure out keeps its content and the caller's
  // "setted" flag stays as it was.
  out = FieldTextString(token);
  return true;
}

// /V, given directly or by reference. An array (several values of a list box) or a dictionary (a
// signature) cannot be held as one text: the entry stays as its text in `ventry` for the writer,
// `text` takes the first value.
void ReadFieldValue(TPdfFile& f, TComment& c, const std::vector<std::string>& t) {
  // Holds the value without its key. From a referenced object only the first token is read, plus
  // the next one for an array, which is as much as `text` can use.
  std::vector<std::string> v;
  if (IsReference(t)) {
    int32_t obj = 0, gen = 0;
    if (!ReferenceNumbers(t, obj, gen)) return;
    const int32_t saved = f.fpos;
    if (f.findobjstart(obj, gen)) {
      v.push_back(f.ReadToken());
      if (v[0] == "[") v.push_back(f.ReadToken());
    }
    f.fpos = saved;
  } else {
    v.assign(t.begin() + std::min<size_t>(1, t.size()), t.end());
  }
  // A missing or empty value leaves ventry, text and textsetted alone, so /Contents may still
  // supply the text.
  if (v.empty() || v[0].empty()) return;
  // The entry as read: a save writes it back unchanged (the same string bytes and line ends)
  // while `text` still holds what was read from it.
  c.ventry = TokensAsLines(t, u"\r\n");
  if (v[0] == "[" || v[0].starts_with("<<")) {
    // "[(a) (b)]" gives the text "a". An empty array, a nested one and a signature dictionary give
    // an empty text, but still count as set.
    const bool first = v[0] == "[" && v.size() > 1 && v[1] != "]" && v[1] != "[" && !v[1].starts_with("<<");
    c.text = first ? FieldTextString(v[1]) : std::u16string();
  } else {
    c.text = FieldTextString(v[0]);
  }
  c.textsetted = true;
}

// /Kids: an array of references, in place or in an object of its own.
void ReadKids(TPdfFile& f, TComment& c, const std::vector<std::string>& t) {
  if (!c.ckids) return;
  auto add = [&](const std::string& number, const std::string& generation) {
    TKidRef* k = c.ckids->Add();
    if (!k) return;
    // A reference whose numbers do not convert stays in the list as 0 0, so one bad kid does not
    // end the reading of the others.
    if (!Integer(number, k->obj) || !Integer(generation, k->gen)) k->obj = k->gen = 0;
  };
  if (t.size() >= 2 && t[1] == "[") {
    // References come in threes after the bracket. For "/Kids [5 0 R 7 0 R]" j 1 finds R at index
    // 4 and adds 5 0, j 2 finds it at 7 and adds 7 0, and j 3 would look at 10, past the nine
    // tokens.
    for (size_t j = 1; 3 * j + 1 < t.size(); ++j)
      if (t[3 * j + 1] == "R") add(t[3 * j - 1], t[3 * j]);
    return;
  }
  int32_t obj = 0, gen = 0;
  if (!ReferenceNumbers(t, obj, gen)) return;
  const int32_t saved = f.fpos;
  if (f.findobjstart(obj, gen) && f.ReadToken() == "[") ReadReferenceArray(f, add);
  f.fpos = saved;
}

// /InkList (nested arrays, one per stroke) and /Vertices (one flat array).
void ReadInkList(TComment& c, const std::vector<std::string>& t, float top) {
  if (!c.ink) return;
  // The points are replaced, not added to, and inkstarts must be cleared with them because it
  // holds indexes into this list.
  c.ink->Clear();
  c.inkstarts.clear();
  bool newstroke = true;
  for (size_t i = 1; i < t.size();) {
    // A bracket of either kind only marks that the next point begins a stroke, so doubled brackets
    // add no empty strokes. Two strokes of two points each give inkstarts 0 and 2; a flat
    // /Vertices array gives just 0.
    if (t[i] == "[" || t[i] == "]") {
      newstroke = true;
      ++i;
      continue;
    }
    if (i + 1 >= t.size()) break;
    float x = 0, y = 0;
    Number(t[i], x);
    // A y that does not convert stays 0 and the point is still added, so the number of points is
    // kept. With top 792, a y of 720 becomes 1 inch.
    if (Number(t[i + 1], y)) y = (top - y) / 72;
    if (newstroke) c.inkstarts.push_back(c.ink->Count());
    newstroke = false;
    if (TInkPoint* p = c.ink->Add()) {
      p->x = x / 72;
      p->y = y;
    }
    i += 2;
  }
}

void ReadQuadPoints(TComment& c, const std::vector<std::string>& t, float top) {
  if (!c.quads || t.size() < 2 || !IsDelimiter(t[1], '[')) return;
  // Only full groups of eight numbers count. A group with something else in it ends the reading,
  // and the quadrilaterals before it stay.
  for (size_t q = 2; q + 8 <= t.size() && !IsDelimiter(t[q], ']'); q += 8) {
    float v[8];
    for (size_t k = 0; k < 8; ++k)
      if (!Number(t[q + k], v[k])) return;
    TTextMark* m = c.quads->Add();
    if (!m) return;
    m->x1 = v[0] / 72, m->y1 = (top - v[1]) / 72;
    m->x2 = v[2] / 72, m->y2 = (top - v[3]) / 72;
    m->x3 = v[4] / 72, m->y3 = (top - v[5]) / 72;
    m->x4 = v[6] / 72, m->y4 = (top - v[7]) / 72;
  }
}

// Read through a view: every annotation of a long file has a /M, and copies of its parts cost
// more than the reading.
void ReadDate(TComment& c, std::string_view s) {
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  if (s.size() < 3 || !s.starts_with("D:")) return;
  // The length was checked together with the prefix above, so removing "D:" cannot run past the
  // end.
  s.remove_prefix(2);
  if (s.size() <= 3) return;
  int parts[6] = {};
  // Year, month, day, hour, minute and second, fourteen digits in a row. A shorter string leaves
  // c.date as it was, and anything after the digits, such as a time zone, is ignored.
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  size_t at = 0;
  for (int k = 0; k < 6; ++k) {
    if (at + static_cast<size_t>(widths[k]) > s.size()) return;
    int32_t v = 0;
    if (!TPdfFile::ParseInteger(s.substr(at, static_cast<size_t>(widths[k])), v)) return;
    parts[k] = v;
    at += static_cast<size_t>(widths[k]);
  }
  // The date is stored whole and marked valid only after both range checks, so no half-read date
  // reaches the record.
  if (IsValidDate(parts[0], parts[1], parts[2]) && IsValidTime(parts[3], parts[4], parts[5]))
    c.date = {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], true};
}

}  // namespace

int32_t CommentKindOf(std::string_view subtype) {
  // The kind is the position in kKinds plus one, leaving 0 for an unknown subtype: "/Text" is 1,
  // "/Widget" 7 and "/Popup" 17. The order of that table is therefore fixed.
  for (size_t i = 0; i < kKinds.size(); ++i)
    if (kKinds[i] == subtype) return static_cast<int32_t>(i) + 1;
  return 0;
}

// Here the index is returned as it is, since 0 already means "/Comment"; an unknown name has to be
// -1.
int32_t CommentIconOf(std::string_view name) {
  for (size_t i = 0; i < kIcons.size(); ++i)
    if (kIcons[i] == name) return static_cast<int32_t>(i);
  return -1;
}

std::u16string FieldTextString(const std::string& token) {
  // A token starting with "<<" opens a dictionary and is not a hex string. It is widened unchanged
  // by the next test, as are names and numbers.
  const bool hex = token.size() >= 2 && token[0] == '<' && token[1] != '<';
  if (token == "<>") return {};  // the empty hex string, not the two characters
  if (!hex && (token.empty() || token[0] != '(')) return WidenBytes(token);
  std::u16string text = InterPretString(BytesToUnits(token));
  if (HasByteOrderMark(token)) return text;
  // Without the mark a text string is PDFDocEncoding (ISO 32000-1, 7.9.2.2), as outline titles.
  const std::array<char16_t, 256>& pdfdoc = PdfDocToUnicode();
  // Units from 256 on lie outside the table and are left alone; the check keeps the index in
  // range.
  for (char16_t& u : text)
    if (u < 256) u = pdfdoc[u];
  return text;
}

// Operands stand before their operator, so each word is tested against the words before it, and
// the last colour operator wins. "0 0 1 rg" gives 0xFF0000, which is blue with red in the low
// byte. Without a usable operator the colour is black. A string with the k operator needs a valid
// cmyk converter.
uint32_t ParseDAColor(std::string_view da, TCMYKTORGB cmyk) {
  // A window of the last four words before each operator.
  std::vector<std::string> words;
  uint32_t color = 0;
  size_t i = 0;
  // The string's parentheses separate words like blanks.
  auto blank = [](char ch) { return ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t' || ch == '(' || ch == ')'; };
  while (i < da.size()) {
    while (i < da.size() && blank(da[i])) ++i;
    const size_t start = i;
    while (i < da.size() && !blank(da[i])) ++i;
    if (start == i) break;
    const std::string w(da.substr(start, i - start));
    const size_t n = words.size();
    float v[4];
    // Fetches the newest count words as numbers into v. With too few words, or one that is no
    // number, it fails and the colour found so far stays.
    auto take = [&](size_t count) {
      if (n < count) return false;
      for (size_t k = 0; k < count; ++k)
        if (!Number(words[n - count + k], v[k])) return false;
      return true;
    };
    if (w == "g" && take(1)) {
      color = ColorOf(v[0], v[0], v[0], false);
    } else if (w == "rg" && take(3)) {
      color = ColorOf(v[0], v[1], v[2], false);
    } else if (w == "k" && take(4)) {
      uint8_t r = 0, g = 0, b = 0;
      cmyk(Component(v[0], false), Component(v[1], false), Component(v[2], false), Component(v[3], false), r, g, b);
      color = r | (g << 8) | (static_cast<uint32_t>(b) << 16);
    }
    words.push_back(w);
    // Four words are enough because k, the operator with the most operands here, takes four.
    if (words.size() > 4) words.erase(words.begin());
  }
  return color;
}

namespace {

// One reader per key; each is what ReadCommentValue does for its key, t[0] being that key.
using TReader = TCommentValueReader;

// The readers share one signature so that they fit the same table; parameters a reader has no use
// for stay unnamed.
void ReadV(TPdfFile& f, TComment& c, const std::vector<std::string>& t, float) { ReadFieldValue(f, c, t); }

void ReadT(TPdfFile& f, TComment& c, const std::vector<std::string>& t, float) {
  std::u16string v;
  if (ReadTextValue(f, t, v)) {
    c.caption = std::move(v);
    c.captionsetted = true;
  }
}

// /V wins over /Contents in either order: ReadFieldValue overwrites a text set here, and once
// ventry is filled this reader returns early.
void ReadContents(TPdfFile& f, TComment& c, const std::vector<std::string>& t, float) {
  std::u16string v;
  // A widget's value (/V, read before) is its text; its /Contents stays in the kept entries.
  if (!c.ventry.empty()) return;
  if (ReadTextValue(f, t, v)) {
    c.text = std::move(v);
    c.textsetted = true;
  }
}

void ReadKidsEntry(TPdfFile& f, TComment& c, const std::vector<std::string>& t, float) { ReadKids(f, c, t); }

// The key stays as the first word and a blank follows the last one.
std::u16string WordsText(const std::vector<std::string>& t) {
  std::u16string text;
  for (const std::string& w : t) text += WidenBytes(w) + u" ";
  return text;
}

void ReadDA(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) { c.dastring = WordsText(t); }
void ReadDR(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) { c.drstring = WordsText(t); }
void ReadDest(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) { c.dest = TokensAsLines(t, u"\r\n"); }

// The member to fill is a template argument, so each kept text gets a reader of its own with the
// common signature. The whole entry is stored, key included.
template <TEntryText TComment::*field>
void ReadKept(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  c.*field = TokensAsLines(t, u"\r\n");
}

// /Border [hradius vradius width]: the width counts unless /BS gives one.
void ReadBorder(TPdfFile& f, TComment& c, const std::vector<std::string>& t, float top) {
  ReadKept<&TComment::border>(f, c, t, top);
  float w = 0;
  // The width is the third number, index 4 after the key and the bracket. A negative width counts
  // as 0.
  if (!c.bspresent && t.size() >= 6 && IsDelimiter(t[1], '[') && Number(t[4], w)) c.lw = std::max(w, 0.0f);
}

void ReadMK(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) { ReadWidgetMK(c, t); }

void ReadFT(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  // The slash stays in the name, and ButtonTypeOf relies on that when it compares with "/Btn".
  if (t.size() > 1) c.formtype = WidenBytes(t[1]);
}

void ReadOpt(TPdfFile& f, TComment& c, const std::vector<std::string>& t, float) { ReadChoiceOptions(f, c, t); }

template <int32_t TCommentValues::*field>
void ReadInteger(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  if (t.size() > 1) Integer(t[1], c.*field);
}

void ReadFf(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  // Flags that cannot be read become 0, whichever flags were set before.
  if (t.size() > 1 && !Integer(t[1], c.ffflags)) c.ffflags = 0;
}

void ReadName(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  const int32_t icon = t.size() > 1 ? CommentIconOf(t[1]) : -1;
  // An unknown icon name keeps the icon the record already has; -1 is never stored.
  if (icon >= 0) c.name = icon;
}

void ReadSubtype(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  if (t.size() > 1) {
    c.subtype = WidenBytes(t[1]);
    c.kind = CommentKindOf(t[1]);
    if (t[1] == "/Widget") c.color = 0;
  }
}

void ReadCA(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  if (t.size() > 1 && Number(t[1], c.caalpha)) c.caalphapresent = true;
}

void ReadOpen(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  // The length test comes first because std::equal reads as many characters from "true" as the
  // token has. Case does not matter, and any other value means closed.
  c.openit = t.size() > 1 && t[1].size() == 4 && std::equal(t[1].begin(), t[1].end(), "true", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
             });
}

void ReadLine(TPdfFile&, TComment& c, const std::vector<std::string>& t, float top) {
  float v[4];
  // The numbers go through v first, so the line is stored with both its ends or not at all.
  if (t.size() >= 7 && IsDelimiter(t[1], '[') && Number(t[2], v[0]) && Number(t[3], v[1]) && Number(t[4], v[2]) &&
      Number(t[5], v[3])) {
    c.lline[0] = v[0] / 72;
    c.lline[1] = (top - v[1]) / 72;
    c.lline[2] = v[2] / 72;
    c.lline[3] = (top - v[3]) / 72;
  }
}

void ReadInk(TPdfFile&, TComment& c, const std::vector<std::string>& t, float top) { ReadInkList(c, t, top); }

template <float TCommentValues::*field>
void ReadLeaderLength(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  std::string s = t.size() > 1 ? t[1] : std::string();
  // A decimal comma is accepted: "12,5" reads as 12.5. A length that still does not convert
  // becomes 0.
  std::replace(s.begin(), s.end(), ',', '.');
  if (!Number(s, c.*field)) c.*field = 0;
}

void ReadBS(TPdfFile& f, TComment& c, const std::vector<std::string>& t, float) { ReadBorderStyle(f, c, t); }
void ReadBE(TPdfFile& f, TComment& c, const std::vector<std::string>& t, float) { ReadBorderEffect(f, c, t); }

void ReadPopup(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  int32_t obj, gen;
  // The first valid pop-up reference is kept; later ones do not replace it.
  if (!c.popupsetted && ReferenceNumbers(t, obj, gen)) {
    c.popupobj = obj;
    c.popupgen = gen;
    c.popupsetted = true;
  }
}

void ReadRect(TPdfFile&, TComment& c, const std::vector<std::string>& t, float top) {
  float v[4];
  if (t.size() >= 6 && IsDelimiter(t[1], '[') && Number(t[2], v[0]) && Number(t[3], v[1]) && Number(t[4], v[2]) &&
      Number(t[5], v[3])) {
    c.x1 = v[0] / 72;
    c.x2 = v[2] / 72;
    // The flip exchanges the edges, so the file's upper y gives y1. With top 792, [72 648 216 720]
    // becomes x 1 to 3 and y 1 to 2. The swaps below order a rectangle given by other corners, so
    // x1 <= x2 and y1 <= y2 hold.
    c.y1 = (top - v[3]) / 72;
    c.y2 = (top - v[1]) / 72;
    if (c.y1 > c.y2) std::swap(c.y1, c.y2);
    if (c.x1 > c.x2) std::swap(c.x1, c.x2);
  }
}

void ReadC(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) { ReadColor(t, c.color, c.colorpresent); }
void ReadIC(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  ReadColor(t, c.icolor, c.icolorpresent);
}

void ReadM(TPdfFile&, TComment& c, const std::vector<std::string>& t, float) {
  if (t.size() > 1) ReadDate(c, t[1]);
}

void ReadQuads(TPdfFile&, TComment& c, const std::vector<std::string>& t, float top) { ReadQuadPoints(c, t, top); }

// A new key needs a line here to be read at all. Names are compared whole with their slash, so
// "/C" does not catch "/CA" or "/Contents".
constexpr std::pair<std::string_view, TReader> kReaders[] = {
    {"/V", ReadV},
    {"/T", ReadT},
    {"/Contents", ReadContents},
    {"/Kids", ReadKidsEntry},
    {"/DA", ReadDA},
    {"/DR", ReadDR},
    {"/Dest", ReadDest},
    {"/PA", ReadKept<&TComment::paction>},
    {"/AS", ReadKept<&TComment::appearstate>},
    {"/IT", ReadKept<&TComment::it>},
    {"/Border", ReadBorder},
    {"/LE", ReadKept<&TComment::le>},
    {"/MK", ReadMK},
    {"/FT", ReadFT},
    {"/Opt", ReadOpt},
    {"/OH", ReadInteger<&TCommentValues::oh>},
    {"/F", ReadInteger<&TCommentValues::flags>},
    {"/Q", ReadInteger<&TCommentValues::quadding>},
    {"/Ff", ReadFf},
    {"/Name", ReadName},
    {"/Subtype", ReadSubtype},
    {"/CA", ReadCA},
    {"/Open", ReadOpen},
    {"/L", ReadLine},
    {"/InkList", ReadInk},
    {"/Vertices", ReadInk},
    {"/LL", ReadLeaderLength<&TCommentValues::ll>},
    {"/LLO", ReadLeaderLength<&TCommentValues::llo>},
    {"/LLE", ReadLeaderLength<&TCommentValues::lle>},
    {"/BS", ReadBS},
    {"/BE", ReadBE},
    {"/Popup", ReadPopup},
    {"/Rect", ReadRect},
    {"/C", ReadC},
    {"/IC", ReadIC},
    {"/M", ReadM},
    {"/QuadPoints", ReadQuads},
};

}  // namespace

TCommentValueReader CommentValueReader(std::string_view key) {
  for (const auto& [name, reader] : kReaders)
    if (name == key) return reader;
  return nullptr;
}

// True means that the key has a reader, not that its value could be converted. False leaves the
// record untouched and tells the caller the key is unknown here.
bool ReadCommentValue(TPdfFile& f, TComment& c, const std::vector<std::string>& t, float top) {
  if (t.empty()) return false;
  const TCommentValueReader reader = CommentValueReader(t[0]);
  if (!reader) return false;
  reader(f, c, t, top);
  return true;
}

// Moves line ends and ink points from page coordinates to the rectangle's upper left corner. With
// x1 1, a point at 3 becomes 2. A second call would subtract the corner again, and /Rect must have
// been read before.
void MakeCommentPointsRelative(TComment& c) {
  c.lline[0] -= c.x1;
  c.lline[2] -= c.x1;
  c.lline[1] -= c.y1;
  c.lline[3] -= c.y1;
  if (!c.ink) return;
  for (uint32_t i = 0; i < c.ink->Count(); ++i) {
    (*c.ink)[i].x -= c.x1;
    (*c.ink)[i].y -= c.y1;
  }
}

// Maps the transformed bbox onto a width by height area at the origin. With the identity, bbox 10
// 10 110 60 and an area of 200 by 100, both scales are 2 and e is (0 - 10) * 2 = -20, so x 10
// lands on 0 and 110 on 200.
bool AppearanceInitMatrix(const TMatrixx& m, const float bbox[4], float width, float height, TMatrixx& out) {
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  const double xs[2] = {bbox[0], bbox[2]}, ys[2] = {bbox[1], bbox[3]};
  bool first = true;
  // All four corners are transformed, because after a rotation or skew any of them can be the
  // outermost.
  for (double x : xs)
    for (double y : ys) {
      const double tx = m.a * x + m.c * y + m.e, ty = m.b * x + m.d * y + m.f;
      if (first) {
        minx = maxx = tx;
        miny = maxy = ty;
        first = false;
      }
      minx = std::min(minx, tx), maxx = std::max(maxx, tx);
      miny = std::min(miny, ty), maxy = std::max(maxy, ty);
    }
  const double w = maxx - minx, h = maxy - miny;
  // A box without width or height would divide by zero. The finite checks also catch NaN, which
  // passes the test against 0. On false, out is not written.
  if (!(w != 0 && h != 0) || !std::isfinite(w) || !std::isfinite(h)) return false;
  const double sx = width / w, sy = height / h;
  // The scaling comes after m, so a, c and e, which make up x, take sx, and b, d and f take sy.
  out.a = static_cast<float>(m.a * sx);
  out.b = static_cast<float>(m.b * sy);
  out.c = static_cast<float>(m.c * sx);
  out.d = static_cast<float>(m.d * sy);
  out.e = static_cast<float>((m.e - minx) * sx);
  out.f = static_cast<float>((m.f - miny) * sy);
  return true;
}

std::u16string NormalizeLineBreaks(std::u16string_view text) {
  // The text ends at the first NUL; when there is none, find returns npos and substr keeps
  // everything.
  text = text.substr(0, text.find(u'\0'));
  std::u16string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (ch != u'\r' && ch != u'\n') {
      out += ch;
      continue;
    }
    // Skips the second half of a CR LF pair, so it counts as one break. "a\rb\n" becomes "a\r\nb".
    if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    if (i + 1 < text.size()) out += u"\r\n";  // a final break adds no empty line
  }
  return out;
}

int32_t ButtonTypeOf(std::u16string_view formtype, int32_t ffflags) {
  if (formtype != u"/Btn") return 0;
  // This bit is tested before 0x10000 and wins when both are set. For a "/Btn" field, flags 0xC000
  // give 3, 0x8000 gives 4, 0x10000 gives 2 and 0 gives 1; other field types give 0.
  if (ffflags & 0x8000) return (ffflags & 0x4000) ? 3 : 4;
  if (ffflags & 0x10000) return 2;
  return 1;
}

}  // namespace vellumor
