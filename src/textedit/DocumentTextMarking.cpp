// Marked text: the runs and characters between the caret and its anchor, found from the runs'
// rectangles as last painted. Two ends lie on one line when one's rectangle overlaps the middle
// third of the other's height.
#include <algorithm>

#include "textedit/TextMarking.h"

namespace vellumor {

namespace {

// Length in codes, not in shown characters; a run without a text object counts as empty.
int32_t RunLength(const ttext& o) { return o.textobj ? static_cast<int32_t>(o.textobj->ntext.size()) : 0; }

// Marks are half open: from is the first marked character, to the one after the last, and equal
// values mark nothing.
void SetMarks(ttext& o, int32_t from, int32_t to) {
  if (!o.textobj || o.objtyp != kObjText) return;
  o.textobj->markfrom = from;
  o.textobj->markto = to;
}

}  // namespace

void ClearTextMarks(TDynaArray<ttext>& texte) {
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].textobj) texte[i].textobj->markfrom = texte[i].textobj->markto = 0;
}

// Sets the marks in the runs and returns the rectangles to invert. A position names the character
// in front of the caret, so -1 is the start of a run. Ends that are invalid or equal return an
// empty result and leave earlier marks alone.
TMarkingResult MarkText(TDynaArray<ttext>& texte, int32_t page, const TMarkEnd& caret, const TMarkEnd& anchor,
                        int32_t xl, int32_t xr) {
  TMarkingResult r;
  const auto count = static_cast<int32_t>(texte.Count());
  auto valid = [&](int32_t i) { return i >= 0 && i < count; };
  if (!valid(caret.run) || !valid(anchor.run)) return r;
  if (caret.run == anchor.run && caret.pos == anchor.pos) return r;
  ClearTextMarks(texte);
  TScreenRect A = texte[static_cast<uint32_t>(caret.run)].screenrre, B = texte[static_cast<uint32_t>(anchor.run)].screenrre;
  TMarkEnd S = anchor, E = caret;
  // For an anchor from top 100 to bottom 130 the middle third is 110 to 120; a caret run from 85
  // to 112 reaches it and shares the line.
  const int32_t t1 = B.top + (B.bottom - B.top) / 3, t2 = B.top + 2 * (B.bottom - B.top) / 3;
  bool swap = false;
  if (A.bottom >= t1 && A.top <= t2) {
    r.oneline = true;
    swap = B.left > A.left;
  } else {
    // Screen coordinates grow downwards, so the smaller top is the upper line and has to become
    // the start.
    swap = B.top > A.top;
  }
  // In one run the order is the characters'.
  if (caret.run == anchor.run) swap = caret.pos < anchor.pos;
  if (swap) {
    std::swap(S, E);
    // Exchanging ends inside one run is not reported.
    r.exchanged = caret.run != anchor.run;
  }
  const TScreenRect Sr = texte[static_cast<uint32_t>(S.run)].screenrre, Er = texte[static_cast<uint32_t>(E.run)].screenrre;
  if (caret.run == anchor.run) {
    r.inverted.push_back(TScreenRect{std::min(S.x, E.x), Sr.top, std::max(S.x, E.x), Sr.bottom});
    // Positions 1 and 4 mark from 2 to 5, the three characters behind the first position up to the
    // second.
    SetMarks(*texte.GetObject(static_cast<uint32_t>(caret.run)), std::min(caret.pos, anchor.pos) + 1,
             std::max(caret.pos, anchor.pos) + 1);
    return r;
  }
  // The first run is inverted from its caret to its right edge, the last from its left edge to its
  // caret.
  r.inverted.push_back(TScreenRect{S.x, Sr.top, Sr.right, Sr.bottom});
  r.inverted.push_back(TScreenRect{Er.left, Er.top, E.x, Er.bottom});
  ttext& so = *texte.GetObject(static_cast<uint32_t>(S.run));
  ttext& eo = *texte.GetObject(static_cast<uint32_t>(E.run));
  SetMarks(so, S.pos + 1, RunLength(so));
  SetMarks(eo, 0, E.pos + 1);
  for (int32_t i = 0; i < count; ++i) {
    if (i == S.run || i == E.run) continue;
    ttext& o = *texte.GetObject(static_cast<uint32_t>(i));
    if (o.objtyp != kObjText || o.page != page || !o.textobj || o.textobj->text.empty()) continue;
    const TScreenRect& q = o.screenrre;
    // Only runs wholly within the limits xl and xr take part, which keeps out text beside them.
    if (q.right > xr || q.left <= xl) continue;
    const int32_t m1 = q.top + (q.bottom - q.top) / 3, m2 = q.top + 2 * (q.bottom - q.top) / 3;
    // A run on the start's line must begin right of the start run, one on the end's line must
    // finish left of the end run's right edge, and others must lie between the start's top and the
    // end's bottom.
    bool marked = false;
    // On one line only what stands between the ends.
    if (m2 >= Sr.top && m1 <= Sr.bottom)
      marked = q.left > Sr.left && (!r.oneline || q.right < Er.right);
    else if (Er.bottom >= m1 && Er.top <= m2)
      marked = q.right < Er.right;
    else
      marked = q.top >= Sr.top && q.bottom <= Er.bottom;
    if (!marked) continue;
    r.inverted.push_back(q);
    SetMarks(o, 0, RunLength(o));
  }
  return r;
}

}  // namespace vellumor
