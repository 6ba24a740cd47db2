#!/usr/bin/env python3
"""Uses five creation tools of the page view on the first page of each corpus file, one gesture
script each, and checks every save with qpdf, Poppler and MuPDF.

The probe's --gesture, at 96 dpi and 100 % with the page fitted into the window, places its
presses at shares of the page as painted (Poppler's frame: the crop box, turned):

- "Add text" (Shift: exactly at the press) at 20 %, 70 %: pdftotext -bbox finds the word at the
  press (its left edge within 1.5 units, its foot within 6), every word of the source is kept;
  a page whose offered font lacks a letter of the word (an embedded subset) refuses it and is
  counted apart;
- the rectangle of the vector tool from 55 %, 60 % to 80 %, 75 %: `mutool trace` holds a stroked
  path with those corners (1.6 units: two pixels), every word is kept;
- "Delete text area" over 5 %..95 % x 5 %..25 %: no word of the source that lies wholly inside
  the band is left there, every word well outside it is kept at its place;
- "Delete graphics area" over 5 %..95 % x 30 %..55 %: every word is kept and every path of the
  trace that lies wholly outside the band is kept (paths inside forms are not the tool's: which
  went is seen in the render);
- "Add pics" from 10 %, 60 % to 40 %, 85 %, the dialog answered OK with its first picture (at
  most the rectangle's size, its aspect kept): `pdfimages -list` holds one image more on the page,
  every word is kept and the render changed inside the rectangle; a page where pdfimages finds no
  picture, or whose dialog offers none, is counted apart.

Each save must pass qpdf --check as well as the source does, and Poppler's render of it (36 dpi,
grey) must equal the source's outside what the tool touched: the band, the added shape or picture,
and the boxes of words and paths that went (a pixel counts as changed beyond 48 levels; at most 1 % of
the rest may). Pages that do not open, need a password, show no page or are smaller than an inch are
not counted, nor are the runs KNOWN lists (printed on every run); at least 95 % of the counted
runs of each tool must pass. Prints one line a failure and the counts.

Usage: tools_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [--sample N] [FILE_NAME...]"""
import collections
import json
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402

TIMEOUT_S = 120
SHARE = 0.95
DPI = 36
WORD_MARK = "Qzvxtoolword"
WORD = re.compile(r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>')
PAGE = re.compile(r'<page width="([-0-9.]+)" height="([-0-9.]+)">')
ROT = re.compile(r"^Page\s+1\s+rot:\s+(\d+)", re.M)

# Pages smaller than this either way are left out: the 12-point word would not fit on them.
MIN_SIDE = 72

# Runs that fail for a reason outside the tool, or a fault left open, and why. Listed on every
# run, failing none; counted apart.
_FIELDS = "the form's fields: their appearances (words and paths) are drawn anew by the save"
_TREE = "the damaged page tree is read otherwise than Poppler does: the save's first page is another page"
KNOWN = {
    ("addtext", "bad39.pdf"): "the damaged content stream runs into the next objects: Poppler reads nothing after it",
    **{(t, "issue-117.pdf"): "the content stream's damaged bytes stop the readers before the added operators"
       for t in ("addtext", "rectangle")},
    **{("rectangle", n): "the page's content cannot be decoded: the tools refuse it (message 53)"
       for n in ("bad25.pdf", "bad32.pdf")},
    **{(t, "012-libreoffice-form_libreoffice-form.pdf"): _FIELDS
       for t in ("addtext", "rectangle", "textarea", "graphicsarea")},
    **{(t, "010-pdflatex-forms_pdflatex-forms.pdf"): _FIELDS for t in ("textarea", "graphicsarea")},
    **{(t, "issue-449.pdf"): _TREE for t in ("addtext", "rectangle", "textarea", "graphicsarea")},
}

HEAD = "zoom 100\npage 1\nfit\n"
TEXT_AT = (0.20, 0.70)
RECT = (0.55, 0.60, 0.80, 0.75)
TEXT_BAND = (0.05, 0.05, 0.95, 0.25)
GRAPHICS_BAND = (0.05, 0.30, 0.95, 0.55)
PICTURE = (0.10, 0.60, 0.40, 0.85)


def pct(v):
    return f"{v * 100:g}%"


def band_lines(tool, b):
    x1, y1, x2, y2 = b
    mx, my = (x1 + x2) / 2, (y1 + y2) / 2
    return (f"tool {tool}\npress {pct(x1)} {pct(y1)}\nrelease {pct(x1)} {pct(y1)}\nmove {pct(mx)} {pct(my)}\n"
            f"press {pct(x2)} {pct(y2)}\nrelease {pct(x2)} {pct(y2)}\n")


SCRIPTS = {
    "addtext": HEAD + f"answer TAddTextForm Memo1={WORD_MARK} FontSizeEd=12 ok\ntool TextAusgeben1\n"
                      f"press {pct(TEXT_AT[0])} {pct(TEXT_AT[1])} shift\nrelease {pct(TEXT_AT[0])} {pct(TEXT_AT[1])} shift\n",
    "rectangle": HEAD + "tool AddVektorBtn\ntool ToolButton4\n" +
                 band_lines("AddVektorBtn", RECT).split("\n", 1)[1],
    "textarea": HEAD + band_lines("TextDeletearea1", TEXT_BAND),
    "graphicsarea": HEAD + band_lines("GraphicsDeletearea1", GRAPHICS_BAND),
    "picture": HEAD + "answer TAddPicForm ComboBox1=0 AddinOriginalsizeCheck=0 AddToAllPagesCheck=0 ok\n" +
               band_lines("Bildhinzufgen1", PICTURE),
}


def page_words(path, source=None):
    """((width, height), [(text, xmin, ymin, xmax, ymax)]) of page 1 as Poppler reads it, or None."""
    r = corpus_runner.run(["pdftotext", "-q", "-f", "1", "-l", "1", "-bbox", str(path), "-"], timeout=TIMEOUT_S,
                          source=source)
    if r is None or r.returncode != 0:
        return None
    size = PAGE.search(r.stdout)
    if not size:
        return None
    return ((float(size.group(1)), float(size.group(2))),
            [(m.group(5), *(float(m.group(i)) for i in range(1, 5))) for m in WORD.finditer(r.stdout)])


TRACE_PAGE = re.compile(rb'<page number="(\d+)" mediabox="([-0-9.e ]+)"')
TRACE_PATH = re.compile(rb'<(fill|stroke)_path[^>]*?transform="([-0-9.e ]+)"')
TRACE_CURVE = re.compile(rb'x\d?="([-0-9.e]+)" y\d?="([-0-9.e]+)"')


def trace_paths(data):
    """[(kind, [(x, y)...])] of page 1's painted paths in Poppler's frame (from the page's top-left
    corner, y down)."""
    paths, origin, inpage, current = [], (0.0, 0.0), False, None
    for line in data.splitlines():
        m = TRACE_PAGE.search(line)
        if m:
            if inpage:
                break
            inpage = int(m.group(1)) == 1
            box = [float(v) for v in m.group(2).split()]
            origin = (box[0], box[1])
            continue
        if not inpage:
            continue
        m = TRACE_PATH.search(line)
        if m:
            t = [float(v) for v in m.group(2).split()]
            current = (m.group(1).decode(), t, [])
            paths.append(current)
            continue
        if current is None:
            continue
        if b"</fill_path" in line or b"</stroke_path" in line:
            current = None
            continue
        if b"<moveto" in line or b"<lineto" in line or b"<curveto" in line:
            t = current[1]
            for x, y in TRACE_CURVE.findall(line):
                x, y = float(x), float(y)
                current[2].append((t[0] * x + t[2] * y + t[4] - origin[0], t[1] * x + t[3] * y + t[5] - origin[1]))
    return [(kind, points) for kind, _, points in paths if points]


def saved_trace(path):
    r = corpus_runner.run(["mutool", "trace", str(path), "1"], timeout=TIMEOUT_S, text=False)
    return None if r is None or r.returncode != 0 else r.stdout


def source_trace(path):
    try:
        out, _ = corpus_runner.mutool_trace(path, timeout=TIMEOUT_S)
    except Exception:  # noqa: BLE001 -- a hang or a failure: no paths to hold the save to
        return None
    return out


IMAGE_ROW = re.compile(r"^\s*(\d+)\s+\d+\s+(\S+)", re.M)


def page_images(path, source=None):
    """How many images (not masks) pdfimages -list draws on page 1, or None."""
    r = corpus_runner.run(["pdfimages", "-q", "-f", "1", "-l", "1", "-list", str(path)], timeout=TIMEOUT_S,
                          source=source)
    if r is None or r.returncode != 0:
        return None
    return sum(1 for page, kind in IMAGE_ROW.findall(r.stdout) if page == "1" and kind == "image")


def box_of(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def inside(box, band, margin=0.0):
    return box[0] >= band[0] - margin and box[1] >= band[1] - margin and box[2] <= band[2] + margin and \
        box[3] <= band[3] + margin


def apart(box, band, margin):
    return box[2] < band[0] - margin or box[0] > band[2] + margin or box[3] < band[1] - margin or \
        box[1] > band[3] + margin


def path_key(points):
    return tuple((round(x, 1), round(y, 1)) for x, y in points)


def render(path, folder, dpi=DPI, password=None):
    """(width, height, bytes) of page 1 in grey at dpi, or None."""
    status, pages = corpus_runner.pdftoppm(["-r", dpi, "-gray", "-f", 1, "-l", 1] +
                                           (["-upw", password] if password else []), path, folder, keep=False)
    if status != 0 or 1 not in pages:
        return None
    data = pages[1].read_bytes()
    # PGM: magic, width, height, maximum, then the rows.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P5":
        return None
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at + 1:at + 1 + w * h]


def changed_inside(a, b, box):
    """Whether any pixel inside box (page units, Poppler's frame) differs between renders a and b."""
    if a is None or b is None or a[:2] != b[:2]:
        return False
    w, h = a[0], a[1]
    k = DPI / 72
    x1, y1 = max(0, int(box[0] * k)), max(0, int(box[1] * k))
    x2, y2 = min(w, int(box[2] * k) + 1), min(h, int(box[3] * k) + 1)
    return any(a[2][y * w + x1:y * w + x2] != b[2][y * w + x1:y * w + x2] for y in range(y1, y2))


def changed_outside(a, b, masks, dpi=DPI):
    """The share of pixels outside masks (page units, Poppler's frame) whose grey differs by more
    than 48 between renders a and b at dpi; None when the sizes differ."""
    if a is None or b is None or a[:2] != b[:2]:
        return None
    w, h = a[0], a[1]
    k = dpi / 72
    rects = [(int(m[0] * k) - 2, int(m[1] * k) - 2, int(m[2] * k) + 3, int(m[3] * k) + 3) for m in masks]
    changed = counted = 0
    for y in range(h):
        ra, rb = a[2][y * w:(y + 1) * w], b[2][y * w:(y + 1) * w]
        cut = [(x1, x2) for x1, y1, x2, y2 in rects if y1 <= y <= y2]
        counted += w - sum(max(0, min(w, x2 + 1) - max(0, x1)) for x1, x2 in cut)
        if ra == rb:
            continue
        for x in range(w):
            if abs(ra[x] - rb[x]) > 48 and not any(x1 <= x <= x2 for x1, x2 in cut):
                changed += 1
    return changed / counted if counted > 0 else 0.0


def same_word(w, words, tolerance=0.1):
    return any(a[0] == w[0] and all(abs(p - q) <= tolerance for p, q in zip(a[1:], w[1:])) for a in words)


def scaled(share_box, size):
    return share_box[0] * size[0], share_box[1] * size[1], share_box[2] * size[0], share_box[3] * size[1]


def check_tool(tool, source, saved, out):
    """The problems of one save against its source (a dict of the source's answers)."""
    problems = []
    size, before = source["words"]
    read = page_words(saved)
    if read is None:
        return ["pdftotext cannot read the save"]
    if any(abs(a - b) > 0.01 for a, b in zip(sorted(read[0]), sorted(size))):
        return [f"the page's size changed from {size} to {read[0]}"]
    after = read[1]
    masks = []
    if tool == "addtext":
        x, y = TEXT_AT[0] * size[0], TEXT_AT[1] * size[1]
        found = [w for w in after if w[0].startswith(WORD_MARK)]
        near = [w for w in found if abs(w[1] - x) <= 1.5 and abs(w[4] - y) <= 6]
        if not near:
            problems.append(f"the added word is not at the press ({x:.1f}, {y:.1f}): {found[:1]}")
        masks += [w[1:] for w in found]
        gone = [w for w in before if not same_word(w, after)]
        if gone:
            problems.append(f"{len(gone)} words of the source went or moved ({gone[0][0]!r})")
    elif tool == "rectangle":
        x1, y1, x2, y2 = scaled(RECT, size)
        masks.append((x1 - 2, y1 - 2, x2 + 2, y2 + 2))
        data = saved_trace(saved)
        paths = trace_paths(data) if data is not None else []
        corners = [(x1, y1), (x2, y1), (x2, y2), (x1, y2)]
        drawn = any(kind == "stroke" and all(any(abs(p[0] - c[0]) <= 1.6 and abs(p[1] - c[1]) <= 1.6 for p in points)
                                             for c in corners)
                    for kind, points in paths)
        if not drawn:
            problems.append("mutool trace holds no stroked rectangle at the dragged corners")
        gone = [w for w in before if not same_word(w, after)]
        if gone:
            problems.append(f"{len(gone)} words of the source went or moved ({gone[0][0]!r})")
    elif tool == "textarea":
        band = scaled(TEXT_BAND, size)
        masks.append(band)
        left = [w for w in after if inside(w[1:], band) and any(v[0] == w[0] and inside(v[1:], band) for v in before)]
        if left:
            problems.append(f"{len(left)} words inside the band are still there ({left[0][0]!r})")
        outside = [w for w in before if apart(w[1:], band, 2 + 0.3 * (w[4] - w[2]))]
        missing = [w for w in outside if not same_word(w, after)]
        if missing:
            problems.append(f"{len(missing)} of {len(outside)} words outside the band went ({missing[0][0]!r})")
        # A run caught by the band goes whole: its words outside it too.
        masks += [w[1:] for w in before if not same_word(w, after)]
    elif tool == "graphicsarea":
        band = scaled(GRAPHICS_BAND, size)
        masks.append(band)
        gone = [w for w in before if not same_word(w, after)]
        if gone:
            problems.append(f"{len(gone)} words went or moved ({gone[0][0]!r})")
        if source["paths"] is not None:
            data = saved_trace(saved)
            if data is None:
                problems.append("mutool cannot trace the save")
            else:
                kept = collections.Counter(path_key(p) for _, p in trace_paths(data))
                had = collections.Counter(path_key(p) for _, p in source["paths"])
                outside = [p for _, p in source["paths"] if apart(box_of(p), band, 1)]
                lost = [p for p in outside if kept[path_key(p)] < had[path_key(p)]]
                if lost:
                    problems.append(f"{len(lost)} of {len(outside)} paths outside the band went")
                masks += [box_of(p) for _, p in source["paths"] if kept[path_key(p)] < had[path_key(p)]]
    elif tool == "picture":
        box = scaled(PICTURE, size)
        masks.append((box[0] - 2, box[1] - 2, box[2] + 2, box[3] + 2))
        images = page_images(saved)
        if images is None:
            problems.append("pdfimages cannot list the save")
        elif source["images"] is not None and images != source["images"] + 1:
            problems.append(f"pdfimages lists {images} images on the page, the source {source['images']}")
        gone = [w for w in before if not same_word(w, after)]
        if gone:
            problems.append(f"{len(gone)} words of the source went or moved ({gone[0][0]!r})")
    after_render = render(saved, out / "render" / saved.parent.name / saved.stem)
    if tool == "picture" and after_render is not None and not changed_inside(source["render"], after_render,
                                                                            scaled(PICTURE, size)):
        problems.append("the render inside the rectangle did not change")
    share = changed_outside(source["render"], after_render, masks)
    if share is None:
        problems.append("Poppler cannot render the save as the source")
    elif share > 0.01:
        problems.append(f"{share:.1%} of the page outside what the tool touched changed")
    return problems


def main():
    args, out, files = corpus_runner.walk_setup(
        with_passwords=False, options=[("--sample", {"type": int, "default": 1,
                                                     "help": "every Nth file only"})])
    files = files[::max(1, args.sample)]
    (out / "scripts").mkdir()
    for name, text in SCRIPTS.items():
        (out / "scripts" / f"{name}.txt").write_text(text)

    def learn(f):
        words = page_words(f, source=f)
        if words is None or min(words[0]) < MIN_SIDE:
            return None
        info = corpus_runner.run(["pdfinfo", "-f", "1", "-l", "1", str(f)], timeout=TIMEOUT_S, source=f)
        turn = ROT.search(info.stdout) if info is not None and info.returncode == 0 else None
        if turn and int(turn.group(1)) % 180 == 90:
            # pdftotext gives the unturned size but the turned page's coordinates.
            words = ((words[0][1], words[0][0]), words[1])
        return {"words": words, "paths": (lambda d: None if d is None else trace_paths(d))(source_trace(f)),
                "render": render(f, out / "render" / "source" / f.stem), "images": page_images(f, source=f),
                "qpdf": qpdf_severity(r.returncode) if (r := corpus_runner.run(["qpdf", "--check", str(f)],
                                                                               timeout=TIMEOUT_S, source=f)) else 2}

    sources = dict(zip(map(str, files), corpus_runner.walk(learn, files, args.jobs, size=corpus_runner.file_size)))
    files = [f for f in files if sources[str(f)]]
    counts = collections.defaultdict(collections.Counter)
    failures = []

    for tool in SCRIPTS:
        def check(f, r, tool=tool):
            name = f"{f.parent.name}/{f.name}"
            try:
                line = json.loads(r.stdout.splitlines()[0]) if r is not None and r.stdout else None
            except ValueError:
                line = None
            if line is None:
                return ("fail", f"{tool} {name}: the probe run failed" + ("" if r is None else f" {r.stderr[-200:]}"))
            if not line.get("ok"):
                return ("skip", "")
            if "unknown" in line:
                return ("fail", f"{tool} {name}: script line {line['unknown']!r} failed")
            if tool == "addtext" and not line.get("modified"):
                # The font the dialog offers first lacks a letter of the word (an embedded subset),
                # or the page cannot be edited: nothing is written, which the save shows.
                return ("refused", f"{tool} {name}: Add text refused the word")
            if tool == "picture" and not line.get("modified"):
                # The dialog's list holds the page's own pictures only: none, nothing is added.
                return ("nopicture", "")
            if not line.get("saved"):
                return ("fail", f"{tool} {name}: not saved")
            saved = pathlib.Path(line["saved"])
            problems = []
            r2 = corpus_runner.run(["qpdf", "--check", str(saved)], timeout=TIMEOUT_S)
            if (2 if r2 is None else qpdf_severity(r2.returncode)) > sources[str(f)]["qpdf"]:
                problems.append("qpdf --check finds more fault than in the source")
            problems += check_tool(tool, sources[str(f)], saved, out)
            known = KNOWN.get((tool, f.name))
            if problems and known:
                return ("known", f"{tool} {name}: " + "; ".join(problems) + f" [known: {known}]")
            if known:
                return ("pass", f"{tool} {name}: listed as known but passes")
            return ("fail", f"{tool} {name}: " + "; ".join(problems)) if problems else ("pass", "")

        argv = [args.probe, "--gesture", str(out / "scripts" / f"{tool}.txt"), "--save", str(out / f"{tool}-{{run}}")]
        chosen = files
        if tool == "picture":
            # A page Poppler finds no picture on has none to offer: not run, counted apart.
            chosen = [f for f in files if sources[str(f)]["images"] != 0]
            counts[tool]["nopicture"] += len(files) - len(chosen)
        for state, message in corpus_runner.probe_each(argv, chosen, check, args.jobs, timeout=TIMEOUT_S):
            counts[tool][state] += 1
            if message:
                failures.append((state, message))

    for state, line in failures:
        print({"fail": "FAIL", "known": "KNOWN", "refused": "REFUSED"}.get(state, "NOTE"), line)
    ok = True
    for tool in SCRIPTS:
        c = counts[tool]
        done = c["pass"] + c["fail"]
        share = c["pass"] / done if done else 0.0
        ok = ok and done > 0 and share >= SHARE
        print(f"{tool}: {done} counted, {c['pass']} passed, {c['fail']} failed, {c['known']} known, "
              f"{c['refused']} refused, {c['nopicture']} without a picture, {c['skip']} not opened ({share:.1%})")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
