// Text as outlines: new vector text written from an installed face's glyphs, and existing text
// runs replaced by their own glyphs' outlines where they stand.
//
// A converted run's outlines take its place in the content, not the end of it: what the run was
// painted under (clip, soft mask, opacity, blend mode, stacking among its neighbours) paints its
// outlines too. The outlines are written in the run's user space, so the current matrix needs no
// inverse and the page box's origin comes along by itself; the colour in force is the run's own,
// whatever its colour space or pattern.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "core/Helpers.h"
#include "document/Document.h"
#include "fonts/FontCodes.h"
#include "fonts/GlyphOutlineWalk.h"
#include "objectedit/RestyleOperators.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {

namespace {

// Vector text: 16 chords for every curve piece.
constexpr int kVectorTextHalvings = 4;
// The face name a font request carries at most.
constexpr size_t kFaceNameChars = 31;

// ---- converting runs

struct TGlyphPlace {
  // Font units to the run's user space: (u, v) -> (u*a + v*c + e, u*b + v*d + f).
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  std::string* out = nullptr;
  FT_Vector last{0, 0};
};

// A coordinate to a ten-thousandth of a unit, without exponent or trailing zeros.
void AppendNumber(std::string& s, double v) {
  char buf[64];
  const double r = std::isfinite(v) ? std::round(v * 10000) / 10000 : 0.0;
  const auto written = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 4);
  std::string_view t(buf, static_cast<size_t>(written.ptr - buf));
  if (written.ec != std::errc()) t = "0";
  while (t.size() > 1 && t.back() == '0') t.remove_suffix(1);
  if (!t.empty() && t.back() == '.') t.remove_suffix(1);
  if (t == "-0") t = "0";
  s += t;
}

void PlaceUV(const TGlyphPlace& g, double u, double v, std::string& s) {
  AppendNumber(s, u * g.a + v * g.c + g.e);
  s += ' ';
  AppendNumber(s, u * g.b + v * g.d + g.f);
}

void PlacePoint(const TGlyphPlace& g, const FT_Vector& p, std::string& s) {
  PlaceUV(g, static_cast<double>(p.x), static_cast<double>(p.y), s);
}

int OutlineMove(const FT_Vector* to, void* user) {
  auto& g = *static_cast<TGlyphPlace*>(user);
  PlacePoint(g, *to, *g.out);
  *g.out += " m\r\n";
  g.last = *to;
  return 0;
}

int OutlineLine(const FT_Vector* to, void* user) {
  auto& g = *static_cast<TGlyphPlace*>(user);
  PlacePoint(g, *to, *g.out);
  *g.out += " l\r\n";
  g.last = *to;
  return 0;
}

int OutlineCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto& g = *static_cast<TGlyphPlace*>(user);
  PlacePoint(g, *c1, *g.out);
  *g.out += ' ';
  PlacePoint(g, *c2, *g.out);
  *g.out += ' ';
  PlacePoint(g, *to, *g.out);
  *g.out += " c\r\n";
  g.last = *to;
  return 0;
}

// A quadratic piece as the cubic that draws it exactly (in font units, so nothing is rounded).
int OutlineConic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto& g = *static_cast<TGlyphPlace*>(user);
  const FT_Vector p = g.last;
  auto third = [](FT_Pos from, FT_Pos c) { return static_cast<double>(from) + 2.0 * static_cast<double>(c - from) / 3.0; };
  const double c1x = third(p.x, control->x), c1y = third(p.y, control->y);
  const double c2x = third(to->x, control->x), c2y = third(to->y, control->y);
  PlaceUV(g, c1x, c1y, *g.out);
  *g.out += ' ';
  PlaceUV(g, c2x, c2y, *g.out);
  *g.out += ' ';
  PlacePoint(g, *to, *g.out);
  *g.out += " c\r\n";
  g.last = *to;
  return 0;
}

// A font not embedded gets the installed face the painter draws it with.
bool EnsureRunFace(TDocument& d, TFontRec& font) {
  if (font.hasface && d.FontFace(font)) return true;
  if (font.installfailed || font.istype3 || font.codepage != 0) return false;
  std::u16string name = font.facename.size() > 1 ? font.facename : u"Arial";
  if (name == u"Courier") name = u"Courier New";
  if (name == u"Helvetica") name = u"Arial";
  if (name == u"Times") name = u"Times New Roman";
  gdi::HFONT made = gdi::CreateFontW(-12, 0, 0, 0, font.bold ? gdi::FW_BOLD : gdi::FW_NORMAL, font.italic, 0, 0,
                                     gdi::ANSI_CHARSET, gdi::OUT_TT_ONLY_PRECIS, gdi::CLIP_DEFAULT_PRECIS,
                                     gdi::PROOF_QUALITY, (font.flags & 2) ? gdi::FF_ROMAN : 0, name);
  if (!made) return false;
  gdi::HDC dc = gdi::CreateDCW(u"DISPLAY");
  gdi::HFONT previous = gdi::SelectObject(dc, made);
  const uint32_t size = gdi::GetFontData(dc, 0, 0, nullptr, 0);
  if (size != gdi::GDI_ERROR && size > 0 && size <= INT32_MAX) {
    auto program = std::make_shared<std::vector<uint8_t>>(size);
    if (gdi::GetFontData(dc, 0, 0, program->data(), size) == size) {
      font.programlen = static_cast<int32_t>(size);
      font.frominstalled = !font.cmapencoded;
      d.afont = &font;
      d.LoadFontFaceNow(program);
    }
  }
  gdi::SelectObject(dc, previous);
  gdi::DeleteDC(dc);
  gdi::DeleteObject(made);
  if (!font.hasface) font.installfailed = true;
  return font.hasface && font.face;
}

bool IsWhite(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }
bool IsDelimiter(uint8_t c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

// Where a literal string starting at pos (its "(") ends, past its ")".
size_t LiteralEnd(const std::vector<uint8_t>& s, size_t pos) {
  int depth = 0;
  for (size_t k = pos; k < s.size(); ++k) {
    if (s[k] == '\\') {
      ++k;
    } else if (s[k] == '(') {
      ++depth;
    } else if (s[k] == ')' && --depth == 0) {
      return k + 1;
    }
  }
  return s.size();
}

// A marked-content sequence whose property dictionary holds /ActualText: the entry's bytes and
// the content the sequence spans.
struct TActualSpan {
  size_t keyfrom = 0, keyto = 0;
  size_t from = 0, to = 0;
};

// The /ActualText entry (key and string) inside dictionary bytes [from, to).
bool ActualTextEntry(const std::vector<uint8_t>& s, size_t from, size_t to, size_t& keyfrom, size_t& keyto) {
  static const std::string kKey = "/ActualText";
  for (size_t k = from; k + kKey.size() <= to; ++k) {
    if (s[k] == '(') {
      k = LiteralEnd(s, k) - 1;
      continue;
    }
    if (!std::equal(kKey.begin(), kKey.end(), s.begin() + static_cast<std::ptrdiff_t>(k))) continue;
    size_t v = k + kKey.size();
    if (v < to && !IsWhite(s[v]) && !IsDelimiter(s[v])) continue;  // a longer name
    while (v < to && IsWhite(s[v])) ++v;
    if (v >= to) return false;
    size_t end = v;
    if (s[v] == '(') {
      end = LiteralEnd(s, v);
    } else if (s[v] == '<') {
      while (end < to && s[end] != '>') ++end;
      ++end;
    } else {
      return false;
    }
    keyfrom = k;
    keyto = std::min(end, to);
    return true;
  }
  return false;
}

// Every marked-content sequence of the content whose dictionary (written in place) holds
// /ActualText. Strings, comments and inline image data are stepped over.
std::vector<TActualSpan> ActualTextSpans(const std::vector<uint8_t>& s) {
  std::vector<TActualSpan> spans;
  struct TOpen {
    bool actual;
    TActualSpan span;
  };
  std::vector<TOpen> open;
  size_t dictfrom = 0, dictto = 0;
  int dictdepth = 0;
  size_t dictstart = 0;
  bool dictread = false;
  size_t k = 0;
  const size_t n = s.size();
  while (k < n) {
    const uint8_t c = s[k];
    if (IsWhite(c)) {
      ++k;
    } else if (c == '%') {
      while (k < n && s[k] != '\r' && s[k] != '\n') ++k;
    } else if (c == '(') {
      k = LiteralEnd(s, k);
    } else if (c == '<' && k + 1 < n && s[k + 1] == '<') {
      if (dictdepth++ == 0) dictstart = k;
      k += 2;
    } else if (c == '>' && k + 1 < n && s[k + 1] == '>') {
      if (dictdepth > 0 && --dictdepth == 0) {
        dictfrom = dictstart;
        dictto = k + 2;
        dictread = true;
      }
      k += 2;
    } else if (c == '<') {
      while (k < n && s[k] != '>') ++k;
      ++k;
    } else if (IsDelimiter(c)) {
      ++k;
      if (c == '/')
        while (k < n && !IsWhite(s[k]) && !IsDelimiter(s[k])) ++k;
    } else {
      const size_t start = k;
      while (k < n && !IsWhite(s[k]) && !IsDelimiter(s[k])) ++k;
      const std::string_view word(reinterpret_cast<const char*>(s.data()) + start, k - start);
      if (dictdepth > 0) continue;
      if (word == "BDC" || word == "BMC") {
        TOpen o{false, {}};
        if (word == "BDC" && dictread &&
            ActualTextEntry(s, dictfrom, dictto, o.span.keyfrom, o.span.keyto))
          o.actual = true;
        o.span.from = k;
        open.push_back(o);
      } else if (word == "EMC" && !open.empty()) {
        TOpen o = open.back();
        open.pop_back();
        o.span.to = start;
        if (o.actual) spans.push_back(o.span);
      } else if (word == "ID") {
        // Inline image data up to white space, "EI" and white space or the end.
        ++k;
        while (k + 2 <= n) {
          if (s[k] == 'E' && s[k + 1] == 'I' && IsWhite(s[k - 1]) && (k + 2 == n || IsWhite(s[k + 2]))) break;
          ++k;
        }
        k = std::min(n, k + 2);
      }
      dictread = false;
    }
  }
  // Sequences left open at the end span the rest of the content.
  for (const TOpen& o : open)
    if (o.actual) spans.push_back(TActualSpan{o.span.keyfrom, o.span.keyto, o.span.from, n});
  return spans;
}

// Whether the run's show operator stands where the record says (a run of another stream, or
// bytes spliced since, would be cut in the wrong place).
bool OperatorInPlace(const ttext& o, const std::vector<uint8_t>& bytes) {
  const std::u16string& command = o.textcommand;
  const size_t blank = command.rfind(u' ');
  if (blank == std::u16string::npos || o.streamend < 0) return false;
  const std::u16string op = command.substr(blank + 1);
  const auto at = static_cast<size_t>(o.streamend);
  if (op.empty() || at + op.size() > bytes.size()) return false;
  for (size_t k = 0; k < op.size(); ++k)
    if (bytes[at + k] != op[k]) return false;
  return true;
}

struct TReplace {
  size_t from = 0, to = 0;
  std::string with;
};

}  // namespace

// ---- vector text

std::string TDocument::GlyphOutlineWriter(std::u16string_view line, const std::u16string& face, bool bold, bool italic,
                                          bool underline) {
  std::string out;
  const std::u16string name = face.substr(0, std::min(face.size(), kFaceNameChars));
  gdi::HFONT font = gdi::CreateFontW(-1000, 0, 0, 0, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, italic, underline, 0,
                                     gdi::DEFAULT_CHARSET, gdi::OUT_TT_PRECIS, gdi::CLIP_DEFAULT_PRECIS,
                                     gdi::PROOF_QUALITY, 0, name);
  if (!font) {
    for (size_t i = 0; i < line.size(); ++i) out += " f ";
    return out;
  }
  gdi::HDC dc = gdi::CreateDCW(u"DISPLAY");
  gdi::HFONT previous = gdi::SelectObject(dc, font);
  int64_t pen = 0, x0 = 0, originx = 0;
  TGlyphOutlineWalk walk(kVectorTextHalvings);
  walk.chord = [&](const TFixedPoint& a, const TFixedPoint& b, bool first) {
    if (first) {
      out += ' ';
      out += std::to_string(FixedWhole(a.x) - originx + x0);
      out += ' ';
      out += std::to_string(FixedWhole(a.y) + 10);
      out += " m \r\n";
    }
    out += ' ';
    out += std::to_string(FixedWhole(b.x) - originx + x0);
    out += ' ';
    out += std::to_string(FixedWhole(b.y) + 10);
    out += " l \r\n";
  };
  for (char16_t ch : line) {
    gdi::ABC abc{};
    gdi::GetCharABCWidthsW(dc, ch, ch, &abc);
    FT_Face ft = font->face;
    if (ft && FT_Load_Char(ft, ch, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && ft->glyph->outline.n_points > 0) {
      FT_BBox box;
      FT_Outline_Get_CBox(&ft->glyph->outline, &box);
      // Points count from the black box's left edge, which the A width places.
      originx = static_cast<int64_t>(std::floor(static_cast<double>(box.xMin) / 64.0));
      x0 = pen + abc.abcA + 10;
      walk.Walk(ft->glyph->outline);
    }
    out += " f ";
    pen += abc.abcA + static_cast<int64_t>(abc.abcB) + abc.abcC;
  }
  gdi::SelectObject(dc, previous);
  gdi::DeleteDC(dc);
  gdi::DeleteObject(font);
  return out;
}

std::string TDocument::VektorTextContent(const std::vector<std::u16string>& lines, const std::u16string& fontname,
                                         float xpos, float ypos, float fsize, float rotation, uint32_t col,
                                         bool bolded, bool italiced, bool underlined) const {
  const double theta = static_cast<double>(rotation) * M_PI / 180.0;
  const float c = static_cast<float>(std::cos(theta)), s = static_cast<float>(std::sin(theta));
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    const float k = static_cast<float>(i);
    text += "q\r\n";
    text += getColorCommand(col, false) + "\r\n";
    text += getColorCommand(col, true) + "\r\n";
    const float numbers[6] = {c * fsize / 1000, s * fsize / 1000, -s * fsize / 1000, c * fsize / 1000,
                              xpos + k * fsize * s, ypos - k * fsize * c};
    for (int n = 0; n < 6; ++n) {
      if (n > 0) text += ' ';
      text += FloatToPlainText(numbers[n]);
    }
    text += " cm\r\n";
    text += GlyphOutlineWriter(lines[i], fontname, bolded, italiced, underlined);
    text += "\r\n";
    text += "Q\r\n";
  }
  return text;
}

bool TDocument::AddVektorTextLines(int32_t nr, const std::vector<std::u16string>& lines, const std::u16string& fontname,
                                   float xpos, float ypos, float fsize, float rotation, uint32_t col, bool bolded,
                                   bool italiced, bool underlined, bool inback) {
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return false;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(nr - 1));
  if (!page.contentdecoded) {
    DocumentError(MessageText(53));
    return false;
  }
  const std::string text =
      VektorTextContent(lines, fontname, xpos, ypos, fsize, rotation, col, bolded, italiced, underlined);
  WrapPageContent(page, inback ? text : std::string(), inback ? std::string() : text);
  InterpretPageAgain(nr - 1);
  RepaintView();
  SetStateToModified();
  return true;
}

// ---- converting runs

bool TDocument::RunOutlinePath(const ttext& o, std::string& path) {
  path.clear();
  if (o.objtyp != kObjText || !o.textobj || o.fontnr < 0 || static_cast<uint32_t>(o.fontnr) >= fonts.Count())
    return false;
  const TTextObj& t = *o.textobj;
  TFontRec& font = *fonts.GetObject(static_cast<uint32_t>(o.fontnr));
  // Type3 glyphs are content of their own, and vertical writing hangs glyphs differently.
  if (font.istype3 || WritesVertically(font)) return false;
  if (!EnsureRunFace(*this, font)) return false;
  FT_Face face = font.face;
  const double upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  const double size = o.fsizeisnegativ ? -double(o.fsizeTf) : double(o.fsizeTf);
  const double th = t.hscale / 100.0;
  const TMatrixx& m = o.matrix0;  // the text line matrix; the user space is the run's own

  // Codes as the painter chooses them for the glyph lookup.
  const bool codesfromntext = font.hasdescendant || ((!font.hasencoding || (font.flags & 4)) && font.fonttype != 1) ||
                              font.hasprogramlen;
  TCharmapSwitch charmaps;
  charmaps.context = this;
  charmaps.restore = [](void* doc) { static_cast<TDocument*>(doc)->SetFontEncoding(); };
  afont = &font;

  FT_Outline_Funcs funcs{};
  funcs.move_to = OutlineMove;
  funcs.line_to = OutlineLine;
  funcs.conic_to = OutlineConic;
  funcs.cubic_to = OutlineCubic;
  double x = t.startx;
  const size_t count = t.ntext.size();
  for (size_t p = 0; p < count; ++p) {
    const char16_t unit = t.ntext[p];
    const bool named = !font.embedded && (unit <= 255 || unit == kCodeZeroUnit) &&
                       font.hasdiffname[unit == kCodeZeroUnit ? 0 : unit];
    const int32_t code = codesfromntext || named || p >= t.text.size() ? unit : t.text[p];
    const double w = p < o.wids.size() ? o.wids[p] : 0, add = p < o.adds.size() ? o.adds[p] : 0;
    const uint32_t index = ResolveGlyphIndex(font, code, charmaps);
    // A code the stand-in face lacks draws nothing (its .notdef box is not the file's glyph).
    const bool standin = index == 0 && !font.hasprogramlen;
    if (!standin && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0) {
      // A stand-in face's glyph stretched to the width the file gives it, as the painter draws
      // it; the file's own program keeps its glyphs.
      double fit = 1;
      const double advance = static_cast<double>(face->glyph->metrics.horiAdvance) / upem;
      if (!font.hascidwidths && w != 0 && advance != 0 && size != 0) {
        const double factor = w / size / advance;
        if (!((font.embedded || font.hasprogramlen) && !font.standin && !font.frominstalled))
          fit = factor;
        else if (factor < 0)
          fit = -1;
      }
      // Font units -> text space -> user space.
      const double sx = size * th * fit / upem, sy = size / upem, ty = t.rise;
      TGlyphPlace g;
      g.a = sx * m.a;
      g.b = sx * m.b;
      g.c = sy * m.c;
      g.d = sy * m.d;
      g.e = x * m.a + ty * m.c + m.e;
      g.f = x * m.b + ty * m.d + m.f;
      g.out = &path;
      if (std::isfinite(g.a) && std::isfinite(g.b) && std::isfinite(g.c) && std::isfinite(g.d) &&
          std::isfinite(g.e) && std::isfinite(g.f)) {
        FT_Outline outline = face->glyph->outline;
        FT_Outline_Decompose(&outline, &funcs, &g);
        path += "h\r\n";
      }
    }
    x += (w + add) * th;
  }
  return true;
}

TDocument::TOutlineCount TDocument::ConvertRunsToOutlines(int32_t nr, const std::vector<uint32_t>& runs) {
  TOutlineCount count;
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return count;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(nr - 1));
  if (!page.contentdecoded) return count;
  const std::vector<uint8_t>& all = page.content.Bytes();
  const std::vector<uint8_t> bytes(all.begin(), all.begin() + std::min<std::ptrdiff_t>(
                                                                  static_cast<std::ptrdiff_t>(all.size()),
                                                                  std::max<int32_t>(page.contentlen, 0)));
  std::vector<TReplace> edits;
  std::vector<TActualSpan> spans;
  bool spansread = false;
  std::vector<bool> spangone;
  for (uint32_t i : runs) {
    if (i >= texte.Count()) continue;
    const ttext& o = texte[i];
    if (o.objtyp != kObjText || o.page != nr || !o.textobj) continue;
    const uint8_t mode = o.textobj->rendermode;
    TRunIsolation iso;
    std::string path;
    if ((mode >= 4 && mode <= 7) || !OperatorInPlace(o, bytes) || IsolateTextRun(o, bytes, "", TRunChange{}, iso) != TRunRefusal::none ||
        !RunOutlinePath(o, path)) {
      ++count.kept;
      continue;
    }
    // Outside the text object, in a state of its own, painted as the run's render mode paints.
    // iso.B is " ET Q BT " with the text line matrix and the move past the run.
    std::string with;
    if (mode != 3 && !path.empty()) {
      with = " ET q\r\n" + path;
      with += mode == 1 ? "S" : mode == 2 ? "B" : "f";
      with += "\r\n" + iso.B.substr(3);
    } else {
      with = " ET" + iso.B.substr(5);
    }
    edits.push_back(TReplace{static_cast<size_t>(iso.from), static_cast<size_t>(iso.too), std::move(with)});
    ++count.converted;
    if (!spansread) {
      spans = ActualTextSpans(bytes);
      spangone.assign(spans.size(), false);
      spansread = true;
    }
    for (size_t k = 0; k < spans.size(); ++k)
      if (!spangone[k] && spans[k].from <= static_cast<size_t>(iso.from) && static_cast<size_t>(iso.too) <= spans[k].to) {
        spangone[k] = true;
        edits.push_back(TReplace{spans[k].keyfrom, spans[k].keyto, ""});
      }
  }
  if (edits.empty()) return count;
  std::sort(edits.begin(), edits.end(), [](const TReplace& a, const TReplace& b) { return a.from < b.from; });
  std::vector<uint8_t> out;
  out.reserve(bytes.size() + edits.size() * 256);
  size_t at = 0;
  for (const TReplace& e : edits) {
    if (e.from < at || e.to > bytes.size() || e.from > e.to) continue;  // overlapping: left alone
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(e.from));
    out.insert(out.end(), e.with.begin(), e.with.end());
    at = e.to;
  }
  out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  page.contentlen = static_cast<int32_t>(out.size());
  page.content = std::move(out);
  page.changed = true;
  return count;
}

}  // namespace vellumor
