/*
 * Both functions share one generator, created on first use with a seed from std::random_device.
 */
#include "core/Random.h"

#include <random>

namespace vellumor {

namespace {
std::mt19937& generator() {
  static std::mt19937 g{std::random_device{}()};
  return g;
}
}  // namespace

void SeedRandom(uint32_t seed) { generator().seed(seed); }

uint32_t RandomBelow(uint32_t n) {
  // Without this, n - 1 would wrap to 4294967295.
  if (n == 0) return 0;
  return std::uniform_int_distribution<uint32_t>(0, n - 1)(generator());
}

}  // namespace vellumor
