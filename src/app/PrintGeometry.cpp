#include "app/PrintGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/PageGeometry.h"

namespace vellumor {

namespace {

constexpr float kPrintMmPerInch = 25.39995f;
// A page whose rendering would be this many units wide or wider is rendered at a lower zoom and
// stretched more, so that the printed size stays while the picture stays affordable.
constexpr double kMaxRenderUnits = 5000;

}  // namespace

TPrintPlacement PlacePrintedPage(const TPrintSettings& s, int32_t printerdpi, int32_t viewdpi, int32_t paperw,
                                 int32_t paperh, double boxw, double boxh, int32_t rotate) {
  TPrintPlacement out;
  const double P = printerdpi;
  // A resolution of 0 (a printer that reports none, or a setting of 0) cannot scale anything.
  if (!(P > 0) || viewdpi <= 0) {
    out.blank = true;
    return out;
  }
  const double D = s.physicalres || !(s.dpi > 0) ? P : static_cast<double>(s.dpi);
  const float q = static_cast<float>(P / D);
  double availw = paperw, availh = paperh;
  double z = static_cast<double>(s.zoom) * D / viewdpi;
  out.pw = RoundEven(boxw * P / 72);
  out.ph = RoundEven(boxh * P / 72);
  if (rotate == 90 || rotate == 270) std::swap(out.pw, out.ph);
  const double mx = static_cast<double>(s.marginx) * P / kPrintMmPerInch;
  const double my = static_cast<double>(s.marginy) * P / kPrintMmPerInch;
  availw -= RoundEven(2 * mx);
  availh -= RoundEven(2 * my);
  out.clipleft = RoundEven(mx);
  out.cliptop = RoundEven(my);
  out.clipright = RoundEven(availw + mx);
  out.clipbottom = RoundEven(availh + my);
  out.paintx = RoundEven((static_cast<double>(s.marginx) + s.movex) / kPrintMmPerInch * P);
  out.painty = RoundEven((static_cast<double>(s.marginy) + s.movey) / kPrintMmPerInch * P);
  // An empty page, or no paper left inside the margins: the sheet stays blank.
  if (out.pw <= 0 || out.ph <= 0 || availw <= 0 || availh <= 0) {
    out.blank = true;
    return out;
  }
  if (s.scalemode == 1 || (s.scalemode == 2 && (out.pw > availw || out.ph > availh))) {
    const double base = D * 100 / viewdpi;
    if (availh / out.ph <= availw / out.pw)
      z = base * availh / out.ph;
    else
      z = base * availw / out.pw;
  }
  float ratio = q;
  if (boxw * z / 100 >= kMaxRenderUnits) {
    const int32_t w = RoundEven(boxw);
    const double newz = w > 0 ? 500000.0 / w : z;
    ratio = static_cast<float>(q * z / newz);
    z = newz;
  }
  out.zoom = RoundEven(z);
  out.ratio = ratio;
  if (out.zoom <= 0) out.blank = true;
  return out;
}

TPreviewGeometry PreviewGeometry(int32_t W, int32_t H, int32_t pW, int32_t pH, int32_t P, double pw, double ph,
                                 double zoom, int32_t scalemode, double marginx, double marginy, double movex,
                                 double movey) {
  TPreviewGeometry g;
  // No paper size, no resolution or no room: only the background.
  if (pW <= 0 || pH <= 0 || P <= 0 || W <= 8 || H <= 8) return g;
  int64_t c = static_cast<int64_t>(W) * pH / pW;
  int64_t e = W - 8;
  if (c > H - 8) {
    c = H - 8;
    e = static_cast<int64_t>(H) * pW / pH;
  }
  if (c <= 0 || e <= 0) return g;
  g.paperw = static_cast<int32_t>(e);
  g.paperh = static_cast<int32_t>(c);
  g.paperleft = static_cast<int32_t>((W - e - 8) / 2 + 4);
  g.papertop = static_cast<int32_t>((H - c - 8) / 2 + 4);
  const double pwi = static_cast<double>(pW) / P, phi = static_cast<double>(pH) / P;
  g.marginx = RoundEven(marginx / kPrintMmPerInch * e / pwi);
  g.marginy = RoundEven(marginy / kPrintMmPerInch * c / phi);
  const int64_t r = e - 2 * g.marginx, t = c - 2 * g.marginy;
  const double scale = scalemode == 0 ? zoom / 100 : 1.0;
  int64_t v = RoundEven(pw * scale * e / pwi);
  int64_t u = RoundEven(ph * scale * c / phi);
  g.empty = false;
  g.clipleft = g.paperleft + g.marginx + 1;
  g.cliptop = g.papertop + g.marginy + 1;
  g.clipright = static_cast<int32_t>(g.paperleft + g.marginx + r - 1);
  g.clipbottom = static_cast<int32_t>(g.papertop + g.marginy + t - 1);
  // An empty page picture, or margins that leave no room: paper and margins only.
  if (v <= 0 || u <= 0 || r <= 0 || t <= 0) return g;
  if (scalemode == 1 || (scalemode == 2 && (v > e || u > c))) {
    const int64_t a = RoundEven(static_cast<double>(u) * r / v);
    if (a > t) {
      v = RoundEven(static_cast<double>(v) * t / u);
      u = t;
    } else {
      v = r;
      u = a;
    }
  }
  g.picx = g.paperleft + g.marginx + RoundEven(movex / kPrintMmPerInch * e / pwi);
  g.picy = g.papertop + g.marginy + RoundEven(movey / kPrintMmPerInch * c / phi);
  g.picw = static_cast<int32_t>(v);
  g.pich = static_cast<int32_t>(u);
  return g;
}

}  // namespace vellumor
