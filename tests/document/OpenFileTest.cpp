// Opening a file on the direct road: the cross-reference fallbacks, incremental updates, an
// opening while another runs, and the form's calculation order.
#include <gtest/gtest.h>

#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "support/PagePdfs.h"

using namespace vellumor;
using testsupport::WriteCheckedPdf;
using testsupport::TempDir;

namespace {

float MediaRight(const TDocument& form, uint32_t page) { return form.pages[page].mediabox.x2; }

}  // namespace

// Files whose classic cross-reference data is off in ways the direct road repairs.
TEST(OpenFile, DamagedCrossReferenceStillOpens) {
  TempDir dir;
  const std::string good = minipdf::Pages(2).Build();
  const size_t startxref = good.rfind("startxref\n") + 10;
  const size_t offset = std::stoul(good.substr(startxref));

  // startxref a few bytes off: the nearest "xref" keyword is taken.
  std::string offBy3 = good.substr(0, startxref) + std::to_string(offset - 3) + "\n%%EOF\n";
  // Every row shifted by three bytes: one repair scan rebuilds the table.
  std::string shifted = good;
  shifted.insert(good.find("1 0 obj"), "   ");
  // Bytes after the end marker, and a marker cut short.
  std::string trailing = good + "\r\n\0\0garbage after the end\n";
  std::string cutMarker = good.substr(0, good.size() - 3) + "\n";
  // The trailer names a catalog that does not exist: some object has /Type /Catalog.
  std::string lostCatalog = good;
  lostCatalog.replace(lostCatalog.find("/Root 1 0 R"), 11, "/Root 9 0 R");

  struct Case {
    const char* name;
    std::string bytes;
    bool scanned;
  } cases[] = {
      {"off-by-three.pdf", offBy3, false},   {"shifted.pdf", shifted, true},     {"trailing.pdf", trailing, false},
      {"cut-marker.pdf", cutMarker, false},  {"lost-catalog.pdf", lostCatalog, true},
  };
  for (const Case& c : cases) {
    testsupport::TRecordingDocument form;
    auto file = WriteCheckedPdf(dir, c.name, c.bytes, false);
    EXPECT_TRUE(form.openthePDFnow(file)) << c.name;
    EXPECT_TRUE(form.errors.empty()) << c.name;
    EXPECT_EQ(form.pages.Count(), 2u) << c.name;
    EXPECT_EQ(form.alreadyscanned, c.scanned) << c.name;
  }
}

TEST(OpenFile, IncrementalUpdateGivesTheNewestObjects) {
  TempDir dir;
  minipdf::Document d = minipdf::Pages(1);
  const std::string base = d.Build();
  const std::string updated = minipdf::Update(base, {{3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>"}}, 4);
  // The newest section's /Prev points back at itself: the chain ends there.
  std::string looping = updated;
  const size_t newest = std::stoul(looping.substr(looping.rfind("startxref") + 10));
  const size_t prev = looping.rfind("/Prev ");
  looping.replace(prev, looping.find(" >>", prev) - prev, "/Prev " + std::to_string(newest));

  for (const auto& [name, bytes, right] : {std::tuple{"updated.pdf", updated, 300.f}, {"looping.pdf", looping, 300.f}}) {
    TDocument form;
    ASSERT_TRUE(form.openthePDFnow(WriteCheckedPdf(dir, name, bytes, false))) << name;
    ASSERT_EQ(form.pages.Count(), 1u) << name;
    EXPECT_EQ(MediaRight(form, 0), right) << name;
  }
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", (dir / "updated.pdf").string()}).status, 0);
}

TEST(OpenFile, SecondOpeningWhileOneRunsDoesNothing) {
  TempDir dir;
  TDocument form;
  ASSERT_TRUE(form.openthePDFnow(WriteCheckedPdf(dir, "one.pdf", minipdf::Pages(1).Build())));
  form.inopenfile = true;
  EXPECT_EQ(form.openfilenow(WriteCheckedPdf(dir, "two.pdf", minipdf::Pages(2).Build())), 0);
  EXPECT_EQ(form.pages.Count(), 1u);
  EXPECT_EQ(form.afilename.filename().string(), "one.pdf");
  form.inopenfile = false;
}

// Cancel in the page loop stops it with the pages read so far; the cancel is spent with that
// opening: left set, it stopped the interpretation of every page painted afterwards.
TEST(OpenFile, CancelIsSpentWithTheOpeningItStopped) {
  struct TCancelling : TDocument {
    int calls = 0;
    void KeepResponsive() override {
      if (++calls == 3) BreakingNow = true;
    }
  };
  TempDir dir;
  TCancelling form;
  ASSERT_TRUE(form.openthePDFnow(WriteCheckedPdf(dir, "many.pdf", minipdf::Pages(300).Build())));
  EXPECT_GE(form.calls, 3);
  EXPECT_EQ(form.pages.Count(), 300u);
  EXPECT_FALSE(form.BreakingNow);
}

// /CO numbers the fields it lists, in its order, wherever their widgets stand.
TEST(OpenFile, CalculationOrderNumbersTheFields) {
  TempDir dir;
  minipdf::Document d = minipdf::Pages(2, "/AcroForm 5 0 R");
  d.objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R 7 0 R] >>";
  d.objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [8 0 R] >>";
  d.Add("<< /Fields [6 0 R 7 0 R 8 0 R] /CO [8 0 R 6 0 R] >>");
  for (int i = 0; i < 3; ++i)
    d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (f" + std::to_string(i) + ") /Rect [0 0 10 10] >>");
  TDocument form;
  ASSERT_TRUE(form.openthePDFnow(WriteCheckedPdf(dir, "form.pdf", d.Build())));
  ASSERT_EQ(form.pages.Count(), 2u);
  ASSERT_EQ(form.pages[0].annots->Count(), 2u);
  ASSERT_EQ(form.pages[1].annots->Count(), 1u);
  EXPECT_EQ((*form.pages[0].annots)[0].calcorder, 2);  // object 6
  EXPECT_EQ((*form.pages[0].annots)[1].calcorder, 0);  // object 7 is not listed
  EXPECT_EQ((*form.pages[1].annots)[0].calcorder, 1);  // object 8
  EXPECT_EQ(form.calcorders.Count(), 0u);
}

// A trailer /Encrypt naming an object that holds no dictionary describes no encryption: the
// file is read as plain (Poppler and MuPDF open it so), not refused, and its save is plain too.
TEST(OpenFile, EncryptNamingNoDictionaryReadsThePlainFile) {
  TempDir dir;
  const std::string content = "0 0 1 rg 20 20 100 60 re f";
  for (const char* value : {"[1 2 3]", "42", "null", "(not a dictionary)", "/Standard"}) {
    minipdf::Document d;
    d.objects = testsupport::PagesWith({"4 0 R"});
    d.Add(minipdf::Stream("", content));
    d.Add(value);
    d.trailer = "/Encrypt 5 0 R";
    const auto file = WriteCheckedPdf(dir, "in.pdf", d.Build(), false);
    testsupport::TRecordingDocument form;
    ASSERT_TRUE(form.openthePDFnow(file)) << value;
    EXPECT_TRUE(form.errors.empty()) << value;
    EXPECT_TRUE(form.passwordasks.empty()) << value;
    ASSERT_EQ(form.pages.Count(), 1u) << value;
    EXPECT_NE(testsupport::PageContent(form.pages[0]).find(content), std::string::npos) << value;
    const auto saved = testsupport::SaveCheckedCopy(form, dir / "out.pdf");
    const auto text = testsupport::Run({"qpdf", "--show-encryption", saved.string()});
    EXPECT_NE(text.out.find("File is not encrypted"), std::string::npos) << value << text.out;
  }
}
