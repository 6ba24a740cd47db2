// What the picture writers rely on of the imaging library: JPEG files are baseline at every
// quality, and the JPEG and JPEG 2000 files it writes, embedded unchanged as /DCTDecode and
// /JPXDecode streams, show the picture in Poppler and MuPDF.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "support/TestSupport.h"

namespace {

using namespace vellumor;
using Bytes = std::vector<uint8_t>;

// Smooth shading with a few hard edges, like a photograph with text on it.
dib Photo(int32_t w, int32_t h) {
  dib d;
  newdib(d, w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The product stays within -1 to 1, so red runs from 28 to 228 and the cast to unsigned
      // never meets a negative value.
      const double v = std::sin(x * 0.05) * std::cos(y * 0.07);
      uint32_t r = static_cast<uint32_t>(128 + 100 * v), g = static_cast<uint32_t>(x * 255 / w),
               b = static_cast<uint32_t>(y * 255 / h);
      // Darkens the 40-pixel tiles whose column and row add up to a multiple of 7: at 200 x 150
      // the top left one and the one from (160, 120), at 120 x 80 only the first.
      if ((x / 40 + y / 40) % 7 == 0) r = g = b = 20;
      setpixel(d, x, y, r | g << 8 | b << 16);
    }
  return d;
}

// Takes the mean squared difference over the three colour bytes of each pixel. The bounds come
// from `a` alone, so both pictures must have the same size; the caller asserts that first.
double Psnr(const dib& a, const dib& b) {
  double sum = 0;
  int64_t n = 0;
  for (int32_t y = 0; y < DibHeight(a); ++y)
    for (int32_t x = 0; x < DibWidth(a); ++x) {
      const uint32_t p = getpixel(a, x, y), q = getpixel(b, x, y);
      for (int s = 0; s < 24; s += 8) {
        const double d = static_cast<double>(p >> s & 255) - static_cast<double>(q >> s & 255);
        sum += d * d;
        ++n;
      }
    }
  // Equal pictures, which would divide by zero, get 99.
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

// Whether the JPEG data hold a marker (0xFF, code) before the first scan.
bool HasMarker(const Bytes& jpeg, uint8_t code) {
  // Starts behind the two-byte start-of-image marker; the bound keeps the marker code and both
  // length bytes in range.
  for (size_t i = 2; i + 3 < jpeg.size();) {
    if (jpeg[i] != 0xFF) return false;
    if (jpeg[i + 1] == code) return true;
    // Entropy-coded data follow the start of scan, so there are no more segment lengths to step
    // by.
    if (jpeg[i + 1] == 0xDA) return false;
    // The length counts its own two bytes but not the marker: 00 10 steps 2 + 16 = 18 bytes.
    i += 2 + (static_cast<size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3]);
  }
  return false;
}

TEST(WriterCodecs, JpegFilesAreBaselineAtEveryQuality) {
  const dib photo = Photo(120, 80);
  size_t previous = 0;
  // The qualities must rise, since each file has to be larger than the one before.
  for (int32_t q : {1, 10, 24, 25, 50, 85, 100}) {
    SetJPEGQual(q);
    Bytes jpeg;
    ASSERT_EQ(SaveDib(photo, jpeg, kDibSaveJif), 1);
    EXPECT_TRUE(HasMarker(jpeg, 0xC0)) << "baseline frame at quality " << q;
    for (uint8_t other : {0xC1, 0xC2, 0xC3, 0xC9, 0xCA}) EXPECT_FALSE(HasMarker(jpeg, other)) << q;
    EXPECT_GT(jpeg.size(), previous) << "quality " << q << " gives a larger file";
    previous = jpeg.size();
  }
  SetJPEGQual(85);
}

TEST(WriterCodecsOracle, PdfReadersShowTheEmbeddedFiles) {
  for (const char* tool : {"qpdf", "pdftoppm", "mutool"})
    if (!testsupport::HaveTool(tool)) GTEST_SKIP() << tool << " missing";
  const dib photo = Photo(200, 150);
  SetJPEGQual(85);
  SetJPEG2000Qual(1000);
  struct Coding {
    const char* filter;
    int32_t format;
  } codings[] = {{"/DCTDecode", kDibSaveJif}, {"/JPXDecode", kDibSaveJpeg2000}};
  for (const Coding& c : codings) {
    SCOPED_TRACE(c.filter);
    Bytes data;
    ASSERT_EQ(SaveDib(photo, data, c.format), 1);
    // The references below rely on objects being numbered in the order of the Add calls, from 1 to
    // 5.
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>");
    d.Add(minipdf::Stream("", "q 200 0 0 150 0 0 cm /Im0 Do Q"));
    // The file as it is, its size as /Length.
    d.Add("<< /Type /XObject /Subtype /Image /Width 200 /Height 150 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Length " +
          std::to_string(data.size()) + " /Filter " + c.filter + " >>\nstream\n" + std::string(data.begin(), data.end()) +
          "\nendstream");
    testsupport::TempDir dir;
    const auto pdf = dir / "picture.pdf";
    testsupport::WriteBytes(pdf, d.Build());
    const auto check = testsupport::Run({"qpdf", "--check", pdf.string()});
    ASSERT_EQ(check.status, 0) << check.out;
    // At 72 dpi one PDF unit is one pixel, so the 200 x 150 page can be compared with the photo
    // pixel by pixel.
    ASSERT_EQ(testsupport::Run({"pdftoppm", "-png", "-r", "72", pdf.string(), (dir / "poppler").string()}).status, 0);
    ASSERT_EQ(testsupport::Run({"mutool", "draw", "-q", "-r", "72", "-o", (dir / "mupdf.png").string(), pdf.string()}).status, 0);
    for (const char* png : {"poppler-1.png", "mupdf.png"}) {
      const dib shown = OpenDib(dir / png, kDibOpenAuto);
      ASSERT_EQ(DibWidth(shown), 200) << png;
      ASSERT_EQ(DibHeight(shown), 150) << png;
      // 30 dB allows a mean squared error of about 65, or some 8 levels per colour byte.
      EXPECT_GE(Psnr(shown, photo), 30.0) << png;
    }
  }
}

}  // namespace
