// Object 1 is the procedure set; then each page's content stream, its length and the pictures
// first drawn on it (in drawing order) follow one another; EndDoc writes the metadata (PDF/A), the
// fonts, the resource dictionary every page shares, the page tree root, the pages, the catalog,
// the outline root and (PDF/A) the output intent with its profile. Every line ends with LF alone.
// One dictionary for all pages keeps the file linear in pages and pictures: a list per page
// would grow with their product.
// Pictures are coded when they are drawn, so no bitmap is held beyond the call, and written when
// their page is closed, so no coded picture outlives its page; a picture whose coding fails
// still gets its object (as Flate).
#include "interpret/SrgbProfile.h"
#include "convert/PDFWriterCanvas.h"

#include <unistd.h>


#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "core/PdfStrings.h"
#include "core/Random.h"
#include "platform/gdi/GdiFonts.h"
#include "images/BilevelPictures.h"
#include "images/DepthPromotion.h"
#include "images/PicturePacking.h"
#include "platform/pixtrel3/JpegRows.h"

namespace vellumor {

namespace {

constexpr std::string_view kCalRgb =
    "[ /CalRGB<< /WhitePoint [0.9505 1.0000 1.0890]/Gamma [1.8000 1.8000 1.8000]/Matrix [ 0.4497 0.2446 0.0252 "
    "0.3163 0.6720 0.1412 0.1845 0.0833 0.9227]>>]";
constexpr std::string_view kCalGray = "[ /CalGray<< /WhitePoint [0.9505 1.0000 1.0890] >>]";

// The largest offset the ten digits of a cross-reference entry hold.
constexpr int64_t kMaxXrefOffset = 9'999'999'999;

std::string Num(int64_t v) { return std::to_string(v); }

std::string ZeroPad(int64_t v, int width) {
  std::string s = Num(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return s;
}

// A 1 x 1 white Flate picture: what a picture that could not be coded at all shows.
std::vector<uint8_t> WhitePixel() {
  const uint8_t white[3] = {255, 255, 255};
  std::vector<uint8_t> z;
  Deflate(white, z);
  return z;
}

// Red, green, blue per pixel from the top row down, as a Flate picture holds them.
bool PackPixelRowsRgb(const TCanvasRows& rows, std::vector<uint8_t>& out) {
  out.clear();
  const uint64_t size = uint64_t{3} * static_cast<uint64_t>(rows.width) * static_cast<uint64_t>(rows.height);
  if (size > SIZE_MAX / 2) return false;
  out.resize(static_cast<size_t>(size));
  uint8_t* dst = out.data();
  for (int32_t y = 0; y < rows.height; ++y) {
    const uint8_t* src = rows.top + int64_t{y} * rows.stride;
    for (int32_t x = 0; x < rows.width; ++x, src += rows.bytesPerPixel, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
  }
  return true;
}

// A colour byte over 255 in the shortest form of up to 15 significant digits: 0, 1, 0.501960784313725.
std::string ColourNumber(uint32_t byte) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, byte / 255.0, std::chars_format::general, 15);
  return std::string(buffer, end);
}

std::string RgbNumbers(uint32_t colour) {
  return ColourNumber(colour & 0xFF) + " " + ColourNumber(colour >> 8 & 0xFF) + " " + ColourNumber(colour >> 16 & 0xFF);
}

}  // namespace

TPDFCanvas::TPDFCanvas() : mycanbit(gdi::CreateDCW(u"DISPLAY")) {}

TPDFCanvas::~TPDFCanvas() {
  if (isincreation()) EndDoc();
  if (mycanbit) gdi::SelectObject(mycanbit, nullptr);
  for (TMeasureFont& m : measurefonts_) gdi::DeleteObject(m.handle);
  if (mycanbit) gdi::DeleteDC(mycanbit);
  if (imagefile_) std::fclose(imagefile_);
}

void TPDFCanvas::ApplyPen() {
  if (pensetted && pen == open) return;
  noline = false;
  switch (pen.style) {
    case TCanvasPenStyle::Solid:
    case TCanvasPenStyle::InsideFrame: writeln("[ ] 0 d"); break;
    case TCanvasPenStyle::Dash: writeln("[3] 0 d"); break;
    case TCanvasPenStyle::Dot: writeln("[1] 0 d"); break;
    case TCanvasPenStyle::DashDot: writeln("[3 1 1 1] 0 d"); break;
    case TCanvasPenStyle::DashDotDot: writeln("[3 1 1 1 1 1] 0 d"); break;
    case TCanvasPenStyle::Clear: noline = true; break;
  }
  if (!noline) {
    writeln(Num(pen.width) + " w");
    writeln(RgbNumbers(pen.color) + " RG");
  }
  pensetted = true;
  open = pen;
}

void TPDFCanvas::ApplyBrush() {
  if (brushsetted && brush == oBrush) return;
  nofill = brush.style == TCanvasBrushStyle::Clear;
  if (!nofill) writeln(RgbNumbers(brush.color) + " rg");
  brushsetted = true;
  oBrush = brush;
}

void TPDFCanvas::ApplyFont(bool unicode) {
  if (!brushsetted || oBrush.color != font.color) {
    writeln(RgbNumbers(font.color) + " rg");
    oBrush.color = font.color;
  }
  const int32_t n = FontIndex(font.name, font.style);
  if (fontsetted && n == ofontnr && font.size == ofontsize && unicode == ofontunicode) return;
  writeln((unicode ? "/U" : "/F") + Num(n) + " " + Num(font.size) + " Tf");
  ofontnr = n;
  ofontsize = font.size;
  ofontunicode = unicode;
  fontsetted = true;
}

void TPDFCanvas::MoveTo(int32_t xp, int32_t yp) {
  if (!isincreation()) return;
  penpos.x = xp;
  penpos.y = yp;
}

void TPDFCanvas::LineTo(int32_t xp, int32_t yp) {
  if (!isincreation()) return;
  ApplyPen();
  if (!noline) {
    writeln(Num(penpos.x) + " " + Num(int64_t{PageHeight} - penpos.y - 1) + " m");
    writeln(Num(xp) + " " + Num(int64_t{PageHeight} - yp - 1) + " l");
    writeln("S");
  }
  penpos.x = xp;
  penpos.y = yp;
}

void TPDFCanvas::WriteRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* op) {
  // Right and bottom edges exclusive, as on a screen canvas.
  const int64_t w = x2 > x1 ? int64_t{x2} - x1 - 1 : int64_t{x2} - x1 + 1;
  const int64_t h = y2 > y1 ? int64_t{y2} - y1 - 1 : int64_t{y2} - y1 + 1;
  writeln(Num(x1) + " " + Num(int64_t{PageHeight} - y2) + " " + Num(w) + " " + Num(h) + " re");
  writeln(op);
}

void TPDFCanvas::FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!isincreation() || x1 == x2 || y1 == y2) return;
  ApplyBrush();
  if (!nofill) WriteRect(x1, y1, x2, y2, "f");
}

void TPDFCanvas::Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!isincreation()) return;
  if (pen.style == TCanvasPenStyle::Clear) {
    FillRect(x1, y1, x2, y2);
    return;
  }
  if (x1 == x2 || y1 == y2) return;
  ApplyPen();
  ApplyBrush();
  if (!nofill) {
    WriteRect(x1, y1, x2, y2, "B");
    return;
  }
  MoveTo(x1, y1);
  LineTo(x2 - 1, y1);
  LineTo(x2 - 1, y2 - 1);
  LineTo(x1, y2 - 1);
  LineTo(x1, y1);
}

void TPDFCanvas::Output(std::string_view bytes) {
  if (!out_ || failed_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) failed_ = true;
  position_ += static_cast<int64_t>(bytes.size());
}

void TPDFCanvas::write(std::string_view s) {
  if (instream) streambuf.append(s);
  else Output(s);
}

void TPDFCanvas::writeln(std::string_view s) {
  write(s);
  write("\n");
}

int32_t TPDFCanvas::StartObject() {
  objs.push_back(TObjRec{position_, 0, false});
  const auto n = static_cast<int32_t>(objs.size() - 1);
  writeln(Num(n) + " 0 obj");
  return n;
}

int32_t TPDFCanvas::StartDictObject() {
  const int32_t n = StartObject();
  writeln("<<");
  return n;
}

void TPDFCanvas::EndDictObject() {
  writeln(">>");
  writeln("endobj");
}

void TPDFCanvas::EndObject() { writeln("endobj"); }

bool TPDFCanvas::BeginDoc(const std::filesystem::path& fname) {
  if (isincreation()) return false;
  // A new file beside the target, made exclusively; EndDoc renames it over the target.
  for (int attempt = 0; attempt < 100 && !out_; ++attempt) {
    std::filesystem::path part = fname;
    part += ".part" + std::to_string(attempt);
    out_ = std::fopen(part.c_str(), "wbx");
    if (out_) partial_ = part;
    else if (errno != EEXIST) return false;
  }
  if (!out_) return false;
  target_ = fname;
  position_ = 0;
  failed_ = false;
  objs.clear();
  PageProps.clear();
  imageobjs.clear();
  pendingimages.clear();
  FontList.clear();
  enddocmessage_.clear();
  // PDF/A-1 is PDF 1.4; JPEG 2000 needs 1.5 (and is not written for PDF/A).
  writeln(ispdfa ? "%PDF-1.4" : usejpeg2000 ? "%PDF-1.5" : "%PDF-1.3");
  // PDF/A-1 6.1.2: a comment of bytes above 127 right after the header marks the file binary.
  if (ispdfa) writeln("%\xE2\xE3\xCF\xD3");
  objs.push_back(TObjRec{0, 65535, true});
  StartObject();
  writeln("[/PDF /Text /ImageB /ImageC /ImageI]");
  EndObject();
  apages = 0;
  StartPageStream();
  return true;
}

void TPDFCanvas::StartPageStream() {
  ++apages;
  const int32_t n = StartObject();
  contentsnr = n;
  writeln("<< /Length " + Num(n + 1) + " 0 R /Filter /FlateDecode >>");
  writeln("stream");
  streambuf.clear();
  instream = true;
  // Each page states its pen, brush and font in full.
  fontsetted = brushsetted = pensetted = false;
}

void TPDFCanvas::EndPageStream() {
  std::vector<uint8_t> z;
  const bool ok = Deflate({reinterpret_cast<const uint8_t*>(streambuf.data()), streambuf.size()}, z);
  instream = false;
  std::string().swap(streambuf);
  if (!ok) failed_ = true;
  Output({reinterpret_cast<const char*>(z.data()), z.size()});
  writeln("");
  writeln("endstream");
  writeln("endobj");
  StartObject();
  writeln(Num(static_cast<int64_t>(z.size())));
  EndObject();
  PageProps.push_back(TPageProps{PageWidth, PageHeight, contentsnr});
  // The page's pictures come after its content stream, which is only complete now.
  const size_t first = imageobjs.size() - pendingimages.size();
  for (size_t k = 0; k < pendingimages.size(); ++k) imageobjs[first + k] = WriteImage(pendingimages[k]);
  std::vector<TImageRec>().swap(pendingimages);
  // The next page's pictures start the file again.
  if (imagefile_) {
    std::rewind(imagefile_);
    if (::ftruncate(fileno(imagefile_), 0) != 0) failed_ = true;
  }
}

void TPDFCanvas::NewPage() {
  if (!isincreation()) return;
  EndPageStream();
  StartPageStream();
}

void TPDFCanvas::PlaceImage(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, size_t k) {
  const int32_t w = x2w > 0 ? x2w - 1 : x2w + 1;
  const int32_t h = y2w > 0 ? y2w - 1 : y2w + 1;
  // The bottom edge as FillRect has it, so a picture drawn over the whole page fills the media box.
  const int64_t y = int64_t{PageHeight} - y1 - y2w;
  writeln("q");
  writeln(Num(w) + " 0 0 " + Num(h) + " " + Num(x1) + " " + Num(y) + " cm");
  writeln("/Im" + Num(static_cast<int64_t>(k)) + " Do");
  writeln("Q");
}

void TPDFCanvas::AddImage(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, TImageRec&& image) {
  if (usetempfileforimages) {
    // The coded bytes wait in a private, already unlinked file until their page is closed.
    if (!imagefile_) imagefile_ = std::tmpfile();
    if (!imagefile_ || std::fseek(imagefile_, 0, SEEK_END) != 0) return;
    const long at = std::ftell(imagefile_);
    if (!image.data.empty() && std::fwrite(image.data.data(), 1, image.data.size(), imagefile_) != image.data.size()) {
      failed_ = true;
      return;
    }
    image.fileoffset = at;
    image.filesize = static_cast<int64_t>(image.data.size());
    std::vector<uint8_t>().swap(image.data);
  }
  try {
    imageobjs.reserve(imageobjs.size() + 1);
    pendingimages.push_back(std::move(image));
    imageobjs.push_back(0);
  } catch (const std::bad_alloc&) {
    // The page would name a picture that has no object: draw nothing.
    return;
  }
  PlaceImage(x1, y1, x2w, y2w, imageobjs.size() - 1);
}

void TPDFCanvas::DrawDIB(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, const dib& di, int32_t, int32_t, int32_t xx2w,
                         int32_t yy2w) {
  if (!isincreation() || !di.poi || !di.pmi) return;
  const int32_t bits = DibBitCount(di);
  if (bits != 1 && bits != 4 && bits != 8 && bits < 24) return;
  if (x2w == 0 || y2w == 0 || xx2w == 0 || yy2w == 0) return;
  TImageRec image;
  image.width = DibWidth(di);
  image.height = DibHeight(di);
  try {
    if (bits == 1 && usejbig2 && EncodeDibJbig2(di, image.data, image.globals)) {
      image.coding = TImageCoding::Jbig2;
    } else if (bits == 1 && EncodeDibCcittG4(di, image.data)) {
      image.coding = TImageCoding::Ccitt;
    } else {
      // The copy shares the pixels until DepthUpTo gives it its own: the caller's picture stays.
      dib picture = di;
      DepthUpTo(picture, 24);
      if (DibBitCount(picture) != 24) return;
      const char* filter = nullptr;
      std::vector<uint8_t> rgb;
      if (EncodePictureFile(picture, usejpeg2000 && !ispdfa, image.data, filter)) {
        image.coding = std::string_view(filter).find("JPX") != std::string_view::npos ? TImageCoding::Jpx
                                                                                      : TImageCoding::Jpeg;
      } else if (PackRgb(picture, rgb) && Deflate(rgb, image.data)) {
        image.coding = TImageCoding::Flate;
      } else {
        image.coding = TImageCoding::Flate;
        image.width = image.height = 1;
        image.data = WhitePixel();
      }
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  AddImage(x1, y1, x2w, y2w, std::move(image));
}

void TPDFCanvas::DrawRows(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, const TCanvasRows& rows) {
  if (!isincreation() || !rows.top || rows.width <= 0 || rows.height <= 0) return;
  if (rows.bytesPerPixel != 3 && rows.bytesPerPixel != 4) return;
  if (x2w == 0 || y2w == 0) return;
  TImageRec image;
  image.width = rows.width;
  image.height = rows.height;
  image.coding = TImageCoding::Flate;
  try {
    std::vector<uint8_t> rgb;
    if (WriteJpegRows(rows.top, rows.stride, rows.width, rows.height, rows.bytesPerPixel, image.data)) {
      image.coding = TImageCoding::Jpeg;
    } else if (!PackPixelRowsRgb(rows, rgb) || !Deflate(rgb, image.data)) {
      image.width = image.height = 1;
      image.data = WhitePixel();
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  AddImage(x1, y1, x2w, y2w, std::move(image));
}

void TPDFCanvas::DrawDIBOfImageNr(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, int32_t imageNR, int32_t, int32_t,
                                  int32_t xx2w, int32_t yy2w) {
  if (!isincreation() || x2w == 0 || y2w == 0 || xx2w == 0 || yy2w == 0) return;
  if (imageNR < 0 || static_cast<size_t>(imageNR) >= imageobjs.size()) return;
  PlaceImage(x1, y1, x2w, y2w, static_cast<size_t>(imageNR));
}

std::string TPDFCanvas::XmpText() {
  std::string id;
  for (int i = 0; i < 25; ++i) id += static_cast<char>('a' + RandomBelow(26));
  std::string x;
  x += "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"" + id + "\"?>\r";
  x += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"3.1-702\">\r";
  x += "   <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r";
  x += "      <rdf:Description rdf:about=\"\"\r";
  x += "            xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\r";
  x += "         <pdfaid:part>1</pdfaid:part>\r";
  x += "         <pdfaid:conformance>B</pdfaid:conformance>\r";
  x += "      </rdf:Description>\r";
  x += "   </rdf:RDF>\r";
  x += "</x:xmpmeta>\r";
  x += "<?xpacket end=\"w\"?>";
  return x;
}

int32_t TPDFCanvas::WriteImage(const TImageRec& stored) {
  TImageRec loaded;
  if (stored.fileoffset >= 0) {
    loaded.data.resize(static_cast<size_t>(stored.filesize));
    if (!imagefile_ || std::fseek(imagefile_, stored.fileoffset, SEEK_SET) != 0 ||
        std::fread(loaded.data.data(), 1, loaded.data.size(), imagefile_) != loaded.data.size())
      failed_ = true;
  }
  const std::vector<uint8_t>& data = stored.fileoffset >= 0 ? loaded.data : stored.data;
  const TImageRec& image = stored;
  const std::string w = Num(image.width), h = Num(image.height), n = Num(static_cast<int64_t>(data.size()));
  const int32_t nr = StartObject();
  if (image.coding == TImageCoding::Jbig2) {
    writeln("<<");
    writeln("/Type /XObject /Subtype /Image");
    writeln("/Width " + w + " /Height " + h + " /BitsPerComponent 1");
    // A globals stream only when the coder made global segments.
    writeln("/Length " + n + " /ColorSpace " + std::string(ispdfa ? kCalGray : "/DeviceGray") + " /Filter /JBIG2Decode" +
            (image.globals.empty() ? std::string() : " /DecodeParms << /JBIG2Globals " + Num(nr + 1) + " 0 R>>"));
    writeln(">>");
  } else if (image.coding == TImageCoding::Ccitt) {
    writeln("<<");
    writeln("/Type /XObject /Subtype /Image");
    writeln("/Width " + w + " /Height " + h + " /BitsPerComponent 1");
    writeln("/Length " + n + " /ColorSpace " + std::string(ispdfa ? kCalGray : "/DeviceGray") +
            " /Filter /CCITTFaxDecode /DecodeParms <</K -1 /Columns " + w + " /Rows " + h + ">>");
    writeln(">>");
  } else {
    const std::string colour = " /BitsPerComponent 8 /ColorSpace " + std::string(ispdfa ? kCalRgb : "/DeviceRGB");
    const char* filter = image.coding == TImageCoding::Jpeg  ? " /Filter /DCTDecode >>"
                         : image.coding == TImageCoding::Jpx ? " /Filter /JPXDecode >>"
                                                             : " /Filter /FlateDecode >>";
    writeln("<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + h + colour + " /Length " + n + filter);
  }
  writeln("stream");
  Output({reinterpret_cast<const char*>(data.data()), data.size()});
  // PDF/A-1 6.1.7: an end-of-line marker before "endstream", not counted in /Length.
  if (ispdfa || image.coding == TImageCoding::Jbig2) writeln("");
  writeln("endstream");
  EndObject();
  if (image.coding == TImageCoding::Jbig2 && !image.globals.empty()) {
    StartObject();
    writeln("<<");
    writeln("/Length " + Num(static_cast<int64_t>(image.globals.size())));
    writeln(">>");
    writeln("stream");
    Output({reinterpret_cast<const char*>(image.globals.data()), image.globals.size()});
    writeln("");
    writeln("endstream");
    EndObject();
  }
  return nr;
}

void TPDFCanvas::WriteFlateStream(std::string_view extra, std::string_view data) {
  std::vector<uint8_t> z;
  if (!Deflate({reinterpret_cast<const uint8_t*>(data.data()), data.size()}, z)) failed_ = true;
  StartObject();
  writeln("<< /Length " + Num(static_cast<int64_t>(z.size())) + std::string(extra) + " /Filter /FlateDecode >>");
  writeln("stream");
  Output({reinterpret_cast<const char*>(z.data()), z.size()});
  writeln("");
  writeln("endstream");
  EndObject();
}

bool TPDFCanvas::EndDoc() {
  if (!isincreation()) return false;
  EndPageStream();
  // PDF/A needs every font embedded: a font without a TrueType program drops the claim.
  claimpdfa_ = ispdfa;
  if (ispdfa) {
    for (const TFontRecord& rec : FontList) {
      if (!FontProgram(rec).empty()) continue;
      claimpdfa_ = false;
      enddocmessage_ = "The font " + Utf16ToUtf8(rec.name) +
                       " cannot be embedded; the file is written without the PDF/A-1b claim.";
      break;
    }
  }
  if (claimpdfa_) {
    const std::string xmp = XmpText();
    metaobjnr = StartObject();
    writeln("<</Type /Metadata");
    writeln("/Subtype /XML /Length " + Num(static_cast<int64_t>(xmp.size())) + ">>");
    writeln("stream");
    writeln(xmp);
    writeln("endstream");
    EndObject();
  }
  std::vector<int32_t> simplenrs, unicodenrs;
  WriteFonts(simplenrs, unicodenrs, ispdfa || embedfonts);
  const auto pages = static_cast<int32_t>(PageProps.size());
  // The one resource dictionary of all pages: every picture and every font of the document.
  const int32_t resourcesnr = StartDictObject();
  std::string pictures;
  for (size_t k = 0; k < imageobjs.size(); ++k)
    pictures += "/Im" + Num(static_cast<int64_t>(k)) + " " + Num(imageobjs[k]) + " 0 R";
  writeln("/XObject << " + pictures + " >>");
  std::string fonts;
  for (size_t n = 0; n < simplenrs.size(); ++n) {
    fonts += "/F" + Num(static_cast<int64_t>(n + 1)) + " " + Num(simplenrs[n]) + " 0 R";
    if (unicodenrs[n] > 0) fonts += "/U" + Num(static_cast<int64_t>(n + 1)) + " " + Num(unicodenrs[n]) + " 0 R";
  }
  writeln("/Font << " + fonts + ">> /ProcSet 1 0 R");
  EndDictObject();
  // Page tree root, the pages, the catalog, the outline root.
  parentnr = StartDictObject();
  writeln("/Type /Pages");
  writeln("/Count " + Num(pages));
  std::string kids = "/Kids [";
  for (int32_t k = 0; k < pages; ++k) kids += Num(parentnr + 1 + k) + (k + 1 < pages ? " 0 R " : " 0 R]");
  writeln(kids);
  EndDictObject();
  for (int32_t k = 0; k < pages; ++k) {
    // Below 2 units the media box would be empty.
    const int64_t width = std::max(PageProps[static_cast<size_t>(k)].width, 2);
    const int64_t height = std::max(PageProps[static_cast<size_t>(k)].height, 2);
    StartDictObject();
    writeln("/Type /Page");
    writeln("/Parent " + Num(parentnr) + " 0 R");
    writeln("/Resources " + Num(resourcesnr) + " 0 R");
    writeln("/MediaBox [0 0 " + Num(width - 1) + " " + Num(height - 1) + "]");
    writeln("/Contents " + Num(PageProps[static_cast<size_t>(k)].contentsnr) + " 0 R");
    EndDictObject();
  }
  rootObjNr = StartDictObject();
  writeln("/Type /Catalog");
  writeln("/Pages " + Num(parentnr) + " 0 R");
  writeln("/Outlines " + Num(rootObjNr + 1) + " 0 R");
  if (claimpdfa_) {
    writeln("/Metadata " + Num(metaobjnr) + " 0 R");
    // The page colours are device RGB: the output intent says which RGB.
    writeln("/OutputIntents [" + Num(rootObjNr + 2) + " 0 R]");
  }
  EndDictObject();
  StartDictObject();
  writeln("/Type /Outlines");
  writeln("/Count 0");
  EndDictObject();
  if (claimpdfa_) {
    const int32_t intent = StartObject();
    writeln("<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1)");
    writeln("/RegistryName (http://www.color.org) /Info (sRGB IEC61966-2.1) /DestOutputProfile " + Num(intent + 1) +
            " 0 R >>");
    EndObject();
    const std::vector<uint8_t> icc = SrgbProfileVersion2();
    if (icc.empty()) failed_ = true;
    WriteFlateStream(" /N 3", {reinterpret_cast<const char*>(icc.data()), icc.size()});
  }

  const int64_t startxref = position_;
  writeln("xref");
  writeln("0 " + Num(static_cast<int64_t>(objs.size())));
  for (const TObjRec& o : objs) {
    if (o.pos > kMaxXrefOffset) failed_ = true;
    writeln(ZeroPad(o.pos, 10) + " " + ZeroPad(o.gen, 5) + (o.free ? " f " : " n "));
  }
  std::string id;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < 17; ++i) {
    const uint32_t b = RandomBelow(256);
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  writeln("trailer");
  writeln("<<");
  writeln("/Size " + Num(static_cast<int64_t>(objs.size())));
  writeln("/Root " + Num(rootObjNr) + " 0 R");
  writeln("/ID [ <" + id + "><" + id + "> ]");
  writeln(">>");
  writeln("startxref");
  writeln(Num(startxref));
  write("%%EOF");
  const bool ok = !failed_;
  CloseFile(ok);
  return ok && !failed_;
}

void TPDFCanvas::AbortDoc() {
  if (!isincreation()) return;
  instream = false;
  std::string().swap(streambuf);
  std::vector<TImageRec>().swap(pendingimages);
  CloseFile(false);
}

void TPDFCanvas::CloseFile(bool keep) {
  // Flushed and synced before the rename, so the target is either the old file or the new one.
  if (keep && (std::fflush(out_) != 0 || ::fsync(fileno(out_)) != 0)) keep = false;
  if (std::fclose(out_) != 0) keep = false;
  out_ = nullptr;
  std::error_code ec;
  if (keep) {
    std::filesystem::rename(partial_, target_, ec);
    if (ec) keep = false;
  }
  if (!keep) {
    failed_ = true;
    std::filesystem::remove(partial_, ec);
  }
  objs.clear();
  PageProps.clear();
  imageobjs.clear();
  std::vector<TImageRec>().swap(pendingimages);
}

}  // namespace vellumor
