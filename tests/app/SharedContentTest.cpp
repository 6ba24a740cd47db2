// Pages whose /Contents name the same streams share one decoded buffer after opening; a change
// or an undo on one of them gives that page a buffer of its own and leaves the others alone.
#include <gtest/gtest.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/OpenPDFForm.h"
#include "app/Texts.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

using testsupport::PageContent;
using testsupport::Responder;

std::string Stream(const std::string& data, const std::string& dict = "", int length = -1) {
  if (length < 0) length = static_cast<int>(data.size());
  return "<< /Length " + std::to_string(length) + " " + dict + ">>\nstream\r\n" + data + "\nendstream";
}

// Pages 1..n in objects 3..n+2, each with the /Contents given.
std::vector<std::string> PagesWith(const std::vector<std::string>& contents) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (size_t i = 0; i < contents.size(); ++i) {
    kids += std::to_string(i + 3) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + contents[i] + " >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
  return objects;
}

struct Opened {
  Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  bool Open(const std::vector<std::string>& objects) {
    const auto file = dir / "shared.pdf";
    testsupport::WriteBytes(file, minipdf::Build(objects));
    return form.openthePDFnow(file);
  }
};

}  // namespace

TEST(SharedContent, PagesNamingTheSameStreamsShareOneBuffer) {
  Opened o;
  // Pages 1, 2 and 4 name stream 8 alone, page 3 names 8 and 9, page 5 names 9 through an
  // array object: only equal lists share.
  std::vector<std::string> objects = PagesWith({"8 0 R", "[8 0 R]", "[8 0 R 9 0 R]", "8 0 R", "10 0 R"});
  objects.push_back(Stream("q 1 0 0 1 0 0 cm Q"));
  objects.push_back(Stream("0 0 m 10 10 l S"));
  objects.push_back("[9 0 R]");
  ASSERT_TRUE(o.Open(objects));
  TMainForm& form = o.form;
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

TEST(SharedContent, AChangeOrAnUndoStaysOnItsPage) {
  Opened o;
  std::vector<std::string> objects = PagesWith({"5 0 R", "5 0 R"});
  objects.push_back(Stream("0 0 m 5 5 l S"));
  ASSERT_TRUE(o.Open(objects));
  TMainForm& form = o.form;
  ASSERT_EQ(form.pages[0].content.data(), form.pages[1].content.data());

  // The interpreter takes the content as a changeable buffer: the page gets its own first.
  form.InterpretPageAgain(1);
  EXPECT_NE(form.pages[0].content.data(), form.pages[1].content.data());
  EXPECT_EQ(PageContent(form.pages[1]), "0 0 m 5 5 l S\n");

  form.pageed->setValue(2);
  form.AddToPageSourceCode(u"q ", u" Q");
  EXPECT_EQ(PageContent(form.pages[1]), "q 0 0 m 5 5 l S\n Q");
  EXPECT_EQ(PageContent(form.pages[0]), "0 0 m 5 5 l S\n");
  EXPECT_FALSE(form.pages[0].changed);

  form.EditUndogobacktothesavedstate1->trigger();
  EXPECT_EQ(PageContent(form.pages[1]), "0 0 m 5 5 l S\n");
  EXPECT_EQ(PageContent(form.pages[0]), "0 0 m 5 5 l S\n");

  // A page changed without the interpreter (a splice) still leaves its neighbour alone.
  Opened p;
  ASSERT_TRUE(p.Open(objects));
  p.form.pageed->setValue(1);
  p.form.AddToPageSourceCodeWithoutInterpret(u"1 w ", u"");
  EXPECT_EQ(PageContent(p.form.pages[0]), "1 w 0 0 m 5 5 l S\n");
  EXPECT_EQ(PageContent(p.form.pages[1]), "0 0 m 5 5 l S\n");
}

// What decoding does to the pages besides the content is the same for every page of the list:
// a repaired /Length marks each page changed; an unsupported filter is reported for each page.
TEST(SharedContent, EveryPageOfASharedListGetsTheSameOutcome) {
  {
    Opened o;
    std::vector<std::string> objects = PagesWith({"6 0 R", "6 0 R", "6 0 R"});
    objects.push_back(Stream(std::string(100, ' ') + "0 0 m S", "", 40));
    ASSERT_TRUE(o.Open(objects));
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(o.form.pages[i].changed) << i;
      EXPECT_EQ((*o.form.pages[i].contentrefs)[0].length, 107) << i;
      EXPECT_EQ(PageContent(o.form.pages[i]), std::string(100, ' ') + "0 0 m S\n") << i;
    }
  }
  {
    Opened o;
    std::vector<std::string> objects = PagesWith({"6 0 R", "6 0 R", "6 0 R"});
    objects.push_back(Stream("xyz", "/Filter /JBIG2Decode "));
    o.Open(objects);
    ASSERT_EQ(o.form.pages.Count(), 3u);
    const QString memo = o.form.OpenPDFForm->StatusMemo->toPlainText();
    EXPECT_EQ(memo.count(Text(10) + QStringLiteral("/JBIG2Decode ") + Text(24)), 3) << memo.toStdString();
    for (uint32_t i = 0; i < 3; ++i) EXPECT_FALSE(o.form.pages[i].contentdecoded) << i;
  }
}

// qpdf repeats a page by copying its dictionary, so the copies name the same content streams.
TEST(SharedContentQpdf, RepeatedPagesOfAQpdfFileShareAndMatchQpdf) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  Responder responder;
  testsupport::TempDir dir;
  std::vector<std::string> objects = PagesWith({"4 0 R"});
  objects.push_back(Stream("BT /F1 12 Tf (one) Tj ET"));
  testsupport::WriteBytes(dir / "one.pdf", minipdf::Build(objects));
  const auto many = dir / "many.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--empty", "--pages", (dir / "one.pdf").string(), "1,1,1,1", "--",
                              "--object-streams=disable", "--compress-streams=y", many.string()})
                .status,
            0);
  TMainForm form;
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
