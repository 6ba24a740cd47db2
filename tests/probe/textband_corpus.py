#!/usr/bin/env python3
"""Bands all text of each corpus file's first page with the Pointer tool and drags it, then
checks the save with qpdf and Poppler.

For every PDF of a folder (files that need a password are left out) the probe's --gesture, at
96 dpi and 100 %, checks "Select only text objects", draws a rubber band over the whole first
page, presses inside the selection frame's border band and drags it 10 page pixels right and 10
down (Alt held: no snapping to text edges), and saves. A page passes when

- qpdf --check finds no more fault in the save than in the source,
- pdftotext -bbox reads the same words as in the source (the reading order may change where
  moved text meets text that stays: an annotation's), and
- every word moved 7.5 units right and 7.5 down in the unturned page (turned by /Rotate in
  Poppler's frame), within 0.1, but for words an annotation's appearance draws: those stay.

Pages without words are not counted. At least 95 % of the counted pages must pass, and every
failure that KNOWN does not list fails the walk. Prints one line a failure, the counts and the
CPU seconds of the walk and its tools.

Usage: textband_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import collections
import json
import pathlib
import re
import resource
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import expected_annotations, numbers, qpdf_severity  # noqa: E402

TIMEOUT_S = 120
DX = DY = 10        # page pixels of the unturned page
SHIFT = DX * 0.75   # units at 96 dpi and 100 %
TOLERANCE = 0.1
SCRIPT = f"""tool Zeiger1Btn
check SelectTextCheck
zoom 100
page 1
fit
bandpage
dragselection {DX} {DY} alt
"""

# First pages whose words do not all move, and why. Listed on every run, failing none.
KNOWN = {
}

WORD = re.compile(r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>')
PAGE = re.compile(r'<page width="([-0-9.]+)" height="([-0-9.]+)">')


def words(path, source=None):
    """[(text, xmin, ymin, xmax, ymax)] of the first page as Poppler reads it, or None."""
    r = corpus_runner.run(["pdftotext", "-q", "-f", "1", "-l", "1", "-bbox", str(path), "-"], timeout=TIMEOUT_S,
                          source=source)
    if r is None or r.returncode != 0:
        return None
    return [(m.group(5), *(float(m.group(i)) for i in range(1, 5))) for m in WORD.finditer(r.stdout)]


def qpdf_fault(path, source=None):
    """0 clean, 1 warnings, 2 errors or a hang, as qpdf --check finds the file."""
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def rotation(path, source=None):
    """The first page's /Rotate as pdfinfo reads it (0, 90, 180 or 270)."""
    r = corpus_runner.run(["pdfinfo", "-f", "1", "-l", "1", str(path)], timeout=TIMEOUT_S, source=source)
    m = re.search(r"Page\s+1 rot:\s+(-?\d+)", r.stdout if r else "")
    return int(m.group(1)) % 360 if m else 0


def annotation_boxes(path):
    """The first page's annotation rectangles in Poppler's frame of an unturned page (x from the
    crop box's left, y down from its top), each grown by a unit; [] when qpdf cannot read them."""
    r = corpus_runner.run(["qpdf", "--json", "--json-key=pages", "--json-key=qpdf", str(path)], timeout=TIMEOUT_S,
                          source=path)
    box = corpus_runner.run(["pdfinfo", "-box", "-f", "1", "-l", "1", str(path)], timeout=TIMEOUT_S, source=path)
    m = re.search(r"Page\s+1 CropBox:\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)", box.stdout if box else "")
    if r is None or r.returncode not in (0, 3) or not m:
        return []
    try:
        data = json.loads(r.stdout)
        pages = expected_annotations(data)
    except (ValueError, KeyError, IndexError, TypeError):
        return []
    left, top = float(m.group(1)), float(m.group(4))
    boxes = []
    for _, d in pages[0] if pages else []:
        rect = numbers(d.get("/Rect"), data["qpdf"][1]) if isinstance(d, dict) else []
        if len(rect) >= 4:
            x1, x2 = sorted((rect[0], rect[2]))
            y1, y2 = sorted((rect[1], rect[3]))
            boxes.append((x1 - left - 1, top - y2 - 1, x2 - left + 1, top - y1 + 1))
    return boxes


def expected_shift(rotate):
    """The drag (right, down) of the unturned page in Poppler's frame, which shows the page
    turned clockwise by /Rotate."""
    return {0: (SHIFT, SHIFT), 90: (-SHIFT, SHIFT), 180: (-SHIFT, -SHIFT), 270: (SHIFT, -SHIFT)}[rotate]


def check(name, source, saved, failures):
    """Whether the first page of the save passes; appends the reasons it does not."""
    before = words(source, source)
    problems = []
    if qpdf_fault(saved) > qpdf_fault(source, source):
        problems.append("qpdf --check finds more fault in the save than in the source")
    after = words(saved)
    form = before is not None and corpus_runner.asks_for_appearances(source)
    if form:
        # A form that asks readers to draw its fields: the save draws them where Poppler drew its
        # own, so the words inside fields are no standard; the page's own words must still move.
        fields = annotation_boxes(source) if rotation(source, source) == 0 else []
        before = [w for w in before
                  if not any(w[1] <= x2 and x1 <= w[3] and w[2] <= y2 and y1 <= w[4] for x1, y1, x2, y2 in fields)]
    if after is None:
        problems.append("pdftotext cannot read the save")
    elif not form and collections.Counter(w[0] for w in after) != collections.Counter(w[0] for w in before):
        problems.append(f"the text changed ({len(before)} words, now {len(after)})")
    else:
        rotate = rotation(source, source)
        dx, dy = expected_shift(rotate)
        left = list(after)

        def take(word, sx, sy):
            for i, b in enumerate(left):
                if b[0] == word[0] and all(abs(b[k] - word[k] - (sx if k % 2 else sy)) <= TOLERANCE for k in range(1, 5)):
                    return left.pop(i)
            return None

        boxes = None
        off = []
        for a in before:
            if take(a, dx, dy):
                continue
            if boxes is None:
                boxes = annotation_boxes(source) if rotate == 0 else []
            # A field's text may hang out of its rectangle: meeting it is enough.
            if any(a[1] <= x2 and x1 <= a[3] and a[2] <= y2 and y1 <= a[4] for x1, y1, x2, y2 in boxes) and \
                    take(a, 0, 0):
                continue
            off.append(a[0])
        if off:
            problems.append(f"{len(off)} of {len(before)} words did not move by ({dx}, {dy}): {off[:5]}")
    failures.extend(f"{name}: {p}" for p in problems)
    return not problems


def main(argv):
    args, out, files = corpus_runner.walk_setup(argv, with_passwords=False)
    script = out / "band-and-drag.txt"
    script.write_text(SCRIPT)
    # Only pages Poppler finds words on count.
    with_text = [f for f in files if words(f, f)]

    failures, known = [], []
    passed = 0

    def moved(f, r):
        nonlocal passed
        name = f"{f.parent.name}/{f.name}"
        found = []
        line = r.stdout.splitlines()[0] if r is not None and r.stdout else ""
        saved = re.search(r'"saved":"([^"]+)"', line)
        if r is None:
            found.append(f"{name}: the gesture run hung")
        elif '"ok":true' not in line:
            found.append(f"{name}: the gesture run failed ({r.stderr[-300:]})")
        elif '"unknown"' in line:
            found.append(f"{name}: a step of the gesture found nothing to act on ({line.strip()})")
        elif saved is None:
            found.append(f"{name}: the save failed")
        elif check(name, f, pathlib.Path(saved.group(1)), found):
            passed += 1
        for reason in found:
            (known if f.name in KNOWN else failures).append(reason)

    corpus_runner.probe_each([args.probe, "--gesture", str(script), "--save", str(out / "saved-{run}")], with_text,
                             moved, args.jobs, timeout=TIMEOUT_S)
    for line in known:
        print("KNOWN", line, "--", KNOWN[line.split(": ", 1)[0].split("/")[-1]])
    for line in failures:
        print("FAIL", line)
    usage = resource.getrusage(resource.RUSAGE_SELF), resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = sum(u.ru_utime + u.ru_stime for u in usage)
    share = passed / len(with_text) if with_text else 1.0
    print(f"{len(files)} files, {len(with_text)} first pages with words, {passed} passed ({share:.1%}), "
          f"{len(known)} known, {len(failures)} failures; {cpu:.0f} CPU seconds")
    return 1 if failures or share < 0.95 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
