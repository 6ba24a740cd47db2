// One picture, text block or path transformed for good. The wrap goes in front of the object's
// first byte, where the matrix it was read under is in force, so the new transform is written
// between that matrix's linear part taken back and put again: it acts in page orientation and
// page units. A factor of 0 is refused: it would collapse the object into something no later
// transform can invert (and 1/0 would reach the content).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "document/Document.h"
#include "objectedit/ContentOperators.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/ObjectCommits.h"
#include "objectedit/RestyleOperators.h"

namespace vellumor {

namespace {

constexpr const char* kCommitCrLf = "\r\n";

std::string Num(double v) { return TransformNumberText(v); }

// The page a commit edits: in range and decoded; a content never decoded is reported.
TPageRec* CommitPage(TDocument& d, int32_t apag) {
  if (apag < 0 || static_cast<uint32_t>(apag) >= d.pages.Count()) return nullptr;
  TPageRec* page = d.pages.GetObject(static_cast<uint32_t>(apag));
  if (!page->contentdecoded) {
    d.DocumentError(TDocument::MessageText(53));
    return nullptr;
  }
  return page;
}

// The object numbered nr (from 1) of texte, or none.
const ttext* CommitObject(const TDocument& d, int32_t nr) {
  if (nr < 1 || static_cast<uint32_t>(nr) > d.texte.Count()) return nullptr;
  return &d.texte[static_cast<uint32_t>(nr - 1)];
}

void StoreWrapped(TPageRec& page, int32_t p1, const std::string& O, int32_t p2, const std::string& C) {
  std::vector<uint8_t> bytes = WrapSplice(page.content.Bytes(), p1, O, p2, C);
  page.contentlen = static_cast<int32_t>(bytes.size());
  page.content = std::move(bytes);
  page.changed = true;
}

void Follow(TDocument& d, int32_t apag, bool interpret) {
  if (interpret) {
    d.InterpretPageAgain(apag);
    d.pages[static_cast<uint32_t>(apag)].repaintneeded = true;
    d.RepaintView();
  }
  d.SetStateToModified();
}

TMatrixx Linear(const TMatrixx& m) { return TMatrixx{m.a, m.b, m.c, m.d, 0, 0}; }

double Radians(float degrees) { return double(degrees) * std::numbers::pi / 180; }

// The q ... Q wrap of a picture or path: the linear part L of matrix0 taken back, the lines,
// L again, then `style`. False when L has no inverse.
bool LinearWrap(const TMatrixx& matrix0, const std::string& lines, const std::string& style, std::string& O,
                std::string& C) {
  TMatrixx Linv = Linear(matrix0);
  if (!invertmatrix(Linv)) return false;
  O = " q\r" + MatrixNumbers(Linv) + " cm" + kCommitCrLf + lines + Num(matrix0.a) + " " + Num(matrix0.b) + " " +
      Num(matrix0.c) + " " + Num(matrix0.d) + " 0 0 cm" + kCommitCrLf + style;
  C = " Q\r";
  return true;
}

// The family commit of pictures: the wrap of the picture dragdibnr around its range.
bool PictureCommit(TDocument& d, int32_t apag, const TCommitFields& c, const std::string& lines, bool interpret) {
  TPageRec* page = CommitPage(d, apag);
  const ttext* o = CommitObject(d, c.dragdibnr);
  std::string O, C;
  if (!page || !o || !LinearWrap(o->matrix0, lines, {}, O, C)) return false;
  StoreWrapped(*page, c.dragpicstartpos, O, PictureWrapEnd(page->content.Bytes(), c.dragpicendpos), C);
  Follow(d, apag, interpret);
  return true;
}

std::string MoveScaleLine(double z, double dx, double dy) {
  return Num(z) + " 0 0 " + Num(z) + " " + Num(dx) + " " + Num(dy) + " cm" + kCommitCrLf;
}

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace

void SetPictureFields(const TDocument& d, uint32_t index, TCommitFields& c) {
  if (index >= d.texte.Count()) return;
  const ttext& o = d.texte[index];
  c.dragdibnr = static_cast<int32_t>(index) + 1;
  c.dragpicstartpos = c.dragtextfrompos = o.streampos;
  c.dragpicendpos = c.dragtextendpos = PictureEnd(o);
}

bool SetTextBlockFields(const TDocument& d, uint32_t index, TCommitFields& c) {
  if (index >= d.texte.Count() || d.texte[index].objtyp != kObjBT) return false;
  for (uint32_t j = index + 1; j < d.texte.Count(); ++j) {
    const ttext& e = d.texte[j];
    if (e.objtyp == kObjBT) return false;
    if (e.objtyp != kObjET) continue;
    c.dragtextfromobj = static_cast<int32_t>(index) + 1;
    c.dragtextfrompos = d.texte[index].streampos;
    c.dragtextendpos = e.streamend;
    return true;
  }
  return false;
}

void SetPathFields(const TDocument& d, uint32_t index, TCommitFields& c) {
  if (index >= d.texte.Count()) return;
  const ttext& o = d.texte[index];
  c.dragtextfromobj = static_cast<int32_t>(index) + 1;
  c.dragtextfrompos = o.streamend2;
  c.dragtextendpos = o.streamend;
}

bool SetPicBlockDragNow(TDocument& d, int32_t apag, const TCommitFields& c, bool interpretandpaint) {
  return SetPicBlockMoveNow(d, apag, c, c.view.Units(c.dragpicstartx), -double(c.view.Units(c.dragpicstarty)),
                            interpretandpaint);
}

bool SetPicBlockMoveNow(TDocument& d, int32_t apag, const TCommitFields& c, double dx, double dy,
                        bool interpretandpaint) {
  const float z = c.dragpiczoom;
  if (z == 0 || !Finite({z, dx, dy})) return false;
  return PictureCommit(d, apag, c, MoveScaleLine(z, static_cast<float>(dx), static_cast<float>(dy)),
                       interpretandpaint);
}

bool SetPictureRotation(TDocument& d, int32_t apag, const TCommitFields& c, float winkel, bool interpretandpaint,
                        bool setzentrum, float mitx, float mity) {
  const ttext* o = CommitObject(d, c.dragdibnr);
  if (!o || !std::isfinite(winkel)) return false;
  const float co = static_cast<float>(std::cos(Radians(winkel))), si = static_cast<float>(std::sin(Radians(winkel)));
  const TMatrixx& m = o->matrix0;
  const float kx[4] = {0, m.a, m.c, m.a + m.c}, ky[4] = {0, m.b, m.d, m.b + m.d};
  double cx = mitx, cy = mity;
  if (!setzentrum) {
    const auto [x0, x1] = std::minmax_element(kx, kx + 4);
    const auto [y0, y1] = std::minmax_element(ky, ky + 4);
    cx = *x0 + (*x1 - *x0) / 2.0, cy = *y0 + (*y1 - *y0) / 2.0;
  }
  // Turning about the origin and then moving by tau is turning about the centre.
  double m0x = 0, m0y = 0, mcx = 1e6, mcy = 1e6;
  for (int i = 0; i < 4; ++i) {
    m0x = std::min(m0x, kx[i] * double(co) - ky[i] * double(si));
    m0y = std::min(m0y, kx[i] * double(si) + ky[i] * double(co));
    const double rx = kx[i] - cx, ry = ky[i] - cy;
    mcx = std::min(mcx, rx * co - ry * si + cx);
    mcy = std::min(mcy, rx * si + ry * co + cy);
  }
  const float tx = static_cast<float>(mcx - m0x), ty = static_cast<float>(mcy - m0y);
  const std::string lines = "1 0 0 1 " + Num(tx) + " " + Num(ty) + " cm" + kCommitCrLf + Num(co) + " " + Num(si) +
                            " " + Num(-si) + " " + Num(co) + " 0 0 cm" + kCommitCrLf;
  return PictureCommit(d, apag, c, lines, interpretandpaint);
}

bool SetPictureSkew(TDocument& d, int32_t apag, const TCommitFields& c, float skewx, float skewy) {
  const float tx = static_cast<float>(std::tan(Radians(skewx))), ty = static_cast<float>(std::tan(Radians(skewy)));
  if (!Finite({tx, ty})) return false;
  return PictureCommit(d, apag, c, "1 " + Num(ty) + " " + Num(tx) + " 1 0 0 cm" + kCommitCrLf, true);
}

bool SetPictureMirror(TDocument& d, int32_t apag, const TCommitFields& c, int32_t mode) {
  const ttext* o = CommitObject(d, c.dragdibnr);
  if (!o) return false;
  const std::string line = mode == 0 ? "-1 0 0 1 " + Num(o->matrix0.a) + " 0 cm" + kCommitCrLf
                                     : "1 0 0 -1 0 " + Num(o->matrix0.d) + " cm" + kCommitCrLf;
  return PictureCommit(d, apag, c, line, true);
}

bool ZoomPicture(TDocument& d, int32_t apag, const TCommitFields& c, float zoom, bool interpret) {
  const double r = 1 / double(zoom);
  if (zoom == 0 || !Finite({zoom, r})) return false;
  TPageRec* page = CommitPage(d, apag);
  if (!page) return false;
  const std::string O = " " + Num(zoom) + " 0 0 " + Num(zoom) + " 0 0 cm \r\n";
  const std::string C = " " + Num(r) + " 0 0 " + Num(r) + " 0 0 cm \r\n";
  StoreWrapped(*page, c.dragtextfrompos, O, PictureWrapEnd(page->content.Bytes(), c.dragtextendpos), C);
  Follow(d, apag, interpret);
  return true;
}

namespace {

enum class TBlockCentre { edges, rect };

// The block commit: M = L x T(-c) x X x T(c + m) x Linv in front of BT, its inverse after ET.
// The centre c is the page point of the block's middle less the taken matrix's translation, so
// the block turns about that page point whatever the box's corner or the matrix in force.
bool BlockCommit(TDocument& d, int32_t apag, const TCommitFields& c, const TMatrixx& taken, TBlockCentre centre,
                 const TMatrixx& X, double mx, double my) {
  TPageRec* page = CommitPage(d, apag);
  if (!page) return false;
  const TMatrixx L = Linear(taken);
  TMatrixx Linv = L;
  if (!invertmatrix(Linv)) return false;
  const TViewScale& v = c.view;
  double px, py;
  if (centre == TBlockCentre::edges) {
    px = ((c.dragtextendx - c.dragtextstartx) / 2.0 + c.dragtextstartx) * 100 / v.zoom * 72 / v.dpi + v.x0;
    py = ((c.dragtextendy - c.dragtextstarty) / 2.0 + c.dragtextstarty) * 100 / v.zoom * 72 / v.dpi + v.y0;
  } else {
    const TScreenRect& r = c.dragtextrre;
    px = v.PageX((r.right - r.left) / 2 + r.left);
    py = v.PageY((r.bottom - r.top) / 2 + r.top);
  }
  const double cx = px - taken.e, cy = py - taken.f;
  TMatrixx M = Then(Translation(cx + mx, cy + my), Linv);
  M = Then(X, M);
  M = Then(Translation(-cx, -cy), M);
  M = Then(L, M);
  TMatrixx Minv = M;
  if (!MatrixFinite(M) || !invertmatrix(Minv)) return false;
  // No q and Q around the block: what follows it stands under M's inverse, so that inverse is
  // taken in double precision from M's numbers as written (a float inverse left the rest of the
  // page some millionths of a unit away, which moves a picture's edge by a pixel).
  const double a = M.a, b = M.b, cc = M.c, dd = M.d, e = M.e, f = M.f, det = a * dd - b * cc;
  const double inv[6] = {dd / det, -b / det, -cc / det, a / det, (cc * f - dd * e) / det, (b * e - a * f) / det};
  if (!std::all_of(std::begin(inv), std::end(inv), [](double x) { return std::isfinite(x); })) return false;
  std::string closing = " ";
  for (int k = 0; k < 6; ++k) closing += Num(inv[k]) + (k < 5 ? " " : " cm");
  StoreWrapped(*page, c.dragtextfrompos, " " + MatrixNumbers(M) + " cm" + kCommitCrLf, c.dragtextendpos,
               closing + kCommitCrLf);
  Follow(d, apag, true);
  return true;
}

}  // namespace

bool SetTextBlockDragNow(TDocument& d, int32_t apag, const TCommitFields& c) {
  const ttext* bt = CommitObject(d, c.dragtextfromobj);
  const float z = c.dragpiczoom;
  if (!bt || z == 0) return false;
  return BlockCommit(d, apag, c, bt->matrix1, TBlockCentre::edges, TMatrixx{z, 0, 0, z, 0, 0},
                     c.view.Units(c.dragtextmovex), -double(c.view.Units(c.dragtextmovey)));
}

bool ZoomTextBlock(TDocument& d, int32_t apag, const TCommitFields& c, float zoom) {
  // The matrix of the entry after the marker: the first run's.
  const ttext* next = CommitObject(d, c.dragtextfromobj + 1);
  if (!CommitObject(d, c.dragtextfromobj) || !next || zoom == 0) return false;
  return BlockCommit(d, apag, c, next->matrix1, TBlockCentre::edges, TMatrixx{zoom, 0, 0, zoom, 0, 0}, 0, 0);
}

bool SetTextBlockRotation(TDocument& d, int32_t apag, const TCommitFields& c, float winkel) {
  const ttext* bt = CommitObject(d, c.dragtextfromobj);
  if (!bt) return false;
  const float co = static_cast<float>(std::cos(Radians(winkel))), si = static_cast<float>(std::sin(Radians(winkel)));
  return BlockCommit(d, apag, c, bt->matrix0, TBlockCentre::rect, TMatrixx{co, si, -si, co, 0, 0}, 0, 0);
}

bool SetTextBlockSkew(TDocument& d, int32_t apag, const TCommitFields& c, float skewx, float skewy) {
  const ttext* bt = CommitObject(d, c.dragtextfromobj);
  if (!bt) return false;
  const float tx = static_cast<float>(std::tan(Radians(skewx))), ty = static_cast<float>(std::tan(Radians(skewy)));
  return BlockCommit(d, apag, c, bt->matrix0, TBlockCentre::rect, TMatrixx{1, ty, tx, 1, 0, 0}, 0, 0);
}

bool SetTextBlockMirror(TDocument& d, int32_t apag, const TCommitFields& c, int32_t mode) {
  const ttext* bt = CommitObject(d, c.dragtextfromobj);
  if (!bt) return false;
  // About the centre itself: no shift by the matrix's a or d besides.
  const TMatrixx X = mode == 0 ? TMatrixx{-1, 0, 0, 1, 0, 0} : TMatrixx{1, 0, 0, -1, 0, 0};
  return BlockCommit(d, apag, c, bt->matrix0, TBlockCentre::rect, X, 0, 0);
}

bool SetGraphicsDragNow(TDocument& d, int32_t apag, const TCommitFields& c, bool interpretandpaint) {
  TPageRec* page = CommitPage(d, apag);
  const ttext* o = CommitObject(d, c.dragtextfromobj);
  if (!page || !o) return false;
  const std::string line = "1 0 0 1 " + Num(c.view.Units(c.dragtextstartx)) + " " +
                           Num(-double(c.view.Units(c.dragtextstarty))) + " cm" + kCommitCrLf;
  std::string O, C;
  if (!LinearWrap(o->matrix0, line, {}, O, C)) return false;
  StoreWrapped(*page, c.dragtextfrompos, O, c.dragtextendpos, C);
  Follow(d, apag, interpretandpaint);
  return true;
}

bool GraphicsChangeWrap(TDocument& d, int32_t apag, const TCommitFields& c, const TGraphicsChange& g, std::string& O,
                        std::string& C) {
  const float z = static_cast<float>(double(g.zoom) / 100);
  const float co = static_cast<float>(std::cos(Radians(g.winkel))), si = static_cast<float>(std::sin(Radians(g.winkel)));
  if (z == 0 || !Finite({z, co, si}) || (g.linewidth && !std::isfinite(*g.linewidth))) return false;
  TPageRec* page = CommitPage(d, apag);
  const ttext* o = CommitObject(d, c.dragtextfromobj);
  if (!page || !o) return false;
  const TViewScale& v = c.view;
  // The page point of the area's middle, less the path's own translation.
  const float cx = static_cast<float>(((c.dragtextendx - c.dragtextstartx) / 2.0 + c.dragtextstartx) * 100 / v.zoom *
                                          72 / v.dpi + v.x0 - o->matrix0.e);
  const float cy = static_cast<float>(((c.dragtextendy - c.dragtextstarty) / 2.0 + c.dragtextstarty) * 100 / v.zoom *
                                          72 / v.dpi + v.y0 - o->matrix0.f);
  const std::string lines = "1 0 0 1 " + Num(cx) + " " + Num(cy) + " cm" + kCommitCrLf + Num(co) + " " + Num(si) +
                            " " + Num(-si) + " " + Num(co) + " 0 0 cm" + kCommitCrLf + Num(z) + " 0 0 " + Num(z) +
                            " 0 0 cm" + kCommitCrLf + "1 0 0 1 " + Num(-cx) + " " + Num(-cy) + " cm" + kCommitCrLf;
  std::string style;
  if (g.linewidth) style += std::string(PlainNumberText(*g.linewidth)) + " w" + kCommitCrLf;
  if (g.linecolor) style += d.getColorCommand(*g.linecolor, true) + kCommitCrLf;
  if (g.fillcolor) style += d.getColorCommand(*g.fillcolor, false) + kCommitCrLf;
  if (!LinearWrap(o->matrix0, lines, style, O, C)) return false;
  // A path that clips: Q would take its clip back from everything after it.
  C += ClipAgainText(*o, page->content.Bytes());
  return true;
}

bool SetGraphicsChangeNow(TDocument& d, int32_t apag, const TCommitFields& c, const TGraphicsChange& g,
                          bool interpretandpaint) {
  std::string O, C;
  if (!GraphicsChangeWrap(d, apag, c, g, O, C)) return false;
  StoreWrapped(*d.pages.GetObject(static_cast<uint32_t>(apag)), c.dragtextfrompos, O, c.dragtextendpos, C);
  Follow(d, apag, interpretandpaint);
  return true;
}

}  // namespace vellumor
