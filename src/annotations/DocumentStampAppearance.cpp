// The built appearance of a standard stamp annotation ("Approved", "Draft" …) that has none of
// its own: a slanted frame and the stamp's word, both as stroked lines in the annotation's
// colour, the word taken from the glyph outlines of "Arial Black" (or the face fontconfig finds
// for it) at an em of 1000 units. Each chord of an outline is its own two-point subpath, so the
// word shows as an outline drawing, not a fill.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "annotations/CommentKeys.h"
#include "annotations/StampAppearance.h"
#include "document/Document.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {

namespace {

// Outline points as 16.16 fixed-point numbers; a point is used by its integer parts.
struct TFixed {
  int64_t x = 0, y = 0;
};

TFixed Mid(TFixed a, TFixed b) { return {(a.x + b.x) >> 1, (a.y + b.y) >> 1}; }

int64_t Whole(int64_t v) { return v >> 16; }

struct TOutlineWriter {
  std::string& content;
  int32_t& w0;
  int64_t penx = 10, peny = 10, originx = 0;
  TFixed current, start;

  // The point of the glyph (26.6 pixels from FreeType) in 16.16.
  static TFixed Fixed(const FT_Vector* v) { return {static_cast<int64_t>(v->x) * 1024, static_cast<int64_t>(v->y) * 1024}; }
  int64_t MapX(const TFixed& p) const { return Whole(p.x) - originx + penx; }
  int64_t MapY(const TFixed& p) const { return Whole(p.y) + peny; }

  void Chord(const TFixed& a, const TFixed& b) {
    const int64_t x1 = MapX(a), y1 = MapY(a), x2 = MapX(b), y2 = MapY(b);
    content += " " + std::to_string(x1 + 100) + " " + std::to_string(y1 + 300) + " m " + std::to_string(x2 + 100) +
               " " + std::to_string(y2 + 300) + " l S ";
    w0 = static_cast<int32_t>(std::max<int64_t>(w0, x2));
  }
  // Three halvings: every curve segment becomes 8 chords.
  void Quadratic(TFixed a, TFixed c, TFixed b, int depth) {
    if (depth == 3) {
      Chord(a, b);
      current = b;
      return;
    }
    const TFixed m1 = Mid(a, c), m2 = Mid(c, b), m = Mid(m1, m2);
    Quadratic(a, m1, m, depth + 1);
    Quadratic(m, m2, b, depth + 1);
  }
  void Cubic(TFixed a, TFixed c1, TFixed c2, TFixed b, int depth) {
    if (depth == 3) {
      Chord(a, b);
      current = b;
      return;
    }
    const TFixed ab = Mid(a, c1), bc = Mid(c1, c2), cd = Mid(c2, b), abc = Mid(ab, bc), bcd = Mid(bc, cd),
                 m = Mid(abc, bcd);
    Cubic(a, ab, abc, m, depth + 1);
    Cubic(m, bcd, cd, b, depth + 1);
  }
  void Close() {
    if (current.x != start.x || current.y != start.y) Chord(current, start);
    current = start;
  }
};

int MoveTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<TOutlineWriter*>(user);
  w->current = w->start = TOutlineWriter::Fixed(to);
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<TOutlineWriter*>(user);
  const TFixed b = TOutlineWriter::Fixed(to);
  w->Chord(w->current, b);
  w->current = b;
  return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* w = static_cast<TOutlineWriter*>(user);
  w->Quadratic(w->current, TOutlineWriter::Fixed(control), TOutlineWriter::Fixed(to), 0);
  return 0;
}
// A face with cubic outlines (CFF) is flattened the same way.
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<TOutlineWriter*>(user);
  w->Cubic(w->current, TOutlineWriter::Fixed(c1), TOutlineWriter::Fixed(c2), TOutlineWriter::Fixed(to), 0);
  return 0;
}

// A number as the content writes it: plain decimals, no exponent.
std::string Num(double v) {
  // to_chars: a point whatever the locale (printf writes a comma under a German one).
  char buf[400];
  const auto written = std::to_chars(buf, buf + sizeof buf, std::isfinite(v) ? v : 0.0, std::chars_format::fixed, 3);
  std::string s(buf, written.ptr);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

}  // namespace

void TDocument::GlyphOutlineWriter(const std::u16string& text, const std::u16string& face, std::string& content,
                                   int32_t& w0) {
  gdi::HFONT font = gdi::CreateFontW(-1000, 0, 0, 0, 400, 0, 0, 0, 1, 4, 0, 2, 0, face);
  if (!font) return;
  gdi::HDC dc = gdi::CreateDCW(u"DISPLAY");
  gdi::HFONT previous = gdi::SelectObject(dc, font);
  TOutlineWriter writer{content, w0, 10, 10, 0, TFixed{}, TFixed{}};
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  for (char16_t c : text) {
    gdi::SIZE advance{};
    gdi::GetTextExtentPoint32W(dc, std::u16string_view(&c, 1), &advance);
    FT_Face ft = font->face;
    if (ft && FT_Load_Char(ft, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && ft->glyph->outline.n_points > 0) {
      FT_BBox box;
      FT_Outline_Get_CBox(&ft->glyph->outline, &box);
      writer.originx = static_cast<int64_t>(std::floor(static_cast<double>(box.xMin) / 64.0));
      writer.current = writer.start = TFixed{};
      // Each contour is closed back to its start before the next one begins.
      FT_Outline& outline = ft->glyph->outline;
      int first = 0;
      for (int k = 0; k < outline.n_contours; ++k) {
        const int last = outline.contours[k];
        if (last < first || last >= outline.n_points) break;
        FT_Outline one = outline;
        one.n_contours = 1;
        one.points = outline.points + first;
        one.tags = outline.tags + first;
        short end = static_cast<short>(last - first);
        one.contours = &end;
        one.n_points = static_cast<short>(last - first + 1);
        if (FT_Outline_Decompose(&one, &funcs, &writer) == 0) writer.Close();
        first = last + 1;
      }
    }
    writer.penx += advance.cx;
  }
  gdi::SelectObject(dc, previous);
  gdi::DeleteDC(dc);
  gdi::DeleteObject(font);
}

std::string StampAppearanceContent(const TComment& c, int32_t& W) {
  // The word: the message's text after its first colon (" draft"), or all of it.
  std::u16string w = TDocument::MessageText(24 + c.name);
  const size_t colon = w.find(u':');
  if (colon != std::u16string::npos) w.erase(0, colon + 1);

  // A measuring pass gives the frame's width before the word is traced into it.
  int32_t w0 = 0;
  std::string scratch;
  TDocument::GlyphOutlineWriter(w, u"Arial Black", scratch, w0);
  W = w0 + 300;

  std::string content = Num((c.color & 0xFF) / 255.0) + " " + Num(((c.color >> 8) & 0xFF) / 255.0) + " " +
                        Num(((c.color >> 16) & 0xFF) / 255.0) + " RG";
  content += " 50 w 1 J 100 50 m 50 1100 l S 50 1100 m " + std::to_string(W + 100) + " 1150 l S " +
             std::to_string(W + 100) + " 1150 m " + std::to_string(W + 150) + " 100 l S " + std::to_string(W + 150) +
             " 100 m 100 50 l S\r";
  w0 = 0;
  TDocument::GlyphOutlineWriter(w, u"Arial Black", content, w0);
  return content;
}

bool StampNeedsTrace(const TComment& c) {
  if (c.kind != 3 || c.name < 7 || c.name > 20) return false;
  if (c.appear.empty() || c.comchanged) return true;
  // The painter replaces the file's picture of a changed stamp by a built one (an entry that
  // no object of the file holds) and clears the changed mark.
  for (uint32_t k = 0; c.apps && k < c.apps->Count(); ++k)
    if ((*c.apps)[k].srcobj == 0 && !(*c.apps)[k].pending) return true;
  return false;
}

void WriteStampAppearance(TPdfWriter& w, const TComment& c) {
  if (c.appobj == 0 || c.name < 7 || c.name > 20) return;
  int32_t W = 0;
  const std::string content = StampAppearanceContent(c, W);
  w.StartObject(c.appobj, 0);
  w.WritePDFLine("<< /Length " + std::to_string(content.size()) +
                 " /Type /XObject /Subtype /Form /BBox [ 0 0 " + std::to_string(W + 200) +
                 " 1200 ] /FormType 1 /Matrix [ 1 0 0 1 0 0 ] /Name /FRM >>");
  w.WritePDFLineLF("stream");
  w.WritePDFText(content);
  w.WritePDFLineLF("");
  w.WritePDFLine("endstream");
  w.WritePDFLine("endobj");
}

void TDocument::GetStampAppearance() {
  // Only the fourteen standard stamps have a word; a higher index named an unrelated message.
  if (!acom || acom->name < 7 || acom->name > 20) return;
  TComment& c = *acom;
  TPageRec* const savedpage = apage;
  TAppearanceEntry* const savedapp = aapp;
  TComment* const savedcom = acom;

  int32_t W = 0;
  const std::string content = StampAppearanceContent(c, W);

  if (c.apps)
    c.apps->Clear();
  else
    c.apps = std::make_unique<TDynaArray<TAppearanceEntry>>(&aapp);
  TAppearanceEntry* e = c.apps->Add();
  if (!e) return;
  e->mode = 0;
  e->decoded = true;
  e->bbox[0] = 0, e->bbox[1] = 0, e->bbox[2] = static_cast<float>(W + 200), e->bbox[3] = 1200;
  e->SetMatrix(IdentityMatrix());
  e->SetData(content);
  e->objects = std::make_unique<TDynaArray<ttext>>(&atext);
  c.comchanged = false;

  TMatrixx init;
  if (AppearanceInitMatrix(e->Matrix(), e->bbox, (c.x2 - c.x1) * 72, std::abs(c.y1 - c.y2) * 72, init)) {
    const bool savedundo = donotsaveundointerpret;
    donotsaveundointerpret = true;
    const std::span<const uint8_t> bytes = e->Data();
    std::vector<uint8_t> data(bytes.begin(), bytes.end());  // the interpreter may rewrite its buffer
    int32_t len = e->DataSize();
    try {
      InterPretPage(data, len, 1, false, true, &init, *e->objects, Ltexte, true, false, 0, 0);
    } catch (const std::exception&) {
      // the objects made until then stay
    }
    donotsaveundointerpret = savedundo;
  }
  apage = savedpage;
  aapp = savedapp;
  acom = savedcom;
}

}  // namespace vellumor
