// TPDFCanvas writes a new PDF file from canvas-like calls: a document is begun, pages are filled
// with pictures in top-down coordinates and turned, and the document is ended. It numbers its
// own objects and knows nothing of an open document. Pages and their pictures are written as
// the calls come; the page tree, catalog, cross-reference table and trailer follow at EndDoc. With ispdfa the file is PDF/A-1b: XMP identification, calibrated colour for pictures.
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

// Pixels where they lie: rows from the top, stride bytes apart, each pixel blue, green, red and,
// at 4 bytes a pixel, a fourth byte never read.
struct TPixelRows {
  uint8_t* top = nullptr;
  int64_t stride = 0;
  int32_t width = 0, height = 0;
  int32_t bytesPerPixel = 4;  // 3 or 4
};

class TPDFCanvas {
 public:
  TPDFCanvas() = default;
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
  // pictures are coded group 4; 4- and 8-bit ones become 24 bits; 24- and 32-bit ones are coded
  // JPEG at the imaging library's quality at the time of the call (Flate when that fails). Other
  // depths draw nothing. di stays the caller's; its coded data are kept until the page is closed,
  // then only the picture's object number.
  void DrawDIB(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, const dib& di, int32_t xx1, int32_t yy1, int32_t xx2w,
               int32_t yy2w);
  // The same for a true-colour picture whose pixels are not a record (a page surface): coded
  // as DrawDIB codes a 24-bit picture of these pixels, without a copy of them.
  void DrawRows(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, const TPixelRows& rows);
  // Places picture number imageNR (counted from 0 in drawing order) again; a number that was
  // never drawn draws nothing.
  void DrawDIBOfImageNr(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, int32_t imageNR, int32_t xx1, int32_t yy1,
                        int32_t xx2w, int32_t yy2w);

  // Text into the current page's content (or the file outside a page), without and with LF.
  void write(std::string_view s);
  void writeln(std::string_view s);

  bool ispdfa = false;
  // Size of the page being drawn in PDF units; a page takes the size current when it is closed.
  int32_t PageWidth = 595;
  int32_t PageHeight = 841;

 private:
  enum class TImageCoding : uint8_t { Jpeg, Flate, Ccitt };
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
    std::vector<uint8_t> data;
  };

  void Output(std::string_view bytes);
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

  std::FILE* out_ = nullptr;
  std::filesystem::path target_, partial_;
  int64_t position_ = 0;
  bool failed_ = false;
};

}  // namespace vellumor
