// Opening a web address in the user's browser. The addresses come from the translation
// dictionary, a file anyone may edit, so only plain http and https addresses are opened: a
// dictionary must not be able to launch a program or open a local file.
#pragma once

#include <QString>
#include <string>

namespace vellumor {

// True for a well-formed http or https URL with a host.
bool IsOpenableWebAddress(const QString& address);

// Opens the address with the system's default browser; refuses (returns false) anything
// IsOpenableWebAddress rejects. Also false when the system could not open it.
bool OpenWebAddress(const std::u16string& address);

}  // namespace vellumor
