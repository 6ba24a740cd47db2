// The name trees: named destinations (order, direct values, cycles), embedded files and document
// scripts with their decoded data. Oracles: pdfinfo -dests, pdfdetach, qpdf --add-attachment.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/MiniPdf.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::TempDir;

namespace {


void Open(TDocument& form, const std::filesystem::path& file) { ASSERT_TRUE(form.openthePDFnow(file)) << file; }

std::filesystem::path Write(const TempDir& dir, const std::string& name, const minipdf::Document& d) {
  testsupport::WriteBytes(dir / name, d.Build());
  return dir / name;
}

std::vector<std::string> DestNames(const TDocument& form) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < form.DestNames.Count(); ++i)
    names.push_back(Utf16ToUtf8(form.DestNames[i].name));
  return names;
}

std::string DataText(const TNamedStream& s) { return std::string(s.data.begin(), s.data.end()); }

// A document with a /Dests tree whose root is object 4; `nodes` become objects 4, 5, ...; the
// destinations point at the page (object 3).
minipdf::Document WithDests(const std::vector<std::string>& nodes) {
  minipdf::Document d = minipdf::Pages(1, "/Names << /Dests 4 0 R >>");
  for (const std::string& n : nodes) d.Add(n);
  return d;
}

}  // namespace

TEST(NameTrees, DestinationsInTreeOrder) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> nodes;
    std::vector<std::string> expected;
  } cases[] = {
      // A root with /Names only: array order; a name paired with null is skipped with its null.
      {"flat",
       {"<< /Names [(a) 5 0 R (skipped) null (b) 6 0 R <6320> 5 0 R] >>", "<< /D [3 0 R /Fit] >>",
        "[3 0 R /XYZ 0 0 0]"},
       {"(a)", "(b)", "<6320>"}},
      // Three kids: the pass goes on with the last kid queued, the others come after it.
      {"kids",
       {"<< /Kids [5 0 R 6 0 R 7 0 R] >>", "<< /Names [(a1) 8 0 R] >>", "<< /Names [(b1) 8 0 R] >>",
        "<< /Names [(c1) 8 0 R] >>", "<< /D [3 0 R /Fit] >>"},
       {"(c1)", "(a1)", "(b1)"}},
      // Kids naming the root and themselves, and a referenced /Kids array: every node once.
      {"cycles",
       {"<< /Kids 5 0 R >>", "[6 0 R 4 0 R 6 0 R]", "<< /Kids [6 0 R 4 0 R] /Names [(x) 7 0 R] >>",
        "<< /D [3 0 R /Fit] >>"},
       {"(x)"}},
      // A destination written in the array (array or dictionary with /D) is recorded; the
      // references inside it are not taken for pairs.
      {"direct",
       {"<< /Names [(arr) [3 0 R /XYZ 10 20 0] (dict) << /D [3 0 R /Fit] >> (ref) 5 0 R] >>",
        "<< /D [3 0 R /FitH 5] >>"},
       {"(arr)", "(dict)", "(ref)"}},
  };
  for (const Case& c : cases) {
    TDocument form;
    Open(form, Write(dir, std::string(c.name) + ".pdf", WithDests(c.nodes)));
    EXPECT_EQ(DestNames(form), c.expected) << c.name;
  }
}

TEST(NameTrees, DestinationTexts) {
  TempDir dir;
  TDocument form;
  Open(form, Write(dir, "dests.pdf",
                   WithDests({"<< /Names [(dict) 5 0 R (array) 6 0 R (inline) [3 0 R /XYZ 10 20 0]] >>",
                              "<< /D [3 0 R /Fit] >>", "[3 0 R /Fit]"})));
  ASSERT_EQ(form.DestNames.Count(), 3u);
  EXPECT_EQ(form.DestNames[0].dest, u"/D\r\n[\r\n3\r\n0\r\nR\r\n/Fit\r\n]\r\n");
  EXPECT_EQ(form.DestNames[0].obj, 5);
  // A name that refers to the array itself gets the array's text; the reference stays too.
  EXPECT_EQ(form.DestNames[1].dest, form.DestNames[0].dest);
  EXPECT_EQ(form.DestNames[1].obj, 6);
  EXPECT_EQ(form.DestNames[2].dest, u"/D\r\n[\r\n3\r\n0\r\nR\r\n/XYZ\r\n10\r\n20\r\n0\r\n]\r\n");
  EXPECT_EQ(form.DestNames[2].obj, 0);
  // Referring to an array is no damage of the file.
  EXPECT_FALSE(form.er);
}

// The count of named destinations matches pdfinfo on a real file with a large tree.
TEST(NameTrees, CorpusDestinationsMatchPdfinfo) {
  const auto file = testsupport::Corpus("py-pdf/009-pdflatex-geotopo_GeoTopo-komprimiert.pdf");
  const std::string listing = testsupport::Run({"pdfinfo", "-dests", file.string()}).out;
  std::set<std::string> expected;
  for (size_t p = listing.find('"'); p != std::string::npos; p = listing.find('"', listing.find('"', p + 1) + 1))
    expected.insert(listing.substr(p + 1, listing.find('"', p + 1) - p - 1));
  ASSERT_GT(expected.size(), 1000u);
  TDocument form;
  Open(form, file);
  std::set<std::string> got;
  for (const std::string& name : DestNames(form)) got.insert(name.substr(1, name.size() - 2));  // "(...)"
  EXPECT_EQ(got, expected);
}

TEST(NameTrees, AttachmentsAddedByQpdf) {
  TempDir dir;
  testsupport::WriteBytes(dir / "notes.txt", "first attachment\n");
  std::string big;
  for (int i = 0; i < 2000; ++i) big += "line " + std::to_string(i) + "\n";
  testsupport::WriteBytes(dir / "big.txt", big);
  auto plain = Write(dir, "plain.pdf", minipdf::Pages(1));
  const auto with = dir / "with.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", plain.string(), "--add-attachment", (dir / "notes.txt").string(), "--",
                              "--add-attachment", (dir / "big.txt").string(), "--", "--object-streams=disable",
                              with.string()})
                .status,
            0);
  TDocument form;
  Open(form, with);
  ASSERT_EQ(form.EmbeddedFiles.Count(), 2u);
  std::set<std::string> names;
  for (uint32_t i = 0; i < 2; ++i) {
    TNamedStream& s = form.EmbeddedFiles[i];
    names.insert(Utf16ToUtf8(s.name));
    // Located at opening, decoded when asked for.
    EXPECT_TRUE(s.streamknown);
    EXPECT_FALSE(s.datapresent);
    EXPECT_TRUE(s.data.empty());
    ASSERT_TRUE(form.EmbeddedFileData(s));
    EXPECT_EQ(s.datalen, static_cast<int32_t>(s.data.size()));
    EXPECT_EQ(DataText(s), s.name == u"big.txt" ? big : "first attachment\n");
  }
  const std::string listing = testsupport::Run({"pdfdetach", "-list", with.string()}).out;
  for (const std::string& n : names) EXPECT_NE(listing.find(n), std::string::npos) << n;
  EXPECT_EQ(names, (std::set<std::string>{"notes.txt", "big.txt"}));
}

TEST(NameTrees, EmbeddedFilesTree) {
  TempDir dir;
  // Objects: 4 the root with kids 5 and 6 (6 names the root again), 7 and 8 file
  // specifications (c.txt's is written in the array), 9 to 11 their streams, 12 a length.
  minipdf::Document d = minipdf::Pages(1, "/Names << /EmbeddedFiles 4 0 R >>");
  d.Add("<< /Kids [5 0 R 6 0 R] >>");
  d.Add("<< /Names [(a.txt) 7 0 R] >>");
  d.Add("<< /Kids [4 0 R] /Names [(b.txt) 8 0 R (c.txt) << /Type /Filespec /EF << /F 11 0 R >> >>] >>");
  d.Add("<< /Type /Filespec /F (a.txt) /EF << /F 9 0 R >> >>");
  d.Add("<< /Type /Filespec /F (b.txt) /EF << /F 10 0 R >> >>");
  d.Add(minipdf::Stream("/Filter /ASCIIHexDecode", "414243>"));
  d.Add(minipdf::Stream("/Filter [/ASCIIHexDecode /DCTDecode]", "FFD8>"));  // not supported
  d.Add("<< /Length 12 0 R >>\nstream\ncontent c\nendstream");
  d.Add("9");
  TDocument form;
  Open(form, Write(dir, "tree.pdf", d));
  ASSERT_EQ(form.EmbeddedFiles.Count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) form.EmbeddedFileData(form.EmbeddedFiles[i]);
  EXPECT_EQ(form.EmbeddedFiles[0].name, u"a.txt");
  EXPECT_EQ(DataText(form.EmbeddedFiles[0]), "ABC");
  // An unsupported filter leaves the entry without data, but with its name and references.
  EXPECT_EQ(form.EmbeddedFiles[1].name, u"b.txt");
  EXPECT_FALSE(form.EmbeddedFiles[1].datapresent);
  EXPECT_TRUE(form.EmbeddedFiles[1].streamknown);
  EXPECT_EQ(form.EmbeddedFiles[1].dictobj, 8);
  // A file specification written in the tree; its stream's /Length is a reference.
  EXPECT_EQ(form.EmbeddedFiles[2].name, u"c.txt");
  EXPECT_EQ(form.EmbeddedFiles[2].length, 9);
  EXPECT_EQ(DataText(form.EmbeddedFiles[2]), "content c");
}

TEST(NameTrees, CorpusAttachmentWrittenInTheTree) {
  const auto file = testsupport::Corpus("py-pdf/025-attachment_with-attachment.pdf");
  TDocument form;
  Open(form, file);
  ASSERT_EQ(form.EmbeddedFiles.Count(), 1u);
  EXPECT_EQ(form.EmbeddedFiles[0].name, u"image.png");
  ASSERT_TRUE(form.EmbeddedFileData(form.EmbeddedFiles[0]));
  TempDir dir;
  ASSERT_EQ(testsupport::Run({"pdfdetach", "-save", "1", "-o", (dir / "x.png").string(), file.string()}).status, 0);
  const std::vector<uint8_t> expected = testsupport::ReadBytes(dir / "x.png");
  EXPECT_EQ(form.EmbeddedFiles[0].data, expected);
}

TEST(NameTrees, DocumentScripts) {
  TempDir dir;
  minipdf::Document d = minipdf::Pages(1, "/Names << /JavaScript 4 0 R >>");
  d.Add("<< /Names [(one) 5 0 R (two) 6 0 R (three) << /S /JavaScript /JS (app.beep\\(0\\)) >>] >>");
  d.Add("<< /S /JavaScript /JS (app.alert\\(\"hi\"\\);) >>");
  d.Add("<< /S /JavaScript /JS 7 0 R >>");
  d.Add(minipdf::Stream("", "var x = 1;"));
  TDocument form;
  Open(form, Write(dir, "scripts.pdf", d));
  ASSERT_EQ(form.java.Count(), 3u);
  // A script written as a string: UTF-16 units and a zero unit.
  const TNamedStream& one = form.java[0];
  const std::u16string expected = u"app.alert(\"hi\");";
  ASSERT_TRUE(one.datapresent);
  EXPECT_EQ(one.datalen, static_cast<int32_t>(2 * (expected.size() + 1)));
  std::u16string text;
  for (size_t i = 0; i + 1 < one.data.size(); i += 2) text += static_cast<char16_t>(one.data[i] | one.data[i + 1] << 8);
  EXPECT_EQ(text, expected + u'\0');
  EXPECT_EQ(form.java[1].name, u"two");
  EXPECT_EQ(DataText(form.java[1]), "var x = 1;");
  EXPECT_TRUE(form.java[2].datapresent);
  EXPECT_EQ(form.java[2].datalen, static_cast<int32_t>(2 * (std::u16string(u"app.beep(0)").size() + 1)));
  // The next opening empties the lists.
  Open(form, Write(dir, "plain.pdf", minipdf::Pages(1)));
  EXPECT_EQ(form.java.Count(), 0u);
  EXPECT_EQ(form.EmbeddedFiles.Count(), 0u);
  EXPECT_EQ(form.DestNames.Count(), 0u);
}
