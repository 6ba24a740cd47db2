// A target's own checks: a false one stops the run where it failed, which libFuzzer keeps as a
// crash and the replay reports as one.
#pragma once

namespace fuzzcheck {

inline void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace fuzzcheck
