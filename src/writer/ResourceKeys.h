// The /Resources key of each resource kind of the writer (index TResKind, 1 to 7).
#pragma once

namespace vellumor {

inline constexpr const char* kResourceKindKey[8] = {"", "/ColorSpace", "/XObject", "/ExtGState", "/Font",
                                                    "/Pattern", "/Shading", "/Properties"};

}  // namespace vellumor
