// The object table: sections and trailers, the check of the rows, object lookup and the repair
// scan (compared with a word-by-word reading of its definition).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/Limits.h"
#include "core/PdfFile.h"
#include "support/ReferenceScan.h"

using vellumor::TObjEntry;
using vellumor::TPdfFile;

namespace {

void Load(TPdfFile& f, std::string_view text) {
  f.ResetForOpening();
  f.LoadFileBytes(std::vector<uint8_t>(text.begin(), text.end()));
}

int32_t At(const std::string& text, const std::string& what, size_t from = 0) {
  size_t p = text.find(what, from);
  EXPECT_NE(p, std::string::npos) << what;
  return static_cast<int32_t>(p);
}

std::string XRow(int32_t offset, int gen, char type) {
  char row[32];
  std::snprintf(row, sizeof row, "%010d %05d %c \n", offset, gen, type);
  return row;
}

// Reads the section at the first "xref" of text, the way the opening does.
void ReadSection(TPdfFile& f, const std::string& text, size_t from = 0) {
  f.SeekFile(At(text, "xref", from) + 5);
  f.ReadXrefTable();
}

TEST(ObjectTable, FindObjStartSpecialNumbers) {
  TPdfFile f;
  Load(f, "1 0 obj << >> endobj");
  EXPECT_TRUE(f.findobjstart(-9999, 1234));
  EXPECT_EQ(f.fpos, 1234);
  EXPECT_FALSE(f.findobjstart(0, 0));
  EXPECT_FALSE(f.findobjstart(-3, 0));
  EXPECT_FALSE(f.alreadyscanned);
}

TEST(ObjectTable, LookupBeyondTableScansOnce) {
  const std::string text = "%PDF-1.4\n1 0 obj\n<< /A 1 >>\nendobj\n3 0 obj\n(x)\nendobj\n";
  TPdfFile f;
  Load(f, text);
  EXPECT_TRUE(f.findobjstart(3, 0));
  EXPECT_TRUE(f.alreadyscanned);
  EXPECT_EQ(f.fpos, At(text, "(x)"));  // right after "obj" and its white space
  EXPECT_EQ(f.objs[1].offset, At(text, "1 0 obj"));

  f.objs.Row(3).inuse = false;  // a second scan would restore it
  EXPECT_FALSE(f.findobjstart(99, 0));
  EXPECT_FALSE(f.objs[3].inuse);
}

TEST(ObjectTable, NewestSectionWinsAndTrailerKeysAreKeptFirst) {
  // Newest section first: object 5 free there; the older one lists it in use.
  const std::string text = "5 0 obj (five) endobj\n"
                           "xref\n0 1\n" + XRow(0, 65535, 'f') + "5 1\n" + XRow(0, 1, 'f') +
                           "trailer\n<< /Root 3 0 R /Info 4 0 R /Prev 200 >>\n"
                           "xref\n5 2\n" + XRow(0, 0, 'n') + XRow(77, 0, 'n') +
                           "trailer\n<< /Root 7 0 R /Info 8 0 R /Prev 999 /Encrypt << /Filter /Standard >> >>\n";
  TPdfFile f;
  Load(f, text);
  ReadSection(f, text);
  EXPECT_EQ(f.prevxrefpos, 200);
  ReadSection(f, text, At(text, "trailer"));
  EXPECT_FALSE(f.er);
  ASSERT_EQ(f.aobs, 7);
  EXPECT_FALSE(f.objs[5].inuse);
  EXPECT_EQ(f.objs[5].gen, 1);
  EXPECT_TRUE(f.objs[6].inuse);
  EXPECT_EQ(f.objs[6].offset, 77);
  EXPECT_EQ(f.rootobj, 3);
  EXPECT_EQ(f.infoobj, 4);
  EXPECT_EQ(f.prevxrefpos, 999);
  EXPECT_TRUE(f.encryptsetted);  // a direct dictionary
  EXPECT_EQ(f.eobj, 0);

  // The free row leaves 5 unusable until a lookup scans and finds its header.
  EXPECT_TRUE(f.findobjstart(5, 0));
  EXPECT_EQ(f.objs[5].offset, 0);
  EXPECT_EQ(f.ReadToken(), "(five)");
}

TEST(ObjectTable, UnexpectedTokenAfterRowsReadsTheRangeAgain) {
  const std::string text = "xref\n0 2\n" + XRow(0, 65535, 'f') + XRow(10, 0, 'n') + "junk\n" + XRow(0, 65535, 'f') +
                           XRow(99, 0, 'n') + "3 1\n" + XRow(30, 0, 'n') + "trailer\n<< /Root 1 0 R >>";
  TPdfFile f;
  Load(f, text);
  ReadSection(f, text);
  EXPECT_FALSE(f.er);
  EXPECT_EQ(f.objs[1].offset, 10);  // the repeated row does not replace it
  EXPECT_EQ(f.objs[3].offset, 30);
  EXPECT_TRUE(f.rootsetted);
}

TEST(ObjectTable, SectionWithoutTrailerSetsEr) {
  const std::string text = "xref\n0 2\n" + XRow(0, 65535, 'f') + XRow(10, 0, 'n');
  TPdfFile f;
  Load(f, text);
  ReadSection(f, text);
  EXPECT_TRUE(f.er);
}

TEST(ObjectTable, SparseNumbersTakeOneRowEachAndCountsAreBoundedByTheFile) {
  // Numbers far beyond a small file's size are legal (sparse numbering); a count no file could
  // hold is cut to the rows its bytes can hold.
  const std::string text = "xref\n8000000 2\n" + XRow(10, 0, 'n') + XRow(20, 0, 'n') + "0 2000000000\n" +
                           XRow(0, 65535, 'f') + XRow(40, 0, 'n') + "trailer\n<< >>";
  TPdfFile f;
  Load(f, text);
  ReadSection(f, text);
  EXPECT_EQ(f.aobs, 8000002);
  EXPECT_EQ(f.objs[8000000].offset, 10);
  EXPECT_EQ(f.objs[8000001].offset, 20);
  EXPECT_EQ(f.objs.SparseCount(), 2u);  // the table holds the rows, not the numbers between
  EXPECT_FALSE(f.objs[7999999].inuse);
  EXPECT_EQ(f.objs[1].offset, 40);

  // Past the largest object number a PDF may use, rows are damage and ignored.
  const std::string beyond = "xref\n8388607 2\n" + XRow(10, 0, 'n') + XRow(20, 0, 'n') + "trailer\n<< >>";
  Load(f, beyond);
  ReadSection(f, beyond);
  EXPECT_EQ(f.aobs, 8388608);
  EXPECT_EQ(f.objs[8388607].offset, 10);

  // A negative first number names no row.
  const std::string negative = "xref\n-5 7\n" + std::string(7 * 20, ' ') + "trailer << >>";
  Load(f, negative);
  ReadSection(f, negative);
  EXPECT_LE(f.aobs, 2);
}

TEST(ObjectTable, ShiftedHeaderMakesTheCheckRepair) {
  const std::string body = "%PDF-1.4\n          1 0 obj\n<< >>\nendobj\n2 0 obj\n(two)\nendobj\n";
  const int32_t one = At(body, "1 0 obj"), two = At(body, "2 0 obj");
  const std::string text = body + "xref\n0 3\n" + XRow(0, 65535, 'f') + XRow(one - 10, 0, 'n') + XRow(two, 0, 'n') +
                           "trailer\n<< /Root 1 0 R >>\n";
  TPdfFile f;
  Load(f, text);
  ReadSection(f, text);
  f.er = true;  // the scan clears it
  f.ValidateXref();
  EXPECT_TRUE(f.alreadyscanned);
  EXPECT_FALSE(f.er);
  EXPECT_EQ(f.objs[1].offset, one);
  EXPECT_EQ(f.objs[2].offset, two);
}

TEST(ObjectTable, CheckDropsARowAtOffsetZero) {
  const std::string text = "(x) 1 0 obj << >> endobj\nxref\n0 2\n" + XRow(0, 65535, 'f') + XRow(0, 0, 'n') +
                           "trailer << >>";
  TPdfFile f;
  Load(f, text);
  ReadSection(f, text);
  f.ValidateXref();
  EXPECT_FALSE(f.alreadyscanned);
  EXPECT_FALSE(f.objs[1].inuse);
}

TEST(ObjectTable, DuplicateDefinitions) {
  const std::string text = "%PDF-1.4\n1 0 obj (first) endobj\n2 0 obj (a) endobj\n1 0 obj (second) endobj\n";
  TPdfFile f;
  Load(f, text);
  f.ScanneGanzeDatei(true);
  EXPECT_EQ(f.objs[1].offset, At(text, "1 0 obj (second)"));  // the last header wins

  Load(f, text);
  f.ScanneGanzeDatei(false);
  // The first header wins; object 1 is found although the empty table's offset 0 reads as
  // "1 0 obj" once the header comment is skipped.
  EXPECT_TRUE(f.objs[1].inuse);
  EXPECT_EQ(f.objs[1].offset, At(text, "1 0 obj (first)"));
  EXPECT_EQ(f.ObjectsInUse(), 2);
}

TEST(ObjectTable, ScanFindsObjectNumbersWithinLimits) {
  const std::string text = "1 0 obj 8388608 0 obj 99999999999 0 obj 5000000 0 obj 7 0 obj";
  TPdfFile f;
  Load(f, text);
  f.ScanneGanzeDatei(true);
  // Numbers beyond the largest a PDF may use are not objects; a sparse number is.
  EXPECT_EQ(f.aobs, 5000001);
  EXPECT_TRUE(f.objs[7].inuse);
  EXPECT_TRUE(f.objs[5000000].inuse);
  EXPECT_EQ(f.objs.SparseCount(), 1u);
}

// ---- the repair scan against a word-by-word reading of its definition ----

struct Entry {
  int32_t offset, gen;
  bool inuse;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> Table(const TPdfFile& f) {
  std::vector<Entry> t;
  for (int32_t n = 0; n < f.aobs; ++n) t.push_back({f.objs[n].offset, f.objs[n].gen, f.objs[n].inuse});
  while (!t.empty() && !t.back().inuse && t.back().offset == 0) t.pop_back();
  return t;
}

void ExpectScanMatchesReference(const std::string& text) {
  for (bool uselast : {true, false}) {
    TPdfFile fast, slow;
    Load(fast, text);
    Load(slow, text);
    fast.ScanneGanzeDatei(uselast);
    testsupport::ReferenceScan(slow, uselast);
    EXPECT_EQ(Table(fast), Table(slow)) << (uselast ? "last wins: " : "first wins: ") << text;
  }
}

TEST(ObjectTable, ScanEqualsWordByWordReading) {
  const std::vector<std::string> cases = {
      "1 0 obj",
      "obj 1 0 obj",
      "0 obj 1 obj",
      "5  0 obj",           // two spaces: the word two back is empty, no header
      "5 0  obj",           // an empty generation word
      "5\r\n0 obj",         // CR LF: an empty word between
      "x\r\n5 0 obj\r\n",
      "endobj 5 0 endobj 6 0 obj",
      "(text 3 0 obj in a string) stream\n4 0 obj\nendstream",
      "7 0 obj<</A 1>>[8 0 obj]<9 0 obj",
      "7 0 objx 8 0 obj",
      "+3 0 obj -4 0 obj 03 1 obj",
      "2 x obj 2 1 obj 2 2 obj",
      "a/1 0 obj 1/0 obj",
      std::string("1\t0\fobj 2\0" "0 obj", 15),
      "%PDF-1.4\n2 0 obj\n1 0 obj\n",
      "1 0 obj (1 0 obj) 1 (0 obj",
  };
  for (const auto& c : cases) ExpectScanMatchesReference(c);

  std::mt19937 rng(11);
  const std::vector<std::string> pieces = {"1", "2", "3", "0", "12", " ", "  ", "\r\n", "\n", "obj", "endobj",
                                           "<", "[", "(", ")", "x", "%", "/", "<<", ">>", "\t", "+2"};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
    ExpectScanMatchesReference(text);
    if (HasFailure()) break;
  }
}

}  // namespace
