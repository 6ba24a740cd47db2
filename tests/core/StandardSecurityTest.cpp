// The Standard security handler against qpdf: every encrypted file of the shared corpus and
// files qpdf encrypts in the test run must open with their user and owner passwords, give the
// file key qpdf reports and decrypt strings and streams to what qpdf shows; files written with
// MakeWriterSecurity must pass qpdf --check and read in pdftotext. AES edge cases are checked
// against OpenSSL's own ciphertext stealing and padding.
#include "core/StandardSecurity.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/CodePage1252.h"
#include "core/RewritePass.h"
#include "platform/crypto/Crypto.h"
#include "support/TestSupport.h"

namespace {

using namespace vellumor;
using namespace vellumor::security;
namespace fs = std::filesystem;

using testsupport::ToHex;

using testsupport::FromHex;

// Checks the password, key and cipher functions against what qpdf and OpenSSL make of the same
// bytes. A small parser reads both qpdf's listings and the raw files; LoadEncryption turns a file
// into TEncryptionParams, Authenticate derives the file key from them, and the decrypt functions
// take both together with the object number. The writer goes the other way, from passwords to
// TWriterSecurity, and ReaderParams turns its values back into reader input. Files made during a
// run live in the temporary directory of the test that makes them. The last test sends one through
// the rewriting pass.
Bytes B(std::string_view text) { return Bytes(text.begin(), text.end()); }

// all wins over printOnly. Flags(false, true) sets print alone, which the writer cases expect as
// the value -3900.
TPermissionFlags Flags(bool all, bool printOnly = false) {
  TPermissionFlags f;
  f.print = all || printOnly;
  f.modify = f.copy = f.annotate = f.fillForms = f.accessibility = f.assemble = f.highQualityPrint = all;
  return f;
}

// What a reader finds in the encryption dictionary the writer's values make.
TEncryptionParams ReaderParams(const TWriterSecurity& ws) {
  TEncryptionParams params;
  params.R = ws.R;
  params.V = ws.V;
  // Goes through the same clamp as a /Length read from a file, so a length of 256 bits comes out
  // as 16 bytes.
  params.keyLength = KeyLengthBytes(true, ws.lengthBits, ws.V);
  // P takes the way through its decimal text, as a reader would meet it in a dictionary.
  params.P = ParsePermissions(std::to_string(ws.P));
  params.O = ws.O;
  params.U = ws.U;
  params.OE = ws.OE;
  params.UE = ws.UE;
  params.id = ws.id;
  // The writer has one cipher for both kinds of data, so the reader's two flags are set together.
  params.stringsUseAes = params.streamsUseAes = ws.method.aes;
  return params;
}

// ---- a small PDF object reader, enough for qpdf's listings and the objects of the fixtures ----

struct PdfValue {
  // Just the fields that belong to the kind are filled. Null comes from running out of text, which
  // is how the parser's loops notice the end; the word null in a file is a Keyword.
  enum Kind { Null, Number, Name, String, Keyword, Array, Dict, Ref } kind = Null;
  std::string text;  // number, name (with slash), keyword, "num gen" of a reference
  Bytes bytes;       // string
  std::vector<PdfValue> items;
  std::map<std::string, PdfValue> dict;

  // Keys are looked up with their slash, as Token stores names. A value that is no dictionary has
  // an empty map and gives null, so chained lookups need nothing but null checks. The pointer
  // lives as long as this value.
  const PdfValue* Get(const std::string& key) const {
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &it->second;
  }
  // from_chars stops at the first character that is no digit, so the reference text "12 0" gives
  // its object number 12. Text without a number at its start gives 0, and so does a leading plus
  // sign.
  int64_t Int() const {
    int64_t v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  }
};

// A recursive reader over borrowed text: Token takes one item at the position, Parse joins items
// into arrays, dictionaries and references. There is no error state; text that ends early closes
// the open containers with what they hold so far. The text must outlive the parser, which keeps
// just a view of it.
class MiniParser {
 public:
  // pos lets parsing start at an object's offset in a whole file. A position at or past the end is
  // allowed and makes Token return Null.
  explicit MiniParser(std::string_view text, std::size_t pos = 0) : s_(text), pos_(pos) {}
  std::size_t pos() const { return pos_; }

  PdfValue Parse() {
    PdfValue v = Token();
    if (v.kind == PdfValue::Keyword && v.text == "<<") {
      PdfValue d;
      d.kind = PdfValue::Dict;
      for (;;) {
        PdfValue key = Token();
        // A Null key means the text ended inside the dictionary; the entries read so far are still
        // returned.
        if (key.kind == PdfValue::Null || (key.kind == PdfValue::Keyword && key.text == ">>")) break;
        // The key's text includes its slash. Values may be containers themselves, hence the
        // recursion; if a key is repeated, its last value stays.
        d.dict[key.text] = Parse();
      }
      return d;
    }
    if (v.kind == PdfValue::Keyword && v.text == "[") {
      PdfValue a;
      a.kind = PdfValue::Array;
      for (;;) {
        // An item is read twice: first as a token, to notice the closing bracket, then after
        // stepping back as a full value, since it may be a container or a reference.
        std::size_t save = pos_;
        PdfValue t = Token();
        if (t.kind == PdfValue::Null || (t.kind == PdfValue::Keyword && t.text == "]")) break;
        pos_ = save;
        a.items.push_back(Parse());
      }
      return a;
    }
    // Whether a number begins a reference shows two tokens later. "7 0 R" becomes a Ref with the
    // text "7 0"; in "[0 0 612 792]" the third token is another number, so the position goes back
    // to just behind the first.
    if (v.kind == PdfValue::Number) {
      std::size_t save = pos_;
      PdfValue gen = Token();
      PdfValue r = Token();
      if (gen.kind == PdfValue::Number && r.kind == PdfValue::Keyword && r.text == "R") {
        PdfValue ref;
        ref.kind = PdfValue::Ref;
        ref.text = v.text + " " + gen.text;
        return ref;
      }
      pos_ = save;
    }
    return v;
  }

  // Takes one item after white space and comments and leaves the position directly behind it,
  // without skipping what follows. ReadRawObject depends on that to find where stream data begins.
  PdfValue Token() {
    SkipSpace();
    PdfValue v;
    if (pos_ >= s_.size()) return v;
    char c = s_[pos_];
    if (c == '(') return Literal();
    if (c == '<') {
      if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '<') {
        pos_ += 2;
        v.kind = PdfValue::Keyword;
        v.text = "<<";
        return v;
      }
      // A hexadecimal string without its end runs to the end of the text. pos_ then lies one past
      // the size, which the bounds checks here and in SkipSpace take as finished.
      std::size_t end = s_.find('>', pos_);
      if (end == std::string_view::npos) end = s_.size();
      v.kind = PdfValue::String;
      v.bytes = FromHex(s_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = end + 1;
      return v;
    }
    if (c == '>' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '>') {
      pos_ += 2;
      v.kind = PdfValue::Keyword;
      v.text = ">>";
      return v;
    }
    if (c == '[' || c == ']') {
      ++pos_;
      v.kind = PdfValue::Keyword;
      v.text = std::string(1, c);
      return v;
    }
    // The first character is taken without a test. For a name it is the slash, itself a delimiter,
    // which would end the token before it began; for a stray ")" it makes sure the position moves
    // on.
    std::size_t start = pos_;
    ++pos_;
    while (pos_ < s_.size() && !IsSpace(s_[pos_]) && !IsDelimiter(s_[pos_])) ++pos_;
    v.text = std::string(s_.substr(start, pos_ - start));
    // The first character alone decides the kind, so obj, R, stream, true and false come out as
    // keywords.
    v.kind = c == '/' ? PdfValue::Name
             : (c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) ? PdfValue::Number
                                                                           : PdfValue::Keyword;
    return v;
  }

  // A comment runs from the percent sign up to its line end, which the next round then skips as
  // white space.
  void SkipSpace() {
    while (pos_ < s_.size()) {
      if (IsSpace(s_[pos_])) {
        ++pos_;
      } else if (s_[pos_] == '%') {
        while (pos_ < s_.size() && s_[pos_] != '\n' && s_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
  }

 private:
  // The zero byte belongs here because PDF counts it as white space.
  static bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0; }
  static bool IsDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '/' || c == '%';
  }

  // Reads a literal string from its opening parenthesis and undoes the escapes. The result is kept
  // as bytes, since an encrypted string may hold any value. A string that is not closed ends with
  // the text.
  PdfValue Literal() {
    PdfValue v;
    v.kind = PdfValue::String;
    int depth = 0;
    ++pos_;
    while (pos_ < s_.size()) {
      char c = s_[pos_++];
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        // Balanced inner parentheses belong to the string: depth counts the open ones, and a
        // closing one ends the string when none is open. "(a(b)c)" gives a(b)c.
        if (depth-- == 0) break;
      } else if (c == '\\' && pos_ < s_.size()) {
        char e = s_[pos_++];
        switch (e) {
          case 'n': v.bytes.push_back('\n'); continue;
          case 'r': v.bytes.push_back('\r'); continue;
          case 't': v.bytes.push_back('\t'); continue;
          case 'b': v.bytes.push_back('\b'); continue;
          case 'f': v.bytes.push_back('\f'); continue;
          // A backslash before a line end continues the string on the next line and stores
          // nothing; CR LF counts as one line end.
          case '\r':
            if (pos_ < s_.size() && s_[pos_] == '\n') ++pos_;
            continue;
          case '\n': continue;
          default:
            // Takes one to three octal digits: \53 before a letter is 5 * 8 + 3 = 43. A value
            // above 255 keeps its low byte, so \400 gives 0.
            if (e >= '0' && e <= '7') {
              int value = e - '0';
              for (int k = 0; k < 2 && pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '7'; ++k)
                value = value * 8 + (s_[pos_++] - '0');
              v.bytes.push_back(static_cast<uint8_t>(value));
            } else {
              // Before other characters the backslash just drops out, which also covers escaped
              // parentheses and the escaped backslash.
              v.bytes.push_back(static_cast<uint8_t>(e));
            }
            continue;
        }
      }
      v.bytes.push_back(static_cast<uint8_t>(c));
    }
    return v;
  }

  std::string_view s_;
  std::size_t pos_;
};

// The value of qpdf --show-object output (a stream's listing starts with a sentence).
PdfValue ParseListing(const std::string& out) {
  // rfind with position 0 is a test for the beginning. For a stream, parsing starts at the first
  // "<<" behind the sentence; if there is none, it starts at the end and gives a Null value.
  std::size_t start = out.rfind("Object is stream.", 0) == 0 ? out.find("<<") : 0;
  return MiniParser(out, start == std::string::npos ? out.size() : start).Parse();
}

PdfValue QpdfObject(const fs::path& file, const std::string& password, const std::string& object) {
  // object is handed on as it is, so an object number and the word "trailer" both work.
  auto r = testsupport::Run({"qpdf", "--password=" + password, "--show-object=" + object, file.string()});
  return ParseListing(r.out);
}

// What qpdf says of one password. The flags are read independently, so both can be set when a
// password serves both roles; keyHex stays empty if qpdf printed no key.
struct QpdfKey {
  std::string keyHex;
  bool owner = false;
  bool user = false;
};

QpdfKey QpdfKeyOf(const fs::path& file, const std::string& password) {
  auto r = testsupport::Run({"qpdf", "--show-encryption-key", "--show-encryption", "--password=" + password, file.string()});
  QpdfKey key;
  std::size_t at = r.out.find("Encryption key = ");
  // 17 is the length of "Encryption key = "; the key's digits run from there to the line end.
  if (at != std::string::npos) key.keyHex = r.out.substr(at + 17, r.out.find('\n', at) - at - 17);
  key.owner = r.out.find("Supplied password is owner password") != std::string::npos;
  key.user = r.out.find("Supplied password is user password") != std::string::npos;
  return key;
}

// Object number -> offset of every object outside object streams.
std::map<int, int64_t> XrefOffsets(const fs::path& file, const std::string& password) {
  std::map<int, int64_t> offsets;
  auto r = testsupport::Run({"qpdf", "--password=" + password, "--show-xref", file.string()});
  std::size_t line = 0;
  while (line < r.out.size()) {
    std::size_t end = r.out.find('\n', line);
    if (end == std::string::npos) end = r.out.size();
    std::string_view l(r.out.data() + line, end - line);
    // Entries for objects inside object streams lack this phrase and are left out, since they have
    // no file offset of their own. The phrase is 23 characters long, which is where the offset
    // starts.
    std::size_t at = l.find("uncompressed; offset = ");
    if (at != std::string_view::npos) {
      int num = 0;
      int64_t offset = 0;
      // from_chars stops at the first character that is no digit, so the object number at the
      // line's start need not be cut out first.
      std::from_chars(l.data(), l.data() + l.size(), num);
      std::from_chars(l.data() + at + 23, l.data() + l.size(), offset);
      offsets[num] = offset;
    }
    line = end + 1;
  }
  return offsets;
}

// encryptObject is the number of the encryption dictionary, or 0 if the dictionary stands in the
// trailer itself. The decryption test uses it to leave that object out.
struct EncryptionInfo {
  TEncryptionParams params;
  int encryptObject = 0;
};

// The encryption values exactly as the file holds them, through qpdf's listing of the trailer
// and the (unencrypted) encryption dictionary.
EncryptionInfo LoadEncryption(const fs::path& file, const std::string& password) {
  EncryptionInfo info;
  PdfValue trailer = QpdfObject(file, password, "trailer");
  const PdfValue* encrypt = trailer.Get("/Encrypt");
  if (!encrypt) return info;
  PdfValue dict = *encrypt;
  // The dictionary may stand directly in the trailer or behind a reference; Int() takes the object
  // number from a text such as "12 0".
  if (encrypt->kind == PdfValue::Ref) {
    info.encryptObject = static_cast<int>(encrypt->Int());
    dict = QpdfObject(file, password, std::to_string(info.encryptObject));
  }
  TEncryptionParams& p = info.params;
  // The first of the two /ID strings is the one that enters the key derivation; the second may
  // change when a file is saved again.
  if (const PdfValue* id = trailer.Get("/ID"); id && !id->items.empty()) p.id = id->items[0].bytes;
  if (const PdfValue* r = dict.Get("/R")) p.R = static_cast<int32_t>(r->Int());
  if (const PdfValue* v = dict.Get("/V")) p.V = static_cast<int32_t>(v->Int());
  const PdfValue* length = dict.Get("/Length");
  // A missing /Length must be told apart from a zero one, hence the flag: missing means 40 bits.
  p.keyLength = KeyLengthBytes(length != nullptr, length ? length->Int() : 0, p.V);
  // Handed over as text because files also write /P unsigned: 4294967292 must become -4.
  if (const PdfValue* perms = dict.Get("/P")) p.P = ParsePermissions(perms->text);
  // An entry the dictionary lacks leaves its field empty, which CheckParams then reports as a
  // wrong length where the revision needs it.
  for (auto [key, target] : {std::pair{"/O", &p.O}, {"/U", &p.U}, {"/OE", &p.OE}, {"/UE", &p.UE}})
    if (const PdfValue* s = dict.Get(key)) *target = s->bytes;
  // Only the word false switches metadata encryption off; without the entry the default stays.
  if (const PdfValue* m = dict.Get("/EncryptMetadata")) p.encryptMetadata = m->text != "false";
  // Follows the names step by step: /StrF or /StmF names a filter, /CF holds it, and its /CFM
  // tells the cipher. A missing step means no AES, which covers files without crypt filters and
  // those that name Identity without defining it.
  auto usesAes = [&dict](const char* which) {
    const PdfValue* name = dict.Get(which);
    const PdfValue* cf = dict.Get("/CF");
    if (!name || !cf) return false;
    const PdfValue* filter = cf->Get(name->text);
    const PdfValue* cfm = filter ? filter->Get("/CFM") : nullptr;
    return cfm && (cfm->text == "/AESV2" || cfm->text == "/AESV3");
  };
  p.stringsUseAes = usesAes("/StrF");
  p.streamsUseAes = usesAes("/StmF");
  return info;
}

// Comparing words instead of enum values makes a failed check readable.
std::string KindName(TPasswordKind kind) {
  return kind == TPasswordKind::Owner ? "owner" : kind == TPasswordKind::User ? "user" : "none";
}

// 5 times 26 letters make 130 bytes, three more than the 127 that revision 6 reads. The corpus
// table uses it whole, cut to 127, which must open too, and cut to 126, which must fail.
const std::string kLongR6 = [] {
  std::string s;
  for (int k = 0; k < 5; ++k) s += "qwertyuiopasdfghjklzxcvbnm";
  return s;
}();

struct CorpusCase {
  std::string file;
  std::vector<std::string> passwords;  // each must open; the first is used to decrypt
  std::vector<std::string> refused;    // each must fail
  // False where the file names no crypt filter for strings and streams (the Identity filter):
  // the handler reads such data as RC4, as the reader of the pass is meant to.
  bool decrypts = true;
};

// GoogleTest finds this function by the argument's type and prints the file name instead of a dump
// of the struct's bytes.
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

// Built at the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<CorpusCase>& CorpusCases() {
  static const std::vector<CorpusCase> cases = {
      {"qpdf/enc-R2,V1.pdf", {""}, {"x"}},
      {"qpdf/enc-R2,V1,O=master.pdf", {"", "master"}, {"Master"}},
      {"qpdf/enc-R2,V1,U=view,O=master.pdf", {"view", "master"}, {"", "vie"}},
      {"qpdf/enc-R2,V1,U=view,O=view.pdf", {"view"}, {""}},
      {"qpdf/enc-R3,V2.pdf", {""}, {"x"}},
      {"qpdf/enc-R3,V2,O=master.pdf", {"", "master"}, {"maste"}},
      {"qpdf/enc-R3,V2,U=view,O=master.pdf", {"view", "master"}, {"", "viewmaster"}},
      {"qpdf/enc-R3,V2,U=view,O=view.pdf", {"view"}, {""}},
      {"qpdf/enc-XI-R6,V5,O=master.pdf", {"", "master"}, {"maste"}},
      {"qpdf/enc-XI-R6,V5,U=view,O=master.pdf", {"view", "master"}, {"", "View"}},
      {"qpdf/enc-XI-R6,V5,U=wwwww,O=wwwww.pdf", {"wwwww"}, {"wwww", ""}},
      {"qpdf/enc-XI-R6,V5,U=view,attachments,cleartext-metadata.pdf", {"view"}, {""}},
      {"qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf", {"attachment"}, {""}, false},
      // The longest passwords each revision reads: the excess is ignored, one byte less fails.
      {"qpdf/enc-XI-long-password.pdf", {kLongR6, kLongR6.substr(0, 127)}, {kLongR6.substr(0, 126)}},
      {"qpdf/enc-long-password.pdf",
       {"asdf asdf asdf asdf asdf asdf qwer", "asdf asdf asdf asdf asdf asdf qw"},
       {"asdf asdf asdf asdf asdf asdf q"}},
      {"qpdf/V4-aes.pdf", {""}, {"x"}},
      {"qpdf/V4-aes-clearmeta.pdf", {""}, {"x"}},
      {"qpdf/encrypted-40-bit-R3.pdf", {"623"}, {"", "62"}},
      {"qpdf/encrypted-with-images.pdf", {""}, {"x"}},
      {"qpdf/encrypted-positive-P.pdf", {""}, {"x"}},    // /P 4294967292
      {"py-pdf/005-libreoffice-writer-password_libreoffice-writer-password.pdf", {"openpassword"}, {""}},
  };
  return cases;
}

// Both tests of this suite run once for each row of CorpusCases.
class SecurityCorpus : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(SecurityCorpus, PasswordsGiveQpdfsKeyAndWrongOnesFail) {
  const CorpusCase& c = GetParam();
  fs::path file = testsupport::Corpus(c.file);
  if (!fs::exists(file)) GTEST_SKIP() << "corpus file missing: " << c.file;
  // The password merely lets qpdf list the objects. The values read are the file's own, so this
  // one set serves for the other passwords below as well.
  EncryptionInfo info = LoadEncryption(file, c.passwords[0]);
  ASSERT_EQ(CheckParams(info.params), TParamsStatus::Ok);
  for (const std::string& password : c.passwords) {
    SCOPED_TRACE("password of " + std::to_string(password.size()) + " bytes");
    QpdfKey expected = QpdfKeyOf(file, password);
    // An empty key means qpdf did not open the file. Without this stop, an empty key from
    // Authenticate would compare as equal.
    ASSERT_FALSE(expected.keyHex.empty());
    TAuthResult result = Authenticate(info.params, password);
    ASSERT_EQ(result.status, TParamsStatus::Ok);
    // qpdf can report both roles for one password, while Authenticate gives a single kind. The
    // owner comes first in that case.
    EXPECT_EQ(KindName(result.accepted), expected.owner ? "owner" : "user");
    EXPECT_EQ(ToHex(result.fileKey), expected.keyHex);
  }
  for (const std::string& password : c.refused)
    EXPECT_EQ(Authenticate(info.params, password).accepted, TPasswordKind::None)
        << "a wrong password of " << password.size() << " bytes opened the file";
}

// GoogleTest allows letters, digits and underscores in a name, so other characters become
// underscores: "qpdf/enc-R2,V1.pdf" gives "enc_R2_V1_pdf". Without a slash, find returns npos and
// npos + 1 is 0, which keeps the whole text. The resulting names must differ from one another.
std::string TestName(const std::string& text) {
  std::string name;
  for (char c : text.substr(text.find('/') + 1)) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Files, SecurityCorpus, ::testing::ValuesIn(CorpusCases()),
                         [](const auto& test) { return TestName(test.param.file); });

// Revision 3 with its /Length entry damaged ("/Wength 128"): a missing /Length means 40 bits,
// so the empty password that opens the file with a 128-bit key fails here.
TEST(SecurityCorpusLength, MissingLengthMeans40Bits) {
  fs::path file = testsupport::Corpus("qpdf/bad-encryption-length.pdf");
  if (!fs::exists(file)) GTEST_SKIP() << "corpus file missing";
  EncryptionInfo info = LoadEncryption(file, "");
  // 5 bytes are the 40 bits that stand for a missing /Length.
  ASSERT_EQ(info.params.keyLength, 5);
  EXPECT_EQ(Authenticate(info.params, "").accepted, TPasswordKind::None);
  // Changing nothing but the length to 16 bytes makes the same password give qpdf's key, which
  // shows that the length alone was in the way.
  info.params.keyLength = 16;
  EXPECT_EQ(ToHex(Authenticate(info.params, "").fileKey), QpdfKeyOf(file, "").keyHex);
}

// ---- decryption of the objects themselves ----

struct RawObject {
  // The object as the file holds it, its strings still encrypted.
  PdfValue value;
  std::optional<std::pair<std::size_t, std::size_t>> stream;  // data offset and length
};

// Object at the offset: "num gen obj", the value and, for a stream, where its data lies.
std::optional<RawObject> ReadRawObject(const std::string& file, int64_t offset,
                                       const std::map<int, int64_t>& offsets, int depth = 0) {
  // The offset is checked before its cast to an unsigned size. depth ends a /Length that leads
  // back to itself: a stream asks for its length object with depth 1, and past depth 2 nothing is
  // read.
  if (offset < 0 || static_cast<std::size_t>(offset) >= file.size() || depth > 2) return std::nullopt;
  MiniParser parser(file, static_cast<std::size_t>(offset));
  // The object number and the generation are skipped; the word after them must be obj, or the
  // offset does not point at an object.
  parser.Token();
  parser.Token();
  if (parser.Token().text != "obj") return std::nullopt;
  RawObject raw;
  raw.value = parser.Parse();
  PdfValue next = parser.Token();
  if (next.kind != PdfValue::Keyword || next.text != "stream") return raw;
  std::size_t data = parser.pos();
  // One line end after the word stream is dropped, CR LF or LF. Further ones belong to the data,
  // which may well begin with such a byte when it is encrypted.
  if (data < file.size() && file[data] == '\r') ++data;
  if (data < file.size() && file[data] == '\n') ++data;
  const PdfValue* length = raw.value.Get("/Length");
  if (!length) return std::nullopt;
  int64_t n = 0;
  // The length may be an object of its own, often written after the stream. It is looked up by its
  // offset; if it has none, the stream is given up.
  if (length->kind == PdfValue::Ref) {
    auto it = offsets.find(static_cast<int>(length->Int()));
    if (it == offsets.end()) return std::nullopt;
    auto lengthObject = ReadRawObject(file, it->second, offsets, depth + 1);
    if (!lengthObject) return std::nullopt;
    n = lengthObject->value.Int();
  } else {
    n = length->Int();
  }
  // A negative length is turned away before the cast, which would make a huge size of it.
  if (n < 0 || data + static_cast<std::size_t>(n) > file.size()) return std::nullopt;
  raw.stream = {{data, static_cast<std::size_t>(n)}};
  return raw;
}

// Decrypts every string of the raw value and compares it with qpdf's value at the same place.
void CompareStrings(const TEncryptionParams& params, const Bytes& key, int num, const PdfValue& raw,
                    const PdfValue& shown, const std::string& where, int& compared) {
  // Walks the encrypted and the shown value side by side; the path in where names the place in a
  // failure message. ASSERT leaves just this call, not the test. compared lets the caller tell a
  // walk that met no string from one that succeeded.
  if (raw.kind == PdfValue::String) {
    ASSERT_EQ(shown.kind, PdfValue::String) << where;
    EXPECT_EQ(ToHex(DecryptString(params, key, num, 0, raw.bytes)), ToHex(shown.bytes)) << where;
    ++compared;
  } else if (raw.kind == PdfValue::Dict) {
    // Entries that qpdf does not show are passed over; the caller's count then stays lower.
    for (const auto& [k, v] : raw.dict)
      if (const PdfValue* s = shown.Get(k)) CompareStrings(params, key, num, v, *s, where + k, compared);
  } else if (raw.kind == PdfValue::Array) {
    for (std::size_t i = 0; i < raw.items.size() && i < shown.items.size(); ++i)
      CompareStrings(params, key, num, raw.items[i], shown.items[i], where + "[" + std::to_string(i) + "]",
                     compared);
  }
}

// Looks through nested values too. The caller asks this first and starts qpdf just for objects
// that have a string to compare.
bool HasString(const PdfValue& v) {
  if (v.kind == PdfValue::String) return true;
  for (const auto& [k, item] : v.dict)
    if (HasString(item)) return true;
  for (const auto& item : v.items)
    if (HasString(item)) return true;
  return false;
}

TEST_P(SecurityCorpus, StringsAndStreamsDecryptAsQpdfShowsThem) {
  const CorpusCase& c = GetParam();
  fs::path file = testsupport::Corpus(c.file);
  if (!fs::exists(file)) GTEST_SKIP() << "corpus file missing: " << c.file;
  if (!c.decrypts) GTEST_SKIP() << "strings and streams use the Identity filter";
  const std::string& password = c.passwords[0];
  EncryptionInfo info = LoadEncryption(file, password);
  TAuthResult auth = Authenticate(info.params, password);
  ASSERT_NE(auth.accepted, TPasswordKind::None);
  std::string bytes = testsupport::ReadText(file);
  auto offsets = XrefOffsets(file, password);
  // Each comparison starts a qpdf process, so the loop stops comparing after six streams and six
  // objects with strings.
  int streams = 0, strings = 0;
  for (const auto& [num, offset] : offsets) {
    // The strings of the encryption dictionary are stored in the clear; decrypting them would give
    // noise.
    if (num == info.encryptObject || (streams >= 6 && strings >= 6)) continue;
    auto raw = ReadRawObject(bytes, offset, offsets);
    if (!raw) continue;
    const PdfValue* type = raw->value.Get("/Type");
    std::string typeName = type ? type->text : "";
    if (typeName == "/XRef") continue;  // cross-reference streams are never encrypted
    // With /EncryptMetadata false the metadata stream is stored as plain text, so there is nothing
    // to decrypt.
    if (typeName == "/Metadata" && !info.params.encryptMetadata) continue;
    SCOPED_TRACE("object " + std::to_string(num));
    if (raw->stream && streams < 6) {
      // --raw-stream-data gives the bytes decrypted but with their filters still applied, the same
      // stage that DecryptStreamInPlace reaches.
      auto shown = testsupport::Run({"qpdf", "--password=" + password, "--show-object=" + std::to_string(num),
                        "--raw-stream-data", file.string()});
      Bytes data(bytes.begin() + static_cast<std::ptrdiff_t>(raw->stream->first),
                 bytes.begin() + static_cast<std::ptrdiff_t>(raw->stream->first + raw->stream->second));
      // Returns how many bytes at the front are plain text. The buffer keeps its size, and what
      // the IV and padding took is filled with spaces at the end.
      std::size_t plain = DecryptStreamInPlace(info.params, auth.fileKey, num, 0, data);
      ASSERT_EQ(data.size(), raw->stream->second);  // the length never changes
      EXPECT_EQ(std::string(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(plain)), shown.out);
      EXPECT_TRUE(std::all_of(data.begin() + static_cast<std::ptrdiff_t>(plain), data.end(),
                              [](uint8_t b) { return b == ' '; }));
      ++streams;
    }
    if (HasString(raw->value) && strings < 6) {
      int compared = 0;
      CompareStrings(info.params, auth.fileKey, num, raw->value, QpdfObject(file, password, std::to_string(num)),
                     "", compared);
      if (compared) ++strings;
    }
  }
  // Without this check a file whose objects could not be read would pass with nothing compared.
  EXPECT_GT(streams + strings, 0) << "nothing to compare in " << c.file;
}

// ---- files qpdf encrypts in the test run ----

// A one-page file with an information string and a content stream whose text pdftotext reads.
std::string PlainPdf(const std::string& title, const std::string& text, bool withMetadata) {
  // An object's number is its index plus one: the empty entries are 4, the page content, and 7,
  // the metadata. They are filled in below, once their lengths are known.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R" + std::string(withMetadata ? " /Metadata 7 0 R" : "") + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      "",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Title (" + title + ") /Producer (a test) >>",
      "",
  };
  std::string content = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
  // /Length is taken from the finished text, since readers cut the data by it.
  objects[3] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
  std::string xmp = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
  objects[6] = "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n" + xmp +
               "\nendstream";
  minipdf::Document d;
  d.objects = objects;
  d.trailer = "/Info 6 0 R";
  return d.Build();
}

// One way of encrypting with qpdf. expectR pins the row to the revision its options should lead
// to, so a change in qpdf's choice shows up instead of testing another scheme.
struct QpdfEncryptCase {
  std::string name;
  std::vector<std::string> options;  // after the two passwords
  std::u16string user, owner;
  int expectR;
};

void PrintTo(const QpdfEncryptCase& c, std::ostream* os) { *os << c.name; }

class SecurityQpdfMade : public ::testing::TestWithParam<QpdfEncryptCase> {};

// Uses the password rule of revision 6 as a conversion to UTF-8. That rule also normalises and
// cuts at kMaxPasswordBytesR6, which makes no difference for the short passwords here.
std::string Utf8(std::u16string_view text) { return PasswordBytesForRevision(text, 6); }

// The case's file as qpdf encrypts it, in dir; empty when qpdf failed.
fs::path QpdfEncrypted(const testsupport::TempDir& dir, const QpdfEncryptCase& c) {
  testsupport::WriteBytes(dir / "plain.pdf", PlainPdf("Secret title", "Hello, encrypted world", true));
  // --compress-streams=n leaves the page content uncompressed, so its text can be searched for
  // once it is decrypted.
  std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--compress-streams=n", "--encrypt",
                                   Utf8(c.user), Utf8(c.owner)};
  argv.insert(argv.end(), c.options.begin(), c.options.end());
  argv.insert(argv.end(), {"--", (dir / "plain.pdf").string(), (dir / "enc.pdf").string()});
  int status = testsupport::Run(argv).status;
  // qpdf ends with 3 when it wrote the file but had warnings, so that counts as success.
  if (status != 0 && status != 3) return {};
  return dir / "enc.pdf";
}

TEST_P(SecurityQpdfMade, OpensWithBothPasswordsAndDecryptsTheKnownText) {
  const QpdfEncryptCase& c = GetParam();
  testsupport::TempDir dir;
  const fs::path file = QpdfEncrypted(dir, c);
  ASSERT_FALSE(file.empty()) << "qpdf could not encrypt";

  EncryptionInfo info = LoadEncryption(file, Utf8(c.user));
  ASSERT_EQ(info.params.R, c.expectR);
  // Our reader gets the bytes the revision calls for, Windows-1252 below 5 and UTF-8 from there
  // on, while qpdf takes UTF-8 on its command line in both cases.
  for (auto [text, kind] : {std::pair{c.user, TPasswordKind::User}, {c.owner, TPasswordKind::Owner}}) {
    std::string bytes = PasswordBytesForRevision(text, info.params.R);
    TAuthResult auth = Authenticate(info.params, bytes);
    EXPECT_EQ(auth.accepted, kind);
    EXPECT_EQ(ToHex(auth.fileKey), QpdfKeyOf(file, Utf8(text)).keyHex);
  }
  EXPECT_EQ(Authenticate(info.params, PasswordBytesForRevision(u"wrong", info.params.R)).accepted,
            TPasswordKind::None);

  // Find the title string and the page content in the encrypted file and decrypt them.
  TAuthResult auth = Authenticate(info.params, PasswordBytesForRevision(c.user, info.params.R));
  std::string bytes = testsupport::ReadText(file);
  auto offsets = XrefOffsets(file, Utf8(c.user));
  bool sawTitle = false, sawContent = false, sawMetadata = false;
  for (const auto& [num, offset] : offsets) {
    auto raw = ReadRawObject(bytes, offset, offsets);
    if (!raw) continue;
    // The title is known in advance, so decryption is checked here without asking qpdf.
    if (const PdfValue* title = raw->value.Get("/Title")) {
      EXPECT_EQ(ToHex(DecryptString(info.params, auth.fileKey, num, 0, title->bytes)), ToHex(B("Secret title")));
      sawTitle = true;
    }
    if (!raw->stream) continue;
    Bytes data(bytes.begin() + static_cast<std::ptrdiff_t>(raw->stream->first),
               bytes.begin() + static_cast<std::ptrdiff_t>(raw->stream->first + raw->stream->second));
    const PdfValue* type = raw->value.Get("/Type");
    if (type && type->text == "/Metadata") {
      sawMetadata = true;
      std::string stored(data.begin(), data.end());
      // Clear metadata stays readable in the file; encrypted metadata does not.
      EXPECT_EQ(stored.find("xmpmeta") != std::string::npos, !info.params.encryptMetadata);
      continue;
    }
    // Streams other than the page content may come by as well, so the text is searched for and its
    // absence from one stream is no failure.
    std::size_t plain = DecryptStreamInPlace(info.params, auth.fileKey, num, 0, data);
    std::string text(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(plain));
    if (text.find("Hello, encrypted world") != std::string::npos) sawContent = true;
  }
  // These flags catch a file whose objects could not be found or read, for which the loop would
  // have checked nothing.
  EXPECT_TRUE(sawTitle);
  EXPECT_TRUE(sawContent);
  EXPECT_TRUE(sawMetadata);
}

// A file opened with either password gives the values that protect a new file (new /ID, other
// permissions) with both of its passwords again; revision 5 gives none, being written as 6.
TEST_P(SecurityQpdfMade, KeptPasswordsProtectTheNextFileWithBoth) {
  const QpdfEncryptCase& c = GetParam();
  testsupport::TempDir dir;
  const fs::path file = QpdfEncrypted(dir, c);
  ASSERT_FALSE(file.empty()) << "qpdf could not encrypt";
  const TEncryptionParams source = LoadEncryption(file, Utf8(c.user)).params;
  const std::string user = PasswordBytesForRevision(c.user, source.R);
  const std::string owner = PasswordBytesForRevision(c.owner, source.R);
  // Either password must lead to the same result: values under which both the user and the owner
  // password open the next file.
  for (const std::string& opened : {user, owner}) {
    const std::optional<TKeptPasswords> kept = KeepPasswords(source, Authenticate(source, opened));
    if (source.R == 5) {
      EXPECT_FALSE(kept.has_value());
      continue;
    }
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->method, MethodOfFile(source));
    // The new /ID and the print-only permissions both enter the key, so the source's values cannot
    // simply be carried over; the new ones must be worked out from the kept passwords.
    const TWriterSecurity ws = MakeWriterSecurity(*kept, Flags(false, true), NewDocumentId());
    const TEncryptionParams params = ReaderParams(ws);
    const TAuthResult asUser = Authenticate(params, user);
    const TAuthResult asOwner = Authenticate(params, owner);
    // An empty user password that is also the owner's opens as the owner.
    EXPECT_EQ(asUser.accepted, user == owner ? TPasswordKind::Owner : TPasswordKind::User);
    EXPECT_EQ(asOwner.accepted, TPasswordKind::Owner);
    EXPECT_EQ(ToHex(asUser.fileKey), ToHex(ws.fileKey));
    EXPECT_EQ(ToHex(asOwner.fileKey), ToHex(ws.fileKey));
    // Below revision 5, /O holds the user password encrypted under the owner's, so opening as
    // owner also recovers it. Revision 6 stores hashes instead, and the field stays empty.
    EXPECT_EQ(asOwner.userPassword, source.R < 5 ? user : "");
    EXPECT_NE(ToHex(ws.id), ToHex(source.id));
  }
}

// A row's name becomes the test's name, so names must differ and keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Schemes, SecurityQpdfMade,
    ::testing::Values(
        QpdfEncryptCase{"rc4_40", {"40"}, u"u", u"o", 2},
        QpdfEncryptCase{"rc4_128", {"128", "--use-aes=n"}, u"user", u"owner", 3},
        QpdfEncryptCase{"rc4_128_v4", {"128", "--use-aes=n", "--force-V4"}, u"user", u"owner", 4},
        QpdfEncryptCase{"aes_128", {"128", "--use-aes=y"}, u"user", u"owner", 4},
        QpdfEncryptCase{"aes_128_clear_metadata", {"128", "--use-aes=y", "--cleartext-metadata"}, u"u", u"o", 4},
        QpdfEncryptCase{"aes_256_r5", {"256", "--force-R5"}, u"user", u"owner", 5},
        QpdfEncryptCase{"aes_256", {"256"}, u"user", u"owner", 6},
        QpdfEncryptCase{"aes_256_clear_metadata", {"256", "--cleartext-metadata"}, u"u", u"o", 6},
        QpdfEncryptCase{"empty_user_aes_256", {"256"}, u"", u"owner", 6},
        // Windows-1252 below revision 5 (qpdf writes such passwords in PDFDocEncoding, which
        // agrees with Windows-1252 on these letters), UTF-8 from revision 5.
        QpdfEncryptCase{"latin_rc4_128", {"128", "--use-aes=n"}, u"Grüße", u"Straße", 3},
        QpdfEncryptCase{"latin_aes_128", {"128", "--use-aes=y"}, u"Grüße", u"Ölçü", 4},
        QpdfEncryptCase{"cyrillic_aes_256", {"256"}, u"пароль", u"Grüße", 6}),
    [](const auto& test) { return test.param.name; });

// ---- the writer's values: a hand-written encrypted file that qpdf and pdftotext must read ----

std::string HexString(std::span<const uint8_t> bytes) { return "<" + ToHex(bytes) + ">"; }

// Builds the whole file by hand, so that qpdf and pdftotext judge the writer's values without help
// from other writing code. The strings of object 7, the encryption dictionary, stay unencrypted,
// as readers need them to get the key.
std::string EncryptedPdf(const TWriterSecurity& ws, const std::string& title, const std::string& text) {
  // The number must be the one the object gets in the list below, 4 for the content and 6 for the
  // information dictionary. It enters the object's key, and with another number a reader would get
  // noise.
  auto encrypt = [&ws](int num, std::string plain) {
    Bytes data(plain.begin(), plain.end());
    EncryptObjectData(ws.fileKey, num, 0, data);
    return data;
  };
  std::string content = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
  // The cipher used here keeps the length, so the size of the plain text still serves as the
  // stream's /Length.
  Bytes encryptedContent = encrypt(4, content);
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
          std::string(encryptedContent.begin(), encryptedContent.end()) + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Title " + HexString(encrypt(6, title)) + " >>",
      "<< /Filter /Standard /V " + std::to_string(ws.V) + " /R " + std::to_string(ws.R) + " /Length " +
          std::to_string(ws.lengthBits) + " /P " + std::to_string(ws.P) + " /O " + HexString(ws.O) + " /U " +
          HexString(ws.U) + " >>",
  };
  // The comment with four bytes above 127 marks the file as binary for programs that would
  // otherwise treat it as text.
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    offsets.push_back(out.size());
    out += std::to_string(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
  }
  std::size_t xref = out.size();
  // 8 counts the seven objects and the free entry 0, and /Size in the trailer repeats it. Both
  // must change if an object is added.
  out += "xref\n0 8\n0000000000 65535 f\r\n";
  for (std::size_t off : offsets) {
    // An entry must be exactly 20 bytes, as readers compute its place: 10 digits, a space, 5
    // digits, a space, the letter n and CR LF. The 21st byte is for snprintf's closing zero.
    char line[21];
    std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", off);
    out += line;
  }
  out += "trailer\n<< /Size 8 /Root 1 0 R /Info 6 0 R /Encrypt 7 0 R /ID [" + HexString(ws.id) + HexString(ws.id) +
         "] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// One call of the writer and the /P it should give. An empty owner stands for the user password.
struct WriterCase {
  std::string name;
  bool bits128;
  std::u16string user, owner;
  TPermissionFlags permissions;
  // Written out instead of derived from permissions, so a misplaced bit shows. -3904 is
  // 0xFFFFF0C0, the fixed high bits with no permission set; printing adds 4 and gives -3900; with
  // every permission set it is -4.
  int32_t expectP;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

class SecurityWriter : public ::testing::TestWithParam<WriterCase> {};

TEST_P(SecurityWriter, QpdfAndPdftotextReadTheFile) {
  const WriterCase& c = GetParam();
  std::string user = PasswordBytesForRevision(c.user, c.bits128 ? 3 : 2);
  std::string owner = PasswordBytesForRevision(c.owner, c.bits128 ? 3 : 2);
  TWriterSecurity ws = MakeWriterSecurity(user, owner, c.permissions, c.bits128, NewDocumentId());
  EXPECT_EQ(ws.R, c.bits128 ? 3 : 2);
  EXPECT_EQ(ws.fileKey.size(), c.bits128 ? 16u : 5u);
  EXPECT_EQ(ws.O.size(), 32u);
  ASSERT_EQ(ws.U.size(), 32u);
  if (c.bits128) {
    // At revision 3 just the first 16 bytes of /U are compared by readers; the rest is filler,
    // which the writer sets to zero. 16 bytes are 32 digits.
    EXPECT_EQ(ToHex(std::span(ws.U).subspan(16)), std::string(32, '0'));
  }
  EXPECT_EQ(ws.P, c.expectP);
  EXPECT_EQ(ws.id.size(), 16u);

  testsupport::TempDir dir;
  fs::path file = dir / "written.pdf";
  testsupport::WriteBytes(file, EncryptedPdf(ws, "Secret title", "Hello writer"));
  // qpdf takes non-ASCII passwords of these revisions in PDFDocEncoding, as its UTF-8 argument.
  std::string userArg = Utf8(c.user), ownerArg = Utf8(c.owner.empty() ? c.user : c.owner);
  auto check = testsupport::Run({"qpdf", "--password=" + userArg, "--check", file.string()});
  EXPECT_EQ(check.status, 0) << check.out;
  auto shown = testsupport::Run({"qpdf", "--show-encryption", "--password=" + userArg, file.string()});
  EXPECT_NE(shown.out.find("R = " + std::to_string(ws.R) + "\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("P = " + std::to_string(c.expectP) + "\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(c.permissions.print ? "print low resolution: allowed"
                                                : "print low resolution: not allowed"),
            std::string::npos);
  EXPECT_NE(shown.out.find(c.permissions.modify ? "modify other: allowed" : "modify other: not allowed"),
            std::string::npos);
  EXPECT_NE(shown.out.find(c.permissions.copy ? "extract for any purpose: allowed"
                                               : "extract for any purpose: not allowed"),
            std::string::npos);
  QpdfKey key = QpdfKeyOf(file, userArg);
  EXPECT_EQ(key.keyHex, ToHex(ws.fileKey));
  // With an empty owner password the two are the same, so either role is accepted for the user
  // password.
  EXPECT_TRUE(key.user || key.owner);
  EXPECT_TRUE(QpdfKeyOf(file, ownerArg).owner);
  EXPECT_EQ(QpdfObject(file, userArg, "6").Get("/Title")->bytes, B("Secret title"));
  if (testsupport::HaveTool("pdftotext")) {
    // pdftotext gets the password in the bytes of the revision, not in UTF-8 as qpdf does.
    auto text = testsupport::Run({"pdftotext", "-upw", user, file.string(), "-"});
    EXPECT_NE(text.out.find("Hello writer"), std::string::npos) << text.out;
  }
  // Our own reader takes both passwords back.
  const TEncryptionParams params = ReaderParams(ws);
  // The kind is not checked for the user password, since with an empty owner password the same
  // bytes open the file as owner.
  EXPECT_EQ(Authenticate(params, user).fileKey, ws.fileKey);
  EXPECT_EQ(Authenticate(params, owner.empty() ? user : owner).accepted, TPasswordKind::Owner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecurityWriter,
    ::testing::Values(WriterCase{"rc4_40_all", false, u"u", u"o", Flags(true), -4},
                      WriterCase{"rc4_40_none", false, u"user", u"owner", Flags(false), -3904},
                      WriterCase{"rc4_128_print_only", true, u"u", u"o", Flags(false, true), -3900},
                      WriterCase{"rc4_128_all_empty_owner", true, u"only user", u"", Flags(true), -4},
                      WriterCase{"rc4_128_empty_user", true, u"", u"owner", Flags(false), -3904},
                      WriterCase{"rc4_128_latin", true, u"Grüße", u"Straße", Flags(true), -4}),
    [](const auto& test) { return test.param.name; });

TEST(SecurityWriterValues, EmptyOwnerMeansTheUserPassword) {
  // The same id goes into both calls, so the owner password is their single difference and the
  // results can be compared byte by byte.
  Bytes id = FromHex("00112233445566778899aabbccddee");
  for (bool bits128 : {false, true}) {
    TWriterSecurity a = MakeWriterSecurity("user", "", Flags(true), bits128, id);
    TWriterSecurity b = MakeWriterSecurity("user", "user", Flags(true), bits128, id);
    EXPECT_EQ(a.O, b.O);
    EXPECT_EQ(a.U, b.U);
    EXPECT_EQ(a.fileKey, b.fileKey);
  }
}

// A save never writes a file weaker than it came: RC4 keeps revision and key length, any AES of
// revision 4 is AES-128 for both kinds of data, revisions 5 and 6 become AES-256 with revision 6.
TEST(SecurityWriterValues, MethodOfFileNeverWeakens) {
  struct Case {
    int32_t R, keyLength;
    bool stringsAes, streamsAes;
    TEncryptionMethod expected;
    int32_t version;
  };
  // Revision 2 means 5 key bytes whatever length came with it, as its second row shows. At
  // revision 4 one AES flag is enough to give AES to both kinds of data. The rows of revisions 5
  // and 6 come in with the clamped length of 16 and must still lead to a 32-byte key.
  const Case cases[] = {
      {2, 5, false, false, {2, 5, false}, 11},   {2, 16, false, false, {2, 5, false}, 11},
      {3, 16, false, false, {3, 16, false}, 14}, {3, 7, false, false, {3, 7, false}, 14},
      {4, 16, false, false, {4, 16, false}, 15}, {4, 16, true, true, {4, 16, true}, 16},
      {4, 16, false, true, {4, 16, true}, 16},   {4, 5, true, false, {4, 16, true}, 16},
      {5, 16, true, true, {6, 32, true}, 17},    {6, 16, true, true, {6, 32, true}, 17},
  };
  for (const Case& c : cases) {
    TEncryptionParams params;
    params.R = c.R;
    params.keyLength = c.keyLength;
    params.stringsUseAes = c.stringsAes;
    params.streamsUseAes = c.streamsAes;
    const TEncryptionMethod m = MethodOfFile(params);
    EXPECT_EQ(m, c.expected) << "R " << c.R << " n " << c.keyLength;
    EXPECT_EQ(MinimumVersionFor(m), c.version) << "R " << c.R;
  }
  EXPECT_EQ(Rc4Method(true), (TEncryptionMethod{3, 16, false}));
  EXPECT_EQ(Rc4Method(false), (TEncryptionMethod{2, 5, false}));
}

// The writer's values of every method open with both passwords in the reader and give its file
// key; what EncryptForWriter makes decrypts to the plain bytes, AES with a fresh IV each time.
TEST(SecurityWriterValues, EveryMethodReadsBackInTheReader) {
  // The 7-byte key checks a length between the usual 5 and 16.
  const TEncryptionMethod methods[] = {{2, 5, false}, {3, 16, false}, {3, 7, false},
                                       {4, 16, false}, {4, 16, true}, {6, 32, true}};
  for (const TEncryptionMethod& method : methods) {
    SCOPED_TRACE("R " + std::to_string(method.R) + " n " + std::to_string(method.keyBytes) +
                 (method.aes ? " AES" : " RC4"));
    const std::string user = PasswordBytesForRevision(u"Grüße", method.R);
    const std::string owner = PasswordBytesForRevision(u"Öl", method.R);
    const TWriterSecurity ws = MakeWriterSecurity(user, owner, Flags(false, true), method, NewDocumentId());
    EXPECT_EQ(ws.fileKey.size(), static_cast<size_t>(method.keyBytes));
    // From revision 6, /O and /U hold a 32-byte hash followed by two salts of 8 bytes; before that
    // they are 32 bytes.
    const size_t hashBytes = method.R >= 6 ? 48 : 32;
    EXPECT_EQ(ws.O.size(), hashBytes);
    EXPECT_EQ(ws.U.size(), hashBytes);

    const TEncryptionParams params = ReaderParams(ws);
    const TAuthResult asUser = Authenticate(params, user);
    EXPECT_EQ(asUser.accepted, TPasswordKind::User);
    EXPECT_EQ(ToHex(asUser.fileKey), ToHex(ws.fileKey));
    const TAuthResult asOwner = Authenticate(params, owner);
    EXPECT_EQ(asOwner.accepted, TPasswordKind::Owner);
    EXPECT_EQ(ToHex(asOwner.fileKey), ToHex(ws.fileKey));
    EXPECT_EQ(Authenticate(params, "wrong").accepted, TPasswordKind::None);
    if (method.R >= 6) {
      // /Perms: P, four FF bytes, "T" (metadata encrypted) and "adb" under the file key.
      ASSERT_EQ(ws.Perms.size(), 16u);
      uint8_t perms[16];
      ASSERT_TRUE(crypto::AesDecryptBlock(ws.fileKey, ws.Perms.data(), perms));
      // C4 F0 FF FF is P with its low byte first, 0xFFFFF0C4 or -3900, the print-only value. The
      // last four of the 16 bytes are random filler and are left out of the comparison.
      EXPECT_EQ(ToHex(std::span(perms, 12)), ToHex(std::span(reinterpret_cast<const uint8_t*>("\xC4\xF0\xFF\xFF\xFF\xFF\xFF\xFFTadb"), 12)));
    }

    // The sizes lie around the block limits: empty, one byte short of a block, exactly one, one
    // byte over, and several blocks.
    for (size_t n : {0, 1, 15, 16, 17, 100}) {
      Bytes plain(n);
      for (size_t k = 0; k < n; ++k) plain[k] = static_cast<uint8_t>(k * 37 + 5);
      const Bytes enc = EncryptForWriter(ws, 12, 3, plain);
      // AES puts a 16-byte IV in front and pads up to the next block, adding a whole one if the
      // data already fits. 15 bytes give 16 + 16 = 32, and 16 bytes give 16 + 32 = 48.
      EXPECT_EQ(enc.size(), method.aes ? 16 + (n / 16 + 1) * 16 : n);
      EXPECT_EQ(ToHex(DecryptString(params, ws.fileKey, 12, 3, enc)), ToHex(plain)) << n;
      // Decryption works in place, so it gets a copy; enc is needed again for the comparison
      // below.
      Bytes stream = enc;
      const size_t plainBytes = DecryptStreamInPlace(params, ws.fileKey, 12, 3, stream);
      EXPECT_EQ(ToHex(std::span(stream).first(plainBytes)), ToHex(plain)) << n;
      // AES draws a new IV for every string and stream; RC4 depends only on the key.
      EXPECT_EQ(EncryptForWriter(ws, 12, 3, plain) != enc, method.aes) << n;
    }
  }
}

// ---- the dictionary's values and the passwords' bytes ----

TEST(SecurityParams, UnusableDictionariesFailCleanly) {
  // Here just the lengths are right. The contents are filler, so even the rows with status Ok
  // accept no password.
  TEncryptionParams good;
  good.R = 3;
  good.O.assign(32, 1);
  good.U.assign(32, 2);
  TEncryptionParams r6 = good;
  r6.R = 6;
  r6.O.assign(48, 1);
  r6.U.assign(48, 2);
  r6.OE.assign(32, 3);
  r6.UE.assign(32, 4);
  struct Case {
    TEncryptionParams params;
    TParamsStatus status;
  };
  std::vector<Case> cases;
  cases.push_back({good, TParamsStatus::Ok});
  cases.push_back({r6, TParamsStatus::Ok});
  // Takes the values by copy and returns the changed copy, so good and r6 stay intact for the
  // following rows.
  auto with = [](TEncryptionParams p, auto change) {
    change(p);
    return p;
  };
  cases.push_back({with(good, [](auto& p) { p.R = 0; }), TParamsStatus::MissingRevision});
  cases.push_back({with(good, [](auto& p) { p.O.resize(31); }), TParamsStatus::BadOLength});
  cases.push_back({with(good, [](auto& p) { p.U.clear(); }), TParamsStatus::BadULength});
  cases.push_back({with(r6, [](auto& p) { p.U.resize(32); }), TParamsStatus::BadULength});
  cases.push_back({with(r6, [](auto& p) { p.O.resize(40); }), TParamsStatus::BadOLength});
  cases.push_back({with(r6, [](auto& p) { p.OE.resize(16); }), TParamsStatus::BadOELength});
  cases.push_back({with(r6, [](auto& p) { p.UE.clear(); }), TParamsStatus::BadUELength});
  // Values longer than the revision needs are accepted, here with zeros behind the first 32 bytes.
  cases.push_back({with(good, [](auto& p) { p.O.resize(127, 0); p.U.resize(127, 0); }), TParamsStatus::Ok});
  for (const Case& c : cases) {
    EXPECT_EQ(CheckParams(c.params), c.status);
    // Authenticate repeats the status by itself, so a caller need not run CheckParams first, and
    // it leaves kind and key empty on failure.
    TAuthResult result = Authenticate(c.params, "password");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.accepted, TPasswordKind::None);
    EXPECT_TRUE(result.fileKey.empty());
  }
}

// Sizes come from the file: a huge /ID or password must neither overflow nor be refused.
TEST(SecurityParams, LongIdsAndPasswordsStayInTheirBuffers) {
  Bytes id(100000, 0xAB);
  std::string longPassword(5000, 'p');
  for (bool bits128 : {false, true}) {
    // The added letter lies beyond the 32 bytes that count, so the owner password equals the
    // user's here. That is why the check below compares the key and not the kind.
    TWriterSecurity ws = MakeWriterSecurity(longPassword, longPassword + "o", Flags(true), bits128, id);
    TEncryptionParams params;
    params.R = ws.R;
    params.keyLength = bits128 ? 16 : 5;
    params.P = ws.P;
    params.O = ws.O;
    params.U = ws.U;
    params.id = id;
    // Only the first 32 bytes of a password count below revision 5.
    EXPECT_EQ(Authenticate(params, longPassword.substr(0, 32)).fileKey, ws.fileKey);
    EXPECT_EQ(Authenticate(params, longPassword.substr(0, 31)).accepted, TPasswordKind::None);
  }
  // Revision 6: 127 bytes count; the rest is ignored.
  Bytes salt(8, 1);
  EXPECT_EQ(ComputeHashR6(longPassword, salt, {}), ComputeHashR6(longPassword.substr(0, 127), salt, {}));
  EXPECT_NE(ComputeHashR6(longPassword, salt, {}), ComputeHashR6(longPassword.substr(0, 126), salt, {}));
}

TEST(SecurityParams, KeyLengthIsClampedTo40To128Bits) {
  // V 1 means 5 bytes whatever /Length says; otherwise the bits are divided by 8 and held between
  // 5 and 16. 96 bits give 12, 8 bits are raised to 5, and 129 are cut to 16. 1 << 40 must be
  // clamped before it is narrowed, as its low 32 bits are zero and would give 5.
  struct Case {
    bool hasLength;
    int64_t bits;
    int32_t V;
    int32_t bytes;
  } cases[] = {{false, 0, 2, 5},   {true, 40, 2, 5},     {true, 128, 2, 16},  {true, 128, 1, 5},
               {true, 129, 2, 16}, {true, 256, 5, 16},   {true, 8, 2, 5},     {true, -128, 2, 5},
               {true, 96, 2, 12},  {true, 1LL << 40, 2, 16}, {true, 16, 4, 5}};
  for (const Case& c : cases)
    EXPECT_EQ(KeyLengthBytes(c.hasLength, c.bits, c.V), c.bytes) << c.bits << " bits, V " << c.V;
}

TEST(SecurityParams, PermissionsAreSigned32Bit) {
  // Larger numbers keep their low 32 bits: -4294967300 is -4 minus 2^32 and gives -4, and
  // 2147483648 becomes INT32_MIN. A fraction is dropped, and text without a number gives 0.
  struct Case {
    std::string token;
    int32_t value;
  } cases[] = {{"-4", -4},          {"4294967292", -4},  {"-3904", -3904}, {"4294963392", -3904},
               {"-4294967300", -4}, {"+12", 12},         {"0", 0},         {"", 0},
               {"abc", 0},          {"-1028.0", -1028},  {"2147483648", INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(ParsePermissions(c.token), c.value) << c.token;

  TPermissionFlags all = PermissionFlagsFromP(-4);
  EXPECT_TRUE(all.print && all.modify && all.copy && all.annotate && all.fillForms && all.accessibility &&
              all.assemble && all.highQualityPrint);
  TPermissionFlags some = PermissionFlagsFromP(-3104);  // 0xFFFFF3E0: bits 6, 9, 10 of the eight
  EXPECT_FALSE(some.print || some.modify || some.copy || some.assemble || some.highQualityPrint);
  EXPECT_TRUE(some.annotate && some.fillForms && some.accessibility);
  // Flags -> value -> flags round trip for each single flag.
  for (int bit : {3, 4, 5, 6, 9, 10, 11, 12}) {
    TPermissionFlags one = PermissionFlagsFromP(1LL << (bit - 1));
    // 0xFFFFF0C0 holds the bits that are set in the written value whatever the flags are. With bit
    // 3 the result is 0xFFFFF0C4.
    EXPECT_EQ(PermissionsValue(one), static_cast<int32_t>(0xFFFFF0C0u | (1u << (bit - 1)))) << bit;
  }
}

TEST(SecurityPasswords, BytesPerRevision) {
  // Below revision 5 a character outside Windows-1252 becomes one question mark. U+0081 keeps its
  // byte, which the code page leaves open, while U+0080 does not, because byte 0x80 is the euro
  // sign.
  struct Case {
    std::u16string text;
    int32_t R;
    // Some of the literals below are split before an "e" or "b": these are hexadecimal digits and
    // would be drawn into the \x escape in front of them.
    std::string bytes;
  } cases[] = {
      {u"Grüße", 3, "Gr\xFC\xDF" "e"},
      {u"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ", 4,
       "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F"},
      {u"пароль", 2, "??????"},
      {u"a\U0001F600b", 3, "a?b"},  // one character, one question mark
      {u"\u0081\u0080", 3, "\x81?"},
      {u"0123456789012345678901234567890123456789", 3, "01234567890123456789012345678901"},
      {u"Grüße", 6, "Gr\xC3\xBC\xC3\x9F" "e"},
      {u"пароль", 5, "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"},
      // SASLprep: a no-break space becomes a space, a soft hyphen vanishes, NFKC folds.
      {u"a\u00A0b", 6, "a b"},
      {u"I\u00ADX", 6, "IX"},
      {u"\u2168", 6, "IX"},
      {u"\u00AA", 6, "a"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToHex(B(PasswordBytesForRevision(c.text, c.R))), ToHex(B(c.bytes))) << "R " << c.R;
  std::u16string longText(200, u'x');
  // 200 letters of one byte exceed both limits, so the sizes are exactly the limits of the two
  // rules.
  EXPECT_EQ(PasswordBytesForRevision(longText, 6).size(), kMaxPasswordBytesR6);
  EXPECT_EQ(PasswordBytesForRevision(longText, 4).size(), kMaxPasswordBytesR4);
  // A character SASLprep forbids (a control) leaves the text unprepared rather than empty.
  EXPECT_EQ(PasswordBytesForRevision(u"a\u0007b", 6), "a\x07" "b");
}

TEST(SecurityPasswords, CodePageRoundTrip) {
  // Covers the bytes Windows-1252 leaves undefined too. They must survive the way to Unicode and
  // back like the rest.
  for (int b = 0; b < 256; ++b) {
    char16_t u = Cp1252ToUnicode(static_cast<uint8_t>(b));
    EXPECT_EQ(UnicodeToCp1252(u), b) << b;
  }
  EXPECT_EQ(FromCp1252("\x80\xFC"), u"€ü");
  EXPECT_EQ(UnicodeToCp1252(u'\u0100'), '?');
  EXPECT_EQ(UnicodeToCp1252(u'\u0085'), '?');  // a C1 control the code page gives to "…"
}

// ---- algorithms with published or independent answers ----

TEST(SecurityKeys, ObjectKeyLengthsAndSalt) {
  Bytes key5 = FromHex("0102030405"), key16(16, 7);
  // The object key is 5 bytes longer than the file key but at most 16: 5 bytes give 10, and 16
  // stay 16.
  EXPECT_EQ(ObjectKey(key5, 12, 0, false).size(), 10u);
  EXPECT_EQ(ObjectKey(key16, 12, 0, false).size(), 16u);
  // For AES the key is the full 16 bytes even with a short file key, since AES-128 takes no other
  // size.
  EXPECT_EQ(ObjectKey(key5, 12, 0, true).size(), 16u);
  EXPECT_NE(ObjectKey(key16, 12, 0, true), ObjectKey(key16, 12, 0, false));
  // Only the three low bytes of the number and the two of the generation count.
  EXPECT_EQ(ObjectKey(key16, 0x01000005, 0x10002, false), ObjectKey(key16, 5, 2, false));
  EXPECT_NE(ObjectKey(key16, 5, 2, false), ObjectKey(key16, 5, 3, false));
  // Against an independent MD5: OpenSSL's.
  Bytes input = key5;
  // The number goes in as three bytes and the generation as two, low byte first, so object 12
  // generation 0 is 12 0 0 0 0. The four letters after it are the salt that the AES keys add.
  input.insert(input.end(), {12, 0, 0, 0, 0, 's', 'A', 'l', 'T'});
  uint8_t md5[16];
  unsigned int len = 0;
  EVP_Digest(input.data(), input.size(), md5, &len, EVP_md5(), nullptr);
  EXPECT_EQ(ToHex(ObjectKey(key5, 12, 0, true)), ToHex(std::span(md5, 16)));
}

TEST(SecurityKeys, EncryptObjectDataIsItsOwnInverse) {
  Bytes key = FromHex("00112233445566778899aabbccddeeff");
  Bytes data = B("some text");
  EncryptObjectData(key, 3, 0, data);
  EXPECT_NE(data, B("some text"));
  TEncryptionParams params;
  // Without an AES flag the data is read as RC4, which combines the data with a key stream;
  // applying the same stream again restores the text.
  params.R = 3;
  EXPECT_EQ(DecryptString(params, key, 3, 0, data), B("some text"));
}

// ---- AES against OpenSSL: ciphertext stealing and padding ----

// OpenSSL's CBC with ciphertext stealing in the order the security handler reads (CS3).
Bytes OpenSslEncrypt(const char* cipherName, const Bytes& key, const Bytes& iv, const Bytes& plain, bool pkcs7) {
  // Cipher and context are released at the end. The checks between are EXPECT, as ASSERT cannot be
  // used in a function that returns a value and would skip the release.
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, cipherName, nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // 32 spare bytes leave room for the block that padding may add.
  Bytes out(plain.size() + 32);
  int n1 = 0, n2 = 0;
  // Both entries start as the end mark, so a cipher without stealing gets an empty list. For the
  // others the first entry sets the mode; it points into the local array, which must live until
  // the init call.
  OSSL_PARAM params[2] = {OSSL_PARAM_END, OSSL_PARAM_END};
  char mode[] = "CS3";
  if (std::string_view(cipherName).find("CTS") != std::string_view::npos)
    params[0] = OSSL_PARAM_construct_utf8_string(OSSL_CIPHER_PARAM_CTS_MODE, mode, 0);
  EXPECT_EQ(EVP_EncryptInit_ex2(ctx, cipher, key.data(), iv.data(), params), 1);
  // With padding off, plain CBC needs whole blocks or the final call fails. The stealing ciphers
  // take other lengths from one block upwards.
  EVP_CIPHER_CTX_set_padding(ctx, pkcs7 ? 1 : 0);
  EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &n1, plain.data(), static_cast<int>(plain.size())), 1);
  EXPECT_EQ(EVP_EncryptFinal_ex(ctx, out.data() + n1, &n2), 1);
  out.resize(static_cast<std::size_t>(n1 + n2));
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
  // The IV goes in front of the ciphertext, which is how PDF stores AES data.
  Bytes withIv = iv;
  withIv.insert(withIv.end(), out.begin(), out.end());
  return withIv;
}

// Predictable filler. As 37 is odd, the values repeat after 256 bytes and not sooner, so swapped
// or shifted blocks are noticed; the cast wraps larger sums.
Bytes Pattern(std::size_t n, uint8_t seed) {
  Bytes out(n);
  for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<uint8_t>(seed + k * 37);
  return out;
}

TEST(SecurityAes, CiphertextStealingMatchesOpenSsl) {
  for (bool aes256 : {false, true}) {
    Bytes key = Pattern(aes256 ? 32 : 16, 3), iv = Pattern(16, 99);
    // None of these lengths is a multiple of 16, so they all end in a partial block and need the
    // stealing.
    for (std::size_t n : {17, 20, 31, 33, 47, 63, 100, 16385, 40001}) {
      Bytes plain = Pattern(n, static_cast<uint8_t>(n));
      Bytes data = OpenSslEncrypt(aes256 ? "AES-256-CBC-CTS" : "AES-128-CBC-CTS", key, iv, plain, false);
      // Stealing adds no padding, so just the 16 bytes of the IV come on top.
      ASSERT_EQ(data.size(), n + 16);
      Bytes out = aes256 ? AesCbcDecrypt256(key, data) : AesCbcDecrypt128(key, data);
      EXPECT_EQ(out, plain) << n << " bytes, AES-" << (aes256 ? 256 : 128);
    }
  }
}

TEST(SecurityAes, PaddingRules) {
  Bytes key = Pattern(16, 1), iv = Pattern(16, 2);
  // PKCS#7 padding made by OpenSSL comes off, from 1 to 16 bytes.
  for (std::size_t n : {0, 1, 15, 16, 17, 31, 32, 100}) {
    Bytes plain = Pattern(n, 5);
    EXPECT_EQ(AesCbcDecrypt128(key, OpenSslEncrypt("AES-128-CBC", key, iv, plain, true)), plain) << n;
  }
  // Without padding, the ending decides: a bad or absent padding keeps every byte.
  struct Case {
    std::string tailHex;  // last bytes of a 32-byte plain text
    // How many of the 32 plain bytes must remain; 29 in the first row, where three padding bytes
    // come off.
    std::size_t kept;
  } cases[] = {
      {"030303", 29},  // good padding of 3
      {"030203", 32},  // bad padding
      {"00", 32},      // zero: nothing to drop
      {"11", 32},      // 17 is more than a block
      {"05", 32},      // 5 claimed, the bytes before differ
  };
  for (const Case& c : cases) {
    Bytes plain = Pattern(32, 9);
    Bytes tail = FromHex(c.tailHex);
    // Writes the tail over the end of the pattern. In the rows with a single byte, the pattern
    // bytes before it decide whether a claimed padding holds.
    std::copy(tail.begin(), tail.end(), plain.end() - static_cast<std::ptrdiff_t>(tail.size()));
    Bytes out = AesCbcDecrypt128(key, OpenSslEncrypt("AES-128-CBC", key, iv, plain, false));
    EXPECT_EQ(out.size(), c.kept) << c.tailHex;
    // Compares as many bytes as were kept, so it checks that they are the beginning of the plain
    // text.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin()));
    // removePadding off keeps everything.
    EXPECT_EQ(AesCbcDecrypt128(key, OpenSslEncrypt("AES-128-CBC", key, iv, plain, false), true, false), plain);
  }
  // A whole block of 16s is dropped entirely.
  Bytes sixteen(16, 16);
  EXPECT_TRUE(AesCbcDecrypt128(key, OpenSslEncrypt("AES-128-CBC", key, iv, sixteen, false)).empty());
}

TEST(SecurityAes, ShortDataGivesEmptyResults) {
  Bytes key = Pattern(16, 1);
  // The IV and one whole block take 32 bytes, so 31 is the largest size that still gives nothing.
  for (std::size_t n : {0, 5, 15, 16, 17, 31})
    EXPECT_TRUE(AesCbcDecrypt128(key, Pattern(n, 3)).empty()) << n;
  EXPECT_TRUE(AesCbcDecrypt128(Pattern(15, 0), Pattern(48, 3)).empty());  // wrong key size
  EXPECT_TRUE(AesCbcDecrypt256(Pattern(16, 0), Pattern(48, 3)).empty());
  // With a zero IV and no IV in the data, every byte is ciphertext.
  Bytes key32 = Pattern(32, 4), plain = Pattern(32, 8);
  Bytes data = OpenSslEncrypt("AES-256-CBC", key32, Bytes(16, 0), plain, false);
  data.erase(data.begin(), data.begin() + 16);
  // The helper's IV was cut off above, so the third argument says the data carries none. The
  // fourth keeps the ending as it is, because no padding was added.
  EXPECT_EQ(AesCbcDecrypt256(key32, data, false, false), plain);
}

TEST(SecurityAes, StreamsKeepTheirLength) {
  TEncryptionParams params;
  params.R = 4;
  params.streamsUseAes = true;
  Bytes fileKey = Pattern(16, 6);
  Bytes plain = B("BT /F1 12 Tf (AES stream) Tj ET");
  // The stream is encrypted under the key of object 9, so the call below must name the same number
  // and generation to arrive at it.
  Bytes data = OpenSslEncrypt("AES-128-CBC", ObjectKey(fileKey, 9, 0, true), Pattern(16, 7), plain, true);
  std::size_t length = data.size();
  std::size_t n = DecryptStreamInPlace(params, fileKey, 9, 0, data);
  ASSERT_EQ(n, plain.size());
  EXPECT_EQ(data.size(), length);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end(), data.begin()));
  // The 31 plain bytes are padded to 32 and get a 16-byte IV, 48 in all, so 17 spaces are left at
  // the end.
  EXPECT_EQ(std::string(data.begin() + static_cast<std::ptrdiff_t>(n), data.end()), std::string(length - n, ' '));
}

// ---- AES strings in every form a writer may give them, through the rewriting pass ----

// Literal string bodies of the same bytes, as different writers spell them.
enum class LiteralForm { Escaped, Raw, Octal, ContinuedLf, ContinuedCrLf };

// Spells bytes as a literal string that reads back as the same bytes. The order of the branches
// matters: delimiters, backslashes and carriage returns are escaped in the raw form too, so they
// must be dealt with before it.
std::string LiteralOf(const Bytes& bytes, LiteralForm form) {
  std::string out;
  int sinceBreak = 0;
  int zeros = 0;
  for (uint8_t b : bytes) {
    std::string piece;
    char octal[8];
    std::snprintf(octal, sizeof octal, "\\%o", b);
    if (form == LiteralForm::Octal) {
      piece = octal;  // one to three digits: the next byte always begins with a backslash
    } else if (b == '\\' || b == '(' || b == ')') {
      piece = {'\\', static_cast<char>(b)};
    } else if (b == '\r') {
      piece = "\\r";  // a bare carriage return would read as a line feed
    } else if (form == LiteralForm::Raw && b == 0) {
      // every other zero byte behind a backslash, which stands for the byte itself
      piece = (zeros++ % 2) ? std::string("\\", 1) + '\0' : std::string(1, '\0');
    } else if (form == LiteralForm::Raw) {
      piece = std::string(1, static_cast<char>(b));  // line feeds as they are
    } else if (b == '\n') {
      piece = "\\n";
    } else if (b < 32) {
      // Three digits are needed here because the next byte may itself be a digit: byte 5 followed
      // by "0" would otherwise read as \50, an opening parenthesis.
      std::snprintf(octal, sizeof octal, "\\%03o", b);
      piece = octal;
    } else {
      piece = std::string(1, static_cast<char>(b));
    }
    out += piece;
    // Counts source bytes, not characters written, and breaks after a finished piece, so an escape
    // is not torn apart by the line break.
    if ((form == LiteralForm::ContinuedLf || form == LiteralForm::ContinuedCrLf) && ++sinceBreak == 40) {
      out += form == LiteralForm::ContinuedLf ? "\\\n" : "\\\r\n";
      sinceBreak = 0;
    }
  }
  return "(" + out + ")";
}

// Hexadecimal digits broken by white space inside pairs, lower case.
std::string SpacedHexOf(const Bytes& bytes) {
  std::string hex = ToHex(bytes);
  std::string out = "<";
  for (std::size_t k = 0; k < hex.size(); ++k) {
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(hex[k])));
    // Breaks after every seventh digit. The space comes after an odd number of digits and so
    // splits a pair; the CR LF comes after a multiple of 14 and falls between two pairs.
    if (k % 7 == 6) out += k % 14 == 6 ? " " : "\r\n";
  }
  return out + ">";
}

// Random IVs make every byte pattern turn up sooner or later: an IV beginning like a UTF-16
// mark, ciphertext holding backslashes, parentheses, zero bytes and line ends, plain texts of
// whole blocks (a whole block of padding), empty ones and a bad padding; a stream whose IV begins
// with a line feed. qpdf decrypts the hand-made file, the pass must give the same bytes.
TEST(SecurityAes, StringsOfEveryFormDecryptInThePassAsQpdfReadsThem) {
  const Bytes id = Pattern(16, 0x31);
  // These values are made for revision 3 but serve the revision 4 dictionary below. Both derive
  // the key the same way as long as metadata is encrypted.
  const TWriterSecurity ws = MakeWriterSecurity("u", "o", Flags(true), true, id);
  // The strings all lie in object 5, so they share this key; the stream in object 4 gets its own.
  const Bytes stringKey = ObjectKey(ws.fileKey, 5, 0, true);
  // Gives a 16-byte IV from the pattern, with chosen bytes at its start where a case needs them.
  auto iv = [](uint8_t seed, std::initializer_list<uint8_t> start = {}) {
    Bytes v = Pattern(16, seed);
    std::copy(start.begin(), start.end(), v.begin());
    return v;
  };
  auto cipher = [&](const Bytes& plain, const Bytes& v, bool pkcs7 = true) {
    return OpenSslEncrypt("AES-128-CBC", stringKey, v, plain, pkcs7);
  };
  // Tells whether the data holds each of the six bytes that a literal string has to treat with
  // care.
  const auto special = [](const Bytes& data) {
    for (uint8_t b : {'\0', '\\', '(', ')', '\r', '\n'})
      if (std::find(data.begin(), data.end(), b) == data.end()) return false;
    return true;
  };
  Bytes badPadding = Pattern(32, 40);
  // The last byte claims five bytes of padding, but those before it differ, so the whole text must
  // be kept.
  badPadding.back() = 5;
  struct Case {
    std::string key;
    Bytes plain;
    std::string text;  // the string as the file spells it
  };
  std::vector<Case> cases = {
      {"/IvLikeUtf16Mark", B("Title"), ToHex(cipher(B("Title"), iv(1, {0xFE, 0xFF})))},
      {"/Utf16", FromHex("FEFF04100041"), ToHex(cipher(FromHex("FEFF04100041"), iv(2)))},
      {"/OneBlock", B("sixteen bytes!!!"), SpacedHexOf(cipher(B("sixteen bytes!!!"), iv(3)))},
      {"/TwoBlocks", Pattern(32, 7), LiteralOf(cipher(Pattern(32, 7), iv(4)), LiteralForm::Escaped)},
      {"/Empty", {}, ToHex(cipher({}, iv(5)))},
      {"/BadPadding", badPadding, ToHex(cipher(badPadding, iv(6), false))},
  };
  // Plain hexadecimal digits still need their brackets; the literals and the spaced form bring
  // their own.
  for (auto& c : cases)
    if (c.text[0] != '(' && c.text[0] != '<') c.text = "<" + c.text + ">";
  const std::pair<const char*, LiteralForm> literals[] = {{"/Escaped", LiteralForm::Escaped},
                                                          {"/Raw", LiteralForm::Raw},
                                                          {"/Octal", LiteralForm::Octal},
                                                          {"/ContinuedLf", LiteralForm::ContinuedLf},
                                                          {"/ContinuedCrLf", LiteralForm::ContinuedCrLf}};
  // The IV puts the awkward neighbours in every literal: an escaped backslash before a line end,
  // zero bytes before digits and after a backslash.
  const Bytes literalIv = {'\\', '\n', '\\', '\r', '\n', 0, '7', '0', 0, '\\', 0, '(', ')', '\r', 0x0C, '5'};
  for (const auto& [key, form] : literals) {
    // cases grows with each round, so its size gives every literal a different plain text.
    Bytes plain = Pattern(1500, static_cast<uint8_t>(cases.size()));
    Bytes data = cipher(plain, literalIv);
    ASSERT_TRUE(special(data)) << key;  // the fixture holds what it is made for
    cases.push_back({key, plain, LiteralOf(data, form)});
  }

  std::string info = "<<";
  for (const Case& c : cases) info += " " + c.key + " " + c.text;
  info += " >>";
  const std::string content = "BT /F1 24 Tf 72 700 Td (Decrypted) Tj ET";
  // The IV begins with a line feed and a carriage return, directly behind the line end after the
  // word stream. A reader that skips more than one line end there would lose part of the IV.
  const Bytes stream = OpenSslEncrypt("AES-128-CBC", ObjectKey(ws.fileKey, 4, 0, true), iv(20, {'\n', '\r'}),
                                      B(content), true);
  const std::string streamText(stream.begin(), stream.end());
  minipdf::Document d;
  d.objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(streamText.size()) + " >>\nstream\n" + streamText + "\nendstream",
      info,
      "<< /Filter /Standard /V 4 /R 4 /Length 128 /CF << /StdCF << /CFM /AESV2 /AuthEvent /DocOpen /Length 16 >> >>"
      " /StmF /StdCF /StrF /StdCF /O <" + ToHex(ws.O) + "> /U <" + ToHex(ws.U) + "> /P " + std::to_string(ws.P) + " >>",
  };
  // The /ID must be the one given to MakeWriterSecurity, since the key was derived from it.
  d.trailer = "/Info 5 0 R /Encrypt 6 0 R /ID [<" + ToHex(id) + "> <" + ToHex(id) + ">]";
  testsupport::TempDir dir;
  const fs::path in = dir / "in.pdf", out = dir / "out.pdf";
  testsupport::WriteBytes(in, d.Build());
  // The hand-made file must first pass qpdf; otherwise its listing could not serve as the measure
  // for the pass.
  ASSERT_EQ(testsupport::Run({"qpdf", "--password=u", "--check", in.string()}).status, 0);

  TRewritePass pass;
  // The callback supplies the user password. The pass writes its result without encryption, so
  // qpdf reads the output below with no password.
  ASSERT_EQ(pass.DecryptPDFData(testsupport::ReadBytes(in), [](bool) { return std::optional<std::u16string>(u"u"); }), 1);
  ASSERT_EQ(pass.WritePDFFile(out, {}), 1);
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);

  // Asking both files for object 5 relies on the pass keeping the object numbers.
  const PdfValue want = QpdfObject(in, "u", "5");
  const PdfValue got = QpdfObject(out, "", "5");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const PdfValue* w = want.Get(c.key);
    const PdfValue* g = got.Get(c.key);
    ASSERT_TRUE(w && g);
    EXPECT_EQ(ToHex(w->bytes), ToHex(c.plain));  // qpdf reads the fixture as meant
    EXPECT_EQ(ToHex(g->bytes), ToHex(w->bytes));
  }
  const std::string wantData =
      testsupport::Run({"qpdf", "--password=u", "--show-object=4", "--filtered-stream-data", in.string()}).out;
  const std::string gotData = testsupport::Run({"qpdf", "--show-object=4", "--filtered-stream-data", out.string()}).out;
  EXPECT_EQ(wantData, content);
  // the data keeps its length: what the IV and the padding took becomes spaces
  EXPECT_EQ(gotData, content + std::string(stream.size() - content.size(), ' '));
}

}  // namespace
