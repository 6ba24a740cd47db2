// Justifying and joining text runs on the document side: the lines of the selected runs and
// their shifts from the runs' screen rectangles, the moves written as text matrices in front of
// each run, and runs that stand next to each other on one baseline joined in the object list
// (the page is then written anew from its objects).
#include <algorithm>
#include <cmath>
#include <span>

#include "document/Document.h"
#include "fonts/FontCodes.h"
#include "objectedit/ContentOperators.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/PageObjectsHold.h"
#include "textedit/RunGeometry.h"
#include "textedit/TextJustify.h"
#include "textedit/TextOperand.h"

namespace vellumor {

namespace {

bool JustifyOnLine(const TScreenRect& first, const TScreenRect& s, bool bothsides) {
  if (bothsides) return s.top <= first.bottom && s.bottom >= first.top;
  const int32_t h = s.bottom - s.top;
  return first.bottom >= s.top + h / 3 && first.top <= s.top + 2 * h / 3;
}

float JoinAngle(const ttext& o) {
  const float angle = RunAngle(o);
  // A turned matrix with a negative zero b points the same way as one with zero.
  return angle == -180 ? 180 : angle;
}

bool JoinInvertible(TMatrixx m) { return invertmatrix(m); }

// The run's advance in its text matrix's space: its widths and extra advances scaled by Tz.
double JoinAdvance(const ttext& o) {
  double w = 0;
  for (float v : o.wids) w += v;
  for (float v : o.adds) w += v;
  return w * o.textobj->hscale / 100;
}

}  // namespace

std::vector<std::vector<size_t>> FormJustifyLines(const std::vector<TScreenRect>& rects, bool bothsides) {
  std::vector<std::vector<size_t>> lines;
  std::vector<bool> placed(rects.size(), false);
  for (size_t i = 0; i < rects.size(); ++i) {
    if (placed[i]) continue;
    placed[i] = true;
    std::vector<size_t> line{i};
    for (size_t j = 0; j < rects.size(); ++j) {
      if (placed[j] || !JustifyOnLine(rects[i], rects[j], bothsides)) continue;
      placed[j] = true;
      line.push_back(j);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

int32_t JustifyLineShift(TJustifyMode mode, int32_t l0, int32_t r0, int32_t lmin, int32_t lmax, bool addedtext) {
  const int64_t e = addedtext ? l0 : r0;
  const int64_t a = int64_t{l0} - lmin, b = e - lmax;
  int64_t s = 0;
  switch (mode) {
    case TJustifyMode::left: s = a; break;
    case TJustifyMode::right: s = b; break;
    case TJustifyMode::centre: s = a + (b - a) / 2; break;  // truncating toward zero
    case TJustifyMode::bothsides: break;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

bool StretchRun(int32_t l, int32_t r, int32_t lmin, int32_t lmax, int32_t l0, int32_t r0, size_t codes, double a2,
                double hscale, double units, TStretch& out) {
  // A line without width has no factor to stretch by.
  if (lmax == lmin) return false;
  const float c = static_cast<float>(double(r0 - l0) / double(lmax - lmin));
  const double e = std::nearbyint((double(l) - lmin) * c + l0), f = std::nearbyint((double(r) - lmin) * c + l0);
  if (!std::isfinite(e) || !std::isfinite(f) || std::fabs(e) > 1e9 || std::fabs(f) > 1e9) return false;
  out.shift = static_cast<int32_t>(e) - l;
  out.increment = 0;
  if (codes >= 2) {
    // Tc is scaled by Tz like every advance: the gap a pixel asks for is larger in its space.
    if (hscale == 0) return false;
    const double inc = ((f - e) - (double(r) - l)) * units * a2 / double(codes - 1) / (hscale / 100);
    if (!std::isfinite(inc)) return false;
    out.increment = static_cast<float>(inc);
  }
  return true;
}

bool CanJoinRuns(const ttext& k, const ttext& m, float angle, const TFontRec* font) {
  if (k.objtyp != kObjText || m.objtyp != kObjText || !k.textobj || !m.textobj || !font) return false;
  if (k.fontnr != m.fontnr || k.fsize != m.fsize || k.fsizeTf != m.fsizeTf || k.fsizeisnegativ != m.fsizeisnegativ)
    return false;
  if (angle == 0 || angle == 180) {
    if (k.yp != m.yp) return false;
  } else if (angle == 90 || angle == -90) {
    if (k.xp != m.xp) return false;
  } else {
    return false;
  }
  const TTextObj& a = *k.textobj;
  const TTextObj& b = *m.textobj;
  // The joined characters are shown in k's state: any difference would change their look.
  if (k.col2 != m.col2 || k.col1 != m.col1 || k.pat0 != m.pat0 || k.pat1 != m.pat1 || k.pat0col != m.pat0col ||
      k.pat1col != m.pat1col || k.gstatename != m.gstatename || a.rendermode != b.rendermode ||
      a.charspace != b.charspace || a.wordspace != b.wordspace || a.hscale != b.hscale || a.rise != b.rise)
    return false;
  if (k.matrix2.a != m.matrix2.a || k.matrix2.b != m.matrix2.b || k.matrix2.c != m.matrix2.c ||
      k.matrix2.d != m.matrix2.d)
    return false;
  if (!JoinInvertible(k.matrix2) || !JoinInvertible(m.matrix2) || !JoinInvertible(k.matrix1) ||
      !JoinInvertible(k.matrix0) || a.hscale == 0 || k.fsizeTf == 0)
    return false;
  // A vertical font advances along y, where no adjustment after a code reaches; a code-page
  // font's strings are written without adjustments.
  return !WritesVertically(*font) && CodeFormOf(*font) != TCodeForm::codepage;
}

bool JoinAdjustment(const ttext& k, const ttext& m, float& adjustment) {
  if (!k.textobj || !m.textobj) return false;
  TMatrixx inv = k.matrix2;
  if (!invertmatrix(inv)) return false;
  // Where m's text starts on the page, in k's text space.
  const double sx = m.textobj->startx;
  const double px = sx * m.matrix2.a + m.matrix2.e, py = sx * m.matrix2.b + m.matrix2.f;
  const double qx = px * inv.a + py * inv.c + inv.e;
  const double gap = qx - (k.textobj->startx + JoinAdvance(k));
  const double tfs = k.fsizeisnegativ ? -double(k.fsizeTf) : double(k.fsizeTf);
  const double th = k.textobj->hscale / 100;
  // A TJ number g moves the position by -g / 1000 x Tfs x Th.
  const double g = -gap * 1000 / (tfs * th);
  if (!std::isfinite(g) || std::fabs(g) > 1e9) return false;
  adjustment = static_cast<float>(g);
  return true;
}

void AppendRun(ttext& k, ttext& m, float adjustment) {
  TTextObj& a = *k.textobj;
  TTextObj& b = *m.textobj;
  const size_t n = a.ntext.size(), nm = b.ntext.size();
  k.gwids.resize(n, 0.0f), k.wids.resize(n, 0.0f), k.adds.resize(n, 0.0f);
  if (n > 0) {
    k.gwids[n - 1] += adjustment;
    const double tfs = k.fsizeisnegativ ? -double(k.fsizeTf) : double(k.fsizeTf);
    k.adds[n - 1] = static_cast<float>(k.adds[n - 1] - double(adjustment) / 1000 * tfs);
  }
  auto append = [nm](std::vector<float>& to, const std::vector<float>& from) {
    for (size_t i = 0; i < nm; ++i) to.push_back(i < from.size() ? from[i] : 0.0f);
  };
  append(k.gwids, m.gwids), append(k.wids, m.wids), append(k.adds, m.adds);
  // Fresh strings: a string is never changed in place.
  a.ntext = a.ntext + b.ntext;
  a.ctext = a.ctext + b.ctext;
  a.text = a.text + b.text;
  a.markfrom = a.markto = 0;
  b.ntext = std::u16string();
  b.ctext = std::u16string();
  b.text = std::u16string();
  b.markfrom = b.markto = 0;
  m.gwids.clear(), m.wids.clear(), m.adds.clear();
}

int32_t TDocument::ApplyTextShifts(int32_t page, std::vector<TTextShift> shifts, double units) {
  if (page < 1 || static_cast<uint32_t>(page) > pages.Count() || !pages[static_cast<uint32_t>(page - 1)].contentdecoded)
    return 0;
  auto valid = [&](const TTextShift& s) {
    return s.obj >= 0 && static_cast<uint32_t>(s.obj) < texte.Count() &&
           texte[static_cast<uint32_t>(s.obj)].page == page && texte[static_cast<uint32_t>(s.obj)].objtyp == kObjText;
  };
  std::erase_if(shifts, [&](const TTextShift& s) { return !valid(s); });
  // From the run that starts last to the first: each splice changes bytes only from its run on.
  std::stable_sort(shifts.begin(), shifts.end(), [&](const TTextShift& x, const TTextShift& y) {
    return texte[static_cast<uint32_t>(x.obj)].streampos > texte[static_cast<uint32_t>(y.obj)].streampos;
  });
  // Each move writes from its run's operation on, so the moves made over the bytes as they
  // stand, from the last run to the first, go in with one copy of the content.
  TPageRec& rec = *pages.GetObject(static_cast<uint32_t>(page - 1));
  const std::vector<uint8_t>& old = rec.content.Bytes();
  const std::span<const uint8_t> bytes(old.data(), std::min(old.size(), static_cast<size_t>(std::max(rec.contentlen, 0))));
  std::vector<TWrapSplice> splices;
  for (const TTextShift& s : shifts) {
    const ttext& o = texte[static_cast<uint32_t>(s.obj)];
    TMatrixx inv = o.matrix1;
    // A run drawn under a matrix without an inverse has no direction to move in.
    if (!invertmatrix(inv)) continue;
    const double dx = double(s.shift) * units;
    TMatrixx now = o.matrix0;
    now.e = static_cast<float>(now.e + dx * inv.a);
    now.f = static_cast<float>(now.f + dx * inv.b);
    if (!MatrixFinite(now) || !std::isfinite(s.charspace)) continue;
    const TFontRec* font =
        o.fontnr >= 0 && static_cast<uint32_t>(o.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(o.fontnr)] : nullptr;
    TRunMove move;
    if (!MakeRunMove(bytes, o, now, o.matrix0, font && WritesVertically(*font), s.setcharspace, s.charspace, move))
      continue;
    splices.push_back(TWrapSplice{move.from, move.too, std::move(move.prefix), std::move(move.suffix)});
  }
  if (splices.empty()) return 0;
  if (rec.undolevels == 0) SaveForUndo(page);
  std::vector<uint8_t> out = WrapSplices(std::vector<uint8_t>(bytes.begin(), bytes.end()), splices);
  rec.contentlen = static_cast<int32_t>(out.size());
  rec.content = std::move(out);
  rec.changed = true;
  SetStateToModified();
  return static_cast<int32_t>(splices.size());
}

int32_t TDocument::JoinNeighbourRuns(int32_t page, const std::function<int32_t(int32_t)>& neighbour) {
  if (page < 1 || static_cast<uint32_t>(page) > pages.Count()) return 0;
  int32_t joined = 0;
  for (int64_t k = static_cast<int64_t>(texte.Count()) - 1; k >= 0; --k) {
    ttext& K = texte[static_cast<uint32_t>(k)];
    if (K.page != page || K.objtyp != kObjText || !K.textobj || K.textobj->ntext.empty()) continue;
    const int32_t m = neighbour(static_cast<int32_t>(k));
    if (m < 0 || static_cast<uint32_t>(m) >= texte.Count() || m == k) continue;
    ttext& M = texte[static_cast<uint32_t>(m)];
    if (M.page != page || !M.textobj || M.textobj->ntext.empty()) continue;
    const TFontRec* font =
        K.fontnr >= 0 && static_cast<uint32_t>(K.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(K.fontnr)] : nullptr;
    float adjustment = 0;
    if (!CanJoinRuns(K, M, JoinAngle(K), font) || !JoinAdjustment(K, M, adjustment)) continue;
    AppendRun(K, M, adjustment);
    ++joined;
  }
  return joined;
}

int32_t TDocument::JustifyRuns(int32_t page, std::vector<int32_t> runs, int32_t mode, bool addedtext, double units) {
  // The lines form in list order, whatever order the runs were named in.
  std::sort(runs.begin(), runs.end());
  runs.erase(std::unique(runs.begin(), runs.end()), runs.end());
  std::erase_if(runs, [&](int32_t r) {
    return r < 0 || static_cast<uint32_t>(r) >= texte.Count() || texte[static_cast<uint32_t>(r)].page != page ||
           !RunHasCodes(texte[static_cast<uint32_t>(r)]);
  });
  if (runs.empty()) return 0;
  std::vector<TScreenRect> rects;
  int32_t L0 = 0, R0 = 0;
  for (int32_t r : runs) {
    const TScreenRect& rect = texte[static_cast<uint32_t>(r)].screenrre;
    L0 = rects.empty() ? rect.left : std::min(L0, rect.left);
    R0 = rects.empty() ? rect.right : std::max(R0, rect.right);
    rects.push_back(rect);
  }
  const bool both = mode == 3;
  std::vector<TTextShift> shifts;
  for (const std::vector<size_t>& line : FormJustifyLines(rects, both)) {
    int32_t lmin = rects[line.front()].left, lmax = rects[line.front()].right;
    for (size_t j : line) lmin = std::min(lmin, rects[j].left), lmax = std::max(lmax, rects[j].right);
    for (size_t j : line) {
      ttext& o = texte[static_cast<uint32_t>(runs[j])];
      o.selected = false;
      if (!both) {
        const auto m = static_cast<TJustifyMode>(std::clamp(mode, 0, 2));
        const int32_t s = JustifyLineShift(m, L0, R0, lmin, lmax, addedtext);
        if (s != 0) shifts.push_back(TTextShift{runs[j], s, false, 0});
        continue;
      }
      TMatrixx inv = o.matrix2;
      TStretch st;
      if (!invertmatrix(inv) || !StretchRun(rects[j].left, rects[j].right, lmin, lmax, L0, R0, o.textobj->ntext.size(),
                                            inv.a, o.textobj->hscale, units, st))
        continue;
      // A line stretched already: writing its place and spacing again would nest a second
      // move around the first and change nothing.
      if (st.shift == 0 && st.increment == 0) continue;
      shifts.push_back(TTextShift{runs[j], st.shift, true, st.increment + o.textobj->charspace});
    }
  }
  ApplyTextShifts(page, std::move(shifts), units);
  return static_cast<int32_t>(runs.size());
}

std::vector<int32_t> TDocument::MergeTextRunsOfAllPages(const TMergeWalk& walk) {
  std::vector<int32_t> written;
  const auto n = static_cast<int32_t>(pages.Count());
  if (n == 0 || !walk.hold) return written;
  // The walk reads one page at a time: the others are held packed meanwhile, and a page joined on
  // is once done with, else the new contents of a long document's pages would all stay whole
  // until the save. A page shown meanwhile was read (painted) again: it is packed again once the
  // walk has moved on from it.
  // Only a changed page is written anew by the save: its bytes are packed as the save packs them,
  // the others' at the fastest level.
  for (uint32_t k = 0; k < pages.Count(); ++k) pages[k].content.Pack(pages[k].changed);
  int32_t lastjoined = 0;
  auto packlastjoined = [this, &lastjoined] {
    if (lastjoined <= 0) return;
    TPageRec& page = pages[static_cast<uint32_t>(lastjoined - 1)];
    page.content.Pack(page.changed);
  };
  for (int32_t i = 1; i <= n; ++i) {
    if (walk.next && !walk.next(i, n)) break;
    const auto at = static_cast<uint32_t>(i - 1);
    bool giveback = false;
    const bool whole = walk.hold(i, giveback);
    packlastjoined();
    lastjoined = i;
    apage = pages.GetObject(at);
    // Neighbours are searched over the whole page, not within a block of text.
    const TRunNeighbourhood near{texte, i, kNoFlowFrame, walk.scale};
    const int32_t joined = !whole ? 0 : JoinNeighbourRuns(i, [this, &near](int32_t k) {
      const float angle = JoinAngle(texte[static_cast<uint32_t>(k)]);
      if (angle == 90) return RunOnTheTop(near, k, true);
      if (angle == -90) return RunOnTheBottom(near, k);
      if (angle == 180) return RunOnTheLeft(near, k);
      return RunOnTheRight(near, k);
    });
    TPageRec& page = pages[at];
    // A page where nothing was joined keeps its bytes.
    if (joined == 0) {
      if (giveback) GiveBackPageObjects(*this, at);
      continue;
    }
    if (page.undolevels == 0) SaveForUndo(i);
    if (DeInterPretPage(i - 1)) {
      SetStateToModified();
      written.push_back(i);
    }
    // The objects the new content was written from go before it is read again: a long page
    // held both lists at once. Whether the view holds the page stays as it was.
    const bool interpreted = page.interpreted;
    GiveBackPageObjects(*this, at);
    page.interpreted = interpreted;
    if (!giveback) {
      InterpretPageAgain(i - 1);
      if (walk.rewritten) walk.rewritten(i);
    }
    page.content.Pack(page.changed);
    lastjoined = i;
  }
  packlastjoined();
  return written;
}

TDocument::TMergeWalk TDocument::MergeWalkWithoutView() {
  TMergeWalk walk;
  walk.scale = ViewScale(kHeadlessDpi, kHeadlessZoom);
  walk.hold = [this](int32_t p, bool& giveback) {
    const auto i = static_cast<uint32_t>(p - 1);
    giveback = !PageObjectsHeld(*this, i);
    // A page read only in part would be written anew without the rest.
    if (giveback && !InterpretPageForCommand(*this, i)) return false;
    MeasurePageRunRects(pages, texte, p, kHeadlessDpi, kHeadlessZoom);
    return true;
  };
  return walk;
}

}  // namespace vellumor
