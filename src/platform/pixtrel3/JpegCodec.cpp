#include "platform/pixtrel3/DibCodecs.h"

namespace vellumor::pixtrel3 {

void ReadJpeg(std::span<const uint8_t>, dib& out) { out = dib{}; }
bool WriteJpeg(const dib&, std::vector<uint8_t>&) { return false; }

}  // namespace vellumor::pixtrel3
