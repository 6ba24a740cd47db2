// Protected files saved unchanged and after an edit, over the methods qpdf writes (RC4 40 and 128,
// AES-128, AES-256 of revisions 5 and 6), opened with the user or the owner password, with and
// without object streams, and with crypt filters kept in objects of their own: every copy passes
// qpdf --check, shows the source's text and still opens with the password that opened the source.
// A file whose encryption cannot be read is refused, never read as plain bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// The references rely on Add numbering the objects from 1 in the order they are added: 3 and 4 are
// the pages, 5 and 6 their contents, 7 the resources both share and 8 the font. Inserting an
// object in the middle shifts every later number. Each page has text of its own, so a test can
// tell which page survived.
minipdf::Document TwoTextPages() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 5 0 R /Resources 7 0 R >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 6 0 R /Resources 7 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 18 Tf 20 100 Td (Kept on page one) Tj ET"));
  d.Add(minipdf::Stream("", "BT /F1 18 Tf 20 100 Td (Second page text) Tj ET"));
  d.Add("<< /Font << /F1 8 0 R >> >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  return d;
}

// The end of a dictionary that opens at `open` ("<<"), past its ">>".
size_t DictEnd(const std::string& s, size_t open) {
  int depth = 0;
  for (size_t k = open; k + 1 < s.size();) {
    if (s.compare(k, 2, "<<") == 0) {
      ++depth;
      k += 2;
    } else if (s.compare(k, 2, ">>") == 0) {
      k += 2;
      if (--depth == 0) return k;
    } else {
      ++k;
    }
  }
  return std::string::npos;
}

// An update appended to a file qpdf wrote with a classic table: the encryption dictionary again,
// its crypt filter /StdCF and its /Length in objects of their own (aes256_indirect_cf.pdf).
// `from` -> `to` then changes the appended dictionary.
std::string WithIndirectCryptFilter(const std::string& pdf, const std::string& from = {}, const std::string& to = {}) {
  // Works on text alone and returns an empty string when a number or `from` is not found, which
  // callers must check. It needs the word "trailer" in the file, so sources for it are made with
  // object streams disabled.
  std::smatch m;
  const size_t trailerAt = pdf.rfind("trailer");
  const size_t startxrefAt = pdf.rfind("startxref");
  std::string trailer = pdf.substr(trailerAt + 7, startxrefAt - trailerAt - 7);
  const std::regex sizeRe(R"(/Size (\d+))"), encRe(R"(/Encrypt (\d+) 0 R)"), sxRe(R"(startxref\s+(\d+))");
  if (!std::regex_search(trailer, m, sizeRe)) return {};
  // /Size is one more than the highest object number, so it is the first free one. With /Size 10
  // the filter becomes object 10, the length object 11, and the new /Size is 12.
  const int size = std::stoi(m[1]);
  if (!std::regex_search(trailer, m, encRe)) return {};
  const int enc = std::stoi(m[1]);
  const std::string tail = pdf.substr(startxrefAt);
  if (!std::regex_search(tail, m, sxRe)) return {};
  const std::string prev = m[1];
  // The leading newline keeps object 2 from being found inside "12 0 obj".
  const size_t objAt = pdf.find("\n" + std::to_string(enc) + " 0 obj");
  const size_t dictAt = pdf.find("<<", objAt);
  std::string dict = pdf.substr(dictAt, DictEnd(pdf, dictAt) - dictAt);
  // Searching from /CF on finds the filter's definition rather than a /StmF or /StrF entry that
  // merely names it.
  const size_t cf = dict.find("/StdCF", dict.find("/CF"));
  const size_t cfOpen = dict.find("<<", cf);
  const std::string filter = dict.substr(cfOpen, DictEnd(dict, cfOpen) - cfOpen);
  // The filter moves out before /Length is searched, so a /Length inside it stays with it and only
  // the encryption dictionary's own becomes a reference.
  dict.replace(cfOpen, filter.size(), std::to_string(size) + " 0 R");
  const std::regex lengthRe(R"(/Length (\d+))");
  std::smatch lm;
  if (!std::regex_search(dict, lm, lengthRe)) return {};
  const std::string length = lm[1];
  dict = std::regex_replace(dict, lengthRe, "/Length " + std::to_string(size + 1) + " 0 R");
  if (!from.empty()) {
    const size_t at = dict.find(from);
    // Without this a case whose text is absent would test an unchanged dictionary.
    if (at == std::string::npos) return {};
    dict.replace(at, from.size(), to);
  }

  std::string out = pdf;
  if (out.back() != '\n') out += '\n';
  // Appends one object and returns its cross-reference entry. The offset is taken before the text
  // is added, since it must point at the object's first byte. An entry is exactly 20 bytes, line
  // end included.
  auto object = [&](int n, const std::string& body) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", out.size());
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    return std::string(entry);
  };
  // The encryption dictionary keeps its number, so the newer copy replaces the old one and the
  // trailer's /Encrypt still leads to it.
  const std::string e1 = object(enc, dict), e2 = object(size, filter), e3 = object(size + 1, length);
  const size_t xref = out.size();
  // Two subsections: one entry for the old number, then two for the consecutive new ones.
  out += "xref\n" + std::to_string(enc) + " 1\n" + e1 + std::to_string(size) + " 2\n" + e2 + e3;
  // /Prev links to the former table, where readers find all the objects not repeated here.
  trailer = std::regex_replace(trailer, sizeRe, "/Size " + std::to_string(size + 2) + " /Prev " + prev);
  out += "trailer" + trailer + "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Only the exact word "owner" is passed as an owner password; anything else goes as the user
// password. Page 0 means the whole file.
std::string TextOf(const fs::path& pdf, const std::string& password, int page = 0) {
  std::vector<std::string> argv = {"pdftotext", "-q", password == "owner" ? "-opw" : "-upw", password};
  if (page > 0) argv.insert(argv.end(), {"-f", std::to_string(page), "-l", std::to_string(page)});
  argv.insert(argv.end(), {pdf.string(), "-"});
  return testsupport::Run(argv).out;
}

}  // namespace

TEST(EncryptedSave, EveryMethodSavedUnchangedAndEditedKeepsTextAndPassword) {
  for (const char* tool : {"qpdf", "pdftotext"})
    if (!testsupport::HaveTool(tool)) GTEST_SKIP() << tool << " missing";
  struct Case {
    const char* name;
    std::vector<std::string> method;  // qpdf --encrypt's key length and options
    bool owner;                       // opened with the owner password, else the user password
    bool objectStreams;
    bool indirectFilter;
  } cases[] = {
      {"rc4-40", {"40"}, false, false, false},
      {"rc4-128", {"128", "--use-aes=n"}, true, true, false},
      {"aes-128", {"128", "--use-aes=y"}, false, true, false},
      {"aes-128-indirect", {"128", "--use-aes=y"}, true, false, true},
      {"aes-256-r5", {"256", "--force-R5"}, true, false, false},
      {"aes-256-r6", {"256"}, false, true, false},
      {"aes-256-r6-indirect-user", {"256"}, false, false, true},
      {"aes-256-r6-indirect-owner", {"256"}, true, false, true},
  };
  testsupport::TempDir dir;
  const fs::path plain = dir / "plain.pdf";
  testsupport::WriteBytes(plain, TwoTextPages().Build());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir / (std::string(c.name) + ".pdf");
    std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner"};
    argv.insert(argv.end(), c.method.begin(), c.method.end());
    argv.insert(argv.end(), {"--", std::string("--object-streams=") + (c.objectStreams ? "generate" : "disable"),
                             plain.string(), source.string()});
    ASSERT_EQ(testsupport::Run(argv).status, 0);
    if (c.indirectFilter) {
      const std::string updated = WithIndirectCryptFilter(testsupport::ReadText(source));
      ASSERT_FALSE(updated.empty());
      testsupport::WriteBytes(source, updated);
      // Shows that the rewritten source is itself valid, so a later failure comes from opening or
      // saving it.
      ASSERT_EQ(testsupport::Run({"qpdf", "--check", "--password=user", source.string()}).status, 0);
    }
    const std::string password = c.owner ? "owner" : "user";
    const std::string sourceText = TextOf(source, "user");
    // Guards the comparisons below, which two empty texts would also pass.
    ASSERT_NE(sourceText.find("Kept on page one"), std::string::npos);

    testsupport::TRecordingDocument doc;
    doc.headlesspasswords = {c.owner ? u"owner" : u"user"};
    ASSERT_TRUE(doc.openthePDFnow(source));
    ASSERT_EQ(doc.pages.Count(), 2u);
    // The same open document is saved twice. The unchanged save must come first, because the edit
    // stays in the document.
    for (const bool edit : {false, true}) {
      SCOPED_TRACE(edit ? "edited" : "unchanged");
      if (edit) {
        // A line drawn on page 1 and page 2 deleted: page 1 is written anew.
        TPageRec& first = doc.pages[0];
        ASSERT_TRUE(first.contentdecoded);
        // The line adds no text, so page 1 must still read as in the source. The length used below
        // leaves out the array's closing zero byte.
        static const char line[] = "\nq 1 0 0 RG 2 w 20 20 m 200 120 l S Q\n";
        auto& bytes = first.content.Mutable();
        bytes.insert(bytes.end(), line, line + sizeof line - 1);
        first.contentlen = static_cast<int32_t>(bytes.size());
        first.changed = true;
        doc.pages[1].deleted = true;
      }
      const fs::path out = dir / (std::string(c.name) + (edit ? "-edit" : "") + "-out.pdf");
      doc.notrealsave = 1;
      ASSERT_EQ(doc.SaveDocumentTo(out, false), 1);
      doc.notrealsave = 0;
      EXPECT_EQ(testsupport::Run({"qpdf", "--check", "--password=" + password, out.string()}).status, 0);
      const std::string shown = testsupport::Run({"qpdf", "--show-encryption", "--password=" + password, out.string()}).out;
      // qpdf names the kind of password that matched, so a copy that opens with the right word in
      // the wrong role fails.
      EXPECT_NE(shown.find(c.owner ? "Supplied password is owner password" : "Supplied password is user password"),
                std::string::npos)
          << shown;
      // Exit status 0 means a password is needed; a copy written without encryption gives another
      // status.
      EXPECT_EQ(testsupport::Run({"qpdf", "--requires-password", out.string()}).status, 0);
      if (edit) {
        EXPECT_EQ(testsupport::Run({"qpdf", "--show-npages", "--password=" + password, out.string()}).out, "1\n");
        // The whole edited copy is compared with page 1 of the source alone, as page 2 was
        // deleted.
        EXPECT_EQ(TextOf(out, password), TextOf(source, "user", 1));
      } else {
        EXPECT_EQ(TextOf(out, password), sourceText);
      }
    }
  }
}

TEST(EncryptedSave, EncryptionThatCannotBeReadIsRefused) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  const fs::path plain = dir / "plain.pdf", source = dir / "aes.pdf";
  testsupport::WriteBytes(plain, TwoTextPages().Build());
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--", "--object-streams=disable", plain.string(),
                              source.string()})
                .status,
            0);
  const std::string sourceBytes = testsupport::ReadText(source);
  // Shows that the helper works on this source before any case alters the result.
  ASSERT_FALSE(WithIndirectCryptFilter(sourceBytes).empty());
  struct Case {
    const char* name;
    // Only the first match is replaced. In the first case "/StdCF 10 0 R" would become "/StdCF 999
    // 0 R /Unused 10 0 R": the filter points to an object that does not exist, and the old
    // reference becomes the value of an unused key.
    std::string from, to;  // changed in the appended encryption dictionary
  } cases[] = {
      {"filter object missing", "/StdCF ", "/StdCF 999 0 R /Unused "},
      {"filter not defined", "/StmF /StdCF", "/StmF /OtherCF"},
      {"another security handler", "/Filter /Standard", "/Filter /Adobe.PubSec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = WithIndirectCryptFilter(sourceBytes, c.from, c.to);
    ASSERT_FALSE(bytes.empty());
    const fs::path broken = dir / "broken.pdf";
    testsupport::WriteBytes(broken, bytes);
    testsupport::TRecordingDocument doc;
    EXPECT_FALSE(doc.openthePDFnow(broken));
    // Refusing is not enough: the document must also have recorded an error.
    EXPECT_FALSE(doc.errors.empty());
  }
}
