#!/usr/bin/env python3
"""Transforms one picture, one text block and one path of each corpus file's first page, through
the Selection menu's commands and through the commits the tools make, and checks the saves with
qpdf and Poppler; one form XObject too, as a whole.

For every PDF of a folder (files that need a password are left out) the probe's --gesture, at 96
dpi and 100 %, picks on the first page the first picture, text block, path and form XObject
whose box (a form: its /BBox where it is drawn) overlaps no other painting object's box (`pick`),
and on a fresh open for each transform:

- through the commands: Move... by 0.5 and 0.25 inch (36 units right, 18 down), Scale... 150 %
  about the top-left corner, Rotate... 90, Mirror, Flip, Skew 20 (X);
- through the commits: a picture, form or block dragged 48 and 24 view pixels, zoomed by 1.5,
  turned by 90, mirrored, flipped, skewed 20; a path dragged, its area scaled 150 % and turned 90;

and saves. A save passes when qpdf --check finds no more fault in it than in the source, and
against the file saved unchanged: Poppler's render of its first page at 72 dpi is equal at every
pixel outside the object's box before and after the transform (3 units around them), pdftotext
-bbox reads the same words at the same places outside those boxes, and pdfimages -list gives the
same pictures (the transformed picture alone may change its resolution). A form keeps what it
holds: its pictures (their resolution aside), every letter of the page while its box stays on the
page, and, moved by 36 and -18 units, its words wholly inside its box at their new places.
Files whose first page is turned, has no such object, or that Poppler does not render, are
counted. Besides the folder's files the walk takes a page of its own (formxobject.pdf, written to
OUTDIR): a form XObject holding words, a picture and a line, drawn under a translation between two
lines of words. Prints one line a failure and the counts.

Usage: transform_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [--sample K] [--kinds K,...] [FILE_NAME...]

--sample K takes every K-th file of the sorted list (the test run's share of the walk); --kinds
transforms only objects of these kinds (picture, block, path, form).
"""
import argparse
import collections
import json
import pathlib
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
import pdfwrite  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402
from probe_walk import password_of  # noqa: E402
from restyle_corpus import same_words, words  # noqa: E402

TIMEOUT_S = 120
MARGIN = 3          # units around the boxes left out of the comparison
TOLERANCE = 24      # grey levels

KINDS = ("picture", "block", "path", "form")
# The runs that move by 36 units right and 18 down.
MOVES = ("move", "commit-drag_48_24")
COMMANDS = {
    "move": "answer TMoveForm MoveXEd=0.5 MoveYEd=0.25 ok\ncommand MoveSelectedObjects",
    "scale": "answer TScaleForm ScaleEd=150 ComboBox1=1 RadioButton1=1 ok\ncommand ScaleSelectionAction",
    "rotate": "answer TRotateForm WinkelEd=90 ok\ncommand RotateAction",
    "mirror": "command MirrorSelectedAction",
    "flip": "command FlipSelected",
    "skew": "answer TSkewForm WinkelEd=20 Winkel2Ed=0 ok\ncommand SkewSelectedObjects",
}
COMMITS = {
    "picture": ["drag 48 24", "zoom 1.5", "rotate 90", "mirror", "flip", "skew 20 0"],
    "form": ["drag 48 24", "zoom 1.5", "rotate 90", "mirror", "flip", "skew 20 0"],
    "block": ["drag 48 24", "zoom 1.5", "rotate 90", "mirror", "flip", "skew 20 0"],
    "path": ["drag 48 24", "change 150 0", "change 100 90"],
}


def runs(kinds=KINDS):
    """[(name, kind, script lines)] of every transform."""
    out = []
    for kind in kinds:
        for op, lines in COMMANDS.items():
            out.append((f"{kind}-{op}", kind, lines))
        for op in COMMITS[kind]:
            # A form is committed as the picture it is drawn as.
            committed = "picture" if kind == "form" else kind
            out.append((f"{kind}-commit-{op.replace(' ', '_')}", kind, f"commit {committed} picked {op}"))
    return out


def form_page(path):
    """Writes the walk's own page: a form holding words, a picture and a line, between words."""
    picture = bytes((x * 7 + y * 3) % 256 for y in range(16) for x in range(16))
    form = "q 60 0 0 40 10 10 cm /Im1 Do Q BT /F1 12 Tf 10 60 Td (Inside the form) Tj ET 0 0 1 RG 2 w 5 5 m 150 5 l S"
    page = ("BT /F1 12 Tf 72 740 Td (Words above it) Tj ET q 1 0 0 1 200 300 cm /Fm1 Do Q "
            "BT /F1 10 Tf 72 100 Td (Words below it) Tj ET")
    path.write_bytes(pdfwrite.build([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> /XObject << /Fm1 6 0 R >> >> >>",
        pdfwrite.stream("", page),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        pdfwrite.stream("/Type /XObject /Subtype /Form /BBox [0 0 160 80] "
                        "/Resources << /Font << /F1 5 0 R >> /XObject << /Im1 7 0 R >> >>", form),
        pdfwrite.stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                        "/BitsPerComponent 8", picture),
    ]))
    return path


def first_line(r):
    if r is None or not r.stdout:
        return None
    try:
        return json.loads(r.stdout.splitlines()[0])
    except ValueError:
        return None


def render(path, folder):
    """(width, height, grey bytes) of the first page at 72 dpi, or None."""
    folder.mkdir(parents=True, exist_ok=True)
    stem = folder / "page"
    r = corpus_runner.run(["pdftoppm", "-gray", "-r", "72", "-f", "1", "-l", "1", "-singlefile", str(path),
                           str(stem)], timeout=TIMEOUT_S)
    pgm = stem.with_suffix(".pgm")
    if r is None or r.returncode != 0 or not pgm.exists():
        return None
    data = pgm.read_bytes()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at + 1:at + 1 + w * h]


def qpdf_check(path):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S)
    return 2 if r is None else qpdf_severity(r.returncode)


def words_outside(ws, boxes, pagebox):
    """The words (pdftotext's units from the page's top left) clear of the boxes (page units)."""
    if ws is None:
        return None
    x1, y2 = pagebox[0], pagebox[3]
    skip = [(bx1 - MARGIN, by1 - MARGIN, bx2 + MARGIN, by2 + MARGIN) for bx1, by1, bx2, by2 in boxes]

    def clear(w):
        wx1, wx2, wy1, wy2 = x1 + w[1], x1 + w[3], y2 - w[4], y2 - w[2]
        return all(wx2 < s[0] or wx1 > s[2] or wy2 < s[1] or wy1 > s[3] for s in skip)
    return [w for w in ws if clear(w)]


def pictures(path):
    """pdfimages -list's rows of the first page: kind, size, colour, coding and resolution (the
    object numbers and stream sizes left out: a save may number and pack anew); the resolution
    last."""
    r = corpus_runner.run(["pdfimages", "-list", "-f", "1", "-l", "1", str(path)], timeout=TIMEOUT_S)
    if r is None or r.returncode != 0:
        return None
    rows = []
    for line in r.stdout.splitlines()[2:]:
        f = line.split()
        if len(f) >= 14:
            rows.append(tuple(f[2:10] + f[12:14]))
    return rows


def letters(ws):
    return sorted("".join(w[0] for w in ws))


def words_inside(ws, box, pagebox, dx=0.0, dy=0.0):
    """The words wholly inside the box (page units), moved by dx, dy (page units, y up), in
    pdftotext's units."""
    x1, y2 = pagebox[0], pagebox[3]
    inside = []
    for w in ws:
        wx1, wx2, wy1, wy2 = x1 + w[1], x1 + w[3], y2 - w[4], y2 - w[2]
        if box[0] - MARGIN <= wx1 and wx2 <= box[2] + MARGIN and box[1] - MARGIN <= wy1 and wy2 <= box[3] + MARGIN:
            inside.append((w[0], w[1] + dx, w[2] - dy, w[3] + dx, w[4] - dy))
    return sorted(inside)


def form_kept(srcwords, gotwords, srcpictures, got_pictures, info, moved):
    """What a transformed form lost of what it holds: a list of faults."""
    faults = []
    if srcpictures is not None and got_pictures is not None and \
            collections.Counter(p[:-2] for p in srcpictures) != collections.Counter(p[:-2] for p in got_pictures):
        faults.append("pdfimages lists other pictures in or around the form")
    if srcwords is None or gotwords is None:
        return faults
    page, after = info["pagebox"], info["after"]
    onpage = page[0] <= after[0] and page[1] <= after[1] and after[2] <= page[2] and after[3] <= page[3]
    if onpage and letters(srcwords) != letters(gotwords):
        faults.append("pdftotext reads other letters on the page")
    if moved and onpage:
        shifted = words_inside(srcwords, info["box"], page, 36, -18)
        if not same_words(shifted, words_inside(gotwords, after, page)):
            faults.append("pdftotext reads the form's words elsewhere than 36, -18 units away")
    return faults


def differing(before, after, boxes, pagebox):
    """Pixels outside the boxes (page units) where the two renders differ."""
    w, h, a = before
    w2, h2, b = after
    if (w, h) != (w2, h2):
        return -1
    if a == b:
        return 0
    x1, y2 = pagebox[0], pagebox[3]
    skip = [(bx1 - MARGIN, by1 - MARGIN, bx2 + MARGIN, by2 + MARGIN) for bx1, by1, bx2, by2 in boxes]
    n = 0
    for py in range(h):
        row = py * w
        y = y2 - py - 0.5
        for px in range(w):
            if abs(a[row + px] - b[row + px]) <= TOLERANCE:
                continue
            x = x1 + px + 0.5
            if any(s[0] <= x <= s[2] and s[1] <= y <= s[3] for s in skip):
                continue
            n += 1
    return n


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("folder")
    ap.add_argument("outdir")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--sample", type=int, default=1)
    ap.add_argument("--kinds", default=",".join(KINDS))
    ap.add_argument("names", nargs="*")
    args = ap.parse_args(argv)
    kinds = [k for k in args.kinds.split(",") if k in KINDS]
    out = pathlib.Path(args.outdir)
    shutil.rmtree(out, ignore_errors=True)
    (out / "scripts").mkdir(parents=True)
    files = sorted(p for p in pathlib.Path(args.folder).rglob("*.pdf")
                   if not password_of(p) and (not args.names or p.name in args.names))
    files = files[::max(1, args.sample)]
    if not args.names:
        (out / "own").mkdir()
        files.append(form_page(out / "own" / "formxobject.pdf"))
    failures, counts = [], {"checked": 0, "none": 0, "turned": 0, "unrendered": 0, "forms": 0}

    # Which kinds each file has an object of: one pass that only looks.
    found = {}
    script = out / "scripts" / "pickable.txt"
    script.write_text("zoom 100\npage 1\nfit\npickable\n")
    plain = {}

    def pickable(f, r):
        info = first_line(r)
        if not info or not info.get("ok") or "pickable" not in info:
            return
        if info.get("saved"):
            plain[str(f)] = pathlib.Path(info["saved"])
        if info.get("rotate", 0) != 0:
            counts["turned"] += len(info["pickable"])
        else:
            found[str(f)] = set(info["pickable"])

    corpus_runner.probe_each([args.probe, "--gesture", str(script), "--save", str(out / "plain-{run}")], files,
                             pickable, args.jobs, timeout=TIMEOUT_S)
    counts["none"] = sum(1 for f in files for kind in kinds if kind not in found.get(str(f), ())) - counts["turned"]

    sources = {}

    def source_render(f):
        if str(f) not in sources:
            base = plain.get(str(f))
            sources[str(f)] = (render(base, out / "renders" / f.stem) if base else None, qpdf_check(f),
                               words(base) if base else None, pictures(base) if base else None)
        return sources[str(f)]

    for name, kind, lines in runs(kinds):
        script = out / "scripts" / f"{name}.txt"
        script.write_text(f"check LanguageEnglish1\nzoom 100\npage 1\nfit\npick {kind}\n{lines}\n")
        chosen = [f for f in files if kind in found.get(str(f), ())]

        def check(f, r, name=name, kind=kind):
            where = f"{f.parent.name}/{f.name} {name}"
            info = first_line(r)
            if info is None:
                failures.append(f"{where}: the run failed" + ("" if r is None else f" ({r.stderr[-300:]})"))
                return
            if "unknown" in info or not info.get("saved") or not info.get("modified"):
                failures.append(f"{where}: nothing transformed ({info})")
                return
            saved = pathlib.Path(info["saved"])
            src, severity, srcwords, srcpictures = source_render(f)
            if qpdf_check(saved) > severity:
                failures.append(f"{where}: qpdf --check finds more fault in the save than in the source")
            boxes = [info["box"], info["after"]]
            gotwords = words(saved)
            before, after = words_outside(srcwords, boxes, info["pagebox"]), \
                words_outside(gotwords, boxes, info["pagebox"])
            if before is not None and not same_words(before, after):
                failures.append(f"{where}: pdftotext reads other words outside the object's boxes")
            got_pictures = pictures(saved)
            if srcpictures is not None:
                lost = collections.Counter(srcpictures) - collections.Counter(got_pictures or [])
                if got_pictures is None or len(got_pictures) != len(srcpictures) or \
                        (kind != "form" and sum(lost.values()) > (1 if kind == "picture" else 0)):
                    failures.append(f"{where}: pdfimages lists other pictures ({dict(lost)})")
            if kind == "form":
                moved = name.split("-", 1)[1] in MOVES
                failures.extend(f"{where}: {fault}"
                                for fault in form_kept(srcwords, gotwords, srcpictures, got_pictures, info, moved))
                counts["forms"] += 1
            if src is None:
                counts["unrendered"] += 1
                return
            got = render(saved, saved.parent / (saved.stem + ".render"))
            if got is None:
                failures.append(f"{where}: Poppler does not render the save")
                return
            n = differing(src, got, boxes, info["pagebox"])
            if n != 0:
                failures.append(f"{where}: {n} pixels differ outside the object's boxes {info['box']} -> "
                                f"{info['after']}" if n > 0 else f"{where}: the render changed its size")
            counts["checked"] += 1

        corpus_runner.probe_each([args.probe, "--gesture", str(script), "--save", str(out / name / "{run}")], chosen,
                                 check, args.jobs, timeout=TIMEOUT_S)
    for line in failures:
        print("FAIL", line)
    print(f"{len(files)} files; {counts['checked']} transforms checked ({counts['forms']} of forms); "
          f"{counts['none']} kinds of object missing "
          f"on a first page, {counts['turned']} on a turned one; {counts['unrendered']} transforms of pages Poppler "
          f"does not render; {len(failures)} failures")
    return 1 if failures or not counts["checked"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
