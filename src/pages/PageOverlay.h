// The content of one page painted onto another page of the same document, with the resources it
// names: the page's resources get names unique in the document (as split forms do), its content
// is renamed to them, and the writer then writes them as resources of the pages.
#pragma once

#include <cstdint>

namespace vellumor {

class TDocument;

// Copies the whole content of page from (0-based) onto page to (0-based): in front of its
// content (painted over it) or, with toback, behind it. Both contents are wrapped so neither
// changes the other's graphics state. Page to is marked changed; the callers rebuild the
// document next, which interprets it with the new resources. Pictures only page from shows stay
// when page from is removed later. Returns where the copied content begins in page to's content,
// or -1, and nothing changed, for a page out of range, the same page twice, or a content never
// decoded.
int32_t OverlayPageContent(TDocument& d, int32_t from, int32_t to, bool toback);

}  // namespace vellumor
