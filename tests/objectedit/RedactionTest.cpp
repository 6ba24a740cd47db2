// Redaction: which characters, pixels and paths an area catches, and the bytes a page keeps.
#include <gtest/gtest.h>

#include <string>

#include "document/Document.h"
#include "objectedit/PageObjectsHold.h"
#include "objectedit/RedactGeometry.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::PageContent;
using testsupport::TempDir;

namespace redacttest {

// Five characters A to E, each 10 units wide from x 0 on a baseline at y 0, size 10.
ttext FiveCharacters(const TMatrixx& m) {
  ttext o;
  o.textobj = std::make_unique<TTextObj>();
  o.textobj->ntext = u"ABCDE";
  o.textobj->descent = -200;
  o.fsizeTf = 10;
  o.matrix2 = m;
  o.wids.assign(5, 10.0f);
  o.adds.assign(5, 0.0f);
  o.gwids.assign(5, 0.0f);
  return o;
}

std::string Kept(const std::vector<bool>& gone) {
  std::string s;
  for (size_t i = 0; i < gone.size(); ++i) s += gone[i] ? '-' : static_cast<char>('A' + i);
  return s;
}

TEST(RedactGeometry, CharactersMeetingTheAreaAlongTheRun) {
  const TMatrixx flat{1, 0, 0, 1, 0, 0};
  const TMatrixx up{0, 1, -1, 0, 100, 0};  // turned a quarter: the run climbs from (100, 0)
  struct Case {
    const char* what;
    TMatrixx m;
    TRedactArea area;
    const char* kept;
  };
  const Case cases[] = {
      {"the middle", flat, TRedactArea::Of(15, -1, 27, 5), "A--DE"},
      {"the start", flat, TRedactArea::Of(-5, -1, 12, 5), "--CDE"},
      {"only the right part of the last", flat, TRedactArea::Of(45, -1, 60, 5), "ABCD-"},
      {"an edge that only touches", flat, TRedactArea::Of(50, -1, 60, 5), "ABCDE"},
      {"above the glyphs", flat, TRedactArea::Of(0, 9, 60, 20), "ABCDE"},
      {"below the baseline, within the descent", flat, TRedactArea::Of(0, -1.5, 60, -1), "-----"},
      // The area a horizontal test would take for the start of the turned run: x 95..105 at the
      // height of C only.
      {"a turned run by its own direction", up, TRedactArea::Of(95, 21, 105, 29), "AB-DE"},
      {"a turned run beside the area", up, TRedactArea::Of(0, 0, 50, 50), "ABCDE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ttext o = FiveCharacters(c.m);
    EXPECT_EQ(Kept(RedactedCharacters(o, c.area, 5)), c.kept);
  }
}

TEST(RedactGeometry, TheRemovedAdvanceIsGivenBack) {
  const std::u16string codes = u"ABCDE";
  const std::vector<float> wids(5, 10.0f), adds{0, 0, 0, 1, 0}, gwids{0, 0, 0, -100, 0};
  struct Case {
    const char* what;
    std::vector<bool> gone;
    std::u16string codes;
    std::vector<float> adjust;
    float firstmove;
  };
  const Case cases[] = {
      // B and C (20 units at size 10) come back as -2000 after A.
      {"a gap", {false, true, true, false, false}, u"ADE", {-2000, -100, 0}, 0},
      {"the start", {true, true, false, false, false}, u"CDE", {0, -100, 0}, -2000},
      // D's own number and spacing (its adds hold both) go with it.
      {"with a number", {false, false, false, true, false}, u"ABCE", {0, 0, -1100, 0}, 0},
      {"the end", {false, false, false, false, true}, u"ABCD", {0, 0, 0, -1100}, 0},
      {"everything", {true, true, true, true, true}, u"", {}, -5100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TRedactedRun r = RedactRunCodes(codes, wids, adds, gwids, 10, c.gone);
    EXPECT_TRUE(r.changed);
    EXPECT_EQ(r.codes, c.codes);
    EXPECT_EQ(r.adjust, c.adjust);
    EXPECT_FLOAT_EQ(r.firstmove, c.firstmove);
  }
}

TEST(RedactGeometry, PicturePixelsUnderTheArea) {
  // A 10 x 10 picture over (100, 100) to (200, 200); rows count from the top.
  const TMatrixx m{100, 0, 0, 100, 100, 100};
  struct Case {
    const char* what;
    TMatrixx m;
    TRedactArea area;
    bool hit;
    TPixelBox box;
  };
  const Case cases[] = {
      {"the lower-left quarter", m, TRedactArea::Of(100, 100, 150, 150), true, {0, 5, 4, 9}},
      {"a part of a pixel takes it", m, TRedactArea::Of(155, 185, 156, 186), true, {5, 1, 5, 1}},
      {"beyond the picture", m, TRedactArea::Of(0, 0, 300, 300), true, {0, 0, 9, 9}},
      {"beside it", m, TRedactArea::Of(0, 0, 100, 300), false, {}},
      {"flipped", TMatrixx{100, 0, 0, -100, 100, 200}, TRedactArea::Of(100, 100, 150, 150), true, {0, 0, 4, 4}},
      {"no inverse", TMatrixx{0, 0, 0, 0, 100, 100}, TRedactArea::Of(0, 0, 300, 300), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPixelBox box;
    ASSERT_EQ(PicturePixelBox(c.m, 10, 10, c.area, box), c.hit);
    if (!c.hit) continue;
    EXPECT_EQ(box.x1, c.box.x1);
    EXPECT_EQ(box.y1, c.box.y1);
    EXPECT_EQ(box.x2, c.box.x2);
    EXPECT_EQ(box.y2, c.box.y2);
  }
}

struct TRedactDoc : testsupport::TRecordingDocument {
  int modified = 0;
  void SetStateToModified() override { ++modified; }
};

struct TRedactPage {
  TempDir dir;
  TRedactDoc doc;
  bool Open(const std::string& content) {
    testsupport::OpenPage(doc, dir, content);
    return InterpretPageForCommand(doc, 0);
  }
  // The content without the cover the redaction adds and the q ... Q around the old content.
  std::string Body() {
    std::string s = PageContent(doc.pages[0]);
    const size_t cover = s.rfind("\r\nQ\r\nq\r\n");
    if (s.rfind("q\r\n", 0) == 0 && cover != std::string::npos) s = s.substr(3, cover - 3);
    return s;
  }
};

TEST(Redaction, TheBytesThePageKeeps) {
  // Helvetica at 10 from x 100: A 6.67, B 6.67, C 7.22, D 7.22; C spans 113.34 to 120.56.
  struct Case {
    const char* what;
    std::string content;
    float x1, y1, x2, y2;
    bool clips;
    std::string want;
  };
  const Case cases[] = {
      {"a literal run", "BT /F1 10 Tf 100 700 Td (ABCDE) Tj ET", 115, 695, 119, 710, false,
       "BT /F1 10 Tf 100 700 Td [(AB)-722(DE)] TJ ET\n"},
      // -50 moves C half a unit right; its width joins B's number.
      {"an array keeps its numbers", "BT /F1 10 Tf 100 700 Td [(AB) -50 (CDE)] TJ ET", 116, 695, 119, 710, false,
       "BT /F1 10 Tf 100 700 Td [(AB)-772(DE)] TJ ET\n"},
      {"a hex run", "BT /F1 10 Tf 100 700 Td <4142434445> Tj ET", 115, 695, 119, 710, false,
       "BT /F1 10 Tf 100 700 Td [<4142>-722<4445>] TJ ET\n"},
      {"the whole run leaves its advance", "BT /F1 10 Tf 100 700 Td (AB) Tj (X) Tj ET", 90, 695, 112, 710, false,
       "BT /F1 10 Tf 100 700 Td [()-1334()] TJ (X) Tj ET\n"},
      {"next line", "BT /F1 10 Tf 12 TL 100 712 Td (A) Tj (ABCDE) ' ET", 115, 695, 119, 710, false,
       "BT /F1 10 Tf 12 TL 100 712 Td (A) Tj T* [(AB)-722(DE)] TJ ET\n"},
      {"a path", "q 1 0 0 RG 110 690 m 130 720 l S Q 300 300 m 310 310 l S", 115, 695, 119, 710, false,
       "q 1 0 0 RG   Q 300 300 m 310 310 l S\n"},
      // Saves, restores and a path drawing nothing stay; a clipping path keeps clipping.
      {"a clip under the area", "q 110 690 20 20 re W n 0 0 m n 110 690 m 130 720 l S Q", 115, 695, 119, 710, true,
       "q 110 690 20 20 re W n 0 0 m n   Q\n"},
      {"a painted clip", "q 110 690 20 20 re W f 1 0 0 rg 0 0 5 5 re f Q", 115, 695, 119, 710, false,
       "q 110 690 20 20 re W n 1 0 0 rg 0 0 5 5 re f Q\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRedactPage t;
    ASSERT_TRUE(t.Open(c.content));
    TDocument::TRedactCount n;
    ASSERT_TRUE(t.doc.RedactContent(1, c.x1, c.y1, c.x2, c.y2, 0x0000FF, false, c.clips, &n));
    EXPECT_EQ(t.Body(), c.want);
    EXPECT_EQ(t.doc.modified, 1);
    // The cover: the area in the line colour, drawn last.
    const std::string s = PageContent(t.doc.pages[0]);
    EXPECT_NE(s.find("1 0 0 rg\r\n"), std::string::npos);
    EXPECT_NE(s.find(" re\r\nf\r\nQ\r\n"), std::string::npos);
    testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
  }
}

TEST(Redaction, OneUndoLevelAndAPageOutOfRange) {
  TRedactPage t;
  ASSERT_TRUE(t.Open("BT /F1 10 Tf 100 700 Td (ABCDE) Tj ET"));
  EXPECT_FALSE(t.doc.RedactContent(2, 0, 0, 10, 10, 0, false, false));
  EXPECT_EQ(t.doc.pages[0].undolevels, 0);
  ASSERT_TRUE(t.doc.RedactContent(1, 115, 695, 119, 710, 0, false, false));
  // The page as it was, then the page redacted and covered: one step back.
  EXPECT_EQ(t.doc.pages[0].undolevels, 2);
  ASSERT_TRUE(t.doc.RedactContent(1, 0, 0, 1, 1, 0, true, false));
  EXPECT_EQ(t.doc.pages[0].undolevels, 3);
  // Behind: the cover comes first.
  EXPECT_EQ(PageContent(t.doc.pages[0]).rfind("q\r\n0 0 0 rg\r\n0 0 1 1 re", 0), 0u);
}

}  // namespace redacttest
