// CID-keyed fonts: the CIDFont named by a Type0 font's /DescendantFonts fills the Type0 font's
// own record (there is no record for the CIDFont): its default and per-CID widths, where its
// /CIDSystemInfo and /CIDToGIDMap are, and its font descriptor.
#include <algorithm>
#include <cmath>

#include "document/Document.h"
#include "core/Limits.h"
#include "document/DictValues.h"
#include "fonts/FontNumbers.h"

namespace vellumor {

namespace {

// The /W reader's state. Groups are "c [w1 w2 ...]" (one width per CID from c on, rounded) and
// "first last w" (the truncated w for the whole range). `steps` counts tokens and width slots
// against limits::kMaxCIDWidthSteps.
struct TCIDWidthReader {
  TCIDWidths& table;
  int32_t d = 0, k = 0;
  int32_t f = 0, l = 0, i = 0;
  int64_t steps = 0;

  bool Spent() const { return steps >= limits::kMaxCIDWidthSteps; }

  void Set(int32_t cid, int32_t width) {
    if (cid < 0 || cid > 65535) return;
    ++steps;
    table.Set(static_cast<uint32_t>(cid), static_cast<int16_t>(width));  // kept modulo 2^16
  }

  // One token of the array. With fillrange clear, a group's third number ends the group without
  // filling its range (the caller reads "c n g R" instead).
  void Handle(const std::string& token, bool fillrange = true) {
    ++steps;
    if (token == "[") {
      ++d;
      k = 0;
      return;
    }
    if (token == "]") {
      --d;
      k = 0;
      return;
    }
    double w = 0;
    if (!ParseFontNumber(token, w)) return;
    const int32_t t = TruncateToInt32(w);
    if (d == 1) {
      i = t;
      ++k;
      if (k == 1) {
        f = t;
      } else if (k == 2) {
        l = t;
      } else if (k == 3) {
        if (fillrange) {
          const int32_t first = std::max(f, 0), last = std::min(l, 65535);
          for (int32_t cid = first; cid <= last && !Spent(); ++cid) Set(cid, t);
        }
        k = 0;
      }
    } else if (d == 2) {
      k = 0;
      if (i >= 0 && i <= 65535) {
        Set(i, RoundToInt32(w));
        ++i;
      }
    }
  }
};

TCIDWidths& WidthTable(TFontRec& font) {
  if (!font.cidwidths) font.cidwidths = std::make_unique<TCIDWidths>();
  return *font.cidwidths;
}

}  // namespace

void TDocument::ReadDescendantFonts(const TDirEntry& e) {
  TFontRec& font = *afont;
  const std::vector<std::string>& t = e.tokens;
  if (t.size() >= 3 && t[1] == "[" && t[2] == "<<") {
    font.descendantobj = e.keypos;
    font.descendantgen = -1;
    font.hasdescendant = true;
    return;
  }
  if (IsReference(t)) {
    int32_t obj = 0, gen = 0;
    const int32_t saved = fpos;
    if (ReferenceNumbers(t, obj, gen) && findobjstart(obj, gen) && ReadToken() == "[") {
      int32_t dobj = 0, dgen = 0;
      if (ParseInteger(ReadToken(), dobj) && ParseInteger(ReadToken(), dgen)) {
        font.descendantobj = dobj;
        font.descendantgen = dgen;
        font.hasdescendant = true;
      }
    }
    fpos = saved;
    return;
  }
  if (t.size() >= 6 && t[1] == "[" && t[4] == "R") {
    int32_t dobj = 0, dgen = 0;
    if (ParseInteger(t[2], dobj) && ParseInteger(t[3], dgen)) {
      font.descendantobj = dobj;
      font.descendantgen = dgen;
      font.hasdescendant = true;
    }
  }
}

void TDocument::ReadCIDFonts() {
  ForEachFontToLoad([](const TFontRec& font) { return font.hasdescendant; }, [this](TFontRec& font, uint32_t) {
    if (font.descendantgen != -1) {
      if (!findobjstart(font.descendantobj, font.descendantgen)) return;
    } else {
      SeekFile(font.descendantobj);
      ReadToken();  // /DescendantFonts
      ReadToken();  // [
    }
    WidthTable(font);
    font.hascidwidths = true;
    font.cidwidths->dw = 1000;

    ForEachDictEntry(*this, fpos, [&](const TDirEntry& e) {
      const std::vector<std::string>& t = e.tokens;
      if (t.size() < 2) return;
      const std::string& key = t[0];
      if (key == "/DW") {
        int32_t v = 0;
        if (ParseInteger(t[1], v)) font.cidwidths->dw = v;
      } else if (key == "/DW2") {
        // [origin height, vertical advance] of vertical writing
        double origin = 0, advance = 0;
        if (t.size() >= 5 && t[1] == "[" && ParseFontNumber(t[2], origin) && ParseFontNumber(t[3], advance)) {
          font.cidwidths->dw2origin = static_cast<int32_t>(std::lround(origin));
          font.cidwidths->dw2advance = static_cast<int32_t>(std::lround(advance));
        }
      } else if (key == "/W") {
        ReadCIDWidths(e);
      } else if (key == "/CIDSystemInfo") {
        int32_t pos = 0;
        if (ResolveDictPosition(*this, e, pos)) {
          font.cidsysinfopos = pos;
          font.hascidsysinfo = true;
        }
      } else if (key == "/CIDToGIDMap") {
        if (t[1] == "/Identity") {
          font.codesareglyphs = true;
        } else if (IsReference(t)) {
          int32_t pos = 0;
          if (ResolveDictPosition(*this, e, pos)) {
            font.cidtogidpos = pos;
            font.hascidtogidref = true;
          }
        }
      } else if (key == "/FontDescriptor") {
        ReadFontDescriptorEntry(e);
      }
    });
  });
}

void TDocument::ReadCIDWidths(const TDirEntry& e) {
  TFontRec& font = *afont;
  const std::vector<std::string>& t = e.tokens;
  if (IsReference(t)) {
    int32_t obj = 0, gen = 0;
    const int32_t saved = fpos;
    if (ReferenceNumbers(t, obj, gen) && findobjstart(obj, gen)) {
      TCIDWidthReader reader{WidthTable(font)};
      font.hascidwidths = true;
      while (fpos <= flen && !reader.Spent()) {
        const std::string token = ReadToken();
        if (token.empty()) continue;
        if (token == "endobj") break;
        reader.Handle(token);
      }
      if (reader.Spent()) {
        limits::Tripped("MaxCIDWidthSteps");
        er = true;
      }
    }
    fpos = saved;
    return;
  }
  if (t[1] != "[") return;
  TCIDWidthReader reader{WidthTable(font)};
  font.hascidwidths = true;
  for (size_t j = 1; j < t.size() && !reader.Spent(); ++j) {
    // "c n g R": the widths from c on stand in the array object n.
    const bool inner = reader.d == 1 && reader.k == 2 && j + 1 < t.size() && t[j + 1] == "R";
    reader.Handle(t[j], !inner);
    if (!inner) continue;
    int32_t obj = 0, gen = 0;
    if (!ParseInteger(t[j], gen)) continue;  // the third token was no number: no group ended
    obj = reader.l;
    int32_t cid = reader.f;
    const int32_t saved = fpos;
    if (findobjstart(obj, gen)) {
      while (fpos <= flen && !reader.Spent()) {
        const std::string token = ReadToken();
        if (token.empty()) continue;
        if (token == "endobj") break;
        ++reader.steps;
        double w = 0;
        if (!ParseFontNumber(token, w)) continue;
        if (cid >= 0 && cid <= 65535) reader.Set(cid, TruncateToInt32(w));
        if (cid < INT32_MAX) ++cid;
      }
    }
    fpos = saved;
    reader.k = 0;
  }
  if (reader.Spent()) {
    limits::Tripped("MaxCIDWidthSteps");
    er = true;
  }
}

void TDocument::ReadCIDToGIDMaps() {
  ForEachFontToLoad([](const TFontRec& font) { return font.hascidtogidref; }, [this](TFontRec& font, uint32_t n) {
    SeekFile(font.cidtogidpos);
    font.hascidtogidfilters = false;
    if (ReadFontStream(font.cidtogidfilters, font.hascidtogidfilters, font.cidtogidlen, font.hascidtogidlen,
                       MessageText(14) + NumberText(n))) {
      font.cidtogid = std::move(sbuf);
      font.cidtogidlen = static_cast<int32_t>(font.cidtogid.size());
      font.hascidtogid = true;
    }
    sbuf = {};
    slen = 0;
  });
}

}  // namespace vellumor
