// The font loader: ReadFonts runs its steps in order, each one pass over the records that are
// not loaded yet, so a step can rely on what the earlier ones found in every font (descriptors
// before programs, programs before /Differences glyph lookups, encodings before the standard
// metrics). This file holds the driver, the pass over the font dictionaries, the /Ordering pass
// and the stream reading that every font reader shares.
#include <algorithm>
#include <unordered_map>

#include "document/Document.h"
#include "core/Filters.h"
#include "document/DictValues.h"
#include "fonts/FontCodes.h"
#include "fonts/FontNumbers.h"

namespace vellumor {

namespace {

// Font streams take the filters that need no parameters: no /DecodeParms are applied and LZW
// always changes code width early.
constexpr TFilterSet kFontStreamFilters = kByteFilters;

// The /Font entry of every graphics state, [font size]: the state keeps the font's object and
// the size, and a font no resource dictionary names gets a record of its own, found by its object
// when the state is set.
void ReadExtGStateFonts(TDocument& f) {
  std::unordered_map<uint64_t, bool> known;
  auto key = [](int32_t obj, int32_t gen) {
    return static_cast<uint64_t>(static_cast<uint32_t>(obj)) << 32 | static_cast<uint32_t>(gen);
  };
  for (uint32_t i = 0; i < f.fonts.Count(); ++i)
    if (f.fonts[i].fontobj > 0) known.emplace(key(f.fonts[i].fontobj, f.fonts[i].fontgen), true);
  const int32_t saved = f.fpos;
  for (uint32_t i = 0; i < f.GStates.Count(); ++i) {
    TGStateRec& g = f.GStates[i];
    if (g.hasfont) continue;
    ForEachDictEntry(f, g.pos, [&](const TDirEntry& e) {
      const std::vector<std::string>& t = e.tokens;
      // /Font [12 0 R 24]
      int32_t obj = 0, gen = 0;
      double size = 0;
      if (t.size() < 7 || t[0] != "/Font" || t[1] != "[" || t[4] != "R") return;
      if (!TPdfFile::ParseInteger(t[2], obj) || !TPdfFile::ParseInteger(t[3], gen) || !ParseFontNumber(t[5], size) ||
          obj <= 0)
        return;
      g.hasfont = true;
      g.fontobj = obj;
      g.fontgen = gen;
      g.fontsize = static_cast<float>(size);
    });
    if (!g.hasfont || known.count(key(g.fontobj, g.fontgen))) continue;
    if (!f.findobjstart(g.fontobj, g.fontgen)) continue;
    const int32_t pos = f.fpos;
    const std::u16string name = u"/GSFont" + TDocument::NumberText(f.fonts.Count());
    if (TFontRec* font = f.NewFontRecord(name, pos, g.fontobj, g.fontgen)) {
      font->notfornewtext = true;
      known.emplace(key(g.fontobj, g.fontgen), true);
    }
  }
  f.fpos = saved;
}

}  // namespace

void TDocument::ReadFonts() {
  ReadExtGStateFonts(*this);
  AddToStatusMemo(MessageText(9) + NumberText(fonts.Count()));
  ReadFontDictionaries();
  SetProStatus(0);
  ReadToUnicodeCMaps();
  ReadCIDFonts();
  ReadFontOrderings();
  ReadCIDToGIDMaps();
  ReadFontDescriptors();
  ReadEmbeddedFontPrograms();
  SetProStatus(0);
  AddToStatusMemo(MessageText(15));
  ReadFontEncodings();
  ReadToUnicodeCMaps(true);
  LoadBase14Metrics();
  for (uint32_t i = 0; i < fonts.Count(); ++i) {
    if (!fonts[i].loaded) AddBuiltinEncodingText(fonts[i]);
    fonts[i].loaded = true;
    fonts[i].loadingfacts.reset();
  }
  ClearDirs();
}

void TDocument::ForEachFontToLoad(const std::function<bool(const TFontRec&)>& want,
                                  const std::function<void(TFontRec&, uint32_t)>& body, bool progress) {
  const uint32_t count = fonts.Count();
  for (uint32_t i = 0; i < count; ++i) {
    TFontRec& font = *fonts.GetObject(i);
    if (font.loaded || (want && !want(font))) continue;
    if (progress) SetProStatus(FontPassPercent(i, count));
    body(font, i);
  }
}

void TDocument::ReadFontDictionaries() {
  ForEachFontToLoad(nullptr, [this](TFontRec& font, uint32_t) {
    ForEachDictEntry(*this, font.fontdictpos, [&](const TDirEntry& e) {
      const std::vector<std::string>& t = e.tokens;
      if (t.size() < 2) return;
      const std::string& key = t[0];
      if (key == "/Subtype") {
        const std::string& v = t[1];
        font.istype3 = v == "/Type3";
        font.istruetype = v == "/TrueType";
        if (v == "/Type1C" || v == "/Type1" || v == "/MMType1") {
          font.fonttype = 1;
          if (!font.encodingfixed) font.encodingindex = 1;
        } else if (v == "/Type3") {
          font.fonttype = 3;
        } else if (v == "/TrueType") {
          font.fonttype = 2;
        } else if (v == "/Type0") {
          font.fonttype = 4;
        }
      } else if (key == "/BaseFont") {
        // Some writers keep the name in an object of its own (qpdf's issue-202.pdf); a missing
        // object or one that holds no name gives no name.
        std::string name;
        if (!IsReference(t))
          NormalizeBaseFontName(t[1]);
        else if (ReferencedToken(*this, t, name) && name.starts_with("/"))
          NormalizeBaseFontName(name);
      } else if (key == "/FirstChar") {
        int32_t v = 0;
        if (ParseInteger(t[1], v)) font.firstchar = v;
      } else if (key == "/FontMatrix") {
        if (t.size() >= 8 && t[1] == "[") {
          std::array<float, 6> m{};
          bool all = true;
          for (size_t j = 0; j < 6; ++j) {
            double v = 0;
            if (ParseFontNumber(t[2 + j], v))
              m[j] = static_cast<float>(v);
            else
              all = false;
          }
          if (all) {
            font.fontmatrix = m;
            font.hasfontmatrix = true;
          }
        }
      } else if (key == "/CharProcs") {
        int32_t pos = 0;
        if (ResolveDictPosition(*this, e, pos)) {
          font.charprocspos = pos;
          font.hascharprocs = true;
        }
      } else if (key == "/Widths") {
        if (IsReference(t)) {
          int32_t obj = 0, gen = 0;
          const int32_t saved = fpos;
          if (ReferenceNumbers(t, obj, gen) && findobjstart(obj, gen) && ReadToken() == "[") {
            // Slots past the 256th are never stored, so the reading ends there too.
            for (size_t slot = 0; slot < font.widths.size() && fpos <= flen;) {
              const std::string token = ReadToken();
              if (token.empty()) continue;
              if (token == "]" || token == "endobj") break;  // an array left open ends with its object
              double w = 0;
              if (ParseFontNumber(token, w)) {
                font.widths[slot] = static_cast<float>(w);
                font.haswidth[slot] = true;
              }
              ++slot;
            }
          }
          fpos = saved;
        } else if (t.size() >= 4 && t[1] == "[") {
          for (size_t j = 2; j + 1 < t.size() && j - 2 < font.widths.size(); ++j) {
            double w = 0;
            if (ParseFontNumber(t[j], w)) {
              font.widths[j - 2] = static_cast<float>(w);
              font.haswidth[j - 2] = true;
            }
          }
        }
      } else if (key == "/ToUnicode") {
        int32_t obj = 0, gen = 0;
        if (ReferenceNumbers(t, obj, gen)) {
          font.tounicodeobj = obj;
          font.tounicodegen = gen;
          font.hastounicode = true;
        }
      } else if (key == "/DescendantFonts") {
        ReadDescendantFonts(e);
      } else if (key == "/FontDescriptor") {
        ReadFontDescriptorEntry(e);
      } else if (key == "/FontBBox") {
        double b[4] = {};
        if (t.size() >= 6 && t[1] == "[" && ParseFontNumber(t[2], b[0]) && ParseFontNumber(t[3], b[1]) &&
            ParseFontNumber(t[4], b[2]) && ParseFontNumber(t[5], b[3])) {
          font.bboxheight = static_cast<float>(b[3] - b[1]);
          font.bboxwidth = static_cast<float>(b[2] - b[0]);
        }
      } else if (key == "/Encoding") {
        ReadEncodingName(e);
      }
    });
    // A CMap name on a simple TrueType font (/Identity-H) is no encoding a one-byte font can
    // have: its codes are single bytes looked up as if it named none, as other readers do.
    if (font.fonttype == 2 && font.cmapencoded && !font.hasencodingpos) {
      font.cmapencoded = false;
      font.unicodecodes = false;
      font.encodingfixed = false;
      font.hasencoding = false;
      font.encodingindex = 0;
      font.codepage = 0;
      font.encodingcmap = {};
    }
  });
}

void TDocument::ReadFontDescriptorEntry(const TDirEntry& e) {
  TFontRec& font = *afont;
  const std::vector<std::string>& t = e.tokens;
  if (!IsReference(t)) {
    font.descpos = e.valuepos;
    font.hasdescpos = true;
    return;
  }
  int32_t obj = 0, gen = 0, pos = 0;
  if (ReferenceNumbers(t, obj, gen) && ResolveDictPosition(*this, e, pos)) {
    font.descpos = pos;
    font.hasdescpos = true;
    font.descobj = obj;
    font.descgen = gen;
    font.hasdescref = true;
  }
}

void TDocument::ReadFontOrderings() {
  ForEachFontToLoad([](const TFontRec& font) { return font.hascidsysinfo; }, [this](TFontRec& font, uint32_t) {
    ForEachDictEntry(*this, font.cidsysinfopos, [&](const TDirEntry& e) {
      const std::vector<std::string>& t = e.tokens;
      if (t.size() != 2 || t[0] != "/Ordering") return;
      const std::string& v = t[1];
      if (v == "(GB1)" || v == "(CNS1)" || v == "(Japan2)" || v == "(Korea2)") font.cidwidthoffset = 32;
      if (v == "(Japan1)" || v == "(Japan2)") font.cjkscript = 1;
      if (v == "(GB1)" || v == "(CNS1)" || v == "(Korea1)" || v == "(Korea2)") font.cjkscript = 2;
      if (v != "(Identity)") font.codesareglyphs = true;
    });
  });
}

bool TDocument::LocateFontStream(std::vector<std::string>& filters, bool& hasfilters, int32_t& streamlen,
                                 bool& haslen, const std::u16string& statussuffix, TFontStreamData& data,
                                 bool* keywordmissing) {
  if (keywordmissing) *keywordmissing = false;
  data = TFontStreamData();
  {
    ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
      const std::vector<std::string>& t = e.tokens;
      if (t.size() < 2) return;
      if (t[0] == "/Filter") {
        hasfilters = true;       ReadFilterNames(*this, t, filters);
      } else if (t[0] == "/Length") {
        int32_t v = 0;
        if (IsReference(t)) {
          std::string token;
          if (ReferencedToken(*this, t, token)) {
            streamlen = ParseInteger(token, v) ? v : 0;
            haslen = true;
          }
        } else if (t.size() == 2 && ParseInteger(t[1], v)) {
          streamlen = v;
          haslen = true;
        }
      }
    });
  }
  auto dropFilters = [&] {
    filters.clear();
    hasfilters = false;
  };
  if (!haslen || streamlen < 0) {
    dropFilters();
    return false;
  }
  if (ReadToken() != "stream") {
    if (keywordmissing) *keywordmissing = true;
    dropFilters();
    return false;
  }
  // A /Length beyond the end of the file takes what is there.
  data.pos = fpos;
  data.length = std::min<int32_t>(streamlen, std::max<int32_t>(0, flen - fpos));
  fpos += data.length;

  // Whether the chain can be decoded depends on the names alone, so an unsupported one is
  // reported here, before anything is decoded.
  bool ok = true;
  if (data.length > 0 && hasfilters) {
    for (const std::string& name : filters) {
      if (FilterKindOf(name, kFontStreamFilters) == TFilterKind::Unknown) {
        AddToStatusMemo(MessageText(10) + WidenBytes(name) + u" " + statussuffix);
        ok = false;
        break;
      }
    }
    if (ok) data.chain = std::move(filters);
  }
  dropFilters();
  return ok;
}

std::vector<uint8_t> TDocument::DecodeFontStream(const TFontStreamData& data) const {
  std::vector<uint8_t> bytes;
  if (data.length <= 0) return bytes;
  const uint8_t* in = fi + data.pos;
  const size_t length = static_cast<size_t>(data.length);
  size_t k = 0;
  // A first Flate filter reads the file itself: the stream's bytes are not copied first.
  if (!data.chain.empty() && FilterKindOf(data.chain[0]) == TFilterKind::Flate) {
    FlateDecode(in, length, bytes);
    k = 1;
  } else {
    bytes.assign(in, in + length);
  }
  for (; k < data.chain.size(); ++k) DecodeByteFilter(bytes, FilterKindOf(data.chain[k], kFontStreamFilters));
  return bytes;
}

bool TDocument::ReadFontStream(std::vector<std::string>& filters, bool& hasfilters, int32_t& streamlen, bool& haslen,
                               const std::u16string& statussuffix, bool* keywordmissing) {
  sbuf.clear();
  slen = 0;
  TFontStreamData data;
  if (!LocateFontStream(filters, hasfilters, streamlen, haslen, statussuffix, data, keywordmissing)) return false;
  sbuf = DecodeFontStream(data);
  slen = static_cast<int32_t>(std::min<size_t>(sbuf.size(), INT32_MAX));
  return true;
}

}  // namespace vellumor
