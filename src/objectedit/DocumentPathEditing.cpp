// Editing a path point by point, taking paths apart and deleting one: each changes the path's
// segments or the writer's options, writes the path back over its bytes and interprets the page.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/Document.h"
#include "objectedit/ObjectTransform.h"
#include "objectedit/PageObjectsHold.h"
#include "objectedit/PathChangeNotice.h"
#include "objectedit/PathWriteBack.h"

namespace vellumor {

namespace {

TPathChangeListener pathchangelistener = nullptr;

}  // namespace

void SetPathChangeListener(TPathChangeListener listener) { pathchangelistener = listener; }

int32_t SegmentOfPoint(const TPathList& path, int32_t point, int32_t& which) {
  int32_t n = 0;
  for (uint32_t k = 0; k < path.Count(); ++k) {
    const TPathPoint& p = path[k];
    if (p.closep) continue;
    const int32_t count = p.iscurve ? 3 : 1;
    if (point >= n && point < n + count) {
      which = point - n;
      return static_cast<int32_t>(k);
    }
    n += count;
  }
  return -1;
}

namespace {

// A picked move point stands for the segment after it.
int32_t PickedSegment(const TPathList& path, int32_t point, int32_t& which) {
  int32_t k = SegmentOfPoint(path, point, which);
  if (k >= 0 && !path[static_cast<uint32_t>(k)].drawn) k = SegmentOfPoint(path, point + 1, which);
  return k;
}

// A box in page units (x1, y1, x2, y2) and what widens it.
struct TPointBox {
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
  void Add(double x, double y) { x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y); }
  void Add(const TPathPoint& p) {
    Add(p.x1, p.y1), Add(p.x2, p.y2);
    if (p.iscurve) Add(p.cx1, p.cy1), Add(p.cx2, p.cy2);
  }
  bool operator==(const TPointBox&) const = default;
};

// What the path's selection frame stands on: the box of its points, and of its drawn
// segments' ends.
struct TFrameBoxes {
  TPointBox points, ends;
  bool operator==(const TFrameBoxes&) const = default;
};
TFrameBoxes FrameBoxes(const TPathList& path) {
  TFrameBoxes b;
  for (uint32_t k = 0; k < path.Count(); ++k) {
    b.points.Add(path[k]);
    if (path[k].drawn) b.ends.Add(path[k].x1, path[k].y1), b.ends.Add(path[k].x2, path[k].y2);
  }
  return b;
}

bool SameMark(const TTextMarkInt& a, const TTextMarkInt& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.x3 == b.x3 && a.y3 == b.y3 &&
         a.x4 == b.x4 && a.y4 == b.y4;
}

// Segments first..last of the path (those in range).
void AddSegments(TPointBox& b, const TPathList& path, int32_t first, int32_t last) {
  for (int32_t k = std::max(first, 0); k <= last && static_cast<uint32_t>(k) < path.Count(); ++k)
    b.Add(path[static_cast<uint32_t>(k)]);
}

// The painting operator "Close path" or "Open path" writes for the path's stroke and fill.
std::string PaintingOperator(const ttext& o, bool close) {
  if (o.fill == 0) return close ? "s" : "S";
  if (o.stroke) return close ? (o.fill == 2 ? "b*" : "b") : (o.fill == 2 ? "B*" : "B");
  // An open even-odd fill stays even-odd ("F" would fill its holes).
  return close ? (o.fill == 2 ? "f*" : "f") : (o.fill == 2 ? "f*" : "F");
}

bool PlainPath(const TDocument& d, uint32_t index) {
  if (index >= d.texte.Count()) return false;
  const ttext& o = d.texte[index];
  return o.objtyp == kObjPath && o.path && !o.saveclippath && !o.restoreclippath && !o.issh && o.page >= 1 &&
         static_cast<uint32_t>(o.page) <= d.pages.Count() && d.pages[static_cast<uint32_t>(o.page - 1)].contentdecoded;
}

}  // namespace

bool TDocument::PathPointCommand(uint32_t index, int32_t point, TPointCommand command, float x, float y) {
  if (!PlainPath(*this, index)) return false;
  ttext& o = *texte.GetObject(index);
  TPathList& path = *o.path;
  TVektorWriteBack options;
  int32_t which = 0;
  // Commands that move the points of one segment (and the start of the next) change the page
  // only around them, while the path keeps its frame: the view may repaint just there.
  int32_t first = -1, last = -1;
  const uint32_t pi = static_cast<uint32_t>(o.page - 1);
  const bool cached = !pages[pi].repaintneeded;
  const uint32_t segments = path.Count();
  const TFrameBoxes frame = FrameBoxes(path);
  const TTextMarkInt mark = o.selectedhhrect;
  switch (command) {
    case TPointCommand::spline:
    case TPointCommand::line:
      first = last = PickedSegment(path, point, which);
      break;
    case TPointCommand::position:
      first = SegmentOfPoint(path, point, which);
      last = first + 1;
      break;
    default: break;
  }
  TPointBox changed;
  AddSegments(changed, path, first, last);
  switch (command) {
    case TPointCommand::spline: {
      const int32_t k = PickedSegment(path, point, which);
      if (k >= 0) {
        TPathPoint& p = path[static_cast<uint32_t>(k)];
        if (p.drawn && !p.iscurve) {
          p.iscurve = true;
          p.cx1 = p.x1 + (p.x2 - p.x1) / 3, p.cy1 = p.y1 + (p.y2 - p.y1) / 3;
          p.cx2 = p.x1 + 2 * (p.x2 - p.x1) / 3, p.cy2 = p.y1 + 2 * (p.y2 - p.y1) / 3;
        }
      }
      break;
    }
    case TPointCommand::line: {
      const int32_t k = PickedSegment(path, point, which);
      if (k >= 0) {
        TPathPoint& p = path[static_cast<uint32_t>(k)];
        if (p.iscurve) {
          p.iscurve = false;
          p.cx1 = p.cx2 = p.x2, p.cy1 = p.cy2 = p.y2;
        }
      }
      break;
    }
    case TPointCommand::closepath:
    case TPointCommand::openpath: {
      // Only the painting operator changes; a clip's W before it stays.
      const int32_t apag = o.page - 1;
      if (o.streampos < 0 || o.streamend <= o.streampos) return false;
      const std::string op = PaintingOperator(o, command == TPointCommand::closepath) + "\r\n";
      maintainselection = true;
      return ReCreateVektorPageSrc(*this, apag, o.streampos, o.streamend - 1, op, true);
    }
    case TPointCommand::breakpath: options.breakpath = true; break;
    case TPointCommand::deletepoint: options.deletepoint = true; break;
    case TPointCommand::insertpoint: options.insertpoint = true; break;
    case TPointCommand::ungroup: options.ungroup = true; break;
    case TPointCommand::splitintolines: options.splitintolines = true; break;
    case TPointCommand::position: {
      const int32_t k = SegmentOfPoint(path, point, which);
      if (k >= 0 && std::isfinite(x) && std::isfinite(y)) {
        TPathPoint& p = path[static_cast<uint32_t>(k)];
        float& px = !p.iscurve || which == 2 ? p.x2 : which == 0 ? p.cx1 : p.cx2;
        float& py = !p.iscurve || which == 2 ? p.y2 : which == 0 ? p.cy1 : p.cy2;
        px = x, py = y;
        if (!p.iscurve) p.cx1 = p.cx2 = x, p.cy1 = p.cy2 = y;
        // The next segment starts where this one ends.
        if ((!p.iscurve || which == 2) && static_cast<uint32_t>(k) + 1 < path.Count()) {
          TPathPoint& q = path[static_cast<uint32_t>(k) + 1];
          q.x1 = x, q.y1 = y;
        }
      }
      break;
    }
  }
  o.linenr = point;
  const int32_t page = o.page;
  if (!RewritePathObject(*this, index, options)) return false;
  if (first < 0 || !cached || !pathchangelistener || index >= texte.Count()) return true;
  const ttext& now = texte[index];
  if (now.objtyp != kObjPath || !now.path || now.path->Count() != segments || now.page != page ||
      !(FrameBoxes(*now.path) == frame) || !SameMark(now.selectedhhrect, mark))
    return true;
  AddSegments(changed, *now.path, first, last);
  if (pathchangelistener) pathchangelistener(*this, TPathChange{page, index, changed.x1, changed.y1, changed.x2, changed.y2});
  return true;
}

int32_t TDocument::UngroupPathsOnPage(int32_t nr, bool all, bool splitintolines,
                                      const std::function<bool(int32_t, int32_t)>& next) {
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return 0;
  const auto pi = static_cast<uint32_t>(nr - 1);
  if (!pages[pi].contentdecoded) {
    DocumentError(MessageText(53));
    return 0;
  }
  if (!PageObjectsHeld(*this, pi) && !InterpretPageForCommand(*this, pi)) return 0;
  // Escape puts the page back: its content is kept before the first change.
  const TPageContent kept = pages[pi].content;
  const int32_t keptlen = pages[pi].contentlen;
  const bool keptchanged = pages[pi].changed;
  TVektorWriteBack options;
  options.ungroup = !splitintolines;
  options.splitintolines = splitintolines;
  int32_t done = 0;
  const auto total = static_cast<int32_t>(texte.Count());
  for (uint32_t k = texte.Count(); k-- > 0;) {
    if (next && !next(total - static_cast<int32_t>(k), total)) {
      pages[pi].content = kept;
      pages[pi].contentlen = keptlen;
      pages[pi].changed = keptchanged;
      InterpretPageAgain(static_cast<int32_t>(pi));
      return -1;
    }
    const ttext& o = texte[k];
    if (o.page != nr || !PlainPath(*this, k) || !(all || o.selected)) continue;
    const std::string text = VektorWriteBackText(o, options);
    if (text.empty()) continue;
    if (ReCreateVektorPageSrc(*this, static_cast<int32_t>(pi), o.streamend2, o.streamend - 1, text, false)) ++done;
  }
  maintainselection = true;
  InterpretPageAgain(static_cast<int32_t>(pi));
  RepaintView();
  SetStateToModified();
  return done;
}

bool TDocument::DeleteOneVektorObject(uint32_t index) {
  if (!PlainPath(*this, index)) return false;
  const ttext& o = texte[index];
  bool draws = false;
  for (uint32_t k = 0; k < o.path->Count() && !draws; ++k) draws = (*o.path)[k].drawn || (*o.path)[k].closep;
  if (!draws || o.streamend2 < 0 || o.streamend <= o.streamend2) return false;
  const int32_t apag = o.page - 1;
  if (o.setclip != 0) {
    // A clipping path keeps clipping what follows: only its painting goes.
    if (!o.candeleteasvector || o.streampos < o.streamend2 || o.streamend <= o.streampos) return false;
    const std::vector<uint8_t>& b = pages[static_cast<uint32_t>(apag)].content.Bytes();
    const bool holdsclip = static_cast<size_t>(o.streampos) < b.size() && b[static_cast<size_t>(o.streampos)] == 'W';
    return ReCreateVektorPageSrc(*this, apag, o.streampos, o.streamend - 1,
                                 !holdsclip ? "n" : o.setclip == 2 ? "W* n" : "W n", true);
  }
  return ReCreateVektorPageSrc(*this, apag, o.streamend2, o.streamend - 1, " ", true);
}

}  // namespace vellumor
