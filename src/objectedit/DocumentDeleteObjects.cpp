// Deleting page objects: one pass over the page content with one mark per byte. Text runs keep
// their operators and positioning but show empty strings, pictures and forms lose the bytes that
// paint them, and paths keep their construction but end with "n" instead of painting.
#include <string>
#include <vector>

#include "document/Document.h"

namespace vellumor {

namespace {

// Marks: keep the byte, empty the strings of a text run, drop the byte; any other value is
// written in place of its byte.
constexpr uint8_t kKeep = 0, kEmptyStrings = 1, kDrop = 2;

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
    } else if (m != kDrop) {
      out.push_back(m);
    }
    // The byte after a single backslash is spent.
    if (afterescape > 0) afterescape = escapes = 0;
  }
  return out;
}

}  // namespace

void TDocument::DelSelectedObjects() {
  const int32_t nr = globalrrepage > 0 ? globalrrepage : PageEdValue();
  if (nr < 1 || static_cast<uint32_t>(nr) > pages.Count()) return;
  TPageRec& page = pages[static_cast<uint32_t>(nr - 1)];
  if (!page.contentdecoded) {
    DocumentError(MessageText(53));
    return;
  }
  const auto& bytes = page.content.Bytes();
  const size_t length = std::min(bytes.size(), static_cast<size_t>(std::max(page.contentlen, 0)));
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
        if (o.streampos > 0) {
          mark(o.streampos, o.streampos, 'n');
          mark(o.streampos + 1, o.streampos + 1, ' ');
        }
        break;
      default: break;
    }
  }
  std::vector<uint8_t> rewritten = RewriteMarkedContent(bytes.data(), length, marks);
  page.contentlen = static_cast<int32_t>(rewritten.size());
  page.content.assign(rewritten.begin(), rewritten.end());
  page.changed = true;
  InterpretPageAgain(nr - 1);
  RepaintView();
  SetStateToModified();
}

}  // namespace vellumor
