// Keyword highlights over the whole document and the bulk removal of annotations, through the
// window's commands; keyword boxes are checked against pdftotext's word boxes and every saved
// file with qpdf and pdftotext.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/ObjectValueDialogs.h"
#include "app/RecordCommandSupport.h"
#include "platform/ModalHook.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

struct TBulkWindow {
  TempDir dir;
  TMainForm form;
  // The keywords the dialog gets: text and kind item per row; empty rows stay empty.
  std::vector<std::pair<QString, int>> keywords;
  bool accept = true;
  TBulkWindow() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      auto* f = r.kind == ModalRequest::Dialog ? dynamic_cast<THilightContentForm*>(r.dialog) : nullptr;
      if (!f) return QMessageBox::Ok;
      for (int i = 0; i < 10; ++i) {
        const bool given = static_cast<size_t>(i) < keywords.size();
        f->Edit[i]->setText(given ? keywords[static_cast<size_t>(i)].first : QString());
        f->ComboBox[i]->setCurrentIndex(given ? keywords[static_cast<size_t>(i)].second : 0);
      }
      return accept ? QDialog::Accepted : QDialog::Rejected;
    });
  }
  ~TBulkWindow() { SetModalResponder({}); }
  bool Open(const fs::path& file) { return form.openthePDFnow(file); }
  bool OpenBytes(const std::string& bytes) {
    testsupport::WriteBytes(dir / "in.pdf", bytes);
    return Open(dir / "in.pdf");
  }
  TDynaArray<TComment>& Records(uint32_t page) { return *form.pages[page].annots; }
  void Run(const char* action) { recordcommands::RunAction(form, action); }
  fs::path Save(const char* name) { return recordcommands::SaveChecked(form, dir / name); }
};

// Two pages with the same look; the second's MediaBox starts at x = 72, its text 72 further right.
std::string KeywordFile() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const std::string content = "BT /F1 24 Tf 100 700 Td (xABCx) Tj ET\nBT /F1 24 Tf 100 600 Td (abc then abc) Tj ET\n"
                              "BT /F1 24 Tf 100 500 Td (nothing here) Tj ET\n";
  const std::string shifted = "1 0 0 1 72 0 cm\n" + content;
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [72 0 684 792] /Resources << /Font << /F1 3 0 R >> >> /Contents 7 0 R >>");
  d.Add(minipdf::Stream("", shifted));
  return d.Build();
}

struct TWordBox {
  double xmin, ymin, xmax, ymax;
  std::string word;
};

// The words of a page as pdftotext -bbox gives them (points, y from the page top).
std::vector<TWordBox> Words(const fs::path& pdf, int page) {
  const std::string html = testsupport::Run({"pdftotext", "-bbox", "-f", std::to_string(page), "-l",
                                             std::to_string(page), pdf.string(), "-"}).out;
  std::vector<TWordBox> words;
  const testsupport::TextPattern word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (const auto& m : word.All(html))
    words.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
  return words;
}

}  // namespace

TEST(KeywordHighlights, QuadsLieOnTheWordsAndFollowTheMediaBox) {
  if (!testsupport::HaveTool("pdftotext")) GTEST_SKIP() << "pdftotext missing";
  TBulkWindow w;
  ASSERT_TRUE(w.OpenBytes(KeywordFile()));
  w.keywords = {{QStringLiteral("abc"), 0}};
  w.Run("EditHighlightkeywords2");
  // One highlight per run that holds the keyword, the first occurrence only.
  ASSERT_EQ(w.Records(0).Count(), 2u);
  ASSERT_EQ(w.Records(1).Count(), 2u);
  const std::vector<TWordBox> words = Words(w.dir / "in.pdf", 1);
  ASSERT_GE(words.size(), 3u);
  const TWordBox& xabcx = words[0];  // "xABCx": the keyword lies inside the word
  const TWordBox& abc = words[1];    // the first "abc" of the second run
  ASSERT_EQ(abc.word, "abc");
  for (uint32_t p = 0; p < 2; ++p) {
    for (uint32_t i = 0; i < 2; ++i) {
      const TComment& c = w.Records(p)[i];
      EXPECT_EQ(c.kind, 5);
      EXPECT_EQ(c.color, 0x00FFFFu);  // the first row's yellow
      ASSERT_EQ(c.quads->Count(), 1u);
      const TTextMark& q = (*c.quads)[0];
      // Points from the page's left edge: the second page's MediaBox starts one inch further.
      const double shift = p == 0 ? 0 : 72;
      const double left = q.x1 * 72 - shift, right = q.x2 * 72 - shift, top = q.y1 * 72, bottom = q.y3 * 72;
      const TWordBox& word = i == 0 ? xabcx : abc;
      if (i == 1) {
        EXPECT_NEAR(left, word.xmin, 0.5);
        EXPECT_NEAR(right, word.xmax, 0.5);
      } else {
        EXPECT_GT(left, word.xmin + 5);
        EXPECT_LT(right, word.xmax - 5);
      }
      // Vertically the quad covers the glyphs' body of the word box.
      EXPECT_LT(top, word.ymax);
      EXPECT_GT(bottom, word.ymin);
      EXPECT_LE(std::abs((bottom - top) - (word.ymax - word.ymin)), 6);
      EXPECT_NEAR(c.x2 - c.x1, (right - left) / 72 + 1, 1e-3);  // one inch beyond the text
    }
  }
  EXPECT_NEAR(w.Records(1)[0].x1 - w.Records(0)[0].x1, 1.0, 1e-4);
  EXPECT_TRUE(w.form.modifieddocument);
  EXPECT_GE(w.form.pages[0].undolevels, 1);
  EXPECT_GE(w.form.pages[1].undolevels, 1);

  const fs::path out = w.Save("highlighted.pdf");
  const std::string json = testsupport::Run({"qpdf", "--json", out.string()}).out;
  size_t n = 0;
  for (size_t at = json.find("\"/Highlight\""); at != std::string::npos; at = json.find("\"/Highlight\"", at + 1)) ++n;
  EXPECT_EQ(n, 4u);
}

TEST(KeywordHighlights, KindsCaptionsAndCancel) {
  TBulkWindow w;
  ASSERT_TRUE(w.OpenBytes(KeywordFile()));
  w.accept = false;
  w.keywords = {{QStringLiteral("abc"), 0}};
  w.Run("EditHighlightkeywords2");
  EXPECT_EQ(w.Records(0).Count(), 0u);
  EXPECT_FALSE(w.form.modifieddocument);

  w.accept = true;
  w.form.Act(QStringLiteral("OptionsAddauthornametocommentfields1"))->setChecked(false);
  // Underline and Strikeout rows; a word found nowhere adds nothing.
  w.keywords = {{QStringLiteral("THEN"), 1}, {QStringLiteral("xabcx"), 2}, {QStringLiteral("missing"), 0}};
  w.Run("EditHighlightkeywords2");
  ASSERT_EQ(w.Records(0).Count(), 2u);
  EXPECT_EQ(w.Records(0)[0].kind, 6);
  EXPECT_EQ(w.Records(0)[0].color, 0x00FFFFu);  // each row's own colour
  EXPECT_EQ(w.Records(0)[1].kind, 4);
  EXPECT_EQ(w.Records(0)[1].color, 0x00FF00u);
  for (uint32_t i = 0; i < 2; ++i) {
    const TComment& c = w.Records(0)[i];
    EXPECT_EQ(c.caption, u" ");
    EXPECT_TRUE(c.captionsetted);
    EXPECT_EQ(c.flags, 4);
    EXPECT_EQ(c.name, 2);
    EXPECT_TRUE(c.openit);
  }

  w.form.Act(QStringLiteral("OptionsAddauthornametocommentfields1"))->setChecked(true);
  w.keywords = {{QStringLiteral("nothing"), 0}};
  w.Run("EditHighlightkeywords2");
  ASSERT_EQ(w.Records(0).Count(), 3u);
  EXPECT_FALSE(w.Records(0)[2].caption.empty());
  EXPECT_NE(w.Records(0)[2].caption, u" ");
}

TEST(KeywordHighlights, EscapeStopsTheSearchBetweenPages) {
  TBulkWindow w;
  ASSERT_TRUE(w.OpenBytes(KeywordFile()));
  w.keywords = {{QStringLiteral("abc"), 0}};
  // Escape arrives while the search runs: it is seen before the next page is searched.
  QTimer::singleShot(0, &w.form, [&] { w.form.escapepressed = true; });
  w.Run("EditHighlightkeywords2");
  EXPECT_EQ(w.Records(1).Count(), 0u);
  // A new search starts afresh.
  w.Run("EditHighlightkeywords2");
  EXPECT_EQ(w.Records(1).Count(), 2u);
}

namespace {

// A highlight with its pop-up, a strikeout and an underline read from the file, a text note.
std::string MarkupFile() {
  minipdf::Document d = minipdf::Pages(1);
  d.objects[2].insert(d.objects[2].rfind(">>"), " /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Contents 9 0 R ");
  const std::string quads = "/QuadPoints [72 720 200 720 72 700 200 700] ";
  d.Add("<< /Type /Annot /Subtype /Highlight /Rect [72 700 200 720] " + quads + "/Popup 5 0 R >>");
  d.Add("<< /Type /Annot /Subtype /Popup /Parent 4 0 R /Rect [300 600 400 700] >>");
  d.Add("<< /Type /Annot /Subtype /StrikeOut /Rect [72 700 200 720] " + quads + ">>");
  d.Add("<< /Type /Annot /Subtype /Underline /Rect [72 700 200 720] " + quads + ">>");
  d.Add("<< /Type /Annot /Subtype /Text /Rect [400 700 420 720] /Contents (note) >>");
  d.Add(minipdf::Stream("", "0 0 1 RG 36 36 540 720 re S"));  // undo needs page content
  return d.Build();
}

std::vector<int32_t> Kinds(TDynaArray<TComment>& list) {
  std::vector<int32_t> kinds;
  for (uint32_t i = 0; i < list.Count(); ++i) kinds.push_back(list[i].kind);
  return kinds;
}

}  // namespace

TEST(BulkRemoval, NewHighlightsGoWithTheirPopupsAndAFileStrikeoutStays) {
  TBulkWindow w;
  ASSERT_TRUE(w.OpenBytes(MarkupFile()));
  ASSERT_EQ(Kinds(w.Records(0)), (std::vector<int32_t>{5, 17, 4, 6, 1}));
  // A strikeout made in the program goes.
  w.form.AddKeywordHighlight(1, 1, 1, 2, 1.2f, 4, 0xFF, u" ");
  w.form.modifieddocument = false;
  w.Run("EditDeleteallhighlightannotations1");
  EXPECT_EQ(Kinds(w.Records(0)), (std::vector<int32_t>{4, 1}));
  EXPECT_TRUE(w.form.modifieddocument);
  EXPECT_EQ(w.form.dels.Count(), 0u);
  w.Run("EditUndogobacktothesavedstate1");
  EXPECT_EQ(w.Records(0).Count(), 6u);
}

TEST(BulkRemoval, RemoveAllRecordsTheFileRecordsAsDeleted) {
  TBulkWindow w;
  ASSERT_TRUE(w.OpenBytes(MarkupFile()));
  const uint32_t before = w.form.dels.Count();
  w.form.pages[0].selcomment = 2;
  w.Run("Action9");
  EXPECT_EQ(w.Records(0).Count(), 0u);
  EXPECT_EQ(w.form.dels.Count(), before + 5);
  EXPECT_EQ(w.form.pages[0].selcomment, 0);
  EXPECT_TRUE(w.form.modifieddocument);
}

TEST(BulkRemoval, CorpusAnnotationsBothDeletions) {
  const fs::path source = testsupport::Corpus("py-pdf/024-annotations_annotated_pdf.pdf");
  if (!fs::exists(source)) GTEST_SKIP() << "corpus missing";
  const std::string text = testsupport::Run({"pdftotext", source.string(), "-"}).out;
  struct Case {
    const char* action;
    std::vector<const char*> kept;  // subtypes left in the saved file
  };
  for (const Case& k : {Case{"EditDeleteallhighlightannotations1", {"/Text", "/Ink"}}, Case{"Action9", {}}}) {
    SCOPED_TRACE(k.action);
    TBulkWindow w;
    ASSERT_TRUE(w.Open(source));
    w.Run(k.action);
    const fs::path out = w.Save("out.pdf");
    EXPECT_EQ(testsupport::Run({"pdftotext", out.string(), "-"}).out, text);
    const std::string json = testsupport::Run({"qpdf", "--json", out.string()}).out;
    EXPECT_EQ(json.find("\"/Highlight\""), std::string::npos);
    for (const char* kept : k.kept) EXPECT_NE(json.find(std::string("\"") + kept + "\""), std::string::npos) << kept;
    if (k.kept.empty()) {
      // The page keeps no annotation: its /Annots, where the writer gives one, is an empty array.
      if (const auto m = testsupport::RegexSearch(json, R"re("/Annots": "(\d+) 0 R")re")) {
        EXPECT_TRUE(testsupport::RegexFound(json, "\"obj:" + (*m)[1] + R"re( 0 R": \{\s*"value": \[\s*\])re"))
            << (*m)[1];
      }
      for (const char* kind : {"\"/Ink\"", "\"/Popup\""}) EXPECT_EQ(json.find(kind), std::string::npos) << kind;
      // It looks like the source without its annotations.
      if (testsupport::HaveTool("pdftoppm")) {
        const auto a = testsupport::Run({"pdftoppm", "-r", "30", "-gray", "-hide-annotations", source.string()});
        const auto b = testsupport::Run({"pdftoppm", "-r", "30", "-gray", out.string()});
        EXPECT_EQ(a.out, b.out);
      }
    }
  }
}

TEST(BulkRemoval, MarkerIsAnAnnotationTool) {
  TBulkWindow w;
  ASSERT_TRUE(w.OpenBytes(MarkupFile()));
  w.form.pages[0].selcomment = 1;
  w.Run("Zeiger1Btn");
  w.form.MarkerHilightActionExecute();
  EXPECT_TRUE(w.form.Act(QStringLiteral("MarkerHilightAction"))->isChecked());
  EXPECT_FALSE(w.form.Act(QStringLiteral("Zeiger1Btn"))->isChecked());
  EXPECT_TRUE(w.form.KommentarBtnchecked);
  EXPECT_EQ(w.form.pages[0].selcomment, 0);
  EXPECT_FALSE(w.form.modifieddocument);
}
