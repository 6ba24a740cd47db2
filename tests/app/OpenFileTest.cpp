// Opening a file in the window: the page list, the files left to the rewriting road, what a
// failed opening shows and leaves, the reset between openings, and closing the document.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "MiniPdf.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "render/BitmapPart.h"
#include "render/PaintBox.h"
#include "platform/ModalHook.h"
#include "platform/gdi/GdiFonts.h"
#include "app/AppTestSupport.h"
#include "support/TestSupport.h"
#include "support/PagePdfs.h"

using namespace vellumor;
using testsupport::WriteCheckedPdf;
using testsupport::TempDir;

namespace {

using testsupport::Responder;

float MediaRight(const TMainForm& form, uint32_t page) { return form.pages[page].mediabox.x2; }

}  // namespace

TEST(OpenFile, PageListShowsOneItemPerPage) {
  Responder responder;
  TempDir dir;
  auto file = WriteCheckedPdf(dir, "three.pdf", minipdf::Pages(3).Build());
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(file));
  EXPECT_TRUE(responder.messages.empty());
  ASSERT_EQ(form.pages.Count(), 3u);
  ASSERT_EQ(form.ListView1->topLevelItemCount(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(form.ListView1->topLevelItem(k)->text(0), QStringLiteral("Page %1").arg(k + 1));
    EXPECT_EQ(form.ListView1->topLevelItem(k)->text(1), QStringLiteral("Not deleted"));
  }
  EXPECT_EQ(form.ListView1->indexOfTopLevelItem(form.ListView1->currentItem()), 0);
  EXPECT_EQ(form.PageControl2->currentIndex(), 1);
  EXPECT_TRUE(form.PageControl2->currentWidget()->isAncestorOf(form.PaintBox1));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Quorvel Vellumor 5.0 - [three.pdf]"));
  EXPECT_FALSE(form.modifieddocument);
  EXPECT_EQ(form.directroadresult, 0);
}

// Cross-reference streams (also in hybrid files) and encryption are left to the rewriting road;
// until it is wired in such a file is reported with message 27 and leaves no document.
TEST(OpenFile, FilesForTheRewritingRoadOpenThroughIt) {
  TempDir dir;
  minipdf::Document withBookmark = minipdf::Pages(2, "/Outlines 5 0 R");
  withBookmark.Add("<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>");
  withBookmark.Add("<< /Title (Only) /Parent 5 0 R >>");
  auto plain = WriteCheckedPdf(dir, "plain.pdf", withBookmark.Build());
  auto streams = dir / "streams.pdf";
  auto encrypted = dir / "encrypted.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--object-streams=generate", plain.string(), streams.string()}).status, 0);
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--", plain.string(), encrypted.string()})
                .status,
            0);
  // A hybrid file: classic table plus /XRefStm. The direct road reads all of it before it
  // hands the file on; nothing of it may stay.
  minipdf::Document hybridDoc = minipdf::Pages(1, "/Outlines 4 0 R /Names << /Dests 6 0 R >>");
  hybridDoc.Add("<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>");
  hybridDoc.Add("<< /Title (Hybrid) /Parent 4 0 R >>");
  hybridDoc.Add("<< /Names [(here) [3 0 R /Fit]] >>");
  std::string hybrid = hybridDoc.Build();
  hybrid.replace(hybrid.find("/Size 7"), 7, "/Size 7 /XRefStm 0");
  auto hybridFile = WriteCheckedPdf(dir, "hybrid.pdf", hybrid, false);

  struct Case {
    std::filesystem::path file;
    uint32_t pages;
    QString bookmark;
  } cases[] = {{streams, 2, "Only"}, {encrypted, 2, "Only"}, {hybridFile, 1, "Hybrid"}};
  for (const Case& c : cases) {
    Responder responder;
    TMainForm form;
    ASSERT_TRUE(form.openthePDFnow(plain));
    ASSERT_EQ(form.TreeView1->topLevelItemCount(), 1);
    // The bookmark of the plain file must not stay: what shows is the new file's.
    form.TreeView1->topLevelItem(0)->setText(0, QStringLiteral("stale"));
    EXPECT_TRUE(form.openthePDFnow(c.file)) << c.file;
    EXPECT_EQ(form.directroadresult, 1) << c.file;
    EXPECT_TRUE(responder.messages.empty()) << c.file;
    EXPECT_EQ(form.pages.Count(), c.pages) << c.file;
    EXPECT_EQ(form.ListView1->topLevelItemCount(), static_cast<int>(c.pages)) << c.file;
    ASSERT_EQ(form.TreeView1->topLevelItemCount(), 1) << c.file;
    EXPECT_EQ(form.TreeView1->topLevelItem(0)->text(0), c.bookmark) << c.file;
    EXPECT_EQ(form.afilename, c.file);
  }
}

// A file whose structure is readable but yields no page is no valid PDF: message 26 once, and
// the opening reports failure.
TEST(OpenFile, FileWithoutPagesFailsWithMessage26) {
  TempDir dir;
  minipdf::Document noPages;
  noPages.Add("<< /Type /Catalog >>");
  minipdf::Document missingTree;
  missingTree.Add("<< /Type /Catalog /Pages 7 0 R >>");
  for (const auto& [name, doc] : {std::pair{"no-pages.pdf", noPages}, {"missing-tree.pdf", missingTree}}) {
    Responder responder;
    TMainForm form;
    EXPECT_FALSE(form.openthePDFnow(WriteCheckedPdf(dir, name, doc.Build(), false))) << name;
    EXPECT_EQ(form.openfilenow(dir / name), 1) << name;
    EXPECT_TRUE(form.invalidfilefound) << name;
    ASSERT_EQ(responder.messages.size(), 2u) << name;
    EXPECT_EQ(responder.messages[0].text, Text(26));
    EXPECT_EQ(responder.messages[0].icon, QMessageBox::Critical);
  }
}

// Nothing of one file survives into the next: root, version, bookmarks, information.
TEST(OpenFile, EveryOpeningStartsFromScratch) {
  TempDir dir;
  minipdf::Document first = minipdf::Pages(1, "/Outlines 4 0 R");
  first.version = "1.4";
  first.Add("<< /Type /Outlines /First 5 0 R /Last 5 0 R >>");
  first.Add("<< /Title (Chapter) /Parent 4 0 R >>");
  first.Add("<< /Title (First file) >>");
  first.trailer = "/Info 6 0 R";

  // The second file's catalog is object 4 and its trailer names no root: object 1 of the first
  // file (its catalog) must not be taken for it.
  minipdf::Document second;
  second.version = "1.0";
  second.Add("<< /Type /Pages /Kids [2 0 R] /Count 1 >>");
  second.Add("<< /Type /Page /Parent 1 0 R /MediaBox [0 0 200 100] >>");
  second.Add("<< /Producer (nobody) >>");
  second.Add("<< /Type /Catalog /Pages 1 0 R >>");
  std::string secondBytes = second.Build();
  secondBytes.replace(secondBytes.find("/Root 1 0 R"), 11, "");

  minipdf::Document third = minipdf::Pages(1);
  third.version = "2.0";

  Responder responder;
  TMainForm form;
  ASSERT_TRUE(form.openthePDFnow(WriteCheckedPdf(dir, "first.pdf", first.Build())));
  EXPECT_EQ(form.pdfversion, "1.4");
  EXPECT_EQ(form.TreeView1->topLevelItemCount(), 1);
  EXPECT_EQ(form.Edit4->text(), QStringLiteral("First file"));

  ASSERT_TRUE(form.openthePDFnow(WriteCheckedPdf(dir, "second.pdf", secondBytes, false)));
  EXPECT_EQ(form.rootobj, 4);
  EXPECT_EQ(form.pdfversion, "1.0");
  ASSERT_EQ(form.pages.Count(), 1u);
  EXPECT_EQ(MediaRight(form, 0), 200.f);
  EXPECT_EQ(form.TreeView1->topLevelItemCount(), 0);
  EXPECT_TRUE(form.Edit4->text().isEmpty());
  EXPECT_FALSE(form.outsetted);

  ASSERT_TRUE(form.openthePDFnow(WriteCheckedPdf(dir, "third.pdf", third.Build())));
  EXPECT_EQ(form.pdfversion, "2.0");
  EXPECT_EQ(form.versionindex, -1);

  testsupport::WriteBytes(dir / "garbage.pdf", "%PDF-1.3\nno objects at all\n");
  EXPECT_FALSE(form.openthePDFnow(dir / "garbage.pdf"));
  EXPECT_EQ(form.rootobj, 0);
  EXPECT_EQ(form.pdfversion, "1.3");
  EXPECT_EQ(form.pages.Count(), 0u);
  EXPECT_TRUE(responder.messages.size() == 1 && responder.messages[0].text == Text(26));
}

// A file shows as it does alone whatever the window did just before its opening. The page
// list's preview (Timer2, 100 ms after a selection change) renders a page of the document it was
// asked in; left running into the next opening it rendered the new file's page into the preview
// and the icon while the view was used, and left the page's pixel size at the icon's. A failed
// opening asks for it when it empties the page list: the failing file is a hybrid file whose
// cross-reference stream names an encryption dictionary that is not there, so the direct road
// lists its page and the rewriting road refuses the file (as with the corpus' issue-99.pdf).
TEST(OpenFile, NextFileShowsAsAloneWhateverCameBefore) {
  gdi::SetScreenLogPixels(96);
  TempDir dir;
  std::vector<std::string> objects = testsupport::PagesWith({"4 0 R"});
  objects.push_back(minipdf::Stream("", "1 0 0 rg 20 30 120 80 re f 0 0 1 rg 60 60 50 50 re f"));
  const auto good = WriteCheckedPdf(dir, "good.pdf", minipdf::Build(objects));
  const auto other = WriteCheckedPdf(dir, "other.pdf", minipdf::Pages(3).Build());
  minipdf::Document hybrid;
  hybrid.objects = testsupport::PagesWith({"4 0 R"});
  hybrid.Add(minipdf::Stream("", "0 g 0 0 50 50 re f"));
  hybrid.Add(minipdf::Stream("/Type /XRef /Size 6 /W [1 2 1] /Encrypt 9 0 R", "abc"));
  std::string bytes = hybrid.Build();
  bytes.replace(bytes.rfind("/Size 6"), 7, "/Size 6 /XRefStm " + std::to_string(bytes.find("5 0 obj")));
  const auto failing = WriteCheckedPdf(dir, "failing.pdf", bytes, false);

  struct Shown {
    QImage view, preview;
    int32_t pixwidth = 0, pixheight = 0;
    int64_t idlepaints = 0;
  };
  // Opens good.pdf after `before`, paints the view, then lets the window idle past Timer2.
  auto show = [&](const std::function<void(TMainForm&)>& before) {
    Responder responder;
    TMainForm form;
    form.resize(900, 700);
    form.show();
    before(form);
    EXPECT_TRUE(form.openthePDFnow(good));
    form.PaintBox1->repaint();
    QApplication::processEvents();
    const int64_t painted = form.paintpagecalls;
    QTest::qWait(3 * form.Timer2->interval());
    Shown s;
    s.idlepaints = form.paintpagecalls - painted;
    s.view = form.paintbit->image.copy();
    s.preview = form.previewimage;
    s.pixwidth = form.pages[0].pixwidth;
    s.pixheight = form.pages[0].pixheight;
    return s;
  };
  const Shown alone = show([](TMainForm&) {});
  ASSERT_FALSE(alone.view.isNull());
  EXPECT_EQ(alone.idlepaints, 0);

  struct Case {
    const char* name;
    std::function<void(TMainForm&)> before;
  } cases[] = {
      {"a failed opening", [&](TMainForm& f) { EXPECT_FALSE(f.openthePDFnow(failing)); }},
      {"the document closed", [&](TMainForm& f) {
         ASSERT_TRUE(f.openthePDFnow(other));
         f.CloseBtnExecute();
       }},
      {"a page chosen in the list", [&](TMainForm& f) {
         ASSERT_TRUE(f.openthePDFnow(other));
         f.ListView1->topLevelItem(2)->setSelected(true);
       }},
  };
  for (const Case& c : cases) {
    const Shown s = show([&](TMainForm& f) {
      c.before(f);
      // Each way leaves the preview asked for when the opening starts.
      EXPECT_TRUE(f.Timer2->isActive()) << c.name;
    });
    EXPECT_EQ(s.idlepaints, 0) << c.name;
    EXPECT_EQ(s.pixwidth, alone.pixwidth) << c.name;
    EXPECT_EQ(s.pixheight, alone.pixheight) << c.name;
    EXPECT_TRUE(s.view == alone.view) << c.name;
    EXPECT_TRUE(s.preview == alone.preview) << c.name;
  }
}

TEST(OpenFile, CloseAsksOnlyForAModifiedDocument) {
  TempDir dir;
  auto file = WriteCheckedPdf(dir, "doc.pdf", minipdf::Pages(2).Build());
  {
    // Not modified: closed without a question.
    Responder responder;
    TMainForm form;
    ASSERT_TRUE(form.openthePDFnow(file));
    form.CloseBtnExecute();
    EXPECT_TRUE(responder.messages.empty());
    EXPECT_EQ(form.pages.Count(), 0u);
    EXPECT_EQ(form.ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(form.fi, nullptr);
    form.ClearAll();  // a second reset releases nothing twice
  }
  struct Case {
    QMessageBox::StandardButton answer;
    bool closed;
  } cases[] = {{QMessageBox::No, true}, {QMessageBox::Cancel, false}, {QMessageBox::Yes, true}};
  for (const Case& c : cases) {
    Responder responder;
    responder.answer = c.answer;
    TMainForm form;
    ASSERT_TRUE(form.openthePDFnow(file));
    form.SetStateToModified();
    form.CloseBtnExecute();
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_EQ(responder.messages[0].text, Text(157));
    EXPECT_EQ(responder.messages[0].caption, Text(156));
    // Yes saves first and closes once the save wrote the file.
    EXPECT_EQ(form.pages.Count(), c.closed ? 0u : 2u) << c.answer;
    EXPECT_EQ(form.modifieddocument, !c.closed) << c.answer;
  }
}
