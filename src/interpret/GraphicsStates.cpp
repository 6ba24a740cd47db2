/*
 * Turns extended graphics state dictionaries into records and works out which blend mode,
 * opacities and soft mask hold once several have been applied. ReadAnExtGState walks the
 * dictionary's tokens, then passes a soft mask on to ReadASoftMask, which has the caller's
 * addgroup make the group's picture. GStateInForce and ApplyGState read no file data: they work on
 * records already filled, so reading must come first. The two exchange a signed number whose sign
 * tells which of two lists it indexes.
 */
#include "interpret/GraphicsStates.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Limits.h"
#include "core/PdfFile.h"
#include "document/DictValues.h"
#include "interpret/ResourceTokens.h"

namespace vellumor {

namespace {

// The position behind the object header of a reference entry; false when it cannot be followed.
// The cursor is kept.
bool ReferencedPosition(TPdfFile& f, const TDirEntry& e, int32_t& pos, int32_t* obj = nullptr,
                        int32_t* gen = nullptr) {
  int32_t o = 0, g = 0;
  if (!ReferenceNumbers(e.tokens, o, g)) return false;
  if (!ResolveDictPosition(f, e, pos)) return false;
  // Both outputs are written only after the position is found, so a failed call leaves the
  // caller's numbers alone.
  if (obj) *obj = o;
  if (gen) *gen = g;
  return true;
}

void TakeFloat(const std::string& token, float& field) {
  double v = 0;
  // The bound lies just below the largest float, so the narrowing cannot overflow; NaN fails the
  // comparison too.
  if (TokenNumber(token, v) && std::fabs(v) < 3.0e38) field = static_cast<float>(v);
}

// /D [[on off ...] phase]. A malformed value leaves the dash in force unchanged, as a d operator
// that cannot be read would.
void ReadGStateDash(const std::vector<std::string>& t, TGStateRec& g) {
  // The shortest valid form, /D [ [ ] 0 ], has exactly six tokens.
  if (t.size() < 6 || t[1] != "[" || t[2] != "[") return;
  std::vector<float> dash;
  size_t k = 3;
  for (; k < t.size() && t[k] != "]"; ++k) {
    double v = 0;
    if (!TokenNumber(t[k], v) || !(v >= 0 && v < 3.0e38)) return;
    // Values past the bound are still checked but not kept, because the loop must go on to the
    // inner closing bracket.
    if (dash.size() < limits::kMaxDashValues) dash.push_back(static_cast<float>(v));
  }
  double phase = 0;
  // k stands on the inner bracket: for [[3 2] 0] it is 5, the phase is token 6 and the outer
  // bracket token 7. The limit on the phase keeps the cast below within int32_t.
  if (k + 2 >= t.size() || t[k + 2] != "]" || !TokenNumber(t[k + 1], phase) || !(std::fabs(phase) < 2.0e9)) return;
  g.dash = std::move(dash);
  g.dashphase = static_cast<int32_t>(phase);
  g.hasdash = true;
}

}  // namespace

int32_t BlendModeNumber(std::string_view name) {
  // The index in this table is the number returned, so the order must not change.
  static constexpr std::string_view kNames[17] = {
      "/Normal",    "/Compatible", "/Multiply",   "/Screen", "/Overlay",    "/Darken",
      "/Lighten",   "/ColorDodge", "/ColorBurn",  "/HardLight", "/SoftLight", "/Difference",
      "/Exclusion", "/Hue",        "/Saturation", "/Color",  "/Luminosity"};
  for (int32_t i = 0; i < 17; ++i)
    if (name == kNames[i]) return i;
  return -1;
}

void ReadAnExtGState(TPdfFile& f, TGStateRec& g, const TAddMaskGroup& addgroup) {
  const int32_t saved = f.fpos;
  g.interpreted = true;
  f.SeekFile(g.pos);
  {
    TDirsScope scope(f);
    f.ReadDictToDirs();
    const TDynaArray<TDirEntry>& list = *f.dirs;
    for (uint32_t i = 0; i < list.Count(); ++i) {
      const TDirEntry& e = list[i];
      const std::vector<std::string>& t = e.tokens;
      if (t.size() < 2) continue;
      const std::string& key = t[0];
      if (key == "/BM") {
        // An array lists modes in order of preference: the first one known counts (ISO 32000-1,
        // 11.6.3).
        const bool array = t[1] == "[";
        // A single name gives one pass at token 1. For [/Foo /Multiply] the search starts at token
        // 2, passes over /Foo and stores 2.
        for (size_t k = array ? 2 : 1; k < (array ? t.size() : 2); ++k) {
          if (t[k] == "]") break;
          if (const int32_t bm = BlendModeNumber(t[k]); bm >= 0) {
            g.bm = bm;
            g.hasbm = true;
            break;
          }
        }
      } else if (key == "/CA") {
        TakeFloat(t[1], g.salpha);
        g.hassalpha = true;
      } else if (key == "/ca") {
        TakeFloat(t[1], g.alpha);
        g.hasalpha = true;
      } else if (key == "/SMask") {
        int32_t pos = 0;
        // An explicit /None needs its own flag: ApplyGState drops the earlier mask for it, but
        // keeps that mask when the key is absent.
        if (t[1] == "/None") {
          g.smasknone = true;
        } else if (IsReference(t)) {
          if (ReferencedPosition(f, e, pos)) {
            g.smaskpos = pos;
            g.smasksetted = true;
          }
        } else if (t[1].starts_with("<<")) {
          g.smaskpos = e.valuepos;
          g.smasksetted = true;
        }
      } else if (key == "/LW") {
        double v = 0;
        if (TokenNumber(t[1], v) && v >= 0 && v < 3.0e38) {
          g.lw = static_cast<float>(v);
          g.haslw = true;
        }
      } else if (key == "/LC" || key == "/LJ") {
        double v = 0;
        // The range is checked before the cast to uint8_t; a fraction such as 1.5 is cut to 1.
        if (TokenNumber(t[1], v) && v >= 0 && v <= 2) {
          (key == "/LC" ? g.lc : g.lj) = static_cast<uint8_t>(v);
          (key == "/LC" ? g.haslc : g.haslj) = true;
        }
      } else if (key == "/D") {
        ReadGStateDash(t, g);
      } else if (key == "/AIS") {
        g.ais = t[1] == "true";
      } else if (key == "/TK") {
        g.tk = t[1] == "true";
      }
    }
  }
  // The mask waits until the loop is done, because ReadASoftMask fills f.dirs again.
  if (g.smasksetted) {
    f.SeekFile(g.smaskpos);
    ReadASoftMask(f, g.sm, addgroup);
  }
  f.fpos = saved;
}

TGStateCombination GStateInForce(const TDynaArray<TGStateRec>& gstates,
                                 const std::vector<TGStateCombination>* combined, int32_t gstatenr) {
  if (gstatenr < 0) {
    // Widened first, since negating the lowest int32_t would overflow; -1 gives index 0.
    const auto k = static_cast<size_t>(-static_cast<int64_t>(gstatenr) - 1);
    return combined && k < combined->size() ? (*combined)[k] : TGStateCombination{};
  }
  if (gstatenr == 0 || static_cast<uint32_t>(gstatenr) > gstates.Count()) return {};
  const TGStateRec& g = gstates[static_cast<uint32_t>(gstatenr - 1)];
  // The mask is passed on as the number of the entry that holds it, not as a copy.
  return {g.bm, g.salpha, g.alpha, g.smasksetted ? gstatenr : 0};
}

int32_t ApplyGState(const TDynaArray<TGStateRec>& gstates, std::vector<TGStateCombination>* combined,
                    int32_t inforce, int32_t index) {
  const int32_t own = index + 1;
  if (inforce == 0 || !combined || index < 0 || static_cast<uint32_t>(index) >= gstates.Count()) return own;
  const TGStateRec& g = gstates[static_cast<uint32_t>(index)];
  // Start from the earlier state and overlay only the keys this entry holds. With /BM /Multiply in
  // force, an entry with just /ca 0.5 gives bm 2 and alpha 0.5.
  TGStateCombination c = GStateInForce(gstates, combined, inforce);
  if (g.hasbm) c.bm = g.bm;
  if (g.hassalpha) c.salpha = g.salpha;
  if (g.hasalpha) c.alpha = g.alpha;
  if (g.smasksetted) c.smaskfrom = own;
  else if (g.smasknone) c.smaskfrom = 0;
  // A number that already stands for the same values is reused before the list grows.
  if (c == GStateInForce(gstates, combined, own)) return own;
  if (c == GStateInForce(gstates, combined, inforce)) return inforce;
  const auto found = std::find(combined->begin(), combined->end(), c);
  if (found != combined->end()) return -static_cast<int32_t>(found - combined->begin()) - 1;
  // Distinct combinations are few in real files; past the bound the state applied last counts alone.
  if (combined->size() >= limits::kMaxGStateCombinations) return own;
  combined->push_back(c);
  // The size after the push is the new index plus one, so the first combination is -1.
  return -static_cast<int32_t>(combined->size());
}

// Unlike ReadAnExtGState, this does not put the cursor back; the caller must do so.
void ReadASoftMask(TPdfFile& f, TSMask& sm, const TAddMaskGroup& addgroup) {
  {
    TDirsScope scope(f);
    f.ReadDictToDirs();
    const TDynaArray<TDirEntry>& list = *f.dirs;
    for (uint32_t i = 0; i < list.Count(); ++i) {
      const TDirEntry& e = list[i];
      const std::vector<std::string>& t = e.tokens;
      if (t.size() < 2) continue;
      const std::string& key = t[0];
      if (key == "/S") {
        if (t[1] == "/Alpha") sm.s = 0;
        if (t[1] == "/Luminosity") sm.s = 1;
      } else if (key == "/G") {
        // A group written in place cannot be a picture record: it has no stream.
        int32_t pos = 0, obj = 0, gen = 0;
        if (IsReference(t) && ReferencedPosition(f, e, pos, &obj, &gen)) {
          sm.gpos = pos;
          sm.gobj = obj;
          sm.ggen = gen;
          sm.gsetted = true;
        }
      } else if (key == "/BC") {
        int32_t pos = 0;
        if (IsReference(t)) {
          if (ReferencedPosition(f, e, pos)) {
            sm.bcpos = pos;
            sm.bcsetted = true;
          }
        } else if (t[1].starts_with("[")) {
          sm.bcpos = e.valuepos;
          sm.bcsetted = true;
        }
      }
    }
  }
  if (sm.gsetted && addgroup) sm.smask = addgroup(sm.gpos, sm.gobj, sm.ggen);
  if (sm.bcsetted) {
    // The position was noted in the loop, so it does not matter where addgroup left the cursor.
    f.SeekFile(sm.bcpos);
    if (f.ReadToken() == "[") {
      sm.bccount = 0;
      while (sm.bccount < 4 && !AtBufferEnd(f)) {
        const std::string t = f.ReadToken();
        if (t == "]") break;
        double v = 0;
        // A token that is not a number takes no slot: [0.2 x 0.4] gives two components.
        if (!TokenNumber(t, v) || std::fabs(v) >= 3.0e38) continue;
        sm.bc[sm.bccount++] = static_cast<float>(v);
      }
    }
  }
}

}  // namespace vellumor
