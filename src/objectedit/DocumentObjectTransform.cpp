// Objects moved, scaled, turned and skewed by operators written around their bytes in the page
// content: a "cm" pair around pictures and paths, a new text matrix in front of a text run.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "document/Document.h"
#include "objectedit/ContentOperators.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/ObjectTransform.h"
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

bool ReCreateVektorPageSrc(TDocument& d, int32_t apag, int32_t from, int32_t too, const std::string& inserttext,
                                      bool interpretit) {
  if (!Editable(d.pages, apag)) return false;
  TPageRec& page = *d.pages.GetObject(static_cast<uint32_t>(apag));
  const std::vector<uint8_t>& old = page.content.Bytes();
  const int64_t n = std::min<int64_t>(static_cast<int64_t>(old.size()), std::max(page.contentlen, 0));
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(n) + inserttext.size());
  // The text goes in where `from` is met; a range starting past the end, or ending before it
  // starts, inserts nothing.
  for (int64_t i = 0; i < n; ++i) {
    if (i < from || i > too) {
      out.push_back(old[static_cast<size_t>(i)]);
    } else if (i == from) {
      out.insert(out.end(), inserttext.begin(), inserttext.end());
    }
  }
  StoreContent(page, std::move(out));
  if (interpretit) {
    d.InterpretPageAgain(apag);
    d.RepaintView();
    d.SetStateToModified();
  }
  return true;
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
  auto n = [](double v) { return TransformNumberText(v); };
  splice.p1 = run.streampos;
  splice.p2 = run.streamend2;
  splice.O = " 0 TL " + n(matrixnew.a) + " " + n(matrixnew.b) + " " + n(matrixnew.c) + " " + n(matrixnew.d) + " " +
             n(e) + " " + n(f) + " Tm\r";
  splice.C = " " + MatrixNumbers(m) + " Tm\r[()" + n(adv) + "]TJ " + n(t.leading) + " TL\r";
  return true;
}

}  // namespace

bool SetGraphicsMatrix(TDocument& d, int32_t apag, const TMatrixx& matr, int32_t p1, int32_t p2) {
  TWrapSplice splice;
  if (!Editable(d.pages, apag) || !GraphicsMatrixSplice(matr, p1, p2, splice)) return false;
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
  const int32_t nr = d.globalrrepage > 0 ? d.globalrrepage : d.PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > d.pages.Count()) return false;
  if (!MatrixFinite(rotmatrix)) return false;
  const int32_t apag = nr - 1;
  // From the last object to the first: each splice changes bytes only from its object's start
  // on, so the ranges still to come stay valid; the content is written once with all of them.
  // A shading paints through the clip in force: one painted under a clip that moves goes with it,
  // selected or not (it has no outline of its own to be selected by).
  std::vector<bool> shadingmoves(d.texte.Count(), false);
  std::vector<int32_t> movedclips;  // the q depth of each moved clip still in force
  int32_t depth = 0;
  for (uint32_t i = 0; i < d.texte.Count(); ++i) {
    const ttext& o = d.texte[i];
    if (o.page != nr || o.objtyp != kObjPath) continue;
    if (o.saveclippath) {
      ++depth;
    } else if (o.restoreclippath) {
      if (depth > 0) --depth;
      while (!movedclips.empty() && movedclips.back() > depth) movedclips.pop_back();
    } else if (o.issh) {
      shadingmoves[i] = o.selected || !movedclips.empty();
    } else if (o.setclip != 0 && o.selected) {
      movedclips.push_back(depth);
    }
  }
  const std::vector<uint8_t>& content = d.pages[static_cast<uint32_t>(apag)].content.Bytes();
  std::vector<TWrapSplice> splices;
  for (uint32_t i = d.texte.Count(); i-- > 0;) {
    const ttext& o = d.texte[i];
    if (o.page != nr || !(o.selected || shadingmoves[i])) continue;
    TWrapSplice splice;
    if (o.objtyp == kObjText) {
      TMatrixx c1 = o.matrix1;
      // Without an inverse the run keeps its place: a singular CTM gives no sound matrix.
      if (!invertmatrix(c1)) continue;
      const TMatrixx tm = Then(Then(Then(o.matrix0, o.matrix1), rotmatrix), c1);
      if (TextPositionSplice(o, tm, splice)) splices.push_back(std::move(splice));
    } else if (o.objtyp == kObjPicture || (o.objtyp == kObjPath && !o.saveclippath && !o.restoreclippath)) {
      TMatrixx inv = o.matrix0;
      if (!invertmatrix(inv)) continue;
      const TMatrixx T = Then(Then(o.matrix0, rotmatrix), inv);
      bool made = false;
      if (o.objtyp == kObjPicture) {
        made = GraphicsMatrixSplice(T, o.streampos, o.streamend + 2, splice);
      } else if (o.issh) {
        // The pair goes around the shading's name and "sh": between them it would break the operator.
        if (!shadingmoves[i]) continue;
        const int64_t name = NameOperandStart(content, o.streampos);
        if (name >= 0) made = GraphicsMatrixSplice(T, static_cast<int32_t>(name), o.streamend, splice);
      } else {
        made = GraphicsMatrixSplice(T, o.streamend2, o.streamend, splice);
      }
      if (made) splices.push_back(std::move(splice));
    }
  }
  if (!splices.empty() && Editable(d.pages, apag)) {
    TPageRec& page = *d.pages.GetObject(static_cast<uint32_t>(apag));
    StoreContent(page, WrapSplices(page.content.Bytes(), splices));
  }
  d.maintainselection = true;
  d.InterpretPageAgain(apag);
  d.pages[static_cast<uint32_t>(apag)].repaintneeded = true;
  d.RepaintView();
  d.SetStateToModified();
  return true;
}

bool RewritePathObject(TDocument& d, uint32_t index) {
  if (index >= d.texte.Count()) return false;
  const ttext& o = d.texte[index];
  // A clip must stay in force after the path: it cannot go inside q ... Q.
  if (o.objtyp != kObjPath || !o.path || o.saveclippath || o.restoreclippath || o.setclip) return false;
  const int32_t apag = o.page - 1;
  if (!Editable(d.pages, apag)) return false;
  // The segments are in page units: the matrix in force there is taken back inside q ... Q.
  TMatrixx inv = o.matrix0;
  if (!invertmatrix(inv)) return false;
  for (uint32_t k = 0; k < o.path->Count(); ++k) {
    const TPathPoint& p = (*o.path)[k];
    if (!std::isfinite(p.x2) || !std::isfinite(p.y2) || !std::isfinite(p.cx1) || !std::isfinite(p.cy1) ||
        !std::isfinite(p.cx2) || !std::isfinite(p.cy2))
      return false;
  }
  const std::u16string& cmd = o.textcommand;
  const size_t blank = cmd.find_last_of(u' ');
  std::string paint;
  for (char16_t ch : blank == std::u16string::npos ? cmd : cmd.substr(blank + 1)) paint += static_cast<char>(ch);
  const std::string text = "q\r\n" + MatrixNumbers(inv) + " cm" + kCrLf + PathSegmentsText(*o.path) +
                           (paint.empty() ? "S" : paint) + kCrLf + "Q" + kCrLf;
  d.maintainselection = true;
  return ReCreateVektorPageSrc(d, apag, o.streamend2, o.streamend - 1, text, true);
}

}  // namespace vellumor
