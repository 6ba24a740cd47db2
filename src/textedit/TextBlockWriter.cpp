// Normally the block goes behind the old content, which is wrapped in q ... Q so that the new
// text starts from the initial graphics state; "in back" puts the whole block, with its own
// q ... Q, in front of the old content, its lines in reverse order.
#include "textedit/TextBlockWriter.h"

#include <iconv.h>

#include <array>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <numbers>

#include "core/PdfStrings.h"

namespace vellumor {

std::string FixedTwo(double x) {
  if (!std::isfinite(x)) x = 0;
  const double rounded = std::round(x * 100) / 100;
  // Negative zero compares equal to zero too, so -0.004 gives "0.00" and not "-0.00".
  if (rounded == 0) return "0.00";
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, 2);
  // A number too long for the buffer is written as zero.
  if (res.ec != std::errc()) return "0.00";
  return std::string(buf.data(), res.ptr);
}

// Four decimals, then trailing zeros are cut: 128 gives 0.5020 and so "0.502"; 255 gives "1.0000",
// which loses its point as well and becomes "1".
std::string RgbColorOperator(uint8_t r, uint8_t g, uint8_t b, bool stroke) {
  auto component = [](uint8_t v) {
    std::array<char, 32> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v / 255.0, std::chars_format::fixed, 4);
    std::string text(buf.data(), res.ptr);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
  };
  return component(r) + " " + component(g) + " " + component(b) + (stroke ? " RG" : " rg");
}

std::string TextShowOperand(std::u16string_view codes, bool twobyte) {
  if (twobyte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "<";
    for (char16_t u : codes) {
      // Code 0 is passed in as U+FFFF and turned back here; other codes are written high digit
      // first, so 0x41 becomes "0041".
      const uint16_t code = u == 0xFFFF ? 0 : u;
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
    }
    return out + ">";
  }
  std::string bytes;
  bytes.reserve(codes.size());
  // The test for U+FFFF has to come first, or code 0 would count as too large and become "?".
  for (char16_t u : codes) bytes += u == 0xFFFF ? '\0' : (u > 0xFF ? '?' : static_cast<char>(u));
  std::string out = "(";
  for (char16_t u : EscapePdfLiteralAnsi(bytes)) out += static_cast<char>(u);
  return out + ")";
}

std::string TextInCodePage(std::u16string_view text, int32_t codepage) {
  const std::string name = "CP" + std::to_string(codepage);
  iconv_t cd = iconv_open(name.c_str(), "UTF-16LE");
  // Without a converter for the code page there is one "?" per UTF-16 unit, so a surrogate pair
  // gives two here but a single one in the loop below.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text.size(), '?');
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // One character at a time, so that a character the code page lacks becomes "?" alone.
    char16_t unit[2] = {text[i], 0};
    size_t inlen = 2;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) {
      unit[1] = text[++i];
      inlen = 4;
    }
    char in[4];
    for (size_t k = 0; k < inlen / 2; ++k) {
      // The low byte goes first, as UTF-16LE requires, whatever the byte order of the machine.
      in[2 * k] = static_cast<char>(unit[k] & 0xFF);
      in[2 * k + 1] = static_cast<char>(unit[k] >> 8);
    }
    char buf[16];
    char* inp = in;
    char* outp = buf;
    size_t outleft = sizeof buf;
    // Resets the conversion state, so that a failed character does not affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inlen, &outp, &outleft) == static_cast<size_t>(-1))
      out += '?';
    else
      out.append(buf, outp);
  }
  iconv_close(cd);
  return out;
}

// The count of decimals follows the magnitude: 0.012 has a floored logarithm of -2, so 4 decimals
// give "0.0120", while 0.5 gives "0.500". The cap of 10 turns the tiny remainder of a cosine at 90
// degrees into plain zero.
std::string MatrixScaleText(double x) {
  if (!std::isfinite(x) || std::fabs(x) >= 1 || x == 0) return FixedTwo(x);
  // Below 1 three significant digits: a Type3 scale of 0.012 written "0.01" would draw the
  // text a sixth too small.
  const int decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(std::fabs(x)))), 2, 10);
  std::array<char, 64> buf{};
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return FixedTwo(x);
  std::string text(buf.data(), res.ptr);
  // Rounded to nothing (read without strtod: the C locale may use a decimal comma).
  if (text.find_first_of("123456789") == std::string::npos) return "0.00";
  return text;
}

TTextBlockParts BuildTextBlock(const TTextBlock& b) {
  const double a = b.angle * std::numbers::pi / 180;
  const double c = std::cos(a), s = std::sin(a), e = b.size;
  // The font is set at size 1 below, so this matrix carries both the size and the rotation; it is
  // the same for all lines, and only the position changes.
  const std::string fixedmatrix = MatrixScaleText(e * c) + " " + MatrixScaleText(e * s) + " " +
                                  MatrixScaleText(-e * s) + " " + MatrixScaleText(e * c) + " ";
  auto line = [&](size_t i) {
    // A positive number in a TJ array moves the text back by thousandths of the font size. Taking
    // half an em per character, 5 characters give 5 / 2 = 2 in whole numbers, times 500, so a
    // shift of one em. A missing length counts as 0.
    const double f = b.justify == 2 ? static_cast<double>((i < b.lengths.size() ? b.lengths[i] : 0) / 2) * 500 : 0;
    const double k = static_cast<double>(i) * b.linespace * e;
    // Lines advance at right angles to the baseline: at size 12 and spacing 1.2 the second line
    // lies 14.4 lower at angle 0, and 14.4 to the right at 90 degrees.
    std::string text = fixedmatrix + FixedTwo(b.ppx + k * s) + " " + FixedTwo(b.ppy - k * c) + " Tm\r\n";
    return text + "[" + FixedTwo(f) + b.shows[i] + "] TJ\r\n";
  };
  const std::string width = b.linewidth + " w\r\n";
  const std::string state = b.gstate.empty() ? std::string() : b.gstate + "\r\n";
  const std::string font = std::to_string(b.rendermode) + " Tr\r\n" + b.fontname + " 1 Tf\r\n";
  TTextBlockParts parts;
  if (!b.inback) {
    parts.front = "\rq\r\n";
    std::string& t = parts.back;
    // This Q closes the q in parts.front, so the two parts have to be used together. The leading
    // line break keeps it from running into the last token of the old content.
    t = "\rQ\r\n1 0 0 1 0 0 cm\r\n" + width + b.fillcolor + "\r\n" + b.strokecolor + "\r\n" + state + "BT\r\n" + font;
    for (size_t i = 0; i < b.shows.size(); ++i) t += line(i);
    t += "ET\r\n";
  } else {
    // Here the block is complete in itself with q and Q, and parts.back stays empty.
    std::string& t = parts.front;
    t = "\rq\r\n1 0 0 1 0 0 cm\r\n" + width + b.strokecolor + "\r\n" + b.fillcolor + "\r\n" + state + "BT\r\n" + font;
    for (size_t i = b.shows.size(); i-- > 0;) t += line(i);
    t += "ET\r\n\rQ\r\n";
  }
  return parts;
}

}  // namespace vellumor
