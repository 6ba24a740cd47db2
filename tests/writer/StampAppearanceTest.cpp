// Standard stamps saved with the appearance the page view paints: the form object's bytes are the
// painted content, qpdf finds the file sound, Poppler shows every stamp inside its rectangle, and
// a stamp read with its own picture keeps it unless it was changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotations/StampAppearance.h"
#include "app/MiniPdf.h"
#include "document/Document.h"
#include "support/DocumentTestSupport.h"
#include "support/PopplerPage.h"
#include "support/TestSupport.h"
#include "support/TextPattern.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

constexpr int kPageW = 600, kPageH = 800;

// One page; a Draft stamp with a picture of its own (object 6) when given.
std::string StampPdf(bool withownstamp) {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Contents 4 0 R /Resources << >>" +
        std::string(withownstamp ? " /Annots [5 0 R]" : "") + " >>");
  d.Add(minipdf::Stream("", "0 0 m 1 1 l S"));
  if (withownstamp) {
    d.Add("<< /Type /Annot /Subtype /Stamp /Name /Draft /Rect [100 600 300 700] /C [1 0 0] /F 4 /AP << /N 6 0 R >> >>");
    d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "0 0 1 rg 0 0 10 10 re f"));
  }
  return d.Build();
}

struct Stamped {
  TempDir dir;
  testsupport::TRecordingDocument doc;
  bool Open(bool withownstamp) {
    WriteBytes(dir / "in.pdf", StampPdf(withownstamp));
    return doc.openthePDFnow(dir / "in.pdf");
  }
  // A stamp made in the program, in inches from the page's top left, red.
  TComment& Make(int32_t name, float x, float y) {
    doc.apage = &doc.pages[0];
    TComment& c = *doc.pages[0].annots->Add();
    CreateCommentLists(c, doc.CommentBindings());
    c.kind = 3;
    c.name = name;
    c.flex = doc.getnewflex();
    c.x1 = x, c.y1 = y, c.x2 = x + 2.5f, c.y2 = y + 0.8f;
    c.flags = 4;
    c.color = 0x0000FF;
    c.colorpresent = true;
    c.date = {2026, 1, 15, 9, 30, 0, true};
    return c;
  }
  fs::path Save() {
    EXPECT_EQ(doc.SavePDFNEW(dir / "out.pdf"), 1);
    const testsupport::CommandResult check = testsupport::Run({"qpdf", "--check", (dir / "out.pdf").string()});
    EXPECT_EQ(check.status, 0) << check.out;
    return dir / "out.pdf";
  }
};

// The /AP /N object numbers of the saved stamps, in file order.
std::vector<int> AppearanceObjects(const fs::path& file) {
  const std::string text = ReadText(file);
  std::vector<int> numbers;
  for (const auto& m : testsupport::TextPattern(R"(/AP\s*<<\s*/N\s+(\d+)\s+0\s+R)").All(text))
    numbers.push_back(std::stoi(m[1]));
  return numbers;
}

std::string Show(const fs::path& file, int obj, bool data) {
  std::vector<std::string> args{"qpdf", "--show-object=" + std::to_string(obj)};
  if (data) args.push_back("--filtered-stream-data");
  args.push_back(file.string());
  return testsupport::Run(args).out;
}

// Red in Poppler's render: the colour the cases' stamps are painted in.
bool IsRed(uint32_t rgb) { return (rgb >> 16 & 255) > 180 && (rgb >> 8 & 255) < 120 && (rgb & 255) < 120; }

}  // namespace

TEST(StampAppearance, EveryStandardStampIsSavedAsPaintedAndShowsInPoppler) {
  Stamped s;
  ASSERT_TRUE(s.Open(false));
  struct Box {
    int x1, y1, x2, y2;  // pixels at 72 dpi, y down
  };
  std::vector<Box> boxes;
  std::vector<std::string> contents;
  for (int32_t name = 7; name <= 20; ++name) {
    const float x = 0.3f + static_cast<float>((name - 7) % 2) * 4.0f;
    const float y = 0.3f + static_cast<float>((name - 7) / 2) * 1.5f;
    const TComment& c = s.Make(name, x, y);
    int32_t W = 0;
    contents.push_back(StampAppearanceContent(c, W));
    boxes.push_back({static_cast<int>(c.x1 * 72), static_cast<int>(c.y1 * 72), static_cast<int>(c.x2 * 72),
                     static_cast<int>(c.y2 * 72)});
  }
  // A note icon is no standard stamp: nothing is traced for it.
  TComment& note = s.Make(2, 0.3f, 10.6f);
  note.kind = 1;
  note.color = 0x00FF00;
  const fs::path out = s.Save();

  const std::vector<int> objs = AppearanceObjects(out);
  ASSERT_EQ(objs.size(), contents.size());
  for (size_t k = 0; k < objs.size(); ++k) {
    SCOPED_TRACE("stamp " + std::to_string(k + 7));
    const std::string dict = Show(out, objs[k], false);
    EXPECT_NE(dict.find("/Subtype /Form"), std::string::npos) << dict;
    EXPECT_NE(dict.find("/BBox [ 0 0 "), std::string::npos) << dict;
    EXPECT_NE(dict.find(" 1200 ]"), std::string::npos) << dict;
    // The stream holds the painted content.
    const std::string data = Show(out, objs[k], true);
    EXPECT_TRUE(data == contents[k]) << data.size() << " bytes for " << contents[k].size() << ": "
                                     << data.substr(0, 120);
  }

  const testsupport::TPopplerPage r = testsupport::PopplerPage(out, s.dir.path());
  ASSERT_EQ(r.w, kPageW);
  ASSERT_EQ(r.h, kPageH);
  int outside = 0;
  std::string where;
  std::vector<int> inside(boxes.size(), 0);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      if (!IsRed(r.Rgb(x, y))) continue;
      bool in = false;
      for (size_t k = 0; k < boxes.size(); ++k)
        if (x >= boxes[k].x1 - 1 && x <= boxes[k].x2 + 1 && y >= boxes[k].y1 - 1 && y <= boxes[k].y2 + 1) {
          ++inside[k];
          in = true;
        }
      if (!in && ++outside < 5) where += " " + std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_EQ(outside, 0) << where;
  for (size_t k = 0; k < boxes.size(); ++k) EXPECT_GT(inside[k], 200) << "stamp " << k + 7;
}

TEST(StampAppearance, ReadStampKeepsItsOwnPictureUnlessChanged) {
  struct Case {
    const char* name;
    int change;  // 0 none, 1 changed in the program, 2 rebuilt by the painter after a change
    bool traced;
  };
  const Case cases[] = {{"as read", 0, false}, {"changed", 1, true}, {"painted after a change", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stamped s;
    ASSERT_TRUE(s.Open(true));
    ASSERT_EQ(s.doc.pages[0].annots->Count(), 1u);
    TComment& stamp = (*s.doc.pages[0].annots)[0];
    EXPECT_EQ(stamp.name, 11);
    if (c.change == 1) stamp.comchanged = true;
    if (c.change == 2) {
      s.doc.apage = &s.doc.pages[0];
      s.doc.acom = &stamp;
      stamp.comchanged = true;
      s.doc.GetStampAppearance();
      EXPECT_FALSE(stamp.comchanged);
    }
    const fs::path out = s.Save();
    const std::vector<int> objs = AppearanceObjects(out);
    ASSERT_EQ(objs.size(), 1u);
    const std::string data = Show(out, objs[0], true);
    if (c.traced) {
      int32_t W = 0;
      EXPECT_TRUE(data == StampAppearanceContent(stamp, W)) << data.substr(0, 120);
    } else {
      EXPECT_EQ(data, "0 0 1 rg 0 0 10 10 re f");
    }
  }
}
