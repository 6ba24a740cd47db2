// Ctrl+R's replace across runs joined in reading order, and the replace over the files of a
// folder. Saved files are read back by qpdf, pdftotext and Poppler's render; the folder run is
// checked file by file: written, left byte for byte, or listed.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <map>
#include <string>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/BrowseEdit.h"
#include "support/PopplerPage.h"
#include "support/TestSupport.h"
#include "textedit/SearchForms.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// One page per content on 300 x 200; /F1 Helvetica, /F2 Helvetica whose "a" shows an Omega.
std::string FlowPdf(const std::vector<std::string>& contents) {
  minipdf::Document d;
  const int n = static_cast<int>(contents.size());
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < n; ++i) kids += std::to_string(5 + 2 * i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [97 /Omega] >> >>");
  for (int i = 0; i < n; ++i) {
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> "
          "/Contents " + std::to_string(6 + 2 * i) + " 0 R >>");
    d.Add(minipdf::Stream("", contents[static_cast<size_t>(i)]));
  }
  return d.Build();
}

std::string Run20(const std::string& text, int x, int y, const char* font = "F1") {
  return std::string("BT /") + font + " 20 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

std::string PageText(const TMainForm& f, uint32_t page) {
  return std::string(f.pages[page].content.begin(), f.pages[page].content.begin() + f.pages[page].contentlen);
}

struct FlowView {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  fs::path file;
  explicit FlowView(const std::string& pdf) {
    gdi::SetScreenLogPixels(96);
    file = dir / "flow.pdf";
    testsupport::WriteBytes(file, pdf);
    form.CreateBackupCopyCheck->setChecked(false);
    form.ShowPDFCheck->setChecked(false);
    EXPECT_TRUE(form.openthePDFnow(file));
  }
  void Texts(const QString& search, const QString& replacement) {
    form.SearchReplaceForm->Edit1->setText(search);
    form.SearchReplaceForm->Edit2->setText(replacement);
  }
};

// A page box (page units, from the bottom left) where a render may differ.
struct Band {
  int x0, y0, x1, y1;
  bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

}  // namespace

// Groups that hold the text are merged into their first run and replaced there; a text found
// inside one run merges nothing. Everything outside the changed line renders as before.
TEST(FlowReplace, MergesGroupsAndReplacesThemThroughCtrlR) {
  const bool tools = testsupport::HaveTool("qpdf") && testsupport::HaveTool("pdftotext") && testsupport::HaveTool("pdftoppm");
  if (!tools) GTEST_SKIP() << "qpdf or poppler missing";
  const std::string other = Run20("Other", 20, 60);
  const struct {
    const char* name;
    std::string content;
    const char *search, *replacement;
    int32_t merged;
    std::vector<std::string> shown, gone;
    Band band;
  } cases[] = {
      {"split word", Run20("Hel", 20, 150) + Run20("lo World", 50, 150) + other, "hello", "Hi", 1,
       {"Hi World", "Other"}, {"Hel", "lo"}, {0, 140, 300, 175}},
      {"words with the blank in the first run", Run20("Hello ", 20, 150) + Run20("World", 76, 150) + other,
       "Hello World", "Hi", 1, {"Hi", "Other"}, {"Hello", "World"}, {0, 140, 300, 175}},
      {"inside one run", Run20("Say Hello", 20, 150) + other, "HELLO", "Hi", 0, {"Say Hi", "Other"}, {"Hello"},
       {0, 140, 300, 175}},
      {"turned a quarter: joined upwards",
       "BT /F1 20 Tf 0 1 -1 0 150 20 Tm (Hel) Tj ET BT /F1 20 Tf 0 1 -1 0 150 50 Tm (lo) Tj ET\n" + other, "hello",
       "Hi", 1, {"Other"}, {"Hel", "lo"}, {120, 10, 165, 120}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlowView v(FlowPdf({c.content}));
    TMainForm& f = v.form;
    const auto before = testsupport::PopplerPage(v.file, v.dir.path());
    SetModalResponder([&f, &c](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog || r.dialog != f.SearchReplaceForm.get()) return QDialog::Rejected;
      f.SearchReplaceForm->Edit1->setText(QString::fromUtf8(c.search));
      f.SearchReplaceForm->Edit2->setText(QString::fromUtf8(c.replacement));
      return 12;
    });
    QAction* command = f.Act(QStringLiteral("SearchAndReplaceflowingtext"));
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    SetModalResponder({});
    EXPECT_EQ(f.flowmergedgroups, c.merged);
    EXPECT_TRUE(f.modifieddocument);
    // The dialog's texts stay as they were given.
    EXPECT_EQ(f.SearchReplaceForm->Edit1->text(), QString::fromUtf8(c.search));
    const std::string content = PageText(f, 0);
    EXPECT_NE(content.find("(Other) Tj"), std::string::npos) << content;
    if (c.merged > 0) {
      EXPECT_NE(content.find("() Tj"), std::string::npos) << "the joined run is emptied: " << content;
    }

    const fs::path out = v.dir / "out.pdf";
    ASSERT_EQ(f.SavePDFNEW(out), 1);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
    const std::string text = testsupport::Run({"pdftotext", out.string(), "-"}).out;
    for (const std::string& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << s << " in " << text;
    for (const std::string& s : c.gone) EXPECT_EQ(text.find(s), std::string::npos) << s << " in " << text;
    const fs::path shot = v.dir / "after";
    fs::create_directories(shot);
    const auto after = testsupport::PopplerPage(out, shot);
    ASSERT_EQ(after.w, before.w);
    ASSERT_EQ(after.h, before.h);
    int differ = 0;
    for (int y = 0; y < before.h; ++y)
      for (int x = 0; x < before.w; ++x)
        if (!c.band.Holds(x, y) && before.AtPagePoint(x, y) != after.AtPagePoint(x, y)) ++differ;
    EXPECT_EQ(differ, 0) << "pixels changed outside the replaced line";
  }
}

// A group whose first run's font cannot show the joined text stays as it is and is counted; the
// document is not marked modified by a replace that changed nothing.
TEST(FlowReplace, GroupTheFirstFontCannotShowIsLeftAndCounted) {
  FlowView v(FlowPdf({Run20("Hel", 20, 150) + Run20("a", 50, 150, "F2")}));
  TMainForm& f = v.form;
  const std::string before = PageText(f, 0);
  v.Texts(QStringLiteral("hel?"), QStringLiteral("x"));
  EXPECT_EQ(f.SearchandReplacewithTextFlow(), 0);
  EXPECT_EQ(f.flowmergedgroups, 0);
  EXPECT_EQ(f.flowskippedgroups, 1);
  EXPECT_EQ(PageText(f, 0), before);
  EXPECT_FALSE(f.modifieddocument);
  EXPECT_TRUE(v.responder.messages.empty()) << "a batch replace shows no box for it";
}

// Escape during the merging ends the command: merges made stay, nothing is replaced after.
TEST(FlowReplace, EscapeWhileMergingEndsTheCommand) {
  const std::string page = Run20("Hel", 20, 150) + Run20("lo", 50, 150) + Run20("Hello", 20, 100);
  FlowView v(FlowPdf({page, page}));
  TMainForm& f = v.form;
  const std::string second = PageText(f, 1);
  v.Texts(QStringLiteral("hello"), QStringLiteral("Hi"));
  // Escape comes with the second page's check.
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (++ticks == 2) f.escapepressed = true;
  });
  timer.start(0);
  EXPECT_EQ(f.SearchandReplacewithTextFlow(), 0);
  timer.stop();
  EXPECT_EQ(f.flowmergedgroups, 1);
  const std::string first = PageText(f, 0);
  EXPECT_NE(first.find("150 Td (Hello) Tj"), std::string::npos) << "page 1 was merged: " << first;
  EXPECT_EQ(first.find("Hi"), std::string::npos) << "nothing replaced after Escape: " << first;
  EXPECT_EQ(PageText(f, 1), second);
}

// With "Only selected objects" only the runs selected at the start begin a group.
TEST(FlowReplace, OnlySelectedRunsStartGroups) {
  FlowView v(FlowPdf({Run20("Hel", 20, 150) + Run20("lo", 50, 150) + Run20("Hel", 20, 100) + Run20("lo", 50, 100)}));
  TMainForm& f = v.form;
  ASSERT_TRUE(f.ShowSearchPage(1));
  int selected = 0;
  for (uint32_t i = 0; i < f.texte.Count(); ++i)
    if (f.texte[i].objtyp == kObjText && f.texte[i].textobj->text == u"Hel" && f.texte[i].yp > 0 && selected == 0) {
      f.texte[i].selected = true;  // the first "Hel" in the content: the upper line
      ++selected;
    }
  ASSERT_EQ(selected, 1);
  f.SearchReplaceForm->OnlySelectedObjectsCheck->setChecked(true);
  v.Texts(QStringLiteral("hello"), QStringLiteral("Hi"));
  EXPECT_EQ(f.SearchandReplacewithTextFlow(), 1);
  f.SearchReplaceForm->OnlySelectedObjectsCheck->setChecked(false);
  EXPECT_EQ(f.flowmergedgroups, 1);
  const std::string content = PageText(f, 0);
  EXPECT_NE(content.find("(Hi) Tj"), std::string::npos) << content;
  EXPECT_EQ(content.find("150 Td (Hel)"), std::string::npos) << content;
  EXPECT_NE(content.find("100 Td (Hel) Tj"), std::string::npos) << "the unselected line stays: " << content;
}

// The folder replace: only the folder's own PDF files, each written only when something in it
// changed; files that fail to open or whose owner password is unknown are listed and untouched;
// an encrypted file stays encrypted; links are not taken.
TEST(FolderReplace, WritesChangedFilesOnlyAndListsTheRest) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext missing";
  testsupport::Responder responder;
  TempDir dir;
  const std::string matching = FlowPdf({Run20("Hello World", 20, 150)});
  testsupport::WriteBytes(dir / "match.pdf", matching);
  testsupport::WriteBytes(dir / "untouched.pdf", FlowPdf({Run20("Other", 20, 150)}));
  testsupport::WriteBytes(dir / "broken.pdf", "%PDF-1.4\nnothing here\n%%EOF\n");
  fs::create_directory(dir / "sub");
  testsupport::WriteBytes(dir / "sub" / "inner.pdf", matching);
  fs::create_symlink(dir / "sub" / "inner.pdf", dir / "link.pdf");
  // Anyone may read both; only the second's owner password (empty) is known.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "own3r", "256", "--", (dir / "match.pdf").string(),
                              (dir / "locked.pdf").string()}).status, 0);
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "", "256", "--", (dir / "match.pdf").string(),
                              (dir / "open.pdf").string()}).status, 0);
  std::map<std::string, std::vector<uint8_t>> before;
  for (const char* name : {"untouched.pdf", "broken.pdf", "locked.pdf", "sub/inner.pdf"})
    before[name] = testsupport::ReadBytes(dir / name);

  TMainForm form;
  form.CreateBackupCopyCheck->setChecked(false);
  form.ShowPDFCheck->setChecked(false);
  form.AutoDecryptCheck->setChecked(true);  // the run keeps each file's encryption all the same
  TBatchSearchForm* b = form.BatchSearchForm;
  // The second pair alone cannot confirm the dialog.
  b->Edit4->setText(QStringLiteral("World"));
  EXPECT_FALSE(b->ReplaceAllBtn->isEnabled());
  b->Edit1->setText(QStringLiteral("hello"));
  EXPECT_TRUE(b->ReplaceAllBtn->isEnabled());
  b->Edit2->setText(QStringLiteral("Hi"));
  b->Edit3->setText(QStringLiteral("Earth"));
  b->DirectoryEdit1->SetText(QString::fromStdString(dir.path().string()));
  SetModalResponder([b](const ModalRequest& r) -> int {
    if (r.kind == ModalRequest::Dialog && r.dialog == b) return QDialog::Accepted;
    return r.kind == ModalRequest::Dialog ? static_cast<int>(QDialog::Rejected) : static_cast<int>(QMessageBox::Ok);
  });
  QAction* command = form.Act(QStringLiteral("SearchandReplaceWithinFolder"));
  ASSERT_TRUE(command->isEnabled());
  command->trigger();
  SetModalResponder({});

  std::map<std::string, QString> rows;
  QTreeWidget* list = form.SearchResultForm->ListView1;
  for (int r = 0; r < list->topLevelItemCount(); ++r)
    rows[fs::path(list->topLevelItem(r)->text(0).toStdString()).filename().string()] = list->topLevelItem(r)->text(1);
  EXPECT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows.count("inner.pdf"), 0u) << "sub-folders are not searched";
  // Each pair rewrote the one run.
  EXPECT_EQ(rows["match.pdf"], QStringLiteral("2 runs changed"));
  EXPECT_EQ(rows["open.pdf"], QStringLiteral("2 runs changed"));
  EXPECT_TRUE(rows["untouched.pdf"].contains(QStringLiteral("nothing replaced"))) << rows["untouched.pdf"].toStdString();
  EXPECT_TRUE(rows["broken.pdf"].contains(QStringLiteral("could not be opened"))) << rows["broken.pdf"].toStdString();
  EXPECT_TRUE(rows["locked.pdf"].contains(QStringLiteral("owner password"))) << rows["locked.pdf"].toStdString();
  EXPECT_TRUE(rows["link.pdf"].contains(QStringLiteral("link"))) << rows["link.pdf"].toStdString();
  EXPECT_EQ(form.SearchResultForm->Label1->text(), QStringLiteral("Ready"));
  for (const auto& [name, bytes] : before) EXPECT_EQ(testsupport::ReadBytes(dir / name), bytes) << name;
  EXPECT_TRUE(fs::is_symlink(dir / "link.pdf"));

  for (const char* name : {"match.pdf", "open.pdf"}) {
    const std::string path = (dir / name).string();
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", "--password=", path}).status, 0) << name;
    const std::string text = testsupport::Run({"pdftotext", path, "-"}).out;
    EXPECT_NE(text.find("Hi Earth"), std::string::npos) << name << ": " << text;
  }
  EXPECT_EQ(testsupport::Run({"qpdf", "--is-encrypted", (dir / "open.pdf").string()}).status, 0);
  EXPECT_NE(testsupport::Run({"qpdf", "--is-encrypted", (dir / "match.pdf").string()}).status, 0);
}

// Escape during a file's replace: that file is not written and the run ends there.
TEST(FolderReplace, EscapeLeavesTheFileUnwrittenAndEndsTheRun) {
  testsupport::Responder responder;
  TempDir dir;
  const std::string matching = FlowPdf({Run20("Hello", 20, 150), Run20("Hello", 20, 150)});
  testsupport::WriteBytes(dir / "a.pdf", matching);
  testsupport::WriteBytes(dir / "b.pdf", matching);
  TMainForm form;
  form.CreateBackupCopyCheck->setChecked(false);
  form.ShowPDFCheck->setChecked(false);
  // Escape comes once the replace has its texts, at its first check between pages.
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (form.SearchReplaceForm->Edit1->text() == QStringLiteral("hello")) form.escapepressed = true;
  });
  timer.start(0);
  const QStringList files = {QString::fromStdString((dir / "a.pdf").string()), QString::fromStdString((dir / "b.pdf").string())};
  EXPECT_EQ(form.ReplaceInFiles(files, {{QStringLiteral("hello"), QStringLiteral("Hi")}}), 0);
  timer.stop();
  QTreeWidget* list = form.SearchResultForm->ListView1;
  ASSERT_EQ(list->topLevelItemCount(), 1);
  EXPECT_TRUE(list->topLevelItem(0)->text(1).contains(QStringLiteral("stopped"))) << list->topLevelItem(0)->text(1).toStdString();
  for (const char* name : {"a.pdf", "b.pdf"}) EXPECT_EQ(testsupport::ReadText(dir / name), matching) << name;
}
