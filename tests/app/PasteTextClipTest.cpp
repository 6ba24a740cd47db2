// "Paste text from the clipboard and select position...": the command picks the Add text tool;
// the next press opens its dialog holding the clipboard's text, and accepting it writes that text
// at the press. Only that one press takes the clipboard.
//
// Helvetica (not embedded, WinAnsi) on a Letter page, 100 %, 96 dpi.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QTest>
#include <cmath>
#include <string>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/PageViewTestSupport.h"

using namespace vellumor;

namespace {

struct PasteClipWindow : testsupport::PageViewWindow {
  QStringList shown;  // what each Add text dialog held when it opened
  PasteClipWindow() {
    SetModalResponder([this](const ModalRequest& r) -> int {
      auto* dialog = dynamic_cast<TAddTextForm*>(r.dialog);
      if (r.kind != ModalRequest::Dialog || !dialog) return QMessageBox::Ok;
      shown.push_back(dialog->Memo1->toPlainText());
      if (dialog->Memo1->toPlainText().isEmpty()) return int(QDialog::Rejected);
      dialog->FontSizeEd->setValue(14);
      return int(QDialog::Accepted);
    });
  }
  ~PasteClipWindow() {
    SetModalResponder({});
    QApplication::clipboard()->clear();
  }
  bool Open() {
    return OpenChecked(minipdf::HelveticaPage("BT /F1 20 Tf 72 700 Td (Already here) Tj ET\n"), "paste.pdf");
  }
  void ClickAt(double x, double y) {
    const TPageRec& p = form.pages[0];
    const QPoint px(static_cast<int>(std::lround(x * S())), p.pixheight - static_cast<int>(std::lround(y * S())) - 1);
    const QPoint at =
        form.windowHandle()->mapFromGlobal(form.PaintBox1->mapToGlobal(px + QPoint(p.paintposx, p.paintposy)));
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, Qt::ShiftModifier, at);
    QApplication::processEvents();
    QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, Qt::ShiftModifier, at);
    QApplication::processEvents();
  }
  std::string Text() {
    return testsupport::Run({"pdftotext", "-layout", SaveChecked("out.pdf").string(), "-"}).out;
  }
};

}  // namespace

TEST(PasteTextClip, NextPressOfTheAddTextToolTypesTheClipboard) {
  PasteClipWindow w;
  ASSERT_TRUE(w.Open());
  QApplication::clipboard()->setText(QStringLiteral("From the clipboard"));
  QAction* paste = w.form.Act(QStringLiteral("PasteTextClipAction"));
  ASSERT_NE(paste, nullptr);
  ASSERT_TRUE(paste->isEnabled());
  paste->trigger();
  EXPECT_TRUE(w.form.Act(QStringLiteral("TextAusgeben1"))->isChecked());
  w.ClickAt(100, 400);
  ASSERT_EQ(w.shown.size(), 1);
  EXPECT_EQ(w.shown[0], QStringLiteral("From the clipboard"));
  const std::string text = w.Text();
  EXPECT_NE(text.find("From the clipboard"), std::string::npos) << text;
  EXPECT_NE(text.find("Already here"), std::string::npos) << text;

  // The next press with the tool opens an empty dialog (refused here): nothing more is written.
  w.ClickAt(100, 300);
  ASSERT_EQ(w.shown.size(), 2);
  EXPECT_EQ(w.shown[1], QString());
  EXPECT_EQ(w.Text(), text);
}

// Picking another tool first drops the pending paste.
TEST(PasteTextClip, AnotherToolDropsThePaste) {
  PasteClipWindow w;
  ASSERT_TRUE(w.Open());
  QApplication::clipboard()->setText(QStringLiteral("Not wanted"));
  w.form.Act(QStringLiteral("PasteTextClipAction"))->trigger();
  w.Tool("Zeiger1Btn");
  w.Tool("TextAusgeben1");
  w.ClickAt(100, 400);
  ASSERT_EQ(w.shown.size(), 1);
  EXPECT_EQ(w.shown[0], QString());
  EXPECT_EQ(w.Text().find("Not wanted"), std::string::npos);
}
