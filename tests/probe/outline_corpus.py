#!/usr/bin/env python3
"""Turns the text of each corpus file's first page into outlines and checks the save.

For every PDF of a folder (files that need a password take it) the probe's --objectop converts
every text run of page 1 and saves. A file passes when

- qpdf --check finds no more fault in the save than in the probe's save of the file unchanged,
- pdftotext finds no word on page 1 but those of its annotations (the page read with its content
  emptied) unless runs were kept as text (those are reported), and reads page 2 as in the
  unchanged save,
- Poppler's render of page 1 at 150 dpi equals that of the unchanged save by rendercompare's
  rule.

Our own render of page 1 is compared the same way and its differences are counted, not failed:
the painter fills a glyph's path heavier than it draws the glyph. Prints one line a failure, the
files with runs kept, and the counts.

Usage: outline_corpus.py PDFPROBE RENDERCOMPARE FOLDER OUTDIR [--jobs N] [--sample K] [FILE_NAME...]"""
import argparse
import json
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402
from probe_walk import password_of  # noqa: E402

TIMEOUT_S = 120
OPS = "outline:1:all"


def text_of(path, page, password):
    r = corpus_runner.run(["pdftotext", "-q", "-f", str(page), "-l", str(page)] +
                          (["-opw", password, "-upw", password] if password else []) + [str(path), "-"], timeout=TIMEOUT_S)
    return None if r is None or r.returncode != 0 else " ".join(r.stdout.split())


def qpdf_fault(path):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S)
    return 2 if r is None else qpdf_severity(r.returncode)


def render(path, stem, password):
    r = corpus_runner.run(["pdftoppm", "-q", "-r", "150", "-f", "1", "-l", "1", "-singlefile", "-png"] +
                          (["-opw", password, "-upw", password] if password else []) + [str(path), str(stem)], timeout=TIMEOUT_S)
    png = pathlib.Path(str(stem) + ".png")
    return png if r is not None and png.exists() else None


def our_render(probe, path, folder, password):
    folder.mkdir(parents=True, exist_ok=True)
    corpus_runner.run([probe, "--render", str(folder), "--dpi", "150", "--pages", "1"] +
                      (["--password", password] if password else []) + [str(path)], timeout=TIMEOUT_S)
    png = folder / (path.stem + "-1.png")
    return png if png.exists() else None


def same_render(rendercompare, a, b):
    r = subprocess.run([rendercompare, str(a), str(b)], capture_output=True, text=True, timeout=TIMEOUT_S)
    return r.returncode == 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("rendercompare")
    ap.add_argument("folder")
    ap.add_argument("outdir")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--sample", type=int, default=1, help="every K-th file only")
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    out = pathlib.Path(args.outdir)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    corpus_runner.sources(args.folder)
    files = sorted(pathlib.Path(args.folder).rglob("*.pdf"))
    if args.names:
        files = [f for f in files if f.name in args.names]
    files = files[::max(args.sample, 1)]

    def plain_argv(path):
        password = password_of(path)
        return [args.probe, "--save", str(out / "plain-{run}")] + (["--password", password] if password else [])

    def plain_file(path, r):
        try:
            return json.loads(r.stdout.splitlines()[0])["save"]["file"]
        except (AttributeError, ValueError, IndexError, KeyError, TypeError):
            return None

    plain = dict(zip(map(str, files), corpus_runner.probe_each(plain_argv, files, plain_file, args.jobs)))

    def argv(path):
        password = password_of(path)
        return [args.probe, "--objectop", OPS, "--save", str(out / "saved-{run}")] + \
            (["--password", password] if password else [])

    def check(path, r):
        if r is None:
            return ("fail", f"{path.name}: the probe hung", 0, True)
        try:
            line = json.loads(r.stdout.splitlines()[0])
        except (ValueError, IndexError):
            return ("fail", f"{path.name}: no probe line", 0, True)
        op = line.get("objectop") if line.get("ok") else None
        unchanged = plain.get(str(path))
        if not op or not unchanged:
            return ("skip", "", 0, True)
        if not op.get("ok"):
            if "no such page" in (op.get("failure") or ""):
                return ("skip", "", 0, True)
            return ("fail", f"{path.name}: {op.get('failure')}", 0, True)
        saved = pathlib.Path(op["file"])
        kept = op.get("leftalone", 0)
        if op.get("changed", 0) == 0:
            return ("empty", "", kept, True)
        problems = []
        if qpdf_fault(saved) > qpdf_fault(unchanged):
            problems.append("qpdf --check finds more")
        password = password_of(path)
        words = text_of(saved, 1, password)
        if kept == 0 and words:
            annotations = set((text_of(emptied.get(str(path)), 1, password) or "").split()) \
                if emptied.get(str(path)) else set()
            left = [w for w in words.split() if w not in annotations]
            if left:
                problems.append(f"page 1 still reads {' '.join(left)[:40]!r}")
        if text_of(saved, 2, password) != text_of(unchanged, 2, password):
            problems.append("page 2 reads differently")
        a = render(unchanged, out / f"{saved.stem}-before", password)
        b = render(saved, out / f"{saved.stem}-after", password)
        if a is None or b is None or not same_render(args.rendercompare, b, a):
            problems.append("page 1 renders differently")
        a = our_render(args.probe, pathlib.Path(unchanged), out / f"{saved.stem}-ours-before", password)
        b = our_render(args.probe, saved, out / f"{saved.stem}-ours-after", password)
        ours = a is not None and b is not None and same_render(args.rendercompare, b, a)
        if problems:
            return ("fail", f"{path.name}: " + "; ".join(problems), kept, ours)
        return ("pass", "", kept, ours)

    def emptied_argv(path):
        password = password_of(path)
        return [args.probe, "--objectop", "source:1:/dev/null", "--save", str(out / "emptied-{run}")] + \
            (["--password", password] if password else [])

    def emptied_file(path, r):
        try:
            return json.loads(r.stdout.splitlines()[0])["objectop"]["file"] or None
        except (AttributeError, ValueError, IndexError, KeyError, TypeError):
            return None

    emptied = dict(zip(map(str, files), corpus_runner.probe_each(emptied_argv, files, emptied_file, args.jobs)))
    results = corpus_runner.probe_each(argv, files, check, args.jobs)
    counts = {"pass": 0, "fail": 0, "skip": 0, "empty": 0}
    keptfiles = oursdiffer = 0
    for (state, message, kept, ours), path in zip(results, files):
        counts[state] += 1
        if not ours:
            oursdiffer += 1
            print(f"{path.name}: our render of page 1 differs")
        if message:
            print(message)
        if kept:
            keptfiles += 1
            print(f"{path.name}: {kept} runs kept as text")
    print(f"{len(files)} files: {counts['pass']} converted and passed, {counts['fail']} failed, "
          f"{counts['empty']} without text, {counts['skip']} not opened; runs kept in {keptfiles}; "
          f"our render differs in {oursdiffer}")
    return 1 if counts["fail"] else 0


if __name__ == "__main__":
    sys.exit(main())
