#include "platform/pixtrel3/DibCodecs.h"

namespace vellumor::pixtrel3 {

void ReadPng(std::span<const uint8_t>, dib& out) { out = dib{}; }
bool WritePng(const dib&, std::vector<uint8_t>&) { return false; }

}  // namespace vellumor::pixtrel3
