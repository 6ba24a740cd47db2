#!/usr/bin/env python3
"""Drags one annotation per corpus file with the Pointer tool and checks that the save holds the
move and nothing else.

For every PDF of a folder (files that need a password are left out) the probe reads the
annotations and saves the file unchanged (the plain save). On the first page with an annotation
a press can take (a note, free text, stamp, link, square, circle or text field, shown, at least
4 units wide and high, its middle on the page and under no later annotation), the probe's
--gesture presses at its middle with the Pointer tool at 96 dpi and 100 %, drags it 30 page
pixels right and 20 down and saves again. The dragged save must pass qpdf --check as well as the
plain save does; qpdf --json of the two must show the annotation (and its pop-up) moved by 22.5
units right and 15 down (within a unit: the rectangle lands on whole pixels), and every other
annotation and field of every page as in the plain save (compare_annotations.compare_saved).

Usage: drag_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import argparse
import copy
import json
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import compare_saved, expected_annotations, numbers, qpdf_severity  # noqa: E402
from probe_walk import password_of  # noqa: E402

TIMEOUT_S = 120
DX, DY = 30, 20            # page pixels
SHIFT = (DX * 0.75, -DY * 0.75)  # units at 96 dpi and 100 %: right and down
DRAGGABLE = {1, 2, 3, 8, 10, 11}  # note, free text, stamp, link, square, circle; text fields too
HIDDEN = 2 | 32                   # /F Hidden, NoView


def first_line(r):
    if r is None or not r.stdout:
        return None
    try:
        return json.loads(r.stdout.splitlines()[0])
    except ValueError:
        return None


def inside(x, y, rect):
    return rect[0] <= x <= rect[2] and rect[1] <= y <= rect[3]


def choose(info):
    """(page, index) of the first annotation a press at its middle takes, or None."""
    boxes = info.get("boxes", [])
    for p, records in enumerate(info.get("annotations", [])):
        crop = boxes[p]["crop"] if p < len(boxes) else None
        for i, a in enumerate(records):
            kind, rect = a["kind"], a["rect"]
            if not (kind in DRAGGABLE or (kind == 7 and a["ft"] != "/Btn" and a["btn"] == 0)):
                continue
            if a["F"] & HIDDEN or rect[2] - rect[0] < 4 or rect[3] - rect[1] < 4:
                continue
            x, y = (rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2
            if crop and not inside(x, y, crop):
                continue
            # The press takes the last annotation under the pointer.
            if any(b["kind"] != 0 and inside(x, y, b["rect"]) for b in records[i + 1:]):
                continue
            return p + 1, i
    return None


def qpdf_json(path):
    r = corpus_runner.run(["qpdf", "--json", "--json-key=pages", "--json-key=qpdf", "--json-key=acroform", str(path)],
                          timeout=TIMEOUT_S, text=False)
    if r is None or r.returncode not in (0, 3) or not r.stdout:
        return None
    try:
        return json.loads(r.stdout.decode("utf-8", "replace"))
    except json.JSONDecodeError:
        return None


def qpdf_check(path):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S)
    return 2 if r is None else qpdf_severity(r.returncode)


def rect_of(d, objects):
    r = numbers(d.get("/Rect"), objects)
    return [min(r[0], r[2]), min(r[1], r[3]), max(r[0], r[2]), max(r[1], r[3])] if len(r) >= 4 else None


def check_drag(name, plain_path, drag_path, page, index, failures):
    """The dragged save against the plain one; True when the annotation was found and checked."""
    if qpdf_check(drag_path) > qpdf_check(plain_path):
        failures.append(f"{name}: qpdf --check finds more fault in the dragged save than in the plain one")
    plain, drag = qpdf_json(plain_path), qpdf_json(drag_path)
    if plain is None or drag is None:
        failures.append(f"{name}: qpdf cannot read the {'plain' if plain is None else 'dragged'} save")
        return False
    want, got = expected_annotations(plain), expected_annotations(drag)
    if len(want) < page or len(got) < page or len(want[page - 1]) <= index or len(got[page - 1]) <= index:
        failures.append(f"{name}: annotation {index} of page {page} is missing from a save")
        return False
    # The moved annotation and the pop-up that follows it, by their places in /Annots.
    refs = [ref for ref, _ in want[page - 1]]
    moved = [index]
    popup = want[page - 1][index][1].get("/Popup") if isinstance(want[page - 1][index][1], dict) else None
    if isinstance(popup, str) and popup in refs:
        moved.append(refs.index(popup))
    patched = copy.deepcopy(plain)
    patched_entries = expected_annotations(patched)[page - 1]
    objects, drag_objects = plain["qpdf"][1], drag["qpdf"][1]
    for i in moved:
        a, b = want[page - 1][i][1], got[page - 1][i][1]
        ra, rb = (rect_of(a, objects), rect_of(b, drag_objects)) if isinstance(b, dict) else (None, None)
        if ra is None or rb is None:
            failures.append(f"{name}: page {page} annotation {i + 1} has no rectangle")
            continue
        expect = [ra[0] + SHIFT[0], ra[1] + SHIFT[1], ra[2] + SHIFT[0], ra[3] + SHIFT[1]]
        if any(abs(u - v) > 1.0 for u, v in zip(rb, expect)):
            failures.append(f"{name}: page {page} annotation {i + 1} ({a.get('/Subtype')}) at {rb}, "
                            f"expected {expect}")
        # Everything else is held against the plain save.
        patched_entries[i][1]["/Rect"] = list(rb)
    compare_saved(name, patched, drag, failures, [])
    return True


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("folder")
    ap.add_argument("outdir")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("names", nargs="*")
    args = ap.parse_args(argv)
    out = pathlib.Path(args.outdir)
    shutil.rmtree(out, ignore_errors=True)
    (out / "scripts").mkdir(parents=True)
    files = sorted(p for p in pathlib.Path(args.folder).rglob("*.pdf")
                   if not password_of(p) and (not args.names or p.name in args.names))

    failures = []
    plain = {}

    def read(f, r):
        info = first_line(r)
        if info and info.get("ok") and info.get("save", {}).get("result") == 1:
            plain[str(f)] = info

    corpus_runner.probe_each([args.probe, "--annotations", "--save", str(out / "plain-{run}")], files, read,
                             args.jobs, timeout=TIMEOUT_S)
    chosen = {}
    for f in files:
        info = plain.get(str(f))
        where = choose(info) if info else None
        if where:
            chosen[str(f)] = where

    def script(f):
        page, index = chosen[str(f)]
        path = out / "scripts" / f"p{page}-a{index}.txt"
        if not path.exists():
            path.write_text(f"tool Zeiger1Btn\nzoom 100\npage {page}\ndragannot {index} {DX} {DY}\n")
        return [args.probe, "--gesture", str(path), "--save", str(out / "drag-{run}")]

    candidates = [f for f in files if str(f) in chosen]
    for f in candidates:
        script(f)
    checked = 0

    def dragged(f, r):
        nonlocal checked
        page, index = chosen[str(f)]
        info = first_line(r)
        name = f"{f.parent.name}/{f.name}"
        if info is None:
            failures.append(f"{name}: the gesture run failed" + ("" if r is None else f" ({r.stderr[-300:]})"))
            return
        if not info.get("modified") or not info.get("saved") or "unknown" in info:
            failures.append(f"{name}: the drag of annotation {index} on page {page} changed nothing ({info})")
            return
        plain_path = pathlib.Path(plain[str(f)]["save"]["file"]) if "file" in plain[str(f)].get("save", {}) else None
        if plain_path is None:
            plain_path = next(out.glob(f"plain-*/{f.stem}.pdf"), None)
        if plain_path is None:
            failures.append(f"{name}: the plain save is not to be found")
            return
        if check_drag(name, plain_path, pathlib.Path(info["saved"]), page, index, failures):
            checked += 1

    corpus_runner.probe_each(script, candidates, dragged, args.jobs, batch=1, timeout=TIMEOUT_S)
    for line in failures:
        print("FAIL", line)
    print(f"{len(files)} files, {len(plain)} saved plain, {len(candidates)} with an annotation to drag, "
          f"{checked} checked, {len(failures)} failures")
    return 1 if failures or not checked else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
