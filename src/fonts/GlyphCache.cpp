// The glyph cache: per font, one list of renderings per character code (not per glyph index, so
// the lookup costs nothing before a hit), keyed by size, transformation and PDF width exactly as
// the painters compute them, so repeated paints at one zoom hit. Nothing is evicted; the lists
// go when the fonts' caches are cleared.
#include "fonts/GlyphCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/Helpers.h"

namespace vellumor {

namespace {

// Codes of one font rarely get more than a few renderings (zooms, widths); small growth steps
// keep a cache of many codes small.
constexpr uint32_t kRenderingsStep = 8;

bool SameKey(const Tfontresult& r, float charsize, const FT_Matrix& m, float wid) {
  return r.charsize0 == charsize && r.matrix0.xx == m.xx && r.matrix0.xy == m.xy && r.matrix0.yx == m.yx &&
         r.matrix0.yy == m.yy && r.wid0 == wid;
}

// Everything but the pixel store: the bitmap keeps pointing where the source's does.
void CopyRendering(const Tfontresult& from, Tfontresult& to) {
  to.advancex = from.advancex;
  to.advancey = from.advancey;
  to.bitmap_left = from.bitmap_left;
  to.bitmap_top = from.bitmap_top;
  to.bitmap = from.bitmap;
  to.wid0 = from.wid0;
  to.charsize0 = from.charsize0;
  to.matrix0 = from.matrix0;
}

FT_Fixed ScaledFixed(FT_Fixed v, float factor) {
  const double scaled = std::nearbyint(static_cast<double>(v) * factor);  // halves to even
  if (!(scaled > std::numeric_limits<FT_Int32>::min())) return std::numeric_limits<FT_Int32>::min();
  if (scaled > std::numeric_limits<FT_Int32>::max()) return std::numeric_limits<FT_Int32>::max();
  return static_cast<FT_Fixed>(scaled);
}

// Stretches the glyph along the text direction so that its advance becomes the PDF's, for a face
// that stands in for the file's program. The file's own program keeps its glyphs whatever its
// /Widths say (a font converted from a 2048-unit design may give widths in those units), as
// other readers draw it, and is only mirrored for a negative width.
void FitToWidth(const TFontRec& font, FT_Face face, uint32_t index, const TGlyphRequest& request, FT_Matrix& m) {
  if (font.hascidwidths || !request.runhaswidths || request.usedingbats || request.wid == 0) return;
  const bool ownprogram = (font.embedded || font.hasprogramlen) && !font.standin && !font.frominstalled;
  if (ownprogram) {
    // Its advance is not needed, so no glyph is loaded for it.
    if (request.wid * request.mulit < 0) {
      m.xx = -m.xx;
      m.yx = -m.yx;
    }
    return;
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0) return;
  const FT_Fixed linear = face->glyph->linearHoriAdvance;
  if (linear == 0) return;
  // 16.16 divided by 64: the glyph's advance in 1/1024 pixel, hence the 1000/1024 in the factor.
  // A stand-in face is fitted to the file's widths exactly, as other readers fit theirs.
  const float factor = font.standin ? request.wid * 65536 / static_cast<float>(linear) * request.mulit
                                    : request.wid * 1000 / (static_cast<float>(linear) / 64) * request.mulit;
  m.xx = ScaledFixed(m.xx, factor);
  m.yx = ScaledFixed(m.yx, factor);
}

}  // namespace

int32_t GetCachedGlyph(TFontRec& font, FT_Face face, int32_t gly, const TGlyphRequest& request,
                       Tfontresult& fontres, bool& needtofreeit, Tfontresult** acache,
                       const TCharmapSwitch& charmaps) {
  needtofreeit = false;
  if (gly < 0 || gly > 65535) return FT_Err_Invalid_Argument;
  if (!face) return FT_Err_Invalid_Face_Handle;
  if (!font.glyphcache) font.glyphcache = std::make_unique<TGlyphCache>();
  std::unique_ptr<TDynaArray<Tfontresult>>& list = (*font.glyphcache)[static_cast<uint32_t>(gly)];
  if (!list) {
    list = std::make_unique<TDynaArray<Tfontresult>>(acache);
    list->SetBufferSize(kRenderingsStep);
  }

  if (!request.addpath && !request.nolookup) {
    for (uint32_t n = 0; n < list->Count(); ++n) {
      const Tfontresult& r = (*list)[n];
      if (SameKey(r, request.charsize, request.matrix, request.wid)) {
        CopyRendering(*list->GetObject(n), fontres);
        return 0;
      }
    }
  }

  const uint32_t index = ResolveGlyphIndex(font, gly, charmaps);
  FT_Matrix m = request.matrix;
  FitToWidth(font, face, index, request, m);
  FT_Vector delta{0, 0};
  FT_Set_Transform(face, &m, &delta);
  const FT_Error error = FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_RENDER);
  if (error != 0) return error;

  const FT_GlyphSlot slot = face->glyph;
  // A code the stand-in face has no glyph for draws nothing: its .notdef box is not the file's
  // glyph (control codes of a standard font, as other readers show them).
  const bool standin = index == 0 && (!font.hasprogramlen || font.standin);
  const std::size_t bytes =
      standin ? 0 : static_cast<std::size_t>(std::abs(slot->bitmap.pitch)) * slot->bitmap.rows;
  Tfontresult* target = &fontres;
  if (bytes >= kUncachedGlyphBytes) {
    needtofreeit = true;
  } else {
    target = list->Add();
    if (!target) {  // no memory for the list: hand the rendering over uncached
      target = &fontres;
      needtofreeit = true;
    }
  }
  target->advancex = static_cast<int32_t>(slot->advance.x);
  target->advancey = static_cast<int32_t>(slot->advance.y);
  target->bitmap_left = slot->bitmap_left;
  target->bitmap_top = slot->bitmap_top;
  target->bitmap = slot->bitmap;
  if (standin) target->bitmap.rows = target->bitmap.width = 0;
  target->wid0 = request.wid;
  target->charsize0 = request.charsize;
  target->matrix0 = request.matrix;
  if (bytes > 0 && slot->bitmap.buffer)
    target->pixels.assign(slot->bitmap.buffer, slot->bitmap.buffer + bytes);
  else
    target->pixels.clear();
  target->bitmap.buffer = target->pixels.empty() ? nullptr : target->pixels.data();
  if (target != &fontres) CopyRendering(*target, fontres);
  return 0;
}

void ConicToCubic(const FT_Vector& p, const FT_Vector& c, const FT_Vector& e, FT_Vector& c1, FT_Vector& c2) {
  // Integer 26.6 arithmetic, divisions truncating toward zero.
  c1.x = p.x + (c.x - p.x) * 2 / 3;
  c1.y = p.y + (c.y - p.y) * 2 / 3;
  c2.x = c.x + (e.x - c.x) / 3;
  c2.y = c.y + (e.y - c.y) / 3;
}

std::string PdfPathPoint(const TOutlineTarget& target, float zoom, float viewheight, double x, double y) {
  const float px = static_cast<float>(zoom * (target.left + x / 64.0));
  const float py = static_cast<float>(zoom * (viewheight - (target.base + target.top - (y / 64.0 + target.shift))));
  return FloatToPlainText(px) + " " + FloatToPlainText(py);
}

}  // namespace vellumor
