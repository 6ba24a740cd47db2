// The font dialogs' links to the main window: the colour shapes behind the "<<<" buttons, the
// "Missing characters?" command, and changing the font of text in place through the font
// dialog (answered here by the modal hook) with its font operators rewritten.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <random>
#include <string>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/ColorComboBox.h"
#include "app/ColorShape.h"
#include "app/FontDialog.h"
#include "app/FontForm.h"
#include "app/MainForm.h"
#include "app/MissingForm.h"
#include "platform/ModalHook.h"
#include "support/TestSupport.h"
#include "textedit/FontOperators.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// Answers the font dialog by `answer` (cancels it when there is none) and counts the dialogs.
struct FontFormResponder {
  std::function<int(TFontForm&)> answer;
  std::vector<QDialog*> shown;
  FontFormResponder() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Message) return QMessageBox::Ok;
      shown.push_back(r.dialog);
      auto* form = dynamic_cast<TFontForm*>(r.dialog);
      return form && answer ? answer(*form) : QDialog::Rejected;
    });
  }
  ~FontFormResponder() { SetModalResponder({}); }
  FontFormResponder(const FontFormResponder&) = delete;
  FontFormResponder& operator=(const FontFormResponder&) = delete;
};

std::string Content(const TPageRec& p) {
  return std::string(reinterpret_cast<const char*>(p.content.data()), static_cast<size_t>(p.contentlen));
}

}  // namespace

TEST(FontDialogs, ArrowButtonsTakeTheMainWindowColours) {
  FontFormResponder responder;
  TMainForm form;
  ASSERT_NE(form.Shape1, nullptr);
  ASSERT_NE(form.Shape2, nullptr);
  EXPECT_EQ(form.Shape1->parentWidget(), form.Shape2->parentWidget()) << "both in the tool bar";
  form.Shape1->SetBrushColor(QColor(255, 0, 0));
  form.Shape2->SetBrushColor(QColor(0x12, 0x34, 0x56));  // no colour of the list
  TAddTextForm& dialog = *form.AddTextForm;
  dialog.BitBtn1->click();
  EXPECT_EQ(dialog.FarloColorComboBox1->Selected(), QColor(255, 0, 0));
  EXPECT_EQ(dialog.FarloColorComboBox2->Selected(), QColor(Qt::black)) << "each button its own colour";
  dialog.BitBtn2->click();
  EXPECT_EQ(dialog.FarloColorComboBox2->Selected(), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(dialog.FarloColorComboBox1->Selected(), QColor(255, 0, 0));
}

TEST(FontDialogs, MissingCharactersClosesTheTextMenu) {
  FontFormResponder responder;
  TMainForm form;
  QMenu* text = form.findChild<QMenu*>(QStringLiteral("text1"));
  ASSERT_NE(text, nullptr);
  ASSERT_FALSE(text->actions().isEmpty());
  EXPECT_EQ(text->actions().last(), form.MenuItem2);
  EXPECT_EQ(form.MenuItem2->text(), QStringLiteral("Missin&g characters?"));
  form.MenuItem2->trigger();
  ASSERT_EQ(responder.shown.size(), 1u);
  EXPECT_EQ(responder.shown[0], form.MissingForm);
}

// The system font dialog is made when shown: it opens on Font, and only an accepted choice
// replaces Font.
TEST(FontDialogs, SystemFontDialogOpensOnTheFontAndGivesBackTheChoice) {
  TMainForm form;
  TFontDialog& dialog = *form.FontDialog1;
  EXPECT_EQ(dialog.findChild<QFontDialog*>(), nullptr);
  struct Case {
    bool accept;
    const char* shown;  // the family the dialog shows when it opens
    const char* after;  // Font's family afterwards
  };
  const Case cases[] = {{true, "Liberation Serif", "Liberation Mono"}, {false, "Liberation Serif", "Liberation Serif"}};
  for (const Case& c : cases) {
    dialog.Font = QFont(QStringLiteral("Liberation Serif"));
    QString shown;
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      auto* qt = qobject_cast<QFontDialog*>(modal);
      if (!qt) {
        ADD_FAILURE() << "no Qt font dialog is shown";
        if (modal) modal->close();
        return;
      }
      shown = qt->currentFont().family();
      qt->setCurrentFont(QFont(QStringLiteral("Liberation Mono")));
      c.accept ? qt->accept() : qt->reject();
    });
    EXPECT_EQ(dialog.exec(), c.accept ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_EQ(shown, QString::fromLatin1(c.shown));
    EXPECT_EQ(dialog.Font.family(), QString::fromLatin1(c.after));
  }
}

TEST(FontOperators, RewritesOnlyRealFontOperators) {
  struct Case {
    const char* content;
    double percent;
    const char* result;
    int32_t count;
  } cases[] = {
      {"BT /F1 12 Tf 72 700 Td (Hi) Tj ET", 150, "BT /N 18 Tf 72 700 Td (Hi) Tj ET", 1},
      {"/F1 -10 Tf/F2 .5 Tf", 100, "/N -10 Tf/N 0.5 Tf", 2},  // the sign stays
      {"/F1 +8 Tf", 50, "/N 4 Tf", 1},
      {"(a /F1 12 Tf b) Tj", 100, "(a /F1 12 Tf b) Tj", 0},       // inside a string
      {"(x\\) /F1 12 Tf) Tj", 100, "(x\\) /F1 12 Tf) Tj", 0},     // an escaped parenthesis
      {"% /F1 12 Tf\n(x) Tj", 100, "% /F1 12 Tf\n(x) Tj", 0},     // a comment
      {"<< /F1 12 >> Tf", 100, "<< /F1 12 >> Tf", 0},            // no name and number before it
      {"12 /F1 Tf", 100, "12 /F1 Tf", 0},                        // operands the wrong way round
      {"/F1 x Tf", 100, "/F1 x Tf", 0},                          // no number
      {"/F1 12 Tfx", 100, "/F1 12 Tfx", 0},                      // another operator
      {"/F1 12 Tf (unclosed", 100, "/N 12 Tf (unclosed", 1},
      {"<414", 100, "<414", 0},
      {"", 100, "", 0},
  };
  for (const Case& c : cases) {
    int32_t count = -1;
    EXPECT_EQ(RewriteFontOperators(c.content, "/N", c.percent, count), c.result) << c.content;
    EXPECT_EQ(count, c.count) << c.content;
  }
  // Random content: every byte is read once, and a rewritten stretch rewrites to itself, so the
  // tokens around the operators were taken apart the same way both times.
  std::mt19937 random(7);
  const std::string alphabet = "/F1 2Tf()\\<>%\n[]-.";
  for (int i = 0; i < 3000; ++i) {
    std::string content(random() % 40, ' ');
    for (char& c : content) c = alphabet[random() % alphabet.size()];
    int32_t first = 0, second = 0;
    const std::string once = RewriteFontOperators(content, "/X", 100, first);
    const std::string twice = RewriteFontOperators(once, "/X", 100, second);
    EXPECT_EQ(first, second) << content;
    EXPECT_EQ(once, twice) << content;
  }
  EXPECT_EQ(ContentNumber(13.2), "13.2");
  EXPECT_EQ(ContentNumber(1e-7), "0");
  EXPECT_EQ(ContentNumber(-0.00001), "0");
}

namespace {

const char* const kContent = "BT /F1 12 Tf 72 700 Td (A) Tj (B) Tj ET";

struct FontDocument {
  TempDir dir;
  TMainForm form;
  explicit FontDocument(const std::string& content = kContent) {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
          "/Contents 4 0 R >>");
    d.Add(minipdf::Stream("", content));
    d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    const auto file = dir / "fonts.pdf";
    testsupport::WriteBytes(file, d.Build());
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
    EXPECT_TRUE(form.openthePDFnow(file));
    form.pages.GetObject(0);
  }
  TPageRec& page() { return form.pages[0]; }
  int32_t FontNumber(const std::u16string& resname) const {
    for (uint32_t i = 0; i < form.fonts.Count(); ++i)
      if (form.fonts[i].resname == resname) return static_cast<int32_t>(i);
    return -1;
  }
};

// Chooses `name` at `percent` and confirms.
std::function<int(TFontForm&)> Choose(const QString& name, double percent) {
  return [name, percent](TFontForm& dialog) {
    dialog.ComboBox1->setCurrentIndex(dialog.ComboBox1->findText(name));
    dialog.FontSizeEd->setValue(percent);
    return QDialog::Accepted;
  };
}

}  // namespace

TEST(EditTextFont, RewritesTheFontOperatorsOfTheRange) {
  FontFormResponder responder;
  FontDocument doc;
  responder.answer = Choose(QStringLiteral("/F2"), 150);
  doc.form.modifieddocument = false;
  // The page's content as read (the reader may keep the line end before "endstream").
  const std::string old = Content(doc.page());
  ASSERT_EQ(old.substr(0, std::string(kContent).size()), kContent);
  const std::string tail = old.substr(std::string(kContent).size());
  const int32_t length = doc.page().contentlen;
  doc.form.EditTextFont(0, length, length);
  ASSERT_EQ(responder.shown.size(), 1u);
  EXPECT_EQ(Content(doc.page()), "BT /F2 18 Tf 72 700 Td (A) Tj (B) Tj ET" + tail);
  EXPECT_TRUE(doc.page().changed);
  EXPECT_TRUE(doc.form.modifieddocument);
  // The dialog listed the page's fonts and started from the unchanged size.
  const TFontForm& dialog = *doc.form.FontForm;
  EXPECT_GE(dialog.ComboBox1->findText(QStringLiteral("/F1")), 0);
  EXPECT_GE(dialog.ComboBox1->findText(QStringLiteral("/Arial")), 0) << "the font added at the opening";

  // Undo takes the change back.
  doc.form.EditUndogobacktothesavedstate1->trigger();
  EXPECT_EQ(Content(doc.page()), old);

  // Cancelled: nothing changes.
  responder.answer = nullptr;
  doc.form.EditTextFont(0, length, length);
  EXPECT_EQ(Content(doc.page()), old);
}

TEST(EditTextFont, ARunWhoseFontWasSetBeforeItGetsTheNewFontAroundIt) {
  FontFormResponder responder;
  FontDocument doc;
  responder.answer = Choose(QStringLiteral("/F2"), 200);
  const std::string content = kContent;
  ttext* run = doc.form.texte.Add();
  run->objtyp = 0;
  run->fontnr = doc.FontNumber(u"/F1");
  run->fsizeTf = 12;
  run->streampos = static_cast<int32_t>(content.find("(A)"));
  run->streamend2 = static_cast<int32_t>(content.find("(B)"));
  doc.form.popupobjnr = -1;
  doc.form.FontInPlace->trigger();
  EXPECT_TRUE(responder.shown.empty()) << "no object under the menu";
  doc.form.popupobjnr = 0;
  EXPECT_EQ(doc.form.FontInPlace->text(), QStringLiteral("Font"));
  doc.form.FontInPlace->trigger();
  ASSERT_EQ(responder.shown.size(), 1u);
  const std::string changed = Content(doc.page());
  EXPECT_EQ(changed.substr(0, changed.find("ET") + 2), "BT /F1 12 Tf 72 700 Td /F2 24 Tf (A) Tj  /F1 12 Tf (B) Tj ET");
  // The dialog preselected the run's font.
  responder.answer = [](TFontForm& dialog) {
    EXPECT_EQ(dialog.ComboBox1->currentText(), QStringLiteral("/F1"));
    return QDialog::Rejected;
  };
  doc.form.texte.Clear();
  run = doc.form.texte.Add();
  run->fontnr = doc.FontNumber(u"/F1");
  doc.form.popupobjnr = 0;
  doc.form.FontInPlace->trigger();

  // The rewritten content is still valid: both runs are read back.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", changed));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  const auto file = doc.dir / "changed.pdf";
  testsupport::WriteBytes(file, d.Build());
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
  const std::string text = testsupport::Run({"pdftotext", file.string(), "-"}).out;
  EXPECT_NE(text.find('A'), std::string::npos) << text;
  EXPECT_NE(text.find('B'), std::string::npos) << text;
}
