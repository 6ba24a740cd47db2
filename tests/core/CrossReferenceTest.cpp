// Opening a file down to its object table: end-of-file marker, startxref, the chain of sections,
// the check of the table, the catalog and the repair pass. Offsets are compared with qpdf's
// (--show-xref) on the shared corpus and on damaged copies of it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/PdfFile.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using vellumor::TPdfFile;
namespace fs = std::filesystem;

namespace {

// Writes classic PDF files whose offsets are right by construction.
class PdfBuilder {
 public:
  // Size() counts the header, so object offsets come out right without correction. With the
  // default header of 9 + 6 bytes, the first object starts at 15.
  explicit PdfBuilder(std::string header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") : text(std::move(header)) {}

  // Notes the start before appending, so the offset is that of the object number. Adding a number
  // a second time overwrites both maps: offsets then names the newest copy, which is what a reader
  // following the update must find.
  int32_t Obj(int n, const std::string& body, int gen = 0) {
    int32_t at = Size();
    offsets[n] = at;
    pending_[n] = {at, gen};
    text += std::to_string(n) + " " + std::to_string(gen) + " obj\n" + body + "\nendobj\n";
    return at;
  }

  // A section listing the objects added since the last one (and the free head in the first),
  // its trailer, startxref and %%EOF. Returns the section's offset.
  int32_t Section(const std::string& trailer) {
    int32_t at = Size();
    // Works on a copy because pending_ is emptied below; the next section then lists only objects
    // added after this one, as an incremental update does.
    std::map<int, std::pair<int32_t, int>> rows = pending_;
    // Generation -1 is an internal mark for the free entry, printed below as 65535 with type f.
    if (first_) rows[0] = {0, -1};
    first_ = false;
    pending_.clear();
    text += "xref\n";
    // Rows are split into subsections of consecutive numbers. Objects 0 to 3 give one head "0 4";
    // an update holding 3 and 4 gives "3 2"; a gap in the numbers starts a new head.
    for (auto it = rows.begin(); it != rows.end();) {
      auto end = it;
      int count = 0;
      while (end != rows.end() && end->first == it->first + count) ++end, ++count;
      text += std::to_string(it->first) + " " + std::to_string(count) + "\n";
      for (; it != end; ++it) {
        char row[32];
        bool free = it->second.second < 0;
        // Each row is exactly 20 bytes: 10 digits, space, 5 digits, space, type letter, space,
        // newline. The classic table format requires this fixed width, so the blank before the
        // newline must stay.
        std::snprintf(row, sizeof row, "%010d %05d %c \n", it->second.first, free ? 65535 : it->second.second,
                      free ? 'f' : 'n');
        text += row;
      }
    }
    text += "trailer\n<< " + trailer + " >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    return at;
  }

  int32_t Size() const { return static_cast<int32_t>(text.size()); }

  // Public so that tests can cut, patch or pad the finished bytes; offsets keeps the positions
  // from before such damage.
  std::string text;
  std::map<int, int32_t> offsets;

 private:
  // Offset and generation by object number, waiting for the next Section call.
  std::map<int, std::pair<int32_t, int>> pending_;
  bool first_ = true;
};

// Catalog 1, pages 2, page 3.
PdfBuilder ThreeObjects(std::string header = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") {
  // Returns without a section, so the caller can still add objects and choose the trailer.
  PdfBuilder b(std::move(header));
  b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  return b;
}

// What one opening left behind. FindCatalog can clear er through the repair pass, so its value
// straight after ReadCrossReference is kept apart in erAfterXref.
struct Opened {
  int32_t result = -1;
  bool erAfterXref = false;
  // Held by pointer, so an Opened can be returned by value without copying or moving the TPdfFile
  // itself.
  std::unique_ptr<TPdfFile> f = std::make_unique<TPdfFile>();
};

// Runs the opening steps in the order they depend on: reset, load the bytes, read the table, find
// the catalog. The cases below expect result 0 when a classic table was reached, even if er is set
// later, and 1 when none was or a cross-reference stream is involved.
Opened Open(const std::string& text) {
  Opened o;
  o.f->ResetForOpening();
  o.f->LoadFileBytes(std::vector<uint8_t>(text.begin(), text.end()));
  o.result = o.f->ReadCrossReference();
  o.erAfterXref = o.f->er;
  o.f->FindCatalog();
  return o;
}

void ExpectOffsets(const TPdfFile& f, const std::map<int, int32_t>& offsets) {
  for (const auto& [n, offset] : offsets) {
    // Guards the index into objs below. A failed ASSERT leaves only this helper, and the calling
    // test goes on.
    ASSERT_LT(n, f.aobs) << "object " << n;
    EXPECT_TRUE(f.objs[n].inuse) << "object " << n;
    EXPECT_EQ(f.objs[n].offset, offset) << "object " << n;
  }
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Searches from the end, so the newest section is the one changed. If nothing matches, the test
  // fails but the text comes back unchanged.
  size_t p = text.rfind(from);
  EXPECT_NE(p, std::string::npos) << from;
  if (p != std::string::npos) text.replace(p, from.size(), to);
  return text;
}

TEST(CrossReference, PlainFileOpensOnTheDirectRoad) {
  PdfBuilder b = ThreeObjects();
  int32_t xref = b.Section("/Size 4 /Root 1 0 R /Info 3 0 R");
  Opened o = Open(b.text);
  EXPECT_EQ(o.result, 0);
  EXPECT_FALSE(o.f->er);
  EXPECT_EQ(o.f->gxref, xref);
  // The index is 2 for version 1.4 and 3 for 1.5; the last opening test expects -1 for a 2.0
  // header.
  EXPECT_EQ(o.f->versionindex, 2);
  EXPECT_EQ(o.f->HeaderVersion(), "1.4");
  EXPECT_EQ(o.f->rootobj, 1);
  EXPECT_TRUE(o.f->infosetted);
  EXPECT_FALSE(o.f->alreadyscanned);
  // The free head, object 0, is not counted.
  EXPECT_EQ(o.f->ObjectsInUse(), 3);
  ExpectOffsets(*o.f, b.offsets);

  // Bytes after the marker are tolerated; a marker cut to "%%EO" is found too.
  Opened trailing = Open(b.text + "\r\n garbage after the end \n\n");
  EXPECT_EQ(trailing.result, 0);
  EXPECT_EQ(trailing.f->gxref, xref);
  Opened cut = Open(b.text.substr(0, b.text.size() - 2) + "\n");
  EXPECT_EQ(cut.result, 0);
  EXPECT_EQ(cut.f->gxref, xref);
}

TEST(CrossReference, StartxrefOffByAFewBytesUsesTheNearestXref) {
  PdfBuilder b = ThreeObjects();
  int32_t xref = b.Section("/Size 4 /Root 1 0 R");
  // The distances land on different bytes: -7 on the start of the preceding "endobj", 2 and 3
  // inside the keyword itself, and 9 past "xref" and "0 4" on the first row.
  for (int delta : {-7, -3, -1, 2, 3, 9}) {
    // The newlines around the number keep the match to the startxref value. That value stands
    // after the table, so even a change in its digit count would move no object.
    std::string text = Replace(b.text, "\n" + std::to_string(xref) + "\n", "\n" + std::to_string(xref + delta) + "\n");
    Opened o = Open(text);
    EXPECT_EQ(o.result, 0) << delta;
    EXPECT_FALSE(o.f->er) << delta;
    EXPECT_FALSE(o.f->alreadyscanned) << delta;
    ExpectOffsets(*o.f, b.offsets);
  }
}

TEST(CrossReference, UpdateSectionsAlongPrev) {
  PdfBuilder b = ThreeObjects();
  int32_t base = b.Section("/Size 4 /Root 1 0 R");
  // Object 3 is written again, so offsets[3] now names this copy while the base table still lists
  // the old one. The newer section must win.
  b.Obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  b.Obj(4, "(new)");
  int32_t update = b.Section("/Size 5 /Root 1 0 R /Prev " + std::to_string(base));
  Opened o = Open(b.text);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.f->gxref, update);
  ExpectOffsets(*o.f, b.offsets);  // object 3 from the update, 1 and 2 from the base
  EXPECT_FALSE(o.f->alreadyscanned);
}

TEST(CrossReference, PrevChainsThatLoopEndAfterOneRound) {
  // Three sections; the oldest points back at the newest (a cycle longer than two).
  PdfBuilder b = ThreeObjects();
  // The newest section's offset is not known yet, so nine digits hold its place until the finished
  // text is patched.
  int32_t a = b.Section("/Size 4 /Root 1 0 R /Prev 999999999");
  b.Obj(4, "(four)");
  int32_t c = b.Section("/Size 5 /Root 1 0 R /Prev " + std::to_string(a));
  b.Obj(5, "(five)");
  int32_t newest = b.Section("/Size 6 /Root 1 0 R /Prev " + std::to_string(c));
  char padded[16];
  std::snprintf(padded, sizeof padded, "%09d", newest);  // same length: no offset moves
  std::string text = Replace(b.text, "/Prev 999999999", std::string("/Prev ") + padded);
  Opened o = Open(text);
  EXPECT_FALSE(o.f->er);
  // One object from each section: 1 from the oldest, 4 from the middle, 5 from the newest. The
  // whole chain must have been walked before the loop was noticed.
  ExpectOffsets(*o.f, {{1, b.offsets[1]}, {4, b.offsets[4]}, {5, b.offsets[5]}});

  // A section whose /Prev names itself.
  PdfBuilder self = ThreeObjects();
  // Section takes its offset before writing anything, so the size now is the position it will
  // have.
  int32_t at = self.Size();
  self.Section("/Size 4 /Root 1 0 R /Prev " + std::to_string(at));
  Opened s = Open(self.text);
  EXPECT_EQ(s.result, 0);
  ExpectOffsets(*s.f, self.offsets);
}

TEST(CrossReference, ShiftedTableIsRepairedByOneScan) {
  PdfBuilder b = ThreeObjects();
  b.Section("/Size 4 /Root 1 0 R");
  // Eight bytes with the newline, so object 1 moves from 15 to 23.
  const std::string pad = "% seven\n";
  std::string text = b.text;
  // Goes in after the version line, leaving the header at offset 0 while the table rows and the
  // startxref value all become 8 too small.
  text.insert(text.find('\n') + 1, pad);
  Opened o = Open(text);
  EXPECT_EQ(o.result, 0);
  EXPECT_FALSE(o.f->er);
  EXPECT_TRUE(o.f->alreadyscanned);
  std::map<int, int32_t> shifted;
  for (auto [n, off] : b.offsets) shifted[n] = off + static_cast<int32_t>(pad.size());
  ExpectOffsets(*o.f, shifted);
}

TEST(CrossReference, MissingCatalogIsFoundByTheRepairPass) {
  PdfBuilder b = ThreeObjects();
  // Object 9 is not in the table, so the catalog lookup fails although the table itself is right.
  b.Section("/Size 4 /Root 9 0 R");
  Opened o = Open(b.text);
  EXPECT_EQ(o.result, 0);
  EXPECT_FALSE(o.f->er);
  EXPECT_EQ(o.f->rootobj, 1);
  EXPECT_TRUE(o.f->failedcatalog);
  // The number that failed is kept even after rootobj has been replaced by the catalog the repair
  // found.
  EXPECT_EQ(o.f->failedcatalogobj, 9);

  // A catalog that is no dictionary fails the same way.
  PdfBuilder n = ThreeObjects();
  n.Obj(4, "42");
  n.Section("/Size 5 /Root 4 0 R");
  Opened o2 = Open(n.text);
  EXPECT_FALSE(o2.f->er);
  EXPECT_EQ(o2.f->rootobj, 1);
}

TEST(CrossReference, RepairPassAfterAnEarlierScanStillFindsObjects) {
  // The table check scans (offsets shifted), then the catalog fails: the repair pass empties
  // the table and must fill it again although a scan ran already.
  PdfBuilder b = ThreeObjects();
  b.Section("/Size 4 /Root 0 0 R");
  std::string text = b.text;
  text.insert(text.find('\n') + 1, "%pad\n");
  Opened o = Open(text);
  EXPECT_TRUE(o.f->alreadyscanned);
  EXPECT_FALSE(o.f->er);
  EXPECT_EQ(o.f->ObjectsInUse(), 3);
  EXPECT_EQ(o.f->rootobj, 1);
}

TEST(CrossReference, RepairPassTakesTheLastTrailerWithEachKey) {
  // No end-of-file marker: the rewriting road, but the repair pass still finds the root.
  PdfBuilder b = ThreeObjects();
  b.Section("/Size 4 /Root 1 0 R");
  // Cuts off the startxref value and the end-of-file marker but leaves the table and the trailer
  // dictionary.
  std::string text = b.text.substr(0, b.text.rfind("startxref"));
  Opened o = Open(text);
  EXPECT_EQ(o.result, 1);
  EXPECT_TRUE(o.erAfterXref);
  EXPECT_FALSE(o.f->er);
  EXPECT_EQ(o.f->rootobj, 1);
  ExpectOffsets(*o.f, b.offsets);
}

TEST(CrossReference, WithoutStartxrefTheFirstXrefServes) {
  PdfBuilder b = ThreeObjects();
  b.Section("/Size 4 /Root 1 0 R");
  // The changed word has the same length, so no offset moves, and it no longer contains "xref":
  // the section's own keyword is the only one left to find.
  Opened o = Open(Replace(b.text, "startxref", "startxrez"));
  EXPECT_EQ(o.result, 0);
  EXPECT_FALSE(o.f->er);
  ExpectOffsets(*o.f, b.offsets);

  Opened none = Open("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n");
  EXPECT_EQ(none.result, 1);
  EXPECT_TRUE(none.erAfterXref);
  EXPECT_FALSE(none.f->er);  // the repair pass found the catalog
  EXPECT_EQ(none.f->rootobj, 1);

  // There is no object to recover here, so the error outlasts the repair pass, unlike in the case
  // above.
  Opened nothing = Open("just some bytes");
  EXPECT_EQ(nothing.result, 1);
  EXPECT_TRUE(nothing.f->er);
  Opened empty = Open("");
  EXPECT_EQ(empty.result, 1);
  EXPECT_TRUE(empty.f->er);
}

TEST(CrossReference, EncryptedAndStreamFilesTakeTheOtherRoad) {
  PdfBuilder e = ThreeObjects();
  e.Obj(4, "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>");
  e.Section("/Size 5 /Root 1 0 R /Encrypt 4 0 R");
  Opened enc = Open(e.text);
  // The table is classic and readable, hence 0; er is set all the same because the file is
  // encrypted.
  EXPECT_EQ(enc.result, 0);
  EXPECT_TRUE(enc.f->encryptsetted);
  EXPECT_EQ(enc.f->eobj, 4);
  EXPECT_TRUE(enc.f->er);

  // A hybrid file: the trailer points at a cross-reference stream as well.
  PdfBuilder h = ThreeObjects();
  // Offset 9 is the header's second line, so the file holds no cross-reference stream at all: the
  // key in the trailer is enough to set the flag.
  h.Section("/Size 4 /Root 1 0 R /XRefStm 9");
  Opened hybrid = Open(h.text);
  EXPECT_EQ(hybrid.result, 1);
  EXPECT_TRUE(hybrid.f->xrefstreamfound);

  // The checks above have already run; only the rest needs the tool.
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  PdfBuilder plain = ThreeObjects();
  plain.Section("/Size 4 /Root 1 0 R");
  testsupport::WriteBytes(dir / "in.pdf", plain.text);
  for (const char* mode : {"--object-streams=generate", "--compress-streams=n"}) {
    auto r = testsupport::Run({"qpdf", mode, "--force-version=1.5", (dir / "in.pdf").string(), (dir / "out.pdf").string()});
    ASSERT_EQ(r.status, 0);
    auto bytes = testsupport::ReadBytes(dir / "out.pdf");
    Opened s = Open(std::string(bytes.begin(), bytes.end()));
    bool stream = std::string(mode) == "--object-streams=generate";
    EXPECT_EQ(s.result, stream ? 1 : 0) << mode;
    EXPECT_EQ(s.f->xrefstreamfound, stream) << mode;
  }
}

TEST(CrossReference, EveryOpeningStartsAfresh) {
  PdfBuilder b = ThreeObjects("%PDF-1.5\n");
  // Object 3 is a page, not a catalog. FindCatalog is not called in this test, so rootobj simply
  // shows what the trailer said.
  b.Section("/Size 4 /Root 3 0 R");
  TPdfFile f;
  f.ResetForOpening();
  f.LoadFileBytes(std::vector<uint8_t>(b.text.begin(), b.text.end()));
  f.ReadCrossReference();
  EXPECT_EQ(f.versionindex, 3);
  EXPECT_EQ(f.rootobj, 3);
  // Looking up an object the table lacks starts the scan, which sets the flag that the reset must
  // clear.
  f.findobjstart(99, 0);
  EXPECT_TRUE(f.alreadyscanned);

  f.ResetForOpening();
  EXPECT_EQ(f.rootobj, 0);
  EXPECT_EQ(f.versionindex, -1);
  EXPECT_FALSE(f.alreadyscanned);
  EXPECT_EQ(f.aobs, 0);
  std::string other = "%PDF-2.0\n1 0 obj << /Type /Catalog >> endobj\n";
  f.LoadFileBytes(std::vector<uint8_t>(other.begin(), other.end()));
  EXPECT_EQ(f.ReadCrossReference(), 1);
  EXPECT_EQ(f.versionindex, -1);
  EXPECT_EQ(f.HeaderVersion(), "2.0");
  // Had the first file's root survived the reset, this would be 3.
  EXPECT_EQ(f.rootobj, 0);
}

// ---- the shared corpus against qpdf ----

// qpdf lists the rows as the file states them; only for files its check passes are they the
// objects' real offsets.
bool QpdfChecksClean(const fs::path& file) { return testsupport::Run({"qpdf", "--check", file.string()}).status == 0; }

struct QpdfXref {
  int status = -1;
  std::map<int, int32_t> uncompressed;  // object number -> offset
  bool compressed = false;
};

QpdfXref ShowXref(const fs::path& file) {
  QpdfXref x;
  auto r = testsupport::Run({"qpdf", "--show-xref", file.string()});
  x.status = r.status;
  static const testsupport::TextPattern row(R"((\d+)/(\d+): uncompressed; offset = (\d+))");
  // Takes the object number and the offset; the generation in the second group is not kept.
  for (const auto& m : row.All(r.out)) x.uncompressed[std::stoi(m[1])] = static_cast<int32_t>(std::stol(m[3]));
  x.compressed = r.out.find(": compressed;") != std::string::npos;
  return x;
}

Opened OpenFile(const fs::path& file) {
  auto bytes = testsupport::ReadBytes(file);
  return Open(std::string(bytes.begin(), bytes.end()));
}

// The offset qpdf gives for each uncompressed object is where we find it too.
void ExpectSameOffsets(const TPdfFile& f, const QpdfXref& q, const std::string& what) {
  for (const auto& [n, offset] : q.uncompressed) {
    // The range test must come first, since it keeps objs from being indexed past its end.
    bool found = n < f.aobs && f.objs[n].inuse;
    EXPECT_TRUE(found) << what << ": object " << n;
    if (found) {
      EXPECT_EQ(f.objs[n].offset, offset) << what << ": object " << n;
    }
  }
}

bool StartsWithXref(const std::vector<uint8_t>& bytes) {
  std::string s(bytes.begin(), bytes.end());
  size_t p = s.rfind("startxref");
  if (p == std::string::npos) return false;
  // Skips the nine letters of "startxref"; strtol passes over the line break. Without a number it
  // gives 0, where a normal header does not match "xref".
  long at = std::strtol(s.c_str() + p + 9, nullptr, 10);
  // The size test comes before compare, which throws when its start lies beyond the string.
  return at >= 0 && static_cast<size_t>(at) + 4 <= s.size() && s.compare(static_cast<size_t>(at), 4, "xref") == 0;
}

TEST(CrossReference, CorpusOffsetsAgreeWithQpdf) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  int classic = 0, streams = 0;
  for (const auto& file : testsupport::CorpusPdfs()) {
    if (!QpdfChecksClean(file)) continue;  // damaged or password-protected
    QpdfXref q = ShowXref(file);
    auto bytes = testsupport::ReadBytes(file);
    std::string name = file.filename().string();
    Opened o = OpenFile(file);
    if (!StartsWithXref(bytes)) {
      EXPECT_EQ(o.result, 1) << name;  // the newest section is a stream
      EXPECT_TRUE(o.f->xrefstreamfound) << name;
      ++streams;
      continue;
    }
    if (o.f->xrefstreamfound) continue;  // a hybrid file: the other road, by design
    ++classic;
    EXPECT_FALSE(o.erAfterXref) << name;
    ExpectSameOffsets(*o.f, q, name);
  }
  // Lower bounds keep the test from passing with little or nothing compared, for instance when the
  // corpus is nearly empty.
  EXPECT_GT(classic, 10);
  EXPECT_GT(streams, 3);
}

TEST(CrossReference, DamagedCopiesAgreeWithQpdfsReconstruction) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  testsupport::TempDir dir;
  int compared = 0;
  for (const auto& file : testsupport::CorpusPdfs()) {
    if (!QpdfChecksClean(file)) continue;
    QpdfXref q = ShowXref(file);
    auto bytes = testsupport::ReadBytes(file);
    // Leaves out files with compressed objects or a stream as newest section, because the damage
    // below is aimed at classic tables.
    if (q.status != 0 || q.compressed || !StartsWithXref(bytes)) continue;
    std::string text(bytes.begin(), bytes.end());
    std::string name = file.filename().string();

    std::vector<std::pair<std::string, std::string>> copies;
    std::string shifted = text;
    shifted.insert(shifted.find('\n') + 1, "% shifted by this line\n");
    copies.emplace_back("shifted", shifted);
    copies.emplace_back("no-startxref", Replace(text, "startxref", "startxrez"));
    copies.emplace_back("truncated", text.substr(0, text.rfind("startxref")));

    for (const auto& [kind, damaged] : copies) {
      fs::path path = dir / (kind + ".pdf");
      testsupport::WriteBytes(path, damaged);
      QpdfXref dq = ShowXref(path);
      // Where qpdf recovers no rows, there is nothing to compare with.
      if (dq.uncompressed.empty()) continue;
      Opened o = Open(damaged);
      // After the repair only encrypted files may still carry the error.
      EXPECT_EQ(o.f->er, o.f->encryptsetted) << name << " " << kind;
      ExpectSameOffsets(*o.f, dq, name + " " + kind);
      ++compared;
    }
  }
  EXPECT_GT(compared, 20);
}

// Every corpus file, damaged ones included, and cut copies of each: no crash, no hang, every
// object lookup ends.
TEST(CrossReference, EveryCorpusFileEnds) {
  for (const auto& file : testsupport::CorpusPdfs()) {
    auto bytes = testsupport::ReadBytes(file);
    std::string text(bytes.begin(), bytes.end());
    // The min keeps the subtraction from wrapping below zero: a 20-byte file is cut to 0 bytes.
    // For longer files this cut drops the last 30 bytes, about where startxref stands.
    std::vector<size_t> cuts = {text.size(), text.size() / 2, text.size() / 3, text.size() - std::min<size_t>(text.size(), 30)};
    for (size_t cut : cuts) {
      Opened o = Open(text.substr(0, cut));
      // The cap of 5000 bounds the run time when a damaged file leads to a huge object table.
      for (int32_t n = 1; n < std::min(o.f->aobs, 5000); ++n)
        if (o.f->findobjstart(n, 0)) o.f->ReadToken();
    }
  }
}

}  // namespace
