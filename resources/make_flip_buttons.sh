#!/bin/sh
# Draws the flip-pages site's six buttons (24 x 24 GIFs) with ImageMagick; run from this folder.
set -e
button() { convert -size 24x24 xc:white -fill '#303030' -stroke '#303030' "$@"; }
button -draw 'rectangle 4,5 6,18' -draw 'polygon 19,5 8,11.5 19,18' vcr-start.gif
button -draw 'polygon 17,5 6,11.5 17,18' vcr-previous.gif
button -draw 'polygon 7,5 18,11.5 7,18' vcr-next.gif
button -draw 'polygon 5,5 16,11.5 5,18' -draw 'rectangle 17,5 19,18' vcr-end.gif
button -fill none -strokewidth 2 -draw 'circle 10,10 10,3' -draw 'line 15,15 21,21' \
  -draw 'line 7,10 13,10' -draw 'line 10,7 10,13' magnifying-glass-plus.gif
button -fill none -strokewidth 2 -draw 'circle 10,10 10,3' -draw 'line 15,15 21,21' \
  -draw 'line 7,10 13,10' magnifying-glass-minus.gif
