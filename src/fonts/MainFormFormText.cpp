// Text of annotations and form fields: not a page object, so the run is given by arguments. It is
// painted by the same three ways as page text (PaintTextRun), without marking, rendering modes
// or the search for a similar installed face.
#include <cmath>

#include "app/FontDialog.h"
#include "app/MainForm.h"
#include "fonts/FontCodes.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {

// Packs the arguments into a target (where and at what scale) and a run (what to draw) for
// PaintTextRun. The run refers to ntext, text and wids without copying the widths, so the caller's
// buffer must last until this returns.
void TMainForm::OutTextForForms(gdi::TCanvas& canvas, float thezoom, int32_t height, int32_t dpi1, float xpp,
                                float ypp, float apagefx, float apagefy, uint32_t textcol, int32_t markit,
                                bool bitdraw, TBitmapPart* bit, bool addpath, bool, int32_t, int32_t, int32_t pixfx,
                                int32_t pixfy, float xppori, float yppori, int32_t fontnr, float fsize, float hoch,
                                float alpha, float fsizeTf, std::u16string_view ntext, std::u16string_view text,
                                bool fsizeisnegativ, const float* wids, TMatrixx matrix2, float tzvalue) {
  // Leaves what is already painted behind the glyphs visible.
  canvas.SetBkMode(gdi::TRANSPARENT);
  TTextTarget t{&canvas, thezoom, height, dpi1, xpp, ypp, apagefx, apagefy, textcol, markit, bitdraw, bit,
                addpath, pixfx, pixfy, xppori, yppori};
  TTextRunView v;
  v.fontnr = fontnr;
  v.fsize = fsize;
  v.hoch = hoch;
  v.alpha = alpha;
  v.fsizeTf = fsizeTf;
  v.ntext = ntext;
  v.text = text;
  v.fsizeisnegativ = fsizeisnegativ;
  v.wids = wids;
  // The count is taken from ntext, so a caller that gives widths must supply one for each of its
  // units.
  v.widcount = wids ? ntext.size() : 0;
  v.matrix2 = matrix2;
  v.tzvalue = tzvalue;
  v.forforms = true;
  PaintTextRun(t, v);
}

// Measures on the paint box canvas, whatever canvas the text is later drawn on. The result has one
// entry for each unit of txt in every case.
std::vector<float> TMainForm::SimpleRunWidths(int32_t fontnr, float fsize, std::u16string_view txt) {
  std::vector<float> wids(txt.size(), 0.0f);
  // An unknown font gives zero widths, not an empty list, so callers can still index by character.
  if (fontnr < 0 || static_cast<uint32_t>(fontnr) >= fonts.Count()) return wids;
  gdi::TCanvas& canvas = PaintBox1Canvas();
  const int32_t dpi = canvas.GetDeviceCaps(gdi::LOGPIXELSX);
  TFontRec& font = *fonts.GetObject(static_cast<uint32_t>(fontnr));

  // The measuring font: the font dialog's font with the record's face, at the size in pixels.
  std::u16string face = DefaultTextFaceName();
  // A face name of a single unit is treated like a missing one, and the default face stays.
  if (font.facename.size() > 1) face = font.facename;
  // GDI reads a negative height as the character height without internal leading: 12 points at 96
  // dpi give -16.
  int32_t height = -static_cast<int32_t>(std::nearbyint(fsize * dpi / 72.0));
  // Height 0 would make GDI choose a default size, and a positive one would mean the cell height,
  // so tiny sizes become one pixel.
  if (height >= 0) height = -1;
  const bool bold = FontDialog1 && FontDialog1->Font.bold();
  const bool italic = FontDialog1 && FontDialog1->Font.italic();
  gdi::HFONT measuring = gdi::CreateFontW(height, 0, 0, 0, bold ? gdi::FW_BOLD : gdi::FW_NORMAL, italic, 0, 0,
                                          gdi::DEFAULT_CHARSET, gdi::OUT_DEFAULT_PRECIS, gdi::CLIP_DEFAULT_PRECIS,
                                          gdi::DEFAULT_QUALITY, gdi::DEFAULT_PITCH, face);
  gdi::HFONT previous = gdi::SelectObject(&canvas, measuring);
  auto measure = [&](char16_t c) -> double {
    gdi::SIZE size;
    // A font that could not be created, or a failed measurement, counts as width 0 instead of
    // using an unset size.
    if (!measuring || !gdi::GetTextExtentPoint32W(&canvas, std::u16string_view(&c, 1), &size)) return 0;
    return size.cx;
  };
  ComputeTextWidths(font, txt, txt, fsize, fsize, dpi, measure, wids.data());
  // The previous font goes back first, because a font must not be deleted while it is selected
  // into a device context.
  gdi::SelectObject(&canvas, previous);
  if (measuring) gdi::DeleteObject(measuring);
  return wids;
}

// Draws one line of text at a point, turned by rotation in degrees, by measuring it and passing it
// on to OutTextForForms.
void TMainForm::OutTextSimple(gdi::TCanvas& can, int32_t fontnr, double xp, double yp, double fsize, double rotation,
                              const std::u16string& txt, uint32_t fcolor) {
  const std::vector<float> wids = SimpleRunWidths(fontnr, static_cast<float>(fsize), txt);
  // Only exact quarter turns move the starting point. With size 10 at (100, 200), 90 degrees
  // starts at (110, 190), 270 at (90, 190) and 180 at (100, 180); other angles turn about the
  // point as given.
  if (rotation == 90) {
    xp += fsize;
    yp -= fsize;
  } else if (rotation == 270) {
    xp -= fsize;
    yp -= fsize;
  } else if (rotation == 180) {
    yp -= 2 * fsize;
  }
  // This check is needed besides the one in SimpleRunWidths, which returns zeros for an unknown
  // font and does not stop the drawing.
  if (fontnr < 0 || static_cast<uint32_t>(fontnr) >= fonts.Count()) return;
  fonts.GetObject(static_cast<uint32_t>(fontnr));
  const double r = rotation * M_PI / 180.0;
  // The usual rotation matrix with no translation; 90 degrees gives about 0, 1, -1, 0. The
  // position travels separately in the call below.
  const TMatrixx matrix{static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r)),
                        static_cast<float>(-std::sin(r)), static_cast<float>(std::cos(r)), 0, 0};
  const float size = static_cast<float>(fsize);
  // The same text serves as both ntext and text, so its widths match the count taken there. The y
  // coordinate is passed with its sign turned.
  OutTextForForms(can, 100, 0, 72, static_cast<float>(xp), static_cast<float>(-yp), 0, 0, fcolor, -1, false, nullptr,
                  false, false, 0, 0, 0, 0, 0, 0, fontnr, size, size, 0, size, txt, txt, false,
                  wids.empty() ? nullptr : wids.data(), matrix, 100);
}

// Adds up the same widths OutTextSimple draws with, so text placed by this total lines up with
// what is painted. An unknown font or an empty text gives 0.
float TMainForm::OutTextSimpleTextWidth(int32_t fontnr, double fsize, const std::u16string& txt) {
  float total = 0;
  for (float w : SimpleRunWidths(fontnr, static_cast<float>(fsize), txt)) total += w;
  return total;
}

}  // namespace vellumor
