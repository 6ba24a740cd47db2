// Destination, action and bookmark texts resolved to a page of the open document and a point on
// it (x from the left, y down from the top of the visible box): explicit destinations of every
// kind, names through the name tree and the catalog's /Dests, names that lead to each other,
// web addresses and files (never pages).
#include <gtest/gtest.h>

#include <string>

#include "app/MiniPdf.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// Three pages 595 x 842; page 2 (object 4) has a crop box 800 high, page 3 is object 12.
std::string Destinations() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R /Names 5 0 R /Dests 6 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 4 0 R 12 0 R] /Count 3 /MediaBox [0 0 595 842] >>");
  d.Add("<< /Type /Page /Parent 2 0 R >>");
  d.Add("<< /Type /Page /Parent 2 0 R /CropBox [0 0 595 800] >>");
  d.Add("<< /Dests << /Names [(Chap1) [12 0 R /XYZ 72 700 0] (L1) << /D (L2) >> (L2) << /D (L1) >> (Ref) 7 0 R] >> >>");
  d.Add("<< /Chapter1 [12 0 R /Fit] /Byref 8 0 R >>");
  d.Add("[12 0 R /XYZ 10 20 0]");
  d.Add("<< /D [4 0 R /Fit] >>");
  d.Add("<< /Type /Filespec /F (b.pdf) >>");
  d.Add("null");
  d.Add("null");
  d.Add("<< /Type /Page /Parent 2 0 R >>");
  return d.Build();
}

struct OpenedDests {
  testsupport::TempDir dir;
  testsupport::TRecordingDocument doc;
  OpenedDests() {
    testsupport::WriteBytes(dir / "dests.pdf", Destinations());
    EXPECT_TRUE(doc.openthePDFnow(dir / "dests.pdf"));
  }
};

struct Target {
  bool found;
  int32_t page;
  float x, y;
};

}  // namespace

TEST(Destinations, ParseDest) {
  OpenedDests o;
  const struct {
    const char16_t* text;
    Target want;
  } cases[] = {
      {u"/Dest\r\n[\r\n12\r\n0\r\nR\r\n/XYZ\r\n72\r\n700\r\n0\r\n]\r\n", {true, 3, 72, 142}},
      {u"/Dest [ 12 0 R /Fit ]", {true, 3, 0, 0}},
      {u"/Dest [ 12 0 R /XYZ null null null ]", {true, 3, 0, 842}},
      {u"/Dest [ 4 0 R /XYZ 0 0 0 ]", {true, 2, 0, 800}},     // the crop box is the visible box
      {u"/D [ 2 /XYZ 5 6 0 ]", {true, 3, 5, 836}},             // a page index
      {u"/Dest (Chap1)", {true, 3, 72, 142}},                   // the name tree
      {u"/Dest <4368617031>", {true, 3, 72, 142}},              // the same name in hexadecimal
      {u"/Dest (Ref)", {true, 3, 10, 822}},                     // a tree value given by reference
      {u"/Dest /Chapter1", {true, 3, 0, 0}},                    // the catalog's /Dests
      {u"/Dest /Byref", {true, 2, 0, 0}},                       // ... a dictionary with /D, by reference
      {u"/Dest (L1)", {false, -1, -1, -1}},                     // names that lead to each other
      {u"/Dest (Nope)", {false, -1, -1, -1}},
      {u"/Dest [ 99 0 R /Fit ]", {false, -1, -1, -1}},          // no page of the document
      {u"/Dest [ 12 0 R /XYZ abc 3 0 ]", {false, -1, -1, -1}},  // a number that cannot be read
      {u"/Foo [ 12 0 R /Fit ]", {false, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    Target got{false, -1, -1, -1};
    o.doc.ParseDest(c.text, got.found, got.page, got.x, got.y);
    const std::string what = testsupport::ShowUtf16(c.text);
    EXPECT_EQ(got.found, c.want.found) << what;
    EXPECT_EQ(got.page, c.want.page) << what;
    EXPECT_FLOAT_EQ(got.x, c.want.x) << what;
    EXPECT_FLOAT_EQ(got.y, c.want.y) << what;
  }
}

TEST(Destinations, ParseActionAndBookMark) {
  OpenedDests o;
  const struct {
    const char16_t* text;
    bool found;
    int32_t kind, page;
    const char16_t* execute;
  } cases[] = {
      {u"/A << /S /GoTo /D [ 12 0 R /XYZ 0 0 null ] >>", true, 0, 3, u""},
      {u"/A\r\n<<\r\n/S\r\n/GoTo\r\n/D\r\n(Chap1)\r\n>>\r\n", true, 0, 3, u""},
      {u"/A << /S /URI /URI (https://example.org/a\\)b) >>", true, 1, -1, u"https://example.org/a)b"},
      {u"/A << /F (x.pdf) /S /Launch >>", true, 1, -1, u"x.pdf"},
      {u"/A << /S /Launch /F 9 0 R >>", true, 1, -1, u"b.pdf"},  // a file specification
      {u"/A << /S /JavaScript /JS (x) >>", false, -1, -1, u""},
      {u"/Dest [ 12 0 R /Fit ]", false, -1, -1, u""},
  };
  for (const auto& c : cases) {
    bool found = false;
    int32_t kind = -1, page = -1;
    float x = -1, y = -1;
    std::u16string execute;
    const int32_t cursor = o.doc.fpos;
    o.doc.ParseAction(c.text, found, kind, page, x, y, execute);
    const std::string what = testsupport::ShowUtf16(c.text);
    EXPECT_EQ(found, c.found) << what;
    EXPECT_EQ(kind, c.kind) << what;
    EXPECT_EQ(page, c.page) << what;
    EXPECT_EQ(execute, c.execute) << what;
    EXPECT_EQ(o.doc.fpos, cursor) << what;
  }

  TBookData page5;
  page5.gotopage = true;
  page5.pagenr = 5;
  page5.xp = 1;
  page5.yp = 2;
  page5.dest = u"/Dest (Chap1)";  // the page and point decide, not the texts
  TBookData web;
  web.a = u"/A << /S /URI /URI (https://example.org/) >>";
  TBookData named;
  named.dest = u"/Dest (Chap1)";
  TBookData both;
  both.a = u"/A << /S /GoTo /D [ 4 0 R /Fit ] >>";
  both.dest = u"/Dest (Chap1)";
  const struct {
    const TBookData* book;
    Target want;
  } books[] = {
      {&page5, {true, 5, 1, 2}},
      {&web, {false, -1, -1, -1}},  // a bookmark leads only to pages of this document
      {&named, {true, 3, 72, 142}},
      {&both, {true, 2, 0, 0}},     // the action decides
  };
  for (const auto& b : books) {
    Target got{true, -1, -1, -1};
    o.doc.ParseBookMark(b.book, got.found, got.page, got.x, got.y);
    EXPECT_EQ(got.found, b.want.found);
    if (b.want.found) {
      EXPECT_EQ(got.page, b.want.page);
      EXPECT_FLOAT_EQ(got.x, b.want.x);
      EXPECT_FLOAT_EQ(got.y, b.want.y);
    }
  }
}
