// Optional content and form XObjects through the main window: "Layer..." in the Advanced menu
// with the /Order tree, a layer switched off vanishing from every page, and forms split into the
// page content after the question (asked once per file), with nested forms, a form that names
// itself, and the renamed resources the split content brings along.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "app/AppTestSupport.h"
#include "app/LayerForm.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/SplitObjectsForm.h"
#include "render/PaintBox.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

void Open(TMainForm& form, const testsupport::TempDir& dir, const std::string& pdf) {
  const auto file = dir / "file.pdf";
  testsupport::WriteBytes(file, pdf);
  const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", file.string()});
  ASSERT_EQ(check.status, 0) << check.out;
  ASSERT_TRUE(form.openthePDFnow(file));
}

// The kinds of page p's objects: T text, I picture, P path (clipping paths too; markers left out).
std::string Kinds(TMainForm& form, int32_t p) {
  form.InterpretPageAgain(p);
  std::string s;
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.page != p + 1 || o.saveclippath || o.restoreclippath || o.objtyp > kObjPath) continue;
    s += "TIP"[o.objtyp];
  }
  return s;
}

// Two pages each drawing a line in layer A (through a membership dictionary naming A alone, as
// a plain reference), one in layer B and one outside; /Order lists A, then a labelled list with B.
std::string LayeredFile() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [6 0 R 7 0 R] "
        "/D << /Order [6 0 R [(Group) 7 0 R]] >> >> >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R "
                           "/Resources << /Properties << /A 8 0 R /B 7 0 R >> >> >>";
  d.Add(page);
  d.Add(page);
  d.Add(minipdf::Stream("", "/OC /A BDC 0 0 m 1 1 l S EMC /OC /B BDC 0 0 m 2 2 l S EMC 0 0 m 3 3 l S"));
  d.Add("<< /Type /OCG /Name (Layer A) >>");
  d.Add("<< /Type /OCG /Name (Layer B) >>");
  d.Add("<< /Type /OCMD /OCGs 6 0 R >>");
  return d.Build();
}

}  // namespace

TEST(Layers, LayerDialogSwitchesALayerOffOnEveryPage) {
  testsupport::TempDir dir;
  TMainForm form;
  std::vector<std::string> nodes;
  int dialogs = 0;
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* layers = dynamic_cast<TLayerForm*>(r.dialog);
    if (!layers) return QDialog::Rejected;
    ++dialogs;
    nodes.clear();
    for (QTreeWidgetItemIterator it(layers->TreeView1); *it; ++it) nodes.push_back((*it)->text(0).toStdString());
    // Layer A off.
    layers->TreeView1->setCurrentItem(layers->TreeView1->topLevelItem(0));
    layers->BitBtn3Click();
    return QDialog::Accepted;
  });
  Open(form, dir, LayeredFile());
  EXPECT_EQ(Kinds(form, 0), "PPP");

  // "Layer..." stands after "Fonts..." in the Advanced menu.
  QMenu* advanced = form.menuBar()->findChild<QMenu*>(QStringLiteral("advanced1"));
  ASSERT_TRUE(advanced);
  const QList<QAction*> items = advanced->actions();
  const qsizetype fonts = items.indexOf(form.FontListAction);
  ASSERT_GE(fonts, 0);
  EXPECT_GT(items.indexOf(form.LayerBtn), fonts);
  EXPECT_EQ(form.LayerBtn->text(), QStringLiteral("La&yer..."));

  form.LayerBtn->trigger();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(nodes, (std::vector<std::string>{"Layer A", "Group", "Layer B"}));
  // A's line is gone from both pages; B's and the free one stay.
  EXPECT_EQ(Kinds(form, 0), "PP");
  EXPECT_EQ(Kinds(form, 1), "PP");
  SetModalResponder({});
}

TEST(FormSplitting, FormsBecomePageContentAfterTheQuestion) {
  // The page draws /Fm1 twice; Fm1 draws a line and its own /Inner, which writes text in a font
  // of its own resources and names itself as /Me.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
        "/Resources << /XObject << /Fm1 5 0 R >> >> >>");
  d.Add(minipdf::Stream("", "q 1 0 0 1 50 50 cm /Fm1 Do Q q 1 0 0 1 150 150 cm /Fm1 Do Q 0 0 m 9 9 l S"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /Inner 6 0 R >> >>",
                        "0 0 m 100 100 l S /Inner Do"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] "
                        "/Resources << /Font << /F1 7 0 R >> /XObject << /Me 6 0 R >> >>",
                        "BT /F1 10 Tf (Hi) Tj ET /Me Do"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  testsupport::TempDir dir;

  struct Case {
    const char* name;
    int answer;
    bool alwayschecked;  // "Split form XObjects" checked before opening
    int questions;
    std::string kinds;
  } cases[] = {
      // Each form: its box as a clipping path, then its content; /Me inside /Inner stays a picture.
      {"split", TSplitObjectsForm::mrSplit, false, 1, "PPPTIPPPTIP"},
      {"cancel keeps the forms", TSplitObjectsForm::mrCancel, false, 1, "IIP"},
      {"always split", TSplitObjectsForm::mrAll, false, 1, "PPPTIPPPTIP"},
      {"checked before: no question", 0, true, 0, "PPPTIPPPTIP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMainForm form;
    int questions = 0;
    SetModalResponder([&](const ModalRequest& r) -> int {
      if (!dynamic_cast<TSplitObjectsForm*>(r.dialog)) return QDialog::Rejected;
      ++questions;
      return c.answer;
    });
    form.DivideFormsCheck->setChecked(c.alwayschecked);
    Open(form, dir, d.Build());
    const std::string kinds = Kinds(form, 0);
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(kinds, c.kinds);
    if (c.answer == TSplitObjectsForm::mrAll) {
      EXPECT_TRUE(form.DivideFormsCheck->isChecked());
    }
    if (kinds.find('T') == std::string::npos) continue;
    // The text's font is the form's, under its document-wide name, which the content now uses
    // and which is marked for saving.
    std::u16string fontname;
    for (uint32_t i = 0; i < form.texte.Count(); ++i)
      if (form.texte[i].objtyp == kObjText && form.texte[i].fontnr >= 0)
        fontname = form.fonts[static_cast<uint32_t>(form.texte[i].fontnr)].basefont;
    EXPECT_EQ(fontname, u"/Helvetica");
    const std::string content = testsupport::PageContent(form.pages[0]);
    bool marked = false;
    for (uint32_t i = 0; i < form.ress.Count(); ++i) {
      const TRessRename& r = form.ress[i];
      if (r.kind != TRessRename::rkFont) continue;
      const std::string name(r.newname.begin(), r.newname.end());
      EXPECT_NE(content.find(name + " 10 Tf"), std::string::npos) << name;
      marked |= r.used;
    }
    EXPECT_TRUE(marked);
    EXPECT_EQ(content.find("/Fm1 Do"), std::string::npos);
    // A second run asks nothing more and splits nothing more.
    EXPECT_EQ(Kinds(form, 0), kinds);
    EXPECT_EQ(questions, c.questions);
    SetModalResponder({});
  }
}

// A form met while the page view paints: the question is not asked inside the paint event (a
// modal dialog there leaves the window unpainted), it follows the paint, and "Split" reads the
// page again with the form split.
TEST(FormSplitting, QuestionMetWhilePaintingFollowsThePaint) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
        "/Resources << /XObject << /Fm1 5 0 R >> >> >>");
  d.Add(minipdf::Stream("", "/Fm1 Do"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 m 100 100 l S"));
  testsupport::TempDir dir;
  TMainForm form;
  int questions = 0, duringpaint = 0;
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (!dynamic_cast<TSplitObjectsForm*>(r.dialog)) return QDialog::Rejected;
    ++questions;
    if (PageViewPainting()) ++duringpaint;
    return TSplitObjectsForm::mrSplit;
  });
  Open(form, dir, d.Build());
  form.resize(800, 600);
  form.show();
  form.PaintBox1->repaint();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(duringpaint, 0);
  std::string kinds;
  for (uint32_t i = 0; i < form.texte.Count(); ++i) {
    const ttext& o = form.texte[i];
    if (o.page == 1 && !o.saveclippath && !o.restoreclippath && o.objtyp <= kObjPath) kinds += "TIP"[o.objtyp];
  }
  EXPECT_EQ(kinds, "PP") << "the form's box as a clip, then its line";
  SetModalResponder({});
}

// Pages whose /Contents name the same stream share one decoded buffer. Interpreting them reads
// that buffer without copying it (a file repeating one page thousands of times would otherwise
// hold a copy per page viewed), and a split gives only the page it happens on a buffer of its own.
TEST(FormSplitting, PagesSharingContentStayApartFromASplit) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>");
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
                           "/Resources << /XObject << /Fm1 5 0 R >> >> >>";
  d.Add(page);
  d.Add(minipdf::Stream("", "/Fm1 Do 0 0 m 9 9 l S"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 m 100 100 l S"));
  d.Add(page);
  testsupport::TempDir dir;
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split ? "forms split" : "forms kept");
    TMainForm form;
    SetModalResponder([&](const ModalRequest& r) -> int {
      if (!dynamic_cast<TSplitObjectsForm*>(r.dialog)) return QDialog::Rejected;
      return split ? TSplitObjectsForm::mrSplit : TSplitObjectsForm::mrCancel;
    });
    Open(form, dir, d.Build());
    ASSERT_TRUE(form.pages[0].content.Shared());
    EXPECT_EQ(Kinds(form, 0), split ? "PPP" : "IP");
    EXPECT_EQ(testsupport::PageContent(form.pages[1]).rfind("/Fm1 Do 0 0 m 9 9 l S", 0), 0u)
        << "the other page keeps its content";
    if (split) {
      EXPECT_EQ(testsupport::PageContent(form.pages[0]).find("/Fm1 Do"), std::string::npos);
      EXPECT_FALSE(form.pages[0].content.Shared());
      EXPECT_EQ(form.pages[0].contentlen, static_cast<int32_t>(form.pages[0].content.size()));
    } else {
      EXPECT_TRUE(form.pages[0].content.Shared()) << "reading copied the shared content";
    }
    // The answer holds for the file: the second page follows it, from the shared content.
    EXPECT_EQ(Kinds(form, 1), split ? "PPP" : "IP");
    EXPECT_EQ(testsupport::PageContent(form.pages[0]), testsupport::PageContent(form.pages[1]));
    SetModalResponder({});
  }
}

// A form that is a transparency group is split only while "Also split grouped XObjects..." is on,
// and then in its place: its matrix and its box come along as a frame.
TEST(FormSplitting, GroupedFormSplitOnlyWhenAskedAndInItsPlace) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /XObject << /Fm1 5 0 R >> >> >>");
  d.Add(minipdf::Stream("", "q /Fm1 Do Q\n"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /Group << /S /Transparency >> /Matrix [1 0 0 1 200 300] "
                        "/BBox [0 0 300 100] /Resources << /Font << /F1 6 0 R >> >>",
                        "BT /F1 20 Tf 10 10 Td (Grouped) Tj ET 0 0 1 rg 0 50 400 10 re f"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  testsupport::TempDir dir;
  const auto source = dir / "file.pdf";
  testsupport::WriteBytes(source, d.Build());
  const std::string before = testsupport::Run({"pdftotext", "-bbox", source.string(), "-"}).out;
  const auto word = [](const std::string& bbox) {
    const size_t at = bbox.find(">Grouped<");
    return at == std::string::npos ? std::string() : bbox.substr(bbox.rfind("<word", at), at - bbox.rfind("<word", at));
  };
  ASSERT_FALSE(word(before).empty());
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped);
    TMainForm form;
    SetModalResponder([](const ModalRequest&) { return int(QDialog::Rejected); });
    form.DivideFormsCheck->setChecked(true);
    QAction* option = form.Act(QStringLiteral("SplitGroupedXObjects"));
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->isEnabled());
    option->setChecked(grouped);
    Open(form, dir, d.Build());
    EXPECT_EQ(Kinds(form, 0).find('T') != std::string::npos, grouped);
    const std::string content = testsupport::PageContent(form.pages[0]);
    EXPECT_EQ(content.find("/Fm1 Do") == std::string::npos, grouped);
    if (!grouped) continue;
    const auto saved = testsupport::SaveCheckedCopy(form, dir / "split.pdf");
    // The word stands where the form drew it; the bar is cut at the box's right edge (x 500).
    EXPECT_EQ(word(testsupport::Run({"pdftotext", "-bbox", saved.string(), "-"}).out), word(before));
    const std::string trace = testsupport::Run({"mutool", "trace", saved.string(), "1"}).out;
    EXPECT_NE(trace.find("<clip_path"), std::string::npos);
    SetModalResponder({});
  }
  SetModalResponder({});
}
