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

Usage: compare_annotations.py PDFPROBE FOLDER [--walk FILE] [FILE_NAME...]

With --saved, every file is saved by the probe (--save) with "Read in form fields and annotations"
on and off, and each saved file is checked against its source (compare_saved below):

    compare_annotations.py --saved PDFPROBE RENDERCOMPARE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import json
import pathlib
import re
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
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
    r = corpus_runner.run(["qpdf", *pw, "--json", "--json-key=pages", "--json-key=qpdf", "--json-key=acroform",
                           str(path)], timeout=TIMEOUT_S, text=False, source=path)
    if r is None:
        raise subprocess.TimeoutExpired("qpdf", TIMEOUT_S)
    if r.returncode not in (0, 3) or not r.stdout:
        return None
    try:
        # Names holding bytes that are not UTF-8 come out as they are.
        return json.loads(r.stdout.decode("utf-8", "replace"))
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


# PDFDocEncoding (ISO 32000-1, D.2) where it differs from Latin-1.
PDFDOC = dict(zip([*range(0x18, 0x20), *range(0x80, 0x9F), 0xA0],
                  "\u02d8\u02c7\u02c6\u02d9\u02dd\u02db\u02da\u02dc"
                  "\u2022\u2020\u2021\u2026\u2014\u2013\u0192\u2044\u2039\u203a\u2212\u2030\u201e\u201c"
                  "\u201d\u2018\u2019\u201a\u2122\ufb01\ufb02\u0141\u0152\u0160\u0178\u017d\u0131\u0142"
                  "\u0153\u0161\u017e\u20ac"))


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
        # Bytes qpdf did not take for text: UTF-16 after its mark, else PDFDocEncoding.
        data = bytes.fromhex(value[2:])
        if data.startswith(b"\xfe\xff"):
            return data[2:].decode("utf-16-be", "replace")
        return "".join(PDFDOC.get(b, chr(b)) for b in data)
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


# --- the saved mode ---------------------------------------------------------------------------

# (file name, what differs) -> why, for saved files.
SAVED_DEVIATIONS = {}


def run_tool(argv, timeout=TIMEOUT_S, text=True, source=None):
    return corpus_runner.run(argv, timeout=timeout, text=text, source=source)


def page_refs(data):
    """The object reference of each page, in order."""
    return [page["object"] for page in data["pages"]]


def plain(value, objects, pages, depth=0):
    """A JSON value with references resolved (pages become "page N"), for comparing two files whose
    object numbers differ."""
    if depth > 12:
        return "..."
    if isinstance(value, str) and REF.match(value):
        if value in pages:
            return "page %d" % (pages.index(value) + 1)
        return plain(resolve(objects, value), objects, pages, depth + 1)
    if isinstance(value, list):
        return [plain(v, objects, pages, depth + 1) for v in value]
    if isinstance(value, dict):
        return {k: plain(v, objects, pages, depth + 1) for k, v in value.items() if k not in ("/Parent", "/Next", "/P")}
    if isinstance(value, float):
        return round(value, 2)
    return value


def close(a, b, tolerance):
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(close(a[k], b[k], tolerance) for k in a)
    if isinstance(a, (list, tuple)) and isinstance(b, (list, tuple)):
        return len(a) == len(b) and all(close(x, y, tolerance) for x, y in zip(a, b))
    if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool):
        return abs(a - b) <= tolerance
    return a == b


def annotation_values(d, objects, pages):
    """What a saved annotation must keep of its source."""
    rect = numbers(d.get("/Rect"), objects)
    if len(rect) >= 4:
        rect = [min(rect[0], rect[2]), min(rect[1], rect[3]), max(rect[0], rect[2]), max(rect[1], rect[3])]
    color = resolve(objects, d.get("/C"))
    points = {}
    for key in ("/InkList", "/Vertices", "/QuadPoints", "/L"):
        value = resolve(objects, d.get(key))
        if isinstance(value, list):
            points[key] = [numbers(v, objects) if isinstance(resolve(objects, v), list) else v for v in value]
    flags = resolve(objects, d.get("/F", 0))
    return {
        "subtype": d.get("/Subtype", ""),
        "rect": rect,
        "F": flags if isinstance(flags, int) else 0,
        "C": numbers(color, objects) if isinstance(color, list) else None,
        "Contents": line_breaks(text_of(resolve(objects, d.get("/Contents")))) if "/Contents" in d else None,
        "T": text_of(resolve(objects, d.get("/T"))) if "/T" in d else None,
        "points": points,
        "action": plain(d.get("/A"), objects, pages),
        "destination": plain(d.get("/Dest"), objects, pages),
    }


def line_breaks(text):
    """A text with every line break (CR LF, CR, LF) as LF: the writer keeps lines, not their bytes."""
    return re.sub(r"\r\n?", "\n", text) if isinstance(text, str) else text


def duplicate_names(fields):
    names = {}
    for f in fields:
        names.setdefault(f["fullname"], set()).add(f.get("parent", f["object"]))
    return {n for n, objs in names.items() if len(objs) > 1}


def field_value(f):
    """qpdf's value of a field; a button without one reads as /Off (the same meaning)."""
    value = f["value"]
    if value is None and f["fieldtype"] == "/Btn":
        return "/Off"
    return value


def field_values(f):
    return {
        "fullname": f["fullname"],
        "fieldtype": f["fieldtype"] or "",
        "fieldflags": f["fieldflags"],
        # The value as qpdf reads it: a save keeps an unchanged value's bytes and line ends.
        "value": field_value(f),
        "ischeckbox": f["ischeckbox"],
        "isradiobutton": f["isradiobutton"],
        "choices": f["choices"],
        "appearancestate": f["annotation"]["appearancestate"],
    }


def fields_by_place(data):
    """(page, index in the page's /Annots) of each widget -> its field as qpdf lists it."""
    objects = data["qpdf"][1]
    place = {}
    for pageno, page in enumerate(data["pages"], 1):
        dictionary = resolve(objects, page["object"]) or {}
        annots = resolve(objects, dictionary.get("/Annots")) or []
        for i, a in enumerate(annots if isinstance(annots, list) else []):
            if isinstance(a, str):
                place.setdefault(a, (pageno, i))
    out = {}
    for f in data.get("acroform", {}).get("fields", []):
        where = place.get(f["annotation"]["object"])
        if where:
            out[where] = f
    return out


def compare_saved(name, src, out, failures, deviations):
    """Annotations and fields of the saved file against its source, both as qpdf reads them."""
    src_objects, out_objects = src["qpdf"][1], out["qpdf"][1]
    src_pages, out_pages = page_refs(src), page_refs(out)
    want, got = expected_annotations(src), expected_annotations(out)
    if not want:
        return 0, 0  # qpdf finds no pages in the source: nothing to hold the output against
    if len(want) != len(got):
        failures.append(f"{name}: pages {len(got)} != source {len(want)}")
        return 0, 0
    annotations = 0
    for pageno, (w, g) in enumerate(zip(want, got), 1):
        if len(w) != len(g):
            failures.append(f"{name}: count page {pageno}: {len(g)} annotations, the source has {len(w)}")
            continue
        for i, ((_, a), (_, b)) in enumerate(zip(w, g), 1):
            if not isinstance(a, dict):
                continue  # a missing object in the source: nothing to keep
            annotations += 1
            if not isinstance(b, dict):
                failures.append(f"{name}: missing page {pageno} annotation {i}: no dictionary in the saved file")
                continue
            va = annotation_values(a, src_objects, src_pages)
            vb = annotation_values(b, out_objects, out_pages)
            for key in va:
                tolerance = 0.02 if key in ("rect", "points") else 0.01
                if not close(va[key], vb[key], tolerance) and not (key == "points" and close_points(va[key], vb[key])):
                    failures.append(f"{name}: {key} page {pageno} annotation {i} ({va['subtype']}): "
                                    f"{vb[key]!r} != source {va[key]!r}")
    src_fields, out_fields = fields_by_place(src), fields_by_place(out)
    duplicates = duplicate_names(src.get("acroform", {}).get("fields", []))
    if set(src_fields) != set(out_fields):
        failures.append(f"{name}: fields on {sorted(set(out_fields) ^ set(src_fields))[:5]} differ in presence")
    for where in sorted(set(src_fields) & set(out_fields)):
        a, b = field_values(src_fields[where]), field_values(out_fields[where])
        for key in a:
            if a[key] == b[key]:
                continue
            if key == "fullname" and a[key] in duplicates and re.fullmatch(re.escape(a[key]) + r"\d+", b[key] or ""):
                deviations.append(f"{name}: fullname {a[key]!r} saved as {b[key]!r}  "
                                  f"[two fields of one name: the later ones are numbered]")
                continue
            failures.append(f"{name}: field {key} of {a['fullname']!r} (page {where[0]}): {b[key]!r} != source {a[key]!r}")
    return annotations, len(src_fields)


def close_points(a, b):
    """Point lists equal within 0.02 whatever their nesting (one stroke or several)."""
    def flat(v):
        if isinstance(v, dict):
            return {k: flat(x) for k, x in v.items()}
        if isinstance(v, list):
            out = []
            for x in v:
                out.extend(x if isinstance(x, list) else [x])
            return out
        return v
    return close(list(flat(a).items()), list(flat(b).items()), 0.02) if isinstance(a, dict) and isinstance(b, dict) \
        else False


def dangling(data, roots):
    """References that name no object, found in the dictionaries given (not following them)."""
    objects = data["qpdf"][1]
    missing = set()

    def walk(v):
        if isinstance(v, str):
            m = REF.match(v)
            if m and ("obj:" + v not in objects or objects["obj:" + v].get("value", 0) is None):
                missing.add(int(m.group(1)))
        elif isinstance(v, list):
            for x in v:
                walk(x)
        elif isinstance(v, dict):
            for x in v.values():
                walk(x)

    for r in roots:
        walk(resolve(objects, r) if isinstance(r, str) else r)
    return missing


def form_roots(data):
    """The annotation, field and form dictionaries of a file: references or direct dictionaries."""
    objects = data["qpdf"][1]
    roots = []
    for entries in expected_annotations(data):
        roots += [ref or d for ref, d in entries]
    catalog = None
    trailer = objects.get("trailer", {}).get("value", {})
    catalog = resolve(objects, trailer.get("/Root")) or {}
    form = catalog.get("/AcroForm")
    if form is not None:
        roots.append(form)
        form = resolve(objects, form) or {}
        seen, todo = set(), list(resolve(objects, form.get("/Fields")) or [])
        while todo:
            f = todo.pop()
            if not isinstance(f, str) or f in seen or len(seen) > 100000:
                continue
            seen.add(f)
            roots.append(f)
            d = resolve(objects, f)
            if isinstance(d, dict):
                todo += resolve(objects, d.get("/Kids")) or []
    return roots


def qpdf_severity(status):
    return {0: 0, 3: 1, 2: 2}.get(status, 2)


def saving_argv(args, path, reading):
    """The probe's save of path with reading on or off, into a folder of each probe run."""
    password = password_of(path)
    folder = pathlib.Path(args.outdir) / f"saved-{'on' if reading else 'off'}-{{run}}"
    return [args.probe, "--save", str(folder)] + ([] if reading else ["--no-annotation-read"]) + \
        (["--password", password] if password else [])


def check_saved(args, index, path, reading, r):
    """The four checks of one file saved with reading on or off: failures, deviations, counts.
    r is the probe's run (corpus_runner.probe_each)."""
    password = password_of(path)
    tag = f"{path.name} (reading {'on' if reading else 'off'})"
    work = pathlib.Path(args.outdir) / f"{index}-{'on' if reading else 'off'}"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    if r is None:
        return [f"{tag}: the probe hung"], [], 0, 0
    line = next((l for l in r.stdout.splitlines() if l.startswith("{")), None)
    if r.returncode != 0 or line is None:
        return [f"{tag}: the probe failed ({r.returncode}): {r.stderr[-400:]}"], [], 0, 0
    probe = json.loads(line)
    saved = probe.get("save")
    if not probe.get("ok") or saved is None:
        return [], [], 0, 0
    out = pathlib.Path(saved["file"])
    if saved["result"] != 1 or not out.exists():
        if "not available yet" in saved.get("message", ""):
            return [], [], 0, 0
        return [f"{tag}: not saved ({saved.get('message', '')})"], [], 0, 0
    failures, deviations = [], []
    if password and run_tool(["qpdf", "--requires-password", str(out)]).returncode != 0:
        password = ""
    pw = [f"--password={password}"] if password else []
    # 1. qpdf --check: errors and warnings only where the source has them too.
    src_check = run_tool(["qpdf", "--check"] + pw + [str(path)], source=path)
    out_check = run_tool(["qpdf", "--check"] + pw + [str(out)])
    if out_check is None or qpdf_severity(out_check.returncode) > qpdf_severity(src_check.returncode if src_check else 2):
        failures.append(f"{tag}: qpdf --check exit {out_check.returncode if out_check else 'hang'}")
    src, dst = qpdf_json(path, password), qpdf_json(out, password)
    if src is None or dst is None:
        if dst is None and src is not None:
            failures.append(f"{tag}: qpdf --json cannot read the saved file")
        return failures, deviations, 0, 0
    # 2. The annotations and fields.
    annotations, fields = compare_saved(tag, src, dst, failures, deviations)
    # 3. No reference of the annotation, field and form dictionaries names a missing object, unless
    #    the source's did; mutool, a second parser, lists every annotation object.
    new = sorted(dangling(dst, form_roots(dst)) - dangling(src, form_roots(src)))
    if new:
        failures.append(f"{tag}: references to missing objects {new[:10]}")
    grep = run_tool(["mutool", "show"] + (["-p", password] if password else []) + [str(out), "grep"])
    if grep is None or grep.returncode != 0:
        failures.append(f"{tag}: mutool show grep failed")
    else:
        listed = {int(m.group(1)) for m in re.finditer(r"^(\d+) \d+ obj", grep.stdout, re.M)}
        refs = {int(REF.match(ref).group(1)) for entries in expected_annotations(dst) for ref, _ in entries if ref}
        if refs - listed:
            failures.append(f"{tag}: mutool does not list the annotations {sorted(refs - listed)[:10]}")
    # 4. Poppler's render with annotations of every page that has some.
    pages = [n for n, entries in enumerate(expected_annotations(src), 1) if entries][:args.maxpages]
    if pages:
        pairs = []
        # One Poppler run for each stretch of consecutive pages, not one a page: a run's start (the
        # file read, its fonts loaded) costs more than most pages' render.
        shots = {}
        for first, last in corpus_runner.stretches(pages):
            for which, f in (("src", path), ("out", out)):
                status, found = corpus_runner.pdftoppm(["-r", "72", "-f", first, "-l", last] +
                                                       (["-upw", password] if password else []), f, work,
                                                       prefix=f"{which}-{first}")
                for p in range(first, last + 1):
                    shots[which, p] = found.get(p) if status is not None else None
        for p in pages:
            if shots[("src", p)] is not None and shots[("out", p)] is not None:
                pairs.append((p, shots[("out", p)], shots[("src", p)]))
        if pairs:
            lines = "".join("%s\t%s\n" % (a, b) for _, a, b in pairs)
            rc = subprocess.run([args.rendercompare, "--list"], input=lines, capture_output=True, text=True,
                                timeout=TIMEOUT_S)
            for (p, _, _), result in zip(pairs, rc.stdout.splitlines()):
                if result.split()[0] != "0":
                    failures.append(f"{tag}: page {p} renders differently")
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
        out.unlink(missing_ok=True)
    return failures, deviations, annotations, fields


def main_saved(argv) -> int:
    import argparse
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("rendercompare")
    ap.add_argument("folder")
    ap.add_argument("outdir")
    ap.add_argument("files", nargs="*")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--maxpages", type=int, default=40, help="pages with annotations rendered per file")
    args = ap.parse_args(argv)
    files = sorted(p for p in pathlib.Path(args.folder).rglob("*") if p.is_file() and p.suffix.lower() == ".pdf"
                   and (not args.files or p.name in args.files))
    corpus_runner.sources(args.folder)
    shutil.rmtree(args.outdir, ignore_errors=True)
    index = {str(f): i for i, f in enumerate(files)}
    checked = {}
    for reading in (True, False):
        results = corpus_runner.probe_each(lambda f: saving_argv(args, f, reading), files,
                                           lambda f, r: check_saved(args, index[str(f)], f, reading, r), args.jobs,
                                           timeout=TIMEOUT_S * 2)
        checked.update(((str(f), reading), x) for f, x in zip(files, results))
    tasks = [(i, f, reading) for i, f in enumerate(files) for reading in (True, False)]
    results = [checked[(str(f), reading)] for _, f, reading in tasks]
    failures, deviations = [], []
    annotations = fields = saved = 0
    for (i, f, reading), (fl, dv, a, n) in zip(tasks, results):
        for line in fl:
            what = line.split(": ", 1)[1].split(" ", 1)[0] if ": " in line else ""
            reason = SAVED_DEVIATIONS.get((f.name, what))
            (deviations if reason else failures).append(line + (f"  [{reason}]" if reason else ""))
        deviations += dv
        annotations += a
        fields += n
        saved += 1 if (a or n or fl) else 0
    for line in deviations:
        print("DEVIATION", line)
    for line in failures:
        print("FAIL", line)
    print(f"{len(files)} files saved with reading on and off: {annotations} annotations, {fields} fields compared")
    print(f"{len(failures)} failures, {len(deviations)} known deviations")
    return 1 if failures else 0


def main() -> int:
    if len(sys.argv) > 1 and sys.argv[1] == "--saved":
        return main_saved(sys.argv[2:])
    args = sys.argv[1:]
    walk = take_walk_option(args)
    probe, folder = args[0], pathlib.Path(args[1])
    corpus_runner.sources(folder)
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
