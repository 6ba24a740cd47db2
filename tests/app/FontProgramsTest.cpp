// The FreeType library the window starts when it is made and again at every opening.
#include <gtest/gtest.h>

#include <string>

#include <ft2build.h>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "support/FontFiles.h"
#include "support/FontPdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::kLiberationSans;
using testsupport::Responder;
using testsupport::EmbeddedFontPdf;
using testsupport::Font;
using testsupport::FontPage;
using testsupport::Open;
using testsupport::TempDir;

// Each opening releases the faces of the one before with their libraries; the new faces draw
// (a face left on a released library would be a use after free, which the sanitizer build sees).
TEST(FontFaces, LibraryIsRestartedAtEveryOpening) {
  Responder responder;
  TempDir dir;
  const std::string ttf = testsupport::ReadText(kLiberationSans);
  const std::string pdf = EmbeddedFontPdf("/TrueType", "/FontFile2", minipdf::Stream("", ttf));
  TMainForm form;
  ASSERT_NE(form.ftlib, nullptr);
  for (int round = 0; round < 3; ++round) {
    Open(form, dir, pdf);
    ASSERT_NE(form.ftlib, nullptr);
    TFontRec* f = Font(form, u"/F1");
    ASSERT_TRUE(f && f->hasface);
    FT_Face face = form.FontFace(*f);
    ASSERT_TRUE(face);
    EXPECT_EQ(FT_Set_Char_Size(face, 0, 12 * 64, 96, 96), 0);
    EXPECT_EQ(FT_Load_Char(face, 'a', FT_LOAD_RENDER), 0);
  }
}
