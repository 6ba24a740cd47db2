// The PDF/A-1b save and the other save variants without a window: a file with nothing to mend is
// claimed and passes the outside tools; what the save cannot mend leaves the file without the
// claim and says why; encryption is refused; copied streams get their true length between ends
// of line; the pages, the undo levels and the picture qualities come back as they were. Every
// file written passes qpdf --check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "platform/pixtrel3/DibCodecs.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"
#include "writer/PdfaCheck.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// The exit status of qpdf --check is 0 only without errors and without warnings, so the tests that
// expect 0 also reject a file qpdf merely warns about.
int PdfaQpdfStatus(const fs::path& file) { return testsupport::Run({"qpdf", "--check", file.string()}).status; }

// One page: objects 1 catalog, 2 page tree, 3 page, 4 content, the extra objects from 5.
struct TSource {
  std::string content = "1 0 0 rg 10 10 50 50 re f 0.5 g 60 60 20 20 re f";
  // These go into the dictionaries as they stand: resources between brackets Build already writes,
  // the other two as further key and value pairs.
  std::string resources, pageextra, catalogextra;
  // The first entry becomes object 5, the second 6, and so on. The references written into the
  // other strings rely on it.
  std::vector<std::string> extra;
  // The order of the Add calls gives the objects their numbers, so a new object may only be added
  // after the content stream or the fixed references point at the wrong one.
  std::string Build() const {
    minipdf::Document d;
    d.version = "1.4";
    d.Add("<< /Type /Catalog /Pages 2 0 R " + catalogextra + " >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + resources + " >> /Contents 4 0 R " +
          pageextra + " >>");
    d.Add(minipdf::Stream("", content));
    for (const std::string& o : extra) d.Add(o);
    return d.Build();
  }
};

// Each run has its own directory and document, so no case sees the files or errors of another. The
// directory must be declared before the two paths, because members are initialised in the order of
// declaration and the paths are built from it.
struct TPdfaRun {
  TempDir dir;
  testsupport::TRecordingDocument doc;
  fs::path source = dir / "in.pdf", out = dir / "out.pdf";
  bool Open(const std::string& bytes) {
    WriteBytes(source, bytes);
    // A file that opens but yields no pages counts as a failure, since the tests go on to use
    // pages[0].
    return doc.openthePDFnow(source) && doc.pages.Count() > 0;
  }
};

// Asks pdfinfo for the XMP metadata, where a claim shows as pdfaid:part, so the answer does not
// depend on the program's own reading of the file.
bool HasPdfaId(const fs::path& file) {
  return testsupport::Run({"pdfinfo", "-meta", file.string()}).out.find("pdfaid:part") != std::string::npos;
}

std::string Findings(const TDocument& doc) {
  std::string all;
  // Each UTF-16 unit is cut down to one char, which is enough for the ASCII texts the tests search
  // for.
  for (const std::u16string& f : doc.pdfafindings) all += std::string(f.begin(), f.end()) + "; ";
  return all;
}

// Each stream of the file: its /Length and whether exactly that many bytes lie between the end
// of line after "stream" and an end of line before "endstream".
std::vector<std::pair<int, bool>> StreamLengths(const std::string& data) {
  std::vector<std::pair<int, bool>> out;
  // A stream is found only if no > stands between its /Length and the end of its dictionary, and
  // if LF or CR LF follows "stream". A caller that needs at least one stream must check that the
  // list is not empty.
  static const testsupport::TextPattern kStream(R"(/Length (\d+)[^>]*>>\s*stream(\r\n|\n))");
  for (const auto& m : kStream.All(data)) {
    const int length = std::stoi(m[1]);
    // The match ends after the line end behind "stream", so m.end() is the first byte of the data.
    const size_t end = m.end() + static_cast<size_t>(length);
    // Eleven characters hold the longest ending looked for, CR LF and "endstream". The std::min
    // keeps substr from throwing when a /Length points past the end of the file.
    const std::string after = data.substr(std::min(end, data.size()), 11);
    // rfind with position 0 can match only at the start, so the line end must follow the data at
    // once.
    out.emplace_back(length, after.rfind("\nendstream", 0) == 0 || after.rfind("\r\nendstream", 0) == 0 ||
                                 after.rfind("\rendstream", 0) == 0);
  }
  return out;
}

}  // namespace

TEST(PdfaSave, AFileWithNothingToMendIsClaimedWithAnSrgbIntentAndComesBackUnchanged) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf or pdfinfo missing";
  TPdfaRun r;
  ASSERT_TRUE(r.Open(TSource{}.Build()));
  // Stores an undo level before the save, so that the comparison of levels further down has
  // something to lose.
  r.doc.SaveForUndo(1);
  const int32_t levels = r.doc.pages[0].undolevels;
  const std::vector<uint8_t> content = r.doc.pages[0].content.Bytes();
  // This setting and the two qualities are chosen so that a value the save leaves changed shows up
  // at the end.
  r.doc.pdfversionindex = 5;
  SetJPEGQual(60);
  SetJPEG2000Qual(777);

  // SaveAsPdfA gives 1 for a file written with the claim. The tests below expect 2 for one written
  // without it and 0 for a refusal.
  ASSERT_EQ(r.doc.SaveAsPdfA(r.out), 1) << Findings(r.doc);
  EXPECT_TRUE(r.doc.pdfafindings.empty());
  const std::string bytes = ReadText(r.out);
  // PDF/A-1 builds on PDF 1.4, so the header says so whatever version index the document has set.
  EXPECT_EQ(bytes.substr(0, 8), "%PDF-1.4");
  EXPECT_EQ(PdfaQpdfStatus(r.out), 0);
  EXPECT_TRUE(HasPdfaId(r.out));
  // The program's own check, run on the finished bytes, must agree with the claim just made.
  EXPECT_TRUE(FindPdfaBreaches(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())).empty());
  for (const auto& [length, exact] : StreamLengths(bytes)) EXPECT_TRUE(exact) << "stream of /Length " << length;

  // The intent the catalog names: GTS_PDFA1 with an sRGB display profile of ICC version 2.
  const std::string catalog = testsupport::Run({"qpdf", "--show-object=1", r.out.string()}).out;
  const auto intentobj = testsupport::RegexSearch(catalog, R"(/OutputIntents \[ ?(\d+) 0 R ?\])");
  ASSERT_TRUE(intentobj) << catalog;
  const std::string intent = testsupport::Run({"qpdf", "--show-object=" + (*intentobj)[1], r.out.string()}).out;
  EXPECT_NE(intent.find("/GTS_PDFA1"), std::string::npos) << intent;
  const auto profile = testsupport::RegexSearch(intent, R"(/DestOutputProfile (\d+) 0 R)");
  ASSERT_TRUE(profile) << intent;
  // qpdf hands out the stream with its filters undone, so the bytes below are those of the profile
  // itself.
  const std::string icc =
      testsupport::Run({"qpdf", "--show-object=" + (*profile)[1], "--filtered-stream-data", r.out.string()}).out;
  // The header of an ICC profile is 128 bytes long, so a shorter result cannot be read any
  // further.
  ASSERT_GE(icc.size(), 128u);
  // Byte 8 of the header is the major version. From byte 12 stand the device class, "mntr" for a
  // display, and the colour space "RGB ".
  EXPECT_EQ(icc[8], 2);
  EXPECT_EQ(icc.substr(12, 8), "mntrRGB ");

  // The document is as before, under the new name; the switches and qualities are set back.
  EXPECT_EQ(r.doc.pages[0].undolevels, levels);
  EXPECT_EQ(r.doc.pages[0].content.Bytes(), content);
  EXPECT_EQ(r.doc.afilename, r.out);
  EXPECT_EQ(r.doc.pdfversionindex, 5);
  // One switch still on is enough to fail.
  EXPECT_FALSE(r.doc.createpdfa || r.doc.shrinkpdfnow || r.doc.pdfawithoutclaim);
  EXPECT_EQ(pixtrel3::Settings().jpegQuality.load(), 60);
  EXPECT_EQ(pixtrel3::Settings().jpeg2000Rate.load(), 777);
  // The qualities are held in settings shared by the whole process, so they are set to 85 and 1000
  // for the tests that follow.
  SetJPEGQual(85);
  SetJPEG2000Qual(1000);
}

TEST(PdfaSave, WhatTheSaveCannotMendLeavesTheFileWithoutTheClaimAndIsListed) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdfinfo")) GTEST_SKIP() << "qpdf or pdfinfo missing";
  struct TCase {
    const char* what;
    TSource source;
    // A part of the message that has to turn up, not the whole text.
    const char* finding;
  };
  // Makes a default source and lets the case change only what matters to it, so each one differs
  // from a file that can be claimed in a single respect.
  auto with = [](auto change) {
    TSource s;
    change(s);
    return s;
  };
  const TCase cases[] = {
      {"constant alpha", with([](TSource& s) {
         s.resources = "/ExtGState << /G0 5 0 R >>";
         s.content = "/G0 gs 0 0 10 10 re f";
         s.extra = {"<< /Type /ExtGState /ca 0.5 >>"};
       }),
       "constant alpha below 1"},
      {"blend mode", with([](TSource& s) {
         s.resources = "/ExtGState << /G0 5 0 R >>";
         s.content = "/G0 gs 0 0 10 10 re f";
         s.extra = {"<< /Type /ExtGState /BM /Multiply >>"};
       }),
       "a blend mode other than Normal"},
      {"transparency group", with([](TSource& s) { s.pageextra = "/Group << /S /Transparency /CS /DeviceRGB >>"; }),
       "a transparency group"},
      {"CMYK shading under the sRGB intent", with([](TSource& s) {
         // CMYK colours set in the page content are converted, as the next test shows, but the
         // colour space of a shading stays and therefore costs the claim.
         s.resources = "/Shading << /Sh0 5 0 R >>";
         s.content = "/Sh0 sh";
         s.extra = {"<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 200 0] /Function << /FunctionType 2 "
                    "/Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >> >>"};
       }),
       "DeviceCMYK colours under an output intent that is not CMYK"},
      {"graphics states nested too deep",
       with([](TSource& s) {
         std::string open, close;
         // The comma joins both additions into the one statement of the loop, giving 29 "q" and 29
         // "Q". The states stay balanced and go one level deeper than the 28 allowed.
         for (int i = 0; i < 29; ++i) open += "q ", close += "Q ";
         s.content = open + "0 0 1 1 re f " + close;
       }),
       "graphics states nested deeper than 28"},
      {"number beyond the limits", with([](TSource& s) { s.content = "0 0 m 40000.5 10 l S"; }),
       "a number beyond the limits of PDF/A"},
      {"optional content", with([](TSource& s) {
         s.catalogextra = "/OCProperties << /OCGs [5 0 R] /D << /ON [5 0 R] >> >>";
         s.extra = {"<< /Type /OCG /Name (Layer) >>"};
       }),
       "optional content (layers)"},
      {"script run on opening", with([](TSource& s) {
         s.catalogextra = "/OpenAction 5 0 R";
         s.extra = {"<< /S /JavaScript /JS (app.alert\\(1\\);) >>"};
       }),
       "JavaScript"},
      {"embedded file", with([](TSource& s) {
         s.catalogextra = "/Names << /EmbeddedFiles << /Names [(a.txt) 5 0 R] >> >>";
         // The file specification is object 5 and the stream after it object 6, which is what /F 6
         // 0 R points to.
         s.extra = {"<< /Type /Filespec /F (a.txt) /EF << /F 6 0 R >> >>",
                    minipdf::Stream("/Type /EmbeddedFile", "hello")};
       }),
       "embedded files"},
      {"font without program", with([](TSource& s) {
         s.resources = "/Font << /F1 5 0 R >>";
         s.content = "BT /F1 12 Tf 10 10 Td (Hi) Tj ET";
         // Helvetica is one of the standard fonts a viewer brings along, so plain PDF may leave
         // its program out, but PDF/A may not.
         s.extra = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
       }),
       "font Helvetica not embedded"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TPdfaRun r;
    ASSERT_TRUE(r.Open(c.source.Build()));
    EXPECT_EQ(r.doc.SaveAsPdfA(r.out), 2);
    EXPECT_NE(Findings(r.doc).find(c.finding), std::string::npos) << Findings(r.doc);
    // The reason must also reach the user as the last error. The list is checked first because
    // back() on an empty one is undefined.
    ASSERT_FALSE(r.doc.errors.empty());
    EXPECT_NE(std::string(r.doc.errors.back().begin(), r.doc.errors.back().end()).find(c.finding), std::string::npos);
    // Without the claim the file must still be written as version 1.4 and pass qpdf.
    EXPECT_FALSE(HasPdfaId(r.out));
    EXPECT_EQ(ReadText(r.out).substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(PdfaQpdfStatus(r.out), 0);
    EXPECT_FALSE(r.doc.pdfawithoutclaim);
  }
}

// Device colours of content, CMYK ones too, are written anew in the calibrated RGB space the
// pages' resources define, so the file keeps its claim; it looks as the source did, the page
// without resources of its own included, and the document keeps its own contents.
TEST(PdfaSave, ContentColoursAreConvertedToCalibratedRgbAndClaimed) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm missing";
  const struct {
    const char* what;
    bool resources;
  } cases[] = {{"resources of its own", true}, {"no resources at all", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TSource source;
    // All three device colour spaces occur: a CMYK fill, an RGB stroke and a grey fill.
    source.content = "0 1 1 0 k 20 20 80 80 re f 1 0 0 RG 4 w 10 150 m 190 150 l S 0.5 g 120 20 60 60 re f";
    std::string bytes = source.Build();
    // Same object numbers as TSource gives, but the page has no /Resources, so the save has to
    // supply a place for the colour space.
    if (!c.resources) bytes = minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                                              minipdf::Stream("", source.content)});
    TPdfaRun r;
    ASSERT_TRUE(r.Open(bytes));
    const std::vector<uint8_t> content = r.doc.pages[0].content.Bytes();
    ASSERT_EQ(r.doc.SaveAsPdfA(r.out), 1) << Findings(r.doc);
    EXPECT_EQ(PdfaQpdfStatus(r.out), 0);
    EXPECT_TRUE(HasPdfaId(r.out));
    // qpdf prints this object alone, so the colour space must stand in the page's own dictionary
    // and not behind a reference.
    const std::string page = testsupport::Run({"qpdf", "--show-object=3", r.out.string()}).out;
    EXPECT_NE(page.find("/calrgb45643 [ /CalRGB"), std::string::npos) << page;
    // The content may have moved to another object, so its number is read from the page and not
    // assumed to be 4.
    const auto contents = testsupport::RegexSearch(page, R"(/Contents (\d+) 0 R)");
    ASSERT_TRUE(contents) << page;
    const std::string data =
        testsupport::Run({"qpdf", "--show-object=" + (*contents)[1], "--filtered-stream-data", r.out.string()}).out;
    // CS sets the space for strokes and cs the one for fills, so both are needed. The search after
    // it makes sure that no CMYK fill operator is left.
    EXPECT_NE(data.find("/calrgb45643 CS /calrgb45643 cs"), std::string::npos) << data;
    EXPECT_EQ(data.find(" k\r"), std::string::npos) << data;
    // Poppler reads both alike: red from the CMYK fill, the grey and the red stroke.
    const auto render = [&](const fs::path& file, const std::string& stem) {
      // At 18 dpi the page of 200 by 200 points becomes 50 by 50 pixels of one grey byte each.
      // With -singlefile the output is named after the stem without a page number.
      testsupport::Run({"pdftoppm", "-r", "18", "-gray", "-singlefile", file.string(), (r.dir / stem).string()});
      return ReadText(r.dir / (stem + ".pgm"));
    };
    const std::string a = render(r.source, "a"), b = render(r.out, "b");
    ASSERT_EQ(a.size(), b.size());
    size_t differ = 0;
    // Counts the bytes more than 40 grey levels apart. They go through uint8_t because a plain
    // char may be negative.
    for (size_t i = 0; i < a.size(); ++i) differ += std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i])) > 40;
    // Fewer than one byte in a hundred may differ, which leaves room for slight differences at
    // edges but not for a missing shape.
    EXPECT_LT(differ, a.size() / 100);
    // The conversion goes into the written file only, and the open document still has its device
    // colours.
    EXPECT_EQ(r.doc.pages[0].content.Bytes(), content);
  }
}

TEST(PdfaSave, AnEncryptedSaveIsRefusedAndNothingIsWritten) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  TPdfaRun r;
  WriteBytes(r.dir / "plain.pdf", TSource{}.Build());
  // qpdf makes the encrypted source from the plain file.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "128", "--use-aes=y", "--", (r.dir / "plain.pdf").string(),
                              r.source.string()})
                .status,
            0);
  // The document must open first, so that the refusal below comes from the save and not from the
  // reading.
  ASSERT_TRUE(r.doc.openthePDFnow(r.source) && r.doc.pages.Count() > 0);
  EXPECT_EQ(r.doc.SaveAsPdfA(r.out), 0);
  // A refusal must not leave an empty or half-written file behind.
  EXPECT_FALSE(fs::exists(r.out));
  ASSERT_FALSE(r.doc.errors.empty());
  EXPECT_NE(std::string(r.doc.errors.back().begin(), r.doc.errors.back().end()).find("encrypted"), std::string::npos);
}

TEST(PdfaSave, CopiedStreamsGetTheirTrueLengthBetweenEndsOfLine) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // A form whose /Length is wrong, whose "stream" ends with a lone CR and whose data runs into
  // "endstream".
  TSource s;
  s.resources = "/XObject << /Fm0 5 0 R >>";
  s.content = "/Fm0 Do";
  s.extra = {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 99 >>\rstream\r0 0 5 5 re fendstream"};
  // The same source goes through both saves that mend stream lengths: the PDF/A save and the
  // ordinary one with RewriteStreamLength set.
  for (const bool pdfa : {true, false}) {
    SCOPED_TRACE(pdfa ? "PDF/A" : "stream-length repair");
    TPdfaRun r;
    ASSERT_TRUE(r.Open(s.Build()));
    if (pdfa) {
      ASSERT_EQ(r.doc.SaveAsPdfA(r.out), 1) << Findings(r.doc);
    } else {
      r.doc.RewriteStreamLength = true;
      ASSERT_EQ(r.doc.SaveDocumentTo(r.out, false), 1);
    }
    EXPECT_EQ(PdfaQpdfStatus(r.out), 0);
    const std::string bytes = ReadText(r.out);
    const auto lengths = StreamLengths(bytes);
    // Without this check an empty list would pass the loop unnoticed.
    EXPECT_FALSE(lengths.empty());
    for (const auto& [length, exact] : lengths) EXPECT_TRUE(exact) << "stream of /Length " << length;
    const size_t at = bytes.find("0 0 5 5 re f");
    ASSERT_NE(at, std::string::npos);
    // "0 0 5 5 re f" is 12 bytes long, so 99 must become 12, the lone CR a LF, and a line end must
    // part the data from "endstream". On failure the bytes around the place are shown in hex,
    // starting at 0 if fewer than 80 precede it.
    EXPECT_TRUE(testsupport::RegexFound(bytes, "/Length 12 >>\\s*stream\n0 0 5 5 re f\nendstream"))
        << testsupport::ToHex(bytes.substr(at > 80 ? at - 80 : 0, 120));
  }
}

TEST(CmykPicturesSave, PicturesAreWrittenInCmykAndTheQualitiesComeBack) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdfimages")) GTEST_SKIP() << "qpdf or pdfimages missing";
  TSource s;
  s.resources = "/XObject << /Im0 5 0 R >>";
  s.content = "q 100 0 0 100 0 0 cm /Im0 Do Q";
  // Two by two pixels of three bytes each make 12 bytes. The count is passed explicitly because
  // the data holds zero bytes, at which a plain literal would be cut off.
  s.extra = {minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                             std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12))};
  TPdfaRun r;
  ASSERT_TRUE(r.Open(s.Build()));
  SetJPEGQual(60);
  SetJPEG2000Qual(777);
  ASSERT_EQ(r.doc.SaveWithCmykPictures(r.out), 1);
  EXPECT_EQ(PdfaQpdfStatus(r.out), 0);
  // pdfimages lists the colour space of each picture, so the conversion is confirmed by another
  // program.
  const std::string list = testsupport::Run({"pdfimages", "-list", r.out.string()}).out;
  EXPECT_NE(list.find("cmyk"), std::string::npos) << list;
  EXPECT_FALSE(r.doc.saveascmykpictures || r.doc.shrinkpdfnow);
  EXPECT_EQ(pixtrel3::Settings().jpegQuality.load(), 60);
  EXPECT_EQ(pixtrel3::Settings().jpeg2000Rate.load(), 777);
  SetJPEGQual(85);
  SetJPEG2000Qual(1000);
}

TEST(PdfaCheck, DamagedOrHostileFilesAreReadWithoutHarmAndNeverPass) {
  // A reader that calls itself for each bracket without a depth limit would run out of stack on
  // this.
  const std::string deep(200000, '[');
  // Each entry breaks off or goes round at another point. In the last one object 1 refers to 2 and
  // 2 back to 1, so following references without a stop would never end.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", "%PDF-1.4\n"},
      {"arrays nested far too deep", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n" + deep + "\nendobj\n"},
      {"stream without end", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Length 99999 >>\nstream\nabc"},
      {"reference cycle", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n2 0 R\nendobj\n2 0 obj\n1 0 R\nendobj\n"
                          "trailer\n<< /Root 1 0 R /ID [<00><00>] >>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = FindPdfaBreaches(std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()));
    // An empty list means that a file passes, so even a file of no bytes must yield at least one
    // finding. Which one is left open.
    EXPECT_FALSE(found.empty());
  }
}
