// The colour, fill, opacity and font controls on a selection, answered by the scripted
// responder: the palette's table, presses and swatches, the point menu's and the edit panel's
// commands, Cancel in every dialog, the document-wide text colour and the page background.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QTest>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "MiniPdf.h"
#include "app/AppTestSupport.h"
#include "app/ColorShape.h"
#include "app/FontForm.h"
#include "app/MainForm.h"
#include "app/ObjectValueDialogs.h"
#include "app/PageViewTestSupport.h"
#include "interaction/PointerMove.h"
#include "platform/ModalHook.h"
#include "platform/widgets/RxSpinEdit.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// One page whose box starts at (100, 100) instead of the origin, so code that assumes a corner at
// zero shows up. It holds one text object with two runs, an open stroked path of three points and
// a clipped shading. Objects are numbered in the order added, and the references rely on that.
std::string RestyleFixture() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [100 100 712 892] /Contents 4 0 R /Resources << /Font << /F1 5 0 R "
        ">> /Shading << /Sh0 6 0 R >> >> >>");
  d.Add(minipdf::Stream("", "BT /F1 20 Tf 200 400 Td (Hello) Tj (World) Tj ET\n2 w 200 300 m 300 300 l 300 350 l S\n"
                            "q 450 150 100 100 re W n /Sh0 sh Q\n"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  d.Add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [450 0 550 0] /Function << /FunctionType 2 /Domain [0 1] "
        "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>");
  return d.Build();
}

struct RestyleWindow : testsupport::PageViewWindow {
  bool Open() { return OpenChecked(RestyleFixture(), "restyle.pdf"); }
  // The first run and the stroked path selected.
  void SelectRunAndPath() {
    // The two flags stop at the first match of each kind, so the run World stays unselected and
    // the tests can tell a change to the selection from a change to all text.
    bool run = false, path = false;
    for (uint32_t i = 0; i < form.texte.Count(); ++i) {
      ttext& o = form.texte[i];
      o.selected = false;
      if (o.page != 1) continue;
      if (o.objtyp == kObjText && !run) o.selected = run = true;
      if (o.objtyp == kObjPath && o.stroke && !path) o.selected = path = true;
    }
    // The loop sets the objects' flags directly, so the window's own selection state is set by
    // hand to match before the window is told to look at the selection.
    form.globalrrepage = 1;
    form.globalselected = true;
    form.PruefeObObjekteAusgewaehlt();
  }
  std::string Content() const { return testsupport::PageContent(form.pages[0]); }
  // Runs fn with every dialog answered by answer.
  int Answer(const std::function<int(QDialog*)>& answer, const std::function<void()>& fn) {
    // Only dialogs are counted; message boxes are answered with OK. The caller can compare the
    // returned count to prove that a command really asked. The responder refers to locals of this
    // call, so it must be removed before returning.
    int dialogs = 0;
    SetModalResponder([&](const ModalRequest& r) -> int {
      if (r.kind != ModalRequest::Dialog) return QMessageBox::Ok;
      ++dialogs;
      return answer(r.dialog);
    });
    fn();
    SetModalResponder({});
    Repaint();
    return dialogs;
  }
  void Trigger(const char* name) {
    QAction* a = form.Act(QString::fromLatin1(name));
    ASSERT_TRUE(a && !a->property("unbound").toBool()) << name;
    // Qt ignores trigger() on a disabled action, so the action is enabled first; whether the
    // window would have enabled it is not tested here. A failed ASSERT above leaves only this
    // helper, not the calling test.
    a->setEnabled(true);
    a->trigger();
    Repaint();
  }
  size_t Count(const std::string& what) const {
    const std::string c = Content();
    size_t n = 0;
    // A plain substring count over the page's content. Callers include the line end or a leading
    // blank in what they look for, so that an operator is not found inside a longer one.
    for (size_t k = c.find(what); k != std::string::npos; k = c.find(what, k + 1)) ++n;
    return n;
  }
};

TEST(RestyleCommands, PaletteTable) {
  struct Case {
    int x, y;
    bool used;
  };
  uint32_t c = 0;
  // Lightness 0 at the left edge: black, within the colour model's rounding.
  for (int y : {0, 40, 95}) {
    ASSERT_TRUE(TMainForm::PaletteColor(2, y, c));
    // The colour is packed with red in the low byte, then green, then blue. Each channel may be
    // off from zero by at most 2.
    for (int shift : {0, 8, 16}) EXPECT_LE((c >> shift) & 0xFF, 2u) << y;
  }
  // The right edge is the lightest reachable: lightness 249, still red at the top.
  ASSERT_TRUE(TMainForm::PaletteColor(48, 0, c));
  EXPECT_EQ(c & 0xFF, 255u);
  // Green and blue are equal because the hue is still red. The two limits below want a very light
  // tint that is not yet white.
  EXPECT_EQ((c >> 8) & 0xFF, (c >> 16) & 0xFF);
  EXPECT_GT((c >> 8) & 0xFF, 230u);
  EXPECT_LT((c >> 8) & 0xFF, 255u);
  // The top and the bottom row are both pure red.
  uint32_t top = 0, bottom = 0;
  ASSERT_TRUE(TMainForm::PaletteColor(25, 0, top));
  ASSERT_TRUE(TMainForm::PaletteColor(25, 95, bottom));
  EXPECT_EQ(top, bottom);
  // Shifting out the red byte leaves green and blue, which must both be zero.
  EXPECT_EQ(top >> 8, 0u);
  EXPECT_GT(top & 0xFF, 240u);
  // Columns 2 to 48 and rows 0 to 95 belong to the palette. The cases step just outside each of
  // the four edges and end with two opposite corners that count as inside.
  const Case cases[] = {{1, 10, false}, {49, 10, false}, {51, 10, false}, {10, -1, false},
                        {10, 96, false}, {2, 0, true},   {48, 95, true}};
  for (const Case& k : cases) EXPECT_EQ(TMainForm::PaletteColor(k.x, k.y, c), k.used) << k.x << ", " << k.y;
}

TEST(RestyleCommands, PalettePressesRecolourTheSelectionAsOneStep) {
  RestyleWindow w;
  ASSERT_TRUE(w.Open());
  w.SelectRunAndPath();
  const std::string content = w.Content();
  uint32_t red = 0;
  // The expected colour comes from the same table the press reads, so rounding in the colour model
  // cannot make the comparisons below fail.
  ASSERT_TRUE(TMainForm::PaletteColor(25, 0, red));
  // Left: the line colour for the run's text and the path's stroke.
  w.form.PalPaintBoxMouseDown(Qt::LeftButton, 25, 0);
  EXPECT_EQ(ColorValue(w.form.Shape1->Brush().Color), red);
  // The second argument chooses between the fill operator rg, which colours the text, and the
  // stroke operator RG, which colours the path.
  const std::string rg = w.form.getColorCommand(red, false), RG = w.form.getColorCommand(red, true);
  // Exactly one match each: the unselected run World must not take the colour. The command for
  // text ends in a bare carriage return, the one for a path in carriage return and line feed.
  EXPECT_EQ(w.Count(rg + "\r"), 1u) << w.Content();
  EXPECT_EQ(w.Count(RG + "\r\n"), 1u) << w.Content();
  EXPECT_TRUE(w.form.modifieddocument);
  const auto saved = w.SaveChecked("red.pdf");
  if (testsupport::HaveTool("mutool")) {
    // The shell joins the error output to the normal output, so that a complaint about the content
    // stream is found in trace.out.
    const auto trace = testsupport::Run({"sh", "-c", "mutool trace '" + saved.string() + "' 2>&1"});
    EXPECT_EQ(trace.out.find("error"), std::string::npos);
    EXPECT_NE(trace.out.find("fill_text"), std::string::npos);
  }
  // One step back.
  w.form.EditUndogobacktothesavedstate1->trigger();
  // Text and path were changed by one press, so a single undo must bring back both, byte for byte.
  EXPECT_EQ(w.Content(), content);
  // A point outside the palette changes nothing; the middle button no colour.
  const QColor line = w.form.Shape1->Brush().Color;
  // Column 49 is one past the last used column. The next press hits a valid point, so there only
  // the button can be the reason that nothing changes.
  w.form.PalPaintBoxMouseDown(Qt::LeftButton, 49, 10);
  w.form.PalPaintBoxMouseDown(Qt::MiddleButton, 30, 10);
  EXPECT_EQ(w.form.Shape1->Brush().Color, line);
  EXPECT_EQ(w.Content(), content);
}

TEST(RestyleCommands, ReadoutShowsThePaletteColourAndGoesBackToRest) {
  RestyleWindow w;
  ASSERT_TRUE(w.Open());
  uint32_t c = 0;
  ASSERT_TRUE(TMainForm::PaletteColor(30, 10, c));
  w.form.PalPaintBoxMouseMove(30, 10);
  TPointerMoveState& st = EnsureColorReadout(w.form);
  ASSERT_TRUE(st.RedLabel);
  EXPECT_EQ(st.RedLabel->text(), QStringLiteral("R %1").arg(c & 0xFF));
  // Blue needs no mask, since nothing is stored above its byte.
  EXPECT_EQ(st.BlueLabel->text(), QStringLiteral("B %1").arg(c >> 16));
  // isVisibleTo asks whether the shape would show if its parent did, so the check does not depend
  // on the window being on screen.
  EXPECT_TRUE(st.AColShape->isVisibleTo(st.AColShape->parentWidget()));
  EXPECT_TRUE(w.form.AColTimer1->isActive());
  EXPECT_EQ(w.form.AColTimer1->interval(), 3000);
  // The timer's own expiry puts the readout back to rest (shortened here).
  w.form.AColTimer1->stop();
  w.form.AColTimer1->setInterval(1);
  w.form.AColTimer1->start();
  // Waits in steps of 5 ms, at most 100 of them, and lets events run so the timer can expire. The
  // loop relies on the timer being inactive after its expiry; if it stays active, the checks below
  // fail instead of the test hanging.
  for (int k = 0; k < 100 && w.form.AColTimer1->isActive(); ++k) QTest::qWait(5);
  w.form.AColTimer1->setInterval(3000);
  EXPECT_EQ(st.RedLabel->text(), QStringLiteral("R --"));
  EXPECT_EQ(st.BlueLabel->text(), QStringLiteral("B --"));
  EXPECT_FALSE(st.AColShape->isVisibleTo(st.AColShape->parentWidget()));
  EXPECT_FALSE(w.form.AColTimer1->isActive());
}

TEST(RestyleCommands, CancelInEveryDialogLeavesTheBytes) {
  RestyleWindow w;
  ASSERT_TRUE(w.Open());
  w.SelectRunAndPath();
  const std::string content = w.Content();
  const QColor line = w.form.Shape1->Brush().Color, fill = w.form.Shape2->Brush().Color;
  auto cancel = [](QDialog* d) {
    // Picks another colour before rejecting; without this, a command that took the colour in spite
    // of Cancel would go unnoticed.
    if (auto* c = qobject_cast<QColorDialog*>(d)) c->setCurrentColor(Qt::green);
    return int(QDialog::Rejected);
  };
  // The count of 1 matters: a command that opened no dialog would also leave everything as it was.
  EXPECT_EQ(w.Answer(cancel, [&] { w.form.Shape1MouseDown(); }), 1);
  EXPECT_EQ(w.Answer(cancel, [&] { w.form.Shape2MouseDown(); }), 1);
  EXPECT_EQ(w.form.Shape1->Brush().Color, line);
  EXPECT_EQ(w.form.Shape2->Brush().Color, fill);
  // The opacity dialog keeps the values it had.
  TOpaCityForm* opacity = w.form.OpaCityForm.get();
  // The dialog object belongs to the window and outlives each showing, so values typed before
  // Cancel would still be there the next time unless they are put back.
  const double s = opacity->SOpaEd->Value(), f = opacity->FOpaEd->Value();
  EXPECT_EQ(w.Answer(
                [](QDialog* d) {
                  auto* o = dynamic_cast<TOpaCityForm*>(d);
                  EXPECT_TRUE(o);
                  if (o) o->SOpaEd->SetValue(30), o->FOpaEd->SetValue(40);
                  return int(QDialog::Rejected);
                },
                [&] { w.form.OpaCityBtn->click(); }),
            1);
  EXPECT_EQ(opacity->SOpaEd->Value(), s);
  EXPECT_EQ(opacity->FOpaEd->Value(), f);
  // The font dialog shows its hidden rows again.
  TFontForm* font = w.form.FontForm;
  EXPECT_EQ(w.Answer([](QDialog*) { return int(QDialog::Rejected); }, [&] { w.form.ChangeFontforObjectsExecute(); }), 1);
  // The field is hidden while this command shows the dialog, as the next test checks, and must be
  // back afterwards because the same dialog object is used again.
  EXPECT_TRUE(font->WinkelEd->isVisibleTo(font));
  EXPECT_EQ(w.Content(), content);
  EXPECT_FALSE(w.form.modifieddocument);
}

TEST(RestyleCommands, SwatchesOpacityAndFontApply) {
  RestyleWindow w;
  ASSERT_TRUE(w.Open());
  w.SelectRunAndPath();
  // The fill swatch fills the path; the run keeps its colour.
  w.Answer(
      [](QDialog* d) {
        qobject_cast<QColorDialog*>(d)->setCurrentColor(QColor(0, 0, 255));
        return int(QDialog::Accepted);
      },
      [&] { w.form.Shape2MouseDown(); });
  // Blue 255 is written as 1 in the content's range of 0 to 1. The line end is that of a path
  // command, and one match means only the path was filled.
  EXPECT_EQ(w.Count("0 0 1 rg\r\n"), 1u) << w.Content();
  // This sequence would close the text object and open another inside a saved state. None may
  // appear, since the fill swatch leaves the run alone.
  EXPECT_EQ(w.Count(" ET q BT "), 0u);
  // Opacity 40 / 60 on both.
  w.SelectRunAndPath();
  w.Answer(
      [](QDialog* d) {
        auto* o = dynamic_cast<TOpaCityForm*>(d);
        o->SOpaEd->SetValue(40);
        o->FOpaEd->SetValue(60);
        return int(QDialog::Accepted);
      },
      [&] { w.form.OpaCityBtn->click(); });
  // The run and the path get the same pair of opacities and share one graphics state, so its name
  // is used twice.
  EXPECT_EQ(w.Count("/ExtG0 gs\r"), 2u) << w.Content();
  // The font at 200 % without another font: the run's own name at twice its size.
  w.SelectRunAndPath();
  w.Answer(
      [](QDialog* d) {
        auto* f = dynamic_cast<TFontForm*>(d);
        EXPECT_FALSE(f->WinkelEd->isVisibleTo(f));
        EXPECT_GE(f->ComboBox1->count(), 1);
        // An entry begins with the name the page's resources give the font, the one that Tf needs.
        EXPECT_TRUE(f->ComboBox1->itemText(0).startsWith(QStringLiteral("/F1 (")));
        f->FontSizeEd->setValue(200);
        return int(QDialog::Accepted);
      },
      [&] { w.form.ChangeFontforObjectsExecute(); });
  // 200 % of the fixture's 20 is 40. One match shows that World, not selected, did not get the new
  // size.
  EXPECT_EQ(w.Count("/F1 40 Tf\r"), 1u) << w.Content();
  const auto saved = w.SaveChecked("styled.pdf");
  const auto text = testsupport::Run({"pdftotext", saved.string(), "-"});
  EXPECT_NE(text.out.find("Hello"), std::string::npos);
  EXPECT_NE(text.out.find("World"), std::string::npos);
}

TEST(RestyleCommands, PanelAndPointMenuCommands) {
  RestyleWindow w;
  ASSERT_TRUE(w.Open());
  w.SelectRunAndPath();
  // The fill buttons and the menu's items repaint the open path.
  w.form.FillModeButtons->button(2)->click();
  // B fills and strokes the path without closing it. The border command next must turn the same
  // operator into S, stroke only.
  EXPECT_EQ(w.Count("B\r\n"), 1u) << w.Content();
  w.SelectRunAndPath();
  w.form.BorderActionExecute();
  EXPECT_EQ(w.Count("S\r\n"), 1u) << w.Content();
  // The width field in page units.
  w.SelectRunAndPath();
  w.form.LinieEd->setValue(3.5);
  // Setting the field's value is enough to apply the width; no other control is pressed.
  EXPECT_EQ(w.Count("3.5 w\r\n"), 1u) << w.Content();
  // The exchange button: yellow strokes, the swatches swapped.
  w.SelectRunAndPath();
  w.form.ColorChangeBtn->click();
  EXPECT_EQ(w.form.Shape1->Brush().Color, QColor(255, 255, 0));
  // Yellow is (255, 255, 0), so the stroke command reads 1 1 0 RG.
  EXPECT_EQ(w.Count("1 1 0 RG\r\n"), 1u) << w.Content();
  // The point menu's fill rule on the path being edited.
  for (uint32_t i = 0; i < w.form.texte.Count(); ++i)
    if (w.form.texte[i].objtyp == kObjPath && w.form.texte[i].stroke) w.form.LineObj = static_cast<int32_t>(i);
  // The fill rule acts on the object in LineObj, found by the scan above, and not on the
  // selection. It is called twice: on a stroked path, where S has to stay, and after filling,
  // where F becomes f*.
  w.form.OddEvenActionExecute();
  EXPECT_EQ(w.Count("S\r\n"), 1u) << "a stroked open path has no rule to change";
  w.SelectRunAndPath();
  w.form.FilledActionExecute();
  EXPECT_EQ(w.Count("F\r\n"), 1u) << w.Content();
  w.form.OddEvenActionExecute();
  // F fills by the nonzero winding rule and f* by the even-odd rule, so the star is the whole
  // change.
  EXPECT_EQ(w.Count("f*\r\n"), 1u) << w.Content();
  const std::string saved = w.SaveChecked("panel.pdf").string();
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", saved}).status, 0);
  // Remove all shading objects on this page.
  EXPECT_EQ(w.Count(" sh"), 1u);
  w.Trigger("RemoveShadingAction");
  EXPECT_EQ(w.Count(" sh"), 0u) << w.Content();
  // The shading's name must go together with its operator; a name left without sh would be a stray
  // operand in the content.
  EXPECT_EQ(w.Count("/Sh0"), 0u);
  for (uint32_t i = 0; i < w.form.texte.Count(); ++i) EXPECT_FALSE(w.form.texte[i].selected);
  w.SaveChecked("noshading.pdf");
}

TEST(RestyleCommands, ForegroundOfAllTextAndPageBackground) {
  RestyleWindow w;
  ASSERT_TRUE(w.Open());
  w.form.Shape1->SetBrushColor(QColor(0, 255, 0));
  w.Trigger("SetForeGroundBtn");
  // Two matches, one for Hello and one for World, although nothing was selected beforehand.
  EXPECT_EQ(w.Count("0 1 0 rg\r"), 2u) << w.Content();
  EXPECT_TRUE(w.form.Act(QStringLiteral("selectallcheck"))->isChecked());
  for (uint32_t i = 0; i < w.form.texte.Count(); ++i) EXPECT_FALSE(w.form.texte[i].selected);
  // The background fills the whole box, its corner at (100, 100) included.
  w.form.Shape2->SetBrushColor(QColor(255, 0, 0));
  // The command must leave this check box as the user had it, so its state is kept for comparison.
  const bool back = w.form.PasteinBackCheck->isChecked();
  w.Trigger("SetPageBackground");
  EXPECT_EQ(w.form.PasteinBackCheck->isChecked(), back);
  bool found = false;
  for (uint32_t i = 0; i < w.form.texte.Count(); ++i) {
    const ttext& o = w.form.texte[i];
    if (o.objtyp != kObjPath || !o.fill || !o.path || o.path->Count() < 4) continue;
    // The limits start far outside the page in the wrong direction, so the first point replaces
    // all four.
    float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
    for (uint32_t k = 0; k < o.path->Count(); ++k) {
      const TPathPoint& p = (*o.path)[k];
      x1 = std::min(x1, p.x2), y1 = std::min(y1, p.y2), x2 = std::max(x2, p.x2), y2 = std::max(y2, p.y2);
    }
    // The box runs from 100 to 712 and from 100 to 892. A rectangle of the right size drawn from
    // the origin would end at 612 and 792 and not match.
    if (std::abs(x1 - 100) < 0.5f && std::abs(y1 - 100) < 0.5f && std::abs(x2 - 712) < 0.5f &&
        std::abs(y2 - 892) < 0.5f)
      found = true;
  }
  EXPECT_TRUE(found) << w.Content();
  const auto saved = w.SaveChecked("background.pdf");
  const auto text = testsupport::Run({"pdftotext", saved.string(), "-"});
  EXPECT_NE(text.out.find("Hello"), std::string::npos);
}

// Escape during "Set font color of all text" puts back every page done before it.
TEST(RestyleCommands, EscapePutsBackThePagesDone) {
  // Pages are objects 3 to 5, their contents 6 to 8 and the shared font 9, again by the order of
  // the Add calls.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  for (int i = 0; i < 3; ++i)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents " + std::to_string(6 + i) +
          " 0 R /Resources << /Font << /F1 9 0 R >> >> >>");
  for (int i = 0; i < 3; ++i)
    d.Add(minipdf::Stream("", "BT /F1 12 Tf 20 200 Td (Page" + std::to_string(i + 1) + ") Tj ET\n"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  RestyleWindow w;
  ASSERT_TRUE(w.OpenChecked(d.Build(), "three.pdf"));
  std::vector<std::string> before;
  for (uint32_t i = 0; i < 3; ++i) before.push_back(testsupport::PageContent(w.form.pages[i]));
  // Escape comes once page 1 is done, while the command asks for events before page 2.
  QTimer watch;
  // With an interval of 0 the timer fires whenever events are processed. The command runs to its
  // end inside one call, so only its own pauses for events let this watcher look at page 1.
  watch.setInterval(0);
  int pagesdone = 0;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (testsupport::PageContent(w.form.pages[0]) != before[0]) {
      pagesdone = 1;
      w.form.escapepressed = true;
      watch.stop();
    }
  });
  watch.start();
  w.form.Shape1->SetBrushColor(QColor(0, 0, 255));
  w.form.SetForeGroundBtnExecute();
  watch.stop();
  // Without this check the test could pass with Escape never sent or sent before any work was
  // done.
  EXPECT_EQ(pagesdone, 1);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(testsupport::PageContent(w.form.pages[i]), before[i]) << i;
  EXPECT_FALSE(w.form.modifieddocument);
  // Without Escape every page takes the colour.
  w.form.SetForeGroundBtnExecute();
  // escapepressed was not cleared by the test, so this run also shows that an earlier Escape does
  // not stop the next command.
  for (uint32_t i = 0; i < 3; ++i)
    EXPECT_NE(testsupport::PageContent(w.form.pages[i]).find("0 0 1 rg\r"), std::string::npos) << i;
  EXPECT_TRUE(w.form.modifieddocument);
}

// One font named /F1 on page 1 and /Fa on page 2: the font of all text writes each page's name.
TEST(RestyleCommands, FontOfAllTextNamesTheFontAsEachPageDoes) {
  // Both pages refer to the same font object 7, but under different names in their resources.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 6 0 R /Resources << /Font << /Fa 7 0 R >> >> >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 20 200 Td (One) Tj ET\n"));
  d.Add(minipdf::Stream("", "BT /Fa 12 Tf 20 200 Td (Two) Tj ET\n"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  RestyleWindow w;
  ASSERT_TRUE(w.OpenChecked(d.Build(), "twonames.pdf"));
  QStringList offered;
  w.Answer(
      [&](QDialog* dialog) {
        auto* f = dynamic_cast<TFontForm*>(dialog);
        for (int i = 0; i < f->ComboBox1->count(); ++i) offered << f->ComboBox1->itemText(i);
        f->ComboBox1->setCurrentIndex(0);
        // 150 % of the pages' size 12 gives the 18 expected below.
        f->FontSizeEd->setValue(150);
        return int(QDialog::Accepted);
      },
      [&] { w.form.ChangeFontOfAllObjectsExecute(); });
  // Offered under its last page's name (then the fonts the program added, on every page).
  ASSERT_GE(offered.size(), 1);
  // The font is shared, so it is offered once and not again under page 1's name.
  EXPECT_FALSE(offered.contains(QStringLiteral("/F1 (/Helvetica)"))) << offered.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(offered[0].startsWith(QStringLiteral("/Fa ("))) << offered[0].toStdString();
  const std::string one = testsupport::PageContent(w.form.pages[0]), two = testsupport::PageContent(w.form.pages[1]);
  // The entry chosen was /Fa, yet page 1 must write /F1: its resources have no /Fa, and the text
  // would lose its font.
  EXPECT_NE(one.find("/F1 18 Tf"), std::string::npos) << one;
  EXPECT_NE(two.find("/Fa 18 Tf"), std::string::npos) << two;
  const auto saved = w.SaveChecked("twonames-out.pdf");
  const auto text = testsupport::Run({"pdftotext", saved.string(), "-"});
  EXPECT_NE(text.out.find("One"), std::string::npos);
  EXPECT_NE(text.out.find("Two"), std::string::npos);
}

}  // namespace
