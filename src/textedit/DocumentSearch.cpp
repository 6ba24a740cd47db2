// Searching the runs of interpreted pages, and the two replaces that bypass the runs: bytes of
// the decoded page content and the texts of fields and annotations.
#include <unordered_map>

#include "document/Document.h"
#include "fonts/FontTextEncoding.h"
#include "fonts/LiteralStrings.h"
#include "fonts/ToUnicode.h"
#include "textedit/SearchReplace.h"

namespace vellumor {

namespace {

// Null when the run's font number is outside the list; callers then use the run's stored text.
const TFontRec* RunFont(TDynaArray<TFontRec>& fonts, const ttext& run) {
  return run.fontnr >= 0 && static_cast<uint32_t>(run.fontnr) < fonts.Count() ? &fonts[static_cast<uint32_t>(run.fontnr)]
                                                                               : nullptr;
}

}  // namespace

// Gives the same run in several readings: the codes through the font's ToUnicode, the bare codes,
// and the two texts stored with the run. Runs that are not text, or have no text object, give an
// empty list, so RunHoldsText finds nothing in them.
std::vector<std::u16string> TDocument::RunSearchForms(const ttext& run) {
  std::vector<std::u16string> forms;
  if (run.objtyp != kObjText || !run.textobj) return forms;
  const TTextObj& t = *run.textobj;
  const TFontRec* font = RunFont(fonts, run);
  forms.push_back(font ? vellumor::ProcessToUnicode(*font, t.ntext) : t.ntext);
  forms.push_back(t.ntext);
  forms.push_back(t.text);
  forms.push_back(t.ctext);
  return forms;
}

// Unlike RunSearchForms this settles on one reading: ToUnicode if the font has ranges for it, else
// the stored text.
std::u16string TDocument::RunFlowText(const ttext& run) {
  if (run.objtyp != kObjText || !run.textobj) return {};
  const TFontRec* font = RunFont(fonts, run);
  if (font && HasToUnicodeRanges(*font)) return vellumor::ProcessToUnicode(*font, run.textobj->ntext);
  return run.textobj->text;
}

// `upper` must already be in upper case, since only the run's side is converted here. A hit has to
// lie within one form of one run; text split over two runs is not found.
bool TDocument::RunHoldsText(const ttext& run, const std::u16string& upper, bool wildcards) {
  for (const std::u16string& form : RunSearchForms(run)) {
    const std::u16string text = UpperAZ(form);
    if (wildcards ? CompareWildString(upper, text) : text.find(upper) != std::u16string::npos) return true;
  }
  return false;
}

// Returns the number of pages changed, not of hits. When `beforepage` returns false the loop
// stops, but pages already rewritten stay changed and are counted.
int32_t TDocument::SearchandReplacewithinsourcecode(const std::u16string& search, const std::u16string& replacement,
                                                    const std::function<bool(int32_t)>& beforepage) {
  const std::u16string S = konvertSlash(search), R = konvertSlash(replacement);
  // Tested after the conversion, as the converted text is what gets searched.
  if (S.empty()) return 0;
  int32_t changedpages = 0;
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    if (beforepage && !beforepage(static_cast<int32_t>(i) + 1)) break;
    TPageRec& page = *pages.GetObject(i);
    if (!page.contentdecoded) continue;
    // Only the valid part of the buffer is searched; a negative length counts as 0.
    const size_t len = std::min(page.content.size(), static_cast<size_t>(std::max(page.contentlen, 0)));
    std::vector<uint8_t> bytes(page.content.begin(), page.content.begin() + static_cast<std::ptrdiff_t>(len));
    // Work is done on a copy, so a page without a hit keeps its content and flags.
    if (ReplaceBytes(bytes, S, R) == 0) continue;
    page.content = std::move(bytes);
    // Has to follow the new size, or later readers would cut off or overrun the replaced content.
    page.contentlen = static_cast<int32_t>(page.content.size());
    page.changed = true;
    page.interpreted = false;
    ++changedpages;
  }
  if (changedpages > 0) {
    // The object lists and pictures of changed pages no longer match their content.
    deinterpretall();
    SetStateToModified();
  }
  return changedpages;
}

// Returns the number of distinct values changed: a value shared by three widgets counts once,
// though all three are set.
int32_t TDocument::SearchandReplaceinFormFields(const std::u16string& search, const std::u16string& replacement,
                                                const std::function<bool(int32_t)>& beforepage) {
  if (search.empty()) return 0;
  // The record that holds each value, and its new text once replaced: a value kids share is
  // replaced once, and every widget showing it gets a new appearance.
  std::unordered_map<const TComment*, std::optional<std::u16string>> owners;
  int32_t changed = 0;
  for (uint32_t i = 0; i < pages.Count(); ++i) {
    if (beforepage && !beforepage(static_cast<int32_t>(i) + 1)) break;
    apage = pages.GetObject(i);
    if (!apage->annots) continue;
    bool pagechanged = false;
    for (uint32_t k = 0; k < apage->annots->Count(); ++k) {
      TComment& c = (*apage->annots)[k];
      acom = &c;
      if (c.kind == 7) {
        const int32_t button = GetBtnType(*apage->annots);
        // For kind 7, button types 1, 3 and 4 are passed over; their values are neither read nor
        // replaced.
        if (button == 1 || button == 3 || button == 4) continue;
      }
      const TComment* owner = &c;
      // A record without a text of its own shows its parent's, so the parent becomes the key under
      // which the value is remembered.
      if (!c.textsetted && c.parentsetted)
        if (const TComment* parent = ParentRecordOf(c)) owner = parent;
      // GetCommentText and SetCommentText are given no record, so both members must point to this
      // page and annotation before they are called.
      apage = pages.GetObject(i);
      acom = &c;
      auto known = owners.find(owner);
      if (known == owners.end()) {
        std::u16string value = GetCommentText(false);
        std::optional<std::u16string> result;
        if (ReplaceExact(value, search, replacement) > 0) {
          result = value;
          ++changed;
        }
        // A value without a hit is stored as null, so it is not searched again for the next
        // widget. Replacing twice would go wrong: "a" to "aa" would turn "a" into "aaaa".
        known = owners.emplace(owner, std::move(result)).first;
      }
      if (!known->second) continue;
      SetCommentText(false, *known->second);
      c.comchanged = true;
      pagechanged = true;
    }
    // Saved once per page, after the last of its annotations has been handled.
    if (pagechanged) SaveForUndo(static_cast<int32_t>(i) + 1);
  }
  acom = nullptr;
  if (changed > 0) SetStateToModified();
  return changed;
}

}  // namespace vellumor
