#!/usr/bin/env python3
"""Copies the first page's objects of each corpus file onto a new page through the probe.

For every PDF of a folder (files that need a password are left out) the probe's --copypage 1
adds an empty page at the end, selects every object of page 1, copies them into the object
clipboard, pastes them on top of the new page and saves. A file passes when

- qpdf --check finds no more fault in the save than in the source,
- pdftotext reads the same characters on the new page as on page 1 (white space left out;
  not asked of a file with a form, whose fields' text is annotations, which are no page
  objects),
- pdffonts lists on the new page only fonts of page 1 (by name and whether embedded), some
  when page 1 shows text, and
- Poppler's renders of page 1 and the new page (36 dpi, grey, anchored at the pages' lower
  left corners, over the part both pages cover) differ in at most 1 % of their pixels.

Files the program does not open and first pages without an object are not counted. At least
95 % of the counted files must pass; the others are listed. Prints one line a failure and the
counts.

Usage: paste_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import collections
import pathlib
import re
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402

TIMEOUT_S = 120
DPI = 36
# A pixel differs when its grey values are this far apart; antialiased edges move by a pixel
# when the new page's box is a fraction of a unit higher.
PIXEL_STEP = 96
SHARE_LIMIT = 0.01


def run(args, source=None):
    r = corpus_runner.run(args, timeout=TIMEOUT_S, source=source)
    return None if r is None or r.returncode != 0 else r.stdout


def page_count(path):
    out = run(["pdfinfo", str(path)]) or ""
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else 0


def qpdf_fault(path, source=None):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def fonts(path, page):
    out = run(["pdffonts", "-f", str(page), "-l", str(page), str(path)])
    if out is None:
        return None
    found = collections.Counter()
    for line in out.splitlines()[2:]:
        parts = line.split()
        if len(parts) >= 5:
            # Name and whether embedded: the column after the type's words is "emb".
            emb = parts[-5] if len(parts) >= 7 else ""
            found[(parts[0], emb)] = 1
    return found


def grey(path, page, folder):
    stem = pathlib.Path(folder) / f"p{page}"
    if run(["pdftoppm", "-r", str(DPI), "-gray", "-f", str(page), "-l", str(page), "-singlefile", str(path),
            str(stem)]) is None:
        return None
    data = (stem.with_suffix(".pgm")).read_bytes()
    head = data.split(maxsplit=4)
    w, h = int(head[1]), int(head[2])
    return w, h, data[len(data) - w * h:]


def render_share(path, last):
    with tempfile.TemporaryDirectory() as d:
        a, b = grey(path, 1, d), grey(path, last, d)
    if a is None or b is None:
        return None
    (wa, ha, pa), (wb, hb, pb) = a, b
    w, h = min(wa, wb), min(ha, hb)
    if w == 0 or h == 0:
        return 0.0
    differ = 0
    for y in range(h):
        ra = pa[(ha - h + y) * wa:(ha - h + y) * wa + w]
        rb = pb[(hb - h + y) * wb:(hb - h + y) * wb + w]
        differ += sum(1 for x, z in zip(ra, rb) if abs(x - z) > PIXEL_STEP)
    return differ / (w * h)


def check(name, source, saved, pages, failures):
    problems = []
    if qpdf_fault(saved) > qpdf_fault(source, source):
        problems.append("qpdf --check finds more fault in the save than in the source")
    last = page_count(saved)
    if last != pages:
        problems.append(f"the save has {last} pages, not {pages}")
    else:
        plain = re.compile(r"[\s\u200e\u200f\u202a-\u202e]+")
        before = run(["pdftotext", "-q", "-f", "1", "-l", "1", str(saved), "-"]) or ""
        after = run(["pdftotext", "-q", "-f", str(last), "-l", str(last), str(saved), "-"]) or ""
        had, has = collections.Counter(plain.sub("", before)), collections.Counter(plain.sub("", after))
        form = re.search(r"^Form:\s+(?!none)", run(["pdfinfo", str(source)], source) or "", re.M)
        if had != has and not form:
            lost, new = had - has, has - had
            problems.append(f"the text differs: {''.join(lost.elements())[:20]!r} missing, "
                            f"{''.join(new.elements())[:20]!r} more")
        # pdffonts lists a page's font resources, used or not: the new page names only fonts
        # page 1 has (the same, embedded or not), and some when page 1 shows text.
        f1, fn = fonts(saved, 1), fonts(saved, last)
        if f1 is not None and fn is not None:
            if set(fn) - set(f1):
                problems.append(f"the new page has fonts page 1 lacks: {sorted(set(fn) - set(f1))[:3]}")
            if had and not fn:
                problems.append("the new page lists no font")
        share = render_share(saved, last)
        if share is None:
            problems.append("Poppler cannot render the pages")
        elif share > SHARE_LIMIT:
            problems.append(f"the renders differ in {share:.1%} of the pixels")
    failures.extend(f"{name}: {p}" for p in problems)
    return not problems


def main(argv):
    args, out, files = corpus_runner.walk_setup(argv, with_passwords=False)
    failures = []
    passed = counted = 0

    def pasted(f, r):
        nonlocal passed, counted
        name = f"{f.parent.name}/{f.name}"
        line = r.stdout.splitlines()[0] if r is not None and r.stdout else ""
        saved = re.search(r'"saved":"([^"]+)"', line)
        if r is not None and ('"opened":false' in line or '"copied":0' in line):
            return  # not opened, or nothing on the page to copy
        counted += 1
        newpage = re.search(r'"newpage":(\d+)', line)
        if r is None:
            failures.append(f"{name}: the probe hung")
        elif '"ok":true' not in line:
            failures.append(f"{name}: the copy and paste failed ({r.stderr[-300:]})")
        elif saved is None:
            failures.append(f"{name}: the save failed")
        elif check(name, f, pathlib.Path(saved.group(1)), int(newpage.group(1)), failures):
            passed += 1

    corpus_runner.probe_each([args.probe, "--copypage", "1", "--save", str(out / "saved-{run}")], files, pasted,
                             args.jobs, timeout=TIMEOUT_S)
    for line in failures:
        print("FAIL", line)
    share = passed / counted if counted else 1.0
    print(f"{len(files)} files, {counted} counted, {passed} passed ({share:.1%}), {len(failures)} failures")
    return 0 if share >= 0.95 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
