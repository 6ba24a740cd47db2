// The PDF output of the import layout, checked with qpdf and Poppler: page sizes, text in reading
// order and in place, embedded faces, borders too thin to show, headers taller than their area,
// a file that cannot be made, and Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "convert/WordLayout.h"
#include "support/FontconfigInit.h"
#include "support/TestSupport.h"

namespace {

using vellumor::TEinezeile;
using vellumor::TFeld;
using vellumor::TWordLayout;

// Builds small layouts in memory, writes them as PDF, and judges the result by what qpdf and the
// Poppler tools report. The model replaces the screen, progress and message hooks of the layout
// class with fixed or recording ones, so a test can see progress and press Escape at a chosen
// call. The tests add lines with Para, adjust fields directly where needed, call CompleteRefresh
// to lay the pages out, and then SavePDFFile. Changes to the content have to come before
// CompleteRefresh. The output goes to a temporary directory, and a test that needs a tool which is
// not installed is skipped.
struct PdfModel : TWordLayout {
  PdfModel() {
    testsupport::LoadFontconfigOutsideLeakCheck();
    // The same 96 that ScreenDpi returns, so that both sources of the screen resolution agree.
    vellumor::gdi::SetScreenLogPixels(96);
    Gfontname = u"Liberation Serif";
  }
  int32_t ScreenDpi() const override { return 96; }
  void SetProStatus(int32_t percent) override { progress.push_back(percent); }
  void ProcessMessages() override {
    // Counts calls and compares for equality, so Escape is pressed at one call number. The default
    // of -1 is not met, because the count starts at 1.
    if (++pagesdrawn == stopafter) escapepressed = true;
  }
  // A paragraph of measured characters at the end of area f.
  void Para(const std::u16string& text, double size = 12, uint8_t format = 0, int32_t f = 0) {
    Gfontsize = size;
    cfeld = f;
    TFeld& feld = felder[static_cast<size_t>(f)];
    // An area can start with one empty line. The first paragraph fills it, as inserting there
    // would leave a blank line above the text. The count is tested first, so zeilen[0] is not
    // touched in an area without lines.
    const bool reuse = feld.anzzeilen == 1 && feld.zeilen[0].zeichen.empty() && !used[static_cast<size_t>(f)];
    used[static_cast<size_t>(f)] = true;
    if (!reuse) InsertNewLine(f, feld.anzzeilen);
    // The cursor fields name the line to fill, and cchar moves on with each character. They go
    // back to zero at the end, so no call leaves its position behind.
    czeile = felder[static_cast<size_t>(f)].anzzeilen - 1;
    cchar = 0;
    for (char16_t c : text) {
      vellumor::Teinzeichen* z = NewChar();
      z->c = c;
      RenderChar(z, false, std::u16string(1, c));
      ++cchar;
    }
    TEinezeile& line = felder[static_cast<size_t>(f)].zeilen[static_cast<size_t>(czeile)];
    line.breakkind = 1;
    line.Absatz.format = format;
    cfeld = czeile = cchar = 0;
  }
  std::vector<int32_t> progress;
  int pagesdrawn = 0, stopafter = -1;
  // One flag for each of the areas 0 to 6. Emptiness alone cannot tell an untouched line from a
  // paragraph added with empty text.
  std::vector<bool> used = std::vector<bool>(7, false);
};

std::string PdfText(const std::filesystem::path& pdf) {
  return testsupport::Run({"pdftotext", "-layout", pdf.string(), "-"}).out;
}

// Word boxes of pdftotext -bbox: text and xMax, in file order.
std::vector<std::pair<std::string, double>> WordEnds(const std::filesystem::path& pdf) {
  const std::string out = testsupport::Run({"pdftotext", "-bbox", pdf.string(), "-"}).out;
  std::vector<std::pair<std::string, double>> words;
  // Page elements have no closing word tag after them, so they do not match. The text is taken as
  // it stands in the markup, with entities left encoded.
  const std::regex word(R"re(xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), word); it != std::sregex_iterator(); ++it)
    words.emplace_back((*it)[2].str(), std::stod((*it)[1].str()));
  return words;
}

void ExpectCleanPdf(const std::filesystem::path& pdf) {
  // qpdf also returns a nonzero status when it has nothing but warnings, so those fail the test
  // too.
  const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", pdf.string()});
  EXPECT_EQ(check.status, 0) << check.out;
}

TEST(WordPdfOutput, PagesTextFontsAndJustifiedEnds) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdftotext")) GTEST_SKIP();
  PdfModel m;
  m.Para(u"Typed text never turns into boxes");
  std::u16string words;
  for (int i = 0; i < 40; ++i) words += u"justified words spread ";
  m.Para(words + u"end", 12, 3);
  m.Para(u"Small letters stay whole words", 6);
  // Seventy more lines push the text past the first page, which gives the two pages expected
  // below.
  for (int i = 0; i < 70; ++i) m.Para(u"Filler line");
  m.CompleteRefresh();
  ASSERT_EQ(m.GetAnzPages(), 2);
  testsupport::TempDir dir;
  const auto pdf = dir / "out.pdf";
  ASSERT_TRUE(m.SavePDFFile(pdf));
  ExpectCleanPdf(pdf);
  EXPECT_EQ(testsupport::PdfinfoPages(pdf), 2);
  // The paper plus 20 points, the box one unit smaller as the canvas writes it.
  EXPECT_NE(testsupport::Run({"pdfinfo", pdf.string()}).out.find("614 x 860 pts"), std::string::npos);
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Typed text never turns into boxes"), std::string::npos) << text;
  EXPECT_NE(text.find("Small letters stay whole words"), std::string::npos) << text;
  EXPECT_LT(text.find("Typed"), text.find("justified"));
  const std::string fonts = testsupport::Run({"pdffonts", pdf.string()}).out;
  EXPECT_NE(fonts.find("TrueType"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("WinAnsi"), std::string::npos) << fonts;
  // Every face is embedded (the emb column).
  const std::regex fontline(R"re(TrueType\s+WinAnsi\s+(yes|no)\s)re");
  int faces = 0;
  for (auto it = std::sregex_iterator(fonts.begin(), fonts.end(), fontline); it != std::sregex_iterator(); ++it, ++faces)
    EXPECT_EQ((*it)[1].str(), "yes") << fonts;
  // With no matching row the loop above would check nothing and still pass.
  EXPECT_GE(faces, 1);
  // Every justified line but the last ends at the right margin: 25 mm + 160 mm from the left.
  const double margin = (25 + 160) / (vellumor::kImportMmPerInch / 72.0);
  int ends = 0;
  const auto boxes = WordEnds(pdf);
  auto inparagraph = [](const std::string& w) { return w == "justified" || w == "words" || w == "spread" || w == "end"; };
  // A line ends where the next word's right edge lies further left. Both words must belong to the
  // paragraph: this leaves out its unjustified last line, since "end" is followed by "Small", and
  // also the "words" that closes the small-letter line. Writing i + 1 < size keeps an empty list
  // from wrapping around.
  for (size_t i = 0; i + 1 < boxes.size(); ++i)
    if (inparagraph(boxes[i].first) && inparagraph(boxes[i + 1].first))
      if (boxes[i + 1].second < boxes[i].second) {  // the last word of a line
        EXPECT_NEAR(boxes[i].second, margin, 2.0) << boxes[i].first;
        ++ends;
      }
  EXPECT_GE(ends, 3);
  // Progress goes up page by page and ends at 0.
  ASSERT_FALSE(m.progress.empty());
  EXPECT_EQ(m.progress.back(), 0);
  EXPECT_GE(*std::max_element(m.progress.begin(), m.progress.end()), 90);
}

TEST(WordPdfOutput, ThinBordersVanishAndTallHeadersStayWhole) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdftotext")) GTEST_SKIP();
  // Returns the PDF with its streams unpacked, so that drawing operators can be searched as text.
  // The save is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  auto contentWith = [](double border) {
    PdfModel m;
    m.Para(u"cell");
    TEinezeile& l = m.felder[0].zeilen[0];
    l.tablecols = 1;
    l.tablemiddle = l.tabletop = l.tablebottom = true;
    l.tablewidthpro = 1;
    TWordLayout::SetStandardCellDesign(l.design);
    l.design.linew0 = l.design.linew1 = l.design.linew2 = l.design.linew3 = border;
    m.CompleteRefresh();
    testsupport::TempDir dir;
    const auto pdf = dir / "t.pdf";
    EXPECT_TRUE(m.SavePDFFile(pdf));
    return testsupport::Run({"qpdf", "--qdf", "--object-streams=disable", pdf.string(), "-"}).out;
  };
  // Counts a space followed by "re", the rectangle operator. Other text may match as well, so the
  // number means something only as a difference between two otherwise equal documents.
  auto fills = [](const std::string& content) {
    size_t n = 0;
    for (size_t at = content.find(" re"); at != std::string::npos; at = content.find(" re", at + 1)) ++n;
    return n;
  };
  // A 1-point border draws four bands; half a point rounds to nothing.
  EXPECT_EQ(fills(contentWith(1.0)), fills(contentWith(0.5)) + 4);

  // Twelve header lines in a 24.5 mm header: all of them are written.
  PdfModel m;
  m.felder[5].zeilen.clear();
  // The count is kept apart from the vector and has to be cleared with it. Para then inserts the
  // first header line at index 0.
  m.felder[5].anzzeilen = 0;
  m.used[5] = true;
  // The letters run from B for 1 to M for 12, so a lost line cannot be hidden by another one.
  for (int i = 1; i <= 12; ++i) m.Para(u"Header line " + std::u16string(1, static_cast<char16_t>(u'A' + i)), 12, 0, 5);
  m.CompleteRefresh();
  testsupport::TempDir dir;
  const auto pdf = dir / "h.pdf";
  ASSERT_TRUE(m.SavePDFFile(pdf));
  ExpectCleanPdf(pdf);
  const std::string text = PdfText(pdf);
  for (int i = 1; i <= 12; ++i)
    EXPECT_NE(text.find("Header line " + std::string(1, static_cast<char>('A' + i))), std::string::npos) << i;
}

TEST(WordPdfOutput, HeadersAndFootersFollowTheirPageRulesWithPageNumbers) {
  if (!testsupport::HaveTool("pdftotext")) GTEST_SKIP();
  PdfModel m;
  // First page, even pages, odd pages but the first; the footer on every page with its number.
  const std::pair<int32_t, const char16_t*> heads[] = {{1, u"FirstHead"}, {3, u"EvenHead"}, {5, u"OddHead"}};
  // In the order of heads: 0 is the first page, 5 the even pages, 6 the odd pages after the first.
  // The footer's 1 below means all pages.
  const uint8_t rules[] = {0, 5, 6};
  for (int i = 0; i < 3; ++i) {
    m.Para(heads[i].second, 12, 0, heads[i].first);
    m.felder[static_cast<size_t>(heads[i].first)].onall = rules[i];
  }
  m.Para(u"Page", 12, 0, 6);
  m.felder[6].onall = 1;
  vellumor::Teinzeichen field;
  field.typ = 4;
  field.feldformel = u"page";
  // The field is pushed in directly and not through Para, so it borrows the font of the first
  // footer letter, and anz has to be raised by hand to match the vector.
  field.font = m.felder[6].zeilen[0].zeichen[0].font;
  m.felder[6].zeilen[0].zeichen.push_back(field);
  m.felder[6].zeilen[0].anz += 1;
  for (const char16_t* body : {u"Alpha", u"Beta", u"Gamma", u"Delta"}) {
    m.Para(body);
    // Replaces the 1 that Para has set, so the next body starts a new page. Four bodies give four
    // pages; the break after the last adds none.
    m.felder[0].zeilen.back().breakkind = 3;
  }
  m.CompleteRefresh();
  ASSERT_EQ(m.GetAnzPages(), 4);
  testsupport::TempDir dir;
  const auto pdf = dir / "hf.pdf";
  ASSERT_TRUE(m.SavePDFFile(pdf));
  std::string text = testsupport::Run({"pdftotext", pdf.string(), "-"}).out;
  std::vector<std::string> pages;
  // pdftotext ends a page with a form feed, so four feeds give four pieces and whatever follows
  // the last is dropped.
  for (size_t at = 0, next; (next = text.find('\f', at)) != std::string::npos; at = next + 1)
    pages.push_back(text.substr(at, next - at));
  ASSERT_EQ(pages.size(), 4u);
  const char* want[4] = {"FirstHead", "EvenHead", "OddHead", "EvenHead"};
  const char* body[4] = {"Alpha", "Beta", "Gamma", "Delta"};
  for (int p = 0; p < 4; ++p) {
    for (const char* head : {"FirstHead", "EvenHead", "OddHead"})
      EXPECT_EQ(pages[static_cast<size_t>(p)].find(head) != std::string::npos, std::string(head) == want[p])
          << "page " << p + 1 << ": " << pages[static_cast<size_t>(p)];
    EXPECT_NE(pages[static_cast<size_t>(p)].find(body[p]), std::string::npos) << p;
    // The field follows the word without a space, so the first page reads "Page1".
    EXPECT_NE(pages[static_cast<size_t>(p)].find("Page" + std::to_string(p + 1)), std::string::npos)
        << pages[static_cast<size_t>(p)];
  }
}

TEST(WordPdfOutput, NoFileWhenItCannotBeMadeOrEscapeStopsIt) {
  testsupport::TempDir dir;
  {
    PdfModel m;
    m.Para(u"text");
    m.CompleteRefresh();
    // The directory "missing" is not created, so the file cannot be opened for writing.
    const auto pdf = dir / "missing" / "out.pdf";
    EXPECT_FALSE(m.SavePDFFile(pdf));
    EXPECT_EQ(m.lastmessage, u"Error: can not create the following file: " + pdf.u16string());
    EXPECT_FALSE(std::filesystem::exists(pdf));
  }
  {
    PdfModel m;
    for (int i = 0; i < 120; ++i) m.Para(u"line");
    m.CompleteRefresh();
    // Escape comes at the second call, so at least three pages are needed for it to fall before
    // the end.
    ASSERT_GE(m.GetAnzPages(), 3);
    m.stopafter = 2;
    const auto pdf = dir / "stopped.pdf";
    EXPECT_FALSE(m.SavePDFFile(pdf));
    // Stopping is not an error: no message is set, and no partial file stays in the directory.
    EXPECT_TRUE(m.lastmessage.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  }
}

}  // namespace
