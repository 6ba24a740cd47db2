// The file combiner through its call (no window): strings and token lists, the fields it writes,
// stopping, write errors and the output limit, plain copies of protected inputs, and the open
// document left as it was. Every written file goes through qpdf --check. The oracle comparisons
// of fixture files and of the corpus are tests/probe/combine_fixtures.py and combine_corpus.py.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/TempFolder.h"
#include "core/Translation.h"
#include "pages/CombinerText.h"
#include "pages/FileCombiner.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

// Pages whose content shows "label page k"; extra objects follow the pages' content streams.
minipdf::Document CombinerPages(int n, const std::string& label, const std::string& catalogextra = "") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R " + catalogextra + " >>");
  std::string kids;
  for (int k = 0; k < n; ++k) kids += std::to_string(4 + 2 * k) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " /MediaBox [0 0 400 300] >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int k = 0; k < n; ++k) {
    d.Add("<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(5 + 2 * k) +
          " 0 R >>");
    d.Add(minipdf::Stream("", "BT /F1 20 Tf 30 150 Td (" + label + " page " + std::to_string(k + 1) + ") Tj ET"));
  }
  return d;
}

fs::path Write(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes) {
  testsupport::WriteBytes(dir / name, bytes);
  return dir / name;
}

bool QpdfClean(const fs::path& file) { return testsupport::Run({"qpdf", "--check", file.string()}).status == 0; }

struct Recorder {
  std::vector<std::u16string> errors;
  TCombineHost host;
  Recorder() {
    host.error = [this](const std::u16string& t) { errors.push_back(t); };
  }
};

std::u16string Message(int n) {
  std::u16string t;
  TranslateTextNo(t, n);
  return t;
}

}  // namespace

TEST(CombinerText, UnescapeLiteral) {
  const struct {
    std::string body, bytes;
  } cases[] = {
      {"a\\(b\\)c\\\\", "a(b)c\\"},
      {"\\n\\r\\t\\b\\f", "\n\r\t\b\f"},
      {"\\101\\7x\\12y", "A\x07x\ny"},                // three, one and two octal digits
      {"\\1234", "S4"},                               // at most three digits
      {std::string("\\0\\00\\000", 9), std::string("\0\0\0", 3)},
      {"\\q\\", "q"},                                 // any other byte stands for itself; a lone backslash for nothing
      {"line\\\ncontinued\\\r\nagain", "linecontinuedagain"},
      {"a\r\nb\rc\nd", "a\nb\nc\nd"},                 // every line end reads as one LF
  };
  for (const auto& c : cases) EXPECT_EQ(UnescapeLiteral(c.body), c.bytes) << c.body;
  // Every byte survives escaping and reading back.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(UnescapeLiteral(EscapeLiteral(all)), all);
  EXPECT_EQ(StringTokenBytes("<48 65 6c6C6f7>"), "Hellop");  // blanks skipped, an odd digit padded
}

TEST(CombinerText, ReferencesRenumbered) {
  std::vector<std::string> t = {"/A", "5", "0", "R", "/B", "[", "6", "2", "R", "99", "0", "R", "]", "/C", "5", "x", "R"};
  RenumberReferences(t, [](int32_t obj) -> std::optional<int32_t> {
    if (obj == 5) return 12;
    if (obj == 6) return 13;
    return std::nullopt;  // free or beyond the table
  });
  EXPECT_EQ(JoinTokens(t), "/A 12 0 R /B [ 13 2 R null ] /C 5 x R ");
}

TEST(CombinerText, RenamedDestinationUses) {
  TDestRenames renames;
  renames.strings["chap"] = "chap+1";
  renames.names["/Ch"] = "(Ch+1)";
  renames.names["/St"] = "(St+1)";
  const struct {
    std::vector<std::string> in;
    std::string out;
  } cases[] = {
      {{"<<", "/Dest", "(chap)", ">>"}, "<< /Dest (chap+1) >> "},
      {{"<<", "/Dest", "<63686170>", ">>"}, "<< /Dest (chap+1) >> "},
      {{"<<", "/Dest", "/Ch", ">>"}, "<< /Dest (Ch+1) >> "},
      {{"<<", "/P", "3", "0", "R", "/A", "<<", "/S", "/GoTo", "/D", "(chap)", ">>", ">>"},
       "<< /P 3 0 R /A << /S /GoTo /D (chap+1) >> >> "},
      {{"<<", "/D", "(chap)", "/S", "/GoTo", ">>"}, "<< /D (chap+1) /S /GoTo >> "},
      // Another file's names, and /D outside a go-to action, stay.
      {{"<<", "/S", "/GoToR", "/F", "(x.pdf)", "/D", "(chap)", ">>"}, "<< /S /GoToR /F (x.pdf) /D (chap) >> "},
      {{"<<", "/S", "/D", "/St", "1", ">>"}, "<< /S /D /St 1 >> "},
      {{"<<", "/Dest", "[", "3", "0", "R", "/Fit", "]", ">>"}, "<< /Dest [ 3 0 R /Fit ] >> "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> t = c.in;
    RenameDestUses(t, renames);
    EXPECT_EQ(JoinTokens(t), c.out);
  }
}

TEST(Combiner, TwoInputsAndTheFieldsWritten) {
  testsupport::TempDir dir;
  minipdf::Document a = CombinerPages(2, "A");
  a.version = "1.4";
  minipdf::Document b = CombinerPages(1, "B");
  b.version = "1.6";
  const fs::path in1 = Write(dir, "a.pdf", a.Build()), in2 = Write(dir, "b.pdf", b.Build());
  // Dates are written with the offset the zone has at that moment: summer and winter time.
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  TCombineFields fields;
  fields.versionindex = 1;
  fields.info = {u"Producer", u"Creator", u"Author (x)", u"\u0393\u03b5\u03b9\u03ac", u"Subject", u"Keywords"};
  fields.created = {true, true, 2021, 7, 1, 12, 0, 0};
  fields.changed = {true, true, 2021, 1, 15, 8, 30, 5};
  Recorder r;
  const TCombineResult result = CombinePdfFiles(dir / "out.pdf", {in1, in2}, fields, r.host);
  unsetenv("TZ");
  tzset();
  ASSERT_EQ(result.result, 1);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(result.pages, 3);
  ASSERT_EQ(result.inputs.size(), 2u);
  EXPECT_EQ(result.inputs[0].state, TCombineInputState::read);
  EXPECT_EQ(result.inputs[1].pages, 1);
  EXPECT_EQ(result.lastversionindex, 4);
  ASSERT_TRUE(QpdfClean(dir / "out.pdf"));
  EXPECT_EQ(testsupport::PdfinfoPages(dir / "out.pdf"), 3);
  const std::string out = testsupport::ReadText(dir / "out.pdf");
  // The header takes the highest version of the box's and the inputs'.
  EXPECT_EQ(out.substr(0, 8), "%PDF-1.6");
  EXPECT_NE(out.find("/CreationDate (D:20210701120000+02'00')"), std::string::npos);
  EXPECT_NE(out.find("/ModDate (D:20210115083005+01'00')"), std::string::npos);
  const auto info = testsupport::Run({"pdfinfo", (dir / "out.pdf").string()}).out;
  EXPECT_NE(info.find("Author:          Author (x)"), std::string::npos);
  EXPECT_NE(info.find("Title:           \u0393\u03b5\u03b9\u03ac"), std::string::npos);
  const auto text = testsupport::Run({"pdftotext", "-f", "3", "-l", "3", (dir / "out.pdf").string(), "-"}).out;
  EXPECT_NE(text.find("B page 1"), std::string::npos);
}

TEST(Combiner, WriteErrorsLeaveNoOutput) {
  testsupport::TempDir dir;
  const fs::path in = Write(dir, "a.pdf", CombinerPages(1, "A").Build());
  {
    Recorder r;
    const TCombineResult result = CombinePdfFiles(dir / "missing" / "out.pdf", {in}, {}, r.host);
    EXPECT_EQ(result.result, 0);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].rfind(Message(5), 0), 0u);
  }
  // An output the program could not open again stops with a clear error, and an older file of
  // that name stays as it was.
  testsupport::WriteBytes(dir / "out.pdf", "old");
  Recorder r;
  r.host.outputlimit = 600;
  const TCombineResult result = CombinePdfFiles(dir / "out.pdf", {in, in, in}, {}, r.host);
  EXPECT_EQ(result.result, 0);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_NE(r.errors[0].find(Message(132)), std::u16string::npos);
  EXPECT_EQ(testsupport::ReadText(dir / "out.pdf"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // a.pdf, out.pdf
}

// Cancel between inputs ends the loop; Cancel while an input is copied drops that input whole.
// Either way the output is completed with the inputs read before.
TEST(Combiner, StoppedCombines) {
  testsupport::TempDir dir;
  const fs::path small = Write(dir, "small.pdf", CombinerPages(2, "S").Build());
  const fs::path large = Write(dir, "large.pdf", CombinerPages(400, "L").Build());  // over a thousand objects
  const struct {
    const char* name;
    int stopafter;  // polls answered "go on"
    TCombineInputState second;
  } cases[] = {
      {"between inputs", 1, TCombineInputState::notreached},
      {"while copying", 2, TCombineInputState::cutshort},
  };
  for (const auto& c : cases) {
    Recorder r;
    int polls = 0;
    r.host.breaking = [&] { return ++polls > c.stopafter; };
    const TCombineResult result = CombinePdfFiles(dir / "out.pdf", {small, large, small}, {}, r.host);
    EXPECT_EQ(result.result, 1) << c.name;
    EXPECT_EQ(result.inputs[0].state, TCombineInputState::read) << c.name;
    EXPECT_EQ(result.inputs[1].state, c.second) << c.name;
    EXPECT_EQ(result.inputs[2].state, TCombineInputState::notreached) << c.name;
    EXPECT_TRUE(QpdfClean(dir / "out.pdf")) << c.name;
    EXPECT_EQ(testsupport::PdfinfoPages(dir / "out.pdf"), 2) << c.name;
  }
}

// A protected input and one with a cross-reference stream are combined through plain copies,
// which are gone afterwards; an input that cannot be read is skipped with a message.
TEST(Combiner, PlainCopiesAndSkippedInputs) {
  testsupport::TempDir dir;
  const fs::path protectedfile = testsupport::Corpus("qpdf/enc-R3,V2,U=view,O=view.pdf");
  const fs::path objstreams = testsupport::Corpus("qpdf/c-object-streams.pdf");
  const fs::path garbage = Write(dir, "garbage.pdf", "%PDF-1.4\nnothing here\n");
  Recorder r;
  r.host.passwords = [](bool wrongBefore) -> std::optional<std::u16string> {
    if (wrongBefore) return std::nullopt;
    return u"view";
  };
  const TCombineResult result = CombinePdfFiles(dir / "out.pdf", {protectedfile, garbage, objstreams}, {}, r.host);
  ASSERT_EQ(result.result, 1);
  EXPECT_TRUE(result.inputs[0].plaincopy);
  EXPECT_EQ(result.inputs[0].state, TCombineInputState::read);
  EXPECT_EQ(result.inputs[1].state, TCombineInputState::skipped);
  EXPECT_EQ(result.inputs[1].message, Message(26));
  EXPECT_TRUE(result.inputs[2].plaincopy);
  const int pages = testsupport::PdfinfoPages(protectedfile, "view") + testsupport::PdfinfoPages(objstreams);
  EXPECT_EQ(result.pages, pages);
  EXPECT_TRUE(QpdfClean(dir / "out.pdf"));
  EXPECT_EQ(testsupport::PdfinfoPages(dir / "out.pdf"), pages);
  for (const auto& e : fs::directory_iterator(PrivateTempFolder()))
    EXPECT_EQ(e.path().filename().string().rfind("decrpt", 0), std::string::npos) << e.path();
}

// The document's own file, pages and table are the same after a combine.
TEST(Combiner, OpenDocumentUntouched) {
  testsupport::TempDir dir;
  const fs::path a = Write(dir, "a.pdf", CombinerPages(3, "A").Build());
  const fs::path b = Write(dir, "b.pdf", CombinerPages(1, "B").Build());
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(a));
  const uint8_t* fi = doc.fi;
  const int32_t flen = doc.flen, aobs = doc.aobs;
  ASSERT_EQ(doc.AddPDFs2One(dir / "out.pdf", {b, dir / "absent.pdf", a}), 1);
  EXPECT_EQ(doc.combineresult.inputs[1].state, TCombineInputState::skipped);
  EXPECT_EQ(doc.errors.size(), 1u);
  EXPECT_EQ(doc.fi, fi);
  EXPECT_EQ(doc.flen, flen);
  EXPECT_EQ(doc.aobs, aobs);
  EXPECT_EQ(doc.pages.Count(), 3u);
  EXPECT_FALSE(doc.inopenfile);
  EXPECT_EQ(testsupport::PdfinfoPages(dir / "out.pdf"), 4);
  // A combine started while one runs does nothing.
  doc.inopenfile = true;
  EXPECT_EQ(doc.AddPDFs2One(dir / "again.pdf", {a}), 0);
  EXPECT_FALSE(fs::exists(dir / "again.pdf"));
}
