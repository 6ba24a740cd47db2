#!/usr/bin/env python3
"""Walks every PDF under a folder once for both page comparisons: one Poppler render of the
source, the probe's --render and --print runs side by side, the comparisons of both kinds through
one rendercompare process a file, and the MuPDF render of the pages that differ from Poppler's. Writes
each file's report rows as JSON lines; compare_renders.py and compare_prints.py read them with
--walk and apply their own floors.

usage: render_walk.py PDFPROBE RENDERCOMPARE FOLDER OUTPUT [--dpi N] [--jobs J]

The first line of OUTPUT gives the resolution; then one line a file: {"file", "result"}, the
result being null for a file Poppler cannot render."""
import json
import os
import sys

from compare_renders import pdfs_under, walk, walk_arguments


def main():
    args = walk_arguments("output").parse_args()
    pdfs = pdfs_under(args.folder)
    if not pdfs:
        print("no PDF files under %s" % args.folder)
        return 1
    partial = args.output + ".part"
    with open(partial, "w", encoding="utf-8") as out:
        out.write(json.dumps({"dpi": args.dpi}) + "\n")
        for pdf, result in walk(args, pdfs, True, True):
            out.write(json.dumps({"file": pdf, "result": result}) + "\n")
    os.replace(partial, args.output)
    print("%d files rendered and printed into %s" % (len(pdfs), args.output))
    return 0


if __name__ == "__main__":
    sys.exit(main())
