// Pictures written by a save: which writer each picture reaches (pdfimages -list says what the
// file holds), the pixels the lossless writers give back (Poppler's pdfimages against the decoded
// source), the numbers of JBIG2 globals, and what a changed kept picture keeps of its
// dictionary. Every file written passes qpdf --check.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/MiniPdf.h"
#include "core/Random.h"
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

// One row of pdfimages -list: type, size, colour, components, bits, encoding.
struct TListedPicture {
  // The text columns are kept as pdfimages prints them, so the expected values below use its
  // words: "image" for Flate or unfiltered data, "index" for a palette, "-" as the colour of a
  // stencil.
  std::string type, color, enc;
  int width = 0, height = 0, comp = 0, bpc = 0;
};

// Rows by object number; a soft mask's row comes under its picture's number + " smask".
std::map<std::string, TListedPicture> PicturesByObject(const fs::path& file) {
  std::map<std::string, TListedPicture> out;
  const auto r = testsupport::Run({"pdfimages", "-list", file.string()});
  std::istringstream in(r.out);
  std::string line;
  for (int n = 0; std::getline(in, line); ++n) {
    // The first two lines are the column heads and a rule of dashes.
    if (n < 2) continue;
    std::istringstream row(line);
    int page = 0, num = 0, obj = 0, gen = 0;
    TListedPicture l;
    std::string interp;
    // The columns must be read in pdfimages' order; the resolution and size columns after the
    // object number are left unread. If a column doesn't parse, the stream fails and the row is
    // dropped.
    row >> page >> num >> l.type >> l.width >> l.height >> l.color >> l.comp >> l.bpc >> l.enc >> interp >> obj >> gen;
    // A soft mask is listed with the object number of the picture it belongs to, so without the
    // suffix its row would overwrite the picture's. The keys are text and sort as text ("10"
    // before "5"), so look rows up by key and don't rely on their order.
    if (row) out[std::to_string(obj) + (l.type == "smask" ? " smask" : "")] = l;
  }
  return out;
}

// Builds n bytes of sample data, byte i being the low eight bits of f(i). The string may hold zero
// bytes, so its length counts, not a terminator.
std::string PictureBytes(int n, const std::function<int(int)>& f) {
  std::string s(static_cast<size_t>(n), '\0');
  for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>(f(i));
  return s;
}

// Pictures of every kind the dispatch tells apart, objects 5 to 14 of a one-page file.
std::string PictureKinds() {
  // A row is 32 * 3 = 96 bytes, so i / 96 is the row number and shifts each row by 13 more: byte
  // 96 is (672 + 13) & 255 = 173.
  const std::string rgb = PictureBytes(32 * 24 * 3, [](int i) { return (i * 7 + i / 96 * 13) & 255; });
  // 30 pixels of one bit take 4 bytes a row, the last two bits being padding. The pattern repeats
  // every 3 bytes, so neighbouring rows differ: row 0 is 0F A5 A5 0F, row 1 is A5 A5 0F A5.
  const std::string bw = PictureBytes(4 * 30, [](int i) { return i % 3 == 0 ? 0x0F : 0xA5; });
  // Values stay within 0 to 3, the four entries of the palette used with them.
  const std::string idx8 = PictureBytes(20 * 20, [](int i) { return (i / 7) % 4; });
  const std::string gray = PictureBytes(20 * 20, [](int i) { return (i * 5) & 255; });
  const std::string keyed = PictureBytes(16 * 16 * 3, [](int i) { return i % 5 == 0 ? 5 : 200; });
  const std::string idxkey = PictureBytes(16 * 16, [](int i) { return i % 3; });
  // 20 pixels of 4 bits make 10 bytes a row. Both halves of a byte may take any value from 0 to
  // 15, which is why the palette has 16 entries (96 hex digits, 3 bytes each).
  const std::string idx4 = PictureBytes(10 * 12, [](int i) { return (i * 3) & 255; });
  // The order of the lists fixes the object numbers: nine pictures take 5 to 13 and the soft mask
  // follows as 14, the number picture 12 names in its /SMask. The case table refers to these
  // numbers, so a picture added in the middle would shift them.
  return testsupport::PicturesFile(
      {Image("/Width 32 /Height 24 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
             minipdf::Deflate(rgb)),  // 5
       Image("/Width 30 /Height 30 /ColorSpace /DeviceGray /BitsPerComponent 1", bw),  // 6
       Image("/Width 30 /Height 30 /ImageMask true /BitsPerComponent 1", bw),  // 7
       Image("/Width 20 /Height 20 /ColorSpace [/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF 808080>] "
             "/BitsPerComponent 8",
             idx8),  // 8
       Image("/Width 20 /Height 20 /ColorSpace /DeviceGray /BitsPerComponent 8", gray),  // 9
       Image("/Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 10 0 10 0 10]", keyed),  // 10
       Image("/Width 16 /Height 16 /ColorSpace [/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>] /BitsPerComponent 8 "
             "/Mask [2 2]",
             idxkey),  // 11
       Image("/Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 14 0 R", keyed),  // 12
       Image("/Width 20 /Height 12 /ColorSpace [/Indexed /DeviceRGB 15 <" + std::string(96, 'C') +
                 ">] /BitsPerComponent 4",
             idx4)},  // 13
      {Image("/Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8", gray.substr(0, 256))});  // 14
}

class TPictureSaveDocument : public testsupport::TRecordingDocument {
 public:
  bool escape = false;
  bool AbortRequested() override { return escape; }
};

// One document and its folder for a single open, change and save. Open comes first; then a test
// alters entries of doc.bilder or settings of doc, and Save writes the result beside the source.
struct PictureSave {
  TempDir dir;
  TPictureSaveDocument doc;

  // An ASSERT here only leaves Open, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop
  // the test as well. Checking the source with qpdf first means a later complaint concerns the
  // written file.
  void Open(const std::string& pdf) {
    const fs::path in = dir / "in.pdf";
    WriteBytes(in, pdf);
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", in.string()}).status, 0);
    ASSERT_TRUE(doc.openthePDFnow(in));
  }
  // Finds the entry read from object obj, passing over entries flagged as masks; null when there
  // is none. The pointer leads into doc.bilder itself, so what a test sets through it is what the
  // save sees.
  TBild* Picture(int32_t obj) {
    for (uint32_t i = 0; i < doc.bilder.Count(); ++i)
      if (doc.bilder[i].obj == obj && !doc.bilder[i].bildisasmask) return &doc.bilder[i];
    return nullptr;
  }
  // Saves to name; the written bytes, empty when the save failed. qpdf --check must pass.
  std::string Save(const std::string& name = "out.pdf") {
    // A fixed seed makes whatever the save draws from the generator the same on every run.
    SeedRandom(3);
    if (doc.SavePDFNEW(dir / name) != 1) return {};
    const auto check = testsupport::Run({"qpdf", "--check", (dir / name).string()});
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // A failed check is recorded and the bytes are still returned.
    EXPECT_EQ(check.status, 0) << check.out;
    return ReadText(dir / name);
  }
  // The dictionary text of object obj in a written file.
  static std::string ObjectText(const std::string& file, int obj) {
    // The writer ends these lines with a carriage return. The leading one keeps a search for
    // object 5 from matching "15 0 obj".
    const std::string head = "\r" + std::to_string(obj) + " 0 obj\r";
    const size_t at = file.find(head);
    if (at == std::string::npos) return {};
    // Stops before the stream data, so that chance bytes in a picture cannot match the text looked
    // for. It suits stream objects; for another object the text would run on to the next "stream"
    // in the file.
    const size_t end = file.find("stream", at);
    return file.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
  }
};

}  // namespace

// What each kind of picture becomes, by compression chosen and the save's settings.
TEST(PictureDispatchQpdf, EachKindReachesItsWriter) {
  struct Case {
    const char* what;
    int obj;
    // 0 leaves the choice to the save; 1 asks for JPEG, 2 for JPEG 2000 and 3 for JBIG2.
    int compressmode;
    bool shrink, cmyk, pdfa;
    // The choices for shrinking: bwlist 0 is JBIG2 and 1 CCITT; palettepics 1 keeps a palette with
    // Flate and 0 turns it into true colour; truecolorpics 0 is JPEG 2000 and 1 JPEG.
    int bwlist, palettepics, truecolorpics;
    std::string enc, color;
    int bpc;
    std::string dictpart;  // a piece the written dictionary holds
  };
  // The rows also fix which setting wins. A picture's own mode beats the shrink lists (JBIG2
  // asked, CCITT listed gives JBIG2), and CMYK beats that mode, except for a stencil, which has no
  // colour space to convert. A colour key rules out JPEG even when it is chosen, since lossy
  // coding would move samples into or out of the key's range.
  const std::vector<Case> cases = {
      {"RGB as JPEG", 5, 1, false, false, false, 0, 0, 0, "jpeg", "rgb", 8, "/DCTDecode"},
      {"RGB as JPEG 2000", 5, 2, false, false, false, 0, 0, 0, "jpx", "rgb", 8, "/JPXDecode"},
      {"RGB as JBIG2", 5, 3, false, false, false, 0, 0, 0, "jbig2", "gray", 1, "/JBIG2Globals"},
      {"RGB shrunk, JPEG chosen", 5, 0, true, false, false, 0, 0, 1, "jpeg", "rgb", 8, "/DCTDecode"},
      {"RGB shrunk, JPEG 2000 chosen", 5, 0, true, false, false, 0, 0, 0, "jpx", "rgb", 8, "/JPXDecode"},
      {"RGB in CMYK", 5, 1, false, true, false, 0, 0, 0, "image", "cmyk", 8, "/DeviceCMYK /Filter /FlateDecode"},
      {"RGB under PDF/A", 5, 1, false, false, true, 0, 0, 0, "jpeg", "rgb", 8, "/CalRGB"},
      {"1 bit shrunk, JBIG2 chosen", 6, 0, true, false, false, 0, 0, 0, "jbig2", "gray", 1, "/DeviceGray"},
      {"1 bit shrunk, CCITT chosen", 6, 0, true, false, false, 1, 0, 0, "ccitt", "gray", 1, "/K -1 /Columns 30"},
      {"1 bit, JBIG2 asked, CCITT listed", 6, 3, true, false, false, 1, 0, 0, "jbig2", "gray", 1, "/JBIG2Decode"},
      {"1 bit in CMYK", 6, 3, false, true, false, 0, 0, 0, "image", "cmyk", 8, "/DeviceCMYK"},
      {"1 bit under PDF/A", 6, 0, true, false, true, 1, 0, 0, "ccitt", "gray", 1, "/CalGray"},
      {"stencil stays a stencil", 7, 0, true, false, false, 1, 0, 0, "ccitt", "-", 1, "/ImageMask true"},
      {"stencil in CMYK stays a stencil", 7, 0, true, true, false, 1, 0, 0, "ccitt", "-", 1, "/ImageMask true"},
      {"palette shrunk to Flate", 8, 0, true, false, false, 0, 1, 1, "image", "index", 8, "/Indexed /DeviceRGB 255"},
      {"palette shrunk to true colour", 8, 0, true, false, false, 0, 0, 1, "jpeg", "rgb", 8, "/DCTDecode"},
      {"palette as JPEG", 8, 1, false, false, false, 0, 0, 0, "jpeg", "rgb", 8, "/DCTDecode"},
      {"palette under PDF/A", 8, 0, true, false, true, 0, 1, 1, "image", "index", 8, "/Indexed [ /CalRGB"},
      {"4-bit palette becomes 8-bit", 13, 0, true, false, false, 0, 1, 1, "image", "index", 8, "255 <CCCCCC"},
      {"gray shrunk to Flate", 9, 0, true, false, false, 0, 1, 1, "image", "index", 8, "/Indexed"},
      {"colour key kept, never lossy", 10, 0, true, false, false, 0, 0, 1, "image", "rgb", 8,
       "/Mask [ 0 10 0 10 0 10 ]"},
      {"colour key in CMYK", 10, 0, true, true, false, 0, 0, 1, "image", "cmyk", 8, "/DeviceCMYK"},
      {"index key stays an index key", 11, 0, true, false, false, 0, 0, 1, "image", "index", 8, "/Mask [ 2 2 ]"},
      {"picture keeps its soft mask", 12, 0, true, false, false, 0, 0, 1, "jpeg", "rgb", 8, "/SMask 14 0 R"},
      {"soft mask stays gray", 14, 0, true, false, false, 0, 0, 1, "image", "gray", 8, "/DeviceGray"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new document for each case, so no setting or changed entry carries over from the one
    // before.
    PictureSave s;
    ASSERT_NO_FATAL_FAILURE(s.Open(PictureKinds()));
    // Marked changed, so shrinking writes them even where the new coding is the larger (these
    // pictures are tiny); which coding wins is ShrinkQpdf's.
    for (uint32_t i = 0; i < s.doc.bilder.Count(); ++i) {
      s.doc.bilder[i].compressmode = 0;
      s.doc.bilder[i].changed = c.shrink;
    }
    TBild* b = s.Picture(c.obj);
    // Object 14 is reached through picture 12 as its soft mask, so it is not looked up here; the
    // loop above has already prepared the entries.
    if (c.obj != 14) {
      ASSERT_NE(b, nullptr);
      b->compressmode = c.compressmode;
      // A mode of its own counts as a change even without shrinking, as in "RGB as JPEG".
      b->changed = c.compressmode > 0 || c.shrink;
    }
    // The settings are put straight on the document, so one plain save runs the shrinking choices
    // without ShrinkPictures and its temporary file.
    s.doc.shrinkpdfnow = c.shrink;
    s.doc.saveascmykpictures = c.cmyk;
    s.doc.createpdfa = c.pdfa;
    s.doc.shrinkbwlist = c.bwlist;
    s.doc.shrinkpalettepics = c.palettepics;
    s.doc.shrinktruecolorpics = c.truecolorpics;
    const std::string out = s.Save();
    ASSERT_FALSE(out.empty()) << testsupport::ShowUtf16(s.doc.saveerror);
    const auto listed = PicturesByObject(s.dir / "out.pdf");
    // This save keeps the source's object numbers, so a picture is found under its old one. The
    // soft mask is the exception: pdfimages lists it under its owner, 12.
    const std::string key = c.obj == 14 ? "12 smask" : std::to_string(c.obj);
    // Checked first because at() throws on a missing key.
    ASSERT_TRUE(listed.count(key)) << key << " is still a picture";
    const TListedPicture& l = listed.at(key);
    EXPECT_EQ(l.enc, c.enc);
    EXPECT_EQ(l.color, c.color);
    EXPECT_EQ(l.bpc, c.bpc);
    // Here the mask is looked up by its own number, 14, since the text comes from the file and not
    // from pdfimages.
    EXPECT_NE(PictureSave::ObjectText(out, c.obj).find(c.dictpart), std::string::npos)
        << PictureSave::ObjectText(out, c.obj).substr(0, 300);
  }
}

namespace {

// A page showing each picture in a cell of its own (so renders see every one), objects 5 on.
std::string PictureGrid(const std::vector<std::string>& pictures, const std::vector<std::string>& extra = {}) {
  // Four objects (catalog, page tree, page, content) come before the pictures, which makes the
  // first picture object 5. The extra objects follow the last picture.
  minipdf::Document d;
  d.Add("<< /Type /Catalog /Pages 2 0 R >>");
  d.Add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  // The fill colour is set outside any q ... Q, so it holds for every cell; stencils are painted
  // with it.
  std::string names, draws = "0.2 0.5 0.9 rg\n";
  for (size_t i = 0; i < pictures.size(); ++i) {
    names += " /Im" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R";
    // Six cells to a row, 100 pt apart and 90 pt wide: picture 7 lands at x 105, y 105. The 600 x
    // 300 page has room for 18; further ones would fall outside it and escape the comparison.
    draws += "q 90 0 0 90 " + std::to_string(5 + (i % 6) * 100) + " " + std::to_string(5 + (i / 6) * 100) +
             " cm /Im" + std::to_string(i) + " Do Q\n";
  }
  d.Add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 300] /Contents 4 0 R /Resources << /XObject <<" + names +
        " >> >> >>");
  d.Add(minipdf::Stream("", draws));
  for (const std::string& p : pictures) d.Add(p);
  for (const std::string& e : extra) d.Add(e);
  return d.Build();
}

// Poppler's render of page 1 as PPM bytes.
std::string RenderPpm(const fs::path& pdf, int dpi) {
  // The name comes from the PDF's own, so the renders of in.pdf and out.pdf don't overwrite each
  // other in the shared folder.
  const fs::path stem = pdf.parent_path() / (pdf.stem().string() + "-render");
  // With -singlefile pdftoppm adds no page number, so the result is exactly the stem plus ".ppm".
  testsupport::Run({"pdftoppm", "-r", std::to_string(dpi), "-f", "1", "-l", "1", "-singlefile", pdf.string(),
                    stem.string()});
  return ReadText(stem.string() + ".ppm");
}

// Pictures the lossless writers take: the written file must paint exactly what the source does.
std::string LosslessKinds() {
  const std::string rgb = PictureBytes(32 * 24 * 3, [](int i) { return (i * 7 + i / 96 * 13) & 255; });
  const std::string bw = PictureBytes(4 * 30, [](int i) { return i % 3 == 0 ? 0x0F : 0xA5; });
  const std::string idx8 = PictureBytes(20 * 20, [](int i) { return (i / 7) % 4; });
  const std::string gray = PictureBytes(20 * 20, [](int i) { return (i * 5) & 255; });
  // i / 3 is the pixel, so every fifth pixel is 5, 5, 5 and lies wholly within the key 0 to 10,
  // which needs all three components in range. The others are 200, 140, 80 and are painted.
  const std::string keyed = PictureBytes(16 * 16 * 3, [](int i) { return (i / 3) % 5 == 0 ? 5 : 200 - i % 3 * 60; });
  const std::string idxkey = PictureBytes(16 * 16, [](int i) { return i % 3; });
  // Twelve pictures take objects 5 to 16, so the soft mask is 17, as the last picture's /SMask
  // says. Another picture in the list would need that number raised.
  return PictureGrid(
      {Image("/Width 32 /Height 24 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
             minipdf::Deflate(rgb)),
       Image("/Width 30 /Height 30 /ColorSpace /DeviceGray /BitsPerComponent 1", bw),
       Image("/Width 30 /Height 30 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", bw),
       Image("/Width 30 /Height 30 /ImageMask true /BitsPerComponent 1", bw),
       Image("/Width 30 /Height 30 /ImageMask true /BitsPerComponent 1 /Decode [1 0]", bw),
       Image("/Width 30 /Height 30 /ColorSpace [/Indexed /DeviceRGB 1 <FF8000 0040C0>] /BitsPerComponent 1", bw),
       Image("/Width 20 /Height 20 /ColorSpace [/Indexed /DeviceRGB 3 <FF0000 00FF00 0000FF 808080>] "
             "/BitsPerComponent 8",
             idx8),
       Image("/Width 20 /Height 20 /ColorSpace /DeviceGray /BitsPerComponent 8", gray),
       Image("/Width 20 /Height 20 /ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", gray),
       Image("/Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask [0 10 0 10 0 10]", keyed),
       Image("/Width 16 /Height 16 /ColorSpace [/Indexed /DeviceRGB 2 <FF0000 00FF00 0000FF>] /BitsPerComponent 8 "
             "/Mask [2 2]",
             idxkey),
       Image("/Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask 17 0 R", keyed)},
      {Image("/Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8", gray.substr(0, 256))});
}

}  // namespace

// Every picture written anew with the lossless writers paints the same pixels as the source:
// Flate RGB, group 4 and JBIG2 in both polarities, stencils with and without /Decode, palettes,
// colour keys (RGB and index) and a soft mask.
TEST(PictureRoundTripQpdf, LosslessWritersPaintTheSourcePixels) {
  for (int compressmode : {0, 3}) {
    SCOPED_TRACE(compressmode == 3 ? "black and white as JBIG2" : "automatic");
    PictureSave s;
    ASSERT_NO_FATAL_FAILURE(s.Open(LosslessKinds()));
    for (uint32_t i = 0; i < s.doc.bilder.Count(); ++i) {
      TBild& b = s.doc.bilder[i];
      // Marking the picture changed makes the save encode it again instead of copying its source
      // object, which the search for the source's dictionary text below confirms.
      b.changed = true;
      // JBIG2 for the black-and-white ones (a coloured 1-bit picture would be dithered).
      if (compressmode == 3 && b.bpp == 1 && !b.readcolorspace) b.compressmode = 3;
      // LoadOnePicture takes no index, so GetObject has to select the picture just before it.
      s.doc.bilder.GetObject(i);
      s.doc.LoadOnePicture();
    }
    const std::string out = s.Save();
    ASSERT_FALSE(out.empty()) << testsupport::ShowUtf16(s.doc.saveerror);
    // Every picture was written anew: none is a copy of its source object.
    EXPECT_EQ(out.find("/Type /XObject /Subtype /Image /Width"), std::string::npos);
    // At 144 dpi a point is two pixels, so a cell is 180 pixels wide and even the smallest picture
    // is enlarged, which lets a single wrong sample show.
    const std::string before = RenderPpm(s.dir / "in.pdf", 144), after = RenderPpm(s.dir / "out.pdf", 144);
    // Without this, two renders that both failed could compare as equal.
    ASSERT_FALSE(before.empty());
    // Compared as a bool so that a failure doesn't print both renders, about 2 MB each (1200 x 600
    // x 3 bytes).
    EXPECT_TRUE(before == after) << "the renders differ";
    // Equal renders alone don't tell which writer ran; this makes sure JBIG2 was really used.
    if (compressmode == 3) {
      EXPECT_NE(out.find("/JBIG2Decode"), std::string::npos);
    }
  }
}
