// The texts of a page's runs as the run rewriter sees them, read in one pass and without the
// rewriter's side effects, so the flowing replace can test a group and write exactly what it
// tested.
#include <algorithm>

#include "document/Document.h"
#include "textedit/RunStrings.h"

namespace vellumor {

std::vector<std::u16string> TDocument::RunRewriteTexts(int32_t page) {
  std::vector<std::u16string> texts(texte.Count());
  TByteRanges ranges;
  for (uint32_t i = 0; i < texte.Count(); ++i)
    if (texte[i].objtyp == kObjText && texte[i].page == page) ranges.emplace_back(texte[i].streampos, texte[i].streamend);
  std::sort(ranges.begin(), ranges.end());
  std::vector<bool> started(texte.Count(), false);
  for (const TRunString& s : ReadRunStrings(*this, page, ranges, -1)) {
    if (s.run < 0) continue;
    const auto r = static_cast<size_t>(s.run);
    if (started[r]) texts[r] += kStringSeparator;
    started[r] = true;
    texts[r] += s.text;
  }
  return texts;
}

}  // namespace vellumor
