// Installed fonts: fontconfig picks the file, FreeType measures it. Every font object opens its
// own face on a shared copy of the file's bytes, so a font can be made per text run without
// reading the file again; resolutions and file bytes are cached for the whole process.
#include "platform/gdi/GdiFonts.h"

#include <fontconfig/fontconfig.h>

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "core/Helpers.h"
#include "core/PdfStrings.h"

namespace vellumor::gdi {

namespace {

// Windows face names and the installed faces that stand in for them, metric-compatible where
// such a face exists.
struct FaceMapping {
  const char16_t* windows;
  const char* installed;
};
constexpr FaceMapping kFaceMappings[] = {
    {u"Arial", "Liberation Sans"},
    {u"Times New Roman", "Liberation Serif"},
    {u"Courier New", "Liberation Mono"},
    {u"Helvetica", "Nimbus Sans"},
    {u"Arial Narrow", "Nimbus Sans Narrow"},
    {u"Helvetica-Narrow", "Nimbus Sans Narrow"},
    {u"Times", "Nimbus Roman"},
    {u"Times-Roman", "Nimbus Roman"},
    {u"Courier", "Nimbus Mono PS"},
    {u"Symbol", "Standard Symbols PS"},
    {u"ZapfDingbats", "D050000L"},
    {u"Zapf Dingbats", "D050000L"},
    {u"ZapfDingbats.TTF", "D050000L"},
};

// Folds only the letters A to Z; accented letters that differ in case stay different.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// What fontconfig answered for one request.
struct Resolution {
  std::filesystem::path file;
  // Which face to open in a file that holds several.
  int32_t index = 0;
  std::string family;
  bool bold = false;
  bool italic = false;
};

// State shared by the whole process. The lock covers the caches, the FreeType library and the map
// from privates(); it is not recursive, so a function that takes it must not call another that
// does.
struct Registry {
  std::mutex lock;
  FT_Library library = nullptr;
  bool fcready = false;
  // Keyed by family, weight, italic and ttonly. Requests that found nothing are kept too, so the
  // map has to be emptied when a font is added.
  std::map<std::tuple<std::string, int32_t, bool, bool>, Resolution> resolutions;
  // Kept for the life of the process, so fonts made from the same path share one buffer.
  std::map<std::filesystem::path, std::shared_ptr<const std::vector<uint8_t>>> files;
  std::vector<std::u16string> privatenames;
  std::vector<std::u16string> names;  // InstalledFontNames, made on first use
  bool namesmade = false;
  uint64_t namesversion = 1;  // changes whenever the names may have changed
  int32_t logpixels = 96;
};

// Built on first use, so it can also be called while other static objects are being initialised.
Registry& registry() {
  static Registry r;
  return r;
}

// With the registry lock held.
bool EnsureFontconfig(Registry& r) {
  // A failed start is not remembered; the next call tries again.
  if (!r.fcready) r.fcready = FcInit() == FcTrue;
  return r.fcready;
}

// Needs the registry lock. Returns null when FreeType cannot start, and tries again on the next
// call.
FT_Library EnsureLibrary(Registry& r) {
  if (!r.library && FT_Init_FreeType(&r.library) != 0) r.library = nullptr;
  return r.library;
}

// The string fontconfig returns belongs to the pattern, so it is copied before the pattern or its
// set is destroyed. Only the first value is read; a missing one gives an empty string.
std::string StringOf(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) == FcResultMatch && value)
    return reinterpret_cast<const char*>(value);
  return {};
}

// Asks fontconfig for the family at a weight (100 .. 900, as lfWeight); with ttonly, the first
// candidate in its order whose file is TrueType or CFF in an sfnt wrapper (what GetFontData can
// hand out).
Resolution Resolve(Registry& r, const std::string& family, int32_t weight, bool italic, bool ttonly) {
  auto key = std::make_tuple(family, weight, italic, ttonly);
  auto found = r.resolutions.find(key);
  if (found != r.resolutions.end()) return found->second;
  Resolution result;
  if (EnsureFontconfig(r)) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200. The clamp keeps the
    // request within OpenType's range.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The user's rules and then the defaults have to be applied before sorting, as FcFontSort
    // expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    // Returns candidates from the closest to the furthest; FcFalse keeps those that add no new
    // characters, so the TrueType twin of a CFF face is not trimmed away.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &res);
    if (set) {
      // Of one family and style, a TrueType file comes before a CFF one: only TrueType outlines
      // can be embedded in a PDF file as the program of a TrueType font.
      int preferred = -1;
      if (ttonly) {
        int first = -1;
        for (int i = 0; i < set->nfont && preferred < 0; ++i) {
          const std::string format = StringOf(set->fonts[i], FC_FONTFORMAT);
          if (format != "TrueType" && format != "CFF") continue;
          // The first usable candidate fixes the family and style. If it is TrueType the search
          // ends here; otherwise later ones may replace it only if family, weight and slant are
          // the same. With a CFF face at 0 and its TrueType twin at 3, 3 is chosen.
          if (first < 0) {
            first = i;
            if (format == "TrueType") preferred = i;
            continue;
          }
          int w0 = 0, w1 = 0, s0 = 0, s1 = 0;
          FcPatternGetInteger(set->fonts[first], FC_WEIGHT, 0, &w0);
          FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &w1);
          FcPatternGetInteger(set->fonts[first], FC_SLANT, 0, &s0);
          FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &s1);
          if (format == "TrueType" && StringOf(set->fonts[i], FC_FAMILY) == StringOf(set->fonts[first], FC_FAMILY) &&
              w0 == w1 && s0 == s1)
            preferred = i;
        }
      }
      // Starts at the preferred candidate, or at the best match if there is none, and takes the
      // first that passes the format test and names a file.
      for (int i = preferred < 0 ? 0 : preferred; i < set->nfont; ++i) {
        FcPattern* candidate = set->fonts[i];
        std::string format = StringOf(candidate, FC_FONTFORMAT);
        if (ttonly && format != "TrueType" && format != "CFF") continue;
        std::string file = StringOf(candidate, FC_FILE);
        if (file.empty()) continue;
        result.file = file;
        int index = 0;
        if (FcPatternGetInteger(candidate, FC_INDEX, 0, &index) == FcResultMatch) result.index = index;
        result.family = StringOf(candidate, FC_FAMILY);
        int candidateweight = 0, slant = 0;
        // Demibold corresponds to 600, the same limit from which CreateFontIndirectW treats a
        // request as bold.
        if (FcPatternGetInteger(candidate, FC_WEIGHT, 0, &candidateweight) == FcResultMatch)
          result.bold = candidateweight >= FC_WEIGHT_DEMIBOLD;
        if (FcPatternGetInteger(candidate, FC_SLANT, 0, &slant) == FcResultMatch)
          result.italic = slant != FC_SLANT_ROMAN;
        break;
      }
      FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
  }
  // An empty result is stored as well, so a family that cannot be found is not sorted for again.
  r.resolutions.emplace(key, result);
  return result;
}

// Returns null if the file cannot be read; that failure is not cached, so a later request reads
// again. The caller must hold the registry lock.
std::shared_ptr<const std::vector<uint8_t>> FileBytes(Registry& r, const std::filesystem::path& file) {
  auto found = r.files.find(file);
  if (found != r.files.end()) return found->second;
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  if (!ReadWholeFile(file, *bytes)) return nullptr;
  r.files.emplace(file, bytes);
  return bytes;
}

// What a font object keeps besides its public fields: the file bytes its face reads, and the
// ABC widths measured so far, by glyph.
struct FontPrivate {
  // FreeType reads from this buffer for as long as the face is open, so this reference must
  // outlive the face.
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  std::vector<ABC> glyphabc;
  // Tells glyphs already measured from those not yet tried, since the widths alone cannot show it.
  std::vector<bool> glyphdone;
  bool symbolcmap = false;
  double scale = 0;  // pixels per font unit
};

// Looked up by the font's address and used only with the registry lock held. It also serves as the
// list of live fonts: DeleteObject refuses a pointer that is not in it.
std::map<const GdiFont*, FontPrivate>& privates() {
  static std::map<const GdiFont*, FontPrivate> p;
  return p;
}

// Halves go away from zero: 7.5 becomes 8 and -7.5 becomes -8.
int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }

// Glyph of a UTF-16 unit: through the Unicode charmap, or a symbol font's F0xx page.
FT_UInt GlyphOf(const GdiFont& font, const FontPrivate& p, uint32_t unit) {
  if (!font.face) return 0;
  FT_UInt g = FT_Get_Char_Index(font.face, unit);
  // Symbol fonts often hold their characters at F000 to F0FF, so 0x41 is tried again as 0xF041. A
  // unit found in neither place gives glyph 0, the font's missing-glyph shape.
  if (g == 0 && p.symbolcmap && unit <= 0xFF) g = FT_Get_Char_Index(font.face, 0xF000 + unit);
  return g;
}

// Measures a glyph once, in font units without hinting, and keeps the result. A glyph index past
// the table gives empty widths.
ABC GlyphABC(const GdiFont& font, FontPrivate& p, FT_UInt glyph) {
  if (!font.face || glyph >= p.glyphabc.size()) return {};
  if (!p.glyphdone[glyph]) {
    ABC abc;
    if (FT_Load_Glyph(font.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
      const FT_Glyph_Metrics& m = font.face->glyph->metrics;
      int32_t advance = Round(m.horiAdvance * p.scale);
      abc.abcA = Round(m.horiBearingX * p.scale);
      abc.abcB = static_cast<uint32_t>(std::max(0, Round(m.width * p.scale)));
      // C is what remains of the rounded advance, so A + B + C always equals it. At 16 pixels per
      // 2048 units, an advance of 1139, a bearing of 100 and a width of 960 give 9, 1 and 8, so C
      // is 0; rounding C by itself would give 1 and a sum of 10.
      abc.abcC = advance - abc.abcA - static_cast<int32_t>(abc.abcB);
    }
    p.glyphabc[glyph] = abc;
    // Set after a failed load too, so a broken glyph is not loaded again on every call.
    p.glyphdone[glyph] = true;
  }
  return p.glyphabc[glyph];
}

// Finds the selected font's private data by comparing addresses, without reading the font. Null
// means no DC, no font or one not in the map, and callers must test it before they use dc->font.
FontPrivate* PrivateOf(HDC dc) {
  if (!dc || !dc->font) return nullptr;
  auto found = privates().find(dc->font);
  return found == privates().end() ? nullptr : &found->second;
}

// Family of the pitch-and-family byte, from the face's PANOSE numbers and family class.
uint8_t FamilyOf(FT_Face face, bool fixed) {
  if (fixed) return FF_MODERN;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (!os2) return FF_DONTCARE;
  const uint8_t kind = os2->panose[0], serif = os2->panose[1];
  // Kind 2 is Latin text, where serif styles 11 to 13 are the sans-serif ones. Any other serif
  // value counts as roman, even 0.
  if (kind == 2) return (serif >= 11 && serif <= 13) ? FF_SWISS : FF_ROMAN;
  if (kind == 3) return FF_SCRIPT;
  if (kind == 4 || kind == 5) return FF_DECORATIVE;
  // Reached when PANOSE does not settle it. The high byte is the class and the low byte a
  // subclass, so 0x0805 is class 8, sans serif.
  switch (os2->sFamilyClass >> 8) {
    case 1: case 2: case 3: case 4: case 5: case 7: return FF_ROMAN;
    case 8: return FF_SWISS;
    case 9: return FF_DECORATIVE;
    case 10: return FF_SCRIPT;
    case 12: return FF_DECORATIVE;
    default: return FF_DONTCARE;
  }
}

// Fills the whole structure from the face's tables. The caller holds the lock and has checked that
// the face exists.
void FillTextMetrics(const GdiFont& font, const FontPrivate& p, TEXTMETRICW& tm) {
  FT_Face face = font.face;
  const double s = p.scale;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  double ascent = face->ascender, descent = -face->descender;
  // FreeType marks a missing OS/2 table with version 0xFFFF. The Windows ascent and descent are
  // preferred; if both are 0, the face's own values stay.
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  }
  tm = TEXTMETRICW{};
  tm.tmAscent = Round(ascent * s);
  tm.tmDescent = Round(descent * s);
  // Summed after rounding, so that the height always equals ascent plus descent. With 1854 and 434
  // units at 16 pixels per 2048, this is 14 + 3 = 17.
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  // The part of the cell beyond the em: 17 - 16 = 1 in the same example.
  tm.tmInternalLeading = std::max(0, tm.tmHeight - font.pixelheight);
  if (hhea) {
    double linespace = double(hhea->Ascender) - hhea->Descender + hhea->Line_Gap;
    // What the hhea line spacing adds to the cell, never below 0: 1854 + 434 + 67 units against
    // 2288 leave 67, which rounds to 1 pixel.
    tm.tmExternalLeading = std::max(0, Round((linespace - ascent - descent) * s));
  }
  // Without an OS/2 table, half the widest advance serves as an estimate.
  tm.tmAveCharWidth = os2 && os2->version != 0xFFFF ? Round(os2->xAvgCharWidth * s) : Round(face->max_advance_width * s / 2);
  tm.tmMaxCharWidth = Round(face->max_advance_width * s);
  tm.tmWeight = os2 && os2->version != 0xFFFF ? os2->usWeightClass : (face->style_flags & FT_STYLE_FLAG_BOLD ? FW_BOLD : FW_NORMAL);
  if (font.synthbold) tm.tmWeight = FW_BOLD;
  tm.tmItalic = (font.synthitalic || (face->style_flags & FT_STYLE_FLAG_ITALIC)) ? 1 : 0;
  tm.tmUnderlined = font.logfont.lfUnderline;
  tm.tmStruckOut = font.logfont.lfStrikeOut;
  if (os2 && os2->version != 0xFFFF) {
    tm.tmFirstChar = os2->usFirstCharIndex;
    tm.tmLastChar = os2->usLastCharIndex;
  } else {
    FT_UInt g = 0;
    const FT_ULong firstchar = FT_Get_First_Char(face, &g);
    FT_ULong c = firstchar, last = firstchar;
    // Walks the charmap in rising order and stops past 0xFFFF, as the fields hold one UTF-16 unit.
    // An empty charmap gives glyph 0 at once and leaves both ends at 0.
    while (g != 0 && c <= 0xFFFF) {
      last = c;
      c = FT_Get_Next_Char(face, c, &g);
    }
    tm.tmFirstChar = static_cast<char16_t>(std::min<FT_ULong>(firstchar, 0xFFFF));
    tm.tmLastChar = static_cast<char16_t>(std::min<FT_ULong>(last, 0xFFFF));
  }
  // The larger of 0x1F and the first character: a font that starts at 0x20 gets 0x20, one that
  // starts at 0 gets 0x1F.
  tm.tmDefaultChar = 0x1F < tm.tmFirstChar ? tm.tmFirstChar : 0x1F;
  tm.tmBreakChar = 0x20;
  const bool fixed = FT_IS_FIXED_WIDTH(face);
  uint8_t pitch = fixed ? 0 : TMPF_FIXED_PITCH;  // the bit says "variable", as on Windows
  if (FT_IS_SCALABLE(face)) pitch |= TMPF_VECTOR;
  if (FT_IS_SFNT(face)) pitch |= TMPF_TRUETYPE;
  // The pitch flags fill the low bits and the family the high four, so the two can be joined.
  tm.tmPitchAndFamily = pitch | FamilyOf(face, fixed);
  if (p.symbolcmap)
    tm.tmCharSet = SYMBOL_CHARSET;
  else
    tm.tmCharSet = font.logfont.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : font.logfont.lfCharSet;
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = registry().logpixels;
}

}  // namespace

// Packs the arguments into a LOGFONTW, with each flag reduced to 0 or 1. It must not take the
// lock, because CreateFontIndirectW does.
HFONT CreateFontW(int32_t height, int32_t width, int32_t escapement, int32_t orientation, int32_t weight,
                  uint32_t italic, uint32_t underline, uint32_t strikeout, uint32_t charset,
                  uint32_t outprecision, uint32_t clipprecision, uint32_t quality, uint32_t pitchandfamily,
                  std::u16string_view facename) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfUnderline = underline ? 1 : 0;
  lf.lfStrikeOut = strikeout ? 1 : 0;
  lf.lfCharSet = static_cast<uint8_t>(charset);
  lf.lfOutPrecision = static_cast<uint8_t>(outprecision);
  lf.lfClipPrecision = static_cast<uint8_t>(clipprecision);
  lf.lfQuality = static_cast<uint8_t>(quality);
  lf.lfPitchAndFamily = static_cast<uint8_t>(pitchandfamily);
  lf.lfFaceName = facename;
  return CreateFontIndirectW(lf);
}

// Resolves the request to a file, opens a face on the cached bytes and works out the pixel size.
// The result belongs to the caller, who returns it through DeleteObject; null means no library, no
// matching file or no bytes.
HFONT CreateFontIndirectW(const LOGFONTW& logfont) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  FT_Library library = EnsureLibrary(r);
  if (!library) return nullptr;
  // Weight 0 is the default weight.
  const int32_t weight = logfont.lfWeight > 0 ? logfont.lfWeight : FW_NORMAL;
  const bool bold = weight >= 600;
  const bool italic = logfont.lfItalic != 0;
  std::string family = MapFaceName(logfont.lfFaceName);
  if (family.empty()) {
    // No name: the family's generic face.
    const uint8_t kind = logfont.lfPitchAndFamily & 0xF0;
    family = kind == FF_ROMAN ? "Liberation Serif" : kind == FF_MODERN ? "Liberation Mono" : "Liberation Sans";
  }
  // Windows hands out scalable fonts for every request we make; keep to files that can be read
  // whole and embedded.
  Resolution res = Resolve(r, family, weight, italic, true);
  // Any format will do if there is no sfnt font at all; for such a font GetFontData may have
  // nothing to give.
  if (res.file.empty()) res = Resolve(r, family, weight, italic, false);
  if (res.file.empty()) return nullptr;
  auto bytes = FileBytes(r, res.file);
  if (!bytes || bytes->empty()) return nullptr;

  auto font = std::make_unique<GdiFont>();
  font->logfont = logfont;
  font->file = res.file;
  font->faceindex = res.index;
  font->family = res.family;
  // Set when the file found lacks the style asked for. In this code the flags change the reported
  // weight and slant, not the measured widths.
  font->synthbold = bold && !res.bold;
  font->synthitalic = italic && !res.italic;
  // FreeType does not copy the buffer. If it cannot read the file, the font is still returned with
  // a null face, which the measuring functions test for.
  if (FT_New_Memory_Face(library, bytes->data(), static_cast<FT_Long>(bytes->size()), res.index, &font->face) != 0)
    font->face = nullptr;
  FontPrivate p;
  p.bytes = bytes;
  if (font->face) {
    FT_Face face = font->face;
    font->truetype = FT_IS_SFNT(face);
    // A symbol font answers through its symbol charmap, as on Windows.
    if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    p.symbolcmap = face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL;
    const double upem = face->units_per_EM > 0 ? face->units_per_EM : 1000;
    int32_t ppem;
    if (logfont.lfHeight < 0) {
      // A negative height is the em size itself: -16 gives 16 pixels per em.
      ppem = -logfont.lfHeight;
    } else if (logfont.lfHeight > 0) {
      // A positive height is the cell height: ascent plus descent.
      auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      double cell = (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent))
                        ? double(os2->usWinAscent) + os2->usWinDescent
                        : double(face->ascender) - face->descender;
      // With 2048 units per em and a cell of 2355, a height of 20 gives 20 * 2048 / 2355 = 17.4,
      // so 17 pixels per em. The result is at least 1.
      ppem = std::max(1, Round(logfont.lfHeight * upem / (cell > 0 ? cell : upem)));
    } else {
      ppem = 16;  // the size Windows gives a font of height 0 on a 96 dpi screen
    }
    font->pixelheight = ppem;
    p.scale = ppem / upem;
    // The widths here come from unscaled outlines and p.scale, so they do not depend on this size.
    // FreeType keeps pixel sizes in 16 bits, hence the limit.
    if (FT_IS_SCALABLE(face)) FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::min(ppem, 0xFFFF)));
    // One place per glyph, and at least one, so that glyph 0 always has an entry.
    p.glyphabc.assign(static_cast<size_t>(std::max<FT_Long>(face->num_glyphs, 1)), ABC{});
    p.glyphdone.assign(p.glyphabc.size(), false);
  }
  HFONT handle = font.release();
  // From here on the other functions can find the font by its address.
  privates().emplace(handle, std::move(p));
  return handle;
}

// Returns false for null and for a pointer that is not a live font. A DC that still has the font
// selected is not told, so select something else first.
bool DeleteObject(HFONT font) {
  if (!font) return false;
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto found = privates().find(font);
  if (found == privates().end()) return false;
  // The face goes before the private data, because erasing the entry may release the last
  // reference to the bytes the face reads.
  if (font->face) FT_Done_Face(font->face);
  privates().erase(found);
  delete font;
  return true;
}

HDC CreateDCW(std::u16string_view driver) {
  // Only the screen is offered as a device; any other driver name gives null.
  if (!EqualNoCase(driver, u"DISPLAY")) return nullptr;
  auto* dc = new FontDC;
  // Copied when the DC is made, so a later SetScreenLogPixels does not change this DC's value.
  dc->logpixelsy = ScreenLogPixels();
  return dc;
}

bool DeleteDC(HDC dc) {
  if (!dc) return false;
  delete dc;
  return true;
}

// The DC borrows the font and never frees it. Passing null deselects, and the return value lets
// the caller restore the earlier font.
HFONT SelectObject(HDC dc, HFONT font) {
  if (!dc) return nullptr;
  HFONT previous = dc->font;
  dc->font = font;
  return previous;
}

// Table 0 means the whole file, other values an sfnt table. Without a buffer or a size it returns
// the bytes available from the offset, so callers can ask first and copy after; otherwise it
// returns the number copied.
uint32_t GetFontData(HDC dc, uint32_t table, uint32_t offset, void* buffer, uint32_t size) {
  std::lock_guard<std::mutex> guard(registry().lock);
  FontPrivate* p = PrivateOf(dc);
  if (!p || !dc->font->face || !dc->font->truetype || !p->bytes) return GDI_ERROR;
  if (table == 0) {
    const std::vector<uint8_t>& bytes = *p->bytes;
    // Checked before the subtraction, which would wrap for an offset past the end. An offset
    // exactly at the end is allowed and leaves 0 bytes.
    if (offset > bytes.size() || bytes.size() > 0x7FFFFFFF) return GDI_ERROR;
    const uint32_t available = static_cast<uint32_t>(bytes.size()) - offset;
    if (!buffer || size == 0) return available;
    const uint32_t count = std::min(available, size);
    std::memcpy(buffer, bytes.data() + offset, count);
    return count;
  }
  // Windows passes the tag with its first character in the low byte.
  const FT_ULong tag = ((table & 0xFF) << 24) | ((table & 0xFF00) << 8) | ((table >> 8) & 0xFF00) | (table >> 24);
  FT_ULong length = 0;
  // A null buffer with a length of 0 makes FreeType report the table's size without reading it.
  if (FT_Load_Sfnt_Table(dc->font->face, tag, 0, nullptr, &length) != 0) return GDI_ERROR;
  if (offset > length) return GDI_ERROR;
  const uint32_t available = static_cast<uint32_t>(length - offset);
  if (!buffer || size == 0) return available;
  FT_ULong count = std::min<FT_ULong>(available, size);
  // FreeType would take a count of 0 as a question for the table's size, and that size would then
  // be returned as bytes copied.
  if (count == 0) return 0;
  if (FT_Load_Sfnt_Table(dc->font->face, tag, offset, static_cast<FT_Byte*>(buffer), &count) != 0) return GDI_ERROR;
  return static_cast<uint32_t>(count);
}

bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  std::lock_guard<std::mutex> guard(registry().lock);
  FontPrivate* p = PrivateOf(dc);
  if (!p || !dc->font->face || !metrics) return false;
  FillTextMetrics(*dc->font, *p, *metrics);
  return true;
}

// A null structure asks for the size needed, which is the fixed size because the names are string
// members. 0 means failure, also when the given size is too small.
uint32_t GetOutlineTextMetricsW(HDC dc, uint32_t size, OUTLINETEXTMETRICW* metrics) {
  std::lock_guard<std::mutex> guard(registry().lock);
  FontPrivate* p = PrivateOf(dc);
  if (!p || !dc->font->face || !FT_IS_SCALABLE(dc->font->face)) return 0;
  const uint32_t need = sizeof(OUTLINETEXTMETRICW);
  if (!metrics) return need;
  if (size < need) return 0;
  const GdiFont& font = *dc->font;
  FT_Face face = font.face;
  const double s = p->scale;
  OUTLINETEXTMETRICW& otm = *metrics;
  otm = OUTLINETEXTMETRICW{};
  otm.otmSize = need;
  FillTextMetrics(font, *p, otm.otmTextMetrics);
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  const bool hasos2 = os2 && os2->version != 0xFFFF;
  if (hasos2) {
    std::memcpy(&otm.otmPanoseNumber, os2->panose, sizeof(otm.otmPanoseNumber));
    otm.otmfsSelection = os2->fsSelection;
    otm.otmfsType = os2->fsType;
    otm.otmAscent = Round(os2->sTypoAscender * s);
    // Keeps the font's sign, so a value below the baseline is negative here, while tmDescent is
    // counted as positive.
    otm.otmDescent = Round(os2->sTypoDescender * s);
    otm.otmLineGap = static_cast<uint32_t>(std::max(0, Round(os2->sTypoLineGap * s)));
    otm.otmsXHeight = static_cast<uint32_t>(std::max(0, Round(os2->sxHeight * s)));
    otm.otmsCapEmHeight = static_cast<uint32_t>(std::max(0, Round(os2->sCapHeight * s)));
    otm.otmptSubscriptSize = {Round(os2->ySubscriptXSize * s), Round(os2->ySubscriptYSize * s)};
    otm.otmptSubscriptOffset = {Round(os2->ySubscriptXOffset * s), Round(os2->ySubscriptYOffset * s)};
    otm.otmptSuperscriptSize = {Round(os2->ySuperscriptXSize * s), Round(os2->ySuperscriptYSize * s)};
    otm.otmptSuperscriptOffset = {Round(os2->ySuperscriptXOffset * s), Round(os2->ySuperscriptYOffset * s)};
    otm.otmsStrikeoutSize = static_cast<uint32_t>(std::max(0, Round(os2->yStrikeoutSize * s)));
    otm.otmsStrikeoutPosition = Round(os2->yStrikeoutPosition * s);
  } else {
    otm.otmAscent = Round(face->ascender * s);
    otm.otmDescent = Round(face->descender * s);
  }
  if (hhea) {
    otm.otmsCharSlopeRise = hhea->caret_Slope_Rise;
    otm.otmsCharSlopeRun = hhea->caret_Slope_Run;
    otm.otmMacAscent = Round(hhea->Ascender * s);
    otm.otmMacDescent = Round(hhea->Descender * s);
    otm.otmMacLineGap = static_cast<uint32_t>(std::max(0, Round(hhea->Line_Gap * s)));
  }
  if (post) {
    // 16.16 degrees to tenths of a degree.
    otm.otmItalicAngle = Round(static_cast<double>(post->italicAngle) / 65536.0 * 10.0);
    otm.otmsUnderscoreSize = Round(post->underlineThickness * s);
    otm.otmsUnderscorePosition = Round(post->underlinePosition * s);
  }
  otm.otmEMSquare = face->units_per_EM;
  otm.otmrcFontBox.left = Round(face->bbox.xMin * s);
  otm.otmrcFontBox.bottom = Round(face->bbox.yMin * s);
  otm.otmrcFontBox.right = Round(face->bbox.xMax * s);
  otm.otmrcFontBox.top = Round(face->bbox.yMax * s);
  otm.otmusMinimumPPEM = 9;
  otm.otmpFamilyName = Utf8ToUtf16(face->family_name ? face->family_name : "");
  otm.otmpStyleName = Utf8ToUtf16(face->style_name ? face->style_name : "");
  otm.otmpFaceName = otm.otmpFamilyName;
  // "Liberation Sans" with the style "Bold" becomes "Liberation Sans Bold"; the style "Regular"
  // adds nothing.
  if (!otm.otmpStyleName.empty() && otm.otmpStyleName != u"Regular") otm.otmpFaceName += u" " + otm.otmpStyleName;
  otm.otmpFullName = otm.otmpFaceName;
  return need;
}

// Both ends are included, so widths needs last - first + 1 entries. Each value is looked up as a
// single UTF-16 unit, so the halves of a surrogate pair are not joined.
bool GetCharABCWidthsW(HDC dc, uint32_t first, uint32_t last, ABC* widths) {
  std::lock_guard<std::mutex> guard(registry().lock);
  FontPrivate* p = PrivateOf(dc);
  if (!p || !dc->font->face || !widths || last < first || last > 0xFFFF) return false;
  const GdiFont& font = *dc->font;
  for (uint32_t u = first; u <= last; ++u) widths[u - first] = GlyphABC(font, *p, GlyphOf(font, *p, u));
  return true;
}

// Adds the rounded advances of the units, with no kerning. Empty text has width 0 but still gets
// the full cell height.
bool GetTextExtentPoint32W(HDC dc, std::u16string_view text, SIZE* size) {
  std::lock_guard<std::mutex> guard(registry().lock);
  FontPrivate* p = PrivateOf(dc);
  if (!p || !dc->font->face || !size) return false;
  const GdiFont& font = *dc->font;
  int32_t cx = 0;
  for (char16_t unit : text) {
    ABC abc = GlyphABC(font, *p, GlyphOf(font, *p, unit));
    cx += abc.abcA + static_cast<int32_t>(abc.abcB) + abc.abcC;
  }
  TEXTMETRICW tm;
  FillTextMetrics(font, *p, tm);
  size->cx = cx;
  size->cy = tm.tmHeight;
  return true;
}

// Lends the unscaled outline to the callback, with the factor to pixels and the advance in font
// units. The callback runs under the registry lock, so it must not call functions here that take
// it. The outline lives in the face's glyph slot and the next load replaces it, so whatever must
// last has to be copied.
bool UseGlyphOutline(HDC dc, uint32_t unit,
                     const std::function<void(const FT_Outline& outline, double scale, FT_Pos advance)>& use) {
  std::lock_guard<std::mutex> guard(registry().lock);
  FontPrivate* p = PrivateOf(dc);
  if (!p || !dc->font->face || unit > 0x10FFFF) return false;
  const GdiFont& font = *dc->font;
  const FT_UInt glyph = GlyphOf(font, *p, unit);
  if (FT_Load_Glyph(font.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  const FT_GlyphSlot slot = font.face->glyph;
  // Bitmap glyphs have no outline to lend.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  use(slot->outline, p->scale, slot->metrics.horiAdvance);
  return true;
}

// Makes a font file available to this process and returns the number of faces added, or 0 on
// failure.
int32_t AddFontResourceExW(const std::filesystem::path& file, uint32_t flags) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  if (!EnsureFontconfig(r)) return 0;
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) {
    FcFontSet* before = FcConfigGetFonts(nullptr, FcSetApplication);
    // The application set is null until a first font is added. New faces go to its end, so those
    // from this index on are the new ones.
    const int count = before ? before->nfont : 0;
    if (FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(file.c_str())) != FcTrue) return 0;
    FcFontSet* after = FcConfigGetFonts(nullptr, FcSetApplication);
    int added = 0;
    for (int i = count; after && i < after->nfont; ++i, ++added) {
      std::string family = StringOf(after->fonts[i], FC_FAMILY);
      if (!family.empty()) r.privatenames.push_back(Utf8ToUtf16(family));
    }
    // A new face may now be the best match for a request already answered, or answer one that
    // found nothing. The cached file bytes are kept.
    r.resolutions.clear();
    r.namesmade = false;
    ++r.namesversion;
    return added;
  }
  // The program does not ship the Dingbats file itself: the URW face answers to its name.
  std::u16string name = file.filename().u16string();
  if (EqualNoCase(name, u"ZapfDingbats.TTF")) {
    r.privatenames.push_back(u"ZapfDingbats");
    r.namesmade = false;
    ++r.namesversion;
    return 1;
  }
  return 0;
}

namespace {

// The names, made when needed; the caller holds the lock.
const std::vector<std::u16string>& NamesLocked(Registry& r) {
  // The reference returned stays valid only under the lock, because a rebuild replaces the
  // contents.
  if (r.namesmade) return r.names;
  std::set<std::u16string> names;
  std::set<std::string> families;
  if (EnsureFontconfig(r)) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* value = nullptr;
      // A family can have several names, for instance one per language, and each of them is
      // listed.
      for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &value) == FcResultMatch; ++k) {
        families.insert(reinterpret_cast<const char*>(value));
        names.insert(Utf8ToUtf16(reinterpret_cast<const char*>(value)));
      }
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
  }
  for (const FaceMapping& m : kFaceMappings) {
    std::u16string_view windows(m.windows);
    if (windows.find(u'.') != std::u16string_view::npos) continue;  // a file name, not a face
    if (families.count(m.installed)) names.insert(std::u16string(windows));
  }
  for (const std::u16string& name : r.privatenames) names.insert(name);
  // The set has removed duplicates, such as a private font that fontconfig lists as well, and
  // leaves the names sorted by code unit.
  r.names.assign(names.begin(), names.end());
  r.namesmade = true;
  return r.names;
}

}  // namespace

// Returns a copy, made before the lock is released, so the caller's list is not touched by a later
// rebuild.
std::vector<std::u16string> InstalledFontNames() {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return NamesLocked(r);
}

// Lets a caller keep its own list and fetch it again only when this number differs. It starts at
// 1, so a caller that begins with 0 fetches at once.
uint64_t InstalledFontNamesVersion() {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  return r.namesversion;
}

bool IsFontInstalled(std::u16string_view facename) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (const std::u16string& name : NamesLocked(r))
    if (EqualNoCase(name, facename)) return true;
  return false;
}

// Takes no lock, as the table is constant, so CreateFontIndirectW can call it while holding one. A
// name not in the table is passed on in UTF-8.
std::string MapFaceName(std::u16string_view facename) {
  for (const FaceMapping& m : kFaceMappings)
    if (EqualNoCase(facename, m.windows)) return m.installed;
  return Utf16ToUtf8(facename);
}

int32_t ScreenLogPixels() { return registry().logpixels; }
void SetScreenLogPixels(int32_t dpi) {
  // Zero and negative values are ignored, so the resolution always stays positive.
  if (dpi > 0) registry().logpixels = dpi;
}

}  // namespace vellumor::gdi
