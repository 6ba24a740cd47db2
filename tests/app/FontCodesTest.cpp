// The main window's widths of a text run from its font, measured with the installed faces where
// the font gives none.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "fonts/MemoryFace.h"
#include "platform/gdi/GdiFonts.h"
#include "support/TestSupport.h"
#include "support/PagePdfs.h"

using namespace vellumor;
using testsupport::AddRun;

namespace {

// Advance of a character of Liberation Sans (Arial's stand-in) in whole pixels at `pixels` per em.
int32_t LiberationPixels(char16_t c, int32_t pixels) {
  testsupport::MemoryFace face(testsupport::kLiberationSans);
  if (!face) return -1;
  FT_Set_Pixel_Sizes(face.face(), 0, pixels);
  FT_Load_Char(face.face(), c, FT_LOAD_NO_HINTING);
  return static_cast<int32_t>(std::lround(face.face()->glyph->linearHoriAdvance / 65536.0));
}

}  // namespace

TEST(RenderTextWids, WidthsOfTheRunsFont) {
  testsupport::Responder responder;
  TMainForm form;
  gdi::SetScreenLogPixels(96);
  TFontRec* simple = form.fonts.Add();
  simple->firstchar = 32;
  simple->haswidth[65 - 32] = true;
  simple->widths[65 - 32] = 500;
  simple->facename = u"Helvetica";
  TFontRec* courier = form.fonts.Add();
  courier->facename = u"Courier";
  TFontRec* cid = form.fonts.Add();
  cid->hascidwidths = true;
  cid->cidwidths = std::make_unique<TCIDWidths>();
  cid->cidwidths->dw = 1000;
  TFontRec* arial = form.fonts.Add();
  arial->facename = u"Arial";

  ttext* run = AddRun(form, 0, u"A", 12, 12);
  run->adds = {3.0f};
  form.RenderTextWids();
  ASSERT_EQ(run->wids.size(), 1u);
  EXPECT_FLOAT_EQ(run->wids[0], 6.0f);
  EXPECT_FLOAT_EQ(run->adds[0], 0.0f);
  EXPECT_EQ(form.afont, &form.fonts[0]);

  run = AddRun(form, 1, u"iW", 12, 20);
  form.RenderTextWids();
  ASSERT_EQ(run->wids.size(), 2u);
  EXPECT_FLOAT_EQ(run->wids[0], 7.2f);
  EXPECT_FLOAT_EQ(run->wids[1], 7.2f);
  run = AddRun(form, 2, u"\u4E00", 12, 12);
  form.RenderTextWids();
  ASSERT_EQ(run->wids.size(), 1u);
  EXPECT_FLOAT_EQ(run->wids[0], 12.0f);

  // Measured with the installed face at the effective size (12 pt = 16 px at 96 dpi), scaled
  // from the effective size to the Tf size.
  const int32_t px = LiberationPixels(u'W', 16);
  ASSERT_GT(px, 0);
  run = AddRun(form, 3, u"W", 6, 12);
  form.RenderTextWids();
  ASSERT_EQ(run->wids.size(), 1u);
  EXPECT_NEAR(run->wids[0], px * 72.0 / 96 * 6 / 12, 0.38);

  // An invalid font number leaves the run alone, old widths included.
  run = AddRun(form, 4, u"AB", 12, 12);
  run->wids = {1.0f, 2.0f};
  form.RenderTextWids();
  EXPECT_EQ(run->wids, (std::vector<float>{1.0f, 2.0f}));
  run->fontnr = -1;
  form.RenderTextWids();
  EXPECT_EQ(run->wids, (std::vector<float>{1.0f, 2.0f}));
}
