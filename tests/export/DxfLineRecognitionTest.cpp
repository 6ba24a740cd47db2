// Lines recognised in a picture: the black-and-white separation, the outlines traced into
// segments, the enlargement and quantisation, and the DXF drawing read back by ezdxf.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "export/LineRecognition.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// Grey is the same byte in all three channels, so one fill over the whole buffer does it. A failed
// Resize is reported with EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that
// returns a value.
TRgbPicture Filled(int32_t w, int32_t h, uint8_t grey) {
  TRgbPicture p;
  EXPECT_TRUE(p.Resize(w, h));
  std::fill(p.rgb.begin(), p.rgb.end(), grey);
  return p;
}

void Set(TRgbPicture& p, int32_t x, int32_t y, uint8_t grey) {
  uint8_t* q = p.At(x, y);
  q[0] = q[1] = q[2] = grey;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(DxfLineRecognition, WhitePictureGivesNothing) {
  // A picture of a single grey has no second peak to measure a distance from; it must still come
  // out entirely white.
  TRgbPicture p = ToBlackWhite(Filled(30, 20, 255), 50);
  EXPECT_TRUE(std::all_of(p.rgb.begin(), p.rgb.end(), [](uint8_t b) { return b == 255; }));
  std::vector<TLineInf> lines;
  EXPECT_TRUE(LinienErkenne(p, lines));
  EXPECT_TRUE(lines.empty());
  const std::string dxf = LinesAsDxf(lines, 30, 20);
  EXPECT_TRUE(dxf.ends_with("  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n"));
  EXPECT_EQ(Occurrences(dxf, "\r\nLAYER\r\n"), 2u);  // the table and layer 0
}

TEST(DxfLineRecognition, ThresholdSeparatesFromTheBackground) {
  TRgbPicture p = Filled(20, 20, 200);
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 5; ++y) Set(p, x, y, 100);  // the other peak: D = 100
  // These two pixels lie 1 and 40 grey steps from the background of 200, which are 1% and 40% of
  // D.
  Set(p, 10, 10, 199);
  Set(p, 11, 10, 160);
  const struct {
    int32_t schwelle;
    // The limit itself counts as black: at 1 the pixel of 199 turns black, at 40 the one of 160
    // does (200 - 160 = 40), and at 50 both stay white.
    uint8_t at199, at160;
  } cases[] = {{1, 0, 0}, {50, 255, 255}, {40, 255, 0}};
  for (const auto& c : cases) {
    const TRgbPicture bw = ToBlackWhite(p, c.schwelle);
    EXPECT_EQ(bw.At(10, 10)[0], c.at199) << c.schwelle;
    EXPECT_EQ(bw.At(11, 10)[0], c.at160) << c.schwelle;
    EXPECT_EQ(bw.At(0, 0)[0], 0) << c.schwelle;
    EXPECT_EQ(bw.At(0, 19)[0], 255) << c.schwelle;
  }
}

TEST(DxfLineRecognition, SquareCornersBecomeVertices) {
  TRgbPicture p = Filled(20, 20, 255);
  for (int x = 5; x <= 14; ++x)
    for (int y = 5; y <= 14; ++y) Set(p, x, y, 0);
  TRgbPicture bw = ToBlackWhite(p, 50);
  std::vector<TLineInf> lines;
  // The recognition works on the picture it is given and clears the inside of filled areas, so bw
  // is different afterwards.
  ASSERT_TRUE(LinienErkenne(bw, lines));
  // Only the outline stays black.
  EXPECT_EQ(bw.At(9, 9)[0], 255);
  EXPECT_EQ(bw.At(5, 9)[0], 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.front().startsnew);
  // End points are collected in a set because neither the starting corner nor the direction of the
  // trace matters here.
  std::set<std::pair<int, int>> ends;
  for (const TLineInf& l : lines) {
    ends.insert({l.x1, l.y1});
    ends.insert({l.x2, l.y2});
    // A coordinate other than 5 or 14 is accepted only on a horizontal or vertical segment, so a
    // slanted cut across a corner, such as (5,6) to (6,5), fails.
    for (int v : {l.x1, l.y1, l.x2, l.y2}) EXPECT_TRUE(v == 5 || v == 14 || (l.x1 == l.x2 || l.y1 == l.y2));
  }
  for (auto corner : {std::pair{5, 5}, {14, 5}, {14, 14}, {5, 14}}) EXPECT_TRUE(ends.count(corner)) << corner.first << "," << corner.second;
}

TEST(DxfLineRecognition, StrokeWithoutCornerGivesTwoPolylines) {
  TRgbPicture p = Filled(20, 10, 255);
  for (int x = 3; x <= 15; ++x) Set(p, x, 5, 0);
  TRgbPicture bw = ToBlackWhite(p, 50);
  std::vector<TLineInf> lines;
  LinienErkenne(bw, lines);
  // The outline of a stroke one pixel high runs out to x = 15 and back to x = 3. Each way starts a
  // polyline of its own, which gives two segments and, further down, four vertices.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].x1 == 3 && lines[0].y1 == 5 && lines[0].x2 == 15 && lines[0].y2 == 5 && lines[0].startsnew);
  EXPECT_TRUE(lines[1].x1 == 15 && lines[1].x2 == 3 && lines[1].startsnew);
  const std::string dxf = LinesAsDxf(lines, 20, 10);
  EXPECT_EQ(Occurrences(dxf, "POLYLINE"), 2u);
  EXPECT_EQ(Occurrences(dxf, "VERTEX"), 4u);
  // The first point (3,5) is written at half scale as 1.5 and 2.5. With a height of 10, y = 5
  // gives the same value measured from either edge.
  EXPECT_NE(dxf.find("POLYLINE\r\n8\r\n0\r\n66\r\n1\r\n70\r\n1\r\n0\r\nVERTEX\r\n8\r\n0\r\n10\r\n1.5\r\n20\r\n2.5\r\n"),
            std::string::npos);
}

TEST(DxfLineRecognition, EnlargedOrQuantised) {
  TRgbPicture small = Filled(4, 2, 255);
  Set(small, 1, 0, 7);
  ASSERT_TRUE(PrepareForRecognition(small));
  EXPECT_EQ(small.width, 12);
  EXPECT_EQ(small.height, 6);
  // Integer division maps each enlarged pixel back to its source: x 3 to 5 and y 0 to 2 all come
  // from pixel (1,0).
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 6; ++y) EXPECT_EQ(small.At(x, y)[0], x / 3 == 1 && y / 3 == 0 ? 7 : 255) << x << "," << y;

  // At this width the picture keeps its size and is evened out in blocks of 3 by 3 instead.
  TRgbPicture wide = Filled(3001, 10, 255);
  Set(wide, 1, 1, 0);   // inside the first block: takes the block's first pixel
  Set(wide, 3, 3, 9);   // a block's first pixel: spreads over its block
  ASSERT_TRUE(PrepareForRecognition(wide));
  EXPECT_EQ(wide.width, 3001);
  EXPECT_EQ(wide.At(1, 1)[0], 255);
  EXPECT_EQ(wide.At(5, 5)[0], 9);
  EXPECT_EQ(wide.At(6, 5)[0], 255);
  // 3000 and 9 are both multiples of 3, so the last block is cut down to this single pixel at the
  // edge.
  EXPECT_EQ(wide.At(3000, 9)[0], 255);

  TRgbPicture huge;
  EXPECT_FALSE(huge.Resize(20000, 20000));  // beyond the surface budget, nothing reserved
}

TEST(DxfLineRecognition, PictureToDxfFileAuditedByEzdxf) {
  dib di;
  newdib(di, 40, 30, 24);
  ASSERT_NE(di.poi, nullptr);
  // Black and white read the same in either channel order, so the test does not depend on how
  // setpixel packs its colour.
  for (int x = 0; x < 40; ++x)
    for (int y = 0; y < 30; ++y) setpixel(di, x, y, x >= 10 && x < 30 && y >= 8 && y < 20 ? 0 : 0xFFFFFF);
  testsupport::TempDir dir;
  testsupport::TRecordingDocument doc;
  ASSERT_TRUE(doc.ExportalsDXFDatei(di, dir / "lines.dxf", 50));
  // The export enlarges the caller's bitmap itself: 40 * 3 = 120.
  EXPECT_EQ(DibWidth(di), 120);  // enlarged three times, filtered
  EXPECT_FALSE(doc.recognizedlines.empty());
  const std::string dxf = testsupport::ReadText(dir / "lines.dxf");
  EXPECT_GE(Occurrences(dxf, "POLYLINE"), 1u);
  const testsupport::CommandResult r = testsupport::Run(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom ezdxf import recover\ndoc, a = recover.readfile(sys.argv[1])\n"
       "print(len(a.errors), len(doc.modelspace().query('POLYLINE')))",
       (dir / "lines.dxf").string()});
  // Without Python or ezdxf the command fails and the audit is left out. Otherwise the output
  // starts with the number of errors, so "0 " means none.
  if (r.status == 0) {
    EXPECT_EQ(r.out.substr(0, 2), "0 ");
  }
  // Stopped in the middle: no file.
  dib again;
  newdib(again, 10, 10, 24);
  // The callback agrees to rows below 3 and then returns false, which must make the export fail.
  EXPECT_FALSE(doc.ExportalsDXFDatei(again, dir / "stopped.dxf", 50, [](int32_t row, int32_t) { return row < 3; }));
  EXPECT_FALSE(std::filesystem::exists(dir / "stopped.dxf"));
}
