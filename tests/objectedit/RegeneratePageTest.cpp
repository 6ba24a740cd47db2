// Regenerating page content from the object list: the operator texts it is made of, pages that
// must render as before once saved (Poppler renders compared), content that must be kept, and
// the repair loop's stop between pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/Filters.h"
#include "core/Helpers.h"
#include "document/Document.h"
#include "fonts/FontRec.h"
#include "objectedit/ContentOperators.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::PageContent;
using testsupport::TempDir;

namespace {

TEST(ContentOperators, TransformNumbers) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1, "1.00000000000000000"},
      {12.5, "12.50000000000000000"},
      {static_cast<float>(0.1), "0.10000000149011612"},
      {-2.25, "-2.25000000000000000"},
      {0, "0.00000000000000000"},
      {612, "612.00000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(TransformNumberText(c.value), c.text) << c.value;
}

// The looked-up texts are the formatted ones: for far more numbers than the table has slots (so
// numbers that share a slot replace each other and come back), and for texts too long for a slot.
TEST(ContentOperators, LookedUpNumbersAreTheFormattedOnes) {
  std::vector<double> values = {1e30, -3.4e38, 1e-30, 123456789012345678.0, 0, -0.0};
  for (int i = 0; i < 20000; ++i) values.push_back((i % 7919) * 0.37 - 1000);
  for (int round = 0; round < 2; ++round)
    for (double v : values) {
      const float f = static_cast<float>(v);
      ASSERT_EQ(PlainNumberText(f), FloatToPlainText(f)) << v;
      ASSERT_EQ(TransformNumberView(v), TransformNumberText(v)) << v;
    }
}

TEST(ContentOperators, ColourModesFirstSetWins) {
  TColorModes none, cal, cmyk, bw, grey, calandcmyk, yellow;
  cal.tocalrgb = true;
  cmyk.usecmyk = true;
  bw.toblackwhite = true;
  bw.toblackwhitetreshold = 76;  // the grey of pure red: (30 x 255) div 100
  grey.tograyscale = true;
  calandcmyk.tocalrgb = calandcmyk.usecmyk = true;
  yellow.toyellow = yellow.usecmyk = true;
  const struct {
    uint32_t color;
    bool gross;
    TColorModes modes;
    const char* text;
  } cases[] = {
      {0x000000, false, none, "0 0 0 rg"},
      {0xFFFFFF, true, none, "1 1 1 RG"},
      {0x000033, false, none, "0.200000002980232 0 0 rg"},
      {0x000080, true, none, "0.501960813999176 0 0 RG"},
      {0x0000FF, false, cal, "1 0 0 sc"},
      {0x0000FF, false, calandcmyk, "1 0 0 sc"},
      {0x0000FF, true, cmyk, "0 1 1 0 K"},
      {0x000000, false, cmyk, "0 0 0 1 k"},
      {0x0000FF, false, bw, "0 g"},  // equal to the threshold: black
      {0x0000FE, false, bw, "0 g"},
      {0x00FF00, true, bw, "1 G"},
      {0xFFFFFF, false, grey, "1 g"},
      {0x0000FF, false, yellow, "0 g"},  // red holds full yellow: the separation beats CMYK
  };
  for (const auto& c : cases) EXPECT_EQ(ColorOperatorText(c.color, c.gross, c.modes, RgbToCmykPlain), c.text) << c.text;
}

TEST(ContentOperators, TextArrays) {
  TFontRec simple;
  const struct {
    std::u16string codes;
    std::vector<float> adjust;
    TCodeForm form;
    const char* text;
  } cases[] = {
      {u"HelloWorld", {0, 0, 0, 0, -250}, TCodeForm::literal, "(Hello)-250(World)"},
      {u"AB", {0, -120}, TCodeForm::literal, "(AB)-120"},
      {u"a(b)\\", {}, TCodeForm::literal, "(a\\(b\\)\\\\)"},
      {std::u16string(u"\xFFFF") + u"\x01\n\t", {}, TCodeForm::literal, "(\\000\\001\\n\\t)"},
      {u"\x41\x42", {-120}, TCodeForm::hex4, "<0041>-120<0042>"},
      {u"\xFFFF", {}, TCodeForm::hex4, "<0000>"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextArrayElements(c.codes, c.adjust, c.form, &simple), c.text) << c.text;
}

// Renders a page of a file with Poppler as grey levels; what Poppler says of the content (an
// operator it skipped, operands it refused) goes to `complaints`.
std::vector<uint8_t> Render(const fs::path& pdf, const fs::path& stem, int page = 1, std::string* complaints = nullptr) {
  const std::string n = std::to_string(page);
  const auto r = testsupport::Run({"sh", "-c", "pdftoppm -r 36 -gray -singlefile -f \"$2\" -l \"$2\" \"$0\" \"$1\" 2>&1",
                                   pdf.string(), stem.string(), n});
  EXPECT_EQ(r.status, 0) << r.out;
  if (complaints) *complaints = r.out;
  return testsupport::ReadBytes(fs::path(stem.string() + ".pgm"));
}

// The share of pixels whose grey differs by more than a rounding's worth.
double DifferentShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1;
  size_t differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += std::abs(a[i] - b[i]) > 40;
  return static_cast<double>(differ) / static_cast<double>(a.size());
}

struct TRepairDoc : testsupport::TRecordingDocument {
  int modified = 0;
  void SetStateToModified() override { ++modified; }
};

struct TRegenOpened {
  TempDir dir;
  TRepairDoc doc;
  fs::path source;
  bool Open(const std::string& bytes, bool clean = true) {
    source = testsupport::WriteCheckedPdf(dir, "in.pdf", bytes, clean);
    return doc.openthePDFnow(source) && doc.pages.Count() > 0;
  }
  // Saved after the regeneration: qpdf finds no fault, and Poppler renders each of the first
  // `pagecount` pages as the source.
  void ExpectSavedRendersAsSource(const std::string& what, int pagecount = 1) {
    const fs::path out = dir / "out.pdf";
    doc.notrealsave = 1;
    ASSERT_EQ(doc.SaveDocumentTo(out, false), 1) << what;
    doc.notrealsave = 0;
    const auto check = testsupport::Run({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.status, 0) << what << check.out;
    for (int page = 1; page <= pagecount; ++page)
      ExpectRendersAlike(source, out, page, what + ", page " + std::to_string(page) + "\n" +
                                                PageContent(doc.pages[static_cast<uint32_t>(page - 1)]));
  }
  // Poppler renders a page of `written` as the source's, and finds nothing in it to complain of
  // that it did not find in the source.
  void ExpectRendersAlike(const fs::path& from, const fs::path& written, int page, const std::string& what) {
    std::string was, is;
    const std::vector<uint8_t> a = Render(from, dir / "a", page, &was), b = Render(written, dir / "b", page, &is);
    EXPECT_LT(DifferentShare(a, b), 0.003) << what;
    if (was.empty()) {
      EXPECT_EQ(is, "") << what;
    }
  }
};

std::string OnePage(const std::string& content, const std::string& resources, const std::vector<std::string>& extra = {}) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + resources + " >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  for (const std::string& o : extra) d.Add(o);
  return d.Build();
}

const std::string kResources =
    "/Font << /F1 5 0 R >> /XObject << /Im0 6 0 R >> /ExtGState << /GS1 7 0 R >> /Shading << /Sh0 8 0 R >> "
    "/Pattern << /P0 9 0 R >>";
const std::vector<std::string> kObjects = {
    /* 5 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    /* 6 */ minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                            std::string("\x00\xFF\xFF\x00", 4)),
    /* 7 */ "<< /Type /ExtGState /ca 0.5 >>",
    /* 8 */ "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 /Domain [0 1] "
            "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
    /* 9 */ minipdf::Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                            "/Resources << >>", "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f"),
};

// Each page shows what one kind of object must keep when it is written anew.
TEST(RegeneratePage, SavedPagesRenderAsTheSource) {
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"text with positioning, spacing and adjustments",
       "BT /F1 18 Tf 20 150 Td 2 Tc 120 Tz (Hello) Tj 0 -30 Td [(Wor) -400 (ld)] TJ ET"},
      {"text under a matrix, turned, with a negative size",
       "q 1 0 0 1 30 30 cm BT /F1 -16 Tf 0.8 0.6 -0.6 0.8 40 60 Tm (Turned) Tj ET Q"},
      {"coloured paths: stroke, fill, even-odd, curves, dashes",
       "q 1 0 0 RG 4 w [6 3] 0 d 1 J 20 20 m 180 40 l S Q 0 0 1 rg 40 60 100 50 re f "
       "0 1 0 rg 30 120 m 100 190 170 190 170 120 c 30 150 l h f*"},
      {"a clip that scopes a fill to its save",
       "q 20 20 60 60 re W n 1 0 0 rg 0 0 200 200 re f Q 0 0 1 rg 120 120 40 40 re f"},
      {"a picture and a shading inside a clip, a graphics state",
       "q /GS1 gs 80 0 0 80 10 10 cm /Im0 Do Q q 100 100 80 80 re W n /Sh0 sh Q"},
      {"a path filled with a tiling pattern", "/Pattern cs /P0 scn 20 20 160 100 re f"},
      {"an inline image", std::string("q 50 0 0 50 60 60 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\xFF\xFF\x00 EI Q", 60)},
      {"an inline image mask in its fill colour",
       std::string("q 1 0 0 rg 80 0 0 40 60 60 cm BI /IM true /W 8 /H 2 ID \x0F\x3C EI Q", 62)},
      {"an inline image mask with its decode turned",
       std::string("q 0 0 1 rg 80 0 0 40 60 60 cm BI /IM true /W 8 /H 2 /D [1 0] ID \x0F\x3C EI Q", 71)},
  };
  for (const auto& c : cases) {
    TRegenOpened o;
    ASSERT_TRUE(o.Open(OnePage(c.content, kResources, kObjects))) << c.what;
    ASSERT_TRUE(o.doc.DeInterPretPage(0)) << c.what;
    EXPECT_TRUE(o.doc.pages[0].changed);
    o.doc.InterpretPageAgain(0);
    o.ExpectSavedRendersAsSource(c.what);
  }
}

// A page the list does not hold is written as the run reads it, its objects freed batch by
// batch; the content must be the one written from the whole list of the page held in view, for
// every kind of object, across batches, and with marked-content sequences kept.
TEST(RegeneratePage, ContentWrittenWhileReadingEqualsTheHeldPagesContent) {
  // Paths of one to four segments and saved states between them: the segment lists of one
  // batch's paths serve the next batch's.
  std::string many;
  for (int i = 0; i < 700; ++i) {
    if (i % 50 == 0) many += "q 0 0 1 RG ";
    many += std::to_string(i % 40 * 5) + " " + std::to_string(i / 40 * 10) + " m";
    for (int k = 0; k <= i % 4; ++k) many += " " + std::to_string(3 + k) + " " + std::to_string(4 + 2 * k) + " l";
    many += i % 3 ? " S " : " f ";
    if (i % 50 == 25) many += "Q ";
  }
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"text, a clip, a picture, a shading, a pattern",
       "BT /F1 18 Tf 20 150 Td [(Wor) -400 (ld)] TJ ET q 20 20 60 60 re W n 1 0 0 rg 0 0 200 200 re f Q "
       "q /GS1 gs 80 0 0 80 10 10 cm /Im0 Do Q q 100 100 80 80 re W n /Sh0 sh Q /Pattern cs /P0 scn 5 5 9 9 re f"},
      {"an inline image and a mask",
       std::string("q 50 0 0 50 60 60 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x00\xFF\xFF\x00 EI Q "
                   "q 1 0 0 rg 80 0 0 40 60 60 cm BI /IM true /W 8 /H 2 ID \x0F\x3C EI Q", 123)},
      {"runs inside /ActualText", "/Span << /ActualText (fi) >> BDC BT /F1 12 Tf 10 10 Td (X) Tj ET EMC "
                                  "BT /F1 12 Tf 10 40 Td (Y) Tj ET"},
      {"more objects than one batch", many},
  };
  for (const auto& c : cases) {
    TRegenOpened read, held;
    ASSERT_TRUE(read.Open(OnePage(c.content, kResources, kObjects))) << c.what;
    ASSERT_TRUE(held.Open(OnePage(c.content, kResources, kObjects))) << c.what;
    held.doc.InterpretPageAgain(0);
    ASSERT_GT(held.doc.texte.Count(), 0u) << c.what;
    ASSERT_TRUE(read.doc.DeInterPretPage(0)) << c.what;
    ASSERT_TRUE(held.doc.DeInterPretPage(0)) << c.what;
    EXPECT_EQ(read.doc.texte.Count(), 0u) << c.what;
    EXPECT_EQ(PageContent(read.doc.pages[0]), PageContent(held.doc.pages[0])) << c.what;
    EXPECT_EQ(read.doc.pages[0].contentlen, static_cast<int32_t>(read.doc.pages[0].content.size())) << c.what;
  }
}

// A content of more than a megabyte is made in many pieces and joined once at the end (through
// packing): every object's block is there once, in the page's order, and the saved page renders
// as the source.
TEST(RegeneratePage, ALongContentIsJoinedWhole) {
  constexpr int kPaths = 24000;
  std::string many;
  for (int i = 0; i < kPaths; ++i)
    many += std::to_string(i % 150) + " " + std::to_string(i / 150) + " m " + std::to_string(i % 150 + 3) + " " +
            std::to_string(i / 150 + 2) + " l S\n";
  TRegenOpened o;
  ASSERT_TRUE(o.Open(OnePage(many, kResources, kObjects)));
  ASSERT_TRUE(o.doc.DeInterPretPage(0));
  const std::string content = PageContent(o.doc.pages[0]);
  ASSERT_GT(content.size(), size_t{1} << 20) << "long enough to be joined from many pieces";
  EXPECT_EQ(o.doc.pages[0].contentlen, static_cast<int32_t>(o.doc.pages[0].content.size()));
  size_t at = 0;
  for (int i = 0; i < kPaths; ++i) {
    const std::string move = "\n" + std::to_string(i % 150) + " " + std::to_string(i / 150) + " m\r\n";
    const size_t found = content.find(move, at);
    ASSERT_NE(found, std::string::npos) << "path " << i << " missing or out of order";
    at = found + move.size();
  }
  o.ExpectSavedRendersAsSource("a long page");
}

// A form split into the content while the page is read changes the bytes its objects point
// into: the page is then written from the joined content's list, as the held page is.
TEST(RegeneratePage, AFormSplitWhileReadingIsWrittenFromTheJoinedContent) {
  const std::string content = "0 0 1 rg 5 5 20 20 re f q 1 0 0 1 50 50 cm /Fm0 Do Q 1 0 0 rg 150 150 10 10 re f";
  const std::string page = OnePage(content, "/XObject << /Fm0 5 0 R >>",
                                   {minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]",
                                                    "0 1 0 rg 10 10 30 30 re f")});
  TRegenOpened read, held;
  ASSERT_TRUE(read.Open(page));
  ASSERT_TRUE(held.Open(page));
  for (TRegenOpened* o : {&read, &held})
    for (uint32_t b = 0; b < o->doc.bilder.Count(); ++b)
      if (o->doc.bilder[b].isform) o->doc.redactsplitforms.push_back(static_cast<int32_t>(b));
  ASSERT_FALSE(read.doc.redactsplitforms.empty());
  held.doc.InterpretPageAgain(0);
  ASSERT_TRUE(read.doc.DeInterPretPage(0));
  ASSERT_TRUE(held.doc.DeInterPretPage(0));
  const std::string written = PageContent(read.doc.pages[0]);
  EXPECT_EQ(written, PageContent(held.doc.pages[0]));
  EXPECT_EQ(written.find("Do"), std::string::npos) << written;
  EXPECT_NE(written.find("60 60 m"), std::string::npos) << written;  // the form's square, moved by its cm
  EXPECT_NE(written.find("150 150 m"), std::string::npos) << written;
}

// Two pages name tiling patterns: each page's fill must keep the pattern its own resources give
// it, whatever the other page calls the same object or names by the same name. An uncoloured
// pattern keeps its colour and the page's space for it.
TEST(RegeneratePage, PatternsNamedOnTwoPagesKeepEachPagesPattern) {
  const std::string fill = "/Pattern cs /P0 scn 20 20 160 100 re f";
  const std::string own = "/Pattern << /P0 7 0 R >>";
  const std::string uncoloured = "/ColorSpace << /Cs1 [/Pattern /DeviceRGB] /Cs2 [/Pattern /DeviceGray] "
                                 "/Cs3 [/Pattern /DeviceCMYK] >> /Pattern << /P0 9 0 R >>";
  const std::vector<std::string> objects = {
      /* 7 */ minipdf::Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                              "/Resources << >>", "1 0 0 rg 0 0 10 10 re f 0 0 1 rg 10 10 10 10 re f"),
      /* 8 */ minipdf::Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                              "/Resources << >>", "0 0 0 rg 0 0 20 5 re f"),
      /* 9 */ minipdf::Stream("/PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                              "/Resources << >>", "0 0 10 10 re f"),
  };
  const struct {
    const char* what;
    std::string resources1, content1, resources2, content2;
  } cases[] = {
      {"one pattern, one name", own, fill, own, fill},
      {"one pattern, another name on page 2", own, fill, "/Pattern << /Pat7 7 0 R >>",
       "/Pattern cs /Pat7 scn 20 20 160 100 re f"},
      {"one name, another pattern on page 2", own, fill, "/Pattern << /P0 8 0 R >>", fill},
      {"an uncoloured pattern, RGB and grey", uncoloured, "/Cs1 cs 1 0 0 /P0 scn 20 20 160 100 re f", uncoloured,
       "/Cs2 CS 0.5 /P0 SCN 8 w 20 150 m 180 150 l S"},
      {"an uncoloured pattern, CMYK", uncoloured, "/Cs3 cs 1 0 0 0 /P0 scn 20 20 160 100 re f", uncoloured,
       "/Cs3 CS 0 0.4 1 0 /P0 SCN 8 w 20 150 m 180 150 l S"},
  };
  for (const auto& c : cases) {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + c.resources1 +
          " >> /Contents 5 0 R >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + c.resources2 +
          " >> /Contents 6 0 R >>");
    d.Add(minipdf::Stream("", c.content1));
    d.Add(minipdf::Stream("", c.content2));
    for (const std::string& o : objects) d.Add(o);
    TRegenOpened o;
    ASSERT_TRUE(o.Open(d.Build())) << c.what;
    ASSERT_EQ(o.doc.pages.Count(), 2u) << c.what;
    for (int32_t page = 0; page < 2; ++page) {
      ASSERT_TRUE(o.doc.DeInterPretPage(page)) << c.what << ", page " << page + 1;
      o.doc.InterpretPageAgain(page);
    }
    o.ExpectSavedRendersAsSource(c.what, 2);
  }
}

// Where every colour goes calibrated (the PDF/A save) colours are operands of sc and SC in the
// space the content sets at its start. A pattern replaces that space for its side until a Q
// restores it: a plain colour after one must set the space again, or viewers refuse its
// operands and paint it with the pattern. The repair writes the same pages with device colours.
TEST(RegeneratePage, PlainColoursAfterAPatternAreWrittenInTheirOwnSpace) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"a fill pattern, then a plain fill and stroke",
       "/Pattern cs /P0 scn 20 20 80 80 re f 0 0 1 rg 1 0 0 RG 6 w 110 110 60 60 re B"},
      {"a stroke pattern, then a plain fill and stroke",
       "/Pattern CS /P0 SCN 12 w 20 180 m 180 180 l S 0 0 1 rg 0 1 0 RG 6 w 110 110 60 60 re B"},
      {"patterns on both sides, then plain colours on both",
       "/Pattern cs /P0 scn /Pattern CS /P0 SCN 12 w 20 20 80 80 re B 0 0 1 rg 0 1 0 RG 110 110 60 60 re B"},
      {"a pattern inside a clip's q and Q, a plain fill after the Q",
       "q 0 0 100 100 re W n /Pattern cs /P0 scn 20 20 80 80 re f Q 0 0 1 rg 110 110 60 60 re f"},
      {"a pattern, then a plain fill inside a clip, and one after its Q",
       "/Pattern cs /P0 scn 20 20 80 80 re f q 0 0 200 200 re W n 0 0 1 rg 110 110 60 60 re f Q "
       "0 1 0 rg 110 20 60 60 re f"},
      {"a plain fill inside a clip after a pattern in it, one after its Q",
       "q 0 0 200 200 re W n /Pattern cs /P0 scn 20 20 80 80 re f 0 0 1 rg 110 110 60 60 re f Q "
       "0 1 0 rg 110 20 60 60 re f"},
      {"text after a pattern", "/Pattern cs /P0 scn 20 20 80 80 re f BT /F1 48 Tf 0 0 1 rg 100 130 Td (Hi) Tj ET"},
      {"text filled with a pattern, a plain fill after it",
       "BT /F1 72 Tf /Pattern cs /P0 scn 10 120 Td (H) Tj ET 0 0 1 rg 110 20 60 60 re f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRegenOpened o;
    ASSERT_TRUE(o.Open(OnePage(c.content, kResources, kObjects)));
    const fs::path pdfa = o.dir / "pdfa.pdf";
    // Not claimed where the font is not embedded, but written all the same.
    ASSERT_GE(o.doc.SaveAsPdfA(pdfa), 1);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", pdfa.string()}).status, 0);
    o.ExpectRendersAlike(o.source, pdfa, 1, "the PDF/A save");
    ASSERT_TRUE(o.doc.DeInterPretPage(0));
    o.doc.InterpretPageAgain(0);
    o.ExpectSavedRendersAsSource(std::string(c.what) + ", repaired");
  }
}

TEST(RegeneratePage, WritesEachObjectAsABlockOfItsOwn) {
  TRegenOpened o;
  ASSERT_TRUE(o.Open(OnePage("q 2 0 0 2 0 0 cm BT /F1 10 Tf 5 6 Td [(AB) -120] TJ ET Q 10 10 m 20 20 l 0 0 10 10 re W n",
                             kResources, kObjects)));
  ASSERT_TRUE(o.doc.DeInterPretPage(0));
  const std::string content = PageContent(o.doc.pages[0]);
  EXPECT_NE(content.find("q q\r\n2 0 0 2 0 0 cm\r\nBT\r\n1.00000000000000000 0.00000000000000000 "
                         "0.00000000000000000 1.00000000000000000 5.00000000000000000 6.00000000000000000 Tm\r\n"),
            std::string::npos)
      << content;
  EXPECT_NE(content.find("/F1 10 Tf\r\n[(AB)-120]TJ\r\nET Q\r\nQ "), std::string::npos) << content;
  // The path that only clips keeps its outline and its clip; the line and move before it are
  // one path with it.
  EXPECT_NE(content.find("0 0 m\r\n"), std::string::npos) << content;
  EXPECT_NE(content.find("W n\r\n"), std::string::npos) << content;
}

TEST(RegeneratePage, HiddenTextMadeVisibleOnlyWhenAsked) {
  TRegenOpened o;
  ASSERT_TRUE(o.Open(OnePage("BT /F1 12 Tf 3 Tr 10 10 Td (x) Tj ET", kResources, kObjects)));
  ASSERT_TRUE(o.doc.DeInterPretPage(0));
  EXPECT_NE(PageContent(o.doc.pages[0]).find("3 Tr"), std::string::npos);
  o.doc.InterpretPageAgain(0);
  o.doc.maketextvisible = true;
  ASSERT_TRUE(o.doc.DeInterPretPage(0));
  EXPECT_NE(PageContent(o.doc.pages[0]).find("0 Tr"), std::string::npos);
}

// A hidden layer's objects are written again inside their /OC sequences (an /ActualText one
// nested in them): the page shows what it showed, and the layer, once shown, still holds them.
TEST(RegeneratePage, HiddenLayersKeepTheirObjects) {
  const std::string content =
      "/OC /L1 BDC 0 0 1 rg 20 20 60 60 re f EMC "
      "/OC /L2 BDC 1 0 0 rg 100 100 60 60 re f BT /F1 12 Tf 20 150 Td (Hidden) Tj ET "
      "/Span << /ActualText (fi) >> BDC BT /F1 12 Tf 20 170 Td (x) Tj ET EMC EMC "
      "q 40 0 0 40 120 20 cm /Im0 Do Q";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] /D << /OFF [6 0 R] >> >> >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 7 0 R >> "
        "/XObject << /Im0 8 0 R >> /Properties << /L1 5 0 R /L2 6 0 R >> >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /OCG /Name (Shown) >>");
  d.Add("<< /Type /OCG /Name (Hidden) >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                        "/OC 6 0 R",
                        std::string("\x00\xFF\xFF\x00", 4)));
  TRegenOpened o;
  ASSERT_TRUE(o.Open(d.Build()));
  ASSERT_EQ(o.doc.ocgs.Count(), 2u);
  auto objects = [&o] {
    uint32_t n = 0;
    for (uint32_t k = 0; k < o.doc.texte.Count(); ++k) {
      const ttext& t = o.doc.texte[k];
      n += t.page == 1 && !t.saveclippath && !t.restoreclippath ? 1 : 0;
    }
    return n;
  };
  auto showall = [&o](bool all) {
    for (uint32_t k = 0; k < o.doc.ocgs.Count(); ++k) o.doc.ocgs[k].visible = all || o.doc.ocgs[k].name == u"Shown";
    o.doc.InterpretPageAgain(0);
  };
  showall(true);
  const uint32_t everything = objects();
  showall(false);
  const uint32_t shown = objects();
  ASSERT_LT(shown, everything);

  ASSERT_TRUE(o.doc.DeInterPretPage(0));
  const std::string written = PageContent(o.doc.pages[0]);
  const size_t layer = written.find("/OC /L2 BDC"), hidden = written.find("(Hidden)"),
               actual = written.find("/Span << /ActualText (fi) >> BDC"), end = written.find("EMC", hidden);
  ASSERT_NE(layer, std::string::npos) << written;
  EXPECT_LT(layer, hidden) << written;
  EXPECT_LT(layer, actual) << written;
  EXPECT_LT(actual, end) << written;
  EXPECT_NE(written.find("/L1 BDC"), std::string::npos) << written;
  EXPECT_NE(written.find("/Im0 Do"), std::string::npos) << written;
  // The page's objects are the shown ones again after the regeneration.
  EXPECT_EQ(objects(), shown);

  o.doc.InterpretPageAgain(0);
  o.ExpectSavedRendersAsSource("hidden layer");
  showall(true);
  EXPECT_EQ(objects(), everything);
}

// Content the loader could not decode has no objects to stand for it: it stays, unchanged.
TEST(RegeneratePage, UndecodedContentIsKept) {
  TRegenOpened o;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
  // qpdf cannot decode it either.
  d.Add(minipdf::Stream("/Filter /JBIG2Decode", "0 0 m 10 10 l S"));
  ASSERT_TRUE(o.Open(d.Build(), false));
  TPageRec& page = o.doc.pages[0];
  ASSERT_FALSE(page.contentdecoded);
  const std::string before = PageContent(page);
  EXPECT_FALSE(o.doc.DeInterPretPage(0));
  EXPECT_FALSE(o.doc.DeInterPretPage(1));
  EXPECT_FALSE(o.doc.DeInterPretPage(-1));
  EXPECT_EQ(PageContent(page), before);
  EXPECT_FALSE(page.changed);
  EXPECT_EQ(o.doc.RegenerateAllPages(nullptr), 0);
}

// Escape during page 3 of 10: pages 1 to 3 are regenerated, 4 to 10 keep their content, and the
// run leaves no page's objects behind that the list did not hold before.
TEST(RegeneratePage, StopBetweenPagesLeavesTheRestUntouched) {
  std::vector<std::string> contents;
  for (int i = 0; i < 10; ++i) contents.push_back("13 0 R");
  std::vector<std::string> objects = testsupport::PagesWith(contents);
  objects.push_back(minipdf::Stream("", "0 0 1 rg 10 10 50 50 re f"));
  TRegenOpened o;
  ASSERT_TRUE(o.Open(minipdf::Build(objects)));
  ASSERT_EQ(o.doc.pages.Count(), 10u);
  const std::string before = PageContent(o.doc.pages[0]);
  bool escape = false;
  std::vector<int32_t> asked;
  const int32_t done = o.doc.RegenerateAllPages([&](int32_t page) {
    if (escape) return false;
    asked.push_back(page);
    if (page == 3) escape = true;  // pressed while page 3 is in work
    return true;
  });
  EXPECT_EQ(done, 3);
  EXPECT_EQ(asked, (std::vector<int32_t>{1, 2, 3}));
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(o.doc.pages[i].changed, i < 3) << i;
    if (i >= 3) EXPECT_EQ(PageContent(o.doc.pages[i]), before) << i;
    else EXPECT_NE(PageContent(o.doc.pages[i]).find("10 10 m\r\n"), std::string::npos) << i;
  }
  EXPECT_NE(PageContent(o.doc.pages[0]), before);
  EXPECT_EQ(o.doc.texte.Count(), 0u);
  EXPECT_EQ(o.doc.modified, 3);
}

// The page the list holds is interpreted again from its new content; a page it does not hold
// leaves no objects behind. Each takes one undo level, holding the new content, so Undo goes
// back to the content before the repair.
TEST(RegeneratePage, HeldAndUnheldPagesTakeOneUndoLevelOfTheNewContent) {
  std::vector<std::string> objects = testsupport::PagesWith({"5 0 R", "5 0 R"});
  objects.push_back(minipdf::Stream("", "0 0 1 rg 10 10 50 50 re f"));
  TRegenOpened o;
  ASSERT_TRUE(o.Open(minipdf::Build(objects)));
  ASSERT_EQ(o.doc.pages.Count(), 2u);
  o.doc.InterpretPageAgain(0);  // page 1 in view
  const int32_t levels[2] = {o.doc.pages[0].undolevels, o.doc.pages[1].undolevels};
  ASSERT_EQ(o.doc.RegenerateAllPages(nullptr), 2);
  uint32_t first = 0, second = 0;
  for (uint32_t i = 0; i < o.doc.texte.Count(); ++i) (o.doc.texte[i].page == 1 ? first : second)++;
  EXPECT_GT(first, 0u);
  EXPECT_EQ(second, 0u);
  for (uint32_t p = 0; p < 2; ++p) {
    const TPageRec& page = o.doc.pages[p];
    ASSERT_EQ(page.undolevels, levels[p] + 1) << p;
    const std::vector<uint8_t>& packed = page.undodata[static_cast<size_t>(page.undolevels - 1)];
    std::vector<uint8_t> snapshot;
    ASSERT_TRUE(InflateBuffer(packed.data(), packed.size(), static_cast<size_t>(page.contentlen) + 64, snapshot)) << p;
    EXPECT_EQ(std::string(snapshot.begin(), snapshot.end()), PageContent(page)) << p;
    EXPECT_NE(PageContent(page).find("10 10 m\r\n"), std::string::npos) << p;
  }
}

}  // namespace
