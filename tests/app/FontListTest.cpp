// The "Fonts..." command: the list shows one row per font record, and choosing "Delete font"
// refuses a font added since opening, does nothing without a selected row, and leaves no
// objects marked for the next save.
#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>

#include "MiniPdf.h"
#include "app/FontListForm.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "platform/ModalHook.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

// Answers the font list with `answer` after letting `inspect` look at it; records messages.
struct FontListResponder {
  // Counts font lists only; messages and other dialogs leave it alone, so 0 means the command
  // never got as far as its list.
  int shown = 0;
  int answer = QDialog::Rejected;
  // Runs while the list is still up and before `answer` is returned, so it can read rows or change
  // the selection the command then acts on.
  std::function<void(TFontListForm&)> inspect;
  std::vector<ModalRequest> messages;
  FontListResponder() {
    // The hook holds `this`, so the responder must stay at one address while installed; the
    // destructor takes the hook out again.
    SetModalResponder([this](const ModalRequest& r) -> int {
      if (r.kind == ModalRequest::Message) {
        messages.push_back(r);
        return QMessageBox::Ok;
      }
      auto* list = dynamic_cast<TFontListForm*>(r.dialog);
      if (!list) return QDialog::Rejected;
      ++shown;
      if (inspect) inspect(*list);
      return answer;
    });
  }
  ~FontListResponder() { SetModalResponder({}); }
};

// One page using a standard font /F1 and a TrueType font /F2 with an embedded program.
std::string TwoFontFile() {
  // Objects are numbered in the order they are added, from 1: catalog, page tree, page, content,
  // the two fonts, descriptor. The references in the strings rely on that order, so an object put
  // in between shifts them all.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> "
        "/Contents 4 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf (a) Tj /F2 12 Tf (b) Tj ET"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // /FirstChar and /LastChar are both 32, so /Widths has exactly one entry.
  d.Add("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Other /FirstChar 32 /LastChar 32 /Widths [500] "
        "/FontDescriptor 7 0 R >>");
  d.Add("<< /Type /FontDescriptor /FontName /ABCDEF+Other /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>");
  return d.Build();
}

class FontListTest : public ::testing::Test {
 protected:
  void Open() {
    const auto file = dir / "fonts.pdf";
    testsupport::WriteBytes(file, TwoFontFile());
    // Checks the built file on its own first, so a mistake in the object strings shows here and
    // not as a failed open.
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", file.string()}).status, 0);
    ASSERT_TRUE(form.openthePDFnow(file));
    // The tests index fonts[0] and fonts[1] directly.
    ASSERT_GE(form.fonts.Count(), 2u);
  }
  static QStringList Row(QTreeWidget* list, int i) {
    QStringList cells;
    for (int c = 0; c < 5; ++c) cells << list->topLevelItem(i)->text(c);
    return cells;
  }

  // Members are destroyed in reverse order: the form goes while the hook is still installed, then
  // the hook is cleared, and the folder goes last.
  TempDir dir;
  FontListResponder responder;
  TMainForm form;
};

TEST_F(FontListTest, CommandSitsInTheAdvancedMenu) {
  ASSERT_NE(form.FontListAction, nullptr);
  EXPECT_EQ(form.FontListAction->text(), QStringLiteral("&Fonts..."));
  auto* menu = form.findChild<QMenu*>(QStringLiteral("advanced1"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->title(), QStringLiteral("&Advanced"));
  EXPECT_TRUE(menu->actions().contains(form.FontListAction));
  EXPECT_EQ(form.FontListForm->windowTitle(), QStringLiteral("Fonts..."));
  EXPECT_EQ(form.FontListForm->ListView1->columnCount(), 5);
}

TEST_F(FontListTest, NoDocumentShowsNothing) {
  form.FontListActionExecute();
  EXPECT_EQ(responder.shown, 0);
}

TEST_F(FontListTest, OneRowPerFontRecordInListOrder) {
  Open();
  // The cells follow the records, whatever the loader filled in; give the second record a
  // program of 5000 bytes and the first no program.
  form.fonts[0].hasprogramlen = false;
  form.fonts[1].hasprogramlen = true;
  // 5000 / 1024 is 4.88, and the size cell expected below is "4 KByte": the fraction is dropped,
  // not rounded up.
  form.fonts[1].programstreamlen = 5000;
  QList<QStringList> rows;
  int current = -1;
  // The cells are copied out while the list is shown; the checks then run on the copies after the
  // command has returned.
  responder.inspect = [&](TFontListForm& f) {
    for (int i = 0; i < f.ListView1->topLevelItemCount(); ++i) rows << Row(f.ListView1, i);
    current = f.ListView1->indexOfTopLevelItem(f.ListView1->currentItem());
  };
  form.FontListActionExecute();
  ASSERT_EQ(responder.shown, 1);
  ASSERT_EQ(rows.size(), static_cast<int>(form.fonts.Count()));
  for (uint32_t i = 0; i < form.fonts.Count(); ++i) {
    const TFontRec& font = form.fonts[i];
    EXPECT_EQ(rows[i][0], QString::fromStdU16String(font.resname));
    EXPECT_EQ(rows[i][1], QString::fromStdU16String(font.basefont));
    EXPECT_EQ(rows[i][4], QString::fromLatin1(FontKindText(font)));
  }
  EXPECT_EQ(rows[0][0], QStringLiteral("/F1"));
  EXPECT_EQ(rows[0][2], Text(150));
  EXPECT_EQ(rows[0][3], QString());
  EXPECT_EQ(rows[1][0], QStringLiteral("/F2"));
  EXPECT_EQ(rows[1][2], Text(149));
  EXPECT_EQ(rows[1][3], QStringLiteral("4 KByte    "));
  // The list opens with its first row current. The delete test below selects nothing itself and
  // relies on this to reach fonts[0].
  EXPECT_EQ(current, 0);
  EXPECT_TRUE(responder.messages.empty());
}

TEST_F(FontListTest, AddedFontCannotBeDeleted) {
  Open();
  // This flag is what makes the command treat the record as added since opening and refuse with
  // message 173.
  form.fonts[0].allpages = true;
  responder.answer = FontListDeleteResult;
  form.FontListActionExecute();
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, Text(173));
  EXPECT_EQ(responder.messages[0].icon, QMessageBox::Critical);
  EXPECT_EQ(form.todellist.Count(), 0u);
}

TEST_F(FontListTest, DeleteWithoutSelectedRowOrCancelDoesNothing) {
  Open();
  form.fonts[0].allpages = true;  // would give message 173 if it were taken
  responder.answer = FontListDeleteResult;
  // In Qt this removes the selection but leaves the current item in place, so the command has to
  // go by the selected row, not the current one.
  responder.inspect = [](TFontListForm& f) { f.ListView1->clearSelection(); };
  form.FontListActionExecute();
  EXPECT_TRUE(responder.messages.empty());

  responder.inspect = {};
  // Second case: a row may be selected now and fonts[0] still has its flag, so a cancel wrongly
  // taken as a delete would show up as message 173.
  responder.answer = QDialog::Rejected;
  form.FontListActionExecute();
  EXPECT_EQ(responder.shown, 2);
  EXPECT_TRUE(responder.messages.empty());
  EXPECT_EQ(form.todellist.Count(), 0u);
}

TEST_F(FontListTest, DeleteFontButtonClosesWithItsResult) {
  Open();
  int result = -1;
  // Replaces the fixture's hook for this test, so responder.shown and responder.messages record
  // nothing here.
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* list = dynamic_cast<TFontListForm*>(r.dialog);
    if (!list) return QMessageBox::Ok;
    // Clicks the real button and hands the dialog's own result back to the command, where the
    // other tests supply the delete result themselves.
    list->BitBtn2->click();
    result = list->result();
    return result;
  });
  form.FontListActionExecute();
  EXPECT_EQ(result, FontListDeleteResult);
  EXPECT_EQ(form.todellist.Count(), 0u);  // filled only while the command runs
}

}  // namespace
