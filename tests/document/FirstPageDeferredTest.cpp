// The start-up's two-step opening: page 1 read alone, then the whole file. After the second step
// the document must be the one an eager opening makes (pages, boxes, resources, annotations,
// fonts, pictures, outline, names) and save to the same bytes; files the first step cannot read
// cleanly are declined so that the eager opening runs and speaks alone.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "app/MiniPdf.h"
#include "core/Random.h"
#include "document/DeferredLoading.h"
#include "document/Document.h"
#include "support/DocumentRecords.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Corpus;
using testsupport::DocumentRecords;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

// A save checked by qpdf, with its dates (annotations are stamped with the time they were read)
// masked: two openings seconds apart save the same bytes otherwise.
std::string SavedBytes(TDocument& d, const std::filesystem::path& out) {
  SeedRandom(46);
  testsupport::SaveCheckedCopy(d, out);
  const std::vector<uint8_t> bytes = ReadBytes(out);
  std::string text(bytes.begin(), bytes.end());
  for (size_t at = text.find("D:"); at != std::string::npos; at = text.find("D:", at + 2)) {
    size_t digits = 0;
    while (digits < 14 && at + 2 + digits < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 2 + digits])))
      ++digits;
    if (digits == 14) text.replace(at + 2, 14, 14, '0');
  }
  return text;
}

// Files of several makers: a book with an outline and links (many pages), a form, an outline of
// its own, annotations, an attached file, a page tree rooted in a page.
class FirstPageDeferred : public ::testing::TestWithParam<const char*> {};

TEST_P(FirstPageDeferred, CompletedOpeningEqualsTheEagerOne) {
  const std::filesystem::path file = Corpus(std::string("py-pdf/") + GetParam());
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  TempDir dir;

  // Resource names made at opening take digits from the program's generator: both openings start
  // it alike.
  TDocument eager;
  SeedRandom(46);
  ASSERT_TRUE(eager.openthePDFnow(file));
  const std::string expected = DocumentRecords(eager);
  const std::string expectedsave = SavedBytes(eager, dir / "eager.pdf");

  TDocument deferred;
  ASSERT_TRUE(OpenFirstPageOnly(deferred, file));
  ASSERT_EQ(deferred.pages.Count(), 1u);
  EXPECT_EQ(deferred.pages[0].obj, eager.pages[0].obj);
  // Page 1 holds what the whole opening gives it: the painter reads its contents and resources.
  EXPECT_EQ(deferred.pages[0].contentrefs->Count(), eager.pages[0].contentrefs->Count());
  EXPECT_EQ(deferred.pages[0].annots->Count(), eager.pages[0].annots->Count());
  EXPECT_TRUE(deferred.outlineitems.empty());

  // The whole opening on the same object.
  SeedRandom(46);
  ASSERT_TRUE(deferred.openthePDFnow(file));
  EXPECT_EQ(DocumentRecords(deferred), expected);
  EXPECT_TRUE(SavedBytes(deferred, dir / "deferred.pdf") == expectedsave) << "the saves differ";
}

INSTANTIATE_TEST_SUITE_P(CorpusFiles, FirstPageDeferred,
                         ::testing::Values("009-pdflatex-geotopo_GeoTopo-komprimiert.pdf",
                                           "012-libreoffice-form_libreoffice-form.pdf",
                                           "014-outlines_mistitled_outlines_example.pdf",
                                           "024-annotations_annotated_pdf.pdf",
                                           "025-attachment_with-attachment.pdf",
                                           "016-libre-office-link_libre-office-link.pdf"));

// A file the first step cannot read whole leaves nothing pending, and the eager opening that
// follows on the same object is today's.
TEST(FirstPageDeferredDeclines, FilesTheDirectRoadDoesNotReadCleanly) {
  TempDir dir;
  // A page tree whose first kid names no object: the walk marks the damage.
  minipdf::Document broken;
  broken.Add("<< /Type /Catalog /Pages 2 0 R >>");
  broken.Add("<< /Type /Pages /Kids [9 0 R 3 0 R] /Count 2 >>");
  broken.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
  broken.Add(minipdf::Stream("", "0 0 1 rg 10 10 50 50 re f"));
  testsupport::WriteBytes(dir / "broken.pdf", broken.Build());

  const std::vector<std::filesystem::path> files = {
      Corpus("py-pdf/004-pdflatex-4-pages_pdflatex-4-pages.pdf"),  // cross-reference stream
      Corpus("py-pdf/005-libreoffice-writer-password_libreoffice-writer-password.pdf"),  // encrypted
      dir / "broken.pdf",
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    testsupport::TRecordingDocument eager;
    eager.headlesspasswords = {u"openpassword"};
    const bool eageropened = eager.openthePDFnow(file);

    testsupport::TRecordingDocument deferred;
    deferred.headlesspasswords = {u"openpassword"};
    EXPECT_FALSE(OpenFirstPageOnly(deferred, file));
    // The first step asked nothing: the password is asked once, by the eager opening.
    EXPECT_TRUE(deferred.passwordasks.empty());
    EXPECT_EQ(deferred.openthePDFnow(file), eageropened);
    EXPECT_EQ(deferred.passwordasks, eager.passwordasks);
    EXPECT_EQ(DocumentRecords(deferred), DocumentRecords(eager));
  }
}

// The first step after another document: nothing of the earlier one shows on page 1 or stays
// after the completion.
TEST(FirstPageDeferredDeclines, SecondFileAfterAnEagerOne) {
  const std::filesystem::path first = Corpus("py-pdf/012-libreoffice-form_libreoffice-form.pdf");
  const std::filesystem::path second = Corpus("py-pdf/014-outlines_mistitled_outlines_example.pdf");
  TDocument eager;
  SeedRandom(46);
  ASSERT_TRUE(eager.openthePDFnow(second));
  TDocument reused;
  ASSERT_TRUE(reused.openthePDFnow(first));
  ASSERT_TRUE(OpenFirstPageOnly(reused, second));
  EXPECT_EQ(reused.pages.Count(), 1u);
  EXPECT_EQ(reused.DestNames.Count(), 0u);
  SeedRandom(46);
  ASSERT_TRUE(reused.openthePDFnow(second));
  EXPECT_EQ(DocumentRecords(reused), DocumentRecords(eager));
}

}  // namespace
