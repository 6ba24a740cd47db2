// Page loading: the page tree with its inherited values, the page dictionaries, the resource
// records with their uses, and the decoded page contents. Small files are written here object
// by object (offsets computed, so damaged trees stay damaged); pdfinfo serves as the oracle for
// valid trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/MiniPdf.h"
#include "core/PdfStrings.h"
#include "document/DeferredLoading.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

using testsupport::PageContent;

// A stream object body: CR LF after "stream" and LF before "endstream", so the measured length
// is the data length exactly.
std::string Stream(const std::string& data, const std::string& dict = "", bool withLength = true) {
  std::string d = "<< ";
  if (withLength) d += "/Length " + std::to_string(data.size()) + " ";
  return d + dict + ">>\nstream\r\n" + data + "\nendstream";
}

// The opening's byte-level steps, the catalog's /Pages read here, then LoadPages.
void LoadPagesOf(TDocument& form, const std::string& pdf) {
  form.ClearAll();
  form.ResetForOpening();
  form.LoadFileBytes(std::vector<uint8_t>(pdf.begin(), pdf.end()));
  form.ReadCrossReference();
  form.FindCatalog();
  ASSERT_FALSE(form.er);
  ASSERT_TRUE(form.findobjstart(form.rootobj, form.rootgen));
  form.ReadDictToDirs();
  for (uint32_t i = 0; i < form.dirs->Count(); ++i) {
    const auto& t = (*form.dirs)[i].tokens;
    if (t.size() >= 4 && t[0] == "/Pages") {
      form.pagesobj = std::stoi(t[1]);
      form.pagesgen = std::stoi(t[2]);
      form.pagessetted = true;
    }
  }
  form.ClearDirs();
  ASSERT_TRUE(form.pagessetted);
  ASSERT_TRUE(form.findobjstart(form.pagesobj, form.pagesgen));
  form.LoadPages();
}

std::vector<int32_t> PageObjects(TDocument& form) {
  std::vector<int32_t> out;
  for (uint32_t i = 0; i < form.pages.Count(); ++i) out.push_back(form.pages[i].obj);
  return out;
}

void ExpectBox(const TPageBox& b, float x1, float y1, float x2, float y2, const std::string& what) {
  EXPECT_FLOAT_EQ(b.x1, x1) << what;
  EXPECT_FLOAT_EQ(b.y1, y1) << what;
  EXPECT_FLOAT_EQ(b.x2, x2) << what;
  EXPECT_FLOAT_EQ(b.y2, y2) << what;
}

// pdfinfo's boxes and rotation of every page: "Page    1 MediaBox:  0.00 ..." lines.
struct InfoPage {
  std::vector<double> media, crop;
  int rot = 0;
};
std::vector<InfoPage> PdfInfoPages(const std::filesystem::path& file, int n) {
  auto r = testsupport::Run({"pdfinfo", "-box", "-f", "1", "-l", std::to_string(n), file.string()});
  std::vector<InfoPage> pages(static_cast<size_t>(n));
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Page ", 0) != 0) continue;
    std::istringstream l(line.substr(5));
    int page = 0;
    std::string what;
    l >> page >> what;
    if (page < 1 || page > n) continue;
    InfoPage& p = pages[static_cast<size_t>(page - 1)];
    if (what == "rot:") l >> p.rot;
    std::vector<double>* box = what == "MediaBox:" ? &p.media : what == "CropBox:" ? &p.crop : nullptr;
    if (box) {
      // pdfinfo prints with the C locale's point
      std::string v;
      while (l >> v) box->push_back(std::stod(v));
    }
  }
  return pages;
}

}  // namespace

// A tree with an intermediate node that carries MediaBox, CropBox and Rotate: pages keep
// document order, a page's own values win, and all four values are inherited. pdfinfo agrees.
TEST(PageLoading, TreeOrderAndInheritedBoxesAgreeWithPdfinfo) {
  TDocument form;
  const std::string pdf = minipdf::Build({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 /MediaBox [0 0 500 700] >>",
      "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [612 792 0 0] "
      "/CropBox [10 20 300 400] /Rotate -90 >>",
      "<< /Type /Page /Parent 3 0 R >>",
      "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 300] /CropBox [5 5 100 100] /Rotate 450 >>",
      "<< /Type /Page /Parent 2 0 R >>",
  });
  LoadPagesOf(form, pdf);
  EXPECT_FALSE(form.er);
  ASSERT_EQ(PageObjects(form), (std::vector<int32_t>{4, 5, 6}));

  ExpectBox(form.pages[0].mediabox, 0, 0, 612, 792, "page 1: normalised inherited box");
  ExpectBox(form.pages[0].pagebox, 0, 0, 612, 792, "page 1 pagebox");
  EXPECT_TRUE(form.pages[0].hascropbox);
  ExpectBox(form.pages[0].cropbox, 10, 20, 300, 400, "page 1: inherited crop box");
  EXPECT_EQ(form.pages[0].rotate, 270);
  ExpectBox(form.pages[1].mediabox, 0, 0, 200, 300, "page 2: own box wins");
  ExpectBox(form.pages[1].cropbox, 5, 5, 100, 100, "page 2: own crop box wins");
  EXPECT_EQ(form.pages[1].rotate, 90);
  ExpectBox(form.pages[2].mediabox, 0, 0, 500, 700, "page 3: the root's box");
  EXPECT_FALSE(form.pages[2].hascropbox);
  EXPECT_EQ(form.pages[2].rotate, 0);

  if (!testsupport::HaveTool("pdfinfo")) GTEST_SKIP() << "pdfinfo missing";
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "tree.pdf", pdf);
  auto info = PdfInfoPages(dir / "tree.pdf", 3);
  for (uint32_t i = 0; i < 3; ++i) {
    const TPageRec& p = form.pages[i];
    ASSERT_EQ(info[i].media.size(), 4u);
    EXPECT_NEAR(info[i].media[0], p.mediabox.x1, 0.01) << i;
    EXPECT_NEAR(info[i].media[3], p.mediabox.y2, 0.01) << i;
    const TPageBox& crop = p.hascropbox ? p.cropbox : p.mediabox;
    ASSERT_EQ(info[i].crop.size(), 4u);
    EXPECT_NEAR(info[i].crop[0], crop.x1, 0.01) << i;
    EXPECT_NEAR(info[i].crop[2], crop.x2, 0.01) << i;
    EXPECT_EQ(info[i].rot % 360, p.rotate % 360) << i;
  }
}

TEST(PageLoading, RotationIsKeptWithinZeroTo360) {
  struct Case {
    const char* value;
    int32_t expected;
  } cases[] = {{"-90", 270}, {"450", 90}, {"720", 360}, {"360", 360}, {"0", 0},
               {"-360", 0},  {"90.5", 0}, {"/Foo", 0},  {"-2147483648", 232}};
  for (const auto& c : cases) {
    TDocument form;
    LoadPagesOf(form, minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                std::string("<< /Type /Page /Parent 2 0 R /Rotate ") + c.value + " >>"}));
    ASSERT_EQ(form.pages.Count(), 1u);
    EXPECT_EQ(form.pages[0].rotate, c.expected) << c.value;
  }
}

// Boxes given through references, with numbers that stop parsing, and a page without any box.
TEST(PageLoading, BoxFormsAndDefaults) {
  TDocument form;
  LoadPagesOf(form, minipdf::Build({
                        "<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R 5 0 R 6 0 R] /Count 3 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox 4 0 R /CropBox [1 2 3] >>",
                        "[ 0 0 -612.5 .5 ]",
                        "<< /Type /Page /Parent 2 0 R >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [7 8 x 9] >>",
                    }));
  ASSERT_EQ(form.pages.Count(), 3u);
  ExpectBox(form.pages[0].mediabox, -612.5f, 0, 0, 0.5f, "referenced box, normalised");
  EXPECT_FALSE(form.pages[0].hascropbox) << "a crop box of three numbers is no crop box";
  ExpectBox(form.pages[1].mediabox, 0, 0, 594, 842, "default box");
  // The numbers before the bad one are stored over the box in force (none: zero) and stay.
  ExpectBox(form.pages[2].mediabox, 7, 8, 0, 0, "numbers before the bad one stay");
}

// Boxes without area and box numbers given through references, as pdfinfo reads them: a media
// box without area is US Letter, a crop box without area is none.
TEST(PageLoading, EmptyBoxesAndReferencedNumbers) {
  TDocument form;
  LoadPagesOf(form, minipdf::Build({
                        "<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /CropBox [0 0 0 0] >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 6 0 R 7 0 R] /CropBox 8 0 R >>",
                        "300",
                        "400",
                        "[10 20 9 0 R 200]",
                        "100",
                    }));
  ASSERT_EQ(form.pages.Count(), 3u);
  ExpectBox(form.pages[0].mediabox, 0, 0, 612, 792, "empty media box");
  ExpectBox(form.pages[0].pagebox, 0, 0, 612, 792, "empty media box: pagebox");
  ExpectBox(form.pages[1].mediabox, 0, 0, 300, 400, "media box beside an empty crop box");
  EXPECT_FALSE(form.pages[1].hascropbox) << "a crop box without area is no crop box";
  ExpectBox(form.pages[2].mediabox, 0, 0, 300, 400, "referenced numbers");
  EXPECT_TRUE(form.pages[2].hascropbox);
  ExpectBox(form.pages[2].cropbox, 10, 20, 100, 200, "referenced array with a referenced number");
}

// Resources: a page with its own /Resources gets no inherited entry; one without gets the
// inherited entry first in resdirs. The root's entries follow each page's own, except
// /MediaBox (and /Kids, which belongs to no page).
TEST(PageLoading, InheritedResourcesAndCopiedEntries) {
  TDocument form;
  LoadPagesOf(form, minipdf::Build({
                        "<< /Type /Catalog /Pages 2 0 R >>",
                        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources 5 0 R /MediaBox [0 0 1 1] >>",
                        "<< /Type /Page /Parent 2 0 R >>",
                        "<< /Type /Page /Parent 2 0 R /Resources << /Font << >> >> >>",
                        "<< /ProcSet [/PDF] >>",
                    }));
  ASSERT_EQ(form.pages.Count(), 2u);
  const TPageRec& inherits = form.pages[0];
  const TPageRec& own = form.pages[1];
  EXPECT_TRUE(inherits.hasresources);
  EXPECT_FALSE(inherits.ownresources);
  EXPECT_TRUE(own.ownresources);

  auto keys = [](const TPageRec& p) {
    std::vector<std::string> k;
    for (uint32_t i = 0; i < p.resdirs->Count(); ++i) k.push_back((*p.resdirs)[i].Tokens().at(0));
    return k;
  };
  EXPECT_EQ(keys(inherits), (std::vector<std::string>{"/Resources", "/Type", "/Parent", "/Type", "/Count",
                                                      "/Resources"}));
  EXPECT_EQ((*inherits.resdirs)[0].Tokens(), (std::vector<std::string>{"/Resources", "5", "0", "R"}));
  EXPECT_EQ(keys(own), (std::vector<std::string>{"/Type", "/Parent", "/Resources", "/Type", "/Count", "/Resources"}));
}

// The /Resources entry a page without its own gets: the nearest node's, whether or not that one
// resolves to a dictionary (the last of two entries wins); a page whose own does not resolve keeps
// it as that entry.
TEST(PageLoading, ResourcesEntryPassedDownTheTree) {
  struct Case {
    const char* name;
    std::string root, node, page;  // extra entries of each
    std::vector<std::string> entry;  // the page's first resdirs entry
    bool hasresources;
  } cases[] = {
      {"node's own dictionary", "/Resources 6 0 R", "/Resources << /Font << >> >>", "",
       {"/Resources", "<<", "/Font", "<<", ">>", ">>"}, true},
      {"node's own reference", "", "/Resources 6 0 R", "", {"/Resources", "6", "0", "R"}, true},
      {"node's reference to nothing", "", "/Resources 99 0 R", "", {"/Resources", "99", "0", "R"}, false},
      {"node's unreadable entry over the root's", "/Resources 6 0 R", "/Resources 7", "",
       {"/Resources", "7"}, true},
      {"node's second entry", "", "/Resources 6 0 R /Resources 99 0 R", "", {"/Resources", "99", "0", "R"}, true},
      {"page's own reference to nothing", "/Resources 6 0 R", "", "/Resources 99 0 R",
       {"/Resources", "99", "0", "R"}, true},
  };
  for (const auto& c : cases) {
    TDocument form;
    LoadPagesOf(form, minipdf::Build({
                          "<< /Type /Catalog /Pages 2 0 R >>",
                          "<< /Type /Pages /Kids [3 0 R] /Count 2 " + c.root + " >>",
                          "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 " + c.node + " >>",
                          "<< /Type /Page /Parent 3 0 R " + c.page + " >>",
                          "<< /Type /Page /Parent 3 0 R >>",
                          "<< /ProcSet [/PDF] >>",
                      }));
    ASSERT_EQ(form.pages.Count(), 2u) << c.name;
    const TPageRec& page = form.pages[0];
    EXPECT_FALSE(page.ownresources) << c.name;
    EXPECT_EQ(page.hasresources, c.hasresources) << c.name;
    ASSERT_GE(page.resdirs->Count(), 1u) << c.name;
    EXPECT_EQ((*page.resdirs)[0].Tokens(), c.entry) << c.name;
    if (c.page.empty()) {
      EXPECT_EQ((*form.pages[1].resdirs)[0].Tokens(), c.entry) << c.name << ": the second kid";
      EXPECT_EQ(form.pages[1].respos, page.respos) << c.name;
    }
  }
}

// A page's entries are kept packed for the writer: every token comes back as it was read, an
// empty one and one holding zero bytes included, and the key is the first token.
TEST(PageLoading, PackedEntriesGiveTheirTokensBackByteForByte) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"/Contents", "6", "0", "R"},
      {"/PieceInfo", "<<", "/Data", std::string("(a\0b\0)", 6), "", ">>"},
  };
  for (const auto& tokens : cases) {
    TPackedEntry e;
    e.Assign(tokens);
    EXPECT_EQ(e.Tokens(), tokens);
    EXPECT_EQ(e.Key(), tokens.empty() ? std::string_view() : std::string_view(tokens[0]));
  }
}

// The tree walk's parse of a page dictionary is what the page records are read from: a page
// named twice gets the same records both times (the second from a parse of its own), every
// entry survives, and the cursor-reading entries (/Annots written inline, a
// /Contents array) read the same bytes. A leaf whose dictionary runs into "endobj" is read the
// same way whichever parse it comes from.
TEST(PageLoading, PagesReadFromTheTreeWalksParse) {
  const std::string pdf = minipdf::Build({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R 8 0 R] /Count 4 /Rotate 90 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /CropBox [10 10 290 390] /Rotate 180 "
      "/Contents [5 0 R 6 0 R] /Annots [7 0 R << /Subtype /Link /Rect [1 2 3 4] >>] /Resources << /Font << >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
      Stream("0 0 m"),
      Stream("1 1 l S"),
      "<< /Subtype /Text /Rect [0 0 1 1] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 50 60] /Contents 6 0 R",  // no ">>"
  });
  TDocument form;
  LoadPagesOf(form, pdf);
  ASSERT_EQ(PageObjects(form), (std::vector<int32_t>{3, 4, 3, 8}));

  auto entries = [](const TPageRec& p) {
    std::vector<std::vector<std::string>> out;
    for (uint32_t i = 0; i < p.resdirs->Count(); ++i) out.push_back((*p.resdirs)[i].Tokens());
    return out;
  };
  auto annots = [](const TPageRec& p) {
    std::vector<std::tuple<int32_t, int32_t, bool>> out;
    for (uint32_t i = 0; i < p.annots->Count(); ++i)
      out.emplace_back((*p.annots)[i].comobj, (*p.annots)[i].compos, (*p.annots)[i].compossetted);
    return out;
  };
  const TPageRec& first = form.pages[0];
  const TPageRec& again = form.pages[2];
  ExpectBox(first.mediabox, 0, 0, 300, 400, "first");
  ExpectBox(first.cropbox, 10, 10, 290, 390, "first");
  EXPECT_EQ(first.rotate, 180);
  EXPECT_EQ(PageContent(first), "0 0 m\n1 1 l S\n");
  EXPECT_EQ(annots(first), (std::vector<std::tuple<int32_t, int32_t, bool>>{
                               {7, 0, false}, {0, static_cast<int32_t>(pdf.find("<< /Subtype /Link")), true}}));
  ASSERT_EQ(first.resdirs->Count(), 11u);  // eight of the page, then /Type /Count /Rotate of the root
  EXPECT_EQ((*first.resdirs)[6].Key(), "/Annots");
  EXPECT_EQ((*first.resdirs)[10].Tokens(), (std::vector<std::string>{"/Rotate", "90"}));

  EXPECT_EQ(entries(again), entries(first));
  EXPECT_EQ(annots(again), annots(first));
  EXPECT_EQ(PageContent(again), PageContent(first));
  ExpectBox(again.cropbox, 10, 10, 290, 390, "again");
  EXPECT_EQ(again.rotate, first.rotate);
  EXPECT_EQ(again.respos, first.respos);

  EXPECT_EQ(form.pages[1].rotate, 90);
  EXPECT_EQ(PageContent(form.pages[1]), "1 1 l S\n");
  const TPageRec& cut = form.pages[3];
  ExpectBox(cut.mediabox, 0, 0, 50, 60, "cut");
  EXPECT_EQ(PageContent(cut), "1 1 l S\n");
  ASSERT_GE(cut.resdirs->Count(), 5u);  // after the inherited /Resources entry (none here)
  EXPECT_EQ((*cut.resdirs)[4].Tokens(), (std::vector<std::string>{"/Contents", "6", "0", "R"}));
}

// Trees that are damaged: a missing kid, a /Pages node without kids, a /Kids entry naming an
// ancestor or the node itself, and /Kids given as an indirect array.
TEST(PageLoading, DamagedTreesLoadWhatTheyCan) {
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    std::vector<int32_t> pages;
    bool er;
  } cases[] = {
      {"missing kid",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 9 0 R 4 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"},
       {3, 9, 4},
       true},
      {"pages node without kids",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 1 >>",
        "<< /Type /Pages /Count 0 >>", "<< /Type /Page /Parent 2 0 R >>"},
       {4},
       false},
      {"kid naming the root",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Pages /Kids [2 0 R 5 0 R] /Count 1 >>", "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 3 0 R >>"},
       {5, 4},
       false},
      {"kid naming its parent and itself",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 2 0 R 4 0 R] /Count 2 >>", "<< /Type /Page /Parent 3 0 R >>"},
       {4, 4},
       false},
      {"indirect kids array",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids 5 0 R /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>", "[ 4 0 R 3 0 R ]"},
       {4, 3},
       false},
      {"kid numbers that are no integers",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [x 0 R 3 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R >>"},
       {0, 3},
       true},
  };
  for (const auto& c : cases) {
    TDocument form;
    LoadPagesOf(form, minipdf::Build(c.objects));
    EXPECT_EQ(PageObjects(form), c.pages) << c.name;
    EXPECT_EQ(form.er, c.er) << c.name;
    for (uint32_t i = 0; i < form.pages.Count(); ++i)
      if (form.pages[i].obj == 9 || form.pages[i].obj == 0) {
        EXPECT_FALSE(form.pages[i].contentdecoded) << c.name;
      }
  }
}

// A catalog whose /Pages names a page: the page's /Parent is taken as the root, once (a page
// naming itself or another page ends there), and a /Parent that is missing leaves the pages that
// name it. The opening reads the root's dictionary once for the check, the walk and the entries
// every page copies; the first-page opening finds the same page 1.
TEST(PageLoading, CatalogNamingAPageTakesItsParent) {
  const std::string root = "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Rotate 90 >>";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>";
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    std::vector<int32_t> pages;
    int named;          // the object the catalog's /Pages names
    bool parentkey;     // the catalog's insertion points moved to that object's /Parent key
    size_t rootcopies;  // entries of the root each page copies after its own
  } cases[] = {
      {"page of the tree", {"<< /Type /Catalog /Pages 3 0 R >>", root, page, page}, {3, 4}, 3, true, 3},
      {"tree named as usual", {"<< /Type /Catalog /Pages 2 0 R >>", root, page, page}, {3, 4}, 2, false, 3},
      {"missing parent", {"<< /Type /Catalog /Pages 3 0 R >>", "", page, page, "<< /Type /Page /Parent 9 0 R >>"},
       {3, 4}, 3, true, 0},
      {"page without /Parent", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Page /MediaBox [0 0 1 1] >>"}, {}, 2,
       false, 0},
      {"page naming itself", {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"}, {}, 2, true, 0},
      {"page whose parent is a page",
       {"<< /Type /Catalog /Pages 3 0 R >>", "<< /Type /Page /Parent 3 0 R >>", "<< /Type /Page /Parent 2 0 R >>"},
       {}, 3, true, 0},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    const std::string pdf = minipdf::Build(c.objects);
    const std::filesystem::path file = dir.path() / "root.pdf";
    testsupport::WriteBytes(file, pdf);
    TDocument form;
    ASSERT_TRUE(form.openthePDFnow(file)) << c.name;
    EXPECT_EQ(PageObjects(form), c.pages) << c.name;
    EXPECT_FALSE(form.er) << c.name;
    // One step only: the root in force is object 2 in every case.
    EXPECT_EQ(form.pagesobj, 2) << c.name;
    const auto parentkey = static_cast<int32_t>(pdf.find("/Parent", pdf.find(std::to_string(c.named) + " 0 obj")));
    EXPECT_EQ(form.pagemodeinsertpos == parentkey, c.parentkey) << c.name;
    EXPECT_EQ(form.outlinesinsertpos, form.pagemodeinsertpos) << c.name;
    if (c.pages.empty()) continue;
    const TPageRec& first = form.pages[0];
    // The inherited /Resources entry (none here), the page's three, then the root's.
    ASSERT_EQ(first.resdirs->Count(), 4 + c.rootcopies) << c.name;
    if (c.rootcopies > 0) {
      EXPECT_EQ((*first.resdirs)[4].Tokens(), (std::vector<std::string>{"/Type", "/Pages"})) << c.name;
      EXPECT_EQ((*first.resdirs)[6].Tokens(), (std::vector<std::string>{"/Rotate", "90"})) << c.name;
    }
    EXPECT_EQ(first.rotate, c.rootcopies > 0 ? 90 : 0) << c.name;

    TDocument firstpage;
    ASSERT_TRUE(OpenFirstPageOnly(firstpage, file)) << c.name;
    ASSERT_EQ(firstpage.pages.Count(), 1u) << c.name;
    EXPECT_EQ(firstpage.pages[0].obj, c.pages[0]) << c.name;
    EXPECT_EQ(firstpage.pagemodeinsertpos, form.pagemodeinsertpos) << c.name;
  }
}

// The walk makes a kid's record only when it reaches the kid: kids that give no page (an empty
// /Pages node, a kid naming the root) pass to their next sibling, in the whole opening and in the
// first-page one, and each page inherits from its own parent.
TEST(PageLoading, KidsThatGiveNoPagePassToTheirSiblings) {
  struct Case {
    const char* name;
    std::vector<std::string> objects;
    std::vector<int32_t> pages;
    std::vector<float> widths;  // of the pages' media boxes
  } cases[] = {
      {"empty node, then a page",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /MediaBox [0 0 100 100] >>",
        "<< /Type /Pages /Kids [] /MediaBox [0 0 300 300] >>", "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 50 50] >>"},
       {4, 5},
       {100, 50}},
      {"root named again, then a node's pages",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [2 0 R 3 0 R 6 0 R] /MediaBox [0 0 100 100] >>",
        "<< /Type /Pages /Kids [4 0 R 5 0 R] /MediaBox [0 0 200 200] >>", "<< /Type /Page /Parent 3 0 R >>",
        "<< /Type /Page /Parent 3 0 R >>", "<< /Type /Page /Parent 2 0 R >>"},
       {4, 5, 6},
       {200, 200, 100}},
      {"nested empty nodes before the first page",
       {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] >>",
        "<< /Type /Pages /Kids [4 0 R] /Rotate 90 >>", "<< /Type /Pages /Kids [] >>",
        "<< /Type /Pages /Kids [6 0 R 4 0 R 7 0 R] /MediaBox [0 0 70 70] >>", "<< /Type /Page /Parent 5 0 R >>",
        "<< /Type /Page /Parent 5 0 R >>"},
       {6, 7},
       {70, 70}},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    const std::filesystem::path file = dir.path() / "kids.pdf";
    testsupport::WriteBytes(file, minipdf::Build(c.objects));
    TDocument form;
    ASSERT_TRUE(form.openthePDFnow(file)) << c.name;
    EXPECT_FALSE(form.er) << c.name;
    EXPECT_EQ(PageObjects(form), c.pages) << c.name;
    std::vector<float> widths;
    for (uint32_t i = 0; i < form.pages.Count(); ++i) widths.push_back(form.pages[i].mediabox.x2);
    EXPECT_EQ(widths, c.widths) << c.name;
    EXPECT_EQ(form.pages[0].rotate, 0) << c.name;

    TDocument firstpage;
    ASSERT_TRUE(OpenFirstPageOnly(firstpage, file)) << c.name;
    ASSERT_EQ(firstpage.pages.Count(), 1u) << c.name;
    EXPECT_EQ(firstpage.pages[0].obj, c.pages[0]) << c.name;
    EXPECT_EQ(firstpage.pages[0].mediabox.x2, c.widths[0]) << c.name;
  }
}

// A chain of /Pages nodes deeper than any real tree ends at the depth limit instead of running on.
TEST(PageLoading, DeepTreeStopsAtTheDepthLimit) {
  TDocument form;
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
  const int levels = 1100;
  for (int i = 0; i < levels; ++i)
    objects.push_back("<< /Type /Pages /Kids [" + std::to_string(i + 3) + " 0 R] /Count 1 >>");
  objects.push_back("<< /Type /Page >>");
  LoadPagesOf(form, minipdf::Build(objects));
  EXPECT_EQ(form.pages.Count(), 0u);
  EXPECT_TRUE(form.er);
}

// The category positions of a /Resources dictionary and where the writer may insert entries.
TEST(PageResources, PositionsAndInsertionPoints) {
  TDocument form;
  const std::string resources =
      "<< /XObject << /Im1 6 0 R >> /XObject << /Im2 7 0 R >> /Font << >> /Font << /F1 5 0 R /F2 5 0 R >> "
      "/ExtGState << /GS1 8 0 R >> >>";
  const std::string pdf = minipdf::Build({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /Resources " + resources + " >>",
      "<< /Type /Page /Parent 2 0 R /Resources << >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      Stream("x", "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "),
      Stream("y", "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "),
      "<< /Type /ExtGState /CA 0.5 >>",
  });
  LoadPagesOf(form, pdf);
  ASSERT_EQ(form.pages.Count(), 2u);
  const TPageRec& p = form.pages[0];
  const size_t body = pdf.find("/Resources << /XObject") + 11;  // the "<<" of the dictionary
  EXPECT_EQ(p.resinsertpos, static_cast<int32_t>(body + 3));
  // Only the first /XObject is read: one picture, Im1.
  ASSERT_EQ(form.bilder.Count(), 1u);
  EXPECT_EQ((*form.bilder[0].picpages)[0].name, u"/Im1");
  EXPECT_EQ(form.bilder[0].obj, 6);
  // The second /Font wins: its last entry's end is where a new font goes.
  ASSERT_EQ(form.fonts.Count(), 1u);
  const size_t fontdict = pdf.find("/Font << /F1");
  EXPECT_EQ(p.fontpos, static_cast<int32_t>(fontdict + 6));
  EXPECT_EQ(p.fontinsertpos, static_cast<int32_t>(pdf.find(" >> /ExtGState") + 1));
  EXPECT_EQ(p.extgstateinsertpos, static_cast<int32_t>(pdf.find("/GS1")));
  EXPECT_EQ(p.xobjectinsertpos, static_cast<int32_t>(pdf.find("/Im1")));
  // One font object under two names on one page: one record, two uses.
  const TFontRec& font = form.fonts[0];
  EXPECT_EQ(font.fontobj, 5);
  EXPECT_EQ(font.resname, u"/F1");
  ASSERT_EQ(font.usepages->Count(), 2u);
  EXPECT_EQ((*font.resnames)[1], u"/F2");
  EXPECT_EQ(font.encodingindex, 0);  // the loader gives a standard-named Type1 font StandardEncoding
  EXPECT_FLOAT_EQ(font.bboxwidth, 1);
  EXPECT_EQ(font.fontdictpos, static_cast<int32_t>(pdf.find("5 0 obj") + 8));
  ASSERT_EQ(form.GStates.Count(), 1u);
  EXPECT_FLOAT_EQ(form.GStates[0].alpha, 1);
  // An empty /Resources dictionary.
  EXPECT_EQ(form.pages[1].resinsertpos, -1);
  EXPECT_FALSE(form.pages[1].hasfont);
}

TEST(PageResources, EmptyFontDictionaryInsertsAfterItsOpening) {
  TDocument form;
  const std::string pdf = minipdf::Build({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /Resources << /Font << >> >> >>",
  });
  LoadPagesOf(form, pdf);
  ASSERT_EQ(form.pages.Count(), 1u);
  const int32_t p = static_cast<int32_t>(pdf.find("/Font << >>") + 6);
  EXPECT_EQ(form.pages[0].fontpos, p);
  EXPECT_EQ(form.pages[0].fontinsertpos, p + 2);
}

// Resources are document-wide: one record per image, graphics state, colour space and font
// object, with one use per page under that page's name; shadings and patterns one per page and
// name; a direct font dictionary one per use. A reference to a missing object adds nothing.
TEST(PageResources, DocumentWideRecordsWithUsesPerPage) {
  TDocument form;
  const std::string img =
      Stream("x", "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray ");
  auto page = [](const std::string& name) {
    return "<< /Type /Page /Parent 2 0 R /Resources << /XObject << /" + name +
           " 6 0 R >> /Font << /F 7 0 R /Gone 99 0 R /Direct << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> "
           "/ExtGState << /G 8 0 R /Lost 98 0 R >> /ColorSpace << /CS 9 0 R >> /Shading << /Sh 10 0 R >> "
           "/Pattern << /P 11 0 R >> /Properties << /MC 12 0 R >> >> >>";
  };
  std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      page("ImA"),
      page("ImB"),
      page("ImC"),
      img,
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /ExtGState >>",
      "[/Separation /Spot /DeviceGray 13 0 R]",
      "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 1] /Function 13 0 R >>",
      "<< /PatternType 2 /Shading 10 0 R >>",
      "<< /Type /OCG /Name (Layer) >>",
      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>",
  };
  LoadPagesOf(form, minipdf::Build(objects));
  ASSERT_EQ(form.pages.Count(), 3u);

  ASSERT_EQ(form.bilder.Count(), 1u);
  const auto& uses = *form.bilder[0].picpages;
  ASSERT_EQ(uses.Count(), 3u);
  const char16_t* names[] = {u"/ImA", u"/ImB", u"/ImC"};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(uses[i].page, static_cast<int32_t>(i));
    EXPECT_EQ(uses[i].name, names[i]);
  }
  EXPECT_EQ(form.bilder[0].earlychange, 1);
  EXPECT_FLOAT_EQ(form.bilder[0].matrix.a, 1);

  // One record for font object 7 with three uses, three for the direct dictionary, none for 99.
  ASSERT_EQ(form.fonts.Count(), 4u);
  EXPECT_EQ(form.fonts[0].fontobj, 7);
  EXPECT_EQ(form.fonts[0].usepages->Count(), 3u);
  for (uint32_t i = 1; i < 4; ++i) {
    EXPECT_EQ(form.fonts[i].fontobj, 0);
    EXPECT_EQ(form.fonts[i].resname, u"/Direct");
    EXPECT_NE(form.fonts[i].fontdictpos, 0);
  }
  ASSERT_EQ(form.GStates.Count(), 1u) << "the missing graphics state is absent";
  EXPECT_EQ(form.GStates[0].pages->Count(), 3u);
  EXPECT_NE(form.GStates[0].pos, 0);
  ASSERT_EQ(form.colors.Count(), 1u);
  EXPECT_EQ(form.colors[0].pages->Count(), 3u);
  ASSERT_EQ(form.properties.Count(), 1u);
  EXPECT_EQ(form.properties[0].obj, 12);
  EXPECT_EQ(form.shadings.Count(), 3u);
  EXPECT_EQ(form.shadings[2].page, 2);
  EXPECT_EQ(form.shadings[2].name, u"/Sh");
  EXPECT_EQ(form.patterns.Count(), 3u);
  EXPECT_FLOAT_EQ(form.patterns[1].matrix.d, 1);

  // ClearAll releases them all; a second clear releases nothing twice.
  form.ClearAll();
  form.ClearAll();
  EXPECT_EQ(form.pages.Count(), 0u);
  EXPECT_EQ(form.fonts.Count(), 0u);
  EXPECT_EQ(form.bilder.Count(), 0u);
  EXPECT_EQ(form.GStates.Count(), 0u);
}

// Many graphics states over many pages: one record per dictionary, each with a use per page and
// name, in page order, whether it serves one page, two names of one page or every page.
TEST(PageResources, ThousandsOfGraphicsStatesEachWithItsUses) {
  constexpr int kPages = 40, kOwn = 30;
  const int firstState = 3 + kPages;  // objects: catalog, pages, the pages, then the states
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
  std::string kids;
  for (int p = 0; p < kPages; ++p) kids += std::to_string(3 + p) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>");
  for (int p = 0; p < kPages; ++p) {
    std::string states = "/Shared" + std::to_string(p) + " " + std::to_string(firstState) + " 0 R ";
    for (int k = 0; k < kOwn; ++k)
      states += "/G" + std::to_string(k) + " " + std::to_string(firstState + 1 + p * kOwn + k) + " 0 R ";
    if (p == 1) states += "/Again " + std::to_string(firstState + 1 + kOwn) + " 0 R ";  // a second name
    objects.push_back("<< /Type /Page /Parent 2 0 R /Resources << /ExtGState << " + states + ">> >> >>");
  }
  for (int k = 0; k <= kPages * kOwn; ++k) objects.push_back("<< /Type /ExtGState /CA 0.5 >>");
  TDocument form;
  LoadPagesOf(form, minipdf::Build(objects));
  ASSERT_EQ(form.pages.Count(), static_cast<uint32_t>(kPages));
  ASSERT_EQ(form.GStates.Count(), static_cast<uint32_t>(kPages * kOwn + 1));

  uint32_t single = 0;
  for (uint32_t i = 0; i < form.GStates.Count(); ++i) {
    const TDynaArray<TPageUse>& uses = *form.GStates[i].pages;
    if (uses.Count() == static_cast<uint32_t>(kPages)) {
      for (uint32_t u = 0; u < uses.Count(); ++u) {
        EXPECT_EQ(uses[u].page, static_cast<int32_t>(u));
        EXPECT_EQ(uses[u].name, Utf8ToUtf16("/Shared" + std::to_string(u)));
      }
    } else if (uses.Count() == 2) {
      EXPECT_EQ(uses[0].page, 1);
      EXPECT_EQ(uses[0].name, u"/G0");
      EXPECT_EQ(uses[1].page, 1);
      EXPECT_EQ(uses[1].name, u"/Again");
    } else {
      EXPECT_EQ(uses.Count(), 1u) << i;
      ++single;
    }
  }
  EXPECT_EQ(single, static_cast<uint32_t>(kPages * kOwn - 1));

  // A state added afterwards lands after the loaded ones.
  TGStateRec* added = form.GStates.Add();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(form.GStates.Count(), static_cast<uint32_t>(kPages * kOwn + 2));
  EXPECT_EQ(form.GStates[0].pages->Count(), static_cast<uint32_t>(kPages));
}

// Content streams: joined in /Contents order with a line feed after each; references given
// directly, through an array object, or as the stream object itself.
TEST(PageContents, StreamsJoinedInContentsOrder) {
  struct Case {
    const char* name;
    std::string contents;  // the page's /Contents value
    std::string expected;
  } cases[] = {
      {"direct array", "[5 0 R 6 0 R]", "q\nQ\n"},
      {"array object", "7 0 R", "Q\nq\n"},
      {"stream object", "5 0 R", "q\n"},
      {"reference to a missing stream", "[9 0 R 6 0 R]", "Q\n"},
  };
  for (const auto& c : cases) {
    TDocument form;
    LoadPagesOf(form, minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /Contents " + c.contents + " >>", "", Stream("q"),
                                Stream("Q"), "[6 0 R 5 0 R]"}));
    ASSERT_EQ(form.pages.Count(), 1u) << c.name;
    EXPECT_TRUE(form.pages[0].contentdecoded) << c.name;
    EXPECT_FALSE(form.pages[0].interpreted) << c.name;
    EXPECT_EQ(PageContent(form.pages[0]), c.expected) << c.name;
    EXPECT_FALSE(form.er) << c.name;
  }
}

// /Length is checked against "endstream": a small difference stays, a large one is repaired
// and marks the page changed, a missing one is measured.
TEST(PageContents, StreamLengthsAreCheckedAgainstEndstream) {
  const std::string data104(104, 'a');
  const std::string data200(200, 'b');
  struct Case {
    const char* name;
    std::string stream;
    size_t length;
    bool changed;
  } cases[] = {
      {"no /Length", Stream(data104, "", false), 104, false},
      {"/Length 100 of 104 bytes", "<< /Length 100 >>\nstream\r\n" + data104 + "\nendstream", 100, false},
      {"/Length 100 of 200 bytes", "<< /Length 100 >>\nstream\r\n" + data200 + "\nendstream", 200, true},
      {"/Length through a reference", "<< /Length 6 0 R >>\nstream\r\n" + data104 + "\nendstream", 104, false},
      {"/Length far beyond the file", "<< /Length 2000000000 >>\nstream\r\n" + data104 + "\nendstream", 104, true},
  };
  for (const auto& c : cases) {
    TDocument form;
    LoadPagesOf(form, minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>", "", c.stream, "104"}));
    ASSERT_EQ(form.pages.Count(), 1u) << c.name;
    const TPageRec& p = form.pages[0];
    EXPECT_EQ(static_cast<size_t>(p.contentlen), c.length + 1) << c.name;
    EXPECT_EQ(p.changed, c.changed) << c.name;
    EXPECT_EQ((*p.contentrefs)[0].length, static_cast<int32_t>(c.length)) << c.name;
  }
}

// Filters: Flate (also when /Length counts a stray line end), hex, chains, and a filter this
// reader has not: its stream is dropped and the opening window is told.
TEST(PageContents, FiltersAndUnsupportedFilters) {
  const std::string text = "BT /F1 12 Tf (Hello) Tj ET";
  struct Case {
    const char* name;
    std::string stream;
    bool decoded;
    std::string expected;
  } cases[] = {
      {"Flate", Stream(minipdf::Deflate(text), "/Filter /FlateDecode "), true, text + "\n"},
      {"Flate abbreviated in an array", Stream(minipdf::Deflate(text), "/Filter [/Fl] "), true, text + "\n"},
      {"hex then Flate", Stream("<" + [] {
                                  std::string h;
                                  for (unsigned char ch : minipdf::Deflate("q Q")) {
                                    char b[3];
                                    std::snprintf(b, sizeof b, "%02x", ch);
                                    h += b;
                                  }
                                  return h;
                                }() + ">",
                                "/Filter [/ASCIIHexDecode /FlateDecode] "),
       true, "q Q\n"},
      {"Flate then DCT", Stream(minipdf::Deflate(text), "/Filter [/FlateDecode /DCTDecode] "), false, ""},
      {"filter through a reference", Stream(minipdf::Deflate(text), "/Filter 6 0 R "), true, text + "\n"},
  };
  for (const auto& c : cases) {
    TDocument form;
    LoadPagesOf(form, minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>", "", c.stream,
                                "[ /FlateDecode ]"}));
    ASSERT_EQ(form.pages.Count(), 1u) << c.name;
    EXPECT_EQ(form.pages[0].contentdecoded, c.decoded) << c.name;
    EXPECT_EQ(PageContent(form.pages[0]), c.expected) << c.name;
  }

  // An unsupported filter in an earlier stream drops only that stream.
  TDocument form;
  LoadPagesOf(form, minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /Contents [5 0 R 6 0 R] >>", "",
                              Stream("xx", "/Filter /JBIG2Decode "), Stream("Q")}));
  EXPECT_EQ(PageContent(form.pages[0]), "Q\n");
}

// Zero bytes at the end of the data are trimmed; bytes after a zero are content and stay.
TEST(PageContents, OnlyTrailingZeroBytesAreTrimmed) {
  struct Case {
    const char* name;
    std::string data;
    std::string expected;
  } cases[] = {
      {"two trailing zeros", std::string("q\0\0", 3), "q"},
      {"one trailing zero", std::string("q Q\0", 4), "q Q"},
      {"zero five bytes from the end", std::string("q\0abcd", 6), std::string("q\0abcd\n", 7)},
      {"zero three bytes from the end", std::string("q\0 Q", 4), std::string("q\0 Q\n", 5)},
      {"no zero", "q Q", "q Q\n"},
      {"only zeros", std::string("\0\0\0", 3), ""},
  };
  for (const auto& c : cases) {
    TDocument form;
    LoadPagesOf(form, minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>", Stream(c.data)}));
    ASSERT_EQ(form.pages.Count(), 1u) << c.name;
    EXPECT_TRUE(form.pages[0].contentdecoded) << c.name;
    EXPECT_EQ(PageContent(form.pages[0]), c.expected) << c.name;
  }
}

TEST(PageContents, MissingStreamKeywordSetsTheErrorFlag) {
  TDocument form;
  LoadPagesOf(form, minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R] >>", "<< /Length 3 >>",
                              Stream("Q")}));
  EXPECT_TRUE(form.er);
  EXPECT_EQ(PageContent(form.pages[0]), "Q\n");
}

// /Annots: referenced annotations and dictionaries written inline, nested dictionaries included.
TEST(PageContents, AnnotationStubs) {
  TDocument form;
  const std::string pdf = minipdf::Build({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /Annots [5 0 R << /Subtype /Link /A << /S /URI /URI (x) >> /Rect [0 0 1 1] >> "
      "6 1 R] >>",
      "<< /Type /Page /Parent 2 0 R /Annots 7 0 R >>",
      "<< /Subtype /Text /Rect [0 0 1 1] >>",
      "<< /Subtype /Text /Rect [0 0 1 1] >>",
      "[5 0 R]",
  });
  LoadPagesOf(form, pdf);
  ASSERT_EQ(form.pages.Count(), 2u);
  const auto& a = *form.pages[0].annots;
  ASSERT_EQ(a.Count(), 3u);
  EXPECT_TRUE(a[0].comsetted);
  EXPECT_TRUE(a[0].readed);
  EXPECT_EQ(a[0].comobj, 5);
  EXPECT_TRUE(a[1].compossetted);
  EXPECT_EQ(a[1].compos, static_cast<int32_t>(pdf.find("<< /Subtype /Link")));
  EXPECT_EQ(a[1].comobj, 0);
  EXPECT_EQ(a[2].comobj, 6);
  EXPECT_EQ(a[2].comgen, 1);
  ASSERT_NE(a[2].apps, nullptr);
  EXPECT_TRUE(a[2].date.valid);
  ASSERT_EQ(form.pages[1].annots->Count(), 1u);
  EXPECT_EQ((*form.pages[1].annots)[0].comobj, 5);
}

// Stubs of every shape of /Annots array pair each "R" with the two tokens before it within the
// array, whether the array is read from the dictionary's tokens or from the file.
TEST(PageContents, AnnotationStubsOfOddArrays) {
  struct Case {
    const char* name;
    std::string annots;
    std::vector<std::pair<int32_t, int32_t>> stubs;  // object and generation; (0, 0) inline
  } cases[] = {
      {"references", "[ 5 0 R 6 1 R ]", {{5, 0}, {6, 1}}},
      {"no spaces", "[5 0 R 6 0 R]", {{5, 0}, {6, 0}}},
      {"a reference cut short", "[5 R 6 0 R]", {{0, 5}, {6, 0}}},
      {"a nested array ends the list", "[5 0 R [1 2] 6 0 R]", {{5, 0}}},
      {"an inline dictionary among references", "[5 0 R << /Subtype /Text /Rect [0 0 1 1] >> 6 0 R]",
       {{5, 0}, {0, 0}, {6, 0}}},
  };
  for (const auto& c : cases) {
    TDocument form;
    LoadPagesOf(form, minipdf::Build({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /Annots " + c.annots + " >>", "null",
                                      "<< /Subtype /Text /Rect [0 0 1 1] >>", "<< /Subtype /Text /Rect [0 0 1 1] >>"}));
    ASSERT_EQ(form.pages.Count(), 1u) << c.name;
    std::vector<std::pair<int32_t, int32_t>> got;
    for (uint32_t i = 0; i < form.pages[0].annots->Count(); ++i) {
      const TComment& a = (*form.pages[0].annots)[i];
      got.emplace_back(a.comobj, a.comgen);
    }
    EXPECT_EQ(got, c.stubs) << c.name;
  }
}

// Remembers every percentage reported; later loading stages (the fonts) set it back to 0.
class ProgressForm : public TDocument {
 public:
  void SetProStatus(int32_t pro) override {
    reported.push_back(pro);
    TDocument::SetProStatus(pro);
  }
  std::vector<int32_t> reported;
};

// Every 20th page and the last one could update the opening window; the progress of the page
// loop reaches 100. An abort request before loading leaves the pages without content.
TEST(PageContents, ProgressAndAbort) {
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int i = 0; i < 45; ++i) {
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(objects.size() + 2) + " 0 R >>");
    objects.push_back(Stream("q"));
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 45 >>";
  const std::string pdf = minipdf::Build(objects);
  {
    ProgressForm form;
    LoadPagesOf(form, pdf);
    ASSERT_EQ(form.pages.Count(), 45u);
    // One report per page, n * 100 / 45 rounded, in page order.
    std::vector<int32_t> loop;
    for (int n = 1; n <= 45; ++n) loop.push_back(static_cast<int32_t>(std::lround(n * 100.0 / 45)));
    EXPECT_NE(std::search(form.reported.begin(), form.reported.end(), loop.begin(), loop.end()), form.reported.end());
    for (uint32_t i = 0; i < 45; ++i) EXPECT_EQ(PageContent(form.pages[i]), "q\n");
  }
  {
    TDocument form;
    form.BreakingNow = true;
    LoadPagesOf(form, pdf);
    ASSERT_EQ(form.pages.Count(), 45u);
    for (uint32_t i = 0; i < 45; ++i) EXPECT_FALSE(form.pages[i].contentdecoded);
  }
}
