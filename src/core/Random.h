// The one seedable generator behind the program's random choices (resource-name digits, state
// names, filler colours). Not for anything secret: keys and IDs take OpenSSL's bytes.
#pragma once

#include <cstdint>

namespace vellumor {

// Restarts the sequence; tests seed it to get the same choices every run.
void SeedRandom(uint32_t seed);
// A number from 0 to n - 1 (0 when n is 0).
uint32_t RandomBelow(uint32_t n);

}  // namespace vellumor
