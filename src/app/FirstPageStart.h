// The start-up's opening of the command line's file: page 1 shown first, the whole file after.
#pragma once

#include <filesystem>
#include <functional>

namespace vellumor {

class TMainForm;

// Whether the start-up may show page 1 before the whole file is read. Off by default, so that the
// tests, the probe's reports and the batch verbs open eagerly; the program turns it on.
void AllowFirstPageStart(bool allow);

// Opens fn as the program's start does. When allowed and the file's first page can be read alone
// (OpenFirstPageOnly), page 1 is opened and shown first; right after its first painting the file
// is opened whole by openthePDFnow. Until then the user's input (keys, mouse, wheel, shortcuts)
// waits and is delivered in order afterwards. Otherwise the file is opened whole at once.
void OpenStartupFile(TMainForm& form, const std::filesystem::path& fn);

// Page 1 is shown and the whole opening has not ended yet.
bool FirstPageStartPending(const TMainForm& form);

// The document holds page 1 of a first-page opening and the whole opening has not begun: what is
// painted of it now is dropped with it.
bool ShowsFirstPageAlone(const TMainForm& form);

// Runs step once the whole opening of a pending first-page start has run (not if the window was
// closed before), at once when none is pending: for start-up work only what the page view's tab
// hides shows.
void AfterFirstPageStart(TMainForm& form, std::function<void()> step);

}  // namespace vellumor
