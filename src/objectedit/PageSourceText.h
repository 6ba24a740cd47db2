// The page source editor's text: a page's content bytes one character each, with the bytes a
// text box cannot hold written as escapes ("#" and three octal digits, "##" for "#"), and back.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

// A byte range, both ends included (an inline image's data and operators).
struct TSourceRange {
  int64_t first = 0, last = 0;
};

// The line break the content writes (CR LF, LF or CR: the one met most often outside the
// ranges); CR LF for a content without one.
std::string ContentLineBreak(const std::vector<uint8_t>& content, const std::vector<TSourceRange>& images);

// The text shown for content: the content's own line breaks become '\n'; any other byte below
// 32 (every one inside an image range, line breaks of another kind too) becomes "#ooo"; "#"
// becomes "##"; every other byte the character of its code.
std::u16string PageSourceText(const std::vector<uint8_t>& content, const std::vector<TSourceRange>& images,
                              std::string_view linebreak);

// The bytes of edited text: a line break ('\n', CR LF, CR, U+2028, U+2029) gives `linebreak`;
// "#" and three characters give the byte of the octal number (each decimal digit counts with its
// value, anything else as 0; modulo 256); "##" (or "#" within an escape) gives "#"; an escape left
// unfinished at the end gives nothing; any other character gives the low byte of its code.
std::vector<uint8_t> PageSourceBytes(std::u16string_view text, std::string_view linebreak);

// The text of bytes that hold no line break of the content's own: every byte below 32 escaped.
void AppendSourceText(std::u16string& text, const uint8_t* bytes, size_t n);

// Turns text into bytes as PageSourceBytes does, a piece at a time: an escape may run on over a
// line break or into the next piece.
class TPageSourceWriter {
 public:
  explicit TPageSourceWriter(std::string_view linebreak) : linebreak_(linebreak) {}
  void Text(std::u16string_view text);
  void LineBreak();
  // Bytes whose text is complete escapes: appended as they are while no escape is pending.
  void Raw(const uint8_t* bytes, size_t n);
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  void Put(char16_t ch);
  std::string linebreak_;
  std::vector<uint8_t> bytes_;
  bool escape_ = false;
  int digits_ = 0;
  uint32_t value_ = 0;
};

// The editor's text as lines: a line nobody edited stays a range of the content and is escaped
// only when shown, so opening a large content costs one pass over its bytes.
class TSourceLines {
 public:
  struct TPos {
    int64_t line = 0, col = 0;
    friend bool operator==(const TPos&, const TPos&) = default;
    friend auto operator<=>(const TPos&, const TPos&) = default;
  };

  void Load(std::vector<uint8_t> content, const std::vector<TSourceRange>& images, std::string linebreak);
  // Replaces everything by text ('\n', CR LF, CR, U+2028 and U+2029 break lines).
  void SetText(std::u16string_view text);
  void Clear();

  int64_t Count() const { return static_cast<int64_t>(lines_.size()); }
  std::u16string Line(int64_t i) const;
  // Up to count characters of line i from column from (a long line is escaped only there).
  std::u16string LineSlice(int64_t i, int64_t from, int64_t count) const;
  int64_t LineLength(int64_t i) const;
  // The longest line's length (a line edited shorter may leave it too large).
  int64_t MaxLength() const { return maxlength_; }
  TPos End() const { return {Count() - 1, LineLength(Count() - 1)}; }
  TPos Clamp(TPos p) const;
  // The text between two positions, '\n' between lines.
  std::u16string Text(TPos from, TPos to) const;
  // Replaces the text between from and to by text; returns the end of the text put in.
  TPos Replace(TPos from, TPos to, std::u16string_view text);
  // Whether anything was replaced since Load or SetText.
  bool Edited() const { return edited_; }
  // The bytes the text stands for.
  std::vector<uint8_t> Bytes() const;

 private:
  struct TLine {
    uint32_t start = 0, bytes = 0, chars = 0;
    int32_t edit = -1;  // index into edits_, or -1: the content's bytes [start, start + bytes)
  };
  TLine NewLine(std::u16string text);
  std::vector<uint8_t> content_;
  std::string linebreak_ = "\r\n";
  std::vector<TLine> lines_ = {TLine{}};
  std::vector<std::u16string> edits_;
  std::vector<int32_t> free_;  // slots of edits_ no line uses
  int64_t maxlength_ = 0;
  bool edited_ = false;
};

}  // namespace vellumor
