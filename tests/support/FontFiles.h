// Installed font files the font tests read: Debian's fonts-liberation2, fonts-urw-base35 and
// fonts-dejavu, which the set-up installs.
#pragma once

#include <filesystem>

namespace testsupport {

inline const std::filesystem::path kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const std::filesystem::path kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
inline const std::filesystem::path kNimbusSansType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
inline const std::filesystem::path kStandardSymbolsType1 = "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1";
inline const std::filesystem::path kNimbusSansOpenType = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
inline const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace testsupport
