// What the window hands a save: text typed in an installed font the program added, the
// "Information" tab's texts and dates, and the bookmark tab's tree. Each written file passes
// qpdf --check and is read back with pdffonts, pdftotext, pdfinfo and mutool.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>

#include <string>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "platform/gdi/GdiFonts.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

struct SavedText {
  explicit SavedText(const std::string& pdf = {}) : SavedText(0, pdf) {}
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  std::filesystem::path out = dir / "out.pdf";
  std::string Tool(const std::vector<std::string>& argv) { return testsupport::Run(argv).out; }

  SavedText(int, const std::string& pdf) {
    gdi::SetScreenLogPixels(96);
    source = dir / "page.pdf";
    if (pdf.empty()) {
      minipdf::Document d;
      d.Add("<< /Type /Catalog /Pages 2 0 R >>");
      d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
      d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /ProcSet [/PDF /Text] >> /Contents 4 0 R "
            ">>");
      d.Add(minipdf::Stream("", "0 0 m 10 10 l S"));
      testsupport::WriteBytes(source, d.Build());
    } else {
      testsupport::WriteBytes(source, pdf);
    }
    EXPECT_TRUE(form.openthePDFnow(source));
    form.pages.GetObject(0);
  }
  std::filesystem::path source;
  // Types `text` on the page in the font the dialog lists as `resname`.
  void Type(const std::u16string& resname, const std::u16string& text) {
    TAddTextForm& dialog = *form.AddTextForm;
    form.FillAddTextFontList();
    dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->findText(QString::fromStdU16String(resname)));
    ASSERT_GE(dialog.ComboBox1->currentIndex(), 0);
    dialog.Memo1->setPlainText(QString::fromStdU16String(text));
    form.AddTextNow(96, 96, 1056, 0, 0, 1);
    std::string shown;
    for (const auto& m : responder.messages) shown += m.text.toStdString() + "\n";
    ASSERT_TRUE(form.pages[0].changed) << shown;
  }
  bool Save() {
    if (form.SavePDFNEW(out) != 1) return false;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
    return true;
  }
  // pdffonts' row of a font: type, encoding, emb, sub, uni (the name and object columns left out).
  std::string FontRow(const std::string& basefont) {
    const std::string list = testsupport::Run({"pdffonts", out.string()}).out;
    const auto m = testsupport::RegexSearch(list, "\n" + basefont + R"(\s+(.*?)\s+\d+\s+\d+\n)");
    if (!m) return "<none> " + list;
    return testsupport::RegexReplace((*m)[1], R"(\s+)", " ");
  }
};

}  // namespace

TEST(SaveAddedFonts, TypedTextSurvivesASave) {
  struct Case {
    const char* name;
    bool embed, unicode, embedall;
    std::u16string text;
    const char* row;  // pdffonts: type, encoding, emb, sub, uni
  } cases[] = {
      {"simple without program", false, false, false, u"Plain text", "TrueType WinAnsi no no no"},
      {"simple with program", true, false, false, u"Caf\u00e9 \u2014 ok", "TrueType WinAnsi yes no no"},
      // Identity-H: text beyond Latin-1 comes back through the Unicode map (a character the face
      // lacks is refused before anything is written).
      {"Identity-H with program", true, true, false, u"\u03b1\u03b2\u03b3 \u0436\u0437", "CID TrueType Identity-H yes no yes"},
      {"Identity-H without program", false, true, false, u"\u0416\u0417", "CID TrueType Identity-H no no yes"},
      {"embed all fonts", false, false, true, u"All", "TrueType WinAnsi yes no no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedText s;
    const std::u16string name = s.form.AddInstalledFont(u"DejaVu Sans", false, false, 0, c.embed, c.unicode);
    ASSERT_FALSE(name.empty());
    s.Type(name, c.text);
    s.form.embedallfonts = c.embedall;
    ASSERT_TRUE(s.Save()) << testsupport::ShowUtf16(s.form.saveerror);
    EXPECT_EQ(s.FontRow("DejaVu Sans"), c.row);
    const std::string text = testsupport::Run({"pdftotext", s.out.string(), "-"}).out;
    const QString typed = QString::fromStdU16String(c.text);
    EXPECT_NE(text.find(typed.toStdString()), std::string::npos) << text;
    // The default font each opening makes is written only when text uses it.
    const std::string list = testsupport::Run({"pdffonts", s.out.string()}).out;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3) << list;
  }
}

TEST(SaveAddedFonts, JapaneseFontOnItsPredefinedCMap) {
  SavedText s;
  const std::u16string name = s.form.AddInstalledFont(u"DejaVu Sans", false, false, 932, false, false);
  ASSERT_FALSE(name.empty());
  s.Type(name, u"ABC");
  ASSERT_TRUE(s.Save()) << testsupport::ShowUtf16(s.form.saveerror);
  EXPECT_EQ(s.FontRow("DejaVu Sans"), "CID TrueType 90msp-RKSJ-H no no no");
}

TEST(SaveInformationTab, TypedTextsAndDatesReachInfoAndXmp) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  d.Add("<< /Title (Old) /Author (A\\205B) /Trapped /False >>");
  d.trailer = "/Info 4 0 R";
  SavedText s(d.Build());
  // What the file held is shown and taken as it is: showing it is no change.
  EXPECT_EQ(s.form.Edit3->text(), QString::fromUtf16(u"A\u2013B"));
  EXPECT_FALSE(s.form.modifieddocument);
  s.form.Edit4->clear();
  QTest::keyClicks(s.form.Edit4, QStringLiteral("Fish & Chips <b>"));
  s.form.DateTimePicker1->setDate(QDate(2023, 7, 14));
  s.form.DateTimePicker2->setTime(QTime(9, 30, 0));
  EXPECT_TRUE(s.form.modifieddocument);
  ASSERT_TRUE(s.Save()) << testsupport::ShowUtf16(s.form.saveerror);
  const std::string info = s.Tool({"pdfinfo", "-isodates", s.out.string()});
  EXPECT_NE(info.find("Title:           Fish & Chips <b>\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          A\xE2\x80\x93" "B\n"), std::string::npos) << info;
  EXPECT_NE(info.find("CreationDate:    2023-07-14T09:30:00"), std::string::npos) << info;
  EXPECT_NE(testsupport::ReadText(s.out).find("/Trapped /False"), std::string::npos);
  const std::string meta = s.Tool({"pdfinfo", "-meta", s.out.string()});
  EXPECT_NE(meta.find("<rdf:li xml:lang=\"x-default\">Fish &amp; Chips &lt;b&gt;</rdf:li>"), std::string::npos)
      << meta;
}

TEST(SaveBookmarkTab, TheTreeAsTheUserLeftItIsWritten) {
  // Two pages 595 x 842 with an outline of three items (objects 6, 7, 8 under the root 5).
  auto file = [](const std::string& a, const std::string& b, const std::string& c, const std::string& last) {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 595 842] >>");
    d.Add("<< /Type /Page /Parent 2 0 R >>");
    d.Add("<< /Type /Page /Parent 2 0 R >>");
    d.Add("<< /Type /Outlines /First 6 0 R /Last " + last + " 0 R /Count 3 >>");
    d.Add(a);
    d.Add(b);
    d.Add(c);
    return d.Build();
  };
  // A to page 1 with a child A1 to page 2; B to a web address.
  SavedText s(file("<< /Title (A) /Parent 5 0 R /Next 8 0 R /First 7 0 R /Last 7 0 R /Count 1 /Dest [3 0 R /XYZ 72 "
                   "700 0] >>",
                   "<< /Title (A1) /Parent 6 0 R /Dest [4 0 R /Fit] >>",
                   "<< /Title (B) /Parent 5 0 R /Prev 6 0 R /A << /S /URI /URI (https://example.org/) >> >>", "8"));
  // The same bookmarks after the edit below: A1 renamed and moved to the end of the top level.
  const auto expected = s.dir / "expected.pdf";
  testsupport::WriteBytes(
      expected, file("<< /Title (A) /Parent 5 0 R /Next 8 0 R /Dest [3 0 R /XYZ 72 700 0] >>",
                     "<< /Title <FEFF03B10020006F006E0065> /Parent 5 0 R /Prev 8 0 R /Dest [4 0 R /Fit] >>",
                     "<< /Title (B) /Parent 5 0 R /Prev 6 0 R /Next 7 0 R /A << /S /URI /URI (https://example.org/) >> >>", "7"));
  ASSERT_EQ(s.form.TreeView1->topLevelItemCount(), 2);
  // mutool's outline without its first column: items are written without /Count, so their
  // open or closed mark is the reader's default.
  auto outline = [&](const std::filesystem::path& pdf) {
    return testsupport::RegexReplace(s.Tool({"mutool", "show", pdf.string(), "outline"}), "(^|\n)[-+|]", "$1");
  };
  const std::string before = outline(s.source);
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(outline(s.out), before) << "unchanged, the outline is the file's";
  // Renamed and moved to the end of the top level: the file follows the tree.
  QTreeWidgetItem* a = s.form.TreeView1->topLevelItem(0);
  QTreeWidgetItem* child = a->takeChild(0);
  child->setText(0, QString::fromUtf16(u"\u03b1 one"));
  s.form.TreeView1->addTopLevelItem(child);
  ASSERT_TRUE(s.Save());
  const std::string want = outline(expected);
  ASSERT_NE(want.find("B"), std::string::npos) << want;
  EXPECT_EQ(outline(s.out), want);
}
