// What a new user meets in the window: a click changes nothing, windows fit the screen, the
// commands wait for a document, Undo waits for an edit, the split question defaults to keeping
// the file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "annotations/AnnotationForm.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "app/PageViewTestSupport.h"
#include "app/SplitObjectsForm.h"
#include "app/Texts.h"
#include "app/WindowFit.h"

using namespace vellumor;

namespace {

// A line of text and a text field below it.
std::string TextAndFieldPage() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >> >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R]"
        " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>");
  d.Add(minipdf::Stream("", "BT /F1 24 Tf 72 700 Td (SOME TEXT) Tj ET\n"));
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) /Rect [72 500 300 530] /P 3 0 R"
        " /DA (/Helv 12 Tf 0 g) >>");
  return d.Build();
}

struct TrialView : testsupport::PageViewWindow {
  QPoint At(QPoint pagepixel) const {
    const TPageRec& p = form.pages[0];
    return form.windowHandle()->mapFromGlobal(form.PaintBox1->mapToGlobal(pagepixel + QPoint(p.paintposx, p.paintposy)));
  }
  void Click(QPoint pagepixel) {
    QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, At(pagepixel));
    QApplication::processEvents();
  }
};

bool Enabled(TMainForm& form, const char* name) {
  if (QAction* a = form.Act(QString::fromLatin1(name))) return a->isEnabled();
  QMenu* menu = form.menusbyname.value(QString::fromLatin1(name));
  return menu && menu->menuAction()->isEnabled();
}

}  // namespace

TEST(NewUserTrial, ClicksThatOnlySelectLeaveTheDocumentUnchanged) {
  TrialView v;
  ASSERT_TRUE(v.OpenChecked(TextAndFieldPage(), "clicks.pdf"));
  ASSERT_FALSE(v.form.modifieddocument);
  const double s = v.S();
  const struct {
    const char* what;
    QPoint at;
  } clicks[] = {
      {"text", QPoint(int(100 * s), int((792 - 705) * s))},
      {"text field", QPoint(int(150 * s), int((792 - 515) * s))},
      {"empty page", QPoint(int(400 * s), int(400 * s))},
      {"beside the page", QPoint(-3, int(300 * s))},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.what);
    v.Click(c.at);
    EXPECT_FALSE(v.form.modifieddocument);
    EXPECT_FALSE(v.form.windowTitle().endsWith(QStringLiteral("*]")));
  }
}

TEST(NewUserTrial, EveryShownWindowFitsTheScreen) {
  TrialView v;
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_FALSE(area.isEmpty());
  // A remembered placement from a larger screen, and the annotation window as a field shows it.
  QDialog big;
  big.setGeometry(area.right() - 50, area.top() + 40, area.width() * 2, area.height() + 300);
  big.show();
  QApplication::processEvents();
  EXPECT_TRUE(area.contains(big.frameGeometry())) << big.frameGeometry().x() << "," << big.frameGeometry().width();
  ASSERT_TRUE(v.OpenChecked(TextAndFieldPage(), "fit.pdf"));
  v.Click(QPoint(int(150 * v.S()), int((792 - 515) * v.S())));
  ASSERT_TRUE(AnnotationForm && AnnotationForm->isVisible());
  EXPECT_TRUE(area.contains(AnnotationForm->frameGeometry()));
}

TEST(NewUserTrial, DocumentCommandsWaitForADocumentAndUndoForAnEdit) {
  TrialView v;
  const char* needing[] = {"SaveAction", "FileSaveas1", "FilePrint1", "page3", "myedit7"};
  // At the start and after a failed opening: no document, no page number, nothing to save.
  for (int round = 0; round < 2; ++round) {
    for (const char* name : needing) EXPECT_FALSE(Enabled(v.form, name)) << name << " round " << round;
    EXPECT_TRUE(v.form.PageEdit->text().isEmpty()) << v.form.PageEdit->text().toStdString();
    EXPECT_TRUE(Enabled(v.form, "FileOpen1"));
    testsupport::WriteBytes(v.dir / "broken.pdf", "%PDF-1.4\nnothing here\n%%EOF\n");
    EXPECT_FALSE(v.form.openthePDFnow(v.dir / "broken.pdf"));
  }
  ASSERT_TRUE(v.OpenChecked(TextAndFieldPage(), "good.pdf"));
  for (const char* name : needing) EXPECT_TRUE(Enabled(v.form, name)) << name;
  EXPECT_EQ(v.form.PageEdit->text(), QStringLiteral("1 ") + Text(28) + QStringLiteral("1"));
  // The page as read is no step to go back to.
  EXPECT_FALSE(v.form.EditUndogobacktothesavedstate1->isEnabled());
}

TEST(NewUserTrial, TheSplitQuestionDefaultsToKeepingTheFile) {
  TrialView v;
  ASSERT_TRUE(v.form.SplitObjectsForm);
  EXPECT_TRUE(v.form.SplitObjectsForm->CancelBtn->isDefault());
  EXPECT_FALSE(v.form.SplitObjectsForm->SplitBtn->isDefault());
  // Asked once per document: reading the document back from a command's copy does not ask again.
  ASSERT_TRUE(v.OpenChecked(TextAndFieldPage(), "split.pdf"));
  EXPECT_TRUE(v.form.firsthint);
  v.form.firsthint = false;
  ASSERT_EQ(v.form.openfilenow(v.file), 0);
  EXPECT_FALSE(v.form.firsthint);
  ASSERT_TRUE(v.form.openthePDFnow(v.file));
  EXPECT_TRUE(v.form.firsthint);
}
