// The font record: one per font resource of the open document, in the document list `fonts`.
//
// Resource readers create the records zero-filled (with `resnames`, `usepages`, `glyphprocs` and
// `tounicode` made, `encodingindex` 3, `bboxwidth`/`bboxheight` 1); ReadFonts fills them once.
// Heap blocks the record owns are unique_ptr/vector members; a pasted copy (`iscopy`) shares the
// blocks of the record it was made from through `program`'s shared ownership.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/DynaArray.h"
#include "fonts/EncodingCMap.h"
#include "interpret/PageObject.h"

namespace vellumor {

// Where a font stream's bytes stand in the open file, and the filters that decode them.
struct TFontStreamData {
  int32_t pos = 0;
  int32_t length = 0;
  std::vector<std::string> chain;
};

// Of a program's face, what the font loading looks up after the face was closed: the first glyph
// of each glyph name, and the character each code's glyph has in the built-in encoding (0: none).
struct TFaceLoadingFacts {
  bool glyphnames = false;
  std::unordered_map<std::string, int32_t> glyphsbyname;
  bool builtin = false;
  std::array<char16_t, 256> builtincharacters{};
};

// One ToUnicode range: codes from..to map onto consecutive values starting at dest. A dest above
// 0xFFFF holds two UTF-16 units, the first in its high 16 bits.
struct TToUnicodeRange {
  uint16_t from = 0;
  uint16_t to = 0;
  uint32_t dest = 0;
  // The whole destination when it has more than two units (an "ffi" ligature, a decomposed
  // accent), where dest keeps only the last two; empty otherwise, so it costs no allocation.
  std::u16string destext;
};

// One Type3 glyph procedure: its /CharProcs name, its stream and the objects interpreted from it.
struct TGlyphProc {
  std::u16string name;  // with its slash
  int32_t streamlen = 0;
  int32_t datalen = 0;
  int32_t pos = 0;  // just after "obj" of the glyph's stream object
  bool hasfilters = false;
  bool haslen = false;
  std::vector<std::string> filters;
  std::vector<uint8_t> data;  // decoded glyph procedure
  std::unique_ptr<TDynaArray<ttext>> objects;  // refilled by the painter each time
};

// 256 glyph names by code, made on the first write: most fonts name no glyphs, and the names
// would make every font record many kilobytes larger.
template <typename S>
class TNameTable {
 public:
  const S& operator[](size_t i) const {
    static const S empty;
    return names_ ? (*names_)[i] : empty;
  }
  S& operator[](size_t i) {
    if (!names_) names_ = std::make_unique<std::array<S, 256>>();
    return (*names_)[i];
  }

 private:
  std::unique_ptr<std::array<S, 256>> names_;
};

// Widths of a CID-keyed font, by CID (minus the font's `cidwidthoffset`). The tables grow to the
// highest CID given: most fonts set a few hundred, and a document may hold hundreds of fonts.
struct TCIDWidths {
  int32_t dw = 1000;
  // /DW2 of vertical writing: the vertical origin's height and the vertical advance.
  int32_t dw2origin = 880, dw2advance = -1000;
  bool Has(uint32_t cid) const { return cid < haswidth.size() && haswidth[cid]; }
  int16_t Width(uint32_t cid) const { return Has(cid) ? widths[cid] : 0; }
  void Set(uint32_t cid, int16_t width) {
    if (cid > 65535) return;
    if (cid >= widths.size()) {
      widths.resize(cid + 1);
      haswidth.resize(cid + 1);
    }
    widths[cid] = width;
    haswidth[cid] = 1;
  }

 private:
  std::vector<int16_t> widths;
  std::vector<uint8_t> haswidth;
};

// One rendered glyph of the glyph cache. `bitmap.buffer` points into `pixels` (pitch x rows
// coverage bytes, top row first) when the cache keeps the rendering.
struct Tfontresult {
  int32_t advancex = 0, advancey = 0;  // 26.6, after the transformation
  int32_t bitmap_left = 0, bitmap_top = 0;
  FT_Bitmap bitmap{};
  float wid0 = 0;       // PDF width the glyph was fitted to
  float charsize0 = 0;  // 26.6 character size
  FT_Matrix matrix0{};  // transformation before width fitting, 16.16
  std::vector<uint8_t> pixels;
};

// Per-font glyph cache: one list of renderings per character code (0 to 65535), made on first
// use. The codes sit in blocks of 256 made when a code of the block is first asked for, so a
// font using a few dozen codes costs a few kilobytes instead of half a megabyte of empty slots.
class TGlyphCache {
 public:
  using List = std::unique_ptr<TDynaArray<Tfontresult>>;
  List& operator[](uint32_t code) {
    std::unique_ptr<std::array<List, 256>>& block = blocks_[(code >> 8) & 0xFF];
    if (!block) block = std::make_unique<std::array<List, 256>>();
    return (*block)[code & 0xFF];
  }

 private:
  std::array<std::unique_ptr<std::array<List, 256>>, 256> blocks_;
};

struct TFontRec {
  std::u16string resname;   // first resource name of the font, with its slash
  std::u16string basefont;  // raw /BaseFont with slash, subset tag and style suffix
  std::u16string facename;  // family name without slash, tag or suffix: the system face name
  std::u16string dicttext;  // dictionary text of a font the program adds; empty for read fonts
  // Every resource name the font is used under, and the 0-based pages using it; made by the
  // creator of the record.
  std::unique_ptr<TDynaArray<std::u16string>> resnames;
  std::unique_ptr<TGlyphCache> glyphcache;
  std::unique_ptr<TDynaArray<int32_t>> usepages;
  int32_t charmapkind = 0;  // 1 Unicode, 2 Mac Roman, 3 Symbol; 0 before a charmap is chosen
  int32_t copiedfrom = 0;
  int32_t descfirstkeypos = 0;
  int32_t descobj = 0, descgen = 0;
  int32_t cidwidthoffset = 0;  // 32 for the (GB1), (CNS1), (Japan2), (Korea2) orderings
  int32_t cidsysinfopos = 0;
  int32_t flags = 0;
  int32_t fontweight = 0;  // the descriptor's /FontWeight; 0 when it has none
  int32_t codepage = 0;  // 932, 936, 949, 950 for a predefined CJK CMap
  int32_t fontobj = 0;   // the font dictionary's object (0 when direct); equal numbers are one font
  int32_t fontgen = 0;
  int32_t tounicodeobj = 0, tounicodegen = 0;
  // CIDFont dictionary; with descendantgen -1, descendantobj is the position of the
  // /DescendantFonts key whose array holds the dictionary directly.
  int32_t descendantobj = 0, descendantgen = 0;
  int32_t outobj = 0;
  int32_t encodingpos = 0;
  int32_t firstchar = 0;
  int32_t descpos = 0;
  // Simple encoding: 0 Standard, 1 MacRoman, 2 WinAnsi, 3 PDFDoc, 4 codes through a CMap.
  int32_t encodingindex = 0;
  int32_t fontdictpos = 0;  // body of the font dictionary
  bool hasdescref = false;
  bool hascidsysinfo = false;
  bool codesareglyphs = false;  // CIDs are glyph indices
  bool unicodecodes = false;    // codes are UTF-16 units (a Uni... UCS2 or UTF16 CMap)
  int32_t cjkscript = 0;        // the CIDFont's characters: 1 Japanese, 2 Chinese or Korean, 0 others
  bool notfornewtext = false;   // a font of a form or an appearance stream
  bool issubset = false;
  bool frominstalled = false;
  // The face is an installed one standing in for a program the file lacks or FreeType refused:
  // its glyph numbers are not the file's.
  bool standin = false;
  bool embedded = false;
  bool cmapencoded = false;  // codes are read through a CMap (Identity, Unicode CMaps, /H, /V)
  bool hastounicode = false;
  bool hasdescendant = false;  // a Type0 font with its CIDFont
  bool istruetype = false;
  bool iscopy = false;
  bool allpages = false;
  bool istype3 = false;
  bool encodingfixed = false;
  bool hasencoding = false;
  bool hasencodingpos = false;
  bool hascharset = false;
  bool hasdescpos = false;
  float missingwidth = 0;
  bool installfailed = false;
  bool fromappearance = false;
  bool loaded = false;  // ReadFonts has read the record
  bool hasmissingwidth = false;
  float descent = 0;
  float bboxwidth = 0, bboxheight = 0;  // of /FontBBox; the creator sets 1
  std::array<float, 6> fontmatrix{};
  bool hasfontmatrix = false;
  std::u16string charsettext;
  std::array<int16_t, 256> charsetcodes{};          // code of each /CharSet glyph, in order
  TNameTable<std::u16string> charsetnames;  // the /CharSet glyph names, in order
  std::array<uint16_t, 256> diffunicode{};  // Unicode value of each code's /Differences or built-in glyph
  std::array<bool, 256> hasdiffunicode{};
  TNameTable<std::string> diffnames;  // /Differences glyph name, without slash
  std::array<int32_t, 256> diffglyph{};      // glyph index of that name in the loaded program
  std::array<bool, 256> hasdiffname{};
  std::array<bool, 256> hasdiffglyph{};
  std::array<float, 256> widths{};  // slot = code - firstchar, 1/1000 text space
  std::array<bool, 256> haswidth{};
  int32_t fontfileentrypos = 0, fontfileentrylen = 0;
  int32_t fonttype = 0;  // 1 Type1, 2 TrueType, 3 Type3, 4 Type0, 0 other
  int32_t programlen = 0;
  int32_t programstreamlen = 0;
  int32_t fontfilekind = 0;  // 1 /FontFile, 2 /FontFile2, 3 /FontFile3
  int32_t fontfileobj = 0, fontfilegen = 0;
  bool hasfontfileentry = false;
  bool bold = false, italic = false;
  bool hasprogramlen = false;  // read by users as "the font is embedded"
  bool hasfontfile = false;
  bool hasprogramfilters = false;
  std::vector<std::string> programfilters;
  // Decoded font program handed to FreeType, which does not copy it: it lives as long as the
  // face; shared with pasted copies.
  std::shared_ptr<std::vector<uint8_t>> program;
  // Null while `faceclosed`: read it through the document's FontFace, which opens it again.
  FT_Face face = nullptr;
  bool hasface = false;
  // A face made from the file's own program is closed, and its program let go, once the loading
  // has read what it needs of it (a document's programs were most of its opening's heap); the
  // first glyph wanted opens it again from the stream, with the charmap it had selected.
  bool faceclosed = false;
  int32_t closedcharmap = -1;
  std::unique_ptr<TFontStreamData> programsource;
  uint64_t programsourcefile = 0;  // TPdfFile::filegeneration the position counts in
  // What the loading reads of the face after closing it (glyph names for /Differences, the
  // built-in encoding's characters); dropped once the record is loaded.
  std::unique_ptr<TFaceLoadingFacts> loadingfacts;
  int32_t charprocspos = 0;
  bool charmapset = false;
  bool hascharprocs = false;
  std::unique_ptr<TDynaArray<TGlyphProc>> glyphprocs;  // made by the creator
  bool hastufilters = false;
  int32_t tulen = 0;
  bool hastulen = false;
  std::vector<std::string> tufilters;
  // ToUnicode ranges in stream order; made by whoever creates the record (a list is not movable,
  // and records move when `fonts` grows).
  std::unique_ptr<TDynaArray<TToUnicodeRange>> tounicode;
  std::vector<std::string> cidsetfilters;
  bool hascidset = false, hascidsetlen = false, hascidsetref = false, hascidsetfilters = false;
  int32_t cidsetobj = 0, cidsetlen = 0, cidsetgen = 0;
  std::vector<uint8_t> cidset;  // bit set of the CIDs present
  bool hascidwidths = false;
  std::unique_ptr<TCIDWidths> cidwidths;
  int32_t cidtogidlen = 0, cidtogidpos = 0;
  std::vector<std::string> cidtogidfilters;
  bool hascidtogidref = false, hascidtogid = false, hascidtogidlen = false,
       hascidtogidfilters = false;
  std::vector<uint8_t> cidtogid;  // big-endian 16-bit glyph index per CID
  int32_t cmaplen = 0;
  std::vector<std::string> cmapfilters;
  bool singlebytecmap = false, hascmapstream = false, hascmaplen = false, hascmapfilters = false;
  // The embedded encoding CMap read from that stream: how strings split into codes and the CID
  // of each code. Shared with pasted copies.
  std::shared_ptr<const TEncodingCMap> encodingcmap;
  // The default font added at every opening: a save writes it only when some text uses it, so
  // that opening and saving a file again and again does not pile up fonts.
  bool writeonlywhenused = false;
};

// True when the font has at least one ToUnicode range.
inline bool HasToUnicodeRanges(const TFontRec& font) {
  return font.tounicode && font.tounicode->Count() > 0;
}

// The CID a code of a CID-keyed font selects: through its embedded encoding CMap, else the code
// itself (Identity-H and the other CMaps whose codes are taken as they are).
inline uint32_t CodeToCID(const TFontRec& font, uint32_t code) {
  return font.encodingcmap ? font.encodingcmap->CID(code) : code;
}

}  // namespace vellumor
