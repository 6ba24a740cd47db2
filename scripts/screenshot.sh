#!/usr/bin/env bash
# Makes the README's screenshot: starts Vellumor under Xvfb on a corpus page with form fields,
# waits until the window has painted, grabs the screen with xwd and converts it to PNG.
# usage: scripts/screenshot.sh [VELLUMOR_BINARY] [PDF] [OUT.png]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
binary=${1:-$top/build-test/vellumor}
pdf=${2:-$top/../shared/corpus/py-pdf/012-libreoffice-form_libreoffice-form.pdf}
out=${3:-$top/docs/screenshot.png}
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A settings folder of its own: the screenshot does not depend on (or change) the user's options.
export XDG_CONFIG_HOME="$work/config"
xvfb-run -a -s "-screen 0 1280x860x24" bash -c '
  "$1" "$2" &
  pid=$!
  sleep 8
  xwd -root -silent > "$3/screen.xwd"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
' grab "$binary" "$pdf" "$work"
# The window without the empty screen around it.
convert "$work/screen.xwd" -trim +repage "$out"
echo "screenshot written to $out"
