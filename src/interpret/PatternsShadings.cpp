/*
 * Fills shading and pattern records from their dictionaries in the PDF file. Both readers seek to
 * the record's pos, gather the entries inside a TDirsScope, take the stream that follows the
 * dictionary, and put the file cursor back at the end. Whatever needs a seek of its own, such as a
 * shading's colour space and functions, is noted during the loop and read after the stream. A
 * pattern's shading and resources stay positions in its record; ReadAPatternDict does not read
 * them.
 */
#include "interpret/PatternsShadings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/FilterNames.h"
#include "core/PdfFile.h"
#include "core/Translation.h"
#include "document/DictValues.h"
#include "interpret/ResourceTokens.h"

namespace vellumor {

namespace {

// An array /Function has one entry per colour component: at most four, and a DeviceN space's
// count is bounded by the colour converters' inputs.
constexpr size_t kMaxShadingFunctions = 32;
// x, y and up to 32 colour components, each a min and a max.
constexpr size_t kMaxMeshDecodeValues = 68;

// Stores the numbers of an array entry (tokens 2, 3, ...) into out[0 .. count) until one does
// not convert; the count stored.
size_t TakeNumbers(const std::vector<std::string>& t, size_t first, size_t count, float* out) {
  // Slots past the returned count keep their former values, so callers either preset defaults or
  // compare the count. The bound of 3.0e38 keeps the cast inside float's range.
  size_t stored = 0;
  for (; stored < count && first + stored < t.size(); ++stored) {
    double v = 0;
    if (!TokenNumber(t[first + stored], v) || std::fabs(v) >= 3.0e38) break;
    out[stored] = static_cast<float>(v);
  }
  return stored;
}

bool IsArray(const std::vector<std::string>& t) { return t.size() >= 2 && t[1] == "["; }

// The body position of an entry's value: behind the object header of a reference (false when the
// object is missing), else the value itself.
bool BodyPosition(TPdfFile& f, const TDirEntry& e, int32_t& pos) {
  if (IsReference(e.tokens)) return ResolveDictPosition(f, e, pos);
  pos = e.valuepos;
  return true;
}

}  // namespace

void ReadAShading(TPdfFile& f, TShadingRec& s, TCMYKTORGB cmyktorgb, const TStatusLine& status) {
  const int32_t saved = f.fpos;
  s.interpreted = true;
  f.SeekFile(s.pos);
  // Set before the entries are read, so a missing /Domain, or one whose numbers do not convert,
  // leaves 0 to 1 in force.
  s.domain[0] = 0;
  s.domain[1] = 1;
  std::vector<std::pair<int32_t, int32_t>> funcrefs;  // read once the dictionary is done with
  int32_t meshlen = 0;
  std::vector<std::string> meshfilters;
  {
    TDirsScope scope(f);
    f.ReadDictToDirs();
    const TDynaArray<TDirEntry>& list = *f.dirs;
    for (uint32_t i = 0; i < list.Count(); ++i) {
      const TDirEntry& e = list[i];
      const std::vector<std::string>& t = e.tokens;
      if (t.size() < 2) continue;
      const std::string& key = t[0];
      if (key == "/ShadingType" && t.size() == 2) {
        TPdfFile::ParseInteger(t[1], s.shadingtype);
      } else if (key == "/Coords" && t.size() >= 7 && IsArray(t)) {
        TakeNumbers(t, 2, 4, s.coords);
        // Key, brackets and four numbers make 7 tokens, as for an axial shading; a radial one has
        // six numbers and so 9 tokens, its last two going to coords[4] and coords[5].
        if (t.size() >= 9) TakeNumbers(t, 6, 2, s.coords + 4);
      } else if (key == "/Domain" && t.size() >= 5 && IsArray(t)) {
        TakeNumbers(t, 2, 2, s.domain);
        // For a two-number /Domain the closing bracket does not convert and ends the taking there,
        // so the last two values of domain4 stay as they were.
        TakeNumbers(t, 2, 4, s.domain4);  // a function-based shading's x0 x1 y0 y1
      } else if (key == "/Matrix" && t.size() >= 9 && IsArray(t)) {
        float m[6];
        // All six numbers or none: a partly readable array leaves the record's matrix unchanged.
        if (TakeNumbers(t, 2, 6, m) == 6) s.matrix = TMatrixx{m[0], m[1], m[2], m[3], m[4], m[5]};
      } else if (key == "/BBox" && t.size() >= 7 && IsArray(t)) {
        s.bboxsetted = TakeNumbers(t, 2, 4, s.bbox) == 4;
      } else if (key == "/Extend" && t.size() >= 5 && IsArray(t)) {
        s.extend0 = t[2] == "true";
        s.extend1 = t[3] == "true";
      } else if (key == "/Function") {
        if (!IsArray(t)) {
          s.funcpos = e.valuepos;
        } else {
          // One function per colour component, given by reference (ISO 32000-1, 8.7.4.5.1).
          for (size_t k = 2; k + 2 < t.size() && funcrefs.size() < kMaxShadingFunctions; ++k) {
            // Without an R two tokens on, the window slides by one, so a stray token is passed
            // over: in [ null 7 0 R ] k = 2 fails and k = 3 takes object 7. After a hit, the extra
            // 2 and the loop's own step move past the whole reference.
            if (t[k + 2] != "R") continue;
            int32_t obj = 0, gen = 0;
            if (TPdfFile::ParseInteger(t[k], obj) && TPdfFile::ParseInteger(t[k + 1], gen))
              funcrefs.emplace_back(obj, gen);
            k += 2;
          }
        }
      } else if (key == "/ColorSpace") {
        int32_t pos = 0;
        // Just the position is kept here; reading the colour space now would move the cursor away
        // from the stream behind the dictionary.
        if (BodyPosition(f, e, pos)) s.color.pos = pos;
      } else if ((key == "/BitsPerCoordinate" || key == "/BitsPerComponent" || key == "/BitsPerFlag" ||
                  key == "/VerticesPerRow") &&
                 t.size() == 2) {
        int32_t& field = key == "/BitsPerCoordinate"  ? s.bitspercoordinate
                         : key == "/BitsPerComponent" ? s.bitspercomponent
                         : key == "/BitsPerFlag"      ? s.bitsperflag
                                                      : s.verticesperrow;
        TPdfFile::ParseInteger(t[1], field);
      } else if (key == "/Decode" && IsArray(t)) {
        s.decode.assign(std::min<size_t>(t.size() - 2, kMaxMeshDecodeValues), 0.0f);
        // The first size counts the closing bracket too and is then cut to the numbers that
        // converted: [ 0 100 0 100 0 1 ] has 9 tokens with its key, gets 7 slots and ends with 6.
        s.decode.resize(TakeNumbers(t, 2, s.decode.size(), s.decode.data()));
      } else if (key == "/Length") {
        if (IsReference(t)) {
          std::string value;
          if (ReferencedToken(f, t, value)) TPdfFile::ParseInteger(value, meshlen);
        } else if (t.size() == 2) {
          TPdfFile::ParseInteger(t[1], meshlen);
        }
      } else if (key == "/Filter") {
        ReadFilterNames(f, t, meshfilters);
      }
    }
  }
  // A mesh's vertices follow its dictionary as a stream (ISO 32000-1, 8.7.4.5.5 to 8.7.4.5.8):
  // the counts come from the data really there.
  if (s.shadingtype >= 4 && s.shadingtype <= 7 && f.ReadToken() == "stream") {
    const int32_t available = std::max<int32_t>(0, f.flen - f.fpos);
    // A missing or negative /Length gives no bytes, and one beyond the end of the file gives what
    // is left: 500 with 120 bytes remaining reads 120.
    std::vector<uint8_t> data(static_cast<size_t>(std::clamp(meshlen, 0, available)));
    f.ReadFileBlock(data.data(), static_cast<int32_t>(data.size()));
    // When a filter fails, meshdata is left as it was, so undecoded bytes are not taken for
    // vertices.
    if (meshfilters.empty() || ApplyFilterNames(data, meshfilters, meshfilters.size())) s.meshdata = std::move(data);
  }
  if (s.color.pos > 0) ReadAColorSpace(f, s.color, cmyktorgb, status);
  if (s.funcpos > 0) {
    f.SeekFile(s.funcpos);
    s.func = ReadAFunction(f, false, 0, 0);
  }
  // Emptied first, so reading a record again does not append a second set; the order of funcrefs
  // is the order of the colour components.
  s.funcs.clear();
  for (const auto& [obj, gen] : funcrefs) {
    auto fn = ReadAFunction(f, true, obj, gen);
    if (!fn) {
      s.funcs.clear();  // a component without its function: the shading has none
      break;
    }
    s.funcs.push_back(std::move(fn));
  }
  f.fpos = saved;
}

void ReadAPatternDict(TPdfFile& f, TPatternRec& p, const TStatusLine& status) {
  const int32_t saved = f.fpos;
  f.SeekFile(p.pos);
  {
    TDirsScope scope(f);
    f.ReadDictToDirs();
    const TDynaArray<TDirEntry>& list = *f.dirs;
    for (uint32_t i = 0; i < list.Count(); ++i) {
      const TDirEntry& e = list[i];
      const std::vector<std::string>& t = e.tokens;
      if (t.size() < 2) continue;
      const std::string& key = t[0];
      if ((key == "/PatternType" || key == "/PaintType" || key == "/TilingType") && t.size() == 2) {
        int32_t& field = key == "/PatternType" ? p.patterntype : key == "/PaintType" ? p.painttype : p.tilingtype;
        TPdfFile::ParseInteger(t[1], field);
      } else if ((key == "/XStep" || key == "/YStep") && t.size() == 2) {
        float& field = key == "/XStep" ? p.xstep : p.ystep;
        double v = 0;
        // A step that is no number or too large for a float becomes 1.
        field = TokenNumber(t[1], v) && std::fabs(v) < 3.0e38 ? static_cast<float>(v) : 1.0f;
      } else if (key == "/Length") {
        if (IsReference(t)) {
          std::string value;
          if (ReferencedToken(f, t, value)) TPdfFile::ParseInteger(value, p.len);
        } else if (t.size() == 2) {
          TPdfFile::ParseInteger(t[1], p.len);
        }
      } else if (key == "/Matrix" && t.size() >= 9 && IsArray(t)) {
        float m[6];
        // Unlike a shading's /Matrix, an array with an unreadable number resets the pattern's
        // matrix to the identity.
        p.matrix = TakeNumbers(t, 2, 6, m) == 6 ? TMatrixx{m[0], m[1], m[2], m[3], m[4], m[5]} : IdentityMatrix();
      } else if (key == "/BBox" && t.size() >= 7 && IsArray(t)) {
        TakeNumbers(t, 2, 4, p.bbox);
      } else if (key == "/Filter" && !p.filterssetted) {
        p.filterssetted = true;
        ReadFilterNames(f, t, p.filters);
      } else if (key == "/Resources") {
        int32_t pos = 0;
        if (BodyPosition(f, e, pos)) {
          p.frespos = pos;
          p.fressetted = true;
        }
      } else if (key == "/Shading") {
        int32_t pos = 0;
        if (BodyPosition(f, e, pos)) {
          p.shading.pos = pos;
          p.shadingsetted = true;
        }
      }
    }
  }
  // A pattern without a stream, such as a shading pattern, fails this test and keeps its content
  // fields as they are.
  if (f.ReadToken() == "stream") {
    const int32_t available = std::max<int32_t>(0, f.flen - f.fpos);
    std::vector<uint8_t> data(static_cast<size_t>(std::clamp(p.len, 0, available)));
    f.ReadFileBlock(data.data(), static_cast<int32_t>(data.size()));
    std::string unsupported;
    bool decoded = true;
    // An empty stream skips the filters and is stored as content of length 0. If decoding fails,
    // formpoi and formlen stay untouched and the status line, when there is one, names the filter.
    if (!data.empty() && p.filterssetted)
      decoded = ApplyFilterNames(data, p.filters, p.filters.size(), &unsupported);
    if (decoded) {
      p.formlen = static_cast<int32_t>(data.size());
      p.formpoi = std::move(data);
    } else if (status) {
      status(TranslatedText(10) + WidenBytes(unsupported));
    }
  }
  // The names served the decoding above; formpoi holds decoded bytes, to which they no longer
  // apply.
  p.filters.clear();
  f.fpos = saved;
}

}  // namespace vellumor
