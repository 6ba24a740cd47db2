// Keeping a page's three forms consistent: its decoded content (the master copy), the object
// list the interpreter makes from it, and its cached bitmap.
#include <cmath>

#include "document/Document.h"
#include "core/Helpers.h"

namespace vellumor {

// Takes a zero-based index, while InterPretPage counts pages from 1, hence the apag + 1 below. An
// index out of range or a page whose content isn't decoded yet is passed over silently.
void TDocument::InterpretPageAgain(int32_t apag) {
  if (apag < 0 || static_cast<uint32_t>(apag) >= pages.Count()) return;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(apag));
  if (!page.contentdecoded) return;
  InterPretPage(page.content, page.contentlen, apag + 1, false, false, nullptr, texte, Ltexte, false, false, 0, 0);
}

// Drops what was derived from the pages and leaves their content alone, so a later interpretation
// can rebuild it.
void TDocument::deinterpretall() {
  texte.Clear();
  for (uint32_t i = 0; i < pages.Count(); ++i) pages[i].interpreted = false;
  DelAllPageBits();
  ClearFontCache();
  // Pictures the user inserted or changed keep their bitmaps: they cannot be decoded again. The
  // others are decoded again when next painted.
  for (uint32_t i = 0; i < bilder.Count(); ++i) {
    TBild& b = bilder[i];
    if (!b.toinclude && !b.changed && b.di.poi) {
      FreeDib(b.di);
      b.decodetried = false;
    }
  }
}

// False means nothing was changed, and both callers then skip marking the document as modified.
// Only undecoded content brings a message; a page number outside 1..Count() fails quietly.
bool TDocument::SpliceAroundPageContent(std::string_view first, std::string_view last) {
  const int32_t n = PageEdValue();
  if (n < 1 || static_cast<uint32_t>(n) > pages.Count()) return false;
  TPageRec& page = *pages.GetObject(static_cast<uint32_t>(n - 1));
  if (!page.contentdecoded) {
    DocumentError(MessageText(53));
    return false;
  }
  WrapPageContent(page, first, last);
  return true;
}

// Needs 0 <= contentlen <= content.size(); bytes past contentlen are dropped. No separator is
// added: "q" before "1 0 0 RG" gives "q1 0 0 RG", so callers supply their own white space.
void TDocument::WrapPageContent(TPageRec& page, std::string_view before, std::string_view after) {
  std::vector<uint8_t> joined;
  joined.reserve(before.size() + static_cast<size_t>(page.contentlen) + after.size());
  joined.insert(joined.end(), before.begin(), before.end());
  joined.insert(joined.end(), page.content.begin(), page.content.begin() + page.contentlen);
  joined.insert(joined.end(), after.begin(), after.end());
  // Replaced only after all three parts are copied, so before and after may even point into the
  // old content.
  page.content = std::move(joined);
  page.contentlen = static_cast<int32_t>(page.content.size());
  page.changed = true;
}

void TDocument::AddToPageSourceCode(const std::u16string& first, const std::u16string& last) {
  // The converted strings are temporaries that live until this call returns, which keeps the views
  // valid.
  AddToPageSourceCode(std::string_view(WideToByteString(first)), std::string_view(WideToByteString(last)));
}

void TDocument::AddToPageSourceCode(std::string_view first, std::string_view last) {
  if (!SpliceAroundPageContent(first, last)) return;
  // Relies on SpliceAroundPageContent having made the edited page current through pages.GetObject.
  TPageRec& page = *apage;
  InterPretPage(page.content, page.contentlen, PageEdValue(), false, false, nullptr, texte, Ltexte, false, false, 0,
                0);
  RepaintView();
  SetStateToModified();
}

// The object list and the painted page keep showing the old content until something interprets the
// page again.
void TDocument::AddToPageSourceCodeWithoutInterpret(const std::u16string& first, const std::u16string& last) {
  if (!SpliceAroundPageContent(WideToByteString(first), WideToByteString(last))) return;
  SetStateToModified();
}

}  // namespace vellumor
