// Lines and blocks of a page rebuilt from the runs' rectangles on screen: the nearest run in each
// direction, the flow frame of the block around a run, and how far a line reaches.
#include <QDoubleSpinBox>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "app/MainForm.h"
#include "textedit/RunNeighbours.h"

namespace vellumor {

namespace {

int32_t NeighbourPx(double v) { return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2e9, 2e9)); }

bool HasCodes(const ttext& o) { return o.objtyp == kObjText && o.textobj && !o.textobj->ntext.empty(); }
bool HasShown(const ttext& o) { return o.objtyp == kObjText && o.textobj && !o.textobj->text.empty(); }

}  // namespace

namespace {
struct TFrame {
  int32_t Xr, Xl, Yb, Yt;
};
TFrame FramePixels(const TMainForm& f, double k) {
  return TFrame{NeighbourPx(f.maxflowx * k), NeighbourPx(f.maxflowx2 * k), NeighbourPx(f.maxflowy * k), NeighbourPx(f.maxflowy2 * k)};
}

// The run of the caret's page nearest to run `obj` in one direction: `distance` gives a
// candidate's distance from the reference's screen rectangle (its own rectangle, the flow frame
// and a third of its height at hand), or nothing when it does not lie that way. Runs without
// codes (or, with `shown`, without shown text) and the reference itself are never candidates.
using TNeighbourDistance =
    std::function<std::optional<int32_t>(const TScreenRect& s, const TScreenRect& R, const TFrame& fr, int32_t t)>;
int32_t NearestRun(TMainForm& f, int32_t obj, bool shown, const TNeighbourDistance& distance) {
  if (f.cursorpage < 1 || static_cast<uint32_t>(f.cursorpage) > f.pages.Count() || obj < 0 ||
      static_cast<uint32_t>(obj) >= f.texte.Count())
    return -1;
  const double k = f.ViewDpi() / 72.0 * (f.zoomed ? f.zoomed->value() : 100.0) / 100;
  const TFrame fr = FramePixels(f, k);
  const TScreenRect R = f.texte[static_cast<uint32_t>(obj)].screenrre;
  int32_t best = 99999999, found = -1;
  for (uint32_t i = 0; i < f.texte.Count(); ++i) {
    const ttext& o = f.texte[i];
    if (o.page != f.cursorpage || !(shown ? HasShown(o) : HasCodes(o)) || static_cast<int32_t>(i) == obj) continue;
    const TScreenRect& sr = o.screenrre;
    const std::optional<int32_t> d = distance(sr, R, fr, (sr.bottom - sr.top) / 3);
    if (d && *d < best) best = *d, found = static_cast<int32_t>(i);
  }
  return found;
}
}  // namespace

int32_t TMainForm::GetObjectOntheright(int32_t obj) {
  const bool refempty = obj < 0 || static_cast<uint32_t>(obj) >= texte.Count() || !texte[static_cast<uint32_t>(obj)].textobj ||
                        texte[static_cast<uint32_t>(obj)].textobj->ntext.empty();
  return NearestRun(*this, obj, false, [refempty](const TScreenRect& s, const TScreenRect& R, const TFrame& fr,
                                                  int32_t t) -> std::optional<int32_t> {
    if (!(R.bottom >= s.top + t && R.top <= s.bottom - t)) return std::nullopt;
    if (!(s.left > R.left || (refempty && s.left == R.left)) || !(s.right < fr.Xr)) return std::nullopt;
    return s.left - R.left;
  });
}

TRightNeighbours::TRightNeighbours(TMainForm& form) : form_(form) {
  if (form.cursorpage < 1 || static_cast<uint32_t>(form.cursorpage) > form.pages.Count()) return;
  valid_ = true;
  const double k = form.ViewDpi() / 72.0 * (form.zoomed ? form.zoomed->value() : 100.0) / 100;
  frameright_ = FramePixels(form, k).Xr;
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.page == form.cursorpage && HasCodes(o)) byleft_.emplace_back(o.screenrre.left, i);
  }
  std::sort(byleft_.begin(), byleft_.end());
}

int32_t TRightNeighbours::Of(int32_t obj) const {
  if (!valid_ || obj < 0 || static_cast<uint32_t>(obj) >= form_.texte.Count()) return -1;
  const ttext& ref = form_.texte[static_cast<uint32_t>(obj)];
  const bool refempty = !ref.textobj || ref.textobj->ntext.empty();
  const TScreenRect R = ref.screenrre;
  // The nearest left edge past the run's own wins, the first run in the list among equals:
  // the order of the index.
  auto it = refempty ? std::lower_bound(byleft_.begin(), byleft_.end(), std::pair<int32_t, uint32_t>{R.left, 0})
                     : std::upper_bound(byleft_.begin(), byleft_.end(), std::pair<int32_t, uint32_t>{R.left, UINT32_MAX});
  for (; it != byleft_.end(); ++it) {
    if (static_cast<int32_t>(it->second) == obj) continue;
    const TScreenRect& s = form_.texte[it->second].screenrre;
    const int32_t t = (s.bottom - s.top) / 3;
    if (R.bottom >= s.top + t && R.top <= s.bottom - t && s.right < frameright_) return static_cast<int32_t>(it->second);
  }
  return -1;
}

int32_t TMainForm::GetObjectOntheleft(int32_t obj) {
  return NearestRun(*this, obj, false, [](const TScreenRect& s, const TScreenRect& R, const TFrame& fr,
                                         int32_t t) -> std::optional<int32_t> {
    if (!(R.bottom >= s.top + t && R.top <= s.bottom - t)) return std::nullopt;
    if (!(s.left < R.left && s.left > fr.Xl)) return std::nullopt;
    return R.right - s.right;
  });
}

int32_t TMainForm::GetObjectOnthetop(int32_t theobj, bool mustnotbeinnextline) {
  return NearestRun(*this, theobj, true, [mustnotbeinnextline](const TScreenRect& s, const TScreenRect& R,
                                                               const TFrame& fr, int32_t t) -> std::optional<int32_t> {
    if (!mustnotbeinnextline && s.bottom < R.top - (R.bottom - R.top)) return std::nullopt;
    if (!(s.right >= R.left && s.left <= R.right && R.top >= s.bottom - t)) return std::nullopt;
    if (!(s.top >= fr.Yt && s.left >= fr.Xl && s.right <= fr.Xr)) return std::nullopt;
    const int32_t d = R.bottom - s.bottom;
    return d > 0 ? std::optional<int32_t>(d) : std::nullopt;
  });
}

int32_t TMainForm::GetObjectOntheBottom(int32_t theobj) {
  return NearestRun(*this, theobj, true, [](const TScreenRect& s, const TScreenRect& R, const TFrame& fr,
                                            int32_t t) -> std::optional<int32_t> {
    if (!(s.right >= R.left && s.left <= R.right && R.bottom <= s.top + t)) return std::nullopt;
    if (!(s.bottom <= fr.Yb && s.left >= fr.Xl && s.right <= fr.Xr)) return std::nullopt;
    return s.top - R.top;
  });
}

void TMainForm::FindMaxx(bool maximum, int32_t startobj, bool useotherwidth, float ow, float oh, int32_t, int32_t) {
  const double dpi = ViewDpi(), zoom = zoomed ? zoomed->value() : 100.0;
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
  wasmaximum = maximum;
  if (maximum) return;
  if (cursorpage < 1 || static_cast<uint32_t>(cursorpage) > pages.Count() || startobj < 0 ||
      static_cast<uint32_t>(startobj) >= texte.Count())
    return;
  const TPageRec& page = pages[static_cast<uint32_t>(cursorpage - 1)];
  const int32_t W = page.pixwidth, H = page.pixheight;
  const ttext& S = texte[static_cast<uint32_t>(startobj)];
  const float theta = TextAngle(startobj);
  struct TBlock {
    int32_t L = 99999999, T = 99999999, R = -99999999, B = -99999999;
  } b;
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
  const int32_t f = std::min(NeighbourPx(zoom * 10 / 100), 2 * std::min(sw, sh));
  std::vector<uint32_t> candidates;
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].page == cursorpage && HasShown(texte[i])) candidates.push_back(i);
  const size_t n = candidates.size();
  bool grew = true;
  for (size_t pass = 0; grew && pass < n; ++pass) {
    grew = false;
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (s.left <= b.R + f && s.right >= b.L - f && s.top <= b.B + f && s.bottom >= b.T - f) grew |= grow(s);
    }
  }
  auto p = [&](int32_t v) { return static_cast<float>((v + 1) * px); };
  const int32_t L = b.L, T = b.T, R = b.R, Bt = b.B;
  auto vert = [&](const TScreenRect& s) { return s.bottom >= T && s.top <= Bt; };
  auto horz = [&](const TScreenRect& s) { return s.right >= L && s.left <= R; };
  int32_t a = 0, bb = 0;
  if (theta == 0) {
    a = W - 3, bb = H - 3;
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (vert(s) && s.left >= R && a > s.left) a = s.left - 5;
      if (horz(s) && s.top >= Bt && bb > s.top) bb = s.top - 5;
    }
    for (uint32_t i : candidates) {
      const TScreenRect& s = texte[i].screenrre;
      if (s.top >= Bt && s.left >= R && bb > s.top) bb = s.top - 5;
    }
    maxflowx = std::max(maxflowx, p(a));
    maxflowy = std::max(maxflowy, p(bb));
  } else if (theta == -90) {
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
  const double k = f.ViewDpi() / 72.0 * (f.zoomed ? f.zoomed->value() : 100.0) / 100;
  const int32_t lo = NeighbourPx((column ? f.maxflowy2 : f.maxflowx2) * k), hi = NeighbourPx((column ? f.maxflowy : f.maxflowx) * k);
  float result = 0;
  for (uint32_t i = 0; i < f.texte.Count(); ++i) {
    const ttext& o = f.texte[i];
    if (o.page != f.cursorpage || !HasShown(o)) continue;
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
    result = std::max(result, pick(s));
  }
  return result;
}

}  // namespace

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
