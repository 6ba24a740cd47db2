#!/usr/bin/env python3
"""Renders every page of every PDF under a folder with the probe (PaintPage's picture
destination, annotations included) and compares each page with Poppler (pdftoppm -cropbox; with
-hide-annotations for pages that have none, so that Poppler's own field appearances do not count
there) and with MuPDF (mutool draw), through rendercompare.

usage: compare_renders.py PDFPROBE RENDERCOMPARE FOLDER REPORT [--dpi N] [--min-share S] [--jobs J]
                          [--walk WALK]

Files Poppler cannot render are left out. A protected file's password comes from its name (U= user,
O= owner) and goes to every renderer. Writes one tab-separated line per page to REPORT
(file, page, verdict, share against Poppler, share against MuPDF, our size, Poppler's size,
missing pictures) and exits 1 when the share of equal pages is below --min-share.

With --walk the rows come from a walk recorded by render_walk.py (which renders and prints every
file in one probe run, for this pass and compare_prints.py) instead of a walk of its own."""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import threading

import corpus_runner

COMPARE_TIMEOUT_S = 120  # one pair; a batch of n pairs gets n times this


def run(cmd, timeout=600):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None


def pages_of(folder, prefix):
    found = {}
    for name in os.listdir(folder):
        m = re.fullmatch(re.escape(prefix) + r"-0*(\d+)\.(?:png|ppm)", name)
        if m:
            found[int(m.group(1))] = os.path.join(folder, name)
    return found


def compare_all(tool, pairs):
    """rendercompare's verdict on each (ours, reference) pair, through one process: a list of
    (equal, share, reference size); (False, 0.0, "") for a pair it could not read or answer."""
    if not pairs:
        return []
    text = "".join("%s\t%s\n" % pair for pair in pairs)
    r = None
    try:
        r = subprocess.run([tool, "--list"], input=text, capture_output=True, text=True,
                           timeout=COMPARE_TIMEOUT_S * len(pairs))
    except subprocess.TimeoutExpired:
        pass
    answers = r.stdout.splitlines() if r is not None else []
    results = []
    for i in range(len(pairs)):
        fields = answers[i].split() if i < len(answers) else []
        if len(fields) != 6 or fields[0] == "2":
            results.append((False, 0.0, ""))
        else:
            results.append((fields[0] == "0", float(fields[1]), "%sx%s" % (fields[4], fields[5])))
    return results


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


def walk_file(args, pdf, render, printed, probes, ours_dir):
    """One file's comparisons: {"render": rows, "print": rows} for the kinds asked for, None when
    Poppler cannot render it. probes are the file's probe runs (--render into ours_dir, --print);
    both kinds compare with the same Poppler render of the source (crop box; annotations shown
    only on pages that have them)."""
    kind, password = password_of(pdf)
    popw = (["-opw" if kind == "O" else "-upw", password] if password else [])
    mupw = (["-p", password] if password else [])
    dpi = str(args.dpi)
    with tempfile.TemporaryDirectory(prefix="vel-render-") as tmp:
        # Poppler's pages are read once: uncompressed (PPM), as encoding PNG costs it about as
        # much as the render.
        pop = run(["pdftoppm", "-cropbox", "-hide-annotations", "-r", dpi] + popw + [pdf, os.path.join(tmp, "pop")])
        source = pages_of(tmp, "pop")
        if pop is None or pop.returncode != 0 or not source:
            return None  # Poppler does not render it: not counted
        info = {}
        for probe in probes:
            info.update(probe_line(probe))
        stem = os.path.splitext(os.path.basename(pdf))[0]
        pairs = []  # (ours, reference) for rendercompare, in the order of `wanted`
        wanted = []  # (kind, page)
        rendered = {r["page"]: r for r in info.get("render", [])}
        annotated = {page for page, r in rendered.items() if r.get("annots", 0) > 0}
        annotated |= {i + 1 for i, n in enumerate(info.get("print", {}).get("annots", [])) if n > 0}
        # Pages with annotations, rendered or printed, compare with Poppler's render that shows
        # them.
        poppler = dict(source)
        if annotated:
            shown = run(["pdftoppm", "-cropbox", "-r", dpi] + popw + [pdf, os.path.join(tmp, "popa")])
            if shown is not None and shown.returncode == 0:
                withannots = pages_of(tmp, "popa")
                for page in annotated:
                    if page in withannots:
                        poppler[page] = withannots[page]
        if render:
            for page in sorted(poppler):
                ours = os.path.join(ours_dir, "%s-%d.png" % (stem, page))
                if os.path.exists(ours):
                    pairs.append((ours, poppler[page]))
                    wanted.append(("render", page))
        if printed:
            prints = {}
            printfile = info.get("print", {}).get("file", "")
            if printfile and os.path.exists(printfile):
                r = run(["pdftoppm", "-r", dpi, printfile, os.path.join(tmp, "prn")])
                if r is not None and r.returncode == 0:
                    prints = pages_of(tmp, "prn")
            for page in sorted(source):
                if page in prints:
                    pairs.append((prints[page], poppler[page]))
                    wanted.append(("print", page))
        verdicts = dict(zip(wanted, compare_all(args.rendercompare, pairs)))
        result = {}
        if render:
            # Pages that differ from Poppler's render compare with MuPDF's.
            mupdf = {}
            for page in sorted(source):
                v = verdicts.get(("render", page))
                if v is not None and not v[0]:
                    mu = os.path.join(tmp, "mu-%d.png" % page)
                    run(["mutool", "draw", "-q"] + mupw + ["-r", dpi, "-o", mu, pdf, str(page)])
                    if os.path.exists(mu):
                        mupdf[page] = mu
            ours_of = {page: os.path.join(ours_dir, "%s-%d.png" % (stem, page)) for page in mupdf}
            mu_verdicts = dict(zip(sorted(mupdf), compare_all(args.rendercompare,
                                                              [(ours_of[p], mupdf[p]) for p in sorted(mupdf)])))
            rows = []
            for page in sorted(source):
                r = rendered.get(page, {})
                v = verdicts.get(("render", page))
                if v is None:
                    rows.append((pdf, page, "missing", 0.0, 0.0, "", "", r.get("missing_pictures", 0)))
                    continue
                ok, share, refsize = v
                verdict, mushare = ("poppler" if ok else "differs"), 0.0
                if page in mu_verdicts:
                    muok, mushare, _ = mu_verdicts[page]
                    if muok:
                        verdict = "mupdf"
                    elif getattr(args, "references_agree", False) and page in poppler:
                        # A page the two references paint differently is no verdict on ours.
                        if not compare_all(args.rendercompare, [(mupdf[page], poppler[page])])[0][0]:
                            verdict = "references differ"
                oursize = "%sx%s" % (r.get("width", ""), r.get("height", ""))
                rows.append((pdf, page, verdict, share, mushare, oursize, refsize, r.get("missing_pictures", 0)))
            result["render"] = rows
        if printed:
            rows = []
            for page in sorted(source):
                v = verdicts.get(("print", page))
                if v is None:
                    rows.append((pdf, page, "missing", 0.0, "", ""))
                else:
                    rows.append((pdf, page, "equal" if v[0] else "differs", v[1], "", v[2]))
            result["print"] = rows
    return result


def pdfs_under(folder):
    pdfs = []
    for root, _, names in os.walk(folder):
        pdfs += [os.path.join(root, n) for n in names if n.lower().endswith(".pdf")]
    return sorted(pdfs)


def walk(args, pdfs, render, printed):
    """walk_file over every file, args.jobs at a time: [(pdf, result)] in the order of pdfs. The
    probe renders and prints several files a run (corpus_runner.probe_tasks); rendering and
    printing stay separate runs, so a print never follows a render of the same file in one
    process. A file's comparisons start once its probe runs are in, beside other files' runs, and
    the largest work waiting starts first, so no core waits for the last runs of a step."""
    dpi = str(args.dpi)

    def probe_argv(option, folder):
        def argv(pdf):
            password = password_of(pdf)[1]
            return [args.pdfprobe] + (["--password", password] if password else []) + [option, folder, "--dpi", dpi]
        return argv

    with tempfile.TemporaryDirectory(prefix="vel-walk-") as top:
        ours_dir, print_dir = os.path.join(top, "ours"), os.path.join(top, "printed")
        passes = ([("--render", ours_dir)] if render else []) + ([("--print", print_dir)] if printed else [])
        probes = {pdf: [None] * len(passes) for pdf in pdfs}
        left = {pdf: len(passes) for pdf in pdfs}
        results = {}
        lock = threading.Lock()

        def compare(pdf):
            results[pdf] = walk_file(args, pdf, render, printed, probes[pdf], ours_dir)

        def probed(task, k):
            ready = []
            for pdf, r in task():
                with lock:
                    probes[pdf][k] = r
                    left[pdf] -= 1
                    if left[pdf] == 0:
                        ready.append((os.path.getsize(pdf), lambda pdf=pdf: compare(pdf)))
            return ready

        tasks = []
        for k, (option, folder) in enumerate(passes):
            tasks += [(size, lambda task=task, k=k: probed(task, k))
                      for size, task in corpus_runner.probe_tasks(probe_argv(option, folder), pdfs, lambda f, r: r)]
        tasks += [(os.path.getsize(pdf), lambda pdf=pdf: compare(pdf)) for pdf in pdfs if not passes]
        corpus_runner.run_tasks(tasks, args.jobs)
        return [(pdf, results[pdf]) for pdf in pdfs]


def read_walk(path, folder, dpi, kind):
    """The rows of `kind` recorded by render_walk.py for the files under folder."""
    with open(path, encoding="utf-8") as f:
        head = json.loads(f.readline())
        if head.get("dpi") != dpi:
            raise SystemExit("%s was recorded at %s dpi, not %d" % (path, head.get("dpi"), dpi))
        recorded = {}
        for line in f:
            e = json.loads(line)
            recorded[e["file"]] = e["result"]
    rows = []
    for pdf in pdfs_under(folder):
        if pdf not in recorded:
            raise SystemExit("%s holds no run of %s" % (path, pdf))
        result = recorded[pdf]
        if result is not None:
            if kind not in result:
                raise SystemExit("%s holds no %s rows of %s" % (path, kind, pdf))
            rows += [tuple(row) for row in result[kind]]
    return rows


def walk_arguments(output):
    """The command line shared by the walk and the passes: the tools, the corpus folder, the file
    written (named `output`), the resolution and the number of files walked at once."""
    ap = argparse.ArgumentParser()
    ap.add_argument("pdfprobe")
    ap.add_argument("rendercompare")
    ap.add_argument("folder")
    ap.add_argument(output)
    ap.add_argument("--dpi", type=int, default=72)
    ap.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1))
    return ap


def corpus_pass(kind, min_share, header, row_format, is_equal, label):
    """The command line of a corpus pass over the rows of `kind` ("render" or "print"). Writes
    the report and returns the exit status, 0 when the share of equal pages reaches --min-share."""
    ap = walk_arguments("report")
    ap.add_argument("--min-share", type=float, default=min_share)
    ap.add_argument("--walk")
    args = ap.parse_args()
    if args.walk:
        rows = read_walk(args.walk, args.folder, args.dpi, kind)
    else:
        rows = []
        for _, result in walk(args, pdfs_under(args.folder), kind == "render", kind == "print"):
            if result:
                rows += result[kind]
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
    return corpus_pass("render", 0.95,
                       "file\tpage\tverdict\tshare_poppler\tshare_mupdf\tours\tpoppler\tmissing_pictures",
                       "%s\t%d\t%s\t%.4f\t%.4f\t%s\t%s\t%s", lambda r: r[2] in ("poppler", "mupdf"),
                       "pages equal to Poppler or MuPDF")


if __name__ == "__main__":
    sys.exit(main())
