// The PDF output of the import window's document: one PDF page per layout page, drawn with the
// screen painter's rules in points on the PDF-writing canvas. Every page is 20 points wider and
// taller than the paper, whose area lies at its top-left corner. Letters are placed to a
// hundredth of a point (whole points jitter each letter by up to one point, which splits words
// in text extraction at small sizes). A file that cannot be made or completed, or an import
// stopped with Escape, leaves no file behind.
#include <cmath>

#include "convert/PDFWriterCanvas.h"
#include "convert/WordLayout.h"
#include "convert/WordPagePainter.h"
#include "core/Translation.h"

namespace vellumor {

namespace {

class TPdfImportTarget final : public TImportPaintTarget {
 public:
  explicit TPdfImportTarget(TPDFCanvas& pdf) : pdf_(pdf) {}

  void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor32 color) override {
    pdf_.brush.style = TCanvasBrushStyle::Solid;
    pdf_.brush.color = color;
    pdf_.FillRect(x1, y1, x2, y2);
  }
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor32 pen, int32_t penwidth, bool fill,
                 TColor32 brush) override {
    pdf_.pen.style = penwidth > 0 ? TCanvasPenStyle::Solid : TCanvasPenStyle::Clear;
    pdf_.pen.color = pen;
    pdf_.pen.width = penwidth;
    pdf_.brush.style = fill ? TCanvasBrushStyle::Solid : TCanvasBrushStyle::Clear;
    pdf_.brush.color = brush;
    if (fill) pdf_.FillRect(x1, y1, x2, y2);
    if (penwidth > 0) {
      pdf_.brush.style = TCanvasBrushStyle::Clear;
      pdf_.Rectangle(x1, y1, x2, y2);
    }
    pdf_.pen.width = 1;
    pdf_.pen.style = TCanvasPenStyle::Solid;
    pdf_.brush.style = TCanvasBrushStyle::Solid;
  }
  // Ellipses are not written.
  void Ellipse(int32_t, int32_t, int32_t, int32_t, TColor32, int32_t, bool, TColor32) override {}
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor32 color, int32_t width) override {
    pdf_.pen.style = TCanvasPenStyle::Solid;
    pdf_.pen.color = color;
    pdf_.pen.width = width;
    pdf_.MoveTo(x1, y1);
    pdf_.LineTo(x2, y2);
    pdf_.pen.width = 1;
  }
  void SetFont(const std::u16string& name, double size, uint8_t style, uint8_t /*charset*/) override {
    pdf_.font.name = name;
    pdf_.font.size = std::max(1, static_cast<int32_t>(std::trunc(size)));
    pdf_.font.style = static_cast<uint8_t>(style & (kCanvasFontBold | kCanvasFontItalic));
  }
  double TextWidth(std::u16string_view text) override { return pdf_.TextWidth(text); }
  double TextHeight(std::u16string_view text) override { return pdf_.TextHeight(text); }
  void Text(double x, double y, std::u16string_view text, TColor32 color) override {
    pdf_.font.color = color;
    pdf_.TextOut(x, y, text);
  }
  void Picture(int32_t x, int32_t y, int32_t w, int32_t h, const dib& picture) override {
    if (w <= 0 || h <= 0 || DibWidth(picture) <= 0 || DibHeight(picture) <= 0) return;
    pdf_.DrawDIB(x, y, w, h, picture, 0, 0, DibWidth(picture), DibHeight(picture));
  }
  void ClipRect(int32_t, int32_t, int32_t, int32_t) override {}
  void ClipOff() override {}

 private:
  TPDFCanvas& pdf_;
};

}  // namespace

void TWordLayout::DrawPagesPDF(TPDFCanvas& pdf, int32_t printpage) {
  const int32_t dpi = std::max(1, printerdpi);
  const int32_t PW = static_cast<int32_t>(static_cast<int64_t>(printerpagewidth) * 72 / dpi);
  const int32_t PH = static_cast<int32_t>(static_cast<int64_t>(printerpageheight) * 72 / dpi);
  pdf.PageWidth = PW + 20;
  pdf.PageHeight = PH + 20;
  pdf.font.name = Gfontname;
  pdf.font.size = std::max(1, static_cast<int32_t>(std::trunc(Gfontsize)));
  pdf.font.style = static_cast<uint8_t>(Gfontstyle & (kCanvasFontBold | kCanvasFontItalic));
  pdf.font.color = Gfontcolor;
  pdf.brush.style = TCanvasBrushStyle::Solid;
  pdf.brush.color = 0xFFFFFF;
  pdf.pen.style = TCanvasPenStyle::Solid;
  pdf.pen.color = 0;
  pdf.pen.width = 1;
  TImportPageGeometry g;
  g.screen = false;
  g.m = kImportMmPerInch / 72.0;
  g.p = 1;
  // The paper's corner is the page's corner: the screen's frame offsets cancel.
  g.L = -1;
  g.T = -2;
  g.PW = PW;
  g.PH = PH;
  g.dpi = 72;
  g.pagecount = std::max(1, GetAnzPages());
  TPdfImportTarget target(pdf);
  bool relayout = false;
  PaintImportPage(target, g, printpage, relayout);
}

bool TWordLayout::SavePDFFile(const std::filesystem::path& fname) {
  auto refuse = [&] {
    std::u16string text = u"Error: can not create the following file: ";
    TranslateTextNo(text, 5);
    ShowInfoMessage(text + fname.u16string());
  };
  TPDFCanvas pdf;
  pdf.embedfonts = true;
  const int32_t dpi = std::max(1, printerdpi);
  pdf.PageWidth = static_cast<int32_t>(static_cast<int64_t>(printerpagewidth) * 72 / dpi) + 20;
  pdf.PageHeight = static_cast<int32_t>(static_cast<int64_t>(printerpageheight) * 72 / dpi) + 20;
  bool written = false;
  if (pdf.BeginDoc(fname)) {
    const int32_t pages = GetAnzPages();
    bool stopped = false;
    for (int32_t i = 0; i < pages; ++i) {
      DrawPagesPDF(pdf, i);
      ProcessMessages();
      if (escapepressed) {
        stopped = true;
        break;
      }
      if (i < pages - 1) pdf.NewPage();
    }
    if (stopped) {
      pdf.AbortDoc();
    } else {
      written = pdf.EndDoc();
      if (!written) refuse();
    }
  } else {
    refuse();
  }
  SetProStatus(0);
  return written;
}

}  // namespace vellumor
