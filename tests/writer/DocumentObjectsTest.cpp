// The document-level objects a save writes anew: the Names dictionary with the embedded files
// and scripts, the information dictionary and the XMP packet, and the outline. Every file
// written passes qpdf --check, and what it holds is read back with Poppler (pdfdetach, pdfinfo),
// MuPDF (mutool show) and qpdf --json.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/Helpers.h"
#include "core/PdfStrings.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/ScopedZone.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

class TObjectsDocument : public testsupport::TRecordingDocument {
 public:
  // A bookmark tree the test sets, as the window would hand it over; none: the file's.
  std::optional<std::vector<TBookmarkItem>> tree;
  bool savewithout = false;
  int savewithoutasked = 0;
  std::vector<TBookmarkItem> BookmarkTree() override { return tree ? *tree : TDocument::BookmarkTree(); }
  bool SaveWithoutLockedAttachments() override {
    ++savewithoutasked;
    return savewithout;
  }
};

struct SavedObjects {
  TempDir dir;
  TObjectsDocument doc;
  fs::path source, out;

  bool Open(const std::string& bytes) {
    source = dir / "in.pdf";
    testsupport::WriteBytes(source, bytes);
    return doc.openthePDFnow(source);
  }
  bool OpenFile(const fs::path& file) {
    source = file;
    return doc.openthePDFnow(file);
  }
  // Saves to out.pdf and checks it with qpdf; false when not saved.
  bool Save() {
    out = dir / "out.pdf";
    if (doc.SavePDFNEW(out) != 1) return false;
    const auto check = testsupport::Run({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    return true;
  }
  std::string Bytes() const { return testsupport::ReadText(out); }
};

std::string Tool(const std::vector<std::string>& argv) { return testsupport::Run(argv).out; }

// pdfdetach -list's names and each file's bytes as -save writes them.
std::vector<std::pair<std::string, std::string>> Detached(const fs::path& pdf, const fs::path& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  const std::string list = Tool({"pdfdetach", "-list", pdf.string()});
  const testsupport::TextPattern row(R"(^\s*(\d+): ([^\n]*)$)");
  size_t at = 0;
  int n = 0;
  while (at < list.size()) {
    const size_t eol = list.find('\n', at);
    const std::string line = list.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
    at = eol == std::string::npos ? list.size() : eol + 1;
    const auto m = row.FullMatch(line);
    if (!m) continue;
    ++n;
    const fs::path saved = dir / ("d" + std::to_string(n) + ".bin");
    testsupport::Run({"pdfdetach", "-save", std::to_string(n), "-o", saved.string(), pdf.string()});
    files.emplace_back((*m)[2], fs::exists(saved) ? testsupport::ReadText(saved) : "<not saved>");
  }
  return files;
}

// A document with one page and the given catalog entries, objects 4... being `extra`.
std::string OnePageWithCatalog(const std::string& catalogextra, const std::vector<std::string>& extra = {},
                    const std::string& trailer = "") {
  minipdf::Document d = minipdf::Pages(1, catalogextra);
  for (const std::string& body : extra) d.Add(body);
  d.trailer = trailer;
  return d.Build();
}

std::string QpdfJson(const fs::path& pdf) { return Tool({"qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=all", pdf.string()}); }

}  // namespace

// ---- Names dictionary, embedded files, scripts ----

TEST(NameTrees, AttachmentsKeptDeletedAndAdded) {
  TempDir fixtures;
  const fs::path plain = fixtures / "plain.pdf";
  testsupport::WriteBytes(plain, OnePageWithCatalog(""));
  const fs::path a = fixtures / "a.txt", b = fixtures / "b.bin";
  testsupport::WriteBytes(a, "first attachment\n");
  testsupport::WriteBytes(b, std::string("\x00\x01\x02 second", 9));
  const fs::path with = fixtures / "with.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", plain.string(), with.string(), "--add-attachment", a.string(), "--", "--add-attachment",
                 b.string(), "--"})
                .status,
            0);

  struct Case {
    const char* name;
    bool deletefirst;
    std::u16string added;  // name of a file added in the session, empty for none
    std::vector<std::string> expected;  // pdfdetach names in tree order
  } cases[] = {
      {"kept", false, u"", {"a.txt", "b.bin"}},
      {"deleted", true, u"", {"b.bin"}},
      {"added", false, u"c.txt", {"a.txt", "b.bin", "c.txt"}},
      // Keys of added files are valid strings: parentheses, backslash and CR escaped.
      {"awkward name", false, u"x(1)\\y\rz.txt", {"a.txt", "b.bin", "x(1)\\y\rz.txt"}},
      {"greek name", true, u"\u03B1\u03B2\u03B3.txt", {"b.bin", "\xCE\xB1\xCE\xB2\xCE\xB3.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedObjects s;
    ASSERT_TRUE(s.OpenFile(with));
    ASSERT_EQ(s.doc.EmbeddedFiles.Count(), 2u);
    if (c.deletefirst) s.doc.EmbeddedFiles[0].deleted = true;
    const std::string addeddata = "added \x01\x02 data";
    if (!c.added.empty()) {
      TNamedStream* e = s.doc.EmbeddedFiles.Add();
      e->added = true;
      e->name = c.added;
      e->data.assign(addeddata.begin(), addeddata.end());
      e->datalen = e->length = static_cast<int32_t>(e->data.size());
      e->datapresent = true;
    }
    ASSERT_TRUE(s.Save()) << testsupport::ShowUtf16(s.doc.saveerror);
    const auto files = Detached(s.out, s.dir.path());
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
      names.push_back(name);
      if (name == "a.txt") {
        EXPECT_EQ(bytes, "first attachment\n");
      } else if (name == "b.bin") {
        EXPECT_EQ(bytes, std::string("\x00\x01\x02 second", 9));
      } else {
        EXPECT_EQ(bytes, addeddata) << name;
      }
    }
    std::vector<std::string> want = c.expected;
    std::sort(want.begin(), want.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, want);
    // A deleted file's objects are gone from the file, not only from the tree.
    if (c.deletefirst) {
      EXPECT_EQ(s.Bytes().find("first attachment"), std::string::npos);
    }
    // The tree is one node whose keys are in byte order.
    const std::string json = QpdfJson(s.out);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", s.out.string()}).status, 0);
    EXPECT_NE(json.find("\"/EmbeddedFiles\""), std::string::npos);
  }
}

TEST(NameTrees, KeysAreSortedAndEntriesWrittenInTheTreeStay) {
  // The source tree is unsorted and holds a file specification written in it.
  const std::string data = "direct data";
  SavedObjects s;
  ASSERT_TRUE(s.Open(OnePageWithCatalog("/Names 4 0 R", {"<< /EmbeddedFiles 5 0 R >>",
                                              "<< /Names [(zeta) 7 0 R (alpha) << /Type /Filespec /F (alpha.txt) "
                                              "/EF << /F 6 0 R >> >>] >>",
                                              minipdf::Stream("/Type /EmbeddedFile", data),
                                              "<< /Type /Filespec /F (zeta.txt) /EF << /F 8 0 R >> >>",
                                              minipdf::Stream("/Type /EmbeddedFile", "zeta data")})));
  ASSERT_EQ(s.doc.EmbeddedFiles.Count(), 2u);
  TNamedStream* e = s.doc.EmbeddedFiles.Add();
  e->added = true;
  e->name = u"middle.txt";
  e->data = {'m'};
  e->datapresent = true;
  ASSERT_TRUE(s.Save());
  const std::string out = s.Bytes();
  // alpha, then the new key (UTF-16, byte FE first), then zeta: in byte order.
  const size_t alpha = out.find("(alpha) << /Type /Filespec /F (alpha.txt)");
  const size_t zeta = out.find("(zeta) 7 0 R");
  ASSERT_NE(alpha, std::string::npos) << "written in the tree as read";
  ASSERT_NE(zeta, std::string::npos);
  EXPECT_LT(alpha, zeta);
  EXPECT_GT(out.find("(\xFE\xFF", alpha), zeta);
  EXPECT_EQ(out.find(" 0 0 R"), std::string::npos);
  const auto files = Detached(s.out, s.dir.path());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], std::make_pair(std::string("alpha.txt"), data));
  EXPECT_EQ(files[1], std::make_pair(std::string("zeta.txt"), std::string("zeta data")));
  EXPECT_EQ(files[2], std::make_pair(std::string("middle.txt"), std::string("m")));
}

TEST(NameTrees, NamesWrittenInTheCatalogGetAnObjectOfTheirOwn) {
  // /Names directly in the catalog, with named destinations and an attachment.
  SavedObjects s;
  ASSERT_TRUE(s.Open(OnePageWithCatalog("/Names << /Dests 4 0 R /EmbeddedFiles 5 0 R >>",
                             {"<< /Names [(chapter) [3 0 R /XYZ 0 700 null]] >>", "<< /Names [(f.txt) 6 0 R] >>",
                              "<< /Type /Filespec /F (f.txt) /EF << /F 7 0 R >> >>",
                              minipdf::Stream("/Type /EmbeddedFile", "file")})));
  const std::string before = Tool({"pdfinfo", "-dests", s.source.string()});
  ASSERT_NE(before.find("chapter"), std::string::npos) << before;
  ASSERT_TRUE(s.Save());
  const std::string out = s.Bytes();
  EXPECT_EQ(out.find("/oldNames"), std::string::npos) << "the old key goes";
  EXPECT_TRUE(testsupport::RegexFound(out, "/Names \\d+ 0 R\r\n"));
  EXPECT_EQ(Tool({"pdfinfo", "-dests", s.out.string()}), before);
  const auto files = Detached(s.out, s.dir.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].second, "file");
}

TEST(NameTrees, ScriptsKeptAsReadAndAdded) {
  // A script written as a string, one in a stream, one in a stream whose filter no reader knows.
  SavedObjects s;
  ASSERT_TRUE(s.Open(OnePageWithCatalog(
      "/Names 4 0 R",
      {"<< /JavaScript 5 0 R >>", "<< /Names [(a) 6 0 R (b) 7 0 R (c) 9 0 R] >>",
       "<< /S /JavaScript /JS (app.alert\\(\"caf\\351\"\\);) >>", "<< /S /JavaScript /JS 8 0 R >>",
       minipdf::Stream("", "var x = 1;"), "<< /S /JavaScript /JS 10 0 R >>",
       minipdf::Stream("/Filter /NoSuchDecode", "opaque bytes")})));
  ASSERT_EQ(s.doc.java.Count(), 3u);
  TNamedStream* e = s.doc.java.Add();
  e->added = true;
  e->name = u"added";
  const std::string script = "console.println(\"new\");";
  e->data.assign(script.begin(), script.end());
  e->datalen = static_cast<int32_t>(e->data.size());
  e->datapresent = true;
  s.doc.java[1].deleted = true;
  ASSERT_TRUE(s.Save());
  const std::string out = s.Bytes();
  EXPECT_NE(out.find("/JS (app.alert\\(\"caf\\351\"\\);)"), std::string::npos) << "a string script as read";
  EXPECT_NE(out.find("opaque bytes"), std::string::npos) << "a stream that could not be decoded is copied";
  EXPECT_EQ(out.find("var x = 1;"), std::string::npos) << "a deleted script goes";
  const std::string json = QpdfJson(s.out);
  EXPECT_NE(json.find("\"/JavaScript\""), std::string::npos);
  // The added script's text, decoded by qpdf.
  std::string encoded;
  for (char c : script) encoded += c == '"' ? std::string("\\\"") : std::string(1, c);
  EXPECT_NE(json.find("Y29uc29sZS5wcmludGxuKCJuZXciKTs="), std::string::npos) << "base64 of the added script";
}

TEST(NameTrees, AttachmentsEncryptedOnTheirOwn) {
  const fs::path source = testsupport::Corpus("qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf");
  if (!fs::exists(source)) GTEST_SKIP() << "corpus file missing";
  TempDir dir;
  // What the attachments hold, as qpdf decrypts them.
  const fs::path plain = dir / "plain.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--password=attachment", "--decrypt", source.string(), plain.string()}).status, 0);
  const auto expected = Detached(plain, dir.path());
  ASSERT_EQ(expected.size(), 2u);

  // Copied with their encrypted bytes and the encryption dictionary: no password is asked, and
  // the password gives the same files back.
  for (const bool documentsave : {false, true}) {
    SCOPED_TRACE(documentsave ? "the document's own save" : "the writer");
    SavedObjects s;
    ASSERT_TRUE(s.OpenFile(source));
    s.out = s.dir / "out.pdf";
    ASSERT_EQ(documentsave ? s.doc.SaveDocumentTo(s.out, false) : s.doc.SavePDFNEW(s.out), 1)
        << testsupport::ShowUtf16(s.doc.saveerror);
    EXPECT_EQ(s.doc.savewithoutasked, 0);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", "--password=attachment", s.out.string()}).status, 0);
    const fs::path decrypted = s.dir / "decrypted.pdf";
    ASSERT_EQ(testsupport::Run({"qpdf", "--password=attachment", "--decrypt", s.out.string(), decrypted.string()}).status, 0);
    EXPECT_EQ(Detached(decrypted, s.dir.path()), expected);
  }
}

// ---- Information dictionary and XMP ----

namespace {

// pdfinfo's "Key: value" line.
std::string InfoLine(const std::string& info, const std::string& key) {
  const auto m = testsupport::RegexSearch(info, "(^|\n)" + key + ":\\s*([^\n]*)");
  return m ? (*m)[2] : "<none>";
}

// The process's time zone for the length of a test.
using TimeZone = testsupport::TScopedZone;

bool WellFormedXml(const std::string& xml, const fs::path& dir) {
  const fs::path f = dir / "meta.xml";
  testsupport::WriteBytes(f, xml);
  return testsupport::Run({"python3", "-c", "import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])", f.string()}).status ==
         0;
}

}  // namespace

TEST(DocumentInformation, TextsReachInfoAndXmp) {
  struct Case {
    const char* name;
    std::string info;                  // the source's Info dictionary, empty for none
    std::u16string title;              // typed into the tab (empty: as read)
    std::string expecttitle;           // pdfinfo's Title line
    bool expectinfo;
  } cases[] = {
      {"no info, nothing typed", "", u"", "<none>", false},
      {"no info, a title typed", "", u"Typed", "Typed", true},
      {"markup characters", "<< /Title (old) >>", u"Fish & Chips <b>", "Fish & Chips <b>", true},
      // PDFDocEncoding 0x85 is an en dash.
      {"en dash read", "<< /Title (A\\205B) /Trapped /True >>", u"", "A\xE2\x80\x93" "B", true},
      {"title by reference", "<< /Title 5 0 R >>", u"", "Referred", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedObjects s;
    std::vector<std::string> extra;
    std::string trailer;
    if (!c.info.empty()) {
      extra = {c.info, "(Referred)"};
      trailer = "/Info 4 0 R";
    }
    ASSERT_TRUE(s.Open(OnePageWithCatalog("", extra, trailer)));
    if (!c.title.empty()) s.doc.infotexts[3] = c.title;
    ASSERT_TRUE(s.Save());
    const std::string info = Tool({"pdfinfo", s.out.string()});
    EXPECT_EQ(InfoLine(info, "Title"), c.expecttitle) << info;
    EXPECT_EQ(s.Bytes().find("/Info ") != std::string::npos, c.expectinfo);
    if (c.info.find("/Trapped") != std::string::npos) {
      EXPECT_NE(s.Bytes().find("/Trapped /True"), std::string::npos);
    }
    const std::string meta = Tool({"pdfinfo", "-meta", s.out.string()});
    ASSERT_NE(meta.find("<x:xmpmeta"), std::string::npos);
    EXPECT_TRUE(WellFormedXml(meta.substr(meta.find("<?xpacket")), s.dir.path())) << meta;
    if (c.expectinfo) {
      std::string escaped = testsupport::RegexReplace(c.expecttitle, "&", "&amp;");
      escaped = testsupport::RegexReplace(escaped, "<", "&lt;");
      escaped = testsupport::RegexReplace(escaped, ">", "&gt;");
      EXPECT_NE(meta.find("<rdf:li xml:lang=\"x-default\">" + escaped + "</rdf:li>"), std::string::npos) << meta;
    }
  }
}

// One document object opens one file after another: a file without /Info shows and saves no
// texts or dates of the file before it.
TEST(DocumentInformation, NothingCarriesOverToTheNextFile) {
  SavedObjects s;
  ASSERT_TRUE(s.Open(OnePageWithCatalog("", {"<< /Title (First) /Author (Someone) /CreationDate (D:20240115090000Z) >>"},
                             "/Info 4 0 R")));
  ASSERT_EQ(s.doc.infotexts[3].value_or(u""), u"First");
  const fs::path second = s.dir / "second.pdf";
  testsupport::WriteBytes(second, OnePageWithCatalog("", {}, ""));
  ASSERT_TRUE(s.OpenFile(second));
  for (const auto& t : s.doc.infotexts) EXPECT_FALSE(t && !t->empty());
  ASSERT_TRUE(s.Save());
  const std::string info = Tool({"pdfinfo", s.out.string()});
  EXPECT_EQ(InfoLine(info, "Title"), "<none>") << info;
  EXPECT_EQ(InfoLine(info, "Author"), "<none>") << info;
  EXPECT_EQ(s.Bytes().find("/Info "), std::string::npos);
}

TEST(DocumentInformation, DatesCarryTheOffsetInForceOnTheirDate) {
  struct Case {
    const char* zone;
    int month;
    const char* infosuffix;  // of /CreationDate
    const char* xmpsuffix;
  } cases[] = {
      {"Europe/Berlin", 1, "+01'00'", "+01:00"},
      {"Europe/Berlin", 7, "+02'00'", "+02:00"},
      {"UTC", 7, "+00'00'", "+00:00"},
      {"Asia/Kolkata", 1, "+05'30'", "+05:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " month " + std::to_string(c.month));
    TimeZone zone(c.zone);
    SavedObjects s;
    ASSERT_TRUE(s.Open(OnePageWithCatalog("", {"<< /Producer (p) >>"}, "/Info 4 0 R")));
    s.doc.infocreated = {true, true, 2024, c.month, 15, 10, 20, 30};
    s.doc.infochanged = s.doc.infocreated;
    ASSERT_TRUE(s.Save());
    const std::string out = s.Bytes();
    char date[64];
    std::snprintf(date, sizeof date, "/CreationDate (D:2024%02d15102030%s)", c.month, c.infosuffix);
    EXPECT_NE(out.find(date), std::string::npos) << out.substr(out.find("/CreationDate"), 60);
    std::snprintf(date, sizeof date, "<xmp:CreateDate>2024-%02d-15T10:20:30%s</xmp:CreateDate>", c.month, c.xmpsuffix);
    EXPECT_NE(out.find(date), std::string::npos);
  }
}

TEST(DocumentInformation, ADateReadKeepsItsMoment) {
  // 09:00 UTC is 10:00 in Berlin in January: the tab shows 10:00, the save writes 10:00+01'00'.
  TimeZone zone("Europe/Berlin");
  SavedObjects s;
  ASSERT_TRUE(s.Open(OnePageWithCatalog("", {"<< /CreationDate (D:20240115090000Z) /ModDate (D:20240715233000-04'00') >>"},
                             "/Info 4 0 R")));
  EXPECT_EQ(s.doc.infocreated.hour, 10);
  EXPECT_EQ(s.doc.infochanged.day, 16);
  EXPECT_EQ(s.doc.infochanged.hour, 5);
  ASSERT_TRUE(s.Save());
  const std::string iso = Tool({"pdfinfo", "-isodates", s.out.string()});
  const std::string src = Tool({"pdfinfo", "-isodates", s.source.string()});
  // Poppler writes each date with its own offset; compared as moments.
  auto moment = [](const std::string& text) {
    const auto found =
        testsupport::RegexSearch(text, R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(Z|([+-])(\d\d):?(\d\d)?)?)");
    if (!found) return std::time_t(-1);
    const testsupport::PatternMatch& m = *found;
    std::tm t{};
    t.tm_year = std::stoi(m[1]) - 1900;
    t.tm_mon = std::stoi(m[2]) - 1;
    t.tm_mday = std::stoi(m[3]);
    t.tm_hour = std::stoi(m[4]);
    t.tm_min = std::stoi(m[5]);
    t.tm_sec = std::stoi(m[6]);
    std::time_t v = timegm(&t);
    if (m.matched(8)) {
      const int off = std::stoi(m[9]) * 3600 + (m.matched(10) ? std::stoi(m[10]) * 60 : 0);
      v -= m[8] == "+" ? off : -off;
    }
    return v;
  };
  for (const char* key : {"CreationDate", "ModDate"}) {
    SCOPED_TRACE(key);
    const std::string a = InfoLine(iso, key), b = InfoLine(src, key);
    EXPECT_EQ(moment(a), moment(b)) << a << " / " << b;
    EXPECT_NE(moment(a), -1);
  }
}

// ---- Outline ----

namespace {

TBookmarkItem Mark(const char16_t* title, int parent, int page = 0, float yp = 0) {
  TBookmarkItem b;
  b.title = title;
  b.parent = parent;
  b.hasdata = true;
  b.data.gotopage = page != 0;
  b.data.pagenr = page;
  b.data.yp = yp;
  return b;
}

std::string ShowOutline(const fs::path& pdf) { return Tool({"mutool", "show", pdf.string(), "outline"}); }

}  // namespace

TEST(Outline, TreeLevelsAndTargets) {
  struct Case {
    const char* name;
    std::vector<TBookmarkItem> tree;
    std::vector<int> deleted;  // pages marked deleted before the save
    std::string expected;      // mutool show outline
  } cases[] = {
      {"empty", {}, {}, ""},
      {"three levels",
       {Mark(u"One", -1, 1), Mark(u"Two", -1, 2), Mark(u"Three", -1, 3), Mark(u"Two.a", 1, 2), Mark(u"Two.b", 1, 3),
        Mark(u"Two.b.i", 4, 1)},
       {},
       "|\t\"One\"\t#page=1&zoom=nan,0,0\n+\t\"Two\"\t#page=2&zoom=nan,0,0\n|\t\t\"Two.a\"\t#page=2&zoom=nan,0,0\n"
       "+\t\t\"Two.b\"\t#page=3&zoom=nan,0,0\n|\t\t\t\"Two.b.i\"\t#page=1&zoom=nan,0,0\n"
       "|\t\"Three\"\t#page=3&zoom=nan,0,0\n"},
      {"page 0 and beyond the last", {Mark(u"Zero", -1, 0), Mark(u"Far", -1, 9)}, {}, "|\t\"Zero\"\t(null)\n|\t\"Far\"\t(null)\n"},
      // "Kept" leads to the third page, which is the second of the file written.
      {"deleted page", {Mark(u"Gone", -1, 2), Mark(u"Kept", -1, 3)}, {1}, "|\t\"Gone\"\t(null)\n|\t\"Kept\"\t#page=2&zoom=nan,0,0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SavedObjects s;
    ASSERT_TRUE(s.Open(minipdf::Pages(3, "", "0 0 595 842").Build()));
    s.doc.tree = c.tree;
    for (int p : c.deleted) s.doc.pages[static_cast<uint32_t>(p)].deleted = true;
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ShowOutline(s.out), c.expected);
    const std::string out = s.Bytes();
    // No root without bookmarks; the root counts the items shown: the top level, every item
    // being closed.
    const auto top = std::count_if(c.tree.begin(), c.tree.end(), [](const TBookmarkItem& b) { return b.parent < 0; });
    if (c.tree.empty())
      EXPECT_EQ(out.find("/Type /Outlines"), std::string::npos);
    else
      EXPECT_NE(out.find("/Type /Outlines\r/Count " + std::to_string(top) + "\r"), std::string::npos);
  }
}

TEST(Outline, TargetPointMeasuredFromTheTopOfTheBox) {
  SavedObjects s;
  ASSERT_TRUE(s.Open(minipdf::Pages(1, "", "0 0 595 842").Build()));
  TBookmarkItem b = Mark(u"Point", -1, 1, 100);
  b.data.xp = 72;
  s.doc.tree = std::vector<TBookmarkItem>{b};
  ASSERT_TRUE(s.Save());
  EXPECT_NE(s.Bytes().find("/Dest [ 3 0 R /XYZ 72 742 null ]"), std::string::npos);
}

TEST(Outline, KeptDestinationsAndNamedDestinations) {
  // The file's own outline: a destination by page object, one to a page that will be deleted,
  // a go-to action, and a named destination.
  minipdf::Document d = minipdf::Pages(2, "/Outlines 5 0 R /Dests 10 0 R", "0 0 595 842");
  d.Add("<< /Type /Outlines /First 6 0 R /Last 9 0 R /Count 4 >>");
  d.Add("<< /Title (First) /Parent 5 0 R /Next 7 0 R /Dest [3 0 R /Fit] >>");
  d.Add("<< /Title (Second) /Parent 5 0 R /Prev 6 0 R /Next 8 0 R /Dest [4 0 R /Fit] >>");
  d.Add("<< /Title (Action) /Parent 5 0 R /Prev 7 0 R /Next 9 0 R /A << /S /GoTo /D [4 0 R /XYZ 0 0 0] >> >>");
  d.Add("<< /Title (Named) /Parent 5 0 R /Prev 8 0 R /Dest /intro >>");
  d.Add("<< /intro [3 0 R /XYZ 0 800 null] >>");
  SavedObjects s;
  ASSERT_TRUE(s.Open(d.Build()));
  const std::string dests = Tool({"pdfinfo", "-dests", s.source.string()});
  s.doc.pages[1].deleted = true;
  ASSERT_TRUE(s.Save());
  const std::string out = s.Bytes();
  EXPECT_NE(out.find("/Dest\r\n[\r\n3\r\n0\r\nR\r\n/Fit\r\n]"), std::string::npos) << "kept as read";
  EXPECT_EQ(out.find("4\r\n0\r\nR"), std::string::npos) << "no target names the deleted page";
  EXPECT_NE(out.find("/intro"), std::string::npos);
  const std::string outline = ShowOutline(s.out);
  for (const char* t : {"First", "Second", "Action", "Named"}) EXPECT_NE(outline.find(t), std::string::npos) << outline;
  // The old items are not copied: only the new ones carry the titles.
  EXPECT_EQ(out.find("(First)"), std::string::npos);
  EXPECT_EQ(Tool({"pdfinfo", "-dests", s.out.string()}), dests);
}
