// The main window's entry to the inline-image writer: the encoding and the splice are standalone
// in images/InlineImageWriter.cpp; the window picks the page object and the page.
#include "document/Document.h"
#include "images/InlineImageWriter.h"

namespace vellumor {

void TDocument::WriteInlineImageNew() {
  if (!atext || !apage) return;
  std::vector<uint8_t> image;
  if (!atext->bilddi || !EncodeInlineImage(*atext->bilddi, atext->imask, image)) {
    DocumentError(MessageText(132));
    return;
  }
  std::vector<uint8_t> content = apage->content.Bytes();
  if (!SpliceInlineImage(content, apage->contentlen, atext->streampos, atext->streamend, image)) return;
  apage->contentlen = static_cast<int32_t>(content.size());
  apage->content = std::move(content);
  apage->changed = true;
}

}  // namespace vellumor
