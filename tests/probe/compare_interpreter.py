#!/usr/bin/env python3
"""Compares the page objects the interpreter makes (pdfprobe --objects) with independent readers,
on small fixtures written here and on every corpus page without forms, Type3 fonts or annotations:

- `mutool trace`: every fill, stroke and clip object matches a fill_path, stroke_path and
  clip_path of the trace in number and order; its CTM equals the trace's transform after undoing
  the page flip (a, -b, c, -d, e + x0, y1 - f) within 0.01; grey and RGB colours equal the
  trace's colour exactly, CMYK within 2 per channel through the plain formula; each run's origin
  equals the trace's position of its first glyph (glyphs in stream order) within 0.05.
- `pdftotext -bbox-layout`: every word of an upright page starts and ends where a run's
  characters start and end on its baseline, within 0.5 units: this checks the widths and Tc, Tw,
  Tz and TJ.
- `mutool draw -N`: on the CMYK fixture, each filled rectangle's colour is within 2 per channel of
  the rendered pixels (no colour management: the plain formula).
- Byte ranges, on every page of every file: a run's operand lies at streampos and its operator at
  streamend, a path's painting operator fills its range, a marker's "BT" or "ET" its own
  (pdfprobe checks each object against the content: range_ok).

Usage: compare_interpreter.py PDFPROBE CORPUS_DIR [--walk WALK]

With --walk the corpus files' objects come from probe_walk.py's record (their runs without a
password) instead of a run of their own."""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import corpus_runner  # noqa: E402
from pdfwrite import build  # noqa: E402
from probe_walk import recorded_objects, take_walk_option  # noqa: E402

CTM_TOLERANCE = 0.01
ORIGIN_TOLERANCE = 0.05
WORD_TOLERANCE = 0.5
CMYK_TOLERANCE = 2


# --- fixtures -------------------------------------------------------------------------------

def build_pdf(pages, resources):
    """A file of one page per content string, sharing `resources` (a dictionary's inside)."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for content in pages:
        data = content.encode("latin-1")
        objects.append(f"<< /Length {len(data)} >>\nstream\n".encode() + data + b"\nendstream")
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << {resources} >> "
                       f"/Contents {len(objects)} 0 R >>")
        kids.append(len(objects))
    objects[1] = f"<< /Type /Pages /Kids [{' '.join(f'{k} 0 R' for k in kids)}] /Count {len(kids)} >>"
    return build(objects, "1.4")


FONTS = ("/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> "
         "/F2 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >> "
         "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >> >>")

TEXT_PAGE = """BT /F1 12 Tf 72 700 Td (Hello World) Tj
0 -20 Td 2 Tc (Char spacing) Tj 0 Tc
0 -20 Td 5 Tw (Word spacing here) Tj 0 Tw
0 -20 Td 150 Tz (Scaled text) Tj 100 Tz
0 -20 Td [(Kern)-500(ed) 200 (TJ array)] TJ
0 -20 Td 3 Ts (Risen) Tj 0 Ts
14 TL T* (Next line) Tj (Quoted line) ' 1 2 (Double quote) "
/F2 10 Tf 1 0 0 1 300 500 Tm (Times roman) Tj
/F3 9 Tf 1 0 0 1 300 480 Tm (Courier text) Tj
/F1 12 Tf 0 -12 Td 0.5 g (Grey text) Tj 1 0 0 rg 0 -12 Td (Red text) Tj ET
q 1 0 0 1 100 100 cm BT /F1 14 Tf 0 0 Td (Inside cm) Tj ET Q
q 0.5 0 0 0.5 300 300 cm BT /F2 20 Tf 10 10 Td (Scaled by cm) Tj ET Q
q 2 0 0 2 0 0 cm BT /F1 6 Tf 2 0 0 1 40 80 Tm -1 Tc (Matrix and spacing) Tj ET Q"""

PATH_PAGE = """0.3 g 72 72 100 50 re f
1 0 0 RG 2 w 72 150 m 200 150 l 250 220 300 150 350 200 c S
q 0.5 0 0 0.5 300 300 cm 0 0 1 rg 0 0 200 100 re B Q
q 1 0 0 1 50 400 cm 0 0.5 0 RG 0 0 m 100 0 l 100 100 l b* Q
q 72 500 200 100 re W n 0 1 0 rg 60 490 300 200 re f Q
q 0.8 0 0 -0.8 100 750 cm 0.2 0.4 0.6 rg 0 0 m 50 0 l 50 50 l h f Q
q 0.7071 0.7071 -0.7071 0.7071 400 400 cm 1 0.5 0 RG [4 2] 1 d 0 0 m 80 0 l S Q
0 0 0 1 K 400 100 m 500 120 l S"""

CMYK_RECTS = [(0.1, 0.2, 0.3, 0.4), (0, 1, 1, 0), (0.5, 0.5, 0, 0), (0.25, 0, 0.75, 0.1), (0, 0, 0, 0)]
CMYK_PAGE = "\n".join(f"{c} {m} {y} {k} k {50 + 100 * i} 300 80 80 re f" for i, (c, m, y, k) in enumerate(CMYK_RECTS))


def write_fixtures(folder):
    files = []
    for name, pages in (("text", [TEXT_PAGE]), ("paths", [PATH_PAGE]), ("cmyk", [CMYK_PAGE])):
        path = folder / f"fixture-{name}.pdf"
        path.write_bytes(build_pdf(pages, FONTS))
        check = subprocess.run(["qpdf", "--check", str(path)], capture_output=True)
        if check.returncode != 0:
            raise SystemExit(f"qpdf --check fails on {path}: {check.stdout.decode()}")
        files.append(path)
    return files


# --- readers --------------------------------------------------------------------------------

def probe(pdfprobe, files, walk=None):
    """{file: (file line, [object lines])}; the runs the walk holds (probe_walk.py, without a
    password) come from it, the other files are opened by one live run. A run that hung has
    "hang" in place of its lines."""
    result = {}
    live = []
    for f in files:
        recorded = recorded_objects(walk, f)
        if recorded is None:
            live.append(f)
        elif recorded == "hang":
            result[str(f)] = "hang"
        elif recorded[0] is not None:
            result[str(f)] = recorded
    if not live:
        return result
    out = subprocess.run([pdfprobe, "--objects"] + [str(f) for f in live], capture_output=True, timeout=1800,
                         env={"QT_QPA_PLATFORM": "offscreen", "PATH": "/usr/bin:/bin"})
    current = None
    for line in out.stdout.decode("utf-8", "replace").splitlines():
        if not line.startswith("{"):
            continue
        record = json.loads(line)
        if "file" in record:
            current = record["file"]
            result[current] = (record, [])
        elif current:
            result[current][1].append(record)
    return result


ATTR = re.compile(r'(\w+)="([^"]*)"')
PATH_TAGS = ("fill_path", "stroke_path", "clip_path", "clip_stroke_path")
TEXT_TAGS = ("fill_text", "stroke_text", "clip_text", "clip_stroke_text", "ignore_text")


def trace(path):
    """{page: {"box": [x0, y0, x1, y1], "paths": [(tag, attrs)], "texts": [(tag, attrs, glyphs)]}};
    None when mutool finds the file damaged (it then reads other objects than we do)."""
    out, err = corpus_runner.mutool_trace(path, 600)
    if re.search(rb"error|repairing", err):
        return None
    pages = {}
    page = None
    text = None
    for line in out.decode("utf-8", "replace").splitlines():
        s = line.strip()
        m = re.match(r"<(\w+)", s)
        if not m:
            continue
        tag = m.group(1)
        attrs = dict(ATTR.findall(s))
        if tag == "page":
            page = pages.setdefault(int(attrs["number"]), {"box": [float(v) for v in attrs["mediabox"].split()],
                                                           "paths": [], "texts": []})
        elif page is None:
            continue
        elif tag in PATH_TAGS:
            page["paths"].append((tag, attrs))
        elif tag in TEXT_TAGS:
            text = (tag, attrs, [])
            page["texts"].append(text)
        elif tag == "g" and text is not None and "glyph" in attrs:
            text[2].append((float(attrs["x"]), float(attrs["y"])))
    return pages


def pdftotext_words(path):
    """{page: [(xMin, yMin, xMax, yMax, word)]}"""
    r = subprocess.run(["pdftotext", "-bbox-layout", str(path), "-"], capture_output=True, timeout=600)
    pages = {}
    number = 0
    for line in r.stdout.decode("utf-8", "replace").splitlines():
        if "<page " in line:
            number += 1
            pages[number] = []
        m = re.search(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*)</word>', line)
        if m and number:
            pages[number].append(tuple(float(m.group(i)) for i in range(1, 5)) + (m.group(5),))
    return pages


def render_pixels(path, points):
    """The RGB pixels of page 1 rendered at 72 dpi without colour management, at (x, y) page points."""
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp) / "page.pnm"
        subprocess.run(["mutool", "draw", "-N", "-c", "rgb", "-r", "72", "-F", "pnm", "-o", str(out), str(path), "1"],
                       capture_output=True, timeout=120, check=True)
        data = out.read_bytes()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():]
    result = []
    for x, y in points:
        col, row = int(x), height - 1 - int(y)
        i = 3 * (row * width + col)
        result.append(tuple(pixels[i:i + 3]))
    return result


# --- comparisons ----------------------------------------------------------------------------

def byte(c):
    return int(round(max(0.0, min(1.0, c)) * 255))  # Python rounds halves to even, as we do


def trace_colour(attrs):
    """(r, g, b, kind) of a trace element's colour; kind is 'exact', 'cmyk' or None (not compared)."""
    space = attrs.get("colorspace", "")
    values = [float(v) for v in attrs.get("color", "").split()] if attrs.get("color") else []
    if space == "DeviceGray" and len(values) == 1:
        g = byte(values[0])
        return (g, g, g, "exact")
    if space == "DeviceRGB" and len(values) == 3:
        return tuple(byte(v) for v in values) + ("exact",)
    if space == "DeviceCMYK" and len(values) == 4:
        c, m, y, k = (byte(v) for v in values)
        return (max(0, 255 - c - k), max(0, 255 - m - k), max(0, 255 - y - k), "cmyk")
    return (0, 0, 0, None)


def colour_matches(ours, theirs):
    r, g, b, kind = theirs
    if kind is None:
        return True
    mine = (ours & 0xFF, (ours >> 8) & 0xFF, (ours >> 16) & 0xFF)
    tolerance = 0 if kind == "exact" else CMYK_TOLERANCE
    return all(abs(a - e) <= tolerance for a, e in zip(mine, (r, g, b)))


def unflip(t, box):
    a, b, c, d, e, f = t
    return (a, -b, c, -d, e + box[0], box[3] - f)


def apply(m, x, y):
    return (m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5])


class Report:
    def __init__(self):
        self.failures = []
        self.counts = {}

    def count(self, what, n=1):
        self.counts[what] = self.counts.get(what, 0) + n

    def fail(self, where, text):
        self.failures.append(f"{where}: {text}")


def compare_paths(where, objects, page, report):
    ours = {"fill_path": [], "stroke_path": [], "clip_path": []}
    for o in objects:
        if o["kind"] != "path" or o["sh"]:
            continue
        if o["fill"]:
            ours["fill_path"].append(o)
        if o["stroke"]:
            ours["stroke_path"].append(o)
        if o["clip"]:
            ours["clip_path"].append(o)
    theirs = {"fill_path": [], "stroke_path": [], "clip_path": []}
    for tag, attrs in page["paths"]:
        theirs["clip_path" if tag.startswith("clip") else tag].append(attrs)
    for tag in ours:
        if len(ours[tag]) != len(theirs[tag]):
            report.fail(where, f"{len(ours[tag])} objects for {len(theirs[tag])} {tag}")
            continue
        for o, attrs in zip(ours[tag], theirs[tag]):
            report.count("path transforms")
            expected = unflip([float(v) for v in attrs["transform"].split()], page["box"])
            if any(abs(a - e) > CTM_TOLERANCE for a, e in zip(o["ctm"], expected)):
                report.fail(where, f"{tag} at {o['streampos']}: CTM {o['ctm']} for {expected}")
            if tag == "clip_path":
                continue
            colour = o["col2"] if tag == "fill_path" else o["col1"]
            theirs_colour = trace_colour(attrs)
            if theirs_colour[3]:
                report.count("path colours")
            if not colour_matches(colour, theirs_colour):
                report.fail(where, f"{tag} at {o['streampos']}: colour {colour:06x} for {theirs_colour}")


def compare_runs(where, objects, page, report):
    # Glyphs in stream order; a run drawn twice (fill then stroke) appears twice in a row.
    glyphs = []
    colours = []
    previous = None
    for tag, attrs, positions in page["texts"]:
        m = [float(v) for v in attrs["transform"].split()]
        if previous is not None and previous[1] == positions and tag in ("stroke_text", "clip_text"):
            continue
        previous = (tag, positions)
        placed = unflip(m, page["box"])
        for x, y in positions:
            glyphs.append(apply(placed, x, y))
            colours.append(trace_colour(attrs) if tag == "fill_text" else (0, 0, 0, None))
    runs = [o for o in objects if o["kind"] == "text" and o["ncodes"] > 0]
    if sum(o["ncodes"] for o in runs) != len(glyphs):
        report.fail(where, f"{sum(o['ncodes'] for o in runs)} codes in runs for {len(glyphs)} traced glyphs")
        return
    g = 0
    for o in runs:
        report.count("run origins")
        x, y = glyphs[g]
        if abs(x - o["origin"][0]) > ORIGIN_TOLERANCE or abs(y - o["origin"][1]) > ORIGIN_TOLERANCE:
            report.fail(where, f"run {o['text']!r} at {o['streampos']}: origin {o['origin']} for {(x, y)}")
        if o["mode"] == 0 and not colour_matches(o["col2"], colours[g]):
            report.fail(where, f"run {o['text']!r}: colour {o['col2']:06x} for {colours[g]}")
        g += o["ncodes"]


def compare_words(where, objects, words, box, report):
    runs = [o for o in objects if o["kind"] == "text" and o["ncodes"] > 0 and o["mode"] != 3]
    if any(abs(o["m2"][1]) > 1e-6 or abs(o["m2"][2]) > 1e-6 or o["m2"][0] <= 0 or o["m2"][3] <= 0 for o in runs):
        return  # turned or mirrored text: pdftotext's boxes are upright
    for x0, y0, x1, y1, text in words:
        left, right = x0 + box[0], x1 + box[0]
        top, bottom = box[3] - y0, box[3] - y1
        starts, ends = [], []
        for o in runs:
            if not bottom - WORD_TOLERANCE <= o["origin"][1] <= top + WORD_TOLERANCE:
                continue
            starts += o["xs"]
            ends += o["xe"] + o["xs"][1:]
        report.count("words")
        if not starts:
            report.fail(where, f"word {text!r} at {left:.2f},{bottom:.2f}: no run on its baseline")
            continue
        if min(abs(s - left) for s in starts) > WORD_TOLERANCE:
            report.fail(where, f"word {text!r}: starts at {left:.2f}, no character starts there")
        if min(abs(e - right) for e in ends) > WORD_TOLERANCE:
            report.fail(where, f"word {text!r}: ends at {right:.2f}, no character ends there")


def main():
    args = sys.argv[1:]
    walk = take_walk_option(args)
    pdfprobe, corpus = args[0], pathlib.Path(args[1])
    corpus_runner.sources(corpus)  # mutool's traces of the corpus are kept for the other walks
    report = Report()
    with tempfile.TemporaryDirectory() as tmp:
        fixtures = write_fixtures(pathlib.Path(tmp))
        corpus_files = sorted(p for p in corpus.rglob("*") if p.suffix.lower() == ".pdf")
        probed = probe(pdfprobe, fixtures + corpus_files, walk)
        for path in fixtures + corpus_files:
            if probed.get(str(path)) == "hang":
                report.fail(path.name, "the probe hangs")
                continue
            record, objects = probed.get(str(path), (None, []))
            if not record or not record.get("ok"):
                continue
            for o in objects:
                report.count("byte ranges")
                if not o["range_ok"]:
                    report.fail(path.name, f"page {o['page']} {o['kind']} at {o['streampos']}..{o['streamend']}: "
                                           "the range does not hold its operator")
            if record.get("encryption"):
                continue  # the oracles would need the password
            traced = trace(path)
            if traced is None:
                report.count("damaged files left to the byte-range check")
                continue
            words = pdftotext_words(path)
            for number, box in enumerate(record["boxes"], 1):
                if box["forms"] or box["type3"] or box["annots"] or box["rotate"] or number not in traced:
                    continue
                page_objects = [o for o in objects if o["page"] == number]
                where = f"{path.name} page {number}"
                report.count("pages")
                compare_paths(where, page_objects, traced[number], report)
                compare_runs(where, page_objects, traced[number], report)
                compare_words(where, page_objects, words.get(number, []), box["media"], report)
        # Rendered CMYK: the centre of each rectangle.
        cmyk = fixtures[2]
        fills = [o for o in probed[str(cmyk)][1] if o["kind"] == "path" and o["fill"]]
        centres = [((o["bbox"][0] + o["bbox"][2]) / 2, (o["bbox"][1] + o["bbox"][3]) / 2) for o in fills]
        for o, pixel in zip(fills, render_pixels(cmyk, centres)):
            report.count("rendered CMYK")
            if not colour_matches(o["col2"], pixel + ("cmyk",)):
                report.fail(cmyk.name, f"fill {o['col2']:06x} renders as {pixel}")
    print(", ".join(f"{k}: {v}" for k, v in sorted(report.counts.items())))
    for f in report.failures[:200]:
        print("FAIL", f)
    if report.failures:
        print(f"{len(report.failures)} differences")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
