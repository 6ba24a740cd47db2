/*
 * Produces and checks pieces of object text before they go into the output. A stream object is
 * compressed first and written line by line through the save's writer, which also records its
 * cross-reference entry. The name and value functions work on text alone and share the lexer's
 * byte classes, so they split text where the lexer would.
 */
#include "writer/ObjectText.h"

#include <new>
#include <vector>

#include "core/FlatePacking.h"
#include "core/PdfStrings.h"
#include "writer/ObjectExtent.h"
#include "writer/PdfWriter.h"

namespace vellumor {

namespace {

bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

void AppendHexEscape(std::string& out, uint8_t b) {
  static const char* const kHex = "0123456789ABCDEF";
  out += '#';
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

}  // namespace

bool WriteFlateStreamObject(TPdfWriter& w, int32_t obj, int32_t gen, std::string_view entries, const uint8_t* data,
                            size_t length) {
  std::vector<uint8_t> zbuf;
  try {
    // Packed before StartObject, so a failure leaves neither an entry in the table nor a byte in
    // the file.
    if (!FlatePack(data, length, zbuf)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t zlen = zbuf.size();
  w.StartObject(obj, gen);
  // /Length is the data's own length; the end of line after it is not part of the data.
  std::string head = "<< /Length " + std::to_string(zlen);
  // Follows the length digits directly, so entries must begin with white space or a slash.
  head += entries;
  head += " /Filter /FlateDecode";
  w.WritePDFLine(head);
  w.WritePDFLine(">>");
  // The format wants LF or CR LF after this keyword, not the lone CR that ends the other lines.
  w.WritePDFLineLF("stream");
  w.out.Write(zbuf.data(), zlen);
  w.out.WriteByte(10);
  w.WritePDFLine("endstream");
  w.WritePDFLine("endobj");
  return true;
}

std::string SafePdfName(std::u16string_view name) {
  std::string out = "/";
  // The slash is already in out, so "/A" and "A" both give "/A".
  size_t i = !name.empty() && name[0] == u'/' ? 1 : 0;
  for (; i < name.size(); ++i) {
    const char16_t u = name[i];
    // The range test comes before the cast: U+0130 cut to a byte would be 0x30 and pass as the
    // digit 0.
    auto hex = [&](size_t k) { return name[k] < 128 && IsHexDigit(static_cast<uint8_t>(name[k])); };
    if (u == u'#' && i + 2 < name.size() && hex(i + 1) && hex(i + 2)) {
      // Its two digits are copied by the next rounds, so "A#20B" stays as it is, while "C#"
      // becomes "C#23".
      out += '#';  // an escape the name already has
      continue;
    }
    if (u > 32 && u < 127 && u != u'#' && !TPdfLexer::IsDelimiter(static_cast<uint8_t>(u))) {
      out += static_cast<char>(u);
    } else if (u == 0) {
      continue;  // no name can hold a zero byte
    } else if (u < 256) {
      AppendHexEscape(out, static_cast<uint8_t>(u));
    } else {
      // U+20AC, for example, becomes "#E2#82#AC".
      for (char b : Utf16ToUtf8(name.substr(i, 1))) AppendHexEscape(out, static_cast<uint8_t>(b));
    }
  }
  return out;
}

// One pass with a stack of open brackets; a closer must match the innermost one, so "[ << ] >>"
// fails at "]". Empty text passes.
bool IsWholeValueText(std::string_view text) {
  std::vector<char> open;  // '[' or '<' (a dictionary)
  size_t i = 0;
  const size_t n = text.size();
  auto at = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  while (i < n) {
    const uint8_t c = at(i);
    if (TPdfLexer::IsWhite(c)) {
      ++i;
    } else if (c == '(') {
      int depth = 0;
      bool closed = false;
      while (i < n) {
        const uint8_t b = at(i++);
        if (b == '\\') {
          // A backslash at the very end would escape whatever is written after the text.
          if (i >= n) return false;
          ++i;
        } else if (b == '(') {
          ++depth;
        } else if (b == ')' && --depth == 0) {
          closed = true;
          break;
        }
      }
      if (!closed) return false;
    } else if (c == '<' && i + 1 < n && at(i + 1) == '<') {
      open.push_back('<');
      i += 2;
    } else if (c == '>' && i + 1 < n && at(i + 1) == '>') {
      if (open.empty() || open.back() != '<') return false;
      open.pop_back();
      i += 2;
    } else if (c == '<') {
      for (++i; i < n && at(i) != '>'; ++i)
        if (!IsHexDigit(at(i)) && !TPdfLexer::IsWhite(at(i))) return false;
      if (i >= n) return false;
      ++i;
    } else if (c == '[') {
      open.push_back('[');
      ++i;
    } else if (c == ']') {
      if (open.empty() || open.back() != '[') return false;
      open.pop_back();
      ++i;
    } else if (c == '/') {
      for (++i; i < n && !TPdfLexer::IsWhite(at(i)) && !TPdfLexer::IsDelimiter(at(i)); ++i) {
      }
    } else if (TPdfLexer::IsDelimiter(c)) {
      // A comment would swallow what the writer puts behind it on the same line.
      return false;  // ")", ">", "{", "}" or a comment
    } else {
      const size_t start = i;
      while (i < n && !TPdfLexer::IsWhite(at(i)) && !TPdfLexer::IsDelimiter(at(i))) ++i;
      const std::string_view word = text.substr(start, i - start);
      // "12 0 R" passes word by word; "12 0 obj" fails at its last word.
      if (!TPdfLexer::IsNumber(word) && word != "true" && word != "false" && word != "null" && word != "R") return false;
    }
  }
  return open.empty();
}

}  // namespace vellumor
