#!/usr/bin/env python3
"""Compares our render of the first pages of every PDF under a folder of files the project has
not been tuned on with Poppler's and MuPDF's (the rule of compare_renders.py). A page both
references paint differently, and a file Poppler refuses, are not counted. Prints the share of
pages equal to one reference and writes one row a page to REPORT.

usage: render_unseen.py PDFPROBE RENDERCOMPARE FOLDER REPORT [--dpi N] [--pages N] [--jobs J]
                        [--min-share S]"""
import sys

from compare_renders import pdfs_under, walk, walk_arguments


def main():
    ap = walk_arguments("report")
    ap.add_argument("--pages", type=int, default=3)
    ap.add_argument("--min-share", type=float, default=0.0)
    args = ap.parse_args()
    args.references_agree = True
    rows = []
    for _, result in walk(args, pdfs_under(args.folder), True, False):
        if result:
            rows += [r for r in result["render"] if r[1] <= args.pages]
    counted = [r for r in rows if r[2] != "references differ"]
    equal = sum(1 for r in counted if r[2] in ("poppler", "mupdf"))
    with open(args.report, "w") as out:
        out.write("file\tpage\tverdict\tshare_poppler\tshare_mupdf\tours\tpoppler\tmissing_pictures\n")
        for r in rows:
            out.write("%s\t%d\t%s\t%.4f\t%.4f\t%s\t%s\t%s\n" % tuple(r))
    share = equal / len(counted) if counted else 0.0
    print("pages equal to Poppler or MuPDF: %d of %d (%.1f %%; %d left out where the references differ), "
          "report in %s" % (equal, len(counted), 100 * share, len(rows) - len(counted), args.report))
    return 0 if counted and share >= args.min_share else 1


if __name__ == "__main__":
    sys.exit(main())
