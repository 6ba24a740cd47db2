// Colour conversion: the plain formulas, L*a*b* to sRGB, and the colour-managed converters with a
// CMYK profile from a Debian package copied under the program's profile name, checked against
// Little CMS's own calculator (transicc) and pdftoppm.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/MiniPdf.h"
#include "interpret/ColorConversion.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;

namespace {

using Rgb = std::array<int, 3>;
using Cmyk = std::array<int, 4>;

// Adapts a converter that writes through references so that a test can compare whole colours with
// EXPECT_EQ. The components are narrowed to bytes, so a case must stay within 0 to 255 or it would
// wrap.
Rgb ToRgb(TCMYKTORGB conv, Cmyk c) {
  uint8_t r = 0, g = 0, b = 0;
  conv(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]), static_cast<uint8_t>(c[3]),
       r, g, b);
  return {r, g, b};
}

Cmyk ToCmyk(TRGBTOCMYK conv, Rgb c) {
  uint8_t C = 0, M = 0, Y = 0, K = 0;
  conv(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]), static_cast<uint8_t>(c[2]), C, M, Y, K);
  return {C, M, Y, K};
}

// The ints go on as they are, without narrowing or clamping, so cases such as L = -20 or a = 300
// reach LabToRGB itself.
Rgb Lab(int L, int a, int b) {
  uint8_t R = 0, G = 0, B = 0;
  LabToRGB(L, a, b, R, G, B);
  return {R, G, B};
}

// A CMYK profile that Debian ships (with Ghostscript).
const fs::path kDebianCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
// An RGB profile, copied under the CMYK profile's name to check that a readable profile of the
// wrong kind is turned down.
const fs::path kDebianRgbProfile = "/usr/share/color/icc/ghostscript/srgb.icc";

// Colour management for one test, released at its end.
struct TManaged {
  // Colour management is state shared by the whole process: once started, a further start answers
  // the first choice. Tying the stop to the destructor keeps one test's choice from deciding the
  // next one's, also when an ASSERT returns early.
  explicit TManaged(const std::vector<fs::path>& folders) : chosen(StartColorManagement(folders)) {}
  ~TManaged() { StopColorManagement(); }
  TColorConverters chosen;
};

// Reading stops at the first word that is no number, so an error message in a tool's output gives
// a short list, which the callers' size checks then catch.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  for (double d; in >> d;) v.push_back(d);
  return v;
}

}  // namespace

TEST(ColorConversion, PlainFormulas) {
  // Each channel is 255 - min(255, ink + K). For {100, 50, 0, 128} that is 255 - 228 = 27, 255 -
  // 178 = 77 and 255 - 128 = 127; in {200, 0, 0, 60} the sum 260 is limited, which gives red 0.
  const std::pair<Cmyk, Rgb> toRgb[] = {
      {{0, 0, 0, 0}, {255, 255, 255}},
      {{255, 0, 0, 0}, {0, 255, 255}},
      {{100, 50, 0, 128}, {27, 77, 127}},
      {{200, 0, 0, 60}, {0, 195, 195}},
      {{0, 0, 0, 255}, {0, 0, 0}},
  };
  for (const auto& [cmyk, rgb] : toRgb) EXPECT_EQ(ToRgb(CmykToRgbPlain, cmyk), rgb);
  // K is 255 less the largest channel, and each ink is that largest channel less its own. For
  // {100, 150, 200}, K = 55, C = 100, M = 50 and Y = 0.
  const std::pair<Rgb, Cmyk> toCmyk[] = {
      {{255, 255, 255}, {0, 0, 0, 0}},
      {{255, 0, 0}, {0, 255, 255, 0}},
      {{100, 150, 200}, {100, 50, 0, 55}},
      {{0, 0, 0}, {0, 0, 0, 255}},
  };
  for (const auto& [rgb, cmyk] : toCmyk) EXPECT_EQ(ToCmyk(RgbToCmykPlain, rgb), cmyk);
}

TEST(ColorConversion, LabWithTheSrgbCurve) {
  // For L = 50 the luminance is ((50 + 16) / 116)^3, about 0.184. Scaled linearly that would be
  // 47; the sRGB curve lifts it to 119. The last two rows take L, a and b out of their ranges and
  // still expect channels within 0 to 255.
  const std::pair<std::array<int, 3>, Rgb> cases[] = {
      {{100, 0, 0}, {255, 255, 255}},
      {{0, 0, 0}, {0, 0, 0}},
      {{50, 0, 0}, {119, 119, 119}},  // mid grey through the transfer curve, not 47
      {{50, 80, 0}, {232, 0, 122}},   // the negative green clamped to 0
      {{-20, 300, -300}, {0, 0, 255}},
      {{200, 0, 0}, {255, 255, 255}},
  };
  for (const auto& [lab, rgb] : cases) EXPECT_EQ(Lab(lab[0], lab[1], lab[2]), rgb) << lab[0] << " " << lab[1];
}

// pdftoppm paints rectangles in a Lab space with the D65 white point.
TEST(ColorConversionOracle, LabAgreesWithPdftoppm) {
  if (!testsupport::HaveTool("pdftoppm")) GTEST_SKIP() << "pdftoppm not installed";
  // The page width of 70, the expected picture header and the row length in the pixel offset all
  // follow from these seven patches of 10 points each, so a change in their number must be carried
  // to those places.
  const std::array<int, 3> labs[] = {{50, 0, 0}, {25, 0, 0}, {75, 0, 0}, {90, 0, 0}, {60, 20, -30}, {40, -20, 30}, {50, 80, 0}};
  std::string content;
  for (size_t i = 0; i < std::size(labs); ++i) {
    content += "/L0 cs " + std::to_string(labs[i][0]) + " " + std::to_string(labs[i][1]) + " " +
               std::to_string(labs[i][2]) + " sc " + std::to_string(10 * i) + " 0 10 10 re f\n";
  }
  minipdf::Document d = minipdf::Pages(1, "", std::string("0 0 ") + std::to_string(10 * std::size(labs)) + " 10");
  // Replaces the page object, number 3 at index 2, to give it the Lab space. Its /Contents names
  // object 4, so the content stream has to be the next object added.
  d.objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 70 10] /Contents 4 0 R /Resources << /ColorSpace "
                 "<< /L0 [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>] >> >> >>";
  d.Add(minipdf::Stream("", content));
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "lab.pdf", d.Build());
  ASSERT_EQ(testsupport::Run({"qpdf", "--check", (dir / "lab.pdf").string()}).status, 0);
  // At 72 dpi one point becomes one pixel, so the picture is 70 x 10 and patch i covers columns 10
  // * i to 10 * i + 9.
  ASSERT_EQ(testsupport::Run({"pdftoppm", "-r", "72", (dir / "lab.pdf").string(), (dir / "lab").string()}).status, 0);
  // One row of the picture: P6 header, then 60 x 10 pixels.
  const std::vector<uint8_t> ppm = testsupport::ReadBytes(dir / "lab-1.ppm");
  const std::string head(ppm.begin(), ppm.begin() + std::min<size_t>(ppm.size(), 20));
  ASSERT_TRUE(head.starts_with("P6\n70 10\n255\n")) << head;
  const size_t data = std::string("P6\n70 10\n255\n").size();
  for (size_t i = 0; i < std::size(labs); ++i) {
    // The middle of patch i, in row 5 and column 10 * i + 5 at three bytes a pixel, away from
    // edges that may be blended. For i = 1 this is 13 + 3 * 365 = 1108, after a header of 13
    // bytes.
    const size_t px = data + 3 * (5 * 70 + 10 * i + 5);
    const Rgb ours = Lab(labs[i][0], labs[i][1], labs[i][2]);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(ours[static_cast<size_t>(ch)], ppm[px + static_cast<size_t>(ch)], 8)
          << "Lab " << labs[i][0] << " " << labs[i][1] << " " << labs[i][2] << " channel " << ch;
  }
}

TEST(ColorConversion, WithoutAProfileThePlainFormulasStay) {
  testsupport::TempDir empty;
  testsupport::TempDir wrong;
  // A profile that is no CMYK profile, and one that is no profile at all.
  fs::copy_file(kDebianRgbProfile, wrong / kCmykProfileName);
  testsupport::TempDir garbage;
  testsupport::WriteBytes(garbage / kCmykProfileName, "not a profile");
  for (const fs::path& folder : {empty.path(), wrong.path(), garbage.path(), fs::path("/nonexistent")}) {
    // Constructed anew in each round: without the release at the end of the round, the later
    // folders would only get the answer of the first.
    TManaged cms({folder});
    EXPECT_FALSE(cms.chosen.uselcms) << folder;
    EXPECT_EQ(cms.chosen.CMYKTORGB, &CmykToRgbPlain) << folder;
    EXPECT_EQ(cms.chosen.RGBTOCMYK, &RgbToCmykPlain) << folder;
  }
  // The colour-managed converters without transforms compute the plain formulas.
  EXPECT_EQ(ToRgb(CmykToRgbLcms, {100, 50, 0, 128}), (Rgb{27, 77, 127}));
  EXPECT_EQ(ToCmyk(RgbToCmykLcms, {100, 150, 200}), (Cmyk{100, 50, 0, 55}));
}

TEST(ColorConversionOracle, ProfileAgreesWithLittleCmsCalculator) {
  if (!testsupport::HaveTool("transicc")) GTEST_SKIP() << "transicc (liblcms2-utils) not installed";
  ASSERT_TRUE(fs::exists(kDebianCmykProfile));
  testsupport::TempDir program, settings;
  fs::copy_file(kDebianCmykProfile, settings / kCmykProfileName);
  // The program folder comes first; without the profile there, the settings folder's counts.
  TManaged cms({program.path(), settings.path()});
  ASSERT_TRUE(cms.chosen.uselcms);
  EXPECT_EQ(cms.chosen.CMYKTORGB, &CmykToRgbLcms);
  EXPECT_EQ(cms.chosen.RGBTOCMYK, &RgbToCmykLcms);
  // A second start answers the first choice.
  EXPECT_TRUE(StartColorManagement({}).uselcms);

  const Cmyk cmyks[] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {0, 0, 0, 255},
                        {100, 50, 0, 128}, {51, 102, 153, 25}, {255, 255, 255, 255}};
  // transicc takes inks in percent, so the bytes are scaled by 100 / 255: 51 is written as 20 and
  // 102 as 40.
  std::string input;
  for (const Cmyk& c : cmyks)
    for (size_t ch = 0; ch < 4; ++ch) input += std::to_string(c[ch] * 100.0 / 255) + (ch == 3 ? "\n" : " ");
  const fs::path in = settings / "cmyk.txt";
  testsupport::WriteBytes(in, input);
  const std::string profile = (settings / kCmykProfileName).string();
  // The paths are passed as $0 and $1 instead of being pasted into the script, so special
  // characters in them need no escaping. The answer holds three RGB values from 0 to 255 for each
  // input line, compared without scaling.
  const testsupport::CommandResult r = testsupport::Run(
      {"sh", "-c", "transicc -s -t 0 -n -i \"$0\" -o '*sRGB' < \"$1\"", profile, in.string()});
  std::vector<double> want = Numbers(r.out);
  ASSERT_EQ(want.size(), 3 * std::size(cmyks)) << r.out;
  for (size_t i = 0; i < std::size(cmyks); ++i) {
    const Rgb got = ToRgb(cms.chosen.CMYKTORGB, cmyks[i]);
    for (size_t ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], want[3 * i + ch], 2.0) << "CMYK " << i << " channel " << ch;
  }

  const Rgb rgbs[] = {{255, 255, 255}, {255, 0, 0}, {100, 150, 200}, {0, 0, 0}, {30, 200, 90}};
  input.clear();
  for (const Rgb& c : rgbs) input += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
  testsupport::WriteBytes(in, input);
  // The way back: without -i the input counts as sRGB, and the four inks of each colour come in
  // percent, so they are scaled by 255 / 100 before the comparison.
  want = Numbers(testsupport::Run({"sh", "-c", "transicc -t 0 -n -o \"$0\" < \"$1\"", profile, in.string()}).out);
  ASSERT_EQ(want.size(), 4 * std::size(rgbs));
  for (size_t i = 0; i < std::size(rgbs); ++i) {
    const Cmyk got = ToCmyk(cms.chosen.RGBTOCMYK, rgbs[i]);
    for (size_t ch = 0; ch < 4; ++ch)
      EXPECT_NEAR(got[ch], want[4 * i + ch] * 255 / 100, 2.0) << "RGB " << i << " channel " << ch;
  }
}

// The picture decoder converts whole rows: one transform call, the same colours as pixel by pixel.
TEST(ColorConversion, RowsEqualPixels) {
  testsupport::TempDir folder;
  fs::copy_file(kDebianCmykProfile, folder / kCmykProfileName);
  std::vector<uint8_t> row;
  // 64 pixels; as 37 is odd, no channel repeats a value along the row. Pixel 1 has the bytes 37,
  // 128, 219 and 54.
  for (int i = 0; i < 64; ++i)
    for (int ch = 0; ch < 4; ++ch) row.push_back(static_cast<uint8_t>((i * 37 + ch * 91) & 0xFF));
  const size_t pixels = row.size() / 4;

  // Compares a row conversion with the same converter called pixel by pixel, for both byte orders,
  // inverted and not. It shows that the two agree, not that the colours are right.
  auto check = [&](TCMYKTORGB conv) {
    for (TCmykOrder order : {TCmykOrder::Cmyk, TCmykOrder::Kymc}) {
      for (bool invert : {false, true}) {
        std::vector<uint8_t> bgr(3 * pixels);
        CmykRowToBgr(conv, row.data(), bgr.data(), pixels, order, invert);
        for (size_t i = 0; i < pixels; ++i) {
          const uint8_t* p = &row[4 * i];
          // Kymc reads the four bytes backwards: 37, 128, 219, 54 means C = 54, M = 219, Y = 128
          // and K = 37.
          Cmyk c = order == TCmykOrder::Cmyk ? Cmyk{p[0], p[1], p[2], p[3]} : Cmyk{p[3], p[2], p[1], p[0]};
          if (invert)
            for (int& v : c) v = 255 - v;
          const Rgb want = ToRgb(conv, c);
          // The row is written blue first, so the channels are swapped back here. With the plain
          // converter, pixel 1 in Cmyk order without inversion gives RGB {164, 73, 0}, stored as
          // 0, 73, 164.
          ASSERT_EQ((Rgb{bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i]}), want)
              << "pixel " << i << " order " << static_cast<int>(order) << " invert " << invert;
        }
      }
    }
  };
  check(CmykToRgbPlain);
  {
    // The inner scope ends colour management before the last checks, which need the converter
    // without its transforms.
    TManaged cms({folder.path()});
    ASSERT_TRUE(cms.chosen.uselcms);
    check(cms.chosen.CMYKTORGB);
  }
  // Released: the converter is plain again, rows too.
  check(CmykToRgbLcms);
  // A fixed value is needed besides the row check, which would also pass if rows and pixels still
  // used the profile alike.
  EXPECT_EQ(ToRgb(CmykToRgbLcms, {100, 50, 0, 128}), (Rgb{27, 77, 127}));
}
