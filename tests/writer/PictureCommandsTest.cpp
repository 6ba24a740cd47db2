// Document-wide picture commands: shrinking (two saves through a temporary file) and removing
// the pictures that cannot be shown. Every file written passes qpdf --check; pdfimages -list says
// what each picture became, and Poppler's renders of source and result are compared.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/TempFolder.h"
#include "support/DocumentTestSupport.h"
#include "support/PicturePdfs.h"
#include "support/TestSupport.h"

using namespace vellumor;
namespace fs = std::filesystem;
using testsupport::Image;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

struct Listed {
  std::string type, color, enc;
  int width = 0, height = 0, bpc = 0;
};

// pdfimages -list rows by object number.
std::map<int, Listed> ImagesByObject(const fs::path& file) {
  std::map<int, Listed> out;
  const auto r = testsupport::Run({"pdfimages", "-list", file.string()});
  std::istringstream in(r.out);
  std::string line;
  for (int n = 0; std::getline(in, line); ++n) {
    if (n < 2) continue;
    std::istringstream row(line);
    int page = 0, num = 0, obj = 0, gen = 0, comp = 0;
    Listed l;
    std::string interp;
    row >> page >> num >> l.type >> l.width >> l.height >> l.color >> comp >> l.bpc >> l.enc >> interp >> obj >> gen;
    if (row) out[obj] = l;
  }
  return out;
}

std::string Bytes(int n, const std::function<int(int)>& f) {
  std::string s(static_cast<size_t>(n), '\0');
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>(f(i));
  return s;
}

// A 400 x 300 pt page: a smooth 400 x 300 photo filling it (object 5), a 64 x 64 black-and-white
// picture (6) and a 40 x 40 palette picture (7) over it.
std::string ShrinkSource() {
  const std::string rgb = Bytes(400 * 300 * 3, [](int i) {
    const int p = i / 3, x = p % 400, y = p / 400, c = i % 3;
    return c == 0 ? x * 255 / 399 : c == 1 ? y * 255 / 299 : (x + y) * 255 / 698;
  });
  const std::string bw = Bytes(8 * 64, [](int i) { return (i / 8 / 8 + i % 8) % 2 ? 0xFF : 0x00; });
  const std::string idx = Bytes(40 * 40, [](int i) { return (i % 40 / 10 + i / 400) % 4; });
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << /XObject << /A 5 0 R "
        "/B 6 0 R /C 7 0 R >> >> >>");
  d.Add(minipdf::Stream("", "q 400 0 0 300 0 0 cm /A Do Q q 64 0 0 64 10 10 cm /B Do Q q 40 0 0 40 100 10 cm /C Do Q\n"));
  d.Add(Image("/Width 400 /Height 300 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
              minipdf::Deflate(rgb)));
  d.Add(Image("/Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 1", bw));
  d.Add(Image("/Width 40 /Height 40 /ColorSpace [/Indexed /DeviceRGB 3 <C00000 00A000 0000C0 E0E0E0>] "
              "/BitsPerComponent 8",
              idx));
  return d.Build();
}

class TCommandDocument : public testsupport::TRecordingDocument {
 public:
  bool escape = false;
  bool readpictures = true;
  int modified = 0;
  bool AbortRequested() override { return escape; }
  void SetStateToModified() override { ++modified; }
  bool ReadPicturesOption() const override { return readpictures; }
};

// Poppler's render of page 1 as PPM bytes.
std::string Render(const fs::path& pdf, int dpi) {
  const fs::path stem = pdf.parent_path() / (pdf.stem().string() + "-render");
  testsupport::Run({"pdftoppm", "-r", std::to_string(dpi), "-singlefile", pdf.string(), stem.string()});
  return ReadText(stem.string() + ".ppm");
}

// Peak signal-to-noise ratio of two renders of one size; 0 when they cannot be compared.
double Psnr(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.size() < 20) return 0;
  const size_t header = a.find("255\n");
  if (header == std::string::npos) return 0;
  double sum = 0;
  for (size_t i = header + 4; i < a.size(); ++i) {
    const double d = static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i]);
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.size() - header - 4);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<fs::path> ShrinkTemporaries() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(PrivateTempFolder(), ec))
    if (e.path().filename().string().rfind("decrpt", 0) == 0) out.push_back(e.path());
  return out;
}

struct Shrunk {
  TempDir dir;
  TCommandDocument doc;
  fs::path in, out;
  int32_t result = -1;

  void Run(const TDocument::TShrinkRequest& r) {
    in = dir / "in.pdf";
    out = dir / "out.pdf";
    WriteBytes(in, ShrinkSource());
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", in.string()}).status, 0);
    ASSERT_TRUE(doc.openthePDFnow(in));
    result = doc.ShrinkPictures(r);
  }
  void Save() {
    doc.notrealsave = 1;
    ASSERT_EQ(doc.SavePDFNEW(out), 1) << testsupport::ShowUtf16(doc.saveerror);
    const auto check = testsupport::Run({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.status, 0) << check.out;
  }
};

}  // namespace

// What each picture becomes under the dialog's choices, its size after scaling and limiting,
// and that the result paints what the source painted.
TEST(ShrinkQpdf, PicturesTakeTheChosenEncodingsAndSizes) {
  struct Case {
    const char* what;
    TDocument::TShrinkRequest request;
    Listed photo, bilevel, palette;
    double psnr;  // least PSNR of the 72-dpi renders
  };
  auto req = [](int bw, int pal, int tc, int rate, bool limit, int max) {
    TDocument::TShrinkRequest r;
    r.bwlist = bw;
    r.palettepics = pal;
    r.truecolorpics = tc;
    r.reducerate = rate;
    r.limit = limit;
    r.maxpixels = max;
    return r;
  };
  const std::vector<Case> cases = {
      {"the dialog's defaults", req(0, 0, 0, 100, true, 3500), {"image", "rgb", "jpx", 400, 300, 8},
       {"image", "gray", "jbig2", 64, 64, 1}, {"image", "rgb", "jpx", 40, 40, 8}, 25},
      {"half size, JPEG, CCITT, palette kept", req(1, 1, 1, 50, true, 3500), {"image", "rgb", "jpeg", 200, 150, 8},
       {"image", "gray", "ccitt", 32, 32, 1}, {"image", "index", "image", 20, 20, 8}, 24},
      {"limited to 100 pixels", req(1, 0, 1, 100, true, 100), {"image", "rgb", "jpeg", 100, 75, 8},
       {"image", "gray", "ccitt", 64, 64, 1}, {"image", "rgb", "jpeg", 40, 40, 8}, 20},
      {"limit not checked", req(0, 0, 1, 100, false, 100), {"image", "rgb", "jpeg", 400, 300, 8},
       {"image", "gray", "jbig2", 64, 64, 1}, {"image", "rgb", "jpeg", 40, 40, 8}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shrunk s;
    ASSERT_NO_FATAL_FAILURE(s.Run(c.request));
    ASSERT_EQ(s.result, 1) << (s.doc.errors.empty() ? "" : testsupport::ShowUtf16(s.doc.errors[0]));
    // The document keeps its name and is marked modified; the temporary copies are gone.
    EXPECT_EQ(s.doc.afilename, s.in);
    EXPECT_GT(s.doc.modified, 0);
    EXPECT_TRUE(ShrinkTemporaries().empty());
    EXPECT_FALSE(s.doc.shrinkpdfnow);
    ASSERT_NO_FATAL_FAILURE(s.Save());
    const auto listed = ImagesByObject(s.out);
    ASSERT_EQ(listed.size(), 3u) << testsupport::Run({"pdfimages", "-list", s.out.string()}).out;
    std::vector<Listed> got;
    for (const auto& [obj, l] : listed) got.push_back(l);
    // Object numbers are the writer's; the order of the objects is the source's.
    const Listed* want[] = {&c.photo, &c.bilevel, &c.palette};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(got[static_cast<size_t>(k)].enc, want[k]->enc);
      EXPECT_EQ(got[static_cast<size_t>(k)].color, want[k]->color);
      EXPECT_EQ(got[static_cast<size_t>(k)].width, want[k]->width);
      EXPECT_EQ(got[static_cast<size_t>(k)].height, want[k]->height);
      EXPECT_EQ(got[static_cast<size_t>(k)].bpc, want[k]->bpc);
    }
    EXPECT_GE(Psnr(Render(s.in, 72), Render(s.out, 72)), c.psnr);
  }
}

// Shrinking twice halves again: the second run starts from the first one's pictures.
TEST(ShrinkQpdf, ASecondShrinkStartsFromTheFirst) {
  Shrunk s;
  TDocument::TShrinkRequest r;
  r.truecolorpics = 1;
  r.reducerate = 50;
  ASSERT_NO_FATAL_FAILURE(s.Run(r));
  ASSERT_EQ(s.doc.ShrinkPictures(r), 1);
  ASSERT_NO_FATAL_FAILURE(s.Save());
  EXPECT_EQ(ImagesByObject(s.out).begin()->second.width, 100);
}

// A save stopped by Escape: the command reports failure, leaves no temporary file and keeps the
// document's name; the document still saves afterwards.
TEST(ShrinkQpdf, AStoppedSaveLeavesNoTemporaryFile) {
  Shrunk s;
  s.doc.escape = true;
  ASSERT_NO_FATAL_FAILURE(s.Run({}));
  EXPECT_EQ(s.result, 0);
  EXPECT_TRUE(ShrinkTemporaries().empty());
  EXPECT_EQ(s.doc.afilename, s.in);
  EXPECT_FALSE(s.doc.shrinkpdfnow);
  s.doc.escape = false;
  ASSERT_NO_FATAL_FAILURE(s.Save());
  EXPECT_EQ(ImagesByObject(s.out).size(), 3u);
}

// Without "Read in pictures" undecoded pictures are copied as they are.
TEST(ShrinkQpdf, UndecodedPicturesStayWithoutReadInPictures) {
  Shrunk s;
  s.doc.readpictures = false;
  ASSERT_NO_FATAL_FAILURE(s.Run({}));
  ASSERT_EQ(s.result, 1);
  ASSERT_NO_FATAL_FAILURE(s.Save());
  const auto listed = ImagesByObject(s.out);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed.begin()->second.enc, "image");
  EXPECT_EQ(listed.begin()->second.width, 400);
}

namespace {

// A page naming four XObjects: a good picture (5), a picture whose data decode to nothing (6), a
// form (7) and a name the resources lack (/Gone).
std::string InvalidPicturesSource() {
  const std::string gray = Bytes(16 * 16, [](int i) { return (i * 9) & 255; });
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << /XObject << /Good 5 0 R "
        "/Bad 6 0 R /F 7 0 R >> >> >>");
  d.Add(minipdf::Stream("", "BT /F1 12 Tf ET q 50 0 0 50 10 10 cm /Good Do Q q 50 0 0 50 70 10 cm /Bad Do Q\n"
                            "q 1 0 0 1 0 100 cm /F Do Q q 50 0 0 50 130 10 cm /Gone Do Q 0 0 1 rg 5 150 20 20 re f\n"));
  d.Add(Image("/Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8", gray));
  d.Add(Image("/Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode",
              "this is no JPEG 2000 data at all"));
  d.Add(minipdf::Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "1 0 0 rg 0 0 50 50 re f"));
  return d.Build();
}

}  // namespace

// The picture that decodes to nothing and the name without an object go; the good picture, the
// form and the rest of the content stay, whatever "Read in pictures" says.
TEST(RemoveInvalidPicturesQpdf, OnlyPicturesThatCannotBeShownGo) {
  for (bool readpictures : {true, false}) {
    SCOPED_TRACE(readpictures ? "read in pictures" : "pictures not read in");
    TempDir dir;
    const fs::path in = dir / "in.pdf", out = dir / "out.pdf";
    WriteBytes(in, InvalidPicturesSource());
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", in.string()}).status, 0);
    TCommandDocument doc;
    doc.readpictures = readpictures;
    ASSERT_TRUE(doc.openthePDFnow(in));
    EXPECT_EQ(doc.RemoveInvalidPictures(), 2);
    EXPECT_EQ(doc.RemoveInvalidPictures(), 0) << "a second run finds nothing";
    doc.notrealsave = 1;
    ASSERT_EQ(doc.SavePDFNEW(out), 1) << testsupport::ShowUtf16(doc.saveerror);
    const auto check = testsupport::Run({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.status, 0) << check.out;
    const auto page = testsupport::Run({"qpdf", "--qdf", "--object-streams=disable", out.string(), "-"});
    EXPECT_NE(page.out.find("/Good Do"), std::string::npos);
    EXPECT_NE(page.out.find("/F Do"), std::string::npos);
    EXPECT_EQ(page.out.find("/Bad Do"), std::string::npos);
    EXPECT_EQ(page.out.find("/Gone Do"), std::string::npos);
    EXPECT_NE(page.out.find("20 20 re"), std::string::npos);
    const auto listed = ImagesByObject(out);
    EXPECT_EQ(listed.size(), 1u);
  }
}

// A picture whose new coding would not be smaller keeps the one it has, byte for byte, while
// the others are re-encoded; a run in which nothing got smaller says so through shrinkgain.
TEST(ShrinkQpdf, APictureKeepsItsCodingWhenTheNewOneIsNotSmaller) {
  // A flat 400 x 300 picture: Flate holds it in a few hundred bytes, JPEG needs more.
  const std::string flat = minipdf::Deflate(std::string(400 * 300 * 3, '\x80'));
  auto source = [&](bool withphoto) {
    minipdf::Document d;
    d.Add("<< /Type /Catalog /Pages 2 0 R >>");
    d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << /XObject << /A 5 0 R "
          "/B 6 0 R >> >> >>");
    d.Add(minipdf::Stream("", "q 200 0 0 150 0 0 cm /A Do Q q 200 0 0 150 200 150 cm /B Do Q\n"));
    d.Add(Image("/Width 400 /Height 300 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode", flat));
    const std::string photo = Bytes(400 * 300 * 3, [](int i) {
      const int p = i / 3, x = p % 400, y = p / 400, c = i % 3;
      return c == 0 ? x * 255 / 399 : c == 1 ? y * 255 / 299 : (x * y / 7 + x) % 256;
    });
    d.Add(Image("/Width 400 /Height 300 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                minipdf::Deflate(withphoto ? photo : std::string(400 * 300 * 3, '\x40'))));
    return d.Build();
  };
  struct Case {
    const char* what;
    bool withphoto;
    std::string photoenc;  // what picture 6 becomes
    bool smaller;          // the run saved bytes
  };
  const std::vector<Case> cases = {{"a photo beside", true, "jpeg", true}, {"only flat pictures", false, "image", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteBytes(dir / "in.pdf", source(c.withphoto));
    TCommandDocument doc;
    ASSERT_TRUE(doc.openthePDFnow(dir / "in.pdf"));
    TDocument::TShrinkRequest r;
    r.truecolorpics = 1;
    ASSERT_EQ(doc.ShrinkPictures(r), 1);
    EXPECT_EQ(doc.shrinkgain > 0, c.smaller) << doc.shrinkgain;
    doc.notrealsave = 1;
    ASSERT_EQ(doc.SavePDFNEW(dir / "out.pdf"), 1);
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", (dir / "out.pdf").string()}).status, 0);
    const auto listed = ImagesByObject(dir / "out.pdf");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed.begin()->second.enc, "image");
    EXPECT_EQ(std::next(listed.begin())->second.enc, c.photoenc);
    // The flat picture's stream is the source's, unchanged.
    const auto raw = testsupport::Run({"qpdf", "--show-object=" + std::to_string(listed.begin()->first), "--raw-stream-data",
                                       (dir / "out.pdf").string()});
    EXPECT_EQ(raw.out, flat);
  }
}
