// Writing a path object back into content: the points carried back into the path's user space,
// optionally cut, thinned or thickened on the way.
#include <cmath>
#include <string>

#include "core/Helpers.h"
#include "document/Document.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/PathWriteBack.h"

namespace vellumor {

namespace {

constexpr const char* kPathEol = "\r\n";

std::string PathNumber(double v) { return FloatToPlainText(static_cast<float>(v)); }

struct TPathPointText {
  float x = 0, y = 0;
};

// Works in double, so that rounding to float happens once, at the end.
TPathPointText Through(const TMatrixx& m, float x, float y) {
  const double px = double(m.a) * x + double(m.c) * y + m.e;
  const double py = double(m.b) * x + double(m.d) * y + m.f;
  return {static_cast<float>(px), static_cast<float>(py)};
}

std::string PointText(TPathPointText p) { return PathNumber(p.x) + " " + PathNumber(p.y); }

}  // namespace

// Walks the segments and writes their operators anew. An empty result means that nothing can be
// written, and UngroupPathsOnPage then skips the path.
std::string VektorWriteBackText(const ttext& o, const TVektorWriteBack& options) {
  std::string out;
  if (!o.path) return out;
  TMatrixx inv = o.matrix0;
  // Points through the matrix itself would land elsewhere: such a path is not written back.
  if (!invertmatrix(inv)) return out;
  TVektorWriteBack opt = options;
  // A clip takes its shape from the whole path, and a painting operator in between would end that
  // path early. Deleting and inserting points still work.
  if (o.setclip != 0) opt.ungroup = opt.breakpath = opt.splitintolines = false;
  const std::string P = WideToByteString(o.textcommand);
  // "s" would close each piece cut off before the end, so pieces are stroked with "S"; the last
  // operator stays P.
  const std::string C = P == "s" ? "S" : P;
  const std::string Cs = opt.splitintolines ? "S" : C;
  auto line = [&out](const std::string& s) {
    out += s;
    out += kPathEol;
  };
  const int32_t sel = o.linenr;
  // Counts points as SegmentOfPoint does: one for a move or line, three for a curve, none for a
  // close. Each branch must keep this up, or the options act on the wrong point.
  int32_t k = 0;
  bool first = true;
  const TPathList& path = *o.path;
  for (uint32_t s = 0; s < path.Count(); ++s, first = false) {
    const TPathPoint& seg = path[s];
    const TPathPointText start = Through(inv, seg.x1, seg.y1);
    const TPathPointText c1 = Through(inv, seg.cx1, seg.cy1);
    const TPathPointText end = Through(inv, seg.x2, seg.y2);
    const TPathPointText c2 = Through(inv, seg.cx2, seg.cy2);
    auto midpoint = [&] {
      return TPathPointText{static_cast<float>(start.x + (double(end.x) - start.x) / 2),
                            static_cast<float>(start.y + (double(end.y) - start.y) / 2)};
    };
    if (seg.closep) {
      // After splitting, "h" would only run back to the latest "m", so the closing side is written
      // as a line.
      line(opt.splitintolines ? PointText(end) + " l" : "h");
      continue;
    }
    if (seg.drawn && !seg.iscurve) {
      if (opt.insertpoint && k == sel) {
        line(PointText(midpoint()) + " l");
        line(PointText(end) + " l");
      } else {
        // Without its "l" the next segment simply starts from the point before.
        if (!(opt.deletepoint && k == sel)) line(PointText(end) + " l");
        if ((opt.breakpath && k == sel) || opt.splitintolines) {
          line(Cs);
          line(PointText(end) + " m");
        }
      }
      ++k;
      continue;
    }
    if (seg.drawn) {
      const bool onit = sel >= k && sel <= k + 2;
      if (opt.insertpoint && onit) {
        // A point put into a curve replaces it by two straight lines through the middle of its
        // chord.
        line(PointText(midpoint()) + " l");
        line(PointText(end) + " l");
        k += 3;
        continue;
      }
      if (!(opt.deletepoint && onit)) line(PointText(c1) + " " + PointText(c2) + " " + PointText(end) + " c");
      if ((opt.breakpath && k == sel) || opt.splitintolines) {
        line(Cs);
        line(PointText(end) + " m");
      }
      // A break at the curve's second or third point cuts after the curve too.
      for (int twice = 0; twice < 2; ++twice) {
        // Together with the step after the loop this moves k on by three.
        ++k;
        if (opt.breakpath && k == sel) {
          line(C);
          line(PointText(end) + " m");
        }
      }
      ++k;
      continue;
    }
    // A move.
    line(std::to_string(seg.cap) + " J");
    line(std::to_string(seg.join) + " j");
    std::string dash = "[";
    for (float d : seg.dash) dash += PathNumber(d) + " ";
    // Dashes 3 and 2 with phase 0 give "[3 2 ]0 d"; no dashes give "[]0 d", a solid line.
    line(dash + "]" + std::to_string(seg.dashphase) + " d");
    // Nothing has been drawn before the first move, so there is no piece to paint.
    if (((opt.breakpath && k == sel) || opt.splitintolines) && !first) line(Cs);
    if (opt.ungroup && !first) line(C);
    // A deleted move still needs an "m", as painting may just have ended the path; it goes to the
    // segment's start instead.
    line(PointText(opt.deletepoint && !first && k == sel ? start : end) + " m");
    ++k;
  }
  line(opt.splitintolines ? "S" : P);
  return out;
}

std::string TDocument::DeInterPretVektor(bool ungroup, bool breakpath, bool splitintolines, bool deletepoint,
                                         bool insertpoint) {
  if (!atext) return {};
  // The options are filled by position, so their order must match the fields of TVektorWriteBack.
  return VektorWriteBackText(*atext, TVektorWriteBack{ungroup, breakpath, splitintolines, deletepoint, insertpoint});
}

}  // namespace vellumor
