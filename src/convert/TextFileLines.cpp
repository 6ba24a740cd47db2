/*
 * Turns a text file's bytes into UTF-16 lines. The file is measured and held against the import
 * limit before memory is taken, then read whole and handed on as bytes. The leading bytes choose a
 * decoder, the entire text is decoded, and only then is it cut at line ends, so the cutting is the
 * same for every encoding. Damaged text does not stop the import, as the decoders put replacement
 * characters in its place; errors are reported only for opening, size and reading.
 */
#include "convert/TextFileLines.h"

#include <cstdio>
#include <memory>

#include "core/CodePage1252.h"
#include "core/Limits.h"

namespace vellumor {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Values from 0x10000 up become a surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00. The
// caller has already ruled out surrogates and values above U+10FFFF.
void AppendCodePoint(std::u16string& out, uint32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// Strict UTF-8: overlong forms, surrogates, values above U+10FFFF and cut sequences are broken.
std::u16string DecodeUtf8(std::span<const uint8_t> b) {
  std::u16string out;
  // UTF-8 gives at most one UTF-16 unit per byte, so this reserve is enough.
  out.reserve(b.size());
  size_t i = 0;
  while (i < b.size()) {
    const uint8_t lead = b[i];
    if (lead < 0x80) {
      out += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    // The number of continuation bytes the lead calls for. Stray continuation bytes, C0 and C1
    // (which could only start overlong forms) and F5 upwards give -1.
    const int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? (lead <= 0xEF ? 2 : -1) : lead >= 0xC2 ? 1 : -1;
    if (extra < 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    // Keeps the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes.
    uint32_t c = lead & (0x3F >> extra);
    int k = 1;
    for (; k <= extra && i + static_cast<size_t>(k) < b.size() && (b[i + static_cast<size_t>(k)] & 0xC0) == 0x80; ++k)
      c = c << 6 | (b[i + static_cast<size_t>(k)] & 0x3F);
    // The loop may stop early: E2 82 41 ends with k = 2, gives one replacement, and 41 is then
    // read as a letter of its own.
    const bool whole = k == extra + 1;
    const bool valid = whole && !(extra == 2 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) &&
                       !(extra == 3 && (c < 0x10000 || c > 0x10FFFF));
    if (valid) AppendCodePoint(out, c);
    else out += kReplacement;
    // A broken sequence is skipped up to the first byte that does not continue it.
    i += static_cast<size_t>(k);
  }
  return out;
}

// Lone surrogates and a last odd byte are broken.
std::u16string DecodeUtf16(std::span<const uint8_t> b, bool bigendian) {
  std::u16string out;
  out.reserve(b.size() / 2 + 1);
  const size_t units = b.size() / 2;
  const auto unit = [&](size_t i) {
    return static_cast<char16_t>(bigendian ? b[2 * i] << 8 | b[2 * i + 1] : b[2 * i + 1] << 8 | b[2 * i]);
  };
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    // A high surrogate counts only with a low one right behind it. Otherwise it alone is replaced
    // and the next unit is judged afresh.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
      out += u;
      out += unit(++i);
    } else if (u >= 0xD800 && u < 0xE000) {
      out += kReplacement;
    } else {
      out += u;
    }
  }
  if (b.size() % 2 != 0) out += kReplacement;
  return out;
}

}  // namespace

std::vector<std::u16string> TextFileLines(std::span<const uint8_t> bytes) {
  std::u16string text;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    text = DecodeUtf8(bytes.subspan(3));
  } else if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    text = DecodeUtf16(bytes.subspan(2), false);
  } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    text = DecodeUtf16(bytes.subspan(2), true);
  } else {
    text.reserve(bytes.size());
    for (uint8_t b : bytes) text += Cp1252ToUnicode(b);
  }
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r' && text[i] != u'\n') continue;
    lines.emplace_back(text, start, i - start);
    // The LF of a CR LF is swallowed here, or each such line end would add an empty line. Two LFs
    // in a row do keep the empty line between them.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // Only remaining characters make a last line, so "a" followed by LF is one line.
  if (start < text.size()) lines.emplace_back(text, start);
  return lines;
}

bool ReadTextFileLines(const std::filesystem::path& file, std::vector<std::u16string>& lines, std::string& error) {
  lines.clear();
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (!in || ec) {
    error = "Couldn't open the file: " + file.string();
    return false;
  }
  if (size > static_cast<uintmax_t>(limits::kMaxImportTextBytes)) {
    error = "The file " + file.string() + " is larger than " + std::to_string(limits::kMaxImportTextBytes / (1024 * 1024)) +
            " MB and is not imported.";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // Fewer bytes than measured count as a failure, so a partly read text is not imported. An empty
  // file passes with 0 of 0.
  if (std::fread(bytes.data(), 1, bytes.size(), in.get()) != bytes.size()) {
    error = "Couldn't open the file: " + file.string();
    return false;
  }
  lines = TextFileLines(bytes);
  return true;
}

}  // namespace vellumor
