#include "platform/pixtrel3/DibCodecs.h"

namespace vellumor::pixtrel3 {

void ReadJpeg2000(std::span<const uint8_t>, dib& out) { out = dib{}; }
bool WriteJpeg2000(const dib&, std::vector<uint8_t>&) { return false; }

}  // namespace vellumor::pixtrel3
