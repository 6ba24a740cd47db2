// Whether this process runs a batch verb: set once the command line names one, for the rest of
// the run. Its window is never seen, so neither the page view nor the progress is painted.
#pragma once

namespace vellumor {

bool BatchVerbRunning();

}  // namespace vellumor
