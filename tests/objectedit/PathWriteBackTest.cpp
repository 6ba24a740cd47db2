// A path written back as operators: the points carried back through the inverse of the matrix
// they were painted under, and the cuts, deletions and insertions of the path commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Document.h"
#include "objectedit/ObjectTransform.h"
#include "objectedit/PageObjectsHold.h"
#include "objectedit/PathWriteBack.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace pathwbtest {

// Builds path objects by hand and compares the operator text VektorWriteBackText makes of them.
// The one-letter helpers describe segments in the path's own units, PathOf carries them through a
// matrix into a ttext as if they had been painted, and Lines spells the expected text. The
// object's linenr picks the point and TVektorWriteBack says what to do with it. The last two tests
// go through a document instead: one writes its current object, the other rewrites a path inside a
// real page.
struct TSeg {
  enum Kind { move, line, curve, close } kind;
  // Start, first control, second control, end. The start repeats the end of the segment before,
  // and callers have to keep the two equal.
  float x1 = 0, y1 = 0, cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0, x2 = 0, y2 = 0;
};

// Only the end is set; start and controls stay 0, so a case that needs the start of a later move
// spells out the TSeg itself.
TSeg M(float x, float y) { return {TSeg::move, 0, 0, 0, 0, 0, 0, x, y}; }
// A line keeps its first control on its start and its second on its end.
TSeg L(float x0, float y0, float x, float y) { return {TSeg::line, x0, y0, x0, y0, x, y, x, y}; }
TSeg C(float x0, float y0, float ax, float ay, float bx, float by, float x, float y) {
  return {TSeg::curve, x0, y0, ax, ay, bx, by, x, y};
}
// Stored like a line back to the subpath's start, which the caller passes as the end point.
TSeg H(float x0, float y0, float x, float y) { return {TSeg::close, x0, y0, x0, y0, x, y, x, y}; }

// A path object in page units painted by `paint` under `m`.
ttext PathOf(const std::vector<TSeg>& segs, const std::string& paint, TMatrixx m = IdentityMatrix(),
             std::vector<float> dash = {}) {
  ttext o;
  o.objtyp = kObjPath;
  // The same matrix that maps the points below is kept with the object, because writing back needs
  // its inverse.
  o.matrix0 = m;
  o.textcommand = std::u16string(paint.begin(), paint.end());
  o.path = std::make_unique<TPathList>();
  // With {2, 0, 0, 2, 100, 50} the point (3, 4) is stored as (106, 58).
  auto through = [&](float x, float y, float& ox, float& oy) {
    ox = m.a * x + m.c * y + m.e;
    oy = m.b * x + m.d * y + m.f;
  };
  for (const TSeg& s : segs) {
    TPathPoint* p = o.path->Add();
    p->iscurve = s.kind == TSeg::curve;
    // A closing segment counts as drawn too, so it carries both drawn and closep.
    p->drawn = s.kind != TSeg::move;
    p->closep = s.kind == TSeg::close;
    through(s.x1, s.y1, p->x1, p->y1);
    through(s.cx1, s.cy1, p->cx1, p->cy1);
    through(s.cx2, s.cy2, p->cx2, p->cy2);
    through(s.x2, s.y2, p->x2, p->y2);
    p->dash = dash;
  }
  return o;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// Segments 0 to 3; with no curve among them, point numbers and segment numbers agree.
const std::vector<TSeg> kTriangle = {M(10, 10), L(10, 10, 110, 10), L(110, 10, 60, 90), H(60, 90, 10, 10)};
// Cap, join and dash are written in front of the points; these are the values of an object that
// sets none of them.
const std::string kStyle = Lines({"0 J", "0 j", "[]0 d"});

TEST(PathWriteBack, TriangleWithEachOption) {
  struct Case {
    const char* what;
    TVektorWriteBack options;
    int32_t point;
    std::string want;
  };
  // Splitting turns the closing into a real line from (60, 90) to (10, 10) and strokes each piece,
  // although the path was filled. A break repeats the point (110, 10) as the new move and paints
  // both parts with f. The inserted point is the middle of segment 1: (10 + 110) / 2 = 60.
  const Case cases[] = {
      {"as it is", {}, 0, kStyle + Lines({"10 10 m", "110 10 l", "60 90 l", "h", "f"})},
      {"split into lines",
       {.splitintolines = true},
       0,
       kStyle + Lines({"10 10 m", "110 10 l", "S", "110 10 m", "60 90 l", "S", "60 90 m", "10 10 l", "S"})},
      {"broken at point 1", {.breakpath = true}, 1, kStyle + Lines({"10 10 m", "110 10 l", "f", "110 10 m", "60 90 l", "h", "f"})},
      {"point 2 deleted", {.deletepoint = true}, 2, kStyle + Lines({"10 10 m", "110 10 l", "h", "f"})},
      {"first move deleted: no effect", {.deletepoint = true}, 0, kStyle + Lines({"10 10 m", "110 10 l", "60 90 l", "h", "f"})},
      {"point inserted on segment 1", {.insertpoint = true}, 1,
       kStyle + Lines({"10 10 m", "60 10 l", "110 10 l", "60 90 l", "h", "f"})},
      {"a point number beyond the path", {.deletepoint = true}, 9, kStyle + Lines({"10 10 m", "110 10 l", "60 90 l", "h", "f"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ttext o = PathOf(kTriangle, "f");
    o.linenr = c.point;
    EXPECT_EQ(VektorWriteBackText(o, c.options), c.want);
  }
}

TEST(PathWriteBack, CurvesSubpathsAndDashes) {
  const std::vector<TSeg> curved = {M(0, 0), C(0, 0, 10, 20, 30, 20, 40, 0), L(40, 0, 50, 0)};
  struct Case {
    const char* what;
    std::vector<TSeg> segs;
    std::string paint;
    TVektorWriteBack options;
    int32_t point;
    std::string want;
  };
  const std::string dashed = Lines({"0 J", "0 j", "[3 2 ]0 d"});
  // Inserting on the curve uses the middle of its chord, (0 + 40) / 2 = 20. A later move brings
  // the style lines again, ahead of the S that ends the part before it. In the last case point 2
  // is the second move; without it the line starts from that move's own start, (10, 0).
  const Case cases[] = {
      {"a curve", curved, "S", {}, 0, dashed + Lines({"0 0 m", "10 20 30 20 40 0 c", "50 0 l", "S"})},
      {"any of a curve's points deleted drops the curve", curved, "S", {.deletepoint = true}, 2,
       dashed + Lines({"0 0 m", "50 0 l", "S"})},
      {"inserting on a curve makes two lines; later points keep their numbers", curved, "S", {.insertpoint = true}, 3,
       dashed + Lines({"0 0 m", "20 0 l", "40 0 l", "50 0 l", "S"})},
      {"a break at a curve's end cuts after it", curved, "S", {.breakpath = true}, 3,
       dashed + Lines({"0 0 m", "10 20 30 20 40 0 c", "S", "40 0 m", "50 0 l", "S"})},
      {"ungrouped: s at the cuts becomes S", {M(0, 0), L(0, 0, 10, 0), M(20, 0), L(20, 0, 30, 0)}, "s",
       {.ungroup = true}, 0,
       dashed + Lines({"0 0 m", "10 0 l"}) + dashed + Lines({"S", "20 0 m", "30 0 l", "s"})},
      {"a later move deleted starts at the current point",
       {M(0, 0), L(0, 0, 10, 0), TSeg{TSeg::move, 10, 0, 0, 0, 0, 0, 20, 0}, L(20, 0, 30, 0)},
       "S", {.deletepoint = true}, 2, dashed + Lines({"0 0 m", "10 0 l"}) + dashed + Lines({"10 0 m", "30 0 l", "S"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ttext o = PathOf(c.segs, c.paint, IdentityMatrix(), {3, 2});
    o.linenr = c.point;
    EXPECT_EQ(VektorWriteBackText(o, c.options), c.want);
  }
}

TEST(PathWriteBack, PointsGoBackThroughTheInverseMatrix) {
  // Painted under a scale by 2 and a move: the text is in the path's own user space again.
  ttext o = PathOf({M(1, 2), L(1, 2, 3, 4)}, "S", TMatrixx{2, 0, 0, 2, 100, 50});
  // The stored points are (102, 54) and (106, 58); the inverse takes off the move and halves the
  // rest.
  EXPECT_EQ(VektorWriteBackText(o, {}), kStyle + Lines({"1 2 m", "3 4 l", "S"}));
  // 0.1 as a 32-bit float, with 15 significant digits.
  ttext tenth = PathOf({M(0.1f, 0)}, "n");
  EXPECT_EQ(VektorWriteBackText(tenth, {}), kStyle + Lines({"0.100000001490116 0 m", "n"}));
}

TEST(PathWriteBack, WhatIsNotWrittenBack) {
  // No inverse: the points cannot be carried back, so nothing is written (the object stays).
  ttext flat = PathOf({M(1, 2), L(1, 2, 3, 4)}, "S");
  // The determinant is 1 * 4 - 2 * 2 = 0.
  flat.matrix0 = TMatrixx{1, 2, 2, 4, 0, 0};
  EXPECT_EQ(VektorWriteBackText(flat, {}), "");
  ttext none;
  none.objtyp = kObjPath;
  // An object without a path list gives no text, whatever the options.
  EXPECT_EQ(VektorWriteBackText(none, {.splitintolines = true}), "");
  ttext empty = PathOf({}, "f");
  // A list without segments still yields its painting operator, but no style lines; splitting
  // makes that operator S.
  EXPECT_EQ(VektorWriteBackText(empty, {}), "f\r\n");
  EXPECT_EQ(VektorWriteBackText(empty, {.splitintolines = true}), "S\r\n");
}

TEST(PathWriteBack, AClippingPathStaysWhole) {
  // Parts of a clip would clip as their intersection: cuts are not made.
  for (const TVektorWriteBack options : {TVektorWriteBack{.ungroup = true}, TVektorWriteBack{.breakpath = true},
                                         TVektorWriteBack{.splitintolines = true}}) {
    ttext clip = PathOf({M(0, 0), L(0, 0, 10, 0), M(20, 0), L(20, 0, 30, 0)}, "W n");
    clip.setclip = 1;
    // Gives the break a point it could cut at, so the unchanged text is due to the clip.
    clip.linenr = 1;
    EXPECT_EQ(VektorWriteBackText(clip, options), kStyle + Lines({"0 0 m", "10 0 l"}) + kStyle +
                                                      Lines({"20 0 m", "30 0 l", "W n"}));
  }
}

TEST(PathWriteBack, TheDocumentWritesItsCurrentObject) {
  TDocument doc;
  // Without a current object the text is empty.
  EXPECT_EQ(doc.DeInterPretVektor(false, false, false, false, false), "");
  ttext o = PathOf(kTriangle, "f");
  doc.atext = &o;
  EXPECT_EQ(doc.DeInterPretVektor(false, false, false, false, false),
            kStyle + Lines({"10 10 m", "110 10 l", "60 90 l", "h", "f"}));
  // The object is a local destroyed before the document, so the pointer is cleared while both
  // still exist.
  doc.atext = nullptr;
}

TEST(PathWriteBack, ADraggedPointIsWrittenInPlace) {
  // The path stands under a scale and a move; its moved end point goes back in its own units,
  // and the width, colour and matrix operators around it stay as they were.
  testsupport::TempDir dir;
  testsupport::TRecordingDocument doc;
  testsupport::OpenPage(doc, dir, "q 2 0 0 2 5 5 cm 1 0 0 RG 3 w 10 10 m 60 10 l S Q\n");
  ASSERT_TRUE(InterpretPageForCommand(doc, 0));
  uint32_t index = 0;
  // Stops at the first object that has path segments; the assertion after the loop catches a page
  // without one.
  while (index < doc.texte.Count() && !(doc.texte[index].objtyp == kObjPath && doc.texte[index].path &&
                                        doc.texte[index].path->Count() > 0))
    ++index;
  ASSERT_LT(index, doc.texte.Count());
  TPathPoint& end = (*doc.texte[index].path)[1];
  // The second control of a line lies on its end, so both move together. Values are in page units:
  // 2 * 70 + 5 = 145 and 2 * 20 + 5 = 45.
  end.x2 = end.cx2 = 2 * 70 + 5;  // dragged to (70, 20) of the path's own units
  end.y2 = end.cy2 = 2 * 20 + 5;
  ASSERT_TRUE(RewritePathObject(doc, index));
  // The new text holds 70 20 and not 145 45, because the cm in front of it still applies.
  EXPECT_EQ(testsupport::PageContent(doc.pages[0]),
            "q 2 0 0 2 5 5 cm 1 0 0 RG 3 w " + kStyle + Lines({"10 10 m", "70 20 l", "S"}) + " Q\n\n");
  testsupport::SaveCheckedCopy(doc, dir / "out.pdf");
}

}  // namespace pathwbtest
