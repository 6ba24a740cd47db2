// Font names, encodings and ToUnicode maps: the base-font name with its subset tag and style,
// the /Encoding value (a simple encoding, a predefined CMap, or an object read later), encoding
// dictionaries with /Differences, embedded CMaps (only the width of their codes counts) and the
// ToUnicode CMaps, parsed by the standalone reader of ToUnicode.cpp.
#include <array>
#include <set>
#include <string_view>
#include <unordered_map>

#include "document/Document.h"
#include "core/CodePage1252.h"
#include "document/DictValues.h"
#include "core/Limits.h"
#include "fonts/FontCodes.h"
#include "fonts/FontNumbers.h"
#include "fonts/GlyphTables.h"
#include "fonts/ToUnicode.h"

namespace vellumor {

namespace {

constexpr std::array<std::string_view, 12> kStandardNames = {
    "/Times-Roman",  "/Helvetica",         "/Courier",         "/Times-Bold",
    "/Helvetica-Bold", "/Courier-Bold",    "/Times-Italic",    "/Helvetica-Oblique",
    "/Courier-Oblique", "/Times-BoldItalic", "/Helvetica-BoldOblique", "/Courier-BoldOblique"};

// Predefined CMaps whose codes are Unicode (there is no /UniCNS-UTF16-V among them).
constexpr std::array<std::string_view, 17> kUnicodeCMaps = {
    "/UniGB-UCS2-H",     "/UniGB-UCS2-V",     "/UniGB-UTF16-H",  "/UniGB-UTF16-V",  "/UniCNS-UCS2-H",
    "/UniCNS-UCS2-V",    "/UniCNS-UTF16-H",   "/UniJIS-UCS2-H",  "/UniJIS-UCS2-V",  "/UniJIS-UCS2-HW-H",
    "/UniJIS-UCS2-HW-V", "/UniJIS-UTF16-H",   "/UniJIS-UTF16-V", "/UniKS-UCS2-H",   "/UniKS-UCS2-V",
    "/UniKS-UTF16-H",    "/UniKS-UTF16-V"};

constexpr size_t kMaxGlyphNameBytes = 127;

// Applies an encoding or CMap name to the record; true when the name was recognised. "/H" and
// "/V" count only where the font dictionary names them.
bool ApplyEncodingName(TFontRec& font, std::string_view name, bool withHV) {
  auto fixed = [&font](int32_t index) {
    font.encodingindex = index;
    font.encodingfixed = true;
    return true;
  };
  if (name == "/StandardEncoding") return fixed(0);
  if (name == "/MacRomanEncoding") return fixed(1);
  if (name == "/WinAnsiEncoding") return fixed(2);
  if (name == "/PDFDocEncoding") return fixed(3);
  bool unicode = name == "/Identity-H" || name == "/Identity-V";
  for (std::string_view n : kUnicodeCMaps) font.unicodecodes = font.unicodecodes || name == n;
  unicode = unicode || font.unicodecodes;
  if (unicode) {
    font.cmapencoded = true;
    return fixed(4);
  }
  if (withHV && (name == "/H" || name == "/V")) {
    font.cmapencoded = true;
    font.encodingfixed = true;
    return true;
  }
  return false;
}

// A /Differences glyph name without its slash and with "#xx" escapes resolved; false when an
// escape is not hexadecimal. A "#" with fewer than two characters after it is dropped.
bool DecodeGlyphName(std::string_view token, std::string& out) {
  out.clear();
  for (size_t i = 1; i < token.size(); ++i) {
    const char c = token[i];
    if (c != '#') {
      out.push_back(c);
      continue;
    }
    if (i + 2 >= token.size()) continue;
    const auto hex = [](char h) {
      return (h >= '0' && h <= '9') || (h >= 'A' && h <= 'F') || (h >= 'a' && h <= 'f');
    };
    if (!hex(token[i + 1]) || !hex(token[i + 2])) return false;
    out.push_back(static_cast<char>(16 * TPdfFile::HexDigitValue(token[i + 1]) + TPdfFile::HexDigitValue(token[i + 2])));
    i += 2;
  }
  return true;
}

}  // namespace

void TDocument::NormalizeBaseFontName(const std::string& v) {
  TFontRec& font = *afont;
  font.basefont = FromCp1252(v);
  std::string s;
  if (v.size() > 1) {
    s = v.substr(1);
    const size_t plus = s.find('+');
    if (plus == 6) font.issubset = true;
    if (plus != std::string::npos) s.erase(0, plus + 1);
    size_t split = s.find(',');
    if (split == std::string::npos) split = s.find('-');
    if (split != std::string::npos) {
      const std::string suffix = s.substr(split + 1);
      s.erase(split);
      // Writers append their own marks to the style ("Arial-BoldMT", "TimesNewRomanPS-BoldItalicMT").
      if (suffix.find("Bold") != std::string::npos) font.bold = true;
      if (suffix.find("Italic") != std::string::npos || suffix.find("Oblique") != std::string::npos)
        font.italic = true;
    }
    s = UnescapeName(s);
  }
  if (v == "/ZapfDingbats" || v.find("+ZapfDingbats") != std::string::npos) {
    s = "ZapfDingbats";
    for (const TZapfDingbatsEntry& row : ZapfDingbatsTable()) {
      int32_t code = 0;
      for (const char* p = row.code; *p; ++p)
        if (*p >= '0' && *p <= '7') code = code * 8 + (*p - '0');
      if (code < 0 || code > 255) continue;
      std::string name = row.name;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      if (name.size() > kMaxGlyphNameBytes) name.resize(kMaxGlyphNameBytes);
      font.hasdiffname[static_cast<size_t>(code)] = true;
      font.diffnames[static_cast<size_t>(code)] = std::move(name);
    }
  }
  font.facename = FromCp1252(s);
  for (std::string_view n : kStandardNames) {
    if (v == n) {
      font.encodingindex = 0;
      font.encodingfixed = true;
      break;
    }
  }
}

void TDocument::ReadEncodingName(const TDirEntry& e) {
  TFontRec& font = *afont;
  const std::vector<std::string>& t = e.tokens;
  font.hasencoding = true;
  if (IsReference(t)) {
    int32_t obj = 0, gen = 0;
    const int32_t saved = fpos;
    if (ReferenceNumbers(t, obj, gen) && findobjstart(obj, gen)) {
      font.encodingpos = fpos;
      font.hasencodingpos = true;
    }
    fpos = saved;
    return;
  }
  if (t.size() < 2) return;
  if (t[1] == "<<") {
    font.encodingpos = e.valuepos;
    font.hasencodingpos = true;
    return;
  }
  ApplyEncodingName(font, t[1], true);
  font.codepage = CMapNameToCodePage(t[1]);
  if (t[1] == "/Identity-V") font.encodingcmap = TEncodingCMap::Identity(true);
}

void TDocument::ReadFontEncodings() {
  ForEachFontToLoad(
      [](const TFontRec& font) { return font.hasencodingpos; },
      [this](TFontRec& font, uint32_t i) {
        SeekFile(font.encodingpos);
        const std::string first = ReadToken();
        if (first != "<<") {
          if (ApplyEncodingName(font, first, false)) font.hasencoding = true;
          font.codepage = CMapNameToCodePage(first);
          if (first == "/Identity-V") font.encodingcmap = TEncodingCMap::Identity(true);
          return;
        }

        bool iscmap = false;
        bool vertical = false;
        std::vector<std::string> usecmap;  // the /UseCMap entry's tokens
        // Glyph names of the loaded program, first index per name, made when a name is looked up.
        std::unordered_map<std::string, int32_t> glyphsbyname;
        bool glyphsread = false;
        {
          ForEachDictEntry(*this, font.encodingpos, [&](const TDirEntry& e) {
            const std::vector<std::string>& t = e.tokens;
            if (t.size() < 2) return;
            if (t[0] == "/Type" && t[1] == "/CMap") {
              iscmap = true;
            } else if (t[0] == "/UseCMap") {
              usecmap = t;
            } else if (t[0] == "/WMode" && t[1] == "1") {
              vertical = true;
            } else if (t[0] == "/BaseEncoding") {
              font.hasencoding = true;
              ApplyEncodingName(font, t[1], false);
            } else if (t[0] == "/Differences" && t.size() >= 4 && t[1] == "[") {
              int64_t code = 0;
              std::string name;
              for (size_t j = 2; j + 1 < t.size(); ++j) {
                const std::string& token = t[j];
                double number = 0;
                if (ParseFontNumber(token, number)) {
                  code = TruncateToInt32(number);
                  continue;
                }
                if (!token.starts_with("/")) continue;
                if (!DecodeGlyphName(token, name)) continue;
                if (code >= 0 && code <= 255) {
                  const size_t c = static_cast<size_t>(code);
                  font.hasdiffname[c] = true;
                  font.diffnames[c] = name.substr(0, kMaxGlyphNameBytes);
                  // The closed face's names were read before it was closed.
                  if (font.hasface && (font.face || (font.loadingfacts && font.loadingfacts->glyphnames))) {
                    if (!glyphsread) {
                      glyphsread = true;
                      glyphsbyname = font.face ? FaceGlyphNames(font.face) : std::move(font.loadingfacts->glyphsbyname);
                    }
                    auto hit = glyphsbyname.find(name);
                    if (hit != glyphsbyname.end()) {
                      font.diffglyph[c] = hit->second;
                      font.hasdiffglyph[c] = true;
                    }
                  }
                  const uint16_t u = GlyphNameToUnicode(name);
                  if (u != 0) {
                    font.hasdiffunicode[c] = true;
                    font.diffunicode[c] = u;
                  }
                }
                ++code;
              }
            }
          });
        }
        if (!iscmap) return;

        // An embedded CMap: its codespaces split the strings, its mappings give the CIDs.
        SeekFile(font.encodingpos);
        if (ReadFontStream(font.cmapfilters, font.hascmapfilters, font.cmaplen, font.hascmaplen,
                           MessageText(14) + NumberText(i))) {
          font.cmaplen = slen;
          font.hascmapstream = true;
          std::string parentname;
          std::shared_ptr<TEncodingCMap> cmap =
              TEncodingCMap::Parse(std::span<const uint8_t>(sbuf.data(), sbuf.size()), &parentname);
          if (vertical) cmap->SetWMode(1);
          cmap->SetParent(UseCMap(usecmap, parentname, MessageText(14) + NumberText(i)));
          font.singlebytecmap = cmap->SingleByte();
          font.encodingcmap = std::move(cmap);
        }
        sbuf.clear();
        sbuf.shrink_to_fit();
        slen = 0;
      });

  // A CID font with its own program named by a predefined CMap other than Identity: its codes
  // select CIDs through that CMap's resource file (UniJIS-UCS2-H maps "A" to CID 34). Fonts
  // without a program keep drawing through the CMap's code page.
  ForEachFontToLoad(
      [](const TFontRec& font) {
        return font.fonttype == 4 && font.hasdescendant && !font.encodingcmap && (font.embedded || font.hasprogramlen);
      },
      [this](TFontRec& font, uint32_t) {
        const int32_t saved = fpos;
        std::string name;
        if (font.hasencodingpos) {
          SeekFile(font.encodingpos);
          name = ReadToken();
        } else {
          ForEachDictEntry(*this, font.fontdictpos, [&](const TDirEntry& e) {
            if (e.tokens.size() >= 2 && e.tokens[0] == "/Encoding") name = e.tokens[1];
          });
        }
        fpos = saved;
        if (!name.starts_with("/") || name == "/Identity-H" || name == "/Identity-V") return;
        std::shared_ptr<const TEncodingCMap> cmap = TEncodingCMap::Predefined(std::string_view(name).substr(1));
        if (!cmap) return;
        font.singlebytecmap = cmap->SingleByte();
        font.encodingcmap = std::move(cmap);
      });
}

std::shared_ptr<const TEncodingCMap> TDocument::UseCMap(const std::vector<std::string>& entry,
                                                       const std::string& name, const std::u16string& statussuffix) {
  // A stream is read with the CMaps it builds on in turn, each object once; a name is a
  // predefined CMap.
  auto predefined = [](const std::string& n) { return TEncodingCMap::Predefined(n); };
  std::vector<std::string> tokens = entry;
  std::string parentname = name;
  std::vector<std::shared_ptr<TEncodingCMap>> chain;
  std::set<std::pair<int32_t, int32_t>> visited;
  std::shared_ptr<const TEncodingCMap> last;
  const int32_t saved = fpos;
  for (int32_t depth = 0;; ++depth) {
    int32_t obj = 0, gen = 0;
    if (tokens.size() >= 2 && tokens[1].starts_with("/")) {
      last = predefined(tokens[1].substr(1));
      break;
    }
    if (!IsReference(tokens) || !ReferenceNumbers(tokens, obj, gen)) {
      last = predefined(parentname);
      break;
    }
    if (depth >= limits::kMaxUseCMapDepth) {
      limits::Tripped("MaxUseCMapDepth");
      break;
    }
    if (!visited.insert({obj, gen}).second || !findobjstart(obj, gen)) break;
    std::vector<std::string> next;
    const int32_t dict = fpos;
    ForEachDictEntry(*this, dict, [&](const TDirEntry& e) {
      if (e.tokens.size() >= 2 && e.tokens[0] == "/UseCMap") next = e.tokens;
    });
    SeekFile(dict);
    std::vector<std::string> filters;
    bool hasfilters = false, haslen = false;
    int32_t length = 0;
    if (!ReadFontStream(filters, hasfilters, length, haslen, statussuffix)) break;
    std::string innername;
    chain.push_back(TEncodingCMap::Parse(std::span<const uint8_t>(sbuf.data(), sbuf.size()), &innername));
    sbuf.clear();
    slen = 0;
    tokens = std::move(next);
    parentname = std::move(innername);
  }
  fpos = saved;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    (*it)->SetParent(last);
    last = *it;
  }
  return last;
}

void TDocument::ReadToUnicodeCMaps(bool widecodes) {
  ForEachFontToLoad([widecodes](const TFontRec& font) {
                      return font.hastounicode &&
                             (!widecodes || (font.hasdescendant && font.encodingcmap && font.encodingcmap->WideCodes()));
                    },
                    [this, widecodes](TFontRec& font, uint32_t) {
                      if (!findobjstart(font.tounicodeobj, font.tounicodegen)) return;
                      if (ReadFontStream(font.tufilters, font.hastufilters, font.tulen, font.hastulen, MessageText(11))) {
                        // The cursor stays where it is: the parser reads the bytes with a tokenizer of its own.
                        std::vector<TToUnicodeRange> ranges = ParseToUnicodeCMap(
                            std::span<const uint8_t>(sbuf.data(), sbuf.size()), [this] { return BreakingNow; },
                            widecodes ? font.encodingcmap.get() : nullptr);
                        if (widecodes && font.tounicode) font.tounicode->Clear();
                        if (!font.tounicode) font.tounicode = std::make_unique<TDynaArray<TToUnicodeRange>>(&aunicode);
                        // One growth step for the whole map: a large map must not grow the list range by range.
                        font.tounicode->SetBufferSize(static_cast<uint32_t>(ranges.size()));
                        for (TToUnicodeRange& r : ranges) {
                          TToUnicodeRange* added = font.tounicode->Add();
                          if (!added) break;
                          *added = std::move(r);  // a long destination's text moves, not copies
                        }
                      }
                      sbuf.clear();
                      sbuf.shrink_to_fit();
                      slen = 0;
                    },
                    true);
  SetProStatus(0);
}

}  // namespace vellumor
