// Scans of content bytes that need no interpretation: the operators and the name operands as the
// content interpreter reads them, with inline-image data passed over.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "interpret/InlineImageDict.h"

namespace vellumor {

class TPdfFile;

// Calls each(token, offset, isoperator) for every token of content[0, len) in order; the data of
// inline images are not tokens (their size by the colour space /CS names, found through `spaces`).
// `scratch` lends its cursor and is left as it was.
void ForEachContentToken(TPdfFile& scratch, const uint8_t* content, int32_t len,
                         const std::function<void(std::string_view token, int32_t offset, bool isoperator)>& each,
                         const TInlineColorSpaces& spaces = {});

// Calls each(name) for every name operand of content[0, len), whatever its operator: the names
// a content may use as resources (marked-content properties included), and the colour space an
// inline image names.
void ForEachContentName(TPdfFile& scratch, const uint8_t* content, int32_t len,
                        const std::function<void(std::string_view name)>& each, const TInlineColorSpaces& spaces = {});

// The number of "q" operators the content leaves without their "Q".
int32_t UnmatchedSaves(TPdfFile& scratch, const uint8_t* content, int32_t len, const TInlineColorSpaces& spaces = {});

}  // namespace vellumor
