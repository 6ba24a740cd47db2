// The graphics-state operators of the content interpreter: the matrix, graphics-state
// resources, colours and colour spaces with their pattern forms, save and restore, and marked
// content with the hiding of optional content.
//
// Colours are TColor values (red + green x 256 + blue x 65536). A component given from 0 to 1
// becomes a channel byte by rounding c x 255 to the nearest integer, halves to the even
// neighbour, after clamping c to 0..1: writers round, and 1.003 must stay white.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Helpers.h"
#include "core/Translation.h"
#include "interpret/ColorSpaces.h"
#include "interpret/ContentInterpreter.h"

namespace vellumor {

namespace {

uint8_t ComponentByte(double v) {
  if (!(v > 0)) return 0;  // also NaN
  return static_cast<uint8_t>(std::nearbyint(std::min(v, 1.0) * 255));
}

uint32_t Grey(uint8_t v) { return v * 0x010101u; }
uint32_t RgbBytes(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (static_cast<uint32_t>(b) << 16); }
uint32_t CmykBytes(uint8_t c, uint8_t m, uint8_t y, uint8_t k) { return RgbBytes(c, m, y) | static_cast<uint32_t>(k) << 24; }

std::u16string Widen(std::string_view s) {
  std::u16string w;
  w.reserve(s.size());
  for (char c : s) w.push_back(static_cast<unsigned char>(c));
  return w;
}

}  // namespace

// --- matrix ---

void TContentInterpreter::ConcatMatrixOperator() {
  // A broken operand is read again without its last characters ("1.5x" gives 1.5), and 0 when
  // nothing of it is a number; the first failure is not reported.
  double m[6];
  for (int i = 0; i < 6; ++i) {
    const std::string_view text = Operand(6 - i);
    try {
      m[i] = StrToFloatChecked(text, 40);
    } catch (const std::runtime_error&) {
      m[i] = ShortenedNumber(text, 41, true);
    }
  }
  const double a = ctm_.a, b = ctm_.b, c = ctm_.c, d = ctm_.d, e = ctm_.e, f = ctm_.f;
  ctm_.a = static_cast<float>(m[0] * a + m[1] * c);
  ctm_.b = static_cast<float>(m[0] * b + m[1] * d);
  ctm_.c = static_cast<float>(m[2] * a + m[3] * c);
  ctm_.d = static_cast<float>(m[2] * b + m[3] * d);
  ctm_.e = static_cast<float>(m[4] * a + m[5] * c + e);
  ctm_.f = static_cast<float>(m[4] * b + m[5] * d + f);
  ctmangle_ = RotationAngle(ctm_.a, ctm_.b);
}

// --- graphics states ---

void TContentInterpreter::ExtGStateOperator() {
  const std::string_view name = Operand(1);
  int32_t softmask = -1;
  const int32_t index = options_.resources ? options_.resources->FindExtGState(name, &softmask) : -1;
  if (index < 0) {
    if (Messages()) Message(TranslatedText(170) + u" " + Widen(name));
    return;
  }
  // The state is cumulative: keys this dictionary lacks keep what earlier ones set.
  gstatenr_ = options_.resources->ApplyExtGState(gstatenr_, index);
  gstatename_ = Widen(name);
  if (softmask >= 0) currentpicture_ = softmask;
  // A soft mask lies in the space in force when it was set.
  if (gstatenr_ == index + 1 || options_.resources->SetsSoftMask(index)) gscm_ = ctm_;
  // Line parameters of the state act as the w, J, j and d operators do.
  if (const TGStateRec* g = options_.resources->GState(index)) {
    if (g->haslw) linewidth_ = g->lw;
    if (g->haslc) linecap_ = g->lc;
    if (g->haslj) linejoin_ = g->lj;
    if (g->hasdash) {
      dash_ = g->dash;
      dashphase_ = g->dashphase;
    }
  }
  ExtGStateFont(index);
}

// --- colours ---

void TContentInterpreter::SetColor(bool strokeside, uint32_t color) {
  if (colorslocked_) return;
  (strokeside ? col1_ : col2_) = color;
}

void TContentInterpreter::SetDeviceSpace(bool strokeside) {
  (strokeside ? strokecs_ : fillcs_) = -1;
  (strokeside ? pat1_ : pat0_) = 0;
  (strokeside ? strokepattern_ : fillpattern_) = false;
}

uint32_t TContentInterpreter::CmykColor(double c, double m, double y, double k) const {
  uint8_t r = 0, g = 0, b = 0;
  options_.cmyktorgb(ComponentByte(c), ComponentByte(m), ComponentByte(y), ComponentByte(k), r, g, b);
  return RgbBytes(r, g, b);
}

uint32_t TContentInterpreter::LabColor(double L, double a, double b, uint32_t otherwise) const {
  if (!options_.labtorgb) return otherwise;
  return options_.labtorgb(std::nearbyint(L), std::nearbyint(a), std::nearbyint(b));
}

void TContentInterpreter::RgbColorOperator() {
  const bool strokeside = OperatorToken() == "RG";
  try {
    const uint8_t r = ComponentByte(Number(3, 33));
    const uint8_t g = ComponentByte(Number(2, 34));
    const uint8_t b = ComponentByte(Number(1, 35));
    SetColor(strokeside, RgbBytes(r, g, b));
    SetDeviceSpace(strokeside);
  } catch (const std::runtime_error& e) {
    OperandError(e, 3, 1);
  }
}

void TContentInterpreter::GrayColorOperator() {
  const bool strokeside = OperatorToken() == "G";
  try {
    SetColor(strokeside, Grey(ComponentByte(Number(1, 8))));
    SetDeviceSpace(strokeside);
  } catch (const std::runtime_error& e) {
    OperandError(e, 1, 1);
  }
}

void TContentInterpreter::CmykColorOperator() {
  const bool strokeside = OperatorToken() == "K";
  try {
    const double c = Number(4, 9), m = Number(3, 10), y = Number(2, 11), k = Number(1, 12);
    SetColor(strokeside, CmykColor(c, m, y, k));
    SetDeviceSpace(strokeside);
  } catch (const std::runtime_error& e) {
    OperandError(e, 4, 1);
  }
}

void TContentInterpreter::StrokeColorSpaceOperator() {
  const std::string_view name = Operand(1);
  pat1_ = 0;
  strokepattern_ = name == "/Pattern";
  if (strokepattern_) pat1comp_ = 0;
  strokecs_ = options_.resources ? options_.resources->FindColorSpace(name) : -1;
  if (const TTColor* cs = options_.resources ? options_.resources->ColorSpace(strokecs_) : nullptr) {
    SetColor(true, cs->kind == 1 ? cs->sepcol : 0);
    if (cs->kind == 4) {
      strokepattern_ = true;
      pat1comp_ = cs->ikind;
    }
  }
}

void TContentInterpreter::FillColorSpaceOperator() {
  const std::string_view name = Operand(1);
  pat0_ = 0;
  fillpattern_ = name == "/Pattern";
  if (fillpattern_) pat0comp_ = 0;
  fillcs_ = options_.resources ? options_.resources->FindColorSpace(name) : -1;
  if (const TTColor* cs = options_.resources ? options_.resources->ColorSpace(fillcs_) : nullptr) {
    SetColor(false, cs->kind == 1 ? cs->sepcol : 0);
    if (cs->kind == 4) {
      fillpattern_ = true;
      pat0comp_ = cs->ikind;
    }
  }
}

void TContentInterpreter::SetColorOperator() {
  const bool strokeside = OperatorToken()[0] == 'S';
  const int32_t index = strokeside ? strokecs_ : fillcs_;
  const TTColor* cs = options_.resources ? options_.resources->ColorSpace(index) : nullptr;
  // One error scope: the first operand that is no number ends the operator with what the steps
  // before it set, and one error line lists the last four operands, the last one first. So the
  // count of numeric operands decides (grey, then three components, then four), except for tint
  // and Lab spaces. A single grey operand is common: it ends without an exception.
  auto read = [this](int back, int32_t location, double& v) { return Read(back, location, v, 1, 4); };
  if (cs && (cs->kind == 1 || cs->kind == 2)) {
    // A DeviceN space takes one operand per colorant, up to the most a function evaluates;
    // beyond that no tint is evaluated and the colour stays.
    const int32_t n = cs->n;
    if (n < 1 || n > kOperandReach) return;
    static constexpr int32_t kFillLocation[5] = {0, 58, 59, 61, 64};
    static constexpr int32_t kStrokeLocation[5] = {0, 68, 69, 71, 74};
    // Past four inputs the operands share the fourth input's location.
    const int32_t* locations = strokeside ? kStrokeLocation : kFillLocation;
    const int32_t location = locations[n < 4 ? n : 4];
    double in[kOperandReach];
    for (int32_t i = 0; i < n; ++i)
      if (!read(n - i, location + std::min(i, 3), in[i])) return;
    double out[limits::kMaxFunctionInputs] = {};
    const int32_t m = options_.tint ? options_.tint(index, in, n, out) : 0;
    if (m == 1 || m == 2) {
      SetColor(strokeside, Grey(ComponentByte(out[0])));
    } else if (m == 3 && cs->islabinsep) {
      SetColor(strokeside, LabColor(out[0], out[1], out[2], strokeside ? col1_ : col2_));
    } else if (m == 3) {
      SetColor(strokeside, RgbBytes(ComponentByte(out[0]), ComponentByte(out[1]), ComponentByte(out[2])));
    } else if (m == 4) {
      SetColor(strokeside, CmykColor(out[0], out[1], out[2], out[3]));
    }
    return;
  }
  double grey;
  if (!read(1, 78, grey)) return;
  // An Indexed space gives the colour of its table's entry (ColorSpaces.cpp).
  if (uint32_t entry = 0; cs && cs->kind == 3 && IndexedColor(*cs, grey, options_.cmyktorgb, entry)) {
    SetColor(strokeside, entry);
    return;
  }
  SetColor(strokeside, Grey(ComponentByte(grey)));
  const bool lab = cs && cs->kind == 5;
  const int32_t location = strokeside ? (!cs ? 94 : lab ? 88 : 91) : (!cs ? 85 : lab ? 79 : 82);
  double c1, c2, c3;
  if (!read(3, location, c1) || !read(2, location + 1, c2) || !read(1, location + 2, c3)) return;
  if (lab)
    SetColor(strokeside, LabColor(c1, c2, c3, strokeside ? col1_ : col2_));
  else
    SetColor(strokeside, RgbBytes(ComponentByte(c1), ComponentByte(c2), ComponentByte(c3)));
  double c, m, y, k;
  if (!read(4, 97, c) || !read(3, 98, m) || !read(2, 99, y) || !read(1, 100, k)) return;
  SetColor(strokeside, CmykColor(c, m, y, k));
}

void TContentInterpreter::StrokePatternOperator() {
  const std::string_view name = Operand(1);
  const int32_t index = options_.resources ? options_.resources->FindPattern(name) : -1;
  if (index >= 0)
    pat1_ = index + 1;
  else if (Messages())
    Message(TranslatedText(168) + u" " + Widen(name));
  PatternColour(pat1comp_, pat1col_);
}

void TContentInterpreter::FillPatternOperator() {
  const std::string_view name = Operand(1);
  const int32_t index = options_.resources ? options_.resources->FindPattern(name) : -1;
  if (index >= 0)
    pat0_ = index + 1;
  else if (Messages())
    Message(TranslatedText(168) + u" " + Widen(name));
  PatternColour(pat0comp_, pat0col_);
}

// The colour of an uncoloured pattern precedes its name; operands that are no numbers leave it
// as it was, silently. A CMYK colour keeps its four component bytes (C lowest), not an RGB value:
// the regeneration writes them again, the painting converts them.
void TContentInterpreter::PatternColour(int32_t components, uint32_t& colour) const {
  double v[4];
  if (components != 1 && components != 3 && components != 4) return;
  for (int32_t i = 0; i < components; ++i)
    if (!TryStrToFloat(Operand(components + 1 - i), v[i])) return;
  if (components == 1)
    colour = Grey(ComponentByte(v[0]));
  else if (components == 3)
    colour = RgbBytes(ComponentByte(v[0]), ComponentByte(v[1]), ComponentByte(v[2]));
  else
    colour = CmykBytes(ComponentByte(v[0]), ComponentByte(v[1]), ComponentByte(v[2]), ComponentByte(v[3]));
}

void TContentInterpreter::Type3GlyphOperator(bool uncoloured) {
  // ISO 32000-1, 9.6.5: a glyph described with "d1" has no colour of its own; it is painted in
  // the colours of the text that shows it, whatever its colour operators say.
  if (!uncoloured || !options_.setcolorfortype3) return;
  col1_ = options_.setcol1;
  col2_ = options_.setcol2;
  colorslocked_ = true;
}

// --- save and restore ---

void TContentInterpreter::SaveStateOperator() {
  const size_t segments = path_->Count();
  if (states_.size() >= limits::kMaxSavedStates || savedsegments_ + segments > limits::kMaxSavedPathSegments) {
    limits::Tripped(states_.size() >= limits::kMaxSavedStates ? "MaxSavedStates" : "MaxSavedPathSegments");
    ++unsavedq_;
    return;
  }
  TSavedState& s = states_.emplace_back();
  s.fillpattern = fillpattern_;
  s.strokepattern = strokepattern_;
  s.pat0comp = pat0comp_;
  s.pat1comp = pat1comp_;
  s.gscm = gscm_;
  s.ctm = ctm_;
  s.col1 = col1_;
  s.col2 = col2_;
  s.gstatenr = gstatenr_;
  s.tc = tc_;
  s.tw = tw_;
  s.tz = tz_;
  s.tr = tr_;
  s.ts = ts_;
  s.tl = tl_;
  s.tfs = tfs_;
  s.gstatename = gstatename_;
  s.fontname = fontname_;
  s.fillcs = fillcs_;
  s.strokecs = strokecs_;
  s.pat0col = pat0col_;
  s.pat1col = pat1col_;
  s.pat0 = pat0_;
  s.pat1 = pat1_;
  if (ttext* o = AddObject(kObjPath)) {
    o->saveclippath = true;
    o->gscm = gscm_;
    o->gstatenr = gstatenr_;
    o->gstatename = gstatename_;
    o->path = NewPathList();
  }
  savedpaths_.push_back(TSavedPath{std::make_unique<TPathList>(*path_), linewidth_, linecap_, linejoin_, dashphase_,
                                   dash_});
  savedsegments_ += segments;
}

void TContentInterpreter::RestoreStateOperator() {
  if (unsavedq_ > 0) {
    --unsavedq_;
    return;
  }
  if (!states_.empty()) {
    TSavedState& s = states_.back();
    fillpattern_ = s.fillpattern;
    strokepattern_ = s.strokepattern;
    pat0comp_ = s.pat0comp;
    pat1comp_ = s.pat1comp;
    gscm_ = s.gscm;
    ctm_ = s.ctm;
    if (!colorslocked_) {
      col1_ = s.col1;
      col2_ = s.col2;
    }
    gstatenr_ = s.gstatenr;
    tc_ = s.tc;
    tw_ = s.tw;
    tz_ = s.tz;
    tr_ = s.tr;
    ts_ = s.ts;
    tl_ = s.tl;
    tfs_ = s.tfs;
    gstatename_ = std::move(s.gstatename);
    fontname_ = std::move(s.fontname);
    fillcs_ = s.fillcs;
    strokecs_ = s.strokecs;
    pat0col_ = s.pat0col;
    pat1col_ = s.pat1col;
    pat0_ = s.pat0;
    pat1_ = s.pat1;
    states_.pop_back();
    SelectCurrentFont();
  } else if (Messages()) {
    std::u16string line = TranslatedText(166) + u" (";
    for (int i = 0; i < kWindow; ++i) {
      if (i) line += u';';
      line += Widen(window_[Slot(newest_ - static_cast<uint32_t>(kWindow - 1 - i))]);
    }
    Message(line + u")");
  }
  if (ttext* o = AddObject(kObjPath)) {
    o->restoreclippath = true;
    o->gscm = gscm_;
    o->gstatenr = gstatenr_;
    o->gstatename = gstatename_;
    o->path = NewPathList();
  }
  if (!savedpaths_.empty()) {
    TSavedPath& s = savedpaths_.back();
    linewidth_ = s.linewidth;
    linecap_ = s.linecap;
    linejoin_ = s.linejoin;
    dashphase_ = s.dashphase;
    dash_ = std::move(s.dash);
    path_ = std::move(s.path);
    savedsegments_ -= path_->Count();
    savedpaths_.pop_back();
  }
  ctmangle_ = RotationAngle(ctm_.a, ctm_.b);
}

// --- marked content ---

void TContentInterpreter::BeginMarkedContentOperator() {
  if (markedcontent_.size() >= limits::kMaxMarkedContentDepth) {
    limits::Tripped("MaxMarkedContentDepth");
    ++unsavedmarks_;
    return;
  }
  markedcontent_.push_back(visible_);
}

void TContentInterpreter::BeginMarkedContentPropsOperator() {
  if (markedcontent_.size() >= limits::kMaxMarkedContentDepth) {
    limits::Tripped("MaxMarkedContentDepth");
    ++unsavedmarks_;
    return;
  }
  markedcontent_.push_back(visible_);
  if (Operand(2) != "/OC" || !options_.resources) return;
  const int32_t property = options_.resources->FindProperty(Operand(1));
  if (property < 0) return;
  // Content nested in hidden content stays hidden, whatever its own property says.
  const bool shown = options_.propertyvisible ? options_.propertyvisible(property) : true;
  visible_ = visible_ && shown;
}

void TContentInterpreter::EndMarkedContentOperator() {
  if (unsavedmarks_ > 0) {
    --unsavedmarks_;
    return;
  }
  if (markedcontent_.empty()) return;
  visible_ = markedcontent_.back() != 0;
  markedcontent_.pop_back();
}

}  // namespace vellumor
