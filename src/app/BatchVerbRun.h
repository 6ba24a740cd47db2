// Whether this process runs a batch verb: set once the command line names one, for the rest of
// the run. Its window is never seen, so neither the page view nor the progress is painted.
#pragma once

namespace vellumor {

bool BatchVerbRunning();
// The batch forms of the command line, on standard error.
void PrintBatchUsage();
// Drops Qt's notes about a session without a desktop (windows the offscreen platform cannot size,
// no runtime folder); every other message goes
// where it went before. Installed before the application is made.
void QuietOffscreenWarnings();

}  // namespace vellumor
