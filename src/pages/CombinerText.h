// Strings and token lists as the file combiner reads and writes them: literal strings resolved
// to their bytes and escaped again, text strings in the outline writer's form, references
// renumbered, and the uses of renamed named destinations.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

class TPdfFile;

// The bytes of a literal string's body (without its parentheses): backslash line continuations
// dropped, "\n" "\r" "\t" "\b" "\f" "\\" "\(" "\)" resolved, one to three octal digits give the
// byte of that value, a backslash before any other byte gives that byte, and a line end inside
// the string (CR, LF or CR LF) reads as one LF (ISO 32000-1, 7.3.4.2).
std::string UnescapeLiteral(std::string_view body);
// The body of a literal string for bytes: backslash, "(" and ")" escaped, LF CR TAB BS FF as
// "\n" "\r" "\t" "\b" "\f", every other byte below 32 as three octal digits.
std::string EscapeLiteral(std::string_view bytes);

bool IsStringToken(std::string_view token);
// The bytes a string token (literal or hexadecimal) stands for.
std::string StringTokenBytes(std::string_view token);
// A literal string token for bytes.
std::string LiteralToken(std::string_view bytes);

// A text string as the outline writer writes titles: UTF-16BE with the byte-order mark, every
// byte as a backslash and three octal digits, in parentheses.
std::string TextStringLiteral(std::u16string_view text);
// A text string for the information dictionary and field names: a plain literal string when
// every unit is printable ASCII or a control character, else TextStringLiteral.
std::string PlainOrUnicodeLiteral(std::u16string_view text);

// What a reference becomes: the new number, or nothing for a reference that names no object of
// the output (a free entry, a number beyond the table).
using TRenumber = std::function<std::optional<int32_t>(int32_t obj)>;

// Replaces the number of every reference ("n g R") in t by its new number, the generation kept;
// a reference to no object becomes "null". A reference whose number or generation is not an
// integer stays as it is.
void RenumberReferences(std::vector<std::string>& t, const TRenumber& renumber);

// Named destinations renamed in one input: string keys by their bytes, names by their token.
struct TDestRenames {
  std::map<std::string, std::string> strings;
  std::map<std::string, std::string> names;
  bool empty() const { return strings.empty() && names.empty(); }
};

// Rewrites the uses of renamed destinations in a token list: the value of /Dest in any
// dictionary, and the value of /D in a dictionary whose /S is /GoTo. An object's dictionary is
// passed whole, "<<" to ">>"; a list that is no dictionary is searched for dictionaries inside.
void RenameDestUses(std::vector<std::string>& t, const TDestRenames& renames);

// A dictionary entry: its key and the value's tokens.
struct TKeyTokens {
  std::string key;
  std::vector<std::string> value;
};

// Index one past the value starting at t[i]: a dictionary or array with what it nests, a
// reference, or one token.
size_t ValueEnd(const std::vector<std::string>& t, size_t i);
// The entries of a direct dictionary's tokens ("<<" ... ">>"); tokens that are no key are skipped.
std::vector<TKeyTokens> SplitDictionary(const std::vector<std::string>& t);
// The value of object (obj, gen) of f as tokens: "<<" ... ">>", "[" ... "]" with what they nest,
// a reference, or one token; empty when the object cannot be found. The cursor is kept.
std::vector<std::string> ObjectValueTokens(TPdfFile& f, int32_t obj, int32_t gen);
// Tokens joined with one blank after each.
std::string JoinTokens(const std::vector<std::string>& t);

// The text of a token list as the combiner keeps entry texts: one token per line, each ended by
// a carriage return, one 16-bit unit per byte.
std::u16string TokenLines(const std::vector<std::string>& t);

}  // namespace vellumor
