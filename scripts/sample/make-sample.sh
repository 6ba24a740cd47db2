#!/usr/bin/env bash
# Rebuilds resources/sample.pdf, the document the program opens in the README, from sample.ps.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ps2pdf -dPDFSETTINGS=/prepress -dAutoRotatePages=/None "$here/sample.ps" "$here/../../resources/sample.pdf"
