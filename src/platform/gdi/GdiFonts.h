// GDI font calls on fontconfig and FreeType.
//
// The font code asks for installed fonts the way it would on Windows: CreateFontW gives a font
// object naming a face, a device context selects it, and GetFontData / GetTextMetricsW /
// GetOutlineTextMetricsW / GetCharABCWidthsW answer from the font file. Windows face names map
// to metric-compatible installed faces (Arial -> Liberation Sans, the standard 14 and
// ZapfDingbats -> URW base-35); fontconfig finds the file, FreeType reads it at the requested
// height. The layer needs no Qt: a painter that draws text derives its canvas from FontDC so
// that SelectObject and the metric calls work on it too.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor::gdi {

// Character sets (lfCharSet).
inline constexpr uint8_t ANSI_CHARSET = 0;
inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t SYMBOL_CHARSET = 2;
inline constexpr uint8_t SHIFTJIS_CHARSET = 128;
inline constexpr uint8_t HANGUL_CHARSET = 129;
inline constexpr uint8_t GB2312_CHARSET = 134;
inline constexpr uint8_t CHINESEBIG5_CHARSET = 136;

// Output precision, clipping precision, quality.
inline constexpr uint8_t OUT_DEFAULT_PRECIS = 0;
inline constexpr uint8_t OUT_TT_PRECIS = 4;
inline constexpr uint8_t OUT_TT_ONLY_PRECIS = 7;
inline constexpr uint8_t CLIP_DEFAULT_PRECIS = 0;
inline constexpr uint8_t DEFAULT_QUALITY = 0;
inline constexpr uint8_t PROOF_QUALITY = 2;
inline constexpr uint8_t ANTIALIASED_QUALITY = 4;

// Pitch (low two bits) and family (bits 4..7) of lfPitchAndFamily.
inline constexpr uint8_t DEFAULT_PITCH = 0;
inline constexpr uint8_t FIXED_PITCH = 1;
inline constexpr uint8_t VARIABLE_PITCH = 2;
inline constexpr uint8_t FF_DONTCARE = 0x00;
inline constexpr uint8_t FF_ROMAN = 0x10;
inline constexpr uint8_t FF_SWISS = 0x20;
inline constexpr uint8_t FF_MODERN = 0x30;
inline constexpr uint8_t FF_SCRIPT = 0x40;
inline constexpr uint8_t FF_DECORATIVE = 0x50;
// tmPitchAndFamily bits: set when the font is NOT fixed pitch (the Windows quirk), and the
// outline kinds.
inline constexpr uint8_t TMPF_FIXED_PITCH = 0x01;
inline constexpr uint8_t TMPF_VECTOR = 0x02;
inline constexpr uint8_t TMPF_TRUETYPE = 0x04;
inline constexpr uint8_t TMPF_DEVICE = 0x08;

inline constexpr int32_t FW_NORMAL = 400;
inline constexpr int32_t FW_BOLD = 700;

inline constexpr uint32_t GDI_ERROR = 0xFFFFFFFFu;
inline constexpr uint32_t FR_PRIVATE = 0x10;

struct LOGFONTW {
  int32_t lfHeight = 0;  // < 0: character height in pixels; > 0: cell height; 0: default
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;  // tenths of a degree
  int32_t lfOrientation = 0;
  int32_t lfWeight = FW_NORMAL;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = ANSI_CHARSET;
  uint8_t lfOutPrecision = OUT_DEFAULT_PRECIS;
  uint8_t lfClipPrecision = CLIP_DEFAULT_PRECIS;
  uint8_t lfQuality = DEFAULT_QUALITY;
  uint8_t lfPitchAndFamily = 0;
  std::u16string lfFaceName;
};

struct TEXTMETRICW {
  int32_t tmHeight = 0;
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;  // positive below the baseline
  int32_t tmInternalLeading = 0;
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
  int32_t tmMaxCharWidth = 0;
  int32_t tmWeight = 0;
  int32_t tmOverhang = 0;
  int32_t tmDigitizedAspectX = 96;
  int32_t tmDigitizedAspectY = 96;
  char16_t tmFirstChar = 0;
  char16_t tmLastChar = 0;
  char16_t tmDefaultChar = 0;
  char16_t tmBreakChar = 0;
  uint8_t tmItalic = 0;
  uint8_t tmUnderlined = 0;
  uint8_t tmStruckOut = 0;
  uint8_t tmPitchAndFamily = 0;
  uint8_t tmCharSet = 0;
};

struct RECT {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct POINT {
  int32_t x = 0, y = 0;
};

struct SIZE {
  int32_t cx = 0, cy = 0;
};

struct PANOSE {
  uint8_t bFamilyType = 0, bSerifStyle = 0, bWeight = 0, bProportion = 0, bContrast = 0,
          bStrokeVariation = 0, bArmStyle = 0, bLetterform = 0, bMidline = 0, bXHeight = 0;
};

// Outline metrics of a scalable font, in pixels at the font's height. The Windows record also
// carries the names as offsets into its own buffer; here they are plain strings.
struct OUTLINETEXTMETRICW {
  uint32_t otmSize = 0;
  TEXTMETRICW otmTextMetrics;
  PANOSE otmPanoseNumber;
  uint32_t otmfsSelection = 0;
  uint32_t otmfsType = 0;
  int32_t otmsCharSlopeRise = 1;
  int32_t otmsCharSlopeRun = 0;
  int32_t otmItalicAngle = 0;  // tenths of a degree, negative for a right-leaning font
  uint32_t otmEMSquare = 0;
  int32_t otmAscent = 0;
  int32_t otmDescent = 0;  // negative below the baseline
  uint32_t otmLineGap = 0;
  uint32_t otmsCapEmHeight = 0;
  uint32_t otmsXHeight = 0;
  RECT otmrcFontBox;  // top above bottom: y up
  int32_t otmMacAscent = 0;
  int32_t otmMacDescent = 0;
  uint32_t otmMacLineGap = 0;
  uint32_t otmusMinimumPPEM = 0;
  POINT otmptSubscriptSize, otmptSubscriptOffset, otmptSuperscriptSize, otmptSuperscriptOffset;
  uint32_t otmsStrikeoutSize = 0;
  int32_t otmsStrikeoutPosition = 0;
  int32_t otmsUnderscoreSize = 0;
  int32_t otmsUnderscorePosition = 0;
  std::u16string otmpFamilyName, otmpFaceName, otmpStyleName, otmpFullName;
};

struct ABC {
  int32_t abcA = 0;
  uint32_t abcB = 0;
  int32_t abcC = 0;
};

// A font object: what CreateFontW asked for, and the installed face that answers it.
struct GdiFont {
  LOGFONTW logfont;
  std::filesystem::path file;  // the installed font file; empty when nothing matched
  int32_t faceindex = 0;       // face inside a collection file
  std::string family;          // the installed family that stands in, e.g. "Liberation Sans"
  bool truetype = false;       // the file holds TrueType or CFF outlines in an sfnt wrapper
  FT_Face face = nullptr;      // sized to the request; owned by the object
  int32_t pixelheight = 0;     // em height in pixels the face is sized to
  bool synthbold = false;      // bold asked for but the installed face is not bold
  bool synthitalic = false;    // italic asked for but the installed face is upright
};
using HFONT = GdiFont*;

// A device context as far as fonts are concerned: the selected font and the resolution.
// Painters derive their canvas from it.
struct FontDC {
  virtual ~FontDC() = default;
  HFONT font = nullptr;
  int32_t logpixelsy = 96;
};
using HDC = FontDC*;

// Makes a font object; nullptr only when no installed face at all can serve it. A face name the
// installed fonts lack falls back to the face fontconfig finds for it (with OUT_TT_ONLY_PRECIS,
// always a scalable one). The caller releases it with DeleteObject.
HFONT CreateFontW(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                  uint32_t italic, uint32_t underline, uint32_t strikeout, uint32_t charset,
                  uint32_t outprecision, uint32_t clipprecision, uint32_t quality, uint32_t pitchandfamily,
                  std::u16string_view facename);
HFONT CreateFontIndirectW(const LOGFONTW& logfont);
bool DeleteObject(HFONT font);

// Only "DISPLAY" is known; its resolution is the screen's (ScreenLogPixels).
HDC CreateDCW(std::u16string_view driver);
bool DeleteDC(HDC dc);
// Returns the font selected before.
HFONT SelectObject(HDC dc, HFONT font);

// Table 0 gives the whole font file. With buffer nullptr or size 0 returns the length of the data
// from offset; else copies at most size bytes and returns their count; GDI_ERROR when no font is
// selected, the table is missing or offset lies past the end.
uint32_t GetFontData(HDC dc, uint32_t table, uint32_t offset, void* buffer, uint32_t size);
bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
// Returns the size of the record (0 for a font without outlines); fills metrics when it is not
// nullptr and size covers the record.
uint32_t GetOutlineTextMetricsW(HDC dc, uint32_t size, OUTLINETEXTMETRICW* metrics);
// ABC widths in pixels of the units first..last; a unit the face lacks gets the default
// character's widths.
bool GetCharABCWidthsW(HDC dc, uint32_t first, uint32_t last, ABC* widths);
// Width and height in pixels of the text in the selected font (advance widths summed).
bool GetTextExtentPoint32W(HDC dc, std::u16string_view text, SIZE* size);

// Runs `use` on the unhinted outline of the unit's glyph in font units (FT_LOAD_NO_SCALE) with
// the scale to the selected font's pixels and the glyph's advance in font units, under the
// layer's lock; false when no scalable font is selected or the glyph cannot be loaded.
bool UseGlyphOutline(HDC dc, uint32_t unit,
                     const std::function<void(const FT_Outline& outline, double scale, FT_Pos advance)>& use);

// Registers a font file for this process only; its family names become face names. A file named
// "ZapfDingbats.TTF" that is missing registers the URW base-35 Dingbats face under
// "ZapfDingbats" instead. Returns the number of faces added.
int32_t AddFontResourceExW(const std::filesystem::path& file, uint32_t flags);

// The face names the installed fonts offer (the font dialog's list): every installed scalable
// family, the Windows names that map onto installed faces, and the privately registered ones.
// Sorted, without duplicates.
std::vector<std::u16string> InstalledFontNames();
// A number that changes whenever InstalledFontNames may answer differently (fonts registered).
uint64_t InstalledFontNamesVersion();
// True when the name is one of InstalledFontNames (compared without regard to case).
bool IsFontInstalled(std::u16string_view facename);
// The installed family that stands in for a Windows face name (Arial -> "Liberation Sans",
// Helvetica -> "Nimbus Sans", ZapfDingbats -> "D050000L" ...); the name itself when no mapping
// applies.
std::string MapFaceName(std::u16string_view facename);

// The screen resolution every DISPLAY context reports; tests pin it to 96.
int32_t ScreenLogPixels();
void SetScreenLogPixels(int32_t dpi);

}  // namespace vellumor::gdi
