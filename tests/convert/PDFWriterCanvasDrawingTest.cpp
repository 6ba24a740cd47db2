// Lines, rectangles and text of the PDF-writing canvas: the exact operators each call writes
// (state written once a page, only when it changed), the fonts behind the text, text found by
// Poppler where it was drawn, characters outside Windows-1252 given back, PDF/A with embedded
// fonts or without the claim, and the picture codings the switches choose.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "convert/PDFWriterCanvas.h"
#include "core/CodePage1252.h"
#include "core/Random.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"
#include "writer/PdfaCheck.h"

namespace vellumor::canvas_drawing_test {
namespace {

// Reads the whole PDF into a string so that find, rfind and the regex helpers can search it. It is
// built from a range, so zero bytes inside binary streams do not cut it short.
std::string Bytes(const std::filesystem::path& f) {
  const auto b = testsupport::ReadBytes(f);
  return std::string(b.begin(), b.end());
}

// The failure is non-fatal: a complaint from qpdf is recorded with its output, and the calling
// test goes on to its own, more specific checks.
void QpdfClean(const std::filesystem::path& f) {
  const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", f.string()});
  EXPECT_EQ(check.status, 0) << check.out;
}

// Page k's content (from 1) as written: the canvas puts it in object 2k.
std::string PageContent(const std::filesystem::path& f, int page) {
  // Page 1 is object 2 and page 2 is object 4, since a second object follows each content stream.
  // qpdf undoes the stream's filters, so callers compare plain operators.
  return testsupport::Run({"qpdf", "--show-object=" + std::to_string(2 * page), "--filtered-stream-data", f.string()}).out;
}

// Formats a computed coordinate for the expected operators. Text baselines depend on heights
// measured at run time, so they cannot be written as constants.
std::string Y(int32_t v) { return std::to_string(v); }

// Checks the first WinAnsi font's /Widths against the advances of the program it embeds, in
// thousandths of an em: what a PDF/A validator compares.
void ExpectWidthsOfTheEmbeddedProgram(const std::filesystem::path& file, const std::string& pdf) {
  // The groups are the object number of the font program, the first code, the last code and the
  // list of widths. The widths must directly follow the descriptor, which a CID font does not
  // offer, so the match lands on a simple font.
  const auto m = testsupport::RegexSearch(
      pdf, "/FontFile2 (\\d+) 0 R>>\n/FirstChar (\\d+)\n/LastChar (\\d+)\n/Widths \\[([^\\]]*)\\]");
  // A fatal assertion in a helper leaves just the helper; the test that called it carries on.
  ASSERT_TRUE(m);
  // FreeType reads a memory face from the caller's buffer without copying it, so this string has
  // to stay alive until FT_Done_Face below.
  const std::string program =
      testsupport::Run({"qpdf", "--show-object=" + (*m)[1], "--filtered-stream-data", file.string()}).out;
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  FT_Face face = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()), static_cast<FT_Long>(program.size()), 0, &face), 0);
  // The n-th entry of /Widths belongs to code first + n. The code is therefore advanced for
  // skipped entries too, or every later width would be compared with the wrong glyph.
  const int first = std::stoi((*m)[2]);
  int code = first, compared = 0;
  for (const auto& w : testsupport::TextPattern("\\d+").All((*m)[4])) {
    // The array is indexed by Windows-1252 code while the face is looked up by Unicode. Glyph 0
    // means the face lacks the character, so there is no advance to compare.
    const FT_UInt glyph = FT_Get_Char_Index(face, Cp1252ToUnicode(static_cast<uint8_t>(code)));
    if (glyph != 0 && FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) == 0) {
      // FT_LOAD_NO_SCALE gives the advance in font units, which needs no size set on the face. In
      // a face of 2048 units an advance of 569 becomes 277.8, and a written width of 278 passes
      // the tolerance of 1.
      const double advance = face->glyph->advance.x * 1000.0 / face->units_per_EM;
      EXPECT_NEAR(std::stoi(w[0]), advance, 1.0) << "code " << code;
      ++compared;
    }
    ++code;
  }
  // Without a lower bound the loop would also pass if nearly every glyph were missing and nothing
  // had been compared.
  EXPECT_GT(compared, 150);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

// The callback draws and also builds the expectation, because text heights can be asked only of
// the canvas that is drawing. It returns one string a page, and the number of strings decides how
// many pages are compared.
struct DrawCase {
  const char* name;
  // Draws and returns the content each page must have.
  std::function<std::vector<std::string>(TPDFCanvas&)> draw;
};

// Expected strings follow the canvas's own order: dash, width and stroke colour, then the path.
// Canvas y runs downwards and PDF y upwards, so at the default page height y = 10 is written as
// 830.
TEST(PDFWriterCanvasDrawing, CallsWriteTheirOperatorsAndStateOnlyWhenItChanged) {
  const DrawCase cases[] = {
      {"the pen once a page",
       [](TPDFCanvas& c) {
         // MoveTo writes nothing itself; its point appears as the "m" of the next line. PDF
         // graphics state starts afresh on a page, so the second page states the pen again, while
         // the pen position carries over: its line starts at 20 810.
         c.MoveTo(10, 10);
         c.LineTo(20, 10);
         c.LineTo(20, 30);
         c.NewPage();
         c.LineTo(0, 0);
         return std::vector<std::string>{"[ ] 0 d\n1 w\n0 0 0 RG\n10 830 m\n20 830 l\nS\n20 830 m\n20 810 l\nS\n",
                                         "[ ] 0 d\n1 w\n0 0 0 RG\n20 810 m\n0 840 l\nS\n"};
       }},
      {"pen styles, width and colour",
       [](TPDFCanvas& c) {
         // Colours hold red in the low byte: 0xFF0080 is red 128, green 0, blue 255, written as
         // 0.50196..., 0 and 1. Changing the style alone writes width and colour again along with
         // the dash.
         c.pen = {TCanvasPenStyle::Dash, 3, 0xFF0080};
         c.LineTo(1, 1);
         c.pen.style = TCanvasPenStyle::Dot;
         c.LineTo(2, 2);
         c.pen.style = TCanvasPenStyle::DashDot;
         c.LineTo(3, 3);
         c.pen.style = TCanvasPenStyle::DashDotDot;
         c.LineTo(4, 4);
         c.pen.style = TCanvasPenStyle::InsideFrame;
         c.LineTo(5, 5);
         const std::string w = "3 w\n0.501960784313725 0 1 RG\n";
         return std::vector<std::string>{"[3] 0 d\n" + w + "0 840 m\n1 839 l\nS\n[1] 0 d\n" + w +
                                         "1 839 m\n2 838 l\nS\n[3 1 1 1] 0 d\n" + w + "2 838 m\n3 837 l\nS\n" +
                                         "[3 1 1 1 1 1] 0 d\n" + w + "3 837 m\n4 836 l\nS\n[ ] 0 d\n" + w +
                                         "4 836 m\n5 835 l\nS\n"};
       }},
      {"a clear pen draws nothing but moves, and makes Rectangle a FillRect",
       [](TPDFCanvas& c) {
         // The invisible LineTo still moves the pen, so the last line starts at 50 835. The pen's
         // state is first written by that visible line, after the fill.
         c.pen.style = TCanvasPenStyle::Clear;
         c.MoveTo(5, 5);
         c.LineTo(50, 5);
         c.Rectangle(10, 10, 20, 20);
         c.pen.style = TCanvasPenStyle::Solid;
         c.LineTo(0, 0);
         return std::vector<std::string>{"1 1 1 rg\n10 821 9 9 re\nf\n[ ] 0 d\n1 w\n0 0 0 RG\n50 835 m\n0 840 l\nS\n"};
       }},
      {"FillRect: empty, exclusive edges, reversed corners, a clear brush",
       [](TPDFCanvas& c) {
         // Right and bottom edges are exclusive: 10 to 20 gives a width of 9 and a lower edge at
         // 840 - 19 = 821. Reversed corners are not swapped; -10 shrinks towards zero to -9. The
         // unchanged brush colour is not written twice.
         c.FillRect(10, 10, 10, 20);
         c.FillRect(10, 10, 20, 20);
         c.FillRect(TCanvasRect{30, 40, 20, 30});
         c.brush.style = TCanvasBrushStyle::Clear;
         c.FillRect(0, 0, 5, 5);
         return std::vector<std::string>{"1 1 1 rg\n10 821 9 9 re\nf\n30 811 -9 -9 re\nf\n"};
       }},
      {"Rectangle filled and outlined, then four strokes with a clear brush",
       [](TPDFCanvas& c) {
         // With both pen and brush, one path is filled and stroked by "B". With a clear brush the
         // outline becomes four separate lines, and the last Rectangle, having no width, adds
         // nothing.
         c.Rectangle(0, 0, 10, 10);
         c.brush.style = TCanvasBrushStyle::Clear;
         c.Rectangle(TCanvasRect{0, 0, 10, 10});
         c.Rectangle(0, 0, 0, 10);
         return std::vector<std::string>{"[ ] 0 d\n1 w\n0 0 0 RG\n1 1 1 rg\n0 831 9 9 re\nB\n"
                                         "0 840 m\n9 840 l\nS\n9 840 m\n9 831 l\nS\n9 831 m\n0 831 l\nS\n"
                                         "0 831 m\n0 840 l\nS\n"};
       }},
      {"text escapes, and the colour a brush leaves",
       [](TPDFCanvas& c) {
         c.font.name = u"Arial";
         c.font.size = 12;
         // Covers each kind of escape: backslash and parentheses get a backslash, the tab becomes
         // \t, the control character an octal \001, and the accented letter goes out as its single
         // Windows-1252 byte.
         const std::u16string text = u"a\\(b)\t\x01 \u00e9";
         const int32_t h = c.TextHeight(text);
         c.TextOut(0, 0, text);
         c.TextOut(0, 20, u"x");
         // PDF has one non-stroking colour for both fills and text, so what a brush writes also
         // decides whether the next text has to state its own colour.
         c.brush.color = 0;
         c.FillRect(0, 0, 2, 2);
         c.TextOut(0, 40, u"y");
         c.font.color = 0x0000FF;
         c.TextOut(0, 60, u"z");
         const int32_t hx = c.TextHeight(u"x");
         return std::vector<std::string>{
             "BT\n0 0 0 rg\n/F1 12 Tf\n0 " + Y(840 - h) + " Td (a\\\\\\(b\\)\\t\\001 \xE9) Tj\nET\n" +
             // No brush yet: every text states its colour.
             "BT\n0 0 0 rg\n0 " + Y(820 - hx) + " Td (x) Tj\nET\n" + "0 0 0 rg\n0 839 1 1 re\nf\n" +
             // The brush left black: no colour for black text; red text states red.
             "BT\n0 " + Y(800 - hx) + " Td (y) Tj\nET\nBT\n1 0 0 rg\n0 " + Y(780 - hx) + " Td (z) Tj\nET\n"};
       }},
      {"fonts numbered by name and style in order of use; sizes",
       [](TPDFCanvas& c) {
         // A font is numbered by its exact name and style, so "arial" gets F3 although it measures
         // like "Arial" (h2 serves both). Size is not part of the key: bold at 14 is F1 again with
         // a new Tf, and the last text, with nothing changed, writes no Tf.
         c.font = {u"Arial", kCanvasFontBold, 10, 0};
         c.TextOut(0, 0, u"a");
         const int32_t h1 = c.TextHeight(u"a");
         c.font.style = 0;
         c.TextOut(0, 0, u"a");
         const int32_t h2 = c.TextHeight(u"a");
         c.font.name = u"arial";
         c.TextOut(0, 0, u"a");
         c.font.name = u"Arial";
         c.font.style = kCanvasFontBold;
         c.font.size = 14;
         c.TextOut(0, 0, u"a");
         const int32_t h4 = c.TextHeight(u"a");
         c.TextOut(1, 0, u"a");
         return std::vector<std::string>{
             "BT\n0 0 0 rg\n/F1 10 Tf\n0 " + Y(840 - h1) + " Td (a) Tj\nET\nBT\n0 0 0 rg\n/F2 10 Tf\n0 " +
             Y(840 - h2) + " Td (a) Tj\nET\nBT\n0 0 0 rg\n/F3 10 Tf\n0 " + Y(840 - h2) +
             " Td (a) Tj\nET\nBT\n0 0 0 rg\n/F1 14 Tf\n0 " + Y(840 - h4) + " Td (a) Tj\nET\nBT\n0 0 0 rg\n1 " +
             Y(840 - h4) + " Td (a) Tj\nET\n"};
       }},
      {"coordinates flip by the page height current at the call",
       [](TPDFCanvas& c) {
         // The flip is PageHeight - 1 - y: at 100, y = 0 gives 99 and y = 10 gives 89. The pen is
         // kept in canvas coordinates, so after the height becomes 200 the same y = 10 is written
         // as 189.
         c.PageHeight = 100;
         c.LineTo(0, 10);
         c.NewPage();
         c.PageHeight = 200;
         c.LineTo(0, 20);
         return std::vector<std::string>{"[ ] 0 d\n1 w\n0 0 0 RG\n0 99 m\n0 89 l\nS\n",
                                         "[ ] 0 d\n1 w\n0 0 0 RG\n0 189 m\n0 179 l\nS\n"};
       }},
      {"text to a hundredth of a unit",
       [](TPDFCanvas& c) {
         c.font = {u"Arial", 0, 12, 0};
         const int32_t h = c.TextHeight(u"q");
         // The baseline is 840 - 20.5 - h, that is 819 - h and a half. A value that rounds to zero
         // from below is written as 0, without a minus sign, and whole numbers carry no decimals.
         c.TextOut(10.25, 20.5, u"q");
         c.TextOut(-0.004, 1.0, u"q");
         return std::vector<std::string>{"BT\n0 0 0 rg\n/F1 12 Tf\n10.25 " + Y(819 - h) + ".5 Td (q) Tj\nET\nBT\n0 0 0 rg\n0 " +
                                         Y(839 - h) + " Td (q) Tj\nET\n"};
       }},
  };
  testsupport::TempDir dir;
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir / "draw.pdf";
    std::vector<std::string> expected;
    {
      TPDFCanvas canvas;
      ASSERT_TRUE(canvas.BeginDoc(file));
      // Has to run between BeginDoc and EndDoc, as drawing calls without an open document are
      // ignored.
      expected = c.draw(canvas);
      ASSERT_TRUE(canvas.EndDoc());
    }
    QpdfClean(file);
    for (size_t p = 0; p < expected.size(); ++p) EXPECT_EQ(PageContent(file, static_cast<int>(p + 1)), expected[p]) << "page " << p + 1;
  }
}

// Drawing calls before BeginDoc must be harmless and leave no trace: even the pen position stays
// at 0, so a document opened later would not inherit a stray starting point.
TEST(PDFWriterCanvasDrawing, NothingIsDrawnWithoutAnOpenDocument) {
  TPDFCanvas canvas;
  canvas.MoveTo(5, 5);
  canvas.LineTo(10, 10);
  canvas.FillRect(0, 0, 10, 10);
  canvas.Rectangle(0, 0, 10, 10);
  canvas.TextOut(0, 0, u"x");
  EXPECT_EQ(canvas.penpos.x, 0);
  EXPECT_FALSE(canvas.isincreation());
}

TEST(PDFWriterCanvasDrawing, FontObjectsNameTheirFaceAndMeasureAtAnEmOf1000) {
  testsupport::TempDir dir;
  const auto file = dir / "fonts.pdf";
  SeedRandom(3);
  {
    TPDFCanvas canvas;
    ASSERT_TRUE(canvas.BeginDoc(file));
    canvas.font = {u"Arial", kCanvasFontBold, 12, 0};
    canvas.TextOut(10, 10, u"Bold");
    canvas.font.style = 0;
    canvas.TextOut(10, 30, u"Plain");
    canvas.font.style = kCanvasFontBold | kCanvasFontItalic;
    // Delimiters and a blank in a face name: written as #xx, the dictionary stays whole.
    canvas.font.name = u"My (Font) #1";
    canvas.TextOut(10, 50, u"Odd");
    // Adds a second, empty page, so that the check below can see two pages referring to the same
    // resources object.
    canvas.NewPage();
    ASSERT_TRUE(canvas.EndDoc());
  }
  QpdfClean(file);
  const std::string pdf = Bytes(file);
  // 1; 2-3 and 4-5 the pages' contents; 6, 7, 8 the fonts; 9 the resources; 10 the page tree.
  EXPECT_NE(pdf.find("6 0 obj\n<<\n/Type /Font\n/Subtype /TrueType\n/Encoding /WinAnsiEncoding\n/BaseFont /Arial,Bold\n"
                     "/FontDescriptor <</Type/FontDescriptor\n/FontName /Arial,Bold\n"),
            std::string::npos);
  EXPECT_NE(pdf.find("/BaseFont /Arial\n"), std::string::npos);
  // Blank, parentheses and number sign become #20, #28, #29 and #23. The tail "#231" is therefore
  // the escaped number sign followed by the digit 1.
  EXPECT_NE(pdf.find("/BaseFont /My#20#28Font#29#20#231,BoldItalic\n"), std::string::npos);
  EXPECT_NE(pdf.find("9 0 obj\n<<\n/XObject <<  >>\n/Font << /F1 6 0 R/F2 7 0 R/F3 8 0 R>> /ProcSet 1 0 R\n>>"),
            std::string::npos);
  EXPECT_EQ(testsupport::TextPattern("/Resources 9 0 R\n").All(pdf).size(), 2u) << "both pages share one dictionary";
  const std::string list = testsupport::Run({"pdffonts", file.string()}).out;
  EXPECT_TRUE(testsupport::RegexFound(list, "Arial,Bold +TrueType +WinAnsi")) << list;
  EXPECT_TRUE(testsupport::RegexFound(list, "\nArial +TrueType +WinAnsi")) << list;
  // Widths in thousandths of an em, as the metric-compatible face has them: a blank 278, "A"
  // 667, "W" 944 (a 12-unit em would give multiples of 83).
  const auto m = testsupport::RegexSearch(pdf, "/BaseFont /Arial\n[^]*?/FirstChar (\\d+)\n/LastChar (\\d+)\n/Widths \\[([^\\]]*)\\]");
  ASSERT_TRUE(m);
  const int first = std::stoi((*m)[1]);
  EXPECT_EQ(std::stoi((*m)[2]), 255);
  std::vector<int> widths;
  for (const auto& w : testsupport::TextPattern("\\d+").All((*m)[3])) widths.push_back(std::stoi(w[0]));
  // One width for each code from the first to 255 inclusive. The check that the first code is at
  // most 32 keeps the index of the blank from going negative.
  ASSERT_EQ(widths.size(), static_cast<size_t>(256 - first));
  ASSERT_LE(first, 32);
  EXPECT_EQ(widths[32 - first], 278);
  EXPECT_EQ(widths['A' - first], 667);
  EXPECT_EQ(widths['W' - first], 944);
}

TEST(PDFWriterCanvasDrawing, TextLandsWhereItWasDrawnAndKeepsEveryCharacter) {
  testsupport::TempDir dir;
  const auto file = dir / "text.pdf";
  struct Word {
    int32_t x, y;
    std::u16string text;
    const char* utf8;
  };
  // The first two words fit Windows-1252, the third lies wholly outside it, and the fourth mixes
  // both, so it must still be extracted as one word.
  const Word words[] = {{54, 54, u"Left", "Left"},
                        {300, 54, u"Gr\u00fc\u00dfe", "Grüße"},
                        {54, 400, u"\u0416\u0443\u043a", "Жук"},
                        {200, 700, u"mixed\u03a9\u03bc\u00e9", "mixedΩμé"}};
  int32_t heights[4] = {};
  {
    TPDFCanvas canvas;
    ASSERT_TRUE(canvas.BeginDoc(file));
    canvas.font = {u"Arial", 0, 12, 0};
    for (size_t i = 0; i < 4; ++i) {
      heights[i] = canvas.TextHeight(words[i].text);
      canvas.TextOut(words[i].x, words[i].y, words[i].text);
    }
    ASSERT_TRUE(canvas.EndDoc());
  }
  QpdfClean(file);
  // The bounding boxes are measured from the top of the page downwards, as canvas coordinates are,
  // so x and y compare without a flip.
  const std::string bbox = testsupport::Run({"pdftotext", "-bbox", file.string(), "-"}).out;
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(words[i].utf8);
    const auto m = testsupport::RegexSearch(bbox, "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">" +
                                                      std::string(words[i].utf8) + "</word>");
    ASSERT_TRUE(m) << bbox;
    EXPECT_NEAR(std::stod((*m)[1]), words[i].x, 0.5);
    // The media box's top is 840: the baseline, one unit above the cell's bottom, lies at y + h.
    const double baseline = words[i].y + heights[i];
    EXPECT_LT(std::stod((*m)[2]), baseline);
    EXPECT_GT(std::stod((*m)[3]), baseline);
    EXPECT_GE(std::stod((*m)[2]), words[i].y - 1.0) << "the text stays inside its cell";
  }
  EXPECT_EQ(bbox.find('?'), std::string::npos);
  const std::string list = testsupport::Run({"pdffonts", file.string()}).out;
  // The three columns after the encoding say that the font is embedded, is not a subset and has a
  // Unicode map; extraction of the Cyrillic and Greek text relies on such a map.
  EXPECT_TRUE(testsupport::RegexFound(list, "Arial +CID TrueType +Identity-H +yes +no +yes")) << list;
}

TEST(PDFWriterCanvasDrawing, PdfaEmbedsItsFontsOrDropsTheClaimSayingWhy) {
  testsupport::TempDir dir;
  const struct {
    const char16_t* face;
    bool claimed;
  } cases[] = {{u"Arial", true}, {u"Nimbus Sans", false}};
  // Both faces must give a valid, readable PDF. The CFF face merely costs the PDF/A claim: EndDoc
  // still succeeds, its message names the face, and the header stays at 1.4.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.claimed ? "TrueType" : "CFF");
    const auto file = dir / "a.pdf";
    TPDFCanvas canvas;
    canvas.ispdfa = true;
    ASSERT_TRUE(canvas.BeginDoc(file));
    canvas.font = {c.face, 0, 11, 0x2080FF};
    // Accented letter and euro sign are in Windows-1252 and the Cyrillic letter is not, so a
    // single text exercises both the WinAnsi and the CID font.
    canvas.TextOut(40, 40, u"PDF/A text \u00e4\u20ac and \u0429");
    canvas.brush.color = 0x00FF00;
    canvas.Rectangle(10, 100, 200, 150);
    ASSERT_TRUE(canvas.EndDoc());
    QpdfClean(file);
    const std::string pdf = Bytes(file);
    const std::string meta = testsupport::Run({"pdfinfo", "-meta", file.string()}).out;
    const std::string list = testsupport::Run({"pdffonts", file.string()}).out;
    EXPECT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    if (c.claimed) {
      EXPECT_TRUE(canvas.EndDocMessage().empty());
      EXPECT_NE(meta.find("<pdfaid:part>1</pdfaid:part>"), std::string::npos);
      EXPECT_NE(pdf.find("/OutputIntents ["), std::string::npos);
      EXPECT_NE(pdf.find("/S /GTS_PDFA1"), std::string::npos);
      // Looks for a pdffonts row whose embedded column is "no"; the columns are embedded, subset,
      // Unicode map, object number and generation.
      EXPECT_FALSE(testsupport::RegexFound(list, " no +no +(no|yes) +\\d+ +0\n")) << "every font embedded\n" << list;
      EXPECT_TRUE(testsupport::RegexFound(pdf, "/Flags 32/")) << "the WinAnsi font is Nonsymbolic";
      ExpectWidthsOfTheEmbeddedProgram(file, pdf);
      const auto breaches = FindPdfaBreaches({reinterpret_cast<const uint8_t*>(pdf.data()), pdf.size()});
      // The streamed part is evaluated only on failure, so front() is not called on an empty list.
      EXPECT_TRUE(breaches.empty()) << breaches.front();
    } else {
      EXPECT_NE(canvas.EndDocMessage().find("Nimbus Sans"), std::string::npos) << canvas.EndDocMessage();
      EXPECT_EQ(meta.find("pdfaid"), std::string::npos);
      EXPECT_EQ(pdf.find("/OutputIntents"), std::string::npos);
    }
    EXPECT_NE(testsupport::Run({"pdftotext", file.string(), "-"}).out.find("PDF/A text ä€ and Щ"), std::string::npos);
  }
}

TEST(PDFWriterCanvasDrawing, SwitchesChooseThePictureCodings) {
  testsupport::TempDir dir;
  dib bits;
  newdib(bits, 40, 30, 1);
  SetDibColor(bits, 0, 255, 255, 255);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) setpixel(bits, x, y, (x * y) % 7 == 0 ? 1 : 0);
  dib colour;
  newdib(colour, 40, 30, 24);
  // Red is x * 6 and green y * 8; at most 234 and 232, so neither spills into the next channel.
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) setpixel(colour, x, y, static_cast<uint32_t>(x * 6 | (y * 8) << 8));
  const struct {
    const char* name;
    bool jbig2, jpx, pdfa;
    const char* header;
    const char* onebit;
    const char* other;
  } cases[] = {{"defaults", false, false, false, "%PDF-1.3", "ccitt", "jpeg"},
               {"JBIG2", true, false, false, "%PDF-1.3", "jbig2", "jpeg"},
               {"JPEG 2000", false, true, false, "%PDF-1.5", "ccitt", "jpx"},
               {"JPEG 2000 under PDF/A is JPEG", false, true, true, "%PDF-1.4", "ccitt", "jpeg"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string written[2];
    for (int temp = 0; temp < 2; ++temp) {
      const auto file = dir / (std::string("pic") + std::to_string(temp) + ".pdf");
      // Seeded again before each document, so both runs draw the same random numbers; the byte
      // comparison at the end depends on it.
      SeedRandom(5);
      TPDFCanvas canvas;
      canvas.usejbig2 = c.jbig2;
      canvas.usejpeg2000 = c.jpx;
      canvas.ispdfa = c.pdfa;
      canvas.usetempfileforimages = temp == 1;
      ASSERT_TRUE(canvas.BeginDoc(file));
      canvas.DrawDIB(0, 0, 40, 30, bits, 0, 0, 40, 30);
      canvas.DrawDIB(50, 0, 40, 30, colour, 0, 0, 40, 30);
      canvas.NewPage();
      // Draws picture number 0 again by its number. pdfimages counts drawings across pages, so
      // this one is listed as 2 and the 1-bit picture drawn after it as 3.
      canvas.DrawDIBOfImageNr(0, 0, 80, 60, 0, 0, 0, 1, 1);
      canvas.DrawDIB(0, 100, 40, 30, bits, 0, 0, 40, 30);
      ASSERT_TRUE(canvas.EndDoc());
      QpdfClean(file);
      written[temp] = Bytes(file);
      const std::string list = testsupport::Run({"pdfimages", "-list", file.string()}).out;
      EXPECT_TRUE(testsupport::RegexFound(list, std::string("1 +0 image +40 +30 +gray +1 +1 +") + c.onebit)) << list;
      EXPECT_TRUE(testsupport::RegexFound(list, std::string("1 +1 image +40 +30 +rgb +3 +8 +") + c.other)) << list;
      EXPECT_TRUE(testsupport::RegexFound(list, std::string("2 +3 image +40 +30 +gray +1 +1 +") + c.onebit)) << list;
      // Poppler decodes the 1-bit picture to the drawn pixels.
      ASSERT_EQ(testsupport::Run({"pdfimages", "-f", "1", "-l", "1", "-png", file.string(), (dir / "x").string()}).status, 0);
      const dib back = OpenDib(dir / "x-000.png", kDibOpenAuto);
      ASSERT_EQ(DibWidth(back), 40);
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
          const uint32_t v = getpixel(back, x, y);
          // A picture read back with a palette holds indexes, which need the colour table;
          // otherwise one channel is enough for a grey. Set pixels were drawn black, so grey 0
          // must fall where x * y is a multiple of 7.
          const uint32_t grey = DibBitCount(back) <= 8 ? back.pal.rgb0[v].peRed : v & 255;
          ASSERT_EQ(grey == 0, (x * y) % 7 == 0) << x << ", " << y;
        }
    }
    EXPECT_EQ(written[0].rfind(std::string(c.header) + "\n", 0), 0u);
    // Compared as a bool so that a failure does not print two whole PDF files.
    EXPECT_TRUE(written[0] == written[1]) << "a temporary file for the pictures changes no byte";
  }
}

}  // namespace
}  // namespace vellumor::canvas_drawing_test
