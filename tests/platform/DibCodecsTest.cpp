// Reading and writing picture files: round trips through every writer, and files made by
// ImageMagick, OpenJPEG's tools and pdfimages read against those tools' own decoding.
#include <gtest/gtest.h>
#include <zlib.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/pixtrel3/JpegRows.h"
#include "platform/pixtrel3/Pixtrel3.h"
#include "support/TestSupport.h"

namespace vellumor {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using testsupport::TempDir;

// Restores the library's settings a test changes.
struct SettingsGuard {
  // Each setter is a free function whose value outlives the test, and an ASSERT_ leaves the test
  // body at once. The destructor runs on that path too, so a quality or CMYK request set in one
  // test doesn't carry over into the next.
  ~SettingsGuard() {
    SetJPEGQual(85);
    SetJPEG2000Qual(1000);
    SetJPEGWantCMYK(0);
    SetJPEG2000WantIndices(0);
  }
};

// A decoded PNM (P5 grey or P6 colour), samples scaled to 8 bits by their high byte.
struct Pnm {
  // channels is 1 for P5 and 3 for P6 and stays 0 when the input was refused.
  int32_t width = 0, height = 0, channels = 0;
  Bytes samples;  // top line first
  // A default Pnm has 0 samples and 0 x 0 x 0 = 0 expected ones, so the sizes alone would match;
  // the width test is what makes a refused file count as not ok.
  bool ok() const { return width > 0 && samples.size() == static_cast<size_t>(width) * height * channels; }
};

// Reads the magic, then width, height and largest sample value, then the samples. Input with
// another magic or too few sample bytes gives a Pnm whose ok() is false, so callers assert ok()
// before they compare.
Pnm ParsePnm(const std::string& s) {
  Pnm p;
  if (s.size() < 2 || s[0] != 'P' || (s[1] != '5' && s[1] != '6')) return p;
  p.channels = s[1] == '5' ? 1 : 3;
  size_t i = 2;
  int values[3] = {0, 0, 0};
  for (int v = 0; v < 3; ++v) {
    // A comment is skipped up to its newline but not past it; the next turn of the loop takes the
    // newline as white space. Any mix of blanks and comment lines before a number is passed this
    // way.
    while (i < s.size() && (isspace(static_cast<unsigned char>(s[i])) || s[i] == '#')) {
      if (s[i] == '#')
        while (i < s.size() && s[i] != '\n') ++i;
      else
        ++i;
    }
    while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) values[v] = values[v] * 10 + (s[i++] - '0');
  }
  // Exactly one white-space byte ends the header. Skipping more would swallow samples that happen
  // to have the value of a blank or a newline.
  ++i;
  p.width = values[0], p.height = values[1];
  const size_t n = static_cast<size_t>(p.width) * p.height * p.channels;
  // A largest value above 255 means two bytes a sample, high byte first, so stepping by this size
  // and reading the first byte of each step picks the high byte.
  const size_t bytes = values[2] > 255 ? 2 : 1;
  if (s.size() < i + n * bytes) return Pnm{};
  for (size_t k = 0; k < n; ++k) p.samples.push_back(static_cast<uint8_t>(s[i + k * bytes]));
  return p;
}

// Red, green, blue of every pixel of a picture of any depth, top line first.
Bytes Rgb(const dib& d) {
  Bytes out;
  for (int32_t y = 0; y < DibHeight(d); ++y)
    for (int32_t x = 0; x < DibWidth(d); ++x) {
      // Up to 8 bits a pixel this is a palette index, above that a colour with red in the low
      // byte, then green, then blue.
      uint32_t v = getpixel(d, x, y);
      if (DibBitCount(d) <= 8) {
        // The palette colour is packed in the same red-lowest layout, so the line that splits v
        // into bytes serves both kinds of picture.
        const PALETTEENTRY& e = d.pal.rgb0[v];
        v = e.peRed | e.peGreen << 8 | e.peBlue << 16;
      }
      out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)});
    }
  return out;
}

// Brings a decoded PNM to the layout of Rgb(), three bytes a pixel with the top line first; a grey
// sample g becomes g, g, g.
Bytes PnmRgb(const Pnm& p) {
  if (p.channels == 3) return p.samples;
  Bytes out;
  for (uint8_t g : p.samples) out.insert(out.end(), {g, g, g});
  return out;
}

// The largest difference of two equally long sample lists (256 when their lengths differ).
int MaxDiff(const Bytes& a, const Bytes& b) {
  // Two bytes differ by at most 255, so 256 fails every tolerance used here and a picture of the
  // wrong size can't pass as a close one.
  if (a.size() != b.size()) return 256;
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

// A picture with smooth areas and edges, so every codec has something to do.
void PaintTestPicture(dib& d, uint32_t seed) {
  // The generator is seeded by the caller, so a failing test paints the same picture when it is
  // run again.
  std::mt19937 rng(seed);
  const int32_t w = DibWidth(d), h = DibHeight(d), bits = DibBitCount(d);
  if (bits <= 8) {
    // Random entries make a coloured palette. The lossless test counts on that when it expects 24
    // bits back from JPEG 2000, since a grey palette comes back as 8 bits.
    for (int32_t i = 0; i < (1 << bits); ++i)
      SetDibColor(d, i, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t v;
      // Slanted bands of indexes, raised by one at about every third pixel as noise. The modulo
      // keeps the index inside the palette: at 4 bits, x = 36 and y = 10 give 12 + 5 = 17, which
      // wraps to 1.
      if (bits <= 8) v = (x / 3 + y / 2 + (rng() % 3 == 0)) % (1u << bits);
      else v = (x * 255 / w) | ((y * 255 / h) << 8) | (((x + y) * 255 / (w + h)) << 16);
      setpixel(d, x, y, v);
    }
}

// Binary PPM with 255 as its largest value, hence one byte a sample: the bytes of Rgb() can follow
// the header unchanged.
Bytes Ppm(const dib& d) {
  std::string head = "P6\n" + std::to_string(DibWidth(d)) + " " + std::to_string(DibHeight(d)) + "\n255\n";
  Bytes out(head.begin(), head.end());
  const Bytes rgb = Rgb(d);
  out.insert(out.end(), rgb.begin(), rgb.end());
  return out;
}

// Runs a tool (a name other than Run: the test classes have a member of that name).
testsupport::CommandResult Tool(const std::vector<std::string>& argv) { return testsupport::Run(argv); }

// The string is built from iterators, not from a C string, so zero bytes in the data are kept.
void WriteFile(const fs::path& file, const Bytes& bytes) {
  testsupport::WriteBytes(file, std::string(bytes.begin(), bytes.end()));
}

TEST(DibCodecs, LosslessWritersGiveEveryPixelBack) {
  SettingsGuard guard;
  SetJPEG2000Qual(0);  // lossless
  struct Format {
    int32_t save;
    const char* name;
  };
  const Format formats[] = {{kDibSaveBmp, "BMP"}, {kDibSaveDib, "DIB"}, {kDibSavePng, "PNG"}, {kDibSaveJpeg2000, "JPEG 2000"}};
  for (const Format& f : formats) {
    for (int32_t bits : {1, 4, 8, 16, 24, 32}) {
      SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(bits) + " bits");
      dib d;
      // The odd width leaves rows that don't end on a 4-byte boundary: 37 pixels take 111 bytes at
      // 24 bits and 5 bytes at 1 bit. A writer or reader that mishandles row padding would shift
      // the lines.
      newdib(d, 37, 11, bits);
      PaintTestPicture(d, static_cast<uint32_t>(bits));
      Bytes file;
      ASSERT_EQ(SaveDib(d, file, f.save), 1);
      // Only the bytes are passed, with no file name, so the format has to be found from the
      // contents.
      const dib back = OpenDib(file, kDibOpenAuto);
      // A null poi is how OpenDib reports that there is no picture; the assertion stops the test
      // before the size and pixels are read.
      ASSERT_NE(back.poi, nullptr);
      EXPECT_EQ(DibWidth(back), 37);
      EXPECT_EQ(DibHeight(back), 11);
      // The comparison is with what the source holds after painting, not with the values painted,
      // so what a 16-bit pixel loses when it is set doesn't count against the writer.
      EXPECT_EQ(MaxDiff(Rgb(back), Rgb(d)), 0);
      // BMP and DIB keep the depth. PNG keeps it up to 8 bits and turns 16 and 32 into 24; JPEG
      // 2000 turns the coloured palettes of this loop into 24 as well.
      int32_t expectedBits = bits;
      if (f.save == kDibSavePng && bits > 8) expectedBits = 24;
      if (f.save == kDibSaveJpeg2000) expectedBits = 24;
      EXPECT_EQ(DibBitCount(back), expectedBits);
    }
  }
  // A grey palette picture goes to JPEG 2000 as one component and comes back as 8-bit grey.
  dib grey;
  newdib(grey, 20, 20, 8);
  // The largest index is 19 x 12 + 19 = 247, inside the 256 entries. No colour is set here: the
  // picture relies on the grey palette that newdib gives it.
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) setpixel(grey, x, y, static_cast<uint32_t>(x * 12 + y));
  Bytes file;
  ASSERT_EQ(SaveDib(grey, file, kDibSaveJpeg2000), 1);
  const dib back = OpenDib(file, kDibOpenJpeg2000);
  EXPECT_EQ(DibBitCount(back), 8);
  EXPECT_EQ(MaxDiff(Rgb(back), Rgb(grey)), 0);
}

TEST(DibCodecs, LossyWritersFollowTheirQualitySettings) {
  SettingsGuard guard;
  dib d;
  newdib(d, 64, 48, 24);
  PaintTestPicture(d, 7);
  Bytes best, worst;
  SetJPEGQual(100);
  ASSERT_EQ(SaveDib(d, best, kDibSaveJpeg), 1);
  SetJPEGQual(10);
  // Both JPEG save formats take their quality from SetJPEGQual, so the second setting must come
  // between the two saves.
  ASSERT_EQ(SaveDib(d, worst, kDibSaveJif), 1);
  // Quality 10 has to be less than half the size of quality 100, a margin wide enough not to
  // depend on the exact coder.
  EXPECT_LT(worst.size() * 2, best.size());
  const dib back = OpenDib(best, kDibOpenJpeg);
  ASSERT_EQ(DibBitCount(back), 24);
  EXPECT_LE(MaxDiff(Rgb(back), Rgb(d)), 12) << "quality 100 stays close";

  // A grey palette picture is written as a one-component JPEG and opens as 8-bit grey.
  dib grey;
  newdib(grey, 16, 16, 8);
  PaintTestPicture(grey, 1);
  // The grey ramp must come after PaintTestPicture, which fills an 8-bit palette with random
  // colours; the other way round the picture would no longer be grey.
  for (int i = 0; i < 256; ++i) SetDibColor(grey, i, static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i));
  Bytes g;
  ASSERT_EQ(SaveDib(grey, g, kDibSaveJpeg), 1);
  EXPECT_EQ(DibBitCount(OpenDib(g, kDibOpenAuto)), 8);

  Bytes lossless, rate500;
  SetJPEG2000Qual(0);
  ASSERT_EQ(SaveDib(d, lossless, kDibSaveJpeg2000), 1);
  SetJPEG2000Qual(500);  // 5 % of the uncompressed size
  ASSERT_EQ(SaveDib(d, rate500, kDibSaveJpeg2000), 1);
  EXPECT_LT(rate500.size(), lossless.size());
  // The uncompressed samples take 64 x 48 x 3 = 9216 bytes, a twentieth of that is 460, and with
  // 200 for the boxes the limit is 660 bytes.
  EXPECT_LE(rate500.size(), 64u * 48 * 3 / 20 + 200) << "about 5 % plus the boxes";
}

// A page surface coded where it lies gives the bytes of the 24-bit record of its pixels, from
// three or four bytes a pixel, with rows padded past their pixels, and at any quality.
TEST(DibCodecs, JpegOfRowsGivesTheRecordsBytes) {
  SettingsGuard guard;
  // The padding is in bytes after each row: 13 pixels of 4 bytes plus 12 make a stride of 64, and
  // 301 pixels of 3 bytes plus 5 make 908.
  const struct {
    int32_t w, h, bytes, quality;
    int64_t padding;
  } cases[] = {{1, 1, 4, 85, 0}, {13, 7, 4, 85, 12}, {301, 203, 4, 85, 0}, {301, 203, 3, 30, 5}, {64, 48, 4, 100, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at " + std::to_string(c.bytes));
    dib d;
    newdib(d, c.w, c.h, 24);
    PaintTestPicture(d, static_cast<uint32_t>(c.w));
    const int64_t stride = int64_t{c.w} * c.bytes + c.padding;
    Bytes rows(static_cast<size_t>(stride * c.h), 0xA5);  // fourth bytes and padding hold noise
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        std::copy_n(DibRow(d, c.h - 1 - y) + 3 * x, 3, rows.data() + y * stride + int64_t{x} * c.bytes);
    SetJPEGQual(c.quality);
    // fromrows starts with a stray byte, so equality also shows that WriteJpegRows replaces what
    // the vector held and doesn't append to it.
    Bytes record, fromrows = {1};
    ASSERT_EQ(SaveDib(d, record, kDibSaveJif), 1);
    ASSERT_TRUE(WriteJpegRows(rows.data(), stride, c.w, c.h, c.bytes, fromrows));
    EXPECT_TRUE(fromrows == record);
  }
  Bytes out = {1};
  uint8_t pixel[4] = {};
  // Two bytes a pixel is not a layout the function takes. It must return false and still empty the
  // output, so that a caller can't mistake old bytes for a picture. Null rows and a width of 0 are
  // refused too.
  EXPECT_FALSE(WriteJpegRows(pixel, 2, 1, 1, 2, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(WriteJpegRows(nullptr, 4, 1, 1, 4, out));
  EXPECT_FALSE(WriteJpegRows(pixel, 4, 0, 1, 4, out));
}

// A CMYK JPEG written with libjpeg itself: 16 x 16 blocks of flat colour survive quality 100.
Bytes CmykJpeg(const uint8_t cmyk[4], bool adobeMarker) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  // libjpeg needs its error manager in place before jpeg_create_compress, which can already report
  // errors. The standard one ends the process on a fatal error, so no failure path is needed
  // below.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates this buffer with malloc and may move it as it grows; buffer and size are
  // final only after jpeg_finish_compress, and freeing it is left to this function.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 16;
  info.image_height = 16;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  // The defaults are chosen from in_color_space, so that field has to be set first.
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, JCS_CMYK);  // no YCCK transform
  // jpeg_set_colorspace sets this flag itself for CMYK, so the caller's choice has to be written
  // after that call or it would be lost.
  info.write_Adobe_marker = adobeMarker;
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  uint8_t row[64];
  // 16 pixels of 4 bytes fill the 64-byte row, and the same row is written for all 16 lines.
  for (int x = 0; x < 16; ++x) std::copy(cmyk, cmyk + 4, row + 4 * x);
  while (info.next_scanline < 16) {
    JSAMPROW r = row;
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // The bytes are copied out before the buffer is freed; jpeg_destroy_compress does not free it.
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

TEST(DibCodecs, CmykJpegGivesTheStoredBytesKYMC) {
  SettingsGuard guard;
  const uint8_t cmyk[4] = {200, 150, 100, 50};
  // The stored bytes are C 200, M 150, Y 100, K 50, all different, so any swap of two channels
  // shows.
  const Bytes file = CmykJpeg(cmyk, true);
  SetJPEGWantCMYK(1);
  const dib d = OpenDib(file, kDibOpenJpeg);
  ASSERT_NE(d.poi, nullptr);
  ASSERT_EQ(DibBitCount(d), 32);
  // Row 7, pixel 5, at 4 bytes a pixel. The picture is one flat colour, so any other pixel would
  // serve as well.
  const uint8_t* p = DibRow(d, 7) + 4 * 5;
  EXPECT_NEAR(p[0], 50, 2) << "K first";
  EXPECT_NEAR(p[1], 100, 2) << "then Y";
  EXPECT_NEAR(p[2], 150, 2) << "then M";
  EXPECT_NEAR(p[3], 200, 2) << "C last";

  // Without the request the picture opens as 24 bits; the Adobe marker says the inks are inverted.
  SetJPEGWantCMYK(0);
  const dib rgb = OpenDib(file, kDibOpenJpeg);
  ASSERT_EQ(DibBitCount(rgb), 24);
  const uint32_t v = getpixel(rgb, 3, 3);
  // Ink 255 - 200 = 55 of cyan, black 205: red (255 - 55) x 50 / 255 = 39.
  EXPECT_NEAR(static_cast<int>(v & 255), 39, 3);
  const dib plain = OpenDib(CmykJpeg(cmyk, false), kDibOpenJpeg);
  // Without the marker the values are the inks: red (255 - 200) x (255 - 50) / 255 = 44.
  EXPECT_NEAR(static_cast<int>(getpixel(plain, 3, 3) & 255), 44, 3);
}

struct ToolFile {
  const char* what;
  std::vector<std::string> args;  // convert's options between input and output
  // With a prefix, as in "PNG8:pal200.png", ImageMagick goes by the prefix and not by the
  // extension.
  const char* output;             // output file name; its prefix may name the format
  int32_t bits;                   // bit count we open it at
  int tolerance;                  // against ImageMagick's own decoding
};

TEST(DibCodecsOracle, FilesMadeByImageMagickMatchItsDecoding) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  TempDir tmp;
  dib source;
  newdib(source, 45, 29, 24);
  PaintTestPicture(source, 3);
  WriteFile(tmp / "source.ppm", Ppm(source));

  // The bit count is that of the opened picture, not of the file: four colours fit 2-bit indexes,
  // which open as 4 bits, and PNG48 stores 16-bit RGB even for a grey picture, which opens as 24.
  // The JPEG cases get a tolerance because decoders may round differently.
  const ToolFile cases[] = {
      {"PNG RGB", {}, "rgb.png", 24, 0},
      {"PNG palette of 4 colours", {"-colors", "4"}, "PNG:pal4.png", 4, 0},
      {"PNG palette of 200 colours", {"-colors", "200"}, "PNG8:pal200.png", 8, 0},
      {"PNG 16-bit grey", {"-colorspace", "Gray", "-depth", "16"}, "PNG48:grey16.png", 24, 1},
      {"PNG 8-bit grey", {"-colorspace", "Gray"}, "PNG:grey8.png", 8, 0},
      {"PNG 1-bit grey", {"-monochrome"}, "PNG:mono.png", 1, 0},
      {"PNG with alpha", {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"}, "PNG32:rgba.png", 24, 0},
      {"PNG interlaced", {"-interlace", "PNG"}, "PNG24:interlaced.png", 24, 0},
      {"BMP 24-bit", {}, "BMP3:rgb.bmp", 24, 0},
      {"BMP 32-bit with alpha (bit fields)", {"-alpha", "set"}, "BMP:argb.bmp", 32, 0},
      {"BMP 16-bit 5-6-5 (bit fields)", {"-define", "bmp:subtype=RGB565"}, "BMP:rgb565.bmp", 24, 5},
      {"BMP 8-bit palette", {"-type", "Palette"}, "BMP3:pal8.bmp", 8, 0},
      {"BMP 8-bit palette, RLE8", {"-type", "Palette", "-compress", "RLE"}, "BMP3:rle8.bmp", 8, 0},
      {"BMP 1-bit", {"-monochrome"}, "BMP3:mono.bmp", 1, 0},
      {"JPEG baseline", {"-quality", "90"}, "baseline.jpg", 24, 2},
      {"JPEG progressive", {"-quality", "90", "-interlace", "JPEG"}, "progressive.jpg", 24, 2},
      {"JPEG grey", {"-colorspace", "Gray"}, "grey.jpg", 8, 2},
  };
  for (const ToolFile& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv = {"convert", (tmp / "source.ppm").string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string out = c.output;
    const size_t colon = out.find(':');
    // The prefix has to stay in front of the whole path: "BMP3:rgb.bmp" becomes the file rgb.bmp
    // in the temporary folder and the argument "BMP3:" followed by that full path.
    const fs::path file = tmp / out.substr(colon == std::string::npos ? 0 : colon + 1);
    argv.push_back(colon == std::string::npos ? file.string() : out.substr(0, colon + 1) + file.string());
    ASSERT_EQ(Tool(argv).status, 0);
    // ImageMagick reads its own file back as the reference. Alpha is switched off so that the
    // plain colours are compared, and a depth of 8 gives one byte a sample.
    const Pnm oracle = ParsePnm(Tool({"convert", file.string(), "-alpha", "off", "-depth", "8", "ppm:-"}).out);
    ASSERT_TRUE(oracle.ok());

    const dib d = OpenDib(file, kDibOpenAuto);
    ASSERT_NE(d.poi, nullptr);
    EXPECT_EQ(DibBitCount(d), c.bits);
    // The sizes are asserted first, so a wrong size is reported as such and not as a difference of
    // 256.
    ASSERT_EQ(DibWidth(d), oracle.width);
    ASSERT_EQ(DibHeight(d), oracle.height);
    EXPECT_LE(MaxDiff(Rgb(d), PnmRgb(oracle)), c.tolerance);
  }
}

// A PNG file put together here, for layouts ImageMagick does not write: big-endian chunks with
// their CRCs, rows with filter byte 0.
Bytes MakePng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, const Bytes& plte, const std::vector<Bytes>& rows) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto be32 = [](Bytes& b, uint32_t v) {
    b.insert(b.end(), {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                       static_cast<uint8_t>(v)});
  };
  // Appends one chunk to out: the length counts the data alone, while the CRC covers the four type
  // letters and the data but not the length.
  auto chunk = [&](const char* type, const Bytes& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
  };
  Bytes ihdr;
  be32(ihdr, width);
  be32(ihdr, height);
  // The three zeros are the compression, filter and interlace methods: deflate, the standard
  // filters, no interlacing.
  ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, 0});
  chunk("IHDR", ihdr);
  // The palette has to stand before the IDAT chunk; the grey pictures pass an empty one and get no
  // PLTE chunk.
  if (!plte.empty()) chunk("PLTE", plte);
  Bytes raw;
  for (const Bytes& r : rows) {
    // Every row needs its own filter byte in front; 0 says the bytes are stored as they are.
    raw.push_back(0);
    raw.insert(raw.end(), r.begin(), r.end());
  }
  // compressBound gives an upper limit for the buffer. compress then puts the real length into
  // size, and the buffer is cut to it so that no spare bytes end up in the chunk.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes z(size);
  compress(z.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  z.resize(size);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

TEST(DibCodecsOracle, TwoBitPngsMatchImageMagick) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  TempDir tmp;
  // Five pixels a row: indexes 0, 1, 2, 3, 1 and 3, 2, 1, 0, 2.
  const std::vector<Bytes> rows = {{0b00011011, 0b01000000}, {0b11100100, 0b10000000}};
  struct Case {
    const char* what;
    Bytes png;
    int32_t bits;
  };
  // A 2-bit palette is widened to 4 bits, while grey of 2 or 4 bits is stretched to 8: values 0 to
  // 3 become 0, 85, 170 and 255. The 4-bit row 0x0F, 0x70 holds the pixels 0, 15 and 7 and a
  // padding nibble.
  const Case cases[] = {
      {"2-bit palette", MakePng(5, 2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 99, 199}, rows), 4},
      {"2-bit grey", MakePng(5, 2, 2, 0, {}, rows), 8},
      {"4-bit grey", MakePng(3, 1, 4, 0, {}, {{0x0F, 0x70}}), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(tmp / "x.png", c.png);
    const Pnm oracle = ParsePnm(Tool({"convert", (tmp / "x.png").string(), "-depth", "8", "ppm:-"}).out);
    ASSERT_TRUE(oracle.ok());
    // OpenDib gets the same bytes from memory that ImageMagick read from the file.
    const dib d = OpenDib(c.png, kDibOpenPng);
    ASSERT_NE(d.poi, nullptr);
    EXPECT_EQ(DibBitCount(d), c.bits);
    EXPECT_EQ(MaxDiff(Rgb(d), PnmRgb(oracle)), 0);
  }
}

TEST(DibCodecsOracle, JpegTwoThousandFilesOfOpenJpegsTools) {
  if (!testsupport::HaveTool("opj_compress")) GTEST_SKIP() << "libopenjp2-tools missing";
  SettingsGuard guard;
  TempDir tmp;
  dib source;
  newdib(source, 64, 40, 24);  // the tools' six resolution levels need 32 pixels
  PaintTestPicture(source, 5);
  WriteFile(tmp / "source.ppm", Ppm(source));

  // Lossless JP2 and a bare codestream give the samples back exactly.
  for (const char* name : {"lossless.jp2", "codestream.j2k"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Tool({"opj_compress", "-i", (tmp / "source.ppm").string(), "-o", (tmp / name).string()}).status, 0);
    const dib d = OpenDib(tmp / name, kDibOpenAuto);
    ASSERT_EQ(DibBitCount(d), 24);
    EXPECT_EQ(MaxDiff(Rgb(d), Rgb(source)), 0);
  }

  // Lossy: the same samples as OpenJPEG's own decoder gives.
  ASSERT_EQ(Tool({"opj_compress", "-i", (tmp / "source.ppm").string(), "-o", (tmp / "lossy.jp2").string(), "-r", "30"}).status, 0);
  ASSERT_EQ(Tool({"opj_decompress", "-i", (tmp / "lossy.jp2").string(), "-o", (tmp / "lossy.ppm").string()}).status, 0);
  const Pnm lossy = ParsePnm(testsupport::ReadText(tmp / "lossy.ppm"));
  ASSERT_TRUE(lossy.ok());
  // The tool wrote a colour PPM, so its samples already have the layout of Rgb(). Tolerance 0
  // holds even for a lossy file, as both sides decode the same codestream.
  EXPECT_EQ(MaxDiff(Rgb(OpenDib(tmp / "lossy.jp2", kDibOpenJpeg2000)), lossy.samples), 0);

  // Components subsampled by 2: stretched to the grid as OpenJPEG's own decoder does it.
  ASSERT_EQ(Tool({"opj_compress", "-i", (tmp / "source.ppm").string(), "-o", (tmp / "sub.jp2").string(), "-s", "2,2",
                  "-n", "2"})
                .status,
            0);
  ASSERT_EQ(Tool({"opj_decompress", "-i", (tmp / "sub.jp2").string(), "-o", (tmp / "sub.ppm").string(), "-upsample"}).status,
            0);
  const Pnm sub = ParsePnm(testsupport::ReadText(tmp / "sub.ppm"));
  ASSERT_TRUE(sub.ok());
  const dib stretched = OpenDib(tmp / "sub.jp2", kDibOpenJpeg2000);
  EXPECT_EQ(DibWidth(stretched), sub.width);
  EXPECT_EQ(DibHeight(stretched), sub.height);
  EXPECT_EQ(MaxDiff(Rgb(stretched), sub.samples), 0);

  // 16-bit grey: the high byte of each sample.
  std::string pgm = "P5\n7 3\n65535\n";
  Bytes expected;
  // 7 x 3 = 21 samples, written high byte first. Sample 1 is 3017, stored as 11 and 201, so 11 is
  // expected; the last is 60017, still below 65535, with high byte 234.
  for (int i = 0; i < 21; ++i) {
    const int v = i * 3000 + 17;
    pgm += static_cast<char>(v >> 8);
    pgm += static_cast<char>(v & 255);
    const auto hi = static_cast<uint8_t>(v >> 8);
    expected.insert(expected.end(), {hi, hi, hi});
  }
  testsupport::WriteBytes(tmp / "grey16.pgm", pgm);
  ASSERT_EQ(Tool({"opj_compress", "-i", (tmp / "grey16.pgm").string(), "-o", (tmp / "grey16.jp2").string(), "-n", "1"}).status,
            0);
  const dib grey = OpenDib(tmp / "grey16.jp2", kDibOpenAuto);
  ASSERT_EQ(DibBitCount(grey), 8);
  EXPECT_EQ(Rgb(grey), expected);

  // Four components: C, M, Y, K as 32 bits once asked for, otherwise 24 bits.
  Bytes raw;
  for (int i = 0; i < 6; ++i) raw.insert(raw.end(), {10, 20, 30, 40});
  // The tool's raw input holds one whole component after another, so the pixels are regrouped: six
  // bytes of 10, then six of 20, and so on. The option "3,2,4,8,u" describes it as 3 x 2 pixels, 4
  // components, 8 bits, unsigned.
  std::string planar;
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 6; ++i) planar += static_cast<char>(raw[4 * i + c]);
  testsupport::WriteBytes(tmp / "cmyk.raw", planar);
  ASSERT_EQ(Tool({"opj_compress", "-i", (tmp / "cmyk.raw").string(), "-o", (tmp / "cmyk.jp2").string(), "-F",
                 "3,2,4,8,u", "-n", "1"})
                .status,
            0);
  // This open must come before the request for CMYK below, as it checks what happens without one.
  const dib rgb = OpenDib(tmp / "cmyk.jp2", kDibOpenJpeg2000);
  EXPECT_EQ(DibBitCount(rgb), 24);
  SetJPEG2000GetBackCMYK();
  const dib cmyk = OpenDib(tmp / "cmyk.jp2", kDibOpenJpeg2000);
  ASSERT_EQ(DibBitCount(cmyk), 32);
  // The first 12 bytes of the bottom row are three pixels. All six pixels are equal, so the row
  // order doesn't matter, but the channel order does: here C comes first, whereas a CMYK JPEG
  // gives K first.
  EXPECT_EQ(Bytes(DibRow(cmyk, 0), DibRow(cmyk, 0) + 12), Bytes(raw.begin(), raw.begin() + 12));
}

TEST(DibCodecsOracle, JpegTwoThousandPaletteIsAppliedUnlessIndicesAreWanted) {
  if (!testsupport::HaveTool("opj_decompress")) GTEST_SKIP() << "libopenjp2-tools missing";
  SettingsGuard guard;
  TempDir tmp;
  // A JP2 file of indices (i / 16 + j / 16) mod 4 with its own four-colour palette.
  const fs::path jp2 = testsupport::Fixture("render/jpx_indexed_own_palette.jp2");
  ASSERT_EQ(Tool({"opj_decompress", "-i", jp2.string(), "-o", (tmp / "palette.ppm").string()}).status, 0);
  const Pnm colours = ParsePnm(testsupport::ReadText(tmp / "palette.ppm"));
  ASSERT_TRUE(colours.ok());
  const dib applied = OpenDib(jp2, kDibOpenJpeg2000);
  ASSERT_EQ(DibBitCount(applied), 24);
  EXPECT_EQ(MaxDiff(Rgb(applied), colours.samples), 0);

  // From here on the same file must give its raw indices in 8 bits instead of the palette's
  // colours.
  SetJPEG2000WantIndices(1);
  const dib indices = OpenDib(jp2, kDibOpenJpeg2000);
  ASSERT_EQ(DibBitCount(indices), 8);
  ASSERT_EQ(DibWidth(indices), 64);
  // Wrong pixels are counted and checked once, so a bad decode gives one failure and not up to
  // 4096. Pixel (20, 40), for example, must hold 1 + 2 = 3.
  int differ = 0;
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x) differ += getpixel(indices, x, y) != static_cast<uint32_t>((x / 16 + y / 16) % 4);
  EXPECT_EQ(differ, 0);
}

TEST(DibCodecsCorpus, JpegImagesOfRealFilesMatchPdfimages) {
  if (!testsupport::HaveTool("pdfimages")) GTEST_SKIP() << "poppler-utils missing";
  const char* files[] = {"py-pdf/003-pdflatex-image_pdflatex-image.pdf", "py-pdf/009-pdflatex-geotopo_GeoTopo-komprimiert.pdf",
                         "py-pdf/007-imagemagick-images_imagemagick-images.pdf", "qpdf/bad-jpeg.pdf"};
  // Corpus files that aren't there are passed over, so the loop alone could succeed without
  // comparing anything; the check on this count at the end rules that out.
  int compared = 0;
  for (const char* name : files) {
    const fs::path pdf = testsupport::Corpus(name);
    if (!fs::exists(pdf)) continue;
    SCOPED_TRACE(name);
    TempDir tmp;
    // The first run writes the JPEG streams as .jpg files, the second decodes every image to PNG.
    // Both number the images of a document alike, which is what lets them be paired by name.
    ASSERT_EQ(Tool({"pdfimages", "-j", pdf.string(), (tmp / "j").string()}).status, 0);
    ASSERT_EQ(Tool({"pdfimages", "-png", pdf.string(), (tmp / "p").string()}).status, 0);
    for (const auto& entry : fs::directory_iterator(tmp.path())) {
      const fs::path jpg = entry.path();
      if (jpg.extension() != ".jpg") continue;
      SCOPED_TRACE(jpg.filename().string());
      fs::path png = jpg;
      // Swaps the first letter and the extension: j-003.jpg is compared with p-003.png.
      png.replace_filename("p" + jpg.stem().string().substr(1) + ".png");
      const Pnm oracle = ParsePnm(Tool({"convert", png.string(), "-depth", "8", "ppm:-"}).out);
      ASSERT_TRUE(oracle.ok());
      const dib d = OpenDib(jpg, kDibOpenJpeg);
      // For this document the right answer is no picture, so it is checked on its own and doesn't
      // add to the count.
      if (std::string(name) == "qpdf/bad-jpeg.pdf") {
        EXPECT_EQ(d.poi, nullptr) << "its stream holds no JPEG data";
        continue;
      }
      ASSERT_NE(d.poi, nullptr);
      EXPECT_LE(MaxDiff(Rgb(d), PnmRgb(oracle)), 2);
      ++compared;
    }
  }
  EXPECT_GT(compared, 10);
}

TEST(DibCodecs, FormatsAreRecognisedAndMismatchesGiveNoPicture) {
  dib d;
  newdib(d, 5, 4, 24);
  PaintTestPicture(d, 9);
  struct Case {
    int32_t save, open;
  };
  const Case cases[] = {{kDibSaveBmp, kDibOpenBmp}, {kDibSaveJpeg, kDibOpenJpeg}, {kDibSavePng, kDibOpenPng},
                        {kDibSaveJpeg2000, kDibOpenJpeg2000}};
  for (const Case& c : cases) {
    Bytes file;
    ASSERT_EQ(SaveDib(d, file, c.save), 1);
    EXPECT_NE(OpenDib(file, kDibOpenAuto).poi, nullptr) << c.save;
    EXPECT_NE(OpenDib(file, c.open).poi, nullptr) << c.save;
    // A format named by the caller is binding: a file of one format opened as another gives no
    // picture, even though kDibOpenAuto would have recognised it.
    for (const Case& other : cases)
      if (other.open != c.open) { EXPECT_EQ(OpenDib(file, other.open).poi, nullptr) << c.save << " as " << other.open; }
    EXPECT_EQ(OpenDib(file, 99).poi, nullptr);
  }
}

TEST(DibCodecs, SavingFailsCleanly) {
  TempDir tmp;
  dib d;
  newdib(d, 3, 3, 8);
  Bytes bytes;
  // None of these numbers is a save format, and SaveDib answers with 0 rather than falling back to
  // some default.
  for (int32_t format : {0, 1, 2, 16}) EXPECT_EQ(SaveDib(d, bytes, format), 0) << format;
  // A default dib holds no picture, so there is nothing to save.
  EXPECT_EQ(SaveDib(dib{}, bytes, kDibSaveBmp), 0);
  // GIF holds at most 8 bits a pixel: a true-colour picture is refused and no file is left.
  dib truecolour;
  newdib(truecolour, 3, 3, 24);
  EXPECT_EQ(SaveDib(truecolour, tmp / "x.gif", 5), 0);
  EXPECT_FALSE(fs::exists(tmp / "x.gif"));
  FreeDib(truecolour);
  EXPECT_EQ(SaveDib(d, tmp / "no-such-folder" / "x.bmp", kDibSaveBmp), 0);

  // Saving over a file replaces it, and leaves nothing else in the folder.
  testsupport::WriteBytes(tmp / "pic.png", "old");
  EXPECT_EQ(SaveDib(d, tmp / "pic.png", kDibSavePng), 1);
  EXPECT_EQ(DibWidth(OpenDib(tmp / "pic.png", kDibOpenAuto)), 3);
  // The one entry is pic.png. The count would also show a temporary file left by the save, a
  // remnant of x.gif, or a no-such-folder created by the failed save.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(OpenDib(tmp / "missing.png", kDibOpenAuto).poi, nullptr);

  const std::string open = GetDIBOpenFilter(), save = GetDIBSaveFilter();
  // A filter is a list of texts and patterns joined by bars: 13 pairs are 26 parts with 25 bars
  // between them.
  EXPECT_EQ(std::count(save.begin(), save.end(), '|'), 25) << "13 pairs, one per save format";
  EXPECT_NE(save.find("*.bmp"), std::string::npos);
  EXPECT_LT(save.find("*.jp2"), save.find("*.png")) << "format 14 before 15";
  EXPECT_NE(open.find("*.jp2"), std::string::npos);
}

// Little-endian helpers for hand-made headers.
void Put16(Bytes& b, uint32_t v) { b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
// Low half first, which together with Put16 gives the bytes of 0x12345678 as 78 56 34 12.
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Builds the 14-byte file header and the 40-byte info header, 54 bytes in all; callers add the
// colour table and pixels. The file size is left at 0, and a negative height means the top line
// comes first.
Bytes BmpHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t offBits) {
  Bytes b = {'B', 'M'};
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, offBits);
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  // The image size, the two resolutions and the two colour counts. The number of colours used lies
  // at byte 46, where a case below overwrites it.
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  return b;
}

TEST(DibCodecs, DamagedAndHostileFilesGiveNoPictureOrWhatTheyHold) {
  dib good;
  newdib(good, 120, 120, 24);
  PaintTestPicture(good, 11);
  Bytes jpeg, png, jp2, bmp;
  ASSERT_EQ(SaveDib(good, jpeg, kDibSaveJpeg), 1);
  ASSERT_EQ(SaveDib(good, png, kDibSavePng), 1);
  ASSERT_EQ(SaveDib(good, jp2, kDibSaveJpeg2000), 1);
  ASSERT_EQ(SaveDib(good, bmp, kDibSaveBmp), 1);
  // The length is capped at what the vector holds, so asking for more gives the whole file.
  auto cut = [](const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); };

  // A JPEG cut short still opens (the rest grey), as the library's decoders do.
  const dib halfJpeg = OpenDib(cut(jpeg, jpeg.size() / 2), kDibOpenJpeg);
  ASSERT_NE(halfJpeg.poi, nullptr);
  EXPECT_EQ(DibWidth(halfJpeg), 120);
  // A BMP cut short keeps the rows it holds.
  const dib halfBmp = OpenDib(cut(bmp, 54 + 360 * 20 + 5), kDibOpenBmp);
  ASSERT_NE(halfBmp.poi, nullptr);
  EXPECT_EQ(getpixel(halfBmp, 3, 119), getpixel(good, 3, 119)) << "bottom rows come first";
  EXPECT_EQ(getpixel(halfBmp, 3, 0), 0u);

  // A JPEG frame header claiming 65,000 x 65,000 pixels (12 GB) is refused before allocating.
  Bytes hugeJpeg = jpeg;
  // After the marker come two bytes of length and one of precision, so the height starts at i + 5
  // and the width at i + 7; 0xFDE8 is 65,000. The bound i + 8 keeps all four writes inside the
  // file.
  for (size_t i = 0; i + 8 < hugeJpeg.size(); ++i)
    if (hugeJpeg[i] == 0xFF && (hugeJpeg[i + 1] == 0xC0 || hugeJpeg[i + 1] == 0xC1)) {
      hugeJpeg[i + 5] = 0xFD, hugeJpeg[i + 6] = 0xE8, hugeJpeg[i + 7] = 0xFD, hugeJpeg[i + 8] = 0xE8;
      break;
    }
  // A PNG header of 100,000 x 100,000 pixels (with its CRC fixed) and the same for BMP and JP2.
  Bytes hugePng = png;
  // The 8 signature bytes, the chunk length and the type put the width at byte 16 and the height
  // at byte 20; 0x000186A0 is 100,000.
  hugePng[16] = 0, hugePng[17] = 1, hugePng[18] = 0x86, hugePng[19] = 0xA0;
  hugePng[20] = 0, hugePng[21] = 1, hugePng[22] = 0x86, hugePng[23] = 0xA0;
  // The CRC covers the 4 type bytes and the 13 header bytes, from byte 12 up to its own place at
  // 29. With the old value the file could be refused for its checksum, and the size would never be
  // tested.
  const uLong crc = crc32(0, hugePng.data() + 12, 17);
  hugePng[29] = static_cast<uint8_t>(crc >> 24), hugePng[30] = static_cast<uint8_t>(crc >> 16);
  hugePng[31] = static_cast<uint8_t>(crc >> 8), hugePng[32] = static_cast<uint8_t>(crc);

  // A JPEG 2000 image of 120 x 120 tiles of one pixel: more tiles than its bytes can hold.
  Bytes manyTiles = jp2;
  // Finds the start of the codestream inside the JP2 boxes: the SOC marker with SIZ right behind
  // it. From there the tile width lies at i + 24 and the tile height at i + 28; setting both to 1
  // makes 120 x 120 = 14,400 tiles.
  for (size_t i = 0; i + 32 < manyTiles.size(); ++i)
    if (manyTiles[i] == 0xFF && manyTiles[i + 1] == 0x4F && manyTiles[i + 2] == 0xFF && manyTiles[i + 3] == 0x51) {
      for (size_t k : {i + 24, i + 28}) manyTiles[k] = 0, manyTiles[k + 1] = 0, manyTiles[k + 2] = 0, manyTiles[k + 3] = 1;
      break;
    }

  // The header promises 30 GB of pixels while the file has 200 bytes.
  Bytes hugeBmp = BmpHeader(100000, 100000, 24, 0, 54);
  hugeBmp.resize(200, 7);
  // Compression 1 is RLE8, which BMP allows only for bottom-up pictures, so the height of -4 makes
  // the file invalid. The 1024 bytes are a colour table of 256 entries of 4 bytes.
  Bytes topDownRle = BmpHeader(4, -4, 8, 1, 54 + 1024);
  topDownRle.resize(54 + 1024 + 4);
  Bytes rleRunaway = BmpHeader(4, 4, 8, 1, 54 + 1024);
  rleRunaway.resize(54 + 1024);
  // Each 0, 2, 255, 255 moves the write position by 255 columns and 255 rows, so a thousand of
  // them go 255,000 each way in a 4 x 4 picture. The file must still open, with nothing written
  // outside the pixels.
  for (int i = 0; i < 1000; ++i) rleRunaway.insert(rleRunaway.end(), {0, 2, 255, 255});  // deltas far outside
  // Announces nine literal bytes where only two are left in the file.
  rleRunaway.insert(rleRunaway.end(), {0, 9, 1, 2});  // an absolute run longer than the data
  // The pixels are said to start 1 GiB into a file of 200 bytes.
  Bytes offBitsOutside = BmpHeader(4, 4, 24, 0, 1u << 30);
  offBitsOutside.resize(200);
  Bytes badBitCount = BmpHeader(4, 4, 7, 0, 54);
  badBitCount.resize(200);
  Bytes hugeColourTable = BmpHeader(2, 2, 8, 0, 54);
  // Sets the number of colours used to 0x7FFFFFFF; at 4 bytes an entry the table's size would not
  // fit 32 bits. The file has only 16 bytes after its headers, yet a picture is expected.
  hugeColourTable[46] = 0xFF, hugeColourTable[47] = 0xFF, hugeColourTable[48] = 0xFF, hugeColourTable[49] = 0x7F;
  hugeColourTable.resize(70);

  struct Case {
    const char* what;
    Bytes data;
    int32_t format;
    // Whether the file should still open; true for damage that leaves usable headers.
    bool picture;
  };
  const Case cases[] = {
      {"empty", {}, kDibOpenAuto, false},
      {"unknown signature", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, kDibOpenAuto, false},
      {"BM alone", {'B', 'M'}, kDibOpenBmp, false},
      {"BMP of 100,000 x 100,000 pixels", hugeBmp, kDibOpenBmp, false},
      {"top-down RLE", topDownRle, kDibOpenBmp, false},
      {"RLE running outside the picture", rleRunaway, kDibOpenBmp, true},
      {"BMP pixels beyond the file", offBitsOutside, kDibOpenBmp, false},
      {"BMP of 7 bits", badBitCount, kDibOpenBmp, false},
      {"BMP colour count beyond the file", hugeColourTable, kDibOpenBmp, true},
      {"JPEG of 65,000 x 65,000 pixels", hugeJpeg, kDibOpenJpeg, false},
      {"JPEG header alone", cut(jpeg, 20), kDibOpenJpeg, false},
      {"PNG of 100,000 x 100,000 pixels", hugePng, kDibOpenPng, false},
      {"PNG cut short", cut(png, png.size() - 20), kDibOpenPng, false},
      {"PNG signature alone", cut(png, 8), kDibOpenPng, false},
      {"JPEG 2000 box header alone", cut(jp2, 40), kDibOpenJpeg2000, false},
      {"JPEG 2000 codestream start", {0xFF, 0x4F, 0xFF, 0x51, 0, 0}, kDibOpenJpeg2000, false},
      {"JPEG 2000 announcing more tiles than it holds", manyTiles, kDibOpenJpeg2000, false},
  };
  for (const Case& c : cases) {
    // Exactly sized copies: the address sanitizer catches any read past the end.
    const dib d = OpenDib(c.data, c.format);
    // Only the presence of a picture is checked, not its pixels; the name of the case is printed
    // because the loop goes on after a failure.
    EXPECT_EQ(d.poi != nullptr, c.picture) << c.what;
  }
}

}  // namespace
}  // namespace vellumor
