/*
 * Builds PDF string, colour and date tokens for annotations, and splits a dictionary's text into
 * entries so that some can be dropped or read while the rest keep their bytes. KeptEntries does
 * the splitting with the lexer and yields byte ranges into the caller's text; KeptEntriesExcept
 * and KeptEntryValue cut by those ranges, so the text must not change in between. No state is kept
 * between calls.
 */
#include "writer/AnnotEntries.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/Helpers.h"
#include "core/PdfStrings.h"
#include "core/TimeZone.h"
#include "writer/ObjectExtent.h"
#include "writer/PdfWriter.h"

namespace vellumor {

namespace {

const uint8_t* Bytes(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// Whether the body reads back as one literal string: escapes complete, parentheses balanced.
bool IsWholeLiteralBody(std::string_view body) {
  // The depth may not go below zero on the way: "a)(b" has equal counts, yet its first parenthesis
  // would close the string early. An escaped character is skipped, so "\(" does not count.
  int depth = 0;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\\') {
      if (++i == body.size()) return false;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0) return false;
    }
  }
  return depth == 0;
}

bool IsHexToken(std::string_view t) {
  if (t.size() < 2 || t.front() != '<' || t.back() != '>' || t.starts_with("<<")) return false;
  for (char c : t.substr(1, t.size() - 2))
    if (!std::isxdigit(static_cast<unsigned char>(c)) && !TPdfLexer::IsWhite(static_cast<uint8_t>(c))) return false;
  return true;
}

}  // namespace

std::string ColorComponents(uint32_t color) {
  std::string text;
  // Red comes first, from the lowest byte: 0x0000FF gives 1 for red and 0 for the other two.
  for (int shift : {0, 8, 16}) {
    if (!text.empty()) text += ' ';
    text += PlainNumber(static_cast<float>(((color >> shift) & 255) / 255.0));
  }
  return text;
}

std::string PdfModDate(const TDateTime& local, int32_t bias) {
  TDateTime d = local;
  if (!d.valid) d = {1899, 12, 30, 0, 0, 0, true};
  char text[64];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", d.year, d.month, d.day, d.hour, d.minute, d.second);
  return text + PdfTimeZoneSuffix(bias);
}

std::string CaptionToken(std::u16string_view ca) {
  // Tested before the narrowing to bytes, which has no room for units above 255.
  for (char16_t u : ca)
    if (u > 255) return "(" + WideToByteString(EncodePdfUtf16OctalW(ca)) + ")";
  const std::string bytes = WideToByteString(ca);
  // Must precede the literal test: "<41>" holds no parentheses, so it would pass there too and be
  // wrapped as plain text.
  if (IsHexToken(bytes)) return bytes;
  if (IsWholeLiteralBody(bytes)) return "(" + bytes + ")";
  return "(" + WideToByteString(EscapePdfLiteral(ca)) + ")";
}

std::vector<TKeptEntry> KeptEntries(std::string_view text) {
  std::vector<TKeptEntry> entries;
  const auto size = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  TPdfLexer lex(Bytes(text), 0, size);
  for (;;) {
    const TPdfLexToken key = lex.Next();
    if (key.kind == TPdfLexToken::kEnd) break;
    if (key.kind != TPdfLexToken::kName) continue;  // stray tokens belong to no entry
    const TPdfLexToken v = lex.Next();
    if (v.kind == TPdfLexToken::kEnd) break;
    int32_t stop = v.stop;
    if (v.kind == TPdfLexToken::kDictOpen || v.kind == TPdfLexToken::kArrayOpen) {
      // Dictionaries and arrays share one depth count, so keys nested in the value don't become
      // entries. If the text ends early, the entry ends at the last token read.
      for (int depth = 1; depth > 0;) {
        const TPdfLexToken t = lex.Next();
        if (t.kind == TPdfLexToken::kEnd) break;
        if (t.kind == TPdfLexToken::kDictOpen || t.kind == TPdfLexToken::kArrayOpen) ++depth;
        if (t.kind == TPdfLexToken::kDictClose || t.kind == TPdfLexToken::kArrayClose) --depth;
        stop = t.stop;
      }
    } else if (v.kind == TPdfLexToken::kNumber) {
      // A number may begin a reference, so two more tokens are read. For "12 0 R" the entry ends
      // after R; for "/F 4 /T (x)" the lexer goes back to just after 4, or /T would be lost as a
      // key.
      const int32_t back = lex.Position();
      const TPdfLexToken g = lex.Next();
      const TPdfLexToken r = lex.Next();
      if (g.kind == TPdfLexToken::kNumber && r.kind == TPdfLexToken::kKeyword && lex.Text(r) == "R")
        stop = r.stop;
      else
        lex.Seek(back);
    }
    entries.push_back({std::string(lex.Text(key)), static_cast<size_t>(key.start), static_cast<size_t>(stop),
                       static_cast<size_t>(v.start)});
  }
  return entries;
}

std::string KeptEntriesExcept(std::string_view text, const std::vector<std::string_view>& keys) {
  std::string out;
  size_t from = 0;
  // Entries come in text order without overlap, so start is never below from. Each entry with a
  // listed key goes, duplicates included, while white space around it stays.
  for (const TKeptEntry& e : KeptEntries(text)) {
    bool drop = false;
    for (std::string_view k : keys) drop = drop || e.key == k;
    if (!drop) continue;
    out.append(text.substr(from, e.start - from));
    from = e.end;
  }
  out.append(text.substr(from));
  return out;
}

std::string KeptEntryValue(std::string_view text, std::string_view key) {
  for (const TKeptEntry& e : KeptEntries(text))
    if (e.key == key) return std::string(text.substr(e.valuestart, e.end - e.valuestart));
  return {};
}

void ForEachTextReference(std::string_view text, const std::function<void(int32_t, int32_t)>& found) {
  ForEachReference(Bytes(text), 0, static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)), found);
}

}  // namespace vellumor
