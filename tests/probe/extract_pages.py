#!/usr/bin/env python3
""""Extract pages..." run through pdfprobe --extract on corpus files of five pages or more: pages
2 and 4 must come out as `qpdf in.pdf --pages in.pdf 2,4 -- out.pdf` gives them (pdftotext of each
page, pdfinfo page sizes), the output clean by qpdf --check and the source untouched.

usage: extract_pages.py PDFPROBE CORPUS"""
import hashlib
import json
import pathlib
import re
import subprocess
import sys
import tempfile

TIMEOUT_S = 300
FILES = [
    "py-pdf/009-pdflatex-geotopo_GeoTopo-komprimiert.pdf",
    "py-pdf/007-imagemagick-images_imagemagick-images.pdf",
    "qpdf/c-object-streams.pdf",
    "qpdf/V4-aes.pdf",
    "qpdf/issue-202.pdf",
]


def run(argv):
    return subprocess.run([str(a) for a in argv], capture_output=True, timeout=TIMEOUT_S)


def page_texts(pdf, count):
    return [run(["pdftotext", "-f", k, "-l", k, "-layout", pdf, "-"]).stdout for k in range(1, count + 1)]


def page_sizes(pdf):
    info = run(["pdfinfo", "-f", 1, "-l", 99, pdf]).stdout.decode("latin-1")
    return re.findall(r"Page +\d+ size: +([\d.]+ x [\d.]+)", info)


def main():
    probe, corpus = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    failures = []
    tried = 0
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        for name in FILES:
            source = corpus / name
            if not source.exists():
                continue
            pages = int(re.search(rb"Pages: +(\d+)", run(["pdfinfo", source]).stdout).group(1))
            if pages < 5:
                continue
            tried += 1
            before = hashlib.sha256(source.read_bytes()).hexdigest()
            ours, theirs = tmp / (source.stem + "-ours.pdf"), tmp / (source.stem + "-qpdf.pdf")
            out = run([probe, "--extract", ours, "2,4", source])
            line = json.loads(out.stdout.decode().splitlines()[0]) if out.stdout else {}
            extract = line.get("extract", {})
            if not extract.get("ok") or extract.get("pages") != 2:
                failures.append("%s: extract %s" % (name, extract))
                continue
            check = run(["qpdf", "--check", ours])
            if run(["qpdf", source, "--pages", source, "2,4", "--", theirs]).returncode != 0:
                # qpdf cannot read the source (ours repaired it): the output must still be valid,
                # though it keeps faults of the source's objects (qpdf warns about those).
                if check.returncode not in (0, 3):
                    failures.append("%s: qpdf --check %s" % (name, check.stdout[-300:]))
                continue
            if check.returncode != 0:
                failures.append("%s: qpdf --check %s" % (name, check.stdout[-300:]))
            if page_texts(ours, 2) != page_texts(theirs, 2):
                failures.append("%s: page text differs from qpdf's extract" % name)
            if page_sizes(ours) != page_sizes(theirs):
                failures.append("%s: page sizes %s, qpdf %s" % (name, page_sizes(ours), page_sizes(theirs)))
            if hashlib.sha256(source.read_bytes()).hexdigest() != before:
                failures.append("%s: source changed" % name)
    if tried == 0:
        print("SKIP: no corpus file of five pages or more")
        return 0
    for f in failures:
        print("FAIL", f)
    print("%d files, %d failures" % (tried, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
