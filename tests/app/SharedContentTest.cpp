// Pages whose /Contents name the same streams share one decoded buffer: a change or an undo on one
// of them in the window gives that page a buffer of its own and leaves the others alone.
#include <gtest/gtest.h>

#include <QAction>
#include <QDoubleSpinBox>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/OpenPDFForm.h"
#include "app/Texts.h"
#include "support/TestSupport.h"
#include "support/PagePdfs.h"

using namespace vellumor;
using testsupport::LengthStream;
using testsupport::PagesWith;

namespace {

using testsupport::PageContent;
using testsupport::Responder;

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

TEST(SharedContent, AChangeOrAnUndoStaysOnItsPage) {
  Opened o;
  std::vector<std::string> objects = PagesWith({"5 0 R", "5 0 R"});
  objects.push_back(LengthStream("0 0 m 5 5 l S"));
  ASSERT_TRUE(o.Open(objects));
  TMainForm& form = o.form;
  ASSERT_EQ(form.pages[0].content.data(), form.pages[1].content.data());

  // Interpreting only reads the content: the pages still share it.
  form.InterpretPageAgain(1);
  EXPECT_EQ(form.pages[0].content.data(), form.pages[1].content.data());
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
