// Picture colour: reading an image's colour space at every decoding and the steps that recolour
// its bitmap. Palette bitmaps (at most 8 bits) are recoloured once per palette entry, never per
// pixel; only the JPEG library's 24- and 32-bit results are converted pixel by pixel.
#include "images/PictureColor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <new>
#include <span>
#include <vector>

#include "core/Filters.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "core/PdfFile.h"
#include "document/DictValues.h"
#include "fonts/LiteralStrings.h"
#include "images/PictureFilters.h"
#include "interpret/ColorSpaces.h"

namespace vellumor {

namespace {

bool AtEnd(const TPdfFile& f) { return f.fpos >= f.flen; }

// Component counts of the device families and their calibrated forms; 0 for any other name.
int32_t DeviceComponents(const std::string& name) {
  if (name == "/DeviceGray" || name == "/CalGray") return 1;
  if (name == "/DeviceRGB" || name == "/CalRGB") return 3;
  if (name == "/DeviceCMYK" || name == "/CalCMYK") return 4;
  return 0;
}

// A number of the file rounded to the nearest integer, halves to the even one.
bool RoundedNumber(const std::string& token, int32_t& value) {
  double v = 0;
  if (!TryStrToFloat(token, v) || !std::isfinite(v) || std::fabs(v) > 1e9) return false;
  value = static_cast<int32_t>(std::nearbyint(v));
  return true;
}

// After "/Lab": an optional dictionary whose /Range gives the a* and b* bounds. A value that is
// no number ends the dictionary where it stands.
void ReadLabRange(TPdfFile& f, TBild& b) {
  b.mina = -128;
  b.maxa = 127;
  b.minb = -128;
  b.maxb = 127;
  const int32_t before = f.fpos;
  if (f.ReadToken() != "<<") {
    f.fpos = before;
    return;
  }
  for (int32_t n = 0; n < limits::kMaxColorSpaceTokens && !AtEnd(f); ++n) {
    const std::string t = f.ReadToken();
    if (t == ">>") return;
    if (t != "/Range") continue;
    if (f.ReadToken() != "[") continue;
    int32_t* fields[4] = {&b.mina, &b.maxa, &b.minb, &b.maxb};
    for (int32_t* field : fields)
      if (!RoundedNumber(f.ReadToken(), *field)) return;
  }
}

// The component count an ICC-based space gives by /N and /Alternate, later keys winning; the
// cursor stands after "/ICCBased". 0 when neither says.
int32_t IccComponents(TPdfFile& f) {
  int32_t n = 0;
  auto take = [&](const std::string& key, const std::string& value) {
    if (key == "/N") {
      if (value == "1" || value == "3" || value == "4") n = value[0] - '0';
    } else if (key == "/Alternate") {
      if (const int32_t c = DeviceComponents(value); c && value.starts_with("/Device")) n = c;
    }
  };
  const std::string first = f.ReadToken();
  if (first == "<<") {
    std::string previous;
    for (int32_t i = 0; i < limits::kMaxReferencedFilterTokens && !AtEnd(f); ++i) {
      std::string t = f.ReadToken();
      if (t == ">>") break;
      take(previous, t);
      previous = std::move(t);
    }
    return n;
  }
  int32_t obj = 0, gen = 0;
  if (!TPdfFile::ParseInteger(first, obj) || !TPdfFile::ParseInteger(f.ReadToken(), gen)) return n;
  const int32_t saved = f.fpos;
  if (f.findobjstart(obj, gen)) {
    ForEachDictEntry(f, f.fpos, [&](const TDirEntry& e) {
      const std::vector<std::string>& t = e.tokens;
      if (t.size() >= 2) take(t[0], t[1]);
    });
  }
  f.fpos = saved;
  f.ReadToken();  // the "R" of the reference
  return n;
}

// The alternate space of a Separation or DeviceN space is skipped (an array with what it holds,
// a name, or a reference), then the tint transform is read at the cursor. The cursor is left
// before the transform.
void SkipAlternateAndReadTint(TPdfFile& f, std::unique_ptr<TFunc>& tint) {
  const std::string t = f.ReadToken();
  if (t == "[") {
    // Nested arrays ([/Lab << /WhitePoint [...] >>]) end at their own bracket.
    int32_t depth = 1;
    for (int32_t n = 0; depth > 0 && n < limits::kMaxColorSpaceTokens && !AtEnd(f); ++n) {
      const std::string u = f.ReadToken();
      if (u == "[") ++depth;
      if (u == "]") --depth;
    }
  } else if (!t.starts_with("/")) {
    const int32_t saved = f.fpos;
    f.ReadToken();
    if (f.ReadToken() != "R") f.fpos = saved;
  }
  tint = ReadAFunction(f, false, 0, 0);
}

void ReadPictureSeparation(TPdfFile& f, TBild& b, std::unique_ptr<TFunc>& tint) {
  b.separationcolor = true;
  f.ReadToken();  // the colorant
  b.FarbMODE = 1;
  b.sepcol = kSeparationDisplayGrey;
  SkipAlternateAndReadTint(f, tint);
}

// The colorant names of a DeviceN space: their number, 1 when the names are not an array.
int32_t DeviceNColorants(TPdfFile& f) {
  if (f.ReadToken() != "[") return 1;
  int32_t n = 0;
  for (int32_t i = 0; i < limits::kMaxColorSpaceTokens && !AtEnd(f); ++i) {
    const std::string t = f.ReadToken();
    if (t == "]") break;
    if (t.starts_with("/")) ++n;
  }
  return n;
}

// The base of an Indexed space when it is /Separation or /DeviceN (the family name just read).
void IndexedOverColorants(TPdfFile& f, TBild& b, const std::string& family, std::unique_ptr<TFunc>& tint) {
  b.indexisseparationcolor = true;
  b.ikind = 1;
  if (family == "/Separation") {
    b.indexisseparationcolornrs = 1;
    f.ReadToken();  // the colorant
  } else {
    b.indexisseparationcolornrs = DeviceNColorants(f);
  }
  b.sepcol = kSeparationDisplayGrey;
  SkipAlternateAndReadTint(f, tint);
}

// ikind of a base family name read at the second place of the base array: device and calibrated
// spaces, Lab (5), ICC-based by its /N. False for the families handled elsewhere.
bool BaseFamilyKind(TPdfFile& f, TBild& b, const std::string& family, bool labRange) {
  if (const int32_t c = DeviceComponents(family)) {
    b.ikind = c;
    return true;
  }
  if (family == "/Lab") {
    b.ikind = 5;
    if (labRange) ReadLabRange(f, b);
    return true;
  }
  if (family == "/ICCBased") {
    b.ikind = 3;
    if (const int32_t n = IccComponents(f)) b.ikind = n;
    return true;
  }
  return false;
}

// The base array of an Indexed space, its "[" just read: the family at its second place decides.
// The inline form takes /ICCBased and /DeviceN like the referenced form does.
void ReadIndexedBaseArray(TPdfFile& f, TBild& b, std::unique_ptr<TFunc>& tint, bool labRange) {
  int32_t depth = 1;
  std::string t = "[";
  for (int32_t position = 1; depth > 0 && position < limits::kMaxColorSpaceTokens && !AtEnd(f); ++position) {
    if (position == 2) {
      if (t == "/Separation" || t == "/DeviceN") {
        IndexedOverColorants(f, b, t, tint);
      } else {
        BaseFamilyKind(f, b, t, labRange);
      }
    }
    t = f.ReadToken();
    if (t == "[") ++depth;
    if (t == "]") --depth;
  }
}

void ReadLookupStream(TPdfFile& f, TBild& b, int32_t obj, int32_t gen, const TPictureContext& how) {
  const int32_t saved = f.fpos;
  if (!f.findobjstart(obj, gen)) {
    f.fpos = saved;
    return;
  }
  b.palfiltersetted = false;
  b.palfilters.clear();
  {
    ForEachDictEntry(f, f.fpos, [&](const TDirEntry& e) {
      const std::vector<std::string>& t = e.tokens;
      if (t.empty()) return;
      if (t[0] == "/Filter" && !b.palfiltersetted) {
        b.palfiltersetted = true;
        ReadFilterNames(f, t, b.palfilters);
      } else if (t[0] == "/Length") {
        int32_t len = 0;
        if (IsReference(t)) {
          std::string token;
          if (ReferencedToken(f, t, token) && TPdfFile::ParseInteger(token, len)) {
            b.pallen = len;
            b.pallensetted = true;
          }
        } else if (t.size() == 2 && TPdfFile::ParseInteger(t[1], len)) {
          b.pallen = len;
          b.pallensetted = true;
        }
      }
    });
  }
  if (b.pallensetted && b.pallen > 0 && f.ReadToken() == "stream") {
    const int32_t n = std::min<int32_t>(b.pallen, std::max(0, f.flen - f.fpos));
    std::vector<uint8_t> data(f.fi + f.fpos, f.fi + f.fpos + n);
    std::string unsupported;
    const bool ok = ApplyPictureFilters(data, b.palfilters, b.palfilters.size(), 1, &unsupported,
                                        limits::kMaxLookupTableBytes);
    if (!ok && how.unsupported) how.unsupported(unsupported, 19);
    if (ok && !data.empty()) {
      b.rpal = std::move(data);
      b.rpallen = static_cast<int32_t>(b.rpal.size());
    }
  }
  b.palfilters.clear();
  b.palfiltersetted = false;
  f.fpos = saved;
}

// The Indexed space after its family name: base, hival, lookup table.
void ReadPictureColorSpace(TPdfFile& f, TBild& b, std::unique_ptr<TFunc>& tint, const TPictureContext& how) {
  b.rpal.clear();
  b.rpallen = 0;
  std::string base = f.ReadToken();
  if (base == "[") {
    ReadIndexedBaseArray(f, b, tint, true);
  } else if (base.starts_with("/")) {
    if (base == "/DeviceGray") b.ikind = 1;
    if (base == "/DeviceRGB") b.ikind = 3;
    if (base == "/DeviceCMYK") b.ikind = 4;
  } else {
    int32_t obj = 0, gen = 0;
    const int32_t saved = f.fpos;
    if (TPdfFile::ParseInteger(base, obj) && TPdfFile::ParseInteger(f.ReadToken(), gen) && f.findobjstart(obj, gen)) {
      const std::string t = f.ReadToken();
      if (t.starts_with("/")) {
        if (const int32_t c = DeviceComponents(t); c && t.starts_with("/Device")) b.ikind = c;
      } else if (t == "[") {
        ReadIndexedBaseArray(f, b, tint, false);
      }
    }
    f.fpos = saved;
    f.ReadToken();  // generation
    f.ReadToken();  // "R"
  }

  int32_t hival = 0;
  if (!TPdfFile::ParseInteger(f.ReadToken(), hival)) return;
  b.indexcount = hival;

  std::string lookup = f.ReadToken();
  if (lookup.size() >= 2 && lookup[0] == '(') {
    const std::u16string raw(lookup.begin(), lookup.end());
    const std::u16string text = konvertSlash(StripLiteralParens(raw));
    b.rpal.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
      b.rpal[i] = text[i] == 0xFFFF ? 0 : static_cast<uint8_t>(text[i] & 0xFF);
    b.rpallen = static_cast<int32_t>(b.rpal.size());
  } else if (lookup.starts_with("<")) {
    for (int32_t n = 0; !lookup.ends_with(">") && n < limits::kMaxColorSpaceTokens && !AtEnd(f); ++n)
      lookup += f.ReadToken();
    const size_t end = std::min(lookup.find('>'), lookup.size());
    for (size_t i = 1; i + 1 < end; i += 2) {
      const int hi = std::max(0, TPdfFile::HexDigitValue(lookup[i]));
      const int lo = std::max(0, TPdfFile::HexDigitValue(lookup[i + 1]));
      b.rpal.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    b.rpallen = static_cast<int32_t>(b.rpal.size());
  } else {
    int32_t obj = 0, gen = 0;
    if (TPdfFile::ParseInteger(lookup, obj) && TPdfFile::ParseInteger(f.ReadToken(), gen)) {
      ReadLookupStream(f, b, obj, gen, how);
      f.ReadToken();  // "R"
    }
  }
}

uint8_t OutputByte(float x) {
  const double v = std::nearbyint(static_cast<double>(x) * 255.0);
  if (!std::isfinite(v) || std::fabs(v) > 1e15) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(v) & 0xFF);
}

bool TintRgb(const TFunc* tint, const float* inputs, int32_t n, TCMYKTORGB cmyktorgb, uint8_t& r, uint8_t& g,
             uint8_t& b) {
  if (!tint) return false;
  float out[4] = {0, 0, 0, 0};
  int32_t numout = 0;
  if (!GetFunctionValue(tint, std::span<const float>(inputs, static_cast<size_t>(n)), numout, std::span<float>(out)))
    return false;
  return TintOutputsToRgb(out, numout, cmyktorgb, r, g, b);
}

// The /Decode inversion used by a tint step is handed back once per record, however often the
// picture is decoded.
void HandBackDecodeInversion(TBild& b) {
  if (b.decodeinvert && !b.isnotfirstinterpet) {
    b.invertccitt = !b.invertccitt;
    b.isnotfirstinterpet = true;
  }
}

int32_t PaletteEntries(const dib& d) {
  const int64_t n = DibColorCount(d);
  return n > 256 ? 0 : static_cast<int32_t>(n);
}

void LabBytesToRgb(const TBild& b, uint8_t l, uint8_t a, uint8_t bb, uint8_t& R, uint8_t& G, uint8_t& B) {
  const uint8_t entry[3] = {l, a, bb};
  LabEntryToRgb(entry, b.mina, b.maxa, b.minb, b.maxb, R, G, B);
}

}  // namespace

bool TintOutputsToRgb(const float* out, int32_t numout, TCMYKTORGB cmyktorgb, uint8_t& r, uint8_t& g, uint8_t& b) {
  switch (numout) {
    case 1:
    case 2:
      r = g = b = OutputByte(out[0]);
      return true;
    case 3:
      r = OutputByte(out[0]);
      g = OutputByte(out[1]);
      b = OutputByte(out[2]);
      return true;
    case 4:
      (cmyktorgb ? cmyktorgb : CmykToRgbPlain)(OutputByte(out[0]), OutputByte(out[1]), OutputByte(out[2]),
                                               OutputByte(out[3]), r, g, b);
      return true;
    default:
      return false;
  }
}

void LoadPictureColorSpace(TPdfFile& f, TBild& b, std::unique_ptr<TFunc>& tint, const TPictureContext& how) {
  if (!b.readcolorspace) return;
  f.SeekFile(b.colorspacepos);
  const std::string first = f.ReadToken();
  if (first != "[") {
    if (const int32_t c = DeviceComponents(first)) b.FarbMODE = c;
    return;
  }
  const std::string family = f.ReadToken();
  if (family == "/Indexed") {
    ReadPictureColorSpace(f, b, tint, how);
  } else if (family == "/Lab") {
    b.labcolor = true;
    // Lab samples have three components, whatever the dictionary reader assumed for an array.
    b.FarbMODE = 3;
    ReadLabRange(f, b);
  } else if (family == "/Separation") {
    ReadPictureSeparation(f, b, tint);
  } else if (family == "/ICCBased") {
    const int32_t saved = f.fpos;
    if (const int32_t n = IccComponents(f)) b.FarbMODE = n;
    f.fpos = saved;
  } else if (family == "/DeviceN") {
    b.separationcolor = true;
    b.FarbMODE = DeviceNColorants(f);
    b.sepcol = kSeparationDisplayGrey;
    SkipAlternateAndReadTint(f, tint);
  }
}

void ApplyTintToPalette(TBild& b, const TFunc* tint, TCMYKTORGB cmyktorgb) {
  const int32_t n = PaletteEntries(b.di);
  if (tint && n >= 2) {
    // The palette index is the sample itself: its largest value is 2^bpc - 1 (1, 3, 15, 255),
    // not the last palette entry of a 2- or 4-bit picture widened to 8 bits.
    const int32_t bits = std::clamp(b.bpp, 1, 8);
    const int32_t last = std::min(n, 1 << bits) - 1;
    for (int32_t i = 0; i <= last; ++i) {
      float x = static_cast<float>(i) / static_cast<float>(last);
      if (b.decodeinvert) x = 1 - x;
      uint8_t r = 0, g = 0, bl = 0;
      if (TintRgb(tint, &x, 1, cmyktorgb, r, g, bl)) SetDibColor(b.di, i, r, g, bl);
    }
  }
  HandBackDecodeInversion(b);
}

void ApplyLookupToPalette(TBild& b, const TFunc* tint, TCMYKTORGB cmyktorgb) {
  const int32_t n = PaletteEntries(b.di);
  int64_t size = 0;
  if (b.indexisseparationcolor) {
    size = b.indexisseparationcolornrs;
  } else if (b.ikind == 1) {
    size = 1;
  } else if (b.ikind == 3 || b.ikind == 5) {
    size = 3;
  } else if (b.ikind == 4) {
    size = 4;
  }
  if (size <= 0) return;
  const int64_t have = std::min<int64_t>(b.rpallen, static_cast<int64_t>(b.rpal.size()));
  const uint8_t* p = b.rpal.data();
  for (int32_t i = 0; i < n && i <= b.indexcount; ++i) {
    if ((int64_t{i} + 1) * size > have) break;
    const int64_t at = int64_t{i} * size;
    uint8_t r = 0, g = 0, bl = 0;
    if (b.indexisseparationcolor) {
      if (size > 4) continue;
      float inputs[4];
      for (int64_t k = 0; k < size; ++k) inputs[k] = p[at + k] / 255.0f;
      if (!TintRgb(tint, inputs, static_cast<int32_t>(size), cmyktorgb, r, g, bl)) continue;
    } else if (b.ikind == 1) {
      r = g = bl = p[at];
    } else if (b.ikind == 3) {
      r = p[at];
      g = p[at + 1];
      bl = p[at + 2];
    } else if (b.ikind == 4) {
      (cmyktorgb ? cmyktorgb : CmykToRgbPlain)(p[at], p[at + 1], p[at + 2], p[at + 3], r, g, bl);
    } else {
      LabBytesToRgb(b, p[at], p[at + 1], p[at + 2], r, g, bl);
    }
    SetDibColor(b.di, i, r, g, bl);
  }
}

bool TintSamplesToDib(const uint8_t* samples, int64_t length, int32_t colorants, int32_t bpc, int32_t width,
                      int32_t height, bool decodeinvert, const TFunc* tint, TCMYKTORGB cmyktorgb, dib& di) {
  if (!tint || !samples || length <= 0 || width <= 0 || height <= 0) return false;
  if (colorants < 1 || colorants > limits::kMaxFunctionInputs) return false;
  if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) return false;
  const int64_t rowbytes = (int64_t{width} * colorants * bpc + 7) / 8;
  const int64_t rows = std::min<int64_t>(height, length / rowbytes);
  if (rows < 1) return false;
  const uint32_t maxsample = (uint32_t{1} << bpc) - 1;
  auto sample = [bpc](const uint8_t* row, int64_t k) -> uint32_t {
    switch (bpc) {
      case 1: return (row[k >> 3] >> (7 - (k & 7))) & 1;
      case 2: return (row[k >> 2] >> (6 - 2 * (k & 3))) & 3;
      case 4: return (k & 1) ? row[k >> 1] & 15 : row[k >> 1] >> 4;
      case 8: return row[k];
      default: return static_cast<uint32_t>(row[2 * k]) << 8 | row[2 * k + 1];
    }
  };
  // Pictures repeat few sample combinations: a direct-mapped table of the colours found keeps
  // the evaluations to one per combination in practice, in bounded memory.
  constexpr size_t kSlots = 4096;
  std::vector<uint16_t> keys(kSlots * static_cast<size_t>(colorants));
  std::vector<uint32_t> colours(kSlots);
  std::vector<bool> filled(kSlots, false);
  std::array<uint16_t, limits::kMaxFunctionInputs> key{};
  std::array<float, limits::kMaxFunctionInputs> inputs{};

  auto colour = [&](uint32_t& bgr) {
    uint64_t hash = 1469598103934665603ull;
    for (int32_t i = 0; i < colorants; ++i) hash = (hash ^ key[static_cast<size_t>(i)]) * 1099511628211ull;
    const size_t slot = static_cast<size_t>(hash ^ (hash >> 32)) & (kSlots - 1);
    uint16_t* stored = keys.data() + slot * static_cast<size_t>(colorants);
    if (filled[slot] && std::equal(key.begin(), key.begin() + colorants, stored)) {
      bgr = colours[slot];
      return true;
    }
    for (int32_t i = 0; i < colorants; ++i) {
      float x = static_cast<float>(key[static_cast<size_t>(i)]) / static_cast<float>(maxsample);
      inputs[static_cast<size_t>(i)] = decodeinvert ? 1 - x : x;
    }
    uint8_t r = 0, g = 0, b = 0;
    if (!TintRgb(tint, inputs.data(), colorants, cmyktorgb, r, g, b)) return false;
    bgr = static_cast<uint32_t>(b) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(r) << 16;
    std::copy(key.begin(), key.begin() + colorants, stored);
    colours[slot] = bgr;
    filled[slot] = true;
    return true;
  };

  // The first pixel decides whether the transform colours this picture at all.
  for (int32_t i = 0; i < colorants; ++i) key[static_cast<size_t>(i)] = static_cast<uint16_t>(sample(samples, i));
  uint32_t first = 0;
  if (!colour(first)) return false;

  dib out;
  newdib(out, width, height, 24);
  if (!out.poi) return false;
  for (int64_t y = 0; y < rows; ++y) {
    const uint8_t* src = samples + y * rowbytes;
    uint8_t* dst = DibRow(out, static_cast<int32_t>(height - 1 - y));
    for (int64_t x = 0, k = 0; x < width; ++x, dst += 3) {
      for (int32_t i = 0; i < colorants; ++i, ++k) key[static_cast<size_t>(i)] = static_cast<uint16_t>(sample(src, k));
      uint32_t bgr = 0;
      if (!colour(bgr)) continue;  // a combination the transform cannot take stays black
      dst[0] = static_cast<uint8_t>(bgr);
      dst[1] = static_cast<uint8_t>(bgr >> 8);
      dst[2] = static_cast<uint8_t>(bgr >> 16);
    }
  }
  di = std::move(out);
  return true;
}

void LabPixelStep(TBild& b) {
  dib& d = b.di;
  if (!d.poi || DibBitCount(d) != 24) return;
  const int32_t w = DibWidth(d), h = DibHeight(d);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* px = DibRow(d, y);
    for (int32_t x = 0; x < w; ++x, px += 3) LabBytesToRgb(b, px[2], px[1], px[0], px[2], px[1], px[0]);
  }
}

namespace {

// A DeviceN JPEG of three or four colorants: its components, in the colour space's order, are the
// tint transform's inputs, as for any other filter. False when the transform cannot colour it.
bool TintJpegColorants(TBild& b, const TFunc* tint, TCMYKTORGB cmyktorgb) {
  const dib& d = b.di;
  const int32_t bits = DibBitCount(d), comps = bits / 8;
  if (!tint || b.FarbMODE != comps || (comps != 3 && comps != 4)) return false;
  const int32_t w = DibWidth(d), h = DibHeight(d);
  std::vector<uint8_t> samples;
  try {
    samples.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(comps));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Rows top-down; three components are stored B, G, R, four as K, Y, M, C.
  uint8_t* out = samples.data();
  for (int32_t y = h - 1; y >= 0; --y) {
    const uint8_t* px = DibRow(d, y);
    for (int32_t x = 0; x < w; ++x, px += comps)
      for (int32_t i = comps - 1; i >= 0; --i) *out++ = px[i];
  }
  dib coloured;
  if (!TintSamplesToDib(samples.data(), static_cast<int64_t>(samples.size()), comps, 8, w, h, b.decodeinvert, tint,
                        cmyktorgb, coloured))
    return false;
  FreeDib(b.di);
  b.di = coloured;
  return true;
}

}  // namespace

void JpegColorStep(TBild& b, const TFunc* tint, TCMYKTORGB cmyktorgb) {
  dib& d = b.di;
  if (!d.poi) return;
  if (b.separationcolor && TintJpegColorants(b, tint, cmyktorgb)) return;
  const int32_t w = DibWidth(d), h = DibHeight(d);
  if (DibBitCount(d) == 24 && b.separationcolor) {
    if (tint) {
      for (int32_t y = 0; y < h; ++y) {
        uint8_t* px = DibRow(d, y);
        for (int32_t x = 0; x < w; ++x, px += 3) {
          float in = px[0] / 255.0f;
          if (b.decodeinvert) in = 1 - in;
          uint8_t r = 0, g = 0, bl = 0;
          if (!TintRgb(tint, &in, 1, cmyktorgb, r, g, bl)) continue;
          px[0] = bl;
          px[1] = g;
          px[2] = r;
        }
      }
    }
    HandBackDecodeInversion(b);
  } else if (DibBitCount(d) == 24 && b.labcolor) {
    LabPixelStep(b);
  } else if (b.decodeinvert && !b.imagemask && (DibBitCount(d) == 24 || DibBitCount(d) == 8)) {
    // /Decode [1 0 ...] over grey or RGB samples: each sample inverted, as the picture is read.
    const int64_t bytes = int64_t{w} * (DibBitCount(d) / 8);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* px = DibRow(d, y);
      for (int64_t i = 0; i < bytes; ++i) px[i] = static_cast<uint8_t>(255 - px[i]);
    }
  }
  if (DibBitCount(d) == 32) {
    dib rgb;
    newdib(rgb, w, h, 24);
    if (!rgb.poi) return;
    for (int32_t y = 0; y < h; ++y)
      CmykRowToBgr(cmyktorgb ? cmyktorgb : CmykToRgbPlain, DibRow(d, y), DibRow(rgb, y), static_cast<size_t>(w),
                   TCmykOrder::Kymc, b.invertccitt);
    FreeDib(d);
    d = rgb;
  }
}

void Jpeg2000CmykStep(TBild& b, TCMYKTORGB cmyktorgb) {
  dib& d = b.di;
  if (!d.poi || DibBitCount(d) != 32) return;
  const int32_t w = DibWidth(d), h = DibHeight(d);
  dib rgb;
  newdib(rgb, w, h, 24);
  if (!rgb.poi) return;
  for (int32_t y = 0; y < h; ++y)
    CmykRowToBgr(cmyktorgb ? cmyktorgb : CmykToRgbPlain, DibRow(d, y), DibRow(rgb, y), static_cast<size_t>(w),
                 TCmykOrder::Cmyk, false);
  FreeDib(d);
  d = rgb;
}

}  // namespace vellumor
