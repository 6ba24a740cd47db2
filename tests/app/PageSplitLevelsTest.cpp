// "Split into separate files by bookmark level...": chapters from the bookmarks of one depth,
// each part with the bookmarks that lead into it. Parts are read back with qpdf and pdftotext.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidget>
#include <filesystem>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/PageValueDialogs.h"
#include "pages/PageSplitLevels.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

struct TMark {
  const char* title;
  int page;    // 1-based
  int parent;  // index into the list, -1 for the top
};

// n pages reading "page k", and an outline of marks (parents listed before their children).
std::string PagesWithOutline(int n, const std::vector<TMark>& marks) {
  minipdf::Document d;
  const int firstpage = 4, firstcontent = firstpage + n, outlines = firstcontent + n, firstmark = outlines + 1;
  d.Add("<< /Type /Catalog /Pages 2 0 R" + std::string(marks.empty() ? "" : " /Outlines " + std::to_string(outlines) + " 0 R") +
        " >>");
  std::string kids;
  for (int k = 0; k < n; ++k) kids += std::to_string(firstpage + k) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int k = 0; k < n; ++k)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
          std::to_string(firstcontent + k) + " 0 R >>");
  for (int k = 0; k < n; ++k) d.Add(minipdf::Stream("", "BT /F1 24 Tf 72 700 Td (page " + std::to_string(k + 1) + ") Tj ET"));
  // Children of each node (-1: the outline root), in order.
  auto children = [&](int parent) {
    std::vector<int> c;
    for (size_t i = 0; i < marks.size(); ++i)
      if (marks[i].parent == parent) c.push_back(static_cast<int>(i));
    return c;
  };
  auto ref = [&](int i) { return std::to_string(i < 0 ? outlines : firstmark + i) + " 0 R"; };
  auto links = [&](int parent) {
    const std::vector<int> c = children(parent);
    return c.empty() ? std::string()
                     : " /First " + ref(c.front()) + " /Last " + ref(c.back()) + " /Count " + std::to_string(c.size());
  };
  if (!marks.empty()) d.Add("<< /Type /Outlines" + links(-1) + " >>");
  for (size_t i = 0; i < marks.size(); ++i) {
    const std::vector<int> sib = children(marks[i].parent);
    const auto at = std::find(sib.begin(), sib.end(), static_cast<int>(i)) - sib.begin();
    std::string s = "<< /Title (" + std::string(marks[i].title) + ") /Parent " + ref(marks[i].parent);
    if (at > 0) s += " /Prev " + ref(sib[static_cast<size_t>(at - 1)]);
    if (static_cast<size_t>(at + 1) < sib.size()) s += " /Next " + ref(sib[static_cast<size_t>(at + 1)]);
    s += links(static_cast<int>(i)) + " /Dest [" + std::to_string(firstpage + marks[i].page - 1) + " 0 R /Fit] >>";
    d.Add(s);
  }
  return d.Build();
}

// The outline as qpdf reads it: "title:page" with children in brackets.
std::string OutlineShape(const QJsonArray& items) {
  std::string s;
  for (const QJsonValue& v : items) {
    const QJsonObject o = v.toObject();
    if (!s.empty()) s += ",";
    s += o.value("title").toString().toStdString() + ":" + std::to_string(o.value("destpageposfrom1").toInt());
    const QJsonArray kids = o.value("kids").toArray();
    if (!kids.isEmpty()) s += "(" + OutlineShape(kids) + ")";
  }
  return s;
}
std::string OutlineShape(const fs::path& pdf) {
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=outlines", pdf.string()}).out;
  return OutlineShape(QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().value("outlines").toArray());
}

std::string Text(const fs::path& pdf) {
  std::string t = testsupport::Run({"pdftotext", pdf.string(), "-"}).out;
  std::string out;
  for (char c : t) {
    const bool blank = c == '\n' || c == '\f' || c == ' ';
    if (!blank)
      out += c;
    else if (!out.empty() && out.back() != ' ')
      out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

TEST(PageSplitLevels, ChapterParts) {
  using Parts = std::vector<std::pair<int32_t, int32_t>>;
  EXPECT_EQ(ChapterParts(10, {1, 4, 9}), (Parts{{1, 3}, {4, 8}, {9, 10}}));
  // No start on page 1: the pages before the first chapter are a part; repeats and pages past
  // the end start nothing.
  EXPECT_EQ(ChapterParts(10, {9, 4, 4, 12}), (Parts{{1, 3}, {4, 8}, {9, 10}}));
  EXPECT_EQ(ChapterParts(3, {}), (Parts{{1, 3}}));
  EXPECT_EQ(ChapterParts(1, {1}), (Parts{{1, 1}}));
}

TEST(PageSplitLevels, ChaptersWithTheirBookmarks) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdftotext")) GTEST_SKIP();
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  form.ShowPDFCheck->setChecked(false);
  form.CreateBackupCopyCheck->setChecked(false);
  // A(A1) on 1 and 2, B on 4 with B1 on 10, C on 9.
  const std::string source =
      PagesWithOutline(10, {{"A", 1, -1}, {"A1", 2, 0}, {"B", 4, -1}, {"B1", 10, 2}, {"C", 9, -1}});
  const fs::path file = dir / "doc.pdf";
  testsupport::WriteBytes(file, source);
  ASSERT_TRUE(form.openthePDFnow(file));
  form.pages[5].deleted = true;
  ASSERT_EQ(form.TreeView1->topLevelItemCount(), 3);

  responder.fileToOpen = QString::fromStdString((dir / "part.pdf").string());
  form.BookLevelForm->BookEd->setValue(1);
  // The level dialog is accepted as it stands.
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind == ModalRequest::Dialog && r.dialog == form.BookLevelForm.get()) return QDialog::Accepted;
    if (auto* files = qobject_cast<QFileDialog*>(r.dialog)) {
      files->selectFile(responder.fileToOpen);
      return QDialog::Accepted;
    }
    return QMessageBox::Ok;
  });
  form.Act(QStringLiteral("SplitFavBtn"))->trigger();
  SetModalResponder({});

  struct Part {
    const char* text;
    const char* outline;
  };
  const Part parts[] = {
      {"page 1 page 2 page 3", "A:1(A1:2)"},
      // The marked page is in its part: a part is written whole.
      {"page 4 page 5 page 6 page 7 page 8", "B:1"},
      // B keeps the child that leads into the part.
      {"page 9 page 10", "B:0(B1:2),C:1"},
  };
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k + 1);
    const fs::path part = dir / ("part" + std::to_string(k + 1) + ".pdf");
    ASSERT_TRUE(fs::exists(part));
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", part.string()}).status, 0);
    EXPECT_EQ(Text(part), parts[k].text);
    EXPECT_EQ(OutlineShape(part), parts[k].outline);
  }
  EXPECT_FALSE(fs::exists(dir / "part4.pdf"));
  // The document as it was: pages, marks, tree, name, file.
  EXPECT_EQ(form.pages.Count(), 10u);
  EXPECT_TRUE(form.pages[5].deleted);
  EXPECT_FALSE(form.pages[4].deleted);
  ASSERT_EQ(form.TreeView1->topLevelItemCount(), 3);
  EXPECT_EQ(form.TreeView1->topLevelItem(1)->text(0), QStringLiteral("B"));
  EXPECT_EQ(form.TreeView1->topLevelItem(1)->child(0)->text(0), QStringLiteral("B1"));
  EXPECT_EQ(form.afilename, file);
  EXPECT_EQ(testsupport::ReadText(file), source);
}

TEST(PageSplitLevels, WithoutBookmarksOnePartHoldsEveryPage) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  testsupport::WriteBytes(dir / "doc.pdf", PagesWithOutline(3, {}));
  ASSERT_TRUE(form.openthePDFnow(dir / "doc.pdf"));
  const std::vector<fs::path> written = SplitByBookmarkLevel(form, dir / "out.pdf", 1);
  ASSERT_EQ(written, std::vector<fs::path>{dir / "out1.pdf"});
  EXPECT_EQ(testsupport::PdfinfoPages(dir / "out1.pdf"), 3);
}
