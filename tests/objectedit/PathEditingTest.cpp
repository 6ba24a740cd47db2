// Path editing: the point commands read back through the interpreter, the painting operators of
// closing and opening, taking paths apart, and the vector menu's Delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Document.h"
#include "objectedit/PageObjectsHold.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::PageContent;
using testsupport::TempDir;
using C = TDocument::TPointCommand;

namespace patheditingtest {

// Runs the path commands of a document on short content streams and checks what comes out, either
// as a string of segment letters or as the exact bytes of the page. TPathPage puts the content on
// a page in a temporary directory, interprets it and then finds paths in doc.texte by their
// number, so Open has to succeed before anything else is asked. A command may split one path into
// several, so the tests look the index up again for each command and each check. TPathDoc counts
// the calls that mark the document as modified.
struct TPathDoc : testsupport::TRecordingDocument {
  int modified = 0;
  void SetStateToModified() override { ++modified; }
};

// The directory is declared before the document, so the document is destroyed first, while its
// files' directory still exists.
struct TPathPage {
  TempDir dir;
  TPathDoc doc;
  bool Open(const std::string& content) {
    testsupport::OpenPage(doc, dir, content);
    return InterpretPageForCommand(doc, 0);
  }
  // Index of path number i among the page's painted or clipping paths (no q/Q markers).
  int32_t Path(int i = 0) {
    int seen = 0;
    for (uint32_t k = 0; k < doc.texte.Count(); ++k) {
      const ttext& o = doc.texte[k];
      if (o.objtyp != kObjPath || o.saveclippath || o.restoreclippath) continue;
      // The counter moves on even when the number does not match: for i = 1 the first path
      // compares 0 and the second compares 1.
      if (seen++ == i) return static_cast<int32_t>(k);
    }
    // Shape and Paths rely on this negative result to notice that there is no such path.
    return -1;
  }
  // The segments of path i as letters: m move, l line, c curve, h closing.
  std::string Shape(int i = 0) {
    const int32_t k = Path(i);
    if (k < 0) return "none";
    std::string s;
    const TPathList& p = *doc.texte[static_cast<uint32_t>(k)].path;
    // The order of the tests matters: closep is asked first, so a closing segment reads h whatever
    // its other flags say, and iscurve counts only for drawn segments.
    for (uint32_t n = 0; n < p.Count(); ++n) s += p[n].closep ? 'h' : !p[n].drawn ? 'm' : p[n].iscurve ? 'c' : 'l';
    return s;
  }
  // Path i must exist and n must be below its segment count; unlike Shape, this does no check
  // before indexing.
  const TPathPoint& Segment(int i, uint32_t n) { return (*doc.texte[static_cast<uint32_t>(Path(i))].path)[n]; }
  int Paths() {
    int n = 0;
    while (Path(n) >= 0) ++n;
    return n;
  }
};

TEST(PathEditing, PointCommandsChangeThePickedSegment) {
  TPathPage t;
  ASSERT_TRUE(t.Open("0 0 1 RG 100 100 m 200 100 l 200 200 l h S 300 300 m 360 300 l 360 360 l h S"));
  // Point 1 is the first line's end: it becomes a curve with its controls at a third and two.
  ASSERT_TRUE(t.doc.PathPointCommand(static_cast<uint32_t>(t.Path(0)), 1, C::spline));
  EXPECT_EQ(t.Shape(0), "mclh");
  // The line ran from (100, 100) to (200, 100), so the controls belong at x 100 + 100/3 and 100 +
  // 200/3, both at y 100. They are read before the next command changes the path.
  const TPathPoint& c = t.Segment(0, 1);
  EXPECT_NEAR(c.cx1, 133.333, 0.01);
  EXPECT_NEAR(c.cx2, 166.667, 0.01);
  EXPECT_NEAR(c.cy1, 100, 0.01);
  // "Line" on the curve's first control point makes it straight again.
  ASSERT_TRUE(t.doc.PathPointCommand(static_cast<uint32_t>(t.Path(0)), 1, C::line));
  EXPECT_EQ(t.Shape(0), "mllh");
  // A picked move point takes the segment after it.
  ASSERT_TRUE(t.doc.PathPointCommand(static_cast<uint32_t>(t.Path(1)), 0, C::spline));
  EXPECT_EQ(t.Shape(1), "mclh");
  EXPECT_EQ(t.Shape(0), "mllh");
  // Three commands succeeded, and each has to report at least one change.
  EXPECT_GE(t.doc.modified, 3);
  testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
}

TEST(PathEditing, WriterOptions) {
  struct Case {
    const char* what;
    const char* content;
    int32_t point;
    C command;
    const char* shape;  // the paths afterwards, one after the other
  };
  // Points count from 0 at the first move. Breaking "mlll" at point 2 ends the first path at (50,
  // 50) and starts the second there, hence "mll|ml"; inserting into the curve replaces it by two
  // lines.
  const Case cases[] = {
      {"delete the middle point", "10 10 m 50 10 l 50 50 l 90 50 l S", 2, C::deletepoint, "mll"},
      {"insert into a curve", "10 10 m 50 10 l 60 60 90 60 90 10 c S", 2, C::insertpoint, "mlll"},
      {"break", "10 10 m 50 10 l 50 50 l 90 50 l S", 2, C::breakpath, "mll|ml"},
      {"ungroup", "10 10 m 50 10 l 50 50 l h 100 100 m 150 100 l S", 0, C::ungroup, "mllh|ml"},
      {"a clip stays whole", "q 10 10 m 50 10 l 50 50 l h 100 100 m 150 100 l 150 150 l h W n 0 0 9 9 re f Q", 0,
       C::ungroup, "mllhmllh|mlllhh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPathPage t;
    ASSERT_TRUE(t.Open(c.content));
    ASSERT_TRUE(t.doc.PathPointCommand(static_cast<uint32_t>(t.Path(0)), c.point, c.command));
    std::string shapes;
    // Paths is counted after the command, so pieces split off by it are included.
    for (int i = 0; i < t.Paths(); ++i) shapes += (i ? "|" : "") + t.Shape(i);
    EXPECT_EQ(shapes, c.shape);
    testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
  }
}

TEST(PathEditing, ClosingAndOpeningWriteThePaintingOperator) {
  struct Case {
    const char* paint;
    const char* closed;
    const char* opened;
  };
  // Stroked, filled (nonzero, even-odd), both, neither.
  const Case cases[] = {{"S", "s", "S"},    {"s", "s", "S"},    {"f", "f", "F"},   {"f*", "f*", "f*"},
                        {"B", "b", "B"},    {"B*", "b*", "B*"}, {"b", "b", "B"},   {"n", "s", "S"}};
  // Filling closes a path by itself, so closing leaves f and f* alone, while opening turns f into
  // F. A path ending in n gains a stroke either way: s closed, S opened.
  for (const Case& c : cases) {
    for (bool close : {true, false}) {
      SCOPED_TRACE(std::string(c.paint) + (close ? " closed" : " opened"));
      TPathPage t;
      ASSERT_TRUE(t.Open(std::string("10 10 m 50 10 l 50 50 l ") + c.paint + " 1 0 0 rg"));
      ASSERT_TRUE(t.doc.PathPointCommand(static_cast<uint32_t>(t.Path(0)), 0, close ? C::closepath : C::openpath));
      // The points and the colour operator behind the path must survive byte for byte; only the
      // painting operator is replaced, followed by a line break.
      EXPECT_EQ(PageContent(t.doc.pages[0]),
                std::string("10 10 m 50 10 l 50 50 l ") + (close ? c.closed : c.opened) + "\r\n 1 0 0 rg\n");
    }
  }
}

TEST(PathEditing, PointPositionMovesThePointAndTheNextStart) {
  TPathPage t;
  ASSERT_TRUE(t.Open("10 10 m 50 10 l 50 50 l S"));
  ASSERT_TRUE(t.doc.PathPointCommand(static_cast<uint32_t>(t.Path(0)), 1, C::position, 70, 20));
  EXPECT_EQ(t.Shape(0), "mll");
  EXPECT_FLOAT_EQ(t.Segment(0, 1).x2, 70);
  EXPECT_FLOAT_EQ(t.Segment(0, 1).y2, 20);
  // Each segment stores its own start, so the following line has to start at the moved point or
  // the two would come apart.
  EXPECT_FLOAT_EQ(t.Segment(0, 2).x1, 70);
}

TEST(PathEditing, DeleteCutsAPathAndKeepsAClipClipping) {
  struct Case {
    const char* what;
    const char* content;
    bool deleted;
    const char* want;
  };
  // Deleting takes out the path's own operators and leaves the spaces around them, hence the gap
  // before Q. For the clip only f becomes n, so the second rectangle is still clipped. A lone move
  // counts as nothing to delete, and the page stays as it was.
  const Case cases[] = {
      {"a stroked path", "q 1 0 0 RG 10 10 m 50 50 l S Q 5 5 m 9 9 l S", true, "q 1 0 0 RG   Q 5 5 m 9 9 l S\n"},
      {"a painted clip keeps W", "q 10 10 40 40 re W f 0 0 9 9 re f Q", true, "q 10 10 40 40 re W n 0 0 9 9 re f Q\n"},
      {"a path drawing nothing", "10 10 m S 5 5 m 9 9 l S", false, "10 10 m S 5 5 m 9 9 l S\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPathPage t;
    ASSERT_TRUE(t.Open(c.content));
    EXPECT_EQ(t.doc.DeleteOneVektorObject(static_cast<uint32_t>(t.Path(0))), c.deleted);
    EXPECT_EQ(PageContent(t.doc.pages[0]), c.want);
    testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
  }
}

TEST(PathEditing, UngroupAllAndEscape) {
  TPathPage t;
  const std::string content = "10 10 m 50 10 l 100 100 m 150 100 l S 200 200 m 210 210 l 300 300 m 310 310 l S";
  ASSERT_TRUE(t.Open(content));
  // Stopped at the second path: the page is as it was.
  int asked = 0;
  // The callback answers true once and false the second time, which gives -1. The page argument
  // counts from 1, so 1 is pages[0].
  EXPECT_EQ(t.doc.UngroupPathsOnPage(1, true, false, [&](int32_t, int32_t) { return ++asked < 2; }), -1);
  EXPECT_EQ(PageContent(t.doc.pages[0]), content + "\n");
  // An empty callback lets the run go through. Both paths hold two subpaths, which makes the four
  // paths counted next.
  EXPECT_EQ(t.doc.UngroupPathsOnPage(1, true, false, {}), 2);
  EXPECT_EQ(t.Paths(), 4);
  testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
}

}  // namespace patheditingtest
