// The FreeType library the window starts when it is made and again at every opening.
#include <gtest/gtest.h>

#include <string>

#include <ft2build.h>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "support/FontFiles.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::kLiberationSans;
using testsupport::Responder;
using testsupport::TempDir;

namespace {

// Objects 1 to 4: catalog, page tree, one page using font /F1 = object 5, its content. The
// caller adds the font as object 5, then whatever it refers to.
minipdf::Document FontPage() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 72 720 Td (Hello) Tj ET"));
  return d;
}

// A simple font (object 5) whose descriptor (object 6) names `fontfilekey` 7 0 R; object 7 is
// the program stream built from `programobject`.
std::string EmbeddedFontPdf(const std::string& subtype, const std::string& fontfilekey,
                            const std::string& programobject) {
  minipdf::Document d = FontPage();
  d.Add("<< /Type /Font /Subtype " + subtype +
        " /BaseFont /ABCDEF+Test /FirstChar 32 /LastChar 32 /Widths [250] /FontDescriptor 6 0 R >>");
  d.Add("<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
        "/Ascent 900 /Descent -212 /CapHeight 700 /StemV 80 " +
        fontfilekey + " 7 0 R >>");
  d.Add(programobject);
  return d.Build();
}

// Opens the file; qpdf must find it sound first unless the test damages it on purpose.
void Open(TMainForm& form, const TempDir& dir, const std::string& pdf, bool clean = true) {
  const auto file = dir / "fonts.pdf";
  testsupport::WriteBytes(file, pdf);
  if (clean) {
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
  }
  ASSERT_TRUE(form.openthePDFnow(file));
}

TFontRec* Font(TMainForm& form, const std::u16string& resname) {
  for (uint32_t i = 0; i < form.fonts.Count(); ++i)
    if (form.fonts[i].resname == resname) return &form.fonts[i];
  ADD_FAILURE() << "no font " << testsupport::ShowUtf16(resname);
  return nullptr;
}

}  // namespace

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
    EXPECT_EQ(FT_Set_Char_Size(f->face, 0, 12 * 64, 96, 96), 0);
    EXPECT_EQ(FT_Load_Char(f->face, 'a', FT_LOAD_RENDER), 0);
  }
}
