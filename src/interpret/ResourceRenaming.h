// Renaming the resources of forms, patterns and appearance streams, which get document-wide
// names: their entries in a rename list, and the names inside content bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/DictValues.h"
#include "interpret/GraphicsResources.h"
#include "interpret/InlineImageDict.h"

namespace vellumor {

class TDocument;

// The new names of one owner's resources: per kind (index kind - 1, TRessRename::TKind), from the
// old name (with its slash, "#xx" escapes resolved) to the new one.
struct TRenameMaps {
  // Looked up by the token's bytes, without making a string of them.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, std::string, Hash, std::equal_to<>>;
  Map bykind[7];
  bool Empty() const {
    for (const auto& m : bykind)
      if (!m.empty()) return false;
    return true;
  }
};

// The content with every resource name the maps hold replaced, in one pass. Names are found as
// the content interpreter reads them, token by token, and each is looked up under the kind its
// operator uses: Tf fonts, Do XObjects, cs and CS colour spaces (and an inline image's /CS), scn
// and SCN patterns, gs graphics states, sh shadings, BDC and DP properties. Only the name itself
// is replaced, whatever delimiter follows it; names inside strings, arrays, dictionaries and
// inline-image data stay as they are (an image's data take the components of the colour space
// its /CS names, found through `spaces` under the name the content gives). `scratch` lends its
// cursor and is left as it was.
std::vector<uint8_t> RenameResourceNames(TPdfFile& scratch, const uint8_t* content, size_t length,
                                         const TRenameMaps& maps, const TInlineColorSpaces& spaces = {});

// The same, or nothing when no name changes (the content can then stay as it is).
std::optional<std::vector<uint8_t>> RenameResourceNamesIfAny(TPdfFile& scratch, const uint8_t* content, size_t length,
                                                             const TRenameMaps& maps,
                                                             const TInlineColorSpaces& spaces = {});

// Contents renamed during one merging pass, kept for the next owner whose content is the same and
// whose renaming depends on the same things (many copies of one form): the renamed bytes are
// taken again instead of a second scan. At most kMaxBytes of contents, before and after renaming,
// are kept; later ones are renamed by a scan each.
class TRenamedContents {
 public:
  static constexpr size_t kMaxBytes = size_t{4} << 20;  // extra peak of an opening stays small

  struct TEntry {
    std::string names;  // what the renaming depended on besides the bytes
    std::vector<uint8_t> source, renamed;
    bool unchanged = false;  // no name changed: renamed stays empty
  };

  // The entry of content[0, length) renamed under `names`; nullptr when none is kept.
  const TEntry* Find(const uint8_t* content, size_t length, const std::string& names) const;
  // Keeps the renaming of `source` (its bytes before renaming) when there is room.
  void Keep(std::vector<uint8_t> source, std::string names, const std::optional<std::vector<uint8_t>>& renamed);

 private:
  static uint64_t Key(const uint8_t* content, size_t length);
  std::unordered_multimap<uint64_t, TEntry> entries_;
  size_t bytes_ = 0;
};

// TDocument::ReplaceNames with the contents already renamed in this pass at hand (memo may be
// nullptr).
void ReplaceOwnerNames(TDocument& doc, std::vector<uint8_t>& dbuf, int32_t& slen, int32_t nr, bool ispattern,
                       TRenamedContents* memo);

// Appends to `list` an entry of category `kind` and owner `nr` for every resource of the
// dictionary at `pos` (a dictionary written in place counts as TRessRename::kDirectResource);
// fill(entry) completes each.
template <typename Fill>
void AddResourceRenames(TPdfFile& f, TDynaArray<TRessRename>& list, int32_t kind, int32_t pos, int32_t nr,
                        Fill&& fill) {
  ForEachResourceEntry(f, pos, TRessRename::kDirectResource, [&](std::u16string name, int32_t obj, int32_t gen) {
    TRessRename* r = list.Add();
    if (!r) return;
    r->kind = kind;
    r->obj = obj;
    r->gen = gen;
    r->nr = nr;
    r->oldname = std::move(name);
    fill(*r);
  });
}

}  // namespace vellumor
