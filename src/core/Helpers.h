// Small routines many parts share: temporary file names, length-prefixed strings of the binary
// settings files, numbers as text with a point, and circles through three points.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

struct TIntPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Creates prefix + counter + suffix in the private temporary folder, for the first counter from
// 0 whose file does not exist yet, exclusively and with mode 0600, and returns its path. The
// file is empty and closed; the caller writes it and deletes it. Throws std::system_error when
// no file can be created.
std::filesystem::path UniqueTempFileName(std::string_view prefix, std::string_view suffix);

// Binary string blocks: signed 32-bit little-endian length, then the bytes (or UTF-16LE units).
// A failed write throws std::runtime_error("Disk full"); a short read or a length the stream
// does not hold throws std::runtime_error("Read beyond end of file").
void WriteAnsiStringBlock(std::ostream& out, std::string_view text);
std::string ReadAnsiStringBlock(std::istream& in);
void WriteWideStringBlock(std::ostream& out, std::u16string_view text);
std::u16string ReadWideStringBlock(std::istream& in);

// The whole file in one read at its size; false when it cannot be read or is larger than a file
// the program opens.
bool ReadWholeFile(const std::filesystem::path& file, std::vector<uint8_t>& out);

std::string PadToFourDigits(std::string text);

// Parses a number with a point as decimal separator. "--5" reads as -5. Throws
// std::runtime_error("StrToFloat error Str to Convert: " + text + ";" + location) when the text
// is no number; location tells which caller failed.
double StrToFloatChecked(std::string_view text, int32_t location);
// The same without the exception: false when the text is no number (hot paths where operands
// that are none are common).
bool TryStrToFloat(std::string_view text, double& value);

// The value with up to 15 significant digits and a point, never with an exponent: tiny values
// get 10 fixed decimals, values too large for that give "999999999999999999".
std::string FloatToPlainText(float value);

// A copy of the text; the holder owns it.
std::u16string StrToHeapWide(std::u16string_view text);

std::string CommaToPoint(std::string text);
std::string SwapCommaPoint(std::string text);

// 2 to the power i in wrapping 32-bit arithmetic: 1 for i <= 0, INT32_MIN for 31, 0 from 32.
int32_t zweihoch(int32_t i);

// Each unit's low byte: how text reaches PDF output.
std::string WideToByteString(std::u16string_view text);

// The centre of the circle through three points, rounded; false when the points give no circle
// the formulas can compute (shared x after reordering, both slopes 0, or points on one line).
bool CircleCenterFrom3Points(TIntPoint p1, TIntPoint p2, TIntPoint p3, TIntPoint& center);
// The circumradius; +infinity when the points lie on one line or coincide.
float CircleRadiusFrom3Points(TIntPoint p1, TIntPoint p2, TIntPoint p3);

}  // namespace vellumor
