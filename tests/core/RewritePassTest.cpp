// The rewriting pass against real oracles: every corpus PDF (and files qpdf makes in the run:
// object streams, encryption of every revision, hybrid and damaged files) is read and written
// plain, and qpdf --check, qpdf --show-npages, qpdf --json strings and pdftotext of input and
// output are compared. Encrypted writing is checked with qpdf and pdftotext using the password.
// Hand-made files show the cross-reference and object-stream rules and the mended faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "core/RewritePass.h"
#include "core/Translation.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace vellumor;

namespace {

std::vector<uint8_t> ByteVector(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A PDF written piece by piece, with the offsets of its objects remembered for the tables.
struct TPdfMaker {
  std::string s = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  std::map<int, int64_t> offsets;
  void Obj(int n, const std::string& body) {
    offsets[n] = static_cast<int64_t>(s.size());
    s += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  void Stream(int n, const std::string& dict, const std::string& data) {
    offsets[n] = static_cast<int64_t>(s.size());
    s += std::to_string(n) + " 0 obj\n" + dict + "\nstream\n" + data + "\nendstream\nendobj\n";
  }
  // A classic table over objects 0..size-1 (missing ones free).
  int64_t Classic(int size, const std::string& trailerKeys) {
    int64_t at = static_cast<int64_t>(s.size());
    s += "xref\n0 " + std::to_string(size) + "\n";
    for (int n = 0; n < size; ++n) {
      char line[32];
      auto it = offsets.find(n);
      if (it == offsets.end())
        std::snprintf(line, sizeof line, "%010d %05d f \n", 0, n == 0 ? 65535 : 0);
      else
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(it->second));
      s += line;
    }
    s += "trailer\n<< /Size " + std::to_string(size) + " " + trailerKeys + " >>\n";
    return at;
  }
  void End(int64_t xref) { s += "startxref\n" + std::to_string(xref) + "\n%%EOF\n"; }
};

// One row of a cross-reference stream with W [1 2 1].
std::string Row(int type, int f2, int f3) {
  return std::string{static_cast<char>(type), static_cast<char>(f2 >> 8), static_cast<char>(f2 & 255),
                     static_cast<char>(f3)};
}

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const std::string kPage =
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
    "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>";
const std::string kContent = "BT /F1 12 Tf 20 100 Td (Rewritten) Tj ET";

// Objects 1 to 3: the catalog, the page tree and its one page, whose content is object 4.
void PageTree(TPdfMaker& m) {
  m.Obj(1, kCatalog);
  m.Obj(2, kPages);
  m.Obj(3, kPage);
}

// The page tree and the page's content stream.
void OnePage(TPdfMaker& m) {
  PageTree(m);
  m.Stream(4, "<< /Length " + std::to_string(kContent.size()) + " >>", kContent);
}

struct TRunResult {
  int result = 0;
  std::vector<std::u16string> errors;
  std::vector<std::u16string> memos;
};

TRunResult Decrypt(TRewritePass& pass, const std::vector<uint8_t>& bytes, std::vector<std::u16string> passwords = {}) {
  TRunResult r;
  pass.callbacks.error = [&r](const std::u16string& t) { r.errors.push_back(t); };
  pass.callbacks.memo = [&r](const std::u16string& t) { r.memos.push_back(t); };
  size_t next = 0;
  r.result = pass.DecryptPDFData(bytes, [&](bool) -> std::optional<std::u16string> {
    if (next >= passwords.size()) return std::nullopt;
    return passwords[next++];
  });
  return r;
}

const TEncObj& Row(const TRewritePass& pass, int n) {
  EXPECT_LT(n, pass.encaobs());
  return pass.encobjs[static_cast<size_t>(n)];
}

int QpdfCheck(const fs::path& file, const std::string& password = "") {
  std::vector<std::string> argv = {"qpdf", "--check", file.string()};
  if (!password.empty()) argv.insert(argv.begin() + 1, "--password=" + password);
  return testsupport::Run(argv).status;
}

std::string Npages(const fs::path& file, const std::string& password = "") {
  std::vector<std::string> argv = {"qpdf", "--show-npages", file.string()};
  if (!password.empty()) argv.insert(argv.begin() + 1, "--password=" + password);
  auto r = testsupport::Run(argv);
  return r.status == 0 || r.status == 3 ? r.out : "?";
}

std::string PdfText(const fs::path& file, const std::string& password = "", bool owner = false) {
  std::vector<std::string> argv = {"pdftotext", file.string(), "-"};
  if (!password.empty()) argv.insert(argv.begin() + 1, {owner ? "-opw" : "-upw", password});
  auto r = testsupport::Run(argv);
  return r.status == 0 ? r.out : "";
}

// The JSON without its "/ID" arrays. A file identifier is random bytes (qpdf draws a new second
// element on every write, the pass writes an identifier of its own), and qpdf shows such bytes
// as text whenever they happen to look like text, about once in two thousand identifiers.
std::string WithoutIds(const std::string& json) {
  std::string out;
  size_t from = 0;
  for (size_t p = json.find("\"/ID\": ["); p != std::string::npos; p = json.find("\"/ID\": [", from)) {
    out.append(json, from, p - from);
    size_t q = p + 8;
    for (bool inString = false; q < json.size() && (inString || json[q] != ']'); ++q) {
      if (json[q] == '\\')
        ++q;
      else if (json[q] == '"')
        inString = !inString;
    }
    from = std::min(q + 1, json.size());
  }
  out.append(json, from);
  return out;
}

// Every text string of the document as qpdf decodes it ("u:..." values of its JSON), sorted;
// file identifiers are left out.
std::vector<std::string> TextStrings(const fs::path& file, const std::string& password = "") {
  std::vector<std::string> argv = {"qpdf", "--json=2", "--json-key=qpdf", file.string()};
  if (!password.empty()) argv.insert(argv.begin() + 1, "--password=" + password);
  const std::string json = WithoutIds(testsupport::Run(argv).out);
  std::vector<std::string> out;
  for (size_t p = json.find("\"u:"); p != std::string::npos; p = json.find("\"u:", p)) {
    size_t q = p + 3;
    std::string value;
    while (q < json.size() && json[q] != '"') {
      if (json[q] == '\\' && q + 1 < json.size()) value += json[q++];
      value += json[q++];
    }
    out.push_back(value);
    p = q + 1;
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct TPasswordOf {
  std::string password;
  bool owner = false;
};

// Corpus names carry their passwords: U= user, O= owner; the py-pdf 005 file uses "openpassword".
TPasswordOf PasswordFromName(const std::string& name) {
  auto after = [&](const std::string& key) -> std::string {
    const size_t p = name.find(key);
    if (p == std::string::npos) return "";
    const size_t from = p + key.size();
    return name.substr(from, name.find_first_of(",.", from) - from);
  };
  if (std::string u = after("U="); !u.empty()) return {u, false};
  if (std::string o = after("O="); !o.empty()) return {o, true};
  if (name.rfind("005-", 0) == 0) return {"openpassword", false};
  return {};
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Reads in, writes plain out and compares with qpdf and pdftotext. strict: the input is sound
// (qpdf --check exit 0), so the pass must succeed and the output be sound as well.
void RoundTrip(const fs::path& in, const fs::path& out, const TPasswordOf& pw, bool strict, bool compareStrings = true) {
  SCOPED_TRACE(in.filename().string());
  TRewritePass pass;
  std::vector<std::u16string> passwords;
  if (!pw.password.empty()) passwords.push_back(Wide(pw.password));
  TRunResult r = Decrypt(pass, testsupport::ReadBytes(in), passwords);
  if (!strict && r.result == 0) return;
  ASSERT_EQ(r.result, 1);
  ASSERT_EQ(pass.WritePDFFile(out, {}), 1);
  const int check = QpdfCheck(out);
  if (strict) {
    EXPECT_EQ(check, 0);
  } else {
    EXPECT_NE(check, 2);
  }
  const std::string inPages = Npages(in, pw.password);
  if (inPages != "?") {
    EXPECT_EQ(Npages(out), inPages);
  }
  const std::string inText = PdfText(in, pw.password, pw.owner);
  if (!inText.empty()) {
    EXPECT_EQ(PdfText(out), inText);
  }
  if (strict && compareStrings) {
    EXPECT_EQ(TextStrings(out), TextStrings(in, pw.password));
  }
}

}  // namespace

// ---------------------------------------------------------------- reading routines and codecs

TEST(RewriteTokens, TokensFollowTheFileSyntax) {
  struct Case {
    std::string input;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {"/Type/Page", {"/Type", "/Page"}},
      {"[0 0 612 792]", {"[", "0", "0", "612", "792", "]"}},
      {"<48 65 6C> <>", {"<48656C>", "<>"}},
      {"(a(b)c) (a\\)b)", {"(a(b)c)", "(a\\)b)"}},
      {std::string("(a\0b)", 5), {"(a\\000b)"}},
      {"<</A 1>>", {"<<", "/A", "1", ">>"}},
      {"123%note\n456", {"123", "456"}},
      {">stream\nxy", {">stream"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TRewritePass pass;
    std::string buf = c.input;
    pass.SetWorkingBuffer(reinterpret_cast<uint8_t*>(buf.data()), static_cast<int32_t>(buf.size()));
    for (const std::string& want : c.tokens) EXPECT_EQ(pass.ReadEncToken(), want);
  }
}

TEST(RewriteTokens, StreamKeywordEatsOneLineEndAndRawKeepsPercent) {
  for (std::string sep : {"\r\n", "\n", "\r"}) {
    TRewritePass pass;
    std::string buf = "stream" + sep + "XDATA";
    pass.SetWorkingBuffer(reinterpret_cast<uint8_t*>(buf.data()), static_cast<int32_t>(buf.size()));
    EXPECT_EQ(pass.ReadEncToken(), "stream");
    EXPECT_EQ(pass.GetEncPos(), static_cast<int32_t>(6 + sep.size()));
  }
  TRewritePass pass;
  std::string buf = "(x)%y (z)";
  pass.SetWorkingBuffer(reinterpret_cast<uint8_t*>(buf.data()), static_cast<int32_t>(buf.size()));
  EXPECT_EQ(pass.ReadEncTokenRaw(), "(x)");
  EXPECT_EQ(pass.ReadEncTokenRaw(), "%y");
  EXPECT_EQ(pass.ReadEncTokenRaw(), "(z)");
  // reading at the end never runs away, and never past one byte beyond the end
  for (int i = 0; i < 3; ++i) pass.ReadEncTokenRaw();
  EXPECT_LE(pass.GetEncPos(), pass.encflen + 1);
}

TEST(RewriteTokens, DictionaryEntriesPairKeysWithValues) {
  TRewritePass pass;
  std::string buf = "12 0 obj << /Type /XRef /W [1 2 1] /Index [0 3] /D << /K /V >> >> stream";
  pass.SetWorkingBuffer(reinterpret_cast<uint8_t*>(buf.data()), static_cast<int32_t>(buf.size()));
  std::vector<TEncDictEntry> dict;
  pass.ReadEncDict(dict);
  ASSERT_FALSE(pass.encfailed);
  ASSERT_EQ(dict.size(), 4u);
  EXPECT_EQ(dict[0].tokens, (std::vector<std::string>{"/Type", "/XRef"}));
  EXPECT_EQ(dict[1].tokens, (std::vector<std::string>{"/W", "[", "1", "2", "1", "]"}));
  EXPECT_EQ(dict[2].tokens, (std::vector<std::string>{"/Index", "[", "0", "3", "]"}));
  EXPECT_EQ(dict[3].tokens, (std::vector<std::string>{"/D", "<<", "/K", "/V", ">>"}));
  EXPECT_EQ(buf.substr(static_cast<size_t>(dict[1].keypos), 2), "/W");
  EXPECT_EQ(buf.substr(static_cast<size_t>(dict[1].valuepos), 1), "[");

  std::string bad = "1 0 obj 42 endobj";
  pass.SetWorkingBuffer(reinterpret_cast<uint8_t*>(bad.data()), static_cast<int32_t>(bad.size()));
  std::vector<TEncDictEntry> none;
  pass.ReadEncDict(none);
  EXPECT_TRUE(pass.encfailed);
  EXPECT_TRUE(none.empty());
}

TEST(RewriteTokens, StringCodecs) {
  using namespace rewrite;
  EXPECT_EQ(UnescapeLiteralToBuffer("a\\101b"), "aAb");
  EXPECT_EQ(UnescapeLiteralToBuffer("\\12x"), "\nx");
  EXPECT_EQ(UnescapeLiteralToBuffer("\\n\\(\\)\\\\\\q"), "\n()\\q");
  EXPECT_EQ(UnescapeLiteralWide("\\777"), std::u16string(1, char16_t{511}));
  EXPECT_EQ(HexPairsToChars("4142"), "AB");
  EXPECT_EQ(HexPairsToChars("41 42"), "AB");
  EXPECT_EQ(HexPairsToChars("4 142"), std::string("\x14"));
  EXPECT_EQ(UnwrapLiteral("(ab\\\r\ncd)"), "abcd");
  EXPECT_EQ(UnwrapLiteral("/Name"), "/Name");
  EXPECT_EQ(EscapeLiteralBytes(std::string("\x07", 1)), "\\007");
  EXPECT_EQ(EscapeLiteralBytes("a(b)\\\r\n"), "a\\(b\\)\\\\\\r\\n");
  EXPECT_EQ(EscapeLiteralWide(u"(\t)"), u"\\(\\t\\)");
  EXPECT_EQ(BytesToHexText(std::string("\x00\xAB", 2)), "00AB");
  EXPECT_EQ(HexTokenToText("<41005C>", ""), "A\\000\\");
  EXPECT_EQ(HexTokenToEscapedText("<41005C>", ""), "A\\000\\\\");
  EXPECT_EQ(HexTokenToText("(x)", "x"), "x");
  EXPECT_EQ(WideToBytes(BytesToWide("\xFE\x01")), "\xFE\x01");
}

TEST(RewriteTokens, PredictorsAreRemovedRowByRow) {
  // PNG Up (predictor 12): every row after the first adds the row above.
  std::vector<uint8_t> up = {2, 1, 2, 3, 2, 1, 1, 1, 2, 1, 1, 1};
  TRewritePass::UndoEncPredictor(up, 12, 3);
  EXPECT_EQ(up, (std::vector<uint8_t>{2, 1, 2, 3, 2, 2, 3, 4, 2, 3, 4, 5}));
  // TIFF: every byte adds the one before it in its row.
  std::vector<uint8_t> tiff = {1, 1, 1, 5, 250, 10};
  TRewritePass::UndoEncPredictor(tiff, 2, 3);
  EXPECT_EQ(tiff, (std::vector<uint8_t>{1, 2, 3, 5, 255, 9}));
  // Paeth and Sub on a second row.
  std::vector<uint8_t> paeth = {0, 10, 20, 4, 1, 1};
  TRewritePass::UndoEncPredictor(paeth, 15, 2);
  EXPECT_EQ(paeth[4], 11);  // Paeth(0, 10, 0) = 10
  EXPECT_EQ(paeth[5], 21);  // Paeth(11, 20, 10) = 20
}

// ---------------------------------------------------------------- cross-reference data

TEST(RewriteReader, ClassicChainNewestEntryWinsAndLoopsEnd) {
  TPdfMaker m;
  OnePage(m);
  m.Obj(5, "(old)");
  const int64_t first = m.Classic(6, "/Root 1 0 R");
  m.s += "startxref\n" + std::to_string(first) + "\n%%EOF\n";
  m.Obj(5, "(new)");
  const int64_t second = static_cast<int64_t>(m.s.size());
  m.s += "xref\n5 1\n" + [&] {
    char l[32];
    std::snprintf(l, sizeof l, "%010lld 00000 n \n", static_cast<long long>(m.offsets[5]));
    return std::string(l);
  }();
  m.s += "trailer\n<< /Size 6 /Root 1 0 R /Prev " + std::to_string(first) + " >>\n";
  m.End(second);
  TRewritePass pass;
  ASSERT_EQ(Decrypt(pass, ByteVector(m.s)).result, 1);
  EXPECT_NE(Row(pass, 5).data.find("(new)"), std::string::npos);
  EXPECT_TRUE(pass.encrootset);
  EXPECT_EQ(pass.encrootnum, 1);

  // A section whose /Prev names itself, and two sections that name each other, still end.
  const std::string firstTrailer = "trailer\n<< /Size 6 /Root 1 0 R >>";
  const std::string secondPrev = "/Prev " + std::to_string(first);
  std::string selfLoop = m.s;
  selfLoop.replace(selfLoop.find(secondPrev), secondPrev.size(), "/Prev " + std::to_string(second));
  std::string mutualLoop = m.s;
  mutualLoop.replace(mutualLoop.find(firstTrailer), firstTrailer.size(),
                     "trailer\n<< /Size 6 /Root 1 0 R /Prev " + std::to_string(second) + " >>");
  for (const std::string& loop : {selfLoop, mutualLoop}) {
    TRewritePass looping;
    EXPECT_EQ(Decrypt(looping, ByteVector(loop)).result, 1);
    EXPECT_TRUE(Row(looping, 4).inuse);
    EXPECT_NE(Row(looping, 5).data.find("(new)"), std::string::npos);
  }
}

TEST(RewriteReader, EndMarkersAndWrongOffsets) {
  TPdfMaker m;
  OnePage(m);
  const int64_t xref = m.Classic(5, "/Root 1 0 R");
  struct Case {
    std::string name;
    std::string tail;
    int result;
  };
  const Case cases[] = {
      {"%%EOF and blanks", "startxref\n" + std::to_string(xref) + "\n%%EOF\n\n  \n", 1},
      {"%%EO only", "startxref\n" + std::to_string(xref) + "\n%%EO", 1},
      {"offset a few tokens early", "startxref\n" + std::to_string(xref - 3) + "\n%%EOF\n", 1},
      {"offset elsewhere", "startxref\n" + std::to_string(xref / 2) + "\n%%EOF\n", 1},
      // cut short after the offset: "startxref" is looked for before the end itself
      {"no end marker", "startxref\n" + std::to_string(xref) + "\n", 1},
      // the table rebuilt from the object headers, /Root from the trailer in the file
      {"no startxref", "%%EOF\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRewritePass pass;
    TRunResult r = Decrypt(pass, ByteVector(m.s + c.tail));
    EXPECT_EQ(r.result, c.result);
    if (c.result == 1) {
      EXPECT_NE(Row(pass, 4).data.find("Rewritten"), std::string::npos);
    } else {
      ASSERT_EQ(r.errors.size(), 1u);
      EXPECT_EQ(r.errors[0], TranslatedText(26));
    }
  }

  // Neither "startxref" nor a single object header: nothing to rebuild from.
  {
    TRewritePass pass;
    TRunResult r = Decrypt(pass, ByteVector("%PDF-1.4\nno objects here\n%%EOF\n"));
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], TranslatedText(26));
  }

  // Offsets that miss their headers: the full-file scan keeps the last header of each number.
  std::string shifted = m.s;
  shifted.insert(m.offsets[2], "  % padding\n");
  shifted += "3 0 obj\n" + kPage + "\nendobj\n";
  const int64_t lastThree = static_cast<int64_t>(shifted.rfind("3 0 obj"));
  TRewritePass pass;
  ASSERT_EQ(Decrypt(pass, ByteVector(shifted + "startxref\n" + std::to_string(xref + 12) + "\n%%EOF\n")).result, 1);
  EXPECT_EQ(Row(pass, 3).offset, lastThree);
  EXPECT_EQ(Row(pass, 2).data.rfind("2 0 obj", 0), 0u);
}

// A file whose objects 5 and 6 live in an object stream listed by a cross-reference stream.
std::string XrefStreamFile(const std::string& xrefDictExtra, const std::string& rows, int size,
                           const std::string& objStmHeader = "", const std::string& objStmBody = "",
                           const std::string& objStmCounts = "") {
  TPdfMaker m;
  OnePage(m);
  std::string header = objStmHeader.empty() ? "5 0 6 26 " : objStmHeader;
  std::string body = objStmBody.empty() ? "<< /Title (Member five) >>(member six)" : objStmBody;
  std::string data = header + body;
  const std::string counts = objStmCounts.empty() ? "/N 2 /First " + std::to_string(header.size()) : objStmCounts;
  m.Stream(7, "<< /Type /ObjStm " + counts + " /Length " + std::to_string(data.size()) + " >>", data);
  std::string table = rows;
  if (table.empty()) {
    table = Row(0, 0, 255);
    for (int n = 1; n <= 4; ++n) table += Row(1, static_cast<int>(m.offsets[n]), 0);
    table += Row(2, 7, 0) + Row(2, 7, 1) + Row(1, static_cast<int>(m.offsets[7]), 0);
    table += Row(1, static_cast<int>(m.s.size()), 0);
  }
  const int64_t at = static_cast<int64_t>(m.s.size());
  m.Stream(8, "<< /Type /XRef /Size " + std::to_string(size) + " /W [1 2 1] /Root 1 0 R /Info 5 0 R /Length " +
                  std::to_string(table.size()) + " " + xrefDictExtra + " >>",
           table);
  m.End(at);
  return m.s;
}

TEST(RewriteReader, CrossReferenceStreamAndObjectStream) {
  TRewritePass pass;
  ASSERT_EQ(Decrypt(pass, ByteVector(XrefStreamFile("", "", 9))).result, 1);
  EXPECT_EQ(Row(pass, 5).data, "5 0 obj\r<< /Title (Member five) >>\rendobj\r");
  EXPECT_EQ(Row(pass, 6).data, "6 0 obj\r(member six)\rendobj\r");
  EXPECT_EQ(Row(pass, 5).kind, 1);
  EXPECT_EQ(Row(pass, 5).gen, 0);
  EXPECT_FALSE(Row(pass, 7).inuse);   // the object stream is gone
  EXPECT_TRUE(Row(pass, 8).data.empty());  // the cross-reference stream read last is not copied
  EXPECT_TRUE(pass.encinfoset);

  testsupport::TempDir dir;
  ASSERT_EQ(pass.WritePDFFile(dir / "out.pdf", {}), 1);
  EXPECT_EQ(QpdfCheck(dir / "out.pdf"), 0);
  EXPECT_EQ(PdfText(dir / "out.pdf").substr(0, 9), "Rewritten");
  const std::string info = testsupport::Run({"qpdf", "--show-object=5", (dir / "out.pdf").string()}).out;
  EXPECT_NE(info.find("Member five"), std::string::npos);
}

TEST(RewriteReader, IndexRangesAndWidthsOfCrossReferenceStreams) {
  // /Index [0 5 10 3]: rows 0..4 and 10..12; W [0 2 0]: type 1, generation 0.
  std::string data;
  for (int i = 0; i < 8; ++i) data += std::string{0, static_cast<char>(10 + i)};
  TPdfMaker m;
  m.Obj(1, kCatalog);
  const int64_t at = static_cast<int64_t>(m.s.size());
  m.Stream(20, "<< /Type /XRef /Size 13 /W [0 2 0] /Index [0 5 10 3] /Length 16 >>", data);
  m.End(at);
  TRewritePass pass;
  Decrypt(pass, ByteVector(m.s));
  ASSERT_GE(pass.encaobs(), 13);
  EXPECT_TRUE(Row(pass, 4).isset);
  EXPECT_FALSE(Row(pass, 5).isset);
  EXPECT_FALSE(Row(pass, 9).isset);
  EXPECT_TRUE(Row(pass, 12).isset);
  EXPECT_EQ(Row(pass, 11).kind, 1);
}

TEST(RewriteReader, DamagedCrossReferenceStreamsAreErrorsOfThatStream) {
  // Each case must neither crash nor read outside the data; sound rows still count.
  struct Case {
    std::string name;
    std::string extra;
    std::string rows;
    int size;
  };
  const std::string fourRows = Row(0, 0, 255) + Row(1, 15, 0) + Row(1, 99999, 0) + Row(2, 70000, 3);
  const Case cases[] = {
      {"rows beyond /Size", "/Index [0 4 5000 2]", fourRows + fourRows.substr(0, 8), 5},
      {"short data", "/Index [0 400]", fourRows, 400},
      {"width above 8", "/W [1 9 1]", fourRows, 4},
      {"zero widths", "/W [0 0 0]", fourRows, 4},
      {"negative index", "/Index [-5 10]", fourRows, 4},
      {"huge size", "", fourRows, 2000000000},
      {"huge index count", "/Index [0 2000000000]", fourRows, 2000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRewritePass pass;
    Decrypt(pass, ByteVector(XrefStreamFile(c.extra, c.rows, c.size)));
    // Numbers up to the largest object number are covered; memory holds the rows read only.
    EXPECT_LE(pass.encaobs(), vellumor::limits::kMaxObjectNumber + 1);
    EXPECT_LE(pass.encobjs.SparseCount(), 8u);
  }
}

TEST(RewriteReader, DamagedObjectStreamsLoseOnlyTheirMembers) {
  struct Case {
    std::string name;
    std::string header;
    std::string body;
  };
  const Case cases[] = {
      {"offset past the data", "5 0 6 900 ", "(five)(six)"},
      {"negative offset", "5 -40 6 6 ", "(five)(six)"},
      {"offsets out of order", "5 6 6 0 ", "(five)(six)"},
      {"header not integers", "5 0 x y ", "(five)(six)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRewritePass pass;
    ASSERT_EQ(Decrypt(pass, ByteVector(XrefStreamFile("", "", 9, c.header, c.body))).result, 1);
    EXPECT_TRUE(Row(pass, 6).data.empty() || Row(pass, 6).data.find("obj") != std::string::npos);
  }
  // /N and /First beyond the data: no member, no read outside.
  for (const char* counts : {"/N 2 /First 5000", "/N 2 /First -3", "/N 99999999 /First 4", "/N -2 /First 9"}) {
    SCOPED_TRACE(counts);
    TRewritePass pass;
    ASSERT_EQ(Decrypt(pass, ByteVector(XrefStreamFile("", "", 9, "", "", counts))).result, 1);
    EXPECT_TRUE(Row(pass, 1).inuse);
  }
}

// Object streams pass through the filters the rewriting pass decodes, by full or abbreviated name;
// RunLength is not one of them, so such a stream gives no members.
TEST(RewriteReader, ObjectStreamFiltersByNameAndAbbreviation) {
  const std::string header = "5 0 6 26 ";
  const std::string body = "<< /Title (Member five) >>(member six)";
  auto hex = [](const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  };
  const std::string first = "/N 2 /First " + std::to_string(header.size());
  struct Case {
    std::string filter;
    std::string header, body;  // as stored
    bool decoded;
  };
  const std::string all = header + body;
  const Case cases[] = {
      {"/AHx", hex(header), hex(body) + ">", true},
      {"/ASCIIHexDecode", hex(header), hex(body) + ">", true},
      {"[/AHx /AHx]", hex(hex(header)), hex(hex(body) + ">") + ">", true},
      {"/RL", std::string(1, static_cast<char>(all.size() - 1)) + header, body + "\x80", false},
      {"/RunLengthDecode", std::string(1, static_cast<char>(all.size() - 1)) + header, body + "\x80", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    TRewritePass pass;
    ASSERT_EQ(Decrypt(pass, ByteVector(XrefStreamFile("", "", 9, c.header, c.body, first + " /Filter " + c.filter))).result,
              1);
    if (c.decoded) {
      EXPECT_EQ(Row(pass, 5).data, "5 0 obj\r<< /Title (Member five) >>\rendobj\r");
    } else {
      EXPECT_EQ(Row(pass, 5).data.find("Member five"), std::string::npos);
    }
  }
}

TEST(RewriteReader, HybridFileReadsItsCrossReferenceStream) {
  // Objects 1-4 in a classic table; the Info dictionary (5) sits in an object stream that only
  // the /XRefStm stream lists.
  TPdfMaker m;
  OnePage(m);
  const std::string objstm = "5 0 <</Title <FEFF004800FC0062007200690064>>>";
  m.Stream(6, "<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(objstm.size()) + " >>", objstm);
  std::string rows = Row(0, 0, 255);
  for (int n = 1; n <= 4; ++n) rows += Row(1, static_cast<int>(m.offsets[n]), 0);
  rows += Row(2, 6, 0) + Row(1, static_cast<int>(m.offsets[6]), 0);
  const int64_t stm = static_cast<int64_t>(m.s.size());
  rows += Row(1, static_cast<int>(stm), 0);
  m.Stream(7, "<< /Type /XRef /Size 8 /W [1 2 1] /Length " + std::to_string(rows.size()) + " >>", rows);
  // the classic table marks the compressed object 5 free, as hybrid writers do
  const int64_t xref = m.Classic(8, "/Root 1 0 R /Info 5 0 R /XRefStm " + std::to_string(stm));
  m.End(xref);

  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "hybrid.pdf", m.s);
  ASSERT_EQ(QpdfCheck(dir / "hybrid.pdf"), 0);
  TRewritePass pass;
  ASSERT_EQ(Decrypt(pass, ByteVector(m.s)).result, 1);
  EXPECT_EQ(Row(pass, 5).kind, 1);
  ASSERT_EQ(pass.WritePDFFile(dir / "out.pdf", {}), 1);
  EXPECT_EQ(QpdfCheck(dir / "out.pdf"), 0);
  EXPECT_EQ(TextStrings(dir / "out.pdf"), TextStrings(dir / "hybrid.pdf"));
  EXPECT_EQ(TextStrings(dir / "out.pdf"), std::vector<std::string>{"Hübrid"});
}

// ---------------------------------------------------------------- object copies

TEST(RewriteObjects, StringsAreNormalisedAndUtf16KeepsEveryByte) {
  TPdfMaker m;
  m.Obj(1, "<< /Type /Catalog /Pages 2 0 R /A (a(b)c) /B (x\ry) /C <FEFF00410042> /D (\\376\\377\\004\\020) "
           "/E <414> >>");
  m.Obj(2, kPages);
  m.Obj(3, kPage);
  m.Stream(4, "<< /Length " + std::to_string(kContent.size()) + " >>", kContent);
  m.End(m.Classic(5, "/Root 1 0 R"));
  TRewritePass pass;
  ASSERT_EQ(Decrypt(pass, ByteVector(m.s)).result, 1);
  const std::string& d = Row(pass, 1).data;
  EXPECT_NE(d.find("/A (a\\(b\\)c)\n"), std::string::npos) << d;
  EXPECT_NE(d.find("/B (x\\ry)\n"), std::string::npos) << d;
  EXPECT_NE(d.find("/C <FEFF00410042>\n"), std::string::npos) << d;
  EXPECT_NE(d.find("/D <FEFF0410>\n"), std::string::npos) << d;  // UTF-16 literal: hex, whole
  EXPECT_NE(d.find("/E <41>\n"), std::string::npos) << d;
}

TEST(RewriteObjects, StreamLengthComesFromResolvedLengthOrEndstream) {
  // /Length as an indirect reference to object 9 whose value is the length; /Length wrong; no
  // /Length; a stream holding "endobj" with a correct /Length.
  const std::string binary = std::string("ab\nendobj\ncd");
  struct Case {
    std::string name;
    std::string dict;
    std::string data;
    int length;
  };
  const Case cases[] = {
      {"indirect", "<< /Length 9 0 R >>", kContent, static_cast<int>(kContent.size())},
      {"too long", "<< /Length 9999 >>", kContent, static_cast<int>(kContent.size())},
      {"too short", "<< /Length 5 >>", kContent, static_cast<int>(kContent.size())},
      {"missing", "<< >>", kContent, static_cast<int>(kContent.size())},
      {"endobj inside the data", "<< /Length " + std::to_string(binary.size()) + " >>", binary,
       static_cast<int>(binary.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPdfMaker m;
    PageTree(m);
    m.Stream(4, c.dict, c.data);
    m.Obj(9, std::to_string(c.data.size()));
    m.End(m.Classic(10, "/Root 1 0 R"));
    TRewritePass pass;
    ASSERT_EQ(Decrypt(pass, ByteVector(m.s)).result, 1);
    const TEncObj& row = Row(pass, 4);
    EXPECT_EQ(row.streamlength, c.length);
    ASSERT_GE(row.streamstart, 0);
    EXPECT_EQ(row.data.substr(static_cast<size_t>(row.streamstart), static_cast<size_t>(row.streamlength)), c.data);
    EXPECT_EQ(row.data.substr(row.data.size() - 6), "endobj");
  }
}

// ---------------------------------------------------------------- passes, passwords, callbacks

TEST(RewritePass, PasswordsAreAskedUntilRightOrCancelled) {
  testsupport::TempDir dir;
  const fs::path plain = testsupport::Corpus("qpdf/minimal.pdf");
  ASSERT_EQ(testsupport::Run({"qpdf", "--allow-weak-crypto", "--compress-streams=n", "--encrypt", "user", "owner", "128", "--", plain.string(), (dir / "enc.pdf").string()}).status, 0);
  const auto bytes = testsupport::ReadBytes(dir / "enc.pdf");

  std::vector<bool> asked;
  TRewritePass pass;
  std::vector<std::u16string> answers = {u"wrong", u"user"};
  pass.callbacks.error = [](const std::u16string&) {};
  int result = pass.DecryptPDFData(bytes, [&](bool wrongBefore) -> std::optional<std::u16string> {
    asked.push_back(wrongBefore);
    return answers[asked.size() - 1];
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
  EXPECT_TRUE(pass.securityValues().encrypted);
  EXPECT_EQ(pass.securityValues().userPassword, u"user");
  EXPECT_TRUE(pass.securityValues().bit128);
  EXPECT_NE(Row(pass, 4).data.find("Potato"), std::string::npos);

  TRewritePass cancelled;
  TRunResult r = Decrypt(cancelled, bytes, {u"nope"});
  EXPECT_EQ(r.result, 0);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], TranslatedText(26));
}

TEST(RewritePass, BusyFlagRefusesASecondPassAndAbortStops) {
  const auto bytes = testsupport::ReadBytes(testsupport::Corpus("qpdf/minimal.pdf"));
  TRewritePass pass;
  int inner = -1;
  pass.callbacks.status = [&](const std::u16string&) {
    if (inner < 0) inner = pass.DecryptPDFData(bytes);
  };
  EXPECT_EQ(pass.DecryptPDFData(bytes), 1);
  EXPECT_EQ(inner, 0);
  EXPECT_FALSE(pass.busy());

  TRewritePass aborted;
  std::vector<std::u16string> errors;
  aborted.callbacks.error = [&](const std::u16string& t) { errors.push_back(t); };
  aborted.callbacks.aborted = [] { return true; };
  EXPECT_EQ(aborted.DecryptPDFData(bytes), 0);
  EXPECT_TRUE(errors.empty());
}

TEST(RewritePass, FileThatCannotBeOpenedShowsMessage27) {
  TRewritePass pass;
  std::vector<std::u16string> errors;
  pass.callbacks.error = [&](const std::u16string& t) { errors.push_back(t); };
  EXPECT_EQ(pass.DecryptPDFFile("/nonexistent/file.pdf"), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], TranslatedText(27) + u"/nonexistent/file.pdf.");
}

// ---------------------------------------------------------------- writer

TEST(RewriteWriter, PlainLayout) {
  TPdfMaker m;
  OnePage(m);
  m.Obj(5, "<< /Title (T) >>");
  m.End(m.Classic(6, "/Root 1 0 R /Info 5 0 R"));
  TRewritePass pass;
  ASSERT_EQ(Decrypt(pass, ByteVector(m.s)).result, 1);
  testsupport::TempDir dir;
  TRewriteWriteOptions opt;
  opt.pdfVersionIndex = 2;
  ASSERT_EQ(pass.WritePDFFile(dir / "out.pdf", opt), 1);
  const std::string out = testsupport::ReadText(dir / "out.pdf");
  EXPECT_EQ(out.substr(0, 15), "%PDF-1.4\r%\xE2\xE3\xCF\xD3\r");
  EXPECT_NE(out.find("xref\r0 6\r0000000000 65535 f\r\n"), std::string::npos);
  EXPECT_NE(out.find("/Size 6\r/Info 5 0 R\r/Root 1 0 R\r"), std::string::npos);
  EXPECT_EQ(out.find("/Encrypt"), std::string::npos);
  // A source without /ID gets two identifiers of 16 bytes, the second drawn anew.
  const size_t idAt = out.find("/ID[<");
  ASSERT_NE(idAt, std::string::npos);
  const std::string first = out.substr(idAt + 4, 34);
  const std::string second = out.substr(idAt + 38, 34);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF", 1), 33u) << first;
  EXPECT_EQ(second.find_first_not_of("0123456789ABCDEF", 1), 33u) << second;
  EXPECT_EQ(out.substr(idAt + 72, 2), "]\r");
  EXPECT_EQ(QpdfCheck(dir / "out.pdf"), 0);
  // The store stays usable: a second write works too.
  ASSERT_EQ(pass.WritePDFFile(dir / "again.pdf", {}), 1);
  EXPECT_EQ(QpdfCheck(dir / "again.pdf"), 0);
}

TEST(RewriteWriter, EncryptedFilesOpenWithTheirPasswordAndShowTheirPermissions) {
  testsupport::TempDir dir;
  // A source with object streams, UTF-16 outline titles and several pages.
  const fs::path src = testsupport::Corpus("qpdf/c-object-streams.pdf");
  struct Case {
    bool bit128;
    security::TPermissionFlags perms;
    std::string owner;
    int P;
  };
  security::TPermissionFlags printOnly;
  printOnly.print = true;
  security::TPermissionFlags all{true, true, true, true, true, true, true, true};
  const Case cases[] = {{false, printOnly, "o", -3900}, {true, printOnly, "o", -3900}, {true, all, "", -4}, {false, {}, "o", -3904}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bit128) + " P " + std::to_string(c.P));
    TRewritePass pass;
    ASSERT_EQ(Decrypt(pass, testsupport::ReadBytes(src)).result, 1);
    TRewriteWriteOptions opt;
    opt.encrypt = true;
    opt.userPassword = u"u";
    opt.ownerPassword = Wide(c.owner);
    opt.permissions = c.perms;
    opt.bit128 = c.bit128;
    const fs::path out = dir / "enc.pdf";
    ASSERT_EQ(pass.WritePDFFile(out, opt), 1);
    EXPECT_EQ(QpdfCheck(out, "u"), 0);
    const std::string enc = testsupport::Run({"qpdf", "--password=u", "--show-encryption", out.string()}).out;
    EXPECT_NE(enc.find("R = " + std::string(c.bit128 ? "3" : "2")), std::string::npos) << enc;
    EXPECT_NE(enc.find("P = " + std::to_string(c.P)), std::string::npos) << enc;
    EXPECT_NE(enc.find(std::string("print low resolution: ") + (c.perms.print ? "allowed" : "not allowed")), std::string::npos) << enc;
    EXPECT_NE(enc.find(std::string("modify other: ") + (c.perms.modify ? "allowed" : "not allowed")), std::string::npos) << enc;
    EXPECT_NE(enc.find(std::string("extract for any purpose: ") + (c.perms.copy ? "allowed" : "not allowed")), std::string::npos) << enc;
    // the owner password opens it too (an empty one means the user password)
    EXPECT_EQ(QpdfCheck(out, c.owner.empty() ? "u" : c.owner), 0);
    EXPECT_EQ(PdfText(out, "u"), PdfText(src));
    EXPECT_EQ(testsupport::Run({"qpdf", "--password=u", "--decrypt", out.string(), (dir / "dec.pdf").string()}).status, 0);
    EXPECT_EQ(TextStrings(dir / "dec.pdf"), TextStrings(src));
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 2);  // no password: refused
  }
}

// What qpdf reports of a file's encryption with a password.
struct TQpdfEncryption {
  std::string R;
  std::string method;       // "RC4" for revisions 2 and 3, else qpdf's stream method
  size_t keyBytes = 0;
  std::string permissions;  // qpdf's permission lines
  bool owner = false;       // the password given is the owner password
};

TQpdfEncryption QpdfEncryption(const fs::path& file, const std::string& password) {
  const auto r = testsupport::Run({"qpdf", "--show-encryption", "--show-encryption-key", "--password=" + password, file.string()});
  TQpdfEncryption e;
  e.method = "RC4";
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    auto value = [&line](const std::string& key) { return line.rfind(key, 0) == 0 ? line.substr(key.size()) : ""; };
    if (std::string v = value("R = "); !v.empty()) e.R = v;
    if (std::string v = value("stream encryption method: "); !v.empty()) e.method = v;
    if (std::string v = value("Encryption key = "); !v.empty()) e.keyBytes = v.size() / 2;
    if (line.find(": allowed") != std::string::npos || line.find(": not allowed") != std::string::npos) e.permissions += line + "\n";
    if (line == "Supplied password is owner password") e.owner = true;
  }
  return e;
}

// Files qpdf encrypts read back with the user password and written with the method the pass
// found: the same revision, cipher and key length (revision 5 as the stronger revision 6), both
// passwords and the permissions as before, and the text unchanged.
TEST(RewriteWriter, EncryptedFilesKeepTheirMethod) {
  const fs::path src = testsupport::Corpus("qpdf/c-object-streams.pdf");
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string R, method;
    size_t keyBytes;
  };
  const Case cases[] = {
      {"rc4_40", {"40", "--print=n", "--modify=n"}, "2", "RC4", 5},
      {"rc4_128", {"128", "--use-aes=n", "--print=none", "--extract=n"}, "3", "RC4", 16},
      {"rc4_128_crypt_filters", {"128", "--use-aes=n", "--force-V4", "--modify=none"}, "4", "RC4", 16},
      {"aes_128", {"128", "--use-aes=y", "--print=low", "--annotate=n"}, "4", "AESv2", 16},
      {"aes_256_r5", {"256", "--force-R5", "--assemble=n"}, "6", "AESv3", 32},
      {"aes_256", {"256", "--print=none", "--form=n", "--accessibility=n"}, "6", "AESv3", 32},
  };
  testsupport::TempDir dir;
  const std::string plainText = PdfText(src);
  ASSERT_FALSE(plainText.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path enc = dir / (std::string(c.name) + "-in.pdf");
    std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    argv.insert(argv.end(), {"--", src.string(), enc.string()});
    ASSERT_EQ(testsupport::Run(argv).status, 0);
    const TQpdfEncryption before = QpdfEncryption(enc, "user");

    TRewritePass pass;
    ASSERT_EQ(Decrypt(pass, testsupport::ReadBytes(enc), {u"user"}).result, 1);
    const TRewriteSecurity& found = pass.securityValues();
    TRewriteWriteOptions opt;
    opt.encrypt = true;
    opt.userPassword = u"user";
    opt.ownerPassword = u"owner";
    opt.permissions = found.permissions;
    opt.bit128 = found.bit128;
    opt.method = found.method;
    const fs::path out = dir / (std::string(c.name) + "-out.pdf");
    ASSERT_EQ(pass.WritePDFFile(out, opt), 1);

    // The same protection as the source: method, both passwords, permissions; the same text.
    auto expectAsBefore = [&] {
      const TQpdfEncryption after = QpdfEncryption(out, "user");
      EXPECT_EQ(after.R, c.R);
      EXPECT_EQ(after.method, c.method);
      EXPECT_EQ(after.keyBytes, c.keyBytes);
      EXPECT_EQ(after.permissions, before.permissions);
      EXPECT_FALSE(after.owner);
      EXPECT_TRUE(QpdfEncryption(out, "owner").owner);
      EXPECT_EQ(QpdfCheck(out, "user"), 0);
      EXPECT_EQ(PdfText(out, "user"), plainText);
    };
    expectAsBefore();
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 2);  // no password: refused
    ASSERT_EQ(testsupport::Run({"qpdf", "--password=owner", "--decrypt", out.string(), (dir / "dec.pdf").string()}).status, 0);
    EXPECT_EQ(TextStrings(dir / "dec.pdf"), TextStrings(src));

    // Opened with one password only, the file keeps both through what the pass kept.
    for (const char16_t* opened : {u"user", u"owner"}) {
      TRewritePass again;
      ASSERT_EQ(Decrypt(again, testsupport::ReadBytes(enc), {opened}).result, 1);
      const auto& kept = again.securityValues().kept;
      if (std::string(c.name) == "aes_256_r5") {
        EXPECT_FALSE(kept.has_value());  // revision 5's values do not fit revision 6
        continue;
      }
      ASSERT_TRUE(kept.has_value());
      // Below revision 5 the owner password reveals the user password.
      const bool revealed = c.R != "6" || std::u16string(opened) == u"user";
      EXPECT_EQ(again.securityValues().userPassword, revealed ? u"user" : u"");
      TRewriteWriteOptions keep;
      keep.encrypt = true;
      keep.keep = kept;
      keep.permissions = again.securityValues().permissions;
      ASSERT_EQ(again.WritePDFFile(out, keep), 1);
      expectAsBefore();
    }
  }
}

// An encrypted stream's /Length is the written data's (AES makes it longer), whichever form the
// old one had (direct, a reference, none), and only the stream dictionary's own entry changes.
TEST(RewriteWriter, EncryptedStreamsGetTheirTrueLength) {
  const std::string data6 = "q 1 0 0 1 0 0 cm Q";
  TPdfMaker m;
  m.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  m.Obj(2, kPages);
  m.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [4 0 R 8 0 R 9 0 R] "
           "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
           "/XObject << /X1 6 0 R >> >> >>");
  m.Stream(4, "<< /Length 5 0 R >>", kContent);
  m.Obj(5, std::to_string(kContent.size()));
  m.Stream(6, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Foo << /Length 999 >> /Length " +
                  std::to_string(data6.size()) + " /Bar [/Length] >>",
           data6);
  m.Obj(7, "<< /Title () /Subject (\\(x\\)) /Keywords <> >>");
  m.Stream(8, "<< /Length 0 >>", "");
  m.Stream(9, "<< >>", " /X1 Do");
  m.Obj(10, "<< /Length 77 /Note (not a stream) >>");  // a dictionary keeps its own /Length
  m.End(m.Classic(11, "/Root 1 0 R /Info 7 0 R"));
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "in.pdf", m.s);
  ASSERT_EQ(QpdfCheck(dir / "in.pdf"), 3);  // the stream without /Length

  const std::pair<const char*, security::TEncryptionMethod> methods[] = {
      {"%PDF-1.4", {3, 16, false}}, {"%PDF-1.6", {4, 16, true}}, {"%PDF-1.7", {6, 32, true}}};
  for (const auto& [header, method] : methods) {
    SCOPED_TRACE(header);
    TRewritePass pass;
    ASSERT_EQ(Decrypt(pass, ByteVector(m.s)).result, 1);
    TRewriteWriteOptions opt;
    opt.encrypt = true;
    opt.userPassword = u"u";
    opt.method = method;
    const fs::path out = dir / "out.pdf";
    ASSERT_EQ(pass.WritePDFFile(out, opt), 1);
    EXPECT_EQ(testsupport::ReadText(out).substr(0, 8), header);  // at least what the method needs
    EXPECT_EQ(QpdfCheck(out, "u"), 0);
    auto shown = [&](const std::string& what, bool data) {
      std::vector<std::string> argv = {"qpdf", "--password=u", "--show-object=" + what, out.string()};
      if (data) argv.insert(argv.begin() + 2, "--filtered-stream-data");
      return testsupport::Run(argv).out;
    };
    EXPECT_EQ(shown("4", true), kContent);
    EXPECT_EQ(shown("6", true), data6);
    EXPECT_EQ(shown("8", true), "");
    EXPECT_EQ(shown("9", true), " /X1 Do");
    const std::string dict6 = shown("6", false);
    EXPECT_NE(dict6.find("/Foo << /Length 999 >>"), std::string::npos) << dict6;
    EXPECT_NE(dict6.find("/Bar [ /Length ]"), std::string::npos) << dict6;
    const std::string other = shown("10", false);
    EXPECT_NE(other.find("/Length 77"), std::string::npos) << other;
    const std::string info = shown("7", false);
    EXPECT_NE(info.find("/Title ()"), std::string::npos) << info;
    EXPECT_NE(info.find("/Subject (\\(x\\))"), std::string::npos) << info;
    EXPECT_NE(info.find("/Keywords ()"), std::string::npos) << info;
    EXPECT_EQ(PdfText(out, "u"), PdfText(dir / "in.pdf"));
  }
}

TEST(RewriteWriter, FailedWriteLeavesTheTargetAlone) {
  TRewritePass pass;
  ASSERT_EQ(Decrypt(pass, testsupport::ReadBytes(testsupport::Corpus("qpdf/minimal.pdf"))).result, 1);
  testsupport::TempDir dir;
  const fs::path target = dir / "keep.pdf";
  testsupport::WriteBytes(target, "old contents");

  // Cancelled half-way: the old file stays, no temporary file is left behind.
  pass.callbacks.aborted = [] { return true; };
  EXPECT_EQ(pass.WritePDFFile(target, {}), 0);
  EXPECT_EQ(testsupport::ReadText(target), "old contents");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  pass.callbacks.aborted = nullptr;

  // A folder that does not exist: message 5 and 56, result 0.
  std::vector<std::u16string> errors;
  pass.callbacks.error = [&](const std::u16string& t) { errors.push_back(t); };
  const fs::path nowhere = dir / "missing" / "x.pdf";
  EXPECT_EQ(pass.WritePDFFile(nowhere, {}), 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], TranslatedText(5) + nowhere.u16string() + u" " + TranslatedText(56));

  // A successful write replaces the old file whole.
  EXPECT_EQ(pass.WritePDFFile(target, {}), 1);
  EXPECT_EQ(QpdfCheck(target), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------- real files

// The corpus goes in parts, so that GoogleTest's shares take them apart: whole, it was one case
// of a minute and a half that ran alone at the end of a run. The files are dealt out largest
// first, each part taking every kRoundTripParts-th, so the parts' costs stay alike.
constexpr int kRoundTripParts = 12;

class RewriteCorpusRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RewriteCorpusRoundTrip, EveryCorpusFileRoundTrips) {
  auto files = testsupport::CorpusPdfs();
  ASSERT_FALSE(files.empty());
  std::stable_sort(files.begin(), files.end(),
                   [](const fs::path& a, const fs::path& b) { return fs::file_size(a) > fs::file_size(b); });
  testsupport::TempDir dir;
  for (size_t i = static_cast<size_t>(GetParam()); i < files.size(); i += kRoundTripParts) {
    const fs::path& in = files[i];
    const std::string name = in.filename().string();
    const TPasswordOf pw = PasswordFromName(name);
    const int check = QpdfCheck(in, pw.password);
    if (check == 2) {
      // qpdf refuses it: the pass may refuse it too, but must come back in one piece.
      TRewritePass pass;
      pass.DecryptPDFData(testsupport::ReadBytes(in));
      continue;
    }
    RoundTrip(in, dir / "out.pdf", pw, check == 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Part, RewriteCorpusRoundTrip, ::testing::Range(0, kRoundTripParts));

// Streams under a crypt filter of their own (/Filter [/Crypt ...] with /DecodeParms /Name, ISO
// 32000-1 7.6.5): the first file encrypts only its attachments (/StmF and /StrF are Identity),
// the second names /Crypt without /Name (Identity) on its metadata. The plain copy holds the
// attachments as qpdf decrypts them, and no /Crypt filter remains.
TEST(RewriteCorpus, CryptFiltersOfSingleStreams) {
  testsupport::TempDir dir;
  for (const std::string name : {"enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf",
                                 "enc-XI-R6,V5,U=view,attachments,cleartext-metadata.pdf"}) {
    SCOPED_TRACE(name);
    const fs::path in = testsupport::Corpus("qpdf/" + name);
    const TPasswordOf pw = PasswordFromName(name);
    // (qpdf's list of text strings differs by two empty strings the old encryption dictionary
    // brings along, so only the attachments themselves are compared.)
    RoundTrip(in, dir / "out.pdf", pw, true, false);
    EXPECT_EQ(testsupport::ReadText(dir / "out.pdf").find("/Crypt"), std::string::npos);
    const std::string list = testsupport::Run({"qpdf", "--password=" + pw.password, "--list-attachments", in.string()}).out;
    int attachments = 0;
    for (size_t from = 0, eol; from < list.size(); from = eol + 1) {
      eol = list.find('\n', from);
      if (eol == std::string::npos) eol = list.size();
      const size_t arrow = list.find(" -> ", from);
      if (arrow == std::string::npos || arrow > eol) continue;
      const std::string key = list.substr(from, arrow - from);
      auto want = testsupport::Run({"qpdf", "--password=" + pw.password, "--show-attachment=" + key, in.string()});
      auto got = testsupport::Run({"qpdf", "--show-attachment=" + key, (dir / "out.pdf").string()});
      ASSERT_EQ(want.status, 0) << key;
      EXPECT_EQ(got.status, 0) << key;
      EXPECT_EQ(got.out, want.out) << key;
      ++attachments;
    }
    EXPECT_EQ(attachments, 2);
  }
}

// A catalog written into the trailer becomes an object of its own, which the copy's /Root names.
TEST(RewriteReader, DirectRootBecomesAnObject) {
  TPdfMaker m;
  m.Obj(2, kPages);
  m.Obj(3, kPage);
  m.Stream(4, "<< /Length " + std::to_string(kContent.size()) + " >>", kContent);
  m.End(m.Classic(5, "/Root << /Type /Catalog /Pages 2 0 R /Lang (de) >>"));
  TRewritePass pass;
  ASSERT_EQ(Decrypt(pass, ByteVector(m.s)).result, 1);
  ASSERT_EQ(pass.encrootnum, 5);
  EXPECT_EQ(pass.encrootgen, 0);
  EXPECT_NE(Row(pass, 5).data.find("/Type /Catalog /Pages 2 0 R /Lang (de) >>"), std::string::npos);
  testsupport::TempDir dir;
  ASSERT_EQ(pass.WritePDFFile(dir / "out.pdf", {}), 1);
  EXPECT_EQ(QpdfCheck(dir / "out.pdf"), 0);
  EXPECT_EQ(Npages(dir / "out.pdf"), "1\n");

  // A /Root naming an object the pass cannot read (a member its object stream lacks) would leave
  // the copy without a catalog: the pass fails instead.
  TRewritePass broken;
  TRunResult r = Decrypt(broken, testsupport::ReadBytes(testsupport::Corpus("qpdf/issue-143.pdf")));
  EXPECT_EQ(r.result, 0);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], TranslatedText(26));
}

TEST(RewriteCorpus, FilesMadeByQpdf) {
  testsupport::TempDir dir;
  const std::string base = testsupport::Corpus("qpdf/enc-XI-base.pdf").string();  // UTF-16 outline titles
  const std::string latex = testsupport::Corpus("py-pdf/006-pdflatex-outline_pdflatex-outline.pdf").string();
  struct Case {
    std::string name;
    std::vector<std::string> args;  // qpdf arguments between input and output
    std::string password;
  };
  const Case cases[] = {
      {"object streams", {"--object-streams=generate"}, ""},
      {"qdf", {"--qdf"}, ""},
      {"rc4 40", {"--encrypt", "u", "o", "40", "--"}, "u"},
      {"rc4 128", {"--encrypt", "u", "o", "128", "--use-aes=n", "--"}, "u"},
      {"aes 128", {"--encrypt", "u", "o", "128", "--use-aes=y", "--"}, "u"},
      {"aes 256", {"--encrypt", "u", "o", "256", "--"}, "u"},
      {"aes 256 object streams", {"--object-streams=generate", "--encrypt", "u", "o", "256", "--"}, "u"},
      {"aes 128 clear metadata", {"--encrypt", "u", "o", "128", "--use-aes=y", "--cleartext-metadata", "--"}, "u"},
      {"empty user password", {"--encrypt", "", "o", "256", "--"}, ""},
  };
  for (const std::string* src : {&base, &latex}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " " + *src);
      const fs::path made = dir / "made.pdf";
      std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", *src};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      argv.push_back(made.string());
      ASSERT_EQ(testsupport::Run(argv).status, 0);
      RoundTrip(made, dir / "out.pdf", {c.password, false}, true);
    }
  }
}

// qpdf draws the second /ID element at random, and about one identifier in two thousand reads as
// text; the copy has an identifier of its own. Such a file must round-trip like any other: the
// identifiers are no strings of the document to compare.
TEST(RewriteCorpus, IdentifiersThatReadAsTextAreLeftOut) {
  testsupport::TempDir dir;
  const std::string latex = testsupport::Corpus("py-pdf/006-pdflatex-outline_pdflatex-outline.pdf").string();
  const fs::path made = dir / "made.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--allow-weak-crypto", latex, "--encrypt", "u", "o", "128", "--use-aes=y",
                              "--cleartext-metadata", "--", made.string()}).status, 0);
  // The second element (not part of the key) becomes bytes that qpdf shows as text; same length,
  // so every offset stays.
  std::string bytes = testsupport::ReadText(made);
  const size_t id = bytes.find("/ID [<");
  ASSERT_NE(id, std::string::npos);
  const size_t second = bytes.find("><", id);
  ASSERT_NE(second, std::string::npos);
  ASSERT_EQ(bytes.compare(second + 34, 2, ">]"), 0);
  bytes.replace(second + 2, 32, "4d7a2b51e93f6c21587b45d3702e6a39");
  const fs::path textLike = dir / "text-like-id.pdf";
  testsupport::WriteBytes(textLike, bytes);
  const std::string json = testsupport::Run({"qpdf", "--password=u", "--json=2", textLike.string()}).out;
  ASSERT_NE(json.find("\"u:Mz+Q"), std::string::npos);  // the fixture shows what it is made for
  RoundTrip(textLike, dir / "out.pdf", {"u", false}, true);
}

TEST(RewriteCorpus, DamagedCopies) {
  testsupport::TempDir dir;
  const fs::path latex = testsupport::Corpus("py-pdf/006-pdflatex-outline_pdflatex-outline.pdf");
  // A broken /Length in every stream: the data ends at "endstream".
  ASSERT_EQ(testsupport::Run({"qpdf", latex.string(), "--object-streams=disable", (dir / "plain.pdf").string()}).status, 0);
  std::string plain = testsupport::ReadText(dir / "plain.pdf");
  // the first digit of every /Length becomes 7: wrong values, the same offsets
  std::string broken = plain;
  for (size_t p = broken.find("/Length "); p != std::string::npos; p = broken.find("/Length ", p + 1))
    if (std::isdigit(static_cast<unsigned char>(broken[p + 8]))) broken[p + 8] = '7';
  ASSERT_NE(broken, plain);
  testsupport::WriteBytes(dir / "broken-length.pdf", broken);
  RoundTrip(dir / "broken-length.pdf", dir / "out.pdf", {}, false);
  EXPECT_EQ(PdfText(dir / "out.pdf"), PdfText(latex));

  // A cross-reference stream cut short: rows it no longer holds are lost, the rest is read.
  ASSERT_EQ(testsupport::Run({"qpdf", latex.string(), "--object-streams=generate", "--compress-streams=n",
                 "--decode-level=none", (dir / "objstm.pdf").string()}).status, 0);
  std::string objstm = testsupport::ReadText(dir / "objstm.pdf");
  const size_t xrefStm = objstm.rfind("/Type /XRef");
  ASSERT_NE(xrefStm, std::string::npos);
  const size_t data = objstm.find("stream\n", xrefStm);
  ASSERT_NE(data, std::string::npos);
  const size_t end = objstm.find("endstream", data);
  std::string cut = objstm.substr(0, data + 7 + (end - data - 7) / 2) + "\nendstream\nendobj\n" + objstm.substr(objstm.rfind("startxref"));
  testsupport::WriteBytes(dir / "cut.pdf", cut);
  TRewritePass pass;
  Decrypt(pass, ByteVector(cut));  // whatever it makes of it, it must not crash or read outside
  if (pass.encaobs() > 0 && pass.WritePDFFile(dir / "cut-out.pdf", {}) == 1) {
    EXPECT_NE(QpdfCheck(dir / "cut-out.pdf"), 2);
  }
}
