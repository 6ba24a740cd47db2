// Saving a document without a window: the file written is checked with qpdf and by reading it
// back, the failures leave every file as it was, and edits (changed and deleted pages, new
// resources) come out whole.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/Random.h"
#include "core/TempFolder.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

class TSaveDocument : public testsupport::TRecordingDocument {
 public:
  bool escape = false;
  int notmodified = 0;
  bool AbortRequested() override { return escape; }
  void SetStateToNotModified() override { ++notmodified; }
};

struct SavedDoc {
  TempDir dir;
  TSaveDocument doc;
  fs::path source;

  bool Open(const std::string& bytes, const std::string& name = "in.pdf") {
    source = dir / name;
    WriteBytes(source, bytes);
    return doc.openthePDFnow(source);
  }
  bool Open(const minipdf::Document& d) { return Open(d.Build()); }
  // Saves to out.pdf; the written bytes, empty when nothing was written.
  std::string Save(const std::string& name = "out.pdf") {
    if (doc.SavePDFNEW(dir / name) != 1) return {};
    return ReadText(dir / name);
  }
};

int QpdfCheckFile(const fs::path& file) { return testsupport::Run({"qpdf", "--check", file.string()}).status; }

// The cross-reference entries of a written file: each "n" entry must point at "n g obj".
void ExpectTableMatchesObjects(const std::string& file) {
  const size_t xref = file.rfind("\rxref\r");
  ASSERT_NE(xref, std::string::npos);
  size_t pos = xref + 6;
  int entries = 0;
  while (pos < file.size() && file.compare(pos, 7, "trailer") != 0) {
    const size_t eol = file.find('\r', pos);
    ASSERT_NE(eol, std::string::npos);
    const std::string header = file.substr(pos, eol - pos);
    int first = 0, count = 0;
    ASSERT_EQ(std::sscanf(header.c_str(), "%d %d", &first, &count), 2) << header;
    pos = eol + 1;
    for (int i = 0; i < count; ++i, pos += 20) {
      const std::string row = file.substr(pos, 20);
      ASSERT_EQ(row.size(), 20u);
      EXPECT_EQ(row.substr(18), "\r\n") << "entries are 20 bytes ending in CR LF";
      if (row[17] != 'n') continue;
      const size_t offset = std::stoul(row.substr(0, 10));
      const std::string expected = std::to_string(first + i) + " " + std::to_string(std::stoi(row.substr(11, 5))) + " obj";
      EXPECT_EQ(file.compare(offset, expected.size(), expected), 0) << "entry of object " << first + i;
      ++entries;
    }
  }
  EXPECT_GT(entries, 0);
}

std::string TrailerValue(const std::string& file, const std::string& key) {
  const size_t t = file.rfind("trailer");
  const size_t k = file.find(key + " ", t);
  if (k == std::string::npos) return {};
  const size_t e = file.find('\r', k);
  return file.substr(k + key.size() + 1, e - k - key.size() - 1);
}

minipdf::Document TwoPlainPages() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Resources 7 0 R >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R /Resources 7 0 R >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 10 10 Td (one) Tj ET"));
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 10 10 Td (two) Tj ET"));
  d.Add("<< /Font << /F1 8 0 R >> >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return d;
}

}  // namespace

TEST(SaveQpdf, UnchangedDocumentIsCopiedWithItsNumbers) {
  SavedDoc s;
  ASSERT_TRUE(s.Open(TwoPlainPages()));
  SeedRandom(7);
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty()) << testsupport::ShowUtf16(s.doc.saveerror);
  EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0);
  EXPECT_EQ(out.substr(0, 9), "%PDF-1.7\r") << "the source's version";
  EXPECT_EQ(out.substr(9, 6), "%\xE2\xE3\xCF\xD3\r");
  ExpectTableMatchesObjects(out);
  // Kept objects are byte for byte the source's, each followed by one CR.
  EXPECT_NE(out.find("8 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\r"), std::string::npos);
  // 8 source objects, the XMP packet, then the two /Annots arrays; no trees or outline root the
  // source had none of, no form default font, which no appearance names.
  EXPECT_EQ(TrailerValue(out, "/Size"), "12");
  // Two identifiers of 16 bytes: the source has none, so both are new.
  const std::string id = TrailerValue(out, "/ID");
  ASSERT_EQ(id.size(), 4u + 2 * 34);
  EXPECT_NE(id.substr(3, 32), id.substr(37, 32));
  EXPECT_EQ(testsupport::PdfinfoPages(s.dir / "out.pdf"), 2);
  const auto text = testsupport::Run({"pdftotext", (s.dir / "out.pdf").string(), "-"}).out;
  EXPECT_NE(text.find("one"), std::string::npos);
  EXPECT_NE(text.find("two"), std::string::npos);
  // A save adopts the name and clears the modified mark; a second save differs in /ID only.
  EXPECT_EQ(s.doc.afilename, s.dir / "out.pdf");
  EXPECT_EQ(s.doc.notmodified, 1);
  const std::string again = s.Save("again.pdf");
  EXPECT_NE(TrailerValue(again, "/ID"), id);
}

TEST(SaveQpdf, HeaderAndPageModeFollowTheChoices) {
  struct Case {
    int version, mode;
    std::string catalogextra, header, pagemode;
    std::string source = "1.2";  // the source's header: the written one is never older
  } cases[] = {
      {0, 6, "", "%PDF-1.2", "/PageMode /UseNone"},
      {5, 3, "/PageMode /UseOutlines", "%PDF-1.7", "/PageMode /FullScreen"},
      {-1, 6, "/PageMode /UseThumbs", "%PDF-1.3", "/PageMode /UseThumbs"},
      {1, 6, "", "%PDF-1.5", "/PageMode /UseNone", "1.5"},
      {1, 6, "", "%PDF-2.0", "/PageMode /UseNone", "2.0"},
  };
  for (const Case& c : cases) {
    SavedDoc s;
    minipdf::Document d = TwoPlainPages();
    d.objects[0] = "<< /Type /Catalog " + c.catalogextra + " /Pages 2 0 R >>";
    d.version = c.source;
    ASSERT_TRUE(s.Open(d));
    s.doc.pdfversionindex = c.version;
    s.doc.pagemodeindex = c.mode;
    const std::string out = s.Save();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0) << c.header;
    EXPECT_EQ(out.substr(0, c.header.size()), c.header);
    const auto json = testsupport::Run({"qpdf", "--json=2", "--json-key=qpdf", (s.dir / "out.pdf").string()}).out;
    EXPECT_NE(json.find("\"/PageMode\": \"" + c.pagemode.substr(10) + "\""), std::string::npos) << c.pagemode;
    // One /PageMode entry only.
    EXPECT_EQ(out.find("/PageMode", out.find("/PageMode") + 1), std::string::npos);
  }
}

TEST(SaveQpdf, GapsAndSparseNumbersGiveSubsections) {
  // Objects 1..8, a gap, and one object numbered far above the rest.
  minipdf::Document d = TwoPlainPages();
  d.objects[6] = "<< /Font << /F1 8 0 R >> /Extra 900000 0 R >>";
  std::string file = d.Build();
  // Append object 900000 as an update.
  file = minipdf::Update(file, {{900000, "(far)"}}, 900001);
  SavedDoc s;
  ASSERT_TRUE(s.Open(file));
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0);
  ExpectTableMatchesObjects(out);
  EXPECT_NE(out.find("\n900000 4\r"), std::string::npos)
      << "the far object, the XMP packet and the two /Annots arrays";
  EXPECT_NE(out.find("900000 0 obj\n(far)\nendobj\r"), std::string::npos);
  // /Size covers the highest number.
  EXPECT_EQ(std::stoi(TrailerValue(out, "/Size")), 900004);
}

TEST(SaveQpdf, KeptObjectsAreCopiedThroughTheirOwnEnd) {
  minipdf::Document d = TwoPlainPages();
  // Stream 9: /Length too short, "endobj" inside the data; object 8: "endobj" in a string.
  d.objects[0] = "<< /Type /Catalog /Pages 2 0 R /Extra 9 0 R >>";
  d.objects[7] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Note (endobj) >>";
  d.Add("<< /Length 4 >>\nstream\nsome data (endobj here) and more\nendstream");
  SavedDoc s;
  ASSERT_TRUE(s.Open(d));
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0) << "the wrong /Length is written true";
  EXPECT_NE(out.find("9 0 obj\n<< /Length 32 >>\nstream\nsome data (endobj here) and more\nendstream\nendobj\r"),
            std::string::npos);
  EXPECT_NE(out.find("/Note (endobj) >>\nendobj\r"), std::string::npos);
}

TEST(SaveQpdf, ChangedPageGetsOneNewStreamWithItsExactLength) {
  minipdf::Document d = TwoPlainPages();
  // Page 1 shows streams 5 and 9; page 2 also shows 9.
  d.objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [5 0 R 9 0 R] /Resources 7 0 R >>";
  d.objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents [6 0 R 9 0 R] /Resources 7 0 R >>";
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 10 50 Td (shared) Tj ET"));
  SavedDoc s;
  ASSERT_TRUE(s.Open(d));
  TPageRec& page = s.doc.pages[0];
  testsupport::SetPageContent(page, "BT /F1 12 Tf 10 10 Td (changed) Tj ET");
  page.changed = true;
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0);
  ExpectTableMatchesObjects(out);
  const std::string text = testsupport::Run({"pdftotext", (s.dir / "out.pdf").string(), "-"}).out;
  EXPECT_NE(text.find("changed"), std::string::npos);
  EXPECT_EQ(text.find("one"), std::string::npos) << "the old content is gone";
  EXPECT_NE(text.find("two"), std::string::npos);
  EXPECT_NE(text.find("shared"), std::string::npos) << "page 2 still shows stream 9";
  // The new stream is written under the first stream's number with /Length the data's length.
  const auto m = testsupport::RegexSearch(out, "5 0 obj\r<< /Length (\\d+) /Filter /FlateDecode >>\rstream\n");
  ASSERT_TRUE(m);
  const size_t data = m->end();
  EXPECT_EQ(out.compare(data + std::stoul((*m)[1]), 11, "\nendstream\r"), 0);
  EXPECT_NE(out.find("9 0 obj"), std::string::npos);
}

// A content stream whose object header the copy cannot read ("5 x obj": the opening still finds
// and shows it) is written anew from what was read, under its own number: the page keeps its
// text and names no object the file lacks. The other page's stream is copied as it was.
TEST(SaveQpdf, ContentTheCopyCannotTakeIsWrittenFromWhatWasRead) {
  std::string bytes = TwoPlainPages().Build();
  const size_t header = bytes.find("\n5 0 obj");
  ASSERT_NE(header, std::string::npos);
  bytes.replace(header + 3, 1, "x");  // same length: the table's offsets stay right
  SavedDoc s;
  ASSERT_TRUE(s.Open(bytes));
  ASSERT_TRUE(s.doc.pages[0].contentdecoded);
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0);
  ExpectTableMatchesObjects(out);
  const std::string text = testsupport::Run({"pdftotext", (s.dir / "out.pdf").string(), "-"}).out;
  EXPECT_NE(text.find("one"), std::string::npos) << "page 1 lost its content";
  EXPECT_NE(text.find("two"), std::string::npos);
  EXPECT_NE(out.find("5 0 obj\r<< /Length "), std::string::npos) << "written anew under its number";
  EXPECT_NE(out.find("6 0 obj\n<<"), std::string::npos) << "page 2's stream copied as it was";
  EXPECT_FALSE(s.doc.pages[0].changed) << "the page itself was not changed";
}

TEST(SaveQpdf, SharedFirstStreamGivesTheChangedPageANewNumber) {
  minipdf::Document d = TwoPlainPages();
  d.objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Resources 7 0 R >>";
  SavedDoc s;
  ASSERT_TRUE(s.Open(d));
  testsupport::SetPageContent(s.doc.pages[1], "BT /F1 12 Tf 10 10 Td (second) Tj ET");
  s.doc.pages[1].changed = true;
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0);
  const std::string p1 = testsupport::Run({"pdftotext", "-f", "1", "-l", "1", (s.dir / "out.pdf").string(), "-"}).out;
  const std::string p2 = testsupport::Run({"pdftotext", "-f", "2", "-l", "2", (s.dir / "out.pdf").string(), "-"}).out;
  EXPECT_NE(p1.find("one"), std::string::npos);
  EXPECT_NE(p2.find("second"), std::string::npos);
  EXPECT_NE(out.find("10 0 obj\r<< /Length"), std::string::npos)
      << "the planned number above the source's and the XMP packet";
}

TEST(SaveQpdf, ChangedPageWithoutContentGetsANumberOfItsOwn) {
  minipdf::Document d = TwoPlainPages();
  d.objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 7 0 R >>";
  SavedDoc s;
  ASSERT_TRUE(s.Open(d));
  testsupport::SetPageContent(s.doc.pages[1], "BT /F1 12 Tf 10 10 Td (new) Tj ET");
  s.doc.pages[1].changed = true;
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0);
  ExpectTableMatchesObjects(out);
  EXPECT_EQ(out.find("\r0 0 obj"), std::string::npos);
  EXPECT_NE(testsupport::Run({"pdftotext", "-f", "2", "-l", "2", (s.dir / "out.pdf").string(), "-"}).out.find("new"),
            std::string::npos);
}

TEST(SaveQpdf, DeletedPageDropsWhatOnlyItUsedAndKeepsWhatOthersName) {
  minipdf::Document d = TwoPlainPages();
  // The catalog's open action names page 2 directly: the page object stays, referenced, though
  // the tree drops it.
  d.objects[0] = "<< /Type /Catalog /Pages 2 0 R /OpenAction [4 0 R /Fit] >>";
  for (bool named : {false, true}) {
    SavedDoc s;
    minipdf::Document e = d;
    if (!named) e.objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
    ASSERT_TRUE(s.Open(e));
    s.doc.pages[1].deleted = true;
    const std::string out = s.Save();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0) << named;
    EXPECT_EQ(testsupport::PdfinfoPages(s.dir / "out.pdf"), 1);
    ExpectTableMatchesObjects(out);
    // Stream 6 was page 2's alone.
    EXPECT_EQ(out.find("\r6 0 obj") != std::string::npos, named) << named;
    EXPECT_EQ(out.find("\r4 0 obj") != std::string::npos, named) << named;
  }
}

TEST(SaveQpdf, ReadAnnotationsAndTheirAppearancesAreKept) {
  minipdf::Document d = TwoPlainPages();
  d.objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /Resources 7 0 R "
                 "/Annots [9 0 R << /Type /Annot /Subtype /Square /Rect [5 5 20 20] >>] >>";
  d.objects[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [9 0 R] >> >>";
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (b) /Rect [10 10 50 30] /P 3 0 R /AP << /N 10 0 R >> >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 40 20]", "0 0 1 rg 0 0 40 20 re f"));
  SavedDoc s;
  ASSERT_TRUE(s.Open(d));
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0);
  // The widget's appearance stream, as the file had it.
  EXPECT_NE(out.find("10 0 obj\n<< /Type /XObject /Subtype /Form"), std::string::npos);
  // The annotation written inline in /Annots becomes an object of its own, listed after the widget.
  EXPECT_TRUE(testsupport::RegexFound(out, R"(\r\[ 9 0 R \d+ 0 R \]\r)")) << "the widget and the square";
  EXPECT_NE(out.find("/Subtype /Square"), std::string::npos);
  const auto json = testsupport::Run({"qpdf", "--json=2", "--json-key=qpdf", (s.dir / "out.pdf").string()}).out;
  EXPECT_EQ(json.find("\"value\": null"), std::string::npos) << "no reference to a missing object";
}

TEST(SaveQpdf, NewResourcesReachKeptAndDirectDictionaries) {
  minipdf::Document d = TwoPlainPages();
  // Page 1: the shared indirect /Resources 7 (with /Font, without /XObject); page 2: direct.
  d.objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R "
                 "/Resources << /Font << /F1 8 0 R >> >> >>";
  d.Add("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >>\nstream\n\nendstream");
  d.Add("<< /Type /OCG /Name (layer) >>");
  SavedDoc s;
  ASSERT_TRUE(s.Open(d));
  TRessRename* r = s.doc.ress.Add();
  r->kind = TRessRename::rkXObject;
  r->obj = 9;
  r->newname = u"/Fm77";
  r->used = true;
  TRessRename* p = s.doc.ress.Add();
  p->kind = TRessRename::rkProperties;
  p->obj = 10;
  p->newname = u"/MC9";
  p->used = true;
  TRessRename* dup = s.doc.ress.Add();
  *dup = *r;
  dup->duplicate = true;
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0);
  const auto json = testsupport::Run({"qpdf", "--json=2", "--json-key=qpdf", (s.dir / "out.pdf").string()}).out;
  // Once into the shared dictionary (kept object 7), once into page 2's direct one.
  size_t count = 0;
  for (size_t at = json.find("\"/Fm77\": \"9 0 R\""); at != std::string::npos; at = json.find("\"/Fm77\"", at + 1))
    ++count;
  EXPECT_EQ(count, 2u);
  EXPECT_NE(json.find("\"/MC9\": \"10 0 R\""), std::string::npos) << "marked-content properties go into /Properties";
  EXPECT_NE(json.find("\"/F1\": \"8 0 R\""), std::string::npos);
}

TEST(SaveQpdf, FontsListedForDeletionTurnIntoBlanks) {
  minipdf::Document d = TwoPlainPages();
  d.objects[6] = "<< /Font << /F1 8 0 R /F2 9 0 R >> >>";
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  SavedDoc s;
  ASSERT_TRUE(s.Open(d));
  s.doc.todellist.Add()->obj = 9;
  const std::string out = s.Save();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0);
  EXPECT_EQ(out.find("/F2 9 0 R"), std::string::npos);
  EXPECT_NE(out.find("/F1 8 0 R          "), std::string::npos) << "blanked in place";
  EXPECT_EQ(out.find("\r9 0 obj"), std::string::npos);
}

TEST(SaveQpdf, CatalogPagesNamingAnotherObjectGetsTheNodeWritten) {
  // /Pages names the catalog itself as well as the tree it should: the node needs its own number.
  for (const char* catalog : {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Catalog /Pages 1 0 R /Kids [3 0 R] >>"}) {
    minipdf::Document d = TwoPlainPages();
    d.objects[0] = catalog;
    SavedDoc s;
    if (!s.Open(d)) continue;  // a catalog that is its own tree may not open at all
    const std::string out = s.Save();
    ASSERT_FALSE(out.empty()) << catalog;
    EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0) << catalog;
    EXPECT_EQ(testsupport::PdfinfoPages(s.dir / "out.pdf"), static_cast<int>(s.doc.pages.Count())) << catalog;
  }
}

TEST(SaveQpdf, FailuresLeaveEveryFileAsItWas) {
  enum Kind { kReadOnlyFolder, kWriteFails, kEscape };
  for (Kind kind : {kReadOnlyFolder, kWriteFails, kEscape}) {
    SavedDoc s;
    ASSERT_TRUE(s.Open(TwoPlainPages()));
    const fs::path folder = s.dir / "target";
    fs::create_directories(folder);
    const fs::path target = folder / "old.pdf";
    const std::string old = std::string(200000, 'x');
    WriteBytes(target, old);
    s.doc.afilename = s.source;
    const std::string source = ReadText(s.source);
    int result = -1;
    if (kind == kReadOnlyFolder) {
      if (::geteuid() == 0) {
        // root writes anywhere: a folder that does not exist fails the same way.
        result = s.doc.SavePDFNEW(s.dir / "missing" / "old.pdf");
      } else {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        result = s.doc.SavePDFNEW(target);
        fs::permissions(folder, fs::perms::owner_all);
      }
      // The file itself could not be made: said so, with the system's reason.
      ASSERT_FALSE(s.doc.errors.empty());
      EXPECT_NE(s.doc.errors.back().find(TDocument::MessageText(5)), std::u16string::npos);
      EXPECT_TRUE(s.doc.errors.back().find(u"No such file or directory") != std::u16string::npos ||
                  s.doc.errors.back().find(u"Permission denied") != std::u16string::npos)
          << testsupport::ShowUtf16(s.doc.errors.back());
      EXPECT_NE(s.doc.errors.back().find(TDocument::MessageText(56)), std::u16string::npos);
    } else if (kind == kWriteFails) {
      // The file system refuses bytes past 1 KiB, as a full disk would.
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit saved{};
      getrlimit(RLIMIT_FSIZE, &saved);
      rlimit small = saved;
      small.rlim_cur = 1024;
      setrlimit(RLIMIT_FSIZE, &small);
      // Enough content that the file passes the limit.
      std::string big;
      for (int i = 0; i < 3000; ++i) big += "BT /F1 12 Tf 10 10 Td (" + std::to_string(i * 7919) + ") Tj ET\n";
      testsupport::SetPageContent(s.doc.pages[0], big);
      s.doc.pages[0].changed = true;
      result = s.doc.SavePDFNEW(target);
      setrlimit(RLIMIT_FSIZE, &saved);
      // The file was made, then the bytes were refused: not "can not create", but why it failed.
      ASSERT_FALSE(s.doc.errors.empty());
      EXPECT_EQ(s.doc.errors.back().find(TDocument::MessageText(5)), std::u16string::npos)
          << testsupport::ShowUtf16(s.doc.errors.back());
      EXPECT_NE(s.doc.errors.back().find(u"The file was not saved: "), std::u16string::npos);
      EXPECT_NE(s.doc.errors.back().find(u"File too large"), std::u16string::npos)
          << testsupport::ShowUtf16(s.doc.errors.back());
    } else {
      s.doc.escape = true;
      result = s.doc.SavePDFNEW(target);
    }
    EXPECT_EQ(result, 0) << kind;
    EXPECT_EQ(ReadText(target), old) << kind;
    EXPECT_EQ(ReadText(s.source), source) << kind;
    EXPECT_EQ(s.doc.afilename, s.source) << kind;
    EXPECT_EQ(s.doc.notmodified, 0) << kind;
    // No temporary file is left beside the target.
    int files = 0;
    for (const auto& e : fs::directory_iterator(folder)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1) << kind;
  }
}

TEST(SaveQpdf, OptionsLastOneSaveAndCopiesKeepTheName) {
  SavedDoc s;
  ASSERT_TRUE(s.Open(TwoPlainPages()));
  s.doc.embedallfonts = s.doc.createpdfa = s.doc.removeopenaction = true;
  s.doc.refnames.insert("/F1");
  s.doc.notrealsave = 1;
  ASSERT_EQ(s.doc.SavePDFNEW(s.dir / "copy.pdf"), 1);
  EXPECT_FALSE(s.doc.embedallfonts || s.doc.createpdfa || s.doc.removeopenaction);
  EXPECT_TRUE(s.doc.refnames.empty());
  EXPECT_EQ(s.doc.afilename, s.source) << "a copy keeps the document's name";
  EXPECT_EQ(s.doc.notmodified, 0);
  // Also after a save that failed.
  s.doc.embedallfonts = true;
  EXPECT_EQ(s.doc.SavePDFNEW(s.dir / "missing" / "x.pdf"), 0);
  EXPECT_FALSE(s.doc.embedallfonts);
}

TEST(SaveQpdf, AddedContentTheWriterCannotWriteRefusesTheSave) {
  SavedDoc s;
  ASSERT_TRUE(s.Open(TwoPlainPages()));
  // Pictures added in this session have no writer yet.
  s.doc.bilder.Add()->toinclude = true;
  EXPECT_EQ(s.doc.SavePDFNEW(s.dir / "out.pdf"), 0);
  EXPECT_FALSE(fs::exists(s.dir / "out.pdf"));
  ASSERT_FALSE(s.doc.errors.empty());
  // The folder is writable: the message names the picture, not the file's creation.
  EXPECT_EQ(s.doc.errors.back().find(TDocument::MessageText(5)), std::u16string::npos);
  EXPECT_NE(s.doc.errors.back().find(u"holds no pixels"), std::u16string::npos)
      << testsupport::ShowUtf16(s.doc.errors.back());
}

TEST(SaveQpdf, BackupCopyBeforeReplacingAFile) {
  SavedDoc s;
  ASSERT_TRUE(s.Open(TwoPlainPages()));
  const fs::path target = s.dir / "kept.pdf";
  WriteBytes(target, "old bytes");
  s.doc.createbackupcopy = true;
  ASSERT_EQ(s.doc.SavePDFNEW(target), 1);
  EXPECT_EQ(ReadText(s.dir / "__history" / "kept.pdf.~1~"), "old bytes");
  EXPECT_EQ(QpdfCheckFile(target), 0);
}

TEST(SaveQpdf, ProtectedFileIsSavedNoWeakerThanItCame) {
  struct Case {
    const char* file;
    const char16_t* password;
    bool needspassword;  // the copy asks for a password as the source did
  } cases[] = {
      {"py-pdf/005-libreoffice-writer-password_libreoffice-writer-password.pdf", u"openpassword", true},
      // Opened with the owner password: the user password is not known, the owner one opens it.
      {"qpdf/enc-R2,V1,U=view,O=view.pdf", u"view", true},
      // Opened with the empty user password: the owner password is not known; the copy keeps
      // the restrictions under an owner password nobody knows.
      {"qpdf/enc-R2,V1,O=master.pdf", u"master", false},
  };
  for (const Case& c : cases) {
    const fs::path source = testsupport::Corpus(c.file);
    if (!fs::exists(source)) GTEST_SKIP() << "corpus file missing";
    TempDir dir;
    TSaveDocument doc;
    doc.headlesspasswords = {c.password};
    ASSERT_TRUE(doc.openthePDFnow(source)) << c.file;
    const fs::path out = dir / "out.pdf";
    ASSERT_EQ(doc.SaveDocumentTo(out, false), 1) << c.file;
    EXPECT_EQ(testsupport::Run({"qpdf", "--is-encrypted", out.string()}).status, 0) << c.file;
    EXPECT_EQ(testsupport::Run({"qpdf", "--requires-password", out.string()}).status == 0, c.needspassword) << c.file;
    const std::string pw = c.needspassword ? testsupport::ShowUtf16(c.password) : "";
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", "--password=" + pw, out.string()}).status, 0) << c.file;
    EXPECT_EQ(testsupport::PdfinfoPages(out, pw), static_cast<int>(doc.pages.Count())) << c.file;
    const std::string shown = testsupport::Run({"qpdf", "--show-encryption", "--password=" + pw, out.string()}).out;
    const std::string original =
        testsupport::Run({"qpdf", "--show-encryption", "--password=" + testsupport::ShowUtf16(c.password), source.string()}).out;
    // The same permissions as the source (the /P line).
    const auto pline = [](const std::string& t) { return t.substr(t.find("P = "), t.find('\n', t.find("P = ")) - t.find("P = ")); };
    EXPECT_EQ(pline(shown), pline(original)) << c.file;
    EXPECT_NE(shown.find("Supplied password is user password"), std::string::npos) << c.file << shown;
    EXPECT_EQ(doc.afilename, out);
    // The plain intermediate file is gone.
    for (const auto& e : fs::directory_iterator(PrivateTempFolder()))
      EXPECT_NE(e.path().filename().string().rfind("decrpt", 0), 0u) << e.path();
  }
}

TEST(SaveQpdf, AttachmentsLockedWithTheirOwnPasswordStayLocked) {
  // Their encrypted bytes are copied with the encryption dictionary: no password is needed.
  const fs::path source = testsupport::Corpus("qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf");
  if (!fs::exists(source)) GTEST_SKIP() << "corpus file missing";
  TempDir dir;
  TSaveDocument doc;
  ASSERT_TRUE(doc.openthePDFnow(source));
  ASSERT_FALSE(doc.lockedattachments.streams.empty());
  EXPECT_EQ(doc.SaveDocumentTo(dir / "out.pdf", false), 1);
  EXPECT_EQ(testsupport::Run({"qpdf", "--is-encrypted", (dir / "out.pdf").string()}).status, 0);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", "--password=attachment", (dir / "out.pdf").string()}).status, 0);
}

TEST(SaveQpdf, ShownBoxIsTheWrittenCropBoxInsideTheMediaBox) {
  struct Case {
    const char* boxes;
    TPageBox shown;
  };
  const Case cases[] = {
      {"/MediaBox [0 0 200 300]", {0, 0, 200, 300}},
      {"/MediaBox [0 0 200 300] /CropBox [10 20 250 400]", {10, 20, 200, 300}},
      {"/MediaBox [0 0 200 300] /CropBox [-10 -5 150 250]", {0, 0, 150, 250}},
      {"/MediaBox [50 50 200 300] /CropBox [60 70 180 290]", {60, 70, 180, 290}},
  };
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < std::size(cases); ++i) kids += std::to_string(3 + i) + " 0 R ";
  d.Add("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(std::size(cases)) + " >>");
  for (const Case& c : cases) d.Add(std::string("<< /Type /Page /Parent 2 0 R ") + c.boxes + " >>");
  SavedDoc s;
  ASSERT_TRUE(s.Open(d));
  ASSERT_EQ(s.doc.pages.Count(), std::size(cases));
  // Whatever the view last held is replaced.
  for (uint32_t p = 0; p < s.doc.pages.Count(); ++p) s.doc.pages[p].pagebox = TPageBox{1, 2, 3, 4};
  ASSERT_FALSE(s.Save().empty()) << testsupport::ShowUtf16(s.doc.saveerror);
  EXPECT_EQ(QpdfCheckFile(s.dir / "out.pdf"), 0);
  for (uint32_t p = 0; p < s.doc.pages.Count(); ++p) {
    const TPageBox& b = s.doc.pages[p].pagebox;
    const TPageBox& e = cases[p].shown;
    EXPECT_EQ(std::vector<float>({b.x1, b.y1, b.x2, b.y2}), std::vector<float>({e.x1, e.y1, e.x2, e.y2}))
        << cases[p].boxes;
  }
}
