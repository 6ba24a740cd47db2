// Where a click of a text-adding tool would put the new text: a band of the text's height from
// the pointer along the text's direction, the hint drawn in the chosen font, size, angle and
// colour, and red guides when the point is aligned with the left edge or the baseline of a run
// of the page. Only the overlay is drawn on; the click computes its own point.
#include <QAction>
#include <QDoubleSpinBox>
#include <cmath>
#include <numbers>

#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/Texts.h"
#include "interaction/PointerCommon.h"
#include "interaction/PointerMove.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/BitmapPart.h"

namespace vellumor {

namespace {

// Draws the hint for a text-adding tool on the overlay, following the pointer. One pass over the
// text runs finds the nearest left edge and baseline, and the point snaps to them when they are
// close enough. The band, the guides and the hint text are then built from that point with the
// dialog's size and angle. The overlay and the font are released at the end, also when drawing
// throws.
constexpr float kNoPlacementTarget = -16777215;

// The clamp keeps the value inside the 32-bit range, since converting a larger double to an
// integer is undefined.
int32_t PlacementRound(double v) { return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2e9, 2e9)); }

}  // namespace

void PreviewTextPlacement(TMainForm& f, TMainForm::TPressContext& pc) {
  f.setcursor_(pointer::crCross);
  const int32_t n = f.PageEdValue();
  if (n < 1 || static_cast<uint32_t>(n) > f.pages.Count() || !f.AddTextForm) return;
  std::unique_ptr<TBitmapPart> tbit;
  f.PrepareTBit(tbit);
  if (!tbit) return f.ReleaseTBit(tbit);
  gdi::HFONT created = nullptr, saved = nullptr;
  gdi::TCanvas& c = tbit->Canvas();
  try {
    const TPageRec& page = f.pages[static_cast<uint32_t>(n - 1)];
    const double dpi = pc.dpi > 0 ? pc.dpi : f.ViewDpi(), zoom = pc.zoom;
    const double mx = page.pagebox.x1, my = page.pagebox.y1, H = pc.H;
    const Qt::KeyboardModifiers keys = pc.shift;
    float dxmin = 100, dymin = 100;
    float Tx = kNoPlacementTarget, Ty = kNoPlacementTarget, XTy = 0, YTx1 = 0, YTx2 = 0;
    std::u16string face = f.FontDialog1 ? f.FontDialog1->Font.family().toStdU16String() : u"";
    int32_t x = pc.X, y = pc.Y;
    // With Shift held the scan is skipped, and the face stays the one of the font dialog.
    if (!(keys & Qt::ShiftModifier)) {
      const double k = dpi / 72 * zoom / 100;
      for (uint32_t i = 0; i < f.texte.Count(); ++i) {
        ttext& o = f.texte[i];
        if (o.objtyp != kObjText) continue;
        o.highlighted = false;
        // The face of the last run of the list stays for the hint.
        face = f.FontDialog1 ? f.FontDialog1->Font.family().toStdU16String() : u"";
        if (o.fontnr >= 0 && static_cast<uint32_t>(o.fontnr) < f.fonts.Count()) {
          const TFontRec& font = f.fonts[static_cast<uint32_t>(o.fontnr)];
          std::u16string name = font.facename.empty() ? font.basefont : font.facename;
          if (!name.empty() && name[0] == u'/') name.erase(0, 1);
          if (name.size() > 1) face = name;
        }
        if (o.page != n) continue;
        const auto A = static_cast<float>((double(o.xp) - mx) * k);
        // B is the run's lower edge and C its upper one. With H at 800, k at 1, the page box at 0,
        // yp at 700 and hoch at 12, B is 112 and C is 100.
        const auto B = static_cast<float>(H - (double(o.yp) - o.hoch - my) * k);
        const auto C = static_cast<float>(H - (double(o.yp) - my) * k);
        if (std::fabs(y - B) < dymin) {
          dymin = std::fabs(y - B), Ty = B, XTy = A;
        } else if (B == Ty && std::fabs(A - x) < std::fabs(XTy - x)) {
          XTy = A;
        }
        // A left edge counts only for runs whose baseline is within a tenth of the page height
        // from the pointer, so distant text does not attract it.
        if (std::fabs(x - A) < dxmin && std::fabs(B - y) < H * 0.1) {
          dxmin = std::fabs(x - A), Tx = A, YTx1 = B, YTx2 = C;
        } else if (A == Tx && std::fabs(B - y) < std::fabs(YTx1 - y)) {
          YTx1 = B, YTx2 = C;
        }
      }
    }
    // The guides start at the pointer's real place, so it is kept before the point snaps.
    const int32_t ox = x, oy = y;
    const bool free = (keys & Qt::AltModifier) != 0;
    // The reach grows with the zoom: 7 pixels at 100 percent, 14 at 200. Alt switches snapping
    // off.
    const bool alignx = !free && zoom * 7 / 100 > dxmin, aligny = !free && zoom * 7 / 100 > dymin;
    if (alignx) x = PlacementRound(Tx);
    if (aligny) y = PlacementRound(Ty);

    const TAddTextForm& dialog = *f.AddTextForm;
    // A negative height asks GDI for the character height without internal leading. 12 points at
    // 150 percent and 96 dpi give -24, and the sign also places the band above the baseline below.
    const int32_t h = PlacementRound(-dialog.FontSizeEd->value() * zoom / 100 * dpi / 72);
    const QAction* vector = f.Act(QStringLiteral("AddVectorText"));
    double phi = dialog.WinkelEd->value();
    if (vector && vector->isChecked() && f.GrafikBtnchecked && f.AddVectorTextForm.Made())
      phi = f.AddVectorTextForm->WinkelEd->value();
    phi += page.rotate;
    created = gdi::CreateFontW(h, 0, PlacementRound(phi * 10), PlacementRound(phi * 10), gdi::FW_NORMAL, 0, 0, 0,
                               f.languagesetto == 4 ? gdi::SHIFTJIS_CHARSET : gdi::ANSI_CHARSET,
                               gdi::OUT_TT_ONLY_PRECIS, gdi::CLIP_DEFAULT_PRECIS, gdi::PROOF_QUALITY, gdi::DEFAULT_PITCH,
                               face);
    saved = gdi::SelectObject(&c, created);
    const QColor colour = dialog.FarloColorComboBox1->Selected();
    c.SetTextColor(gdi::RGB(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                            static_cast<uint8_t>(colour.blue())));

    // Width plus height exceeds the image's diagonal, so the band runs past the edge at whatever
    // angle.
    const double theta = phi * std::numbers::pi / 180, L = double(tbit->image.width()) + tbit->image.height();
    const double sn = std::sin(theta), cs = std::cos(theta);
    // At angle 0 with h at -24, the band's upper corner is (x, y - 24) and its base runs right
    // from (x, y). At 90 degrees the corner is (x - 24, y) and the base runs upwards.
    const int32_t p1x = PlacementRound(x + h * sn), p1y = PlacementRound(y + h * cs);
    const int32_t p2x = PlacementRound(x + h * sn + L * cs), p2y = PlacementRound(y + h * cs - L * sn);
    const int32_t p4x = PlacementRound(x + L * cs), p4y = PlacementRound(y - L * sn);
    f.HighLightRect(c, TTextMarkInt{p1x, p1y, p2x, p2y, x, y, p4x, p4y});
    c.SetPen(gdi::RGB(0, 0, 0), 1);
    c.MoveTo(p1x, p1y);
    c.LineTo(p2x, p2y);
    c.MoveTo(p1x, p1y);
    c.LineTo(x, y);
    c.LineTo(p4x, p4y);
    if (!free) {
      c.SetPen(gdi::RGB(255, 0, 0), 1);
      if (alignx) {
        c.MoveTo(x, oy);
        c.LineTo(x, PlacementRound(YTx1));
        c.LineTo(x, PlacementRound(YTx2));
      }
      if (aligny) {
        c.MoveTo(ox, y);
        c.LineTo(PlacementRound(XTy), y);
      }
      c.SetPen(gdi::RGB(0, 0, 0), 1);
    }
    c.SetBrushClear();
    c.TextOutW(p1x, p1y, Text(50).toStdU16String());
  } catch (...) {
    // A failed preview leaves the screen as it was.
  }
  // The old font must be selected back before the new one is deleted, since GDI does not delete an
  // object that is in use.
  if (created) {
    gdi::SelectObject(&c, saved);
    gdi::DeleteObject(created);
  }
  f.ReleaseTBit(tbit);
}

}  // namespace vellumor
