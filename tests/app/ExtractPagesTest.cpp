// "Extract pages...": the pages selected in the page list go into the file the dialog names; the
// open document keeps its pages, deletion marks, name and modified state.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Five pages told apart by their widths: page k is 100 k points wide.
std::string FivePages() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 >>");
  for (int k = 1; k <= 5; ++k)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(100 * k) + " 300] >>");
  return d.Build();
}

// The widths of a file's pages, as pdfinfo reads them.
std::vector<int> PageWidths(const fs::path& pdf) {
  const auto r = testsupport::Run({"pdfinfo", "-f", "1", "-l", "99", pdf.string()});
  std::vector<int> widths;
  static const testsupport::TextPattern size(R"(Page +\d+ size: +(\d+)(\.\d+)? x)");
  for (const auto& m : size.All(r.out)) widths.push_back(std::stoi(m[1]));
  return widths;
}

}  // namespace

TEST(ExtractPages, SelectedPagesGoToTheNewFileAndTheDocumentStaysAsItWas) {
  const struct {
    std::vector<int> selected;  // page list rows
    const char* target;         // "" cancels the dialog; "doc.pdf" names the document's own file
    std::vector<int> written;   // page widths of the file written; empty when none is
  } cases[] = {
      {{1, 3}, "part.pdf", {200, 400}},
      {{0, 2, 4}, "part.pdf", {100, 300, 500}},
      {{1, 3}, "", {}},
      {{1, 3}, "doc.pdf", {}},
  };
  for (const auto& c : cases) {
    testsupport::Responder responder;
    testsupport::TempDir dir;
    const fs::path file = dir / "doc.pdf";
    testsupport::WriteBytes(file, FivePages());
    const std::string source = testsupport::ReadText(file);
    TMainForm form;
    form.ShowPDFCheck->setChecked(true);
    form.CreateBackupCopyCheck->setChecked(false);
    form.Act(QStringLiteral("DonotShrinkWhenExtractChecked"))->setChecked(true);
    ASSERT_TRUE(form.openthePDFnow(file));
    ASSERT_EQ(form.ListView1->topLevelItemCount(), 5);
    // A mark the user set earlier, and unsaved changes.
    form.pages[2].deleted = true;
    form.SetStateToModified();
    form.ListView1->clearSelection();
    for (int row : c.selected) form.ListView1->topLevelItem(row)->setSelected(true);
    const std::string target = c.target;
    responder.fileToOpen = target.empty() ? QString() : QString::fromStdString((dir / target).string());

    QAction* extract = form.Act(QStringLiteral("ExtractPagesBtn"));
    ASSERT_TRUE(extract->isEnabled());
    extract->trigger();

    SCOPED_TRACE(target);
    if (c.written.empty()) {
      EXPECT_FALSE(fs::exists(dir / "part.pdf"));
    } else {
      const fs::path part = dir / target;
      EXPECT_EQ(testsupport::Run({"qpdf", "--check", part.string()}).status, 0);
      EXPECT_EQ(PageWidths(part), c.written);
    }
    // The own file is never cut down to the selection.
    EXPECT_EQ(testsupport::ReadText(file), source);
    EXPECT_EQ(target == "doc.pdf", !responder.messages.empty());
    EXPECT_EQ(form.pages.Count(), 5u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(form.pages[i].deleted, i == 2) << i;
    EXPECT_EQ(form.afilename, file);
    EXPECT_TRUE(form.modifieddocument);
    EXPECT_TRUE(form.ShowPDFCheck->isChecked());
    EXPECT_FALSE(form.insavedocument);
  }
}

TEST(ExtractPages, SizeReductionMakesTheReducedExtractTheDocument) {
  const struct {
    const char* what;
    bool always;                         // "Shrink the PDF file automatically when extracting pages"
    QMessageBox::StandardButton answer;  // to the question
    size_t messages;                     // the question and the count, as shown
    bool reduced;
  } cases[] = {
      {"answered No", false, QMessageBox::No, 1, false},
      {"answered Yes", false, QMessageBox::Yes, 2, true},
      {"always, without question or count", true, QMessageBox::No, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::Responder responder;
    responder.answer = c.answer;
    testsupport::TempDir dir;
    const fs::path file = dir / "doc.pdf", part = dir / "part.pdf";
    // Three pages sharing resources with a font no page uses.
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << /Font << /F1 7 0 R /F2 8 0 R >> >> >>");
    for (int k = 1; k <= 3; ++k)
      d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(100 * k) + " 300] /Contents 6 0 R >>");
    d.Add(minipdf::Stream("", "BT /F1 12 Tf 10 10 Td (a) Tj ET"));
    d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    testsupport::WriteBytes(file, d.Build());
    TMainForm form;
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
    form.AlwaysShrinkWhenExtract->setChecked(c.always);
    ASSERT_TRUE(form.openthePDFnow(file));
    form.ListView1->clearSelection();
    form.ListView1->topLevelItem(1)->setSelected(true);
    responder.fileToOpen = QString::fromStdString(part.string());
    form.Act(QStringLiteral("ExtractPagesBtn"))->trigger();

    EXPECT_EQ(responder.messages.size(), c.messages);
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", part.string()}).status, 0);
    EXPECT_EQ(PageWidths(part), std::vector<int>{200});
    const std::string written = testsupport::ReadText(part);
    EXPECT_EQ(written.find("/Courier") == std::string::npos, c.reduced);
    EXPECT_NE(written.find("/Helvetica"), std::string::npos);
    EXPECT_EQ(form.afilename, c.reduced ? part : file);
    ASSERT_EQ(form.pages.Count(), c.reduced ? 1u : 3u);
    for (uint32_t i = 0; i < form.pages.Count(); ++i) EXPECT_FALSE(form.pages[i].deleted);
    EXPECT_FALSE(form.insavedocument);
  }
}
