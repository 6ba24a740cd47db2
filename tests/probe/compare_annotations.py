#!/usr/bin/env python3
"""Compares the annotation and field records the program reads with qpdf's view of the same file,
for every PDF of a folder that the program opens and qpdf reads (`qpdf --json`):

- per page, the records of the page's /Annots entries, in order: subtype, rectangle (normalised,
  within 0.01 units), /F, and the point counts of ink, polygon and polyline annotations (points)
  and of text markup (quadrilaterals);
- per field that qpdf lists (one per widget): full name, field type, field flags, value, whether
  it is a radio button or a check box, the choices of a choice field (those given as one string:
  qpdf leaves out pairs of export value and display text) and the widget's appearance state, all
  as the program sees them through the widget's parents.

The records come from the probe's --annotations (`"annotations"`: per page, the page's /Annots
entries first, then the parent fields read with them). A protected file's password comes from its
name, as in the other corpus passes. With `--walk FILE` the probe's runs come from probe_walk.py's
record of the corpus instead of running it here. Known differences are listed in DEVIATIONS with
their reason; they are reported, not failed.

Usage: compare_annotations.py PDFPROBE FOLDER [--walk FILE] [FILE_NAME...]"""
import json
import pathlib
import re
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from probe_walk import password_of, run_probe, take_walk_option  # noqa: E402

TIMEOUT_S = 120
REF = re.compile(r"^(\d+) (\d+) R$")

# (file name, what differs) -> why. "what" is the first word of the failure line after the file.
DEVIATIONS = {
    ("017-unreadable-meta-data_unreadablemetadata.pdf", "pages"):
        "the catalog's /Pages names no object: the program takes the page objects that name it as "
        "/Parent (qpdf lists no page)",
}


def qpdf_json(path: pathlib.Path, password: str):
    """qpdf's pages, objects and form fields, or None when qpdf cannot read the file."""
    pw = [f"--password={password}"] if password else []
    r = subprocess.run(["qpdf", *pw, "--json", "--json-key=pages", "--json-key=qpdf", "--json-key=acroform",
                        str(path)], capture_output=True, timeout=TIMEOUT_S)
    if r.returncode not in (0, 3) or not r.stdout:
        return None
    try:
        return json.loads(r.stdout)
    except json.JSONDecodeError:
        return None


def resolve(objects, value):
    """The value a reference names (a stream's dictionary for a stream), other values as they are."""
    for _ in range(32):
        if not (isinstance(value, str) and REF.match(value)):
            break
        entry = objects.get("obj:" + value)
        if entry is None:
            return None
        value = entry.get("value", entry.get("stream", {}).get("dict"))
    return value


def text_of(value) -> str:
    """A qpdf JSON value as the program's text: strings decoded, names with their slash."""
    if isinstance(value, list):
        return text_of(value[0]) if value else ""
    if value is None or isinstance(value, dict):
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return str(value)
    if value.startswith("u:"):
        return value[2:]
    if value.startswith("b:"):
        return bytes.fromhex(value[2:]).decode("latin-1")
    return value


def expected_annotations(data):
    """Per page, (object reference or None, dictionary or None) of each /Annots entry the program
    makes a record for: references and dictionaries written in place."""
    objects = data["qpdf"][1]
    pages = []
    for page in data["pages"]:
        dictionary = resolve(objects, page["object"]) or {}
        annots = resolve(objects, dictionary.get("/Annots")) or []
        if not isinstance(annots, list):
            annots = []
        entries = []
        for a in annots:
            if isinstance(a, str) and REF.match(a):
                entries.append((a, resolve(objects, a)))
            elif isinstance(a, dict):
                entries.append((None, a))
        pages.append(entries)
    return pages


def numbers(value, objects):
    value = resolve(objects, value)
    return [v for v in value if isinstance(v, (int, float))] if isinstance(value, list) else []


def point_counts(d, objects):
    """(ink or vertex points, quadrilaterals) as the program counts them."""
    points = 0
    ink = resolve(objects, d.get("/InkList"))
    if isinstance(ink, list):
        for stroke in ink:
            points += len(numbers(stroke, objects)) // 2 if isinstance(resolve(objects, stroke), list) else 0
    elif "/Vertices" in d:
        points = len(numbers(d["/Vertices"], objects)) // 2
    quads = len(numbers(d.get("/QuadPoints"), objects)) // 8
    return points, quads


def compare_page(name, pageno, got, want, objects, failures):
    if len(got) < len(want):
        failures.append(f"{name}: count page {pageno}: {len(got)} records, qpdf lists {len(want)} annotations")
        return
    for i, (ref, d) in enumerate(want):
        rec = got[i]
        where = f"page {pageno} annotation {i + 1}" + (f" ({ref})" if ref else "")
        if ref and rec["obj"] != [int(x) for x in REF.match(ref).groups()]:
            failures.append(f"{name}: order {where}: record stands for {rec['obj']}")
            continue
        if not isinstance(d, dict):
            continue  # a missing object: qpdf has nothing to compare with
        subtype = d.get("/Subtype", "")
        if rec["subtype"] != (subtype if isinstance(subtype, str) else ""):
            failures.append(f"{name}: subtype {where}: {rec['subtype']} != {subtype}")
        rect = numbers(d.get("/Rect"), objects)
        if len(rect) >= 4:
            want_rect = [min(rect[0], rect[2]), min(rect[1], rect[3]), max(rect[0], rect[2]), max(rect[1], rect[3])]
            if any(abs(a - b) > 0.01 for a, b in zip(rec["rect"], want_rect)):
                failures.append(f"{name}: rect {where}: {rec['rect']} != {want_rect}")
        flags = resolve(objects, d.get("/F", 0))
        if isinstance(flags, int) and rec["F"] != flags:
            failures.append(f"{name}: flags {where}: {rec['F']} != {flags}")
        points, quads = point_counts(d, objects)
        if (rec["points"], rec["quads"]) != (points, quads):
            failures.append(f"{name}: points {where}: {rec['points']} points, {rec['quads']} quadrilaterals != "
                            f"{points}, {quads}")


def compare_fields(name, records, fields, failures):
    """Each field qpdf lists against the record of its widget."""
    byobject = {}
    for page in records:
        for rec in page:
            if rec["obj"] is not None:
                byobject.setdefault(tuple(rec["obj"]), rec)
    compared = 0
    for f in fields:
        ref = REF.match(f["annotation"]["object"])
        rec = byobject.get(tuple(int(x) for x in ref.groups())) if ref else None
        if rec is None:
            failures.append(f"{name}: field {f['fullname']!r}: no record for its widget {f['annotation']['object']}")
            continue
        compared += 1
        checks = [
            ("fullname", rec["fullname"], f["fullname"]),
            ("fieldtype", rec["ft"], f["fieldtype"] or ""),
            ("fieldflags", rec["ff"], f["fieldflags"]),
            ("value", rec["value"], text_of(f["value"])),
            ("isradiobutton", rec["btn"] in (3, 4), f["isradiobutton"]),
            ("ischeckbox", rec["btn"] == 1, f["ischeckbox"]),
            # qpdf lists only the options given as one string, not [export value, display text] pairs.
            ("choices", [d for e, d in rec["choices"] if e == d], f["choices"]),
            ("appearancestate", rec["as"], f["annotation"]["appearancestate"]),
        ]
        for what, ours, theirs in checks:
            if ours != theirs:
                failures.append(f"{name}: {what} of {f['fullname']!r}: {ours!r} != qpdf {theirs!r}")
    return compared


def main() -> int:
    args = sys.argv[1:]
    walk = take_walk_option(args)
    probe, folder = args[0], pathlib.Path(args[1])
    only = args[2:]
    files = sorted(p for p in folder.rglob("*") if p.is_file() and p.suffix.lower() == ".pdf"
                   and (not only or p.name in only))
    failures, deviations = [], []
    files_compared = annotations = fields = 0
    for f in files:
        password = password_of(f)
        argv = [probe, "--objects", "--annotations"] + (["--password", password] if password else []) + [str(f)]
        try:
            r = run_probe(walk, argv, f, password, timeout=TIMEOUT_S)
        except subprocess.TimeoutExpired:
            failures.append(f"{f.name}: hang probe")
            continue
        lines = [l for l in r.stdout.splitlines() if l.startswith("{")]
        if r.returncode != 0 or not lines:
            failures.append(f"{f.name}: crash probe ({r.returncode}) {r.stderr[-300:]}")
            continue
        got = json.loads(lines[0])
        if not got.get("ok"):
            continue
        data = qpdf_json(f, password)
        if data is None:
            continue
        records = got.get("annotations")
        if records is None:
            failures.append(f"{f.name}: missing: the probe gave no annotations")
            continue
        files_compared += 1
        found = []
        want = expected_annotations(data)
        if len(records) != len(want):
            found.append(f"{f.name}: pages {len(records)} != qpdf {len(want)}")
        else:
            objects = data["qpdf"][1]
            for pageno, (page, expected) in enumerate(zip(records, want), 1):
                annotations += len(expected)
                compare_page(f.name, pageno, page, expected, objects, found)
        fields += compare_fields(f.name, records, data.get("acroform", {}).get("fields", []), found)
        for line in found:
            what = line.split(": ", 1)[1].split(" ", 1)[0]
            reason = DEVIATIONS.get((f.name, what))
            (deviations if reason else failures).append(line + (f"  [{reason}]" if reason else ""))
    for line in deviations:
        print("DEVIATION", line)
    for line in failures:
        print("FAIL", line)
    print(f"{files_compared} files compared: {annotations} annotations, {fields} fields")
    print(f"{len(failures)} failures, {len(deviations)} known deviations")
    return 1 if failures or (not only and fields == 0) else 0


if __name__ == "__main__":
    sys.exit(main())
