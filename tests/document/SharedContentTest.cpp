// Pages whose /Contents name the same streams share one decoded buffer after opening, and every
// page of a shared list gets the same outcome of its decoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "support/PagePdfs.h"

using namespace vellumor;
using testsupport::LengthStream;
using testsupport::PagesWith;

namespace {

using testsupport::PageContent;

struct SharedPdf {
  testsupport::TempDir dir;
  testsupport::TRecordingDocument form;
  bool Open(const std::vector<std::string>& objects) {
    const auto file = dir / "shared.pdf";
    testsupport::WriteBytes(file, minipdf::Build(objects));
    return form.openthePDFnow(file);
  }
};

}  // namespace

TEST(SharedContent, PagesNamingTheSameStreamsShareOneBuffer) {
  SharedPdf o;
  // Pages 1, 2 and 4 name stream 8 alone, page 3 names 8 and 9, page 5 names 9 through an
  // array object: only equal lists share.
  std::vector<std::string> objects = PagesWith({"8 0 R", "[8 0 R]", "[8 0 R 9 0 R]", "8 0 R", "10 0 R"});
  objects.push_back(LengthStream("q 1 0 0 1 0 0 cm Q"));
  objects.push_back(LengthStream("0 0 m 10 10 l S"));
  objects.push_back("[9 0 R]");
  ASSERT_TRUE(o.Open(objects));
  TDocument& form = o.form;
  ASSERT_EQ(form.pages.Count(), 5u);
  for (uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(form.pages[i].contentdecoded) << i;
  EXPECT_EQ(PageContent(form.pages[0]), "q 1 0 0 1 0 0 cm Q\n");
  EXPECT_EQ(PageContent(form.pages[2]), "q 1 0 0 1 0 0 cm Q\n0 0 m 10 10 l S\n");
  EXPECT_EQ(PageContent(form.pages[4]), "0 0 m 10 10 l S\n");
  EXPECT_EQ(form.pages[0].content.data(), form.pages[1].content.data()) << "[7 0 R] names the same stream";
  EXPECT_EQ(form.pages[0].content.data(), form.pages[3].content.data());
  EXPECT_NE(form.pages[0].content.data(), form.pages[2].content.data());
  EXPECT_FALSE(form.pages[2].content.Shared());
  EXPECT_EQ(form.pages[3].contentrefs->Count(), 1u);
  EXPECT_EQ((*form.pages[3].contentrefs)[0].length, 18);
  EXPECT_TRUE((*form.pages[3].contentrefs)[0].lengthknown);
}

// What decoding does to the pages besides the content is the same for every page of the list:
// a repaired /Length marks each page changed; an unsupported filter is reported for each page.
TEST(SharedContent, EveryPageOfASharedListGetsTheSameOutcome) {
  {
    SharedPdf o;
    std::vector<std::string> objects = PagesWith({"6 0 R", "6 0 R", "6 0 R"});
    objects.push_back(LengthStream(std::string(100, ' ') + "0 0 m S", "", 40));
    ASSERT_TRUE(o.Open(objects));
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(o.form.pages[i].changed) << i;
      EXPECT_EQ((*o.form.pages[i].contentrefs)[0].length, 107) << i;
      EXPECT_EQ(PageContent(o.form.pages[i]), std::string(100, ' ') + "0 0 m S\n") << i;
    }
  }
  {
    SharedPdf o;
    std::vector<std::string> objects = PagesWith({"6 0 R", "6 0 R", "6 0 R"});
    objects.push_back(LengthStream("xyz", "/Filter /JBIG2Decode "));
    o.Open(objects);
    ASSERT_EQ(o.form.pages.Count(), 3u);
    std::u16string memo;
    for (const std::u16string& line : o.form.statuslines) memo += line + u'\n';
    const std::u16string line = TDocument::MessageText(10) + u"/JBIG2Decode " + TDocument::MessageText(24);
    int count = 0;
    for (size_t at = memo.find(line); at != std::u16string::npos; at = memo.find(line, at + line.size())) ++count;
    EXPECT_EQ(count, 3) << testsupport::ShowUtf16(memo);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_FALSE(o.form.pages[i].contentdecoded) << i;
  }
}

// qpdf repeats a page by copying its dictionary, so the copies name the same content streams.
TEST(SharedContentQpdf, RepeatedPagesOfAQpdfFileShareAndMatchQpdf) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  std::vector<std::string> objects = PagesWith({"4 0 R"});
  objects.push_back(LengthStream("BT /F1 12 Tf (one) Tj ET"));
  testsupport::WriteBytes(dir / "one.pdf", minipdf::Build(objects));
  const auto many = dir / "many.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--empty", "--pages", (dir / "one.pdf").string(), "1,1,1,1", "--",
                              "--object-streams=disable", "--compress-streams=y", many.string()})
                .status,
            0);
  TDocument form;
  ASSERT_TRUE(form.openthePDFnow(many));
  ASSERT_EQ(form.pages.Count(), 4u);
  const int32_t obj = (*form.pages[0].contentrefs)[0].obj;
  const auto shown = testsupport::Run({"qpdf", many.string(), "--show-object=" + std::to_string(obj),
                                       "--filtered-stream-data"});
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(PageContent(form.pages[i]), shown.out + "\n") << i;
    EXPECT_EQ(form.pages[i].content.data(), form.pages[0].content.data()) << i;
  }
}
