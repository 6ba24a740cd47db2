// Text as outlines: the vector-text glyph writer's bytes, vector text blocks, runs converted in
// place (pdftotext finds none of them, Poppler draws the page as before, runs without outlines
// stay and are counted, /ActualText around them goes), and the page source editor's escapes.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "objectedit/PageObjectsHold.h"
#include "objectedit/PageSourceText.h"
#include "support/DocumentTestSupport.h"
#include "support/FontFiles.h"
#include "support/PagePdfs.h"
#include "support/PopplerPage.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

int CountOf(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// Lines and quadratic pieces of a glyph's outline as FreeType gives them.
struct TPieces {
  int contours = 0, lines = 0, conics = 0;
};
TPieces GlyphPieces(char32_t ch) {
  TPieces p;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return p;
  if (FT_New_Face(lib, testsupport::kLiberationSans.c_str(), 0, &face) == 0) {
    FT_Set_Pixel_Sizes(face, 0, 1000);
    if (FT_Load_Char(face, ch, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      FT_Outline_Funcs f{};
      f.move_to = [](const FT_Vector*, void* u) { ++static_cast<TPieces*>(u)->contours; return 0; };
      f.line_to = [](const FT_Vector*, void* u) { ++static_cast<TPieces*>(u)->lines; return 0; };
      f.conic_to = [](const FT_Vector*, const FT_Vector*, void* u) { ++static_cast<TPieces*>(u)->conics; return 0; };
      f.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 0; };
      FT_Outline_Decompose(&face->glyph->outline, &f, &p);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return p;
}

}  // namespace

TEST(VectorText, GlyphOutlineWriterBytes) {
  // "I" is four straight lines: one m, the lines to the other corners and the closing one.
  const std::string i = TDocument::GlyphOutlineWriter(u"I", u"Arial", false, false, false);
  const std::regex corner(R"( (-?\d+) (-?\d+) (m|l) \r\n)");
  std::vector<std::array<long, 2>> points;
  std::string ops;
  for (std::sregex_iterator it(i.begin(), i.end(), corner), end; it != end; ++it) {
    points.push_back({std::stol((*it)[1].str()), std::stol((*it)[2].str())});
    ops += (*it)[3].str();
  }
  ASSERT_EQ(ops, "mllll") << i;
  EXPECT_EQ(i.substr(i.size() - 3), " f ");
  EXPECT_EQ(points.front(), points.back());  // closed back to its start
  // Liberation Sans' "I": a bar 0.092 em wide standing on the baseline, 0.688 em high, from the
  // pen's 10 above and right of the origin.
  long minx = 99999, maxx = -99999, miny = 99999, maxy = -99999;
  for (const auto& p : points) {
    minx = std::min(minx, p[0]), maxx = std::max(maxx, p[0]);
    miny = std::min(miny, p[1]), maxy = std::max(maxy, p[1]);
  }
  EXPECT_NEAR(maxx - minx, 92, 2);
  EXPECT_EQ(miny, 10);
  EXPECT_NEAR(maxy, 698, 2);

  // A space has no outline: its " f " alone, and its advance moves the next glyph.
  EXPECT_EQ(TDocument::GlyphOutlineWriter(u" ", u"Arial", false, false, false), " f ");
  const std::string spaced = TDocument::GlyphOutlineWriter(u" I", u"Arial", false, false, false);
  ASSERT_EQ(spaced.substr(0, 4), " f  ");
  EXPECT_NEAR(std::stol(spaced.substr(4)) - points.front()[0], 278, 2);  // the space's 0.278 em

  // Every quadratic piece of "O" becomes 16 lines; no move but one a contour.
  const TPieces o = GlyphPieces(U'O');
  ASSERT_GT(o.conics, 0);
  const std::string text = TDocument::GlyphOutlineWriter(u"O", u"Arial", false, false, false);
  EXPECT_EQ(CountOf(text, " m \r\n"), o.contours);
  EXPECT_EQ(CountOf(text, " l \r\n"), o.lines + 16 * o.conics);
}

TEST(VectorText, CubicGlyphsAreFlattenedToo) {
  // An OpenType (CFF) face has cubic pieces only: they give lines as well.
  const std::string text = TDocument::GlyphOutlineWriter(u"O", u"Nimbus Sans", false, false, false);
  EXPECT_GE(CountOf(text, " m \r\n"), 2);
  EXPECT_GE(CountOf(text, " l \r\n"), 32);
}

TEST(VectorText, LongLinesKeepTheirCoordinates) {
  // 60 ems of "M": beyond what a 16-bit integer holds.
  const std::string text = TDocument::GlyphOutlineWriter(std::u16string(60, u'M'), u"Arial", false, false, false);
  long maxx = 0;
  const std::regex point(R"( (-?\d+) (-?\d+) l \r\n)");
  for (std::sregex_iterator it(text.begin(), text.end(), point), end; it != end; ++it)
    maxx = std::max(maxx, std::stol((*it)[1].str()));
  EXPECT_GT(maxx, 49000);
}

TEST(VectorText, OneBlockALineOneSizeApartDownTheTurnedDirection) {
  testsupport::TRecordingDocument doc;
  const float size = 20;
  const std::string text =
      doc.VektorTextContent({u"Ab", u"", u"c"}, u"Arial", 100, 200, size, 90, 0x0000FF, false, false, false);
  // q, the two colour lines, cm, the outlines, Q: an empty line keeps all but its outlines.
  const std::string fill = doc.getColorCommand(0x0000FF, false), stroke = doc.getColorCommand(0x0000FF, true);
  const std::regex block("q\r\n" + std::regex_replace(fill, std::regex(R"([.])"), "\\.") + "\r\n" +
                         std::regex_replace(stroke, std::regex(R"([.])"), "\\.") +
                         "\r\n([-0-9. ]+) cm\r\n([^Q]*)\r\nQ\r\n");
  std::vector<std::vector<double>> cms;
  std::vector<std::string> outlines;
  size_t covered = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), block), end; it != end; ++it) {
    std::istringstream in((*it)[1].str());
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    cms.push_back(v);
    outlines.push_back((*it)[2].str());
    covered += static_cast<size_t>(it->length());
  }
  ASSERT_EQ(cms.size(), 3u) << text;
  EXPECT_EQ(covered, text.size());
  EXPECT_TRUE(outlines[1].empty());
  EXPECT_NE(outlines[0].find(" f "), std::string::npos);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(cms[i].size(), 6u);
    // Turned a quarter to the left: x along +y; the next line lies one size further right.
    EXPECT_NEAR(cms[i][0], 0, 1e-6);
    EXPECT_NEAR(cms[i][1], size / 1000, 1e-6);
    EXPECT_NEAR(cms[i][2], -size / 1000, 1e-6);
    EXPECT_NEAR(cms[i][3], 0, 1e-6);
    EXPECT_NEAR(cms[i][4], 100 + size * double(i), 1e-3);
    EXPECT_NEAR(cms[i][5], 200, 1e-3);
  }
}

TEST(VectorText, WrittenBehindOrAfterTheContent) {
  for (const bool inback : {false, true}) {
    TempDir dir;
    testsupport::TRecordingDocument doc;
    testsupport::OpenPage(doc, dir, "0 0 1 rg 50 50 100 100 re f\n");
    ASSERT_TRUE(doc.AddVektorTextLines(1, {u"Hi"}, u"Arial", 300, 400, 24, 0, 0, false, false, false, inback));
    const std::string content(doc.pages[0].content.begin(), doc.pages[0].content.begin() + doc.pages[0].contentlen);
    EXPECT_EQ(content.rfind("q\r\n", 0) == 0, inback) << content;
    EXPECT_EQ(content.find("re f") < content.find(" cm\r\n"), !inback);
    const auto out = dir / "vector.pdf";
    ASSERT_EQ(doc.SaveDocumentTo(out, false), 1);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
    // Black ink where the letters stand, none in the run of white to their left.
    const testsupport::TPopplerPage page = testsupport::PopplerPage(out, dir.path());
    ASSERT_GT(page.w, 0);
    int ink = 0;
    for (int x = 300; x < 330; ++x)
      for (int y = 400; y < 418; ++y) ink += page.AtPagePoint(x, y) == 0 ? 1 : 0;
    EXPECT_GT(ink, 40);
    EXPECT_EQ(page.AtPagePoint(290, 405), 0xFFFFFFu);
  }
}

namespace {

// A page in Liberation Sans, embedded (a subset's name, so the glyphs keep their own widths),
// with the font's widths for the codes 32 to 126.
std::string EmbeddedSansPage(const std::string& content) {
  std::string widths;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  FT_Init_FreeType(&lib);
  if (FT_New_Face(lib, testsupport::kLiberationSans.c_str(), 0, &face) == 0) {
    for (FT_ULong c = 32; c <= 126; ++c) {
      FT_Load_Char(face, c, FT_LOAD_NO_SCALE);
      widths += std::to_string(std::lround(double(face->glyph->metrics.horiAdvance) * 1000 / face->units_per_EM)) + " ";
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  const std::string program = testsupport::ReadText(testsupport::kLiberationSans);
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> "
        "/ExtGState << /G 8 0 R >> >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSans /FirstChar 32 /LastChar 126 /Widths [" +
        widths + "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>");
  d.Add("<< /Type /FontDescriptor /FontName /ABCDEF+LiberationSans /Flags 32 /FontBBox [-544 -303 1302 980] "
        "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>");
  d.Add(minipdf::Stream("/Length1 " + std::to_string(program.size()), program));
  d.Add("<< /Type /ExtGState /ca 0.5 >>");
  return d.Build();
}

// Share of pixels whose channels differ by more than a third between two renders.
double DifferentPixels(const testsupport::TPopplerPage& a, const testsupport::TPopplerPage& b) {
  if (a.w != b.w || a.h != b.h || a.w == 0) return 1;
  int64_t differ = 0;
  for (size_t k = 0; k + 2 < a.rgb.size(); k += 3) {
    int most = 0;
    for (size_t c = 0; c < 3; ++c)
      most = std::max(most, std::abs(int(uint8_t(a.rgb[k + c])) - int(uint8_t(b.rgb[k + c]))));
    differ += most > 85 ? 1 : 0;
  }
  return double(differ) / (double(a.w) * a.h);
}

}  // namespace

TEST(TextToOutlines, RunsBecomeOutlinesWhereTheyStood) {
  TempDir dir;
  const std::string content =
      "BT /F1 24 Tf 72 700 Td (Hello) Tj ET\n"
      "q 0.8 0 0 0.8 50 0 cm /G gs 0 0.5 0 rg BT /F1 20 Tf 1 0 0 1 72 600 Tm [(Wor) -200 (ld)] TJ ET Q\n"
      "/Span << /ActualText (Span) >> BDC BT /F1 18 Tf 72 500 Td (Span) Tj ET EMC\n"
      "BT 1 Tr 2 w 1 0 0 RG /F1 30 Tf 72 400 Td (Stroke) Tj ET\n"
      "BT 3 Tr /F1 12 Tf 72 350 Td (Hidden) Tj ET\n"
      "BT 7 Tr /F1 12 Tf 72 300 Td (Clip) Tj ET\n"
      "BT 0 Tr /F1 12 Tf 14 TL 72 250 Td (One) Tj (Two) ' (Three) Tj ET\n";
  const std::string pdf = EmbeddedSansPage(content);
  const auto before = dir / "before.pdf";
  testsupport::WriteBytes(before, pdf);
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", before.string()}).status, 0);
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(before));
  ASSERT_TRUE(InterpretPageForCommand(doc, 0));
  std::vector<uint32_t> runs;
  for (uint32_t k = 0; k < doc.texte.Count(); ++k)
    if (doc.texte[k].objtyp == kObjText) runs.push_back(k);
  ASSERT_EQ(runs.size(), 9u);
  const TDocument::TOutlineCount done = doc.ConvertRunsToOutlines(1, runs);
  EXPECT_EQ(done.converted, 8);
  EXPECT_EQ(done.kept, 1);  // the clipping run
  const std::string after(doc.pages[0].content.begin(), doc.pages[0].content.begin() + doc.pages[0].contentlen);
  EXPECT_EQ(after.find("/ActualText"), std::string::npos) << after;
  EXPECT_NE(after.find("/Span << "), std::string::npos);
  EXPECT_NE(after.find("(Clip) Tj"), std::string::npos);
  // The stroked run is stroked, the invisible one leaves nothing.
  EXPECT_EQ(CountOf(after, "\r\nS\r\n"), 1);
  EXPECT_EQ(CountOf(after, "\r\nf\r\n"), 6);

  const auto out = dir / "after.pdf";
  doc.InterpretPageAgain(0);
  ASSERT_EQ(doc.SaveDocumentTo(out, false), 1);
  const auto check = testsupport::Run({"qpdf", "--check", out.string()});
  EXPECT_EQ(check.status, 0) << check.out;
  // Only the run without outlines is text still.
  const auto words = testsupport::Run({"pdftotext", out.string(), "-"});
  EXPECT_EQ(std::regex_replace(words.out, std::regex(R"(\s+)"), " "), "Clip ");
  // Drawn as before: position, size, colour, opacity and the stroke.
  TempDir one, two;
  const testsupport::TPopplerPage a = testsupport::PopplerPage(before, one.path());
  const testsupport::TPopplerPage b = testsupport::PopplerPage(out, two.path());
  EXPECT_LT(DifferentPixels(a, b), 0.001);
}

TEST(PageSource, EscapesBackToBytes) {
  struct Case {
    const char16_t* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {u"#377", {255}},
      {u"#400", {0}},                   // modulo 256
      {u"##", {'#'}},
      {u"/A##20B", {'/', 'A', '#', '2', '0', 'B'}},
      {u"#9x1", {73}},                   // 9 counts as nine; x adds nothing: 9 x 8 + 1
      {u"#1a2", {10}},
      {u"#1#", {'#'}},                   // a sign inside an escape drops the digits read
      {u"ab#12", {'a', 'b'}},            // unfinished at the end: nothing
      {u"\u0100\u00ff", {0, 255}},       // beyond U+00FF: the low byte
      {u"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PageSourceBytes(c.text, "\r\n"), c.bytes) << testsupport::ShowUtf16(c.text);
}

TEST(PageSource, UnchangedTextGivesTheSameBytes) {
  std::vector<uint8_t> every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<uint8_t>(b));
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  struct Case {
    std::vector<uint8_t> content;
    std::vector<TSourceRange> images;
    const char* linebreak;
  } cases[] = {
      {every, {}, "\n"},  // byte 10 comes before byte 13
      {bytes("q\r\n(a\nb) Tj\r\nQ\r\n"), {}, "\r\n"},  // a lone LF inside a string
      {bytes("BT\n(a\r\nb) Tj\nET\n"), {}, "\n"},      // CR LF in an LF content
      {bytes("q\r1 0 0 1 0 0 cm\rQ"), {}, "\r"},
      {bytes("BI /W 2 /H 1 ID \r\n#\n EI\r\nQ"), {{0, 22}}, "\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContentLineBreak(c.content, c.images), c.linebreak);
    const std::u16string text = PageSourceText(c.content, c.images, c.linebreak);
    EXPECT_EQ(PageSourceBytes(text, c.linebreak), c.content) << testsupport::ShowUtf16(text);
    // What a text box gives back: its own breaks (U+2029) between the lines.
    std::u16string raw = text;
    for (char16_t& u : raw)
      if (u == u'\n') u = u'\u2029';
    EXPECT_EQ(PageSourceBytes(raw, c.linebreak), c.content);
    // The editor's lines: the same text, the same bytes, without an edit.
    TSourceLines lines;
    lines.Load(c.content, c.images, c.linebreak);
    EXPECT_EQ(lines.Text({}, lines.End()), text);
    EXPECT_FALSE(lines.Edited());
    EXPECT_EQ(lines.Bytes(), c.content);
    // A part of a line, as the box draws a long one: escapes cut anywhere.
    for (int64_t i = 0; i < lines.Count(); ++i) {
      const std::u16string line = lines.Line(i);
      for (int64_t from = 0; from <= lines.LineLength(i) + 1; ++from)
        for (int64_t count : {0, 1, 3, 7, 1000})
          ASSERT_EQ(lines.LineSlice(i, from, count), line.substr(std::min<size_t>(from, line.size()), count))
              << i << " " << from << " " << count;
    }
  }
  // The image's CR LF shows escaped; the content's own line breaks as line breaks.
  const Case& image = cases[4];
  EXPECT_EQ(PageSourceText(image.content, image.images, "\r\n"), u"BI /W 2 /H 1 ID #015#012###012 EI\nQ");
}

// Edits in the editor's lines give the bytes the whole text would give: unedited lines are
// copied as bytes, so an escape left open at an edited line's end must still take the line
// break and the next line's characters as its digits.
TEST(PageSource, EditedLinesGiveTheBytesOfTheWholeText) {
  const std::string source = "q\r\nBI /W 1 /H 1 ID \r\n EI\r\n(#\x01) Tj\r\nQ";
  const std::vector<uint8_t> content(source.begin(), source.end());
  const std::vector<TSourceRange> images = {{3, 23}};
  using P = TSourceLines::TPos;
  struct Case {
    const char* what;
    P from, to;
    const char16_t* text;
    const char16_t* shown;  // the whole text after the edit
    P end;
  } cases[] = {
      {"typed in a line", {0, 1}, {0, 1}, u" 1 0 0 1 5 5 cm", u"q 1 0 0 1 5 5 cm\nBI /W 1 /H 1 ID #015#012 EI\n(###001) Tj\nQ",
       {0, 16}},
      {"lines joined", {0, 1}, {1, 0}, u" ", u"q BI /W 1 /H 1 ID #015#012 EI\n(###001) Tj\nQ", {0, 2}},
      {"line broken by CR LF and U+2029", {2, 8}, {2, 8}, u"\r\nBT\u2029",
       u"q\nBI /W 1 /H 1 ID #015#012 EI\n(###001)\nBT\n Tj\nQ", {4, 0}},
      {"escape left open over the line break", {0, 1}, {0, 1}, u"#01",
       u"q#01\nBI /W 1 /H 1 ID #015#012 EI\n(###001) Tj\nQ", {0, 4}},
      {"everything replaced", {0, 0}, {3, 1}, u"", u"", {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSourceLines lines;
    lines.Load(content, images, "\r\n");
    EXPECT_EQ(lines.Replace(c.from, c.to, c.text), c.end);
    const std::u16string text = lines.Text({}, lines.End());
    EXPECT_EQ(text, c.shown) << testsupport::ShowUtf16(text);
    EXPECT_TRUE(lines.Edited());
    EXPECT_EQ(lines.Bytes(), PageSourceBytes(text, "\r\n"));
  }
  // Typed and taken back: the content's own bytes.
  TSourceLines lines;
  lines.Load(content, images, "\r\n");
  const P end = lines.Replace({2, 3}, {2, 3}, u"x\ny");
  lines.Replace({2, 3}, end, u"");
  EXPECT_EQ(lines.Bytes(), content);
}
