// Fuzzes the metafile player: the input is the metafile's bits. A picture, when one comes out,
// stays within the pixel cap.
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzCheck.h"
#include "core/Limits.h"
#include "platform/gdi/WmfPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vellumor::dib out;
  if (vellumor::gdi::PlayWinMetafile(std::span<const uint8_t>(data, size), out)) {
    fuzzcheck::Check(out.poi != nullptr);
    fuzzcheck::Check(static_cast<int64_t>(vellumor::DibWidth(out)) * vellumor::DibHeight(out) <=
                     vellumor::limits::kMaxWordMetafilePixels);
  }
  vellumor::FreeDib(out);
  return 0;
}
