// The bitmap record every picture of the program lives in, and the imaging library around it:
// making bitmaps, per-pixel access, drawing primitives, and reading and writing BMP, JPEG
// (libjpeg-turbo), JPEG 2000 (OpenJPEG), PNG (libpng), TIFF (libtiff), GIF (giflib) and the
// bitmap editor's Targa, Paintbrush and Amiga pictures from files or memory blocks.
//
// A `dib` is a bottom-up device-independent bitmap: the first row in memory is the bottom line of
// the picture, each row takes `bytew` = ((width x bits + 31) div 32) x 4 bytes. The record is a
// value; copies share the header and pixel blocks (and see each other's writes to them). The
// blocks are reference-counted: FreeDib drops one copy's hold and never leaves another copy
// dangling. `poi` nullptr means the record holds no picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace vellumor {

// The bitmap header, laid out as the device-independent bitmap format has it.
struct BITMAPINFOHEADER {
  uint32_t biSize = 40;
  int32_t biWidth = 0;
  int32_t biHeight = 0;  // positive: rows bottom-up
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = 0;
  uint32_t biSizeImage = 0;  // bytew x height
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};

// A colour-table entry: blue, green, red, 0.
struct RGBQUAD {
  uint8_t rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};

// Header and colour table. The table always has room for 256 entries; biClrUsed says how many
// belong to the picture (0: all that its bit count allows, none above 8 bits).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};

// A palette entry in red, green, blue order.
struct PALETTEENTRY {
  uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};

// The palette of a picture once more, as a logical palette; kept equal to the colour table.
struct LPAL {
  uint16_t ver = 0x300;
  uint16_t num = 0;  // entries in use
  PALETTEENTRY rgb0[256];
};

struct dib {
  dib() = default;
  dib(const dib&) = default;
  dib& operator=(const dib&) = default;
  // A moved-from record holds no picture: its pointers must not outlive its hold on the blocks.
  dib(dib&& other) noexcept;
  dib& operator=(dib&& other) noexcept;

  BITMAPINFO* pmi = nullptr;       // header and colour table; nullptr without picture
  std::shared_ptr<void> poih;      // holds the pixel block (may be the header's block)
  std::shared_ptr<void> pmih;      // holds the header block
  uint8_t* poi = nullptr;          // first byte of the pixel rows; nullptr without picture
  int64_t bytew = 0;               // row stride in bytes
  uint8_t ispal = 0;               // 1 for a palette picture (1, 4 or 8 bits)
  LPAL pal;
  // Values of the bitmap editor, copied with the record.
  int32_t zoom = 0, scx = 0, scy = 0, mx1 = 0, my1 = 0, mx2 = 0, my2 = 0;
};

// Format numbers of OpenDib: 0 = recognised from the data (Targa files, which have no signature,
// by a file's ".tga" extension); 3 BMP; 5 GIF; 6 and 9 Amiga IFF; 7 JPEG; 10 Paintbrush;
// 12 Targa; 13 TIFF; 14 PNG; 15 JPEG 2000.
// Format numbers of SaveDib (the save filter's index + 2): 3 and 4 BMP, 5 GIF (up to 8 bits),
// 6 and 9 Amiga IFF, 7 and 8 JPEG, 10 Paintbrush, 11 run-length BMP, 12 Targa, 13 TIFF,
// 14 JPEG 2000, 15 PNG.
inline constexpr int32_t kDibOpenAuto = 0, kDibOpenBmp = 3, kDibOpenJpeg = 7, kDibOpenPng = 14,
                         kDibOpenJpeg2000 = 15;
inline constexpr int32_t kDibSaveBmp = 3, kDibSaveDib = 4, kDibSaveJif = 7, kDibSaveJpeg = 8,
                         kDibSaveJpeg2000 = 14, kDibSavePng = 15;

// Bridge routines.
int32_t DibWidth(const dib& d);     // 0 without header
int32_t DibHeight(const dib& d);    // 0 without header
int32_t DibBitCount(const dib& d);  // 0 without header
int64_t DibRowBytes(const dib& d);  // bytew
// 2 to the power of the bit count (1 for a bit count below 1); above 256 means no colour table.
int64_t DibColorCount(const dib& d);
// Drops this copy's hold on the blocks and clears pmi, poi and their holders; nothing else of the
// record changes. Does nothing when poi is nullptr.
void FreeDib(dib& d);

inline dib::dib(dib&& other) noexcept : dib(static_cast<const dib&>(other)) { FreeDib(other); }
inline dib& dib::operator=(dib&& other) noexcept {
  if (this != &other) {
    *this = static_cast<const dib&>(other);
    FreeDib(other);
  }
  return *this;
}

// Row y of memory (0 = bottom line of the picture); the caller keeps y inside the picture.
inline uint8_t* DibRow(const dib& d, int32_t y) { return d.poi + static_cast<int64_t>(y) * d.bytew; }

// Makes a new picture of width x height pixels at bits per pixel (1, 4, 8, 16, 24 or 32), pixels
// all 0. Copies ncolours entries of colours' table into the colour table and pal; without colours
// a 1-bit picture has 0 black and 1 white, a 4- or 8-bit picture a grey ramp (entry i = grey
// level i x 17 at 4 bits, i at 8 bits). Sizes whose pixels would pass the decoded-stream cap, other bit counts
// and exhausted memory give a record without picture. The record is overwritten: a picture it held
// before loses this copy's hold.
void newdib(dib& d, int32_t width, int32_t height, int32_t bits, const BITMAPINFO* colours = nullptr,
            int32_t ncolours = 0);

// Pixel values: a palette index for 1, 4 and 8 bits; red + green x 256 + blue x 65536 for 16, 24
// and 32 bits. x from the left, y from the top (y = 0 is the last row in memory). Points outside
// the picture read 0 and are not written.
uint32_t getpixel(const dib& d, int32_t x, int32_t y);
void setpixel(const dib& d, int32_t x, int32_t y, uint32_t colour);

// Sets palette entry i (0 to 255) to red, green, blue in both the colour table and pal.
void SetDibColor(dib& d, int32_t i, uint8_t r, uint8_t g, uint8_t b);

// Reading pictures. `file` is read whole; `data` is a memory block holding a file's bytes.
// Unsupported formats and damaged data give a record without picture.
void OpenDib_(dib& result, const std::filesystem::path& file, int32_t format);
void OpenDib_(dib& result, std::span<const uint8_t> data, int32_t format);
dib OpenDib(const std::filesystem::path& file, int32_t format);
dib OpenDib(std::span<const uint8_t> data, int32_t format);

// Writing pictures: 1 when written, 0 otherwise (an unsupported format or bit count, no picture,
// a file that cannot be written).
int32_t SaveDib_(const dib& d, const std::filesystem::path& file, int32_t format);
int32_t SaveDib(dib d, const std::filesystem::path& file, int32_t format);
// The same into memory: `out` receives the file's bytes.
int32_t SaveDib(const dib& d, std::vector<uint8_t>& out, int32_t format);

// Filter lists for the open and save dialogs: pairs of description and patterns separated by
// vertical bars; the save list has one entry per save format, from 3 (BMP) to 15 (PNG).
const char* GetDIBOpenFilter();
const char* GetDIBSaveFilter();

// Quality of JPEG files written afterwards, 0 to 100 (100 best; 85 until set).
void SetJPEGQual(int32_t quality);
int32_t GetJPEGQual();
// Size of JPEG 2000 files written afterwards, in hundredths of a percent of the uncompressed size
// (500: 5 %, a compression ratio of 20); 0, or 10000 and more, write losslessly. 1000 until set.
void SetJPEG2000Qual(int32_t rate);
// 1: a CMYK JPEG opens as a 32-bit picture holding the bytes K, Y, M, C as stored (no Adobe
// inversion undone); 0: it opens as a 24-bit picture (plain conversion).
void SetJPEGWantCMYK(int32_t want);
// After this call a four-component JPEG 2000 picture opens as 32 bits holding C, M, Y, K; before
// it, as 24 bits (plain conversion). Returns 1.
int32_t SetJPEG2000GetBackCMYK();
// 1: a JPEG 2000 file opens without its own palette applied (pclr, cmap and cdef boxes), its
// samples being the indices into a palette given elsewhere; 0: with it applied.
void SetJPEG2000WantIndices(int32_t want);

// Drawing primitives; coordinates as getpixel's, both corners included, clipped to the picture.
void line(const dib& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
void rechteck(const dib& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
void recht_filled(const dib& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
void ellipse(const dib& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
void FilledEllipse(const dib& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);

// Flood fill. The region is the 4-connected area around (x, y) whose colours lie within
// `tolerance` of the colour at (x, y) in every channel (palette pictures compare their entries'
// colours), limited to the 1 pixels of `mask` when `maskflag` is 1. `work` is a 1-bit picture of
// the picture's size that receives the region (1 = in it); without one of that size nothing is
// filled. The region is found on the unchanged picture first, then painted by `style`:
//   0 uniform: `value`;  1 sample: `sample` tiled from the picture's top-left corner (already in
//   the picture's format); 2 linear, 3 rectangular, 4 sun-wheel, 5 ray gradients from `value` to
//   `value2` over the region's bounding box, palette pictures taking the nearest entry.
// Directions 0..7: NW-SE, N-S, NE-SW, E-W, SE-NW, S-N, SW-NE, W-E (where the linear gradient
// starts and ends, where the sun wheel begins; the rectangular and ray gradients are centred).
// `progress` hears 0..100 while the region is found; false stops before anything is painted and
// filldib returns false.
bool filldib(const dib& d, int32_t x, int32_t y, uint32_t value, uint32_t value2, int32_t tolerance,
             const dib& mask, int32_t maskflag, const dib& work, int32_t style, int32_t direction,
             const dib& sample, const std::function<bool(int32_t)>& progress = {});

// base raised to the exponent.
double power(double base, double exponent);

}  // namespace vellumor
