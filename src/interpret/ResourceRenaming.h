// Renaming the resources of forms, patterns and appearance streams, which get document-wide
// names: their entries in a rename list, and the names inside content bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/DictValues.h"
#include "interpret/GraphicsResources.h"

namespace vellumor {

// Every occurrence of `oldname` (with its slash) that a blank, a line feed or a carriage return
// follows becomes `newname` and a blank, scanning once from the start without overlaps. Like
// the content scanner that uses the names, it does not look at the context: a name inside a
// string is rewritten too.
std::vector<uint8_t> ReplaceResourceName(const std::vector<uint8_t>& content, std::string_view oldname,
                                         std::string_view newname);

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
