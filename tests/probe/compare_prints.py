#!/usr/bin/env python3
"""Prints every PDF under a folder through the probe's print command (--print: 100 %, each sheet
the size of its page's shown box) and compares every printed page, rendered by Poppler, with
Poppler's render of the source's crop box at the same resolution (annotations shown on pages that
have them, as they are printed), through rendercompare (sizes within 1 pixel, 99 % of pixels
within 48 per channel after a 3 x 3 blur).

usage: compare_prints.py PDFPROBE RENDERCOMPARE FOLDER REPORT [--dpi N] [--min-share S] [--jobs J]
                         [--walk WALK]

Files Poppler cannot render are left out. Writes one tab-separated line per page to REPORT (file,
page, verdict, share, printed size, source size) and exits 1 when the share of equal pages is
below --min-share. With --walk the rows come from a walk recorded by render_walk.py."""
import sys

from compare_renders import corpus_pass


def main():
    return corpus_pass("print", 0.9, "file\tpage\tverdict\tshare\tprinted\tsource", "%s\t%d\t%s\t%.4f\t%s\t%s",
                       lambda r: r[2] == "equal", "printed pages equal to the source")


if __name__ == "__main__":
    sys.exit(main())
