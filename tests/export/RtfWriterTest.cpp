// The RTF writer on pages made by hand: measured with a face whose every character is 500 of
// its 1000 pixels wide and whose descent is 200, on a view at zoom 100 and 72 pixels per inch
// (a pixel is a point).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "export/RtfWriter.h"

namespace vellumor {
namespace {

class THalfEmMeasure : public TRtfMeasure {
 public:
  double CharWidth(char16_t, bool, bool) override { return 500; }
  double Descent(bool, bool) override { return 200; }
};

TExportObject Text(const char16_t* s, float x, float y, float h = 10) {
  TExportObject o;
  o.text = s;
  o.ncodes = static_cast<int32_t>(o.text.size());
  o.xp = x, o.yp = y, o.hoch = h, o.fsize = h, o.fsizeTf = h;
  o.wids.assign(o.text.size(), h / 2);  // as wide as the measuring face: scale 100
  // Painted where it stands on a page 200 points high.
  o.screenrre = TScreenRect{static_cast<int32_t>(x), static_cast<int32_t>(200 - y),
                            static_cast<int32_t>(x + h / 2 * static_cast<float>(o.text.size())),
                            static_cast<int32_t>(200 - y + h)};
  return o;
}

TExportPage Page(std::vector<TExportObject> objects, int32_t number = 1) {
  TExportPage p;
  p.number = number;
  p.x0 = 0, p.y0 = 0, p.x1 = 100, p.y1 = 200;
  p.zoom = 100;
  p.resolution = 72;
  p.objects = std::move(objects);
  return p;
}

// The whole file: header, then the body.
std::string Rtf(std::vector<TExportPage> pages) {
  THalfEmMeasure m;
  std::string body;
  TRtfWriter w(m, [&](std::string_view line) {
    body += line;
    body += "\r\n";
  });
  for (size_t i = 0; i < pages.size(); ++i) w.WritePage(pages[i], i == 0);
  w.Finish();
  return w.Header() + body;
}

// The file without its line breaks, which fall between any two strings the writer puts.
std::string Flat(const std::string& rtf) {
  std::string s;
  for (char c : rtf)
    if (c != '\r' && c != '\n') s += c;
  return s;
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Groups open and close in pairs (escaped braces aside) and the document ends with its brace.
bool WellFormed(const std::string& s) {
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
      continue;
    }
    if (s[i] == '{') ++depth;
    if (s[i] == '}' && --depth < 0) return false;
  }
  return depth == 0 && s.ends_with("}\r\n");
}

TEST(RtfWriter, GoldenBytesOfOnePage) {
  TExportObject run = Text(u"\u00e9\\", 10, 150);
  run.col2 = 0x0000FF;
  const std::string expected =
      "{\\rtf1\\ansi{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;\\red255\\green0\\blue0;\r\n"
      "}\r\n"
      "\\margl000\\margr000\\margt000\\margb000\\viewkind1\\paperw2000\\paperh4000{\\pard\\sa40\\sb1000\\sl-200 "
      "\\li200\r\n"
      "{\\b0\\i0\\cf2 \\up-4\\fs20\\charscalex100 \\expnd0\\expndtw0 \\u233\xe9}{\\b0\\i0\\cf2 \\up-4\\fs20\\charscalex100 "
      "\\expnd0\\expndtw0 \\\\}\r\n"
      "\\par}\r\n"
      "}\r\n";
  EXPECT_EQ(Rtf({Page({run})}), expected);
}

TEST(RtfWriter, PagesOfARange) {
  const std::string one = Rtf({Page({Text(u"a", 10, 150)})});
  EXPECT_EQ(Count(one, "{\\page"), 0u);
  EXPECT_NE(Flat(one).find("\\paperw2000\\paperh4000{"), std::string::npos);
  const std::string three =
      Rtf({Page({Text(u"a", 10, 150)}, 1), Page({Text(u"b", 10, 150)}, 2), Page({Text(u"c", 10, 150)}, 3)});
  EXPECT_EQ(Count(three, "{\\page"), 2u);
  EXPECT_EQ(Count(three, "\\par}"), 3u);
  // No page at all (a range whose first page lies after its last): header, margins, brace.
  const std::string none = Rtf({});
  EXPECT_EQ(none,
            "{\\rtf1\\ansi{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;}\r\n"
            "\\margl000\\margr000\\margt000\\margb000\\viewkind1}\r\n");
  for (const std::string* s : {&one, &three, &none}) EXPECT_TRUE(WellFormed(*s));
}

TEST(RtfWriter, LinesTabsAndShifts) {
  struct Case {
    const char* name;
    std::vector<TExportObject> runs;
    std::vector<std::string> present, absent;
  };
  TExportObject sup = Text(u"2", 40, 108, 5);  // bottom 103: above the line, below its middle 105
  TExportObject invisible = Text(u"Q", 60, 150);
  invisible.rendermode = 3;
  const std::vector<Case> cases = {
      {"a superscript is pulled onto the line and raised",
       {Text(u"Main", 10, 110), sup},
       {"\\up-4\\fs20", "\\up2\\fs10"},
       {"\\par\\pard"}},
      // The second run starts 1 point right of the first's end: a stop but no tab.
      {"touching runs", {Text(u"ab", 10, 150), Text(u"cd", 21, 150)}, {"\\tx420"}, {"\\tab"}},
      {"runs apart", {Text(u"ab", 10, 150), Text(u"cd", 50, 150)}, {"\\tx1000", "\\tab"}, {}},
      {"two lines", {Text(u"ab", 10, 150), Text(u"cd", 10, 100)}, {"\\par\\pard"}, {"\\tab"}},
      {"escapes", {Text(u"{}", 10, 150)}, {" \\{}", " \\}}"}, {}},
      {"invisible text is never written", {Text(u"P", 10, 150), invisible}, {" P}"}, {" Q}"}},
  };
  for (const Case& c : cases) {
    const std::string raw = Rtf({Page(c.runs)});
    const std::string rtf = Flat(raw);
    for (const std::string& p : c.present) EXPECT_NE(rtf.find(p), std::string::npos) << c.name << ": " << p;
    for (const std::string& a : c.absent) EXPECT_EQ(rtf.find(a), std::string::npos) << c.name << ": " << a;
    EXPECT_TRUE(WellFormed(raw)) << c.name;
  }
}

TEST(RtfWriter, HorizontalScaleFollowsTheWidthsWithinItsBounds) {
  struct Case {
    float wid, tf;
    const char* scale;
  };
  for (const Case& c : std::vector<Case>{{5, 10, "\\charscalex100 "},
                                         {7.5f, 10, "\\charscalex150 "},
                                         {0.0001f, 10, "\\charscalex1 "},
                                         {1000, 10, "\\charscalex600 "},
                                         {5, 0, "\\charscalex100 "}}) {
    TExportObject run = Text(u"a", 10, 150);
    run.wids = {c.wid};
    run.fsizeTf = c.tf;
    EXPECT_NE(Flat(Rtf({Page({run})})).find(c.scale), std::string::npos) << c.wid << " " << c.tf;
  }
  // Spacing from the TJ move: fsize x adds x 2 in twips, a fifth of it in quarter points.
  TExportObject spaced = Text(u"a", 10, 150);
  spaced.adds = {1.5f};
  EXPECT_NE(Flat(Rtf({Page({spaced})})).find("\\expnd6\\expndtw30 "), std::string::npos);
}

TEST(RtfWriter, PaperAndColours) {
  // Without text the shown box is the paper; text painted beyond it widens it.
  EXPECT_NE(Flat(Rtf({Page({})})).find("\\paperw2000\\paperh4000{"), std::string::npos);
  TExportObject wide = Text(u"a", 10, 150);
  wide.screenrre.right = 150;
  EXPECT_NE(Flat(Rtf({Page({wide})})).find("\\paperw3000\\paperh4000{"), std::string::npos);
  // Coloured text of a later page is in the table and named by its index.
  TExportObject blue = Text(u"b", 10, 150);
  blue.col2 = 0xFF0000;
  const std::string rtf = Rtf({Page({Text(u"a", 10, 150)}), Page({blue}, 2)});
  EXPECT_NE(rtf.find("\\red0\\green0\\blue255;"), std::string::npos);
  EXPECT_EQ(Count(rtf, "\\cf2 "), 1u);
}

TPathPoint Seg(float x1, float y1, float x2, float y2, bool drawn, bool close = false, float w = 1) {
  TPathPoint p;
  p.x1 = p.cx1 = x1, p.y1 = p.cy1 = y1, p.x2 = p.cx2 = x2, p.y2 = p.cy2 = y2;
  p.drawn = drawn, p.closep = close, p.slw = w;
  return p;
}

TExportObject Path(std::vector<TPathPoint> segs, bool stroke, uint8_t fill) {
  TExportObject o;
  o.objtyp = kObjPath;
  o.path = std::move(segs);
  o.stroke = stroke, o.fill = fill;
  o.col1 = 0x00FF00, o.col2 = 0x0000FF;
  return o;
}

TEST(RtfWriter, PathsBecomeFreeformShapes) {
  TPathPoint curve = Seg(10, 10, 40, 10, true);
  curve.cx1 = 20, curve.cy1 = 30, curve.cx2 = 30, curve.cy2 = 30;
  TExportObject save = Path({}, false, 0);
  save.saveclip = true;
  struct Case {
    const char* name;
    TExportObject path;
    std::vector<std::string> present;
  };
  const std::vector<Case> cases = {
      {"rectangle: the close goes back to the move",
       Path({Seg(10, 10, 10, 10, false), Seg(10, 10, 60, 10, true), Seg(60, 10, 60, 40, true),
             Seg(60, 40, 10, 40, true), Seg(10, 40, 10, 10, true, true)},
            true, 1),
       {"\\shpleft200\\shptop3200\\shpright1200\\shpbottom3800", "{\\sv 8;5;(0,600);(1000,600);(1000,0);(0,0);(0,600)}",
        "{\\sv 2;6;16384;1;1;1;1;32768}", "{\\sn lineWidth}{\\sv 12700}", "{\\sn lineColor}{\\sv 65280}",
        "{\\sn fillcolor}{\\sv 255}}{\\sp{\\sn fFilled}{\\sv 1}}"}},
      {"one curve", Path({Seg(10, 10, 10, 10, false), curve}, true, 0),
       {"{\\sv 8;4;(0,400);(200,0);(400,0);(600,400)}", "{\\sv 2;3;16384;8193;32768}", "{\\sn fFilled}{\\sv 0}"}},
      // The second subpath has no close before it: the close returns to the first one's start.
      {"two subpaths", Path({Seg(0, 0, 0, 0, false), Seg(0, 0, 10, 0, true), Seg(10, 0, 50, 50, false),
                             Seg(50, 50, 60, 50, true), Seg(60, 50, 0, 0, true, true)},
                            true, 0),
       {"{\\sv 8;5;(0,1000);(200,1000);(1000,0);(1200,0);(0,1000)}", "{\\sv 2;6;16384;1;16384;1;1;32768}"}},
      {"a clipping path neither stroked nor filled", Path({Seg(0, 0, 0, 0, false), Seg(0, 0, 5, 5, true)}, false, 0),
       {"{\\sp{\\sn fLine}{\\sv 0}}{\\sp{\\sn fFilled}{\\sv 0}}"}},
      // The last drawn segment's width; none drawn gives 0.
      {"widths", Path({Seg(0, 0, 0, 0, false), Seg(0, 0, 5, 5, true, false, 2), Seg(5, 5, 9, 9, true, false, 0.5f)}, true, 0),
       {"{\\sn lineWidth}{\\sv 6350}"}},
      {"nothing drawn", Path({Seg(0, 0, 3, 3, false)}, true, 0), {"{\\sn lineWidth}{\\sv 0}", "{\\sv 2;2;16384;32768}"}},
  };
  for (const Case& c : cases) {
    const std::string rtf = Rtf({Page({c.path})});
    std::string joined;  // shape properties may be split over lines
    for (char ch : rtf)
      if (ch != '\r' && ch != '\n') joined += ch;
    EXPECT_EQ(Count(joined, "{\\shp{\\*\\shpinst"), 1u) << c.name;
    for (const std::string& p : c.present) EXPECT_NE(joined.find(p), std::string::npos) << c.name << ": " << p;
  }
  TExportObject missing;
  missing.objtyp = kObjPicture;  // a picture whose resource was not found has no pixels
  EXPECT_EQ(Count(Rtf({Page({save, missing})}), "\\shp"), 0u);
}

TEST(RtfWriter, NoNonFiniteNumberReachesTheFile) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  TExportObject run = Text(u"x", inf, nan, nan);
  run.wids = {inf};
  run.adds = {nan};
  run.fsize = inf;
  TExportPage page = Page({run, Text(u"y", 10, 150), Path({Seg(inf, 0, nan, 5, false), Seg(nan, 5, 1e30f, inf, true)}, true, 1)});
  page.zoom = 0;
  const std::string rtf = Rtf({page});
  EXPECT_EQ(rtf.find("nan"), std::string::npos);
  EXPECT_EQ(Count(rtf, "inf"), Count(rtf, "psegmentinfo"));
  EXPECT_TRUE(WellFormed(rtf));
}

// A picture of 3 x 2 pixels: red, green, blue over white, black, grey.
TExportPicture SmallPicture() {
  TExportPicture p;
  p.pixwidth = 3, p.pixheight = 2;
  p.bgr = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 128, 128, 128};
  return p;
}

TEST(RtfWriter, PictureShapeHoldsTheMetafileInHex) {
  TExportObject o;
  o.objtyp = kObjPicture;
  o.haspicture = true;
  o.picture = SmallPicture();
  o.picture.left = 10, o.picture.top = 150, o.picture.width = 30, o.picture.height = 20;
  const std::string rtf = Rtf({Page({o})});
  std::string joined;
  for (char ch : rtf)
    if (ch != '\r' && ch != '\n') joined += ch;
  EXPECT_NE(joined.find("\\shpleft200\\shptop1000\\shpright800\\shpbottom1400"), std::string::npos);
  EXPECT_NE(joined.find("{\\sp{\\sn shapeType}{\\sv 75}}"), std::string::npos);
  EXPECT_NE(joined.find("{\\pict\\picw3\\pich2\\picwgoal600\\pichgoal400\\wmetafile1 "), std::string::npos);
  // The hex digits go out one by one: the lines they fill have 81 characters.
  const size_t start = rtf.find("\\wmetafile1 ");
  const size_t line = rtf.find("\r\n", start) + 2;
  EXPECT_EQ(rtf.find("\r\n", line) - line, 81u);
  EXPECT_TRUE(WellFormed(rtf));
  // A picture without pixels gets its frame only.
  o.picture.bgr.clear();
  const std::string empty = Rtf({Page({o})});
  EXPECT_EQ(empty.find("\\pict"), std::string::npos);
  EXPECT_EQ(Count(empty, "{\\shp{\\*\\shpinst"), 1u);
}

TEST(RtfWriter, MetafileDrawsTheBitmapStretched) {
  const std::vector<uint8_t> wmf = PictureMetafile(SmallPicture(), 30, 20);
  ASSERT_GT(wmf.size(), 18u);
  // The header's size in words and the end record (3 words, function 0).
  EXPECT_EQ(wmf[6] | wmf[7] << 8, static_cast<int>(wmf.size() / 2));
  EXPECT_EQ(std::vector<uint8_t>(wmf.end() - 6, wmf.end()), (std::vector<uint8_t>{3, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(PictureMetafile(TExportPicture{}, 30, 20).empty());
  EXPECT_TRUE(PictureMetafile(SmallPicture(), 0, 20).empty());
  if (std::system("command -v wmf2gd >/dev/null 2>&1 && command -v convert >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "wmf2gd or convert missing";
  // libwmf plays it back: the picture's pixels fill the window.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("rtfwmf" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  {
    std::ofstream f(dir / "p.wmf", std::ios::binary);
    f.write(reinterpret_cast<const char*>(wmf.data()), static_cast<std::streamsize>(wmf.size()));
  }
  const std::string cmd = "cd " + dir.string() +
                          " && wmf2gd --maxwidth=30 --maxheight=20 -o p.png p.wmf >/dev/null 2>&1 && convert p.png "
                          "-depth 8 rgb:p.rgb >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "p.rgb", std::ios::binary);
  const std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(rgb.size(), 30u * 20u * 3u);
  // The player smooths between the picture's pixels, whose centres it puts on the corners and
  // the middle of the window.
  const std::vector<int> expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 128, 128, 128};
  for (size_t i = 0; i < 18; ++i) {
    const size_t x = std::min<size_t>((i / 3) % 3 * 15, 29), y = i / 9 * 19;
    EXPECT_NEAR(rgb[(y * 30 + x) * 3 + i % 3], expected[i], 40) << i;
  }
  if (!HasFailure()) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vellumor
