// The picture file formats of the imaging library, each reading a memory block into a new
// record and writing a record into a byte vector. Internal to the library: callers go through
// OpenDib and SaveDib.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor::pixtrel3 {

// Settings of SetJPEGQual, SetJPEG2000Qual, SetJPEGWantCMYK, SetJPEG2000GetBackCMYK and
// SetJPEG2000WantIndices.
struct CodecSettings {
  std::atomic<int32_t> jpegQuality{85};
  std::atomic<int32_t> jpeg2000Rate{1000};
  std::atomic<bool> jpegWantCmyk{false};
  std::atomic<bool> jpeg2000Cmyk{false};
  std::atomic<bool> jpeg2000Indices{false};
};
CodecSettings& Settings();

// The format number of TIFF files, opening and saving alike.
inline constexpr int32_t kDibTiff = 13;
// The format number of GIF files, opening and saving alike.
inline constexpr int32_t kDibGif = 5;
// Paintbrush and Targa files, opening and saving alike. Targa files have no signature: they are
// known by their extension.
inline constexpr int32_t kDibPcx = 10, kDibTga = 12;
// Amiga IFF pictures, saved as ".iff" or ".lbm" alike.
inline constexpr int32_t kDibIff = 6, kDibLbm = 9;
// The save format number of run-length BMP files (".rle").
inline constexpr int32_t kDibSaveRle = 11;

// Each gives a record without picture on any failure.
void ReadBmp(std::span<const uint8_t> data, dib& out);
void ReadJpeg(std::span<const uint8_t> data, dib& out);
void ReadJpeg2000(std::span<const uint8_t> data, dib& out);
void ReadPng(std::span<const uint8_t> data, dib& out);
void ReadTiff(std::span<const uint8_t> data, dib& out);
void ReadGif(std::span<const uint8_t> data, dib& out);
void ReadTga(std::span<const uint8_t> data, dib& out);
void ReadPcx(std::span<const uint8_t> data, dib& out);
void ReadIff(std::span<const uint8_t> data, dib& out);

// Each appends the file's bytes to out; false when the picture cannot be written.
bool WriteBmp(const dib& d, std::vector<uint8_t>& out);
bool WriteJpeg(const dib& d, std::vector<uint8_t>& out);
bool WriteJpeg2000(const dib& d, std::vector<uint8_t>& out);
bool WritePng(const dib& d, std::vector<uint8_t>& out);
bool WriteTiff(const dib& d, std::vector<uint8_t>& out);
// Up to 8 bits; true-colour pictures are refused.
bool WriteGif(const dib& d, std::vector<uint8_t>& out);
bool WriteTga(const dib& d, std::vector<uint8_t>& out);
bool WritePcx(const dib& d, std::vector<uint8_t>& out);
bool WriteIff(const dib& d, std::vector<uint8_t>& out);
// A BMP file with run-length rows (4 and 8 bits; other depths uncompressed).
bool WriteRleBmp(const dib& d, std::vector<uint8_t>& out);

// Red, green, blue of pixel x on memory row `row` of any bit count (palette pictures through
// their colour table); for writers that take RGB.
void PixelRgb(const dib& d, const uint8_t* row, int32_t x, uint8_t& r, uint8_t& g, uint8_t& b);
// True when every colour of the palette picture is grey (r = g = b).
bool PaletteIsGrey(const dib& d);

}  // namespace vellumor::pixtrel3
