// Opening a web address in the user's browser. The addresses come from the translation
// dictionary, a file anyone may edit, so only plain http and https addresses are opened: a
// dictionary must not be able to launch a program or open a local file.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QUrl;

namespace vellumor {

// True for a well-formed http or https URL with a host.
bool IsOpenableWebAddress(const QString& address);

// Opens the address with the system's default browser; refuses (returns false) anything
// IsOpenableWebAddress rejects. Also false when the system could not open it.
bool OpenWebAddress(const std::u16string& address);

// Links in documents: only http and https addresses with a host and mailto addresses with a
// recipient. Anything else (a file, a program, javascript:) is never opened.
bool IsDocumentLinkAddress(const QString& address);
// Shows where a document's link leads and opens it when the user agrees; a refused address is
// shown as not followed. True when it was handed to the system.
bool OpenDocumentLink(const std::u16string& address);

// Tests: the function that hands an accepted address to the system (empty: the system's own).
void SetWebAddressOpener(std::function<bool(const QUrl&)> opener);

}  // namespace vellumor
