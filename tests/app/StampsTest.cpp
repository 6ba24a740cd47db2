// The stamp library file and menu, the page fields, page numbers on chosen pages, date stamps on
// every page, fonts added under names no page uses, and the standard stamp words.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include "app/OpenPDFForm.h"
#include <QRadioButton>
#include <QTreeWidget>

#include <cstring>
#include <string>
#include <vector>

#include "MiniPdf.h"
#include "app/AddTextForm.h"
#include "app/FontDialog.h"
#include "app/PageViewTestSupport.h"
#include "interaction/PressContext.h"
#include "platform/widgets/RxSpinEdit.h"
#include "stamps/PageFields.h"
#include "stamps/PageNumbersForm.h"
#include "stamps/StampLibrary.h"
#include "stamps/StampForms.h"
#include "app/AddPicForm.h"
#include "app/ObjectValueDialogs.h"
#include <QLineEdit>
#include <regex>
#include <set>
#include <sstream>
#include <iterator>

using namespace vellumor;

namespace {

// A small picture whose pixels differ along the row, so swapped or shifted columns are noticed. Up
// to 8 bits the pixel is a palette index, 0 or 1 in a chequered pattern; above that it is a colour
// that grows with x.
dib StPicture(int w, int h, int bits) {
  dib d;
  newdib(d, w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) setpixel(d, x, y, bits <= 8 ? static_cast<uint32_t>((x + y) % 2) : 0x102030u * (x + 1));
  return d;
}

// Four stamps that between them cover what the file has to keep: depths of 24, 8 and 1 bit, row
// widths that need padding, names inside and outside Windows-1252, and a text stamp with a
// negative angle.
std::vector<TStamp> StLibrary() {
  std::vector<TStamp> lib(4);
  lib[0].picture = StPicture(3, 2, 24);
  // Both sizes are exact in binary, so they can be compared for equality after the round trip.
  lib[0].width = 1.5f, lib[0].height = 1.0f;
  lib[0].name = u"Approved \u20AC";  // the euro sign is in Windows-1252
  lib[0].transparent = true, lib[0].transcolor = 0xFFFFFF, lib[0].tolerance = 7, lib[0].onallpages = true;
  lib[1].picture = StPicture(5, 3, 8);
  lib[1].name = u"Greek \u03A9";  // not in Windows-1252
  lib[2].picture = StPicture(9, 2, 1);
  lib[2].name = u"";
  lib[3].picture = StPicture(10, 10, 24);
  lib[3].istext = true, lib[3].adddate = true, lib[3].fontsize = 14, lib[3].angle = -30, lib[3].textcolor = 0x0000FF;
  lib[3].name = u"First line\r\nSecond [date]";
  return lib;
}

// Reads four bytes with the lowest first, so 04 00 00 00 gives 4. The cast to uint8_t keeps bytes
// above 0x7F from being sign extended, and the shifts are done unsigned. The caller must have four
// bytes left at this offset.
int32_t StI32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

// Where each section of the file starts, walked by the layout alone: 2 (after N), 3, 4, 5, 6, end.
std::vector<size_t> StSections(const std::string& b, std::vector<int32_t>* headers = nullptr) {
  size_t at = 0;
  const int32_t n = StI32(b, at);
  at += 4;
  // starts[0] lies behind the count, at the first stamp. Each later entry is the offset where the
  // previous section ends, so cutting the file at starts[k] keeps whole sections only.
  std::vector<size_t> starts{at};
  for (int32_t i = 0; i < n; ++i) {
    // Each stamp opens with 16 bytes of fixed fields, followed by the length of its name and the
    // name itself.
    at += 16;
    at += 4 + static_cast<size_t>(StI32(b, at));
    const int32_t h = StI32(b, at), c = StI32(b, at + 4);
    // The header size counts the colour table: 40 bytes plus 4 for each entry. 256 entries give
    // 1064, 2 give 48 and none give 40.
    EXPECT_EQ(h, 40 + 4 * c);
    if (headers) headers->push_back(h);
    at += 8;
    int32_t width = 0, height = 0;
    uint16_t bits = 0;
    // Width, height and bit count lie at offsets 4, 8 and 14 of a BITMAPINFOHEADER. They are
    // copied with memcpy because the names before them leave the header at any alignment.
    std::memcpy(&width, b.data() + at + 4, 4);
    std::memcpy(&height, b.data() + at + 8, 4);
    std::memcpy(&bits, b.data() + at + 14, 2);
    at += static_cast<size_t>(h);
    // Rows are padded to four bytes. Three pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words
    // or 12 bytes, and two rows make 24.
    at += static_cast<size_t>(((width * bits + 31) / 32) * 4 * height);
  }
  starts.push_back(at);
  // 22 bytes for each stamp; istext comes back only from a file that has this section.
  at += static_cast<size_t>(n) * (1 + 1 + 8 + 8 + 4);
  starts.push_back(at);
  // 9 bytes for each stamp, among them the transparent flag.
  at += static_cast<size_t>(n) * (1 + 4 + 4);
  starts.push_back(at);
  // The names once more, now as a count of UTF-16 units and two bytes for each. This is where a
  // name outside Windows-1252 is kept in full.
  for (int32_t i = 0; i < n; ++i) at += 4 + 2 * static_cast<size_t>(StI32(b, at));
  starts.push_back(at);
  // One byte for each stamp, the mark for all pages.
  at += static_cast<size_t>(n);
  starts.push_back(at);
  return starts;
}

}  // namespace

// The written bytes are measured by a walk that shares no code with the reader, so an error made
// alike in writer and reader cannot hide in the round trip.
TEST(StampLibrary, LayoutRoundTripAndOptionalSections) {
  const std::vector<TStamp> lib = StLibrary();
  const std::string bytes = WriteStampLibrary(lib);
  std::vector<int32_t> headers;
  const std::vector<size_t> s = StSections(bytes, &headers);
  // In stamp order: 24 bits without a table, 8 bits with 256 entries, 1 bit with 2, and 24 bits
  // again.
  EXPECT_EQ(headers, (std::vector<int32_t>{40, 1064, 48, 40}));
  // The walk must end exactly at the last byte; a field too many or too few in the writer would
  // move it. The cuts below also depend on these offsets.
  ASSERT_EQ(s.back(), bytes.size());
  EXPECT_EQ(StI32(bytes, 0), 4);
  // The name of the second stamp in Windows-1252 holds a replacement for the omega.
  EXPECT_EQ(WriteStampLibrary({}), std::string(4, '\0'));

  std::vector<TStamp> back;
  ASSERT_TRUE(ReadStampLibrary(bytes, back));
  ASSERT_EQ(back.size(), lib.size());
  for (size_t i = 0; i < lib.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i].name, lib[i].name);
    EXPECT_EQ(back[i].width, lib[i].width);
    EXPECT_EQ(back[i].istext, lib[i].istext);
    EXPECT_EQ(back[i].adddate, lib[i].adddate);
    EXPECT_EQ(back[i].angle, lib[i].angle);
    EXPECT_EQ(back[i].fontsize, lib[i].fontsize);
    EXPECT_EQ(back[i].textcolor, lib[i].textcolor);
    EXPECT_EQ(back[i].transparent, lib[i].transparent);
    EXPECT_EQ(back[i].tolerance, lib[i].tolerance);
    EXPECT_EQ(back[i].onallpages, lib[i].onallpages);
    // Checked with ASSERT because the pixel comparison below means nothing between different
    // depths.
    ASSERT_EQ(DibBitCount(back[i].picture), DibBitCount(lib[i].picture));
    for (int y = 0; y < DibHeight(lib[i].picture); ++y)
      for (int x = 0; x < DibWidth(lib[i].picture); ++x)
        EXPECT_EQ(getpixel(back[i].picture, x, y), getpixel(lib[i].picture, x, y));
  }

  // A file may end after any section: later fields keep their zero values; a cut inside a
  // section, or inside a stamp, is a damaged file.
  const struct {
    // How many bytes of the file are kept. The flags and the name after it are what stamps 3, 0
    // and 1 should hold after such a cut.
    size_t cut;
    bool ok;
    bool text3, trans0, all0;
    std::u16string name1;
  } cases[] = {
      {s[1], true, false, false, false, u"Greek ?"},
      {s[2], true, true, false, false, u"Greek ?"},
      {s[3], true, true, true, false, u"Greek ?"},
      {s[4], true, true, true, false, u"Greek \u03A9"},
      {s[2] - 1, false, false, false, false, u""},
      {s[4] + 1, false, false, false, false, u""},
      {s[0] + 20, false, false, false, false, u""},
  };
  // Without the UTF-16 section the second name keeps the question mark from its Windows-1252 form.
  // The omega returns as soon as the cut lies behind that section.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    std::vector<TStamp> got;
    EXPECT_EQ(ReadStampLibrary(std::string_view(bytes).substr(0, c.cut), got), c.ok);
    if (!c.ok) {
      // A refused file must not leave the stamps that were read before the damage.
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].istext, c.text3);
    EXPECT_EQ(got[0].transparent, c.trans0);
    EXPECT_EQ(got[0].onallpages, c.all0);
    EXPECT_EQ(got[1].name, c.name1);
  }
}

TEST(StampLibrary, HostileCountsAndHeadersAreRefused) {
  const std::string good = WriteStampLibrary(StLibrary());
  // Returns a copy of the good file with one 32-bit field overwritten, lowest byte first. Each
  // case thus has a single wrong field, and a refusal can only be due to that one.
  auto with = [&](size_t at, int32_t v) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return b;
  };
  const size_t name = 4 + 16;  // the first stamp's name length
  // Behind the first name, where the header size stands. The colour count follows at +4 and the
  // bitmap header at +8, so +8 + 8 is its height and +8 + 12 its planes and bit count.
  const size_t hsize = name + 4 + static_cast<size_t>(StI32(good, name));
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"huge count", with(0, 0x7FFFFFFF)},
      {"negative count", with(0, -1)},
      {"name past the end", with(name, 0x7FFFFFF0)},
      {"header size not 40 + 4C", with(hsize, 44)},
      {"table over 256", with(hsize + 4, 300)},
      {"unknown depth", with(hsize + 8 + 12, 7 << 16 | 1)},
      {"rows past the end", with(hsize + 8 + 8, 1 << 30)},
  };
  for (const auto& c : cases) {
    std::vector<TStamp> got;
    // These numbers would ask for huge buffers or reads past the end if they were used before
    // being compared with the bytes that remain.
    EXPECT_FALSE(ReadStampLibrary(c.bytes, got)) << c.what;
    EXPECT_TRUE(got.empty()) << c.what;
  }
}

// The windows follow one another on the same file: written, loaded into the menu, left alone by
// -noconfig, then damaged. Each block closes its window before the next one starts, so the blocks
// cannot be reordered.
TEST(StampLibrary, FileMenuDamageAndNoConfig) {
  testsupport::Responder responder;
  const std::string bytes = WriteStampLibrary(StLibrary());
  {
    TMainForm form;
    QFile f(form.GetProgramDir(true) + QStringLiteral("velstamps.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    f.close();
  }
  {
    TMainForm form;
    form.show();
    // Both counts are asserted because the lines below index into these vectors.
    ASSERT_EQ(form.stamps.size(), 4u);
    ASSERT_EQ(form.stampactions.size(), 4u);
    // The menu shows the name only up to its line break.
    EXPECT_EQ(form.stampactions[3]->text(), QStringLiteral("First line"));
    EXPECT_EQ(form.stampactions[2]->text(), QString());
    // The entries follow "Delete stamp..." in the stamps menu.
    const QList<QAction*> items = form.StampsMenu->actions();
    EXPECT_EQ(items.indexOf(form.stampactions[0]), items.indexOf(form.basestampItem) + 1);
    // Library stamps, the date stamp and the accounting stamp exclude one another: each choice
    // below must uncheck the one before it.
    form.StampClick(1);
    EXPECT_TRUE(form.stampactions[1]->isChecked());
    EXPECT_EQ(form.aselstamp, 1);
    EXPECT_TRUE(form.Stamps1checked);
    form.DateStampActionExecute();
    EXPECT_FALSE(form.stampactions[1]->isChecked());
    EXPECT_TRUE(form.Act(QStringLiteral("DateStampAction"))->isChecked());
    form.AccountingStampExecute();
    EXPECT_FALSE(form.Act(QStringLiteral("DateStampAction"))->isChecked());
  }
  // -noconfig neither reads nor writes the library.
  {
    TMainForm form(nullptr, {QStringLiteral("vellumor"), QStringLiteral("-noconfig")});
    form.show();
    // The file with four stamps lies on the disk at this point, so an empty list means that it was
    // not read.
    EXPECT_TRUE(form.stamps.empty());
  }
  const QString path = TMainForm().GetProgramDir(false) + QStringLiteral("velstamps.dat");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Equal to the last byte: the window without stamps has gone by now and must not have saved
    // its empty library over the file.
    EXPECT_EQ(f.readAll().toStdString(), bytes);
  }
  // A damaged file: message 27, an empty library, the file kept aside and not overwritten.
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // WriteOnly empties the file first. The first name begins after 4 + 16 + 4 = 24 bytes, so 30
    // bytes end in the middle of it.
    f.write(bytes.data(), 30);
  }
  // Drops what the earlier windows may have reported, so the count of 1 below belongs to the
  // damaged file alone.
  responder.messages.clear();
  {
    TMainForm form;
    form.show();
    EXPECT_TRUE(form.stamps.empty());
    ASSERT_EQ(responder.messages.size(), 1u);
    EXPECT_TRUE(responder.messages[0].text.endsWith(QStringLiteral("velstamps.dat")));
    EXPECT_FALSE(QFile::exists(path));
    // The old bytes move to a new name. With the original name free, a later save cannot destroy
    // what might still be rescued.
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".damaged")));
  }
}

TEST(StampLibrary, DeletingTheFileAsksFirst) {
  testsupport::Responder responder;
  TMainForm form;
  form.show();
  form.stamps = StLibrary();
  form.ListStamps();
  const QString path = form.GetProgramDir(false) + QStringLiteral("velstamps.dat");
  // Makes sure there is a file to delete; otherwise the checks after Yes would pass without
  // proving anything.
  ASSERT_TRUE(QFile::exists(path));
  // No and Cancel must both leave the file and the window as they are.
  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Cancel}) {
    responder.answer = answer;
    form.DelStampsBtnExecute();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(form.isVisible());
  }
  responder.answer = QMessageBox::Yes;
  form.DelStampsBtnExecute();
  // Yes deletes the file and closes the window, and the closing must not write the library back.
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_FALSE(form.isVisible());
}

TEST(PageFields, FillsAndInserts) {
  // A number of 0 leaves its field blank instead of printing 0, a field may occur more than once,
  // and the names are matched with their case, so <PageNo> stays as text.
  const struct {
    const char* text;
    int64_t no, count;
    const char* want;
  } cases[] = {
      {"Page <pageno> of <pagecount>", 2, 10, "Page 2 of 10"},
      {"<pageno>/<pageno>", 3, 3, "3/3"},
      {"Page <pageno>", 0, 5, "Page "},
      {"<pagecount>", 4, 0, ""},
      {"<PageNo> <pageno>", 7, 9, "<PageNo> 7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FillPageFields(QString::fromLatin1(c.text), c.no, c.count), QString::fromLatin1(c.want)) << c.text;

  QPlainTextEdit memo;
  InsertAtCaret(&memo, kPageNoField);
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("<pageno>"));
  memo.setPlainText(QStringLiteral("Page of\nsecond"));
  QTextCursor c = memo.textCursor();
  // Position 5 is just before "of". The field has 8 characters, so the caret ends at 5 + 8 = 13,
  // behind the inserted text and without selecting it.
  c.setPosition(5);
  memo.setTextCursor(c);
  InsertAtCaret(&memo, kPageNoField);
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("Page <pageno>of\nsecond"));
  EXPECT_EQ(memo.textCursor().position(), 13);
  EXPECT_FALSE(memo.textCursor().hasSelection());
}

namespace {

// Builds n pages that share one content stream and one font. Objects 1 to 3 are catalog, page tree
// and content, the pages are 4 to 3 + n, and the font is 4 + n: for three pages 4, 5, 6 and the
// font 7. The second argument goes into each page's dictionary.
std::string StPdf(int n, const std::string& extra = "/MediaBox [0 0 612 792]") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < n; ++i) kids += std::to_string(4 + i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
  // Since the pages share this stream, text added to one of them must not be written into it, or
  // it would appear on the others too.
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 72 700 Td (Body text) Tj ET"));
  // One font object shared by every page.
  for (int i = 0; i < n; ++i)
    d.Add("<< /Type /Page /Parent 2 0 R " + extra + " /Resources << /Font << /F1 " + std::to_string(4 + n) +
          " 0 R >> >> /Contents 3 0 R >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return d.Build();
}

// The text of a single page, counted from 1; the final dash sends it to standard output.
std::string StPageText(const std::filesystem::path& file, int page) {
  return testsupport::Run({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), file.string(), "-"}).out;
}

}  // namespace

// Pages 3, 4 and 7 are selected. Counted from the document they keep these numbers; counted from
// the selection, page p gets p - 3 + 1, so they become 1, 2 and 5. The gap between 4 and 7 counts
// in both ways.
TEST(PageNumbers, SelectedPagesNumberedFromTheDocumentOrTheSelection) {
  for (bool fromselection : {true, false}) {
    SCOPED_TRACE(fromselection);
    testsupport::PageViewWindow w;
    ASSERT_TRUE(w.OpenChecked(StPdf(8), "eight.pdf"));
    // Sets each row explicitly to true or false, so a selection left from opening the file does
    // not add a page.
    for (int i = 0; i < 8; ++i) w.form.ListView1->topLevelItem(i)->setSelected(i == 2 || i == 3 || i == 6);
    int shown = 0;
    SetModalResponder([&](const ModalRequest& r) -> int {
      auto* d = dynamic_cast<TPageNumbersForm*>(r.dialog);
      // Any other dialog is refused, and the count of 1 below shows that the expected one did come
      // up.
      if (!d) return QDialog::Rejected;
      ++shown;
      d->Memo1->setPlainText(QStringLiteral("Page <pageno> of <pagecount>"));
      d->UseFirstPageOfSelectionCheck->setChecked(fromselection);
      d->StartPNoEd->setValue(1);
      d->BottomCheck->setChecked(true);
      d->StartYEd->setValue(10);
      // The button is tested here because a real user could not leave the dialog with it disabled.
      EXPECT_TRUE(d->OkBtn->isEnabled());
      // The page font on every page is offered.
      EXPECT_GE(d->ComboBox1->findText(QStringLiteral("/F1 (/Helvetica)")), 0);
      d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(QStringLiteral("/F1 (/Helvetica)")));
      return QDialog::Accepted;
    });
    w.form.PagesAddpagenumbersheadersfootersonselectedpages2Click();
    EXPECT_EQ(shown, 1);
    const auto file = w.SaveChecked("numbered.pdf");
    const int want[3] = {fromselection ? 1 : 3, fromselection ? 2 : 4, fromselection ? 5 : 7};
    const int pagesnumbered[3] = {3, 4, 7};
    for (int k = 0; k < 3; ++k) {
      const std::string text = StPageText(file, pagesnumbered[k]);
      EXPECT_NE(text.find("Page " + std::to_string(want[k]) + " of 8"), std::string::npos) << text;
      EXPECT_NE(text.find("Body text"), std::string::npos);
    }
    // The body text holds no "Page ", so finding it on an unselected page would mean that a number
    // was added there.
    for (int p : {1, 2, 5, 6, 8}) EXPECT_EQ(StPageText(file, p).find("Page "), std::string::npos) << p;
  }
}

TEST(PageNumbers, CancelWritesNothingAndEmptyTextKeepsOkOff) {
  testsupport::PageViewWindow w;
  ASSERT_TRUE(w.OpenChecked(StPdf(2), "two.pdf"));
  w.form.ListView1->topLevelItem(0)->setSelected(true);
  // Taken before the command, to show after the cancel that the page's content is unchanged.
  const std::string before = testsupport::PageContent(w.form.pages[0]);
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* d = dynamic_cast<TPageNumbersForm*>(r.dialog);
    if (!d) return QDialog::Rejected;
    // OK stays off until the memo has text, and typing one character turns it on.
    EXPECT_FALSE(d->OkBtn->isEnabled());
    d->Memo1->setPlainText(QStringLiteral("x"));
    EXPECT_TRUE(d->OkBtn->isEnabled());
    return QDialog::Rejected;
  });
  w.form.PagesAddpagenumbersheadersfootersonselectedpages2Click();
  EXPECT_EQ(testsupport::PageContent(w.form.pages[0]), before);
}

TEST(StampTool, DateStampOnEveryPageAsksOnce) {
  testsupport::PageViewWindow w;
  ASSERT_TRUE(w.OpenChecked(StPdf(3), "three.pdf"));
  // Fixes the clock the stamps read, so the dates do not depend on the day of the run and the time
  // is known to be 09:05.
  w.form.stampclockmsecs = QDateTime(QDate(2026, 3, 14), QTime(9, 5)).toMSecsSinceEpoch();
  const QString date = w.form.StampDate(false);
  EXPECT_EQ(w.form.StampDate(true), date + QStringLiteral(" 09:05"));
  int shown = 0;
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* d = dynamic_cast<TAddTextForm*>(r.dialog);
    if (!d) return QDialog::Rejected;
    ++shown;
    EXPECT_EQ(d->Memo1->toPlainText(), date);
    // Matched by its beginning, because the entry shows the base font behind the resource name.
    d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(QStringLiteral("/F1"), Qt::MatchStartsWith));
    return QDialog::Accepted;
  });
  w.form.DateStampActionExecute();
  w.form.AddStampToAllPagesCheck->setChecked(true);
  TMainForm::TPressContext pc;
  // Turns a point 100 right and 200 below the painted corner of page 1 into a press context, just
  // as the mouse would. If the point missed the page, the rest could not be judged.
  ASSERT_TRUE(w.form.MapPress(pc, w.form.pages[0].paintposx + 100, w.form.pages[0].paintposy + 200));
  w.form.StampToolPress(pc);
  // Three pages are stamped, yet the user is asked once and the answer serves them all.
  EXPECT_EQ(shown, 1);
  const auto file = w.SaveChecked("dated.pdf");
  for (int p = 1; p <= 3; ++p) {
    const std::string text = StPageText(file, p);
    EXPECT_NE(text.find(date.toStdString()), std::string::npos) << p << ": " << text;
    EXPECT_NE(text.find("Body text"), std::string::npos);
  }
}

TEST(StampTool, TextStampFillsDatePlaceholderInAnyCase) {
  testsupport::PageViewWindow w;
  ASSERT_TRUE(w.OpenChecked(StPdf(1), "one.pdf"));
  w.form.stampclockmsecs = QDateTime(QDate(2026, 1, 2), QTime(0, 0)).toMSecsSinceEpoch();
  const QString date = w.form.StampDate(false);
  TStamp s;
  s.istext = true;
  s.adddate = true;
  s.fontsize = 11;
  // Two placeholders in different case, and adddate is set as well. The dialog should show both
  // replaced and the date once more on a line of its own, three dates in all.
  s.name = u"Received [DATE]\r\nby [date]";
  w.form.stamps.push_back(s);
  QString seen;
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* d = dynamic_cast<TAddTextForm*>(r.dialog);
    if (!d) return QDialog::Rejected;
    // The text is taken down while the dialog is open, since the cancel that follows leaves
    // nothing in the document to look at.
    seen = d->Memo1->toPlainText();
    EXPECT_EQ(d->FontSizeEd->value(), 11);
    return QDialog::Rejected;
  });
  w.form.StampClick(0);
  TMainForm::TPressContext pc;
  ASSERT_TRUE(w.form.MapPress(pc, w.form.pages[0].paintposx + 100, w.form.pages[0].paintposy + 200));
  const std::string before = testsupport::PageContent(w.form.pages[0]);
  w.form.StampToolPress(pc);
  EXPECT_EQ(seen, QStringLiteral("Received ") + date + QStringLiteral("\nby ") + date + QStringLiteral("\n") + date);
  EXPECT_EQ(testsupport::PageContent(w.form.pages[0]), before) << "cancelled";
}

TEST(AddedFonts, ResourceNameAvoidsEveryPageFontName) {
  testsupport::PageViewWindow w;
  // The page knows its Helvetica under the key the installed DejaVu Sans would take.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 72 700 Td (One) Tj /DejaVuSans 12 Tf (Two) Tj ET"));
  // Both names lead to the same font object. A new font stored under /DejaVuSans would change how
  // the text "Two" on this page is drawn.
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R /DejaVuSans 5 0 R >> >> "
        "/Contents 3 0 R >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  ASSERT_TRUE(w.OpenChecked(d.Build(), "clash.pdf"));
  const std::u16string name =
      w.form.AddTrueTypeFontResource(QStringLiteral("DejaVu Sans"), false, false, 0, true, false);
  ASSERT_FALSE(name.empty());
  EXPECT_NE(name, u"/DejaVuSans");
  // The taken name is varied and not given up: it still begins with the usual one.
  EXPECT_TRUE(name.starts_with(u"/DejaVuSans"));
  // The added font is the last in the list and is the one marked for selection.
  EXPECT_EQ(w.form.ThefontToselect, static_cast<int32_t>(w.form.fonts.Count() - 1));
}

// The values lie inside the accepted range, at its upper end, just above it and far above it: 7
// and 20 get an appearance, 21 and 40 none.
TEST(StandardStamps, OnlyTheFourteenStandardIconsGetAWord) {
  testsupport::PageViewWindow w;
  ASSERT_TRUE(w.OpenChecked(StPdf(1), "one.pdf"));
  for (int icon : {7, 20, 21, 40}) {
    TComment c;
    c.kind = 3;
    c.name = icon;
    c.x1 = 1, c.x2 = 3, c.y1 = 1, c.y2 = 2;
    w.form.acom = &c;
    w.form.GetStampAppearance();
    // An appearance list may be missing altogether, so the pointer is tested before its count.
    EXPECT_EQ(c.apps && c.apps->Count() > 0, icon <= 20) << icon;
    // The comment is a local of the loop body, so the form must not keep its address into the next
    // round.
    w.form.acom = nullptr;
  }
}

TEST(StampDialogs, AspectCouplingUnitsAndThePictureFileName) {
  testsupport::PageViewWindow w;
  TAddNewStampForm& d = *w.form.AddNewStampForm;
  // A 2:1 picture, set directly without loading a file: a width of 4 gives a height of 2, and a
  // height of 3 gives a width of 6.
  newdib(d.di, 200, 100, 24);
  d.widthed->setValue(4);
  EXPECT_DOUBLE_EQ(d.heighted->value(), 2);
  d.heighted->setValue(3);
  EXPECT_DOUBLE_EQ(d.widthed->value(), 6);
  d.Memo1->setPlainText(QString());
  EXPECT_FALSE(d.OkBtn->isEnabled());
  d.Memo1->setPlainText(QStringLiteral("x"));
  EXPECT_TRUE(d.OkBtn->isEnabled());
  // The filter entry adds an ending only to a name that has none. A name already ending in .jpg
  // keeps it, even with the entry that stands for .png.
  const struct {
    const char* chosen;
    int entry;
    const char* want;
  } names[] = {{"/t/stamp", 13, "/t/stamp.png"}, {"/t/stamp", 1, "/t/stamp.bmp"}, {"/t/stamp.jpg", 13, "/t/stamp.jpg"}};
  for (const auto& n : names)
    EXPECT_EQ(TAddNewStampForm::SavePictureName(QString::fromLatin1(n.chosen), n.entry), QString::fromLatin1(n.want));

  // The command in millimetres (English with millimetres): a blank picture of one pixel, 100 mm
  // stored as inches.
  w.form.LanguageEnglish1->setChecked(false);
  SetModalResponder([&](const ModalRequest& r) -> int {
    if (r.dialog != static_cast<QDialog*>(&d)) return QDialog::Rejected;
    EXPECT_EQ(d.Label3->text(), QStringLiteral("mm"));
    // The command starts with a blank picture. The 200 by 100 one set above must be gone, or its
    // proportions would change the height.
    EXPECT_EQ(DibWidth(d.di), 1);
    d.Memo1->setPlainText(QStringLiteral("Paid"));
    return QDialog::Accepted;
  });
  w.form.StampsAddnewstamp2Click();
  ASSERT_EQ(w.form.stamps.size(), 1u);
  // 100 mm / 25.39995 = 3.937016 inches. The height is equal because the blank picture is square.
  EXPECT_NEAR(w.form.stamps[0].width, 3.937016, 1e-5);
  EXPECT_NEAR(w.form.stamps[0].height, 3.937016, 1e-5);
  EXPECT_EQ(w.form.stamps[0].name, u"Paid");
  ASSERT_EQ(w.form.stampactions.size(), 1u);
  EXPECT_EQ(w.form.stampactions[0]->text(), QStringLiteral("Paid"));
  // The text stamp command keeps all lines; the menu shows the first.
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* t = dynamic_cast<TAddNewTextStampForm*>(r.dialog);
    if (!t) return QDialog::Rejected;
    t->Memo1->setPlainText(QStringLiteral("Checked\nby me"));
    t->AddDatetoTextStamp->setChecked(true);
    return QDialog::Accepted;
  });
  w.form.AddNewTextStampActionExecute();
  ASSERT_EQ(w.form.stamps.size(), 2u);
  EXPECT_TRUE(w.form.stamps[1].istext);
  EXPECT_TRUE(w.form.stamps[1].adddate);
  // A text stamp also gets a picture, 10 pixels wide, so the library file can store it in the same
  // way as the others.
  EXPECT_EQ(DibWidth(w.form.stamps[1].picture), 10);
  EXPECT_EQ(w.form.stampactions[1]->text(), QStringLiteral("Checked"));
  std::vector<TStamp> saved;
  // Read while the window is still open, which shows that the commands save the library themselves
  // and do not wait for closing.
  QFile f(w.form.GetProgramDir(false) + QStringLiteral("velstamps.dat"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_TRUE(ReadStampLibrary(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), saved));
  ASSERT_EQ(saved.size(), 2u);
  // Both lines are in the file, although the menu entry shows only the first.
  EXPECT_EQ(saved[1].name, u"Checked\nby me");
}

TEST(StampTool, PictureStampTwiceIsOneImageAndFollowsTheTurn) {
  testsupport::PageViewWindow w;
  // The page is turned by 270 degrees, so a picture placed without its own turn would lie on its
  // side.
  ASSERT_TRUE(w.OpenChecked(StPdf(2, "/MediaBox [0 0 612 792] /Rotate 270"), "turned.pdf"));
  TStamp s;
  s.picture = StPicture(20, 10, 24);
  s.width = 2, s.height = 1;
  s.name = u"Picture";
  w.form.stamps.push_back(s);
  w.form.StampClick(0);
  // The flag tells whether the picture is already in the document. Choosing a stamp clears it, the
  // first press sets it, and the second press can then use the same image again.
  EXPECT_FALSE(w.form.lasttimestampisok);
  TMainForm::TPressContext pc;
  // The press is filled in by hand for 100 percent zoom: a page 792 units high is 792 x 96 / 72 =
  // 1056 pixels.
  pc.X = 100, pc.Y = 300, pc.H = 1056, pc.dpi = 96, pc.zoom = 100;
  w.form.pageed->setValue(1);
  w.form.StampToolPress(pc);
  EXPECT_TRUE(w.form.lasttimestampisok);
  pc.X = 300;
  w.form.StampToolPress(pc);
  // The turn of the page comes back as the picture's own angle, here -90 degrees.
  EXPECT_EQ(w.form.AddPicForm->WinkelEd->value(), -90);
  const auto file = w.SaveChecked("pictures.pdf");
  std::istringstream in(testsupport::Run({"pdfimages", "-list", file.string()}).out);
  std::string line;
  // The first two lines of the listing are its heading and the dashes.
  std::getline(in, line);
  std::getline(in, line);
  std::set<std::string> objects;
  int uses = 0;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::vector<std::string> c{std::istream_iterator<std::string>(f), {}};
    // Field 10, the object number, is read below, so shorter lines are left out.
    if (c.size() < 12) continue;
    ++uses;
    objects.insert(c[10]);
    EXPECT_EQ(c[0], "1");
  }
  EXPECT_EQ(uses, 2);
  // Two uses on page 1 but a single object: the picture data is in the file only once.
  EXPECT_EQ(objects.size(), 1u);
  // Opening another document forgets the picture resource.
  ASSERT_TRUE(w.OpenChecked(StPdf(1), "other.pdf"));
  EXPECT_FALSE(w.form.lasttimestampisok);
}

TEST(StampTool, AccountingRowsAndRulesAtTheirOffsets) {
  testsupport::PageViewWindow w;
  ASSERT_TRUE(w.OpenChecked(StPdf(1), "acc.pdf"));
  // The offsets are given in pixels, so the zoom is fixed to match the press context below.
  w.form.zoomed->setValue(100);
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* d = dynamic_cast<TAccountingRecordForm*>(r.dialog);
    if (!d) return QDialog::Rejected;
    d->DocumentNumberEd->setText(QStringLiteral("A-17"));
    d->AccountEd[0]->setText(QStringLiteral("4711"));
    d->AmountEd[0]->setText(QStringLiteral("99.50"));
    d->KindBox[0]->setCurrentIndex(1);
    d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(QStringLiteral("/F1"), Qt::MatchStartsWith));
    d->FontSizeEd->setValue(12);
    return QDialog::Accepted;
  });
  // Only selects the tool; the dialog comes up with the press, after which the tool is still
  // selected.
  w.form.AccountingStampExecute();
  TMainForm::TPressContext pc;
  // Away from the page's text, which a new text would align with.
  pc.X = 300, pc.Y = 200, pc.H = 1056, pc.dpi = 96, pc.zoom = 100;
  w.form.StampToolPress(pc);
  EXPECT_TRUE(w.form.Act(QStringLiteral("AccountingStamp"))->isChecked());
  const auto file = w.SaveChecked("accounting.pdf");
  const std::string text = StPageText(file, 1);
  for (const char* want : {"Document no.:", "A-17", "Credit/Debit", "Account", "Amount", "Debit", "4711", "99.50"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  // The rules: horizontal ones 17 pixels above and 10, 37 and 118 below the press, from 10
  // pixels left of it to 350 right; a pixel is 0.75 page units at 96 dpi.
  const std::string trace = testsupport::Run({"mutool", "trace", file.string(), "1"}).out;
  std::vector<double> ys;
  // Takes x and y from each moveto and lineto of the traced page, so a rule can be looked for by
  // its end points.
  const std::regex point(R"re(<(?:moveto|lineto) x="([-0-9.]+)" y="([-0-9.]+)")re");
  std::vector<std::pair<double, double>> points;
  for (std::sregex_iterator i(trace.begin(), trace.end(), point), end; i != end; ++i)
    points.emplace_back(std::stod((*i)[1]), std::stod((*i)[2]));
  // Whether a path point lies at this place. The tolerance of 0.02 units allows for rounding in
  // the written numbers and is far below one pixel, which is 0.75.
  auto has = [&](double x, double y) {
    for (const auto& [px, py] : points)
      if (std::fabs(px - x) < 0.02 && std::fabs(py - y) < 0.02) return true;
    return false;
  };
  for (double q : {200 - 17.0, 210.0, 237.0, 318.0}) {
    // Pixels count downwards and page units upwards, so a row q becomes (1055 - q) x 0.75, with
    // 1055 the last row of 1056. For q = 210 that is 633.75. The ends 290 and 650 become 217.5 and
    // 487.5.
    EXPECT_TRUE(has(290 * 0.75, (1055 - q) * 0.75)) << q;
    EXPECT_TRUE(has(650 * 0.75, (1055 - q) * 0.75)) << q;
  }
  // Four upright rules 120 pixels apart, looked for at the bottom rule. The outer two share their
  // points with its ends, so 410 and 530 are the new ones here.
  for (double p : {290.0, 410.0, 530.0, 650.0}) EXPECT_TRUE(has(p * 0.75, (1055 - 318.0) * 0.75)) << p;
  // The texts: the heading row 27 pixels and the first booking row 54 below the press.
  const std::string words = testsupport::Run({"pdftotext", "-bbox", file.string(), "-"}).out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(words, m, std::regex(R"re(xMin="([0-9.]+)"[^>]*>4711<)re")));
  // The account number starts 120 pixels right of the press, 10 behind the rule at 410: 420 x 0.75
  // = 315 units.
  EXPECT_NEAR(std::stod(m[1]), 420 * 0.75, 0.5);
}

TEST(PageNumbers, JapaneseTextInCodePage932) {
  // The test needs this Japanese font on the machine and is skipped where it is missing.
  if (QFontDatabase::families().indexOf(QStringLiteral("IPAGothic")) < 0) GTEST_SKIP() << "IPAGothic is not installed";
  testsupport::PageViewWindow w;
  ASSERT_TRUE(w.OpenChecked(StPdf(1), "jp.pdf"));
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* d = dynamic_cast<TPageNumbersForm*>(r.dialog);
    // The responder is entered a second time from inside itself: NewFontBtnClick below opens the
    // font dialog while the page number dialog is still being answered.
    if (auto* f = dynamic_cast<TFontDialog*>(r.dialog)) {
      f->Font = QFont(QStringLiteral("IPAGothic"), 12);
      return QDialog::Accepted;
    }
    if (!d) return QDialog::Rejected;
    d->CharSetBox->setCurrentIndex(1);
    d->NewFontBtnClick();
    d->Memo1->setPlainText(QStringLiteral("\u30da\u30fc\u30b8 <pageno>"));
    d->BottomCheck->setChecked(true);
    d->StartXEd->setValue(1);
    d->StartYEd->setValue(1);  // inches: "English (inch)" is the language
    return QDialog::Accepted;
  });
  w.form.PagesAddpagenumbersheadersfootersonselectedpages2Click();
  const auto file = w.SaveChecked("jp-numbered.pdf");
  // The word and the number, an inch from the left and bottom edges.
  const std::string words = testsupport::Run({"pdftotext", "-bbox", file.string(), "-"}).out;
  std::smatch m;
  // Pairs the left edge and the bottom edge of the Japanese word, which the pattern spells as its
  // UTF-8 bytes.
  ASSERT_TRUE(std::regex_search(words, m, std::regex(R"re(xMin="([0-9.]+)" yMin="[0-9.]+" xMax="[0-9.]+" yMax="([0-9.]+)">\xe3\x83\x9a\xe3\x83\xbc\xe3\x82\xb8<)re")))
      << words;
  // One inch is 72 units. The vertical values count from the top of the page, so an inch above the
  // bottom edge is 792 - 72 = 720, and the tolerance accepts 720 to 723.
  EXPECT_NEAR(std::stod(m[1]), 72, 0.5);
  EXPECT_NEAR(std::stod(m[2]), 792 - 72 + 1.5, 1.5);
  // The number is a word of its own because a space stands before the field.
  EXPECT_NE(words.find(">1</word>"), std::string::npos) << words;
  // The predefined CMap for code page 932 shows that the text was written in that encoding.
  EXPECT_NE(testsupport::Run({"pdffonts", file.string()}).out.find("90msp-RKSJ-H"), std::string::npos);
}

TEST(PageNumbers, EscapePutsBackThePagesNumberedSoFar) {
  testsupport::PageViewWindow w;
  ASSERT_TRUE(w.OpenChecked(StPdf(4), "four.pdf"));
  for (int i = 0; i < 4; ++i) w.form.ListView1->topLevelItem(i)->setSelected(true);
  // The content of the four pages before the run, for comparison after the escape.
  std::vector<std::string> before;
  for (int i = 0; i < 4; ++i) before.push_back(testsupport::PageContent(w.form.pages[static_cast<uint32_t>(i)]));
  // Starts from an unmodified document, so that a mark left behind by the abandoned run would be
  // seen.
  w.form.modifieddocument = false;
  SetModalResponder([&](const ModalRequest& r) -> int {
    auto* d = dynamic_cast<TPageNumbersForm*>(r.dialog);
    if (!d) return QDialog::Rejected;
    d->Memo1->setPlainText(QStringLiteral("<pageno>"));
    d->StartYEd->setValue(1);
    return QDialog::Accepted;
  });
  // The progress bar belongs to this window, which must exist before its signal can be connected.
  if (!w.form.OpenPDFForm) w.form.CreateOpenPDFForm();
  ASSERT_TRUE(w.form.OpenPDFForm);
  // Escape while page 3 is next (50 %): pages 1 and 2 were numbered.
  QObject::connect(w.form.OpenPDFForm->ProgressBar1, &QProgressBar::valueChanged, &w.form, [&](int v) {
    // The flag is raised from inside the running command, at a fixed point, so the test does not
    // depend on timing.
    if (v == 50) w.form.escapepressed = true;
  });
  w.form.PagesAddpagenumbersheadersfootersonselectedpages2Click();
  // Pages 1 and 2 must be put back, and pages 3 and 4 must not have been touched.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(testsupport::PageContent(w.form.pages[static_cast<uint32_t>(i)]), before[static_cast<size_t>(i)]) << i;
  EXPECT_FALSE(w.form.modifieddocument);
}

// Two switches ask for the same thing, the stamp's own mark and the window's option. With both
// set, the pages must still get one picture each and not two.
TEST(StampTool, AnAllPagesPictureStampUnderAllPagesLandsOncePerPage) {
  for (bool allpagesoption : {false, true}) {
    SCOPED_TRACE(allpagesoption);
    testsupport::PageViewWindow w;
    ASSERT_TRUE(w.OpenChecked(StPdf(3), "three.pdf"));
    TStamp s;
    s.picture = StPicture(8, 8, 24);
    s.width = s.height = 1;
    s.onallpages = true;
    w.form.stamps.push_back(s);
    w.form.StampClick(0);
    w.form.AddStampToAllPagesCheck->setChecked(allpagesoption);
    TMainForm::TPressContext pc;
    pc.X = 100, pc.Y = 300, pc.H = 1056, pc.dpi = 96, pc.zoom = 100;
    // The press is on the middle page, so both an earlier and a later page have to be reached from
    // it.
    w.form.pageed->setValue(2);
    w.form.StampToolPress(pc);
    const auto file = w.SaveChecked("all.pdf");
    std::istringstream in(testsupport::Run({"pdfimages", "-list", file.string()}).out);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::vector<int> pages;
    while (std::getline(in, line)) pages.push_back(std::atoi(line.c_str()));
    // One listing line for each picture on a page, led by the page number. A doubled stamp would
    // give 1, 1, 2, 2, 3, 3 and a missed page a gap.
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));
  }
}
