// Page tools that take two presses on the page view: crop (this, all, odd or even pages), fine
// rotation by a drawn line, and a part of the page copied as a picture.
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <cmath>
#include <numbers>

#include "app/MainForm.h"
#include "interaction/HitTests.h"
#include "interaction/PressContext.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "render/PaintBox.h"

namespace vellumor {

void TMainForm::PageCrop1Click(int32_t which) {
  inpagecrop = true;
  inpagecropstart = false;
  inpagecropallpages = which != 0;
  inpagecropoddpages = which == 2;
  inpagecropevenpages = which == 3;
  pagecropmode = 0;
}

void TMainForm::CopyasBitmapBtnExecute() {
  inpagecopy = true;
  inpagecopystart = false;
  pagecopymode = 0;
}

void TMainForm::CopyPageToClipboard(int32_t apag) {
  if (apag < 0 || static_cast<uint32_t>(apag) >= pages.Count()) return;
  gdi::TCanvas nowhere;  // the picture destination needs no canvas
  bool again = true;
  FreeDib(theconvertdib);
  const float zoom = zoomed ? static_cast<float>(zoomed->value()) : 100.0f;
  for (int pass = 0; again && pass < 8; ++pass)
    PaintPage(nowhere, apag + 1, zoom, false, 1, 0, 0, again, nullptr, false, true);
  if (theconvertdib.poi && !surfacetoolarge) {
    CopyDibToClipBoard(theconvertdib);
  }
  FreeDib(theconvertdib);
}

namespace {

// The rectangle between two presses in content units, ordered.
TPageBox PressBox(int32_t sx, int32_t sy, int32_t x, int32_t y, int32_t h, double zoom, int32_t dpi,
                  const TPageBox& shown) {
  const double k = 100.0 / zoom * 72.0 / dpi;
  TPageBox b{static_cast<float>(sx * k + shown.x1), static_cast<float>((h - sy - 1) * k + shown.y1),
             static_cast<float>(x * k + shown.x1), static_cast<float>((h - y - 1) * k + shown.y1)};
  NormalizeBox(b);
  return b;
}

}  // namespace

void TMainForm::PageToolPress(TPressContext& pc) {
  auto repaint = [&] {
    CalcScrollRange();
    if (PageControl2 && PageControl2->currentIndex() == 2) PaintBox2Paint();
    PaintPageNr(pc.page - 1);
  };
  auto first = [&](bool& start) {
    pagecropstartx = pc.X, pagecropstarty = pc.Y;
    start = true;
  };
  if (inpagecrop) {
    const int32_t n = ++pagecropmode;
    if (n == 1) {
      first(inpagecropstart);
      inpagecopy = false;
    } else if (n == 2) {
      inpagecrop = false;
      const TPageBox b = PressBox(pagecropstartx, pagecropstarty, pc.X, pc.Y, pc.H, pc.zoom, pc.dpi, apage->pagebox);
      // A box without width or height would leave nothing of the page to show.
      if (b.x1 == b.x2 || b.y1 == b.y2) return;
      auto crop = [&](int32_t i) {
        TPageRec& p = pages[static_cast<uint32_t>(i - 1)];
        p.hascropbox = true;
        p.cropbox = b;
        SaveForUndo(i);
      };
      const int32_t count = static_cast<int32_t>(pages.Count());
      if (inpagecropoddpages || inpagecropevenpages || inpagecropallpages) {
        for (int32_t i = 1; i <= count; ++i)
          if ((!inpagecropoddpages && !inpagecropevenpages) || (inpagecropoddpages && i % 2 == 1) ||
              (inpagecropevenpages && i % 2 == 0))
            crop(i);
      } else {
        crop(pc.page);
      }
      SetStateToModified();
      repaint();
      SetScrollposToPage();
    }
    return;
  }
  if (inpagefinerot) {
    const int32_t n = ++inpagefinerotmode;
    if (n == 1) {
      first(inpagefinerotstart);
      inpagecopy = false;
    } else if (n == 2) {
      inpagefinerot = false;
      // Two presses on one point draw no line, so there is no angle to turn by.
      if (pc.X == pagecropstartx && pc.Y == pagecropstarty) return;
      double a = std::atan2(static_cast<double>(pc.Y - pagecropstarty), static_cast<double>(pc.X - pagecropstartx)) *
                 180.0 / std::numbers::pi;
      while (a > 45) a -= 90;
      while (a < -45) a += 90;
      try {
        if (PageRotatePhysical(pc.page, static_cast<float>(a), true)) {
          SetStateToModified();
          repaint();
        }
      } catch (const std::exception&) {
        // the page stays as it was
      }
    }
    return;
  }
  if (inpagecopy) {
    const int32_t n = ++pagecopymode;
    if (n == 1) {
      first(inpagecopystart);
      inpagecrop = false;
    } else if (n == 2) {
      inpagecopy = false;
      TPageRec& p = *apage;
      const TPageBox b = PressBox(pagecropstartx, pagecropstarty, pc.X, pc.Y, pc.H, pc.zoom, pc.dpi, p.pagebox);
      if (b.x1 == b.x2 || b.y1 == b.y2) return;
      // The crop lasts for the copy only: put the page's own box back afterwards instead of an
      // undo, which would also drop edits made since the last undo level.
      const bool had = p.hascropbox;
      const TPageBox kept = p.cropbox;
      p.hascropbox = true;
      p.cropbox = b;
      CalcScrollRange();
      CopyPageToClipboard(pc.page - 1);
      apage = &pages[static_cast<uint32_t>(pc.page - 1)];
      apage->hascropbox = had;
      apage->cropbox = kept;
      repaint();
    }
  }
}

}  // namespace vellumor
