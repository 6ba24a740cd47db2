// File > "Import text file...": the lines land on new pages after the document's own, in order,
// 54 units from the left with the first baseline 54 + size below the top, as many per page as
// the margins allow; the chosen face is embedded when asked; marks choose UTF-8 or UTF-16; a
// cancelled dialog changes nothing; without a document the import makes one.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QFileDialog>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/AddTextForm.h"
#include "app/AppTestSupport.h"
#include "app/FontDialog.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Answers the text file dialog with `file` and the font dialog with `font`; either cancelled
// when unset. Messages are recorded.
struct ImportWindow {
  // Members are destroyed in reverse order, so the form goes first and the directory holding the
  // document it opened goes last.
  testsupport::TempDir dir;
  std::optional<QString> file;
  std::optional<QFont> font;
  std::vector<QString> messages;
  std::vector<QString> dialogs;
  TMainForm form;
  ImportWindow() {
    // The responder captures `this`, so it has to be cleared before the members go; the destructor
    // does that in its body, which runs ahead of their destruction.
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog) {
        messages.push_back(r.text);
        return QMessageBox::Ok;
      }
      // Names are appended in the order the dialogs appear and are kept across several Run()
      // calls, so index 0 is the first dialog of the first run.
      dialogs.push_back(r.dialog->objectName());
      if (auto* d = qobject_cast<QFileDialog*>(r.dialog)) {
        if (!file) return QDialog::Rejected;
        d->selectFile(*file);
        return QDialog::Accepted;
      }
      if (auto* d = dynamic_cast<TFontDialog*>(r.dialog)) {
        if (!font) return QDialog::Rejected;
        d->Font = *font;
        return QDialog::Accepted;
      }
      return QDialog::Rejected;
    });
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
    form.ShowPageSizeDialogCheck->setChecked(false);
    form.progpath = QString::fromStdString(VELLUMOR_BINARY_DIR);
  }
  ~ImportWindow() { SetModalResponder({}); }
  // A failed ASSERT here or in Run() leaves just the helper; the calling test goes on.
  void OpenOnePage() {
    const fs::path doc = dir / "doc.pdf";
    testsupport::WriteBytes(doc, minipdf::HelveticaPage("BT /F1 12 Tf 72 700 Td (Existing) Tj ET\n"));
    ASSERT_TRUE(form.openthePDFnow(doc));
  }
  // It returns a path, and gtest's ASSERT macros need a void function, so failures are reported
  // with EXPECT and the path comes back regardless.
  fs::path Save() {
    const fs::path out = dir / "out.pdf";
    EXPECT_EQ(form.SavePDFNEW(out), 1);
    const auto check = testsupport::Run({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    return out;
  }
  void Run() {
    QAction* a = form.Act(QStringLiteral("ImportTextAction"));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isEnabled()) << "the command works with or without a document";
    // The tests look at the pages right after Run(), so they rely on both dialogs being answered
    // within trigger().
    a->trigger();
  }
};

std::string ImportedPageText(const fs::path& pdf, int page) {
  return testsupport::Run({"pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"}).out;
}

int ImportedPages(const fs::path& pdf) {
  const auto m = testsupport::RegexSearch(testsupport::Run({"pdfinfo", pdf.string()}).out, "Pages: +(\\d+)");
  // Without a "Pages:" line in pdfinfo's output the result is -1, which matches no expected count.
  return m ? std::stoi((*m)[1]) : -1;
}

std::string NumberedLines(int n) {
  std::string s;
  // The escaped bytes are "äöü" in UTF-8, so the text does not depend on the source file's
  // encoding; n = 0 gives an empty string.
  for (int i = 1; i <= n; ++i) s += "Zeile " + std::to_string(i) + " \xC3\xA4\xC3\xB6\xC3\xBC\n";
  return s;
}

TEST(TextImport, LinesFillNewPagesInOrderAtTheMargins) {
  const struct {
    int lines;
    int addedpages;
  } cases[] = {{0, 1}, {61, 1}, {62, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    ImportWindow w;
    w.OpenOnePage();
    const fs::path text = w.dir / "lines.txt";
    // EF BB BF is the UTF-8 mark; with 0 lines the file holds nothing else.
    testsupport::WriteBytes(text, "\xEF\xBB\xBF" + NumberedLines(c.lines));
    ASSERT_TRUE(w.form.ImportTextLines(text, u"Liberation Serif", false, false, 12, true, false));
    // front() is evaluated just when the check fails, that is, when there is a message, so an
    // empty vector does no harm.
    EXPECT_TRUE(w.messages.empty()) << w.messages.front().toStdString();
    const fs::path out = w.Save();
    ASSERT_EQ(ImportedPages(out), 1 + c.addedpages);
    EXPECT_NE(ImportedPageText(out, 1).find("Existing"), std::string::npos) << "the document's own page keeps its text";
    // Every line once, in order, across the new pages; 61 on a full page.
    std::string all;
    for (int p = 2; p <= 1 + c.addedpages; ++p) all += ImportedPageText(out, p);
    // Each search starts behind the previous match, so a line out of order is not found. The "\n"
    // in the search also demands that nothing follows the line's text.
    size_t at = 0;
    for (int i = 1; i <= c.lines; ++i) {
      const std::string line = "Zeile " + std::to_string(i) + " \xC3\xA4\xC3\xB6\xC3\xBC";
      const size_t found = all.find(line + "\n", at);
      ASSERT_NE(found, std::string::npos) << line;
      at = found + line.size();
    }
    if (c.lines == 62) {
      EXPECT_NE(ImportedPageText(out, 3).find("Zeile 62 "), std::string::npos);
    }
    // An empty import has no first word to measure and no text that would need the font.
    if (c.lines == 0) continue;
    const std::string fonts = testsupport::Run({"pdffonts", out.string()}).out;
    EXPECT_TRUE(testsupport::RegexFound(fonts, "LiberationSerif|Liberation#20Serif|Liberation Serif")) << fonts;
    // In pdffonts' table the column after the encoding tells whether the font is embedded, so
    // "yes" there checks the embedding.
    EXPECT_TRUE(testsupport::RegexFound(fonts, "TrueType +WinAnsi +yes")) << fonts;
    // The first line: left edge 54, baseline 776 on the 842-unit page (66 from the top).
    const std::string bbox = testsupport::Run({"pdftotext", "-bbox", "-f", "2", "-l", "2", out.string(), "-"}).out;
    // The box gives no baseline, and its y values grow downwards from the top of the page. The
    // checks therefore want 54 < yMin < 66 < yMax: the word lies below the margin and spans the
    // baseline at 54 + 12 = 66.
    const auto m = testsupport::RegexSearch(bbox, "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">Zeile</word>");
    ASSERT_TRUE(m) << bbox;
    EXPECT_NEAR(std::stod((*m)[1]), 54, 0.5);
    EXPECT_LT(std::stod((*m)[2]), 66);
    EXPECT_GT(std::stod((*m)[3]), 66);
    EXPECT_GT(std::stod((*m)[2]), 54);
  }
}

TEST(TextImport, TheCommandReadsUtf16IntoANewDocumentAndCancelsCleanly) {
  ImportWindow w;
  const fs::path text = w.dir / "wide.txt";
  const std::u16string content = u"Gr\u00fc\u00dfe aus K\u00f6ln\r\n\u0416\u0443\u043a \u03a9\r\n";
  std::string bytes = "\xFF\xFE";
  // Little-endian UTF-16, low byte first, to match the FF FE mark: U+0416 becomes 16 04. The
  // braces build a two-character string, so the zero high byte of a Latin letter is kept.
  for (char16_t u : content) bytes += std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  testsupport::WriteBytes(text, bytes);
  w.file = QString::fromStdString(text.string());
  // WinAnsi has no Ж or Ω, so the Unicode choice must be set before the command runs.
  w.form.AddTextForm->UnicodeCheck->setChecked(true);
  w.form.AddTextForm->EmbedCheck->setChecked(true);

  // Either dialog cancelled: no document comes.
  w.Run();
  EXPECT_EQ(w.form.pages.Count(), 0u);
  w.file.reset();
  w.font = QFont(QStringLiteral("DejaVu Sans"), 14);
  w.Run();
  EXPECT_EQ(w.form.pages.Count(), 0u);

  w.file = QString::fromStdString(text.string());
  w.Run();
  // One page in all: the new document brings no blank page besides the imported one.
  ASSERT_EQ(w.form.pages.Count(), 1u) << "a new document of one page";
  ASSERT_GE(w.dialogs.size(), 2u);
  EXPECT_EQ(w.dialogs[0], QStringLiteral("OpenDialog5"));
  const fs::path out = w.Save();
  const std::string page = ImportedPageText(out, 1);
  EXPECT_NE(page.find("Grüße aus Köln"), std::string::npos) << page;
  EXPECT_NE(page.find("Жук Ω"), std::string::npos) << page;
  EXPECT_LT(page.find("Grüße"), page.find("Жук"));
}

// Escape comes once the import has filled its first page (73 lines at 10 points): at the poll
// between the first and the second; the rebuilds' own polls see none.
class TEscapingForm : public TMainForm {
 public:
  int polls = 0;
  bool AbortRequested() override {
    const bool escape = AddTextForm->Memo1->toPlainText().startsWith(QStringLiteral("Zeile 73 "));
    // Counts just the polls answered with true. A total of 1 means the import stopped at the first
    // such answer and did not ask again.
    polls += escape;
    return escape;
  }
};

TEST(TextImport, EscapeTakesTheImportsPagesAway) {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  const fs::path text = dir / "many.txt";
  // At 10 units a line the 734 units hold 73 lines, so 200 lines need three pages and the escape
  // after the first leaves work undone.
  testsupport::WriteBytes(text, NumberedLines(200));
  for (const bool withdocument : {true, false}) {
    SCOPED_TRACE(withdocument ? "appended" : "new document");
    // A new form for each pass starts with polls at 0 and without the previous pass's document.
    TEscapingForm form;
    form.ShowPDFCheck->setChecked(false);
    form.CreateBackupCopyCheck->setChecked(false);
    form.ShowPageSizeDialogCheck->setChecked(false);
    form.progpath = QString::fromStdString(VELLUMOR_BINARY_DIR);
    if (withdocument) {
      testsupport::WriteBytes(dir / "doc.pdf", minipdf::HelveticaPage("BT /F1 12 Tf 72 700 Td (Existing) Tj ET\n"));
      ASSERT_TRUE(form.openthePDFnow(dir / "doc.pdf"));
      // The flag must be clear before the import, or the later check could not show that the
      // stopped import left it clear.
      ASSERT_FALSE(form.modifieddocument);
    }
    EXPECT_FALSE(form.ImportTextLines(text, u"Liberation Sans", false, false, 10, false, false));
    EXPECT_EQ(form.polls, 1);
    if (!withdocument) {
      // Without a document the import makes one itself, and stopping must take that away too, not
      // leave an empty page.
      EXPECT_EQ(form.pages.Count(), 0u);
      continue;
    }
    ASSERT_EQ(form.pages.Count(), 1u);
    EXPECT_FALSE(form.modifieddocument);
    const fs::path out = dir / "after.pdf";
    ASSERT_EQ(form.SavePDFNEW(out), 1);
    const std::string all = testsupport::Run({"pdftotext", out.string(), "-"}).out;
    EXPECT_NE(all.find("Existing"), std::string::npos);
    // The saved copy is searched as well as the page count, so imported text left behind on the
    // remaining page would show.
    EXPECT_EQ(all.find("Zeile"), std::string::npos);
  }
}

}  // namespace
