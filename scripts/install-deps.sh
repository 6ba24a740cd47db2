#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Vellumor needs.
# Idempotent: packages already present are left alone. Needs root (or sudo).
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev
  # platform and libraries
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-svg-dev libgl-dev
  zlib1g-dev libjpeg62-turbo-dev libpng-dev libfreetype-dev libfontconfig-dev
  liblcms2-dev libopenjp2-7-dev libjbig2dec0-dev libssl-dev libsane-dev libidn-dev
  # the browser that draws a web page into a picture ("Insert web site as picture...")
  chromium-headless-shell
  # Windows metafile records of the exports
  libuemf-dev
  # the bitmap editor's GIF and TIFF files
  libgif-dev libtiff-dev
  # mesh shadings are painted through Cairo's mesh patterns
  libcairo2-dev
  # the spell check's main word list, and hunspell as its oracle
  libhunspell-dev hunspell-en-us hunspell
  # fonts the program maps the standard faces to
  fonts-liberation2 fonts-urw-base35 fonts-dejavu-core fontconfig
  # a Japanese TrueType face and the CMaps its text is read back through
  fonts-ipafont-gothic poppler-data
  # a Chinese, Japanese and Korean face for CJK fonts a file names but does not embed
  fonts-droid-fallback
  # oracles for the tests
  qpdf poppler-utils mupdf-tools ghostscript imagemagick openssl libopenjp2-tools python3-fonttools
  # a CMYK ICC profile (Ghostscript's) and Little CMS's calculator for the colour tests
  libgs-common liblcms2-utils
  # fax and JBIG2 oracles, and libtiff for the group 4 benchmark
  jbig2dec libtiff-tools libtiff-dev
  # netpbm reads and writes the Amiga pictures ImageMagick does not know
  netpbm
  # a display for trying the program: xvfb-run, and xwd for screenshots
  xvfb xauth x11-apps
  # a German locale: numbers must not follow it
  locales
  # handing a copy to the print system (lp) and to the mail client (xdg-email)
  cups-client xdg-utils
  # readers of the drawing exports: ezdxf audits DXF, rsvg-convert renders SVG, xmllint parses it
  python3-ezdxf librsvg2-bin libxml2-utils emf2svg
  # peers of the drawing export benchmarks: DXF from PostScript, lines traced in a picture
  pstoedit potrace
  # scanimage, the scan tests' oracle over the scanner library's test backend
  sane-utils
  # heap peaks of the save benchmark, ours and qpdf's alike
  heaptrack
  # oracles of the Word reader's tests
  antiword catdoc python3-olefile python3-pil
  # reading the scanned-page editor's results back
  tesseract-ocr
  # numbers behind the bitmap editor's filter comparisons
  python3-numpy
  # RTF, metafile and word-processor oracles of the text exports
  unrtf libwmf-bin libreoffice-writer-nogui
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
