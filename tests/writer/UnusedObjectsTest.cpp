// Removing unused resources and objects without a window: which resource names count as used,
// the object walk (cycles, long chains, what it must not lose), and that a stopped or failed run
// leaves the document and the files as they were. Every file written passes qpdf --check.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"
#include "writer/FontProgramPlan.h"
#include "writer/UnusedObjects.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

class TCleanupDocument : public testsupport::TRecordingDocument {
 public:
  int stopafter = -1;  // polls answered "go on" before Escape; -1 never
  int polls = 0;
  int modified = 0;
  bool AbortRequested() override { return stopafter >= 0 && polls++ >= stopafter; }
  void SetStateToModified() override { ++modified; }
};

int QpdfCheck(const fs::path& file) { return testsupport::Run({"qpdf", "--check", file.string()}).status; }

// Objects the resource cases draw from, numbered from 5: fonts, an image, a graphics state, a
// form without resources of its own, an optional-content group, a tiling pattern, a Type3 font
// with its glyph, an annotation with its appearance, an indexed colour space.
const std::vector<std::string>& SharedObjects() {
  static const std::vector<std::string> objects = {
      /* 5 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      /* 6 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
      /* 7 */ minipdf::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\x80"),
      /* 8 */ "<< /Type /ExtGState /CA 0.5 >>",
      /* 9 */ minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "BT /F2 9 Tf (x) Tj ET"),
      /* 10 */ "<< /Type /OCG /Name (Layer) >>",
      /* 11 */ minipdf::Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5", "0 0 5 5 re f"),
      /* 12 */ "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /CharProcs << /a 13 0 R >> "
               "/Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1] >>",
      /* 13 */ minipdf::Stream("", "1 0 0 0 1 1 d1 /GS1 gs 0 0 1 1 re f"),
      /* 14 */ "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /AP << /N 15 0 R >> >>",
      /* 15 */ minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "/GS1 gs 0 0 10 10 re f"),
      /* 16 */ "[/Indexed /DeviceRGB 1 <FF000000FF00>]",
  };
  return objects;
}

// One page with the resources and content given: objects 1 catalog, 2 page tree, 3 page,
// 4 content, then the shared objects.
std::string PageWith(const std::string& resources, const std::string& content, const std::string& pageextra = "") {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << " + resources + " >> /Contents 4 0 R " +
        pageextra + " >>");
  d.Add(minipdf::Stream("", content));
  for (const std::string& o : SharedObjects()) d.Add(o);
  return d.Build();
}

struct TRun {
  TempDir dir;
  TCleanupDocument doc;
  fs::path source, out;
  bool Open(const std::string& bytes) {
    source = dir / "in.pdf";
    out = dir / "out.pdf";
    WriteBytes(source, bytes);
    return doc.openthePDFnow(source) && doc.pages.Count() > 0;
  }
};

}  // namespace

TEST(UnusedResources, NamesThePagesAndWhatDrawsWithTheirResourcesUseAreKept) {
  const struct {
    const char* what;
    std::string resources, content, pageextra;
    bool undecoded;  // the page's content could not be read
    std::vector<std::string> kept, dropped;
  } cases[] = {
      {"font listed only", "/Font << /F1 5 0 R /F2 6 0 R >> /XObject << /Im0 7 0 R >> /ExtGState << /GS1 8 0 R >>",
       "BT /F1 12 Tf (a) Tj ET /Im0 Do /GS1 gs", "", false, {"/Helvetica", "/Width 1", "/CA 0.5"}, {"/Courier"}},
      {"marked-content properties", "/Font << /F2 6 0 R >> /Properties << /MC0 10 0 R >>",
       "/OC /MC0 BDC 0 0 m EMC", "", false, {"/Type /OCG"}, {"/Courier"}},
      {"form drawing with the page's resources", "/Font << /F2 6 0 R >> /XObject << /Fm0 9 0 R >>", "/Fm0 Do", "", false,
       {"/Courier", "/BBox [0 0 10 10]"}, {}},
      {"inline image data holding a name", "/Font << /F1 5 0 R /F2 6 0 R >>",
       "BI /W 4 /H 1 /BPC 8 /CS /G ID /F2 EI BT /F1 12 Tf (a) Tj ET", "", false, {"/Helvetica"}, {"/Courier"}},
      {"EI followed by a letter does not end the data", "/Font << /F1 5 0 R /F2 6 0 R >>",
       "BI /W 9 /H 1 /BPC 8 /CS /G /F /Fl ID EIx /F2 q EI BT /F1 12 Tf (a) Tj ET", "", false, {"/Helvetica"},
       {"/Courier"}},
      {"inline image colour space", "/ColorSpace << /CS0 16 0 R >> /Font << /F2 6 0 R >>",
       "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /CS0 ID \x01 EI Q", "", false, {"<FF000000FF00>"}, {"/Courier"}},
      {"pattern colour", "/Pattern << /P0 11 0 R >> /Font << /F2 6 0 R >>", "/Pattern cs /P0 scn 0 0 5 5 re f", "",
       false, {"/XStep 5"}, {"/Courier"}},
      {"Type3 glyph drawing with the page's resources", "/Font << /T3 12 0 R >> /ExtGState << /GS1 8 0 R >>",
       "BT /T3 1 Tf (a) Tj ET", "", false, {"/CA 0.5", "/Type3"}, {}},
      {"appearance drawing with the page's resources", "/ExtGState << /GS1 8 0 R >>", "0 0 m", "/Annots [14 0 R]",
       false, {"/CA 0.5"}, {}},
      {"page whose content could not be read", "/Font << /F1 5 0 R /F2 6 0 R >>", "BT /F1 12 Tf (a) Tj ET", "", true,
       {"/Helvetica", "/Courier"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TRun r;
    ASSERT_TRUE(r.Open(PageWith(c.resources, c.content, c.pageextra)));
    if (c.undecoded) {
      r.doc.pages[0].contentdecoded = false;
      r.doc.pages[0].contentlen = 0;
    }
    ASSERT_EQ(ReduceFileSizeTo(r.doc, r.out), 1) << r.doc.errors.size();
    ASSERT_EQ(QpdfCheck(r.out), 0);
    const std::string written = ReadText(r.out);
    for (const std::string& k : c.kept) EXPECT_NE(written.find(k), std::string::npos) << "lost " << k;
    for (const std::string& k : c.dropped) EXPECT_EQ(written.find(k), std::string::npos) << "kept " << k;
    // The document is the written file, saved.
    EXPECT_EQ(r.doc.afilename, r.out);
    EXPECT_EQ(r.doc.pages.Count(), 1u);
    EXPECT_TRUE(r.doc.refnames.empty());
    EXPECT_TRUE(r.doc.parsed.empty());
    // Only the temporary copy went unsynced: the next save of a user's file syncs again.
    EXPECT_FALSE(r.doc.scratchsave);
  }
}

// A field's /DA names its font in the form's /DR; when that is the very dictionary the page's
// fonts stand in, the name stays though no page content uses it (a viewer that draws the field
// anew would find no font).
TEST(UnusedResources, FontOfAFieldsDefaultAppearanceStaysInASharedDictionary) {
  TRun r;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /DR << /Font 4 0 R >> /NeedAppearances true >> >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font 4 0 R >> /Contents 7 0 R "
        "/Annots [5 0 R] >>");
  d.Add("<< /F1 8 0 R /F2 9 0 R /F3 10 0 R >>");
  d.Add("<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) /DA (/F2 9 Tf 0 g) /Rect [10 10 100 30] "
        "/P 3 0 R /AP << /N 6 0 R >> >>");
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 90 20] /Resources << /Font << /G2 9 0 R >> >>",
                        "/Tx BMC BT /G2 9 Tf 2 5 Td (Alice) Tj ET EMC"));
  d.Add(minipdf::Stream("", "BT /F1 12 Tf 10 100 Td (a) Tj ET"));
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  ASSERT_TRUE(r.Open(d.Build()));
  ASSERT_EQ(ReduceFileSizeTo(r.doc, r.out), 1);
  ASSERT_EQ(QpdfCheck(r.out), 0);
  const std::string written = ReadText(r.out);
  EXPECT_NE(written.find("/F2 9 0 R"), std::string::npos);
  EXPECT_EQ(written.find("/Courier"), std::string::npos) << "a font nothing names stays";
}

TEST(UnusedObjects, WalkKeepsWhatTheTrailerReachesOnceAndDropsTheRest) {
  TRun r;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /Extra 4 0 R /List 6 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  d.Add("<< /Next 5 0 R /Marker (first) >>");   // 4 and 5 refer to each other
  d.Add("<< /Next 4 0 R /Marker (second) >>");
  d.Add("[7 0 R << /In 8 0 R >>]");             // references inside an array body
  d.Add("(seventh)");
  d.Add("(eighth)");
  d.Add("<< /Orphan (one) >>");                   // 9 and 10: nothing names them
  d.Add(minipdf::Stream("", "(9 0 R in stream data is no reference)"));
  d.Add("<< /Producer (kept info) >>");
  d.trailer = "/Info 11 0 R";
  ASSERT_TRUE(r.Open(d.Build()));
  ASSERT_EQ(RemoveUnusedObjectsTo(r.doc, r.out), 1);
  ASSERT_EQ(QpdfCheck(r.out), 0);
  EXPECT_EQ(r.doc.removedobjects, 2);
  const std::string written = ReadText(r.out);
  for (const char* k : {"(first)", "(second)", "(seventh)", "(eighth)"}) EXPECT_NE(written.find(k), std::string::npos) << k;
  EXPECT_EQ(written.find("/Orphan"), std::string::npos);
  EXPECT_EQ(written.find("is no reference"), std::string::npos);
  EXPECT_NE(testsupport::Run({"pdfinfo", r.out.string()}).out.find("kept info"), std::string::npos);
}

TEST(UnusedObjects, HundredThousandItemChainIsWalkedWithoutRecursion) {
  TRun r;
  minipdf::Document d;
  constexpr int kChain = 100000;
  d.Add("<< /Type /Catalog /Pages 2 0 R /Chain 4 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  for (int i = 0; i < kChain; ++i)
    d.Add(i + 1 < kChain ? "<< /Next " + std::to_string(5 + i) + " 0 R >>" : std::string("<< /Last true >>"));
  d.Add("<< /Orphan true >>");
  ASSERT_TRUE(r.Open(d.Build()));
  ASSERT_EQ(RemoveUnusedObjectsTo(r.doc, r.out), 1);
  EXPECT_EQ(r.doc.removedobjects, 1);
  ASSERT_EQ(QpdfCheck(r.out), 0);
  const std::string written = ReadText(r.out);
  EXPECT_NE(written.find("/Last true"), std::string::npos);
  EXPECT_EQ(written.find("/Orphan"), std::string::npos);
}

// Thousands of objects named by one array are read on several threads: each child and the leaf
// only it names are kept, and an orphan stays an orphan even when it names kept objects.
TEST(UnusedObjects, WideFanOutKeepsExactlyWhatIsReached) {
  TRun r;
  minipdf::Document d;
  constexpr int kChildren = 3000, kOrphans = 400;
  constexpr int kFirstChild = 5, kFirstLeaf = kFirstChild + kChildren, kFirstOrphan = kFirstLeaf + kChildren;
  d.Add("<< /Type /Catalog /Pages 2 0 R /Many 4 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  std::string many = "[";
  for (int i = 0; i < kChildren; ++i) many += std::to_string(kFirstChild + i) + " 0 R ";
  d.Add(many + "]");
  for (int i = 0; i < kChildren; ++i)
    d.Add("<< /Child " + std::to_string(i) + " /Up 4 0 R /Leaf " + std::to_string(kFirstLeaf + i) + " 0 R >>");
  for (int i = 0; i < kChildren; ++i) d.Add("<< /LeafOf " + std::to_string(i) + " >>");
  for (int i = 0; i < kOrphans; ++i)
    d.Add("<< /Orphan" + std::to_string(i) + " true /Names " + std::to_string(kFirstChild + i) + " 0 R " +
          std::to_string(kFirstOrphan + (i + 1) % kOrphans) + " 0 R >>");
  ASSERT_TRUE(r.Open(d.Build()));
  ASSERT_EQ(RemoveUnusedObjectsTo(r.doc, r.out), 1);
  // A leaf the walk missed would be counted here too.
  EXPECT_EQ(r.doc.removedobjects, kOrphans);
  ASSERT_EQ(QpdfCheck(r.out), 0);
  const std::string written = ReadText(r.out);
  EXPECT_EQ(written.find("/Orphan"), std::string::npos);
  for (const int i : {0, 1, kChildren / 2, kChildren - 1}) {
    EXPECT_NE(written.find("/Child " + std::to_string(i) + " "), std::string::npos) << i;
    EXPECT_NE(written.find("/LeafOf " + std::to_string(i) + " "), std::string::npos) << i;
  }
}

// The walk follows what the save writes of a page, found by its object number, not the page's
// dictionary: pages numbered against their order keep their annotation, and the /Annots arrays
// the save writes anew are replaced, which is no removal to count.
TEST(UnusedObjects, PagesNumberedOutOfOrderAreFollowedAsWritten) {
  TRun r;
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [11 0 R 3 0 R 7 0 R] /Count 3 >>");
  for (int k = 0; k < 3; ++k) {
    const int page = 3 + 4 * k;
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(page + 3) +
          " 0 R /Annots " + std::to_string(page + 1) + " 0 R >>");
    d.Add("[" + std::to_string(page + 2) + " 0 R]");
    d.Add("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>");
    d.Add(minipdf::Stream("", "0 0 m 5 5 l S"));
  }
  ASSERT_TRUE(r.Open(d.Build()));
  ASSERT_EQ(r.doc.pages.Count(), 3u);
  ASSERT_EQ(RemoveUnusedObjectsTo(r.doc, r.out), 1);
  ASSERT_EQ(QpdfCheck(r.out), 0);
  EXPECT_EQ(r.doc.removedobjects, 0) << "the three /Annots arrays are written anew";
  ASSERT_EQ(r.doc.pages.Count(), 3u);
  for (uint32_t p = 0; p < 3; ++p) {
    ASSERT_TRUE(r.doc.pages[p].annots) << p;
    EXPECT_EQ(r.doc.pages[p].annots->Count(), 1u) << p;
  }
}

// The count is what the document loses, not what a save writes anew: neither the pages' /Annots
// arrays nor the objects of the reduction's temporary copy count, and a second run removes none.
// Three pages share one content stream, as in a file that repeats a page.
TEST(UnusedObjects, CountIsWhatTheDocumentLoses) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  for (int k = 0; k < 3; ++k)
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 9 0 R /F2 10 0 R >> >> "
          "/Contents 6 0 R /Annots " + std::to_string(7 + (k > 0)) + " 0 R >>");
  /* 6 */ d.Add(minipdf::Stream("", "BT /F1 12 Tf (a) Tj ET"));
  /* 7 */ d.Add("[11 0 R]");
  /* 8 */ d.Add("[]");
  /* 9 */ d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  /* 10 */ d.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  /* 11 */ d.Add("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>");
  /* 12 */ d.Add("<< /Orphan true >>");
  const std::string file = d.Build();
  const struct {
    bool reduce;
    int32_t removed;
  } cases[] = {{false, 1}, {true, 2}};  // the orphan; with it the font no page draws with
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reduce);
    TRun r;
    ASSERT_TRUE(r.Open(file));
    ASSERT_EQ(c.reduce ? ReduceFileSizeTo(r.doc, r.out) : RemoveUnusedObjectsTo(r.doc, r.out), 1);
    ASSERT_EQ(QpdfCheck(r.out), 0);
    EXPECT_EQ(r.doc.removedobjects, c.removed);
    EXPECT_EQ(ReadText(r.out).find("/Courier") == std::string::npos, c.reduce);
    ASSERT_EQ(r.doc.pages.Count(), 3u);
    EXPECT_EQ(r.doc.pages[0].annots ? r.doc.pages[0].annots->Count() : 0u, 1u);
    // The result read back has nothing left to remove.
    const fs::path again = r.dir / "again.pdf";
    ASSERT_EQ(c.reduce ? ReduceFileSizeTo(r.doc, again) : RemoveUnusedObjectsTo(r.doc, again), 1);
    EXPECT_EQ(r.doc.removedobjects, 0);
    ASSERT_EQ(QpdfCheck(again), 0);
  }
}

TEST(UnusedObjects, StoppedFailedOrPageLosingRunsLeaveEverythingAsItWas) {
  const std::string file = PageWith("/Font << /F1 5 0 R /F2 6 0 R >>", "BT /F1 12 Tf (a) Tj ET");
  enum Way { kEscape, kUnwritableTarget, kTrailerReachesNoPage };
  for (const bool reduce : {false, true}) {
    for (const Way way : {kEscape, kUnwritableTarget, kTrailerReachesNoPage}) {
      SCOPED_TRACE(std::to_string(reduce) + "/" + std::to_string(way));
      // The reduction's own copy is read back with a trailer of its own.
      if (reduce && way == kTrailerReachesNoPage) continue;
      TRun r;
      ASSERT_TRUE(r.Open(file));
      fs::path target = r.out;
      if (way == kEscape) r.doc.stopafter = 0;
      if (way == kUnwritableTarget) target = r.dir / "missing" / "out.pdf";
      if (way == kTrailerReachesNoPage) {
        // As after a repair whose trailer names nothing: the walk would reach no page.
        r.doc.trailerpos = 0;
        r.doc.rootsetted = false;
        r.doc.infosetted = false;
      }
      // The page's content, edited and not saved yet.
      testsupport::SetPageContent(r.doc.pages[0], "BT /F1 12 Tf (edited) Tj ET");
      r.doc.pages[0].changed = true;
      const int32_t result = reduce ? ReduceFileSizeTo(r.doc, target) : RemoveUnusedObjectsTo(r.doc, target);
      EXPECT_EQ(result, 0);
      EXPECT_FALSE(fs::exists(target));
      EXPECT_EQ(r.doc.afilename, r.source);
      ASSERT_EQ(r.doc.pages.Count(), 1u);
      EXPECT_NE(testsupport::PageContent(r.doc.pages[0]).find("(edited)"), std::string::npos);
      EXPECT_EQ(way == kEscape, r.doc.errors.empty());
      EXPECT_TRUE(r.doc.refnames.empty());
      EXPECT_TRUE(r.doc.parsed.empty());
      // Once the reduced copy stands for the document, it is unsaved.
      EXPECT_EQ(r.doc.modified > 0, reduce && way != kEscape);
      // Nothing but the temporary copy was ever written.
      size_t files = 0;
      for (const auto& e : fs::recursive_directory_iterator(r.dir.path())) files += e.is_regular_file();
      EXPECT_EQ(files, 1u);
    }
  }
}

TEST(UnusedResources, ProtectedDocumentIsWrittenProtected) {
  for (const bool reduce : {false, true}) {
    SCOPED_TRACE(reduce);
    TRun r;
    const fs::path plain = r.dir / "plain.pdf", locked = r.dir / "locked.pdf";
    WriteBytes(plain, PageWith("/Font << /F1 5 0 R /F2 6 0 R >>", "BT /F1 12 Tf (a) Tj ET"));
    ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "user", "owner", "256", "--", plain.string(), locked.string()}).status,
              0);
    r.doc.headlesspasswords = {u"owner"};
    ASSERT_TRUE(r.doc.openthePDFnow(locked));
    const fs::path out = r.dir / "out.pdf";
    ASSERT_EQ(reduce ? ReduceFileSizeTo(r.doc, out) : RemoveUnusedObjectsTo(r.doc, out), 1);
    EXPECT_EQ(testsupport::Run({"qpdf", "--is-encrypted", out.string()}).status, 0);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", "--password=owner", out.string()}).status, 0);
    const std::string fonts = testsupport::Run({"pdffonts", "-opw", "owner", out.string()}).out;
    EXPECT_NE(fonts.find("Helvetica"), std::string::npos);
    EXPECT_EQ(fonts.find("Courier") == std::string::npos, reduce);
  }
}

namespace {

// qpdf's answer about a protected file's security, without the lines that name the password.
std::string CleanupSecurityOf(const fs::path& file, const std::string& password) {
  std::string shown = testsupport::Run({"qpdf", "--show-encryption", "--password=" + password, file.string()}).out;
  std::string kept;
  for (size_t at = 0; at < shown.size();) {
    const size_t eol = std::min(shown.find('\n', at), shown.size());
    const std::string line = shown.substr(at, eol - at);
    if (line.find("password") == std::string::npos) kept += line + "\n";
    at = eol + 1;
  }
  return kept;
}

// In-use objects of a file, as qpdf's cross-reference listing gives them.
int CleanupInUseObjects(const fs::path& file, const std::string& password) {
  const std::string xref = testsupport::Run({"qpdf", "--show-xref", "--password=" + password, file.string()}).out;
  int n = 0;
  for (size_t at = xref.find("uncompressed"); at != std::string::npos; at = xref.find("uncompressed", at + 1)) ++n;
  return n;
}

// How often the entry key value stands in the bytes (names, white space between them allowed).
int CleanupCountEntries(const std::string& bytes, const std::string& key, const std::string& value) {
  int n = 0;
  for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1)) {
    size_t v = at + key.size();
    while (v < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[v]))) ++v;
    const size_t end = v + value.size();
    if (bytes.compare(v, value.size(), value) == 0 &&
        (end >= bytes.size() || !std::isalnum(static_cast<unsigned char>(bytes[end]))))
      ++n;
  }
  return n;
}

}  // namespace

// A document that encrypts only its embedded files opens without a password; every save of it,
// the clean-ups among them, copies those files as they are with the encryption dictionary, so
// the result asks the same password for them and gives the same bytes back.
TEST(UnusedObjectsQpdf, AttachmentsEncryptedOnTheirOwnStayEncryptedInEverySave) {
  const fs::path source = testsupport::Corpus("qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf");
  if (!fs::exists(source) || !testsupport::HaveTool("qpdf")) GTEST_SKIP() << "corpus file or qpdf missing";
  const std::string password = "attachment";
  const std::string security = CleanupSecurityOf(source, password);
  ASSERT_NE(security.find("file encryption method: AESv3"), std::string::npos) << security;
  std::vector<std::string> names;
  for (const char* name : {"attachment1.txt", "attachment2.png"})
    names.push_back(testsupport::Run({"qpdf", "--password=" + password, "--show-attachment=" + std::string(name),
                                      source.string()}).out);
  const struct {
    const char* what;
    std::function<int32_t(TDocument&, const fs::path&)> save;
  } ways[] = {
      {"save", [](TDocument& d, const fs::path& f) { return d.SaveDocumentTo(f, false); }},
      {"remove unused resources", [](TDocument& d, const fs::path& f) { return ReduceFileSizeTo(d, f); }},
      {"remove unused objects", [](TDocument& d, const fs::path& f) { return RemoveUnusedObjectsTo(d, f); }},
      {"remove embedded fonts", [](TDocument& d, const fs::path& f) { return RemoveEmbeddedFontsTo(d, f); }},
      {"CMYK pictures", [](TDocument& d, const fs::path& f) { return d.SaveWithCmykPictures(f); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    TRun r;
    r.out = r.dir / "out.pdf";
    ASSERT_TRUE(r.doc.openthePDFnow(source));
    ASSERT_TRUE(r.doc.lockedattachments.KeptOnSave());
    // No password is asked: the files are never decrypted.
    ASSERT_EQ(way.save(r.doc, r.out), 1) << testsupport::ShowUtf16(r.doc.saveerror);
    EXPECT_EQ(testsupport::Run({"qpdf", "--is-encrypted", r.out.string()}).status, 0);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", "--password=" + password, r.out.string()}).status, 0);
    EXPECT_EQ(CleanupSecurityOf(r.out, password), security);
    EXPECT_EQ(testsupport::Run({"qpdf", "--password=" + password, "--show-attachment=attachment1.txt", r.out.string()}).out,
              names[0]);
    EXPECT_EQ(testsupport::Run({"qpdf", "--password=" + password, "--show-attachment=attachment2.png", r.out.string()}).out,
              names[1]);
    EXPECT_EQ(testsupport::PdfinfoPages(r.out), testsupport::PdfinfoPages(source));
    // The kept encryption dictionary is the one the trailer names: the source's own object, and
    // the cross-reference stream that named it, are not copied beside it.
    const std::string bytes = testsupport::ReadText(r.out);
    EXPECT_EQ(CleanupCountEntries(bytes, "/Filter", "/Standard"), 1);
    EXPECT_EQ(CleanupCountEntries(bytes, "/Type", "/XRef"), 0);
  }
}

// What the protected copy leaves without a reference goes too, in the clean-ups and in a plain
// save alike: the objects that held the lengths of a protected file's streams, which it writes
// as numbers, and the source's encryption dictionary. qpdf, which writes only what is reached,
// keeps every object.
TEST(UnusedObjectsQpdf, NothingIsLeftThatAProtectedResultDoesNotReach) {
  if (!testsupport::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const struct {
    const char* file;
    const char* password;
  } cases[] = {
      {"qpdf/enc-R2,V1,U=view,O=master.pdf", "master"},
      {"qpdf/enc-R3,V2.pdf", ""},
      {"qpdf/V4-aes.pdf", ""},
      {"qpdf/enc-XI-R6,V5,U=view,O=master.pdf", "master"},
  };
  enum TWay { kSave, kRemoveUnused, kReduce };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path source = testsupport::Corpus(c.file);
    if (!fs::exists(source)) GTEST_SKIP() << "corpus file missing";
    const std::string password = c.password;
    for (const TWay way : {kSave, kRemoveUnused, kReduce}) {
      SCOPED_TRACE(way);
      TRun r;
      r.out = r.dir / "out.pdf";
      if (!password.empty()) r.doc.headlesspasswords = {std::u16string(password.begin(), password.end())};
      ASSERT_TRUE(r.doc.openthePDFnow(source));
      ASSERT_EQ(way == kSave     ? r.doc.SaveDocumentTo(r.out, false)
                : way == kReduce ? ReduceFileSizeTo(r.doc, r.out)
                                 : RemoveUnusedObjectsTo(r.doc, r.out),
                1);
      EXPECT_EQ(testsupport::Run({"qpdf", "--is-encrypted", r.out.string()}).status, 0);
      EXPECT_EQ(testsupport::Run({"qpdf", "--check", "--password=" + password, r.out.string()}).status, 0);
      const fs::path again = r.dir / "qpdf.pdf";
      ASSERT_NE(testsupport::Run({"qpdf", "--password=" + password, r.out.string(), again.string()}).status, 2);
      EXPECT_EQ(CleanupInUseObjects(r.out, password), CleanupInUseObjects(again, password));
      EXPECT_EQ(testsupport::PdfinfoPages(r.out, password), testsupport::PdfinfoPages(source, password));
    }
  }
}
