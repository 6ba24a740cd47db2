// Files other readers open that a reader bounded by its own choices refused: object numbers far
// above the file's size (sparse numbering is legal up to 8,388,607), a document that encrypts only
// its embedded files and asks at opening, and a page tree whose root object is missing.
#include <gtest/gtest.h>


#include <fstream>
#include <map>

#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::PdfinfoPages;
using testsupport::Run;
using testsupport::TempDir;

namespace {

// A one-page document whose objects are numbered from `base` on, written with a classic table,
// a cross-reference stream, or a cross-reference stream with the page objects in an object
// stream. Streams are unfiltered so the bytes stay readable in a failing test's output.
enum class TLayout { Classic, XrefStream, ObjectStream };

std::string SparseFile(int base, TLayout layout) {
  const std::string content = "BT /F1 24 Tf 72 700 Td (Sparse) Tj ET";
  auto ref = [&](int k) { return std::to_string(base + k) + " 0 R"; };
  std::map<int, std::string> bodies = {
      {0, "<< /Type /Catalog /Pages " + ref(1) + " >>"},
      {1, "<< /Type /Pages /Kids [" + ref(2) + "] /Count 1 >>"},
      {2, "<< /Type /Page /Parent " + ref(1) + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + ref(3) +
              " >> >> /Contents " + ref(4) + " >>"},
      {3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
  };
  std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  std::map<int, std::pair<int, int>> rows;  // k -> type (1 offset, 2 in object stream), field
  const bool packed = layout == TLayout::ObjectStream;
  for (auto& [k, body] : bodies) {
    if (packed && (k == 1 || k == 2)) continue;
    rows[k] = {1, static_cast<int>(out.size())};
    out += std::to_string(base + k) + " 0 obj\n" + body + "\nendobj\n";
  }
  int next = 5;
  if (packed) {
    const int stm = next++;
    const std::string first = bodies[1] + "\n", second = bodies[2] + "\n";
    const std::string header = std::to_string(base + 1) + " 0 " + std::to_string(base + 2) + " " +
                               std::to_string(first.size()) + "\n";
    const std::string data = header + first + second;
    rows[stm] = {1, static_cast<int>(out.size())};
    out += std::to_string(base + stm) + " 0 obj\n<< /Type /ObjStm /N 2 /First " + std::to_string(header.size()) +
           " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    rows[1] = {2, stm};
    rows[2] = {2, stm};
  }
  const int count = next;
  if (layout == TLayout::Classic) {
    const int xref = static_cast<int>(out.size());
    char line[32];
    out += "xref\n0 1\n0000000000 65535 f\r\n" + std::to_string(base) + " " + std::to_string(count) + "\n";
    for (int k = 0; k < count; ++k) {
      std::snprintf(line, sizeof line, "%010d 00000 n\r\n", rows[k].second);
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(base + count) + " /Root " + ref(0) + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
  }
  // The cross-reference stream lists itself too; its rows: type, 4-byte field, 2-byte field.
  const int self = count;
  rows[self] = {1, static_cast<int>(out.size())};
  std::string data;
  auto put = [&](int type, int field, int index) {
    data += static_cast<char>(type);
    for (int s = 24; s >= 0; s -= 8) data += static_cast<char>((field >> s) & 0xFF);
    data += static_cast<char>((index >> 8) & 0xFF);
    data += static_cast<char>(index & 0xFF);
  };
  put(0, 0, 0xFFFF);
  for (int k = 0; k <= self; ++k) put(rows[k].first, rows[k].first == 2 ? base + rows[k].second : rows[k].second,
                                      rows[k].first == 2 ? k - 1 : 0);
  out += std::to_string(base + self) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(base + self + 1) +
         " /Index [0 1 " + std::to_string(base) + " " + std::to_string(self + 1) + "] /W [1 4 2] /Root " + ref(0) +
         " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
  out += "startxref\n" + std::to_string(rows[self].second) + "\n%%EOF\n";
  return out;
}

std::string WriteBytes(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = (dir / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}


}  // namespace

TEST(OpenEveryFile, SparseObjectNumbersOpenInEveryTableLayout) {
  TempDir dir;
  const struct {
    const char* name;
    int base;
    TLayout layout;
  } cases[] = {
      {"classic-150000.pdf", 150000, TLayout::Classic},
      {"xrefstream-150000.pdf", 150000, TLayout::XrefStream},
      {"objstm-150000.pdf", 150000, TLayout::ObjectStream},
      {"classic-8388000.pdf", 8388000, TLayout::Classic},
      {"objstm-8388000.pdf", 8388000, TLayout::ObjectStream},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = SparseFile(c.base, c.layout);
    ASSERT_LT(bytes.size(), 2048u);
    const std::string path = WriteBytes(dir, c.name, bytes);
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", path}).status, 0);
    ASSERT_EQ(PdfinfoPages(path), 1);
    testsupport::TRecordingDocument form;
    ASSERT_TRUE(form.openthePDFnow(path));
    EXPECT_TRUE(form.errors.empty());
    EXPECT_EQ(form.pages.Count(), 1u);
    EXPECT_EQ(form.directroadresult, c.layout == TLayout::Classic ? 0 : 1);
  }
}

TEST(OpenEveryFile, HostileSubsectionHeadersCostTheirRowsOnly) {
  // Thousands of far-apart one-row subsections: each costs one row, never the numbers between.
  std::string text = "xref\n";
  for (int i = 0; i < 2000; ++i)
    text += std::to_string(8000000 - i * 4000) + " 1\n0000000010 00000 n\r\n";
  text += "trailer\n<< >>\n";
  TPdfFile f;
  f.ResetForOpening();
  f.LoadFileBytes(std::vector<uint8_t>(text.begin(), text.end()));
  f.SeekFile(0);
  f.ReadToken();
  f.ReadXrefTable();
  EXPECT_EQ(f.aobs, 8000001);
  EXPECT_LE(f.objs.SparseCount(), 2000u);
  EXPECT_EQ(f.objs[8000000 - 4000].offset, 10);
}

TEST(OpenEveryFile, AttachmentFilterWithoutOpenEventAsksAtOpening) {
  // The same file with the /EFF filter's /AuthEvent key renamed (same length, so every offset
  // holds): without /EFOpen the password is asked when the document opens, as before.
  const std::string source = std::string(VELLUMOR_CORPUS) + "/qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf";
  std::ifstream in(source, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = bytes.find("/AuthEvent/EFOpen");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 10, "/AuthEvenx");
  TempDir dir;
  const std::string file = WriteBytes(dir, "docopen.pdf", bytes);
  for (const bool right : {true, false}) {
    testsupport::TRecordingDocument form;
    form.headlesspasswords = {right ? u"attachment" : u"wrong"};
    EXPECT_EQ(form.openthePDFnow(file), right);
    EXPECT_GE(form.passwordasks.size(), 1u);
    if (!right) continue;
    ASSERT_EQ(form.EmbeddedFiles.Count(), 2u);
    EXPECT_FALSE(form.EmbeddedFiles[0].locked);
    EXPECT_TRUE(form.EmbeddedFileData(form.EmbeddedFiles[0]));
  }
}

TEST(OpenEveryFile, MissingPageTreeRootTakesThePagesThatNameIt) {
  // The catalog's /Pages 172 0 R names no object; three page objects name it as /Parent.
  // qpdf finds no page, Poppler shows four empty 1 x 1 pages from the linearization's /N.
  const std::string file = std::string(VELLUMOR_CORPUS) + "/py-pdf/017-unreadable-meta-data_unreadablemetadata.pdf";
  testsupport::TRecordingDocument form;
  ASSERT_TRUE(form.openthePDFnow(file));
  EXPECT_TRUE(form.errors.empty());
  ASSERT_EQ(form.pages.Count(), 3u);
  // In the order the file holds them: the linearized first page (178) comes first.
  EXPECT_EQ(form.pages[0].obj, 178);
  EXPECT_EQ(form.pages[1].obj, 1);
  EXPECT_EQ(form.pages[2].obj, 43);
  EXPECT_GT(form.pages[0].contentlen, 0);
}
