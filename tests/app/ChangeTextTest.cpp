// The "Change text" dialog and a run's new font through the window: Change from the text
// objects' menu and the text tool rewrites one run's joined text, refuses OK while a character
// cannot be written, and the glyph table finds the codes fontTools gives for an embedded
// TrueType program; Font gives one run its own text object in another font, its text written in
// that font's codes, the runs after it in place; the Font command of selected objects does the
// same for each. Saved copies are checked by qpdf and read by pdftotext.
//
// Helvetica WinAnsi (/F1), Times-Roman in its standard encoding (/F2), Helvetica MacRoman
// (/F3), an embedded Liberation Sans (/F4), 20 points, Letter, 96 dpi.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QTest>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "MiniPdf.h"
#include "app/FontDialog.h"
#include "app/FontForm.h"
#include "app/FontListForm.h"
#include "app/PageViewTestSupport.h"
#include "objectedit/ContentOperators.h"
#include "textedit/GlyphTable.h"
#include "textedit/TextEditForm.h"

using namespace vellumor;

namespace {

const std::filesystem::path kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::string ChangePdf(const std::string& content) {
  std::ifstream in(kLiberationSans, std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R "
        "/F4 8 0 R >> >> /Contents 4 0 R >>");
  d.Add(minipdf::Stream("", content));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>");
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans /FirstChar 32 /LastChar 32 /Widths [278] "
        "/Encoding /WinAnsiEncoding /FontDescriptor 9 0 R >>");
  d.Add("<< /Type /FontDescriptor /FontName /LiberationSans /Flags 32 /FontBBox [-544 -303 1302 980] /ItalicAngle 0 "
        "/Ascent 905 /Descent -212 /CapHeight 1409 /StemV 80 /FontFile2 10 0 R >>");
  d.Add(minipdf::Stream("/Length1 " + std::to_string(program.size()), program));
  return d.Build();
}

struct ChangeWindow : testsupport::PageViewWindow {
  std::function<int(TTextEditForm&)> change = [](TTextEditForm&) { return int(QDialog::Rejected); };
  std::function<int(TFontForm&)> font = [](TFontForm&) { return int(QDialog::Rejected); };
  std::optional<QFont> installed;  // the face "Add new font..." picks; none: cancelled
  std::vector<QString> messages;
  ChangeWindow() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog) {
        messages.push_back(r.text);
        return QMessageBox::Ok;
      }
      if (auto* d = dynamic_cast<TTextEditForm*>(r.dialog)) return change(*d);
      if (auto* d = dynamic_cast<TFontForm*>(r.dialog)) return font(*d);
      if (auto* d = dynamic_cast<TFontDialog*>(r.dialog); d && installed) {
        d->Font = *installed;
        return QDialog::Accepted;
      }
      return QDialog::Rejected;
    });
  }
  ~ChangeWindow() { SetModalResponder({}); }
  bool Open(const std::string& content) { return OpenChecked(ChangePdf(content), "change.pdf"); }
  int Run(int n) {
    int count = 0;
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      if (form.texte[i].page == 1 && form.texte[i].objtyp == kObjText && count++ == n) return static_cast<int>(i);
    return -1;
  }
  std::string Content() { return testsupport::PageContent(form.pages[0]); }
  int32_t Font(const std::u16string& resname) const {
    for (uint32_t i = 0; i < form.fonts.Count(); ++i)
      if (form.fonts[i].resname == resname) return static_cast<int32_t>(i);
    return -1;
  }
};

// Types `text` and presses OK; the dialog's own result is the answer.
int TypeAndOk(TTextEditForm& d, const QString& text) {
  d.setResult(QDialog::Rejected);
  d.Edit1->setText(text);
  d.BitBtn1->click();
  return d.result();
}


constexpr const char* kTwoRuns = "BT /F1 20 Tf 72 700 Td (Alpha one) Tj ( Beta) Tj ET\n"
                                 "BT /F1 20 Tf 72 600 Td [(Gam) -20 (ma) 10 (three)] TJ ET\n";

}  // namespace

// Change from the menu and from the text tool: the dialog shows the run's joined text, OK writes
// the edited text into the run's string and nothing else changes; Cancel writes nothing.
TEST(ChangeText, ChangeRewritesTheRunsText) {
  for (const bool bytool : {false, true}) {
    SCOPED_TRACE(bytool ? "tool" : "menu");
    ChangeWindow w;
    ASSERT_TRUE(w.Open(kTwoRuns));
    const std::string before = w.Content();
    QString shown;
    bool uni = true;
    w.change = [&](TTextEditForm& d) {
      shown = d.Edit1->text();
      uni = dynamic_cast<TTextEditUNIForm*>(&d) != nullptr;
      return TypeAndOk(d, QStringLiteral("Alpha two"));
    };
    const int run = w.Run(0);
    if (bytool) {
      w.Tool("Textandernneu1");
      ASSERT_TRUE(w.form.Act(QStringLiteral("Textandernneu1"))->isEnabled());
      const TScreenRect& r = w.form.texte[static_cast<uint32_t>(run)].screenrre;
      const TPageRec& p = w.form.pages[0];
      const QPoint at = w.form.windowHandle()->mapFromGlobal(w.form.PaintBox1->mapToGlobal(
          QPoint((r.left + r.right) / 2 + p.paintposx, (r.top + r.bottom) / 2 + p.paintposy)));
      QTest::mousePress(w.form.windowHandle(), Qt::LeftButton, {}, at);
      QTest::mouseRelease(w.form.windowHandle(), Qt::LeftButton, {}, at);
      QApplication::processEvents();
    } else {
      w.form.popupobjnr = run;
      QAction* action = w.form.Act(QStringLiteral("ChangeTextInPlace"));
      ASSERT_NE(action, nullptr);
      ASSERT_TRUE(action->isEnabled());
      action->trigger();
    }
    EXPECT_EQ(shown, QStringLiteral("Alpha one"));
    EXPECT_FALSE(uni);
    std::string want = before;
    want.replace(want.find("(Alpha one)"), 11, "(Alpha two)");
    EXPECT_EQ(w.Content(), want);
    const std::string text = testsupport::Run({"pdftotext", w.SaveChecked("changed.pdf").string(), "-"}).out;
    EXPECT_NE(text.find("Alpha two Beta"), std::string::npos) << text;

    w.change = [](TTextEditForm& d) {
      d.Edit1->setText(QStringLiteral("never"));
      return int(QDialog::Rejected);
    };
    w.form.popupobjnr = w.Run(0);
    w.form.Act(QStringLiteral("ChangeTextInPlace"))->trigger();
    EXPECT_EQ(w.Content(), want);
  }
}

// OK with a character the font cannot show names it and keeps the dialog open; the text then
// corrected is written. Removing the separators puts all text into the first string.
TEST(ChangeText, OkRefusesMissingCharactersAndSeparatorsJoin) {
  ChangeWindow w;
  ASSERT_TRUE(w.Open(kTwoRuns));
  const std::string before = w.Content();
  std::vector<int> results;
  w.change = [&](TTextEditForm& d) {
    results.push_back(TypeAndOk(d, QStringLiteral("Gam\u2194\u4E2D\u2194three")));
    d.Edit1->setText(QStringLiteral("Ga\u2194m\u2194ma"));
    d.BitBtn3->click();
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("Gamma"));
    d.BitBtn1->click();
    results.push_back(d.result());
    return d.result();
  };
  w.form.popupobjnr = w.Run(2);
  w.form.Act(QStringLiteral("ChangeTextInPlace"))->trigger();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], QDialog::Rejected);
  EXPECT_EQ(results[1], QDialog::Accepted);
  ASSERT_EQ(w.messages.size(), 1u);
  EXPECT_TRUE(w.messages[0].contains(QStringLiteral("U+4E2D"))) << w.messages[0].toStdString();
  std::string want = before;
  want.replace(want.find("[(Gam) -20 (ma) 10 (three)]"), 27, "[(Gamma) -20 () 10 ()]");
  EXPECT_EQ(w.Content(), want);
}

// The preview paints the copy in the run's font and moves only when something was drawn; the
// marker follows the caret.
TEST(ChangeText, PreviewPaintsTheTextAndLeavesAnEmptyTextAlone) {
  ChangeWindow w;
  ASSERT_TRUE(w.Open(kTwoRuns));
  auto inked = [](const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += qGray(image.pixel(x, y)) < 128;
    return n;
  };
  int full = 0, empty = -1, shift = 0, shiftempty = 1;
  int32_t marker = -1;
  w.change = [&](TTextEditForm& d) {
    d.show();
    d.Edit1->setText(QStringLiteral("Alpha"));
    d.PaintBox1Paint();
    full = inked(d.preview);
    shift = d.yverschieb;
    d.Edit1->setCursorPosition(5);
    marker = d.getselstart();
    d.Edit1->setText(QString());
    d.PaintBox1Paint();
    empty = inked(d.preview);
    shiftempty = d.yverschieb;
    d.hide();
    return int(QDialog::Rejected);
  };
  w.form.popupobjnr = w.Run(0);
  w.form.Act(QStringLiteral("ChangeTextInPlace"))->trigger();
  EXPECT_GT(full, 50);
  EXPECT_EQ(marker, 5);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(shiftempty, shift);
}

// The glyph table of an embedded TrueType program: the glyph of each code is fontTools' glyph of
// its character, a click on a glyph's cell types the character of its smallest code, and the
// cells meet without a gap or an overlap.
TEST(ChangeText, GlyphTableFindsTheCodesOfTheProgramsGlyphs) {
  const auto r = testsupport::Run(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\nc = f.getBestCmap()\n"
       "print(' '.join(str(f.getGlyphID(c[u])) for u in (0x41, 0x61, 0xE9)))\n",
       kLiberationSans.string()});
  ASSERT_EQ(r.status, 0) << r.out;
  std::istringstream ids(r.out);
  uint32_t A = 0, a = 0, eacute = 0;
  ids >> A >> a >> eacute;
  ASSERT_GT(A, 0u);

  ChangeWindow w;
  ASSERT_TRUE(w.Open("BT /F4 20 Tf 72 700 Td (Aa) Tj ET\n"));
  const int32_t f4 = w.Font(u"/F4");
  ASSERT_GE(f4, 0);
  TFontRec& font = *w.form.fonts.GetObject(static_cast<uint32_t>(f4));
  ASSERT_EQ(GlyphTableKindOf(font, false), TGlyphTableKind::face);
  const struct {
    int32_t code;
    uint32_t glyph;
  } codes[] = {{'A', A}, {'a', a}, {0xE9, eacute}};
  for (const auto& c : codes) EXPECT_EQ(GlyphOfCode(font, c.code), c.glyph) << c.code;
  const std::vector<int32_t> smallest = SmallestCodesOfGlyphs(font);
  ASSERT_GT(smallest.size(), A);
  EXPECT_EQ(smallest[A], 'A');

  QString typed;
  w.change = [&](TTextEditForm& d) {
    d.show();
    QApplication::processEvents();
    const int32_t columns = GlyphTableColumns(d.PaintBox2->width());
    const TGlyphCell cell = GlyphCellRect(static_cast<int32_t>(A) - 1, columns);
    d.Edit1->setCursorPosition(0);
    d.PaintBox2MouseDown(cell.right, cell.bottom);
    typed = d.Edit1->text();
    d.hide();
    return int(QDialog::Rejected);
  };
  w.form.popupobjnr = w.Run(0);
  w.form.Act(QStringLiteral("ChangeTextInPlace"))->trigger();
  EXPECT_EQ(typed, QStringLiteral("AAa"));

  // Cell edges: x = 29 is the first cell's last column, x = 30 the next cell's first.
  const struct {
    int32_t x, y, cell;
  } cells[] = {{0, 0, 0}, {29, 21, 0}, {30, 0, 1}, {0, 22, 19}, {569, 0, 18}, {570, 0, -1}, {-1, 0, -1}};
  for (const auto& c : cells) EXPECT_EQ(GlyphCellAt(c.x, c.y, 19), c.cell) << c.x << "," << c.y;
  EXPECT_TRUE(GlyphRowVisible(4, 100, 10));   // rows 88 .. 109
  EXPECT_FALSE(GlyphRowVisible(3, 100, 10));  // rows 66 .. 87
}

// Font on one run: its own text object with the chosen font, its size as the matrix's scale,
// the empty TJ behind it; the text written in the new font's codes; the next run keeps its place.
TEST(ChangeText, FontGivesTheRunItsOwnTextObjectInTheNewCodes) {
  ChangeWindow w;
  ASSERT_TRUE(w.Open("BT /F1 20 Tf 72 700 Td (caf\\351) Tj ( Beta) Tj ET\n"));
  const std::filesystem::path before = w.SaveChecked("before.pdf");
  const std::string content = w.Content();
  w.font = [](TFontForm& d) {
    d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(QStringLiteral("/F3 (/Helvetica)")));
    d.FontSizeEd->setValue(200);
    return int(QDialog::Accepted);
  };
  w.form.popupobjnr = w.Run(0);
  w.form.FontInPlace->trigger();
  ASSERT_TRUE(w.messages.empty()) << w.messages[0].toStdString();
  // The dialog's spacing and scaling are written; the leading only matters to ' and ".
  const std::string F = " ET q BT 2 0 0 2 72 700 Tm\r0 Tc\r0 Tw\r100 Tz\r" + w.form.getColorCommand(0, false) +
                        "\r/F3 20 Tf\r";
  const std::string after = w.Content();
  const size_t at = content.find("(caf");
  ASSERT_EQ(after.substr(0, at), content.substr(0, at));
  ASSERT_EQ(after.substr(at, F.size()), F);
  EXPECT_EQ(after.substr(at + F.size(), 10), "(caf\x8E) Tj ");
  const std::string B = " ET Q BT 1 0 0 1 72 700 Tm\r[()";
  ASSERT_EQ(after.substr(at + F.size() + 10, B.size()), B);
  // "café" in Helvetica: 500 + 556 + 278 + 556 thousandths.
  EXPECT_NEAR(std::stod(after.substr(at + F.size() + 10 + B.size())), -1890, 0.01);

  const std::filesystem::path saved = w.SaveChecked("font.pdf");
  const auto old = testsupport::WordLefts(before), now = testsupport::WordLefts(saved);
  ASSERT_TRUE(now.count("Beta") && old.count("Beta"));
  EXPECT_NEAR(now.at("Beta"), old.at("Beta"), 0.1);
  EXPECT_TRUE(now.count("café")) << testsupport::Run({"pdftotext", saved.string(), "-"}).out;

  // Undo takes it back.
  w.form.EditUndogobacktothesavedstate1->trigger();
  EXPECT_EQ(w.Content(), content);
}

// "Add new font..." in the Font dialog: the installed face it adds is the font the run gets,
// embedded, the run's text kept.
TEST(ChangeText, FontAddedInTheDialogIsTheRunsFont) {
  ChangeWindow w;
  ASSERT_TRUE(w.Open("BT /F2 20 Tf 72 700 Td (Alpha one) Tj ET\nBT /F2 20 Tf 72 600 Td (Beta) Tj ET\n"));
  w.installed = QFont(QStringLiteral("Liberation Sans"));
  w.font = [](TFontForm& d) {
    d.EmbedCheck->setChecked(true);
    d.NewFontBtn->click();
    return int(QDialog::Accepted);
  };
  w.form.popupobjnr = w.Run(0);
  w.form.FontInPlace->trigger();
  ASSERT_TRUE(w.messages.empty()) << w.messages[0].toStdString();
  EXPECT_NE(w.Content().find("/LiberationSans 20 Tf\r(Alpha one) Tj"), std::string::npos) << w.Content();
  // "Font..." on the selected objects takes a font added in its dialog too.
  w.installed = QFont(QStringLiteral("Liberation Serif"));
  for (uint32_t i = 0; i < w.form.texte.Count(); ++i)
    w.form.texte[i].selected = w.form.texte[i].objtyp == kObjText && w.form.texte[i].textobj &&
                               w.form.texte[i].textobj->text == u"Beta";
  w.form.globalselected = true;
  w.form.ChangeFontforObjectsExecute();
  ASSERT_TRUE(w.messages.empty()) << w.messages[0].toStdString();
  EXPECT_NE(w.Content().find("/LiberationSerif 20 Tf\r(Beta)"), std::string::npos) << w.Content();

  const std::filesystem::path saved = w.SaveChecked("added.pdf");
  const std::string fontsout = testsupport::Run({"pdffonts", saved.string()}).out;
  EXPECT_TRUE(std::regex_search(fontsout, std::regex("LiberationSans +TrueType +WinAnsi +yes"))) << fontsout;
  EXPECT_TRUE(std::regex_search(fontsout, std::regex("Liberation ?Serif +TrueType +WinAnsi +yes"))) << fontsout;
  const std::string text = testsupport::Run({"pdftotext", saved.string(), "-"}).out;
  EXPECT_NE(text.find("Alpha one\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Beta"), std::string::npos) << text;
}

// What the font command refuses, naming why, with the content untouched: a character the font
// lacks, a clipping run, no font chosen; Cancel is no change either.
TEST(ChangeText, FontRefusesWhatItCannotWrite) {
  const struct {
    const char* what;
    const char* content;
    const char* choice;  // nullptr: cancel
    const char* message;
  } cases[] = {
      {"missing", "BT /F1 20 Tf 72 700 Td (caf\\351) Tj ET\n", "/F2 (/Times-Roman)", "U+00E9"},
      {"clipping", "BT /F1 20 Tf 7 Tr 72 700 Td (Clip) Tj ET\n", "/F2 (/Times-Roman)", "clipping"},
      {"no font", "BT /F1 20 Tf 72 700 Td (Text) Tj ET\n", "", "Choose a font"},
      {"cancel", "BT /F1 20 Tf 72 700 Td (Text) Tj ET\n", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChangeWindow w;
    ASSERT_TRUE(w.Open(c.content));
    const std::string before = w.Content();
    w.font = [&](TFontForm& d) {
      if (!c.choice) return int(QDialog::Rejected);
      d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(QString::fromLatin1(c.choice)));
      return int(QDialog::Accepted);
    };
    w.form.popupobjnr = w.Run(0);
    w.form.FontInPlace->trigger();
    EXPECT_EQ(w.Content(), before);
    if (!c.message) {
      EXPECT_TRUE(w.messages.empty());
      continue;
    }
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_TRUE(w.messages[0].contains(QString::fromLatin1(c.message))) << w.messages[0].toStdString();
  }
}

// Font... of the selected objects with a chosen font writes every selected run in its codes;
// a run the font cannot show is left as it was and the message names the character.
TEST(ChangeText, FontOfSelectedObjectsWritesTheNewCodes) {
  ChangeWindow w;
  ASSERT_TRUE(w.Open("BT /F1 20 Tf 72 700 Td (caf\\351) Tj ET\nBT /F1 20 Tf 72 600 Td (Zeta) Tj ET\n"));
  for (const char* choice : {"/F3 (/Helvetica)", "/F2 (/Times-Roman)"}) {
    SCOPED_TRACE(choice);
    for (uint32_t i = 0; i < w.form.texte.Count(); ++i) w.form.texte[i].selected = w.form.texte[i].objtyp == kObjText;
    w.form.globalselected = true;
    w.messages.clear();
    w.font = [&](TFontForm& d) {
      d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(QString::fromLatin1(choice)));
      return int(QDialog::Accepted);
    };
    const std::string before = w.Content();
    QAction* action = w.form.Act(QStringLiteral("ChangeFontforObjects"));
    ASSERT_NE(action, nullptr);
    w.form.ChangeFontforObjectsExecute();
    const std::string after = w.Content();
    if (std::string(choice).starts_with("/F3")) {
      EXPECT_TRUE(w.messages.empty());
      EXPECT_NE(after.find("(caf\x8E) Tj"), std::string::npos) << after;
      EXPECT_NE(after.find("/F3 20 Tf\r(Zeta)"), std::string::npos) << after;
    } else {
      // Zeta is written in /F2; café is left as it was.
      ASSERT_EQ(w.messages.size(), 1u);
      EXPECT_TRUE(w.messages[0].contains(QStringLiteral("U+00E9")));
      EXPECT_NE(after.find("/F2 20 Tf\r(Zeta)"), std::string::npos) << after;
      EXPECT_EQ(after.find("/F2 20 Tf\r(caf"), std::string::npos) << after;
    }
    const std::string text = testsupport::Run({"pdftotext", w.SaveChecked("objects.pdf").string(), "-"}).out;
    EXPECT_NE(text.find("café"), std::string::npos) << text;
    EXPECT_NE(text.find("Zeta"), std::string::npos) << text;
  }
}

// "Fonts..." › Delete font: each page's text in that font is given the font chosen in the Font
// dialog, written in its codes; the saved copy has no trace of the deleted font and keeps the
// text, and the document keeps its name, marked modified.
TEST(ChangeText, DeletingAFontRefontsItsTextAndDropsIt) {
  ChangeWindow w;
  ASSERT_TRUE(w.Open("BT /F2 20 Tf 72 700 Td (Times text) Tj ET\nBT /F1 20 Tf 72 600 Td (Kept) Tj ET\n"));
  const std::filesystem::path name = w.form.afilename;
  const int32_t f2 = w.Font(u"/F2");
  ASSERT_GE(f2, 0);
  int shown = 0;
  w.font = [&](TFontForm& d) {
    ++shown;
    d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(QStringLiteral("/F1 (/Helvetica)")));
    return int(QDialog::Accepted);
  };
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.kind != ModalRequest::Dialog) {
      w.messages.push_back(r.text);
      return QMessageBox::Ok;
    }
    if (auto* list = dynamic_cast<TFontListForm*>(r.dialog)) {
      QTreeWidgetItem* row = list->ListView1->topLevelItem(f2);
      list->ListView1->setCurrentItem(row);
      row->setSelected(true);
      return FontListDeleteResult;
    }
    if (auto* d = dynamic_cast<TFontForm*>(r.dialog)) return w.font(*d);
    return QDialog::Rejected;
  });
  w.form.FontListActionExecute();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(w.form.afilename, name);
  EXPECT_TRUE(w.form.modifieddocument);
  EXPECT_TRUE(w.messages.empty());
  const std::filesystem::path saved = w.SaveChecked("nofont.pdf");
  const std::string fontsout = testsupport::Run({"pdffonts", saved.string()}).out;
  EXPECT_EQ(fontsout.find("Times"), std::string::npos) << fontsout;
  const std::string text = testsupport::Run({"pdftotext", saved.string(), "-"}).out;
  EXPECT_NE(text.find("Times text"), std::string::npos) << text;
  EXPECT_NE(text.find("Kept"), std::string::npos) << text;
}

// A Type3 font's procedures are typed with the code whose /Differences name is theirs, else by
// their place after FirstChar; a picture glyph of no height leaves its cell empty.
TEST(ChangeText, Type3ProceduresAndTheirCodes) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /T3 5 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT /T3 20 Tf 72 700 Td (ABC) Tj ET\n"));
  d.Add("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /sq 6 0 R /flat 7 0 R /other 8 0 R >> /Encoding << /Type /Encoding /Differences [65 /flat /sq] >> "
        "/FirstChar 65 /LastChar 67 /Widths [1000 1000 1000] >>");
  d.Add(minipdf::Stream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"));
  d.Add(minipdf::Stream("", "1000 0 0 0 1000 1000 d1 q 1000 0 0 1000 0 0 cm BI /IM true /W 8 /H 0 /BPC 1 ID  EI Q"));
  d.Add(minipdf::Stream("", "1000 0 0 0 1000 1000 d1 0 0 500 500 re f"));
  ChangeWindow w;
  ASSERT_TRUE(w.OpenChecked(d.Build(), "type3.pdf"));
  int32_t t3 = w.Font(u"/T3");
  ASSERT_GE(t3, 0);
  const TFontRec& font = w.form.fonts[static_cast<uint32_t>(t3)];
  ASSERT_EQ(GlyphTableKindOf(font, false), TGlyphTableKind::type3);
  ASSERT_EQ(font.glyphprocs->Count(), 3u);
  for (uint32_t n = 1; n <= 3; ++n) {
    const std::u16string& proc = (*font.glyphprocs)[n - 1].name;
    const int32_t want = proc == u"/flat" ? 65 : proc == u"/sq" ? 66 : static_cast<int32_t>(n) + 64;
    EXPECT_EQ(Type3ProcedureCode(font, n), want) << QString::fromStdU16String(proc).toStdString();
  }
  EXPECT_EQ(Type3ProcedureCode(font, 0), -1);
  EXPECT_EQ(Type3ProcedureCode(font, 4), -1);

  QString typed;
  w.change = [&](TTextEditForm& dialog) {
    dialog.show();
    QApplication::processEvents();
    dialog.PaintBox2Paint();
    dialog.Edit1->setText(QString());
    for (uint32_t n = 0; n < 3; ++n) {
      const TGlyphCell cell = GlyphCellRect(static_cast<int32_t>(n), GlyphTableColumns(dialog.PaintBox2->width()));
      dialog.Edit1->setCursorPosition(static_cast<int>(n));
      dialog.PaintBox2MouseDown(cell.left, cell.top);
    }
    typed = dialog.Edit1->text();
    dialog.hide();
    return int(QDialog::Rejected);
  };
  w.form.popupobjnr = w.Run(0);
  w.form.Act(QStringLiteral("ChangeTextInPlace"))->trigger();
  EXPECT_EQ(typed.size(), 3);
}

// "Change font of all text objects..." writes every run of the document in the chosen font's
// codes, one Undo step per page.
TEST(ChangeText, FontOfAllTextWritesTheNewCodes) {
  ChangeWindow w;
  ASSERT_TRUE(w.Open("BT /F1 20 Tf 72 700 Td (caf\\351) Tj ET\nBT /F2 20 Tf 72 600 Td (Zeta) Tj ET\n"));
  const std::string before = w.Content();
  w.font = [&](TFontForm& d) {
    d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(QStringLiteral("/F3 (/Helvetica)")));
    return int(QDialog::Accepted);
  };
  QAction* action = w.form.Act(QStringLiteral("ChangeFontOfAllObjects"));
  ASSERT_NE(action, nullptr);
  ASSERT_TRUE(action->isEnabled());
  action->trigger();
  const std::string after = w.Content();
  EXPECT_TRUE(w.messages.empty());
  EXPECT_NE(after.find("/F3 20 Tf\r(caf\x8E) Tj"), std::string::npos) << after;
  EXPECT_NE(after.find("/F3 20 Tf\r(Zeta) Tj"), std::string::npos) << after;
  const std::string text = testsupport::Run({"pdftotext", w.SaveChecked("all.pdf").string(), "-"}).out;
  EXPECT_NE(text.find("café"), std::string::npos) << text;
  EXPECT_NE(text.find("Zeta"), std::string::npos) << text;
  w.form.EditUndogobacktothesavedstate1->trigger();
  EXPECT_EQ(w.Content(), before);
}

// A run in a composite font opens the form for composite fonts: its text read through the
// ToUnicode map, a glyph cell typing that glyph's character, and OK with the text as it was
// writes nothing.
TEST(ChangeText, CompositeFontRunOpensTheGlyphIndexForm) {
  ChangeWindow w;
  const std::filesystem::path file = std::filesystem::path(VELLUMOR_CORPUS) / "py-pdf/015-arabic_habibi.pdf";
  ASSERT_TRUE(w.form.openthePDFnow(file));
  w.Repaint();
  const int run = w.Run(0);
  ASSERT_GE(run, 0);
  const std::string before = w.Content();
  bool uni = false;
  QString shown, typed;
  w.change = [&](TTextEditForm& d) {
    uni = dynamic_cast<TTextEditUNIForm*>(&d) != nullptr;
    shown = d.Edit1->text();
    d.show();
    QApplication::processEvents();
    d.Edit1->setCursorPosition(0);
    d.PaintBox2MouseDown(1, 1);  // glyph 1
    typed = d.Edit1->text();
    d.Edit1->setText(shown);
    d.BitBtn1->click();
    d.hide();
    return d.result();
  };
  w.form.popupobjnr = run;
  w.form.Act(QStringLiteral("ChangeTextInPlace"))->trigger();
  EXPECT_TRUE(uni);
  EXPECT_FALSE(shown.isEmpty());
  EXPECT_EQ(typed.size(), shown.size() + 1) << typed.toStdString();
  EXPECT_TRUE(w.messages.empty());
  EXPECT_EQ(w.Content(), before);
}
