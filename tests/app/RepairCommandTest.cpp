// "Repair opened file..." and the duplicate-page commands as the user reaches them: menu actions,
// the page box following the page in work, Escape pressed in the page view between pages.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::PageContent;

namespace {

// n pages, each with its own text; pages listed in `same` repeat page 1's content.
std::string NumberedPages(int n, const std::vector<int>& same = {}) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int i = 0; i < n; ++i) {
    const int page = static_cast<int>(objects.size()) + 1;
    const bool repeat = std::find(same.begin(), same.end(), i + 1) != same.end();
    const std::string data =
        "0 0 1 rg 50 50 200 100 re f BT /F1 24 Tf 72 500 Td (page " + std::to_string(repeat ? 1 : i + 1) + ") Tj ET";
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(page + 1) + " 0 R >>");
    objects.push_back(minipdf::Stream("", data));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>";
  return minipdf::Build(objects);
}

// Presses Escape in the page view while page `at` is in work.
class TEscapeForm : public TMainForm {
 public:
  int at = 0;
  std::vector<int> shown;  // the page box's value at each step
  void KeepResponsive() override {
    const int page = pageed ? static_cast<int>(pageed->value()) : 0;
    if (running) {
      shown.push_back(page);
      if (page == at && keyedit) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(keyedit, &escape);
      }
    }
    TMainForm::KeepResponsive();
  }
  bool running = false;
};

}  // namespace

TEST(RepairCommand, EscapeDuringPage3Of10LeavesTheRestUntouched) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  const auto file = dir / "ten.pdf";
  testsupport::WriteBytes(file, NumberedPages(10));
  TEscapeForm form;
  ASSERT_TRUE(form.openthePDFnow(file));
  ASSERT_EQ(form.pages.Count(), 10u);
  std::vector<std::string> before;
  for (uint32_t i = 0; i < 10; ++i) before.push_back(PageContent(form.pages[i]));
  QAction* repair = form.Act(QStringLiteral("RepaitFileAction"));
  ASSERT_NE(repair, nullptr);
  ASSERT_TRUE(repair->isEnabled());
  form.at = 3;
  form.running = true;
  repair->trigger();
  form.running = false;
  EXPECT_EQ(form.shown, (std::vector<int>{1, 2, 3}));
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(form.pages[i].changed, i < 3) << i;
    if (i < 3)
      EXPECT_NE(PageContent(form.pages[i]), before[i]) << i;
    else
      EXPECT_EQ(PageContent(form.pages[i]), before[i]) << i;
  }
  EXPECT_TRUE(form.modifieddocument);
  EXPECT_TRUE(responder.messages.empty());

  // Run again without Escape: every page, and the saved file reads as the source.
  form.at = 0;
  repair->trigger();
  for (uint32_t i = 0; i < 10; ++i) EXPECT_TRUE(form.pages[i].changed) << i;
  const auto out = dir / "out.pdf";
  ASSERT_EQ(form.SaveDocumentTo(out, false), 1);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  const std::string text = testsupport::Run({"pdftotext", out.string(), "-"}).out;
  for (int i = 1; i <= 10; ++i) EXPECT_NE(text.find("page " + std::to_string(i)), std::string::npos) << i;
}

// By pixels only neighbours are compared, each page painted whole; by content any earlier page.
TEST(RepairCommand, DuplicatePagesByPixelsAndByContent) {
  const struct {
    const char* action;
    std::vector<int> same;  // pages repeating page 1
    uint32_t left;
  } cases[] = {
      {"RemoveDoublicatePagesComparePixelsAction", {2, 4}, 3},  // 2 goes, 4 follows page 3
      {"RemoveDuplicatepages", {2, 4}, 2},
  };
  for (const auto& c : cases) {
    testsupport::Responder responder;
    testsupport::TempDir dir;
    const auto file = dir / "pages.pdf";
    testsupport::WriteBytes(file, NumberedPages(4, c.same));
    TMainForm form;
    ASSERT_TRUE(form.openthePDFnow(file));
    QAction* action = form.Act(QString::fromLatin1(c.action));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled()) << c.action;
    action->trigger();
    EXPECT_EQ(form.pages.Count(), c.left) << c.action;
  }
}
