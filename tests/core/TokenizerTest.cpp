// The in-memory file's cursor, the file and content tokenizers and the dictionary readers.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/FileTokens.h"
#include "core/PdfFile.h"

using vellumor::TBufferSwap;
using vellumor::TDirsScope;
using vellumor::TPdfFile;

namespace {

void Load(TPdfFile& f, std::string_view text) { f.LoadFileBytes(std::vector<uint8_t>(text.begin(), text.end())); }

std::vector<std::string> FileTokens(std::string_view text) {
  TPdfFile f;
  Load(f, text);
  std::vector<std::string> tokens;
  while (f.fpos < f.flen) tokens.push_back(f.ReadToken());
  return tokens;
}

std::vector<std::string> ContentTokens(std::string_view text) {
  TPdfFile f;
  Load(f, text);
  std::vector<std::string> tokens;
  while (f.fpos < f.flen) tokens.emplace_back(f.ReadContentToken());
  return tokens;
}

using Tokens = std::vector<std::string>;

struct TokenCase {
  std::string input;
  Tokens expected;
};

TEST(Tokenizer, FileTokens) {
  const std::vector<TokenCase> cases = {
      {"/Type/Page", {"/Type", "/Page"}},
      {"[0 0 612 792]", {"[", "0", "0", "612", "792", "]"}},
      {"<48 65 6C>", {"<48656C>"}},
      {"<>", {"<>"}},
      {"<4a%[]/(<g\n>", {"<4ag>"}},  // white space and delimiters dropped, other bytes kept
      {"(a(b)c)", {"(a(b)c)"}},
      {"(a\\)b)", {"(a\\)b)"}},
      // Plain runs of a string around its escapes, parentheses and zero bytes, past the small
      // size a string holds without a block of its own.
      {"(a plain run that is longer than sixteen bytes\\(x\\) (nested) tail) /N",
       {"(a plain run that is longer than sixteen bytes\\(x\\) (nested) tail)", "/N"}},
      {std::string("(ab\\\0\0cd\\\\)e)", 13), {"(ab\\000\\000cd\\\\)", "e)"}},
      {"(ab", {"(ab\r"}},      // unclosed: the byte past the end reads as CR
      {"(ab\\", {"(ab\\\r"}},  // ...also right after a backslash
      {"(a\\\\)b)", {"(a\\\\)", "b)"}},  // two backslashes escape nothing
      {std::string("(a\0b)", 5), {"(a\\000b)"}},
      // An escaped zero byte is still a zero byte, not a backslash and "000".
      {std::string("(a\\\0b)", 6), {"(a\\000b)"}},
      {"<</A 1>>", {"<<", "/A", "1", ">>"}},
      {"<<abc", {"<<abc"}},  // a non-delimiter right after "<<" continues the token
      {">>>", {">>", ">"}},
      {">a b", {">a", "b"}},
      {"a)b{c}\\d", {"a)b{c}\\d"}},  // ")", braces and backslash are ordinary outside strings
      {"/a(b)[c]", {"/a", "(b)", "[", "c", "]"}},
      {"1 0 R>>", {"1", "0", "R", ">>"}},
      {"123%note\n456", {"123", "456"}},
      {"%only a comment\r\n%another\n  7", {"7"}},
      {"trailer<</Size 3>>", {"trailer", "<<", "/Size", "3", ">>"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FileTokens(c.input), c.expected) << c.input;
}

// Each token with the cursor after it: the byte that ends an ordinary token is eaten when it
// is white space or a comment's "%", and left to begin the next token when it is a delimiter.
struct PositionCase {
  std::string input;
  bool comments;
  std::vector<std::pair<std::string, int32_t>> expected;
};

std::vector<std::pair<std::string, int32_t>> TokensWithCursor(const std::string& text, bool comments) {
  const auto* b = reinterpret_cast<const uint8_t*>(text.data());
  const auto len = static_cast<int32_t>(text.size());
  std::vector<std::pair<std::string, int32_t>> out;
  std::string token;
  for (int32_t pos = 0; pos <= len && out.size() < 100;) {
    vellumor::ReadFileToken(b, len, pos, token, {.comments = comments});
    out.emplace_back(token, pos);
  }
  return out;
}

TEST(Tokenizer, OrdinaryTokensAndTheCursorAfterThem) {
  const std::vector<PositionCase> cases = {
      {"/A#20B#2f 1", true, {{"/A#20B#2f", 10}, {"1", 12}}},  // #xx stays as written
      {"-12.5 +.5 .0 -", true, {{"-12.5", 6}, {"+.5", 10}, {".0", 13}, {"-", 15}}},
      {"1 0 R>>", true, {{"1", 2}, {"0", 4}, {"R", 5}, {">>", 7}, {"", 8}}},
      {"/a/b", true, {{"/a", 2}, {"/b", 5}}},
      {"//x", true, {{"/", 1}, {"/x", 4}}},  // an empty name
      {"R(s)", true, {{"R", 1}, {"(s)", 4}, {"", 5}}},
      {"x<y>", true, {{"x", 1}, {"<y>", 4}, {"", 5}}},
      {"n[1]", true, {{"n", 1}, {"[", 2}, {"1", 3}, {"]", 4}, {"", 5}}},
      {"12%c\n13", true, {{"12", 5}, {"13", 8}}},  // a comment after a token goes with the white space
      {"12%c", true, {{"12", 4}, {"", 5}}},
      {"12%c\n13", false, {{"12%c", 5}, {"13", 8}}},  // "%" is an ordinary byte without comments
      {"%c\n%d\n7 8", true, {{"7", 8}, {"8", 10}}},
      {"a)b}\\c{ d", true, {{"a)b}\\c{", 8}, {"d", 10}}},
      {"\x80\xff\x01\x7f x", true, {{"\x80\xff\x01\x7f", 5}, {"x", 7}}},
      {std::string("a\0b", 3), true, {{"a", 2}, {"b", 4}}},  // NUL is white space
      {"endobj\r\n\r\nx", true, {{"endobj", 10}, {"x", 12}}},
      {"streamx y", true, {{"streamx", 8}, {"y", 10}}},  // not the keyword: no stream data follows
  };
  for (const auto& c : cases) EXPECT_EQ(TokensWithCursor(c.input, c.comments), c.expected) << c.input;
}

// Cut anywhere, a text reads as the tokens before the cut and the part of the cut token that is
// there: a token at the end stops at the end, and the cursor stands one past it.
TEST(Tokenizer, TruncatedInputAtEveryEnd) {
  const std::string text = "/Type/Annot/Rect[-1.5 +20 3.25 4]/A#42 7 0 R/T(a\\)b(c))/H<0f A>/N<</x -1>>";
  const std::vector<std::string> whole = FileTokens(text);
  for (size_t n = 0; n <= text.size(); ++n) {
    const std::string cut = text.substr(0, n);
    const std::vector<std::pair<std::string, int32_t>> read = TokensWithCursor(cut, true);
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back().second, static_cast<int32_t>(n) + 1) << cut;  // the filler past the end was read
    // Every token before the cut reads whole; the cut one reads as far as it goes (an open
    // string or hexadecimal string ends with the filler byte, which is no part of the text).
    std::vector<std::string> tokens;
    for (const auto& [token, pos] : read)
      if (!token.empty()) tokens.push_back(token);
    if (tokens.empty()) continue;
    ASSERT_LE(tokens.size(), whole.size()) << cut;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) EXPECT_EQ(tokens[i], whole[i]) << cut;
    std::string last = tokens.back();
    if (last.ends_with('\r')) last.pop_back();
    EXPECT_TRUE(whole[tokens.size() - 1].starts_with(last)) << cut << " ends with " << last;
  }
}

TEST(Tokenizer, TokenAtWhiteSpaceIsEmptyAndSkipsIt) {
  TPdfFile f;
  Load(f, " \r\n 12 x");
  EXPECT_EQ(f.ReadToken(), "");
  EXPECT_EQ(f.fpos, 4);
  EXPECT_EQ(f.ReadToken(), "12");
  EXPECT_EQ(f.ReadToken(), "x");
  EXPECT_GT(f.fpos, f.flen - 1);
  EXPECT_EQ(f.ReadToken(), "");  // past the end: nothing read
}

TEST(Tokenizer, TokenAtEndOfBufferReadsTheSameEveryTime) {
  for (int i = 0; i < 50; ++i) {
    TPdfFile f;
    Load(f, "123");
    EXPECT_EQ(f.ReadToken(), "123");
    EXPECT_EQ(f.fpos, 4);  // the filler byte past the end was read
  }
  TPdfFile f;
  Load(f, "ab");
  f.SeekFile(2);
  EXPECT_EQ(f.ReadFileByte(), '\r');
  EXPECT_EQ(f.fpos, 3);
  f.SeekFile(-3);
  EXPECT_EQ(f.ReadFileByte(), '\r');
  EXPECT_EQ(f.fpos, -2);
  f.SeekFile(INT32_MAX);
  EXPECT_EQ(f.ReadFileByte(), '\r');
  EXPECT_EQ(f.ReadToken(), "");
}

TEST(Tokenizer, StreamKeywordSkipsOneLineEnd) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"stream\r\nDATA", 8}, {"stream\nDATA", 7}, {"stream\rDATA", 7}, {"stream\r\rDATA", 7},
      {"stream  \nDATA", 9}, {"stream\n\nDATA", 7}, {"stream", 6},
  };
  for (const auto& [text, data] : cases) {
    TPdfFile f;
    Load(f, text);
    EXPECT_EQ(f.ReadToken(), "stream") << text;
    EXPECT_EQ(f.fpos, data) << text;
  }
}

TEST(Tokenizer, ReadWordAndIntegers) {
  TPdfFile f;
  Load(f, "ab[c<d e  -12 +7 1.5 abc 99999999999 2147483647 -2147483648");
  EXPECT_EQ(f.ReadWord(), "ab");
  EXPECT_EQ(f.ReadWord(), "c");
  EXPECT_EQ(f.ReadWord(), "d");
  EXPECT_EQ(f.ReadWord(), "e");
  EXPECT_EQ(f.ReadWord(), "");  // the second space
  EXPECT_EQ(f.ReadIntToken(), -12);
  EXPECT_EQ(f.ReadIntToken(), 7);
  EXPECT_EQ(f.ReadIntToken(), 0);
  EXPECT_EQ(f.ReadIntToken(), 0);
  EXPECT_EQ(f.ReadIntToken(), 0);  // does not fit 32 bits
  EXPECT_EQ(f.ReadIntToken(), INT32_MAX);
  EXPECT_EQ(f.ReadIntToken(), INT32_MIN);
  EXPECT_EQ(f.ReadWord(), "");  // at the end
}

// A word ends at white space, "[" or "<", which it eats, or at the end of the buffer, counted as
// one byte; outside the buffer a read takes one filler byte and gives no word.
TEST(Tokenizer, ReadWordCursorAtTheEdges) {
  struct Case {
    std::string_view text;
    int32_t from;
    std::string word;
    int32_t after;
  };
  const Case cases[] = {
      {"ab[c", 0, "ab", 3}, {"ab<c", 1, "b", 3}, {std::string_view("a\0b", 3), 0, "a", 2},
      {"ab", 0, "ab", 3},   {"ab", 2, "", 3},    {"ab", 3, "", 4},
      {"ab", 40, "", 41},   {"ab", -2, "", -1},  {"", 0, "", 1},
  };
  for (const Case& c : cases) {
    TPdfFile f;
    Load(f, c.text);
    f.fpos = c.from;
    EXPECT_EQ(f.ReadWord(), c.word) << c.text << " at " << c.from;
    EXPECT_EQ(f.fpos, c.after) << c.text << " at " << c.from;
  }
}

TEST(Tokenizer, CursorHelpers) {
  TPdfFile f;
  Load(f, "startxref\n123\n%%EOF");
  f.SeekFile(f.flen);
  f.StepBackOneWord();
  EXPECT_EQ(f.fpos, 14);
  f.StepBackOneWord();
  EXPECT_EQ(f.fpos, 10);
  f.StepBackOneWord();
  EXPECT_EQ(f.fpos, 0);
  f.StepBackOneWord();
  EXPECT_EQ(f.fpos, 0);

  Load(f, "a b  ");
  f.SeekFile(100);
  f.StepBackOneWord();
  EXPECT_EQ(f.fpos, 1);  // after a space the cursor stands on that space

  Load(f, "%%EOF");
  EXPECT_FALSE(f.MatchFileText("%%EOX"));
  EXPECT_EQ(f.fpos, 5);
  f.SeekFile(0);
  EXPECT_TRUE(f.MatchFileText("%%EOF"));
  EXPECT_FALSE(f.MatchFileText("x"));
  EXPECT_EQ(f.fpos, 6);

  char block[6];
  f.SeekFile(3);
  f.ReadFileBlock(block, 6);
  EXPECT_EQ(std::string(block, 6), "OF\r\r\r\r");
  EXPECT_EQ(f.fpos, 9);
  f.SeekFile(-2);
  EXPECT_EQ(f.ReadFileChars(4), "\r\r%%");
}

TEST(Tokenizer, ContentTokens) {
  const std::vector<TokenCase> cases = {
      {"[(a) 3 (b)]TJ", {"[(a) 3 (b)]", "TJ"}},
      {"BT/F1 12 Tf", {"BT", "/F1", "12", "Tf"}},
      {"/a/b(c)<41>[1]", {"/a", "/b", "(c)", "<41>", "[1]"}},
      {"(a(b)c) Tj", {"(a(b)c)", "Tj"}},
      {"(a\\)b)'", {"(a\\)b)", "'"}},
      {"(a\\\\)b", {"(a\\\\)", "b"}},
      {std::string("(a\0b)Tj", 7), {"(a\\000b)", "Tj"}},
      {std::string("(a\\\0b)Tj", 8), {"(a\\000b)", "Tj"}},
      {std::string("[(a\\\0b)]TJ", 10), {"[(a\\000b)]", "TJ"}},
      {"<48 65\n6c> Tj", {"<48656c>", "Tj"}},
      {"<< /Type /XObject >>", {"<ebec>", ">"}},  // an inline dictionary keeps its hex letters
      {"<4\\>1>x", {"<4>1>", "x"}},             // ">" after a backslash does not end it
      {"[<00 41> 5 (x\\]y)]TJ", {"[<0041> 5 (x\\]y)]", "TJ"}},
      {"[(a]b) (c(d) e]f", {"[(a]b) (c(d) e]", "f"}},  // strings in arrays do not nest
      // A comment runs to the line's end and ends the token before it, even an operator.
      {"a%b c)d\n{e}", {"a", "{e}"}},
      {"10 10 30 30 re% x\rf", {"10", "10", "30", "30", "re", "f"}},
      {"% one\n% two\r\n1 w", {"1", "w"}},
      {"/F1%x\n12 Tf", {"/F1", "12", "Tf"}},
      {"(a%b)Tj [(c%d)]TJ", {"(a%b)", "Tj", "[(c%d)]", "TJ"}},  // not inside strings
      {"1 w %", {"1", "w"}},
      {"1 0 0 1 50 50 cm", {"1", "0", "0", "1", "50", "50", "cm"}},
      {"(abc", {"(abc"}},
      {"[1 2", {"[1 2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentTokens(c.input), c.expected) << c.input;
}

TEST(Tokenizer, ContentTokenViews) {
  TPdfFile f;
  Load(f, " \n q (plain) <4 1> Q");
  std::string_view t = f.ReadContentToken();
  EXPECT_TRUE(t.empty());  // the cursor stood on white space
  EXPECT_EQ(f.fpos, 3);
  const char* begin = reinterpret_cast<const char*>(f.fi);
  const char* end = begin + f.flen;
  t = f.ReadContentToken();
  EXPECT_EQ(t, "q");
  EXPECT_TRUE(t.data() >= begin && t.data() < end);  // a slice of the file, no copy
  t = f.ReadContentToken();
  EXPECT_EQ(t, "(plain)");
  EXPECT_TRUE(t.data() >= begin && t.data() < end);
  t = f.ReadContentToken();
  EXPECT_EQ(t, "<41>");
  EXPECT_FALSE(t.data() >= begin && t.data() < end);  // filtered into the buffer
  EXPECT_EQ(f.ReadContentToken(), "Q");
  EXPECT_TRUE(f.ReadContentToken().empty());
  EXPECT_EQ(f.fpos, f.flen);
}

TEST(Tokenizer, InlineImageDataAfterIDIsNoComment) {
  TPdfFile f;
  Load(f, "ID %\x01\n EI");
  EXPECT_EQ(f.ReadContentToken(), "ID");
  EXPECT_EQ(f.fpos, 3);  // on the data's first byte, "%" though it is
}

std::vector<Tokens> EntryTokens(const TPdfFile& f) {
  std::vector<Tokens> out;
  for (uint32_t i = 0; i < f.dirs->Count(); ++i) out.push_back((*f.dirs)[i].tokens);
  return out;
}

TEST(Tokenizer, DictionaryToDirs) {
  const std::string text =
      "5 0 obj << /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> >>";
  TPdfFile f;
  Load(f, text);
  f.ReadDictToDirs();
  EXPECT_FALSE(f.er);
  std::vector<Tokens> expected = {
      {"/Type", "/Page"},
      {"/MediaBox", "[", "0", "0", "612", "792", "]"},
      {"/Resources", "<<", "/Font", "<<", "/F1", "5", "0", "R", ">>", ">>"},
  };
  EXPECT_EQ(EntryTokens(f), expected);
  const auto& first = (*f.dirs)[0];
  EXPECT_EQ(first.keypos, static_cast<int32_t>(text.find("/Type")));
  EXPECT_EQ(first.valuepos, static_cast<int32_t>(text.find("/Page")));
  EXPECT_EQ(first.endpos, static_cast<int32_t>(text.find("/MediaBox")));
  EXPECT_EQ((*f.dirs)[2].endpos, static_cast<int32_t>(text.rfind(">>")));
  EXPECT_EQ(f.adir, &(*f.dirs)[2]);  // the last entry is current

  // A second call appends.
  Load(f, "<< /A 1 >>");
  f.ReadDictToDirs();
  EXPECT_EQ(f.dirs->Count(), 4u);
  f.ClearDirs();
  EXPECT_EQ(f.dirs->Count(), 0u);
}

TEST(Tokenizer, DictionaryEntryRules) {
  const std::vector<std::pair<std::string, std::vector<Tokens>>> cases = {
      {"<< /A [/x /y] /B 1 >>", {{"/A", "[", "/x", "/y", "]"}, {"/B", "1"}}},
      {"<< /A /B /C /D >>", {{"/A", "/B"}, {"/C", "/D"}}},
      {"<< /A (x)> /B 1 >>", {{"/A", "(x)"}}},  // ">" after a string closes the dictionary
      {"<< /A x)y > /B 1 >>", {{"/A", "x)y"}}},  // ...as after a ")" and one more byte
      {"<< /A x >y /B 1 >>", {{"/A", "x", ">y"}, {"/B", "1"}}},  // not after other tokens
      {"<< /A [(x)] >y /B 1 >>", {{"/A", "[", "(x)", "]", ">y"}, {"/B", "1"}}},
      {"<</A<</B 1>>/C 2>>", {{"/A", "<<", "/B", "1", ">>"}, {"/C", "2"}}},
      {"<< /A 1", {{"/A", "1"}}},  // unclosed: read to the end
      {"<< /A 1 /B [2\nendobj 3 0 obj << /C 3 >>", {{"/A", "1"}, {"/B", "[", "2"}}},  // ...or to its object's end
      {"<< /A 1\n4 0 obj << /C 3 >>", {{"/A", "1", "4", "0"}}},
  };
  for (const auto& [text, expected] : cases) {
    TPdfFile f;
    Load(f, text);
    f.ReadDictToDirs();
    EXPECT_FALSE(f.er) << text;
    EXPECT_EQ(EntryTokens(f), expected) << text;
  }
}

// Entries read after a clear reuse the token lists of the cleared ones: they hold only their own
// tokens, however many entries and tokens went before.
TEST(Tokenizer, EntriesAfterAClearHoldOnlyTheirOwnTokens) {
  std::string many = "<<";
  for (int i = 0; i < 300; ++i) many += " /K" + std::to_string(i) + " [1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18]";
  many += " >>";
  const std::vector<std::string> texts = {many, "<< /A 1 /B [2 3] /C << /D 4 >> >>", "<< /E 5 >>", many,
                                          "<< /Type /Page /Parent 3 0 R >>"};
  TPdfFile reused;
  for (const std::string& text : texts) {
    TPdfFile fresh;
    Load(fresh, text);
    fresh.ReadDictToDirs();
    Load(reused, text);
    reused.ClearDirs();
    reused.ReadDictToDirs();
    EXPECT_EQ(EntryTokens(reused), EntryTokens(fresh)) << text.substr(0, 40);
    // A dictionary read inside a scope clears its list when the scope ends.
    TDirsScope scope(reused);
    reused.SeekFile(0);
    reused.ReadDictToDirs();
    EXPECT_EQ(EntryTokens(reused), EntryTokens(fresh)) << text.substr(0, 40);
  }
}

// What ReadDictToDirs reads, by its rules applied to the general reader's tokens one at a time:
// the entries with their positions, the cursor after the call and the error flag.
struct DictRead {
  struct Entry {
    Tokens tokens;
    int32_t keypos = 0, valuepos = 0, endpos = 0;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  int32_t fpos = 0;
  bool er = false;
  bool operator==(const DictRead&) const = default;
};

std::ostream& operator<<(std::ostream& os, const DictRead& d) {
  os << "fpos " << d.fpos << (d.er ? " er" : "");
  for (const auto& e : d.entries) {
    os << " {" << e.keypos << "," << e.valuepos << "," << e.endpos << ":";
    for (const auto& t : e.tokens) os << " " << t;
    os << "}";
  }
  return os;
}

DictRead DictByGeneralReader(const std::string& text, int32_t start) {
  TPdfFile f;
  Load(f, text);
  f.SeekFile(start);
  DictRead r;
  std::string token = f.ReadToken();
  if (token != "null") {
    for (int i = 0; i < 2 && token != "<<" && token != "obj"; ++i) token = f.ReadToken();
    if (token == "obj") token = f.ReadToken();
    r.er = token != "<<";
  }
  if (token != "<<") {
    r.fpos = f.fpos;
    return r;
  }
  int dictDepth = 0, arrayDepth = 0;
  int32_t closeStart = -1;
  bool afterString = false;
  while (f.fpos <= f.flen) {
    const int32_t tokenStart = f.fpos;
    token = f.ReadToken();
    if (token.empty()) continue;
    if (token == "endobj" || token == "obj") {
      closeStart = tokenStart;
      break;
    }
    const bool closing = token.starts_with(">>") || (token[0] == '>' && afterString);
    if (closing && dictDepth == 0) {
      closeStart = tokenStart;
      break;
    }
    if (dictDepth == 0 && !closing &&
        (r.entries.empty() || (r.entries.back().tokens.size() >= 2 && token[0] == '/' && arrayDepth <= 0))) {
      if (!r.entries.empty()) r.entries.back().endpos = tokenStart;
      r.entries.push_back({{}, tokenStart, f.fpos, 0});
    }
    if (closing)
      --dictDepth;
    else if (token.starts_with("<<"))
      ++dictDepth;
    else if (token == "[")
      ++arrayDepth;
    else if (token == "]")
      --arrayDepth;
    r.entries.back().tokens.push_back(token);
    r.entries.back().endpos = f.fpos;
    const size_t n = token.size();
    afterString = token[n - 1] == ')' || (n >= 2 && token[n - 2] == ')');
  }
  if (closeStart >= 0 && !r.entries.empty()) r.entries.back().endpos = closeStart;
  r.fpos = f.fpos;
  return r;
}

DictRead DictByReader(TPdfFile& f, const std::string& text, int32_t start) {
  Load(f, text);
  f.ClearDirs();
  f.er = false;
  f.SeekFile(start);
  f.ReadDictToDirs();
  DictRead r;
  for (uint32_t i = 0; i < f.dirs->Count(); ++i) {
    const auto& e = (*f.dirs)[i];
    r.entries.push_back({e.tokens, e.keypos, e.valuepos, e.endpos});
  }
  r.fpos = f.fpos;
  r.er = f.er;
  return r;
}

// The dictionary reader against its rules over the general reader, on every prefix of each text
// (a file cut anywhere) and on hostile bytes; one reader serves all, so its kept token lists are
// reused throughout.
TEST(Tokenizer, DictionaryReaderFollowsTheGeneralReader) {
  TPdfFile f;
  auto check = [&](const std::string& text) {
    for (size_t n = 0; n <= text.size(); ++n) {
      const std::string cut = text.substr(0, n);
      for (int32_t start : {-1, 0, 3}) ASSERT_EQ(DictByReader(f, cut, start), DictByGeneralReader(cut, start)) << cut;
    }
  };
  const std::vector<std::string> texts = {
      "5 0 obj << /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> >> endobj",
      "<</A(a\\)b)>/B 1>>", "<< /A (x\\)y)> /B 1 >>", "<< /A <41 42>> /B (p(q)r)> /C 2 >>",
      "<< /A x)y > /B 1 >>", "<< /A [(x)] >y /B 1 >>", "<</A<</B 1>>/C 2>>",
      "<< /A 1 %c >>\n/B 2 >>", "<< /A 1 /B [2\nendobj 3 0 obj << /C 3 >>", "<< /A 1\n4 0 obj << /C 3 >>",
      "<< /A [1 /B 2] /C /D /E >> >>", "<< /K <<x /L 1 >> >>", "<< /S /Len stream\r\nxx >>",
      std::string("<< /A (z\0y) /B (\0)> >>", 22), "null", "5 0 obj 42 endobj", "1 0 obj\n<</L 3>>",
  };
  for (const std::string& text : texts) check(text);
  std::mt19937 rng(23);
  const std::vector<std::string> pieces = {"<<", ">>", ">", "<", "[", "]", "(", ")", "\\", "/K", "/L", " ",
                                           "\n", "%", "obj", "endobj", "12", "R", "<41>", "(s)", "x", "stream"};
  for (int round = 0; round < 300; ++round) {
    std::string text = "<< ";
    const int n = static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) text += pieces[rng() % pieces.size()];
    check(text);
  }
}

TEST(Tokenizer, DictionaryThatIsNotThere) {
  TPdfFile f;
  Load(f, "null");
  f.ReadDictToDirs();
  EXPECT_FALSE(f.er);
  EXPECT_EQ(f.dirs->Count(), 0u);

  Load(f, "5 0 obj 42 endobj");
  f.ReadDictToDirs();
  EXPECT_TRUE(f.er);
  EXPECT_EQ(f.dirs->Count(), 0u);
}

TEST(Tokenizer, ArrayToDirs) {
  TPdfFile f;
  const std::string text = "[/A 1 2 /B [/x /y] /C 3] tail";
  Load(f, text);
  f.ReadArrayToDirs();
  EXPECT_FALSE(f.er);
  std::vector<Tokens> expected = {{"/A", "1", "2"}, {"/B", "[", "/x", "/y", "]"}, {"/C", "3"}};
  EXPECT_EQ(EntryTokens(f), expected);
  EXPECT_EQ((*f.dirs)[1].keypos, static_cast<int32_t>(text.find("/B")));
  f.ClearDirs();

  Load(f, "[1 2 /A 3]");
  f.ReadArrayToDirs();
  expected = {{"1", "2"}, {"/A", "3"}};
  EXPECT_EQ(EntryTokens(f), expected);
  f.ClearDirs();

  Load(f, "<< /A 1 >>");
  f.ReadArrayToDirs();
  EXPECT_TRUE(f.er);
}

TEST(Tokenizer, NameEscapesAndDigits) {
  EXPECT_EQ(TPdfFile::UnescapeName("A#20B"), "A B");
  EXPECT_EQ(TPdfFile::UnescapeName("\\065"), "A");
  EXPECT_EQ(TPdfFile::UnescapeName("#41#42c"), "ABc");
  EXPECT_EQ(TPdfFile::UnescapeName("A#2"), "A");    // cut short: nothing
  EXPECT_EQ(TPdfFile::UnescapeName("A\\06"), "A");
  EXPECT_EQ(TPdfFile::HexDigitValue('f'), 15);
  EXPECT_EQ(TPdfFile::HexDigitValue('G'), 0);
  EXPECT_EQ(TPdfFile::DecimalDigitValue('7'), 7);
  EXPECT_EQ(TPdfFile::DecimalDigitValue('a'), 0);
}

TEST(Tokenizer, BufferSwapAndDirsScopeRestore) {
  TPdfFile f;
  Load(f, "<< /Outer 1 /Second 2 >>");
  f.ReadDictToDirs();
  f.SeekFile(7);
  const std::string inner = "<< /Inner 2 >>";
  {
    TBufferSwap swap(f, reinterpret_cast<const uint8_t*>(inner.data()), static_cast<int32_t>(inner.size()));
    TDirsScope scope(f);
    f.ReadDictToDirs();
    ASSERT_EQ(f.dirs->Count(), 1u);
    EXPECT_EQ((*f.dirs)[0].tokens[0], "/Inner");
  }
  EXPECT_EQ(f.fpos, 7);
  EXPECT_EQ(f.flen, 24);
  ASSERT_EQ(f.dirs->Count(), 2u);
  EXPECT_EQ((*f.dirs)[0].tokens[0], "/Outer");
}

// The view reader and ReadToken take plain tokens straight from the buffer and leave the rest to
// the general reader: at every start (before, inside, at and past the end) of texts that put each
// token kind against each neighbour, both give its token and cursor.
TEST(Tokenizer, TokenViewsReadAsTheGeneralReader) {
  struct Same {
    std::string token;
    int32_t pos;
    bool operator==(const Same&) const = default;
  };
  auto general = [](const std::string& text, int32_t pos) {
    std::string token;
    vellumor::ReadFileToken(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()), pos,
                            token);
    return Same{token, pos};
  };
  auto viewed = [](const std::string& text, int32_t pos) {
    std::string scratch = "left over";
    const std::string_view token = vellumor::ReadFileTokenView(reinterpret_cast<const uint8_t*>(text.data()),
                                                               static_cast<int32_t>(text.size()), pos, scratch);
    return Same{std::string(token), pos};
  };
  auto readToken = [](const std::string& text, int32_t pos) {
    TPdfFile f;
    Load(f, text);
    f.SeekFile(pos);
    std::string token = f.ReadToken();
    return Same{token, f.fpos};
  };
  auto check = [&](const std::string& text) {
    for (int32_t pos = -2; pos <= static_cast<int32_t>(text.size()) + 1; ++pos) {
      const Same expected = general(text, pos);
      ASSERT_EQ(viewed(text, pos), expected) << text << " at " << pos;
      ASSERT_EQ(readToken(text, pos), expected) << text << " at " << pos;
    }
  };
  const std::vector<std::string> edges = {
      "<</Type/Annot/Rect[1 2.5 -3 4]/A<</S/URI/URI(http://x/y)>>/P 3 0 R>>",
      "<<a <<%c\n<<", ">>a >>>%c\n>> >", "[]] [%c\n]", "/a/b//c /d%e\nf", "stream\nx streamy stream",
      "(plain) (esc\\)aped) (nest(ed)) (open", std::string("(zero\0byte) x\0y", 15), "12 0 R\r\n\t\f 7",
      "endobj", "<48 65> <> <", "a)b{c}\\d e",
  };
  for (const std::string& text : edges) check(text);
  std::mt19937 rng(11);
  const std::string alphabet = std::string("()<>[]/%\\ \r\n\t\0abcmrst019{}", 26);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
    if (round % 4 == 0) text.insert(rng() % (text.size() + 1), "stream");
    check(text);
  }
}

TEST(Tokenizer, PlainTokenViewsPointIntoTheBuffer) {
  const std::string text = "/Type (a b) <<x";
  const auto* b = reinterpret_cast<const uint8_t*>(text.data());
  const auto len = static_cast<int32_t>(text.size());
  std::string scratch;
  int32_t pos = 0;
  std::string_view token = vellumor::ReadFileTokenView(b, len, pos, scratch);
  EXPECT_EQ(token, "/Type");
  EXPECT_EQ(token.data(), text.data());
  token = vellumor::ReadFileTokenView(b, len, pos, scratch);
  EXPECT_EQ(token, "(a b)");
  EXPECT_EQ(token.data(), text.data() + 6);
  token = vellumor::ReadFileTokenView(b, len, pos, scratch);  // "<<" joined to a word: the general reader's
  EXPECT_EQ(token, "<<x");
  EXPECT_EQ(token.data(), scratch.data());
  EXPECT_EQ(pos, len + 1);
}

// Every tokenizer ends on any bytes and moves forward on every call that reads.
TEST(Tokenizer, ArbitraryBytesAlwaysAdvance) {
  std::mt19937 rng(7);
  const std::string alphabet = std::string("()<>[]/%\\ \r\n\t\0abc019{}", 23);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    int n = static_cast<int>(rng() % 60);
    for (int i = 0; i < n; ++i) text.push_back(alphabet[rng() % alphabet.size()]);
    TPdfFile f;
    Load(f, text);
    int calls = 0;
    while (f.fpos <= f.flen) {
      int32_t before = f.fpos;
      f.ReadToken();
      ASSERT_GT(f.fpos, before) << text;
      ASSERT_LT(++calls, 200);
    }
    f.SeekFile(0);
    while (f.fpos < f.flen) {
      int32_t before = f.fpos;
      f.ReadContentToken();
      ASSERT_GT(f.fpos, before) << text;
    }
    f.SeekFile(0);
    f.ReadDictToDirs();
    f.ClearDirs();
  }
}

}  // namespace
