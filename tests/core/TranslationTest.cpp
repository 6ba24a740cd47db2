// The message table and the "translate.dat" dictionary: lookups with blanks, additions written
// to the settings folder, the file layout byte for byte, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/Translation.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace vellumor;

namespace {

using Rows = std::vector<std::vector<std::u16string>>;

// Shifts an unsigned copy of v, so the bytes come out least significant first on any host and
// negative counts work too: 30 gives 1E 00 00 00, and -1 gives four FF bytes.
std::string Int32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                     static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
}

// The length counts UTF-16 units, not bytes, and each unit follows low byte first: "Ok" becomes 02
// 00 00 00 4F 00 6B 00. An empty cell is just the four zero bytes of its length.
std::string Cell(std::u16string_view text) {
  std::string out = Int32(static_cast<int32_t>(text.size()));
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// A dictionary file with the given column count; rows shorter than that get empty cells.
std::string DictFile(int32_t columns, const Rows& rows) {
  // The header always tells the true row count; a test that needs a false one patches bytes 4 to 7
  // afterwards.
  std::string out = Int32(columns) + Int32(static_cast<int32_t>(rows.size()));
  // Cells beyond the column count are left out. The conditional yields a temporary string that
  // lives to the end of the full expression, so the view passed to Cell stays valid.
  for (const auto& row : rows)
    for (int32_t c = 0; c < columns; ++c) out += Cell(c < static_cast<int32_t>(row.size()) ? row[c] : u"");
  return out;
}

// CaptureMessage is a plain function with no object to write to, so the messages collect in a
// global that SetUp empties before each test.
std::vector<std::string> g_messages;
void CaptureMessage(const std::string& text) { g_messages.push_back(text); }

// The dictionary, the current language and the handlers are global state behind free functions, so
// the fixture sets them before each test and puts them back afterwards.
class TranslationTest : public ::testing::Test {
 protected:
  // Only the program folder is created. The settings folder is left missing, so a save has to
  // create it together with its parents.
  void SetUp() override {
    fs::create_directories(program);
    g_messages.clear();
    SetTranslationMessageHandler(&CaptureMessage);
    SetCurrentLanguage(0);
  }
  // Runs after a failed ASSERT as well. Loading with empty folders detaches the dictionary from
  // this test's temporary directory, and the message handler goes last so that it still covers
  // that load.
  void TearDown() override {
    SetCurrentLanguage(0);
    InitTranslations({}, {});
    SetTranslationMessageHandler(nullptr);
  }

  // A settings file left by an earlier save or written by the test takes precedence over
  // programFile, so a test that calls this again after saving must remove that file first.
  void InitWith(const std::string& programFile) {
    testsupport::WriteBytes(program / "translate.dat", programFile);
    InitTranslations(program, settings);
  }

  // Looks up in the current language. A text that is not in the dictionary is added as a new row,
  // so a mere check through this helper can change TranslationRowCount.
  std::u16string Translate(std::u16string_view text) {
    std::u16string result;
    TranslateText(result, text);
    return result;
  }

  std::vector<std::u16string> Row(uint32_t r) {
    std::vector<std::u16string> cells;
    for (int c = 0; c < kTranslationColumns; ++c) cells.emplace_back(TranslationCell(r, c));
    return cells;
  }

  // dir must stay the first member: the two paths below are initialised from it, in order of
  // declaration.
  testsupport::TempDir dir;
  fs::path program = dir / "program";
  fs::path settings = dir / "config" / "Quorvel" / "Vellumor 3";
};

// Column 0 holds the English key and column 1 the German text. The stray blanks, tabs and line
// ends are intended: they show what a lookup trims and what a save must keep.
const std::string kGermanDict = DictFile(30, {
                                                 {u"Hello", u"Hallo "},
                                                 {u"Open", u""},
                                                 {u"Tab\t", u"Tabulator"},
                                                 {u"Quit program", u"Programm beenden"},
                                                 {u"KByte", u"\tKB\r\n"},
                                             });

TEST_F(TranslationTest, LookupKeepsOuterBlanksAndTrimsTheCell) {
  InitWith(kGermanDict);
  struct Case {
    int language;
    std::u16string text;
    std::u16string expected;
  };
  // In the first case the two spaces on each side are set aside, "Hello" finds its row, the cell
  // "Hallo " is trimmed to "Hallo" and the spaces go back around it. Only spaces are taken off the
  // text, so "Tab\t" is found with its tab, while cells lose control characters as well.
  const Case cases[] = {
      {1, u"  Hello  ", u"  Hallo  "},  // cell's own trailing blank dropped, the text's two kept
      {1, u"Hello", u"Hallo"},
      {1, u"  Open ", u"  Open "},   // empty German cell: the text comes back exactly
      {0, u"Tab\t", u"Tab"},         // the English cell, trimmed of the tab
      {1, u" KByte    ", u" KB    "},  // control characters around the cell count as blanks
      {1, u"", u""},
      {1, u"   ", u"   "},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetCurrentLanguage(c.language));
    // Narrowing unit by unit is enough for the failure message because the case texts are all
    // ASCII.
    EXPECT_EQ(Translate(c.text), c.expected) << std::string(c.text.begin(), c.text.end());
  }
  // Blank and empty texts never become rows.
  EXPECT_EQ(TranslationRowCount(), 5u);

  // In place, the result being the text itself.
  SetCurrentLanguage(1);
  std::u16string inPlace = u"  Hello  ";
  // The view points into the very string that receives the result, so the text must be used up
  // before the result is overwritten.
  TranslateText(inPlace, inPlace);
  EXPECT_EQ(inPlace, u"  Hallo  ");
  inPlace = u" Hello";
  // Here the view starts one unit into the result. The leading blank lies outside the view and is
  // therefore not put back.
  TranslateText(inPlace, std::u16string_view(inPlace).substr(1));
  EXPECT_EQ(inPlace, u"Hallo");
  EXPECT_FALSE(fs::exists(settings / "translate.dat"));
}

int g_added = 0;
void CountAdded() { ++g_added; }

TEST_F(TranslationTest, NewTextAppendsRowAndWritesSettingsFileOnce) {
  InitWith(kGermanDict);
  SetCurrentLanguage(1);
  g_added = 0;
  SetTranslationAddedHandler(&CountAdded);
  // The row's key is the text without its outer spaces but with its tab, "Brand new\t", as the
  // saved rows below show.
  EXPECT_EQ(Translate(u"  Brand new\t "), u"  Brand new\t ");
  EXPECT_EQ(Translate(u"hello"), u"hello");  // keys are case-sensitive
  // A burst of new texts asks for one save and writes nothing by itself.
  EXPECT_EQ(g_added, 1);
  EXPECT_TRUE(TranslationsUnsaved());
  EXPECT_FALSE(fs::exists(settings / "translate.dat"));
  SaveAddedTranslations();
  EXPECT_FALSE(TranslationsUnsaved());
  // TearDown does not reset this handler, so the test has to do it, or later tests would go on
  // calling CountAdded.
  SetTranslationAddedHandler(nullptr);

  // "Hallo " and "\tKB\r\n" are saved with their blanks: trimming happens on lookup and never
  // changes the stored cell. The two new rows come last, in the order they were met.
  Rows expected = {{u"Hello", u"Hallo "}, {u"Open"}, {u"Tab\t", u"Tabulator"}, {u"Quit program", u"Programm beenden"},
                   {u"KByte", u"\tKB\r\n"}, {u"Brand new\t"}, {u"hello"}};
  EXPECT_EQ(testsupport::ReadText(settings / "translate.dat"), DictFile(30, expected));
  // The shipped file stays as it was.
  EXPECT_EQ(testsupport::ReadText(program / "translate.dat"), kGermanDict);
  // Saving replaced the file through a new one; nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(settings), fs::directory_iterator()), 1);

  // Found now: no further row, and the blanks around it are kept even without a translation.
  EXPECT_EQ(Translate(u"Brand new\t"), u"Brand new\t");
  EXPECT_EQ(TranslationRowCount(), 7u);
  // Nothing added since: no second write.
  fs::remove(settings / "translate.dat");
  SaveAddedTranslations();
  EXPECT_FALSE(fs::exists(settings / "translate.dat"));
}

TEST_F(TranslationTest, SettingsFileIsReadBeforeProgramFile) {
  fs::create_directories(settings);
  testsupport::WriteBytes(settings / "translate.dat", DictFile(30, {{u"Hello", u"Servus"}}));
  InitWith(DictFile(30, {{u"Hello", u"Hallo"}}));
  SetCurrentLanguage(1);
  EXPECT_EQ(Translate(u"Hello"), u"Servus");

  fs::remove(settings / "translate.dat");
  // The files are read only here, so removing one takes effect with the next call. The chosen
  // language survives the reload, which is why German is not set again.
  InitTranslations(program, settings);
  EXPECT_EQ(Translate(u"Hello"), u"Hallo");

  // No file anywhere: an empty dictionary, silently.
  fs::remove(program / "translate.dat");
  InitTranslations(program, settings);
  EXPECT_EQ(TranslationRowCount(), 0u);
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(TranslationTest, SaveThatCannotCreateTheFileIsSilent) {
  InitWith(kGermanDict);
  // The settings "folder" is a file: nothing can be created there.
  fs::create_directories(settings.parent_path());
  testsupport::WriteBytes(settings, "x");
  EXPECT_NO_THROW(Translate(u"Something new"));
  EXPECT_NO_THROW(SaveAddedTranslations());
  // The five rows of the file and the new one: a failed save does not take the added row out of
  // memory.
  EXPECT_EQ(TranslationRowCount(), 6u);
  EXPECT_EQ(testsupport::ReadText(settings), "x");
}

TEST_F(TranslationTest, BuiltinTextsByNumber) {
  InitWith(kGermanDict);
  SetCurrentLanguage(1);
  std::u16string result = u"unchanged";
  // For a number without a text, TranslateTextNo leaves the result as it was, whereas
  // TranslatedText below returns an empty string.
  for (int number : {0, 197, -1, INT_MIN}) {
    TranslateTextNo(result, number);
    EXPECT_EQ(result, u"unchanged") << number;
  }
  EXPECT_EQ(TranslationRowCount(), 5u);

  TranslateTextNo(result, 2);
  EXPECT_EQ(result, u"Programm beenden");
  // The blanks around the unit belong to the builtin text; the cell "\tKB\r\n" adds none of its
  // own after trimming.
  EXPECT_EQ(TranslatedText(91), u" KB    ");
  EXPECT_EQ(TranslatedText(49), u"");
  EXPECT_EQ(TranslatedText(197), u"");
  // This text has no row in kGermanDict, so it comes back in English.
  EXPECT_EQ(TranslatedText(26),
            u"This is not a valid PDF file! If you can open this file in Acrobat Reader please send the pdf file "
            u"to support@quorvel.com and we will fix the problem.");
}

TEST_F(TranslationTest, AllBuiltinTextsGetOneRowEach) {
  InitTranslations(program, settings);
  // This call also saves what it added: the unsaved flag is already clear below, before any call
  // of SaveAddedTranslations.
  TranslateAllBuiltinTexts();
  std::set<std::u16string> distinct;
  // The numbers run from 1 up to and including kBuiltinTextCount. Outer spaces are stripped as a
  // lookup does, so texts that differ only in them share one row, and blank texts get none.
  for (int n = 1; n <= kBuiltinTextCount; ++n) {
    std::u16string_view text = BuiltinTexts[n];
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    if (!text.empty()) distinct.emplace(text);
  }
  ASSERT_EQ(TranslationRowCount(), distinct.size());
  for (uint32_t r = 0; r < TranslationRowCount(); ++r) EXPECT_EQ(distinct.count(std::u16string(TranslationCell(r, 0))), 1u);

  // One file written after the additions holds them all, and a text met later with the next save.
  EXPECT_FALSE(TranslationsUnsaved());
  EXPECT_EQ(Translate(u"A text met later"), u"A text met later");
  SaveAddedTranslations();
  // With no program folder given, the rows can only come from the file just saved in the settings
  // folder.
  InitTranslations({}, settings);
  EXPECT_EQ(TranslationRowCount(), distinct.size() + 1);
  EXPECT_EQ(TranslationCell(TranslationRowCount() - 1, 0), u"A text met later");
}

TEST_F(TranslationTest, SavedFileLayoutByteForByte) {
  // Two rows; "Übersicht" and an emoji (a surrogate pair) check the UTF-16LE units.
  std::string bytes = std::string("\x1e\0\0\0", 4) + std::string("\x02\0\0\0", 4);
  // The explicit length is needed because the bytes contain zeros, at which a string built from a
  // plain literal would end. Here it is 4 bytes of length and 2 units of 2 bytes, 8 in all.
  bytes += std::string("\x02\0\0\0" "O\0k\0", 8);
  // The pair is split on purpose: cells are plain runs of units, and a lone surrogate must survive
  // loading and saving unchanged.
  bytes += std::string("\x03\0\0\0" "\xdc\0b\0\x3d\xd8", 10);  // "Üb" + high surrogate
  for (int c = 2; c < 30; ++c) bytes += std::string(4, '\0');
  bytes += std::string("\x01\0\0\0" "\x3d\xd8", 6);
  // Columns 1 to 28 are empty, so the low surrogate lands in column 29, the last one.
  for (int c = 1; c < 29; ++c) bytes += std::string(4, '\0');
  bytes += std::string("\x01\0\0\0" "\x00\xde", 6);

  InitWith(bytes);
  EXPECT_EQ(Row(0)[0], u"Ok");
  EXPECT_EQ(Row(0)[1], u"\u00DCb\xD83D");
  EXPECT_EQ(Row(1)[0], u"\xD83D");
  EXPECT_EQ(Row(1)[29], u"\xDE00");
  // Writes the file although no text was added, unlike SaveAddedTranslations, which would do
  // nothing here.
  SaveTranslations();
  EXPECT_EQ(testsupport::ReadText(settings / "translate.dat"), bytes);
}

TEST_F(TranslationTest, ColumnCountsOtherThanThirty) {
  // 31 columns: the 31st cell of each row is read and dropped; saving writes 30.
  Rows wide = {{u"One"}, {u"Two"}};
  // The marks in columns 1, 29 and 30 reveal any shift: were the 31st cell not consumed, the
  // second row would begin with "One extra".
  for (auto& row : wide) {
    row.resize(31);
    row[1] = row[0] + u" de";
    row[29] = row[0] + u" 29";
    row[30] = row[0] + u" extra";
  }
  InitWith(DictFile(31, wide));
  ASSERT_EQ(TranslationRowCount(), 2u);
  EXPECT_EQ(Row(1)[29], u"Two 29");
  SaveTranslations();
  for (auto& row : wide) row.resize(30);
  EXPECT_EQ(testsupport::ReadText(settings / "translate.dat"), DictFile(30, wide));
  EXPECT_TRUE(g_messages.empty());

  // 20 columns: cells 20 to 29 are empty, the others work.
  fs::remove(settings / "translate.dat");
  Rows narrow = {{u"One", u"Eins"}};
  // Resizing keeps "One" and "Eins" and fills only columns 2 to 19 with "x".
  narrow[0].resize(20, u"x");
  InitWith(DictFile(20, narrow));
  ASSERT_EQ(TranslationRowCount(), 1u);
  EXPECT_EQ(Row(0)[19], u"x");
  for (int c = 20; c < 30; ++c) EXPECT_EQ(Row(0)[c], u"") << c;
  SetCurrentLanguage(1);
  EXPECT_EQ(Translate(u"One"), u"Eins");
  EXPECT_TRUE(g_messages.empty());
}

TEST_F(TranslationTest, TruncatedFileKeepsRowsReadBeforeTheBreak) {
  std::string bytes = DictFile(30, {{u"First", u"Erste"}, {u"Second", u"Zweite"}});
  bytes.replace(4, 4, Int32(5));  // the header promises five rows
  bytes += Cell(u"Third") + Cell(u"Dritte") + Cell(u"Troisième");
  // The length promises 20 bytes and only 6 follow. The broken cell is dropped whole, so column 3
  // reads as empty rather than "abc".
  bytes += Int32(10) + std::string("a\0b\0c\0", 6);  // a cell broken off after three of ten units
  InitWith(bytes);

  ASSERT_EQ(g_messages, std::vector<std::string>{"The file translation.dat has been corrupted."});
  ASSERT_EQ(TranslationRowCount(), 3u);
  EXPECT_EQ(Row(2)[0], u"Third");
  EXPECT_EQ(Row(2)[2], u"Troisième");
  for (int c = 3; c < 30; ++c) EXPECT_EQ(Row(2)[c], u"") << c;
  SetCurrentLanguage(1);
  EXPECT_EQ(Translate(u"Second"), u"Zweite");
  EXPECT_EQ(Translate(u"Third"), u"Dritte");
}

TEST_F(TranslationTest, HostileCountsAreCheckedAgainstTheData) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t rows;  // rows kept
    bool corrupted;
  };
  // A row counts as soon as its reading begins. With one column and a huge row count, "A" and "B"
  // fill two rows and the third finds no data, which makes 3. Rows without columns must be refused
  // at the header, since they take no bytes and the data would never run out.
  const Case cases[] = {
      {"empty file", "", 0, true},
      {"header cut short", Int32(30) + "\x01\0", 0, true},
      {"negative column count", Int32(-1) + Int32(1) + Cell(u"A"), 0, true},
      {"negative row count", Int32(30) + Int32(-5), 0, true},
      {"rows without columns", Int32(0) + Int32(INT32_MAX), 0, true},
      {"no rows", Int32(30) + Int32(0), 0, false},
      {"huge row count", Int32(1) + Int32(INT32_MAX) + Cell(u"A") + Cell(u"B"), 3, true},
      {"huge column count", Int32(INT32_MAX) + Int32(1) + Cell(u"A") + Cell(u"B"), 1, true},
      {"huge cell length", Int32(30) + Int32(1) + Int32(INT32_MAX) + "A\0B\0", 1, true},
      {"odd byte left for a unit", Int32(1) + Int32(1) + Int32(1) + "A", 1, true},
      {"negative cell length", Int32(30) + Int32(1) + Int32(-2) + "A\0B\0", 1, true},
  };
  for (const Case& c : cases) {
    g_messages.clear();
    InitWith(c.bytes);
    EXPECT_EQ(TranslationRowCount(), c.rows) << c.name;
    EXPECT_EQ(g_messages.size(), c.corrupted ? 1u : 0u) << c.name;
  }
}

TEST_F(TranslationTest, DuplicateEnglishTextUsesFirstKeyOfItsBucket) {
  InitWith(DictFile(30, {{u"Same", u"Eins"}, {u"Other", u"Anders"}, {u"Same", u"Zwei"}}));
  // Buckets are indexed by the first unit of the English text, so both "Same" rows meet here and
  // "Other" does not.
  const TTranslationBucket& bucket = TranslationBuckets()[u'S'];
  ASSERT_EQ(bucket.Count(), 2u);
  SetCurrentLanguage(1);
  // The order of equal keys after sorting is not fixed, so the expected cell is taken from the
  // bucket's first entry instead of being written out as "Eins" or "Zwei".
  EXPECT_EQ(Translate(u"Same"), TranslationCell(static_cast<uint32_t>(bucket[0].row), 1));
  EXPECT_EQ(TranslationRowCount(), 3u);
}

TEST_F(TranslationTest, BucketsSortInOrdinalUtf16Order) {
  // Units above 0x7FFF must sort after ASCII (no signed 16-bit comparison).
  std::vector<std::u16string> texts = {u"\xFF01", u"Z", u"a", u"\u00E9", u"a", u"", u"\xD83D\xDE00", u"ab"};
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::u16string t;
    // Gives 1 to 5 units, about a third of them arbitrary and the others "a" to "c", so that many
    // keys share prefixes or are equal.
    for (int k = rng() % 5; k >= 0; --k) t.push_back(static_cast<char16_t>(rng() % 3 == 0 ? rng() : 'a' + rng() % 3));
    texts.push_back(t);
  }
  TTranslationBucket bucket;
  for (const auto& t : texts) bucket.Add()->text = t;
  // A sub-range first: entries outside it stay where they are.
  SortTranslationBucket(bucket, 2, 5);
  EXPECT_EQ(bucket[0].text, texts[0]);
  EXPECT_EQ(bucket[6].text, texts[6]);
  // Both bounds are inclusive: entries 2 to 5 were "a", "é", "a" and "", and the empty text sorts
  // to the front of that range.
  EXPECT_EQ(bucket[2].text, u"");

  SortTranslationBucket(bucket, 0, static_cast<int32_t>(bucket.Count() - 1));
  std::sort(texts.begin(), texts.end(), [](const std::u16string& a, const std::u16string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) { return uint16_t(x) < uint16_t(y); });
  });
  for (uint32_t i = 0; i < bucket.Count(); ++i) ASSERT_EQ(bucket[i].text, texts[i]) << i;

  // Runs of equal, ascending and descending keys.
  for (int shape = 0; shape < 3; ++shape) {
    TTranslationBucket big;
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
      // Shape 0 makes all keys equal, shape 1 ascending and shape 2 descending, the classic inputs
      // on which a simple quicksort degrades.
      int v = shape == 0 ? 0 : shape == 1 ? i : n - i;
      // The high byte goes first, so the keys sort like the numbers: 5000 is 0x1388 and gives the
      // units 0x13 and 0x88.
      big.Add()->text = u"k" + std::u16string(1, char16_t(v >> 8)) + char16_t(v & 0xFF);
    }
    SortTranslationBucket(big, 0, n - 1);
    for (int i = 1; i < n; ++i) ASSERT_FALSE(big[i].text < big[i - 1].text) << shape << " " << i;
  }
}

TEST_F(TranslationTest, LanguageNumbersOutsideTheOfferedOnesAreRefused) {
  ASSERT_TRUE(SetCurrentLanguage(19));
  // Columns 20 to 29 exist in the file but are not offered as languages. A refused number leaves
  // the current language at 19.
  for (int language : {-1, 20, 29, 30, INT_MAX, INT_MIN}) {
    EXPECT_FALSE(IsValidLanguage(language));
    EXPECT_FALSE(SetCurrentLanguage(language));
    EXPECT_EQ(CurrentLanguage(), 19);
  }
  EXPECT_TRUE(IsValidLanguage(0));
  EXPECT_TRUE(SetCurrentLanguage(4));
  EXPECT_EQ(CurrentLanguage(), 4);
}

TEST_F(TranslationTest, EditorEditsAndDeletesRows) {
  InitWith(DictFile(30, {{u"Alpha", u"a"}, {u"Beta", u"b"}, {u"Gamma", u"c"}, {u"Another", u"d"}}));
  SetCurrentLanguage(1);
  EXPECT_TRUE(SetTranslationCell(1, 1, u"bee"));
  // Rows and columns count from 0, so row 4 of four and column 30 of thirty are just out of range.
  // Writing there is refused, and reading gives an empty text.
  EXPECT_FALSE(SetTranslationCell(4, 1, u"x"));
  EXPECT_FALSE(SetTranslationCell(0, 30, u"x"));
  EXPECT_EQ(TranslationCell(9, 0), u"");
  EXPECT_EQ(Translate(u"Beta"), u"bee");

  // After a deletion every later row still answers for its own text.
  EXPECT_TRUE(DeleteTranslationRow(0));
  // Three rows are left, so index 3 is now out of range. "Beta", "Gamma" and "Another" each moved
  // down by one, and the bucket entries, which store row numbers, must follow; "Another" even
  // shares its bucket with the deleted "Alpha".
  EXPECT_FALSE(DeleteTranslationRow(3));
  EXPECT_EQ(Translate(u"Beta"), u"bee");
  EXPECT_EQ(Translate(u"Gamma"), u"c");
  EXPECT_EQ(Translate(u"Another"), u"d");
  EXPECT_EQ(TranslationRowCount(), 3u);

  EXPECT_EQ(TranslationColumnTitle(2), u"Frensh");
  EXPECT_EQ(TranslationColumnTitle(19), u"Russian");
  // Columns beyond the offered languages get a title made from their number, up to 29; past the
  // last column the title is empty.
  EXPECT_EQ(TranslationColumnTitle(20), u"language20");
  EXPECT_EQ(TranslationColumnTitle(30), u"");
}

}  // namespace
