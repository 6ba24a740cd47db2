// The object clipboard: what Copy keeps, the bytes a paste writes on top of and behind a page's
// content, and that a pasted object names only resources its new page has.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "objectedit/PageObjectsHold.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::PageContent;
using testsupport::TempDir;

namespace clipboardtest {

struct TClipDoc : testsupport::TRecordingDocument {
  int32_t pagebox = 1;
  int32_t PageEdValue() override { return pagebox; }
};

std::string GreyImage() {
  return testsupport::LengthStream(
      "\x80", "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 ");
}

// Page 1 with a font given as a dictionary in place, a half-transparent graphics state, a
// picture and a shading; page 2 with no resources at all.
struct TClipPages {
  TempDir dir;
  TClipDoc doc;
  void Open(const std::string& content) {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
          "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> "
          "/ExtGState << /G 7 0 R >> /XObject << /Im1 8 0 R >> /Shading << /Sh1 9 0 R >> >> /Contents 4 0 R >>");
    d.Add(minipdf::Stream("", content));
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R >>");
    d.Add(minipdf::Stream("", "0 0 m 1 1 l S\n"));
    d.Add("<< /Type /ExtGState /ca 0.5 /CA 0.5 >>");
    d.Add(GreyImage());
    d.Add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] "
          "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
    const auto file = testsupport::WriteCheckedPdf(dir, "two.pdf", d.Build());
    ASSERT_TRUE(doc.openthePDFnow(file));
    ASSERT_EQ(doc.pages.Count(), 2u);
    ASSERT_TRUE(InterpretPageForCommand(doc, 0));
  }
  int Select(int32_t page, const std::function<bool(const ttext&)>& pick) {
    int n = 0;
    for (uint32_t i = 0; i < doc.texte.Count(); ++i) {
      ttext& o = doc.texte[i];
      o.selected = o.page == page && pick(o);
      n += o.selected;
    }
    doc.globalrrepage = page;
    return n;
  }
  std::string Tool(const std::vector<std::string>& args) { return testsupport::Run(args).out; }
};

bool Paints(const ttext& o) {
  return o.objtyp <= kObjPath && !o.saveclippath && !o.restoreclippath;
}

const char* kContent =
    "q /G gs BT /F1 20 Tf 50 700 Td (Halfway) Tj ET Q\n"
    "BT /F1 20 Tf 20 TL 50 600 Td (Quoted) ' ET\n"
    "q 100 0 0 100 300 300 cm /Im1 Do Q\n"
    "1 0 0 RG 4 w 50 50 m 200 50 l S\n"
    "q 1 0 0 1 300 100 cm /Sh1 sh Q\n";

TEST(ObjectClipboard, PasteOnTopWritesTheObjectsAfterTheWrappedContent) {
  TClipPages t;
  t.Open(kContent);
  const std::string before = PageContent(t.doc.pages[0]);
  ASSERT_EQ(t.Select(1, Paints), 5);
  ASSERT_TRUE(t.doc.CopySelectedObjects());
  ASSERT_EQ(t.doc.copytexte.Count(), 5u);
  // The topmost object first.
  EXPECT_TRUE(t.doc.copytexte[0].issh);
  EXPECT_EQ(t.doc.copytexte[0].textcommand, u"/Sh1 sh");
  ASSERT_TRUE(t.doc.PasteCopiedObjects(false));
  const std::string after = PageContent(t.doc.pages[0]);
  ASSERT_EQ(after.substr(0, 3 + before.size() + 5), "q\r\n" + before + "\r\nQ\r\n");
  const std::string pasted = after.substr(3 + before.size() + 5);
  // In the page's order: the lowest object first.
  const size_t text1 = pasted.find("(Halfway) Tj"), text2 = pasted.find("(Quoted) Tj"), pic = pasted.find(" Do\r\n"),
               path = pasted.find(" S\r\n"), sh = pasted.find(" sh Q\r\n");
  ASSERT_NE(text1, std::string::npos) << pasted;
  EXPECT_LT(text1, text2);
  EXPECT_LT(text2, pic);
  EXPECT_LT(pic, path);
  EXPECT_LT(path, sh);
  EXPECT_NE(pasted.find("200 50 l\r\n"), std::string::npos) << pasted;
  // Resources by names valid on every page, none of the page's own.
  for (const char* own : {"/F1 ", "/G gs", "/Im1 ", "/Sh1 "}) EXPECT_EQ(pasted.find(own), std::string::npos) << own;
  EXPECT_NE(pasted.find(" gs\r\nBT\r\n"), std::string::npos) << pasted;
  // Five objects, four list entries a text block, two a picture or shading block.
  EXPECT_EQ(t.doc.pasteselcounter, 5 + 4 + 4 + 2 + 2);

  const auto out = testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
  EXPECT_NE(t.Tool({"pdftotext", out.string(), "-"}).find("Halfway"), std::string::npos);
  // The pasted picture is the same object under another name.
  const std::string images = t.Tool({"pdfimages", "-list", out.string()});
  EXPECT_NE(images.find("\n   1     1 image"), std::string::npos) << images;
  EXPECT_EQ(images.find("   1     2 image"), std::string::npos) << images;
}

TEST(ObjectClipboard, PasteBehindAndOnAnotherPage) {
  TClipPages t;
  t.Open(kContent);
  ASSERT_EQ(t.Select(1, Paints), 5);
  ASSERT_TRUE(t.doc.CopySelectedObjects());
  // Page 2 has no resources: everything pasted must be named there.
  t.doc.pagebox = 2;
  ASSERT_TRUE(InterpretPageForCommand(t.doc, 1));
  const std::string before = PageContent(t.doc.pages[1]);
  ASSERT_TRUE(t.doc.PasteCopiedObjects(true));
  const std::string after = PageContent(t.doc.pages[1]);
  EXPECT_EQ(after.substr(0, 11), "q\r\nq\r\n\r\nQ\r\n");
  EXPECT_EQ(after.substr(after.size() - before.size() - 3), "Q\r\n" + before);
  EXPECT_EQ(t.doc.pasteselcounter, 5 + 12 + 2);
  // The pasted objects interpret with their font, picture and state.
  ASSERT_TRUE(InterpretPageForCommand(t.doc, 1));
  int texts = 0, pictures = 0, halfopaque = 0;
  for (uint32_t i = 0; i < t.doc.texte.Count(); ++i) {
    const ttext& o = t.doc.texte[i];
    if (o.page != 2) continue;
    if (o.objtyp == kObjText && o.fontnr >= 0) ++texts;
    if (o.objtyp == kObjPicture && o.bildnr >= 0) ++pictures;
    if (o.objtyp == kObjText && o.gstatenr > 0 && t.doc.GStates[static_cast<uint32_t>(o.gstatenr - 1)].alpha == 0.5f)
      ++halfopaque;
  }
  EXPECT_EQ(texts, 2);
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(halfopaque, 1);
  const auto out = testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
  const std::string text = t.Tool({"pdftotext", "-f", "2", "-l", "2", out.string(), "-"});
  EXPECT_NE(text.find("Halfway"), std::string::npos) << text;
  EXPECT_NE(text.find("Quoted"), std::string::npos) << text;
  EXPECT_NE(t.Tool({"pdfimages", "-list", "-f", "2", "-l", "2", out.string()}).find(" image "), std::string::npos);
  EXPECT_NE(t.Tool({"pdffonts", "-f", "2", "-l", "2", out.string()}).find("Helvetica"), std::string::npos);
}

TEST(ObjectClipboard, CopyWithoutSelectionKeepsTheClipboard) {
  TClipPages t;
  t.Open(kContent);
  t.Select(1, [](const ttext& o) { return o.objtyp == kObjPicture; });
  ASSERT_TRUE(t.doc.CopySelectedObjects());
  t.Select(1, [](const ttext&) { return false; });
  EXPECT_FALSE(t.doc.CopySelectedObjects());
  ASSERT_EQ(t.doc.copytexte.Count(), 1u);
  EXPECT_EQ(t.doc.copytexte[0].objtyp, kObjPicture);
  // Pasted twice: the second paste reuses the names the first found.
  ASSERT_TRUE(t.doc.PasteCopiedObjects(false));
  ASSERT_TRUE(t.doc.PasteCopiedObjects(false));
  const std::string content = PageContent(t.doc.pages[0]);
  const size_t first = content.find(" Do\r\n"), last = content.rfind(" Do\r\n");
  ASSERT_NE(first, last);
  const size_t name1 = content.rfind('/', first), name2 = content.rfind('/', last);
  EXPECT_EQ(content.substr(name1, first - name1), content.substr(name2, last - name2));
  // Emptying the model empties the clipboard.
  t.doc.ClearAll();
  EXPECT_EQ(t.doc.copytexte.Count(), 0u);
  EXPECT_FALSE(t.doc.PasteCopiedObjects(false));
}

TEST(ObjectClipboard, InlineImagesArePastedAsTheRegenerationWritesThem) {
  TClipPages t;
  t.Open(std::string("q 1 0 0 rg 80 0 0 40 60 60 cm BI /IM true /W 8 /H 2 ID \x0F\x3C EI Q\n"
                     "q 50 0 0 50 200 200 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\xFF\xFF\x00 EI Q\n",
                     126));
  ASSERT_EQ(t.Select(1, [](const ttext& o) { return o.objtyp == kObjPicture; }), 2);
  ASSERT_TRUE(t.doc.CopySelectedObjects());
  t.doc.pagebox = 2;
  ASSERT_TRUE(InterpretPageForCommand(t.doc, 1));
  ASSERT_TRUE(t.doc.PasteCopiedObjects(false));
  const std::string after = PageContent(t.doc.pages[1]);
  // The stencil in its fill colour, the picture as 8-bit RGB.
  EXPECT_NE(after.find(" q\r\n1 0 0 rg\r\n80 0 0 40 60 60 cm\r\nBI /IM true /W 8 /H 2 /BPC 1 ID "), std::string::npos);
  EXPECT_NE(after.find("50 0 0 50 200 200 cm\r\nBI /CS /RGB /W 2 /H 2 /BPC 8 ID "), std::string::npos);
  EXPECT_EQ(t.doc.pasteselcounter, 2 + 2 + 2);
  ASSERT_TRUE(InterpretPageForCommand(t.doc, 1));
  int inline_images = 0;
  for (uint32_t i = 0; i < t.doc.texte.Count(); ++i)
    inline_images += t.doc.texte[i].page == 2 && t.doc.texte[i].objtyp == kObjPicture && t.doc.texte[i].bildnr == -1;
  EXPECT_EQ(inline_images, 2);
  testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
}


// A width is written with a path's first drawn segment and again only where it changes; pasted
// on another page, each drawn segment reads the width it had (a move's paints nothing).
TEST(ObjectClipboard, PastedPathsKeepEachSegmentsWidth) {
  const struct {
    const char* path;
    int widths;  // " w" operators the pasted path holds
  } cases[] = {
      {"3 w 50 50 100 60 re S\n", 1},
      {"1 w 50 50 m 200 50 l 4 w 200 100 l 1 w 50 100 l S\n", 3},
      {"2 w 50 50 m 60 80 90 80 100 50 c 100 20 l h S\n", 1},
  };
  auto drawnwidths = [](const ttext& o, std::vector<float>& out) {
    for (uint32_t s = 0; s < o.path->Count(); ++s)
      if ((*o.path)[s].drawn) out.push_back((*o.path)[s].slw);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TClipPages t;
    t.Open(c.path);
    ASSERT_EQ(t.Select(1, Paints), 1);
    std::vector<float> source;
    for (uint32_t i = 0; i < t.doc.texte.Count(); ++i)
      if (t.doc.texte[i].selected) drawnwidths(t.doc.texte[i], source);
    ASSERT_TRUE(t.doc.CopySelectedObjects());
    t.doc.pagebox = 2;
    ASSERT_TRUE(InterpretPageForCommand(t.doc, 1));
    const std::string before = PageContent(t.doc.pages[1]);
    ASSERT_TRUE(t.doc.PasteCopiedObjects(false));
    const std::string pasted = PageContent(t.doc.pages[1]).substr(3 + before.size() + 5);
    int widths = 0;
    for (size_t at = pasted.find(" w\r\n"); at != std::string::npos; at = pasted.find(" w\r\n", at + 1)) ++widths;
    EXPECT_EQ(widths, c.widths) << pasted;
    std::vector<float> read;
    for (uint32_t i = 0; i < t.doc.texte.Count(); ++i) {
      const ttext& o = t.doc.texte[i];
      if (o.page == 2 && o.objtyp == kObjPath && o.stroke && o.path && o.streampos > 3 + int32_t(before.size()))
        drawnwidths(o, read);
    }
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(read, source);
    testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
  }
}


// A run drawn in the page's own space is pasted without a matrix; one under a matrix keeps it.
// Either way the pasted run reads back with the source's matrices.
TEST(ObjectClipboard, PastedRunsKeepTheirMatrices) {
  TClipPages t;
  t.Open("q 2 0 0 2 10 10 cm BT /F1 10 Tf 5 5 Td (Scaled) Tj ET Q\nBT /F1 10 Tf 50 500 Td (Plain) Tj ET\n");
  ASSERT_EQ(t.Select(1, Paints), 2);
  std::vector<TMatrixx> source;
  for (uint32_t i = t.doc.texte.Count(); i-- > 0;)
    if (t.doc.texte[i].selected) source.insert(source.end(), {t.doc.texte[i].matrix1, t.doc.texte[i].matrix0});
  ASSERT_TRUE(t.doc.CopySelectedObjects());
  t.doc.pagebox = 2;
  ASSERT_TRUE(InterpretPageForCommand(t.doc, 1));
  const std::string before = PageContent(t.doc.pages[1]);
  ASSERT_TRUE(t.doc.PasteCopiedObjects(false));
  const std::string pasted = PageContent(t.doc.pages[1]).substr(3 + before.size() + 5);
  EXPECT_EQ(pasted.find(" cm\r\n"), pasted.rfind(" cm\r\n")) << pasted;
  EXPECT_NE(pasted.find("q\r\n2 0 0 2 10 10 cm\r\nBT\r\n"), std::string::npos) << pasted;
  std::vector<TMatrixx> read;
  for (uint32_t i = t.doc.texte.Count(); i-- > 0;) {
    const ttext& o = t.doc.texte[i];
    if (o.page == 2 && o.objtyp == kObjText) read.insert(read.end(), {o.matrix1, o.matrix0});
  }
  ASSERT_EQ(read.size(), source.size());
  for (size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(read[i].a, source[i].a);
    EXPECT_FLOAT_EQ(read[i].d, source[i].d);
    EXPECT_NEAR(read[i].e, source[i].e, 1e-3);
    EXPECT_NEAR(read[i].f, source[i].f, 1e-3);
  }
  const auto out = testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
  const std::string text = t.Tool({"pdftotext", "-f", "2", "-l", "2", out.string(), "-"});
  EXPECT_NE(text.find("Scaled"), std::string::npos) << text;
  EXPECT_NE(text.find("Plain"), std::string::npos) << text;
}

// The numbers (and empty strings) before a TJ array's first glyph moved the run's start, which
// the pasted run's text matrix holds already: each pasted word starts where it stood.
TEST(ObjectClipboard, PastedRunsStartAtTheirFirstGlyph) {
  struct Case {
    const char* show;
    const char* word;
  };
  const Case cases[] = {
      {"[(Plain)] TJ", "Plain"},
      {"[()-500(Empty)] TJ", "Empty"},
      {"[ -1000 250 (Numbers)] TJ", "Numbers"},
      {"[<> 750 <4865782E>] TJ", "Hex."},
      {"[( )-300(Spaced)] TJ", "Spaced"},  // a space is a glyph: the number after it stays
      {"[(Inner\\)) -200 (Tail)] TJ", "Inner)"},
  };
  std::string content;
  int y = 700;
  for (const Case& c : cases) content += "BT /F1 12 Tf 80 " + std::to_string(y -= 40) + " Td " + c.show + " ET\n";
  TClipPages t;
  t.Open(content);
  ASSERT_EQ(t.Select(1, Paints), static_cast<int>(std::size(cases)));
  ASSERT_TRUE(t.doc.CopySelectedObjects());
  t.doc.pagebox = 2;
  ASSERT_TRUE(InterpretPageForCommand(t.doc, 1));
  ASSERT_TRUE(t.doc.PasteCopiedObjects(false));
  const auto out = testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
  const std::string boxes = t.Tool({"pdftotext", "-bbox", out.string(), "-"});
  // Each word's left edge on each page.
  std::vector<std::map<std::string, double>> left(1);
  const std::regex word("<word xMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>|</page>");
  for (std::sregex_iterator it(boxes.begin(), boxes.end(), word), end; it != end; ++it) {
    if (!(*it)[1].matched) {
      left.emplace_back();
      continue;
    }
    left.back()[(*it)[2].str()] = std::stod((*it)[1].str());
  }
  ASSERT_GE(left.size(), 2u) << boxes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.show);
    ASSERT_TRUE(left[0].count(c.word)) << boxes;
    ASSERT_TRUE(left[1].count(c.word)) << boxes;
    EXPECT_NEAR(left[1][c.word], left[0][c.word], 0.01);
  }
}

}  // namespace clipboardtest
