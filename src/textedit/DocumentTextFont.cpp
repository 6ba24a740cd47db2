// A text run in another font: the run's own text object (the restyling isolation) names the
// font, and its strings are written again in that font's codes, so that the text reads the same.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Helpers.h"
#include "document/Document.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/RestyleOperators.h"
#include "textedit/RunStrings.h"

namespace vellumor {

namespace {

// 2 x 2 products of [a b; c d] rows, as the text matrices multiply.
std::array<double, 4> RunFontTimes(const std::array<double, 4>& l, const std::array<double, 4>& r) {
  return {l[0] * r[0] + l[1] * r[2], l[0] * r[1] + l[1] * r[3], l[2] * r[0] + l[3] * r[2],
          l[2] * r[1] + l[3] * r[3]};
}

// A skew of an odd multiple of 90 degrees has no tangent.
bool RunFontSkewUsable(double degrees) {
  // The remainder by 180 folds each odd multiple of 90 onto 90: 270 leaves 90 and is refused,
  // while 89 passes. The tolerance also refuses angles so close to it that the tangent would be
  // enormous.
  return std::isfinite(degrees) && std::fabs(std::fmod(std::fabs(degrees), 180.0) - 90.0) > 1e-9;
}

}  // namespace

// Gives the four linear entries of m after skewing, turning and scaling, with angles in degrees
// and 100 percent as unchanged size. The shift in m takes no part. The result is empty for a
// percent of zero or less and for input that is not finite.
std::optional<std::array<double, 4>> TDocument::RunFontMatrix(const TMatrixx& m, double angle, double skewx,
                                                               double skewy, double percent) {
  // The comparison is negated because NaN fails every comparison and has to be refused as well.
  if (!(percent > 0) || !std::isfinite(percent) || !std::isfinite(angle) || !RunFontSkewUsable(skewx) ||
      !RunFontSkewUsable(skewy))
    return std::nullopt;
  const double r = angle * std::numbers::pi / 180;
  const std::array<double, 4> rotation{std::cos(r), std::sin(r), -std::sin(r), std::cos(r)};
  // skewx stands in the third entry, so 45 degrees adds y to x; skewy stands in the second and
  // adds x to y.
  const std::array<double, 4> skew{1, std::tan(skewy * std::numbers::pi / 180), std::tan(skewx * std::numbers::pi / 180),
                                   1};
  // With row vectors the left factor acts first: the skew, then the rotation, then the run's
  // matrix. Another order would slant the text differently.
  std::array<double, 4> q = RunFontTimes(skew, RunFontTimes(rotation, {m.a, m.b, m.c, m.d}));
  for (double& v : q) {
    v *= percent / 100;
    // Finite input can still overflow in the products, hence this second test.
    if (!std::isfinite(v)) return std::nullopt;
  }
  return q;
}

// Refusal codes: 0 accepted, 1 zero scale, 2 clipping, 3 no usable page, run, font name or place,
// 4 a character the new font cannot write. With write false the same checks run and the increase
// is reported, but the page stays as it is.
TDocument::TRunFontResult TDocument::SetRunFont(int32_t nr, uint32_t index, const TRunFont& f, bool write) {
  TRunFontResult result;
  result.refusal = 3;
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count() || index >= texte.Count()) return result;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(nr - 1));
  const ttext& run = texte[index];
  if (!page.contentdecoded || run.objtyp != kObjText || run.page != nr || f.fontname.empty()) return result;
  const std::vector<uint8_t>& all = page.content.Bytes();
  // The buffer may be longer than contentlen, so only the valid part is copied; a negative length
  // counts as empty.
  const std::vector<uint8_t> bytes(all.begin(),
                                   all.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                     all.size(), static_cast<size_t>(std::max(page.contentlen, 0)))));
  TRunChange change;
  change.kind = TRunChange::font;
  change.coloroperator = getColorCommand(f.color.value_or(run.col2), false);
  change.sizefactor = f.sizefactor;
  change.matrix = f.matrix;
  change.charspace = f.charspace;
  change.wordspace = f.wordspace;
  change.hscale = f.hscale;
  if (f.matrix)
    for (double v : *f.matrix)
      if (!std::isfinite(v)) return result;
  TRunIsolation iso;
  switch (IsolateTextRun(run, bytes, f.fontname, change, iso)) {
    case TRunRefusal::none: break;
    case TRunRefusal::zeroscale: result.refusal = 1; return result;
    case TRunRefusal::clipping: result.refusal = 2; return result;
    case TRunRefusal::noplace: return result;
  }
  std::vector<uint8_t> out;
  int64_t grown = 0;
  // Codes are written again only for a different font; with a negative number or the same font the
  // old strings stay.
  if (f.fontnr >= 0 && f.fontnr != run.fontnr) {
    const std::vector<TRunString> strings = ReadRunStrings(*this, nr, {{run.streampos, run.streamend}}, run.fontnr);
    std::vector<TStringOperand> ops;
    std::vector<std::optional<std::string>> replacement;
    for (const TRunString& s : strings) {
      std::optional<TMissingCharacter> missing;
      replacement.push_back(EncodeRunString(*this, s, s.text, f.fontnr, missing));
      // One character without a code refuses the whole run, and nothing has been written to the
      // page by then.
      if (missing) {
        result.refusal = 4;
        result.missing = missing->ch;
        return result;
      }
      ops.push_back(s.op);
    }
    out = ReplaceStringOperands(std::span<const uint8_t>(bytes.data(), bytes.size()), ops, replacement);
    // The strings lie inside the isolated range, so only its end moves: if (ab) becomes
    // <00010002>, grown is 6 and the range ends 6 bytes later.
    grown = static_cast<int64_t>(out.size()) - static_cast<int64_t>(bytes.size());
  } else {
    out = bytes;
  }
  result.refusal = 0;
  result.increase = static_cast<int32_t>(iso.A.size());
  if (!write) return result;
  // The byte positions in texte are not adjusted here, so a caller changing several runs has to
  // mind their order.
  std::vector<uint8_t> spliced = WrapSplice(out, iso.from, iso.A, iso.too + grown, iso.B);
  page.contentlen = static_cast<int32_t>(spliced.size());
  page.content = std::move(spliced);
  page.changed = true;
  return result;
}

TDocument::TRestyleCount TDocument::RefontSelectedRuns(int32_t nr, int32_t fontnr2, double factor,
                                                      char32_t& missing) {
  TRestyleCount count;
  missing = 0;
  TRunFont f;
  // RunFontName takes the page as an index from zero, nr counts from one.
  f.fontname = WideToByteString(RunFontName(fontnr2, nr - 1));
  f.fontnr = fontnr2;
  f.sizefactor = factor;
  // From the last run on: a splice leaves the byte ranges of the runs in front of it valid.
  for (uint32_t i = texte.Count(); i-- > 0;) {
    const ttext& o = texte[i];
    if (!o.selected || o.page != nr || o.objtyp != kObjText) continue;
    const TRunFontResult r = SetRunFont(nr, i, f);
    if (r.refusal == 0) {
      ++count.changed;
      continue;
    }
    ++count.leftalone;
    // Only the first failure met is kept, which is that of the run standing last in texte.
    if (r.refusal == 4 && missing == 0) missing = r.missing;
  }
  return count;
}

}  // namespace vellumor
