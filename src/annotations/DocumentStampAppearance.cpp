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
#include "fonts/GlyphOutlineWalk.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {

namespace {

// Three halvings: every curve segment becomes 8 chords, each written as its own subpath.
constexpr int kStampHalvings = 3;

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
  int64_t penx = 10, originx = 0;
  TGlyphOutlineWalk walk(kStampHalvings);
  walk.chord = [&](const TFixedPoint& a, const TFixedPoint& b, bool) {
    const int64_t x1 = FixedWhole(a.x) - originx + penx, y1 = FixedWhole(a.y) + 10;
    const int64_t x2 = FixedWhole(b.x) - originx + penx, y2 = FixedWhole(b.y) + 10;
    content += " " + std::to_string(x1 + 100) + " " + std::to_string(y1 + 300) + " m " + std::to_string(x2 + 100) +
               " " + std::to_string(y2 + 300) + " l S ";
    w0 = static_cast<int32_t>(std::max<int64_t>(w0, x2));
  };
  for (char16_t c : text) {
    gdi::SIZE advance{};
    gdi::GetTextExtentPoint32W(dc, std::u16string_view(&c, 1), &advance);
    FT_Face ft = font->face;
    if (ft && FT_Load_Char(ft, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && ft->glyph->outline.n_points > 0) {
      FT_BBox box;
      FT_Outline_Get_CBox(&ft->glyph->outline, &box);
      originx = static_cast<int64_t>(std::floor(static_cast<double>(box.xMin) / 64.0));
      walk.Walk(ft->glyph->outline);
    }
    penx += advance.cx;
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
