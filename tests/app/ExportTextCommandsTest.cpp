// File > Export's text, CSV and Word commands on small documents: the files they write against
// pdftotext, unrtf and LibreOffice, and the open document left exactly as it was.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/PageValueDialogs.h"
#include "platform/gdi/GdiFonts.h"
#include "platform/widgets/RxSpinEdit.h"
#include "render/BitmapPart.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Pages of Times text, each content given; `rotate` applies to every page after the first.
std::string ExportPagesPdf(const std::vector<std::string>& contents, int rotate = 0) {
  // The first four objects are fixed: catalog, page tree, font and character map. From object 5
  // on, each page is followed by its content, so the font can be named as "3 0 R" whatever the
  // number of pages.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  // Holds the place of object 2, the page tree, whose list of kids is known only after the loop.
  // It is filled in at the end as objects[1], since the vector counts from 0 and PDF objects from
  // 1.
  d.Add("");
  // Code 1 reads as an alpha, which Windows-1252 lacks.
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding /ToUnicode 4 0 R >>");
  d.Add(minipdf::Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /A def "
                            "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <01> <03B1> endbfchar "
                            "endcmap CMapName currentdict /CMap defineresource pop end end"));
  std::string kids;
  for (size_t i = 0; i < contents.size(); ++i) {
    // The page is added empty to reserve its number, because its dictionary needs the number of
    // the content that follows. Add returns the object number, hence the index of page - 1 below.
    const int page = d.Add("");
    const int content = d.Add(minipdf::Stream("", contents[i]));
    d.objects[static_cast<size_t>(page - 1)] =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
        std::to_string(content) + " 0 R" + (i >= 1 && rotate ? " /Rotate " + std::to_string(rotate) : "") + " >>";
    kids += std::to_string(page) + " 0 R ";
  }
  d.objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
  return d.Build();
}

// The text goes into a PDF string as it stands, so callers must escape parentheses and write
// special characters as octal codes. Mode is the text rendering mode, where 3 draws nothing and
// gives invisible text.
std::string ExportLine(double x, double y, const std::string& text, int size = 12, int mode = 0) {
  return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(mode) + " Tr " + std::to_string(x) + " " +
         std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

// Splits at white space and keeps repeated words but not their order, so two tools can be compared
// although they space and arrange a page differently.
std::multiset<std::string> ExportWords(const std::string& text) {
  std::istringstream in(text);
  std::multiset<std::string> words;
  for (std::string w; in >> w;) words.insert(w);
  return words;
}

struct TExportWindow {
  testsupport::Responder responder;
  testsupport::TempDir dir;
  TMainForm form;
  fs::path pdf;
  explicit TExportWindow(const std::string& bytes) {
    // Fixes the screen resolution before the document is opened, so sizes derived from it don't
    // depend on the machine running the test.
    gdi::SetScreenLogPixels(96);
    pdf = dir / "doc.pdf";
    testsupport::WriteBytes(pdf, bytes);
    form.ShowPDFCheck->setChecked(false);
    EXPECT_TRUE(form.openthePDFnow(pdf));
    form.zoomed->setValue(100);
  }
  // Runs a command whose save dialog picks `name`; the file's bytes, empty when none was written.
  std::string Run(const char* action, const std::string& name) {
    // A missing file and an empty one both come back as an empty string. A name used before would
    // return the old file if the command wrote nothing, so the tests pick a new name for each run.
    responder.fileToOpen = QString::fromStdString((dir / name).string());
    form.Act(QString::fromLatin1(action))->trigger();
    return fs::exists(dir / name) ? testsupport::ReadText(dir / name) : std::string();
  }
};

// The first page has two runs at the same height and a third below them, which tells fields from
// rows in the CSV. The quotes on the third page test the doubling of quotes.
const std::vector<std::string> kExportThreePages = {
    ExportLine(72, 700, "First page text") + ExportLine(300, 700, "\\(right\\)") + ExportLine(72, 650, "second line"),
    ExportLine(72, 700, "Turned page words"), ExportLine(72, 500, "Third \"quoted\" page")};

}  // namespace

TEST(ExportTextCommands, FilesHoldThePagesTextAndTheDocumentStaysAsItWas) {
  TExportWindow w(ExportPagesPdf(kExportThreePages, 90));
  // Content and box of the second page are copied before the first export. Turned pages are the
  // ones at risk, because their text has to be brought upright for the export.
  const std::vector<uint8_t> turnedcontent = w.form.pages[1].content.Bytes();
  const TPageBox turnedbox = w.form.pages[1].mediabox;

  const std::string text = w.Run("FileExportastextfile1", "out.txt");
  ASSERT_FALSE(text.empty());
  // The text file must not start with a UTF-8 byte order mark.
  EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
  if (testsupport::HaveTool("pdftotext")) {
    const auto oracle = testsupport::Run({"pdftotext", "-layout", w.pdf.string(), "-"});
    EXPECT_EQ(ExportWords(text), ExportWords(oracle.out));
  }
  // The turned page reads upright, in its own line.
  EXPECT_NE(text.find("Turned page words\r\n"), std::string::npos);
  EXPECT_NE(text.find("First page text"), std::string::npos);
  auto* tab = w.form.findChild<QWidget*>(QStringLiteral("TabSheet4"));
  ASSERT_NE(tab, nullptr);
  // Looked up inside the tab, so the search can't return a widget of the same name elsewhere in
  // the form.
  auto* pane = tab->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->isReadOnly());
  EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("second line")));

  const std::string csv = w.Run("ExcelExportBtn", "out.csv");
  // The two runs at height 700 become fields of one row, separated by a semicolon, and the run at
  // 650 starts the next row. The row break at the front shows that the first page's text doesn't
  // begin on the file's first line.
  EXPECT_NE(csv.find("\r\n\"First page text\";\"(right)\"\r\n\"second line\"\r\n"), std::string::npos) << csv;
  // A quote inside a field is doubled, and the field is then put in quotes of its own.
  EXPECT_NE(csv.find("\"Third \"\"quoted\"\" page\""), std::string::npos) << csv;

  const std::string rtf = w.Run("ExportBtn", "out.rtf");
  EXPECT_TRUE(rtf.starts_with("{\\rtf1\\ansi{\\colortbl"));
  EXPECT_TRUE(rtf.ends_with("}\r\n"));
  if (testsupport::HaveTool("unrtf")) {
    const auto plain = testsupport::Run({"unrtf", "--text", (w.dir / "out.rtf").string()});
    EXPECT_EQ(plain.status, 0);
    for (const char* word : {"First", "(right)", "Turned", "\"quoted\""})
      EXPECT_NE(plain.out.find(word), std::string::npos) << word;
  }

  // Nothing of the open document moved: the turned page keeps its /Rotate, content and box.
  EXPECT_EQ(w.form.pages[1].rotate, 90);
  EXPECT_EQ(w.form.pages[2].rotate, 90);
  EXPECT_EQ(w.form.pages[1].content.Bytes(), turnedcontent);
  // A quarter turn that was not undone would swap the sides of the 612 by 792 page, so the right
  // edge alone would give it away.
  EXPECT_EQ(w.form.pages[1].mediabox.x2, turnedbox.x2);
  EXPECT_EQ(w.form.pages.Count(), 3u);
  EXPECT_FALSE(w.form.modifieddocument);
  EXPECT_TRUE(w.responder.messages.empty());
}

TEST(ExportTextCommands, TheCopyVariantTakesTheSelectedRunsOfTheCurrentPage) {
  TExportWindow w(ExportPagesPdf({ExportLine(72, 700, "keep this") + ExportLine(72, 600, "not this") +
                                  ExportLine(72, 500, "hidden", 12, 3) + ExportLine(300, 700, "and that")}));
  // Interprets page index 0 so that its text runs are in texte, where the loop below can mark
  // them.
  w.form.InterpretPageAgain(0);
  ASSERT_GT(w.form.texte.Count(), 0u);
  for (uint32_t i = 0; i < w.form.texte.Count(); ++i) {
    ttext& o = w.form.texte[i];
    // A run without a text object counts as empty text and so matches none of the three names.
    const std::u16string t = o.textobj ? o.textobj->ntext : std::u16string();
    o.selected = t == u"keep this" || t == u"and that" || t == u"hidden";
  }
  w.form.ecTXTWriteCopy();
  // No margins above or below, invisible text dropped even when selected.
  ASSERT_EQ(w.form.Memo1.LineCount(), 1u);
  const std::u16string line = w.form.Memo1.LineText(0);
  // The gap between the runs is kept as spaces, so the line is checked at its two ends and not as
  // a whole.
  EXPECT_TRUE(line.starts_with(u"keep this ")) << testsupport::ShowUtf16(line);
  EXPECT_TRUE(line.ends_with(u"and that")) << testsupport::ShowUtf16(line);
}

TEST(ExportTextCommands, TurnedPagesWhoseContentIsNotDecodedKeepTheirRotation) {
  TExportWindow w(ExportPagesPdf(kExportThreePages, 270));
  // Clearing the flag by hand puts the two turned pages in the state of pages whose content could
  // not be decoded. The export then has to leave their rotation alone and report it.
  w.form.pages[1].contentdecoded = false;
  w.form.pages[2].contentdecoded = false;
  const std::string text = w.Run("FileExportastextfile1", "out.txt");
  EXPECT_NE(text.find("First page text"), std::string::npos);
  // Message 53 once for the export, not once a page; the pages stay as they were shown.
  ASSERT_EQ(w.responder.messages.size(), 1u);
  EXPECT_EQ(w.responder.messages[0].text, QString::fromStdU16String(w.form.MessageText(53)));
  // The rotation is checked after the export because a page turned for reading and not restored
  // would show 0 here.
  EXPECT_EQ(w.form.pages[1].rotate, 270);
  EXPECT_EQ(w.form.pages[2].rotate, 270);
  EXPECT_FALSE(w.form.modifieddocument);
}

TEST(ExportTextCommands, InvisibleTextOnlyWhenAskedAndNeverInTheCsv) {
  TExportWindow w(ExportPagesPdf({ExportLine(72, 700, "seen") + ExportLine(72, 600, "hidden", 12, 3)}));
  const std::string plain = w.Run("FileExportastextfile1", "plain.txt");
  const std::string all = w.Run("ExportInvisibleAction", "all.txt");
  // Runs straight after the export with invisible text, so a setting left on by that command would
  // let "hidden" into the CSV.
  const std::string csv = w.Run("ExcelExportBtn", "out.csv");
  EXPECT_NE(plain.find("seen"), std::string::npos);
  EXPECT_EQ(plain.find("hidden"), std::string::npos);
  EXPECT_NE(all.find("hidden"), std::string::npos);
  EXPECT_EQ(csv.find("hidden"), std::string::npos);
  EXPECT_FALSE(w.form.exportinvisible);
  // Text of a height of 0 (Tf 0, as text layers of scans have) is exported and stays bounded.
  TExportWindow zero(ExportPagesPdf({ExportLine(72, 700, "tiny", 0) + ExportLine(72, 100, "words", 0)}));
  const std::string z = zero.Run("FileExportastextfile1", "zero.txt");
  EXPECT_NE(z.find("tiny"), std::string::npos);
  // The two lines are 600 units apart while their own height is 0, so the height can't serve as a
  // line step. The limit catches a file swollen by padding.
  EXPECT_LT(z.size(), 100000u);
}

TEST(ExportTextCommands, CsvIsUtf8WithAMarkOnlyForCharactersWindows1252Lacks) {
  TExportWindow latin(ExportPagesPdf({ExportLine(72, 700, "caf\\351")}));
  // Octal 351 is 0xE9, which Windows-1252 holds as one byte, so the file needs neither UTF-8 nor a
  // mark.
  EXPECT_EQ(latin.Run("ExcelExportBtn", "a.csv"), "\r\n\"caf\xE9\"\r\n");
  TExportWindow greek(ExportPagesPdf({ExportLine(72, 700, "\\001 and \\351")}));
  // One alpha switches the whole file: it starts with the mark EF BB BF, and the same 0xE9
  // character is now written as the two bytes C3 A9.
  EXPECT_EQ(greek.Run("ExcelExportBtn", "b.csv"), "\xEF\xBB\xBF\r\n\"\xCE\xB1 and \xC3\xA9\"\r\n");
}

TEST(ExportTextCommands, AFileThatCannotBeWrittenGivesMessage5) {
  TExportWindow w(ExportPagesPdf({ExportLine(72, 700, "words")}));
  // With a plain file where the path expects a folder, "plain/out.txt" can't be created, whatever
  // rights the test runs with.
  testsupport::WriteBytes(w.dir / "plain", "a file, not a folder");
  for (const char* action : {"FileExportastextfile1", "ExcelExportBtn", "ExportBtn"}) {
    w.responder.messages.clear();
    w.Run(action, "plain/out.txt");
    ASSERT_EQ(w.responder.messages.size(), 1u) << action;
    EXPECT_TRUE(w.responder.messages[0].text.contains(QStringLiteral("plain/out.txt"))) << action;
  }
  // The failed exports must not have replaced or emptied the file that stood in their way.
  EXPECT_EQ(testsupport::ReadText(w.dir / "plain"), "a file, not a folder");
}

TEST(ExportTextCommands, WordExportOfPageRanges) {
  std::vector<std::string> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back(ExportLine(72, 700, "page" + std::to_string(i)));
  TExportWindow w(ExportPagesPdf(ten));
  // Counts the places where a paper width is set, which the exporter writes once for each page, so
  // the result is the number of pages in the file.
  auto sections = [](const std::string& rtf) {
    size_t n = 0;
    for (size_t at = rtf.find("\\paperw"); at != std::string::npos; at = rtf.find("\\paperw", at + 1)) ++n;
    return n;
  };
  struct Case {
    int from, to;
    size_t pages;
    const char* first;
  };
  // A reversed range such as 5 to 2 succeeds and gives a file without pages, and an end of 1000000
  // is cut to the ten pages there are.
  for (const Case& c : std::vector<Case>{{3, 3, 1, "page3"}, {5, 2, 0, nullptr}, {1, 1000000, 10, "page1"}}) {
    const fs::path out = w.dir / "range.rtf";
    // An empty result means the file was written. The cases share one file name, so each export
    // must replace the file of the case before.
    EXPECT_TRUE(w.form.WriteRTFFile(out, true, c.from, c.to).empty());
    const std::string rtf = testsupport::ReadText(out);
    EXPECT_EQ(sections(rtf), c.pages) << c.from << "-" << c.to;
    if (c.pages == 1) {
      // A file of one page must not contain a page break, which would add a blank page.
      EXPECT_EQ(rtf.find("{\\page"), std::string::npos);
    }
    if (c.pages == 0) {
      // Even without pages the header is complete and the outer group is closed.
      EXPECT_TRUE(rtf.ends_with("\\viewkind1}\r\n")) << rtf;
    }
  }
  // Through the range dialog: pages 2 to 4.
  vellumor::SetModalResponder([&](const vellumor::ModalRequest& r) -> int {
    // The range dialog comes first and the save dialog after it; the type of the dialog tells
    // which one is asking.
    if (auto* range = dynamic_cast<TExtractToWordForm*>(r.dialog)) {
      range->frompageed->setValue(2);
      range->topageed->setValue(4);
      return QDialog::Accepted;
    }
    if (auto* save = qobject_cast<QFileDialog*>(r.dialog)) {
      save->selectFile(QString::fromStdString((w.dir / "some.rtf").string()));
      return QDialog::Accepted;
    }
    return QMessageBox::Ok;
  });
  w.form.ExportWord2Click();
  // The lambda refers to local variables, so it is removed as soon as the command has finished.
  vellumor::SetModalResponder({});
  const std::string some = testsupport::ReadText(w.dir / "some.rtf");
  // The range includes both ends: pages 2, 3 and 4 make three.
  EXPECT_EQ(sections(some), 3u);
}

TEST(ExportTextCommands, EscapeLeavesAWellFormedFile) {
  TExportWindow w(ExportPagesPdf(kExportThreePages));
  // A timer of 0 fires when events are next processed, so the flag is set from within the running
  // export, as a key press would set it, and not before the call.
  QTimer::singleShot(0, &w.form, [&] { w.form.escapepressed = true; });
  const fs::path out = w.dir / "stopped.rtf";
  EXPECT_TRUE(w.form.WriteRTFFile(out, false, 1, 3).empty());
  const std::string rtf = testsupport::ReadText(out);
  // The export stopped before writing a page, yet it reports success and closes the file properly.
  EXPECT_EQ(rtf.find("\\paperw"), std::string::npos);
  EXPECT_TRUE(rtf.ends_with("}\r\n"));
}

TEST(ExportTextCommands, APictureTurnedAQuarterGetsItsBoxTurnedInTheWordFile) {
  // A 4 x 2 grey picture turned a quarter: its box is 50 wide and 100 high.
  const std::string image = "q 0 100 -50 0 250 300 cm BI /W 4 /H 2 /BPC 8 /CS /G ID " + std::string(8, '\x80') + " EI Q\n";
  // The matrix maps a point to x = 250 - 50v and y = 300 + 100u, with u and v from 0 to 1. The
  // picture's width thus runs up the page and its height runs to the left.
  TExportWindow w(ExportPagesPdf({image + ExportLine(72, 700, "words")}));
  const std::string rtf = w.Run("ExportBtn", "picture.rtf");
  // Line breaks carry no meaning between RTF control words, so they are taken out and the searches
  // don't depend on where the writer wraps its lines.
  std::string flat;
  for (char c : rtf)
    if (c != '\r' && c != '\n') flat += c;
  // Box: x 200 to 250 (50 wide), y 300 to 400 (100 high); its top 392 below the page's top.
  EXPECT_NE(flat.find("\\shpleft4000\\shptop7840\\shpright5000\\shpbottom9840"), std::string::npos) << flat.substr(0, 600);
  // The picture's own size must be turned as well: 50 by 100 here, with goals of 1000 by 2000, and
  // not 100 by 50.
  EXPECT_NE(flat.find("{\\pict\\picw50\\pich100\\picwgoal1000\\pichgoal2000\\wmetafile1 "), std::string::npos);
}

TEST(ExportTextCommands, LibreOfficeOpensTheWordFileWithItsPages) {
  if (!testsupport::HaveTool("soffice") || !testsupport::HaveTool("pdfinfo")) GTEST_SKIP() << "no LibreOffice";
  TExportWindow w(ExportPagesPdf(kExportThreePages));
  const fs::path out = w.dir / "doc.rtf";
  ASSERT_TRUE(w.form.WriteRTFFile(out, false, 1, 3).empty());
  // A profile folder of its own keeps this run apart from a LibreOffice that is already open and
  // from the user's settings.
  const auto r = testsupport::Run({"soffice", "-env:UserInstallation=file://" + (w.dir / "lo").string(), "--headless",
                                   "--convert-to", "pdf", "--outdir", (w.dir / "lo-out").string(), out.string()});
  ASSERT_EQ(r.status, 0);
  const fs::path pdf = w.dir / "lo-out" / "doc.pdf";
  EXPECT_EQ(testsupport::PdfinfoPages(pdf), 3);
  const auto info = testsupport::Run({"pdfinfo", pdf.string()});
  // The paper size has to survive the way through RTF and back to PDF.
  EXPECT_NE(info.out.find("612 x 792 pts"), std::string::npos) << info.out;
  const auto text = testsupport::Run({"pdftotext", pdf.string(), "-"});
  for (const char* word : {"First", "second", "Turned", "Third"}) EXPECT_NE(text.out.find(word), std::string::npos) << word;
}

TEST(ExportTextCommands, TheWordExportGivesBackWhatItDecodedAndPaintedForEachPage) {
  // Three pages, each with a picture of its own and the same form: the export decodes the
  // pictures and paints the form page by page.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>");
  // This is object 4, which the three pages share under the name Fm1, so what painting it leaves
  // behind on one page could reach the next.
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 1 rg 0 0 50 50 re f"));
  std::string kids;
  for (int i = 0; i < 3; ++i) {
    // The grey values are 0x40, 0x80 and 0xC0, so the pictures differ and one can't stand in for
    // another.
    const int image = d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 4 /Height 2 /BitsPerComponent 8 "
                                            "/ColorSpace /DeviceGray",
                                            std::string(8, static_cast<char>(0x40 * (i + 1)))));
    const int content = d.Add(minipdf::Stream("", "q 40 0 0 20 100 300 cm /Im1 Do Q q 1 0 0 1 300 300 cm /Fm1 Do Q " +
                                                      ExportLine(72, 700, "page" + std::to_string(i + 1))));
    const int page = d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
                           "/XObject << /Im1 " + std::to_string(image) + " 0 R /Fm1 4 0 R >> >> /Contents " +
                           std::to_string(content) + " 0 R >>");
    kids += std::to_string(page) + " 0 R ";
  }
  d.objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>";
  TExportWindow w(d.Build());
  // Records for each picture whether its pixels are in memory. The same check is made before and
  // after the export.
  auto decoded = [&] {
    std::vector<bool> has;
    for (uint32_t b = 0; b < w.form.bilder.Count(); ++b) has.push_back(w.form.bilder[b].di.poi != nullptr);
    return has;
  };
  // Glyphs rendered and form placements noted while painting each page.
  auto glyphs = [&] {
    std::vector<bool> has;
    for (uint32_t f = 0; f < w.form.fonts.Count(); ++f) has.push_back(w.form.fonts[f].glyphcache != nullptr);
    return has;
  };
  auto placements = [&] {
    std::vector<uint32_t> count;
    for (uint32_t b = 0; b < w.form.bilder.Count(); ++b)
      count.push_back(w.form.bilder[b].rres ? w.form.bilder[b].rres->Count() : 0u);
    return count;
  };
  // Emptied before the first snapshot. Glyphs cached by the view would otherwise already be marked
  // as present and hide those the export left behind.
  w.form.ClearFontCache();
  // The view's drawing surface: the export paints on one of its own.
  w.form.bit = std::make_shared<TBitmapPart>();
  // A small red surface shows interference at once: painting a page on it would change its size or
  // its colour.
  w.form.bit->SetWidth(10);
  w.form.bit->SetHeight(10);
  w.form.bit->image.fill(Qt::red);
  const TBitmapPart* surface = w.form.bit.get();
  // The snapshots are taken after the cache is emptied and the surface is set up, so later
  // differences come from the export.
  const std::vector<bool> before = decoded(), glyphsbefore = glyphs();
  const std::vector<uint32_t> placementsbefore = placements();
  const fs::path first = w.dir / "first.rtf", again = w.dir / "again.rtf";
  ASSERT_TRUE(w.form.WriteRTFFile(first, false, 1, 3).empty());
  EXPECT_EQ(glyphs(), glyphsbefore);
  EXPECT_EQ(placements(), placementsbefore);
  // The same object must be back in place, not an equal copy. It stops the test on failure because
  // the next lines read from it.
  ASSERT_EQ(w.form.bit.get(), surface);
  EXPECT_EQ(w.form.bit->image.size(), QSize(10, 10));
  EXPECT_EQ(w.form.bit->image.pixel(5, 5), QColor(Qt::red).rgb());
  const std::string rtf = testsupport::ReadText(first);
  size_t pictures = 0;
  for (size_t at = rtf.find("{\\pict"); at != std::string::npos; at = rtf.find("{\\pict", at + 1)) ++pictures;
  // There is one picture on each of the three pages; the count may be higher, since the form can
  // be written as a picture too.
  EXPECT_GE(pictures, 3u);
  // Pixels decoded for the export only are gone, those decoded before stay; no form keeps objects.
  const std::vector<bool> after = decoded();
  // The lists must be equally long before they are compared by index.
  ASSERT_EQ(after.size(), before.size());
  for (size_t b = 0; b < after.size(); ++b) EXPECT_EQ(after[b], before[b]) << "picture " << b;
  for (uint32_t b = 0; b < w.form.bilder.Count(); ++b) {
    if (w.form.bilder[b].isform) {
      EXPECT_FALSE(w.form.bilder[b].texte) << "form " << b;
    }
  }
  // What was given back is made again: a second export writes the same file.
  ASSERT_TRUE(w.form.WriteRTFFile(again, false, 1, 3).empty());
  // If the first export had released something without a way to make it again, the second file
  // would lack a picture or differ in its text.
  EXPECT_EQ(testsupport::ReadText(again), rtf);
}
