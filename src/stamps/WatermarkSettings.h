// The settings of the watermark window as one record, and their ".sgs" file: a first block every
// file has (the files, text 1, the picture's placement, the output folder, the dialogs' folders,
// the 24-bit picture itself), then five blocks each present only while bytes are left before it
// (text 1's font, the range ends, the edges, text 2 and the modes, opacity and transparency).
// Little-endian, strings in Windows-1252.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {

struct TWatermarkText {
  std::u16string text;          // lines separated by CR LF
  double xmm = 100, ymm = 200;  // millimetres
  int32_t mode = 0;             // 0 all pages, 1 a page range, 2 none
  double from = 1, to = 1;      // the page range, in either order
  uint32_t colour = 0;          // red in the low byte
  double angle = 0;
  bool behind = false;
  double firstnumber = 1;       // the number of page 1
  bool fromright = false, fromtop = false;
};

struct TWatermarkFont {
  uint8_t charset = 1;
  uint32_t colour = 0;
  std::u16string family;
  uint8_t pitch = 0;
  int32_t ppi = 96;
  int32_t size = 10;  // points
  uint8_t style = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out
};

struct TWatermarkSettings {
  std::vector<std::u16string> files;
  TWatermarkText text1, text2;
  double picx = 100, picy = 200, picw = 100, pich = 200;  // millimetres
  bool keepaspect = true, picbehind = false;
  int32_t picmode = 2;  // 0 all pages, 1 a page range, 2 none
  double picfrom = 1, picto = 1;
  bool picfromright = false;
  bool showpdf = true;
  std::u16string outdir = u"Watermarks";
  std::array<std::u16string, 4> folders;  // the PDF, picture, settings-open and settings-save dialogs
  dib picture;                            // 24 bits per pixel; none when the header gave none
  TWatermarkFont font;
  double opacity = 100, tolerance = 5;
  uint32_t transcolour = 0xFFFFFF;
  bool transparent = false;
  // Blocks a read found (1 to 6): the later ones kept their values.
  int32_t blocks = 6;
};

std::string WriteWatermarkSettings(const TWatermarkSettings& s);
// False for a damaged file (a count, string or picture past the bytes left, a picture of another
// depth than 24 bits, a file ending inside a block); `s` is then unchanged.
bool ReadWatermarkSettings(std::string_view bytes, TWatermarkSettings& s);

}  // namespace vellumor
