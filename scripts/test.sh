#!/usr/bin/env bash
# Installs what is needed, builds Vellumor and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
build="$top/build-test"
# Let ccache hit across clones in other folders (CI builds a fresh clone every time).
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
# Precompiled headers take about a sixth off the Qt side's compile time, but every object built
# with them misses the compiler cache of another clone. They are chosen when the build folder is
# made: with no compiler cache to hit (ccache absent, disabled or empty, as on CI's fresh machine).
options=()
if [ ! -f "$build/CMakeCache.txt" ]; then
  cached=0
  if command -v ccache >/dev/null && [ -z "${CCACHE_DISABLE:-}" ]; then
    cached=$(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" { print $2 }' || true)
  fi
  if [ "${cached:-0}" = 0 ]; then options+=(-DVELLUMOR_PCH=ON); fi
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMOR_SANITIZE=ON -DVELLUMOR_WERROR=ON \
  "${options[@]}" >/dev/null
cmake --build "$build"
# The allocator keeps freed pages instead of handing them back every few seconds: each hand-back
# flushes every thread's address cache, a fifth of a rendering walk's processor time. Allocation
# stacks of five frames in reports; leaks are still looked for at every exit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:allocator_release_to_os_interval_ms=-1:malloc_context_size=5:fast_unwind_on_malloc=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
# Every oracle tool is installed above: a test that finds one missing fails instead of skipping.
export VELLUMOR_REQUIRE_TOOLS=${VELLUMOR_REQUIRE_TOOLS:-1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
