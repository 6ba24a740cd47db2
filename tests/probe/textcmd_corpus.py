#!/usr/bin/env python3
"""Commands on whole text runs over the corpus, each on a copy of every file, through the probe's
--textcmd (no window), each save checked with qpdf and Poppler:

- count and delete: the characters of the document counted and run 0 of page 1 deleted. The
  count without white space is compared with the non-space characters `pdftotext -raw` reads
  (its default layout joins words broken at a line's end and drops their hyphens); the files
  where they differ are listed with the share of equal counts (the text of form fields, which the
  count leaves out, makes most differences), which does not decide the result.
- merge: runs next to each other joined over the whole document. Where page 1 was written anew,
  its `pdftotext -raw` (white space removed) reads as the source's, Poppler's renders of it are
  equal by rendercompare, and every glyph of mutool's trace keeps its character, size matrix and
  origin (within 0.01 pt); where it was not, its content keeps its bytes.
- justify: up to eight runs of page 1 that stand alone on their lines, upright, their first word
  found once on the page by `pdftotext -bbox-layout`, left-justified: those words then start
  within a view pixel (0.75 pt at 96 dpi, zoom 100) of each other.

Every copy passes when qpdf --check finds no more fault in it than in the source. Files that
cannot meet a check for a reason outside the command are listed in KNOWN with the reason.

Usage: textcmd_corpus.py PDFPROBE FOLDER OUTDIR --rendercompare RC [--jobs N] [FILE_NAME...]"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402
from probe_walk import password_of  # noqa: E402

TIMEOUT_S = 120
OPS = "count;delete:1:0"
BIDI_MARKS = set("\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069")
VIEW_PIXEL = 0.75  # pt at 96 dpi, zoom 100
RENDER_DPI = 50
MOST_JUSTIFIED = 8

# File name: (the checks that cannot hold for it, why).
KNOWN = {
    "011-google-doc-document_google-doc-document.pdf": (
        ("mutool trace",),
        "its CID widths have fractions (666.99219) and the width table holds whole units: the adjustments of a "
        "joined run follow the whole widths, and the glyphs after such a width move by up to 0.07 pt"),
    "017-unreadable-meta-data_unreadablemetadata.pdf": (
        ("pdftotext", "page 1 renders"),
        "its title is drawn twice, a bold by overprint, and pdftotext -raw reads the copies in content order, "
        "which the joined runs change; the page written anew gives its CMYK colours as RGB"),
    "issue-202.pdf": (
        ("pdftotext",),
        "an accent is a glyph of its own drawn over its letter: the joined run writes it after the word, where "
        "pdftotext -raw no longer sets it on the letter"),
}


def qpdf_fault(path, source=None):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def upw(password):
    return ["-upw", password] if password else []


def poppler_chars(path, password):
    r = corpus_runner.run(["pdftotext", "-raw", "-q"] + upw(password) + [str(path), "-"],
                          timeout=TIMEOUT_S, source=path)
    if r is None or r.returncode != 0:
        return None
    # Poppler marks the direction of right-to-left text with control characters the page does not hold.
    return sum(1 for c in r.stdout if not c.isspace() and c != "\f" and c not in BIDI_MARKS)


def page1_text(path, password):
    r = corpus_runner.run(["pdftotext", "-raw", "-q", "-f", "1", "-l", "1"] + upw(password) + [str(path), "-"],
                          timeout=TIMEOUT_S, source=path)
    return None if r is None or r.returncode != 0 else re.sub(r"\s+", "", r.stdout)


def page1_content(path, password):
    """The decoded bytes of page 1's content streams, one after the other; None when qpdf cannot
    give them."""
    pw = ["--password=" + password] if password else []
    r = corpus_runner.run(["qpdf"] + pw + ["--json=2", "--json-key=pages", str(path)], timeout=TIMEOUT_S, source=path)
    try:
        refs = json.loads(r.stdout)["pages"][0]["contents"]
    except (AttributeError, ValueError, KeyError, IndexError, TypeError):
        return None
    data = b""
    for ref in refs:
        s = corpus_runner.run(["qpdf"] + pw + ["--show-object=" + ref.split()[0], "--filtered-stream-data", str(path)],
                              timeout=TIMEOUT_S, text=False, source=path)
        if s is None or s.returncode not in (0, 3):
            return None
        data += s.stdout
    return data


def page1_glyphs(path, password):
    """(character, x, y, size matrix) of every glyph of page 1 in mutool's trace, on the page (the
    trace gives places and sizes under the text's transform); None when mutool fails."""
    r = corpus_runner.run(["mutool", "trace"] + (["-p", password] if password else []) + [str(path), "1"],
                          timeout=TIMEOUT_S, text=False, source=path)
    if r is None or r.returncode != 0:
        return None
    glyphs, ctm, trm = [], [1, 0, 0, 1, 0, 0], [1, 0, 0, 1]
    for line in r.stdout.decode("utf-8", "replace").splitlines():
        m = re.search(r'<\w+_text [^>]*transform="([^"]*)"', line)
        if m:
            ctm = [float(v) for v in m.group(1).split()]
        m = re.search(r'<span [^>]*trm="([^"]*)"', line)
        if m:
            trm = [float(v) for v in m.group(1).split()]
        m = re.search(r'<g unicode="([^"]*)"[^>]* x="([^"]*)" y="([^"]*)"', line)
        if m:
            x, y = float(m.group(2)), float(m.group(3))
            a, b, c, d, e, f = ctm
            size = (trm[0] * a + trm[1] * c, trm[0] * b + trm[1] * d, trm[2] * a + trm[3] * c, trm[2] * b + trm[3] * d)
            glyphs.append((m.group(1), a * x + c * y + e, b * x + d * y + f, size))
    # Joined runs are written in the order of the object list: compare glyphs by their places.
    return sorted(glyphs, key=lambda g: (round(g[2], 1), round(g[1], 1), g[0]))


def glyphs_kept(a, b):
    """Why b's glyphs are not a's within 0.01 pt; "" when they are."""
    if a is None or b is None:
        return "mutool trace failed"
    if len(a) != len(b):
        return f"{len(a)} glyphs, then {len(b)}"
    for g, h in zip(a, b):
        size = all(abs(u - v) <= 1e-3 * max(1.0, abs(u)) for u, v in zip(g[3], h[3]))
        if g[0] != h[0] or not size or abs(g[1] - h[1]) > 0.01 or abs(g[2] - h[2]) > 0.01:
            return f"glyph {g} then {h}"
    return ""


def page1_render(path, password, folder, stem, keep=False):
    status, pages = corpus_runner.pdftoppm(["-r", RENDER_DPI, "-f", 1, "-l", 1] + upw(password), path,
                                           folder, stem, timeout=TIMEOUT_S, keep=keep)
    return pages.get(1) if status == 0 else None


def same_render(rendercompare, a, b):
    if a is None or b is None:
        return False
    r = subprocess.run([rendercompare, str(a), str(b)], capture_output=True, text=True, timeout=TIMEOUT_S)
    return r.returncode == 0


def probe_lines(r):
    """The probe's file line and the object lines after it; (None, []) when there is none."""
    lines = r.stdout.splitlines() if r is not None else []
    try:
        first = json.loads(lines[0])
    except (ValueError, IndexError):
        return None, []
    return first, [json.loads(l) for l in lines[1:] if l.startswith('{"page":')]


def runs_to_justify(objects):
    """(index among page 1's text runs, box on the page) of runs that stand alone on their line,
    upright, whose text does not start with a blank: at most MOST_JUSTIFIED, from the top."""
    runs = [o for o in objects if o.get("page") == 1 and o.get("kind") == "text"]
    for i, o in enumerate(runs):
        o["index"] = i
    shown = [o for o in runs if o.get("ncodes", 0) > 0 and o.get("text", "").strip()]
    picked = []
    for o in shown:
        m2, text, (x0, y0, x1, y1) = o.get("m2", [0] * 6), o.get("text", ""), o["bbox"]
        if not (m2[0] > 0 and m2[3] > 0 and m2[1] == 0 and m2[2] == 0) or o.get("mode", 0) > 3 or text[0].isspace():
            continue
        if any(p is not o and p["bbox"][1] < y1 and p["bbox"][3] > y0 for p in shown):
            continue
        picked.append((-y1, o["index"], o["bbox"]))
    return [(i, box) for _, i, box in sorted(picked)[:MOST_JUSTIFIED]]


def bbox_lines(path, password):
    """(page height, [(xMin, yMin, xMax, yMax)] of page 1's lines) in `pdftotext -bbox-layout`."""
    r = corpus_runner.run(["pdftotext", "-bbox-layout", "-q", "-f", "1", "-l", "1"] + upw(password) + [str(path), "-"],
                          timeout=TIMEOUT_S, source=path)
    text = r.stdout if r is not None else ""
    page = re.search(r'<page width="([-0-9.]+)" height="([-0-9.]+)"', text)
    lines = [tuple(float(v) for v in m.groups())
             for m in re.finditer(r'<line xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)"', text)]
    return (float(page.group(2)) if page else 0.0), lines


def line_of(height, lines, box, bottom):
    """The one line whose middle lies in the run's height (box in page units, bottom the page's
    lower edge); None when none or several do."""
    top, base = height - (box[3] - bottom), height - (box[1] - bottom)
    found = [l for l in lines if top <= (l[1] + l[3]) / 2 <= base]
    return found[0] if len(found) == 1 else None


def main():
    args, out, files = corpus_runner.walk_setup(options=[("--rendercompare", {"required": True})])

    def saved(r, name):
        """(the --textcmd object, failure message or "")."""
        if r is None:
            return None, f"{name}: the probe hung"
        line, _ = probe_lines(r)
        if line is None:
            return None, f"{name}: no probe line"
        op = line.get("textcmd") if line.get("ok") else None
        if not op:
            return None, ""
        if not op.get("file"):
            return None, f"{name}: not saved"
        return op, ""

    media_bottom = {}

    def argv(path):
        password = password_of(path)
        return [args.probe, "--objects", "--textcmd", OPS, "--save", str(out / "saved-{run}")] + \
            (["--password", password] if password else [])

    def check(path, r):
        op, failure = saved(r, path.name)
        if failure:
            return ("fail", failure, None, None)
        if not op:
            return ("skip", "", None, None)
        line, objects = probe_lines(r)
        boxes = line.get("boxes") or [{}]
        chosen = runs_to_justify(objects) if boxes[0].get("rotate", 0) == 0 else []
        media_bottom[str(path)] = (boxes[0].get("media") or [0, 0])[1]
        steps = op.get("steps", [])
        counted = (op.get("nospace"), poppler_chars(path, password_of(path)))
        if qpdf_fault(pathlib.Path(op["file"])) > qpdf_fault(path, source=path):
            return ("fail", f"{path.name}: qpdf --check finds more", counted, chosen)
        # A page without text runs has no run 0: nothing to delete.
        return ("pass" if len(steps) > 1 and steps[1] == "" else "empty", "", counted, chosen)

    results = corpus_runner.probe_each(argv, files, check, args.jobs)
    counts = {"pass": 0, "fail": 0, "skip": 0, "empty": 0}
    equal = withtext = 0
    for (state, message, counted, _), path in zip(results, files):
        counts[state] += 1
        if message:
            print(message)
        if counted and counted[1]:
            withtext += 1
            if counted[0] == counted[1]:
                equal += 1
            else:
                print(f"{path.name}: counted {counted[0]}, pdftotext {counted[1]}")
    share = equal / withtext if withtext else 1.0
    print(f"{len(files)} files: {counts['pass']} deleted and passed, {counts['fail']} failed, "
          f"{counts['empty']} without text, {counts['skip']} not opened; counts equal in {equal} of {withtext} "
          f"({share:.0%})")
    failed = counts["fail"]
    opened = [(p, res[3]) for p, res in zip(files, results) if res[0] != "skip"]
    renders = pathlib.Path(tempfile.mkdtemp(dir=out, prefix="renders-"))

    # The merge is held to the program's own unchanged save of the file, which other walks hold
    # to the source: what the save itself changes (a repaired content, drawn form fields) is
    # not the merge's.
    def plain_check(path, r):
        line, _ = probe_lines(r)
        save = (line or {}).get("save") or {}
        return save.get("file") if save.get("result") == 1 else None

    plain = corpus_runner.probe_each(
        lambda path: [args.probe, "--no-interpret", "--save", str(out / "plain-{run}")] +
        (["--password", password_of(path)] if password_of(path) else []),
        [p for p, _ in opened], plain_check, args.jobs)
    plain_of = {str(p): pathlib.Path(f) if f else p for (p, _), f in zip(opened, plain)}

    def merge_argv(path):
        password = password_of(path)
        return [args.probe, "--no-interpret", "--textcmd", "merge", "--save", str(out / "merged-{run}")] + \
            (["--password", password] if password else [])

    def merge_check(path, r):
        op, failure = saved(r, path.name + ": merge")
        if failure or not op:
            return failure or f"{path.name}: merge: not opened", False
        if op.get("steps") != [""]:
            return f"{path.name}: merge: {op.get('steps')}", False
        copy, password = pathlib.Path(op["file"]), password_of(path)
        if qpdf_fault(copy) > qpdf_fault(path, source=path):
            return f"{path.name}: merge: qpdf --check finds more", False
        unmerged = plain_of[str(path)]
        if 1 not in op.get("merged", []):
            same = page1_content(copy, password) == page1_content(unmerged, password)
            return ("" if same else f"{path.name}: merge: page 1 not joined on, yet its content changed"), False
        failures = []
        if page1_text(copy, password) != page1_text(unmerged, password):
            failures.append("pdftotext -raw of page 1 differs")
        stem = copy.stem
        if not same_render(args.rendercompare, page1_render(copy, password, renders, stem + "-a"),
                           page1_render(unmerged, password, renders, stem + "-b", keep=True)):
            failures.append("page 1 renders differ")
        why = glyphs_kept(page1_glyphs(unmerged, password), page1_glyphs(copy, password))
        if why:
            failures.append("mutool trace: " + why)
        return (f"{path.name}: merge: " + "; ".join(failures) if failures else ""), True

    merged = corpus_runner.probe_each(merge_argv, [p for p, _ in opened], merge_check, args.jobs)
    joined = sum(1 for _, onpage1 in merged if onpage1)

    justifiable = [(p, c) for p, c in opened if len(c) >= 2]
    runs_of = {str(p): c for p, c in justifiable}

    def justify_argv(path):
        password = password_of(path)
        ops = "justify:1:left:" + ",".join(str(i) for i, _ in runs_of[str(path)])
        return [args.probe, "--textcmd", ops, "--save", str(out / "justified-{run}")] + \
            (["--password", password] if password else [])

    def justify_check(path, r):
        op, failure = saved(r, path.name + ": justify")
        if failure or not op:
            return failure or f"{path.name}: justify: not opened", False
        if op.get("steps") != [""]:
            return f"{path.name}: justify: {op.get('steps')}", False
        copy, password = pathlib.Path(op["file"]), password_of(path)
        if qpdf_fault(copy) > qpdf_fault(path, source=path):
            return f"{path.name}: justify: qpdf --check finds more", False
        bottom = media_bottom[str(path)]
        (h0, before), (h1, after) = bbox_lines(path, password), bbox_lines(copy, password)
        edges, moved = [], False
        for _, box in runs_of[str(path)]:
            a, b = line_of(h0, before, box, bottom), line_of(h1, after, box, bottom)
            if a is not None and b is not None:
                edges.append(b[0])
                moved = moved or abs(a[0] - b[0]) > 0.01
        # Lines pdftotext cannot tell apart say nothing about their runs.
        if len(edges) < 2:
            return "", False
        if max(edges) - min(edges) > VIEW_PIXEL + 0.01:
            return f"{path.name}: justify: left edges {min(edges):.2f} to {max(edges):.2f}", "checked"
        return "", "moved" if moved else "checked"

    justified = corpus_runner.probe_each(justify_argv, [p for p, _ in justifiable], justify_check, args.jobs,
                                         kind=lambda p: "justify")
    aligned = sum(1 for message, checked in justified if checked and not message)
    moved = sum(1 for message, checked in justified if checked == "moved" and not message)
    for path, (message, _) in list(zip([p for p, _ in opened], merged)) + \
            list(zip([p for p, _ in justifiable], justified)):
        if not message:
            continue
        known = KNOWN.get(path.name)
        if known and all(part.strip().startswith(known[0]) for part in message.split(": ", 2)[-1].split("; ")):
            print(f"known: {message} ({known[1]})")
        else:
            print(message)
            failed += 1
    print(f"merge: {len(merged)} files, page 1 joined on in {joined}; justify: {len(justified)} files, "
          f"edges checked and aligned in {aligned} ({moved} with lines moved)")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
