// Heavy pages more than one benchmark works on.
#pragma once

#include <cstddef>
#include <filesystem>

namespace bench {

// One page of 65,869 separate strokes (its content 2.2 MB, its size in contentbytes when asked),
// written to the temporary folder.
std::filesystem::path StrokesPage(size_t* contentbytes = nullptr);

}  // namespace bench
