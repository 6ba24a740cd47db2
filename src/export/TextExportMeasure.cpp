/*
 * Measures text with GDI fonts on a display context, without drawing anything. TGdiTextMeasure
 * keeps one font per pixel height and needs SetHeight before its measurements, which return 0
 * while no font is selected. TGdiRtfMeasure works at one fixed size with a font for each mix of
 * bold and italic. Both create fonts on first use, remember character widths and free their fonts
 * and context when destroyed.
 */
#include "export/TextExportMeasure.h"

#include <cmath>

namespace vellumor {

TGdiTextMeasure::TGdiTextMeasure(std::u16string face, bool bold, bool italic)
    : face_(std::move(face)), bold_(bold), italic_(italic), resolution_(gdi::ScreenLogPixels()) {
  // ToPoints divides by the resolution, so it must not be zero.
  if (resolution_ <= 0) resolution_ = 96;
  dc_ = gdi::CreateDCW(u"DISPLAY");
}

TGdiTextMeasure::~TGdiTextMeasure() {
  // GDI does not delete a font that is still selected, so the context lets go of it first.
  if (dc_) gdi::SelectObject(dc_, nullptr);
  for (auto& [h, f] : fonts_) gdi::DeleteObject(f);
  if (dc_) gdi::DeleteDC(dc_);
}

void TGdiTextMeasure::SetHeight(double points) {
  // Negative heights ask GDI for the character height rather than the cell height: 10 points at 96
  // pixels per inch give -13. Zero would mean a default size, hence the limit of -1.
  double px = std::isfinite(points) ? -std::nearbyint(points * resolution_ / 72) : -1;
  if (px >= 0) px = -1;
  const auto h = static_cast<int32_t>(std::max(px, -100000.0));
  if (h == height_ || !dc_) return;
  height_ = h;
  gdi::HFONT& f = fonts_[h];
  if (!f)
    f = gdi::CreateFontW(h, 0, 0, 0, bold_ ? gdi::FW_BOLD : gdi::FW_NORMAL, italic_ ? 1 : 0, 0, 0, gdi::DEFAULT_CHARSET,
                         gdi::OUT_TT_PRECIS, gdi::CLIP_DEFAULT_PRECIS, gdi::DEFAULT_QUALITY, 0, face_);
  gdi::SelectObject(dc_, f);
}

int32_t TGdiTextMeasure::WidthPx(std::u16string_view text) {
  if (!dc_ || !dc_->font) return 0;
  // Only single characters are remembered, keyed with the height, as the same character differs in
  // width between sizes.
  if (text.size() == 1) {
    const auto key = std::make_pair(height_, text[0]);
    if (auto it = widths_.find(key); it != widths_.end()) return it->second;
  }
  gdi::SIZE s;
  if (!gdi::GetTextExtentPoint32W(dc_, text, &s)) return 0;
  if (text.size() == 1) widths_[std::make_pair(height_, text[0])] = s.cx;
  return s.cx;
}

int32_t TGdiTextMeasure::HeightPx(std::u16string_view text) {
  if (!dc_ || !dc_->font) return 0;
  gdi::SIZE s;
  // An empty text is measured as a space, so it still has the height of a line.
  if (!gdi::GetTextExtentPoint32W(dc_, text.empty() ? std::u16string_view(u" ") : text, &s)) return 0;
  return s.cy;
}

TGdiRtfMeasure::TGdiRtfMeasure(std::u16string face) : face_(std::move(face)) { dc_ = gdi::CreateDCW(u"DISPLAY"); }

TGdiRtfMeasure::~TGdiRtfMeasure() {
  if (dc_) gdi::SelectObject(dc_, nullptr);
  for (gdi::HFONT f : fonts_)
    if (f) gdi::DeleteObject(f);
  if (dc_) gdi::DeleteDC(dc_);
}

gdi::HFONT TGdiRtfMeasure::Font(bool bold, bool italic) {
  // Bold counts 1 and italic 2, giving slots 0 to 3.
  gdi::HFONT& f = fonts_[(bold ? 1 : 0) + (italic ? 2 : 0)];
  if (!f)
    f = gdi::CreateFontW(-1000, 0, 0, 0, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, italic ? 1 : 0, 0, 0,
                         gdi::DEFAULT_CHARSET, gdi::OUT_TT_PRECIS, gdi::CLIP_DEFAULT_PRECIS, gdi::DEFAULT_QUALITY, 0,
                         face_);
  return f;
}

double TGdiRtfMeasure::CharWidth(char16_t c, bool bold, bool italic) {
  const auto key = std::make_pair((bold ? 1 : 0) + (italic ? 2 : 0), c);
  if (auto it = widths_.find(key); it != widths_.end()) return it->second;
  double w = 0;
  if (gdi::HFONT f = Font(bold, italic); f && dc_) {
    gdi::SelectObject(dc_, f);
    gdi::SIZE s;
    if (gdi::GetTextExtentPoint32W(dc_, std::u16string_view(&c, 1), &s)) w = s.cx;
  }
  // A failed measurement is stored as 0 too, so it is not tried again.
  widths_[key] = w;
  return w;
}

double TGdiRtfMeasure::Descent(bool bold, bool italic) {
  gdi::HFONT f = Font(bold, italic);
  if (!f || !dc_) return 0;
  gdi::SelectObject(dc_, f);
  gdi::TEXTMETRICW m;
  return gdi::GetTextMetricsW(dc_, &m) ? m.tmDescent : 0;
}

}  // namespace vellumor
