// The translation editor edits the live dictionary and saves it to the settings folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTimer>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/Texts.h"
#include "app/TranslateForm.h"
#include "core/Translation.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::Responder;

namespace {

// The row of an English text, added to the dictionary first when it is not there.
int RowOf(const std::u16string& english) {
  // The call is made for its side effect of adding an unknown text; the translation it delivers is
  // not used.
  std::u16string ignored;
  TranslateText(ignored, english);
  for (uint32_t r = 0; r < TranslationRowCount(); ++r)
    if (TranslationCell(r, 0) == english) return static_cast<int>(r);
  return -1;
}

// Returns the raw bytes of the file, so a text has to be searched for in its stored encoding,
// which Utf16le produces.
std::string SavedDictionary() { return testsupport::ReadText((SettingsFolder() + "/translate.dat").toStdString()); }

// Writes the low byte of each unit first: "E" (0x0045) becomes the bytes 45 00.
std::string Utf16le(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return out;
}

}  // namespace

TEST(TranslateForm, AnEditIsSavedWhenTheWindowClosesBeforeTheTimer) {
  Responder responder;
  TMainForm form;  // loads the dictionary from the test's settings folder
  TTranslateForm& editor = *form.TranslateForm;
  const int row = RowOf(u"Editor test text");
  ASSERT_GE(row, 0);
  // The grid must be filled after RowOf may have added the row, or it would have no item there.
  // Grid rows and dictionary rows share their numbers.
  editor.FillStringGrid();
  editor.StringGrid1->item(row, 1)->setText(QStringLiteral("Editortesttext"));
  EXPECT_EQ(TranslationCell(static_cast<uint32_t>(row), 1), u"Editortesttext");
  EXPECT_TRUE(editor.Timer1->isActive());
  // No event loop runs between the edit and this call, so the timer cannot have fired and the
  // saved text must come from closing the window.
  editor.done(QDialog::Accepted);
  EXPECT_FALSE(editor.Timer1->isActive());
  EXPECT_NE(SavedDictionary().find(Utf16le(u"Editortesttext")), std::string::npos);
}

TEST(TranslateForm, FindStartsWithTheTitles) {
  Responder responder;
  // No declines the first hit's question, so exactly one message is expected.
  responder.answer = QMessageBox::No;
  TMainForm form;
  TTranslateForm& editor = *form.TranslateForm;
  ASSERT_GE(RowOf(u"A row below the titles"), 0);  // a title column is selectable only over rows
  editor.FillStringGrid();
  editor.FilterEdit->setText(QStringLiteral("german"));
  editor.FilterBtnClick();
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, Text(141));
  EXPECT_TRUE(editor.StringGrid1->selectionModel()->isColumnSelected(1, QModelIndex()));
}

TEST(TranslateForm, DeletedRowsLeaveTheOthersTranslating) {
  Responder responder;
  responder.answer = QMessageBox::Yes;
  TMainForm form;
  TTranslateForm& editor = *form.TranslateForm;
  // The doomed row is added first and so lies above the kept one, whose number must drop by one.
  const int doomed = RowOf(u"Row to delete");
  const int kept = RowOf(u"Row to keep");
  ASSERT_TRUE(SetTranslationCell(static_cast<uint32_t>(kept), 1, u"Bleibende Zeile"));
  ASSERT_TRUE(SetCurrentLanguage(1));
  editor.FillStringGrid();
  editor.StringGrid1->setCurrentCell(doomed, 0);
  editor.DeleteRowBtnClick();
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, QStringLiteral("Row to delete"));
  EXPECT_EQ(responder.messages[0].caption, Text(142));
  EXPECT_EQ(RowOf(u"Row to keep") + 1, kept);  // moved up by one
  std::u16string result;
  // A lookup that still used the old row numbers would miss the translation here.
  TranslateText(result, u"Row to keep");
  EXPECT_EQ(result, u"Bleibende Zeile");
  EXPECT_EQ(editor.StringGrid1->rowCount(), static_cast<int>(TranslationRowCount()));
  // The language is global and would carry over into later tests.
  SetCurrentLanguage(0);
}

TEST(TranslateForm, TheCommandShowsTheEditorThenAsksForARestart) {
  Responder responder;
  TMainForm form;
  ASSERT_GE(RowOf(u"A row for the grid"), 0);
  // trigger() runs the connected slot directly, so the message has been recorded when it returns.
  form.LanguageTranslation1->trigger();
  ASSERT_EQ(responder.messages.size(), 1u);
  EXPECT_EQ(responder.messages[0].text, Text(72));
  EXPECT_EQ(responder.messages[0].caption, Text(73));
  // Filled before it was shown (the message texts may have added rows since).
  EXPECT_GT(form.TranslateForm->StringGrid1->rowCount(), 0);
}
