// Pages saved as pictures: one JPEG picture per page at the resolution chosen (pdfimages -list),
// the page range cut to the document, deleted pages left out, the picture spanning its page's
// box wherever the box starts, Poppler's render of each page close to the source's, inverted
// and PDF/A forms; a range without pages and Escape leave no file. qpdf --check on every file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/MainForm.h"
#include "app/MiniPdf.h"
#include "images/ImagePdf.h"
#include "platform/gdi/GdiFonts.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::ReadText;
using testsupport::TempDir;

namespace {

// Three pages of 200 x 100 pt, the first with its media box away from the origin; each shows
// coloured bands and a dark square.
std::string ThreePages() {
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>");
  const char* boxes[] = {"[50 50 250 150]", "[0 0 200 100]", "[0 0 200 100]"};
  for (int p = 0; p < 3; ++p) {
    const int x = p == 0 ? 50 : 0, y = p == 0 ? 50 : 0;
    std::ostringstream c;
    c << "1 0 0 1 " << x << " " << y << " cm 0.9 0.2 0.1 rg 0 0 200 50 re f 0.1 0.4 0.8 rg 0 50 200 50 re f "
      << "0.1 0.1 0.1 rg " << 20 + p * 50 << " 20 40 40 re f\n";
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(boxes[p]) + " /Contents " + std::to_string(d.objects.size() + 2) +
          " 0 R >>");
    d.Add(minipdf::Stream("", c.str()));
  }
  return d.Build();
}

struct Listed {
  int page = 0, width = 0, height = 0;
  std::string enc;
};

std::vector<Listed> Images(const fs::path& file) {
  std::vector<Listed> out;
  std::istringstream in(testsupport::Run({"pdfimages", "-list", file.string()}).out);
  std::string line, type, color;
  for (int n = 0; std::getline(in, line); ++n) {
    if (n < 2) continue;
    std::istringstream row(line);
    Listed l;
    int num = 0, comp = 0, bpc = 0;
    row >> l.page >> num >> type >> l.width >> l.height >> color >> comp >> bpc >> l.enc;
    if (row) out.push_back(l);
  }
  return out;
}

// Poppler's render of one page at 72 dpi as PPM bytes.
std::string Render(const fs::path& pdf, int page) {
  const fs::path stem = pdf.parent_path() / (pdf.stem().string() + "-" + std::to_string(page));
  testsupport::Run({"pdftoppm", "-r", "72", "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile",
                    pdf.string(), stem.string()});
  return ReadText(stem.string() + ".ppm");
}

// PSNR of two PPM renders over the area both cover (the canvas makes its pages one unit smaller
// than asked); 0 when either is no render.
double Psnr(const std::string& a, const std::string& b, bool invert) {
  struct Ppm {
    int w = 0, h = 0;
    size_t data = 0;
  };
  auto parse = [](const std::string& s) {
    Ppm p;
    std::istringstream in(s);
    std::string magic;
    int max = 0;
    in >> magic >> p.w >> p.h >> max;
    if (magic != "P6" || !in) return Ppm{};
    p.data = static_cast<size_t>(in.tellg()) + 1;
    if (s.size() < p.data + size_t(p.w) * size_t(p.h) * 3) return Ppm{};
    return p;
  };
  const Ppm pa = parse(a), pb = parse(b);
  const int w = std::min(pa.w, pb.w), h = std::min(pa.h, pb.h);
  if (w <= 0 || h <= 0) return 0;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) {
      const int va = static_cast<uint8_t>(a[pa.data + size_t(y) * size_t(pa.w) * 3 + size_t(x)]);
      int vb = static_cast<uint8_t>(b[pb.data + size_t(y) * size_t(pb.w) * 3 + size_t(x)]);
      if (invert) vb = 255 - vb;
      sum += double(va - vb) * (va - vb);
    }
  const double mse = sum / (double(w) * h * 3);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

class TEscapeForm : public TMainForm {
 public:
  bool escape = false;
  bool AbortRequested() override { return escape; }
};

struct ImagePdf {
  testsupport::Responder responder;
  TempDir dir;
  TEscapeForm form;
  fs::path in;

  ImagePdf() {
    gdi::SetScreenLogPixels(96);
    in = dir / "in.pdf";
    testsupport::WriteBytes(in, ThreePages());
  }
  bool Open() { return form.openthePDFnow(in); }
};

}  // namespace

TEST(ImagePdfQpdf, OnePicturePerPageAtTheChosenResolution) {
  struct Case {
    const char* what;
    double dpi;
    int from, to;
    bool deletesecond, invert;
    std::vector<int> sourcepages;  // the source page each written page shows
  };
  const std::vector<Case> cases = {
      {"all pages at 144 dpi", 144, 1, 3, false, false, {1, 2, 3}},
      {"range cut to the document", 72, 2, 9, false, false, {2, 3}},
      {"a deleted page leaves no page", 144, 1, 3, true, false, {1, 3}},
      {"inverted", 144, 1, 1, false, true, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImagePdf t;
    ASSERT_TRUE(t.Open());
    if (c.deletesecond) t.form.pages[1].deleted = true;
    const fs::path out = t.dir / "out.pdf";
    SetJPEGQual(85);
    const std::u16string failure = t.form.WritePagesAsPictures(out, c.dpi, c.from, c.to, c.invert, false);
    ASSERT_TRUE(failure.empty()) << testsupport::ShowUtf16(failure);
    const auto check = testsupport::Run({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    const auto images = Images(out);
    ASSERT_EQ(images.size(), c.sourcepages.size());
    for (size_t k = 0; k < images.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(images[k].page, static_cast<int>(k + 1));
      EXPECT_EQ(images[k].enc, "jpeg");
      // 200 x 100 pt at the chosen dpi: the screen's resolution does not enter.
      EXPECT_NEAR(images[k].width, 200 * c.dpi / 72, 1);
      EXPECT_NEAR(images[k].height, 100 * c.dpi / 72, 1);
      // The picture covers its page, the first page's box away from the origin too.
      EXPECT_GE(Psnr(Render(t.in, c.sourcepages[k]), Render(out, static_cast<int>(k + 1)), c.invert), 25);
    }
    // The document is left as it was.
    EXPECT_EQ(t.form.afilename, t.in);
  }
}

TEST(ImagePdfQpdf, PdfaMarksTheFile) {
  ImagePdf t;
  ASSERT_TRUE(t.Open());
  const fs::path out = t.dir / "a.pdf";
  ASSERT_TRUE(t.form.WritePagesAsPictures(out, 72, 1, 3, false, true).empty());
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
  const std::string bytes = ReadText(out);
  EXPECT_EQ(bytes.substr(9, 5), "%\xE2\xE3\xCF\xD3");
  EXPECT_NE(testsupport::Run({"pdfinfo", "-meta", out.string()}).out.find("pdfaid:part>1<"), std::string::npos);
}

// No page to paint, or Escape: a message and no file, an existing target untouched.
TEST(ImagePdfQpdf, NothingWrittenWithoutPagesOrOnEscape) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "range beyond the last page");
    ImagePdf t;
    ASSERT_TRUE(t.Open());
    const fs::path out = t.dir / "out.pdf";
    testsupport::WriteBytes(out, "old");
    t.form.escape = escape;
    const std::u16string failure = t.form.WritePagesAsPictures(out, 72, escape ? 1 : 4, escape ? 3 : 9, false, false);
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(ReadText(out), "old");
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(t.dir.path())) left.push_back(e.path().filename());
    EXPECT_EQ(left.size(), 2u) << "only the source and the old target";
  }
}

// Each page is coded from the surface it was painted on: its JPEG is the one the 24-bit copy of
// that page (the picture destination without a capture) gives, inverted or not, in an upright
// view and in a turned one (painted through the turned copy of the surface).
TEST(ImagePdfQpdf, PagesAreCodedAsTheirTwentyFourBitCopy) {
  const struct {
    int32_t rotation;
    bool invert;
  } cases[] = {{0, false}, {0, true}, {1, false}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("view turned " + std::to_string(c.rotation) + (c.invert ? ", inverted" : ""));
    ImagePdf t;
    ASSERT_TRUE(t.Open());
    t.form.viewrotation = c.rotation;
    SetJPEGQual(85);
    const fs::path out = t.dir / "out.pdf";
    ASSERT_TRUE(t.form.WritePagesAsPictures(out, 100, 1, 3, c.invert, false).empty());
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out.string()}).status, 0);
    const std::string file = ReadText(out);
    gdi::TCanvas nowhere;
    for (int32_t page = 1; page <= 3; ++page) {
      SCOPED_TRACE(page);
      bool again = true;
      for (int pass = 0; again && pass < 8; ++pass)
        t.form.PaintPage(nowhere, page, static_cast<float>(100 * 100.0 / 96), false, 1, 0, 0, again, nullptr, false, true);
      dib& copy = t.form.theconvertdib;
      ASSERT_EQ(DibBitCount(copy), 24);
      const TCanvasRows rows{DibRow(copy, DibHeight(copy) - 1), -DibRowBytes(copy), DibWidth(copy), DibHeight(copy), 3};
      if (c.invert) InvertOutputBitmap(rows);
      std::vector<uint8_t> jpeg;
      ASSERT_EQ(SaveDib(copy, jpeg, kDibSaveJif), 1);
      EXPECT_NE(file.find(std::string(jpeg.begin(), jpeg.end())), std::string::npos);
    }
  }
}

// The colour bytes of every pixel are complemented; a pixel's fourth byte and the bytes padding a
// row to its stride are not.
TEST(ImagePdf, InvertLeavesFourthBytesAndRowPadding) {
  for (const int32_t bytes : {3, 4}) {
    SCOPED_TRACE(bytes);
    std::vector<uint8_t> pixels(2 * 16);  // 3 pixels a row, rows 16 bytes apart
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    InvertOutputBitmap(TCanvasRows{pixels.data(), 16, 3, 2, bytes});
    for (size_t i = 0; i < pixels.size(); ++i) {
      const size_t x = i % 16;
      const bool colour = x < size_t(3 * bytes) && x % static_cast<size_t>(bytes) < 3;
      EXPECT_EQ(pixels[i], static_cast<uint8_t>(colour ? 255 - i * 7 : i * 7)) << i;
    }
  }
}
