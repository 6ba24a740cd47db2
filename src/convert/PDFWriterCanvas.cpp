// Object 1 is the procedure set; then each page's content stream, its length and the pictures
// first drawn on it (in drawing order) follow one another; EndDoc writes the metadata (PDF/A), the
// fonts, the resource dictionary every page shares, the page tree root, the pages, the catalog,
// the outline root and (PDF/A) the output intent with its profile. Every line ends with LF alone.
// One dictionary for all pages keeps the file linear in pages and pictures: a list per page
// would grow with their product.
// Pictures are coded when they are drawn, so no bitmap is held beyond the call, and written when
// their page is closed, so no coded picture outlives its page; a picture whose coding fails
// still gets its object (as Flate).
#include "convert/PDFWriterCanvas.h"

#include <unistd.h>

#include <lcms2.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "core/CodePage1252.h"
#include "core/Random.h"
#include "fonts/InstalledFontText.h"
#include "platform/gdi/GdiFonts.h"
#include "writer/FontPrograms.h"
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
bool PackPixelRowsRgb(const TPixelRows& rows, std::vector<uint8_t>& out) {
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

// A coordinate to a hundredth of a unit, without trailing zeros.
std::string Hundredths(double v) {
  if (!std::isfinite(v)) return "0";
  const double r = std::round(v * 100.0);
  if (std::fabs(r) > 1e15) return "0";
  const auto cents = static_cast<int64_t>(r);
  std::string s = cents < 0 ? "-" : "";
  const int64_t a = cents < 0 ? -cents : cents;
  s += Num(a / 100);
  if (a % 100 != 0) {
    s += '.';
    s += static_cast<char>('0' + a % 100 / 10);
    if (a % 10 != 0) s += static_cast<char>('0' + a % 10);
  }
  return s;
}

// Characters a WinAnsiEncoding font shows; the rest go through the Unicode font.
bool InWinAnsi(char16_t c) { return c == u'?' || UnicodeToCp1252(c) != '?'; }

// ICC version 2: PDF/A-1 predates version 4 profiles.
std::vector<uint8_t> SrgbProfileV2() {
  std::vector<uint8_t> out;
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (!profile) return out;
  cmsSetProfileVersion(profile, 2.1);
  cmsUInt32Number size = 0;
  if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
    out.resize(size);
    if (!cmsSaveProfileToMem(profile, out.data(), &size)) out.clear();
  }
  cmsCloseProfile(profile);
  // The header's creation time (bytes 24 to 35) fixed, so the same calls write the same file.
  static constexpr uint8_t kCreated[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  if (out.size() >= 128) std::copy(std::begin(kCreated), std::end(kCreated), out.begin() + 24);
  return out;
}

std::string Narrow(std::u16string_view ascii) { return std::string(ascii.begin(), ascii.end()); }

// Measuring fonts kept at once: the font objects ask at em 1000, the text at its size.
constexpr size_t kMeasureFontCache = 16;

}  // namespace

TPDFCanvas::TPDFCanvas() : mycanbit(gdi::CreateDCW(u"DISPLAY")) {}

TPDFCanvas::~TPDFCanvas() {
  if (isincreation()) EndDoc();
  if (mycanbit) gdi::SelectObject(mycanbit, nullptr);
  for (TMeasureFont& m : measurefonts_) gdi::DeleteObject(m.handle);
  if (mycanbit) gdi::DeleteDC(mycanbit);
  if (imagefile_) std::fclose(imagefile_);
}

gdi::FontDC* TPDFCanvas::MeasureDC(std::u16string_view name, uint8_t style, int32_t height) {
  if (!mycanbit) return nullptr;
  height = std::clamp(height < 0 ? -height : height, 1, 100000);
  auto it = std::find_if(measurefonts_.begin(), measurefonts_.end(), [&](const TMeasureFont& m) {
    return m.name == name && m.style == style && m.height == height;
  });
  if (it == measurefonts_.end()) {
    if (measurefonts_.size() >= kMeasureFontCache) {
      if (mycanbit->font == measurefonts_.front().handle) gdi::SelectObject(mycanbit, nullptr);
      gdi::DeleteObject(measurefonts_.front().handle);
      measurefonts_.erase(measurefonts_.begin());
    }
    TMeasureFont m;
    m.name = std::u16string(name);
    m.style = style;
    m.height = height;
    // A negative height asks for the em: at 72 pixels per inch one pixel is one PDF unit.
    m.handle = gdi::CreateFontW(-height, 0, 0, 0, (style & kCanvasFontBold) ? gdi::FW_BOLD : gdi::FW_NORMAL,
                                (style & kCanvasFontItalic) ? 1 : 0, (style & kCanvasFontUnderline) ? 1 : 0,
                                (style & kCanvasFontStrikeOut) ? 1 : 0, gdi::DEFAULT_CHARSET, gdi::OUT_TT_ONLY_PRECIS,
                                gdi::CLIP_DEFAULT_PRECIS, gdi::DEFAULT_QUALITY, gdi::DEFAULT_PITCH, name);
    measurefonts_.push_back(std::move(m));
    it = measurefonts_.end() - 1;
  }
  gdi::SelectObject(mycanbit, it->handle);
  return it->handle ? mycanbit : nullptr;
}

int32_t TPDFCanvas::TextWidth(std::u16string_view text) {
  gdi::SIZE size;
  gdi::FontDC* dc = MeasureDC(font.name, font.style, font.size);
  return dc && gdi::GetTextExtentPoint32W(dc, text, &size) ? size.cx : 0;
}

int32_t TPDFCanvas::TextHeight(std::u16string_view text) {
  gdi::SIZE size;
  gdi::FontDC* dc = MeasureDC(font.name, font.style, font.size);
  return dc && gdi::GetTextExtentPoint32W(dc, text, &size) ? size.cy : 0;
}

std::string TPDFCanvas::EscapeString(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'\\': out += "\\\\"; break;
      case u'(': out += "\\("; break;
      case u')': out += "\\)"; break;
      case u'\n': out += "\\n"; break;
      case u'\r': out += "\\r"; break;
      case u'\t': out += "\\t"; break;
      case u'\b': out += "\\b"; break;
      case u'\f': out += "\\f"; break;
      default:
        if (c < 32) {
          out += '\\';
          out += static_cast<char>('0' + (c >> 6));
          out += static_cast<char>('0' + (c >> 3 & 7));
          out += static_cast<char>('0' + (c & 7));
        } else {
          out += static_cast<char>(UnicodeToCp1252(c));
        }
    }
  }
  return out;
}

std::string TPDFCanvas::BaseFontName(std::u16string_view name, uint8_t style) {
  // A PDF name: delimiters and characters outside 33..126 as #xx, so the dictionary stays whole.
  return Narrow(InstalledFontBaseFontName(name, (style & kCanvasFontBold) != 0, (style & kCanvasFontItalic) != 0));
}

int32_t TPDFCanvas::FontIndex(std::u16string_view name, uint8_t style) {
  for (size_t i = 0; i < FontList.size(); ++i)
    if (FontList[i].name == name && FontList[i].style == style) return static_cast<int32_t>(i + 1);
  TFontRecord rec;
  rec.name = std::u16string(name);
  rec.style = style;
  FontList.push_back(std::move(rec));
  return static_cast<int32_t>(FontList.size());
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

void TPDFCanvas::WriteText(const std::string& x, const std::string& y, std::u16string_view text) {
  writeln("BT");
  // Runs of Windows-1252 characters go through the WinAnsi font, the others through the
  // Unicode font: one Tj each, the text position advancing between them.
  size_t at = 0;
  bool first = true;
  do {
    const bool unicode = at < text.size() && !InWinAnsi(text[at]);
    size_t end = at;
    while (end < text.size() && InWinAnsi(text[end]) != unicode) ++end;
    const std::u16string_view run = text.substr(at, end - at);
    ApplyFont(unicode);
    std::string operand;
    if (unicode) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      TFontRecord& rec = FontList[static_cast<size_t>(ofontnr - 1)];
      if (rec.unicodeused.empty()) rec.unicodeused.resize(65536);
      rec.anyunicode = true;
      operand = "<";
      for (char16_t c : run) {
        rec.unicodeused[c] = true;
        for (int shift = 12; shift >= 0; shift -= 4) operand += kHex[c >> shift & 15];
      }
      operand += ">";
    } else {
      operand = "(" + EscapeString(run) + ")";
    }
    writeln((first ? x + " " + y + " Td " : std::string()) + operand + " Tj");
    first = false;
    at = end;
  } while (at < text.size());
  writeln("ET");
}

void TPDFCanvas::TextOut(int32_t x, int32_t y, std::u16string_view text) {
  if (!isincreation()) return;
  const int32_t h = TextHeight(text);
  WriteText(Num(x), Num(int64_t{PageHeight} - y - h - 1), text);
}

void TPDFCanvas::TextOut(double x, double y, std::u16string_view text) {
  if (!isincreation()) return;
  const int32_t h = TextHeight(text);
  WriteText(Hundredths(x), Hundredths(PageHeight - y - h - 1), text);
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
  if (imagefile_ && (std::fflush(imagefile_) != 0 || ::ftruncate(fileno(imagefile_), 0) != 0)) failed_ = true;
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

void TPDFCanvas::DrawRows(int32_t x1, int32_t y1, int32_t x2w, int32_t y2w, const TPixelRows& rows) {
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

std::vector<uint8_t> TPDFCanvas::FontProgram(const TFontRecord& rec) {
  std::vector<uint8_t> file;
  gdi::FontDC* dc = MeasureDC(rec.name, rec.style, 1000);
  if (!dc) return file;
  const uint32_t size = gdi::GetFontData(dc, 0, 0, nullptr, 0);
  if (size == 0 || size == gdi::GDI_ERROR) return file;
  file.resize(size);
  if (gdi::GetFontData(dc, 0, 0, file.data(), size) != size) return {};
  if (SfntKindOf(file) == TSfntKind::kCollection)
    file = CollectionMember(file, static_cast<uint32_t>(std::max(dc->font->faceindex, 0)));
  // /FontFile2 holds TrueType outlines only.
  if (!IsTrueTypeOutlineFont(file)) return {};
  return file;
}

void TPDFCanvas::WriteFonts(std::vector<int32_t>& simplenrs, std::vector<int32_t>& unicodenrs, bool embed) {
  for (const TFontRecord& rec : FontList) {
    const std::vector<uint8_t> program = embed || rec.anyunicode ? FontProgram(rec) : std::vector<uint8_t>();
    const int32_t fontnr = static_cast<int32_t>(objs.size());
    const int32_t programnr = program.empty() ? 0 : fontnr + 1;
    const bool simpleembedded = embed && programnr > 0;
    const std::string basefont = BaseFontName(rec.name, rec.style);
    // Every metric at an em of 1000 pixels, which is the 1000 units of PDF's glyph space.
    gdi::FontDC* dc = MeasureDC(rec.name, rec.style, 1000);
    gdi::OUTLINETEXTMETRICW otm;
    gdi::TEXTMETRICW tm;
    const bool outline = dc && gdi::GetOutlineTextMetricsW(dc, sizeof otm, &otm) > 0;
    if (outline) tm = otm.otmTextMetrics;
    else if (dc) gdi::GetTextMetricsW(dc, &tm);
    // An embedded WinAnsi font is Nonsymbolic, or viewers look its codes up in the wrong cmap.
    const int32_t flags = simpleembedded ? (InstalledFontFlags(tm) & ~4) | 32 : 4;
    std::string descriptor = "/FontDescriptor <</Type/FontDescriptor\n/FontName " + basefont + "\n";
    int32_t first = 0, last = 0;
    if (outline) {
      descriptor += "/FontBBox[" + Num(otm.otmrcFontBox.left) + " " + Num(otm.otmrcFontBox.bottom) + " " +
                    Num(otm.otmrcFontBox.right) + " " + Num(otm.otmrcFontBox.top) + "]\n";
      descriptor += "/Flags " + Num(flags) + "/Ascent " + Num(otm.otmAscent) + "/Descent " + Num(otm.otmDescent) +
                    "/ItalicAngle " + PdfNumberText(otm.otmItalicAngle / 10.0);
      first = tm.tmFirstChar;
      last = std::min<int32_t>(tm.tmLastChar, 255);
    } else {
      descriptor += "/FontBBox[0 " + Num(tm.tmHeight) + " " + Num(tm.tmMaxCharWidth) + " 0]\n";
      descriptor += "/Flags " + Num(flags) + "/Ascent " + Num(tm.tmAscent) + "/Descent " + Num(tm.tmDescent);
      first = tm.tmFirstChar & 0xFF;
      last = tm.tmLastChar & 0xFF;
    }
    StartDictObject();
    simplenrs.push_back(fontnr);
    writeln("/Type /Font");
    writeln("/Subtype /TrueType");
    writeln("/Encoding /WinAnsiEncoding");
    writeln("/BaseFont " + basefont);
    writeln(descriptor + (simpleembedded ? "\n/FontFile2 " + Num(programnr) + " 0 R" : std::string()) + ">>");
    writeln("/FirstChar " + Num(first));
    writeln("/LastChar " + Num(last));
    std::string widths = "/Widths [";
    for (int32_t c = first; c <= last; ++c) {
      gdi::SIZE size;
      const char16_t unit = InstalledFontCodeUnit(c);
      widths += Num(dc && gdi::GetTextExtentPoint32W(dc, std::u16string_view(&unit, 1), &size) ? size.cx : 0) + " ";
    }
    writeln(widths + "]");
    EndDictObject();
    if (programnr > 0) {
      std::string_view bytes(reinterpret_cast<const char*>(program.data()), program.size());
      WriteFlateStream(" /Length1 " + Num(static_cast<int64_t>(program.size())), bytes);
    }
    if (!rec.anyunicode) {
      unicodenrs.push_back(0);
      continue;
    }
    // Identity-H: the codes are the text's UTF-16 units; the map gives each its glyph, the
    // Unicode map gives each back as itself.
    const int32_t type0 = static_cast<int32_t>(objs.size());
    unicodenrs.push_back(type0);
    StartDictObject();
    writeln("/Type /Font");
    writeln("/Subtype /Type0");
    writeln("/BaseFont " + basefont);
    writeln("/Encoding /Identity-H");
    writeln("/DescendantFonts [" + Num(type0 + 2) + " 0 R]");
    writeln("/ToUnicode " + Num(type0 + 1) + " 0 R");
    EndDictObject();
    WriteFlateStream("", IdentityToUnicodeCMap());
    std::vector<int16_t> cidwidths(65536, 0);
    std::string gidmap(size_t{2} * 65536, '\0');
    FT_Face face = dc && dc->font ? dc->font->face : nullptr;
    for (uint32_t c = 0; c < 65536; ++c) {
      if (!rec.unicodeused[c]) continue;
      const char16_t unit = static_cast<char16_t>(c);
      gdi::SIZE size;
      if (dc && gdi::GetTextExtentPoint32W(dc, std::u16string_view(&unit, 1), &size))
        cidwidths[c] = static_cast<int16_t>(std::clamp(size.cx, 0, 32767));
      const uint32_t gid = face ? FT_Get_Char_Index(face, c) : 0;
      gidmap[2 * c] = static_cast<char>(gid >> 8 & 0xFF);
      gidmap[2 * c + 1] = static_cast<char>(gid & 0xFF);
    }
    const TCidWidthEntries entries = CidWidthEntries(cidwidths);
    StartDictObject();
    writeln("/Type /Font");
    writeln("/Subtype /CIDFontType2");
    writeln("/BaseFont " + basefont);
    writeln("/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>");
    std::string cid = descriptor;
    // The CID font's flags are Symbolic: its glyphs are found through the map, not by name.
    cid.replace(cid.find("/Flags ") + 7, Num(flags).size(), "4");
    writeln(cid + (programnr > 0 ? "\n/FontFile2 " + Num(programnr) + " 0 R" : std::string()) + ">>");
    writeln("/DW " + Num(entries.dw));
    if (!entries.w.empty()) writeln(entries.w);
    writeln("/CIDToGIDMap " + Num(type0 + 3) + " 0 R");
    EndDictObject();
    WriteFlateStream("", gidmap);
  }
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
      enddocmessage_ = "The font " + Narrow(InstalledFontResourceName(rec.name)).substr(1) +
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
  WriteFonts(simplenrs, unicodenrs, ispdfa);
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
    const std::vector<uint8_t> icc = SrgbProfileV2();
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
