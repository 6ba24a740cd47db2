/*
 * Little CMS serializes the profile to memory, and the finished bytes are then patched in place.
 */
#include "interpret/SrgbProfile.h"

#include <lcms2.h>

#include <algorithm>
#include <iterator>

namespace vellumor {

std::vector<uint8_t> SrgbProfileVersion2() {
  std::vector<uint8_t> out;
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (!profile) return out;
  cmsSetProfileVersion(profile, 2.1);
  cmsUInt32Number size = 0;
  // Without a buffer the call only reports the size needed; the second call fills it.
  if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
    out.resize(size);
    if (!cmsSaveProfileToMem(profile, out.data(), &size)) out.clear();
  }
  cmsCloseProfile(profile);
  // The header's creation time (bytes 24 to 35) fixed.
  static constexpr uint8_t kCreated[12] = {0x07, 0xD0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  // An ICC header takes 128 bytes; anything shorter, such as an empty result, stays unpatched.
  if (out.size() >= 128) std::copy(std::begin(kCreated), std::end(kCreated), out.begin() + 24);
  return out;
}

}  // namespace vellumor
