// TPDFCanvas writes a new PDF file from canvas-like calls: a document is begun, pages are filled
// with pictures in top-down coordinates and turned, and the document is ended. It numbers its
// own objects and knows nothing of an open document. Pages and their pictures are written as
// the calls come; the fonts, one resource dictionary for all pages, the page tree, catalog,
// cross-reference table and trailer follow at EndDoc. With ispdfa the file is PDF/A-1b: XMP
// identification, an sRGB output intent, calibrated colour for pictures, fonts embedded.
//
// Lines, rectangles and text take the caller's pen, brush and font as records, written into a
// page only when they differ from what the page already holds. Text measures come from the
// installed face at 72 pixels per inch, so they are PDF units. Characters of Windows-1252 go
// through a TrueType font with WinAnsiEncoding; any other character goes through an embedded
// Identity-H Type0 font of the same face whose Unicode map gives the text back.
//
// The file is written beside its target under a new name and renamed over it only when EndDoc
// completes it, so a failed or abandoned document never leaves a partial file behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

namespace gdi {
struct GdiFont;
struct FontDC;
}  // namespace gdi

// Colours as the platform keeps them: red in the low byte, then green, then blue.
enum class TCanvasPenStyle : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear, InsideFrame };
struct TCanvasPen {
  TCanvasPenStyle style = TCanvasPenStyle::Solid;
  int32_t width = 1;
  uint32_t color = 0;
  bool operator==(const TCanvasPen&) const = default;
};

enum class TCanvasBrushStyle : uint8_t { Solid, Clear };
struct TCanvasBrush {
  TCanvasBrushStyle style = TCanvasBrushStyle::Solid;
  uint32_t color = 0xFFFFFF;
  bool operator==(const TCanvasBrush&) const = default;
};

// Style bits of a canvas font.
inline constexpr uint8_t kCanvasFontBold = 1, kCanvasFontItalic = 2, kCanvasFontUnderline = 4,
                         kCanvasFontStrikeOut = 8;
struct TCanvasRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TCanvasFont {
  std::u16string name = u"Microsoft Sans Serif";
  uint8_t style = 0;
  int32_t size = 8;  // points
  uint32_t color = 0;
};

// Pixels where they lie: rows from the top, stride bytes apart, each pixel blue, green, red and,
// at 4 bytes a pixel, a fourth byte never read.
struct TCanvasRows {
  uint8_t* top = nullptr;
  int64_t stride = 0;
  int32_t width = 0, height = 0;
  int32_t bytesPerPixel = 4;  // 3 or 4
};

class TPDFCanvas {
 public:
  TPDFCanvas();
  // Ends a document still open, as EndDoc.
  ~TPDFCanvas();
  TPDFCanvas(const TPDFCanvas&) = delete;
  TPDFCanvas& operator=(const TPDFCanvas&) = delete;

  // Creates the file and writes its header and the first page's stream; false, with the canvas
  // still closed, when the file cannot be created.
  bool BeginDoc(const std::filesystem::path& fname);
  // Closes the current page (with the current PageWidth and PageHeight) and opens the next.
  void NewPage();
  // Closes the last page, writes the rest of the file and puts it in place of fname. True when
  // the file was written; false when no document was open or writing failed (no file is left).
  bool EndDoc();
  // Drops the document being written: the partial file is removed, the target untouched.
  void AbortDoc();
  bool isincreation() const { return out_ != nullptr; }

  // Places picture di into the rectangle whose top-left corner is (x1, y1) and whose width and
  // height are x2w and y2w. xx1 and yy1 are not used; xx2w and yy2w must be non-zero. 1-bit
  // pictures are coded group 4 (JBIG2 with usejbig2); 4- and 8-bit ones become 24 bits; 24- and
  // 32-bit ones are coded JPEG (JPEG 2000 with usejpeg2000) at the imaging library's quality at
  // the time of the call (Flate when that fails). Other depths draw nothing. di stays the
  // caller's; its coded data are kept until the page is closed (in memory, or in a temporary file
  // with usetempfileforimages), then only the picture's object number.
  void DrawDIB(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, const dib& di, int32_t xx1, int32_t yy1, int32_t xx2w,
               int32_t yy2w);
  // The same for a true-colour picture whose pixels are not a record (a page surface): coded
  // as DrawDIB codes a 24-bit picture of these pixels, without a copy of them.
  void DrawRows(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, const TCanvasRows& rows);
  // Places picture number imageNR (counted from 0 in drawing order) again; a number that was
  // never drawn draws nothing.
  void DrawDIBOfImageNr(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, int32_t imageNR, int32_t xx1, int32_t yy1,
                        int32_t xx2w, int32_t yy2w);

  // The pen position for LineTo; nothing is written.
  void MoveTo(int32_t xp, int32_t yp);
  // A stroked line from penpos; penpos moves there even when the pen is clear.
  void LineTo(int32_t xp, int32_t yp);
  // A filled rectangle without outline; the right and bottom edges are exclusive.
  void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void FillRect(const TCanvasRect& rre) { FillRect(rre.left, rre.top, rre.right, rre.bottom); }
  // Filled and outlined; with a clear pen as FillRect, with a clear brush four strokes.
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void Rectangle(const TCanvasRect& rre) { Rectangle(rre.left, rre.top, rre.right, rre.bottom); }
  // One line of text whose cell's top-left corner is at (x, y); the baseline is one unit above
  // the cell's bottom.
  void TextOut(int32_t x, int32_t y, std::u16string_view text);
  // The same to a hundredth of a unit, for callers that lay text out finer than whole units.
  void TextOut(double x, double y, std::u16string_view text);
  // Width and cell height of the text in PDF units for the current font.
  int32_t TextWidth(std::u16string_view text);
  int32_t TextHeight(std::u16string_view text);

  // The body of a PDF literal string: \\, \( and \) escaped, controls as \n \r \t \b \f or three
  // octal digits; the rest as its Windows-1252 byte (the caller passes only such characters).
  static std::string EscapeString(std::u16string_view text);
  // The /BaseFont of a font record as a PDF name ("/" included): #xx escapes, then ",Bold",
  // ",Italic" or ",BoldItalic".
  static std::string BaseFontName(std::u16string_view name, uint8_t style);

  // Why the last EndDoc wrote no PDF/A claim although ispdfa was set (a font that could not be
  // embedded); empty otherwise.
  const std::string& EndDocMessage() const { return enddocmessage_; }

  // Text into the current page's content (or the file outside a page), without and with LF.
  void write(std::string_view s);
  void writeln(std::string_view s);

  bool ispdfa = false;
  // 1-bit pictures as JBIG2 instead of group 4.
  bool usejbig2 = false;
  // Other pictures as JPEG 2000 instead of JPEG (not with ispdfa: PDF/A-1 has no JPEG 2000).
  bool usejpeg2000 = false;
  // The open page's coded pictures wait in a private temporary file instead of memory.
  bool usetempfileforimages = false;
  // Every font's program embedded (as with ispdfa), so the file shows the faces it was made with.
  bool embedfonts = false;
  TCanvasPen pen;
  TCanvasBrush brush;
  TCanvasFont font;
  struct {
    int32_t x = 0, y = 0;
  } penpos;
  // Size of the page being drawn in PDF units; a page takes the size current when it is closed.
  int32_t PageWidth = 595;
  int32_t PageHeight = 841;

 private:
  enum class TImageCoding : uint8_t { Jpeg, Jpx, Flate, Ccitt, Jbig2 };
  struct TObjRec {
    int64_t pos = 0;
    int32_t gen = 0;
    bool free = false;
  };
  struct TPageProps {
    int32_t width = 0, height = 0;
    int32_t contentsnr = 0;
  };
  struct TImageRec {
    int32_t width = 0, height = 0;
    TImageCoding coding = TImageCoding::Jpeg;
    std::vector<uint8_t> data, globals;
    // With usetempfileforimages: where data lies in the temporary file (data stays empty).
    int64_t fileoffset = -1, filesize = 0;
  };
  struct TFontRecord {
    std::u16string name;
    uint8_t style = 0;
    // Characters outside Windows-1252 drawn with the font, by UTF-16 unit.
    std::vector<bool> unicodeused;
    bool anyunicode = false;
  };
  // Installed-face lookups by name, style and em height.
  struct TMeasureFont {
    std::u16string name;
    uint8_t style = 0;
    int32_t height = 0;
    gdi::GdiFont* handle = nullptr;
  };

  void Output(std::string_view bytes);
  int32_t FontIndex(std::u16string_view name, uint8_t style);
  void ApplyPen();
  void ApplyBrush();
  void ApplyFont(bool unicode);
  void WriteRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* op);
  void WriteText(const std::string& x, const std::string& y, std::u16string_view text);
  gdi::FontDC* MeasureDC(std::u16string_view name, uint8_t style, int32_t height);
  void WriteFonts(std::vector<int32_t>& simplenrs, std::vector<int32_t>& unicodenrs, bool embed);
  std::vector<uint8_t> FontProgram(const TFontRecord& rec);
  void WriteFlateStream(std::string_view extra, std::string_view data);
  int32_t StartObject();
  int32_t StartDictObject();
  void EndDictObject();
  void EndObject();
  void StartPageStream();
  void EndPageStream();
  void PlaceImage(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, size_t k);
  // Keeps a coded picture for the open page and places it.
  void AddImage(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, TImageRec&& image);
  int32_t WriteImage(const TImageRec& image);
  std::string XmpText();
  void CloseFile(bool keep);

  std::vector<TObjRec> objs;
  std::vector<TPageProps> PageProps;
  // Object number of every picture drawn so far (0 until its page is closed), and the coded
  // pictures of the open page, which go to the file after that page's content stream.
  std::vector<int32_t> imageobjs;
  std::vector<TImageRec> pendingimages;
  int32_t metaobjnr = 0, rootObjNr = 0, parentnr = 0, contentsnr = 0;
  int32_t apages = 0;
  std::string streambuf;
  bool instream = false;
  std::vector<TFontRecord> FontList;
  TCanvasPen open;
  TCanvasBrush oBrush;
  int32_t ofontnr = 0, ofontsize = 0;
  bool ofontunicode = false;
  bool fontsetted = false, brushsetted = false, pensetted = false;
  bool nofill = false, noline = false;
  bool claimpdfa_ = false;
  std::string enddocmessage_;
  std::vector<TMeasureFont> measurefonts_;
  gdi::FontDC* mycanbit = nullptr;
  std::FILE* imagefile_ = nullptr;

  std::FILE* out_ = nullptr;
  std::filesystem::path target_, partial_;
  int64_t position_ = 0;
  bool failed_ = false;
};

}  // namespace vellumor
