// A page with many embedded fonts, good and broken ones mixed: the programs are inflated side by
// side, yet every font ends as if they had been read one after another: each good program, as
// qpdf decodes it, opens as its font's face; the broken ones set er and have none; the status
// lines of unsupported filters stand in list order with their fonts' numbers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FONT_FORMATS_H

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "document/PageUse.h"
#include "support/DocumentTestSupport.h"
#include "support/FontFiles.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::kLiberationSans;
using testsupport::kLiberationSerif;
using testsupport::kNimbusSansType1;
using testsupport::TempDir;

namespace {

struct ProgramCase {
  const char* name;
  std::string fontfilekey;
  std::string program;     // the program stream object
  const char* format;      // FreeType's name of the face's format; null: no face
  const char* unsupported; // the filter a status line names
};

}  // namespace

TEST(ManyFontPrograms, EachFontEndsAsIfReadAlone) {
  const std::string sans = testsupport::ReadText(kLiberationSans);
  const std::string serif = testsupport::ReadText(kLiberationSerif);
  const std::string type1 = testsupport::ReadText(kNimbusSansType1);
  std::string damaged = minipdf::Deflate(serif);
  for (size_t i = 100; i < 300; ++i) damaged[i] = static_cast<char>(i * 13);
  std::vector<ProgramCase> cases = {
      {"Flate", "/FontFile2", minipdf::Stream("/Filter /FlateDecode", minipdf::Deflate(sans)), "TrueType", nullptr},
      {"JBIG2 after Flate", "/FontFile2",
       minipdf::Stream("/Filter [/FlateDecode /JBIG2Decode]", minipdf::Deflate(sans)), nullptr, "/JBIG2Decode"},
      {"hex, then Flate", "/FontFile2",
       minipdf::Stream("/Filter [/ASCIIHexDecode /FlateDecode]", testsupport::ToHex(minipdf::Deflate(serif)) + ">"), "TrueType", nullptr},
      {"empty", "/FontFile2", minipdf::Stream("/Filter /FlateDecode", ""), nullptr, nullptr},
      {"Type 1, no filter", "/FontFile", minipdf::Stream("", type1), "Type 1", nullptr},
      {"damaged Flate", "/FontFile2", minipdf::Stream("/Filter /FlateDecode", damaged), nullptr, nullptr},
      {"DCT", "/FontFile2", minipdf::Stream("/Filter /DCTDecode", "xyz"), nullptr, "/DCTDecode"},
      {"abbreviated Flate", "/FontFile2", minipdf::Stream("/Filter /Fl", minipdf::Deflate(serif)), "TrueType",
       nullptr},
  };
  // The good ones again, so there are more programs than threads to inflate them.
  for (int k = 0; k < 12; ++k) cases.push_back(cases[k % 2 == 0 ? 0 : 4]);

  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  const int page = d.Add("");
  const int content = d.Add(minipdf::Stream("", "BT /F0 12 Tf 72 720 Td (Hello) Tj ET"));
  std::string resources;
  std::vector<int> programs;
  for (size_t k = 0; k < cases.size(); ++k) {
    const int program = d.Add(cases[k].program);
    const int desc = d.Add("<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags 32 /FontBBox [0 0 1000 1000] "
                           "/ItalicAngle 0 /Ascent 900 /Descent -212 /CapHeight 700 /StemV 80 " +
                           cases[k].fontfilekey + " " + std::to_string(program) + " 0 R >>");
    const int font = d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Test /FirstChar 32 /LastChar 32 "
                           "/Widths [250] /FontDescriptor " + std::to_string(desc) + " 0 R >>");
    resources += "/F" + std::to_string(k) + " " + std::to_string(font) + " 0 R ";
    programs.push_back(program);
  }
  d.objects[static_cast<size_t>(page - 1)] =
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + resources +
      ">> >> /Contents " + std::to_string(content) + " 0 R >>";

  TempDir dir;
  const auto file = dir / "fonts.pdf";
  testsupport::WriteBytes(file, d.Build());
  testsupport::TRecordingDocument form;
  ASSERT_TRUE(form.openthePDFnow(file));
  EXPECT_TRUE(form.er);

  std::map<uint32_t, std::u16string> expectedLines;  // by font number
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(std::to_string(k) + " " + cases[k].name);
    const std::u16string resname = u"/F" + WidenBytes(std::to_string(k));
    uint32_t index = form.fonts.Count();
    for (uint32_t i = 0; i < form.fonts.Count(); ++i)
      if (form.fonts[i].resname == resname) index = i;
    ASSERT_LT(index, form.fonts.Count());
    TFontRec& f = form.fonts[index];
    if (cases[k].unsupported)
      expectedLines[index] =
          TDocument::MessageText(10) + WidenBytes(cases[k].unsupported) + u" " + TDocument::MessageText(14) +
          WidenBytes(std::to_string(index));
    if (!cases[k].format) {
      EXPECT_FALSE(f.hasface);
      continue;
    }
    ASSERT_TRUE(f.hasface);
    // Closed once the loading has read it: the glyph wanted opens it again from the file.
    EXPECT_EQ(f.face, nullptr);
    EXPECT_FALSE(f.program);
    FT_Face face = form.FontFace(f);
    ASSERT_TRUE(face);
    EXPECT_STREQ(FT_Get_Font_Format(face), cases[k].format);
    const testsupport::CommandResult decoded =
        testsupport::Run({"qpdf", "--show-object=" + std::to_string(programs[k]), "--filtered-stream-data",
                          file.string()});
    ASSERT_TRUE(f.program);
    EXPECT_EQ(std::string(f.program->begin(), f.program->end()), decoded.out);
    EXPECT_EQ(f.programlen, static_cast<int32_t>(decoded.out.size()));
  }

  // The status lines of the unsupported filters, in list order.
  std::vector<std::u16string> expected, found;
  for (const auto& [index, line] : expectedLines) expected.push_back(line);
  for (const std::u16string& line : form.statuslines)
    if (line.starts_with(TDocument::MessageText(10))) found.push_back(line);
  EXPECT_EQ(found, expected);
}
