// Deleting page objects: one pass over the page content with one mark per byte. Text runs keep
// their operators and positioning but show empty strings, pictures and forms lose the bytes that
// paint them, and paths keep their construction but end with "n" instead of painting.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/Document.h"
#include "objectedit/ContentOperators.h"

namespace vellumor {

namespace {

// Marks: keep the byte, empty the strings of a text run, drop the byte, write "n" or "n " for a
// painting operator; any other value is written in place of its byte.
constexpr uint8_t kKeep = 0, kEmptyStrings = 1, kDrop = 2, kEndPath = 3, kEndPathBlank = 4;

std::vector<uint8_t> RewriteMarkedContent(const uint8_t* content, size_t length, const std::vector<uint8_t>& marks) {
  std::vector<uint8_t> out;
  out.reserve(length);
  enum { none, literal, hex } state = none;
  int escapes = 0, afterescape = 0, depth = 0;
  for (size_t k = 0; k < length; ++k) {
    const uint8_t c = content[k];
    const uint8_t m = marks[k];
    if (m == kEmptyStrings) {
      if (state == none) {
        if (c == '(') {
          state = literal;
        } else if (c == '<') {
          state = hex;
        } else {
          out.push_back(c);
          escapes = 0;
        }
      } else {
        if (c == '\\') {
          if (++escapes == 2) escapes = 0;
          afterescape = 0;
        } else if (escapes > 0) {
          ++afterescape;
        }
        const bool plain = escapes == 0;
        if (c == '(' && plain && state == literal) {
          ++depth;
        } else if (plain && depth == 0 && ((state == literal && c == ')') || (state == hex && c == '>'))) {
          state = none;
          out.push_back('(');
          out.push_back(')');
        } else if (c == ')' && plain && depth > 0) {
          --depth;
        }
      }
    } else if (m == kKeep) {
      out.push_back(c);
    } else if (m == kEndPath || m == kEndPathBlank) {
      out.push_back('n');
      if (m == kEndPathBlank) out.push_back(' ');
    } else if (m != kDrop) {
      out.push_back(m);
    }
    // The byte after a single backslash is spent.
    if (afterescape > 0) afterescape = escapes = 0;
  }
  return out;
}

bool IsContentWhiteSpace(uint8_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }

// Marks a path's painting operator [streampos, streamend) to become "n": the byte after a
// one-byte operator turns blank only when it is white space already, else a blank is added
// (it may begin the next name: "S/GS1 gs"); a longer operator's other bytes go. A shading
// loses its name with "sh", which would otherwise stand before "n" as a stray operand.
void MarkPathEnd(const std::vector<uint8_t>& content, size_t length, std::vector<uint8_t>& marks, const ttext& o) {
  const int64_t pos = o.streampos, end = std::max<int64_t>(o.streamend, pos + 1);
  if (pos < 0 || pos >= static_cast<int64_t>(length)) return;
  auto set = [&](int64_t k, uint8_t value) {
    if (k >= 0 && k < static_cast<int64_t>(length)) marks[static_cast<size_t>(k)] = value;
  };
  int64_t from = pos;
  if (o.issh) {
    const int64_t name = NameOperandStart(content, pos);
    if (name >= 0) from = name;
  }
  for (int64_t k = from; k < end; ++k) set(k, kDrop);
  if (end - pos == 1 && !o.issh) {
    const bool spaced = end < static_cast<int64_t>(length) && IsContentWhiteSpace(content[static_cast<size_t>(end)]);
    if (spaced) {
      set(pos, kEndPath);
      set(end, ' ');
    } else {
      set(pos, kEndPathBlank);
    }
  } else {
    set(from, kEndPathBlank);
  }
}

// The page's content with its marks applied, put in place and the page marked changed.
void ApplyMarks(TPageRec& page, const std::vector<uint8_t>& marks) {
  const auto& bytes = page.content.Bytes();
  std::vector<uint8_t> rewritten = RewriteMarkedContent(bytes.data(), marks.size(), marks);
  page.contentlen = static_cast<int32_t>(rewritten.size());
  page.content.assign(rewritten.begin(), rewritten.end());
  page.changed = true;
}

size_t ContentLength(const TPageRec& page) {
  return std::min(page.content.Bytes().size(), static_cast<size_t>(std::max(page.contentlen, 0)));
}

// Page nr (from 1) when its content can be rewritten; a content that could not be decoded says so.
TPageRec* RewritablePage(TDocument& d, int32_t nr) {
  if (nr < 1 || static_cast<uint32_t>(nr) > d.pages.Count()) return nullptr;
  TPageRec& page = d.pages[static_cast<uint32_t>(nr - 1)];
  if (!page.contentdecoded) {
    d.DocumentError(TDocument::MessageText(53));
    return nullptr;
  }
  return &page;
}

}  // namespace

void TDocument::DelSelectedObjects() {
  const int32_t nr = globalrrepage > 0 ? globalrrepage : PageEdValue();
  TPageRec* rewritable = RewritablePage(*this, nr);
  if (!rewritable) return;
  TPageRec& page = *rewritable;
  const auto& bytes = page.content.Bytes();
  const size_t length = ContentLength(page);
  std::vector<uint8_t> marks(length, kKeep);
  auto mark = [&](int32_t from, int32_t to, uint8_t value) {
    for (int64_t k = std::max(from, 0); k <= to && k < static_cast<int64_t>(length); ++k)
      marks[static_cast<size_t>(k)] = value;
  };
  // From the last object to the first: where ranges overlap, the earlier object's mark wins.
  for (uint32_t i = texte.Count(); i-- > 0;) {
    const ttext& o = texte[i];
    if (!o.selected || o.page != nr) continue;
    switch (o.objtyp) {
      case kObjText: mark(o.streampos, o.streamend, kEmptyStrings); break;
      case kObjPicture: mark(o.streampos, o.streamend, kDrop); break;
      case kObjPath:
        if (o.streampos > 0 && !o.saveclippath && !o.restoreclippath) MarkPathEnd(bytes, length, marks, o);
        break;
      default: break;
    }
  }
  ApplyMarks(page, marks);
  InterpretPageAgain(nr - 1);
  RepaintView();
  SetStateToModified();
}

void TDocument::DeleteMarkedTexts() {
  const int32_t nr = static_cast<int32_t>(std::lround(static_cast<double>(PageEdValue())));
  TPageRec* rewritable = RewritablePage(*this, nr);
  if (!rewritable) return;
  TPageRec& page = *rewritable;
  const size_t length = ContentLength(page);
  std::vector<uint8_t> marks(length, kKeep);
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    const ttext& o = texte[i];
    if (o.page != nr || o.objtyp != kObjText || !o.deletethis) continue;
    for (int64_t k = std::max(o.streampos, 0); k <= o.streamend && k < static_cast<int64_t>(length); ++k)
      marks[static_cast<size_t>(k)] = kEmptyStrings;
  }
  ApplyMarks(page, marks);
  SetStateToModified();
}

void TDocument::DelMarkedVektors() {
  const int32_t nr = static_cast<int32_t>(std::lround(static_cast<double>(PageEdValue())));
  TPageRec* rewritable = RewritablePage(*this, nr);
  if (!rewritable) return;
  TPageRec& page = *rewritable;
  const auto& bytes = page.content.Bytes();
  const size_t length = ContentLength(page);
  std::vector<uint8_t> marks(length, kKeep);
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    const ttext& o = texte[i];
    if (o.page != nr || o.objtyp != kObjPath || !o.deletethis || o.saveclippath || o.restoreclippath) continue;
    // The whole operator becomes "n ".
    MarkPathEnd(bytes, length, marks, o);
    if (!o.issh && o.streamend - o.streampos == 1 && o.streampos >= 0 && static_cast<size_t>(o.streampos) < length)
      marks[static_cast<size_t>(o.streampos)] = kEndPathBlank;
    if (!o.issh && o.streamend - o.streampos == 1 && static_cast<size_t>(o.streamend) < length &&
        marks[static_cast<size_t>(o.streamend)] == ' ')
      marks[static_cast<size_t>(o.streamend)] = kKeep;
  }
  ApplyMarks(page, marks);
  SetStateToModified();
}

int32_t TDocument::SelectPathsOfColor(int32_t nr, bool lines, uint32_t color) {
  auto within = [color](uint32_t c) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int a = static_cast<int>((c >> shift) & 0xFF), b = static_cast<int>((color >> shift) & 0xFF);
      if (std::abs(a - b) >= 10) return false;
    }
    return true;
  };
  int32_t count = 0;
  for (uint32_t i = 0; i < texte.Count(); ++i) {
    ttext& o = texte[i];
    o.selected = false;
    if (o.page != nr || o.objtyp != kObjPath || !o.path || o.saveclippath || o.restoreclippath) continue;
    const bool match = lines ? o.stroke && o.fill == 0 && within(o.col1) : o.fill != 0 && within(o.col2);
    if (match && o.candeleteasvector) {
      o.selected = true;
      ++count;
    }
  }
  return count;
}

}  // namespace vellumor
