// The Search menu's commands on small documents: the flowing search joining runs on a line and
// going on with F3, the per-run search, the page-source replace through its dialog, the field
// replace on a shared value, the split by a search text, the folder search over a tree with a
// link loop and a broken file, and the spell check against hunspell. Saved files are read back
// by qpdf, pdftotext and pdfinfo.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "platform/widgets/RxSpinEdit.h"
#include "textedit/SearchReplace.h"
#include "platform/gdi/GdiFonts.h"
#include "support/TestSupport.h"
#include "textedit/SearchForms.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

constexpr const char* kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// One page per content, all in Helvetica on 300 x 200.
std::string PagesPdf(const std::vector<std::string>& contents) {
  minipdf::Document d;
  const int n = static_cast<int>(contents.size());
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < n; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  d.Add(kHelvetica);
  for (int i = 0; i < n; ++i) {
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
          std::to_string(5 + 2 * i) + " 0 R >>");
    d.Add(minipdf::Stream("", contents[static_cast<size_t>(i)]));
  }
  return d.Build();
}

std::string Line(const std::string& text, int x, int y) {
  return "BT /F1 20 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

// The texts of the selected runs of page p, in list order.
std::vector<std::u16string> Selected(TMainForm& form, int32_t p) {
  std::vector<std::u16string> out;
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.page == p && o.objtyp == kObjText && o.selected) out.push_back(o.textobj->text);
  }
  return out;
}

// A responder that fills the search dialog and confirms it.
void AnswerSearchDialog(TMainForm& form, const QString& search, const QString& replacement = {}) {
  SetModalResponder([&form, search, replacement](const ModalRequest& r) -> int {
    if (r.kind != ModalRequest::Dialog) return QMessageBox::Ok;
    if (r.dialog == form.SearchReplaceForm.get() || r.dialog == form.SearchReplaceSourceForm.get()) {
      const QList<QLineEdit*> edits = r.dialog->findChildren<QLineEdit*>();
      for (QLineEdit* e : edits) {
        if (e->objectName() == QStringLiteral("Edit1")) e->setText(search);
        if (e->objectName() == QStringLiteral("Edit2")) e->setText(replacement);
      }
      return 12;
    }
    return QDialog::Rejected;
  });
}

struct SearchView {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  fs::path file;
  explicit SearchView(const std::string& pdf, const char* name = "doc.pdf") {
    gdi::SetScreenLogPixels(96);
    file = dir / name;
    testsupport::WriteBytes(file, pdf);
    form.CreateBackupCopyCheck->setChecked(false);
    form.ShowPDFCheck->setChecked(false);
    EXPECT_TRUE(form.openthePDFnow(file));
  }
};

}  // namespace

TEST(SearchCommands, FlowingSearchJoinsNeighboursAndGoesOnWithF3) {
  // "Hel" and "lo" side by side on page 2, "Hello" whole on page 3, a turned pair on page 4.
  SearchView v(PagesPdf({Line("Nothing", 20, 150),
                         Line("Hel", 20, 150) + Line("lo", 51, 150) + Line("Other", 20, 60),
                         Line("Say Hello", 20, 150),
                         "BT /F1 20 Tf 0 1 -1 0 150 20 Tm (Hel) Tj ET BT /F1 20 Tf 0 1 -1 0 150 51 Tm (lo) Tj ET\n"}));
  TMainForm& f = v.form;
  AnswerSearchDialog(f, QStringLiteral("hello"));
  f.Act(QStringLiteral("SearchConnectObjetsAction"))->trigger();
  EXPECT_EQ(f.PageEdValue(), 2);
  EXPECT_EQ(Selected(f, 2), (std::vector<std::u16string>{u"Hel", u"lo"}));
  EXPECT_EQ(f.globalrrepage, 2);
  // F3 goes on from the next page; a search leaves the modified mark alone.
  f.Act(QStringLiteral("SearchAgainConnectAction"))->trigger();
  EXPECT_EQ(f.PageEdValue(), 3);
  EXPECT_EQ(Selected(f, 3), std::vector<std::u16string>{u"Say Hello"});
  EXPECT_EQ(f.SearchwithTextFlow(4), 4);
  EXPECT_EQ(Selected(f, 4), (std::vector<std::u16string>{u"Hel", u"lo"}));
  EXPECT_FALSE(f.modifieddocument);
  // Joined texts have nothing between them; wildcards match across the join.
  const struct {
    const char* text;
    int32_t page;
  } cases[] = {{"Hel lo", 0}, {"H?l*o", 2}, {"OTHER", 2}, {"absent", 0}};
  for (const auto& c : cases) {
    f.SearchReplaceForm->Edit1->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(f.SearchwithTextFlow(1), c.page) << c.text;
  }
  // The per-run search sees no joins: "hello" lies first in one run on page 3.
  f.pageed->setValue(1);
  AnswerSearchDialog(f, QStringLiteral("hello"));
  f.Act(QStringLiteral("EditSearchwithineachtextobject1"))->trigger();
  EXPECT_EQ(f.PageEdValue(), 3);
  f.Act(QStringLiteral("Searchagain"))->trigger();
  EXPECT_EQ(Selected(f, 4), std::vector<std::u16string>{});  // nothing after it
  // Seven stars end the search with the matcher's message.
  v.responder.messages.clear();
  SetModalResponder({});
  testsupport::Responder errors;
  f.SearchReplaceForm->Edit1->setText(QStringLiteral("*S*A*Y*H*E*L*L"));
  EXPECT_EQ(f.SearchwithTextFlow(1), 0);
  ASSERT_EQ(errors.messages.size(), 1u);
  EXPECT_TRUE(errors.messages[0].text.contains(QStringLiteral("too many levels of '*'")));
}

// "Search and Replace (within each text object)": the runs holding the text are rewritten in any
// case of the letters, the others keep their bytes, and the page reads the replacement.
TEST(SearchCommands, ReplaceWithinEachTextObjectRewritesOnlyTheRunsThatHoldIt) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext missing";
  SearchView v(PagesPdf({Line("Hello World", 20, 150) + Line("Other", 20, 120), Line("Say hello", 20, 150)}));
  TMainForm& f = v.form;
  const std::string second(f.pages[1].content.begin(), f.pages[1].content.end());
  AnswerSearchDialog(f, QStringLiteral("HELLO"), QStringLiteral("Hi"));
  f.Act(QStringLiteral("EditSearchandReplacewithineachtextobject1"))->trigger();
  SetModalResponder({});
  EXPECT_TRUE(f.modifieddocument);
  const std::string first(f.pages[0].content.begin(), f.pages[0].content.end());
  EXPECT_NE(first.find("(Other) Tj"), std::string::npos) << "a run without a match keeps its bytes: " << first;
  const fs::path out = v.dir / "out.pdf";
  ASSERT_EQ(f.SavePDFNEW(out), 1);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  const std::string text = testsupport::Run({"pdftotext", out.string(), "-"}).out;
  EXPECT_NE(text.find("Hi World"), std::string::npos) << text;
  EXPECT_NE(text.find("Say Hi"), std::string::npos) << text;
  EXPECT_NE(text.find("Other"), std::string::npos) << text;
  EXPECT_EQ(text.find("ello"), std::string::npos) << text;
}

TEST(SearchCommands, SourceReplaceThroughItsDialogIsSavedAndModified) {
  if (!testsupport::HaveTool("qpdf") || !testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext missing";
  SearchView v(PagesPdf({Line("Hello World", 20, 150), Line("Other", 20, 150)}));
  TMainForm& f = v.form;
  AnswerSearchDialog(f, QStringLiteral("(Hello World) Tj"), QStringLiteral("(Hi) Tj\\r\\n"));
  f.Act(QStringLiteral("EditSearchandReplacewithinsourcecodeofallpages1"))->trigger();
  SetModalResponder({});
  EXPECT_TRUE(f.modifieddocument);
  EXPECT_TRUE(f.pages[0].changed);
  EXPECT_FALSE(f.pages[1].changed);
  const std::string content(f.pages[0].content.begin(), f.pages[0].content.end());
  EXPECT_NE(content.find("(Hi) Tj\r\n ET"), std::string::npos) << content;
  const fs::path out = v.dir / "out.pdf";
  ASSERT_EQ(f.SavePDFNEW(out), 1);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  const std::string text = testsupport::Run({"pdftotext", out.string(), "-"}).out;
  EXPECT_NE(text.find("Hi"), std::string::npos);
  EXPECT_EQ(text.find("World"), std::string::npos);
  EXPECT_NE(text.find("Other"), std::string::npos);
}

TEST(SearchCommands, FieldReplaceChangesSharedValuesOnceAndMarksOnlyChangedOnes) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 7 0 R 8 0 R] /DA (/Helv 0 Tf 0 g) >> >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R] >>");
  // A field whose two widgets share the parent's value.
  d.Add("<< /FT /Tx /T (shared) /V (abc) /Kids [5 0 R 6 0 R] /DA (/Helv 12 Tf 0 g) >>");
  d.Add("<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [20 250 200 270] /P 3 0 R >>");
  d.Add("<< /Type /Annot /Subtype /Widget /Parent 4 0 R /Rect [20 220 200 240] /P 3 0 R >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (own) /V (xabc) /Rect [20 180 200 200] /P 3 0 R /DA (/Helv 12 Tf 0 g) >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (abc) /V /abc /AS /abc /Rect [20 140 40 160] /P 3 0 R "
        "/AP << /N << /abc 10 0 R /Off 10 0 R >> >> >>");
  d.Add("<< /Type /Annot /Subtype /Text /Rect [220 20 240 40] /Contents (no match here) /P 3 0 R >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 20 20 re f"));
  SearchView v(d.Build());
  TMainForm& f = v.form;
  f.SearchReplaceForm->Edit1->setText(QStringLiteral("abc"));
  f.SearchReplaceForm->Edit2->setText(QStringLiteral("abcd"));
  EXPECT_EQ(f.SearchandReplaceinFormFields(), 2);
  EXPECT_TRUE(f.modifieddocument);
  // Both widgets of the shared value and the own field get new appearances; the check box keeps
  // its state and the note, where nothing was replaced, its appearance.
  const TDynaArray<TComment>& annots = *f.pages[0].annots;
  int widgetschanged = 0;
  for (uint32_t i = 0; i < annots.Count(); ++i) {
    const TComment& c = annots[i];
    if (c.kind == 0) continue;  // the parent field node
    const bool checkbox = c.caption == u"abc", note = c.kind != 7;
    EXPECT_EQ(c.comchanged, !checkbox && !note) << i;
    widgetschanged += c.comchanged ? 1 : 0;
  }
  EXPECT_EQ(widgetschanged, 3);
  const fs::path out = v.dir / "out.pdf";
  ASSERT_EQ(f.SavePDFNEW(out), 1);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  const std::string json = testsupport::Run({"qpdf", "--json=2", "--json-key=acroform", out.string()}).out;
  EXPECT_NE(json.find("\"value\": \"u:abcd\""), std::string::npos) << json;
  EXPECT_EQ(json.find("abcdd"), std::string::npos);
  EXPECT_NE(json.find("\"value\": \"u:xabcd\""), std::string::npos);
  EXPECT_NE(json.find("\"value\": \"/abc\""), std::string::npos);
  // Nothing found: nothing marked, nothing modified.
  SearchView w(d.Build(), "again.pdf");
  w.form.SearchReplaceForm->Edit1->setText(QStringLiteral("zzz"));
  EXPECT_EQ(w.form.SearchandReplaceinFormFields(), 0);
  EXPECT_FALSE(w.form.modifieddocument);
  for (uint32_t i = 0; i < w.form.pages[0].annots->Count(); ++i) EXPECT_FALSE((*w.form.pages[0].annots)[i].comchanged);
}

TEST(SearchCommands, SplitBySearchTextWritesOnePartPerHit) {
  if (!testsupport::HaveTool("pdfinfo") || !testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "poppler missing";
  auto pagesWith = [](std::set<int> marked) {
    std::vector<std::string> contents;
    for (int p = 1; p <= 6; ++p)
      contents.push_back(Line("Page " + std::to_string(p) + (marked.count(p) ? " Chapter" : ""), 20, 150));
    return PagesPdf(contents);
  };
  const struct {
    std::set<int> marked;
    std::vector<int> sizes;
  } cases[] = {{{3, 5}, {2, 2, 2}}, {{1}, {6}}, {{}, {6}}, {{1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}}};
  for (const auto& c : cases) {
    SearchView v(pagesWith(c.marked));
    TMainForm& f = v.form;
    const fs::path keptname = f.afilename;
    const QStringList written = f.SplitBySearchText(QStringLiteral("chapter"), v.dir / "Report.pdf");
    ASSERT_EQ(written.size(), static_cast<qsizetype>(c.sizes.size()));
    int first = 1;
    for (size_t k = 0; k < c.sizes.size(); ++k) {
      const fs::path part = v.dir / ("Report" + std::to_string(k + 1) + ".pdf");
      EXPECT_EQ(written[static_cast<qsizetype>(k)].toStdString(), part.string());
      EXPECT_EQ(testsupport::PdfinfoPages(part), c.sizes[k]);
      const std::string text = testsupport::Run({"pdftotext", part.string(), "-"}).out;
      EXPECT_NE(text.find("Page " + std::to_string(first)), std::string::npos) << text;
      first += c.sizes[k];
    }
    // The document keeps its name, all its pages and its unmodified state.
    EXPECT_EQ(f.afilename, keptname);
    EXPECT_FALSE(f.modifieddocument);
    for (uint32_t i = 0; i < f.pages.Count(); ++i) EXPECT_FALSE(f.pages[i].deleted);
  }
  // A part that would be the open file is refused.
  SearchView v(pagesWith({3}), "Doc1.pdf");
  const std::vector<uint8_t> before = testsupport::ReadBytes(v.file);
  EXPECT_TRUE(v.form.SplitBySearchText(QStringLiteral("chapter"), v.dir / "Doc.pdf").isEmpty());
  EXPECT_EQ(testsupport::ReadBytes(v.file), before);
}

TEST(SearchCommands, FolderSearchListsHitsAndBrokenFilesWithoutFollowingLinks) {
  testsupport::Responder responder;
  TempDir dir;
  fs::create_directories(dir / "sub" / "deeper");
  testsupport::WriteBytes(dir / "a.pdf", PagesPdf({Line("Nothing", 20, 150), Line("Find", 20, 150) + Line("Me", 68, 150)}));
  testsupport::WriteBytes(dir / "sub" / "deeper" / "b.PDF", PagesPdf({Line("FindMe too", 20, 150)}));
  testsupport::WriteBytes(dir / "c.pdf", PagesPdf({Line("Other", 20, 150)}));
  testsupport::WriteBytes(dir / "x.pdfa", PagesPdf({Line("FindMe", 20, 150)}));
  testsupport::WriteBytes(dir / "broken.pdf", "%PDF-1.4\nnothing here\n%%EOF\n");
  fs::create_directory_symlink(dir.path(), dir / "sub" / "loop");
  QStringList skipped;
  QStringList files = TMainForm::CollectPdfFiles(QString::fromStdString(dir.path().string()), &skipped);
  files.sort();
  const QString root = QString::fromStdString(dir.path().string());
  EXPECT_EQ(files, (QStringList{root + "/a.pdf", root + "/broken.pdf", root + "/c.pdf", root + "/sub/deeper/b.PDF"}));
  EXPECT_TRUE(skipped.isEmpty());

  TMainForm form;
  form.SearchFiles(files, QStringLiteral("findme"));
  QTreeWidget* list = form.SearchResultForm->ListView1;
  std::map<QString, QString> rows;
  for (int r = 0; r < list->topLevelItemCount(); ++r) rows[list->topLevelItem(r)->text(0)] = list->topLevelItem(r)->text(1);
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[root + "/a.pdf"], QStringLiteral("Find Me "));
  EXPECT_EQ(rows[root + "/sub/deeper/b.PDF"], QStringLiteral("FindMe too "));
  EXPECT_TRUE(rows[root + "/broken.pdf"].contains(QStringLiteral("could not be opened")));
  EXPECT_EQ(form.SearchResultForm->Label1->text(), QStringLiteral("Ready"));
  // Escape (the results window's Close) before the first file: nothing searched.
  form.SearchResultForm->BitBtn1Click();
  EXPECT_TRUE(form.escapepressed);
}

TEST(SearchCommands, SpellCheckAgreesWithHunspell) {
  if (!testsupport::HaveTool("hunspell")) GTEST_SKIP() << "hunspell missing";
  TempDir dir;
  TMainForm form;
  form.progpath = QString::fromStdString(dir.path().string()) + QLatin1Char('/');
  testsupport::WriteBytes(dir / "words.dat", "Zorblax\r\n");
  form.LoadWordList();
  const std::vector<std::string> words = {"house", "House", "HOUSE", "teh", "recieve", "receive", "Running", "qwzxv",
                                          "don't", "colour", "color", "antidisestablishment", "zzzt"};
  std::string input;
  for (const std::string& w : words) input += w + "\n";
  const fs::path list = dir / "words.txt";
  testsupport::WriteBytes(list, input);
  const std::string wrong = testsupport::Run({"sh", "-c", "hunspell -l -d en_US < '" + list.string() + "'"}).out;
  for (const std::string& w : words) {
    const bool expected = wrong.find(w + "\n") == 0 || wrong.find("\n" + w + "\n") != std::string::npos;
    EXPECT_EQ(form.istrechtschreibfehler(QString::fromStdString(w).toStdU16String()), expected) << w;
  }
  // The main list's word is known at once, in any case; numbers never count.
  EXPECT_FALSE(form.istrechtschreibfehler(u"zorblax"));
  EXPECT_FALSE(form.istrechtschreibfehler(u"(12.50)"));
  // Each misspelled word is listed once, another case again.
  EXPECT_TRUE(form.istrechtschreibfehler(u"teh"));
  EXPECT_TRUE(form.istrechtschreibfehler(u"Qwzxv"));
  EXPECT_EQ(form.falscheworter.count(QStringLiteral("teh")), 1);
  EXPECT_TRUE(form.falscheworter.contains(QStringLiteral("Qwzxv")));
  // Opening a document empties the candidates.
  testsupport::WriteBytes(dir / "doc.pdf", PagesPdf({Line("x", 20, 150)}));
  testsupport::Responder responder;
  form.openthePDFnow(dir / "doc.pdf");
  EXPECT_TRUE(form.falscheworter.isEmpty());
  // The answers went with the list: a word met again in the new document is listed again.
  EXPECT_TRUE(form.istrechtschreibfehler(u"teh"));
  EXPECT_EQ(form.falscheworter, QStringList{QStringLiteral("teh")});
}

TEST(SearchCommands, RewriterHookAppliesTheDialogsRule) {
  testsupport::Responder responder;
  TMainForm form;
  form.SearchReplaceForm->Edit1->setText(QStringLiteral("bc"));
  form.SearchReplaceForm->Edit2->setText(QStringLiteral("XY"));
  const auto hook = TMainForm::SearchHook(form.CurrentSearchRule(false));
  EXPECT_EQ(hook(QStringLiteral(u"ab\u2194cd")), QStringLiteral(u"aXY\u2194d"));
  EXPECT_TRUE(hook(QStringLiteral("none")).isNull()) << "a run without a match is not written again";
  form.ReplacePricesForm->UseComma->setChecked(true);
  form.ReplacePricesForm->PriceMultEd->SetValue(1.1);
  const auto prices = TMainForm::SearchHook(form.CurrentSearchRule(true));
  EXPECT_EQ(prices(QStringLiteral("19,99")), QStringLiteral("21,99"));
  EXPECT_TRUE(prices(QStringLiteral("19,9")).isNull());
}

TEST(SearchCommands, FlowingSearchOverFiveThousandOneGlyphRuns) {
  // 50 lines of 100 runs of one glyph each; "FOUND" spelled by five runs of line 40.
  std::string content;
  for (int line = 0; line < 50; ++line)
    for (int k = 0; k < 100; ++k) {
      char c = static_cast<char>('a' + (line * 7 + k * 3) % 26);
      if (line == 40 && k >= 10 && k < 15) c = "FOUND"[k - 10];
      content += "BT /F1 3 Tf " + std::to_string(5 + k * 2.9) + " " + std::to_string(190 - line * 3.8) + " Td (" + c + ") Tj ET\n";
    }
  SearchView v(PagesPdf({content}));
  v.form.SearchReplaceForm->Edit1->setText(QStringLiteral("found"));
  EXPECT_EQ(v.form.SearchwithTextFlow(1), 1);
  // Every run of the line up to the word's last letter starts a group that holds the word.
  EXPECT_EQ(Selected(v.form, 1).size(), 15u);
}
