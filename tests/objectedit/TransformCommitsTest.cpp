// Pictures, text blocks and paths transformed for good, and the selection's matrices by mode:
// the opening and closing text of each commit, where the objects land, and what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "document/Document.h"
#include "objectedit/ContentOperators.h"
#include "objectedit/MatrixMath.h"
#include "objectedit/ObjectCommits.h"
#include "objectedit/ObjectTransform.h"
#include "objectedit/PageObjectsHold.h"
#include "support/DocumentTestSupport.h"
#include "support/PagePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
using testsupport::PageContent;
using testsupport::TempDir;

namespace {

// The tolerance of 1e-3 absorbs float rounding. The entries run a to f as in a PDF matrix: x' = a
// x + c y + e and y' = b x + d y + f.
void NearMatrix(const TMatrixx& m, std::array<double, 6> want, const std::string& what) {
  const float got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << what << " entry " << i;
}

// Each expected matrix can be checked by putting its fixed point through it. The left turn sends
// (300, 400) to (-400 + 700, 300 + 100), which is (300, 400) again. The sign matters too: a
// negative angle given to Rotieren turns left, a positive one turns right.
TEST(TransformCommits, MatricesAboutAPoint) {
  const float pi = static_cast<float>(std::numbers::pi);
  struct Case {
    const char* what;
    TMatrixx m;
    std::array<double, 6> want;
  };
  TMatrixx pointed{2, 0, 0, 3, 0, 0};
  // The point goes in with its signs reversed. The call changes only the shift: for x it becomes
  // 10 - 2 * 10 = -10, for y 20 - 3 * 20 = -40, so (10, 20) stays where it is under the scale.
  MakeMatrixPointed(pointed, -10, -20);  // about (10, 20)
  const Case cases[] = {
      {"left turn by 90 about (300, 400)", Rotieren(300, 400, -pi / 2), {0, 1, -1, 0, 700, 100}},
      {"turn by 0", Rotieren(30, 40, 0), {1, 0, 0, 1, 0, 0}},
      {"scale 100 %", Vergroessern(30, 40, 100), {1, 0, 0, 1, 0, 0}},
      {"scale 200 % about (10, 20)", Vergroessern(10, 20, 200), {2, 0, 0, 2, -10, -20}},
      {"mirror at x = 200", Mirror(200), {-1, 0, 0, 1, 400, 0}},
      {"flip at y = 300", Flip(300), {1, 0, 0, -1, 0, 600}},
      {"skew about the origin", Skew(0, 0, 0.3f, 0.2f), {1, std::tan(0.3), std::tan(0.2), 1, 0, 0}},
      {"a scale taken about (10, 20)", pointed, {2, 0, 0, 3, -10, -40}},
  };
  for (const Case& c : cases) NearMatrix(c.m, c.want, c.what);
  // A turn by 90 about (100, 100) carries (200, 100) to (100, 0).
  int32_t x = 200, y = 100;
  // The point is changed in place, so x and y must be set again before another use.
  TransFormPointInt(x, y, Rotieren(100, 100, pi / 2));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 0);
}

// One pixel of 8-bit grey needs exactly one data byte, which is all the stream holds. Changing the
// width, height or bit depth means changing the data with it.
std::string Image() {
  return testsupport::LengthStream(
      "\x80", "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 ");
}

// Both overrides only count. The tests use the counts to tell a commit that marks the document or
// redraws it from one that leaves this to its caller.
struct TCommitDoc : testsupport::TRecordingDocument {
  int modified = 0;
  int repaints = 0;
  void SetStateToModified() override { ++modified; }
  void RepaintView() override { ++repaints; }
};

// A picture placed by [200 0 0 100 50 60], a text block drawn under the identity, a path.
struct TCommitPage {
  TempDir dir;
  TCommitDoc doc;
  // The picture covers x 50 to 250 and y 60 to 160, and its matrix is confined to its own q and Q.
  // The block and the path stand outside any pair, so a matrix left open by a commit on the block
  // would move the path. The expected numbers in the tests below rest on these figures.
  std::string content =
      "q 200 0 0 100 50 60 cm /Im1 Do Q\nBT /F1 20 Tf 50 300 Td (Hello) Tj ET\n2 w 10 10 m 60 10 l S\n";
  // Interpreting the page fills doc.texte, so this has to succeed before Find or any of the
  // Set...Fields calls is used.
  bool Open() {
    testsupport::OpenPage(doc, dir, content, "/XObject << /Im1 7 0 R >>", {Image()});
    return InterpretPageForCommand(doc, 0);
  }
  // Returns the index of the first match. A missing object is recorded as a failure but does not
  // stop the test, because a function that returns a value cannot use the ASSERT macros; the
  // caller goes on with index 0.
  uint32_t Find(uint8_t type) const {
    for (uint32_t i = 0; i < doc.texte.Count(); ++i) {
      const ttext& o = doc.texte[i];
      // Entries that save or restore a clip path and paths without segments are skipped, since
      // they are not the drawn object a commit is meant to work on.
      if (o.page == 1 && o.objtyp == type && !o.saveclippath && !o.restoreclippath &&
          (type != kObjPath || (o.path && o.path->Count() > 0)))
        return i;
    }
    ADD_FAILURE() << "no object of kind " << int(type);
    return 0;
  }
};

// Expectations built with this go through the same formatter as the commits, so they check the
// value and its place but not the number format. The format is pinned by the expectations that
// spell out their digits.
std::string N(double v) { return TransformNumberText(v); }

// The six numbers in front of " cm" in text[from, to).
std::vector<double> CmNumbers(const std::string& text, size_t from, size_t to) {
  // Reading stops at six numbers or at the first word that is not a number, so a range holding
  // fewer gives a shorter vector. Callers must check the size before they index it.
  std::istringstream in(text.substr(from, to - from));
  std::vector<double> v;
  for (double x; v.size() < 6 && in >> x;) v.push_back(x);
  return v;
}

TEST(TransformCommits, ABlockCommitLeavesWhatFollowsItWhereItStood) {
  // The block has no q and Q: its closing matrix undoes the opening one, to the last digit that
  // matters (a float inverse left the rest a few millionths of a unit away).
  struct Case {
    const char* what;
    std::function<bool(TDocument&, TCommitFields&)> commit;
  } cases[] = {
      {"zoomed by 1.5", [](TDocument& d, TCommitFields& c) { return ZoomTextBlock(d, 0, c, 1.5f); }},
      {"zoomed by 0.7", [](TDocument& d, TCommitFields& c) { return ZoomTextBlock(d, 0, c, 0.7f); }},
      {"turned by 30", [](TDocument& d, TCommitFields& c) { return SetTextBlockRotation(d, 0, c, 30); }},
      {"skewed by 20", [](TDocument& d, TCommitFields& c) { return SetTextBlockSkew(d, 0, c, 20, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCommitPage t;
    ASSERT_TRUE(t.Open());
    TCommitFields f;
    const uint32_t i = t.Find(kObjBT);
    ASSERT_TRUE(SetTextBlockFields(t.doc, i, f));
    // 96 pixels per inch at 100 % make a pixel 0.75 units, so 1056 rows are 792 units.
    f.view = TViewScale{96, 100, 1056, 0, 0};
    // The area is set by hand because no mouse selection takes place. Its exact position does not
    // matter here: whatever point the block turns or scales about, the two matrices must cancel.
    f.dragtextstartx = 60, f.dragtextendx = 130, f.dragtextstarty = 390, f.dragtextendy = 420;
    f.dragtextrre = TScreenRect{60, 620, 130, 650};
    ASSERT_TRUE(c.commit(t.doc, f));
    const std::string after = PageContent(t.doc.pages[0]);
    // Each search starts where the one before ended. If an earlier one fails, its npos makes the
    // later ones fail as well, so the single check on close covers all three.
    const size_t open = after.find(" cm\r\nBT"), et = after.find("ET", open), close = after.find(" cm", et);
    ASSERT_NE(close, std::string::npos) << after;
    // The opening text is inserted where the block began, so its numbers run from dragtextfrompos
    // up to the " cm" in front of BT. The closing numbers start after the two letters of ET.
    const std::vector<double> m = CmNumbers(after, static_cast<size_t>(f.dragtextfrompos), open);
    const std::vector<double> n = CmNumbers(after, et + 2, close);
    ASSERT_EQ(m.size(), 6u);
    ASSERT_EQ(n.size(), 6u);
    // m then n: the identity.
    const double product[6] = {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3], m[2] * n[0] + m[3] * n[2],
                                m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4],
                                m[4] * n[1] + m[5] * n[3] + n[5]};
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    // The bound is far below float precision on purpose. The nearest float to 1 / 1.5 is off by
    // about 2e-8, so an inverse computed or written as a float fails here.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(product[k], identity[k], 1e-12) << k << " in " << after;
  }
}

// The content after a commit must be the old head, the opening text, the untouched object, the
// closing text and the old tail, with nothing between them. A change to the spacing or line ends
// of a wrap shows up here.
TEST(TransformCommits, EachCommitWrapsItsObjectInItsOpeningAndClosingText) {
  const std::string crlf = "\r\n";
  // These are 1/200 and 1/100 as floats, the inverse of the picture's linear part. With this in
  // front and the linear part behind, the matrix in the middle works in page units measured from
  // the picture's lower left corner. That is why a mirror shifts by the width, 200, and a flip by
  // the height, 100.
  const std::string inverse =
      "0.00499999988824129 0.00000000000000000 0.00000000000000000 0.00999999977648258 0.00000000000000000 "
      "0.00000000000000000 cm\r\n";
  const std::string linear =
      "200.00000000000000000 0.00000000000000000 0.00000000000000000 100.00000000000000000 0 0 cm\r\n";
  // The path is drawn under the identity, so its wrap has the same three-part form with numbers
  // that change nothing.
  const std::string ident = MatrixNumbers(IdentityMatrix());
  const std::string identlinear = N(1) + " " + N(0) + " " + N(0) + " " + N(1) + " 0 0 cm\r\n";
  enum Kind { picture, block, path };
  // An empty open means the opening text is not compared at the object's start but checked
  // separately at the end of the loop. The flag interprets says whether the commit reads the page
  // again, which is seen by its repaint.
  struct Case {
    const char* what;
    Kind kind;
    std::function<bool(TDocument&, TCommitFields&)> commit;
    std::string open, close;
    bool interprets;
  };
  // The closing scale is the inverse of this float widened to double, not of 1.1. The float is
  // about 1.100000024, and inverting the decimal 1.1 instead would give other digits.
  const float z11 = 1.1f;
  // Two kinds of wrap appear. Most picture and path commits use q and Q, so Q restores the state.
  // The uninterpreted picture zoom and the block move have no pair and must close with the inverse
  // matrix. In the skew case the second angle, 20, gives the second number and the first angle,
  // 10, the third.
  const Case cases[] = {
      {"picture moved by (10, 20) pixels", picture,
       [](TDocument& d, TCommitFields& c) {
         // The offset is in pixels with rows counted downwards: 10 * 0.75 = 7.5 to the right, and
         // 20 rows down become -15 because page heights count upwards.
         c.dragpicstartx = 10, c.dragpicstarty = 20;
         return SetPicBlockDragNow(d, 0, c, true);
       },
       " q\r" + inverse + "1.00000000000000000 0 0 1.00000000000000000 7.50000000000000000 -15.00000000000000000 cm" +
           crlf + linear,
       " Q\r", true},
      {"picture mirrored", picture, [](TDocument& d, TCommitFields& c) { return SetPictureMirror(d, 0, c, 0); },
       " q\r" + inverse + "-1 0 0 1 200.00000000000000000 0 cm\r\n" + linear, " Q\r", true},
      {"picture flipped", picture, [](TDocument& d, TCommitFields& c) { return SetPictureMirror(d, 0, c, 1); },
       " q\r" + inverse + "1 0 0 -1 0 100.00000000000000000 cm\r\n" + linear, " Q\r", true},
      {"picture skewed", picture, [](TDocument& d, TCommitFields& c) { return SetPictureSkew(d, 0, c, 10, 20); },
       " q\r" + inverse + "1 " + N(static_cast<float>(std::tan(20 * std::numbers::pi / 180))) + " " +
           N(static_cast<float>(std::tan(10 * std::numbers::pi / 180))) + " 1 0 0 cm\r\n" + linear,
       " Q\r", true},
      {"picture zoomed, not interpreted", picture,
       [](TDocument& d, TCommitFields& c) { return ZoomPicture(d, 0, c, 1.1f, false); },
       " " + N(z11) + " 0 0 " + N(z11) + " 0 0 cm \r\n", " " + N(1 / double(z11)) + " 0 0 " + N(1 / double(z11)) +
                                                               " 0 0 cm \r\n",
       false},
      {"block moved by (10, 20) pixels", block,
       [](TDocument& d, TCommitFields& c) {
         // A block takes its offset from the dragtextmove fields, whereas the path case below
         // passes it in dragtextstartx and dragtextstarty.
         c.dragtextmovex = 10, c.dragtextmovey = 20;
         return SetTextBlockDragNow(d, 0, c);
       },
       " " + N(1) + " " + N(0) + " " + N(0) + " " + N(1) + " " + N(7.5) + " " + N(-15) + " cm\r\n",
       " " + N(1) + " " + N(0) + " " + N(0) + " " + N(1) + " " + N(-7.5) + " " + N(15) + " cm\r\n", true},
      {"path moved by (10, 20) pixels", path,
       [](TDocument& d, TCommitFields& c) {
         c.dragtextstartx = 10, c.dragtextstarty = 20;
         return SetGraphicsDragNow(d, 0, c, true);
       },
       " q\r" + ident + " cm\r\n1 0 0 1 7.50000000000000000 -15.00000000000000000 cm\r\n" + identlinear, " Q\r", true},
      {"path restyled in place: width only", path,
       [](TDocument& d, TCommitFields& c) {
         // Only the width is set; the other members keep their defaults, and the expected text
         // shows that no other style operator is written for them.
         TGraphicsChange g;
         g.linewidth = 2;
         return SetGraphicsChangeNow(d, 0, c, g, false);
       },
       "", " Q\r", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCommitPage t;
    ASSERT_TRUE(t.Open());
    TCommitFields f;
    const uint32_t i = t.Find(c.kind == picture ? kObjPicture : c.kind == block ? kObjBT : kObjPath);
    if (c.kind == picture) SetPictureFields(t.doc, i, f);
    if (c.kind == block) {
      ASSERT_TRUE(SetTextBlockFields(t.doc, i, f));
    }
    if (c.kind == path) SetPathFields(t.doc, i, f);
    // Positions are read before the commit because they refer to the old content. The end is
    // exclusive: p2 - p1 is the object's length, and the tail starts at p2.
    const int32_t p1 = c.kind == picture ? f.dragpicstartpos : f.dragtextfrompos;
    const int32_t p2 = c.kind == picture ? f.dragpicendpos : f.dragtextendpos;
    const std::string before = PageContent(t.doc.pages[0]);
    ASSERT_TRUE(c.commit(t.doc, f));
    const std::string after = PageContent(t.doc.pages[0]);
    const std::string head = before.substr(0, static_cast<size_t>(p1));
    // The bytes in front of the object must be the same, otherwise cutting at the old length would
    // compare the wrong text.
    ASSERT_EQ(after.substr(0, head.size()), head);
    std::string O = after.substr(head.size());
    if (!c.open.empty()) {
      EXPECT_EQ(O.substr(0, c.open.size()), c.open);
    }
    const std::string middle = before.substr(static_cast<size_t>(p1), static_cast<size_t>(p2 - p1));
    // The object's own bytes must survive unchanged inside the wrap; a commit adds text around
    // them and does not rewrite them.
    const size_t at = O.find(middle);
    ASSERT_NE(at, std::string::npos) << after;
    // Comparing everything to the end of the content shows both that the closing text touches the
    // object and that nothing behind it was altered.
    EXPECT_EQ(O.substr(at + middle.size()), c.close + before.substr(static_cast<size_t>(p2)));
    // Exactly one mark per commit, also for the commits that do not interpret the page.
    EXPECT_EQ(t.doc.modified, 1);
    EXPECT_EQ(t.doc.repaints > 0, c.interprets);
    if (c.open.empty()) {
      // The style stands after the line of the path's linear part, inside the pair.
      EXPECT_EQ(O.substr(at - identlinear.size() - 5, identlinear.size() + 5), identlinear + "2 w\r\n");
    }
    testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
  }
}

// The picture's middle is (150, 110). A quarter turn about it swaps the half sizes 100 and 50,
// which gives x 150 ± 50 and y 110 ± 100.
TEST(TransformCommits, TurnedPictureCoversTheTurnedBox) {
  TCommitPage t;
  ASSERT_TRUE(t.Open());
  TCommitFields f;
  SetPictureFields(t.doc, t.Find(kObjPicture), f);
  ASSERT_TRUE(SetPictureRotation(t.doc, 0, f, 90, true));
  // This is the shift of a left turn about the picture's own middle (100, 50), measured from its
  // lower left corner: x = 50 + 100 = 150 and y = 50 - 100 = -50. A right turn would give 50 and
  // 150 instead.
  EXPECT_NE(PageContent(t.doc.pages[0]).find("1 0 0 1 150.00000000000000000 -50.00000000000000000 cm\r\n"),
            std::string::npos);
  // Its unit square now spans x 100..200 and y 10..210.
  const TMatrixx& m = t.doc.texte[t.Find(kObjPicture)].matrix0;
  // The four corners are the images of (0,0), (1,0), (0,1) and (1,1). Taking the smallest and
  // largest makes the check independent of which corner ended up where.
  const double xs[4] = {m.e, m.e + m.a, m.e + m.c, m.e + m.a + m.c}, ys[4] = {m.f, m.f + m.b, m.f + m.d, m.f + m.b + m.d};
  EXPECT_NEAR(*std::min_element(xs, xs + 4), 100, 1e-3);
  EXPECT_NEAR(*std::max_element(xs, xs + 4), 200, 1e-3);
  EXPECT_NEAR(*std::min_element(ys, ys + 4), 10, 1e-3);
  EXPECT_NEAR(*std::max_element(ys, ys + 4), 210, 1e-3);
  // Zoomed in and out again the picture has its old size.
  SetPictureFields(t.doc, t.Find(kObjPicture), f);
  // A copy, not a reference: the zooms below interpret the page again and so renew the objects in
  // texte.
  const TMatrixx was = t.doc.texte[t.Find(kObjPicture)].matrix0;
  ASSERT_TRUE(ZoomPicture(t.doc, 0, f, 1.1f, true));
  // The first zoom inserted text, so the positions in f are out of date and must be fetched again
  // before the next commit.
  SetPictureFields(t.doc, t.Find(kObjPicture), f);
  // The factor is 1 / 1.1 rounded to a float. The product of both factors misses 1 by so little
  // that a width of 200 still agrees within 1e-3.
  ASSERT_TRUE(ZoomPicture(t.doc, 0, f, 0.9090909f, true));
  NearMatrix(t.doc.texte[t.Find(kObjPicture)].matrix0, {was.a, was.b, was.c, was.d, was.e, was.f}, "zoomed back");
}

// What a commit refuses leaves every byte as it was.
TEST(TransformCommits, RefusedCommitsLeaveTheContent) {
  TCommitPage t;
  ASSERT_TRUE(t.Open());
  TCommitFields pic, block, path;
  SetPictureFields(t.doc, t.Find(kObjPicture), pic);
  ASSERT_TRUE(SetTextBlockFields(t.doc, t.Find(kObjBT), block));
  SetPathFields(t.doc, t.Find(kObjPath), path);
  // Object numbers in the fields count from 1, so 0 and count + 1 are the nearest values outside
  // the range.
  const int32_t count = static_cast<int32_t>(t.doc.texte.Count());
  struct Case {
    const char* what;
    std::function<bool()> commit;
  };
  // The fields are taken by value, so each case spoils its own copy and the valid pic, block and
  // path remain usable for the others.
  auto with = [](TCommitFields c, std::function<void(TCommitFields&)> change) {
    change(c);
    return c;
  };
  // A factor of 0 has no inverse, so no closing matrix could undo it. The page case uses index 3
  // in a document of one page.
  const Case cases[] = {
      {"picture number 0", [&] { return SetPictureMirror(t.doc, 0, with(pic, [](auto& c) { c.dragdibnr = 0; }), 0); }},
      {"picture number past the list",
       [&] { return SetPictureMirror(t.doc, 0, with(pic, [&](auto& c) { c.dragdibnr = count + 1; }), 0); }},
      {"block number past the list",
       [&] { return SetTextBlockMirror(t.doc, 0, with(block, [&](auto& c) { c.dragtextfromobj = count + 1; }), 0); }},
      {"path number past the list",
       [&] { return SetGraphicsDragNow(t.doc, 0, with(path, [&](auto& c) { c.dragtextfromobj = count + 5; }), true); }},
      {"picture scaled by 0",
       [&] { return SetPicBlockDragNow(t.doc, 0, with(pic, [](auto& c) { c.dragpiczoom = 0; }), true); }},
      {"picture zoomed by 0", [&] { return ZoomPicture(t.doc, 0, pic, 0, true); }},
      {"block zoomed by 0", [&] { return ZoomTextBlock(t.doc, 0, block, 0); }},
      {"path area zoomed to 0", [&] { return SetGraphicsChangeNow(t.doc, 0, path, TGraphicsChange{0, 0, {}, {}, {}}, true); }},
      {"page out of range", [&] { return SetPictureMirror(t.doc, 3, pic, 0); }},
  };
  const std::string before = PageContent(t.doc.pages[0]);
  // The cases share one document. This works only because a refusal changes nothing, which is
  // compared after each case.
  for (const Case& c : cases) {
    EXPECT_FALSE(c.commit()) << c.what;
    EXPECT_EQ(PageContent(t.doc.pages[0]), before) << c.what;
  }
  // A refusal must not mark the document as changed either.
  EXPECT_EQ(t.doc.modified, 0);
  // A content never decoded is reported and left alone.
  t.doc.pages[0].contentdecoded = false;
  EXPECT_FALSE(SetPictureMirror(t.doc, 0, pic, 0));
  // The deletion takes the position of the last byte to remove, while dragtextendpos is the one
  // behind it, hence the - 1.
  EXPECT_FALSE(DelVektorFromPageSrc(t.doc, 0, path.dragtextfrompos, path.dragtextendpos - 1, true, false));
  // Exactly two messages, one from each of the last two calls, so the refusals in the table above
  // report nothing.
  ASSERT_EQ(t.doc.errors.size(), 2u);
  EXPECT_EQ(t.doc.errors[0], u"The content of the page could not be decoded!");
  EXPECT_EQ(PageContent(t.doc.pages[0]), before);
}

// A picture whose Do is followed by the next name: the wrap closes in front of that name.
TEST(TransformCommits, PictureWrapClosesRightAfterDoBeforeADelimiter) {
  TempDir dir;
  TCommitDoc doc;
  // No space separates the first Do from the second name. The slash alone ends the operator, so a
  // wrap that looked for white space would close too late.
  testsupport::OpenPage(doc, dir, "q 20 0 0 20 50 60 cm /Im1 Do/Im1 Do Q\n", "/XObject << /Im1 7 0 R >>", {Image()});
  ASSERT_TRUE(InterpretPageForCommand(doc, 0));
  std::vector<uint32_t> pictures;
  for (uint32_t i = 0; i < doc.texte.Count(); ++i)
    if (doc.texte[i].objtyp == kObjPicture) pictures.push_back(i);
  ASSERT_EQ(pictures.size(), 2u);
  TCommitFields f;
  SetPictureFields(doc, pictures[0], f);
  ASSERT_TRUE(SetPictureMirror(doc, 0, f, 0));
  EXPECT_NE(PageContent(doc.pages[0]).find("/Im1 Do Q\r/Im1 Do"), std::string::npos) << PageContent(doc.pages[0]);
  // The selection's transform closes its pair in the same place.
  ASSERT_TRUE(InterpretPageForCommand(doc, 0));
  // Selects both pictures and clears the selection of everything else, so the transform wraps two
  // neighbours that share a border.
  for (uint32_t i = 0; i < doc.texte.Count(); ++i) doc.texte[i].selected = doc.texte[i].objtyp == kObjPicture;
  // Pages are counted from 1 here, as in the page member of the objects, while the commits take an
  // index from 0.
  doc.globalrrepage = 1;
  ASSERT_TRUE(DoMatrixTransformation(doc, TMatrixx{1, 0, 0, 1, 5, 5}));
  int pics = 0;
  for (uint32_t i = 0; i < doc.texte.Count(); ++i) pics += doc.texte[i].objtyp == kObjPicture;
  EXPECT_EQ(pics, 2);
  testsupport::SaveCheckedCopy(doc, dir / "out.pdf");
}

// An inline image's range ends with the byte after EI: the wrap closes there, in front of what
// follows (a Q here), never behind it.
TEST(TransformCommits, InlineImageWrapClosesBehindItsOwnBytes) {
  const std::string content =
      "q 100 0 0 100 100 100 cm\nBI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI\nQ\nBT /F1 12 Tf 200 100 Td (Test) Tj ET\n";
  // Runs the same content through both routes, the selection's transform and the single picture
  // commit, because each places its own closing text.
  for (bool commit : {false, true}) {
    TempDir dir;
    TCommitDoc doc;
    testsupport::OpenPage(doc, dir, content);
    ASSERT_TRUE(InterpretPageForCommand(doc, 0));
    // The count serves as "not found", which the assertion after the loop catches.
    uint32_t pic = doc.texte.Count();
    for (uint32_t i = 0; i < doc.texte.Count(); ++i)
      if (doc.texte[i].objtyp == kObjPicture) pic = i;
    ASSERT_LT(pic, doc.texte.Count());
    if (commit) {
      TCommitFields f;
      SetPictureFields(doc, pic, f);
      ASSERT_TRUE(SetPictureMirror(doc, 0, f, 0));
    } else {
      doc.texte[pic].selected = true;
      doc.globalrrepage = 1;
      // The image spans x 100 to 200, so a mirror at 150 maps it onto its own area.
      ASSERT_TRUE(DoMatrixTransformation(doc, Mirror(150)));
    }
    const std::string after = PageContent(doc.pages[0]);
    // The search for "Q\nBT" finds the content's own Q. The one a commit adds is followed by a
    // carriage return and cannot match.
    const size_t ei = after.find("EI\n"), q = after.find("Q\nBT");
    ASSERT_NE(ei, std::string::npos);
    ASSERT_NE(q, std::string::npos) << after;
    // The 3 skips "EI\n", the end of the image's range including the byte after EI. What remains
    // up to the old Q is the closing text alone.
    const std::string between = after.substr(ei + 3, q - ei - 3);
    if (commit) {
      EXPECT_EQ(between, " Q\r");
    } else {
      // The selection's transform closes with a matrix line, where the commit closes with Q.
      EXPECT_NE(between.find(" cm\r\n"), std::string::npos) << between;
    }
    // The text after it stays where it was.
    int runs = 0;
    for (uint32_t i = 0; i < doc.texte.Count(); ++i) {
      const ttext& o = doc.texte[i];
      if (o.objtyp != kObjText) continue;
      ++runs;
      // Closing behind the content's Q would apply the mirror to the text as well and move it from
      // 200 to 300 - 200 = 100.
      EXPECT_NEAR(o.matrix2.e, 200, 1e-3);
      EXPECT_NEAR(o.matrix2.f, 100, 1e-3);
    }
    EXPECT_EQ(runs, 1);
  }
}

TEST(TransformCommits, DeletingSplices) {
  TCommitPage t;
  ASSERT_TRUE(t.Open());
  const ttext& p = t.doc.texte[t.Find(kObjPath)];
  // The path's streamend lies one behind its last byte, and the deletion wants the last byte
  // itself. Both values are copied now because they are needed after the content has changed.
  const int32_t from = p.streamend2, too = p.streamend - 1;
  const std::string before = PageContent(t.doc.pages[0]);
  ASSERT_TRUE(DelVektorFromPageSrc(t.doc, 0, from, too, true, true));
  // The removed range is replaced by "n ", which ends a path without painting it.
  EXPECT_EQ(PageContent(t.doc.pages[0]), before.substr(0, static_cast<size_t>(from)) + "n " +
                                             before.substr(static_cast<size_t>(too) + 1));
  EXPECT_EQ(t.doc.modified, 0);  // not interpreted, not marked
  EXPECT_EQ(t.doc.repaints, 0);
  // The deletion above did not interpret the page, so the objects still hold positions from the
  // old content. Taking the picture's range without this step would rely on stale numbers.
  ASSERT_TRUE(InterpretPageForCommand(t.doc, 0));
  // Unlike the path's, the picture's streamend is passed as it is: it already names the last byte
  // to remove, and the expected rest starts at ptoo + 1.
  const int32_t pfrom = t.doc.texte[t.Find(kObjPicture)].streampos, ptoo = t.doc.texte[t.Find(kObjPicture)].streamend;
  const std::string mid = PageContent(t.doc.pages[0]);
  ASSERT_TRUE(DelPicFromPageSrc(t.doc, 0, pfrom, ptoo));
  EXPECT_EQ(PageContent(t.doc.pages[0]), mid.substr(0, static_cast<size_t>(pfrom)) +
                                             mid.substr(static_cast<size_t>(ptoo) + 1));
  // The one mark comes from the picture's deletion, which also interprets the page, as the object
  // list without pictures shows.
  EXPECT_EQ(t.doc.modified, 1);
  for (uint32_t i = 0; i < t.doc.texte.Count(); ++i) EXPECT_NE(t.doc.texte[i].objtyp, kObjPicture);
  testsupport::SaveCheckedCopy(t.doc, t.dir / "out.pdf");
}

// On a page whose box starts at (100, 100), under a translated matrix, a block and a path turn,
// mirror and flip about the page point of their area's middle.
TEST(TransformCommits, BlocksAndPathsTurnAboutTheirTruePagePoint) {
  // Object and page coordinates differ by the shift (30, 40), and the page box does not start at
  // 0. A commit that ignored either would turn about a wrong point and miss the expected position.
  const std::string content =
      "q 1 0 0 1 30 40 cm BT /F1 20 Tf 150 300 Td (Hello) Tj ET 2 w 150 250 m 250 250 l S Q\n";
  const TViewScale view{96, 100, 1056, 100, 100};  // 792 units high
  const double P[2] = {view.PageX(400), view.PageY(500)};  // the middle of the area below
  struct Case {
    const char* what;
    std::function<bool(TDocument&, TCommitFields&)> commit;
    double sx, sy;  // the page point p goes to P + (sx (p - P).x, sy (p - P).y)
  };
  const Case cases[] = {
      {"block turned by 180", [](TDocument& d, TCommitFields& c) { return SetTextBlockRotation(d, 0, c, 180); }, -1, -1},
      {"block mirrored", [](TDocument& d, TCommitFields& c) { return SetTextBlockMirror(d, 0, c, 0); }, -1, 1},
      {"block flipped", [](TDocument& d, TCommitFields& c) { return SetTextBlockMirror(d, 0, c, 1); }, 1, -1},
      {"block skewed by 0", [](TDocument& d, TCommitFields& c) { return SetTextBlockSkew(d, 0, c, 0, 0); }, 1, 1},
      {"path area turned by 180",
       [](TDocument& d, TCommitFields& c) { return SetGraphicsChangeNow(d, 0, c, TGraphicsChange{100, 180, {}, {}, {}}, true); },
       -1, -1},
      {"path area scaled 200 %",
       [](TDocument& d, TCommitFields& c) { return SetGraphicsChangeNow(d, 0, c, TGraphicsChange{200, 0, {}, {}, {}}, true); },
       2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TCommitDoc doc;
    ASSERT_TRUE(doc.openthePDFnow(testsupport::WriteCheckedPdf(dir, "in.pdf", minipdf::HelveticaPage(content, "100 100 712 892"))));
    ASSERT_TRUE(InterpretPageForCommand(doc, 0));
    // The case's name decides which object is tested, so a path case must begin with "path".
    const bool onpath = std::string(c.what).starts_with("path");
    TCommitFields f;
    f.view = view;
    // The block's rectangle (rows from the top) and the path's area (heights above the foot).
    f.dragtextrre = TScreenRect{300, 450, 500, 550};
    // Returns the last match, or 0 if there is none. It is called again after the commit because
    // interpreting renews the list and can shift the indices.
    auto find = [&] {
      uint32_t at = 0;
      for (uint32_t i = 0; i < doc.texte.Count(); ++i)
        if (doc.texte[i].objtyp == (onpath ? kObjPath : kObjBT) &&
            (!onpath || (doc.texte[i].path && doc.texte[i].path->Count() > 0)))
          at = i;
      return at;
    };
    uint32_t index = find();
    double px = 0, py = 0;
    if (onpath) {
      SetPathFields(doc, index, f);
      f.dragtextstartx = 300, f.dragtextendx = 500;
      // Rows become heights by height - row - 1, which also swaps the ends: row 550 gives the
      // start 505 and row 450 the end 605.
      f.dragtextstarty = view.height - 550 - 1, f.dragtextendy = view.height - 450 - 1;
      px = (*doc.texte[index].path)[0].x2, py = (*doc.texte[index].path)[0].y2;
    } else {
      ASSERT_TRUE(SetTextBlockFields(doc, index, f));
      // The run follows its BT entry directly in the list, hence index + 1.
      px = doc.texte[index + 1].matrix2.e, py = doc.texte[index + 1].matrix2.f;
    }
    // Confirms that the start position is already in page coordinates: 150 from the content plus
    // the shift of 30.
    ASSERT_NEAR(px, 180, 1e-3);
    ASSERT_TRUE(c.commit(doc, f));
    double qx = 0, qy = 0;
    index = find();
    if (onpath) {
      const ttext& o = doc.texte[index];
      ASSERT_TRUE(o.path);
      qx = (*o.path)[0].x2, qy = (*o.path)[0].y2;
    } else {
      qx = doc.texte[index + 1].matrix2.e, qy = doc.texte[index + 1].matrix2.f;
    }
    EXPECT_NEAR(qx, P[0] + c.sx * (px - P[0]), 0.01);
    EXPECT_NEAR(qy, P[1] + c.sy * (py - P[1]), 0.01);
    testsupport::SaveCheckedCopy(doc, dir / "out.pdf");
  }
}

// Modes 1 to 11 on hand-made frames: each path's wrap holds the matrix its frame asks for.
TEST(TransformCommits, ModesMoveAndSizeEachObjectByItsFrame) {
  std::string content;
  // Gives "10 11 m", "60 18 m" and "110 25 m". Each start occurs once, so it identifies its path
  // in the changed content.
  auto move = [](size_t i) { return std::to_string(10 + 50 * i) + " " + std::to_string(11 + 7 * i) + " m"; };
  for (size_t i = 0; i < 3; ++i) content += move(i) + " 30 30 l S\n";
  const TViewScale view{96, 100, 1056, 0, 0};
  const double k = 0.75;
  struct Case {
    const char* what;
    int32_t mode;
    float value, value2;
    // Only the spreading mode is given this list, which holds the frames' tops in rising order.
    std::vector<float> spaces;
    std::vector<TMatrixx> want;  // per path; a == 0: no wrap
  };
  // Frames (left, top, right, bottom): 100/130/220 tops, one frame without height.
  const TScreenRect frames[3] = {{10, 100, 40, 120}, {60, 130, 100, 170}, {200, 220, 300, 220}};
  // The top edge of the first frame as a height, 955 * 0.75 = 716.25, and its left edge, 7.5, both
  // in page units. They are the edges that stay fixed when that frame is resized.
  const float top0 = static_cast<float>((1056 - 100 - 1) * k), left0 = static_cast<float>(10 * k);
  // Pixel differences are multiplied by 0.75: left 10 to 50 gives 30, and top 130 to 100 gives
  // 22.5 upwards. Spreading puts the middle top at 160, so it sinks by 30 rows, -22.5. Sizing
  // scales by wanted over present size, 60 / 30 = 2 in width. The third frame has no height to
  // divide by, so it gets no wrap when height is involved, though width alone still scales it by
  // 0.6.
  const Case cases[] = {
      {"left to 50", 1, 50, 0, {}, {{1, 0, 0, 1, 30, 0}, {1, 0, 0, 1, -7.5f, 0}, {1, 0, 0, 1, -112.5f, 0}}},
      {"top to 100", 2, 100, 0, {}, {{1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 22.5f}, {1, 0, 0, 1, 0, 90}}},
      {"centre x to 100", 5, 100, 0, {}, {{1, 0, 0, 1, 56.25f, 0}, {1, 0, 0, 1, 15, 0}, {1, 0, 0, 1, -112.5f, 0}}},
      {"tops spread 100..220", 10, 100, 220, {100, 130, 220},
       {{1, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, -22.5f}, {1, 0, 0, 1, 0, 0}}},
      {"height to 40", 7, 40, 0, {}, {{1, 0, 0, 2, 0, top0 - 2 * top0}, {1, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0}}},
      {"width to 60", 8, 60, 0, {}, {{2, 0, 0, 1, left0 - 2 * left0, 0}, {1.5f, 0, 0, 1, -45 * 0.5f, 0}, {0.6f, 0, 0, 1, 60, 0}}},
      {"size to 60 x 40", 9, 60, 40, {}, {{2, 0, 0, 2, -left0, -top0}, {1.5f, 0, 0, 1, -22.5f, 0}, {0, 0, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TCommitDoc doc;
    testsupport::OpenPage(doc, dir, content);
    ASSERT_TRUE(InterpretPageForCommand(doc, 0));
    std::vector<uint32_t> paths;
    // The index into this vector is also the index into frames and want, so the paths must be
    // listed in content order.
    for (uint32_t i = 0; i < doc.texte.Count(); ++i)
      if (doc.texte[i].objtyp == kObjPath && doc.texte[i].path) paths.push_back(i);
    ASSERT_EQ(paths.size(), 3u);
    for (size_t j = 0; j < 3; ++j) {
      ttext& o = doc.texte[paths[j]];
      const TScreenRect& r = frames[j];
      o.selected = true;
      // The corners go round from left top over right top and right bottom to left bottom. They
      // are unrelated to where the paths are drawn, so a mode that measured the path instead of
      // its frame would fail.
      o.selectedhhrect = TTextMarkInt{r.left, r.top, r.right, r.top, r.right, r.bottom, r.left, r.bottom};
    }
    doc.globalrrepage = 1;
    ASSERT_TRUE(DoMatrixTransformation(doc, IdentityMatrix(), c.mode, c.value, c.value2, view, c.spaces));
    const std::string after = PageContent(doc.pages[0]);
    for (size_t j = 0; j < 3; ++j) {
      const TMatrixx& w = c.want[j];
      // The path's first move is its own: find the wrap in front of it.
      const std::string own = move(j);
      const size_t at = after.find(own);
      ASSERT_NE(at, std::string::npos);
      const size_t open = after.rfind(" \r", at);
      // The nearest opening may belong to an earlier path. It counts only if its " cm\r\n", 5
      // characters long, ends exactly where this path's move begins.
      const bool wrapped = open != std::string::npos && after.find(" cm\r\n", open) + 5 == at;
      if (w.a == 0) {
        EXPECT_FALSE(wrapped) << "path " << j;
        continue;
      }
      ASSERT_TRUE(wrapped) << "path " << j << "\n" << after;
      std::vector<double> got;
      // Leaves out the two characters of " \r" in front and the five of " cm\r\n" behind, so that
      // only the six numbers remain.
      std::string numbers = after.substr(open + 2, at - open - 2 - 5);
      for (size_t p = 0; p < numbers.size();) {
        const size_t q = numbers.find(' ', p);
        // For the last number q is npos, which substr takes as the rest of the string.
        got.push_back(std::stod(numbers.substr(p, q == std::string::npos ? q : q - p)));
        if (q == std::string::npos) break;
        p = q + 1;
      }
      ASSERT_EQ(got.size(), 6u) << numbers;
      NearMatrix(TMatrixx{static_cast<float>(got[0]), static_cast<float>(got[1]), static_cast<float>(got[2]),
                          static_cast<float>(got[3]), static_cast<float>(got[4]), static_cast<float>(got[5])},
                 {w.a, w.b, w.c, w.d, w.e, w.f}, "path " + std::to_string(j));
    }
    testsupport::SaveCheckedCopy(doc, dir / "out.pdf");
  }
}

}  // namespace
