// Objects moved, scaled, turned and skewed by operators written around their bytes in the page
// content: a "cm" pair around pictures and paths, a new text matrix in front of a text run.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numeric>
#include <string>
#include <string_view>

#include "document/Document.h"
#include "objectedit/ContentOperators.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/ObjectTransform.h"
#include "objectedit/PathWriteBack.h"
#include "fonts/FontCodes.h"
#include "textedit/TextOperand.h"

namespace vellumor {

namespace {
constexpr const char* kCrLf = "\r\n";

template <class Pages>
bool Editable(const Pages& pages, int32_t apag) {
  return apag >= 0 && static_cast<uint32_t>(apag) < pages.Count() && pages[static_cast<uint32_t>(apag)].contentdecoded;
}

void StoreContent(TPageRec& page, std::vector<uint8_t>&& bytes) {
  page.contentlen = static_cast<int32_t>(bytes.size());
  if (bytes.empty())
    page.content.clear();
  else
    page.content = std::move(bytes);
  page.changed = true;
}
}  // namespace

namespace {

// The page a splice may edit: in range and decoded; a content never decoded is reported.
bool SpliceablePage(TDocument& d, int32_t apag) {
  if (apag < 0 || static_cast<uint32_t>(apag) >= d.pages.Count()) return false;
  if (d.pages[static_cast<uint32_t>(apag)].contentdecoded) return true;
  d.DocumentError(TDocument::MessageText(53));
  return false;
}

// Bytes from..too replaced by `insert`, which goes in where `from` is met: a range starting past
// the end, or ending before it starts, inserts nothing.
void RangeSplice(TPageRec& page, int32_t from, int32_t too, std::string_view insert) {
  const std::vector<uint8_t>& old = page.content.Bytes();
  const int64_t n = std::min<int64_t>(static_cast<int64_t>(old.size()), std::max(page.contentlen, 0));
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(n) + insert.size());
  for (int64_t i = 0; i < n; ++i) {
    if (i < from || i > too) {
      out.push_back(old[static_cast<size_t>(i)]);
    } else if (i == from) {
      out.insert(out.end(), insert.begin(), insert.end());
    }
  }
  StoreContent(page, std::move(out));
}

void InterpretAndRepaint(TDocument& d, int32_t apag) {
  d.InterpretPageAgain(apag);
  d.pages[static_cast<uint32_t>(apag)].repaintneeded = true;
  d.RepaintView();
}

}  // namespace

bool ReCreateVektorPageSrc(TDocument& d, int32_t apag, int32_t from, int32_t too, const std::string& inserttext,
                           bool interpretit) {
  if (!SpliceablePage(d, apag)) return false;
  RangeSplice(*d.pages.GetObject(static_cast<uint32_t>(apag)), from, too, inserttext);
  if (interpretit) {
    InterpretAndRepaint(d, apag);
    d.SetStateToModified();
  }
  return true;
}

bool DelPicFromPageSrc(TDocument& d, int32_t apag, int32_t from, int32_t too) {
  if (!SpliceablePage(d, apag)) return false;
  RangeSplice(*d.pages.GetObject(static_cast<uint32_t>(apag)), from, too, {});
  InterpretAndRepaint(d, apag);
  d.SetStateToModified();
  return true;
}

bool DelVektorFromPageSrc(TDocument& d, int32_t apag, int32_t from, int32_t too, bool outan, bool donotinterpret) {
  if (!SpliceablePage(d, apag)) return false;
  RangeSplice(*d.pages.GetObject(static_cast<uint32_t>(apag)), from, too, outan ? "n " : "");
  if (!donotinterpret) {
    InterpretAndRepaint(d, apag);
    d.SetStateToModified();
  }
  return true;
}

int32_t PictureWrapEnd(const std::vector<uint8_t>& content, int32_t p2) {
  if (p2 < 1 || static_cast<size_t>(p2) > content.size()) return p2;
  switch (content[static_cast<size_t>(p2 - 1)]) {
    case '/': case '[': case ']': case '(': case ')': case '<': case '>': case '{': case '}': case '%':
      return p2 - 1;
    default:
      return p2;
  }
}

int32_t PictureEnd(const ttext& o) { return o.bildnr == -1 ? o.streamend + 1 : o.streamend + 2; }

bool HasFrame(const ttext& o) { return !o.saveclippath && !o.restoreclippath; }

TScreenRect ObjectFrame(const ttext& o) {
  const TTextMarkInt& m = o.selectedhhrect;
  return TScreenRect{std::min({m.x1, m.x2, m.x3, m.x4}), std::min({m.y1, m.y2, m.y3, m.y4}),
                     std::max({m.x1, m.x2, m.x3, m.x4}), std::max({m.y1, m.y2, m.y3, m.y4})};
}

bool SelectionFrame(const TDocument& d, int32_t nr, TScreenRect& frame) {
  bool any = false;
  for (uint32_t i = d.texte.Count(); i-- > 0;) {
    const ttext& o = d.texte[i];
    if (o.page != nr || !o.selected || !HasFrame(o)) continue;
    const TScreenRect r = ObjectFrame(o);
    if (!any) {
      frame = r;
    } else {
      frame.left = std::min(frame.left, r.left), frame.top = std::min(frame.top, r.top);
      frame.right = std::max(frame.right, r.right), frame.bottom = std::max(frame.bottom, r.bottom);
    }
    any = true;
  }
  return any;
}

namespace {

// The "cm" pair of matr around bytes p1..p2; false for a matrix without an inverse.
bool GraphicsMatrixSplice(const TMatrixx& matr, int32_t p1, int32_t p2, TWrapSplice& splice) {
  TMatrixx inv = matr;
  if (!invertmatrix(inv)) return false;
  splice = TWrapSplice{p1, p2, " \r" + MatrixNumbers(matr) + " cm" + kCrLf, " \r" + MatrixNumbers(inv) + " cm" + kCrLf};
  return true;
}

// The new text matrix in front of the run and the text state given back behind it; false when
// no sound advance or position can be written.
bool TextPositionSplice(const ttext& run, const TMatrixx& matrixnew, TWrapSplice& splice) {
  if (!run.textobj || !MatrixFinite(matrixnew)) return false;
  const TTextObj& t = *run.textobj;
  const size_t count = std::min(t.text.size(), t.ntext.size());
  double W = 0;
  for (size_t k = 0; k < count; ++k) {
    if (k < run.wids.size()) W += run.wids[k];
    if (k < run.adds.size()) W += run.adds[k];
  }
  const double s = t.startx;
  const TMatrixx& m = run.matrix0;
  // A run without size or scaling has no advance to give back: dividing would write infinity.
  if (t.hscale == 0 || run.fsizeTf == 0) return false;
  const double adv = (0 - (W + s)) * 100 / t.hscale * 1000 / std::fabs(double(run.fsizeTf));
  const double e = matrixnew.e + s * m.a, f = matrixnew.f + s * m.b;
  if (!std::isfinite(adv) || !std::isfinite(e) || !std::isfinite(f)) return false;
  // The short numbers a run's move writes (as EditTextPosition does), each followed by its
  // separator; built in place, as a command writes one splice per selected run.
  auto put = [](std::string& out, double v, std::string_view after) {
    out += PlainNumberText(static_cast<float>(v));
    out += after;
  };
  splice.p1 = run.streampos;
  splice.p2 = run.streamend2;
  splice.O.clear();
  splice.O.reserve(128);
  splice.O += " 0 TL ";
  for (const double v : {double{matrixnew.a}, double{matrixnew.b}, double{matrixnew.c}, double{matrixnew.d}, e})
    put(splice.O, v, " ");
  put(splice.O, f, " Tm\r");
  splice.C.clear();
  splice.C.reserve(160);
  splice.C += ' ';
  for (const float v : {m.a, m.b, m.c, m.d, m.e}) put(splice.C, v, " ");
  put(splice.C, m.f, " Tm\r[()");
  put(splice.C, adv, "]TJ ");
  put(splice.C, t.leading, " TL\r");
  return true;
}

}  // namespace

bool SetGraphicsMatrix(TDocument& d, int32_t apag, const TMatrixx& matr, int32_t p1, int32_t p2) {
  TWrapSplice splice;
  if (apag < 0 || static_cast<uint32_t>(apag) >= d.pages.Count() || !GraphicsMatrixSplice(matr, p1, p2, splice) ||
      !SpliceablePage(d, apag))
    return false;
  TPageRec& page = *d.pages.GetObject(static_cast<uint32_t>(apag));
  StoreContent(page, WrapSplice(page.content.Bytes(), splice.p1, splice.O, splice.p2, splice.C));
  return true;
}

bool EditTextPosition(TDocument& d, int32_t apag, const ttext& run, const TMatrixx& matrixnew) {
  if (!Editable(d.pages, apag)) return false;
  TPageRec& page = *d.pages.GetObject(static_cast<uint32_t>(apag));
  const TFontRec* font = run.fontnr >= 0 && static_cast<uint32_t>(run.fontnr) < d.fonts.Count()
                             ? &d.fonts[static_cast<uint32_t>(run.fontnr)]
                             : nullptr;
  // The run's real advance is given back (Tz, Tf's sign, vertical writing), and a double-quote
  // run's spacing numbers stay with its operator behind the new matrix.
  TRunMove move;
  if (!MakeRunMove(page.content.Bytes(), run, matrixnew, run.matrix0, font && WritesVertically(*font), false, 0, move))
    return false;
  StoreContent(page, ApplyRunMove(page.content.Bytes(), move));
  return true;
}

bool DoMatrixTransformation(TDocument& d, const TMatrixx& rotmatrix) {
  return DoMatrixTransformation(d, rotmatrix, 0, 0, 0, TViewScale{});
}

namespace {

// The matrix of one object of a transform by mode (1 to 11) from its frame; false when the
// object is to be left as it is.
bool ModeMatrix(const TScreenRect& r, int32_t mode, float value, float value2, const TViewScale& view,
                const std::vector<float>& spaces, TMatrixx& M) {
  M = IdentityMatrix();
  const float k = view.k();
  auto f32 = [](double v) { return static_cast<float>(v); };
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  const float leftx = f32(r.left * double(k) + view.x0), topy = f32((view.height - r.top - 1) * double(k) + view.y0);
  switch (mode) {
    case 1: M.e = f32((double(value) - r.left) * k); break;
    case 2: M.f = f32((r.top - double(value)) * k); break;
    case 3: M.e = f32((double(value) - r.right) * k); break;
    case 4: M.f = f32((r.bottom - double(value)) * k); break;
    case 5: M.e = f32((double(value) - (w / 2 + r.left)) * k); break;
    case 6: M.f = f32((h / 2 + r.top - double(value)) * k); break;
    case 7:
    case 8:
    case 9:
      // A frame without height (width) has no scale that reaches a size.
      if ((mode != 8 && h == 0) || (mode != 7 && w == 0)) return false;
      if (mode != 8) M.d = f32(double(mode == 9 ? value2 : value) / h);
      if (mode != 7) M.a = f32(double(value) / w);
      MakeMatrixPointed(M, -leftx, -topy);
      break;
    case 10:
    case 11: {
      const size_t n = spaces.size();
      if (n < 2) break;
      const float at = static_cast<float>(mode == 10 ? r.top : r.left);
      if (at == value || at == value2) break;
      for (size_t i = 0; i < n; ++i) {
        if (spaces[i] != at) continue;
        const double target = value + double(i) * (double(value2) - value) / double(n - 1);
        if (mode == 10)
          M.f = f32((at - target) * double(k));
        else
          M.e = f32((target - at) * double(k));
        break;
      }
      break;
    }
    default: break;
  }
  return MatrixFinite(M);
}

}  // namespace

bool DoMatrixTransformation(TDocument& d, const TMatrixx& rotmatrix, int32_t mode, float value, float value2,
                            const TViewScale& view, const std::vector<float>& spaces) {
  const int32_t nr = d.globalrrepage > 0 ? d.globalrrepage : d.PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > d.pages.Count()) return false;
  if (mode > 11) return false;
  if (mode <= 0 && !MatrixFinite(rotmatrix)) return false;
  const int32_t apag = nr - 1;
  // From the last object to the first: each splice changes bytes only from its object's start
  // on, so the ranges still to come stay valid; the content is written once with all of them.
  // A shading paints through the clip in force: one painted under a clip that moves goes with it,
  // selected or not (it has no outline of its own to be selected by), by the clip's matrix.
  std::vector<int32_t> matrixof(d.texte.Count(), -1);  // whose frame gives an object its matrix
  std::vector<std::pair<int32_t, uint32_t>> movedclips;  // q depth and index of each moved clip in force
  int32_t depth = 0;
  for (uint32_t i = 0; i < d.texte.Count(); ++i) {
    const ttext& o = d.texte[i];
    if (o.page != nr) continue;
    if (o.selected) matrixof[i] = static_cast<int32_t>(i);
    if (o.objtyp != kObjPath) continue;
    if (o.saveclippath) {
      ++depth;
    } else if (o.restoreclippath) {
      if (depth > 0) --depth;
      while (!movedclips.empty() && movedclips.back().first > depth) movedclips.pop_back();
    } else if (o.issh) {
      if (!o.selected && !movedclips.empty()) matrixof[i] = static_cast<int32_t>(movedclips.back().second);
    } else if (o.setclip != 0 && o.selected) {
      movedclips.emplace_back(depth, i);
    }
  }
  auto matrixfor = [&](uint32_t i, TMatrixx& M) {
    if (mode <= 0) {
      M = rotmatrix;
      return true;
    }
    return ModeMatrix(ObjectFrame(d.texte[static_cast<uint32_t>(matrixof[i])]), mode, value, value2, view, spaces, M);
  };
  const std::vector<uint8_t>& content = d.pages[static_cast<uint32_t>(apag)].content.Bytes();
  std::vector<TWrapSplice> splices;
  for (uint32_t i = d.texte.Count(); i-- > 0;) {
    const ttext& o = d.texte[i];
    if (matrixof[i] < 0) continue;
    TMatrixx M;
    if (!matrixfor(i, M)) continue;
    TWrapSplice splice;
    if (o.objtyp == kObjText) {
      TMatrixx c1 = o.matrix1;
      // Without an inverse the run keeps its place: a singular CTM gives no sound matrix.
      if (!invertmatrix(c1)) continue;
      const TMatrixx tm = Then(Then(Then(o.matrix0, o.matrix1), M), c1);
      if (TextPositionSplice(o, tm, splice)) splices.push_back(std::move(splice));
    } else if (o.objtyp == kObjPicture || (o.objtyp == kObjPath && !o.saveclippath && !o.restoreclippath)) {
      TMatrixx inv = o.matrix0;
      if (!invertmatrix(inv)) continue;
      const TMatrixx T = Then(Then(o.matrix0, M), inv);
      bool made = false;
      if (o.objtyp == kObjPicture) {
        made = GraphicsMatrixSplice(T, o.streampos, PictureWrapEnd(content, PictureEnd(o)), splice);
      } else if (o.issh) {
        // The pair goes around the shading's name and "sh": between them it would break the operator.
        const int64_t name = NameOperandStart(content, o.streampos);
        if (name >= 0) made = GraphicsMatrixSplice(T, static_cast<int32_t>(name), o.streamend, splice);
      } else {
        made = GraphicsMatrixSplice(T, o.streamend2, o.streamend, splice);
      }
      if (made) splices.push_back(std::move(splice));
    }
  }
  if (!splices.empty() && SpliceablePage(d, apag)) {
    TPageRec& page = *d.pages.GetObject(static_cast<uint32_t>(apag));
    StoreContent(page, WrapSplices(page.content.Bytes(), splices));
  }
  d.maintainselection = true;
  InterpretAndRepaint(d, apag);
  d.SetStateToModified();
  return true;
}

bool RewritePathObject(TDocument& d, uint32_t index, const TVektorWriteBack& options) {
  if (index >= d.texte.Count()) return false;
  const ttext& o = d.texte[index];
  if (o.objtyp != kObjPath || !o.path || o.saveclippath || o.restoreclippath || o.issh) return false;
  const int32_t apag = o.page - 1;
  if (!Editable(d.pages, apag)) return false;
  for (uint32_t k = 0; k < o.path->Count(); ++k) {
    const TPathPoint& p = (*o.path)[k];
    if (!std::isfinite(p.x2) || !std::isfinite(p.y2) || !std::isfinite(p.cx1) || !std::isfinite(p.cy1) ||
        !std::isfinite(p.cx2) || !std::isfinite(p.cy2) || !std::isfinite(p.x1) || !std::isfinite(p.y1))
      return false;
  }
  const std::string text = VektorWriteBackText(o, options);
  if (text.empty()) return false;
  d.maintainselection = true;
  return ReCreateVektorPageSrc(d, apag, o.streamend2, o.streamend - 1, text, true);
}

}  // namespace vellumor
