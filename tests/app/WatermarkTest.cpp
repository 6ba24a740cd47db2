// The watermark window: its settings file read back, cut short and damaged; the run over a list
// of files with a broken one, page fields, a picture on a page range, Unicode text in an embedded
// font, distances from a crop box, and Escape between files; the values kept between sessions
// (also of the page-numbers dialog) and the colour of "Select font...".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <algorithm>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/FormStorage.h"
#include "app/Texts.h"
#include "app/FontDialog.h"
#include "app/PageViewTestSupport.h"
#include "platform/widgets/RxSpinEdit.h"
#include "stamps/PDFWaterForm.h"
#include "stamps/PageNumbersForm.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Builds a PDF of n pages. Objects are numbered in the order they are added: 1 the catalog, 2 the
// page tree, 3 the content stream shared by the pages, then the pages from 4 on, and last the font
// as 4 + n. For n = 3 the pages are 4, 5 and 6 and the font is 7, so moving one Add breaks the
// references written into the strings.
std::string WmPdf(int n, const std::string& box = "/MediaBox [0 0 612 792]") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < n; ++i) kids += std::to_string(4 + i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 150 650 Td (Body text) Tj ET"));
  for (int i = 0; i < n; ++i)
    d.Add("<< /Type /Page /Parent 2 0 R " + box + " /Resources << /Font << /F1 " + std::to_string(4 + n) +
          " 0 R >> >> /Contents 3 0 R >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return d.Build();
}

// Extracts a single page by giving it as both the first and the last page; the closing "-" sends
// the text to standard output. With bbox the output is markup holding each word's box instead of
// plain text.
std::string WmText(const fs::path& file, int page, bool bbox = false) {
  std::vector<std::string> args{"pdftotext"};
  if (bbox) args.push_back("-bbox");
  for (const std::string& a : {std::string("-f"), std::to_string(page), std::string("-l"), std::to_string(page), file.string(),
                               std::string("-")})
    args.push_back(a);
  return testsupport::Run(args).out;
}

// The order of the members matters: the watermark window gets a pointer to the main form inside w,
// so w is built before it and destroyed after it.
struct WmWindow {
  testsupport::PageViewWindow w;
  TPDFWaterForm window{&w.form, &w.form};
  std::vector<QString> opened;
  WmWindow() {
    // Files the run would open for the user are recorded instead, so a test can count them. The
    // lambda holds this, so a WmWindow has to stay where it was built.
    window.openresult = [this](const QString& f) { opened.push_back(f); };
    // A fixed font, because the tests look for its name in the output of pdffonts and work out
    // text positions from its 14 point size.
    window.t1.FontDialog->Font = QFont(QStringLiteral("DejaVu Sans"), 14);
  }
  fs::path Source(const std::string& name, const std::string& bytes) {
    const fs::path p = w.dir / name;
    testsupport::WriteBytes(p, bytes);
    return p;
  }
};

}  // namespace

// Fills one window with values unlike the defaults, saves them, and compares a second window that
// loaded the file. Then the file's bytes are cut or altered to see which part of a settings file
// may still be taken.
TEST(WatermarkSettings, FileReadBackCutShortAndDamaged) {
  WmWindow a;
  TPDFWaterForm& w = a.window;
  w.ListBox1->addItems({QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/\u00e9t\u00e9.pdf")});
  w.t1.Memo->setPlainText(QStringLiteral("Page <pageno>\nsecond"));
  // One inch in millimetres; the inch field beside it has to follow to 1.0, which is checked
  // before saving.
  w.t1.PosXEd->setValue(25.39995);
  w.t1.SetMode(1);
  // A range typed backwards is stored as typed: 9 and 3 come back as 9 and 3, not swapped.
  w.t1.PageFrom->setValue(9);
  w.t1.PageTo->setValue(3);
  w.t1.StartEd->setValue(0);
  w.t1.Textoben->setChecked(true);
  w.t1.FontDialog->Font = QFont(QStringLiteral("Times New Roman"), 22);
  w.t2.Memo->setPlainText(QStringLiteral("two"));
  w.t2.SetMode(0);
  w.t2.StartEd->setValue(5);
  w.FOpaEd->setValue(40);
  w.TolEd->setValue(9);
  w.AddTransCheck->setChecked(true);
  w.OutDirEd->setText(QStringLiteral("out"));
  // A tiny picture of known size, 4 by 3 pixels at 24 bits, takes 3 rows of 12 bytes in the file;
  // the offsets computed further down depend on that.
  newdib(w.di, 4, 3, 24);
  setpixel(w.di, 1, 2, 0x123456);
  // Switched off before the sizes are set, so that 40 by 10 can stand although the picture itself
  // is 4 by 3.
  w.SverHCheck->setChecked(false);
  w.PicwidEd->setValue(40);
  w.PicheiEd->setValue(10);
  EXPECT_NEAR(w.t1.PosXEdin->value(), 1.0, 1e-3);
  const QString file = QString::fromStdString((a.w.dir / "s.sgs").string());
  ASSERT_TRUE(w.SaveSettingsFile(file));

  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  f.close();
  // The font's family: its count, then its bytes.
  EXPECT_NE(bytes.indexOf(QByteArray("\x0fTimes New Roman")), -1);
  // File names are written with one byte per character: the accented letter is the single byte E9,
  // not the two bytes of UTF-8.
  EXPECT_NE(bytes.indexOf(QByteArray("/tmp/\xe9t\xe9.pdf")), -1);

  TPDFWaterForm b(&a.w.form, &a.w.form);
  ASSERT_TRUE(b.LoadSettingsFile(file));
  const TWatermarkSettings x = w.Settings(), y = b.Settings();
  EXPECT_EQ(y.files, x.files);
  EXPECT_EQ(y.text1.text, x.text1.text);
  EXPECT_EQ(y.text1.mode, 1);
  EXPECT_EQ(y.text1.from, 9);
  EXPECT_EQ(y.text1.to, 3);
  EXPECT_EQ(y.text1.firstnumber, 0);
  EXPECT_TRUE(y.text1.fromtop);
  EXPECT_EQ(y.text2.mode, 0);
  EXPECT_EQ(y.text2.firstnumber, 5);
  EXPECT_EQ(y.font.family, u"Times New Roman");
  EXPECT_EQ(y.font.size, 22);
  EXPECT_EQ(y.opacity, 40);
  EXPECT_TRUE(y.transparent);
  EXPECT_EQ(y.outdir, u"out");
  EXPECT_EQ(y.picw, 40);
  EXPECT_EQ(y.pich, 10);
  // The inch field is filled as well on loading: 40 / 25.39995 is about 1.575.
  EXPECT_NEAR(b.PicwidEdin->value(), 40 / 25.39995, 1e-3);
  ASSERT_EQ(DibWidth(b.di), 4);
  EXPECT_EQ(getpixel(b.di, 1, 2), 0x123456u);

  // Cut after block 1 (the picture's rows end it): the later settings keep the window's values.
  // A cut inside a block is a damaged file: nothing changes and a message says so.
  const qsizetype block1 = bytes.indexOf(QByteArray("\x0fTimes New Roman")) - 5;
  // The first cut ends exactly between two blocks and is accepted. The others end 3 bytes into the
  // next block, one byte before the end of the file, and 20 bytes into the first block.
  const struct {
    qsizetype cut;
    bool ok;
  } cases[] = {{block1, true}, {block1 + 3, false}, {bytes.size() - 1, false}, {20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    const QString cutfile = QString::fromStdString((a.w.dir / "cut.sgs").string());
    QFile out(cutfile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(c.cut));
    out.close();
    TPDFWaterForm fresh(&a.w.form, &a.w.form);
    // 77 and 12 differ from the saved 5 and 40, so a value taken over from the cut file would
    // show.
    fresh.t2.StartEd->setValue(77);
    fresh.FOpaEd->setValue(12);
    fresh.ListBox1->addItem(QStringLiteral("kept"));
    const size_t before = a.w.responder.messages.size();
    EXPECT_EQ(fresh.LoadSettingsFile(cutfile), c.ok);
    EXPECT_EQ(fresh.t2.StartEd->value(), 77);
    EXPECT_EQ(fresh.FOpaEd->value(), 12);
    // The file list belongs to the first block, so the accepted cut replaces "kept" by the two
    // saved paths; appending them would give 3. After a refused load "kept" is still the only
    // entry.
    EXPECT_EQ(fresh.ListBox1->count(), c.ok ? 2 : 1);
    EXPECT_EQ(a.w.responder.messages.size(), before + (c.ok ? 0 : 1));
  }
  // A picture header of another depth, or rows the file does not hold.
  const qsizetype header = block1 - 3 * 12 - 40;  // 4 x 3 pixels at 24 bits: rows of 12 bytes
  // The offsets are those of a 40-byte bitmap info header: byte 14 starts the bit depth and byte 8
  // the height. The first change turns 24 bits into 8; the second turns 3 rows into 100, which
  // would need 1200 bytes where 36 were saved.
  for (const auto& [at, value] : std::vector<std::pair<qsizetype, char>>{{header + 14, 8}, {header + 8, 100}}) {
    QByteArray hostile = bytes;
    hostile[at] = value;
    const QString bad = QString::fromStdString((a.w.dir / "bad.sgs").string());
    QFile out(bad);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(hostile);
    out.close();
    TPDFWaterForm fresh(&a.w.form, &a.w.form);
    EXPECT_FALSE(fresh.LoadSettingsFile(bad)) << at;
    // The window still has the picture it started with, which is 320 pixels wide.
    EXPECT_EQ(DibWidth(fresh.di), 320);
  }
}

// The broken file stands between two good ones, so the run has to go on after a failure and still
// report it.
TEST(WatermarkRun, TextAndPictureOnEveryFileABrokenOneReported) {
  WmWindow a;
  TPDFWaterForm& w = a.window;
  const fs::path one = a.Source("one.pdf", WmPdf(3));
  const fs::path broken = a.Source("broken.pdf", "not a pdf at all");
  const fs::path two = a.Source("two.pdf", WmPdf(4));
  // Read before the run, to prove afterwards that the output went to another file and the source
  // was not written.
  const auto sourcebytes = testsupport::ReadBytes(one);
  for (const fs::path& p : {one, broken, two}) w.ListBox1->addItem(QString::fromStdString(p.string()));
  w.t1.Memo->setPlainText(QStringLiteral("Page <pageno> of <pagecount>"));
  w.t1.PosXEd->setValue(20);
  w.t1.PosYEd->setValue(20);
  newdib(w.di, 8, 8, 24);
  w.AddPicToOnePageCheck->setChecked(true);
  w.PicPageEd->setValue(3);  // 3 to 2 is 2 to 3
  w.PicPageEd2->setValue(2);
  w.PicwidEd->setValue(30);
  // The switch for embedding fonts is on the main form's AddTextForm, not on the watermark window;
  // the run takes it from there.
  a.w.form.AddTextForm->EmbedCheck->setChecked(true);
  // The click handler returns when the whole list is done and gives one result per file in list
  // order, so index 1 is the broken file.
  const std::vector<TWatermarkResult> results = w.AddPDFBtnClick();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_FALSE(results[1].opened);
  EXPECT_TRUE(results[0].saved && results[2].saved);
  EXPECT_EQ(testsupport::ReadBytes(one), sourcebytes) << "sources stay";
  bool reported = false;
  for (const auto& m : a.w.responder.messages) {
    // The closing success message may not appear when a file has failed; the picture range test
    // below checks that it does appear otherwise.
    EXPECT_NE(m.text, QStringLiteral("All files has been processed."));
    reported = reported || m.text.contains(QStringLiteral("broken.pdf"));
  }
  EXPECT_TRUE(reported);
  for (const auto& [result, pages] : {std::pair{results[0], 3}, std::pair{results[2], 4}}) {
    const fs::path out(result.output.toStdString());
    EXPECT_EQ(out.parent_path().filename(), "Watermarks");
    // qpdf --check exits with 0 only when it finds neither errors nor warnings, so this also
    // catches damage that a viewer would repair silently.
    const auto check = testsupport::Run({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    for (int p = 1; p <= pages; ++p) {
      const std::string text = WmText(out, p);
      EXPECT_NE(text.find("Page " + std::to_string(p) + " of " + std::to_string(pages)), std::string::npos) << text;
      EXPECT_NE(text.find("Body text"), std::string::npos);
    }
    // One picture object, drawn on pages 2 and 3 only.
    const std::string list = testsupport::Run({"pdfimages", "-list", out.string()}).out;
    std::set<std::string> objects;
    std::vector<int> onpages;
    std::istringstream in(list);
    std::string line;
    // pdfimages -list prints two heading lines, the column names and a dashed rule, before the
    // first picture.
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::vector<std::string> c{std::istream_iterator<std::string>(f), {}};
      // Column 0 is the page and column 10 the object number. Both pages have to name the same
      // object: the picture is stored once and drawn twice.
      if (c.size() < 12) continue;
      onpages.push_back(std::stoi(c[0]));
      objects.insert(c[10]);
    }
    EXPECT_EQ(onpages, (std::vector<int>{2, 3})) << list;
    EXPECT_EQ(objects.size(), 1u) << list;
    const std::string fonts = testsupport::Run({"pdffonts", out.string()}).out;
    // pdffonts pads its columns to fixed widths, so the spaces are part of the match: name, type,
    // encoding, and "yes" for embedded.
    EXPECT_NE(fonts.find("DejaVu Sans                          TrueType          WinAnsi          yes"), std::string::npos)
        << fonts;
  }
}

// Checks text outside the Windows character set and, with a crop box smaller than the media box,
// that distances are measured from the crop box.
TEST(WatermarkRun, UnicodeTextEmbeddedAndDistancesFromTheCropBox) {
  WmWindow a;
  TPDFWaterForm& w = a.window;
  // The crop box is 612 by 792 units, lying 100 units in from the left and bottom of the media box
  // and 8 units below its top, so measuring from the wrong box gives clearly different numbers.
  const fs::path src = a.Source("crop.pdf", WmPdf(1, "/MediaBox [0 0 800 900] /CropBox [100 100 712 892]"));
  w.ListBox1->addItem(QString::fromStdString(src.string()));
  w.t1.Memo->setPlainText(QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442 \u03a9\u03bc\u03ad\u03b3\u03b1"));
  w.t1.PosXEdin->setValue(1);
  w.t1.PosYEdin->setValue(1);
  w.t2.SetMode(0);
  w.t2.Memo->setPlainText(QStringLiteral("Right"));
  w.t2.FontDialog->Font = QFont(QStringLiteral("DejaVu Sans"), 12);
  // With both boxes checked the distances count from the right and the top edge: x = 712 - 2 * 72
  // = 568 and the baseline at y = 892 - 72 = 820.
  w.t2.Textrechts->setChecked(true);
  w.t2.Textoben->setChecked(true);
  w.t2.PosXEdin->setValue(2);
  w.t2.PosYEdin->setValue(1);
  a.w.form.AddTextForm->UnicodeCheck->setChecked(true);
  a.w.form.AddTextForm->EmbedCheck->setChecked(true);
  const std::vector<TWatermarkResult> results = w.AddPDFBtnClick();
  ASSERT_EQ(results.size(), 1u);
  ASSERT_TRUE(results[0].saved);
  EXPECT_EQ(a.opened.size(), 1u) << "one file: its output is shown";
  const fs::path out(results[0].output.toStdString());
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  const std::string text = WmText(out, 1);
  // The whole Cyrillic word as UTF-8 bytes; the next check takes the first two letters of the
  // Greek one.
  EXPECT_NE(text.find("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"), std::string::npos) << text;
  EXPECT_NE(text.find("\xce\xa9\xce\xbc"), std::string::npos) << text;
  const std::string fonts = testsupport::Run({"pdffonts", out.string()}).out;
  std::istringstream in(fonts);
  int embedded = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("DejaVu Sans") != std::string::npos) embedded += line.find(" yes ") != std::string::npos;
  EXPECT_GE(embedded, 1) << fonts;
  // The crop box runs from (100, 100) to (712, 892): one inch from its left and bottom edges is
  // 172 page units from the media box's; "Right" starts two inches left of its right edge, its
  // baseline an inch below its top. pdftotext measures from the media box's top-left corner.
  const std::string box = WmText(out, 1, true);
  std::smatch m;
  // The two groups capture the left and the bottom edge of the word's box. The raw string leaves
  // quotes and backslashes alone, so in the second search the \x escapes are read by the regex
  // itself.
  ASSERT_TRUE(std::regex_search(box, m, std::regex(R"re(xMin="([0-9.]+)" yMin="[0-9.]+" xMax="[0-9.]+" yMax="([0-9.]+)">Right<)re")));
  EXPECT_NEAR(std::stod(m[1]), 712 - 144, 1);
  // The crop box's top is 900 - 892 = 8 below the media box's top and the baseline 72 lower, at
  // 80; about 3 units of descent for 12 point text make 83.
  EXPECT_NEAR(std::stod(m[2]), 900 - 892 + 72 + 3, 1.5);  // the baseline and the descent
  ASSERT_TRUE(std::regex_search(box, m, std::regex(R"re(xMin="([0-9.]+)" yMin="[0-9.]+" xMax="[0-9.]+" yMax="([0-9.]+)">\xd0\x9f)re")));
  EXPECT_NEAR(std::stod(m[1]), 172, 1);
  // The baseline lies 172 above the bottom, which is 728 from the top; the 14 point text reaches
  // about 3.5 below it.
  EXPECT_NEAR(std::stod(m[2]), 900 - 172 + 3.5, 1.5);
}

TEST(WatermarkRun, EscapeAfterTheSecondFileLeavesTwoOutputs) {
  WmWindow a;
  TPDFWaterForm& w = a.window;
  std::vector<fs::path> sources;
  for (int i = 0; i < 4; ++i) {
    sources.push_back(a.Source("f" + std::to_string(i) + ".pdf", WmPdf(2)));
    w.ListBox1->addItem(QString::fromStdString(sources.back().string()));
  }
  w.t1.Memo->setPlainText(QStringLiteral("mark"));
  // Called after each file. The flag is set once the second file's output exists, so the run sees
  // it before it starts the third; the file in hand is finished, not dropped halfway.
  w.onfiledone = [&](const TWatermarkResult&) {
    if (a.w.form.escapepressed == false && fs::exists(sources[1].parent_path() / "Watermarks" / "f1.pdf"))
      a.w.form.escapepressed = true;
  };
  const std::vector<TWatermarkResult> results = w.AddPDFBtnClick();
  EXPECT_EQ(results.size(), 2u);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(fs::exists(sources[0].parent_path() / "Watermarks" / ("f" + std::to_string(i) + ".pdf")), i < 2) << i;
  // A run broken off may not claim that everything was processed.
  for (const auto& m : a.w.responder.messages) EXPECT_NE(m.text, QStringLiteral("All files has been processed."));
}

TEST(WatermarkRun, PictureRangeTakesTheSmallerPageAndAllSucceededSaysSo) {
  // For five pages, 9 to 3 is read as 3 to 9 and ends at the last page, giving 3, 4 and 5. The
  // range 9 to 7 starts at 7, beyond the end, so no page gets the picture; the file is still saved
  // and counts as a success.
  const struct {
    int from, to;
    std::vector<int> pages;
  } cases[] = {{9, 3, {3, 4, 5}}, {9, 7, {}}, {2, 2, {2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    WmWindow a;
    TPDFWaterForm& w = a.window;
    const fs::path src = a.Source("five.pdf", WmPdf(5));
    w.ListBox1->addItem(QString::fromStdString(src.string()));
    // With this off even a single file's output is not opened, unlike in the crop box test, where
    // one file gives one opened output.
    w.ShowPDFCheck->setChecked(false);
    w.t1.SetMode(2);
    newdib(w.di, 4, 4, 24);
    w.AddPicToOnePageCheck->setChecked(true);
    w.PicPageEd->setValue(c.from);
    w.PicPageEd2->setValue(c.to);
    const std::vector<TWatermarkResult> results = w.AddPDFBtnClick();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].saved);
    EXPECT_TRUE(a.opened.empty());
    std::istringstream in(testsupport::Run({"pdfimages", "-list", results[0].output.toStdString()}).out);
    std::vector<int> pages;
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) pages.push_back(std::atoi(line.c_str()));
    EXPECT_EQ(pages, c.pages);
    ASSERT_FALSE(a.w.responder.messages.empty());
    EXPECT_EQ(a.w.responder.messages.back().text, QStringLiteral("All files has been processed."));
  }
}

namespace {

// The text of every page of a file, split at the form feeds pdftotext ends pages with.
std::vector<std::string> WmPages(const fs::path& file) {
  // The -layout option keeps the words roughly where they stand on the page; callers compare
  // words, not spacing.
  const std::string all = testsupport::Run({"pdftotext", "-layout", file.string(), "-"}).out;
  std::vector<std::string> pages;
  size_t start = 0;
  // Each form feed closes a page, so "a\fb\f" gives "a" and "b", and an empty page still gives an
  // empty entry. Text after the last form feed is not taken.
  for (size_t ff; (ff = all.find('\f', start)) != std::string::npos; start = ff + 1) pages.push_back(all.substr(start, ff - start));
  return pages;
}

// The words of a text, in order.
std::vector<std::string> WmWords(const std::string& text) {
  // Splits at any white space, so columns and line breaks that shift in the layout output make no
  // difference.
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), {}};
}

}  // namespace

// Runs over real files of harder structure, one with AES encryption and one with object streams,
// and compares each page's words before and after.
TEST(WatermarkRun, CorpusFilesEncryptedAndWithObjectStreamsKeepTheirText) {
  WmWindow a;
  TPDFWaterForm& w = a.window;
  std::vector<fs::path> sources;
  for (const char* name : {"qpdf/V4-aes.pdf", "qpdf/c-object-streams.pdf"}) {
    const fs::path copy = a.w.dir / fs::path(name).filename();
    // Worked on as copies, since the output folder is created beside the source and the corpus has
    // to stay as it is.
    fs::copy_file(testsupport::Corpus(name), copy);
    sources.push_back(copy);
    w.ListBox1->addItem(QString::fromStdString(copy.string()));
  }
  w.ShowPDFCheck->setChecked(false);
  w.t1.Memo->setPlainText(QStringLiteral("Page <pageno> of <pagecount>"));
  w.t1.PosXEdin->setValue(0.5);
  w.t1.PosYEdin->setValue(0.5);
  a.w.form.AddTextForm->EmbedCheck->setChecked(true);
  const std::vector<TWatermarkResult> results = w.AddPDFBtnClick();
  ASSERT_EQ(results.size(), 2u);
  for (size_t f = 0; f < 2; ++f) {
    SCOPED_TRACE(sources[f].string());
    ASSERT_TRUE(results[f].saved);
    const fs::path out(results[f].output.toStdString());
    const auto check = testsupport::Run({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    const std::vector<std::string> was = WmPages(sources[f]), now = WmPages(out);
    ASSERT_EQ(now.size(), was.size());
    for (size_t p = 0; p < now.size(); ++p) {
      const std::string mark = "Page " + std::to_string(p + 1) + " of " + std::to_string(now.size());
      EXPECT_NE(now[p].find(mark), std::string::npos) << p;
      // Every word the page had is still there, in its order, with the mark's words added.
      std::vector<std::string> words = WmWords(now[p]);
      // Takes each word of the mark out once, so a page that holds "of" or "1" itself still has to
      // keep its own. What is left is compared in order with the source page.
      for (const std::string& m : WmWords(mark)) {
        const auto at = std::find(words.begin(), words.end(), m);
        if (at != words.end()) words.erase(at);
      }
      EXPECT_EQ(words, WmWords(was[p])) << p;
    }
    EXPECT_NE(testsupport::Run({"pdffonts", out.string()}).out.find("TrueType          WinAnsi          yes"),
              std::string::npos);
  }
}

namespace {

// The window's stored values are kept in the shared store file: each test puts back what it found.
struct WmStoreFile {
  QString path = SettingsFolder() + QStringLiteral("/placement.ini");
  QByteArray saved;
  bool existed = false;
  WmStoreFile() {
    // If the file cannot be opened, existed stays false and the destructor leaves no file behind.
    QFile f(path);
    existed = f.open(QIODevice::ReadOnly);
    if (existed) saved = f.readAll();
    // Done after the bytes are read, so that the stored groups can be put back. Without them both
    // windows start from their built-in defaults, whatever earlier sessions left.
    for (const char* group : {"PDFWaterForm", "PageNumbersForm"}) FormStore().remove(QString::fromLatin1(group));
  }
  // The tests declare this object first, so it is destroyed last, after the windows, and what they
  // stored is overwritten too.
  ~WmStoreFile() { Write(saved, existed); }
  // The old file is removed in either case; with keep false that is the whole job.
  void Write(const QByteArray& bytes, bool keep = true) const {
    QDir().mkpath(SettingsFolder());
    QFile::remove(path);
    if (!keep) return;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
};

}  // namespace

TEST(WatermarkWindowStorage, KeptValuesComeBackInANewWindowOthersDoNot) {
  WmStoreFile store;
  testsupport::PageViewWindow w;
  {
    // The block ends the first window before the second is built. It is left through reject, so
    // cancelling also keeps the values.
    TPDFWaterForm a(&w.form, &w.form);
    a.t1.Memo->setPlainText(QStringLiteral("Page <pageno>\nof <pagecount>"));
    a.t1.PosXEd->setValue(50);
    a.t1.Textoben->setChecked(true);
    a.t1.SetMode(1);
    a.t1.PageFrom->setValue(9);
    a.t1.PageTo->setValue(3);
    a.t1.FontDialog->Font = QFont(QStringLiteral("Liberation Serif"), 18, QFont::Bold);
    a.t1.FontDialog->Color = QColor(0, 0, 255);
    a.t1.FontDialog->Charset = 128;
    a.t2.WinkelEd->setValue(-45);
    a.t2.PosYEd->setValue(12.5);
    a.t2.Color->SetSelected(QColor(255, 0, 0));
    a.t2.SetMode(0);
    a.t2.StartEd->setValue(5);
    a.SverHCheck->setChecked(false);
    a.PicwidEd->setValue(30);
    a.PicheiEd->setValue(70);
    a.AddPicToOnePageCheck->setChecked(true);
    a.PicPageEd2->setValue(4);
    a.FOpaEd->setValue(40);
    a.TransColorBox->SetSelected(QColor(0, 128, 0));
    a.OutDirEd->setText(QStringLiteral("Out dir"));
    a.ShowPDFCheck->setChecked(false);
    // Not kept between sessions.
    a.ListBox1->addItem(QStringLiteral("/tmp/x.pdf"));
    a.t2.Memo->setPlainText(QStringLiteral("second"));
    a.t2.PageFrom->setValue(7);
    a.PicPageEd->setValue(6);
    a.reject();
  }
  TPDFWaterForm b(&w.form, &w.form);
  EXPECT_EQ(b.t1.Memo->toPlainText(), QStringLiteral("Page <pageno>\nof <pagecount>"));
  EXPECT_EQ(b.t1.PosXEd->value(), 50);
  // The inch field agrees with the restored millimetres: 50 / 25.39995 is about 1.97.
  EXPECT_NEAR(b.t1.PosXEdin->value(), 50 / 25.39995, 1e-3);
  EXPECT_TRUE(b.t1.Textoben->isChecked());
  EXPECT_EQ(b.t1.Mode(), 1);
  EXPECT_EQ(b.t1.PageFrom->value(), 9);
  EXPECT_EQ(b.t1.PageTo->value(), 3);
  EXPECT_EQ(b.t1.FontDialog->Font.family(), QStringLiteral("Liberation Serif"));
  EXPECT_EQ(b.t1.FontDialog->Font.pointSize(), 18);
  EXPECT_TRUE(b.t1.FontDialog->Font.bold());
  EXPECT_EQ(b.t1.FontDialog->Color, QColor(0, 0, 255));
  EXPECT_EQ(b.t1.FontDialog->Charset, 128);
  EXPECT_EQ(b.t2.WinkelEd->value(), -45);
  EXPECT_NEAR(b.t2.PosYEdin->value(), 12.5 / 25.39995, 1e-3);
  EXPECT_EQ(b.t2.Color->Selected(), QColor(255, 0, 0));
  EXPECT_EQ(b.t2.Mode(), 0);
  EXPECT_EQ(b.t2.StartEd->value(), 5);
  // The sizes as they were, not through the default picture's aspect ratio.
  EXPECT_FALSE(b.SverHCheck->isChecked());
  EXPECT_EQ(b.PicwidEd->value(), 30);
  EXPECT_EQ(b.PicheiEd->value(), 70);
  EXPECT_TRUE(b.AddPicToOnePageCheck->isChecked());
  EXPECT_EQ(b.PicPageEd2->value(), 4);
  EXPECT_EQ(b.FOpaEd->value(), 40);
  // The slider was not set in the first window; it has to follow the restored opacity.
  EXPECT_EQ(b.TrackBar2->value(), 40);
  EXPECT_EQ(b.TransColorBox->Selected(), QColor(0, 128, 0));
  EXPECT_EQ(b.OutDirEd->text(), QStringLiteral("Out dir"));
  EXPECT_FALSE(b.ShowPDFCheck->isChecked());
  EXPECT_EQ(b.ListBox1->count(), 0);
  EXPECT_TRUE(b.t2.Memo->toPlainText().isEmpty());
  // These were set to 7 and 6 in the first window; a new one starts at 1.
  EXPECT_EQ(b.t2.PageFrom->value(), 1);
  EXPECT_EQ(b.PicPageEd->value(), 1);
}

TEST(WatermarkWindowStorage, ADamagedStoreChangesNothing) {
  WmStoreFile store;
  testsupport::PageViewWindow w;
  // Each store holds good values beside one bad one: none of them may reach the window.
  const std::string good = "[PDFWaterForm]\nWinkelEd.Value=45\nMemo1.Text=kept\nFOpaEd.Value=30\n";
  // One bad entry each. A group of mode buttons is bad with two of them checked, and also when the
  // store names only one, as with AddPicCheck alone. The last case passes its length of 23 because
  // its bytes begin with a zero, which would otherwise end the string at once.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a number", good + "PosXEd.Value=abc\n"},
      {"out of range", good + "TolEd.Value=500\n"},
      {"two modes at once",
       good + "AddTextCheck.Checked=true\nAddTextOnePageCheck.Checked=true\nAddNoTextCheck.Checked=false\n"},
      {"a mode group cut short", good + "AddPicCheck.Checked=true\n"},
      {"not a truth value", good + "ShowPDFCheck.Checked=maybe\n"},
      {"a colour beyond 24 bits", good + "FarloColorComboBox1.Color=-1\n"},
      {"no font", good + "FontDialog1.Font=\n"},
      {"bytes that are no store", std::string("\x00\xff\x01[PDFWaterForm\n\x01=\x02\n=\n", 23) + good},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store.Write(QByteArray::fromStdString(c.bytes));
    TPDFWaterForm b(&w.form, &w.form);
    // The defaults, not 45, "kept" and 30: the stored values are taken all together or not at all,
    // even those that are fine by themselves.
    EXPECT_EQ(b.t1.WinkelEd->value(), 0);
    EXPECT_TRUE(b.t1.Memo->toPlainText().isEmpty());
    EXPECT_EQ(b.FOpaEd->value(), 100);
    EXPECT_EQ(b.t1.PosXEd->value(), 100);
    EXPECT_EQ(b.TolEd->value(), 5);
    EXPECT_EQ(b.t1.Mode(), 0);
    EXPECT_TRUE(b.NoPicChecked->isChecked());
    EXPECT_TRUE(b.ShowPDFCheck->isChecked());
    EXPECT_EQ(b.t1.Color->Selected(), QColor(0xC0, 0xC0, 0xC0));
  }
  // The same good values alone are taken.
  store.Write(QByteArray::fromStdString(good));
  // This shows that the cases above failed because of their bad entry and not because the good
  // lines are unreadable.
  TPDFWaterForm b(&w.form, &w.form);
  EXPECT_EQ(b.t1.WinkelEd->value(), 45);
  EXPECT_EQ(b.t1.Memo->toPlainText(), QStringLiteral("kept"));
  EXPECT_EQ(b.FOpaEd->value(), 30);
}

TEST(WatermarkWindow, SelectFontCarriesTheTextColour) {
  testsupport::PageViewWindow w;
  TPDFWaterForm a(&w.form, &w.form);
  // The cases share one window and depend on their order: the third expects red because the first
  // one left text 1 red.
  const struct {
    int text;
    bool accept;
    QColor chosen, after;
  } cases[] = {
      {1, true, QColor(255, 0, 0), QColor(255, 0, 0)},
      {2, true, QColor(0, 0, 255), QColor(0, 0, 255)},
      // Cancelled: the box keeps its colour.
      {1, false, QColor(0, 255, 0), QColor(255, 0, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text * 10 + c.accept);
    TWatermarkTextControls& t = c.text == 2 ? a.t2 : a.t1;
    const QColor before = t.Color->Selected();
    QColor shown;
    // Answers the modal dialog in place of a user and refuses any dialog but the font dialog. It
    // notes the colour the dialog opened with before choosing another.
    SetModalResponder([&](const ModalRequest& r) -> int {
      auto* f = dynamic_cast<TFontDialog*>(r.dialog);
      if (!f) return QDialog::Rejected;
      shown = f->Color;
      if (!c.accept) return QDialog::Rejected;
      f->Color = c.chosen;
      return QDialog::Accepted;
    });
    t.FontBtn->click();
    EXPECT_EQ(shown, before);
    EXPECT_EQ(t.Color->Selected(), c.after);
    // The box and the font dialog hold the same colour after either answer, so the next opening
    // starts from what the box shows.
    EXPECT_EQ(t.FontDialog->Color, c.after);
  }
  // The responder refers to variables of the loop above, so it is taken out before anything else
  // can open a dialog.
  SetModalResponder({});
  // Text 1's font colour goes into a settings file and comes back with it.
  const QString file = QString::fromStdString((w.dir / "colour.sgs").string());
  ASSERT_TRUE(a.SaveSettingsFile(file));
  TPDFWaterForm b(&w.form, &w.form);
  ASSERT_TRUE(b.LoadSettingsFile(file));
  EXPECT_EQ(b.t1.FontDialog->Color, QColor(255, 0, 0));
  EXPECT_EQ(b.t1.Color->Selected(), QColor(255, 0, 0));
}

TEST(PageNumbersStorage, PositionColourAndSizeComeBackTheTextDoesNot) {
  WmStoreFile store;
  {
    TPageNumbersForm a;
    a.StartXEd->setValue(15);
    a.StartYEd->setValue(7.5);
    a.BottomCheck->setChecked(true);
    a.RightCheck->setChecked(true);
    a.FarloColorComboBox1->SetSelected(QColor(255, 0, 0));
    a.FontSizeEd->setValue(9);
    // The angle is set too, although it is not kept: the second dialog is back at 0.
    a.WinkelEd->setValue(30);
    a.Memo1->setPlainText(QStringLiteral("Page <pageno>"));
    a.reject();
  }
  TPageNumbersForm b;
  EXPECT_EQ(b.StartXEd->value(), 15);
  EXPECT_EQ(b.StartYEd->value(), 7.5);
  EXPECT_TRUE(b.BottomCheck->isChecked());
  // Each pair of edges has to come back as a whole, with the opposite edge switched off.
  EXPECT_FALSE(b.TopCheck->isChecked());
  EXPECT_TRUE(b.RightCheck->isChecked());
  EXPECT_FALSE(b.LeftCheck->isChecked());
  EXPECT_EQ(b.FarloColorComboBox1->Selected(), QColor(255, 0, 0));
  EXPECT_EQ(b.FontSizeEd->value(), 9);
  EXPECT_EQ(b.WinkelEd->value(), 0);
  EXPECT_TRUE(b.Memo1->toPlainText().isEmpty());
}
