// The widths of a text run as the page view measures them: the run's face (or the default face)
// at its size on the view's canvas, for characters its font gives no width.
#include <cmath>

#include "app/FontDialog.h"
#include "app/MainForm.h"
#include "fonts/FontCodes.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/GdiFonts.h"

namespace vellumor {

namespace {

// The measuring font for widths a font does not give: the font dialog's font with the record's
// face at the run's effective size. One object is kept and made again only when the request
// changes; it stays selected in the page view's canvas.
struct MeasuringFont {
  gdi::HFONT font = nullptr;
  std::u16string face;
  int32_t height = 0;
  bool bold = false, italic = false;

  ~MeasuringFont() {
    if (font) gdi::DeleteObject(font);
  }

  void SelectInto(gdi::TCanvas& canvas, const std::u16string& wantedface, int32_t wantedheight, bool wantedbold,
                  bool wanteditalic) {
    if (!font || face != wantedface || height != wantedheight || bold != wantedbold || italic != wanteditalic) {
      gdi::HFONT made = gdi::CreateFontW(wantedheight, 0, 0, 0, wantedbold ? gdi::FW_BOLD : gdi::FW_NORMAL,
                                         wanteditalic, 0, 0, gdi::DEFAULT_CHARSET, gdi::OUT_DEFAULT_PRECIS,
                                         gdi::CLIP_DEFAULT_PRECIS, gdi::DEFAULT_QUALITY, gdi::DEFAULT_PITCH,
                                         wantedface);
      gdi::SelectObject(&canvas, made);
      if (font) gdi::DeleteObject(font);
      font = made;
      face = wantedface;
      height = wantedheight;
      bold = wantedbold;
      italic = wanteditalic;
    }
    gdi::SelectObject(&canvas, font);
  }
};

// Never destroyed: the font registry is a function-local static made after this one, so it
// would be gone by the time this font's destructor ran at exit.
MeasuringFont& Measuring() {
  static MeasuringFont* measuring = new MeasuringFont;
  return *measuring;
}

}  // namespace

void TMainForm::RenderTextWids() {
  gdi::TCanvas& canvas = PaintBox1Canvas();
  const int32_t dpi = canvas.GetDeviceCaps(gdi::LOGPIXELSX);
  if (!atext || atext->fontnr < 0 || static_cast<uint32_t>(atext->fontnr) >= fonts.Count()) return;
  ttext* run = atext;
  TFontRec* font = fonts.GetObject(static_cast<uint32_t>(run->fontnr));
  const std::u16string empty;
  const std::u16string& codes = run->textobj ? run->textobj->ntext : empty;
  const std::u16string& display = run->textobj ? run->textobj->text : empty;
  run->wids.assign(codes.size(), 0.0f);
  run->adds.assign(codes.size(), 0.0f);

  int32_t height = -static_cast<int32_t>(std::nearbyint(run->fsize * dpi / 72.0));  // halves to even
  if (height >= 0) height = -1;
  const bool bold = FontDialog1 && FontDialog1->Font.bold();
  const bool italic = FontDialog1 && FontDialog1->Font.italic();
  Measuring().SelectInto(canvas, font->facename.size() > 1 ? font->facename : DefaultTextFaceName(), height, bold,
                         italic);
  auto measure = [&canvas](char16_t c) -> double {
    gdi::SIZE size;
    if (!gdi::GetTextExtentPoint32W(&canvas, std::u16string_view(&c, 1), &size)) return 0;
    return size.cx;
  };
  ComputeTextWidths(*font, codes, display, run->fsizeTf, run->fsize, dpi, measure, run->wids.data());
}

}  // namespace vellumor
