// The SVG writer: file names per page, escaping that keeps the file well-formed XML, the path
// element's attributes, and whole files of real pages read back by xmllint and librsvg.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "../app/MiniPdf.h"
#include "export/SvgWriter.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

TEST(SvgWriter, PageFileNamesHaveAtLeastFourDigits) {
  const struct {
    int32_t page;
    const char* name;
  } cases[] = {{1, "a0001.svg"}, {12, "a0012.svg"}, {9999, "a9999.svg"}, {12345, "a12345.svg"}};
  for (const auto& c : cases) EXPECT_EQ(SvgPageFileName("a", c.page, ".svg"), c.name);
}

TEST(SvgWriter, EscapingKeepsTheFileWellFormed) {
  const struct {
    std::u16string text;
    const char* written;
  } cases[] = {
      {u"R&D <1>", "R&amp;D &#x003C;1&#x003E;"},
      {u"say \"hi\"", "say &quot;hi&quot;"},
      {u"a\x01\x1F" "b", "ab"},                 // controls dropped
      {u"\u00E9\u20AC", "&#x00E9;&#x20AC;"},     // beyond ASCII: references
      {u"\U0001F600", "&#x1F600;"},              // a surrogate pair is one character
      {u"x\xD800y", "xy"},                       // a lone surrogate is none
  };
  for (const auto& c : cases) EXPECT_EQ(SvgEscape(c.text), c.written) << testsupport::ShowUtf16(c.text);
}

TEST(SvgWriter, RedStrokedRectangle) {
  ttext o;
  o.objtyp = kObjPath;
  o.stroke = true;
  o.col1 = 0x0000FF;
  o.path = std::make_unique<TPathList>();
  const float pts[][2] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
  for (int i = 0; i < 5; ++i) {
    TPathPoint* p = o.path->Add();
    p->drawn = i > 0;
    p->closep = i == 4;
    p->x2 = pts[i % 4][0];
    p->y2 = pts[i % 4][1];
    p->slw = 2;
  }
  TSvgWriter w;
  w.Begin(612.5f, 792.9f);
  w.Path(o);
  w.End();
  EXPECT_EQ(w.out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE svg>\r\n"
            "<svg width=\"612\" height=\"792\" xmlns=\"http://www.w3.org/2000/svg\" "
            "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\r\n"
            "<path d=\"M 10 772.900024414062 L 110 772.900024414062 L 110 722.900024414062 L 10 722.900024414062 Z \" "
            "stroke-linecap=\"butt\" stroke-linejoin=\"miter\" stroke=\"rgb(255,0,0)\" stroke-width=\"2\" "
            "fill-opacity=\"0\" />\r\n</svg>\r\n");
}

namespace {

bool WellFormed(const std::filesystem::path& f) {
  return testsupport::Run({"xmllint", "--noout", f.string()}).status == 0;
}

}  // namespace

TEST(SvgDocument, EveryPageItsFileReadBackByXmllintAndLibrsvg) {
  testsupport::TempDir dir;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < 12; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count 12 >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < 12; ++i) {
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
          std::to_string(5 + 2 * i) + " 0 R >>");
    d.Add(minipdf::Stream("", "BT /F1 10 Tf 20 300 Td (R&D <1> \"q\") Tj ET\n0 0 1 rg 0.5 w [3 2] 1 d 50 50 100 80 re B\n"
                              "1 0 0 RG 20 20 m 60 90 90 90 120 20 c S\n"));
  }
  testsupport::WriteBytes(dir / "twelve.pdf", d.Build());
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "twelve.pdf"));
  // Numbers keep their point under a locale with a decimal comma.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  std::vector<int32_t> heard;
  EXPECT_EQ(doc.ExportAsSVGFile(dir / "a.svg", true, [&](int32_t page, int32_t count) {
    heard.push_back(page);
    return count == 12;
  }),
            12);
  std::setlocale(LC_NUMERIC, before.c_str());
  EXPECT_EQ(heard.size(), 12u);
  for (int i = 1; i <= 12; ++i) ASSERT_TRUE(std::filesystem::exists(dir / SvgPageFileName("a", i, ".svg"))) << i;
  // Every file synced and renamed into place by the time the run returns: no temporary is left.
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    ++entries;
  }
  EXPECT_EQ(entries, 13);  // the pages and the source
  const std::string svg = testsupport::ReadText(dir / "a0007.svg");
  EXPECT_NE(svg.find(">R&amp;D &#x003C;1&#x003E; &quot;q&quot;</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find("font-size=\"10\""), std::string::npos);
  EXPECT_NE(svg.find("stroke-width=\"0.5\""), std::string::npos);
  EXPECT_NE(svg.find("stroke-dashoffset=\"1\" stroke-dasharray=\"3 2 \""), std::string::npos) << svg;
  EXPECT_NE(svg.find("fill-rule=\"nonzero\""), std::string::npos);
  EXPECT_NE(svg.find(" C 60 310 90 310 120 380 "), std::string::npos) << svg;
  EXPECT_EQ(svg.find(','), svg.find("rgb(") + 5);  // the first comma is a colour's
  if (testsupport::HaveTool("xmllint")) {
    EXPECT_TRUE(WellFormed(dir / "a0007.svg"));
  }
  if (testsupport::HaveTool("rsvg-convert")) {
    const auto r = testsupport::Run({"rsvg-convert", "-o", (dir / "a.png").string(), (dir / "a0007.svg").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_GT(std::filesystem::file_size(dir / "a.png"), 100u);
  }

  // Texts off: no text element. Stopping after the first page leaves one file.
  testsupport::TempDir other;
  EXPECT_EQ(doc.ExportAsSVGFile(other / "b.svg", false, [](int32_t page, int32_t) { return page == 1; }), 1);
  const std::string plain = testsupport::ReadText(other / "b0001.svg");
  EXPECT_EQ(plain.find("<text"), std::string::npos);
  EXPECT_NE(plain.find("<path"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(other / "b0002.svg"));

  // A file that cannot be made: message 5, the run goes on.
  EXPECT_FALSE(doc.SVGExportPage(other / "no" / "c.svg", 1, true));
  ASSERT_FALSE(doc.errors.empty());
  EXPECT_EQ(doc.errors.back().find(TDocument::MessageText(5)), 0u);
}
