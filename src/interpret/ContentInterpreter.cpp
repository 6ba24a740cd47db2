// The content interpreter's run and its operator routines.
//
// Operands are read from the token window by their place before the operator. An operand that
// is no number stops the operator at that operand: what it set before stays, the rest of the
// state is unchanged, and interpretation goes on with the next token. Missing operands read as
// empty tokens and fail the same way, so no operator reads outside the window.
#include "interpret/ContentInterpreter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Helpers.h"

namespace vellumor {

namespace {

// A component given from 0 to 1 as a channel byte: rounded to the nearest integer, halves to the
// even neighbour, of which the low 8 bits are taken (no clamping).
uint8_t ComponentByte(double v) {
  double r = std::nearbyint(v * 255);
  if (!std::isfinite(r)) return 0;
  r = std::fmod(r, 256.0);
  if (r < 0) r += 256;
  return static_cast<uint8_t>(r);
}

uint32_t Grey(uint8_t v) { return v * 0x010101u; }
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (static_cast<uint32_t>(b) << 16); }

bool IsWhite(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

std::u16string Widen(std::string_view s) {
  std::u16string w;
  w.reserve(s.size());
  for (char c : s) w.push_back(static_cast<unsigned char>(c));
  return w;
}

}  // namespace

TContentInterpreter::TContentInterpreter(TPdfFile& file, TDynaArray<ttext>& ltexte, TOptions options)
    : file_(file), ltexte_(ltexte), options_(std::move(options)) {
  if (!options_.cmyktorgb) options_.cmyktorgb = CmykToRgbPlain;
  ctm_ = options_.setinitmatrix ? options_.initmat : IdentityMatrix();
  if (options_.setcolorfortype3) {
    col1_ = options_.setcol1;
    col2_ = options_.setcol2;
  }
  path_ = std::make_unique<TPathList>();
}

void TContentInterpreter::Run(const uint8_t* sbuf, int32_t len) {
  TBufferSwap swap(file_, sbuf, sbuf ? std::max(len, 0) : 0);
  while (file_.fpos < file_.flen && !(options_.breaking && *options_.breaking)) {
    for (int i = 0; i + 1 < kWindow; ++i) {
      window_[i] = std::move(window_[i + 1]);
      offsets_[i] = offsets_[i + 1];
    }
    offsets_[kWindow - 1] = file_.fpos;
    window_[kWindow - 1].assign(file_.ReadContentToken());
    DispatchOperator();
  }
}

std::string_view TContentInterpreter::Operand(int back) const {
  if (back < 1 || back >= kWindow) return {};
  return window_[kWindow - 1 - back];
}

int32_t TContentInterpreter::OperandOffset(int back) const {
  if (back < 1 || back >= kWindow) return -1;
  return offsets_[kWindow - 1 - back];
}

double TContentInterpreter::Number(int back, int32_t location) const {
  return StrToFloatChecked(Operand(back), location);
}

void TContentInterpreter::DispatchOperator() {
  const std::string_view t = OperatorToken();
  if (t.empty() || static_cast<unsigned char>(t[0]) < '"') return;
  if (t.size() == 1) {
    switch (t[0]) {
      case 'q': SaveStateOperator(); break;
      case 'Q': RestoreStateOperator(); break;
      case 'g':
      case 'G': GrayColorOperator(); break;
      case 'k':
      case 'K': CmykColorOperator(); break;
      case 'm':
      case 'l': MoveLineToOperator(); break;
      case 'c': CurveToOperator(); break;
      case 'v': CurveToVOperator(); break;
      case 'y': CurveToYOperator(); break;
      case 'h': ClosePathOperator(); break;
      case 'W': ClipOperator(); break;
      case 'd': DashOperator(); break;
      case 'S':
      case 's':
      case 'f':
      case 'F':
      case 'B':
      case 'b':
      case 'n': PaintPathOperator(); break;
      case 'w':
        try {
          linewidth_ = static_cast<float>(Number(1, 110));
        } catch (const std::runtime_error&) {
        }
        break;
      case 'J':
      case 'j': {
        int32_t v = 0;
        if (TPdfFile::ParseInteger(Operand(1), v)) (t[0] == 'J' ? linecap_ : linejoin_) = static_cast<uint8_t>(v);
        break;
      }
      default: break;
    }
    return;
  }
  if (t == "B*" || t == "b*" || t == "f*") {
    PaintPathOperator();
  } else if (t == "BI") {
    SkipInlineImage();
  } else if (t == "CS") {
    StrokeColorSpaceOperator();
  } else if (t == "cs") {
    FillColorSpaceOperator();
  } else if (t == "cm") {
    ConcatMatrixOperator();
  } else if (t == "rg" || t == "RG") {
    RgbColorOperator();
  } else if (t == "re") {
    RectangleOperator();
  } else if (t == "sc" || t == "SC" || t == "scn" || t == "SCN") {
    SetColorOperator();
  } else if (t == "W*") {
    pendingclip_ = 2;
    clipprefix_ = u"W*";
    RecordPathStart(offsets_[kWindow - 1]);
  } else if (t == "d0" || t == "d1") {
    Type3GlyphOperator(t == "d1");
  }
}

// --- matrix and colours ---

void TContentInterpreter::ConcatMatrixOperator() {
  // A broken operand is read again without its last characters ("1.5x" gives 1.5), and 0 when
  // nothing of it is a number.
  double m[6];
  for (int i = 0; i < 6; ++i) {
    const std::string_view text = Operand(6 - i);
    try {
      m[i] = StrToFloatChecked(text, 40);
    } catch (const std::runtime_error&) {
      m[i] = 0;
      std::string copy(text);
      while (!copy.empty() && m[i] == 0) {
        copy.pop_back();
        try {
          m[i] = StrToFloatChecked(copy, 41);
        } catch (const std::runtime_error&) {
          m[i] = 0;
        }
      }
    }
  }
  const double a = ctm_.a, b = ctm_.b, c = ctm_.c, d = ctm_.d, e = ctm_.e, f = ctm_.f;
  ctm_.a = static_cast<float>(m[0] * a + m[1] * c);
  ctm_.b = static_cast<float>(m[0] * b + m[1] * d);
  ctm_.c = static_cast<float>(m[2] * a + m[3] * c);
  ctm_.d = static_cast<float>(m[2] * b + m[3] * d);
  ctm_.e = static_cast<float>(m[4] * a + m[5] * c + e);
  ctm_.f = static_cast<float>(m[4] * b + m[5] * d + f);
}

void TContentInterpreter::SetColor(bool strokeside, uint32_t color) {
  if (colorslocked_) return;
  (strokeside ? col1_ : col2_) = color;
}

void TContentInterpreter::RgbColorOperator() {
  const bool strokeside = OperatorToken() == "RG";
  try {
    const uint8_t r = ComponentByte(Number(3, 33));
    const uint8_t g = ComponentByte(Number(2, 34));
    const uint8_t b = ComponentByte(Number(1, 35));
    SetColor(strokeside, Rgb(r, g, b));
    (strokeside ? strokecs_ : fillcs_) = -1;
    (strokeside ? strokepattern_ : fillpattern_) = false;
  } catch (const std::runtime_error&) {
  }
}

void TContentInterpreter::StrokeColorSpaceOperator() {
  const std::string_view name = Operand(1);
  strokepattern_ = name == "/Pattern";
  strokecs_ = options_.findcolorspace ? options_.findcolorspace(name) : -1;
  if (strokecs_ >= 0) SetColor(true, 0);
}

void TContentInterpreter::FillColorSpaceOperator() {
  const std::string_view name = Operand(1);
  fillpattern_ = name == "/Pattern";
  fillcs_ = options_.findcolorspace ? options_.findcolorspace(name) : -1;
  if (fillcs_ >= 0) SetColor(false, 0);
}

void TContentInterpreter::SetColorOperator() {
  const bool strokeside = OperatorToken()[0] == 'S';
  // Patterns and the spaces of colour-space resources are not read yet: their colour stays.
  if (strokeside ? (strokepattern_ || strokecs_ >= 0) : (fillpattern_ || fillcs_ >= 0)) return;
  // The count of numeric operands decides: grey, then three components, then four; the first
  // operand that is no number ends the operator with what was set so far.
  try {
    SetColor(strokeside, Grey(ComponentByte(Number(1, 78))));
    const int32_t loc = strokeside ? 94 : 85;
    const uint8_t r = ComponentByte(Number(3, loc));
    const uint8_t g = ComponentByte(Number(2, loc + 1));
    const uint8_t b = ComponentByte(Number(1, loc + 2));
    SetColor(strokeside, Rgb(r, g, b));
    SetColor(strokeside, CmykOperands(97));
  } catch (const std::runtime_error&) {
  }
}

void TContentInterpreter::GrayColorOperator() {
  const bool strokeside = OperatorToken() == "G";
  try {
    SetColor(strokeside, Grey(ComponentByte(Number(1, 8))));
    (strokeside ? strokecs_ : fillcs_) = -1;
    (strokeside ? strokepattern_ : fillpattern_) = false;
  } catch (const std::runtime_error&) {
  }
}

// The colour of four CMYK operands; their error numbers count up from firstcode.
uint32_t TContentInterpreter::CmykOperands(int32_t firstcode) {
  const uint8_t c = ComponentByte(Number(4, firstcode));
  const uint8_t m = ComponentByte(Number(3, firstcode + 1));
  const uint8_t y = ComponentByte(Number(2, firstcode + 2));
  const uint8_t k = ComponentByte(Number(1, firstcode + 3));
  uint8_t r = 0, g = 0, b = 0;
  options_.cmyktorgb(c, m, y, k, r, g, b);
  return Rgb(r, g, b);
}

void TContentInterpreter::CmykColorOperator() {
  const bool strokeside = OperatorToken() == "K";
  try {
    SetColor(strokeside, CmykOperands(9));
    (strokeside ? strokecs_ : fillcs_) = -1;
    (strokeside ? strokepattern_ : fillpattern_) = false;
  } catch (const std::runtime_error&) {
  }
}

void TContentInterpreter::Type3GlyphOperator(bool uncoloured) {
  // ISO 32000-1, 9.6.5: a glyph described with "d1" has no colour of its own; it is painted in
  // the colours of the text that shows it, whatever its colour operators say.
  if (!uncoloured || !options_.setcolorfortype3) return;
  col1_ = options_.setcol1;
  col2_ = options_.setcol2;
  colorslocked_ = true;
}

// --- paths ---

TPathPoint* TContentInterpreter::AddSegment() {
  // The segment list grows by a few records at a time, which suits the short paths of most
  // content; a long one doubles its step each time the step fills, so that a path of many
  // thousand segments is not moved once per few segments.
  const uint32_t n = path_->Count();
  if (n >= 64 && n % path_->BufferSize() == 0) path_->SetBufferSize(n);
  return path_->Add();
}

void TContentInterpreter::SetStyle(TPathPoint& p) const {
  p.lw = linewidth_;
  p.slw = static_cast<float>(linewidth_ * (std::fabs(static_cast<double>(ctm_.a) + ctm_.c) +
                                           std::fabs(static_cast<double>(ctm_.b) + ctm_.d)) / 2);
  p.cap = linecap_;
  p.join = linejoin_;
  p.dashphase = static_cast<uint8_t>(dashphase_ & 0xFF);
  p.dash = dash_;
}

void TContentInterpreter::AddPathPoint(TPathPoint& p) const {
  p.rawx1 = p.x1;
  p.rawy1 = p.y1;
  p.rawx2 = p.x2;
  p.rawy2 = p.y2;
  auto map = [this](float& x, float& y) {
    const double u = x, v = y;
    x = static_cast<float>(ctm_.a * u + ctm_.c * v + ctm_.e);
    y = static_cast<float>(ctm_.b * u + ctm_.d * v + ctm_.f);
  };
  map(p.x1, p.y1);
  map(p.cx1, p.cy1);
  map(p.x2, p.y2);
  map(p.cx2, p.cy2);
}

void TContentInterpreter::RecordPathStart(int32_t offset) {
  if (pathstartrecorded_) return;
  pathstart_ = offset;
  pathstartrecorded_ = true;
}

void TContentInterpreter::MoveLineToOperator() {
  const bool line = OperatorToken() == "l";
  TPathPoint* p = AddSegment();
  if (!p) return;
  const uint32_t index = path_->Count() - 1;
  try {
    p->x2 = static_cast<float>(Number(2, 27));
    p->y2 = static_cast<float>(Number(1, 28));
  } catch (const std::runtime_error&) {
    return;
  }
  SetStyle(*p);
  p->drawn = line;
  p->x1 = p->cx1 = curx_;
  p->y1 = p->cy1 = cury_;
  p->cx2 = p->x2;
  p->cy2 = p->y2;
  curx_ = p->x2;
  cury_ = p->y2;
  AddPathPoint(*p);
  if (!line) substart_ = index;
  RecordPathStart(OperandOffset(2));
}

void TContentInterpreter::CurveToOperator() { CurveSegment(true, true, 13); }
void TContentInterpreter::CurveToVOperator() { CurveSegment(false, true, 19); }
void TContentInterpreter::CurveToYOperator() { CurveSegment(true, false, 23); }

// c, v and y: the operands are the first control point (v: the current point), the second
// (y: the end point) and the end point; the error numbers count up from firstcode in the order
// first control point, end point, second control point.
void TContentInterpreter::CurveSegment(bool hasfirst, bool hassecond, int firstcode) {
  TPathPoint* p = AddSegment();
  if (!p) return;
  SetStyle(*p);
  p->drawn = p->iscurve = true;
  p->x1 = p->cx1 = curx_;
  p->y1 = p->cy1 = cury_;
  const int operands = 2 + (hasfirst ? 2 : 0) + (hassecond ? 2 : 0);
  int code = firstcode;
  try {
    if (hasfirst) {
      p->cx1 = static_cast<float>(Number(operands, code++));
      p->cy1 = static_cast<float>(Number(operands - 1, code++));
    }
    p->x2 = static_cast<float>(Number(2, code++));
    p->y2 = static_cast<float>(Number(1, code++));
    if (hassecond) {
      p->cx2 = static_cast<float>(Number(4, code++));
      p->cy2 = static_cast<float>(Number(3, code++));
    }
  } catch (const std::runtime_error&) {
    return;
  }
  if (!hassecond) {
    p->cx2 = p->x2;
    p->cy2 = p->y2;
  }
  curx_ = p->x2;
  cury_ = p->y2;
  AddPathPoint(*p);
  RecordPathStart(OperandOffset(operands));
}

void TContentInterpreter::AddClosingSegment() {
  if (path_->Count() > 0) {
    prevx_ = curx_;
    prevy_ = cury_;
    if (substart_ < path_->Count()) {
      const TPathPoint& s = (*path_)[substart_];
      if (s.drawn) {
        startx_ = s.x1, starty_ = s.y1, startrawx_ = s.rawx1, startrawy_ = s.rawy1;
      } else {
        startx_ = s.x2, starty_ = s.y2, startrawx_ = s.rawx2, startrawy_ = s.rawy2;
      }
    }
  }
  TPathPoint* p = AddSegment();
  if (!p) return;
  SetStyle(*p);
  p->drawn = p->closep = true;
  p->x1 = p->cx1 = prevx_;
  p->y1 = p->cy1 = prevy_;
  p->x2 = p->cx2 = startrawx_;
  p->y2 = p->cy2 = startrawy_;
  AddPathPoint(*p);
  // The end is the subpath's start as it was placed, not mapped again with a later CTM.
  p->x2 = p->cx2 = startx_;
  p->y2 = p->cy2 = starty_;
  curx_ = startrawx_;
  cury_ = startrawy_;
}

void TContentInterpreter::ClosePathOperator() {
  AddClosingSegment();
  RecordPathStart(offsets_[kWindow - 1]);
}

void TContentInterpreter::ClipOperator() {
  pendingclip_ = 1;
  clipprefix_ = u"W";
  RecordPathStart(offsets_[kWindow - 1]);
}

void TContentInterpreter::RectangleOperator() {
  double x, y, w, h;
  try {
    x = Number(4, 36);
    y = Number(3, 37);
    w = Number(2, 38);
    h = Number(1, 39);
  } catch (const std::runtime_error&) {
    return;
  }
  const float corners[5][2] = {{static_cast<float>(x), static_cast<float>(y)},
                               {static_cast<float>(x + w), static_cast<float>(y)},
                               {static_cast<float>(x + w), static_cast<float>(y + h)},
                               {static_cast<float>(x), static_cast<float>(y + h)},
                               {static_cast<float>(x), static_cast<float>(y)}};
  for (int i = 0; i < 5; ++i) {
    TPathPoint* p = AddSegment();
    if (!p) return;
    SetStyle(*p);
    const float* from = corners[i == 0 ? 0 : i - 1];
    p->x1 = p->cx1 = from[0];
    p->y1 = p->cy1 = from[1];
    p->x2 = p->cx2 = corners[i][0];
    p->y2 = p->cy2 = corners[i][1];
    p->drawn = i > 0;
    p->closep = i == 4;
    AddPathPoint(*p);
    if (i == 0) substart_ = path_->Count() - 1;
  }
  curx_ = corners[0][0];
  cury_ = corners[0][1];
  RecordPathStart(OperandOffset(4));
}

void TContentInterpreter::DashOperator() {
  int32_t phase = 0;
  if (TPdfFile::ParseInteger(Operand(1), phase)) dashphase_ = phase;
  // The array token with its brackets: digits build numbers (a point starts the fraction), any
  // other character ends a number that has begun. Signs are not read.
  dash_.clear();
  double value = 0, scale = 0;
  bool begun = false;
  for (char ch : Operand(2)) {
    if (ch >= '0' && ch <= '9') {
      begun = true;
      if (scale == 0) {
        value = value * 10 + (ch - '0');
      } else {
        value += (ch - '0') * scale;
        scale /= 10;
      }
    } else if (ch == '.') {
      if (scale == 0) scale = 0.1;
    } else {
      if (begun && dash_.size() < limits::kMaxDashValues) dash_.push_back(static_cast<float>(value));
      value = 0;
      scale = 0;
      begun = false;
    }
  }
}

ttext* TContentInterpreter::AddObject() {
  ttext* o = ltexte_.Add();
  if (!o) return nullptr;
  o->objtyp = 2;
  o->page = options_.thepage;
  return o;
}

void TContentInterpreter::PaintPathOperator() {
  const std::string_view op = OperatorToken();
  pathstartrecorded_ = false;
  const bool closes = op == "s" || op == "f" || op == "f*" || op == "b" || op == "b*";
  if (closes && path_->Count() > 0) AddClosingSegment();
  substart_ = 0;
  if (ttext* o = AddObject()) {
    o->textcommand = clipprefix_.empty() ? Widen(op) : clipprefix_ + u" " + Widen(op);
    o->stroke = op == "s" || op == "S" || op == "B" || op == "b" || op == "B*" || op == "b*";
    o->fill = op == "f*" || op == "B*" || op == "b*" ? 2 : op == "f" || op == "F" || op == "B" || op == "b" ? 1 : 0;
    o->setclip = pendingclip_;
    o->candeleteasvector = op != "n";
    o->col1 = col1_;
    o->col2 = col2_;
    o->streampos = offsets_[kWindow - 1];
    o->streamend = offsets_[kWindow - 1] + static_cast<int32_t>(op.size());
    o->streamend2 = pathstart_ >= 0 ? pathstart_ : offsets_[kWindow - 1];
    o->xp = ctm_.e;
    o->yp = ctm_.f;
    o->xw = ctm_.a + ctm_.c;
    o->yh = ctm_.b + ctm_.d;
    o->matrix0 = ctm_;
    o->fsize = o->hoch = 12;
    o->path = std::move(path_);
  }
  pendingclip_ = 0;
  clipprefix_.clear();
  pathstart_ = -1;
  path_ = std::make_unique<TPathList>();
}

// --- save and restore ---

void TContentInterpreter::SaveStateOperator() {
  const size_t segments = path_->Count();
  if (states_.size() >= limits::kMaxSavedStates || savedsegments_ + segments > limits::kMaxSavedPathSegments) {
    ++unsavedq_;
    return;
  }
  states_.push_back(TSavedState{ctm_, col1_, col2_, strokecs_, fillcs_, strokepattern_, fillpattern_});
  if (ttext* o = AddObject()) {
    o->saveclippath = true;
    o->path = std::make_unique<TPathList>();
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
    const TSavedState& s = states_.back();
    ctm_ = s.ctm;
    if (!colorslocked_) {
      col1_ = s.col1;
      col2_ = s.col2;
    }
    strokecs_ = s.strokecs;
    fillcs_ = s.fillcs;
    strokepattern_ = s.strokepattern;
    fillpattern_ = s.fillpattern;
    states_.pop_back();
  }
  if (ttext* o = AddObject()) {
    o->restoreclippath = true;
    o->path = std::make_unique<TPathList>();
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
}

// --- inline images ---

void TContentInterpreter::SkipInlineImage() {
  // The image data is no content: it is passed over up to the "EI" that stands alone.
  int32_t p = file_.fpos;
  const int32_t end = file_.flen;
  const uint8_t* b = file_.fi;
  for (; p + 1 < end; ++p) {
    if (b[p] == 'E' && b[p + 1] == 'I' && (p == 0 || IsWhite(b[p - 1])) && (p + 2 >= end || IsWhite(b[p + 2]))) {
      file_.fpos = p + 2;
      return;
    }
  }
  file_.fpos = end;
}

}  // namespace vellumor
