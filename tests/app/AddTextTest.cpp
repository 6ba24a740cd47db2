// New text from the add-text dialog: the operators of a text block, the point taken from the
// view, the text encoded for the chosen font, the dialog's preview and its undo. The content
// written is put into a file with the same font resources and read back with pdftotext.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <sstream>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/AppTestSupport.h"
#include "app/ColorComboBox.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/gdi/GdiFonts.h"
#include "support/TestSupport.h"
#include "textedit/TextBlockWriter.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TTextBlock Block(std::vector<std::string> shows, std::vector<size_t> lengths) {
  TTextBlock b;
  b.ppx = 100;
  b.ppy = 700;
  b.size = 12;
  b.linespace = 1.2;
  b.fillcolor = "0 0 0 rg";
  b.strokecolor = "1 0 0 RG";
  b.fontname = "/F1";
  b.shows = std::move(shows);
  b.lengths = std::move(lengths);
  return b;
}

}  // namespace

TEST(TextBlock, NumbersWithTwoDecimals) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{12, "12.00"}, {685.6, "685.60"}, {-12, "-12.00"}, {-0.001, "0.00"}, {-0.0, "0.00"},
               {0.004, "0.00"}, {1500, "1500.00"}, {0.012, "0.01"}, {-7.256, "-7.26"}};
  for (const Case& c : cases) EXPECT_EQ(FixedTwo(c.value), c.text) << c.value;
}

// Scale entries below 1 keep three significant digits: a Type3 font of FontMatrix 0.001 at
// size 12 is written 0.0120, not 0.01 (text 17 % small).
TEST(TextBlock, SmallScalesKeepTheirDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{12, "12.00"}, {1, "1.00"}, {0.012, "0.0120"}, {-0.012, "-0.0120"}, {0.5, "0.500"},
               {0.00012, "0.000120"}, {0, "0.00"}, {-0.0, "0.00"}};
  for (const Case& c : cases) EXPECT_EQ(MatrixScaleText(c.value), c.text) << c.value;
  TTextBlock b = Block({"(A)"}, {1});
  b.size = 0.012;
  EXPECT_NE(BuildTextBlock(b).back.find("0.0120 0.00 0.00 0.0120 100.00 700.00 Tm"), std::string::npos);
}

// The opacities' graphics state is set after the colours, in both placements.
TEST(TextBlock, OpacityStateBeforeTheText) {
  for (bool inback : {false, true}) {
    TTextBlock b = Block({"(A)"}, {1});
    b.gstate = "/ExtG0 gs";
    b.inback = inback;
    const TTextBlockParts parts = BuildTextBlock(b);
    const std::string& t = inback ? parts.front : parts.back;
    EXPECT_NE(t.find("/ExtG0 gs\r\nBT\r\n"), std::string::npos) << t;
  }
}

TEST(TextBlock, LinesStepDownByTheLineSpaceAlongTheAngle) {
  const TTextBlockParts parts = BuildTextBlock(Block({"(A)", "(B)"}, {1, 1}));
  EXPECT_EQ(parts.front, "\rq\r\n");
  EXPECT_EQ(parts.back,
            "\rQ\r\n1 0 0 1 0 0 cm\r\n1 w\r\n0 0 0 rg\r\n1 0 0 RG\r\nBT\r\n0 Tr\r\n/F1 1 Tf\r\n"
            "12.00 0.00 0.00 12.00 100.00 700.00 Tm\r\n[0.00(A)] TJ\r\n"
            "12.00 0.00 0.00 12.00 100.00 685.60 Tm\r\n[0.00(B)] TJ\r\nET\r\n");

  // Turned a quarter to the left, the next line lies to the right of the first.
  TTextBlock turned = Block({"(A)", "(B)"}, {1, 1});
  turned.angle = 90;
  const std::string back = BuildTextBlock(turned).back;
  EXPECT_NE(back.find("0.00 12.00 -12.00 0.00 100.00 700.00 Tm"), std::string::npos) << back;
  EXPECT_NE(back.find("0.00 12.00 -12.00 0.00 114.40 700.00 Tm"), std::string::npos) << back;

  // Centred lines start half a line (estimated) to the left.
  TTextBlock centred = Block({"(1234567)"}, {7});
  centred.justify = 2;
  EXPECT_NE(BuildTextBlock(centred).back.find("[1500.00(1234567)] TJ"), std::string::npos);
}

TEST(TextBlock, InBackGoesBeforeTheOldContentWithLinesReversed) {
  TTextBlock b = Block({"(A)", "(B)"}, {1, 1});
  b.inback = true;
  const TTextBlockParts parts = BuildTextBlock(b);
  EXPECT_TRUE(parts.back.empty());
  EXPECT_EQ(parts.front.substr(0, 4), "\rq\r\n");
  EXPECT_LT(parts.front.find("(B)"), parts.front.find("(A)"));
  const std::string end = "ET\r\n\rQ\r\n";
  EXPECT_EQ(parts.front.substr(parts.front.size() - end.size()), end) << "own q ... Q";
  EXPECT_LT(parts.front.find("1 0 0 RG"), parts.front.find("0 0 0 rg")) << "stroke colour first";
}

TEST(TextBlock, StringOperands) {
  struct Case {
    std::u16string codes;
    bool twobyte;
    std::string operand;
  } cases[] = {
      {u"a(b)\\", false, "(a\\(b\\)\\\\)"},
      {u"x\xFFFFy", false, "(x\\000y)"},
      {u"\x20AC", false, "(?)"},  // a simple font has no code above 255
      {u"\x00E9", false, "(\xE9)"},
      {u"A\xFFFF\x4E2D", true, "<00410000" "4E2D>"},
      {u"", false, "()"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextShowOperand(c.codes, c.twobyte), c.operand) << c.operand;
}

TEST(TextBlock, CodePageText) {
  EXPECT_EQ(TextInCodePage(u"\x65E5\x672C" "A", 932), "\x93\xFA\x96\x7B" "A");
  // One character the code page lacks is one "?".
  EXPECT_EQ(TextInCodePage(u"\x00E9" "x", 932), "?x");
  EXPECT_EQ(TextInCodePage(u"\x4E2D", 936), "\xD6\xD0");
}

namespace {

// A page with the fonts F1 (a standard Type1 font, WinAnsi) and F2 (TrueType with /Differences:
// code 128 is the euro sign, 200 the "a"), and a content with a path.
const char* const kOldContent = "0 0 m 10 10 l S";

std::string FontResources() {
  return "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> "
         "/F2 << /Type /Font /Subtype /TrueType /BaseFont /TimesNewRoman /Encoding << /Differences [128 /Euro 200 "
         "/a] >> >> >>";
}

std::string PdfWithContent(const std::string& content) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + FontResources() +
        " >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  return d.Build();
}

std::string Content(const TPageRec& p) {
  return std::string(reinterpret_cast<const char*>(p.content.data()), static_cast<size_t>(p.contentlen));
}

struct OpenDocument {
  testsupport::Responder responder;
  TempDir dir;
  TMainForm form;
  OpenDocument() {
    gdi::SetScreenLogPixels(96);
    const auto file = dir / "page.pdf";
    testsupport::WriteBytes(file, PdfWithContent(kOldContent));
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
    EXPECT_TRUE(form.openthePDFnow(file));
    form.pages.GetObject(0);
    KeepStoredDefaults();
  }
  // The dialog keeps its font size and writing direction between runs: every test starts and
  // leaves them at their defaults.
  ~OpenDocument() { KeepStoredDefaults(); }
  void KeepStoredDefaults() {
    form.AddTextForm->FontSizeEd->setValue(12);
    form.AddTextForm->RightToLeftCheck->setChecked(false);
  }
  TPageRec& page() { return form.pages[0]; }
  // Selects the dialog's item of that name in the list the add-text command fills.
  void ChooseFont(const QString& name) {
    form.FillAddTextFontList();
    QComboBox* list = form.AddTextForm->ComboBox1;
    list->setCurrentIndex(list->findText(name));
    ASSERT_GE(list->currentIndex(), 0) << name.toStdString();
  }
  // What pdftotext reads from the page's content in a file with the same fonts.
  std::string TextOnPage(const std::vector<std::string>& extra = {}) {
    const auto file = dir / "out.pdf";
    testsupport::WriteBytes(file, PdfWithContent(Content(page())));
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
    std::vector<std::string> argv = {"pdftotext"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {file.string(), "-"});
    return testsupport::Run(argv).out;
  }
};

}  // namespace

TEST(AddTextNow, WritesTheTextAtTheViewPointInTheChosenFont) {
  OpenDocument doc;
  TAddTextForm& dialog = *doc.form.AddTextForm;
  dialog.Memo1->setPlainText(QStringLiteral("Hello (1)\nsecond"));
  dialog.FontSizeEd->setValue(20);
  dialog.FarloColorComboBox1->SetSelected(QColor(255, 0, 0));
  doc.ChooseFont(QStringLiteral("/F1"));
  doc.form.modifieddocument = false;
  // 96 dpi at 100 %: 96 view pixels are 72 page units; the page is 1056 pixels high.
  doc.form.AddTextNow(96, 96, 1056, 0, 0, 1.5f);

  const std::string content = Content(doc.page());
  EXPECT_EQ(content.substr(0, 4), "\rq\r\n");
  EXPECT_NE(content.find(kOldContent), std::string::npos);
  EXPECT_NE(content.find("/F1 1 Tf"), std::string::npos) << content;
  EXPECT_NE(content.find("1 0 0 rg"), std::string::npos) << content;
  // ppy = (1056 - 96 - 1) x 0.75
  EXPECT_NE(content.find("20.00 0.00 0.00 20.00 72.00 719.25 Tm\r\n[0.00(Hello \\(1\\))] TJ"), std::string::npos)
      << content;
  EXPECT_NE(content.find("20.00 0.00 0.00 20.00 72.00 689.25 Tm\r\n[0.00(second)] TJ"), std::string::npos)
      << content;
  EXPECT_TRUE(doc.page().changed);
  EXPECT_TRUE(doc.form.modifieddocument);
  EXPECT_EQ(doc.form.fonts[static_cast<uint32_t>(doc.form.ThefontToselect)].resname, u"/F1");
  // Afterwards the list shows the font names again, the same item selected.
  EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("/F1 (Helvetica)"));

  const std::string text = doc.TextOnPage({"-bbox"});
  EXPECT_NE(text.find("xMin=\"72.000000\""), std::string::npos) << text;
  EXPECT_NE(text.find(">Hello<"), std::string::npos) << text;
  EXPECT_NE(text.find(">(1)<"), std::string::npos) << text;
}

TEST(AddTextNow, TextIsEncodedForTheFont) {
  OpenDocument doc;
  TAddTextForm& dialog = *doc.form.AddTextForm;
  // A /Differences glyph wins over the base encoding's code.
  dialog.Memo1->setPlainText(QString::fromUtf16(u"\x20AC" "5a"));
  doc.ChooseFont(QStringLiteral("/F2"));
  doc.form.AddTextNow(0, 1055, 1056, 0, 0, 1);
  std::string content = Content(doc.page());
  EXPECT_NE(content.find("0.00 0.00 Tm\r\n[0.00(\x80" "5\xC8)] TJ"), std::string::npos) << testsupport::ToHex(content);
  EXPECT_NE(doc.TextOnPage().find("\xE2\x82\xAC" "5a"), std::string::npos);

  // A Type1 font takes the typed text in the ANSI code page.
  doc.form.EditUndogobacktothesavedstate1->trigger();
  doc.ChooseFont(QStringLiteral("/F1"));
  doc.form.AddTextNow(0, 1055, 1056, 0, 0, 1);
  content = Content(doc.page());
  EXPECT_NE(content.find("[0.00(\x80" "5a)] TJ"), std::string::npos) << testsupport::ToHex(content);
  EXPECT_NE(doc.TextOnPage().find("\xE2\x82\xAC" "5a"), std::string::npos);

  // Right to left writing reverses each line before it is encoded.
  doc.form.EditUndogobacktothesavedstate1->trigger();
  dialog.RightToLeftCheck->setChecked(true);
  dialog.Memo1->setPlainText(QStringLiteral("a(b"));
  doc.form.AddTextNow(0, 1055, 1056, 0, 0, 1);
  EXPECT_NE(Content(doc.page()).find("[0.00(b\\(a)] TJ"), std::string::npos);
}

// A character the font cannot show is named with the font and nothing is written: neither a "?"
// nor a code cut to its low byte.
TEST(AddTextNow, ACharacterTheFontCannotShowWritesNothing) {
  OpenDocument doc;
  TAddTextForm& dialog = *doc.form.AddTextForm;
  const std::string old = Content(doc.page());
  for (const char16_t* text : {u"ab\x03A9" "c", u"\x4E2D"}) {
    SCOPED_TRACE(QString::fromUtf16(text).toStdString());
    doc.responder.messages.clear();
    dialog.Memo1->setPlainText(QStringLiteral("fine line\n") + QString::fromUtf16(text));
    doc.ChooseFont(QStringLiteral("/F1"));
    doc.form.AddTextNow(0, 1055, 1056, 0, 0, 1);
    EXPECT_EQ(Content(doc.page()), old);
    ASSERT_EQ(doc.responder.messages.size(), 1u);
    EXPECT_TRUE(doc.responder.messages[0].text.startsWith(QStringLiteral("Missing characters? The font \"/F1\"")))
        << doc.responder.messages[0].text.toStdString();
  }
}

TEST(AddTextNow, PreviewTwiceLeavesOneTextAndUndoRestoresTheContent) {
  OpenDocument doc;
  TAddTextForm& dialog = *doc.form.AddTextForm;
  const std::string old = Content(doc.page());
  dialog.Memo1->setPlainText(QStringLiteral("first"));
  doc.ChooseFont(QStringLiteral("/F1"));
  dialog.theex = 100;
  dialog.theey = 200;
  dialog.theeglpaintbox1height = 1056;
  dialog.textpreviewed = false;
  dialog.Timer1Timer();
  EXPECT_TRUE(dialog.textpreviewed);
  EXPECT_EQ(Count(Content(doc.page()), "BT"), 1u);
  dialog.Memo1->setPlainText(QStringLiteral("second"));
  dialog.Timer1Timer();
  const std::string content = Content(doc.page());
  EXPECT_EQ(Count(content, "BT"), 1u) << content;
  EXPECT_EQ(content.find("(first)"), std::string::npos);
  EXPECT_NE(content.find("(second)"), std::string::npos) << content;

  doc.form.EditUndogobacktothesavedstate1->trigger();
  EXPECT_EQ(Content(doc.page()), old);
}

TEST(AddTextNow, NothingWithoutAPageOrDecodedContent) {
  testsupport::Responder responder;
  TMainForm form;
  form.AddTextForm->Memo1->setPlainText(QStringLiteral("x"));
  form.AddTextNow(10, 10, 100, 0, 0, 1);  // no document
  EXPECT_EQ(form.pages.Count(), 0u);

  OpenDocument doc;
  doc.ChooseFont(QStringLiteral("/F1"));
  doc.page().contentdecoded = false;
  const std::string old = Content(doc.page());
  doc.form.AddTextNow(10, 10, 100, 0, 0, 1);
  EXPECT_EQ(Content(doc.page()), old);
  ASSERT_EQ(doc.responder.messages.size(), 1u);
  EXPECT_EQ(doc.responder.messages[0].text, Text(53));
}

TEST(AddTextNow, AFontOfOtherPagesIsGivenThePage) {
  testsupport::Responder responder;
  TMainForm form;
  TFontRec* font = form.fonts.Add();
  font->resname = u"/F9";
  font->usepages = std::make_unique<TDynaArray<int32_t>>(&form.afpage);
  font->resnames = std::make_unique<TDynaArray<std::u16string>>(&form.aname);
  *font->usepages->Add() = 3;
  *font->resnames->Add() = u"/T3";
  EXPECT_TRUE(form.FontsUsableOnPage(0).empty());
  form.UseFontOnPage(0, 0);
  form.UseFontOnPage(0, 0);  // once only
  ASSERT_EQ(font->usepages->Count(), 2u);
  EXPECT_EQ((*font->usepages)[1], 0);
  EXPECT_EQ((*font->resnames)[1], u"/F9");
  const auto usable = form.FontsUsableOnPage(3);
  ASSERT_EQ(usable.size(), 1u);
  EXPECT_EQ(usable[0].second, u"/T3");
  EXPECT_EQ(form.FontNameOnPage(0, 0), u"/F9");
}

// Adding text on top reads only the new block and puts its objects after the page's: the page's
// objects then equal what reading the whole new content gives. Old content that leaves a state
// saved or a text object open starts the block elsewhere: the whole page is read instead.
TEST(AddTextNow, ObjectsEqualReadingTheWholePageAgain) {
  struct Case {
    const char* content;
    bool inback;
  } cases[] = {
      {"q 1 0 0 rg 0 0 m 10 10 l S Q BT /F1 9 Tf 50 50 Td (old) Tj ET", false},
      {"q 2 0 0 2 0 0 cm BT /F1 9 Tf 50 50 Td (open) Tj ET", false},  // the cm stays in force
      {"BT /F1 9 Tf 50 50 Td (open) Tj", false},                      // the block starts inside BT
      {"0 0 m 10 10 l S", true},
  };
  auto objects = [](TMainForm& form) {
    std::vector<std::string> list;
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      const ttext& o = form.texte[i];
      std::ostringstream s;
      s << o.page << ' ' << int(o.objtyp) << ' ' << o.streampos << '-' << o.streamend << '/' << o.streamend2 << ' '
        << o.xp << ',' << o.yp << ' ' << o.fsize << ' ' << o.fontnr << ' ' << o.col2 << ' ' << o.gstatenr << ' '
        << o.saveclippath << o.restoreclippath << o.selected << ' ' << o.matrix0.a << ',' << o.matrix0.e << ',' << o.matrix0.f;
      if (o.textobj) s << " \"" << QString::fromStdU16String(o.textobj->text).toStdString() << '"';
      list.push_back(s.str());
    }
    return list;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    testsupport::Responder responder;
    TempDir dir;
    TMainForm form;
    gdi::SetScreenLogPixels(96);
    const auto file = dir / "page.pdf";
    testsupport::WriteBytes(file, PdfWithContent(c.content));
    ASSERT_TRUE(form.openthePDFnow(file));
    form.InterpretPageAgain(0);
    form.pages[0].interpreted = true;
    // A selection is not kept by a page read anew.
    for (uint32_t i = 0; i < form.texte.Count(); ++i) form.texte[i].selected = form.texte[i].objtyp == kObjText;
    TAddTextForm& dialog = *form.AddTextForm;
    dialog.Memo1->setPlainText(QStringLiteral("new (1)\nline two"));
    dialog.FontSizeEd->setValue(12);
    dialog.PasteinBackCheck->setChecked(c.inback);
    form.FillAddTextFontList();
    dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->findText(QStringLiteral("/F1")));
    ASSERT_GE(dialog.ComboBox1->currentIndex(), 0);
    const int32_t levels = form.pages[0].undolevels;
    form.AddTextNow(96, 96, 1056, 0, 0, 1);
    dialog.PasteinBackCheck->setChecked(false);
    EXPECT_NE(Content(form.pages[0]).find("(new \\(1\\))"), std::string::npos);
    EXPECT_EQ(form.pages[0].undolevels, levels + 1);
    const std::vector<std::string> added = objects(form);
    form.InterpretPageAgain(0);
    EXPECT_EQ(added, objects(form));
  }
}
