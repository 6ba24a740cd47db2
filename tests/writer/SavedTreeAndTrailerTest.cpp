// What a plain save writes around the pages: bookmarks with their open or closed state (/Count
// with its sign), the file identifier (the source's first string kept, a new second, 16 bytes
// each), the header's version (never below the source's), and the form's /NeedAppearances
// dropped once every widget has an appearance.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Saves `bytes` unchanged (as in.pdf / out.pdf of dir); the written bytes, empty on failure.
std::string SavedUnchanged(const testsupport::TempDir& dir, const std::string& bytes, const std::string& out = "out.pdf") {
  testsupport::WriteBytes(dir / "in.pdf", bytes);
  testsupport::TRecordingDocument doc;
  if (!doc.openthePDFnow(dir / "in.pdf") || doc.SavePDFNEW(dir / out) != 1) return {};
  return testsupport::ReadText(dir / out);
}

// Title and open flag of each outline item as qpdf reads them, depth first.
std::vector<std::string> QpdfOutlineStates(const fs::path& file) {
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=outlines", file.string()}).out;
  std::vector<std::string> items;
  for (const auto& m : testsupport::TextPattern(R"re("open": (true|false),\s*"title": "([^"]*)")re").All(json))
    items.push_back(m[2] + "=" + m[1]);
  return items;
}

std::vector<std::string> IdStrings(const std::string& file) {
  std::vector<std::string> ids;
  const size_t at = file.rfind("/ID");
  if (at == std::string::npos) return ids;
  for (const auto& m : testsupport::TextPattern(R"re(<([0-9A-Fa-f]*)>)re").All(file.substr(at, 120))) {
    std::string id = m[1];
    for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ids.push_back(id);
  }
  return ids;
}

}  // namespace

TEST(SavedTreeAndTrailer, BookmarksKeepTheirOpenAndClosedState) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // Open (two children, B open with one of its own), Closed (one child), Leaf.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /PageMode /UseOutlines >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  d.Add("<< /Type /Outlines /First 5 0 R /Last 7 0 R /Count 6 >>");
  d.Add("<< /Title (Open) /Parent 4 0 R /Next 6 0 R /First 8 0 R /Last 9 0 R /Count 3 /Dest [3 0 R /Fit] >>");
  d.Add("<< /Title (Closed) /Parent 4 0 R /Prev 5 0 R /Next 7 0 R /First 10 0 R /Last 10 0 R /Count -1 >>");
  d.Add("<< /Title (Leaf) /Parent 4 0 R /Prev 6 0 R >>");
  d.Add("<< /Title (A) /Parent 5 0 R /Next 9 0 R >>");
  d.Add("<< /Title (B) /Parent 5 0 R /Prev 8 0 R /First 11 0 R /Last 11 0 R /Count 1 >>");
  d.Add("<< /Title (C) /Parent 6 0 R >>");
  d.Add("<< /Title (B1) /Parent 9 0 R >>");
  testsupport::TempDir dir;
  const std::string out = SavedUnchanged(dir, d.Build());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", (dir / "out.pdf").string()}).status, 0);
  EXPECT_EQ(QpdfOutlineStates(dir / "out.pdf"), QpdfOutlineStates(dir / "in.pdf"));
  // The counts of ISO 32000-1 12.3.3: Open shows A, B and B1; Closed would show C; the root
  // shows Open's three, the three top items.
  for (const char* count : {"/Count 6", "/Count 3", "/Count -1", "/Count 1"}) EXPECT_NE(out.find(count), std::string::npos) << count;
}

TEST(SavedTreeAndTrailer, IdentifierKeepsTheSourcesFirstStringAndVersionItsHeader) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  d.version = "1.4";
  testsupport::TempDir dir;
  // qpdf gives the file a version 1.6 header and an identifier of its own.
  testsupport::WriteBytes(dir / "plain.pdf", d.Build());
  ASSERT_EQ(testsupport::Run({"qpdf", "--min-version=1.6", "--static-id", (dir / "plain.pdf").string(),
                              (dir / "made.pdf").string()}).status, 0);
  const std::string source = testsupport::ReadText(dir / "made.pdf");
  const std::vector<std::string> sourceIds = IdStrings(source);
  ASSERT_EQ(sourceIds.size(), 2u);
  const std::string first = SavedUnchanged(dir, source, "first.pdf");
  ASSERT_FALSE(first.empty());
  const std::string second = SavedUnchanged(dir, first, "second.pdf");
  ASSERT_FALSE(second.empty());
  for (const std::string* out : {&first, &second}) {
    EXPECT_EQ(out->substr(0, 8), "%PDF-1.6");
    const std::vector<std::string> ids = IdStrings(*out);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], sourceIds[0]);
    EXPECT_EQ(ids[1].size(), 32u);
    EXPECT_NE(ids[1], ids[0]);
  }
  EXPECT_NE(IdStrings(first)[1], IdStrings(second)[1]);
  // The source has no attachments, scripts or bookmarks: no empty trees for them.
  for (const char* key : {"/EmbeddedFiles", "/JavaScript", "/Outlines", "/Names"}) EXPECT_EQ(first.find(key), std::string::npos) << key;
}

TEST(SavedTreeAndTrailer, CatalogKeysRenamedOutOfTheWayAreDropped) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /oldAcroForm << /Fields [] /DA (/Helv 0 Tf 0 g) >> /oldNames 4 0 R "
        "/Lang (en) >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  d.Add("<< /Dests << /Names [] >> >>");
  testsupport::TempDir dir;
  const std::string out = SavedUnchanged(dir, d.Build());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", (dir / "out.pdf").string()}).status, 0);
  EXPECT_EQ(out.find("/old"), std::string::npos);
  EXPECT_NE(out.find("/Lang (en)"), std::string::npos);
}

TEST(SavedTreeAndTrailer, NeedAppearancesGoesOnceEveryWidgetHasALook) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  // A text field with an empty appearance stream and a check box whose /DA names /ZaDb.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /NeedAppearances true "
        "/DR << /Font << /Helv 6 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) /Rect [20 200 200 230] "
        "/DA (/Helv 12 Tf 0 g) /AP << /N 7 0 R >> >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [20 100 40 120] "
        "/DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 180 30]", ""));
  testsupport::TempDir dir;
  const std::string out = SavedUnchanged(dir, d.Build());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", (dir / "out.pdf").string()}).status, 0);
  EXPECT_EQ(out.find("/NeedAppearances"), std::string::npos);
  // Poppler now shows the looks the save made: the value and the tick.
  const std::string text = testsupport::Run({"pdftotext", (dir / "out.pdf").string(), "-"}).out;
  EXPECT_NE(text.find("Alice"), std::string::npos) << text;
}
