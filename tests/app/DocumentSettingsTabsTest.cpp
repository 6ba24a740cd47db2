// The Information, Save and Security tabs: changes mark the document modified, "Set to now"
// touches only the "Changed:" date, "Don't encrypt PDF file" disables the encryption settings,
// and the two permission presets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"

using namespace vellumor;

namespace {

// Reads the eight permission boxes as one vector, either their enabled or their checked state, so
// that a test can compare the whole set at once. The tests act on a main form through its own
// controls and then look at the modified flag, the dates or the encryption settings. Where a table
// of actions runs, the modified state is reset before each one, so a mark left by an earlier row
// cannot pass for the current one.
std::vector<bool> Permissions(const TMainForm& form, bool enabled) {
  std::vector<bool> out;
  for (int i = 0; i < 8; ++i) out.push_back(enabled ? form.PermissionBox(i)->isEnabled() : form.PermissionBox(i)->isChecked());
  return out;
}

}  // namespace

TEST(DocumentSettingsTabs, EveryInformationControlMarksTheDocumentModified) {
  testsupport::Responder responder;
  TMainForm form;
  // The window title checked below is expected to end in this file's name, followed by an asterisk
  // once the document is modified.
  form.afilename = "/tmp/doc.pdf";
  struct Case {
    const char* name;
    std::function<void()> change;
  } cases[] = {
      {"title typed", [&] { QTest::keyClicks(form.Edit4, QStringLiteral("x")); }},
      {"keywords typed", [&] { QTest::keyClicks(form.Edit6, QStringLiteral("k")); }},
      {"created date", [&] { form.DateTimePicker1->setDate(QDate(2001, 2, 3)); }},
      {"changed time", [&] { form.DateTimePicker4->setTime(QTime(1, 2, 3)); }},
      {"PDF version chosen", [&] {
         auto* box = form.findChild<QComboBox*>(QStringLiteral("PDFVersionBox"));
         box->setCurrentIndex(4);
         // Qt emits activated only when a user picks an entry, not for setCurrentIndex, so the
         // test sends it by hand to stand for the user's choice.
         emit box->activated(4);
       }},
      {"set to now", [&] { form.NowBtn->click(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.SetStateToNotModified();
    c.change();
    EXPECT_TRUE(form.modifieddocument);
    EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral("doc.pdf*]")));
  }
  // The program's own choice of the version does not count as a change.
  form.SetStateToNotModified();
  // The index really changes here, but without activated the document must stay unmodified.
  form.findChild<QComboBox*>(QStringLiteral("PDFVersionBox"))->setCurrentIndex(2);
  EXPECT_FALSE(form.modifieddocument);
}

TEST(DocumentSettingsTabs, SetToNowChangesOnlyTheChangedDate) {
  testsupport::Responder responder;
  TMainForm form;
  // Fixed old values in all four pickers make it visible which of them the button rewrites.
  form.DateTimePicker1->setDate(QDate(1999, 1, 1));
  form.DateTimePicker2->setTime(QTime(1, 1, 1));
  form.DateTimePicker3->setDate(QDate(1999, 1, 1));
  form.DateTimePicker4->setTime(QTime(1, 1, 1));
  // The lower bound gets two seconds of slack in all, one here and one in the comparison, so a
  // time cut to whole seconds still passes.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  QTest::mouseClick(form.NowBtn, Qt::LeftButton);
  EXPECT_EQ(form.DateTimePicker1->date(), QDate(1999, 1, 1));
  EXPECT_EQ(form.DateTimePicker2->time(), QTime(1, 1, 1));
  const QDateTime changed(form.DateTimePicker3->date(), form.DateTimePicker4->time());
  EXPECT_GE(changed, before.addSecs(-1));
  EXPECT_LE(changed, QDateTime::currentDateTime().addSecs(1));
}

TEST(DocumentSettingsTabs, EncryptionChoiceAndPresets) {
  testsupport::Responder responder;
  TMainForm form;
  form.show();
  // At start no encryption is chosen: all its settings are disabled, all permissions checked.
  EXPECT_TRUE(form.NoEncryptCheck->isChecked());
  // Enabled and checked are separate states: the boxes are greyed out and yet all ticked.
  EXPECT_EQ(Permissions(form, true), std::vector<bool>(8, false));
  EXPECT_EQ(Permissions(form, false), std::vector<bool>(8, true));
  EXPECT_FALSE(form.OPassED->isEnabled());
  EXPECT_FALSE(form.UPassEd->isEnabled());
  EXPECT_FALSE(form.bit128encCheck->isEnabled());
  // The rows share one form and run in order, each starting from what the previous one left. The
  // first clears all eight boxes while they are disabled, choosing encryption enables them still
  // clear, the presets then set and clear them, and the last row disables them without changing
  // the ticks.
  struct Case {
    const char* name;
    std::function<void()> act;
    bool enabled;      // the encryption settings afterwards
    int checked;       // -1: permissions as they were; 0 all clear; 1 all set
  } cases[] = {
      {"maximum security while not encrypting", [&] { form.MaxSecBtn->click(); }, false, 0},
      {"encrypt chosen", [&] { QTest::mouseClick(form.EncryptCheck, Qt::LeftButton); }, true, -1},
      {"minimal security", [&] { form.MinSecBtn->click(); }, true, 1},
      {"maximum security", [&] { form.MaxSecBtn->click(); }, true, 0},
      {"don't encrypt chosen", [&] { QTest::mouseClick(form.NoEncryptCheck, Qt::LeftButton); }, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form.SetStateToNotModified();
    // Taken before the action, as the -1 rows must show exactly these ticks afterwards.
    const std::vector<bool> before = Permissions(form, false);
    c.act();
    EXPECT_TRUE(form.modifieddocument);
    EXPECT_EQ(Permissions(form, true), std::vector<bool>(8, c.enabled));
    EXPECT_EQ(form.OPassED->isEnabled(), c.enabled);
    EXPECT_EQ(form.UPassEd->isEnabled(), c.enabled);
    EXPECT_EQ(form.bit128encCheck->isEnabled(), c.enabled);
    // For example, a row with 0 expects eight times false and a row with 1 eight times true,
    // whatever the boxes held before.
    EXPECT_EQ(Permissions(form, false), c.checked < 0 ? before : std::vector<bool>(8, c.checked == 1));
  }
}
