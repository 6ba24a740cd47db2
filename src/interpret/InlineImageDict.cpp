#include "interpret/InlineImageDict.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "core/Helpers.h"
#include "core/Limits.h"
#include "core/PdfFile.h"
#include "document/PageUse.h"
#include "fonts/LiteralStrings.h"
#include "images/PictureFilters.h"
#include "interpret/GraphicsResources.h"
#include "interpret/ResourceTokens.h"

namespace vellumor {

namespace {

// An inline image may name neither JPX nor JBIG2 data (ISO 32000-1, 8.9.7).
int32_t FilterKind(const std::string& name) {
  constexpr TFilterSet inlineFilters = FilterBit(TFilterKind::DCT) | FilterBit(TFilterKind::Flate) |
                                       FilterBit(TFilterKind::CCITTFax) | FilterBit(TFilterKind::LZW) |
                                       FilterBit(TFilterKind::RunLength);
  return PictureFilterCode(FilterKindOf(name, inlineFilters));
}

int32_t DeviceComponents(const std::string& name) {
  if (name == "/DeviceGray" || name == "/G" || name == "/CalGray") return 1;
  if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB") return 3;
  if (name == "/DeviceCMYK" || name == "/CMYK") return 4;
  return 0;
}

class TDictReader {
 public:
  TDictReader(TPdfFile& f, TInlineImageDict& d, const TInlineImageError& interror)
      : f_(f), d_(d), interror_(interror) {}

  bool Read() {
    FindFullKeys();
    while (!AtBufferEnd(f_)) {
      const std::string key = f_.ReadToken();
      if (key == "ID") return true;
      if (key.empty()) continue;
      if (!Key(key)) return true;  // "ID" met inside a value
    }
    return false;
  }

 private:
  // The next token; "ID" ends the dictionary wherever it stands.
  std::string Next() {
    std::string t = f_.ReadToken();
    if (t == "ID") sawid_ = true;
    return t;
  }

  void Integer(int32_t& field) {
    const std::string t = Next();
    if (sawid_) return;
    int32_t v = 0;
    if (TPdfFile::ParseInteger(t, v)) {
      field = v;
    } else if (interror_) {
      interror_("Integer error Str to Convert: " + t);
    }
  }

  // The abbreviated and full keys of the same entry.
  static constexpr std::pair<std::string_view, std::string_view> kKeyForms[] = {
      {"/W", "/Width"},  {"/H", "/Height"},      {"/BPC", "/BitsPerComponent"}, {"/CS", "/ColorSpace"},
      {"/F", "/Filter"}, {"/DP", "/DecodeParms"}, {"/D", "/Decode"},            {"/IM", "/ImageMask"}};

  // Where a dictionary gives an entry under both its abbreviated and its full key, the full one
  // counts wherever it stands, as in Poppler and MuPDF: the keys up to "ID" are looked over
  // first, and the cursor is put back.
  void FindFullKeys() {
    const int32_t start = f_.fpos;
    while (!AtBufferEnd(f_)) {
      const std::string t = f_.ReadToken();
      if (t == "ID") break;
      for (const auto& [abbreviated, full] : kKeyForms)
        if (t == full) full_.insert(std::string(full));
    }
    f_.fpos = start;
  }

  // Handles one key; false when "ID" was read as part of its value. An abbreviated key whose
  // full form the dictionary also holds is read and dropped.
  bool Key(const std::string& key) {
    for (const auto& [abbreviated, full] : kKeyForms)
      if (key == abbreviated && full_.count(std::string(full))) {
        const TInlineImageDict kept = d_;
        const bool more = Value(key);
        d_ = kept;
        return more;
      }
    return Value(key);
  }

  bool Value(const std::string& key) {
    if (key == "/W" || key == "/Width") {
      Integer(d_.width);
    } else if (key == "/H" || key == "/Height") {
      Integer(d_.height);
    } else if (key == "/BPC" || key == "/BitsPerComponent") {
      Integer(d_.bpc);
    } else if (key == "/CS" || key == "/ColorSpace") {
      ColorSpace();
    } else if (key == "/F" || key == "/Filter") {
      Filters();
    } else if (key == "/DP" || key == "/DecodeParms") {
      DecodeParms();
    } else if (key == "/D" || key == "/Decode") {
      Decode();
    } else if (key == "/IM" || key == "/ImageMask") {
      d_.imagemask = Next() == "true";
    } else if (key == "/BlackIs1") {
      if (Next() == "true") d_.invert = !d_.invert;
    } else if (key == "/EncodedByteAlign") {
      if (Next() == "true") d_.byteAlign = true;
    }
    return !sawid_;
  }

  void ColorSpace() {
    const int32_t at = f_.fpos;
    const std::string v = Next();
    if (sawid_) return;
    if (const int32_t n = DeviceComponents(v)) {
      d_.components = n;
      return;
    }
    const bool isI = v == "/I" || v == "/Indexed";
    if (v == "[" || isI) {
      const std::string w = Next();
      if (sawid_) return;
      if (v == "[" && w == "/DeviceN") return DeviceN();
      const bool follows = v == "[" ? (w == "/I" || w == "/Indexed") : (w == "[" || w == "/I" || w == "/Indexed");
      if (follows) Indexed();
      return;
    }
    if (v.starts_with("/")) {
      d_.colorspacename = v;
      d_.colorspacepos = at;
      while (d_.colorspacepos < f_.flen && IsWhiteByte(f_.fi[d_.colorspacepos])) ++d_.colorspacepos;
    }
  }

  // [/DeviceN [names] alternate tint]: one component per colorant. The whole array is read, so
  // neither a colorant nor the tint transform is taken for a key.
  void DeviceN() {
    if (Next() != "[" || sawid_) return;
    int32_t colorants = 0;
    for (std::string t = Next(); !sawid_ && t != "]" && !AtBufferEnd(f_); t = Next())
      if (!t.empty()) ++colorants;
    if (sawid_) return;
    if (colorants > 0) d_.components = colorants;
    for (int32_t depth = 1; depth > 0 && !AtBufferEnd(f_);) {
      const std::string t = Next();
      if (sawid_) return;
      if (t == "[" || t == "<<") ++depth;
      if (t == "]" || t == ">>") --depth;
    }
  }

  static bool IsWhiteByte(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

  void Indexed() {
    d_.components = 1;
    const std::string base = Next();
    if (sawid_) return;
    d_.palettebase = DeviceComponents(base);
    int32_t hival = 0;
    const std::string h = Next();
    if (sawid_) return;
    if (TPdfFile::ParseInteger(h, hival)) d_.hival = hival;
    std::string lookup = Next();
    if (sawid_) return;
    d_.palette.clear();
    if (lookup.starts_with("(")) {
      const std::u16string text = konvertSlash(StripLiteralParens(WidenBytes(lookup)));
      d_.palette.reserve(text.size());
      for (char16_t u : text) d_.palette.push_back(u == 0xFFFF ? 0 : static_cast<uint8_t>(u & 0xFF));
    } else if (lookup.starts_with("<")) {
      while (lookup.back() != '>' && !AtBufferEnd(f_)) {
        const std::string more = Next();
        if (sawid_) return;
        lookup += more;
      }
      const size_t close = lookup.find('>', 1);
      const size_t stop = close == std::string::npos ? lookup.size() : close;
      for (size_t i = 1; i + 1 < stop; i += 2)
        d_.palette.push_back(static_cast<uint8_t>(TPdfFile::HexDigitValue(lookup[i]) * 16 +
                                                  TPdfFile::HexDigitValue(lookup[i + 1])));
    }
    d_.indexed = true;
  }

  void AddFilter(const std::string& name) {
    d_.filters.push_back(name);
    d_.filterkind = FilterKind(name);
  }

  void Filters() {
    const std::string v = Next();
    if (sawid_) return;
    if (v != "[") {
      AddFilter(v);
      return;
    }
    while (!AtBufferEnd(f_)) {
      const std::string t = Next();
      if (sawid_ || t == "]") return;
      if (!t.empty()) AddFilter(t);
    }
  }

  void DecodeParms() {
    if (Next() != "<<" || sawid_) return;
    d_.prebits = 8;
    d_.precolumns = 1;
    d_.precolors = 1;
    while (!AtBufferEnd(f_)) {
      const std::string key = Next();
      if (sawid_ || key == ">>") return;
      if (key == "/K") {
        d_.k = 0;
        Integer(d_.k);
      } else if (key == "/BlackIs1") {
        if (Next() == "true") d_.invert = !d_.invert;
      } else if (key == "/EncodedByteAlign") {
        if (Next() == "true") d_.byteAlign = true;
      } else if (key == "/Predictor") {
        Integer(d_.predictor);
      } else if (key == "/Columns") {
        Integer(d_.precolumns);
      } else if (key == "/Colors") {
        Integer(d_.precolors);
      } else if (key == "/BPC" || key == "/BitsPerComponent") {
        Integer(d_.prebits);
      }
      if (sawid_) return;
    }
  }

  void Decode() {
    if (Next() != "[" || sawid_) return;
    double first = 0, second = 0;
    int got = 0;
    while (!AtBufferEnd(f_)) {
      const std::string t = Next();
      if (sawid_ || t == "]") break;
      double v = 0;
      if (got < 2 && TokenNumber(t, v)) (got == 0 ? first : second) = v;
      ++got;
    }
    if (got >= 2 && first == 1 && second == 0) d_.invert = !d_.invert;
  }

  TPdfFile& f_;
  TInlineImageDict& d_;
  const TInlineImageError& interror_;
  bool sawid_ = false;
  std::set<std::string> full_;  // full keys the dictionary holds
};

bool White(uint8_t c) { return c == 13 || c == 10 || c == 32 || c == 0; }

}  // namespace

bool ReadInlineImageDict(TPdfFile& f, TInlineImageDict& d, const TInlineImageError& interror) {
  const bool complete = TDictReader(f, d, interror).Read();
  // The tokenizer steps past a last token that ends the buffer.
  f.fpos = std::min(f.fpos, f.flen);
  // An image mask has one 1-bit component whatever /BPC says, or when it says nothing (ISO
  // 32000-1, 8.9.6.2 and table 93).
  if (d.imagemask) {
    d.bpc = 1;
    d.components = 1;
  }
  return complete;
}

int64_t InlineImageExpectedSize(const TInlineImageDict& d) {
  if (d.width < 1 || d.height < 1 || d.bpc < 1) return -1;
  if (int64_t{d.width} * d.height > limits::kMaxInlineImagePixels) {
    limits::Tripped("MaxInlineImagePixels");
    return -1;
  }
  // A DeviceN space may name any number of colorants: the row must not overflow.
  const int64_t bits = int64_t{d.width} * d.bpc;
  if (d.components < 1 || bits > (INT64_MAX - 7) / d.components) return -1;
  const int64_t row = (bits * d.components + 7) / 8;
  return row * d.height;
}

int32_t InlineImageDataStart(const uint8_t* b, int32_t len, int32_t pos) {
  int32_t p = std::min(pos, len) - 1;
  while (p >= 0 && b[p] != 'D') --p;
  return p + 2;
}

TInlineImageData FindInlineImageData(const uint8_t* b, int32_t len, int32_t start, bool filtered, int64_t expected) {
  TInlineImageData r;
  start = std::clamp(start, 0, len);
  r.start = r.end = start;
  int32_t scan = start;
  if (!filtered) {
    if (expected >= 0 && expected <= int64_t{len} - start) {
      r.end = start + static_cast<int32_t>(expected);
      scan = r.end;
    }
  }
  // The end mark: "E", "I", then CR, LF, a blank or NUL; or a form feed after "EI" when the
  // byte before "E" is CR, LF or a blank. The white space before "EI" stays with the data.
  for (int32_t i = scan + 2; i < len; ++i) {
    if (b[i - 2] != 'E' || b[i - 1] != 'I') continue;
    const uint8_t c0 = b[i];
    const bool mark = White(c0) || (c0 == 12 && i - 3 >= scan && (b[i - 3] == 13 || b[i - 3] == 10 || b[i - 3] == 32));
    if (!mark) continue;
    if (filtered) r.end = i - 2;
    r.next = i + 1;
    return r;
  }
  if (filtered) r.end = len;
  r.next = len;
  return r;
}

void ApplyNamedColorSpace(TInlineImageDict& d, const TTColor& space) {
  d.hival = space.indexcount;
  d.palettebase = space.ikind;
  d.mina = space.mina, d.maxa = space.maxa, d.minb = space.minb, d.maxb = space.maxb;
  d.palette.assign(space.rpal.begin(),
                   space.rpal.begin() + std::clamp<int32_t>(space.rpallen, 0, static_cast<int32_t>(space.rpal.size())));
  if (space.kind == 3) d.indexed = true;
  if (space.kind == 0 && (space.ikind == 3 || space.ikind == 4)) d.components = space.ikind;
  if (space.kind == 5) {
    d.components = 3;
    d.lab = true;
  }
  if (space.kind == 2 && space.n >= 1) {
    d.components = space.n;
    d.tint = space.func.get();
  }
}

bool PassInlineImage(TPdfFile& f, TInlineImageDict& d, const TInlineColorSpaces& spaces) {
  if (!ReadInlineImageDict(f, d)) {
    f.fpos = f.flen;
    return false;
  }
  if (!d.colorspacename.empty() && spaces)
    if (const TTColor* space = spaces(d.colorspacename)) ApplyNamedColorSpace(d, *space);
  const int32_t start = InlineImageDataStart(f.fi, f.flen, f.fpos);
  const TInlineImageData data = FindInlineImageData(f.fi, f.flen, start, !d.filters.empty(), InlineImageExpectedSize(d));
  f.fpos = std::max(data.next, f.fpos);
  return true;
}

}  // namespace vellumor
