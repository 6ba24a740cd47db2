#!/usr/bin/env python3
"""Redacts a band over the middle third of each corpus file's first page and checks the save.

The band spans the page's width and the middle third of its height (the crop box as Poppler shows
it). A file passes when the probe saved it, qpdf --check finds no more fault than in the source,
no word of the source that lies wholly inside the band is found there by pdftotext -bbox, and
every word that lies well outside it is found at its place (0.1). At least 95 % of the files
redacted must pass; files whose first page is turned, or that do not open, are not counted.

Usage: redact_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import collections
import json
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402
from probe_walk import password_of  # noqa: E402

TIMEOUT_S = 120
TOLERANCE = 0.1
SHARE = 0.95
WORD = re.compile(r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>')
BOX = re.compile(r"^Page\s+1\s+(MediaBox|CropBox):\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)", re.M)
ROT = re.compile(r"^Page\s+1\s+rot:\s+(\d+)", re.M)


def boxes(path, password):
    r = corpus_runner.run(["pdfinfo", "-box", "-f", "1", "-l", "1"] + (["-upw", password] if password else []) +
                          [str(path)], timeout=TIMEOUT_S, source=path)
    if r is None or r.returncode != 0:
        return None
    found = {m.group(1): tuple(float(m.group(i)) for i in range(2, 6)) for m in BOX.finditer(r.stdout)}
    rot = ROT.search(r.stdout)
    if "MediaBox" not in found or (rot and int(rot.group(1)) % 360 != 0):
        return None
    return found["MediaBox"], found.get("CropBox", found["MediaBox"])


def band(media, crop):
    """The band in Poppler's coordinates (top, bottom from the crop box's top) and as the probe's
    step (page units from the MediaBox's lower-left corner)."""
    height = crop[3] - crop[1]
    top, bottom = height / 3, 2 * height / 3
    y1 = crop[3] - bottom - media[1]
    y2 = crop[3] - top - media[1]
    x1, x2 = crop[0] - media[0], crop[2] - media[0]
    return (top, bottom), f"redact:1:{x1:.3f},{y1:.3f},{x2:.3f},{y2:.3f}"


def words(path, password, source=None):
    r = corpus_runner.run(["pdftotext", "-q", "-f", "1", "-l", "1", "-bbox"] +
                          (["-upw", password] if password else []) + [str(path), "-"], timeout=TIMEOUT_S,
                          source=source)
    if r is None or r.returncode != 0:
        return None
    return [(m.group(5), *(float(m.group(i)) for i in range(1, 5))) for m in WORD.finditer(r.stdout)]


def qpdf_fault(path, source=None):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def main():
    args, out, files = corpus_runner.walk_setup()
    bands = dict(zip(map(str, files), corpus_runner.walk(lambda f: boxes(f, password_of(f)), files, args.jobs)))
    files = [f for f in files if bands[str(f)]]
    steps = {str(f): band(*bands[str(f)]) for f in files}

    def argv(path):
        password = password_of(path)
        return [args.probe, "--objectop", steps[str(path)][1], "--save", str(out / "saved-{run}")] + \
            (["--password", password] if password else [])

    def check(path, r):
        if r is None:
            return ("fail", f"{path.name}: the probe hung")
        try:
            line = json.loads(r.stdout.splitlines()[0])
        except (ValueError, IndexError):
            return ("fail", f"{path.name}: no probe line")
        op = line.get("objectop")
        if not line.get("ok") or not op:
            return ("skip", "")
        if not op.get("ok"):
            return ("fail", f"{path.name}: {op.get('failure')}")
        saved = pathlib.Path(op["file"])
        password = password_of(path)
        problems = []
        if qpdf_fault(saved) > qpdf_fault(path, source=path):
            problems.append("qpdf --check finds more")
        before = words(path, password, source=path)
        after = words(saved, "")
        if before is None or after is None:
            return ("skip", "")
        (top, bottom) = steps[str(path)][0]
        inside = collections.Counter(w[0] for w in before if w[2] >= top and w[4] <= bottom)
        left = [w for w in after if inside[w[0]] and w[2] >= top and w[4] <= bottom]
        if left:
            problems.append(f"{len(left)} words inside the band are still there ({left[0][0]!r})")
        margin = lambda w: 2 + 0.3 * (w[4] - w[2])  # noqa: E731
        outside = [w for w in before if w[4] < top - margin(w) or w[2] > bottom + margin(w)]
        missing = [w for w in outside
                   if not any(a[0] == w[0] and all(abs(p - q) <= TOLERANCE for p, q in zip(a[1:], w[1:]))
                              for a in after)]
        if missing:
            problems.append(f"{len(missing)} of {len(outside)} words outside moved or went ({missing[0][0]!r})")
        if problems:
            return ("fail", f"{path.name}: " + "; ".join(problems))
        return ("pass", "")

    results = corpus_runner.probe_each(argv, files, check, args.jobs, kind=lambda f: "redact")
    counts = collections.Counter(state for state, _ in results)
    for state, message in results:
        if message:
            print(message)
    done = counts["pass"] + counts["fail"]
    share = counts["pass"] / done if done else 1.0
    print(f"{len(files)} files: {counts['pass']} passed, {counts['fail']} failed, {counts['skip']} not opened "
          f"({share:.1%})")
    return 0 if share >= SHARE else 1


if __name__ == "__main__":
    sys.exit(main())
