// Matrices of moved, scaled, turned and skewed objects, and the operators written around the
// objects' bytes: golden bytes of each splice, and a moved page saved and read back by Poppler.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/ObjectTransform.h"
#include "objectedit/ContentOperators.h"
#include "objectedit/PageObjectsHold.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/PopplerPage.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::PageContent;
using testsupport::TempDir;

namespace {

void ExpectMatrix(const TMatrixx& m, std::array<float, 6> want, const std::string& what) {
  const float got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[static_cast<size_t>(i)], 1e-4) << what << " entry " << i;
}

TEST(TransformMatrix, InverseAndProduct) {
  struct Case {
    TMatrixx m;
    bool ok;
    std::array<float, 6> inverse;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {{2, 0, 0, 4, 10, 20}, true, {0.5f, 0, 0, 0.25f, -5, -5}},
      {{0, 1, 1, 0, 0, 0}, true, {0, 1, 1, 0, 0, 0}},  // needs a row swap
      {{1, 2, 2, 4, 0, 0}, false, {1, 2, 2, 4, 0, 0}},  // singular: left as it was
      {{0, 0, 0, 0, 0, 0}, false, {0, 0, 0, 0, 0, 0}},
      {{1, 0, 0, 1, inf, 0}, false, {1, 0, 0, 1, inf, 0}},
  };
  for (const Case& c : cases) {
    TMatrixx m = c.m;
    EXPECT_EQ(invertmatrix(m), c.ok) << c.m.a << " " << c.m.b;
    if (c.ok) {
      ExpectMatrix(m, c.inverse, "inverse");
    } else {
      EXPECT_EQ(std::memcmp(&m, &c.m, sizeof m), 0);
    }
  }
  // The product applies the first operand first, and may write over either operand.
  const TMatrixx a{2, 0, 0, 2, 0, 0}, t{1, 0, 0, 1, 5, 7};
  TMatrixx r = a;
  multiplicateMatrix(r, t, r);
  ExpectMatrix(r, {2, 0, 0, 2, 5, 7}, "scale then move");
  r = t;
  multiplicateMatrix(a, r, r);
  ExpectMatrix(r, {2, 0, 0, 2, 5, 7}, "aliased second operand");
  ExpectMatrix(Then(t, a), {2, 0, 0, 2, 10, 14}, "move then scale");
}

TEST(TransformMatrix, HandleMatricesPointsAndAngles) {
  // A quarter turn about (100, 100) carries (200, 100) to (100, 0).
  int32_t x = 200, y = 100;
  TransFormPointInt(x, y, MakeRotMatrix(static_cast<float>(std::numbers::pi / 2), 100, 100, 1, 0, 0));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 0);
  ExpectMatrix(MakeRotMatrix(0, 30, 40, 0.75f, 10, 20), {1, 0, 0, 1, 0, 0}, "turn by 0");
  // Skew handles: no drag, no shear; left and right handles shear opposite ways.
  const TScreenRect r{10, 20, 110, 70};
  ExpectMatrix(MakeSkewMatrix(15, r, 0, 0, 1, 0, 0, true, 500), {1, 0, 0, 1, 0, 0}, "code 15 without drag");
  const TMatrixx l = MakeSkewMatrix(14, r, 0, 30, 1, 0, 0, true, 500);
  const TMatrixx rr = MakeSkewMatrix(15, r, 0, 30, 1, 0, 0, true, 500);
  EXPECT_GT(l.b, 0);
  EXPECT_FLOAT_EQ(l.b, -rr.b);
  // The opposite edge stays where it is: the right handle keeps the left edge (x = 10).
  EXPECT_NEAR(rr.f, -rr.b * 10, 1e-3);
  ExpectMatrix(MakeSkewMatrix(5, r, 3, 3, 1, 0, 0, true, 500), {1, 0, 0, 1, 0, 0}, "not a skew handle");
  // Points round half to even; far-off points saturate.
  for (const auto& [v, want] : {std::pair{2.5f, 2}, std::pair{3.5f, 4}, std::pair{-2.5f, -2}}) {
    int32_t px = 0, py = 0;
    TransFormPointInt(px, py, TMatrixx{1, 0, 0, 1, v, 0});
    EXPECT_EQ(px, want) << v;
  }
  int32_t fx = 1, fy = 1;
  TransFormPointInt(fx, fy, TMatrixx{1e30f, 0, 0, 1, 0, 0});
  EXPECT_EQ(fx, 1 << 30);
  // Angles snap to the nearest eighth of a turn within 0.1.
  const float pi = static_cast<float>(std::numbers::pi);
  for (const auto& [in, out] : {std::pair{pi / 4 + 0.09f, pi / 4}, std::pair{pi / 4 + 0.11f, pi / 4 + 0.11f},
                                std::pair{-pi + 0.05f, -pi}, std::pair{0.05f, 0.0f}}) {
    float w = in;
    SnapWink(w);
    EXPECT_FLOAT_EQ(w, out) << in;
  }
}

TEST(TransformMatrix, WrappingSplice) {
  const std::vector<uint8_t> ten{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  auto text = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
  EXPECT_EQ(text(WrapSplice(ten, 2, "<", 5, ">")), "01<234>56789");
  EXPECT_EQ(text(WrapSplice(ten, 2, "<", 10, ">")), "01<23456789>");
  EXPECT_EQ(text(WrapSplice(ten, 2, "<", 99, ">")), "01<23456789>");
  EXPECT_EQ(text(WrapSplice(ten, 4, "<", 4, ">")), "0123<>456789");
}

// Many splices written in one pass give the bytes of one splice after the other.
TEST(TransformMatrix, SplicesInOnePassAsOneAfterTheOther) {
  const std::vector<uint8_t> ten{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  auto text = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
  struct Case {
    const char* what;
    std::vector<TWrapSplice> splices;
    std::string want;  // empty: only the same as one after the other
  };
  const Case cases[] = {
      {"apart, from the last", {{6, 8, "(", ")"}, {1, 3, "<", ">"}}, "0<12>345(67)89"},
      {"touching: a run ends where the next starts", {{4, 6, "(", ")"}, {2, 4, "<", ">"}}, "01<23>(45)6789"},
      {"empty range at the next one's start", {{4, 6, "(", ")"}, {4, 4, "<", ">"}}, "0123<>(45)6789"},
      {"the last one past the end", {{8, 99, "(", ")"}, {0, 2, "<", ">"}}, "<01>234567(89)"},
      {"reversed range", {{7, 5, "(", ")"}, {-3, 1, "<", ">"}}, "<0>123456()789"},
      {"overlapping ranges", {{3, 8, "(", ")"}, {1, 5, "<", ">"}}, ""},
      {"a later one past the end", {{9, 10, "(", ")"}, {2, 20, "<", ">"}}, ""},
      {"from the first to the last", {{1, 2, "<", ">"}, {5, 6, "(", ")"}}, ""},
      {"none", {}, "0123456789"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> one = ten;
    for (const TWrapSplice& s : c.splices) one = WrapSplice(one, s.p1, s.O, s.p2, s.C);
    EXPECT_EQ(text(WrapSplices(ten, c.splices)), text(one)) << c.what;
    if (!c.want.empty()) {
      EXPECT_EQ(text(one), c.want) << c.what;
    }
  }
}

// One page: a run of 5 glyphs at (50, 100), a line, a clip entry.
std::string Page() {
  return minipdf::HelveticaPage("BT /F1 20 Tf 50 100 Td (Hello) Tj ET\n2 w 10 10 m 60 10 l S\nq 0 0 5 5 re W n Q\n",
                                "0 0 300 300");
}

struct TMoveDoc : testsupport::TRecordingDocument {
  int modified = 0;
  void SetStateToModified() override { ++modified; }
};

struct TMatrixOpened {
  TempDir dir;
  TMoveDoc doc;
  bool Open() {
    const fs::path in = testsupport::WriteCheckedPdf(dir, "in.pdf", Page(), true);
    return doc.openthePDFnow(in) && InterpretPageForCommand(doc, 0);
  }
  int Find(uint8_t type) const {
    for (uint32_t i = 0; i < doc.texte.Count(); ++i) {
      const ttext& o = doc.texte[i];
      if (o.page == 1 && o.objtyp == type && !o.saveclippath && !o.restoreclippath &&
          (type != kObjPath || (o.path && o.path->Count() > 0)))
        return static_cast<int>(i);
    }
    return -1;
  }
  // The words Poppler finds on the saved page: text and the box's left and top (y downwards).
  std::vector<std::tuple<std::string, double, double>> SavedWords() {
    const fs::path out = testsupport::SaveCheckedCopy(doc, dir / "out.pdf");
    const auto r = testsupport::Run({"pdftotext", "-bbox", out.string(), "-"});
    std::vector<std::tuple<std::string, double, double>> words;
    const testsupport::TextPattern word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)"[^>]*>([^<]*)</word>)re");
    for (const auto& m : word.All(r.out)) words.emplace_back(m[3], std::stod(m[1]), std::stod(m[2]));
    return words;
  }
};

TEST(TransformMatrix, GraphicsMatrixAndTextPositionGoldenBytes) {
  TMatrixOpened t;
  ASSERT_TRUE(t.Open());
  const int line = t.Find(kObjPath), run = t.Find(kObjText);
  ASSERT_GE(line, 0);
  ASSERT_GE(run, 0);
  TPageRec& page = t.doc.pages[0];
  const std::string before = PageContent(page);
  const ttext& p = t.doc.texte[static_cast<uint32_t>(line)];
  ASSERT_TRUE(SetGraphicsMatrix(t.doc, 0, TMatrixx{1, 0, 0, 1, 10, 20}, p.streamend2, p.streamend));
  const std::string open =
      " \r1.00000000000000000 0.00000000000000000 0.00000000000000000 1.00000000000000000 10.00000000000000000 "
      "20.00000000000000000 cm\r\n";
  const std::string close =
      " \r1.00000000000000000 0.00000000000000000 0.00000000000000000 1.00000000000000000 -10.00000000000000000 "
      "-20.00000000000000000 cm\r\n";
  const std::string after = PageContent(page);
  EXPECT_EQ(after, before.substr(0, static_cast<size_t>(p.streamend2)) + open +
                       before.substr(static_cast<size_t>(p.streamend2), static_cast<size_t>(p.streamend - p.streamend2)) +
                       close + before.substr(static_cast<size_t>(p.streamend)));
  // No inverse, or a value that is not finite: nothing written.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const TMatrixx& bad : {TMatrixx{0, 0, 0, 0, 0, 0}, TMatrixx{1, 0, 0, 1, nan, 0}}) {
    EXPECT_FALSE(SetGraphicsMatrix(t.doc, 0, bad, p.streamend2, p.streamend));
    EXPECT_EQ(PageContent(page), after);
  }

  // The run at its own matrix from offset 0: its matrix in front, and behind it the text state
  // back with an advance of -W x 1000 / size.
  ASSERT_TRUE(t.Open());
  const ttext& r = t.doc.texte[static_cast<uint32_t>(run)];
  double W = 0;
  for (float w : r.wids) W += w;
  for (float w : r.adds) W += w;
  ASSERT_GT(W, 0);
  const std::string text0 = PageContent(t.doc.pages[0]);
  ASSERT_TRUE(EditTextPosition(t.doc, 0, r, r.matrix0));
  const std::string text1 = PageContent(t.doc.pages[0]);
  auto plain = [](const TMatrixx& m) {
    std::string out;
    for (float v : {m.a, m.b, m.c, m.d, m.e, m.f}) out += (out.empty() ? "" : " ") + std::string(PlainNumberText(v));
    return out;
  };
  const std::string F = " 0 TL " + plain(r.matrix0) + " Tm\r";
  EXPECT_EQ(text1.substr(static_cast<size_t>(r.streampos), F.size()), F);
  const std::string adv(PlainNumberText(static_cast<float>(-W * 1000 / 20)));
  EXPECT_NE(text1.find(" " + plain(r.matrix0) + " Tm\r[()" + adv + "]TJ 0 TL\r"),
            std::string::npos)
      << text1;
  EXPECT_EQ(text1.substr(0, static_cast<size_t>(r.streampos)), text0.substr(0, static_cast<size_t>(r.streampos)));
}

TEST(TransformMatrix, MovedObjectsSaveWhereTheyWereDropped) {
  TMatrixOpened t;
  ASSERT_TRUE(t.Open());
  const auto words0 = t.SavedWords();
  ASSERT_EQ(words0.size(), 1u);
  ASSERT_TRUE(t.Open());
  for (uint32_t i = 0; i < t.doc.texte.Count(); ++i) t.doc.texte[i].selected = t.doc.texte[i].page == 1;
  t.doc.globalrrepage = 1;
  // A matrix that is not finite is refused before anything is written.
  const std::string before = PageContent(t.doc.pages[0]);
  EXPECT_FALSE(DoMatrixTransformation(t.doc, TMatrixx{1, 0, 0, 1, std::numeric_limits<float>::infinity(), 0}));
  EXPECT_EQ(PageContent(t.doc.pages[0]), before);
  // (10, 20) pixels at 96 dpi and 100 %: 7.5 right, 15 down.
  ASSERT_TRUE(DoMatrixTransformation(t.doc, TMatrixx{1, 0, 0, 1, 7.5f, -15}));
  EXPECT_EQ(t.doc.modified, 1);
  const std::string moved = PageContent(t.doc.pages[0]);
  EXPECT_NE(moved.find("1.00000000000000000 0.00000000000000000 0.00000000000000000 1.00000000000000000 "
                       "7.50000000000000000 -15.00000000000000000 cm\r\n"),
            std::string::npos)
      << moved;
  // The selection survives the new interpretation; the objects sit at their new places.
  const int run = t.Find(kObjText), line = t.Find(kObjPath);
  ASSERT_GE(run, 0);
  ASSERT_GE(line, 0);
  EXPECT_TRUE(t.doc.texte[static_cast<uint32_t>(run)].selected);
  EXPECT_NEAR(t.doc.texte[static_cast<uint32_t>(run)].matrix2.e, 57.5, 1e-3);
  EXPECT_NEAR(t.doc.texte[static_cast<uint32_t>(run)].matrix2.f, 85, 1e-3);
  EXPECT_NEAR((*t.doc.texte[static_cast<uint32_t>(line)].path)[1].x2, 67.5, 1e-3);
  EXPECT_NEAR((*t.doc.texte[static_cast<uint32_t>(line)].path)[1].y2, -5, 1e-3);
  const auto words1 = t.SavedWords();
  ASSERT_EQ(words1.size(), 1u);
  EXPECT_EQ(std::get<0>(words1[0]), std::get<0>(words0[0]));
  EXPECT_NEAR(std::get<1>(words1[0]) - std::get<1>(words0[0]), 7.5, 0.1);
  EXPECT_NEAR(std::get<2>(words1[0]) - std::get<2>(words0[0]), 15, 0.1);
}

// Every kind of object a drag moves, several runs in one text object, a picture and clips: the
// content written at once equals the splices of the objects one at a time from the last.
TEST(TransformMatrix, CommitOfManyObjectsWritesTheSplicesOfEachInOnePass) {
  std::string content = "q 0 0 300 300 re W n\n";
  for (int i = 0; i < 12; ++i) {
    const std::string x = std::to_string(20 + 20 * i), y = std::to_string(40 + 15 * i);
    content += "BT /F1 10 Tf " + x + " " + y + " Td (a" + std::to_string(i) + ") Tj (b) Tj 12 0 Td (c)Tj ET\n";
    content += "1 w " + x + " " + y + " m " + x + " 10 l S\n";
    content += "q 10 0 0 10 " + x + " 250 cm /Im1 Do Q\n";
  }
  content += "Q\n/Im1 Do";  // a picture at the very end: its range runs past the last byte
  const std::string image = testsupport::LengthStream(
      "\x80", "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 ");
  TempDir dir;
  TMoveDoc once, each;
  for (TMoveDoc* d : {&once, &each}) {
    testsupport::OpenPage(*d, dir, content, "/XObject << /Im1 7 0 R >>", {image});
    ASSERT_TRUE(InterpretPageForCommand(*d, 0));
    for (uint32_t i = 0; i < d->texte.Count(); ++i) d->texte[i].selected = d->texte[i].page == 1;
    d->globalrrepage = 1;
  }
  int kinds[3] = {0, 0, 0};
  for (uint32_t i = 0; i < once.texte.Count(); ++i) ++kinds[std::min<uint8_t>(once.texte[i].objtyp, 2)];
  EXPECT_GE(kinds[kObjText], 36);
  EXPECT_GE(kinds[kObjPicture], 13);
  EXPECT_GE(kinds[kObjPath], 12);
  const TMatrixx M{0.8f, 0.1f, -0.2f, 1.1f, 7.5f, -15};
  for (uint32_t i = each.texte.Count(); i-- > 0;) {
    const ttext& o = each.texte[i];
    if (o.objtyp == kObjText) {
      TMatrixx c1 = o.matrix1;
      ASSERT_TRUE(invertmatrix(c1));
      EXPECT_TRUE(EditTextPosition(each, 0, o, Then(Then(Then(o.matrix0, o.matrix1), M), c1)));
    } else if (o.objtyp == kObjPicture || (o.objtyp == kObjPath && !o.saveclippath && !o.restoreclippath)) {
      TMatrixx inv = o.matrix0;
      ASSERT_TRUE(invertmatrix(inv));
      const TMatrixx T = Then(Then(o.matrix0, M), inv);
      EXPECT_TRUE(o.objtyp == kObjPicture ? SetGraphicsMatrix(each, 0, T, o.streampos, o.streamend + 2)
                                          : SetGraphicsMatrix(each, 0, T, o.streamend2, o.streamend));
    }
  }
  const std::string want = PageContent(each.pages[0]);
  ASSERT_NE(want, content);
  ASSERT_TRUE(DoMatrixTransformation(once, M));
  EXPECT_EQ(PageContent(once.pages[0]), want);
  // The moved page is sound PDF.
  testsupport::SaveCheckedCopy(once, dir / "moved.pdf");
}

TEST(TransformMatrix, ReplacingAByteRange) {
  TMatrixOpened t;
  ASSERT_TRUE(t.Open());
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('a' + i % 26);
  struct Case {
    int from, too;
    std::string want;
  };
  const Case cases[] = {
      {10, 14, hundred.substr(0, 10) + "XYZ" + hundred.substr(15)},
      {10, 10, hundred.substr(0, 10) + "XYZ" + hundred.substr(11)},
      {95, 500, hundred.substr(0, 95) + "XYZ"},
      {100, 120, hundred},  // starts past the end: nothing goes in
      {20, 10, hundred},    // ends before it starts
  };
  for (const Case& c : cases) {
    testsupport::SetPageContent(t.doc.pages[0], hundred);
    t.doc.pages[0].changed = false;
    ASSERT_TRUE(ReCreateVektorPageSrc(t.doc, 0, c.from, c.too, "XYZ", false));
    EXPECT_EQ(PageContent(t.doc.pages[0]), c.want) << c.from << ".." << c.too;
    EXPECT_TRUE(t.doc.pages[0].changed);
  }
  testsupport::SetPageContent(t.doc.pages[0], hundred);
  ASSERT_TRUE(ReCreateVektorPageSrc(t.doc, 0, 0, 99, "", false));
  EXPECT_EQ(t.doc.pages[0].contentlen, 0);
  EXPECT_FALSE(ReCreateVektorPageSrc(t.doc, 5, 0, 1, "", false));
}

}  // namespace

namespace {

int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16})
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

}  // namespace

// A shading paints through the clip in force and has no outline of its own: moved with its clip
// (the clip selected, or everything), or selected by itself, it is painted where it was dropped.
TEST(TransformMatrix, MovedShadingPaintsAtItsNewPlace) {
  if (!testsupport::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
  // Under a scale, as a TeX page has it: the pair written around the objects is in their units.
  const std::string content =
      "q 1.134 0 0 1.134 0 0 cm\nq 100 100 100 100 re W n /Sh0 sh Q\nQ\nBT /F1 12 Tf 300 300 Td (Hi) Tj ET\n";
  const std::string axial =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 0 200 0] /Extend [true true] "
      "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
  enum class Pick { all, clip, shading };
  struct Case {
    Pick pick;
    bool clipmoves, shadingmoves;
    const char* what;
  };
  const Case cases[] = {
      {Pick::all, true, true, "everything"},
      {Pick::clip, true, true, "the clip alone"},
      {Pick::shading, false, true, "the shading alone"},
  };
  const double dx = 30, dy = -20, lo = 113.4, hi = 226.8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TMoveDoc doc;
    testsupport::OpenPage(doc, dir, content, "/Shading << /Sh0 7 0 R >>", {axial});
    ASSERT_TRUE(InterpretPageForCommand(doc, 0));
    const testsupport::TPopplerPage before = testsupport::PopplerPage(dir / "page.pdf", dir.path());
    ASSERT_GT(before.w, 0);
    int picked = 0;
    for (uint32_t i = 0; i < doc.texte.Count(); ++i) {
      ttext& o = doc.texte[i];
      const bool clip = o.objtyp == kObjPath && o.setclip != 0 && !o.issh;
      o.selected = o.page == 1 && (c.pick == Pick::all || (c.pick == Pick::clip && clip) ||
                                   (c.pick == Pick::shading && o.objtyp == kObjPath && o.issh));
      picked += o.selected;
    }
    ASSERT_GT(picked, 0);
    doc.globalrrepage = 1;
    const std::string old = PageContent(doc.pages[0]);
    ASSERT_TRUE(DoMatrixTransformation(doc, TMatrixx{1, 0, 0, 1, static_cast<float>(dx), static_cast<float>(dy)}));
    // Around the graphics only the pairs go in: every byte of them stays as it was.
    const std::string moved = PageContent(doc.pages[0]);
    const std::string graphics = moved.substr(0, moved.find("BT"));
    EXPECT_EQ(testsupport::RegexReplace(graphics, " \r[-0-9. ]+ cm\r\n", ""), old.substr(0, old.find("BT")))
        << moved;
    EXPECT_NE(moved.find("/Sh0 sh"), std::string::npos) << "nothing goes between the name and sh: " << moved;
    const fs::path out = testsupport::SaveCheckedCopy(doc, dir.path() / "moved.pdf");
    const fs::path shots = dir.path() / "shots";
    fs::create_directories(shots);
    const testsupport::TPopplerPage after = testsupport::PopplerPage(out, shots);
    ASSERT_EQ(after.w, before.w);
    const double cx = c.clipmoves ? dx : 0, cy = c.clipmoves ? dy : 0;
    const double sx = c.shadingmoves ? dx : 0, sy = c.shadingmoves ? dy : 0;
    int compared = 0;
    for (int x = static_cast<int>(lo + cx) + 4; x < hi + cx - 4; x += 9) {
      for (int y = static_cast<int>(lo + cy) + 4; y < hi + cy - 4; y += 9) {
        const double fx = x - sx, fy = y - sy;  // where this colour was before the move
        if (fx < lo + 4 || fx > hi - 4 || fy < lo + 4 || fy > hi - 4) continue;
        ++compared;
        EXPECT_LE(ChannelDistance(after.AtPagePoint(x, y), before.AtPagePoint(static_cast<int>(fx), static_cast<int>(fy))),
                  8)
            << "at " << x << "," << y;
      }
    }
    EXPECT_GT(compared, 40);
    // Left of a moved clip, where the shading showed before, the page is white now.
    if (c.clipmoves) {
      EXPECT_EQ(after.AtPagePoint(static_cast<int>(lo + 10), static_cast<int>(hi - 10)), 0xFFFFFFu);
    }
  }
}
