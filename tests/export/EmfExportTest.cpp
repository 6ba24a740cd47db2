// The EMF drawing of a page: pens, brushes and path brackets as the canvas records them, the
// turn of y at the page's own height, and the file read back by emf2svg.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../app/MiniPdf.h"
#include "platform/gdi/GdiFonts.h"
#include "support/DocumentTestSupport.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

constexpr uint32_t kHeader = 1, kEof = 14, kMoveTo = 27, kLineTo = 54, kBeginPath = 59, kEndPath = 60,
                   kFillPath = 62, kStrokeAndFill = 63, kStrokePath = 64, kCreateBrush = 39, kExtCreatePen = 95,
                   kTextOutW = 84, kPolyBezierTo = 5;

// Copies the bytes because a position in the vector need not be aligned for a 32 bit read. The
// caller must make sure that four bytes are there.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
int32_t I32(const std::vector<uint8_t>& b, size_t at) { return static_cast<int32_t>(U32(b, at)); }

// The position is that of the record's first byte in the file; the tests add field offsets to it.
struct TRecord {
  uint32_t type;
  size_t at;
};

// Each record begins with its type and its length in bytes, the length including these 8 bytes.
// The walk stops at a length below 8, which could not lead onwards, or one that passes the end. A
// damaged file therefore gives a shorter list, which the checks on the end record and the record
// count notice.
std::vector<TRecord> Records(const std::vector<uint8_t>& emf) {
  std::vector<TRecord> out;
  for (size_t at = 0; at + 8 <= emf.size();) {
    const uint32_t size = U32(emf, at + 4);
    if (size < 8 || at + size > emf.size()) break;
    out.push_back({U32(emf, at), at});
    at += size;
  }
  return out;
}

std::vector<uint32_t> Types(const std::vector<TRecord>& records) {
  std::vector<uint32_t> t;
  for (const TRecord& r : records) t.push_back(r.type);
  return t;
}

size_t CountOf(const std::vector<TRecord>& records, uint32_t type) {
  size_t n = 0;
  for (const TRecord& r : records) n += r.type == type;
  return n;
}

// Opens a one-page document and interprets it once, so a test can draw it repeatedly with
// different options. The default page is one inch square. The constructor uses EXPECT because
// ASSERT needs to return from the function, which a constructor does not allow.
struct EmfPage {
  testsupport::TempDir dir;
  testsupport::TRecordingDocument doc;
  explicit EmfPage(const std::string& content, const std::string& mediabox = "0 0 72 72") {
    testsupport::WriteBytes(dir / "in.pdf", minipdf::HelveticaPage(content, mediabox));
    EXPECT_TRUE(doc.openthePDFnow(dir / "in.pdf"));
    doc.InterpretForExport(1);
  }
};

}  // namespace

// A width of 1 unit is scaled by resolution / 72 and rounded: 100 gives 1.39 and so 1, 200 gives
// 2.78 and so 3, 10 gives 0.14 and so 0.
TEST(EmfExport, PenWidthsAtTheResolution) {
  EmfPage p("1 w 0 0 m 72 72 l S\n");
  const struct {
    float resolution;
    uint32_t width;
  } cases[] = {{100, 1}, {200, 3}, {10, 0}};
  for (const auto& c : cases) {
    TDocument::TEmfOptions o;
    o.resolution = c.resolution;
    const std::vector<uint8_t> emf = p.doc.DrawToemfCanvas(1, o);
    const auto records = Records(emf);
    ASSERT_GE(records.size(), 3u);
    EXPECT_EQ(records.front().type, kHeader);
    EXPECT_EQ(records.back().type, kEof);
    EXPECT_EQ(U32(emf, 48), emf.size());           // nBytes
    EXPECT_EQ(U32(emf, 52), records.size());       // nRecords
    size_t pens = 0;
    for (const TRecord& r : records)
      if (r.type == kExtCreatePen) {
        ++pens;
        EXPECT_EQ(U32(emf, r.at + 32), c.width) << c.resolution;  // elpWidth
        // The mask keeps pen type, join and cap and drops the dash style in the low byte. The
        // leading 1 marks a geometric pen.
        EXPECT_EQ(U32(emf, r.at + 28) & 0x000FFF00u, 0x00012200u) << std::hex << U32(emf, r.at + 28);  // flat, miter
      }
    EXPECT_EQ(pens, 1u);
  }
}

// Device y is 96 - 1 - y x 4/3, so y 0 lands on 95 and y 72 on -1, one row above the picture. x
// has no such shift: 72 becomes 96.
TEST(EmfExport, YTurnsAtThePageHeightAtThatScale) {
  EmfPage p("0 0 m 72 72 l S\n");
  TDocument::TEmfOptions o;  // 96 dpi, 100 %: 4/3 pixels per unit, the page 96 pixels high
  const std::vector<uint8_t> emf = p.doc.DrawToemfCanvas(1, o);
  const auto records = Records(emf);
  bool moved = false, lined = false;
  for (const TRecord& r : records) {
    if (r.type == kMoveTo) {
      EXPECT_EQ(I32(emf, r.at + 8), 0);
      EXPECT_EQ(I32(emf, r.at + 12), 95);
      moved = true;
    }
    if (r.type == kLineTo) {
      EXPECT_EQ(I32(emf, r.at + 8), 96);
      EXPECT_EQ(I32(emf, r.at + 12), -1);
      lined = true;
    }
  }
  // Without these flags the loop would pass on a file that has no line at all.
  EXPECT_TRUE(moved && lined);
  // Header bounds: the points drawn, widened by nothing.
  EXPECT_EQ(I32(emf, 8), 0);
  // The top bound is -1 because the line's upper end is there.
  EXPECT_EQ(I32(emf, 12), -1);
  EXPECT_EQ(I32(emf, 16), 96);
  EXPECT_EQ(I32(emf, 20), 95);
}

TEST(EmfExport, SwitchesOfTheView) {
  EmfPage p("BT /F1 12 Tf 10 40 Td (Hi) Tj ET\n1 0 0 rg 10 10 30 30 re f\n0 0 1 RG 0 0 m 50 0 l S\n"
            "0 1 0 rg 0 0 1 RG 40 40 10 10 re B\n");
  TDocument::TEmfOptions on;
  const auto all = Records(p.doc.DrawToemfCanvas(1, on));
  EXPECT_EQ(CountOf(all, kTextOutW), 1u);
  EXPECT_EQ(CountOf(all, kFillPath), 1u);
  EXPECT_EQ(CountOf(all, kStrokeAndFill), 1u);
  // One brush each for the red and the green fill; the blue strokes need none.
  EXPECT_EQ(CountOf(all, kCreateBrush), 2u);
  EXPECT_EQ(CountOf(all, kStrokePath), 0u);  // the stroke-only line is drawn without a bracket
  EXPECT_GE(CountOf(all, kLineTo), 1u);

  TDocument::TEmfOptions novectors;
  novectors.vectors = false;
  const auto bare = Records(p.doc.DrawToemfCanvas(1, novectors));
  EXPECT_EQ(CountOf(bare, kTextOutW), 1u);  // texts still drawn
  EXPECT_EQ(CountOf(bare, kLineTo) + CountOf(bare, kMoveTo) + CountOf(bare, kPolyBezierTo), 0u);
  EXPECT_EQ(CountOf(bare, kExtCreatePen), 0u);
  // Filled paths leave empty brackets.
  const auto types = Types(bare);
  size_t empty = 0;
  // Looks for a path end directly after its begin. The two come from the filled and the filled and
  // stroked rectangle, as the plain line opens no bracket.
  for (size_t i = 0; i + 1 < types.size(); ++i) empty += types[i] == kBeginPath && types[i + 1] == kEndPath;
  EXPECT_EQ(empty, 2u);

  TDocument::TEmfOptions nocolors;
  nocolors.colors = false;
  // Only the colours are switched off here, so the lack of brushes is due to that switch alone.
  EXPECT_EQ(CountOf(Records(p.doc.DrawToemfCanvas(1, nocolors)), kCreateBrush), 0u);
}

TEST(EmfExport, FileWrittenWholeAndReadByEmf2svg) {
  EmfPage p("BT /F1 12 Tf 10 40 Td (Hi) Tj ET\n2 w 1 0 0 RG 0 0 1 rg 10 10 m 60 10 l 60 60 30 70 10 60 c h B\n");
  TDocument::TEmfOptions o;
  ASSERT_TRUE(p.doc.EMFExportPage(p.dir / "page.emf", 1, o));
  EXPECT_FALSE(p.doc.EMFExportPage(p.dir / "none" / "page.emf", 1, o));
  // The export into a directory that does not exist reports one error, and the successful one
  // before it reported none.
  ASSERT_EQ(p.doc.errors.size(), 1u);
  if (!testsupport::HaveTool("emf2svg-conv")) GTEST_SKIP() << "emf2svg missing";
  const auto r = testsupport::Run({"emf2svg-conv", "-i", (p.dir / "page.emf").string(), "-o", (p.dir / "page.svg").string()});
  EXPECT_EQ(r.status, 0);
  const std::string svg = testsupport::ReadText(p.dir / "page.svg");
  // The letters are found in the SVG only if the text was recorded as text and not as outlines.
  EXPECT_NE(svg.find("Hi"), std::string::npos);
  EXPECT_NE(svg.find("<path"), std::string::npos);
}
