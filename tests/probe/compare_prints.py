#!/usr/bin/env python3
"""Prints every PDF under a folder through the probe's print command (--print: 100 %, each sheet
the size of its page's shown box) and compares every printed page, rendered by Poppler, with
Poppler's render of the source's crop box at the same resolution, through rendercompare (sizes
within 1 pixel, 99 % of pixels within 48 per channel after a 3 x 3 blur).

usage: compare_prints.py PDFPROBE RENDERCOMPARE FOLDER REPORT [--dpi N] [--min-share S] [--jobs J]

Files Poppler cannot render are left out. Writes one tab-separated line per page to REPORT (file,
page, verdict, share, printed size, source size) and exits 1 when the share of equal pages is
below --min-share."""
import os
import sys
import tempfile

from compare_renders import compare, corpus_pass, pages_of, password_of, probe_line, run


def one_file(args, pdf):
    rows = []
    kind, password = password_of(pdf)
    popw = (["-opw" if kind == "O" else "-upw", password] if password else [])
    probepw = (["--password", password] if password else [])
    with tempfile.TemporaryDirectory(prefix="vel-print-") as tmp:
        src = run(["pdftoppm", "-cropbox", "-hide-annotations", "-r", str(args.dpi), "-png"] + popw +
                  [pdf, os.path.join(tmp, "src")])
        source = pages_of(tmp, "src")
        if src is None or src.returncode != 0 or not source:
            return None  # Poppler does not render it: not counted
        printdir = os.path.join(tmp, "printed")
        probe = run([args.pdfprobe] + probepw + ["--print", printdir, "--dpi", str(args.dpi), pdf])
        info = probe_line(probe)
        printed = info.get("print", {}).get("file", "")
        prints = {}
        if printed and os.path.exists(printed):
            r = run(["pdftoppm", "-r", str(args.dpi), "-png", printed, os.path.join(tmp, "prn")])
            if r is not None and r.returncode == 0:
                prints = pages_of(tmp, "prn")
        for page in sorted(source):
            if page not in prints:
                rows.append((pdf, page, "missing", 0.0, "", ""))
                continue
            ok, share, refsize = compare(args.rendercompare, prints[page], source[page])
            rows.append((pdf, page, "equal" if ok else "differs", share, "", refsize))
    return rows


def main():
    return corpus_pass(one_file, 0.9, "file\tpage\tverdict\tshare\tprinted\tsource", "%s\t%d\t%s\t%.4f\t%s\t%s",
                       lambda r: r[2] == "equal", "printed pages equal to the source")


if __name__ == "__main__":
    sys.exit(main())
