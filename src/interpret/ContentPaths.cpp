// Path construction and painting: the current path grows segment by segment, each placed in
// page units with the CTM and line style of its moment, and every painting operator (and "sh")
// turns it into one path object.
#include <cmath>
#include <stdexcept>

#include "core/Helpers.h"
#include "interpret/ContentInterpreter.h"

namespace vellumor {

namespace {

std::u16string WidenPath(std::string_view s) {
  std::u16string w;
  w.reserve(s.size());
  for (char c : s) w.push_back(static_cast<unsigned char>(c));
  return w;
}

}  // namespace

std::unique_ptr<TPathList> TContentInterpreter::NewPathList() {
  if (sparepaths_.empty()) return std::make_unique<TPathList>();
  std::unique_ptr<TPathList> list = std::move(sparepaths_.back());
  sparepaths_.pop_back();
  return list;
}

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
  } catch (const std::runtime_error& e) {
    OperandError(e, 2, 1);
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
  } catch (const std::runtime_error& e) {
    OperandError(e, operands, 1);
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
  RecordPathStart(OperatorOffset());
}

void TContentInterpreter::ClipOperator() {
  pendingclip_ = 1;
  clipprefix_ = u"W";
  RecordPathStart(OperatorOffset());
}

void TContentInterpreter::RectangleOperator() {
  double x, y, w, h;
  try {
    x = Number(4, 36);
    y = Number(3, 37);
    w = Number(2, 38);
    h = Number(1, 39);
  } catch (const std::runtime_error& e) {
    OperandError(e, 4, 1);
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
  if (TPdfFile::ParseInteger(Operand(1), phase))
    dashphase_ = phase;
  else if (Messages())
    OperandError(std::runtime_error("Integer error Str to Convert: " + std::string(Operand(1))), 1, 1);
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

void TContentInterpreter::PaintPathOperator() {
  const std::string_view op = OperatorToken();
  const bool sh = op == "sh";
  pathstartrecorded_ = false;
  const bool closes = op == "s" || op == "f" || op == "f*" || op == "b" || op == "b*" || sh;
  if (closes && path_->Count() > 0) AddClosingSegment();
  substart_ = 0;
  if (visible_) {
    if (ttext* o = AddObject(kObjPath)) {
      o->textcommand = clipprefix_.empty() ? WidenPath(op) : clipprefix_ + u" " + WidenPath(op);
      o->stroke = op == "s" || op == "S" || op == "B" || op == "b" || op == "B*" || op == "b*";
      o->fill = op == "f*" || op == "B*" || op == "b*"                          ? 2
                : op == "f" || op == "F" || op == "B" || op == "b" || sh ? 1
                                                                          : 0;
      o->setclip = pendingclip_;
      o->issh = sh;
      o->candeleteasvector = op != "n";
      o->col1 = col1_;
      o->col2 = sh ? 0x808080u : col2_;  // a shading shows as middle grey
      o->streampos = OperatorOffset();
      o->streamend = OperatorOffset() + static_cast<int32_t>(op.size());
      o->streamend2 = pathstart_ >= 0 ? pathstart_ : OperatorOffset();
      o->xp = ctm_.e;
      o->yp = ctm_.f;
      o->xw = ctm_.a + ctm_.c;
      o->yh = ctm_.b + ctm_.d;
      o->matrix0 = ctm_;
      o->fsize = o->hoch = 12;
      SetReferences(*o);
      o->path = std::move(path_);
    }
  }
  pendingclip_ = 0;
  clipprefix_.clear();
  pathstart_ = -1;
  path_ = NewPathList();
}

}  // namespace vellumor
