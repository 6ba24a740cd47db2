// Lines recognised in a picture of the document, saved as DXF: the picture becomes a 24-bit
// working picture, and the filtered black-and-white result goes back into it.
#include "core/AtomicOutput.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "export/LinesOfPicture.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

namespace {

// Traces the lines of a bitmap into doc.recognizedlines and saves them as DXF. RecognizeLinesIn
// converts the bitmap to RGB, reduces it to black and white, traces it and writes the result back
// over the bitmap. SaveAsDXF then reads the shared line list and takes only the size from the
// bitmap, so recognition has to run first. RecognizeLinesOfPicture finds a picture on a page and
// sends a 24-bit copy of it down the same path.
bool PictureToRgb(const dib& di, TRgbPicture& out) {
  const int32_t w = DibWidth(di), h = DibHeight(di), bits = DibBitCount(di);
  if (!di.poi || !di.pmi || w <= 0 || h <= 0) return false;
  if (!out.Resize(w, h)) return false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = getpixel(di, x, y);
      uint8_t* p = out.At(x, y);
      // Up to 8 bits a pixel is an index into the colour table. Deeper pixels hold red in the
      // lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
      if (bits <= 8) {
        const RGBQUAD& q = di.pmi->bmiColors[v & 0xFF];
        p[0] = q.rgbRed, p[1] = q.rgbGreen, p[2] = q.rgbBlue;
      } else {
        p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v >> 16);
      }
    }
  return true;
}

void RgbToPicture(const TRgbPicture& in, dib& di) {
  dib out;
  newdib(out, in.width, in.height, 24);
  // di is replaced only once the new bitmap exists; if it cannot be created, di keeps its old
  // content.
  if (!out.poi) return;
  for (int32_t y = 0; y < in.height; ++y)
    for (int32_t x = 0; x < in.width; ++x) {
      const uint8_t* p = in.At(x, y);
      setpixel(out, x, y, p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16));
    }
  di = std::move(out);
}

}  // namespace

// Returns false for an empty or unconvertible picture and when band stops the trace. After a stop,
// di still receives the black-and-white picture and the lines found so far stay in the document.
bool RecognizeLinesIn(TDocument& doc, dib& di, int32_t threshold,
                      const std::function<bool(int32_t row, int32_t height)>& band) {
  if (!di.poi) return false;
  TRgbPicture picture;
  if (!PictureToRgb(di, picture) || !PrepareForRecognition(picture)) {
    doc.DocumentError(TDocument::MessageText(132));
    return false;
  }
  TRgbPicture bw = ToBlackWhite(picture, threshold);
  // Only bw is needed from here on, so the colour copy is dropped before the long trace.
  picture = TRgbPicture();
  // Cleared only after the conversions, so a picture that cannot be converted leaves the earlier
  // lines in place.
  doc.recognizedlines.clear();
  bool stopped = false;
  if (!LinienErkenne(bw, doc.recognizedlines, [&](int32_t row, int32_t height) {
        // The flag tells a stop by the caller apart from the other reason for a false result. Once
        // set it stays set, and band is not asked again.
        if (band && !band(row, height)) stopped = true;
        return !stopped;
      }))
    doc.DocumentError(TDocument::MessageText(132));  // too large to filter: the unfiltered picture was traced
  RgbToPicture(bw, di);
  return !stopped;
}

bool SaveAsDXF(TDocument& doc, const std::filesystem::path& fname, const dib& di) {
  const std::string text = LinesAsDxf(doc.recognizedlines, DibWidth(di), DibHeight(di));
  TAtomicOutput file;
  if (!file.Open(fname) || !file.Write(text) || !file.Commit()) {
    doc.DocumentError(TDocument::MessageText(5) + Utf8ToUtf16(fname.string()));
    return false;
  }
  return true;
}

bool TDocument::ExportalsDXFDatei(dib& di, const std::filesystem::path& fname, int32_t threshold,
                                  const std::function<bool(int32_t row, int32_t height)>& band) {
  // The order matters: a failed or stopped recognition writes no file.
  return RecognizeLinesIn(*this, di, threshold, band) && SaveAsDXF(*this, fname, di);
}

bool TDocument::RecognizeLinesOfPicture(const std::filesystem::path& fname, int32_t page, int32_t picture,
                                        int32_t threshold) {
  InterpretForExport(page);
  int32_t seen = 0;
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    ttext& o = texte[i];
    // picture counts from one over the picture objects of this page. seen rises only when the
    // first two tests pass, so a value of 3 skips two pictures whatever lies between them.
    if (o.page != page || o.objtyp != kObjPicture || ++seen != picture) continue;
    // The tool hands over a copy of the picture's bitmap: the page keeps its own.
    dib copy;
    if (o.bilddi) {
      copy = *o.bilddi;
    } else if (o.bildnr >= 0 && static_cast<uint32_t>(o.bildnr) < bilder.Count()) {
      // LoadOnePicture takes no argument, so abild has to point at the wanted picture before the
      // call; the bitmap is read through it afterwards.
      abild = &bilder[static_cast<uint32_t>(o.bildnr)];
      if (!abild->di.poi) LoadOnePicture();
      copy = abild->di;
    }
    if (!copy.poi) return false;
    dib own;
    newdib(own, DibWidth(copy), DibHeight(copy), 24);
    if (!own.poi) return false;
    for (int32_t y = 0; y < DibHeight(copy); ++y)
      for (int32_t x = 0; x < DibWidth(copy); ++x) {
        uint32_t v = getpixel(copy, x, y);
        // Palette colours are resolved here because the 24-bit copy has no colour table to look
        // them up in.
        if (DibBitCount(copy) <= 8) {
          const RGBQUAD& q = copy.pmi->bmiColors[v & 0xFF];
          v = q.rgbRed | (uint32_t{q.rgbGreen} << 8) | (uint32_t{q.rgbBlue} << 16);
        }
        setpixel(own, x, y, v);
      }
    return ExportalsDXFDatei(own, fname, threshold);
  }
  return false;
}

}  // namespace vellumor
