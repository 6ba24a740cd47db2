// String operands of text runs read as text and written anew. The scanner knows literal strings
// (escapes, nested parentheses), hex strings and dictionaries ("<<" is no string); everything
// else in the content is copied byte for byte. Each string is read through the font of the run
// that shows it, and written back through the same font only when its text changed.
#include <algorithm>
#include <cmath>
#include <map>

#include "document/Document.h"
#include "fonts/EncodingCMap.h"
#include "fonts/FontCodes.h"
#include "fonts/FontTextEncoding.h"
#include "fonts/ToUnicode.h"
#include "objectedit/ContentOperators.h"
#include "textedit/RunStrings.h"
#include "textedit/TextOperand.h"

namespace vellumor {

namespace {

// Returns -1 for a byte that is no hex digit, which ReadHex takes as the sign to skip it.
int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a literal string's body with its escapes resolved (ISO 32000-1, 7.3.4.2).
std::string ResolveLiteral(std::span<const uint8_t> body) {
  std::string out;
  out.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    const uint8_t c = body[i];
    if (c != '\\') {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // A backslash that ends the body protects nothing and is dropped.
    if (++i >= body.size()) break;
    const uint8_t e = body[i];
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case '\r':
        // A line continuation: the end of line is not part of the string.
        if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
        break;
      case '\n': break;
      default:
        if (e >= '0' && e <= '7') {
          unsigned v = 0;
          size_t k = 0;
          // An octal escape takes at most three digits, so "\0533" gives 0, 5, 43 and then stops:
          // byte 43 ("+") followed by a plain "3".
          while (k < 3 && i < body.size() && body[i] >= '0' && body[i] <= '7') {
            v = v * 8 + static_cast<unsigned>(body[i] - '0');
            ++i, ++k;
          }
          // The digit loop stops one past the last digit; stepping back lets the outer loop's ++i
          // land on the first byte after the escape.
          --i;
          // Three digits can reach 511; the high bit is dropped, so \777 (511) becomes 255.
          out.push_back(static_cast<char>(v & 0xFF));
        } else {
          // For other bytes the backslash simply vanishes. This is also how "\(", "\)" and "\\"
          // yield the bare character.
          out.push_back(static_cast<char>(e));
        }
    }
  }
  return out;
}

// Pairs digits across skipped bytes: "90 1FA" reads 90, 1F and then a lone A, which becomes A0.
// The value in `high` is the pending first digit, or -1 between pairs.
std::string ReadHex(std::span<const uint8_t> body) {
  std::string out;
  out.reserve(body.size() / 2 + 1);
  int high = -1;
  for (uint8_t c : body) {
    const int v = HexValue(c);
    if (v < 0) continue;  // white space between digits
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  // An odd last digit is completed with 0.
  if (high >= 0) out.push_back(static_cast<char>(high * 16));
  return out;
}

// Gives null for a negative or too large font number, so callers can pass an unset number and must
// check the result. The pointer refers into d.fonts and is not owned.
const TFontRec* FontOf(const TDocument& d, int32_t fontnr) {
  return fontnr >= 0 && static_cast<uint32_t>(fontnr) < d.fonts.Count() ? &d.fonts[static_cast<uint32_t>(fontnr)]
                                                                         : nullptr;
}

// What code `c` shows: its ToUnicode entry, else the composite font's reading, else the simple
// font's encoding; the same reading the typing check compares with.
std::u16string PieceOfCode(const TFontRec* f, char16_t c) {
  const std::u16string code(1, c);
  // Without a font there is nothing to read the code through, so it stands for itself.
  if (!f) return code;
  std::u16string s;
  if (HasToUnicodeRanges(*f))
    s = ProcessToUnicode(*f, code);
  else if (f->hasdescendant)
    s = MakeUpStr2tt2W(code, f);
  else
    s = getstrincharset0(code, f->encodingindex, f);
  // An empty reading is replaced by the code unit itself. Every piece thus holds at least one
  // unit, which the matching in EncodeRunString needs, as it tries no length below 1.
  if (s.empty() || s == u"\0") return c == kCodeZeroUnit ? std::u16string(1, kCodeZeroUnit) : code;
  return s;
}

// The font's own answer to the width question. ReadRunStrings uses it only where the run has no
// mode of its own, EncodeRunString only when the font changes.
bool TwoByteFont(const TFontRec* f) { return StringModeOfFont(f) == 3; }

// Cuts a string's bytes into one UTF-16 unit per code. The font's CMap decides the cuts if there
// is one, whatever `twobyte` says; otherwise codes are two bytes, high byte first, or one byte.
std::u16string CodesOfBytes(const std::string& bytes, const TFontRec* f, bool twobyte) {
  std::u16string codes;
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Code 0 is carried as kCodeZeroUnit through codes and pieces; EncodeRunString turns it back
  // into 0 when it writes bytes.
  auto unit = [](uint32_t code) { return code == 0 ? kCodeZeroUnit : static_cast<char16_t>(code & 0xFFFF); };
  if (f && f->encodingcmap) {
    for (size_t pos = 0; pos < data.size();) {
      uint32_t code = 0;
      const size_t n = f->encodingcmap->NextCode(data, pos, code);
      // A length of 0 would leave `pos` where it is and loop forever, so the rest of the string is
      // given up.
      if (n == 0) break;
      pos += n;
      codes += unit(f->encodingcmap->Unit(code));
    }
    return codes;
  }
  if (twobyte) {
    for (size_t i = 0; i + 1 < data.size(); i += 2) codes += unit(static_cast<uint32_t>(data[i] << 8 | data[i + 1]));
    // An odd last byte counts as the high half of a code: a lone 0x41 becomes 0x4100.
    if (data.size() % 2) codes += unit(static_cast<uint32_t>(data.back()) << 8);
    return codes;
  }
  for (uint8_t b : data) codes += unit(b);
  return codes;
}

}  // namespace

// Ranges are inclusive at both ends, and so are the operands found: `begin` and `end` are the
// positions of the opening and closing delimiters. A string must close inside its range to be
// reported.
std::vector<TStringOperand> FindStringOperands(std::span<const uint8_t> content, const TByteRanges& ranges) {
  std::vector<TStringOperand> ops;
  const int64_t n = static_cast<int64_t>(content.size());
  for (const auto& [first, last] : ranges) {
    // Signed arithmetic matters here: empty content gives b = -1, and the loop below does not run.
    const int64_t a = std::max<int64_t>(first, 0), b = std::min<int64_t>(last, n - 1);
    for (int64_t i = a; i <= b; ++i) {
      const uint8_t c = content[static_cast<size_t>(i)];
      if (c == '<') {
        if (i + 1 <= b && content[static_cast<size_t>(i + 1)] == '<') {
          // Both brackets have to be consumed, or the second would be taken as the start of a hex
          // string.
          ++i;  // a dictionary's "<<"
          continue;
        }
        int64_t j = i + 1;
        while (j <= b && content[static_cast<size_t>(j)] != '>') ++j;
        // An unclosed string ends the scan of this range only; the next range is still searched.
        if (j > b) break;
        TStringOperand op{i, j, true,
                          ReadHex(content.subspan(static_cast<size_t>(i + 1), static_cast<size_t>(j - i - 1)))};
        ops.push_back(std::move(op));
        // Continues after the closing bracket, so the body is not scanned for further strings.
        i = j;
      } else if (c == '(') {
        // Counts the parentheses opened inside the body. In "(a(b)c)" the inner pair takes depth
        // to 1 and back to 0, and the last ")" meets depth 0 and closes the string.
        int depth = 0;
        int64_t j = i + 1;
        bool closed = false;
        for (; j <= b; ++j) {
          const uint8_t e = content[static_cast<size_t>(j)];
          if (e == '\\') {
            // Without this skip an escaped "\)" would end the string early and "\(" would upset
            // the depth.
            ++j;  // the next byte is protected
          } else if (e == '(') {
            ++depth;
          } else if (e == ')') {
            if (depth == 0) {
              closed = true;
              break;
            }
            --depth;
          }
        }
        if (!closed) break;
        TStringOperand op{i, j, false,
                          ResolveLiteral(content.subspan(static_cast<size_t>(i + 1), static_cast<size_t>(j - i - 1)))};
        ops.push_back(std::move(op));
        i = j;
      }
    }
  }
  // Ranges may come in any order, while ReplaceStringOperands copies from front to back and needs
  // ascending operands.
  std::sort(ops.begin(), ops.end(), [](const TStringOperand& x, const TStringOperand& y) { return x.begin < y.begin; });
  return ops;
}

// Inverse of ResolveLiteral. Bytes from 32 up are written raw, apart from parentheses and the
// backslash.
std::string LiteralOperand(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8 + 2);
  out.push_back('(');
  for (char ch : bytes) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == '(' || c == ')' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 32) {
      // Control bytes get exactly three octal digits: 10 gives 0, 1, 2 and so "\012". With fewer,
      // a digit that follows in the text would be read as part of the escape.
      out.push_back('\\');
      out.push_back(static_cast<char>('0' + (c >> 6)));
      out.push_back(static_cast<char>('0' + ((c >> 3) & 7)));
      out.push_back(static_cast<char>('0' + (c & 7)));
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back(')');
  return out;
}

// Writes two digits per byte, so the odd-digit rule of ReadHex does not come into play; empty
// input gives "<>".
std::string HexOperand(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2 + 2);
  out.push_back('<');
  for (char ch : bytes) {
    const auto c = static_cast<uint8_t>(ch);
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  out.push_back('>');
  return out;
}

// Copies the content and swaps in the replacements, matched to `ops` by index. A null entry leaves
// its operand's bytes as they are, and operands must be sorted by `begin`.
std::vector<uint8_t> ReplaceStringOperands(std::span<const uint8_t> content, const std::vector<TStringOperand>& ops,
                                           const std::vector<std::optional<std::string>>& replacement) {
  std::vector<uint8_t> out;
  out.reserve(content.size() + 64);
  size_t at = 0;
  for (size_t i = 0; i < ops.size() && i < replacement.size(); ++i) {
    if (!replacement[i]) continue;
    const auto b = static_cast<size_t>(ops[i].begin), e = static_cast<size_t>(ops[i].end);
    // An operand that starts before the end of the last replaced one, or reaches past the content,
    // is skipped; its bytes stay or were already replaced.
    if (b < at || e >= content.size()) continue;
    out.insert(out.end(), content.begin() + static_cast<std::ptrdiff_t>(at), content.begin() + static_cast<std::ptrdiff_t>(b));
    out.insert(out.end(), replacement[i]->begin(), replacement[i]->end());
    // `end` is the closing delimiter itself, so copying resumes one byte later.
    at = e + 1;
  }
  out.insert(out.end(), content.begin() + static_cast<std::ptrdiff_t>(std::min(at, content.size())), content.end());
  return out;
}

// `page` counts from 1. The result is empty for a page out of range or not yet decoded. `fontnr`
// is the font for strings that no run covers. The operands' positions are offsets into the page's
// decoded content and hold only until it changes.
std::vector<TRunString> ReadRunStrings(TDocument& d, int32_t page, const TByteRanges& ranges, int32_t fontnr) {
  std::vector<TRunString> out;
  if (page < 1 || static_cast<uint32_t>(page) > d.pages.Count()) return out;
  const TPageRec& rec = d.pages[static_cast<uint32_t>(page - 1)];
  if (!rec.contentdecoded) return out;
  const std::vector<uint8_t>& bytes = rec.content.Bytes();
  // The buffer may be longer than the valid content, and a negative length counts as 0.
  const size_t len = std::min(bytes.size(), static_cast<size_t>(std::max(rec.contentlen, 0)));
  const std::span<const uint8_t> content(bytes.data(), len);
  // The page's text runs by where their bytes start, to find the run of each string.
  std::vector<std::pair<int64_t, uint32_t>> runs;
  for (uint32_t i = 0; i < d.texte.Count(); ++i) {
    const ttext& o = d.texte[i];
    if (o.objtyp == kObjText && o.page == page) runs.emplace_back(o.streampos, i);
  }
  std::sort(runs.begin(), runs.end());
  for (TStringOperand& op : FindStringOperands(content, ranges)) {
    TRunString s;
    // UINT32_MAX as second key puts the bound behind all runs that start exactly at the string, so
    // the one before it is the last run starting at or before the string. With runs at 10 and 50,
    // a string at 30 finds the run at 10.
    auto it = std::upper_bound(runs.begin(), runs.end(), std::make_pair(op.begin, UINT32_MAX));
    if (it != runs.begin()) {
      const ttext& o = d.texte[std::prev(it)->second];
      // The run must also reach to the string's last byte; a string in a gap between runs gets
      // none.
      if (op.end <= o.streamend) s.run = static_cast<int32_t>(std::prev(it)->second);
    }
    const ttext* run = s.run >= 0 ? &d.texte[static_cast<uint32_t>(s.run)] : nullptr;
    s.fontnr = run ? run->fontnr : fontnr;
    const TFontRec* f = FontOf(d, s.fontnr);
    // The mode recorded in the run wins over the font: 3 and 4 mean two-byte codes, other modes
    // from 1 up one-byte codes. Only a mode below 1 asks the font.
    s.twobyte = run && run->smode >= 1 ? (run->smode == 3 || run->smode == 4) : TwoByteFont(f);
    s.codes = CodesOfBytes(op.bytes, f, s.twobyte);
    s.pieces.reserve(s.codes.size());
    // `pieces` runs parallel to `codes`, and `text` is their concatenation. EncodeRunString
    // depends on both when it maps edited text back to codes.
    for (char16_t c : s.codes) {
      s.pieces.push_back(PieceOfCode(f, c));
      s.text += s.pieces.back();
    }
    // The operand is moved last, as its position and bytes are needed above.
    s.op = std::move(op);
    out.push_back(std::move(s));
  }
  return out;
}

// Puts a separator between neighbours only, so n strings give n - 1 separators and SplitJoinedText
// can undo the join with the same count.
std::u16string JoinRunStrings(const std::vector<TRunString>& strings) {
  std::u16string joined;
  for (size_t i = 0; i < strings.size(); ++i) {
    if (i) joined += kStringSeparator;
    joined += strings[i].text;
  }
  return joined;
}

// Returns exactly `count` parts. Too few separators leave the later parts empty; surplus ones end
// up in the last part and are removed there, so "a|b|c" with a count of 2 gives "a" and "bc", "|"
// standing for the separator.
std::vector<std::u16string> SplitJoinedText(std::u16string_view joined, size_t count) {
  std::vector<std::u16string> parts(count);
  if (count == 0) return parts;
  size_t k = 0;
  for (char16_t c : joined) {
    if (c == kStringSeparator && k + 1 < count)
      ++k;
    else if (c != kStringSeparator || k + 1 == count)
      parts[k] += c;
  }
  // Separators past the last string are not text of it.
  std::u16string& last = parts[count - 1];
  last.erase(std::remove(last.begin(), last.end(), kStringSeparator), last.end());
  return parts;
}

// No value is returned in two cases: the text is unchanged in the same font, or a character cannot
// be encoded. Only the second sets `missing`, so the caller has to look at it to tell them apart.
// A negative `fontnr2` keeps the string's font.
std::optional<std::string> EncodeRunString(TDocument& d, const TRunString& s, std::u16string_view text,
                                           int32_t fontnr2, std::optional<TMissingCharacter>& missing) {
  const bool samefont = fontnr2 < 0 || fontnr2 == s.fontnr;
  if (samefont && text == s.text) return std::nullopt;
  const int32_t fontnr = samefont ? s.fontnr : fontnr2;
  const TFontRec* f = FontOf(d, fontnr);
  const bool twobyte = samefont ? s.twobyte : TwoByteFont(f);
  // The string's own pieces first: a code that already showed a text shows it again.
  std::map<std::u16string, char16_t, std::less<>> known;
  size_t longest = 0;
  // With another font the old codes mean nothing, so the table stays empty and each character is
  // looked up in the new font.
  if (samefont)
    for (size_t i = 0; i < s.pieces.size() && i < s.codes.size(); ++i) {
      // If several codes show the same piece, emplace keeps the first one.
      known.emplace(s.pieces[i], s.codes[i]);
      longest = std::max(longest, s.pieces[i].size());
    }
  std::u16string codes;
  for (size_t i = 0; i < text.size();) {
    bool found = false;
    // Tries the longest piece first: with pieces "f" and "fi", the text "fi" takes the single code
    // of "fi" and not that of "f".
    for (size_t n = std::min(longest, text.size() - i); n >= 1 && !found; --n) {
      auto it = known.find(text.substr(i, n));
      if (it == known.end()) continue;
      codes += it->second;
      i += n;
      found = true;
    }
    if (found) continue;
    char32_t ch = text[i];
    size_t step = 1;
    if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Both
      // units are then consumed.
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      step = 2;
    }
    char16_t code = 0;
    // One character without a code refuses the whole string; nothing is written in part.
    if (!f || !d.CodeForCharacter(fontnr, ch, code)) {
      missing = TMissingCharacter{ch, fontnr, 0};
      return std::nullopt;
    }
    codes += code;
    i += step;
  }
  std::string bytes;
  bytes.reserve(codes.size() * 2);
  const std::vector<uint8_t> widths = twobyte ? CodeBytesOf(codes, f) : std::vector<uint8_t>{};
  for (size_t i = 0; i < codes.size(); ++i) {
    uint32_t code = codes[i] == kCodeZeroUnit ? 0 : codes[i];
    int wide = 0;
    // With a CMap the unit in `codes` is not the code in the file, so it is mapped back before its
    // bytes are written.
    if (twobyte && f && f->encodingcmap) code = f->encodingcmap->CodeOfUnit(code, wide);
    const int w = !twobyte ? 1 : (i < widths.size() ? widths[i] : 2);
    // A code above 255 does not fit in one byte; cutting it would show another character, so the
    // string is refused.
    if (w == 1 && code > 0xFF) {
      missing = TMissingCharacter{code, fontnr, 0};
      return std::nullopt;
    }
    // High byte first, the order CodesOfBytes reads: 0x0141 with width 2 is written as 01 41.
    for (int k = w - 1; k >= 1; --k) bytes.push_back(static_cast<char>(code >> (8 * k) & 0xFF));
    bytes.push_back(static_cast<char>(code & 0xFF));
  }
  // Hex strings of two-byte fonts stay hex; everything else is written as a literal.
  return twobyte && s.op.hex ? HexOperand(bytes) : LiteralOperand(bytes);
}

}  // namespace vellumor

namespace vellumor {

namespace {

bool IsPdfSpace(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
// White space counts as a delimiter too, so AfterString can find the end of an operator with this
// one test.
bool IsPdfDelimiter(uint8_t c) {
  return IsPdfSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}

// What follows a string operand: inside a TJ array, or its operator and that operator's last byte.
enum class TAfterString { array, tj, quote, other };
// Starts behind the string's closing delimiter and passes over white space and comments. `opend`
// is set only if a word is looked at, and is inclusive like TStringOperand::end.
TAfterString AfterString(std::span<const uint8_t> content, size_t at, size_t& opend) {
  while (at < content.size()) {
    if (IsPdfSpace(content[at])) {
      ++at;
    } else if (content[at] == '%') {
      while (at < content.size() && content[at] != 10 && content[at] != 13) ++at;
    } else {
      break;
    }
  }
  if (at >= content.size()) return TAfterString::other;
  const uint8_t c = content[at];
  // A number, another string or "]" can follow only if the string is an element of an array; "<<"
  // opens a dictionary and is excluded.
  if (c == ']' || c == '(' || (c == '<' && !(at + 1 < content.size() && content[at + 1] == '<')) || c == '-' ||
      c == '+' || c == '.' || (c >= '0' && c <= '9'))
    return TAfterString::array;
  size_t end = at;
  while (end < content.size() && !IsPdfDelimiter(content[end])) ++end;
  const std::string_view word(reinterpret_cast<const char*>(content.data()) + at, end - at);
  opend = end - 1;
  if (word == "Tj") return TAfterString::tj;
  if (word == "'") return TAfterString::quote;
  return TAfterString::other;
}

}  // namespace

// Appends one operand and one replacement per string, in step, ready for ReplaceStringOperands.
// With `keepadvances`, a string whose width is known gives way to a TJ number of the same advance,
// so what follows it stays in place.
void EmptyRunStrings(const TDocument& d, std::span<const uint8_t> content, const std::vector<TRunString>& strings,
                     bool keepadvances, std::vector<TStringOperand>& ops,
                     std::vector<std::optional<std::string>>& replacement) {
  // Where each string's codes start among its run's characters; a run whose strings do not
  // add up to its codes is emptied as it was.
  std::map<int32_t, size_t> used;
  for (const TRunString& s : strings) used[s.run] += s.codes.size();
  std::map<int32_t, size_t> offset;
  for (const TRunString& s : strings) {
    // A copy, because its end may be moved below to cover the operator as well.
    TStringOperand op = s.op;
    const bool hex = s.twobyte && s.op.hex;
    std::optional<std::string> text =
        s.op.bytes.empty() && (hex || !s.op.hex) ? std::nullopt : std::optional<std::string>(hex ? "<>" : "()");
    // Index of the string's first code within its run; the offset grows for every string, also for
    // those left alone, so later ones find their own widths.
    const size_t first = offset[s.run];
    offset[s.run] += s.codes.size();
    const ttext* run = s.run >= 0 && static_cast<uint32_t>(s.run) < d.texte.Count() ? &d.texte[static_cast<uint32_t>(s.run)] : nullptr;
    const double size = run ? (run->fsizeisnegativ ? -1.0 : 1.0) * run->fsizeTf : 0;
    // The widths are trusted only if the run's strings hold as many codes as the run has
    // characters. The size is a divisor below, hence the tests for zero and non-finite values.
    const bool known = run && run->textobj && size != 0 && std::isfinite(size) && !s.codes.empty() &&
                       used[s.run] == run->textobj->ntext.size() && run->wids.size() >= used[s.run];
    if (text && known && keepadvances) {
      // The string's advance in thousandths of text space, as a TJ number moves: each glyph's
      // width with the character spacing, and the word spacing on a one-byte code 32.
      const double tc = run->textobj->charspace, tw = run->textobj->wordspace;
      // Two glyphs of width 6 at size 12 without extra spacing give 2 * 6 * 1000 / 12 = 1000.
      double advance = 0;
      for (size_t i = 0; i < s.codes.size(); ++i)
        advance += (run->wids[first + i] + tc + (!s.twobyte && s.codes[i] == 32 ? tw : 0)) * 1000 / size;
      size_t opend = 0;
      // Negated because TJ subtracts its numbers from the position: an advance of 1000 is kept by
      // -1000.
      const std::string number(PlainNumberText(static_cast<float>(-advance)));
      if (std::isfinite(advance) && advance != 0) {
        switch (AfterString(content, static_cast<size_t>(s.op.end) + 1, opend)) {
          // Inside an array the bare number can stand in the string's place.
          case TAfterString::array: text = number; break;
          case TAfterString::tj:
            // Tj takes a string and no number, so the replacement covers the operator too: "(Hi)
            // Tj" becomes an array with its own TJ.
            op.end = static_cast<int64_t>(opend);
            text = "[" + number + "]TJ";
            break;
          case TAfterString::quote:
            op.end = static_cast<int64_t>(opend);
            // The quote operator moves to the next line before it shows its string; T* keeps that
            // move.
            text = "T* [" + number + "]TJ";
            break;
          case TAfterString::other: break;
        }
      }
    }
    ops.push_back(op);
    replacement.push_back(std::move(text));
  }
}

}  // namespace vellumor
