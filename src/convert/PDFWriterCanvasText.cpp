// Text of the PDF-writing canvas: measuring through the installed faces, the text operators,
// and at the end of the document the font objects. A font record gives a TrueType font with
// WinAnsiEncoding (F1, F2, ...) for the characters of Windows-1252 and, once text needed any
// other character, an Identity-H Type0 font of the same face (U1, U2, ...) whose codes are the
// text's UTF-16 units: its Unicode map is the identity, its glyph map and widths cover the units
// used. Every metric is taken at an em of 1000 pixels, PDF's 1000 glyph units.
#include <algorithm>
#include <cmath>
#include <string>

#include "convert/PDFWriterCanvas.h"
#include "core/CodePage1252.h"
#include "fonts/InstalledFontText.h"
#include "platform/gdi/GdiFonts.h"
#include "writer/FontPrograms.h"

namespace vellumor {

namespace {

std::string TextNum(int64_t v) { return std::to_string(v); }

// A coordinate to a hundredth of a unit, without trailing zeros.
std::string Hundredths(double v) {
  if (!std::isfinite(v)) return "0";
  const double r = std::round(v * 100.0);
  if (std::fabs(r) > 1e15) return "0";
  const auto cents = static_cast<int64_t>(r);
  std::string s = cents < 0 ? "-" : "";
  const int64_t a = cents < 0 ? -cents : cents;
  s += TextNum(a / 100);
  if (a % 100 != 0) {
    s += '.';
    s += static_cast<char>('0' + a % 100 / 10);
    if (a % 10 != 0) s += static_cast<char>('0' + a % 10);
  }
  return s;
}

// Characters a WinAnsiEncoding font shows; the rest go through the Unicode font.
bool InWinAnsi(char16_t c) { return c == u'?' || UnicodeToCp1252(c) != '?'; }

std::string Narrow(std::u16string_view ascii) { return std::string(ascii.begin(), ascii.end()); }

// Measuring fonts kept at once: the font objects ask at em 1000, the text at its size.
constexpr size_t kMeasureFontCache = 16;

}  // namespace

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
  WriteText(TextNum(x), TextNum(int64_t{PageHeight} - y - h - 1), text);
}

void TPDFCanvas::TextOut(double x, double y, std::u16string_view text) {
  if (!isincreation()) return;
  const int32_t h = TextHeight(text);
  WriteText(Hundredths(x), Hundredths(PageHeight - y - h - 1), text);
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
      descriptor += "/FontBBox[" + TextNum(otm.otmrcFontBox.left) + " " + TextNum(otm.otmrcFontBox.bottom) + " " +
                    TextNum(otm.otmrcFontBox.right) + " " + TextNum(otm.otmrcFontBox.top) + "]\n";
      descriptor += "/Flags " + TextNum(flags) + "/Ascent " + TextNum(otm.otmAscent) + "/Descent " + TextNum(otm.otmDescent) +
                    "/ItalicAngle " + PdfNumberText(otm.otmItalicAngle / 10.0);
      first = tm.tmFirstChar;
      last = std::min<int32_t>(tm.tmLastChar, 255);
    } else {
      descriptor += "/FontBBox[0 " + TextNum(tm.tmHeight) + " " + TextNum(tm.tmMaxCharWidth) + " 0]\n";
      descriptor += "/Flags " + TextNum(flags) + "/Ascent " + TextNum(tm.tmAscent) + "/Descent " + TextNum(tm.tmDescent);
      first = tm.tmFirstChar & 0xFF;
      last = tm.tmLastChar & 0xFF;
    }
    StartDictObject();
    simplenrs.push_back(fontnr);
    writeln("/Type /Font");
    writeln("/Subtype /TrueType");
    writeln("/Encoding /WinAnsiEncoding");
    writeln("/BaseFont " + basefont);
    writeln(descriptor + (simpleembedded ? "\n/FontFile2 " + TextNum(programnr) + " 0 R" : std::string()) + ">>");
    writeln("/FirstChar " + TextNum(first));
    writeln("/LastChar " + TextNum(last));
    std::string widths = "/Widths [";
    for (int32_t c = first; c <= last; ++c) {
      gdi::SIZE size;
      const char16_t unit = InstalledFontCodeUnit(c);
      widths += TextNum(dc && gdi::GetTextExtentPoint32W(dc, std::u16string_view(&unit, 1), &size) ? size.cx : 0) + " ";
    }
    writeln(widths + "]");
    EndDictObject();
    if (programnr > 0) {
      std::string_view bytes(reinterpret_cast<const char*>(program.data()), program.size());
      WriteFlateStream(" /Length1 " + TextNum(static_cast<int64_t>(program.size())), bytes);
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
    writeln("/DescendantFonts [" + TextNum(type0 + 2) + " 0 R]");
    writeln("/ToUnicode " + TextNum(type0 + 1) + " 0 R");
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
    cid.replace(cid.find("/Flags ") + 7, TextNum(flags).size(), "4");
    writeln(cid + (programnr > 0 ? "\n/FontFile2 " + TextNum(programnr) + " 0 R" : std::string()) + ">>");
    writeln("/DW " + TextNum(entries.dw));
    if (!entries.w.empty()) writeln(entries.w);
    writeln("/CIDToGIDMap " + TextNum(type0 + 3) + " 0 R");
    EndDictObject();
    WriteFlateStream("", gidmap);
  }
}

}  // namespace vellumor
