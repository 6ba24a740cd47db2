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

#include "core/SharedBytes.h"
#include "document/DictValues.h"
#include "interpret/GraphicsResources.h"
#include "interpret/InlineImageDict.h"

namespace vellumor {

class TDocument;
struct TBild;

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

// The same into a block of `arena`, or nothing when no name changes.
std::optional<TSharedBytes> RenameResourceNamesInto(TBytesArena& arena, TPdfFile& scratch, const uint8_t* content,
                                                    size_t length, const TRenameMaps& maps,
                                                    const TInlineColorSpaces& spaces = {});

// Form contents built and renamed during one merging pass, kept for the next form whose stream
// in the file is the same and whose content is built and renamed alike (many copies of one form):
// it then shares the first copy's block instead of being inflated, scanned and held once more.
// Entries refer to the file's bytes and share the forms' blocks, so they hold no content of their
// own.
class TRenamedContents {
 public:
  // The content made of the stream stream[0, length) in the file by `recipe` (how it is built and
  // renamed); nullptr when none is kept.
  const TSharedBytes* Find(const uint8_t* stream, size_t length, const std::string& recipe) const;
  // Keeps `content` as made of that stream; the file's bytes outlive the pass.
  void Keep(const uint8_t* stream, size_t length, std::string recipe, const TSharedBytes& content);

 private:
  struct TEntry {
    const uint8_t* stream;
    size_t length;
    std::string recipe;
    TSharedBytes content;
  };
  std::unordered_multimap<uint64_t, TEntry> entries_;
};

// The new names of one owner's resources, and what its renaming depends on besides the content
// (`key`: one content renamed under equal keys comes out alike). None when the owner has no
// entries, whose content renaming leaves as it is.
struct TOwnerRenames {
  TRenameMaps maps;
  std::string key;
};
std::optional<TOwnerRenames> OwnerRenames(TDocument& doc, int32_t nr, bool ispattern);

// TDocument::ReplaceNames.
void ReplaceOwnerNames(TDocument& doc, std::vector<uint8_t>& dbuf, int32_t& slen, int32_t nr, bool ispattern);

// The content of form `nr` (formpoi, formlen) renamed, into a block of `arena`.
void RenameFormContent(TDocument& doc, TBild& form, int32_t nr, const TOwnerRenames& renames, TBytesArena& arena);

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
