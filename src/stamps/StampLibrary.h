// The stamp library file "velstamps.dat": N, the N stamps (sizes, the name in Windows-1252, the
// picture's header, colour table and rows), then four optional sections (text settings,
// transparency, the names in UTF-16, the all-pages flag), each present only while bytes are left
// before it. Little-endian, no signature.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stamps/Stamp.h"

namespace vellumor {

// The whole file for the library.
std::string WriteStampLibrary(const std::vector<TStamp>& stamps);

// Reads a whole file. False for a damaged one (a count, a size or a picture that the bytes left
// cannot hold, an unknown colour depth, a file ending inside a section); `stamps` is then empty.
bool ReadStampLibrary(std::string_view bytes, std::vector<TStamp>& stamps);

// The library's file name in the settings folder.
inline constexpr const char* kStampLibraryFile = "velstamps.dat";

}  // namespace vellumor
