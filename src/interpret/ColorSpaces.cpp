// Reading colour spaces. A value is a device name or an array whose first element names the
// family (ISO 32000-1, 8.6.3 to 8.6.6); the record keeps what the colour operators need: the
// family, the component count of the device space the values end in, a Separation colorant's
// display colour, the tint transform, Lab ranges and an Indexed space's lookup table.
//
// Nested arrays and dictionaries inside a value (the /WhitePoint of a CalRGB or Lab alternate
// space) are skipped as a whole, so the tint transform after them is still found.
#include "interpret/ColorSpaces.h"

#include <algorithm>
#include <cmath>

#include "core/FilterNames.h"
#include "core/Limits.h"
#include "core/PdfFile.h"
#include "core/Translation.h"
#include "document/DictValues.h"
#include "fonts/LiteralStrings.h"
#include "interpret/ResourceTokens.h"

namespace vellumor {

const TPantoneRow PantoneColors[5] = {
    {100, 0, 244, 237, 124}, {101, 0, 244, 237, 71}, {813, 0, 229, 0, 153},
    {813, 2, 209, 0, 132},   {814, 2, 112, 63, 175},
};

namespace {

constexpr uint32_t kSeparationGrey = 127 + 127 * 256 + 127 * 65536;

uint32_t Rgb(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint32_t>(r & 0xFF) | static_cast<uint32_t>(g & 0xFF) << 8 |
         static_cast<uint32_t>(b & 0xFF) << 16;
}

std::string Capitals(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

uint8_t ChannelOf(float v) {
  if (!(v > 0)) return 0;
  return static_cast<uint8_t>(std::nearbyint(std::min(v, 1.0f) * 255));
}

int32_t DeviceComponents(const std::string& name) {
  if (name == "/DeviceGray") return 1;
  if (name == "/DeviceRGB") return 3;
  if (name == "/DeviceCMYK") return 4;
  return 0;
}

void SetFromDevice(TTColor& c, const std::string& name) {
  if (const int32_t n = DeviceComponents(name)) c.ikind = n;
}

// How a token changes the nesting of arrays and dictionaries.
int32_t Nesting(const std::string& t) {
  if (t == "[" || t == "<<") return 1;
  if (t == "]" || t == ">>") return -1;
  return 0;
}

// The dictionary of a Lab space at the cursor (ISO 32000-1, 8.6.5.4): /Range gives the a* and b*
// limits. A reference or anything but "<<" keeps the defaults. The dictionary is read to its end
// even when a number of /Range is broken, which ends the taking of values.
void ReadLabRange(TPdfFile& f, int32_t& mina, int32_t& maxa, int32_t& minb, int32_t& maxb) {
  mina = -128, maxa = 127, minb = -128, maxb = 127;
  if (f.ReadToken() != "<<") return;
  int32_t depth = 1;
  bool taking = true;
  while (depth > 0 && !AtBufferEnd(f)) {
    const std::string t = f.ReadToken();
    if (const int32_t step = Nesting(t)) {
      depth += step;
    } else if (t == "/Range" && taking && depth == 1) {
      const std::string open = f.ReadToken();
      if (open != "[") {
        depth += Nesting(open);
        continue;
      }
      ++depth;  // inside the array until its "]"
      int32_t* fields[4] = {&mina, &maxa, &minb, &maxb};
      for (int read = 0; read < 4; ++read) {
        const std::string v = f.ReadToken();
        double d = 0;
        if (!TokenNumber(v, d)) {
          taking = false;
          depth += Nesting(v);
          break;
        }
        *fields[read] = RoundedInt(d);
      }
    }
  }
}

void ReadIccBased(TPdfFile& f, TTColor& c);

// The lookup table of an Indexed space given as a stream object (ISO 32000-1, 8.6.6.3).
void ReadLookupStream(TPdfFile& f, TTColor& c, int32_t obj, int32_t gen, const TStatusLine& status) {
  if (!f.findobjstart(obj, gen)) return;
  {
    TDirsScope scope(f);
    f.ReadDictToDirs();
    const TDynaArray<TDirEntry>& list = *f.dirs;
    for (uint32_t i = 0; i < list.Count(); ++i) {
      const std::vector<std::string>& t = list[i].tokens;
      if (t.size() < 2) continue;
      if (t[0] == "/Filter") {
        c.palfiltersetted = true;
        ReadFilterNames(f, t, c.palfilters);
      } else if (t[0] == "/Length") {
        std::string value = t[1];
        if (IsReference(t) && !ReferencedToken(f, t, value)) continue;
        int32_t length = 0;
        if (!TPdfFile::ParseInteger(value, length)) continue;
        c.pallen = length;
        c.pallensetted = true;
      }
    }
  }
  if (c.pallensetted && c.pallen > 0 && f.ReadToken() == "stream") {
    const int32_t available = std::max<int32_t>(0, f.flen - f.fpos);
    std::vector<uint8_t> data(static_cast<size_t>(std::min(c.pallen, available)));
    f.ReadFileBlock(data.data(), static_cast<int32_t>(data.size()));
    std::string unsupported;
    if (!data.empty() && ApplyFilterNames(data, c.palfilters, c.palfilters.size(), &unsupported, 1,
                                          limits::kMaxLookupTableBytes)) {
      if (data.size() > static_cast<size_t>(limits::kMaxLookupTableBytes)) data.resize(limits::kMaxLookupTableBytes);
      c.rpallen = static_cast<int32_t>(data.size());
      c.rpal = std::move(data);
    } else if (!unsupported.empty() && status) {
      status(TranslatedText(10) + WidenBytes(unsupported) + u" " + TranslatedText(19));
    }
  }
  c.palfilters.clear();
  c.palfiltersetted = false;
}

// The base of an Indexed space written as an array, after its "[": the component count of a
// calibrated or ICC-based base, and for a Lab base the count 5 with the a* and b* ranges, which
// the lookup table's entries are scaled into (ISO 32000-1, 8.6.6.3). Read up to its "]".
void ReadIndexedBaseArray(TPdfFile& f, TTColor& c) {
  const std::string family = f.ReadToken();
  if (family == "]") return;
  if (family == "/Lab") {
    c.ikind = 5;
    const int32_t before = f.fpos;
    const bool dictionary = f.ReadToken() == "<<";
    f.fpos = before;
    if (dictionary)
      ReadLabRange(f, c.mina, c.maxa, c.minb, c.maxb);
    else
      c.mina = -128, c.maxa = 127, c.minb = -128, c.maxb = 127;
  } else if (family == "/ICCBased") {
    ReadIccBased(f, c);
  } else if (family == "/CalGray") {
    c.ikind = 1;
  } else if (family == "/CalRGB") {
    c.ikind = 3;
  } else {
    SetFromDevice(c, family);
  }
  SkipToCloser(f, 1 + std::max(Nesting(family), 0));
}

void ReadIndexed(TPdfFile& f, TTColor& c, const TStatusLine& status) {
  c.kind = 3;
  const std::string base = f.ReadToken();
  if (base == "[") {
    ReadIndexedBaseArray(f, c);
  } else if (base.starts_with("/")) {
    SetFromDevice(c, base);
  } else {
    // A referenced base space: its array or name is read at the object, then the reading goes
    // on after the reference.
    const std::string gen = f.ReadToken();
    const bool reference = f.ReadToken() == "R";
    const int32_t after = f.fpos;
    int32_t o = 0, g = 0;
    if (reference && TPdfFile::ParseInteger(base, o) && TPdfFile::ParseInteger(gen, g) && f.findobjstart(o, g)) {
      const std::string t = f.ReadToken();
      if (t == "[")
        ReadIndexedBaseArray(f, c);
      else
        SetFromDevice(c, t);
    }
    f.fpos = after;
  }
  int32_t hival = 0;
  if (!TPdfFile::ParseInteger(f.ReadToken(), hival)) {
    c.indexobj = c.indexgen = c.indexcount = 0;
    return;
  }
  c.indexcount = hival;
  c.readpal = false;
  std::string lookup = f.ReadToken();
  if (lookup.size() >= 2 && lookup[0] == '(') {
    const std::u16string text = konvertSlash(StripLiteralParens(WidenBytes(lookup)));
    c.rpal.clear();
    c.rpal.reserve(text.size());
    for (char16_t u : text) c.rpal.push_back(u == 0xFFFF ? 0 : static_cast<uint8_t>(u & 0xFF));
    c.rpallen = static_cast<int32_t>(c.rpal.size());
  } else if (lookup.size() >= 2 && lookup[0] == '<') {
    while (lookup.back() != '>' && !AtBufferEnd(f)) lookup += f.ReadToken();
    const size_t end = lookup.find('>', 1);
    const size_t stop = end == std::string::npos ? lookup.size() : end;
    c.rpal.clear();
    for (size_t i = 1; i + 1 < stop; i += 2)
      c.rpal.push_back(static_cast<uint8_t>(TPdfFile::HexDigitValue(lookup[i]) * 16 +
                                            TPdfFile::HexDigitValue(lookup[i + 1])));
    c.rpallen = static_cast<int32_t>(c.rpal.size());
  } else {
    int32_t obj = 0, gen = 0;
    if (!TPdfFile::ParseInteger(lookup, obj) || !TPdfFile::ParseInteger(f.ReadToken(), gen)) return;
    ReadLookupStream(f, c, obj, gen, status);
  }
}

// /ICCBased: the component count from /N or /Alternate of the profile's dictionary, the later of
// the two deciding. The profile itself is not read.
void ReadIccBased(TPdfFile& f, TTColor& c) {
  const int32_t saved = f.fpos;
  const std::string first = f.ReadToken();
  auto take = [&](const std::string& key, const std::string& value) {
    if (key == "/Alternate") SetFromDevice(c, value);
    if (key == "/N" && (value == "1" || value == "3" || value == "4")) c.ikind = value[0] - '0';
  };
  if (first != "<<") {
    int32_t obj = 0, gen = 0;
    if (TPdfFile::ParseInteger(first, obj) && TPdfFile::ParseInteger(f.ReadToken(), gen) && f.findobjstart(obj, gen)) {
      TDirsScope scope(f);
      f.ReadDictToDirs();
      const TDynaArray<TDirEntry>& list = *f.dirs;
      for (uint32_t i = 0; i < list.Count(); ++i)
        if (list[i].tokens.size() >= 2) take(list[i].tokens[0], list[i].tokens[1]);
    }
  } else {
    for (int k = 0; k < 101 && !AtBufferEnd(f); ++k) {
      const std::string t = f.ReadToken();
      if (t == ">>") break;
      if (t == "/N" || t == "/Alternate") {
        take(t, f.ReadToken());
        ++k;
      }
    }
  }
  f.fpos = saved;
}

// A tint transform that is no function of the four types (a reference to some other object, no
// domain, a sampled or calculator function without its stream) is dropped: the space stays,
// without a transform, and its colours keep the colour they had.
std::unique_ptr<TFunc> ReadTintTransform(TPdfFile& f) {
  std::unique_ptr<TFunc> func = ReadAFunction(f, false, 0, 0);
  if (!func) return nullptr;
  const int32_t type = func->FunctionType;
  const bool stream = type == 0 || type == 4;
  if (func->domain.Count() < 2 || (type != 2 && type != 3 && !stream) || (stream && func->func.empty()))
    return nullptr;
  return func;
}

void ReadSeparation(TPdfFile& f, TTColor& c, TCMYKTORGB cmyktorgb) {
  c.kind = 1;
  c.n = 1;
  bool unknownpantone = false;
  c.sepcol = SeparationDisplayColor(f.ReadToken(), &unknownpantone);

  const std::string alternate = f.ReadToken();
  if (alternate != "[") {
    const int32_t afterfirst = f.fpos;
    const std::string gen = f.ReadToken();
    if (f.ReadToken() != "R") {
      f.fpos = afterfirst;  // a name
    } else {
      const int32_t afterref = f.fpos;
      int32_t o = 0, g = 0;
      if (TPdfFile::ParseInteger(alternate, o) && TPdfFile::ParseInteger(gen, g) && f.findobjstart(o, g) &&
          f.ReadToken() == "[" && f.ReadToken() == "/Lab") {
        c.islabinsep = true;
        ReadLabRange(f, c.mina, c.maxa, c.minb, c.maxb);
      }
      f.fpos = afterref;
    }
  } else {
    const std::string family = f.ReadToken();
    if (family == "/Lab") {
      c.islabinsep = true;
      ReadLabRange(f, c.mina, c.maxa, c.minb, c.maxb);
    } else if (family == "[" || family == "<<") {
      SkipToCloser(f);
    }
    if (family != "]") SkipToCloser(f);
  }
  c.func = ReadTintTransform(f);
  if (unknownpantone) {
    // A PANTONE number the table lacks: the space's own alternate colour at full tint.
    const float one = 1;
    uint32_t colour = 0;
    c.sepcol = TintColor(c, &one, 1, cmyktorgb, colour) ? colour : kSeparationGrey;
  }
}

void ReadDeviceN(TPdfFile& f, TTColor& c) {
  c.kind = 2;
  c.n = 0;
  if (f.ReadToken() == "[") {
    while (!AtBufferEnd(f)) {
      const std::string t = f.ReadToken();
      if (t == "]") break;
      ++c.n;
    }
  }
  const std::string alternate = f.ReadToken();
  if (alternate == "[") {
    SkipToCloser(f);
  } else {
    const int32_t afterfirst = f.fpos;
    f.ReadToken();
    if (f.ReadToken() != "R") f.fpos = afterfirst;
  }
  c.func = ReadTintTransform(f);
}

}  // namespace

uint32_t SeparationDisplayColor(std::string_view colorant, bool* unknownpantone) {
  if (unknownpantone) *unknownpantone = false;
  const std::string name = Capitals(colorant);
  struct Exact {
    const char* name;
    uint32_t colour;
  };
  static const Exact exact[] = {
      {"/ALL", Rgb(0, 0, 0)},           {"/AUTO", Rgb(0, 0, 0)},        {"/NONE", Rgb(255, 255, 255)},
      {"/BLACK", Rgb(0, 0, 0)},         {"/ORANGE", Rgb(255, 127, 0)},  {"/GRAY", Rgb(127, 127, 127)},
      {"/SILBER", Rgb(196, 196, 196)},  {"/CYAN", Rgb(0, 255, 255)},    {"/MAGENTA", Rgb(255, 0, 255)},
      {"/YELLOW", Rgb(255, 255, 0)},
  };
  for (const Exact& e : exact)
    if (name == e.name) return e.colour;
  // "Grün" as a Windows-1252 byte or as the name escape of that byte.
  static const Exact contains[] = {
      {"RED", Rgb(255, 0, 0)},     {"GREEN", Rgb(0, 255, 0)},    {"BLUE", Rgb(0, 0, 255)},
      {"ROT", Rgb(255, 0, 0)},     {"GR\xFCN", Rgb(0, 255, 0)},  {"GR#FCN", Rgb(0, 255, 0)},
      {"BLAU", Rgb(0, 0, 255)},
  };
  for (const Exact& e : contains)
    if (name.find(e.name) != std::string::npos) return e.colour;
  if (!name.starts_with("/PANTONE#20")) return kSeparationGrey;
  const int32_t variant = name.find("CVC") != std::string::npos ? 2 : 0;
  std::string rest = name.substr(11);
  if (const size_t hash = rest.find('#'); hash != std::string::npos) rest.resize(hash);
  int32_t number = 0;
  if (!TPdfFile::ParseInteger(rest, number)) return kSeparationGrey;
  for (const TPantoneRow& row : PantoneColors)
    if (row.number == number && row.variant == variant) return Rgb(row.r, row.g, row.b);
  if (unknownpantone) *unknownpantone = true;
  return kSeparationGrey;
}

bool TintOutputColor(const float* out, int32_t m, bool labinsep, TCMYKTORGB cmyktorgb, uint32_t& color) {
  if (m == 1 || m == 2) {
    const uint8_t v = ChannelOf(out[0]);
    color = Rgb(v, v, v);
  } else if (m == 3 && labinsep) {
    uint8_t r = 0, g = 0, b = 0;
    LabToRGB(RoundedInt(out[0]), RoundedInt(out[1]), RoundedInt(out[2]), r, g, b);
    color = Rgb(r, g, b);
  } else if (m == 3) {
    color = Rgb(ChannelOf(out[0]), ChannelOf(out[1]), ChannelOf(out[2]));
  } else if (m == 4) {
    uint8_t r = 0, g = 0, b = 0;
    (cmyktorgb ? cmyktorgb : CmykToRgbPlain)(ChannelOf(out[0]), ChannelOf(out[1]), ChannelOf(out[2]),
                                            ChannelOf(out[3]), r, g, b);
    color = Rgb(r, g, b);
  } else {
    return false;
  }
  return true;
}

bool TintColor(const TTColor& space, const float* inputs, int32_t n, TCMYKTORGB cmyktorgb, uint32_t& color) {
  if (!space.func || n < 1 || n > limits::kMaxFunctionInputs) return false;
  float out[limits::kMaxFunctionInputs] = {};
  int32_t m = 0;
  if (!GetFunctionValue(space.func.get(), std::span<const float>(inputs, static_cast<size_t>(n)), m,
                        std::span<float>(out)))
    return false;
  return TintOutputColor(out, m, space.islabinsep, cmyktorgb, color);
}

bool IndexedColor(const TTColor& space, double index, TCMYKTORGB cmyktorgb, uint32_t& color) {
  const int32_t base = space.ikind;
  if (space.kind != 3 || (base != 1 && base != 3 && base != 4 && base != 5) || !(index == index)) return false;
  const int64_t entry = base == 5 ? 3 : base;
  const int64_t i = std::clamp<int64_t>(std::llround(std::clamp(index, -1e9, 1e9)), 0, std::max(space.indexcount, 0));
  const int64_t available = std::min<int64_t>(space.rpallen, static_cast<int64_t>(space.rpal.size()));
  if ((i + 1) * entry > available) return false;
  const uint8_t* p = space.rpal.data() + i * entry;
  if (base == 5) {
    uint8_t r = 0, g = 0, b = 0;
    LabEntryToRgb(p, space.mina, space.maxa, space.minb, space.maxb, r, g, b);
    color = Rgb(r, g, b);
  } else if (base == 1) {
    color = Rgb(p[0], p[0], p[0]);
  } else if (base == 3) {
    color = Rgb(p[0], p[1], p[2]);
  } else {
    uint8_t r = 0, g = 0, b = 0;
    (cmyktorgb ? cmyktorgb : CmykToRgbPlain)(p[0], p[1], p[2], p[3], r, g, b);
    color = Rgb(r, g, b);
  }
  return true;
}

void LabEntryToRgb(const uint8_t* entry, int32_t mina, int32_t maxa, int32_t minb, int32_t maxb, uint8_t& r,
                   uint8_t& g, uint8_t& b) {
  // In 64 bits: the ranges come from the file.
  auto scaled = [](uint8_t v, int32_t lo, int32_t hi) {
    const int64_t span = std::llabs(int64_t{lo}) + std::llabs(int64_t{hi});
    return static_cast<int32_t>(std::clamp<int64_t>(span * v / 255 + lo, INT32_MIN, INT32_MAX));
  };
  LabToRGB(entry[0] * 100 / 255, scaled(entry[1], mina, maxa), scaled(entry[2], minb, maxb), r, g, b);
}

void ReadAColorSpace(TPdfFile& f, TTColor& c, TCMYKTORGB cmyktorgb, const TStatusLine& status) {
  f.SeekFile(c.pos);
  c.kind = 0;
  const std::string first = f.ReadToken();
  if (first != "[") {
    SetFromDevice(c, first);
    return;
  }
  const std::string family = f.ReadToken();
  if (family == "/Pattern") {
    c.kind = 4;
    SetFromDevice(c, f.ReadToken());
  } else if (family == "/ICCBased") {
    ReadIccBased(f, c);
  } else if (family == "/Separation") {
    ReadSeparation(f, c, cmyktorgb);
  } else if (family == "/DeviceN") {
    ReadDeviceN(f, c);
  } else if (family == "/Lab") {
    c.kind = 5;
    ReadLabRange(f, c.mina, c.maxa, c.minb, c.maxb);
  } else if (family == "/Indexed") {
    ReadIndexed(f, c, status);
  }
}

}  // namespace vellumor
