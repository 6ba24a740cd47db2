// Shared small helpers. Numbers go through std::from_chars / std::to_chars so that the decimal
// separator is a point whatever the process locale says.
#include "core/Helpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <charconv>
#include <cmath>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/Limits.h"
#include "core/TempFolder.h"

namespace vellumor {

std::filesystem::path UniqueTempFileName(std::string_view prefix, std::string_view suffix) {
  const std::filesystem::path folder = PrivateTempFolder();
  for (uint32_t counter = 0;; ++counter) {
    std::string name(prefix);
    name += std::to_string(counter);
    name += suffix;
    std::filesystem::path candidate = folder / name;
    // Exclusive creation: the name is ours once open() succeeds; nobody can slip a file in
    // between a test for existence and its use.
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST || counter == std::numeric_limits<uint32_t>::max())
      throw std::system_error(errno, std::generic_category(), "cannot create " + candidate.string());
  }
}

bool ReadWholeFile(const std::filesystem::path& file, std::vector<uint8_t>& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > static_cast<uintmax_t>(limits::kMaxFileBytes)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<size_t>(in.gcount()));
  return true;
}

// --- binary string blocks ---

namespace {

constexpr const char* kReadError = "Read beyond end of file";
constexpr const char* kWriteError = "Disk full";

void WriteLength(std::ostream& out, std::size_t n) {
  if (n > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw std::length_error("string block longer than 2 GiB");
  const auto v = static_cast<uint32_t>(n);
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  out.write(bytes, 4);
  if (!out) throw std::runtime_error(kWriteError);
}

int32_t ReadLength(std::istream& in) {
  unsigned char bytes[4];
  in.read(reinterpret_cast<char*>(bytes), 4);
  if (in.gcount() != 4) throw std::runtime_error(kReadError);
  const uint32_t v = bytes[0] | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
  return static_cast<int32_t>(v);
}

// Reads exactly n bytes. The buffer grows only as data really arrives, so a hostile length in
// a damaged file ends in the read error, not in a giant allocation.
std::string ReadExactly(std::istream& in, std::size_t n) {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::string data;
  while (data.size() < n) {
    const std::size_t part = std::min(kChunk, n - data.size());
    const std::size_t old = data.size();
    data.resize(old + part);
    in.read(data.data() + old, static_cast<std::streamsize>(part));
    if (static_cast<std::size_t>(in.gcount()) != part) throw std::runtime_error(kReadError);
  }
  return data;
}

}  // namespace

void WriteAnsiStringBlock(std::ostream& out, std::string_view text) {
  WriteLength(out, text.size());
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error(kWriteError);
}

std::string ReadAnsiStringBlock(std::istream& in) {
  const int32_t n = ReadLength(in);
  if (n < 0) throw std::runtime_error(kReadError);
  return ReadExactly(in, static_cast<std::size_t>(n));
}

void WriteWideStringBlock(std::ostream& out, std::u16string_view text) {
  WriteLength(out, text.size());
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error(kWriteError);
}

std::u16string ReadWideStringBlock(std::istream& in) {
  const int32_t n = ReadLength(in);
  if (n < 0) throw std::runtime_error(kReadError);
  const std::string bytes = ReadExactly(in, static_cast<std::size_t>(n) * 2);
  std::u16string text(static_cast<std::size_t>(n), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
  return text;
}

std::string PadToFourDigits(std::string text) {
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return text;
}

// --- numbers ---

namespace {

constexpr double kNoNumber = 999999999999.0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number with an optional sign, point and exponent, blanks around it allowed; the
// marker value when the text is anything else.
double ConvertOrMarker(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars would also take "inf", "nan" and a second sign: only digits or a point start.
  if (s.empty() || !(IsDigit(s.front()) || (s.front() == '.' && s.size() > 1 && IsDigit(s[1]))))
    return kNoNumber;
  // Content is mostly short plain decimals ("612", "-0.25"), read here in one pass: up to 15
  // significant digits make an exact integer, and one division by an exact power of ten (up to
  // 10^22) rounds once, as from_chars does. Zeros at the end of the decimals leave the value as
  // it is (the matrices the program writes pad every number to 17 places,
  // "1.00000000000000000"): they are held back and count only when another digit follows.
  static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr size_t kMostDecimals = std::size(kTens) - 1;
  {
    uint64_t digits = 0;
    size_t count = 0, decimals = 0, heldzeros = 0;
    bool point = false, plain = true;
    for (const char c : s) {
      if (IsDigit(c)) {
        if (point && c == '0') {
          ++heldzeros;
          continue;
        }
        if (heldzeros > 0) {
          if (digits != 0 && count + heldzeros > 15) {
            plain = false;
            break;
          }
          for (size_t k = 0; k < heldzeros && digits != 0; ++k) digits *= 10;
          if (digits != 0) count += heldzeros;
          decimals += heldzeros;
          heldzeros = 0;
        }
        digits = digits * 10 + static_cast<uint64_t>(c - '0');
        if (digits != 0) ++count;
        if (point) ++decimals;
        if (count > 15 || decimals > kMostDecimals) {
          plain = false;
          break;
        }
      } else if (c == '.' && !point) {
        point = true;
      } else {
        plain = false;
        break;
      }
    }
    if (plain) {
      const double value = static_cast<double>(digits) / kTens[decimals];
      return negative ? -value : value;
    }
  }
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size()) return kNoNumber;
  return negative ? -value : value;
}

}  // namespace

bool TryStrToFloat(std::string_view text, double& value) {
  value = ConvertOrMarker(text);
  if (value == kNoNumber && text.size() >= 2 && text[0] == '-' && text[1] == '-')
    value = ConvertOrMarker(text.substr(1));
  return value != kNoNumber;
}

double StrToFloatChecked(std::string_view text, int32_t location) {
  double value = ConvertOrMarker(text);
  if (value != kNoNumber) return value;
  if (text.size() >= 2 && text[0] == '-' && text[1] == '-') {
    text.remove_prefix(1);
    value = ConvertOrMarker(text);
    if (value != kNoNumber) return value;
  }
  throw std::runtime_error("StrToFloat error Str to Convert: " + std::string(text) + ";" + std::to_string(location));
}

std::string FloatToPlainText(float value) {
  const double v = value;
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  // Whole numbers, most coordinates of a content: their digits as they are (the general format
  // below gives the same text, at many times the cost).
  if (std::fabs(v) < 1e14 && v == std::trunc(v)) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<int64_t>(v)).ptr;
    return std::string(digits.data(), end);
  }

  // General format, 15 significant digits: fixed notation while the rounded value has its
  // leading digit between 10^-4 and 10^14, else the exponent form, which we never write.
  // to_chars' general format keeps to that same rule, trailing zeros dropped: its text serves
  // as it is unless it took the exponent form.
  std::array<char, 64> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general, 15);
  if (std::find(buf.data(), res.ptr, 'e') == res.ptr) return std::string(buf.data(), res.ptr);
  res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, 14);
  std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  const std::size_t epos = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+'), sci.data() + sci.size(), exponent);
  std::string digits;
  for (char c : sci.substr(0, epos))
    if (IsDigit(c)) digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  if (exponent >= -4 && exponent <= 14) {
    std::string text = negative ? "-" : "";
    if (exponent < 0) {
      text += "0.";
      text.append(static_cast<std::size_t>(-exponent - 1), '0');
      text += digits;
    } else {
      const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= intDigits) {
        text += digits;
        text.append(intDigits - digits.size(), '0');
      } else {
        text += digits.substr(0, intDigits);
        text += '.';
        text += digits.substr(intDigits);
      }
    }
    return text;
  }

  // Fixed notation with 10 decimals, as long as the integer part has at most 20 digits.
  if (exponent >= 20) return "999999999999999999";
  std::array<char, 128> fixed{};
  res = std::to_chars(fixed.data(), fixed.data() + fixed.size(), v, std::chars_format::fixed, 10);
  std::string text(fixed.data(), res.ptr);
  if (text == "-0.0000000000") text.erase(0, 1);
  return text;
}

std::u16string StrToHeapWide(std::u16string_view text) { return std::u16string(text); }

std::string CommaToPoint(std::string text) {
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}

std::string SwapCommaPoint(std::string text) {
  for (char& c : text) {
    if (c == ',')
      c = '.';
    else if (c == '.')
      c = ',';
  }
  return text;
}

int32_t zweihoch(int32_t i) {
  if (i <= 0) return 1;
  if (i >= 32) return 0;
  return static_cast<int32_t>(uint32_t{1} << i);
}

std::string WideToByteString(std::u16string_view text) {
  std::string bytes(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<char>(text[i] & 0xFF);
  return bytes;
}

// --- circles ---

bool CircleCenterFrom3Points(TIntPoint p1, TIntPoint p2, TIntPoint p3, TIntPoint& center) {
  if (p1.x == p2.x || p1.y == p2.y) std::swap(p2, p3);
  if (p2.x == p3.x) std::swap(p1, p2);
  if (p1.x == p2.x || p2.x == p3.x) return false;
  const float x1 = static_cast<float>(p1.x), y1 = static_cast<float>(p1.y);
  const float x2 = static_cast<float>(p2.x), y2 = static_cast<float>(p2.y);
  const float x3 = static_cast<float>(p3.x), y3 = static_cast<float>(p3.y);
  const float ma = (y2 - y1) / (x2 - x1);
  const float mb = (y3 - y2) / (x3 - x2);
  if (ma == 0 && mb == 0) return false;
  // Equal slopes: the points lie on one line (or two coincide) and no circle passes through them.
  if (ma == mb) return false;
  const float cx = (ma * mb * (y1 - y3) + mb * (x1 + x2) - ma * (x2 + x3)) / (2 * (mb - ma));
  const float cy = ma != 0 ? -(cx - (x1 + x2) / 2) / ma + (y1 + y2) / 2 : -(cx - (x2 + x3) / 2) / mb + (y2 + y3) / 2;
  // Halves round to the even neighbour (the default rounding mode).
  const double rx = std::nearbyint(static_cast<double>(cx));
  const double ry = std::nearbyint(static_cast<double>(cy));
  constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  if (!(rx >= lo && rx <= hi && ry >= lo && ry <= hi)) return false;
  center = {static_cast<int32_t>(rx), static_cast<int32_t>(ry)};
  return true;
}

float CircleRadiusFrom3Points(TIntPoint p1, TIntPoint p2, TIntPoint p3) {
  auto dist = [](TIntPoint a, TIntPoint b) {
    const float dx = static_cast<float>(a.x) - static_cast<float>(b.x);
    const float dy = static_cast<float>(a.y) - static_cast<float>(b.y);
    return std::sqrt(dx * dx + dy * dy);
  };
  const float a = dist(p1, p2), b = dist(p2, p3), c = dist(p3, p1);
  const float s = (a + b + c) / 2;
  const float product = s * (s - a) * (s - b) * (s - c);
  // Points on one line have no circle; rounding can even make the product slightly negative.
  if (!(product > 0)) return std::numeric_limits<float>::infinity();
  const float area = std::sqrt(product);
  return a * b * c / (4 * area);
}

}  // namespace vellumor
