// The author of annotations the user makes.
#pragma once

#include <string>

namespace vellumor {

// The user's login name (the password database's entry, else $USER), at most 255 characters;
// empty when neither names one.
std::u16string LoginName();

}  // namespace vellumor
