// The catalog's entries and the writer's insert positions (with the outline tree left empty), and
// the information dictionary in the "Information" tab.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <vector>

#include "MiniPdf.h"
#include "app/MainForm.h"
#include "platform/ModalHook.h"
#include "app/AppTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {

using testsupport::Responder;

// Opens the file built from `doc` in `form`; the bytes are returned for offset checks.
std::string Open(TMainForm& form, const TempDir& dir, const minipdf::Document& doc, const char* name = "doc.pdf") {
  // The bytes are built once, written and returned, so an offset found in the returned string is
  // also the offset in the file the form has read.
  const std::string bytes = doc.Build();
  testsupport::WriteBytes(dir / name, bytes);
  EXPECT_TRUE(form.openthePDFnow(dir / name)) << name;
  return bytes;
}

// A text that is not found gives npos, which the cast turns into -1, so a misspelt search text
// shows up as a -1 in the failed comparison.
int32_t Offset(const std::string& bytes, const std::string& text, size_t from = 0) {
  return static_cast<int32_t>(bytes.find(text, from));
}

}  // namespace

// Checks each position field against an offset searched for in the built bytes, so the test does
// not depend on how the builder lays out the file.
TEST(Catalog, EntriesAndInsertPositions) {
  Responder responder;
  TempDir dir;
  minipdf::Document d = minipdf::Pages(1);
  // The second /Pages and /PageMode entries are ignored; /Outlines 0 0 R names no outline.
  d.objects[0] =
      "<< /Type /Catalog /Pages 2 0 R /PageMode /UseOutlines /Pages 9 0 R /PageMode /FullScreen "
      "/Outlines 0 0 R /AcroForm << /Fields [] /DA (/Helv 0 Tf) >> /Metadata 4 0 R "
      "/Perms << /DocMDP 5 0 R >> >>";
  // Add numbers objects in call order. This one becomes object 4 and the next one object 5, the
  // numbers /Metadata and /DocMDP refer to above, so the two calls must not be swapped.
  d.Add(minipdf::Stream("/Type /Metadata /Subtype /XML", "<x/>"));
  d.Add("<< /Type /Sig >>");
  TMainForm form;
  const std::string bytes = Open(form, dir, d);
  const int32_t catalog = Offset(bytes, "1 0 obj");

  EXPECT_TRUE(form.pagessetted);
  EXPECT_EQ(form.pagesobj, 2);
  // The search starts at the catalog object. All five insert positions must be the slash of its
  // first /Pages key, so a new entry would go in front of that key.
  const int32_t pageskey = Offset(bytes, "/Pages 2 0 R", catalog);
  for (int32_t pos : {form.pagemodeinsertpos, form.acroforminsertpos, form.Namesinsertpos, form.metadatainsertpos,
                      form.outlinesinsertpos})
    EXPECT_EQ(pos, pageskey);

  EXPECT_EQ(form.pagemode, "/UseOutlines");
  EXPECT_EQ(form.oldpagemode, "/UseOutlines");
  EXPECT_EQ(form.pagemodeoverwritepos, Offset(bytes, "/PageMode /UseOutlines"));
  // The length takes in the space after the value: 9 + 1 + 12 + 1 = 23 bytes, which ends right at
  // the slash of the next key.
  EXPECT_EQ(form.pagemodeoverwritelen, static_cast<int32_t>(std::string("/PageMode /UseOutlines ").size()));

  EXPECT_FALSE(form.outsetted);
  EXPECT_EQ(form.TreeView1->topLevelItemCount(), 0);

  // The form dictionary stands directly in the catalog, not behind a reference as /Metadata does.
  // The flag stays false, yet the place of the key is still recorded.
  EXPECT_FALSE(form.acroformsetted);
  EXPECT_TRUE(form.acroformoverwritepossetted);
  // Unlike pagemodeoverwritepos, this position lies one past the slash, on the first letter of the
  // key. The /Perms position below follows the same rule.
  EXPECT_EQ(form.acroformoverwritepos, Offset(bytes, "/AcroForm") + 1);

  EXPECT_TRUE(form.metadatasetted);
  EXPECT_EQ(form.metadataobj, 4);
  EXPECT_TRUE(form.permsoverwritepossetted);
  EXPECT_EQ(form.permsoverwritepos, Offset(bytes, "/Perms") + 1);
  EXPECT_TRUE(responder.messages.empty());
}

TEST(DocInfo, TextsAndDates) {
  Responder responder;
  TempDir dir;
  minipdf::Document d = minipdf::Pages(1);
  // The producer has escaped parentheses and the title is UTF-16 with a character outside Latin-1,
  // so both ways of decoding a text string are covered.
  d.Add("<< /Producer (Maker \\(v2\\)) /Creator (Writer) /Author (A. Author) /Title " +
        minipdf::HexUtf16(u"T\u00EDtulo \u4E2D") +
        " /Subject (Subject) /Keywords (one two) /Custom (kept) "
        "/CreationDate (D:20230405061530+02'00') /ModDate (D:19991231) >>");
  d.trailer = "/Info 4 0 R";
  TMainForm form;
  // Taken before the file is opened, so the >= check below still holds if midnight passes during
  // loading.
  const QDate today = QDate::currentDate();
  Open(form, dir, d);
  EXPECT_EQ(form.Edit1->text(), QStringLiteral("Maker (v2)"));
  EXPECT_EQ(form.Edit2->text(), QStringLiteral("Writer"));
  EXPECT_EQ(form.Edit3->text(), QStringLiteral("A. Author"));
  EXPECT_EQ(form.Edit4->text(), QString::fromUtf16(u"T\u00EDtulo \u4E2D"));
  EXPECT_EQ(form.Edit5->text(), QStringLiteral("Subject"));
  EXPECT_EQ(form.Edit6->text(), QStringLiteral("one two"));
  // The tab shows the moment on the local clock (+02'00' in the file).
  const QDateTime created =
      QDateTime(QDate(2023, 4, 5), QTime(6, 15, 30), QTimeZone(7200)).toLocalTime();
  // The date is compared after conversion too, since it can shift: 06:15:30 at +02'00' is 04:15:30
  // UTC, which is still 4 April on a clock five hours behind UTC.
  EXPECT_EQ(form.DateTimePicker1->date(), created.date());
  EXPECT_EQ(form.DateTimePicker2->time(), created.time());
  // A date without its time changes neither control.
  EXPECT_GE(form.DateTimePicker3->date(), today);
  // The writer's copy keeps every key, also those the tab does not show.
  ASSERT_TRUE(form.infodir);
  bool custom = false;
  // Each entry's first token is its key, slash included.
  for (uint32_t k = 0; k < form.infodir->Count(); ++k) custom |= (*form.infodir)[k].tokens[0] == "/Custom";
  EXPECT_TRUE(custom);
  // Filling the tab does not leave the document modified.
  EXPECT_FALSE(form.modifieddocument);
  EXPECT_FALSE(form.er);
}

// Date and time are judged separately: an hour of 25 still lets the date through, while a month of
// 13 stops both.
TEST(DocInfo, DatesAreTakenWholeOrNotAtAll) {
  Responder responder;
  TempDir dir;
  struct Case {
    const char* value;
    bool dateset, timeset;
  } cases[] = {
      {"(D:20230405061530)", true, true},
      {"(D:20230405061530Z)", true, true},
      {"(D:20230405)", false, false},
      {"(D:20231305061530)", false, false},  // month 13
      {"(D:20230405251530)", true, false},   // hour 25
      {"(D:2023040506153x)", false, false},  // not a number
      {"<443A3230323330343035303631353330>", false, false},
      {"(20230405061530)", false, false},
      {"(d:20230405061530)", false, false},
  };
  for (const Case& c : cases) {
    minipdf::Document d = minipdf::Pages(1);
    d.Add(std::string("<< /ModDate ") + c.value + " >>");
    d.trailer = "/Info 4 0 R";
    // A new form for each case, as a date left in the controls by an earlier case would make a
    // refused value look accepted.
    TMainForm form;
    Open(form, dir, d);
    EXPECT_EQ(form.DateTimePicker3->date() == QDate(2023, 4, 5), c.dateset) << c.value;
    const QTime t = form.DateTimePicker4->time();
    EXPECT_EQ(t.minute() == 15 && t.second() == 30 && t.hour() == 6, c.timeset) << c.value;
  }
}

// The title read before the break is kept, the page still loads and no message appears.
TEST(DocInfo, DamagedDictionaryDoesNotFailTheDocument) {
  Responder responder;
  TempDir dir;
  minipdf::Document d = minipdf::Pages(1);
  d.Add("<< /Title (Broken) /Author");  // never closed
  d.trailer = "/Info 4 0 R";
  TMainForm form;
  Open(form, dir, d);
  EXPECT_EQ(form.Edit4->text(), QStringLiteral("Broken"));
  EXPECT_EQ(form.pages.Count(), 1u);
  EXPECT_TRUE(responder.messages.empty());
}

TEST(DocInfo, SetToNowChangesTheChangedDate) {
  Responder responder;
  TempDir dir;
  minipdf::Document d = minipdf::Pages(1);
  // Both dates start out equal and long past, so a click that changed the creation date as well
  // would be noticed.
  d.Add("<< /ModDate (D:19990101000000) /CreationDate (D:19990101000000) >>");
  d.trailer = "/Info 4 0 R";
  TMainForm form;
  Open(form, dir, d);
  form.NowBtn->click();
  EXPECT_EQ(form.DateTimePicker3->date(), QDate::currentDate());
  EXPECT_EQ(form.DateTimePicker1->date(), QDate(1999, 1, 1));
  // Loading leaves this flag false, as TextsAndDates checks, so here it comes from the click.
  EXPECT_TRUE(form.modifieddocument);
}
