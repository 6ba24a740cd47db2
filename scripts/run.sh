#!/usr/bin/env bash
# Installs what is needed, builds Vellumor and starts it on the bundled sample document.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
build="$top/build"
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLUMOR_TESTS=OFF >/dev/null
cmake --build "$build" --target vellumor
exec "$build/vellumor" "$top/resources/sample.pdf"
