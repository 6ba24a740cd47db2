// Arranging, deleting and copying through the window's commands: align, size and spacing read
// back from the saved file, the paint-order commands, Delete and its key, the colour deletes,
// Copy, Cut and the pastes; each change one step back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <map>
#include <regex>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/ColorShape.h"
#include "app/MainForm.h"
#include "app/PageViewTestSupport.h"
#include "objectedit/ObjectTransform.h"
#include "platform/ModalHook.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace arrangetest {

// Three runs of different lengths at different places, a half-transparent picture, a red and a
// blue line; page 2 is empty.
std::string ArrangeFixture() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
        "/XObject << /Im1 6 0 R >> /ExtGState << /GS 7 0 R >> >> >>");
  d.Add(minipdf::Stream("", "BT /F1 20 Tf 100 700 Td (One) Tj ET\n"
                            "BT /F1 20 Tf 200 650 Td (Twotwo) Tj ET\n"
                            "BT /F1 20 Tf 330 560 Td (Threethree) Tj ET\n"
                            "q /GS gs 100 0 0 50 300 300 cm /Im1 Do Q\n"
                            "1 0 0 RG 3 w 50 100 m 250 100 l S\n"
                            "0 0 1 RG 3 w 50 150 m 250 150 l S\n"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                        std::string("\xFF\x00\x00\x00\x00\xFF", 6)));
  d.Add("<< /Type /ExtGState /ca 0.5 /CA 0.5 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 9 0 R >>");
  d.Add(minipdf::Stream("", " "));
  return d.Build();
}

struct TWord {
  double xmin, ymin, xmax, ymax;
};

struct Window : testsupport::PageViewWindow {
  bool Open() { return OpenChecked(ArrangeFixture(), "arrange.pdf"); }
  std::string Content(int page = 1) const { return testsupport::PageContent(form.pages[static_cast<uint32_t>(page - 1)]); }
  // Selects on the shown page the objects `pick` takes, with the frames a selection gets.
  int Select(const std::function<bool(const ttext&)>& pick) {
    int n = 0;
    const int32_t p = form.PageEdValue();
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      ttext& o = form.texte[i];
      o.selected = o.page == p && !o.saveclippath && !o.restoreclippath && o.objtyp <= kObjPath && pick(o);
      n += o.selected;
    }
    form.globalrrepage = p;
    form.globalselected = n > 0;
    form.ReselectAfterRun();
    form.PruefeObObjekteAusgewaehlt();
    Repaint();
    return n;
  }
  int Find(uint8_t type) {
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      if (form.texte[i].page == form.PageEdValue() && form.texte[i].objtyp == type && !form.texte[i].saveclippath &&
          !form.texte[i].restoreclippath)
        return static_cast<int>(i);
    return -1;
  }
  void Trigger(const char* action) {
    QAction* a = form.Act(QString::fromLatin1(action));
    ASSERT_TRUE(a && !a->property("unbound").toBool()) << action;
    ASSERT_TRUE(a->isEnabled()) << action;
    a->trigger();
    Repaint();
  }
  void Undo() {
    form.EditUndogobacktothesavedstate1->trigger();
    Repaint();
  }
  // The words of page 1 of a saved copy with their boxes.
  std::map<std::string, TWord> Words() {
    const auto out = SaveChecked("words.pdf");
    const std::string html = testsupport::Run({"pdftotext", "-bbox", "-f", "1", "-l", "1", out.string(), "-"}).out;
    std::map<std::string, TWord> words;
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      words[m[5]] = TWord{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
    }
    return words;
  }
};

bool IsText(const ttext& o) { return o.objtyp == kObjText; }

TEST(ArrangeCommands, AlignSizeAndSpaceReadBackFromTheSavedFile) {
  struct Case {
    const char* action;
    std::function<void(const TWord&, const TWord&, const TWord&)> check;
  };
  const double px = 0.75 + 0.1;  // a view pixel at 96 dpi, in units, and a little
  const Case cases[] = {
      {"AlignObjectsLeft", [&](auto& a, auto& b, auto& c) {
         EXPECT_NEAR(a.xmin, 100, px);
         EXPECT_NEAR(b.xmin, 100, px);
         EXPECT_NEAR(c.xmin, 100, px);
       }},
      {"AlignObjectsRight", [&](auto& a, auto& b, auto& c) {
         EXPECT_NEAR(a.xmax, c.xmax, 2 * px);
         EXPECT_NEAR(b.xmax, c.xmax, 2 * px);
       }},
      {"Alignhorizontalcenters", [&](auto& a, auto& b, auto& c) {
         EXPECT_NEAR(a.xmin + a.xmax, c.xmin + c.xmax, 4 * px);
         EXPECT_NEAR(b.xmin + b.xmax, c.xmin + c.xmax, 4 * px);
       }},
      {"AlignObjectsTop", [&](auto& a, auto& b, auto& c) {
         EXPECT_NEAR(b.ymin, a.ymin, 2 * px);
         EXPECT_NEAR(c.ymin, a.ymin, 2 * px);
       }},
      {"AlignObjectsBottom", [&](auto& a, auto& b, auto& c) {
         EXPECT_NEAR(a.ymax, c.ymax, 2 * px);
         EXPECT_NEAR(b.ymax, c.ymax, 2 * px);
       }},
      {"MakeSameWidthAction", [&](auto& a, auto& b, auto& c) {
         EXPECT_NEAR(a.xmax - a.xmin, c.xmax - c.xmin, 3 * px);
         EXPECT_NEAR(b.xmax - b.xmin, c.xmax - c.xmin, 3 * px);
         EXPECT_NEAR(a.xmin, 100, px);  // about its own left edge
       }},
      {"EqualverticalSpacesAction", [&](auto& a, auto& b, auto& c) {
         EXPECT_NEAR(b.ymin - a.ymin, c.ymin - b.ymin, 2 * px);
         EXPECT_NEAR(c.ymin - a.ymin, 140, 2 * px);  // the outer two stay
       }},
      {"EqualHorizontalSpacesAction", [&](auto& a, auto& b, auto& c) {
         EXPECT_NEAR(b.xmin - a.xmin, c.xmin - b.xmin, 2 * px);
         EXPECT_NEAR(a.xmin, 100, px);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    Window w;
    ASSERT_TRUE(w.Open());
    ASSERT_EQ(w.Select(IsText), 3);
    const std::string before = w.Content();
    w.Trigger(c.action);
    const auto words = w.Words();
    ASSERT_EQ(words.count("One") + words.count("Twotwo") + words.count("Threethree"), 3u);
    c.check(words.at("One"), words.at("Twotwo"), words.at("Threethree"));
    w.Undo();
    EXPECT_EQ(w.Content(), before);
  }
}

// Select all also takes a clipped group's save and restore markers (they move with the objects):
// they have no frame, and Align may not take them for objects at the page's corner (everything
// went to x = 0 and a word fell off the page). The clip path is an object: its edge at 50 is the
// leftmost.
TEST(ArrangeCommands, SelectAllThenAlignOverAClippedGroup) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
  d.Add(minipdf::Stream("", "q 50 50 500 700 re W n BT /F1 20 Tf 100 700 Td (One) Tj ET Q\n"
                            "BT /F1 20 Tf 200 650 Td (Twotwo) Tj ET\n"
                            "BT /F1 20 Tf 330 560 Td (Threethree) Tj ET\n"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  Window w;
  ASSERT_TRUE(w.OpenChecked(d.Build(), "clipped.pdf"));
  w.Trigger("EditSelectall1");
  w.Trigger("AlignObjectsLeft");
  const auto words = w.Words();
  ASSERT_EQ(words.count("One") + words.count("Twotwo") + words.count("Threethree"), 3u);
  const double px = 0.75 + 0.1;
  for (const char* word : {"One", "Twotwo", "Threethree"}) EXPECT_NEAR(words.at(word).xmin, 50, 2 * px) << word;
}

TEST(ArrangeCommands, PaintOrderOfTheSelectionAndOfThePicture) {
  Window w;
  ASSERT_TRUE(w.Open());
  const std::string before = w.Content();
  ASSERT_EQ(w.Select([](const ttext& o) { return o.objtyp == kObjPicture; }), 1);
  w.Trigger("BringSelectedToBack");
  std::string content = w.Content();
  EXPECT_EQ(content.rfind("q\r\nq\r\n\r\nQ\r\n", 0), 0u) << content.substr(0, 200);
  EXPECT_LT(content.find(" Do\r\n"), content.find("(One)"));
  // The picture keeps its half transparency: the state is named in front of it.
  const size_t gs = content.find(" gs\r\n");
  EXPECT_LT(gs, content.find(" Do\r\n"));
  EXPECT_EQ(w.Selected().size(), 1u);
  w.Undo();
  EXPECT_EQ(w.Content(), before);

  ASSERT_EQ(w.Select([](const ttext& o) { return o.objtyp == kObjText; }), 3);
  w.Trigger("BringSelectedToTop");
  content = w.Content();
  EXPECT_GT(content.rfind("(One) Tj"), content.find(" Do"));
  EXPECT_EQ(content.substr(content.size() - 12), " Tj\r\nET\r\nQ\r\n");
  w.Undo();
  EXPECT_EQ(w.Content(), before);

  // The picture menu: to the top with its graphics state.
  w.form.popupobjnr = w.Find(kObjPicture);
  ASSERT_GE(w.form.popupobjnr, 0);
  w.Trigger("ToTopInplace");
  content = w.Content();
  const std::regex top(R"(Q\r\n/GS gs\r\n100 0 0 50 300 300 cm\r\n/Im1 Do\r\n$)");
  EXPECT_TRUE(std::regex_search(content, top)) << content.substr(content.size() - 80);
  w.SaveChecked("top.pdf");
  w.Undo();
  EXPECT_EQ(w.Content(), before);
  w.form.popupobjnr = w.Find(kObjPicture);
  w.Trigger("ToBackInplace");
  EXPECT_EQ(w.Content().rfind("q\r\n/GS gs\r\n100 0 0 50 300 300 cm\r\n/Im1 Do\r\nQ\r\n", 0), 0u);
}

TEST(ArrangeCommands, DeleteByMenuKeyAndColour) {
  Window w;
  ASSERT_TRUE(w.Open());
  const std::string before = w.Content();
  ASSERT_EQ(w.Select([](const ttext& o) { return o.objtyp == kObjText && o.textobj->ntext == u"Twotwo"; }), 1);
  w.Trigger("EditDelete1");
  EXPECT_NE(w.Content().find("() Tj"), std::string::npos);
  EXPECT_TRUE(w.Selected().empty());
  w.Undo();
  EXPECT_EQ(w.Content(), before);
  // The Delete key of the page view without a caret.
  ASSERT_EQ(w.Select([](const ttext& o) { return o.objtyp == kObjPicture; }), 1);
  w.form.keyedit->setFocus();
  QTest::keyClick(w.form.keyedit, Qt::Key_Delete);
  QApplication::processEvents();
  w.Repaint();
  EXPECT_EQ(w.Content().find("/Im1 Do"), std::string::npos);
  w.Undo();
  EXPECT_EQ(w.Content(), before);

  // The red line goes; the blue one and the rest stay, in the saved file's pixels too.
  w.form.Shape1->SetBrushColor(QColor(255, 0, 0));
  w.Trigger("DelLinesWithColorAction");
  const std::string content = w.Content();
  EXPECT_NE(content.find("250 100 l n "), std::string::npos) << content;
  EXPECT_NE(content.find("250 150 l S"), std::string::npos) << content;
  const auto saved = w.SaveChecked("lines.pdf");
  const std::string text = testsupport::Run({"pdftotext", saved.string(), "-"}).out;
  for (const char* word : {"One", "Twotwo", "Threethree"}) EXPECT_NE(text.find(word), std::string::npos) << word;
}

TEST(ArrangeCommands, CopyCutAndPasteOntoAnotherPage) {
  Window w;
  ASSERT_TRUE(w.Open());
  ASSERT_EQ(w.Select([](const ttext& o) { return o.objtyp != kObjPath; }), 4);
  w.Trigger("EditCopy1");
  EXPECT_TRUE(w.form.Act(QStringLiteral("EditPaste1"))->isEnabled());
  w.form.pageed->setValue(2);
  w.Repaint();
  const std::string empty = w.Content(2);
  w.Trigger("EditPaste1");
  // Exactly the pasted objects are selected.
  EXPECT_EQ(w.Selected().size(), 4u);
  for (int i : w.Selected()) EXPECT_EQ(w.form.texte[static_cast<uint32_t>(i)].page, 2);
  // The pasted runs were framed before any paint: where the next paint puts them.
  std::vector<std::pair<int, TScreenRect>> framed;
  for (int i : w.Selected())
    if (w.form.texte[static_cast<uint32_t>(i)].objtyp == kObjText)
      framed.emplace_back(i, w.form.texte[static_cast<uint32_t>(i)].screenrre);
  EXPECT_EQ(framed.size(), 3u);
  w.Repaint();
  for (const auto& [i, r] : framed) {
    const TScreenRect& p = w.form.texte[static_cast<uint32_t>(i)].screenrre;
    EXPECT_GT(r.right - r.left, 10);
    for (auto [a, b] : {std::pair{r.left, p.left}, {r.top, p.top}, {r.right, p.right}, {r.bottom, p.bottom}})
      EXPECT_NEAR(a, b, 2) << "run " << i;
  }
  w.Undo();
  EXPECT_EQ(w.Content(2), empty);
  w.Trigger("PasteinBackBtn");
  EXPECT_EQ(w.Selected().size(), 4u);
  const auto saved = w.SaveChecked("pasted.pdf");
  const std::string text = testsupport::Run({"pdftotext", "-f", "2", "-l", "2", saved.string(), "-"}).out;
  for (const char* word : {"One", "Twotwo", "Threethree"}) EXPECT_NE(text.find(word), std::string::npos) << word;
  // Our render of page 2 and Poppler's agree that the picture stands there.
  EXPECT_NE(testsupport::Run({"pdfimages", "-list", "-f", "2", "-l", "2", saved.string()}).out.find(" image "),
            std::string::npos);

  // Cut on page 1: copy, then delete, one step back.
  w.form.pageed->setValue(1);
  w.Repaint();
  const std::string before = w.Content();
  ASSERT_EQ(w.Select([](const ttext& o) { return o.objtyp == kObjPicture; }), 1);
  w.Trigger("CutBtn");
  EXPECT_EQ(w.Content().find("/Im1 Do"), std::string::npos);
  ASSERT_EQ(w.form.copytexte.Count(), 1u);
  w.Undo();
  EXPECT_EQ(w.Content(), before);

  // Paste and select position: the selection follows the pointer until a click places it.
  w.Trigger("PasteInPlaceBtn");
  EXPECT_TRUE(w.form.inmoveselectedobjects);
  EXPECT_TRUE(w.form.inmoveselectedobjectsSpecial);
  EXPECT_EQ(w.form.inmoveselecteddragmod2, 9);
  EXPECT_EQ(w.Selected().size(), 1u);
}

TEST(ArrangeCommands, DroppedOnAnotherPageAfterTheQuestion) {
  Window w;
  ASSERT_TRUE(w.Open());
  const std::string one = w.Content(1), two = w.Content(2);
  ASSERT_EQ(w.Select([](const ttext& o) { return o.objtyp == kObjPicture; }), 1);
  // "No" leaves both pages as they were.
  w.responder.answer = QMessageBox::No;
  EXPECT_FALSE(w.form.MoveSelectionToPage(2));
  ASSERT_EQ(w.responder.messages.size(), 1u);
  EXPECT_EQ(w.responder.messages[0].text.toStdString(), "Do you want to move the objects to the other page?");
  EXPECT_EQ(w.responder.messages[0].caption.toStdString(), "Move objects");
  EXPECT_EQ(w.Content(1), one);
  EXPECT_EQ(w.Content(2), two);
  w.responder.answer = QMessageBox::Yes;
  EXPECT_TRUE(w.form.MoveSelectionToPage(2));
  w.Repaint();
  EXPECT_EQ(w.Content(1).find("/Im1 Do"), std::string::npos);
  EXPECT_NE(w.Content(2).find(" Do\r\n"), std::string::npos);
  EXPECT_EQ(w.form.PageEdValue(), 2);
  EXPECT_EQ(w.Selected().size(), 1u);
  const auto saved = w.SaveChecked("moved.pdf");
  EXPECT_NE(testsupport::Run({"pdfimages", "-list", "-f", "2", "-l", "2", saved.string()}).out.find(" image "),
            std::string::npos);
}

TEST(ArrangeCommands, TheVectorMenuDeletesThePathUnderIt) {
  Window w;
  ASSERT_TRUE(w.Open());
  w.form.popupobjnr = w.Find(kObjPath);
  ASSERT_GE(w.form.popupobjnr, 0);
  w.Trigger("DeleteOneVektorObject");
  const std::string content = w.Content();
  // Cut whole, construction and all.
  EXPECT_EQ(content.find("50 100 m 250 100 l"), std::string::npos) << content;
  EXPECT_NE(content.find("250 150 l S"), std::string::npos) << content;
}

TEST(ArrangeCommands, ThePointMenuEditsThePickedPath) {
  Window w;
  ASSERT_TRUE(w.Open());
  w.form.LineObj = w.Find(kObjPath);
  ASSERT_GE(w.form.LineObj, 0);
  w.form.texte[static_cast<uint32_t>(w.form.LineObj)].linenr = 1;
  w.Trigger("ClosePathAction");
  EXPECT_NE(w.Content().find("50 100 m 250 100 l s\r\n"), std::string::npos) << w.Content();
  // "Spline" turns the picked line into a curve at a third and two thirds.
  w.form.LineObj = w.Find(kObjPath);
  w.form.texte[static_cast<uint32_t>(w.form.LineObj)].linenr = 1;
  w.Trigger("InKurveAction");
  const auto saved = w.SaveChecked("spline.pdf");
  EXPECT_NE(testsupport::Run({"mutool", "trace", saved.string()}).out.find("curveto"), std::string::npos);
}

TEST(ArrangeCommands, ClosePathEndsTheMeasureOnItsFirstPoint) {
  Window w;
  ASSERT_TRUE(w.Open());
  w.form.inmeasure = true;
  w.form.measure = {QPointF(10, 10), QPointF(50, 10), QPointF(50, 50)};
  w.Trigger("Closepath2");
  ASSERT_EQ(w.form.measure.size(), 4u);
  EXPECT_EQ(w.form.measure.back(), QPointF(10, 10));
  EXPECT_TRUE(w.form.measurefinished);
  // Nothing measured: nothing is added.
  w.form.measure.clear();
  w.Trigger("Closepath2");
  EXPECT_TRUE(w.form.measure.empty());
}

}  // namespace arrangetest
