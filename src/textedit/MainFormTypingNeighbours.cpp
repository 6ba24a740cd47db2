// Lines and blocks of a page rebuilt from the runs' rectangles on screen: the nearest run in each
// direction (RunGeometry.h, asked with the view's scale and the flow frame), the flow frame of the
// block around a run, and how far a line reaches.
#include <QDoubleSpinBox>
#include <algorithm>
#include <cmath>

#include "app/MainForm.h"
#include "textedit/RunGeometry.h"
#include "textedit/RunNeighbours.h"

namespace vellumor {

namespace {

// The caret page's runs within the flow frame, at the view's scale.
TRunNeighbourhood CaretPageRuns(TMainForm& f) {
  return TRunNeighbourhood{f.texte, f.cursorpage, TFlowFrame{f.maxflowx, f.maxflowy, f.maxflowx2, f.maxflowy2},
                           ViewScale(f.ViewDpi(), f.zoomed ? f.zoomed->value() : 100.0)};
}

// cursorpage counts from 1, so it is valid up to and including Count(), and the page record is
// found at cursorpage - 1. With 0 or a page past the end, the searches built on this test answer
// -1.
bool HasCaretPage(const TMainForm& f) {
  return f.cursorpage >= 1 && static_cast<uint32_t>(f.cursorpage) <= f.pages.Count();
}

}  // namespace

int32_t TMainForm::GetObjectOntheright(int32_t obj) {
  return HasCaretPage(*this) ? RunOnTheRight(CaretPageRuns(*this), obj) : -1;
}

// Sorts the caret page's runs by left edge once, so that Of can start its search next to a run
// instead of going through the whole list. The index keeps left edges and list positions, while Of
// reads the rectangles from the form again: once runs move, or are added or removed, it has to be
// built anew. The frame's right edge is likewise the one at construction.
TRightNeighbours::TRightNeighbours(TMainForm& form) : form_(form) {
  if (!HasCaretPage(form)) return;
  valid_ = true;
  const TRunNeighbourhood runs = CaretPageRuns(form);
  frameright_ = FlowFramePixel(runs.frame.maxflowx * runs.scale);
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.page == form.cursorpage && RunHasCodes(o)) byleft_.emplace_back(o.screenrre.left, i);
  }
  std::sort(byleft_.begin(), byleft_.end());
}

int32_t TRightNeighbours::Of(int32_t obj) const {
  if (!valid_ || obj < 0 || static_cast<uint32_t>(obj) >= form_.texte.Count()) return -1;
  const ttext& ref = form_.texte[static_cast<uint32_t>(obj)];
  // A run with text looks strictly past its own left edge; an empty one also accepts a run that
  // starts at the same place. With R.left 100 and entries (100, 4) and (120, 2), the search starts
  // at 120 for a run with text and at (100, 4) for an empty one.
  const bool refempty = !ref.textobj || ref.textobj->ntext.empty();
  const TScreenRect R = ref.screenrre;
  // The nearest left edge past the run's own wins, the first run in the list among equals:
  // the order of the index.
  auto it = refempty ? std::lower_bound(byleft_.begin(), byleft_.end(), std::pair<int32_t, uint32_t>{R.left, 0})
                     : std::upper_bound(byleft_.begin(), byleft_.end(), std::pair<int32_t, uint32_t>{R.left, UINT32_MAX});
  for (; it != byleft_.end(); ++it) {
    if (static_cast<int32_t>(it->second) == obj) continue;
    const TScreenRect& s = form_.texte[it->second].screenrre;
    // A run counts as on the same line when the reference reaches its middle third. For a
    // candidate from 100 to 130, t is 10, so R must end at 110 or lower on screen and start at 120
    // or higher. As the index is sorted, the first that passes is the nearest.
    const int32_t t = (s.bottom - s.top) / 3;
    if (R.bottom >= s.top + t && R.top <= s.bottom - t && s.right < frameright_) return static_cast<int32_t>(it->second);
  }
  return -1;
}

int32_t TMainForm::GetObjectOntheleft(int32_t obj) {
  return HasCaretPage(*this) ? RunOnTheLeft(CaretPageRuns(*this), obj) : -1;
}

int32_t TMainForm::GetObjectOnthetop(int32_t theobj, bool mustnotbeinnextline) {
  return HasCaretPage(*this) ? RunOnTheTop(CaretPageRuns(*this), theobj, mustnotbeinnextline) : -1;
}

int32_t TMainForm::GetObjectOntheBottom(int32_t theobj) {
  return HasCaretPage(*this) ? RunOnTheBottom(CaretPageRuns(*this), theobj) : -1;
}

// Sets the flow frame in page units: maxflowx2 and maxflowy2 are left and top, maxflowx and
// maxflowy right and bottom. The page's frame is set first; unless maximum is asked for, it is
// then narrowed to the block around startobj and widened into the free space the text can run
// into.
void TMainForm::FindMaxx(bool maximum, int32_t startobj, bool useotherwidth, float ow, float oh, int32_t, int32_t) {
  const double dpi = ViewDpi(), zoom = zoomed ? zoomed->value() : 100.0;
  // Page units per screen pixel: 0.75 at 96 dpi and 100 %, 0.375 at 200 %.
  const double px = 72 / dpi * 100 / zoom;
  maxflowy2 = 0;
  maxflowx2 = 0;
  const TPageRec* cur = apage;
  if (cursorpage >= 1 && static_cast<uint32_t>(cursorpage) <= pages.Count()) cur = &pages[static_cast<uint32_t>(cursorpage - 1)];
  if (useotherwidth) {
    maxflowx = static_cast<float>(ow - 3 * px);
    maxflowy = static_cast<float>(oh - 3 * px);
  } else if (cur) {
    maxflowx = static_cast<float>(cur->pagebox.x2 - cur->pagebox.x1 - 3 * px);
    maxflowy = static_cast<float>(cur->pagebox.y2 - cur->pagebox.y1 - 3 * px);
  }
  // Records what was asked for, not what was found: with a bad caret page or startobj the return
  // below leaves the page's frame in place although wasmaximum is false.
  wasmaximum = maximum;
  if (maximum) return;
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count() || startobj < 0 ||
      static_cast<uint32_t>(startobj) >= texte.Count())
    return;
  const TPageRec& page = pages[static_cast<uint32_t>(cursorpage - 1)];
  const int32_t W = page.pixwidth, H = page.pixheight;
  const ttext& S = texte[static_cast<uint32_t>(startobj)];
  const float theta = TextAngle(startobj);
  // The block starts inside out, so the first rectangle sets each side that lies on the page.
  struct TBlock {
    int32_t L = 99999999, T = 99999999, R = -99999999, B = -99999999;
  } b;
  // Widens the block side by side, ignoring a side that lies off the page, and keeps the frame one
  // pixel outside it: a right edge of 200 at 0.75 gives 201 * 0.75 = 150.75. The result tells the
  // loop below whether another pass is worthwhile.
  auto grow = [&](const TScreenRect& s) {
    bool changed = false;
    if (s.right > b.R && s.right <= W) b.R = s.right, maxflowx = static_cast<float>((s.right + 1) * px), changed = true;
    if (s.bottom > b.B && s.bottom <= H) b.B = s.bottom, maxflowy = static_cast<float>((s.bottom + 1) * px), changed = true;
    if (s.left < b.L && s.left >= 0) b.L = s.left, maxflowx2 = static_cast<float>((s.left - 1) * px), changed = true;
    if (s.top < b.T && s.top >= 1) b.T = s.top, maxflowy2 = static_cast<float>((s.top - 1) * px), changed = true;
    return changed;
  };
  grow(S.screenrre);
  const int32_t sw = S.screenrre.right - S.screenrre.left, sh = S.screenrre.bottom - S.screenrre.top;
  // How far apart two runs may be and still belong together: it grows with the zoom but is capped
  // by the start run's smaller side, so a run 60 by 4 pixels reaches 8 at most.
  const int32_t f = std::min(FlowFramePixel(zoom * 10 / 100), 2 * std::min(sw, sh));
  std::vector<uint32_t> candidates;
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].page == cursorpage && RunHasShownText(texte[i])) candidates.push_back(i);
  const size_t n = candidates.size();
  bool grew = true;
  // A run passed over early can touch the block once a later one has widened it, so passes repeat
  // until nothing changes. A run already taken in cannot widen the block again, hence n passes are
  // enough.
  for (size_t pass = 0; grew && pass < n; ++pass) {
    grew = false;
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (s.left <= b.R + f && s.right >= b.L - f && s.top <= b.B + f && s.bottom >= b.T - f) grew |= grow(s);
    }
  }
  auto p = [&](int32_t v) { return static_cast<float>((v + 1) * px); };
  // From here on the block stands still and the space around it is measured against these edges.
  const int32_t L = b.L, T = b.T, R = b.R, Bt = b.B;
  auto vert = [&](const TScreenRect& s) { return s.bottom >= T && s.top <= Bt; };
  auto horz = [&](const TScreenRect& s) { return s.right >= L && s.left <= R; };
  int32_t a = 0, bb = 0;
  // Unturned text may grow to the right and down: each side runs to 3 pixels before the page edge,
  // or 5 before a run in the way. Angles other than the right ones tested here keep the block's
  // own frame.
  if (theta == 0) {
    a = W - 3, bb = H - 3;
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (vert(s) && s.left >= R && a > s.left) a = s.left - 5;
      if (horz(s) && s.top >= Bt && bb > s.top) bb = s.top - 5;
    }
    // Runs beyond the lower right corner share neither rows nor columns with the block, so the
    // first loop missed them. They limit the height and leave the width alone.
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (s.top >= Bt && s.left >= R && bb > s.top) bb = s.top - 5;
    }
    // The free space may only widen the frame; a block ending closer to the page edge than 3
    // pixels keeps its own edge.
    maxflowx = std::max(maxflowx, p(a));
    maxflowy = std::max(maxflowy, p(bb));
  } else if (theta == -90) {
    // At -90 the frame opens down and to the left, and a run beyond the lower left corner limits
    // the left side.
    a = 0, bb = H - 3;
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (horz(s) && s.top >= Bt && bb > s.top) bb = s.top - 5;
      if (vert(s) && s.right <= L && s.right > a) a = s.right + 5;
    }
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (s.top >= Bt && s.right <= L && s.right > a) a = s.right + 5;
    }
    maxflowx2 = std::min(maxflowx2, p(a));
    maxflowy = std::max(maxflowy, p(bb));
  } else if (theta == 90) {
    // At 90 it opens up and to the right, with the right side giving way to a run beyond the upper
    // right corner.
    a = W - 3, bb = 0;
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (horz(s) && s.bottom <= T && s.bottom > bb) bb = s.bottom + 5;
      if (vert(s) && s.left >= R && a > s.left) a = s.left - 5;
    }
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (s.bottom <= T && s.left >= R && a > s.left) a = s.left - 5;
    }
    maxflowx = std::max(maxflowx, p(a));
    maxflowy2 = std::min(maxflowy2, p(bb));
  } else if (theta == 180 || theta == -180) {
    a = 3, bb = 3;
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (vert(s) && s.right <= L && s.right > a) a = s.right + 5;
      if (horz(s) && s.bottom <= T && s.bottom > bb) bb = s.bottom - 5;
    }
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (s.bottom <= T && s.right <= L && s.bottom > bb) bb = s.bottom - 5;
    }
    maxflowx2 = std::min(maxflowx2, p(a));
    maxflowy2 = std::min(maxflowy2, p(bb));
  }
  texte.GetObject(static_cast<uint32_t>(startobj));
}

namespace {

// The runs of the caret page on the line (across: false) or column (true) of orre, within the
// frame's bounds along it.
template <class Pick>
float OuterEdge(TMainForm& f, const TScreenRect& orre, bool column, Pick pick) {
  const double k = ViewScale(f.ViewDpi(), f.zoomed ? f.zoomed->value() : 100.0);
  // The frame is kept in page units, the rectangles in pixels, so the bounds are converted before
  // comparing. A run that sticks out of them is left out altogether, not clipped.
  const int32_t lo = FlowFramePixel((column ? f.maxflowy2 : f.maxflowx2) * k), hi = FlowFramePixel((column ? f.maxflowy : f.maxflowx) * k);
  float result = 0;
  for (uint32_t i = 0; i < f.texte.Count(); ++i) {
    const ttext& o = f.texte[i];
    if (o.page != f.cursorpage || !RunHasShownText(o)) continue;
    const TScreenRect& s = o.screenrre;
    if (!column) {
      const int32_t t = (s.bottom - s.top) / 3;
      if (!(s.top + t <= orre.bottom && s.bottom - t >= orre.top)) continue;
      if (s.left < lo || s.right > hi) continue;
    } else {
      const int32_t u = (s.right - s.left) / 3;
      if (!(s.left + u <= orre.right && s.right - u >= orre.left)) continue;
      if (s.top < lo || s.bottom > hi) continue;
    }
    // Starting from 0, the result is never negative: with no run further out, the distance is 0.
    result = std::max(result, pick(s));
  }
  return result;
}

}  // namespace

// With orre starting at 100 and runs of its line starting at 40 and 70, the answer is 60, the
// distance to the outermost.
float TMainForm::MoveObjToTheOuterLeft(int32_t, TScreenRect& orre) {
  return OuterEdge(*this, orre, false, [&](const TScreenRect& s) { return static_cast<float>(orre.left - s.left); });
}

float TMainForm::MoveObjToTheOuterRight(int32_t, TScreenRect& orre) {
  return OuterEdge(*this, orre, false, [&](const TScreenRect& s) { return static_cast<float>(s.right - orre.left); });
}

float TMainForm::MoveObjToTheOuterTop(int32_t, TScreenRect& orre) {
  return OuterEdge(*this, orre, true, [&](const TScreenRect& s) { return static_cast<float>(orre.top - s.top); });
}

float TMainForm::MoveObjToTheOuterBottom(int32_t, TScreenRect& orre) {
  return OuterEdge(*this, orre, true, [&](const TScreenRect& s) { return static_cast<float>(s.bottom - orre.bottom); });
}

}  // namespace vellumor
