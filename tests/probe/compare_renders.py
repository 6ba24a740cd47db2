#!/usr/bin/env python3
"""Renders every page of every PDF under a folder with the probe (PaintPage's picture
destination, annotations included) and compares each page with Poppler (pdftoppm -cropbox; with
-hide-annotations for pages that have none, so that Poppler's own field appearances do not count
there) and with MuPDF (mutool draw), through rendercompare.

usage: compare_renders.py PDFPROBE RENDERCOMPARE FOLDER REPORT [--dpi N] [--min-share S] [--jobs J]

Files Poppler cannot render are left out. A protected file's password comes from its name (U= user,
O= owner) and goes to every renderer. Writes one tab-separated line per page to REPORT
(file, page, verdict, share against Poppler, share against MuPDF, our size, Poppler's size,
missing pictures) and exits 1 when the share of equal pages is below --min-share."""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile


def run(cmd, timeout=600):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def pages_of(folder, prefix):
    found = {}
    for name in os.listdir(folder):
        m = re.fullmatch(re.escape(prefix) + r"-0*(\d+)\.png", name)
        if m:
            found[int(m.group(1))] = os.path.join(folder, name)
    return found


def compare(tool, ours, ref):
    r = run([tool, ours, ref], timeout=120)
    if r is None or r.returncode == 2 or not r.stdout.strip():
        return False, 0.0, ""
    fields = r.stdout.split()
    return r.returncode == 0, float(fields[0]), "%sx%s" % (fields[3], fields[4])


def password_of(pdf):
    name = os.path.basename(pdf)
    if name.startswith("005-libreoffice-writer-password"):
        return "", "openpassword"
    m = re.search(r"\b([UO])=([^,.]+)", name)
    return (m.group(1), m.group(2)) if m else ("", "")


def probe_line(probe):
    """The JSON line of a probe run that ended normally; {} otherwise."""
    info = {}
    if probe is not None and probe.returncode == 0:
        for line in probe.stdout.splitlines():
            try:
                info = json.loads(line)
            except ValueError:
                pass
    return info


def one_file(args, pdf):
    rows = []
    kind, password = password_of(pdf)
    popw = (["-opw" if kind == "O" else "-upw", password] if password else [])
    probepw = (["--password", password] if password else [])
    mupw = (["-p", password] if password else [])
    with tempfile.TemporaryDirectory(prefix="vel-render-") as tmp:
        pop = run(["pdftoppm", "-cropbox", "-hide-annotations", "-r", str(args.dpi), "-png"] + popw + [pdf,
                   os.path.join(tmp, "pop")])
        poppler = pages_of(tmp, "pop")
        if pop is None or pop.returncode != 0 or not poppler:
            return None  # Poppler does not render it: not counted
        ours_dir = os.path.join(tmp, "ours")
        probe = run([args.pdfprobe] + probepw + ["--render", ours_dir, "--dpi", str(args.dpi), pdf])
        info = probe_line(probe)
        rendered = {r["page"]: r for r in info.get("render", [])}
        # Pages with annotations compare with Poppler's render that shows them.
        if any(r.get("annots", 0) > 0 for r in rendered.values()):
            shown = run(["pdftoppm", "-cropbox", "-r", str(args.dpi), "-png"] + popw + [pdf,
                         os.path.join(tmp, "popa")])
            if shown is not None and shown.returncode == 0:
                withannots = pages_of(tmp, "popa")
                for page, r in rendered.items():
                    if r.get("annots", 0) > 0 and page in withannots:
                        poppler[page] = withannots[page]
        stem = os.path.splitext(os.path.basename(pdf))[0]
        for page in sorted(poppler):
            ours = os.path.join(ours_dir, "%s-%d.png" % (stem, page))
            r = rendered.get(page, {})
            if not os.path.exists(ours):
                rows.append((pdf, page, "missing", 0.0, 0.0, "", "", r.get("missing_pictures", 0)))
                continue
            ok, share, refsize = compare(args.rendercompare, ours, poppler[page])
            verdict, mushare = ("poppler" if ok else "differs"), 0.0
            if not ok:
                mu = os.path.join(tmp, "mu-%d.png" % page)
                run(["mutool", "draw", "-q"] + mupw + ["-r", str(args.dpi), "-o", mu, pdf, str(page)])
                if os.path.exists(mu):
                    muok, mushare, _ = compare(args.rendercompare, ours, mu)
                    if muok:
                        verdict = "mupdf"
            oursize = "%sx%s" % (r.get("width", ""), r.get("height", ""))
            rows.append((pdf, page, verdict, share, mushare, oursize, refsize, r.get("missing_pictures", 0)))
    return rows


def corpus_pass(one_file, min_share, header, row_format, is_equal, label):
    """The command line of a corpus pass: one_file(args, pdf) gives a file's report rows. Writes
    the report and returns the exit status, 0 when the share of equal pages reaches --min-share."""
    ap = argparse.ArgumentParser()
    ap.add_argument("pdfprobe")
    ap.add_argument("rendercompare")
    ap.add_argument("folder")
    ap.add_argument("report")
    ap.add_argument("--dpi", type=int, default=72)
    ap.add_argument("--min-share", type=float, default=min_share)
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    args = ap.parse_args()
    pdfs = []
    for root, _, names in os.walk(args.folder):
        pdfs += [os.path.join(root, n) for n in names if n.lower().endswith(".pdf")]
    pdfs.sort()
    rows = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for result in pool.map(lambda p: one_file(args, p), pdfs):
            if result:
                rows += result
    with open(args.report, "w") as out:
        out.write(header + "\n")
        for row in rows:
            out.write(row_format % row + "\n")
    equal = sum(1 for r in rows if is_equal(r))
    total = len(rows)
    share = equal / total if total else 0.0
    print("%s: %d of %d (%.1f %%), report in %s" % (label, equal, total, 100 * share, args.report))
    return 0 if total and share >= args.min_share else 1


def main():
    return corpus_pass(one_file, 0.95,
                       "file\tpage\tverdict\tshare_poppler\tshare_mupdf\tours\tpoppler\tmissing_pictures",
                       "%s\t%d\t%s\t%.4f\t%.4f\t%s\t%s\t%s", lambda r: r[2] in ("poppler", "mupdf"),
                       "pages equal to Poppler or MuPDF")


if __name__ == "__main__":
    sys.exit(main())
