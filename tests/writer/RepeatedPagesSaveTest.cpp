// Saves of files whose pages repeat: what the writer and the resource-name scan remember between
// pages (number texts, box texts, appearances already scanned) must never stand for a page or a
// number that differs. Every file written passes qpdf --check.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "writer/PdfWriter.h"
#include "writer/UnusedObjects.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

int CheckedByQpdf(const fs::path& file) { return testsupport::Run({"qpdf", "--check", file.string()}).status; }

std::string ShortestFloatText(float v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  const std::string text(buf, r.ptr);
  return text == "-0" ? "0" : text;
}

}  // namespace

// Numbers asked for again, numbers sharing a remembered slot and numbers too long to remember
// all read as the float they stand for.
TEST(RepeatedPagesSave, NumberTextsStayTheNumbersAskedFor) {
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 595.276f, 841.89f, 72.96f, 0.1f, 1e-7f, 3.4e38f,
                               -1.17549435e-38f, 16777216.0f, 123456.789f};
  // Many neighbours: some of them share a slot with each other.
  for (int i = 0; i < 5000; ++i) values.push_back(std::nextafter(100.0f, 200.0f) + static_cast<float>(i) * 0.37f);
  for (int round = 0; round < 3; ++round)
    for (const float v : values) {
      const std::string text = PlainNumber(v);
      ASSERT_EQ(text, ShortestFloatText(v)) << "round " << round;
      ASSERT_EQ(std::stof(text), v == 0 ? 0.0f : v);
    }
}

// Pages of alternating sizes, one with a crop box: each is written with its own boxes.
TEST(RepeatedPagesSave, EachPageKeepsItsOwnBoxes) {
  testsupport::TempDir dir;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.89] >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [10 10 600 780] >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.276 841.89] /CropBox [20 20 500 700] >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 >>");
  const fs::path source = dir / "in.pdf", out = dir / "out.pdf";
  testsupport::WriteBytes(source, d.Build());
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(source));
  ASSERT_EQ(doc.pages.Count(), 4u);
  ASSERT_EQ(doc.SavePDFNEW(out), 1);
  ASSERT_EQ(CheckedByQpdf(out), 0);
  const std::string written = testsupport::ReadText(out);
  const struct {
    const char* media;
    const char* crop;  // nullptr: none
    int rotate;
  } expected[] = {{"[ 0 0 595.276 841.89 ]", nullptr, 0},
                  {"[ 0 0 612 792 ]", "[ 10 10 600 780 ]", 0},
                  {"[ 0 0 595.276 841.89 ]", "[ 20 20 500 700 ]", 0},
                  {"[ 0 0 612 792 ]", nullptr, 90}};
  size_t at = 0;
  for (const auto& e : expected) {
    SCOPED_TRACE(e.media);
    at = written.find("/Type /Page\r", at);
    ASSERT_NE(at, std::string::npos);
    const size_t end = written.find("endobj", at);
    const std::string page = written.substr(at, end - at);
    EXPECT_NE(page.find(std::string("/MediaBox ") + e.media), std::string::npos) << page;
    EXPECT_EQ(page.find("/CropBox") != std::string::npos, e.crop != nullptr) << page;
    if (e.crop) {
      EXPECT_NE(page.find(std::string("/CropBox ") + e.crop), std::string::npos) << page;
    }
    EXPECT_NE(page.find("/Rotate " + std::to_string(e.rotate)), std::string::npos) << page;
    at = end;
  }
}

// Two pages share one /Annots array whose appearance has its own resources, the very
// dictionary the second page uses: scanned for the first page it draws nothing of that page,
// so it must be scanned again for the second, whose name it uses stays.
TEST(RepeatedPagesSave, SharedAppearanceIsScannedWithEachPagesResources) {
  for (const bool indirectarray : {true, false}) {
    SCOPED_TRACE(indirectarray ? "indirect /Annots" : "direct /Annots");
    const std::string annots = indirectarray ? "/Annots 6 0 R" : "/Annots [7 0 R]";
    testsupport::TempDir dir;
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /ExtGState << /GS0 10 0 R >> >> "
          "/Contents 5 0 R " + annots + " >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 9 0 R /Contents 5 0 R " + annots + " >>");
    d.Add(minipdf::Stream("", "0 0 m"));
    d.Add("[7 0 R]");
    d.Add("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /AP << /N 8 0 R >> >>");
    d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources 9 0 R", "/GS1 gs 0 0 5 5 re f"));
    d.Add("<< /ExtGState << /GS1 11 0 R /GS2 12 0 R >> >>");
    d.Add("<< /Type /ExtGState /CA 0.5 >>");
    d.Add("<< /Type /ExtGState /CA 0.25 >>");
    d.Add("<< /Type /ExtGState /CA 0.75 >>");
    const fs::path source = dir / "in.pdf", out = dir / "out.pdf";
    testsupport::WriteBytes(source, d.Build());
    testsupport::TRecordingDocument doc;
    ASSERT_TRUE(doc.openthePDFnow(source));
    ASSERT_EQ(doc.pages.Count(), 2u);
    ASSERT_EQ(ReduceFileSizeTo(doc, out), 1);
    ASSERT_EQ(CheckedByQpdf(out), 0);
    const std::string written = testsupport::ReadText(out);
    EXPECT_NE(written.find("/CA 0.25"), std::string::npos) << "the appearance's /GS1 was lost";
    EXPECT_EQ(written.find("/CA 0.75"), std::string::npos) << "/GS2, used by nothing, stayed";
    EXPECT_EQ(written.find("/CA 0.5"), std::string::npos) << "/GS0, used by nothing, stayed";
  }
}

// A page of many keys whose /Resources comes after the first sixteen: the tree's inherited
// dictionary is still not written beside the page's own.
TEST(RepeatedPagesSave, InheritedKeyIsNotRepeatedOnAPageOfManyKeys) {
  std::string own;
  for (int k = 0; k < 24; ++k) own += "/Key" + std::to_string(k) + " " + std::to_string(k) + " ";
  testsupport::TempDir dir;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /Font << /FInherited 5 0 R >> >> >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + own +
        "/Resources << /Font << /FOwn 5 0 R >> >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT /FOwn 12 Tf (a) Tj ET"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  const fs::path source = dir / "in.pdf", out = dir / "out.pdf";
  testsupport::WriteBytes(source, d.Build());
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(source));
  ASSERT_EQ(doc.SavePDFNEW(out), 1);
  ASSERT_EQ(CheckedByQpdf(out), 0);
  const std::string written = testsupport::ReadText(out);
  const size_t at = written.find("/Type /Page\r");
  ASSERT_NE(at, std::string::npos);
  const std::string page = written.substr(at, written.find("endobj", at) - at);
  EXPECT_NE(page.find("/FOwn"), std::string::npos) << page;
  EXPECT_EQ(page.find("/FInherited"), std::string::npos) << page;
  EXPECT_NE(page.find("/Key23 23"), std::string::npos) << page;
}
