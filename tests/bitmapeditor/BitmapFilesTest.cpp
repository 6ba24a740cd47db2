// The editor's picture files: every format it writes saved and opened again (lossless exactly,
// JPEG within 35 dB), each file read by ImageMagick's identify with its size (netpbm for the
// Amiga pictures), and the files these tools write opened as they see them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/pixtrel3/Pixtrel3.h"
#include "support/TestSupport.h"

using namespace vellumor;

namespace {

// The width of 37 makes rows end inside a byte at 1 bit (4 bytes and 5 pixels over) and at 4 bits
// (18 bytes and one pixel over), so a reader or writer that miscounts the last byte shows up.
dib FilesPicture(int bits) {
  dib d;
  newdib(d, 37, 23, bits);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      // Colours of deep pictures carry red in the low byte, then green, then blue. Palette depths
      // get indexes on a slant; at 8 bits they run from 0 to 36 + 66 = 102 without wrapping, at 4
      // bits they wrap at 16.
      const uint32_t v = bits == 1 ? ((x / 3 + y / 2) & 1)
                         : bits <= 8 ? static_cast<uint32_t>((x + 3 * y) % (1 << bits))
                                     : static_cast<uint32_t>((x * 7) | (y * 11) << 8 | ((x + y) * 5) << 16);
      setpixel(d, x, y, v);
    }
  // Red equals the index, so no two entries share a colour and a swapped index shows up as a wrong
  // colour. The multiple of 7 is cut to a byte: entry 40 gets blue 280 - 256 = 24.
  if (bits == 8)
    for (int i = 0; i < 256; ++i) SetDibColor(d, i, static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7));
  return d;
}

// Compares by colour rather than by index, so a reader may reorder the palette or come back at
// another depth and still count as equal.
uint32_t FileRgb(const dib& d, int x, int y) {
  const uint32_t v = getpixel(d, x, y);
  if (DibBitCount(d) > 8) return v & 0xFFFFFF;
  const PALETTEENTRY& e = d.pal.rgb0[v & 255];
  return uint32_t{e.peRed} | uint32_t{e.peGreen} << 8 | uint32_t{e.peBlue} << 16;
}

// Peak signal to noise ratio over the three channels; infinity for equal pictures.
double FilePsnr(const dib& a, const dib& b) {
  // The loops take their size from the first picture, so the second must cover at least that area.
  // Where every channel is off by one, the sum equals n and the result is 10 * log10(65025), about
  // 48 dB; 35 dB allows a root mean square error of roughly 4.5 levels.
  double sum = 0;
  int64_t n = 0;
  for (int y = 0; y < DibHeight(a); ++y)
    for (int x = 0; x < DibWidth(a); ++x) {
      const uint32_t p = FileRgb(a, x, y), q = FileRgb(b, x, y);
      for (int s = 0; s < 24; s += 8) {
        const double d = static_cast<double>(p >> s & 255) - static_cast<double>(q >> s & 255);
        sum += d * d;
        ++n;
      }
    }
  // A sum of zero would divide by zero, so it is answered on its own. Infinity equals itself,
  // which lets the tests write "the pictures are identical" as an equality with INFINITY.
  return sum == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / sum);
}

}  // namespace

TEST(BitmapFiles, SavedAndOpenedAgainAndReadByImageMagick) {
  if (!testsupport::HaveTool("identify")) GTEST_SKIP() << "ImageMagick missing";
  testsupport::TempDir dir;
  struct Case {
    int format;
    const char* ext;
    int bits;
    // Chooses the check after reopening: a PSNR limit when set, otherwise no differing pixel at
    // all.
    bool lossy;
  } cases[] = {
      {kDibSaveBmp, "bmp", 1, false},  {kDibSaveBmp, "bmp", 4, false},  {kDibSaveBmp, "bmp", 8, false},
      {kDibSaveBmp, "bmp", 24, false}, {kDibSaveDib, "dib", 8, false},  {kDibSavePng, "png", 8, false},
      {kDibSavePng, "png", 24, false}, {13, "tif", 1, false},           {13, "tif", 4, false},
      {13, "tif", 8, false},           {13, "tif", 24, false},          {kDibSaveJpeg, "jpg", 24, true},
      {5, "gif", 1, false},            {5, "gif", 4, false},            {5, "gif", 8, false},
      {12, "tga", 1, false},           {12, "tga", 8, false},           {12, "tga", 24, false},
      {10, "pcx", 1, false},           {10, "pcx", 4, false},           {10, "pcx", 8, false},
      {10, "pcx", 24, false},          {6, "iff", 1, false},            {6, "iff", 4, false},
      {9, "lbm", 8, false},            {6, "iff", 24, false},           {11, "rle", 4, false},           {11, "rle", 8, false},           {11, "rle", 24, false},
  };
  // A failed ASSERT leaves the whole test, so the formats further down the table are then not
  // tried; a failed EXPECT goes on with the next case.
  for (const Case& c : cases) {
    const std::string what = std::string(c.ext) + " at " + std::to_string(c.bits) + " bits";
    // JPEG is measured on a smooth picture, as photographs are.
    dib picture = FilesPicture(c.bits);
    // Red climbs 3 per column to 108 and green 4 per row to 88 while blue stays at 128, so there
    // are no hard edges for the compression to blur.
    if (c.lossy)
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) setpixel(picture, x, y, static_cast<uint32_t>((x * 3) | (y * 4) << 8 | 0x800000));
    // Depth and extension together are unique in the table, so no case overwrites the file of
    // another.
    const std::filesystem::path file = dir / ("p" + std::to_string(c.bits) + "." + c.ext);
    // SaveDib takes no quality argument, so the quality has to be set before the save.
    SetJPEGQual(95);
    ASSERT_EQ(SaveDib(picture, file, c.format), 1) << what;
    // The reader is not told the format and has to find it out for itself.
    const dib back = OpenDib(file, kDibOpenAuto);
    // A null pixel pointer is how a failed open shows; the size and pixel checks below need a
    // picture to look at.
    ASSERT_TRUE(back.poi) << what;
    ASSERT_EQ(DibWidth(back), 37) << what;
    ASSERT_EQ(DibHeight(back), 23) << what;
    if (c.lossy) {
      EXPECT_GE(FilePsnr(picture, back), 35) << what;
    } else {
      // Counting first gives one message with the number of wrong pixels out of 851, instead of
      // one message per pixel.
      int differ = 0;
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) differ += FileRgb(picture, x, y) != FileRgb(back, x, y);
      EXPECT_EQ(differ, 0) << what;
    }
    if (c.format == 6 || c.format == 9) {
      // ImageMagick knows no Amiga pictures: netpbm reads ours.
      const testsupport::CommandResult ppm = testsupport::Run({"ilbmtoppm", file.string()});
      ASSERT_EQ(ppm.status, 0) << what;
      const std::filesystem::path pnm = dir / ("netpbm" + std::to_string(c.bits) + ".ppm");
      testsupport::WriteBytes(pnm, ppm.out);
      const std::filesystem::path png = dir / ("netpbm" + std::to_string(c.bits) + ".png");
      ASSERT_EQ(testsupport::Run({"convert", pnm.string(), "-type", "TrueColor", "PNG24:" + png.string()}).status, 0) << what;
      // Two readings of the same saved file are compared here; the comparison with the original
      // picture has been made above.
      EXPECT_EQ(FilePsnr(back, OpenDib(png, kDibOpenAuto)), INFINITY) << what;
      continue;
    }
    const testsupport::CommandResult id = testsupport::Run({"identify", "-format", "%w %h", file.string()});
    EXPECT_EQ(id.status, 0) << what;
    // The format string ends without a line break, so the output can be compared whole.
    EXPECT_EQ(id.out, "37 23") << what;
    // ImageMagick's reading of our file equals ours.
    const std::filesystem::path png = dir / ("im" + std::to_string(c.bits) + c.ext + ".png");
    // ImageMagick leaves a Targa file's row order to -auto-orient, and reads one-bit Paintbrush
    // files as 1 = black against their header's colours: those are left to our own round trip.
    if (c.format == 10 && c.bits == 1) continue;
    ASSERT_EQ(testsupport::Run({"convert", file.string(), "-auto-orient", "-type", "TrueColor", "PNG24:" + png.string()}).status,
              0)
        << what;
    const dib theirs = OpenDib(png, kDibOpenAuto);
    ASSERT_TRUE(theirs.poi) << what;
    // The reference is the reopened picture, not the original. For JPEG too the two decoders must
    // therefore agree exactly, although the file itself has lost detail.
    EXPECT_EQ(FilePsnr(back, theirs), INFINITY) << what;
  }
}

// Goes the other way round: ImageMagick writes the file, and its own conversion of that file to
// PNG is the reference. The source picture would not do, since options such as a threshold or
// fewer colours change it before it is written.
TEST(BitmapFiles, FilesOfImageMagickOpenAsItSeesThem) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  testsupport::TempDir dir;
  const std::filesystem::path source = dir / "source.png";
  ASSERT_EQ(SaveDib(FilesPicture(24), source, kDibSavePng), 1);
  struct Case {
    const char* what;
    const char* ext;
    std::vector<std::string> options;
    // The depth OpenDib should deliver, which need not be the smallest that fits: the GIF of two
    // colours is expected at 8 bits, the TIFF of 16 colours at 4.
    int bits;
  } cases[] = {
      {"LZW colour", "tif", {"-compress", "LZW"}, 24},
      {"palette", "tif", {"-colors", "16", "-type", "Palette", "-compress", "LZW"}, 4},
      {"group 4", "tif", {"-threshold", "50%", "-type", "Bilevel", "-compress", "Group4"}, 1},
      {"big-endian, none", "tif", {"-define", "tiff:endian=msb", "-compress", "None"}, 24},
      // Rows stored bottom first: not the plain row-by-row reading.
      {"bottom-left rows", "tif", {"-orient", "BottomLeft", "-compress", "None"}, 24},
      {"interlaced GIF", "gif", {"-colors", "64", "-interlace", "Line"}, 8},
      {"GIF of two colours", "gif", {"-threshold", "50%", "-colors", "2"}, 8},
      {"Targa, run-length, top-down", "tga", {"-orient", "TopLeft", "-compress", "RLE"}, 24},
      {"Targa, plain, top-down", "tga", {"-orient", "TopLeft", "-compress", "None"}, 24},
      {"Targa, colour-mapped", "tga", {"-orient", "TopLeft", "-colors", "12", "-type", "Palette"}, 8},
      {"Paintbrush colour", "pcx", {}, 24},
      {"Paintbrush palette", "pcx", {"-colors", "30", "-type", "Palette"}, 8},
  };
  for (const Case& c : cases) {
    // The description doubles as the file name, so it must be unique and valid as one. "LZW
    // colour.tif" is read again at the end of the test; renaming that case breaks the truncation
    // check.
    const std::filesystem::path tif = dir / (std::string(c.what) + "." + c.ext);
    std::vector<std::string> args{"convert", source.string()};
    // The options stand between input and output, so they act on the loaded picture and on how it
    // is written.
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(tif.string());
    ASSERT_EQ(testsupport::Run(args).status, 0) << c.what;
    const std::filesystem::path png = dir / (std::string(c.what) + ".png");
    ASSERT_EQ(testsupport::Run({"convert", tif.string(), "-auto-orient", "-type", "TrueColor", "PNG24:" + png.string()}).status,
              0);
    const dib ours = OpenDib(tif, kDibOpenAuto), theirs = OpenDib(png, kDibOpenAuto);
    ASSERT_TRUE(ours.poi) << c.what;
    ASSERT_TRUE(theirs.poi) << c.what;
    // Checked separately because FilePsnr compares colours and would accept the right picture at a
    // wrong depth.
    EXPECT_EQ(DibBitCount(ours), c.bits) << c.what;
    EXPECT_EQ(FilePsnr(ours, theirs), INFINITY) << c.what;
  }
  // netpbm's Amiga pictures: planes for few colours, 24 planes, and compressed or not.
  const std::filesystem::path ppm = dir / "source.ppm";
  // Reducing to 12 colours happens before the Amiga file is made, so the same reduced picture
  // serves as input and as reference. Twelve colours need four planes.
  ASSERT_EQ(testsupport::Run({"convert", source.string(), "-colors", "12", ppm.string()}).status, 0);
  const std::filesystem::path full = dir / "full.ppm";
  ASSERT_EQ(testsupport::Run({"convert", source.string(), full.string()}).status, 0);
  struct Amiga {
    const char* what;
    std::vector<std::string> args;
    std::filesystem::path from;
  } amigas[] = {
      {"ILBM of 12 colours", {"ppmtoilbm", "-compress"}, ppm},
      {"ILBM of 24 planes", {"ppmtoilbm", "-24force", "-nocompress"}, full},
  };
  for (const Amiga& a : amigas) {
    std::vector<std::string> args = a.args;
    args.push_back(a.from.string());
    const testsupport::CommandResult r = testsupport::Run(args);
    ASSERT_EQ(r.status, 0) << a.what;
    // Opened straight from the captured output, so there is no file extension to go by. The span
    // only refers to those bytes, and r has to stay alive during the call.
    const dib ours = OpenDib(std::span(reinterpret_cast<const uint8_t*>(r.out.data()), r.out.size()), kDibOpenAuto);
    const std::filesystem::path png = dir / (std::string(a.what) + ".png");
    ASSERT_EQ(testsupport::Run({"convert", a.from.string(), "-type", "TrueColor", "PNG24:" + png.string()}).status, 0);
    ASSERT_TRUE(ours.poi) << a.what;
    EXPECT_EQ(FilePsnr(ours, OpenDib(png, kDibOpenAuto)), INFINITY) << a.what;
  }
  // GIF holds no true colour: such a save is refused.
  std::vector<uint8_t> gif;
  // Uses the overload that writes to a byte vector; 5 is the number the table of the first test
  // pairs with GIF.
  EXPECT_EQ(SaveDib(FilesPicture(24), gif, 5), 0);
  // A truncated file gives no picture rather than part of one.
  const std::vector<uint8_t> whole = testsupport::ReadBytes(dir / "LZW colour.tif");
  // The first third keeps the beginning of the file, so it starts like a real TIFF and the data
  // then runs out.
  const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 3));
  EXPECT_FALSE(OpenDib(std::span<const uint8_t>(cut), kDibOpenAuto).poi);
}

// Run-length rows: runs longer than one count, single pixels and pairs between them, at both
// depths; ImageMagick decodes them as we do, and the 8-bit file is smaller than its rows.
TEST(BitmapFiles, RunLengthRowsOfBothDepths) {
  if (!testsupport::HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  testsupport::TempDir dir;
  for (int bits : {4, 8}) {
    dib d;
    newdib(d, 601, 3, bits);
    for (int x = 0; x < 601; ++x) {
      // Run counts are one byte, so the 300 equal pixels need at least two runs, for example 255
      // and 45. After them neighbouring pixels differ, and the largest value, 6, still fits 4
      // bits.
      setpixel(d, x, 0, x < 300 ? 5u : static_cast<uint32_t>(x % 7));
      setpixel(d, x, 1, static_cast<uint32_t>((x / 2) % 3));
      // A lone 1 is followed by four 2s, so short runs alternate with single pixels.
      setpixel(d, x, 2, x % 5 == 0 ? 1u : 2u);
    }
    const std::filesystem::path file = dir / ("runs" + std::to_string(bits) + ".rle");
    ASSERT_EQ(SaveDib(d, file, 11), 1);
    if (bits == 8) {
      // The limit is an uncompressed 8-bit bitmap: three rows, 54 bytes of headers and 256 palette
      // entries of 4 bytes. A 4-bit file has a smaller palette, so this sum would not fit it.
      EXPECT_LT(std::filesystem::file_size(file), static_cast<uintmax_t>(d.bytew * 3 + 54 + 1024));
    }
    const dib back = OpenDib(file, kDibOpenAuto);
    ASSERT_TRUE(back.poi) << bits;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 601; ++x) ASSERT_EQ(getpixel(back, x, y), getpixel(d, x, y)) << bits << ": " << x << "," << y;
    const std::filesystem::path png = dir / ("runs" + std::to_string(bits) + ".png");
    // The prefix names the bitmap reader outright, so the choice does not hang on the .rle
    // extension.
    ASSERT_EQ(testsupport::Run({"convert", "bmp:" + file.string(), "-type", "TrueColor", "PNG24:" + png.string()}).status, 0);
    EXPECT_EQ(FilePsnr(back, OpenDib(png, kDibOpenAuto)), INFINITY) << bits;
  }
}
