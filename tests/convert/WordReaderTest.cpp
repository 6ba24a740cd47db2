#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/WordTestSupport.h"

namespace {

using vellumor::TWordImportModel;
using vellumor::testword::AreaText;
using vellumor::testword::MiniDoc;

struct Refusal {
  const char* name;
  void (*damage)(MiniDoc&);
  const char16_t* cause;  // part of the message
};

// Each file that is no readable Word 97-2003 document is refused with its cause; nothing is read.
TEST(WordReader, RefusalsNameTheirCause) {
  const Refusal cases[] = {
      {"no WordDocument", [](MiniDoc& d) { d.withword = false; }, u"no WordDocument stream"},
      {"no table stream", [](MiniDoc& d) { d.withtable = false; }, u"table stream 1Table is missing"},
      {"no 0Table", [](MiniDoc& d) { d.withtable = false, d.flags = 0; }, u"table stream 0Table is missing"},
      {"identification", [](MiniDoc& d) { d.ident = 0x1234; }, u"identification word"},
      {"encrypted", [](MiniDoc& d) { d.flags |= 0x0100; }, u"encrypted"},
      {"older than Word 97", [](MiniDoc& d) { d.nfib = 0x00BF; }, u"older than Word 97"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    MiniDoc doc;
    doc.SetText8("Hello\r");
    c.damage(doc);
    TWordImportModel m;
    EXPECT_FALSE(m.OpenWordBytes(doc.Bytes()));
    EXPECT_NE(m.lastmessage.find(c.cause), std::u16string::npos);
    EXPECT_EQ(AreaText(m, 0), u"");
  }
  {
    SCOPED_TRACE("short file information block");
    MiniDoc doc;
    std::vector<vellumor::testcfb::Stream> streams{{u"WordDocument", std::vector<uint8_t>(500, 0)}, {u"1Table", doc.table}};
    TWordImportModel m;
    EXPECT_FALSE(m.OpenWordBytes(vellumor::testcfb::Build(streams).bytes));
    EXPECT_NE(m.lastmessage.find(u"cut short"), std::u16string::npos);
  }
  {
    SCOPED_TRACE("no compound file");
    TWordImportModel m;
    EXPECT_FALSE(m.OpenWordBytes(std::vector<uint8_t>(2048, 'x')));
    EXPECT_EQ(m.lastmessage.rfind(u"Can not open docfile!", 0), 0u);
    EXPECT_NE(m.lastmessage.find(u"not a compound file"), std::u16string::npos);
  }
  {
    SCOPED_TRACE("missing file");
    TWordImportModel m;
    EXPECT_FALSE(m.OpenWordFile("/nonexistent/none.doc"));
    EXPECT_EQ(m.lastmessage.rfind(u"Can not open docfile!", 0), 0u);
  }
}

// 8-bit pieces are Windows-1252: 0x80 is the euro sign, 0x93 and 0x94 curly quotes.
TEST(WordReader, EightBitPiecesAreWindows1252) {
  MiniDoc doc;
  doc.SetText8("caf\xE9 \x80 \x93q\x94\rnext");
  TWordImportModel m;
  ASSERT_TRUE(m.OpenWordBytes(doc.Bytes())) << std::string(m.lastmessage.begin(), m.lastmessage.end());
  EXPECT_EQ(AreaText(m, 0), u"caf\u00E9 \u20AC \u201Cq\u201D\nnext");
  EXPECT_EQ(m.felder[0].zeilen[0].breakkind, 1);
  // Characters are measured at the printer resolution.
  EXPECT_GT(m.felder[0].zeilen[0].zeichen[0].w, 0);
  EXPECT_GT(m.felder[0].zeilen[0].zeichen[0].h, 0);
}

// Pieces: property-modifier entries before the piece table, 8- and 16-bit pieces side by side, and
// the table stream the flags choose when both exist.
TEST(WordReader, PieceTableAndTableStreamChoice) {
  for (bool one : {true, false}) {
    SCOPED_TRACE(one);
    MiniDoc doc;
    const uint32_t a = doc.PlaceText16(u"Wide ");
    const uint32_t b = doc.PlaceText8("narrow");
    doc.flags = one ? 0x0200 : 0;
    doc.ccpText = 11;
    doc.SetPieces({{0, a}, {5, (b * 2) | 0x40000000u}}, 11, 2);
    // The other table stream holds a piece table that reads other bytes.
    std::vector<uint8_t> other = std::vector<uint8_t>(16, 0);
    other.push_back(2);
    vellumor::testword::Append32(other, 16);
    vellumor::testword::Append32(other, 0);
    vellumor::testword::Append32(other, 11);
    vellumor::testword::Append16(other, 0);
    vellumor::testword::Append32(other, (b * 2) | 0x40000000u);
    vellumor::testword::Append16(other, 0);
    (void)doc.Bytes();  // completes the file information block
    std::vector<vellumor::testcfb::Stream> streams{{u"WordDocument", doc.word},
                                                   {u"1Table", one ? doc.table : other},
                                                   {u"0Table", one ? other : doc.table}};
    TWordImportModel m;
    ASSERT_TRUE(m.OpenWordBytes(vellumor::testcfb::Build(streams).bytes));
    EXPECT_EQ(AreaText(m, 0), u"Wide narrow");
  }
}

// CpToFc on piece boundaries: a boundary CP belongs to the later piece, a CP past every piece
// has no FC.
TEST(WordReader, CpToFcOnBoundaries) {
  struct Case {
    uint32_t cp;
    bool found;
    uint32_t fc;
    bool wide;
  } cases[] = {{0, true, 2000, true},     {4, true, 2008, true},    {5, true, 1000, false},
               {9, true, 1004, false},    {10, true, 3000, true},   {12, true, 3004, true},
               {13, false, 0, false},     {0x80000000u, false, 0, false}};
  TWordImportModel m;
  m.rd.piececps = {0, 5, 10, 12};
  m.rd.piecefcs = {2000, 2000 | 0x40000000u, 3000};
  for (bool sorted : {true, false}) {
    m.rd.piecessorted = sorted;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.cp);
      uint32_t fc = 0;
      bool wide = false;
      ASSERT_EQ(m.CpToFc(c.cp, fc, wide), c.found);
      if (c.found) {
        EXPECT_EQ(fc, c.fc);
        EXPECT_EQ(wide, c.wide);
      }
    }
  }
  m.rd.piececps.clear();
  m.rd.piecefcs.clear();
  m.rd.fcMin = 1024;
  uint32_t fc = 0;
  bool wide = true;
  ASSERT_TRUE(m.CpToFc(7, fc, wide));
  EXPECT_EQ(fc, 1031u);
  EXPECT_FALSE(wide);
}

// A story longer than its pieces ends at the first CP no piece holds; pieces that all map the
// same bytes stop at the character cap.
TEST(WordReader, StoriesEndOutsidePiecesAndAtTheCap) {
  {
    MiniDoc doc;
    doc.SetText8("abc");
    doc.ccpText = 0x80000000u;  // CP 2^31
    TWordImportModel m;
    ASSERT_TRUE(m.OpenWordBytes(doc.Bytes()));
    EXPECT_EQ(AreaText(m, 0), u"abc");
  }
  {
    MiniDoc doc;
    const uint32_t at = doc.PlaceText8("xy");
    std::vector<vellumor::testword::Piece> pieces;
    for (uint32_t k = 0; k < 400; ++k) pieces.push_back({k * 2, (at * 2) | 0x40000000u});
    doc.ccpText = 800;
    doc.SetPieces(pieces, 800);
    TWordImportModel m;
    m.maxcharacters = 100;
    ASSERT_TRUE(m.OpenWordBytes(doc.Bytes()));
    EXPECT_EQ(AreaText(m, 0).size(), 100u);
  }
}

// Escape stops reading and keeps what was read.
TEST(WordReader, EscapeStopsWithTheModelAsItWas) {
  struct Stopping : TWordImportModel {
    int calls = 0;
    void SetProStatus(int32_t percent) override {
      if (percent >= 50 && ++calls == 1) escapepressed = true;
    }
  };
  MiniDoc doc;
  doc.SetText8("0123456789");
  Stopping m;
  EXPECT_FALSE(m.OpenWordBytes(doc.Bytes()));
  EXPECT_EQ(AreaText(m, 0), u"01234");
  EXPECT_TRUE(m.lastmessage.empty());
}

// Progress: every change of the story's percentage reaches the window once, in order, at the
// character where it changes, and reading ends with the bar at 0.
TEST(WordReader, ProgressReportsEveryChangeOfThePercentage) {
  struct Recording : TWordImportModel {
    std::vector<std::pair<int32_t, uint32_t>> seen;  // percentage, CP read
    void SetProStatus(int32_t percent) override { seen.emplace_back(percent, rd.cp); }
  };
  for (int64_t n : {2, 3, 10, 99, 101, 250, 1000}) {
    SCOPED_TRACE(n);
    MiniDoc doc;
    doc.SetText8(std::string(static_cast<size_t>(n), 'x'));
    Recording m;
    ASSERT_TRUE(m.OpenWordBytes(doc.Bytes()));
    std::vector<std::pair<int32_t, uint32_t>> expected;
    for (int64_t cp = 1; cp <= n; ++cp) {
      const int32_t percent = static_cast<int32_t>(cp * 100 / (n - 1));
      if (expected.empty() || expected.back().first != percent) expected.emplace_back(percent, static_cast<uint32_t>(cp));
    }
    expected.emplace_back(0, static_cast<uint32_t>(n));
    ASSERT_GE(m.seen.size(), expected.size());
    EXPECT_EQ(std::vector(m.seen.begin(), m.seen.begin() + static_cast<ptrdiff_t>(expected.size())), expected);
  }
}

}  // namespace

namespace {

// Font names by number, each read inside its own record; the summary strings into the document
// properties, in both string table forms.
TEST(WordReader, FontNamesAndDocumentStrings) {
  using vellumor::testword::Append16;
  TWordImportModel m;
  std::vector<uint8_t>& t = m.rd.table;
  vellumor::testword::Append32(t, 3);
  for (std::u16string name : {std::u16string(u"Arial"), std::u16string(u"Times New Roman"), std::u16string(u"Unterminated")}) {
    const bool last = name == u"Unterminated";
    const size_t len = 40 + 2 * name.size() + (last ? 0 : 2);
    t.push_back(static_cast<uint8_t>(len - 1));
    t.resize(t.size() + 39, 0);
    for (char16_t c : name) Append16(t, c);
    if (!last) Append16(t, 0);
  }
  Append16(t, u'X');  // past the last record: not part of its name
  m.rd.fcSttbfFfn = 0;
  m.ReadFontNames();
  ASSERT_EQ(m.rd.fontnames.size(), 3u);
  EXPECT_EQ(m.rd.fontnames[0], u"Arial");
  EXPECT_EQ(m.rd.fontnames[1], u"Times New Roman");
  EXPECT_EQ(m.rd.fontnames[2], u"Unterminated");

  for (bool extended : {true, false}) {
    SCOPED_TRACE(extended);
    TWordImportModel d;
    std::vector<uint8_t>& s = d.rd.table;
    if (extended) Append16(s, 0xFFFF);
    Append16(s, 7);
    Append16(s, 1);  // one byte of extra data after each string
    const char* strings[7] = {"", "", "Title", "Subject", "Keywords", "Comments", "Author"};
    for (const char* text : strings) {
      const std::string str(text);
      if (extended) {
        Append16(s, static_cast<uint32_t>(str.size()));
        for (char c : str) Append16(s, static_cast<uint8_t>(c));
      } else {
        s.push_back(static_cast<uint8_t>(str.size()));
        s.insert(s.end(), str.begin(), str.end());
      }
      s.push_back(0xEE);
    }
    d.ReadDocumentStrings();
    EXPECT_EQ(d.DokumentProps[0], u"Title");
    EXPECT_EQ(d.DokumentProps[1], u"Subject");
    EXPECT_EQ(d.DokumentProps[2], u"Author");
    EXPECT_EQ(d.DokumentProps[3], u"");
    EXPECT_EQ(d.DokumentProps[6], u"Keywords");
    EXPECT_EQ(d.DokumentProps[7], u"Comments");
  }
}

}  // namespace

// Each line is made to its paragraph's size at its first character: its characters keep little
// spare room after reading, also when the paragraph runs on into another piece, when a field
// code hides characters the line never takes, and when a line break ends it early.
TEST(WordReader, LinesKeepLittleSpareRoom) {
  const std::string field = "\x13 HYPERLINK \"" + std::string(300, 'x') + "\" \x14" + "link\x15";
  const std::string narrow = "Narrow words, " + std::string(200, 'n') + "\r" + field + " after\r" + std::string(40, 'a') +
                             "\x0B" + "b\r";
  MiniDoc doc;
  const uint32_t a = doc.PlaceText16(u"Wide words run on ");
  const uint32_t b = doc.PlaceText8(narrow);
  doc.ccpText = static_cast<uint32_t>(18 + narrow.size());
  doc.SetPieces({{0, a}, {18, (b * 2) | 0x40000000u}}, doc.ccpText);
  TWordImportModel m;
  ASSERT_TRUE(m.OpenWordBytes(doc.Bytes()));
  EXPECT_EQ(AreaText(m, 0), u"Wide words run on Narrow words, " + std::u16string(200, u'n') + u"\nlink after\n" +
                                std::u16string(40, u'a') + u"\nb\n");
  for (const vellumor::TEinezeile& line : m.felder[0].zeilen) {
    SCOPED_TRACE(line.zeichen.size());
    EXPECT_LE(line.zeichen.capacity(), line.zeichen.size() + line.zeichen.size() / 16);
  }
}
