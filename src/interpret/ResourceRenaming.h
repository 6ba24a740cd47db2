// Renaming a resource inside content bytes, for the resources of forms and patterns that get a
// document-wide name.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vellumor {

// Every occurrence of `oldname` (with its slash) that a blank, a line feed or a carriage return
// follows becomes `newname` and a blank, scanning once from the start without overlaps. Like
// the content scanner that uses the names, it does not look at the context: a name inside a
// string is rewritten too.
std::vector<uint8_t> ReplaceResourceName(const std::vector<uint8_t>& content, std::string_view oldname,
                                         std::string_view newname);

}  // namespace vellumor
