// What a written file still breaks of PDF/A-1b, read from its bytes. A PDF/A save writes its
// file, has it checked here, and claims PDF/A only when nothing is found: the writer copies
// kept objects byte for byte, so only the written file tells what the copy carried along.
//
// The check reads the file as the writer writes it (a classic cross-reference table, no object
// streams). It is strict in the safe direction: an object that no page uses still counts, so a
// finding may be one a validator would pass over, never the other way round for the rules it
// knows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vellumor {

// One sentence per kind of breach, each once, in the order first met; empty when none is found.
std::vector<std::string> FindPdfaBreaches(std::span<const uint8_t> file);

}  // namespace vellumor
