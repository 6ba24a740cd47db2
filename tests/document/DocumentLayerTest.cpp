// The document layer opens, reads and interprets documents with no window and no Qt in the
// process: this test program links only the Qt-free libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

using testsupport::TRecordingDocument;

// Add numbers the objects from 1 in the order of the calls, so the content stream is object 5 and
// the information dictionary object 6; a new object belongs at the end or the references shift.
// The page tree node has no media box, so each page brings its own.
std::string TwoPages() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 5 0 R >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Rotate 90 >>");
  // Two painted paths: the filled rectangle and the stroked line. The colour operators add no
  // path, hence the count of 2 in the test.
  d.Add(minipdf::Stream("", "1 0 0 rg 0 0 10 10 re f 0 0 1 RG 20 20 m 50 50 l S"));
  d.Add("<< /Title (Hello) /Author <FEFF00C400F6> /CreationDate (D:20230405061530+01'00') /ModDate (D:20231301) >>");
  // The trailer comes after the objects and the cross-reference table, so lengthening it here
  // leaves the offsets in that table right. The 11 replaced below is the length of "/Root 1 0 R".
  std::string pdf = d.Build();
  // The information dictionary goes into the trailer.
  pdf.replace(pdf.rfind("/Root 1 0 R"), 11, "/Root 1 0 R /Info 6 0 R");
  return pdf;
}

}  // namespace

TEST(DocumentLayer, OpensReadsAndInterpretsWithoutAWindow) {
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "two.pdf", TwoPages());
  TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "two.pdf"));
  EXPECT_TRUE(doc.errors.empty());
  EXPECT_EQ(doc.afilename, dir / "two.pdf");
  ASSERT_EQ(doc.pages.Count(), 2u);
  EXPECT_EQ(doc.pages[1].rotate, 90);
  // The box stays as the file gives it: /Rotate 90 does not swap 300 and 400.
  EXPECT_FLOAT_EQ(doc.pages[1].mediabox.y2, 400);

  // Slot 3 holds the title and slot 2 the author. An entry the file lacks, as in slot 0, has no
  // value at all instead of an empty text.
  ASSERT_TRUE(doc.infotexts[3].has_value());
  EXPECT_EQ(*doc.infotexts[3], u"Hello");
  EXPECT_EQ(*doc.infotexts[2], u"\u00C4\u00F6");
  EXPECT_FALSE(doc.infotexts[0].has_value());
  EXPECT_TRUE(doc.infocreated.hasdate && doc.infocreated.hastime);
  EXPECT_EQ(doc.infocreated.year, 2023);
  EXPECT_EQ(doc.infocreated.second, 30);
  EXPECT_FALSE(doc.infochanged.hasdate);  // month 13 and cut short

  TPageRec& page = *doc.pages.GetObject(0);
  ASSERT_TRUE(page.contentdecoded);
  // The page number passed here counts from 1, while the page list counts from 0.
  doc.InterPretPage(page.content, page.contentlen, 1, false, false, nullptr, doc.texte, doc.Ltexte, false, false, 0,
                    0);
  int paths = 0;
  for (uint32_t i = 0; i < doc.texte.Count(); ++i) paths += doc.texte[i].page == 1 && doc.texte[i].objtyp == kObjPath;
  EXPECT_EQ(paths, 2);
}

TEST(DocumentLayer, ProtectedFileAsksForPasswordsInTurn) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "plain.pdf", minipdf::Pages(3).Build());
  // The arguments are the user password, the owner password and the key length; "--" ends the
  // encryption options.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "user", "owner", "256", "--", (dir / "plain.pdf").string(),
                              (dir / "locked.pdf").string()})
                .status,
            0);
  // Passwords are handed out in order. With none to give, the one question goes unanswered and
  // opening fails; after "nope" the second question reports a wrong password, and the owner
  // password opens the file as well as the user one.
  struct Case {
    std::vector<std::u16string> passwords;
    bool opens;
    std::vector<bool> asks;  // wrongBefore of each question
  } cases[] = {
      {{}, false, {false}},
      {{u"user"}, true, {false}},
      {{u"nope", u"owner"}, true, {false, true}},
  };
  for (const Case& c : cases) {
    TRecordingDocument doc;
    doc.headlesspasswords = c.passwords;
    EXPECT_EQ(doc.openthePDFnow(dir / "locked.pdf"), c.opens) << c.passwords.size();
    EXPECT_EQ(doc.passwordasks, c.asks) << c.passwords.size();
    EXPECT_EQ(doc.pages.Count(), c.opens ? 3u : 0u);
    if (!c.opens) {
      EXPECT_TRUE(doc.afilename.empty());
    }
  }
}

// The outline is read without a window, parents before children; opening the next file leaves
// nothing of the previous one's catalog, names or outline behind.
TEST(DocumentLayer, OutlineReadAndNothingCarriesOverToTheNextFile) {
  testsupport::TempDir dir;
  // Pages(1) takes objects 1 to 3, so the outline root added next is 4, its items are 5 to 7 and
  // the names are 8.
  minipdf::Document rich = minipdf::Pages(1, "/Outlines 4 0 R /PageMode /UseOutlines /Names 8 0 R");
  rich.Add("<< /Type /Outlines /First 5 0 R /Last 6 0 R >>");
  rich.Add("<< /Title (A) /Parent 4 0 R /Next 6 0 R /First 7 0 R /Last 7 0 R /Dest [3 0 R /Fit] >>");
  rich.Add("<< /Title <FEFF0042> /Parent 4 0 R >>");
  rich.Add("<< /Title (A1) /Parent 5 0 R >>");
  rich.Add("<< /Dests << /Names [(here) [3 0 R /Fit]] >> >>");
  testsupport::WriteBytes(dir / "rich.pdf", rich.Build());
  testsupport::WriteBytes(dir / "plain.pdf", minipdf::Pages(2).Build());

  TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(dir / "rich.pdf"));
  // The items come level by level: A and B first, then A1. The parent is an index into this same
  // list, so A1 has 0 for A, and -1 marks the top level.
  ASSERT_EQ(doc.outlineitems.size(), 3u);
  EXPECT_EQ(doc.outlineitems[0].title, u"A");
  EXPECT_EQ(doc.outlineitems[0].parent, -1);
  EXPECT_NE(doc.outlineitems[0].destination.find(u"/Fit"), std::u16string::npos);
  EXPECT_EQ(doc.outlineitems[1].title, u"B");
  EXPECT_EQ(doc.outlineitems[1].parent, -1);
  EXPECT_EQ(doc.outlineitems[2].title, u"A1");
  EXPECT_EQ(doc.outlineitems[2].parent, 0);
  EXPECT_TRUE(doc.outsetted);
  EXPECT_TRUE(doc.namessetted);
  EXPECT_EQ(doc.pagemode, "/UseOutlines");

  // The same document object is used again on purpose, as a new one would have nothing to carry
  // over.
  ASSERT_TRUE(doc.openthePDFnow(dir / "plain.pdf"));
  EXPECT_EQ(doc.pages.Count(), 2u);
  EXPECT_TRUE(doc.outlineitems.empty());
  EXPECT_FALSE(doc.outsetted);
  EXPECT_EQ(doc.outobj, 0);
  EXPECT_FALSE(doc.namessetted);
  EXPECT_FALSE(doc.destsetted);
  EXPECT_EQ(doc.DestNames.Count(), 0u);
  // Without /PageMode in the catalog the mode falls back to /UseNone, and the flag tells this
  // default from a mode the file states.
  EXPECT_EQ(doc.pagemode, "/UseNone");
  EXPECT_FALSE(doc.pagemodesetted);
}

// Real files: the page counts pdfinfo finds, opened through the document layer alone.
TEST(DocumentLayerCorpus, PageCountsMatchPdfinfo) {
  if (!testsupport::HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo missing";
  const char* const files[] = {"qpdf/V4-aes.pdf", "qpdf/append-xref-loop.pdf",
                               "py-pdf/024-annotations_annotated_pdf.pdf",
                               "py-pdf/008-reportlab-inline-image_inline-image.pdf"};
  for (const char* name : files) {
    const std::filesystem::path file = testsupport::Corpus(name);
    // Corpus files that are not there are passed over, so the test can succeed without comparing
    // anything.
    if (!std::filesystem::exists(file)) continue;
    const int expected = testsupport::PdfinfoPages(file);
    // A negative count means no usable answer from pdfinfo; it has to stop here, since the cast
    // below would turn -1 into 4294967295.
    ASSERT_GE(expected, 0) << name;
    TDocument doc;
    ASSERT_TRUE(doc.openthePDFnow(file)) << name;
    EXPECT_EQ(doc.pages.Count(), static_cast<uint32_t>(expected)) << name;
  }
}
