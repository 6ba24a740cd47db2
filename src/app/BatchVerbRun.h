// Whether this process runs a batch verb: set once the command line names one, for the rest of
// the run. Its window is never seen, so neither the page view nor the progress is painted.
#pragma once

#include <QString>

namespace vellumor {

bool BatchVerbRunning();
// Verb words compare with only the letters a to z upper-cased, whatever the locale.
QString AsciiUpper(const QString& text);
// The file name's extension is `upper` (given in capitals), in any case.
bool HasExtension(const QString& name, const char* upper);
// The batch forms of the command line, on standard error.
void PrintBatchUsage();
// Drops Qt's notes about a session without a desktop (windows the offscreen platform cannot size,
// no runtime folder); every other message goes
// where it went before. Installed before the application is made.
void QuietOffscreenWarnings();

}  // namespace vellumor
