// Pages of the open document interpreted again: the document's resources, the selection kept
// across a new interpretation, runs that never nest, and the colour converters.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "interpret/Functions.h"
#include "interpret/ObjectMerge.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
using ::testsupport::OpenPage;

namespace {

std::vector<const ttext*> RunsOf(const TDocument& form) {
  std::vector<const ttext*> runs;
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    if (form.texte[i].objtyp == kObjText) runs.push_back(&form.texte[i]);
  return runs;
}

// The colour-space record the page knows under name.
TTColor* ColorSpaceNamed(TDocument& form, const std::u16string& name) {
  for (uint32_t i = 0; i < form.colors.Count(); ++i)
    for (uint32_t j = 0; form.colors[i].pages && j < form.colors[i].pages->Count(); ++j)
      if ((*form.colors[i].pages)[j].name == name) return &form.colors[i];
  return nullptr;
}

}  // namespace

TEST(InterpretPage, RunsUseTheDocumentsFontsAndResources) {
  ::testsupport::TempDir dir;
  TDocument form;
  OpenPage(form, dir, "/G gs BT /F1 10 Tf 72 700 Td (Hi) Tj ET");
  form.InterpretPageAgain(0);
  const auto runs = RunsOf(form);
  ASSERT_EQ(runs.size(), 1u);
  const ttext& r = *runs[0];
  EXPECT_EQ(r.textobj->text, u"Hi");
  ASSERT_GE(r.fontnr, 0);
  EXPECT_EQ(form.fonts[static_cast<uint32_t>(r.fontnr)].basefont, u"/Helvetica");
  // Helvetica's H is 722 and i 222 units wide.
  ASSERT_EQ(r.wids.size(), 2u);
  EXPECT_NEAR(r.wids[0], 7.22, 1e-5);
  EXPECT_NEAR(r.wids[1], 2.22, 1e-5);
  EXPECT_FLOAT_EQ(r.xp, 72);
  EXPECT_EQ(r.page, 1);
  EXPECT_EQ(r.gstatenr, 1);
  EXPECT_EQ(r.gstatename, u"/G");
}

TEST(InterpretPage, SelectionStaysAtItsPlaceFromTheEndOfThePage) {
  ::testsupport::TempDir dir;
  TDocument form;
  OpenPage(form, dir, "0 0 m 1 1 l S 0 0 m 2 2 l S 0 0 m 3 3 l S");
  form.InterpretPageAgain(0);
  ASSERT_EQ(form.texte.Count(), 3u);
  form.texte[1].selected = true;
  // Objects added at the start of the page: the selection keeps to the second-last object.
  TPageRec& page = form.pages[0];
  ::testsupport::SetPageContent(page, "0 0 m 9 9 l S q Q " + ::testsupport::PageContent(page));
  form.maintainselection = true;
  form.InterpretPageAgain(0);
  EXPECT_FALSE(form.maintainselection);
  ASSERT_EQ(form.texte.Count(), 6u);
  for (uint32_t i = 0; i < form.texte.Count(); ++i)
    EXPECT_EQ(form.texte[i].selected, i == 4) << i;
  EXPECT_EQ(form.globalrrepage, 1);
}

// A page of many objects interpreted again has room at once for about as many as it held, so a
// run that makes a few more (an edit's q and Q) is never moved to a larger block; a page of many
// more objects than its list's step still comes out whole and in order.
TEST(InterpretPage, APageInterpretedAgainHasRoomForItsObjects) {
  ::testsupport::TempDir dir;
  TDocument form;
  std::string content = "BT /F1 10 Tf ";
  for (int i = 0; i < 5000; ++i) content += "(r" + std::to_string(i) + ") Tj 0 1 Td ";
  content += "ET";
  OpenPage(form, dir, content);
  form.InterpretPageAgain(0);
  const uint32_t held = form.texte.Count();
  ASSERT_EQ(held, 5002u);
  EXPECT_EQ(form.texte[held - 2].textobj->text, u"r4999");
  TPageRec& page = form.pages[0];
  ::testsupport::SetPageContent(page, "q 1 0 0 1 5 5 cm " + ::testsupport::PageContent(page) + " Q");
  const uint32_t room = RoomForPageAgain(form.texte, 1);
  ASSERT_GE(room, held + 2);
  form.InterpretPageAgain(0);
  ASSERT_EQ(form.texte.Count(), held + 2);
  // One block, the one taken at the start: the run never moved its objects.
  EXPECT_EQ(form.texte.MemSize() / sizeof(ttext), room);
  for (uint32_t i = 0; i < 5000; ++i)
    ASSERT_EQ(::testsupport::ShowUtf16(form.texte[i + 2].textobj->text), "r" + std::to_string(i));
}

TEST(InterpretPage, ARunNeverStartsInsideAnother) {
  ::testsupport::TempDir dir;
  TDocument form;
  OpenPage(form, dir, "0 0 m 1 1 l S");
  form.InterpretPageAgain(0);
  ASSERT_EQ(form.texte.Count(), 1u);
  form.pages[0].interpreted = true;
  // A call while a run is in progress (a paint from inside a question of the run) does nothing
  // but note the page, which the end of the outer run sends back to the painter.
  form.interpretingnow = true;
  ::testsupport::SetPageContent(form.pages[0], "");
  form.InterpretPageAgain(0);
  EXPECT_EQ(form.texte.Count(), 1u);
  form.interpretingnow = false;
  std::vector<uint8_t> content;
  int32_t len = 0;
  ttext* cur = nullptr;
  TDynaArray<ttext> other{&cur};
  form.InterPretPage(content, len, 0, false, false, nullptr, other, form.Ltexte, false, false, 0, 0);
  EXPECT_FALSE(form.pages[0].interpreted);
  EXPECT_TRUE(form.skippedinterpretpages.empty());
  EXPECT_FALSE(form.interpretingnow);
}

// Lab colours and tints go through the window's converters: L* 50 through the sRGB curve, and
// a Separation's function evaluated for its tint. The space records are filled here as their
// reader would fill them.
TEST(InterpretPage, LabAndTintColoursUseTheWindowsConverters) {
  ::testsupport::TempDir dir;
  TDocument form;
  OpenPage(form, dir,
           "/L CS 50 0 0 SC /S cs 0.5 sc 0 0 m 1 1 l B /S cs 2 sc 0 0 m 1 1 l f "
           "/N cs 0.5 sc 0 0 m 1 1 l f /N cs 0 sc 0 0 m 1 1 l f",
           "/ColorSpace << /L [/Lab << /WhitePoint [0.9505 1 1.089] >>] /S [/Separation /Spot /DeviceRGB 7 0 R] "
           "/N [/Separation /None /DeviceRGB 8 0 R] >>",
           {"<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [1 0 0] /N 1 >>",
            "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N -1 >>"});
  TTColor* lab = ColorSpaceNamed(form, u"/L");
  ASSERT_TRUE(lab);
  lab->kind = 5;
  for (auto [name, obj] : {std::pair{u"/S", 7}, std::pair{u"/N", 8}}) {
    TTColor* sep = ColorSpaceNamed(form, name);
    ASSERT_TRUE(sep);
    sep->kind = 1;
    sep->n = 1;
    sep->sepcol = 0x123456;
    sep->func = ReadAFunction(form, true, obj, 0);
    ASSERT_TRUE(sep->func);
  }
  form.InterpretPageAgain(0);
  ASSERT_EQ(form.texte.Count(), 4u);
  EXPECT_EQ(form.texte[0].col1, 119u * 0x010101u);
  EXPECT_EQ(form.texte[0].col2, 255u | 128u << 8 | 128u << 16);  // 127.5 to the even 128
  EXPECT_EQ(form.texte[1].col2, 255u);                           // the tint clipped to the domain
  EXPECT_EQ(form.texte[2].col2, 0xFFFFFFu);                      // 0.5 to the power -1 is 2: white
  EXPECT_EQ(form.texte[3].col2, 0x123456u);  // 0 to the power -1 fails: the colorant's colour stays
}
