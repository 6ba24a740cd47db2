// The process's private temporary folder. Temporary files (decrypted copies, images handed to
// decoders) live only here: the folder is mode 0700, its name is unguessable, and it is removed
// with everything in it when the program ends.
#pragma once

#include <filesystem>

namespace vellumor {

// Creates the folder on first use (under std::filesystem::temp_directory_path) and returns it.
// Throws std::filesystem::filesystem_error when it cannot be created.
std::filesystem::path PrivateTempFolder();

// Removes the folder and its files; the next PrivateTempFolder() makes a new one. Called by the
// application at exit and by an atexit hook as a fallback.
void RemovePrivateTempFolder();

}  // namespace vellumor
