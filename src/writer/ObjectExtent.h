// Where a kept object of the source ends, found by reading its syntax rather than by looking for
// the bytes "endobj": a string, a comment or stream data may hold those bytes, a stream's
// /Length may be wrong, and a damaged object may have no "endobj" at all. The save copies each
// kept object through exactly this range.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vellumor {

// One token of file syntax, as offsets into the buffer.
struct TPdfLexToken {
  enum TKind { kEnd, kNumber, kName, kKeyword, kString, kHexString, kDictOpen, kDictClose, kArrayOpen, kArrayClose };
  TKind kind = kEnd;
  int32_t start = 0;
  int32_t stop = 0;  // one past the last byte
};

// Reads tokens of file syntax from [pos, end) of a buffer; comments and white space are skipped.
// Unterminated strings end at the limit. Every call advances until the limit is reached.
class TPdfLexer {
 public:
  TPdfLexer(const uint8_t* data, int32_t pos, int32_t end) : d_(data), pos_(pos), end_(end) {}
  TPdfLexToken Next();
  int32_t Position() const { return pos_; }
  void Seek(int32_t pos) { pos_ = pos; }
  std::string_view Text(const TPdfLexToken& t) const {
    return {reinterpret_cast<const char*>(d_) + t.start, static_cast<size_t>(t.stop - t.start)};
  }
  static bool IsWhite(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
  static bool IsDelimiter(uint8_t c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
  }

 private:
  const uint8_t* d_;
  int32_t pos_;
  int32_t end_;
};

// The range of one kept object in the source.
struct TObjectExtent {
  bool found = false;            // "n g obj" stands at the start
  int32_t number = 0, gen = 0;   // as the header gives them
  int32_t bodystart = 0;         // first byte after "obj"
  int32_t end = 0;               // one past the last byte that belongs to the object
  bool endobj = false;           // it closes with its own "endobj" (else the copy adds one)
  bool stream = false;
  int32_t datastart = 0;         // first byte of the stream data
  int32_t datalength = 0;        // its true length
  bool endstream = false;        // "endstream" follows the data (else the copy adds it)
  // The /Length value of the stream dictionary, [lengthstart, lengthend), when it must be
  // replaced by the true length (wrong, or an indirect value that is wrong); -1 when not.
  int32_t lengthstart = -1, lengthend = -1;
  // The dictionary has no /Length at all: the true one goes in front of its closing ">>".
  int32_t lengthinsert = -1;
};

// The integer value of an indirect object (a stream's /Length), or nothing.
using TIndirectInt = std::function<std::optional<int64_t>(int32_t obj, int32_t gen)>;

// The object whose header stands at start, read no further than limit (the next object's
// offset or the end of the file).
TObjectExtent FindObjectExtent(const uint8_t* data, int32_t start, int32_t limit, const TIndirectInt& resolve);

// Every reference "n g R" in [from, to) outside strings and comments.
void ForEachReference(const uint8_t* data, int32_t from, int32_t to, const std::function<void(int32_t, int32_t)>& found);

// The end (one past its ">>") of the dictionary whose "<<" is the first token at start, or -1.
int32_t DictionaryEnd(const uint8_t* data, int32_t start, int32_t limit);

// The first occurrence of word in [from, to), or -1.
int32_t FindBytes(const uint8_t* data, int32_t from, int32_t to, std::string_view word);

}  // namespace vellumor
