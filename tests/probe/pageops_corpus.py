#!/usr/bin/env python3
"""Page commands over the corpus against qpdf. For every file pdfinfo and qpdf open without a
password and that is small enough (see MAX_PAGES, MAX_BYTES), the probe runs page steps headless
(pdfprobe --pageop OPS --save DIR) and qpdf makes the same pages:

- page 2 moved before page 1 and old page 3 deleted   qpdf in.pdf --pages in.pdf 2,1,4-z --
- the empty page appended                             qpdf --empty --pages in.pdf empty.dat --
- every page a part file                              qpdf --split-pages
- the file mixed with itself                          qpdf --collate --empty --pages in.pdf in.pdf --
- odd pages turned +90, even pages -90                qpdf --rotate=+90:1-z:odd --rotate=-90:1-z:even
- that rotation removed by turning the content        qpdf --flatten-rotation of qpdf's turned file

and per result: the page count, the text of every page (pdftotext), each page's boxes and
rotation (pdfinfo -box; after the removed rotation only the page size, as the content's origin
may differ) equal; qpdf --check of ours no worse than of the input; the input untouched. The text
is compared only for inputs qpdf --check finds clean, the removed rotation only where qpdf
flattened every page, the boxes not for the files of KNOWN_BOXES.

usage: pageops_corpus.py PDFPROBE EMPTY_DAT CORPUS [--jobs N] [names...]"""
import argparse
import hashlib
import os
import pathlib
import re
import sys
import tempfile
import time

import corpus_runner

TIMEOUT_S = 300
MAX_PAGES = 12
MAX_BYTES = 400_000
# Files whose boxes are no standard for ours: the reason.
KNOWN_BOXES = {
    "issue-449.pdf": "no /MediaBox anywhere: the program takes A4, Poppler and qpdf US letter",
}


def run(argv, text=False, **kw):
    return corpus_runner.run(argv, TIMEOUT_S, text=text, **kw)


def text_of(argv):
    """The tool's text output when it succeeds; an answer about a corpus file (the path in argv)
    comes from the walks' cache."""
    source = next((a for a in argv[1:] if isinstance(a, pathlib.Path)), None)
    r = corpus_runner.run(argv, TIMEOUT_S, source=source)
    return r.stdout if r is not None and r.returncode == 0 else None


def pdfinfo(path):
    return text_of(["pdfinfo", path]) or ""


def pages_of(path):
    m = re.search(r"^Pages:\s+(\d+)", pdfinfo(path), re.M)
    return int(m.group(1)) if m else -1


def page_texts(path):
    out = text_of(["pdftotext", "-layout", path, "-"])
    if out is None:
        return None
    texts = [" ".join(t.split()) for t in out.split("\f")]
    return texts[:-1] if texts and texts[-1] == "" else texts


def pages_and_boxes(path, size_only=False):
    """The page count and per page the lines of pdfinfo -box (size, rotation, the five boxes),
    rounded to 0.1, from one run of pdfinfo."""
    out = text_of(["pdfinfo", "-box", "-f", 1, "-l", 100000, path]) or ""
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    n = int(m.group(1)) if m else -1
    per = {}
    for line in out.splitlines():
        m = re.match(r"^Page\s+(\d+)\s+(\w+):\s+(.*)$", line)
        if not m or m.group(2) not in ("size", "rot", "MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"):
            continue
        if size_only and m.group(2) not in ("size", "rot"):
            continue
        value = m.group(3)
        if m.group(2) == "rot":
            value = str(int(value) % 360)
        elif m.group(2) == "size":
            nums = re.findall(r"[-\d.]+", value)[:2]
            value = " ".join("%.1f" % float(v) for v in nums)
        else:
            value = " ".join("%.1f" % float(v) for v in value.split())
        per.setdefault(int(m.group(1)), []).append((m.group(2), value))
    return n, [per.get(k, []) for k in range(1, n + 1)]


def severity(path):
    r = run(["qpdf", "--check", path], source=path)
    return {0: 0, 3: 1, 2: 2}.get(r.returncode, 3) if r is not None else 3


def compare(name, ours, ref, size_only=False, text=True):
    """Problems of our file against qpdf's."""
    if not ours.exists():
        return ["%s: not written" % name]
    problems = []
    (n, a), (want, b) = pages_and_boxes(ours, size_only), pages_and_boxes(ref, size_only)
    if n != want:
        return ["%s: %d pages, qpdf %d" % (name, n, want)]
    if a != b:
        differ = [k + 1 for k in range(len(a)) if k >= len(b) or a[k] != b[k]]
        first = differ[0] - 1 if differ else 0
        problems.append("%s: boxes differ on pages %s (%s, qpdf %s)" % (name, differ[:8], a[first:first + 1],
                                                                     b[first:first + 1]))
    if text:
        a, b = page_texts(ours), page_texts(ref)
        if a != b:
            differ = [k + 1 for k in range(max(len(a or []), len(b or []))) if (a or [])[k:k + 1] != (b or [])[k:k + 1]]
            problems.append("%s: text differs on pages %s" % (name, differ[:8]))
    return problems


def probe(args, ops, src, outdir):
    """Runs the steps and returns the saved file (outdir/<stem>-pageop.pdf) and the failure."""
    outdir.mkdir(exist_ok=True)
    r = run([args.probe, "--pageop", ops, "--save", outdir, src], env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
            text=True, errors="replace")
    return probe_result(r, outdir, src)


def probe_result(r, outdir, src):
    """The saved file and the failure of a probe run r of the steps on src."""
    out = pathlib.Path(outdir) / (pathlib.Path(src).stem + "-pageop.pdf")
    if r is None:
        return out, "timeout"
    m = re.search(r'"pageop":\{"ok":(true|false),"failure":"((?:[^"\\]|\\.)*)"', r.stdout)
    if not m:
        return out, "no result: " + (r.stdout[-200:] + r.stderr[-200:])
    return out, "" if m.group(1) == "true" else m.group(2) or "not saved"


def pages_if_taken(pdf):
    """The page count of a file the pass takes; None for a file it leaves out."""
    if pdf.stat().st_size > MAX_BYTES or "Encrypted:      yes" in pdfinfo(pdf):
        return None
    n = pages_of(pdf)
    q = text_of(["qpdf", "--show-npages", pdf])
    if n < 1 or n > MAX_PAGES or not q or q.strip() != str(n) or severity(pdf) > 1:
        return None
    return n


def rotation_ops(n):
    odd = ",".join(str(k) for k in range(1, n + 1, 2))
    even = ",".join(str(k) for k in range(2, n + 1, 2))
    return "rotate:%s:+90" % odd + (";rotate:%s:-90" % even if even else "")


def steps_ahead(args, taken, folder):
    """{(step, file): (saved file, failure)} of the steps (reorder, append, mix, split, rotate, and
    unrotate of our turned file), run for every file taken with several files a probe process
    (corpus_runner.probe_each: the steps of one kind share processes whatever their commands)
    before the files are checked; ("parts", file) is the folder of the file's split parts."""
    done = {}

    def each(name, ops_of, files, source_of=lambda f: f):
        outdir = pathlib.Path(folder) / name
        outdir.mkdir(parents=True, exist_ok=True)
        sources = {str(source_of(f)): f for f in files}
        results = corpus_runner.probe_each(
            lambda src: [args.probe, "--pageop", ops_of(sources[str(src)]), "--save", outdir],
            list(map(source_of, files)), lambda src, r: probe_result(r, outdir, src), args.jobs,
            kind=lambda src: name)
        done.update(((name, str(f)), result) for f, result in zip(files, results))

    each("reorder", lambda f: "move:2>1;delete:3", [f for f, n in taken.items() if n >= 3])
    each("append", lambda f: "append:%s" % args.empty, list(taken))
    each("mix", lambda f: "mix:%s" % f, list(taken))
    parts = {str(f): pathlib.Path(folder) / "parts" / str(i) for i, f in enumerate(taken)}
    for p in parts.values():
        p.mkdir(parents=True)
    each("split", lambda f: "split:%s" % (parts[str(f)] / "ours.pdf"), list(taken))
    done.update((("parts", f), p) for f, p in parts.items())
    each("rotate", lambda f: rotation_ops(taken[f]), list(taken))
    turned = [f for f in taken if not done[("rotate", str(f))][1]]
    each("unrotate", lambda f: "unrotate", turned, lambda f: done[("rotate", str(f))][0])
    return done


def check_file(args, pdf, n, digest, ahead):
    """(name, [problems]) for one file taken (n pages, its bytes' digest before any step); ahead
    holds the results of the steps run before (steps_ahead)."""
    problems = []
    own = severity(pdf)
    # On an input qpdf finds damaged, the oracles' text is no standard: Poppler may read our
    # repaired copy where it cannot read qpdf's. Nor on a form that asks for its fields to be drawn:
    # our save draws them (their values become page text), qpdf's copy does not.
    text = own == 0 and not corpus_runner.asks_for_appearances(pdf)
    boxes = pdf.name not in KNOWN_BOXES
    with tempfile.TemporaryDirectory() as tmp:
        t = pathlib.Path(tmp)
        ok = lambda r: r is not None and r.returncode in (0, 3)

        def step(name, ops, ref_argv, ref, src=pdf, size_only=False):
            if not ok(run(ref_argv)):
                return None
            out, failure = ahead.get((name, str(pdf))) or probe(args, ops, src, t / name)
            # A page whose content is not decoded keeps its /Rotate, by design.
            if failure and not failure.endswith("unrotate: not decoded"):
                problems.append("%s: %s" % (name, failure))
            if failure:
                return None
            if severity(out) > own:
                problems.append("%s: qpdf --check finds more than in the input" % name)
            if boxes:
                problems.extend(compare(name, out, ref, size_only, text))
            elif text:
                problems.extend(p for p in compare(name, out, ref, size_only, text) if "boxes differ" not in p)
            return out

        if n >= 3:
            step("reorder", "move:2>1;delete:3", ["qpdf", pdf, "--pages", pdf, "2,1" + (",4-z" if n > 3 else ""), "--",
                                                   t / "reorder.pdf"], t / "reorder.pdf")
        step("append", "append:%s" % args.empty, ["qpdf", "--empty", "--pages", pdf, args.empty, "--", t / "append.pdf"],
             t / "append.pdf")
        step("mix", "mix:%s" % pdf, ["qpdf", "--collate", "--empty", "--pages", pdf, pdf, "--", t / "mix.pdf"],
             t / "mix.pdf")
        turns = rotation_ops(n)
        rotate_ref = ["qpdf", "--rotate=+90:1-z:odd"] + (["--rotate=-90:1-z:even"] if n > 1 else [])
        turned = step("rotate", turns, rotate_ref + [pdf, t / "rotate.pdf"], t / "rotate.pdf")
        # qpdf leaves some pages turned (with annotations it cannot move): no standard then.
        flattened = ok(run(["qpdf", "--flatten-rotation", t / "rotate.pdf", t / "unrotate.pdf"]))
        if turned is not None and flattened and all(
                ("rot", "0") in page for page in pages_and_boxes(t / "unrotate.pdf", True)[1]):
            step("unrotate", "unrotate", ["qpdf", "--flatten-rotation", t / "rotate.pdf", t / "unrotate.pdf"],
                 t / "unrotate.pdf", src=turned, size_only=True)
        # Split: our parts name the page before the extension, qpdf's after a dash.
        (t / "parts").mkdir()
        if ok(run(["qpdf", "--split-pages", pdf, t / "parts" / "ref.pdf"])):
            ours = ahead.get(("parts", str(pdf)), t / "parts")
            out, failure = ahead.get(("split", str(pdf))) or probe(args, "split:%s" % (ours / "ours.pdf"), pdf,
                                                                   t / "split")
            if failure:
                problems.append("split: %s" % failure)
            else:
                refs = sorted((t / "parts").glob("ref-*.pdf"))
                if len(refs) != n:
                    problems.append("split: qpdf wrote %d parts" % len(refs))
                for k, ref in enumerate(refs, 1):
                    found = compare("split part %d" % k, ours / ("ours%d.pdf" % k), ref, text=text)
                    problems.extend(p for p in found if boxes or "boxes differ" not in p)
    if hashlib.sha256(pdf.read_bytes()).hexdigest() != digest:
        problems.append("the input changed")
    return (str(pdf.relative_to(args.corpus)), problems)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("empty")
    ap.add_argument("corpus")
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("only", nargs="*")
    args = ap.parse_args()
    start = time.monotonic()
    pdfs = sorted(p for p in pathlib.Path(args.corpus).rglob("*.pdf") if not args.only or p.name in args.only)
    corpus_runner.sources(args.corpus)
    counts = corpus_runner.walk(pages_if_taken, pdfs, args.jobs)
    taken = {p: n for p, n in zip(pdfs, counts) if n is not None}
    digests = {p: hashlib.sha256(p.read_bytes()).hexdigest() for p in taken}
    compared, failed = 0, 0
    with tempfile.TemporaryDirectory() as folder:
        ahead = steps_ahead(args, taken, folder)
        results = corpus_runner.walk(lambda p: check_file(args, p, taken[p], digests[p], ahead), list(taken), args.jobs,
                                     corpus_runner.file_size)
    for name, problems in results:
        compared += 1
        if problems:
            failed += 1
            print("FAIL %s: %s" % (name, "; ".join(problems)))
    print("%d files compared, %d differ, %.0f s" % (compared, failed, time.monotonic() - start))
    return 1 if failed or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
