#!/usr/bin/env python3
"""Commands on whole text runs over the corpus, each on a copy of every file, through the probe's
--textcmd (no window), each save checked with qpdf and Poppler:

- count and delete: the characters of the document counted and run 0 of page 1 deleted. The
  count without white space is compared with the non-space characters `pdftotext -raw` reads
  (its default layout joins words broken at a line's end and drops their hyphens); the files
  where they differ are listed with the share of equal counts (the text of form fields, which the
  count leaves out, makes most differences), which does not decide the result. After the delete,
  page 1's `pdftotext -raw` is the earlier one with the run's text taken out once (a
  right-to-left run's characters in any order: Poppler sets them as seen), and Poppler's grey
  render of it (RENDER_DPI) equals the earlier one outside the run's box, grown by AROUND of
  its height for descenders and overhangs (a pixel counts beyond 48 levels; at most
  MOST_CHANGED of the rest may).
- change: the run of page 1 with the most codes (no ";", tab, line break or string
  separator in it, which the step's arguments cannot hold) changed to its characters reversed:
  page 1's `pdftotext -raw` is the earlier one with the run's text replaced by the reversed
  text. A run whose font cannot show a character of it is refused by the command ("missing"),
  which is counted apart.
- font: the run of page 1 with the most codes that is not a clip given Liberation Sans, added as
  the Font dialog's "Add new font..." adds an installed font (embedded), once in WinAnsi codes
  and once with "Unicode encoding": page 1's `pdftotext -raw` keeps its text, pdffonts lists the
  font embedded, and no glyph `mutool trace` draws in it is .notdef, each being the glyph the
  embedded program's cmap gives its character (fontTools). A run with a character the font
  lacks is refused by the command, counted apart.
- merge: runs next to each other joined over the whole document. Where page 1 was written anew,
  its `pdftotext -raw` (white space removed) reads as the source's, Poppler's renders of it are
  equal by rendercompare, and every glyph of mutool's trace keeps its character, size matrix and
  origin (within 0.01 pt); where it was not, its content keeps its bytes.
- justify: up to eight runs of page 1 that stand alone on their lines, upright, their first word
  found once on the page by `pdftotext -bbox-layout`, left-justified: those words then start
  within a view pixel (0.75 pt at 96 dpi, zoom 100) of each other.

Every copy passes when qpdf --check finds no more fault in it than in the source. The copies
after delete, change, font and merge are held to the program's own unchanged save of the file
(which other walks hold to the source): what the save itself changes is not the command's.
Files that cannot meet a check for a reason outside the command are listed in KNOWN with the
reason. Run with /usr/bin/python3, whose fontTools the font check reads.

Usage: textcmd_corpus.py PDFPROBE FOLDER OUTDIR --rendercompare RC [--jobs N] [FILE_NAME...]"""
import collections
import html
import io
import json
import pathlib
import re
import subprocess
import sys
import tempfile
import unicodedata

from fontTools.ttLib import TTFont

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402
from probe_walk import password_of  # noqa: E402
from tools_corpus import changed_outside, render as grey_render  # noqa: E402

TIMEOUT_S = 120
OPS = "count;delete:1:0"
BIDI_MARKS = set("\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069")
VIEW_PIXEL = 0.75  # pt at 96 dpi, zoom 100
RENDER_DPI = 50
MOST_JUSTIFIED = 8
AROUND = 0.4
MOST_CHANGED = 0.00002
FACE = "Liberation Sans"
# The step's list is split at ";", the batch's arguments at tabs and line breaks, and the change
# splits its text among the run's strings at the separator.
UNSAYABLE = set(";\t\n\r\u2194")

# File name: (the checks that cannot hold for it, each "step: check", why).
KNOWN = {
    "011-google-doc-document_google-doc-document.pdf": (
        ("merge: mutool trace",),
        "its CID widths have fractions (666.99219) and the width table holds whole units: the adjustments of a "
        "joined run follow the whole widths, and the glyphs after such a width move by up to 0.07 pt"),
    "017-unreadable-meta-data_unreadablemetadata.pdf": (
        ("merge: pdftotext", "merge: page 1 renders"),
        "its title is drawn twice, a bold by overprint, and pdftotext -raw reads the copies in content order, "
        "which the joined runs change; the page written anew gives its CMYK colours as RGB"),
    "007-imagemagick-images_imagemagick-images.pdf": (
        ("delete: pdftotext", "change: pdftotext"),
        "its run lies outside its page of 3.84 points, where pdftotext reads nothing"),
    "issue-202.pdf": (
        ("merge: pdftotext",),
        "an accent is a glyph of its own drawn over its letter: the joined run writes it after the word, where "
        "pdftotext -raw no longer sets it on the letter"),
}


def qpdf_fault(path, source=None):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def user_password(path):
    """The password the oracles open path and its copies with: a file whose name gives an owner
    password alone opens without one (Poppler's -upw takes no owner password)."""
    return "" if "O=" in path.name and "U=" not in path.name else password_of(path)


def upw(password):
    return ["-upw", password] if password else []


def poppler_chars(path, password):
    r = corpus_runner.run(["pdftotext", "-raw", "-q"] + upw(password) + [str(path), "-"],
                          timeout=TIMEOUT_S, source=path)
    if r is None or r.returncode != 0:
        return None
    # Poppler marks the direction of right-to-left text with control characters the page does not hold.
    return sum(1 for c in r.stdout if not c.isspace() and c != "\f" and c not in BIDI_MARKS)


def squeezed(text):
    """text without white space and Poppler's direction marks, its compatibility forms (the
    ligatures Poppler writes as their letters) decomposed."""
    return "".join(c for c in unicodedata.normalize("NFKC", text) if not c.isspace() and c not in BIDI_MARKS)


def page1_text(path, password):
    r = corpus_runner.run(["pdftotext", "-raw", "-q", "-f", "1", "-l", "1"] + upw(password) + [str(path), "-"],
                          timeout=TIMEOUT_S, source=path)
    return None if r is None or r.returncode != 0 else squeezed(r.stdout)


def right_to_left(text):
    return any(unicodedata.bidirectional(c) in ("R", "AL") for c in text)


def replaced_once(before, after, old, new):
    """Whether after is before with one occurrence of old replaced by new."""
    if before is None or after is None or len(after) != len(before) - len(old) + len(new):
        return False
    if not old:
        return any(before[:i] + new + before[i:] == after for i in range(len(before) + 1))
    at = before.find(old)
    while at >= 0:
        if before[:at] + new + before[at + len(old):] == after:
            return True
        at = before.find(old, at + 1)
    return False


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


def page1_runs(objects):
    """Page 1's text runs of the probe's object lines, each with its "index" among them."""
    runs = [o for o in objects if o.get("page") == 1 and o.get("kind") == "text"]
    for i, o in enumerate(runs):
        o["index"] = i
    return runs


def longest_run(runs, fits):
    """The first run with the most codes among those with text that fits accepts; None if none."""
    return max((o for o in runs if squeezed(o.get("shown", "")) and fits(o)), key=lambda o: o.get("ncodes", 0),
               default=None)


def in_frame(box, page):
    """A box in page units in Poppler's frame of the page (its crop box turned, y down); page is the
    probe's "boxes" entry."""
    x0, y0, x1, y1 = page.get("crop") or page.get("media") or [0, 0, 0, 0]
    corners = [(x, y) for x in (box[0], box[2]) for y in (box[1], box[3])]
    turn = {0: lambda x, y: (x - x0, y1 - y), 90: lambda x, y: (y - y0, x - x0),
            180: lambda x, y: (x1 - x, y - y0), 270: lambda x, y: (y1 - y, x1 - x)}[page.get("rotate", 0) % 360]
    points = [turn(x, y) for x, y in corners]
    return (min(p[0] for p in points), min(p[1] for p in points), max(p[0] for p in points), max(p[1] for p in points))


def runs_to_justify(runs):
    """(index among page 1's text runs, box on the page) of runs that stand alone on their line,
    upright, whose text does not start with a blank: at most MOST_JUSTIFIED, from the top."""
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


def font_object(path, password, face):
    """(embedded, object number) of pdffonts' row of the font named face; None when there is none."""
    r = corpus_runner.run(["pdffonts", "-f", "1", "-l", "1"] + upw(password) + [str(path)], timeout=TIMEOUT_S)
    for line in (r.stdout if r is not None else "").splitlines():
        if line.startswith(face + " "):
            fields = line[len(face):].split()
            return fields[-5] == "yes", fields[-2]
    return None


def embedded_program(path, password, number):
    """The bytes of the /FontFile2 of font object number (through its descendant and descriptor);
    None when qpdf does not find one."""
    def show(n, data=False):
        r = corpus_runner.run(["qpdf"] + (["--password=" + password] if password else []) + ["--show-object=" + n] +
                              (["--filtered-stream-data"] if data else []) + [str(path)], timeout=TIMEOUT_S,
                              text=not data)
        return r.stdout if r is not None and r.returncode in (0, 3) else None
    text = show(number) or ""
    for key in ("DescendantFonts", "FontDescriptor"):
        if "/FontFile2" not in text:
            m = re.search(r"/" + key + r"\s*\[?\s*(\d+) \d+ R", text)
            text = show(m.group(1)) or "" if m else text
    m = re.search(r"/FontFile2\s+(\d+) \d+ R", text)
    return show(m.group(1), data=True) if m else None


def glyphs_in(path, password, face):
    """(character, glyph name) of every glyph mutool's trace of page 1 draws in the font named
    face; None when mutool fails."""
    r = corpus_runner.run(["mutool", "trace"] + (["-p", password] if password else []) + [str(path), "1"],
                          timeout=TIMEOUT_S, text=False)
    if r is None or r.returncode != 0:
        return None
    glyphs, inside = [], False
    for line in r.stdout.decode("utf-8", "replace").splitlines():
        m = re.search(r'<span font="([^"]*)"', line)
        if m:
            inside = html.unescape(m.group(1)) == face
        m = re.search(r'<g unicode="([^"]*)" glyph="([^"]*)"', line)
        if m and inside:
            glyphs.append((html.unescape(m.group(1)), html.unescape(m.group(2))))
    return glyphs


def font_faults(copy, password, face):
    """Why the copy does not show face embedded with the right glyphs; [] when it does."""
    row = font_object(copy, password, face)
    if row is None:
        return [f"pdffonts lists no {face}"]
    if not row[0]:
        return [f"pdffonts lists {face} not embedded"]
    glyphs = glyphs_in(copy, password, face)
    if not glyphs:
        return [f"mutool trace draws no glyph in {face}"]
    program = embedded_program(copy, password, row[1])
    if program is None:
        return [f"no program of {face} found"]
    cmap = TTFont(io.BytesIO(program), lazy=True).getBestCmap() or {}
    wrong = [(c, g) for c, g in glyphs if g == ".notdef" or (len(c) == 1 and cmap.get(ord(c)) != g)]
    if wrong:
        return [f"mutool trace: {len(wrong)} of {len(glyphs)} glyphs .notdef or not the program's for their "
                f"character ({wrong[0]})"]
    return []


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
    page1 = {}  # file: (page 1's text runs, its boxes)
    deleted = {}  # file: the copy where run 0 of page 1 was deleted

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
        runs = page1_runs(objects)
        page1[str(path)] = (runs, boxes[0])
        chosen = runs_to_justify(runs) if boxes[0].get("rotate", 0) == 0 else []
        media_bottom[str(path)] = (boxes[0].get("media") or [0, 0])[1]
        steps = op.get("steps", [])
        counted = (op.get("nospace"), poppler_chars(path, password_of(path)))
        if qpdf_fault(pathlib.Path(op["file"])) > qpdf_fault(path, source=path):
            return ("fail", f"{path.name}: qpdf --check finds more", counted, chosen)
        # A page without text runs has no run 0: nothing to delete.
        if len(steps) > 1 and steps[1] == "" and runs:
            deleted[str(path)] = pathlib.Path(op["file"])
            return ("pass", "", counted, chosen)
        return ("empty", "", counted, chosen)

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

    # The copies are held to the program's own unchanged save of the file, which other walks hold
    # to the source: what the save itself changes (a repaired content, drawn form fields) is
    # not the command's.
    def plain_check(path, r):
        line, _ = probe_lines(r)
        save = (line or {}).get("save") or {}
        return save.get("file") if save.get("result") == 1 else None

    plain = corpus_runner.probe_each(
        lambda path: [args.probe, "--no-interpret", "--save", str(out / "plain-{run}")] +
        (["--password", password_of(path)] if password_of(path) else []),
        [p for p, _ in opened], plain_check, args.jobs)
    plain_of = {str(p): pathlib.Path(f) if f else p for (p, _), f in zip(opened, plain)}

    def chosen_argv(prefix, ops_of, interpret=True):
        def argv_of(path):
            password = password_of(path)
            return [args.probe] + ([] if interpret else ["--no-interpret"]) + \
                ["--textcmd", ops_of(path), "--save", str(out / (prefix + "-{run}"))] + \
                (["--password", password] if password else [])
        return argv_of

    def step_done(r, path, step, op_out=None):
        """(copy, "") when the step worked and the copy passes qpdf; (None, "refused: ...") when
        the font lacks a character; (None, failure) otherwise. op_out, a dict, gets the step's
        JSON object."""
        op, failure = saved(r, f"{path.name}: {step}")
        if failure or not op:
            return None, failure or f"{path.name}: {step}: not opened"
        if op_out is not None:
            op_out.update(op)
        steps = op.get("steps") or [""]
        if steps[0].startswith("missing"):
            return None, f"refused: {path.name}: {step}: {steps[0]}"
        if steps != [""]:
            return None, f"{path.name}: {step}: {steps}"
        copy = pathlib.Path(op["file"])
        if qpdf_fault(copy) > qpdf_fault(path, source=path):
            return None, f"{path.name}: {step}: qpdf --check finds more"
        return copy, ""

    merge_argv = chosen_argv("merged", lambda path: "merge", interpret=False)

    def merge_check(path, r):
        op = {}
        copy, failure = step_done(r, path, "merge", op)
        if not copy:
            return failure, False
        password = password_of(path)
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

    def delete_check(path):
        copy, password, reference = deleted[str(path)], user_password(path), plain_of[str(path)]
        runs, page = page1[str(path)]
        run, failures = runs[0], []
        before, after, text = page1_text(reference, password), page1_text(copy, password), squeezed(run["shown"])
        # Poppler sets right-to-left text in the order it is seen: such a run's characters are
        # looked for in any order.
        if not replaced_once(before, after, text, "") and \
                not (right_to_left(text) and before and after is not None and
                     collections.Counter(before) - collections.Counter(after) == collections.Counter(text) and
                     len(before) - len(after) == len(text)):
            failures.append("pdftotext -raw of page 1 is not the earlier one without the run's text once")
        x0, y0, x1, y1 = in_frame(run["bbox"], page)
        grow = AROUND * ((x1 - x0) if page.get("rotate", 0) % 180 else (y1 - y0))
        folder = pathlib.Path(tempfile.mkdtemp(dir=renders))
        share = changed_outside(grey_render(reference, folder / "a", RENDER_DPI, password),
                                grey_render(copy, folder / "b", RENDER_DPI, password),
                                [(x0 - grow, y0 - grow, x1 + grow, y1 + grow)], RENDER_DPI)
        if share is None or share > MOST_CHANGED:
            failures.append("page 1 renders differ" + (f" outside the run's box in {share:.2%}" if share else ""))
        return f"{path.name}: delete: " + "; ".join(failures) if failures else ""

    deletes = [p for p, _ in opened if str(p) in deleted]
    deletions = corpus_runner.walk(delete_check, deletes, args.jobs, size=corpus_runner.file_size)

    to_change = {str(p): longest_run(page1[str(p)][0], lambda o: not UNSAYABLE & set(o["shown"]))
                 for p, _ in opened if str(p) in page1}
    to_change = {k: v for k, v in to_change.items() if v}

    def change_check(path, r):
        copy, failure = step_done(r, path, "change")
        if not copy:
            return failure
        password, text = user_password(path), to_change[str(path)]["shown"]
        if not replaced_once(page1_text(plain_of[str(path)], password), page1_text(copy, password), squeezed(text),
                             squeezed(text[::-1])):
            return f"{path.name}: change: pdftotext -raw of page 1 does not show the reversed text in the run's place"
        return ""

    changes = [p for p, _ in opened if str(p) in to_change]
    changed = corpus_runner.probe_each(
        chosen_argv("changed", lambda p: f"change:1:{to_change[str(p)]['index']}:{to_change[str(p)]['shown'][::-1]}"),
        changes, change_check, args.jobs, kind=lambda p: "change")

    # The font step cannot write a clip's text (its ET would end the clip).
    to_font = {str(p): longest_run(page1[str(p)][0], lambda o: o.get("mode", 0) < 4)
               for p, _ in opened if str(p) in page1}
    to_font = {k: v for k, v in to_font.items() if v}

    def font_check(step):
        def check_of(path, r):
            copy, failure = step_done(r, path, step)
            if not copy:
                return failure
            password = user_password(path)
            failures = font_faults(copy, password, FACE)
            if page1_text(copy, password) != page1_text(plain_of[str(path)], password):
                failures.insert(0, "pdftotext -raw of page 1 differs")
            return f"{path.name}: {step}: " + "; ".join(failures) if failures else ""
        return check_of

    # The font as the dialog adds it with "Unicode encoding" off (WinAnsi codes) and on (glyph
    # codes through a CIDToGIDMap).
    fonted = [p for p, _ in opened if str(p) in to_font]
    refonted = {
        step: corpus_runner.probe_each(
            chosen_argv(step.replace(" ", "-"),
                        lambda p, face=face: f"font:1:{to_font[str(p)]['index']}:+{face},100,0,0,0"),
            fonted, font_check(step), args.jobs, kind=lambda p, step=step: step)
        for step, face in (("font", FACE), ("unicode font", FACE + ":unicode"))}
    joined = sum(1 for _, onpage1 in merged if onpage1)

    justifiable = [(p, c) for p, c in opened if len(c) >= 2]
    runs_of = {str(p): c for p, c in justifiable}

    justify_argv = chosen_argv(
        "justified", lambda path: "justify:1:left:" + ",".join(str(i) for i, _ in runs_of[str(path)]))

    def justify_check(path, r):
        copy, failure = step_done(r, path, "justify")
        if not copy:
            return failure, False
        password = password_of(path)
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
    found = {}
    walks = [("delete", deletes, deletions), ("change", changes, changed)] + \
        [(step, fonted, messages) for step, messages in refonted.items()] + \
        [("merge", [p for p, _ in opened], [m for m, _ in merged]),
         ("justify", [p for p, _ in justifiable], [m for m, _ in justified])]
    for step, paths, messages in walks:
        found[step] = {"passed": 0, "refused": 0, "known": 0, "failed": 0}
        for path, message in zip(paths, messages):
            if not message:
                found[step]["passed"] += 1
                continue
            if message.startswith("refused: "):
                print(message)
                found[step]["refused"] += 1
                continue
            known = KNOWN.get(path.name)
            name_step, _, faults = message.partition(": ")[2].partition(": ")
            if known and all(f"{name_step}: {part.strip()}".startswith(known[0]) for part in faults.split("; ")):
                print(f"known: {message} ({known[1]})")
                found[step]["known"] += 1
            else:
                print(message)
                found[step]["failed"] += 1
                failed += 1

    def tally(step):
        f = found[step]
        return f"{f['known']} known, {f['failed']} failed"

    print(f"delete: {len(deletes)} files, run 0 gone from pdftotext and the render equal outside its box in "
          f"{found['delete']['passed']}; {tally('delete')}")
    print(f"change: {len(changes)} files, the longest run reversed in pdftotext in {found['change']['passed']}, "
          f"refused (a character its font cannot show) in {found['change']['refused']}; {tally('change')}")
    for step in refonted:
        print(f"{step}: {len(fonted)} files, the longest run in {FACE} (embedded, its glyphs the program's) with "
              f"its text kept in {found[step]['passed']}, refused (a character the font lacks) in "
              f"{found[step]['refused']}; {tally(step)}")
    print(f"merge: {len(merged)} files, page 1 joined on in {joined}; {tally('merge')}")
    print(f"justify: {len(justified)} files, edges checked and aligned in {aligned} ({moved} with lines moved); "
          f"{tally('justify')}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
