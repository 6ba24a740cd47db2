// The page source editor's escapes. Text and bytes must make the way there and back unchanged
// when nothing is edited, so a line break shown as one is only ever the content's own kind: a
// lone LF in a CR LF content (inside a string, say) is shown escaped and comes back as LF.
#include <algorithm>

#include "objectedit/PageSourceText.h"

namespace vellumor {

namespace {

// Both ends of a range belong to it: a range of 5 to 9 holds 5 and 9 but not 10.
bool InRanges(const std::vector<TSourceRange>& ranges, int64_t at) {
  return std::any_of(ranges.begin(), ranges.end(), [at](const TSourceRange& r) { return r.first <= at && at <= r.last; });
}

// An empty `what` never matches. The loops that step by linebreak.size() rely on this, as a match
// of length 0 would keep them on the same byte for ever.
bool StartsWith(const std::vector<uint8_t>& content, size_t at, std::string_view what) {
  if (what.empty() || at + what.size() > content.size()) return false;
  return std::equal(what.begin(), what.end(), content.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// A byte below 32 becomes '#' and three octal digits, so 13 gives #015 (13 / 64 = 0, 13 / 8 % 8 =
// 1, 13 % 8 = 5). A '#' is doubled to keep it apart from the start of an escape, and other bytes
// become the character of the same value. TPageSourceWriter::Put undoes this, so the two must
// change together.
void AppendEscaped(std::u16string& text, uint8_t c) {
  if (c < 32) {
    text += u'#';
    text += static_cast<char16_t>(u'0' + c / 64);
    text += static_cast<char16_t>(u'0' + c / 8 % 8);
    text += static_cast<char16_t>(u'0' + c % 8);
  } else if (c == '#') {
    text += u"##";
  } else {
    text += static_cast<char16_t>(c);
  }
}

// Must agree with AppendEscaped for each byte: Load counts a line's columns with it and LineSlice
// finds its first byte by it, both without building the text.
uint32_t EscapedLength(uint8_t c) { return c < 32 ? 4 : c == '#' ? 2 : 1; }

bool IsLineBreakChar(char16_t ch) { return ch == u'\n' || ch == u'\r' || ch == u'\u2028' || ch == u'\u2029'; }

// The content's own line break starts at byte i (outside every image range).
bool OwnLineBreakAt(const std::vector<uint8_t>& content, const std::vector<TSourceRange>& images, size_t i,
                    std::string_view linebreak) {
  const uint8_t c = content[i];
  if (c != 13 && c != 10) return false;
  if (!images.empty() && InRanges(images, static_cast<int64_t>(i))) return false;
  // With CR LF both bytes must lie outside the images. A pair that an image range cuts in two is
  // shown as two escapes instead of a break.
  return StartsWith(content, i, linebreak) &&
         (linebreak.size() == 1 || !InRanges(images, static_cast<int64_t>(i + 1)));
}

}  // namespace

// Load, PageSourceText and the writer must be given the same line break, or breaks come back as
// another kind. Two CR LF against two lone LF give CR LF; three LF against three CR give LF.
std::string ContentLineBreak(const std::vector<uint8_t>& content, const std::vector<TSourceRange>& images) {
  // The kind written most often outside inline images; CR LF, then LF, on a tie.
  int64_t crlf = 0, lf = 0, cr = 0;
  for (size_t i = 0; i < content.size(); ++i) {
    const uint8_t c = content[i];
    if (c != 13 && c != 10) continue;
    if (!images.empty() && InRanges(images, static_cast<int64_t>(i))) continue;
    if (c == 10) {
      ++lf;
    } else if (i + 1 < content.size() && content[i + 1] == 10 &&
               (images.empty() || !InRanges(images, static_cast<int64_t>(i + 1)))) {
      ++crlf;
      // Steps over the LF of the pair, which would otherwise be counted again as a lone one.
      ++i;
    } else {
      ++cr;
    }
  }
  if (crlf == 0 && lf == 0 && cr == 0) return "\r\n";
  if (crlf >= lf && crlf >= cr) return "\r\n";
  return lf >= cr ? "\n" : "\r";
}

std::u16string PageSourceText(const std::vector<uint8_t>& content, const std::vector<TSourceRange>& images,
                              std::string_view linebreak) {
  std::u16string text;
  text.reserve(content.size() + content.size() / 16);
  // The step is taken in the body because a line break may use up two bytes and any other
  // character one.
  for (size_t i = 0; i < content.size();) {
    const uint8_t c = content[i];
    if ((c == 13 || c == 10) && OwnLineBreakAt(content, images, i, linebreak)) {
      text += u'\n';
      i += linebreak.size();
      continue;
    }
    AppendEscaped(text, c);
    ++i;
  }
  return text;
}

void AppendSourceText(std::u16string& text, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) AppendEscaped(text, bytes[i]);
}

// Decodes one character at a time, with the state of an open escape kept between calls. Within an
// escape each character other than '#' uses up one of the three places, but only digits change the
// value: #101 runs through 1 and 8 to 65, the byte 'A'.
void TPageSourceWriter::Put(char16_t ch) {
  if (ch == u'#') {
    // A '#' while an escape is open ends it as a plain '#', whatever digits came before.
    if (escape_) {
      bytes_.push_back('#');
      escape_ = false;
    } else {
      escape_ = true;
      digits_ = 0;
      value_ = 0;
    }
    return;
  }
  if (!escape_) {
    // Bytes up to 255 are shown as the character of the same value, so the low byte is the
    // content's byte again.
    bytes_.push_back(static_cast<uint8_t>(ch & 0xFF));
    return;
  }
  // The remainder keeps the value within a byte: #400 runs through 4 and 32 to 256, which becomes
  // 0.
  if (ch >= u'0' && ch <= u'9') value_ = (value_ * 8 + static_cast<uint32_t>(ch - u'0')) % 256;
  if (++digits_ == 3) {
    bytes_.push_back(static_cast<uint8_t>(value_));
    escape_ = false;
  }
}

void TPageSourceWriter::LineBreak() {
  // Goes through Put and not straight to bytes_, so that an escape still open counts the break's
  // characters among its three.
  for (char b : linebreak_) Put(static_cast<char16_t>(static_cast<uint8_t>(b)));
}

void TPageSourceWriter::Text(std::u16string_view text) {
  bytes_.reserve(bytes_.size() + text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (IsLineBreakChar(ch)) {
      // CR LF within the text is one break. The other break characters count as one each, and all
      // of them are written as linebreak_.
      if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      LineBreak();
      continue;
    }
    Put(ch);
  }
}

// With no escape open the bytes are their own decoding and are copied. After an edited line that
// ended inside an escape they must pass through Put in shown form, so that the result equals
// decoding the whole text at once.
void TPageSourceWriter::Raw(const uint8_t* bytes, size_t n) {
  if (!escape_) {
    bytes_.insert(bytes_.end(), bytes, bytes + n);
    return;
  }
  std::u16string text;
  AppendSourceText(text, bytes, n);
  for (char16_t ch : text) Put(ch);
}

std::vector<uint8_t> PageSourceBytes(std::u16string_view text, std::string_view linebreak) {
  TPageSourceWriter writer(linebreak);
  writer.Text(text);
  return writer.Take();
}

void TSourceLines::Load(std::vector<uint8_t> content, const std::vector<TSourceRange>& images, std::string linebreak) {
  Clear();
  content_ = std::move(content);
  linebreak_ = std::move(linebreak);
  // Clear leaves one empty line, which would otherwise stand before the content's first.
  lines_.clear();
  uint32_t start = 0, chars = 0;
  const size_t n = content_.size();
  for (size_t i = 0; i < n;) {
    const uint8_t c = content_[i];
    if ((c == 13 || c == 10) && OwnLineBreakAt(content_, images, i, linebreak_)) {
      // An unedited line is just a place in content_: its start, its bytes without the break, and
      // its length in shown columns. The -1 says that it has no text of its own in edits_.
      lines_.push_back({start, static_cast<uint32_t>(i) - start, chars, -1});
      maxlength_ = std::max<int64_t>(maxlength_, chars);
      i += linebreak_.size();
      start = static_cast<uint32_t>(i);
      chars = 0;
      continue;
    }
    chars += EscapedLength(c);
    ++i;
  }
  // Added even when empty, so there is at least one line, and content ending in a break gets an
  // empty last line. Bytes writes breaks only between lines and so restores that final break.
  lines_.push_back({start, static_cast<uint32_t>(n) - start, chars, -1});
  maxlength_ = std::max<int64_t>(maxlength_, chars);
}

void TSourceLines::SetText(std::u16string_view text) {
  // Kept aside because Clear sets the line break to CR LF.
  std::string linebreak = linebreak_;
  Clear();
  linebreak_ = std::move(linebreak);
  Replace({}, {}, text);
  // Replace returns early for an empty text without marking the edit, yet emptying the page is
  // one.
  edited_ = true;
}

void TSourceLines::Clear() {
  // Swapping with a fresh vector gives the memory back, which clear() need not do.
  std::vector<uint8_t>().swap(content_);
  std::vector<TLine>{TLine{}}.swap(lines_);
  std::vector<std::u16string>().swap(edits_);
  std::vector<int32_t>().swap(free_);
  linebreak_ = "\r\n";
  maxlength_ = 0;
  edited_ = false;
}

std::u16string TSourceLines::Line(int64_t i) const {
  const TLine& l = lines_[static_cast<size_t>(i)];
  if (l.edit >= 0) return edits_[static_cast<size_t>(l.edit)];
  std::u16string text;
  text.reserve(l.chars);
  AppendSourceText(text, content_.data() + l.start, l.bytes);
  return text;
}

// Columns count shown characters, so a slice may begin or end inside an escape. Bytes A, 13, B
// show as A#015B; from 2, count 3 starts at the byte 13 (col 1), builds #015, drops one character
// and returns 015.
std::u16string TSourceLines::LineSlice(int64_t i, int64_t from, int64_t count) const {
  const TLine& l = lines_[static_cast<size_t>(i)];
  from = std::clamp<int64_t>(from, 0, l.chars);
  count = std::clamp<int64_t>(count, 0, l.chars - from);
  if (l.edit >= 0) return edits_[static_cast<size_t>(l.edit)].substr(static_cast<size_t>(from), static_cast<size_t>(count));
  // The byte whose text holds column `from`, then the text on from there.
  const uint8_t* b = content_.data() + l.start;
  size_t k = 0;
  int64_t col = 0;
  while (k < l.bytes && col + EscapedLength(b[k]) <= from) col += EscapedLength(b[k++]);
  std::u16string text;
  text.reserve(static_cast<size_t>(count) + 4);
  for (; k < l.bytes && static_cast<int64_t>(text.size()) < count + (from - col); ++k) AppendEscaped(text, b[k]);
  text.erase(0, static_cast<size_t>(from - col));
  // The last byte's escape may reach past the slice.
  if (static_cast<int64_t>(text.size()) > count) text.resize(static_cast<size_t>(count));
  return text;
}

int64_t TSourceLines::LineLength(int64_t i) const { return lines_[static_cast<size_t>(i)].chars; }

TSourceLines::TPos TSourceLines::Clamp(TPos p) const {
  p.line = std::clamp<int64_t>(p.line, 0, Count() - 1);
  // The line is settled first, since the column's limit is that line's length.
  p.col = std::clamp<int64_t>(p.col, 0, LineLength(p.line));
  return p;
}

std::u16string TSourceLines::Text(TPos from, TPos to) const {
  from = Clamp(from);
  to = Clamp(to);
  // The ends may come in either order, as when a selection is drawn backwards.
  if (to < from) std::swap(from, to);
  std::u16string text;
  for (int64_t i = from.line; i <= to.line; ++i) {
    const std::u16string line = Line(i);
    const size_t a = i == from.line ? static_cast<size_t>(from.col) : 0;
    const size_t b = i == to.line ? static_cast<size_t>(to.col) : line.size();
    text.append(line, a, b - a);
    if (i < to.line) text += u'\n';
  }
  return text;
}

TSourceLines::TLine TSourceLines::NewLine(std::u16string text) {
  TLine l;
  l.chars = static_cast<uint32_t>(text.size());
  // Only ever raised here, so after long lines are shortened maxlength_ is an upper bound until
  // the next Clear.
  maxlength_ = std::max<int64_t>(maxlength_, l.chars);
  if (!free_.empty()) {
    l.edit = free_.back();
    free_.pop_back();
    edits_[static_cast<size_t>(l.edit)] = std::move(text);
  } else {
    l.edit = static_cast<int32_t>(edits_.size());
    edits_.push_back(std::move(text));
  }
  return l;
}

TSourceLines::TPos TSourceLines::Replace(TPos from, TPos to, std::u16string_view text) {
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  if (from == to && text.empty()) return from;
  // Copies, taken before the slots are given up below: NewLine may fill those very slots with new
  // text.
  const std::u16string first = Line(from.line), last = to.line == from.line ? first : Line(to.line);
  std::u16string current = first.substr(0, static_cast<size_t>(from.col));
  std::vector<std::u16string> pieces;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    if (!IsLineBreakChar(ch)) {
      current += ch;
      continue;
    }
    if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    pieces.push_back(std::move(current));
    current.clear();
  }
  // Taken before the rest of the last line is joined on, so it points just behind the inserted
  // text. In abcdef, replacing columns 2 to 4 by X, a break and Y gives abX and Yef, with the end
  // at column 1 of the second line.
  const TPos end{from.line + static_cast<int64_t>(pieces.size()), static_cast<int64_t>(current.size())};
  current.append(last, static_cast<size_t>(to.col));
  pieces.push_back(std::move(current));
  for (int64_t i = from.line; i <= to.line; ++i)
    if (lines_[static_cast<size_t>(i)].edit >= 0) free_.push_back(lines_[static_cast<size_t>(i)].edit);
  std::vector<TLine> fresh;
  fresh.reserve(pieces.size());
  for (std::u16string& piece : pieces) fresh.push_back(NewLine(std::move(piece)));
  const auto at = lines_.begin() + from.line;
  const size_t replaced = static_cast<size_t>(to.line - from.line + 1);
  // With an equal number of lines, as in typing within one, the lines behind need not move.
  if (replaced == fresh.size()) {
    std::copy(fresh.begin(), fresh.end(), at);
  } else {
    lines_.erase(at, at + static_cast<std::ptrdiff_t>(replaced));
    lines_.insert(lines_.begin() + from.line, fresh.begin(), fresh.end());
  }
  edited_ = true;
  return end;
}

std::vector<uint8_t> TSourceLines::Bytes() const {
  // One writer serves all lines, so an escape left open at the end of one carries into the next,
  // as it does in PageSourceBytes.
  TPageSourceWriter writer(linebreak_);
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) writer.LineBreak();
    const TLine& l = lines_[i];
    if (l.edit >= 0)
      writer.Text(edits_[static_cast<size_t>(l.edit)]);
    else
      writer.Raw(content_.data() + l.start, l.bytes);
  }
  return writer.Take();
}

}  // namespace vellumor
