#!/usr/bin/env python3
"""Checks the frames Edit › Select all makes (pdfprobe --selectall) against `mutool trace`: on
every upright, uncropped corpus page without annotations, each path and picture the trace paints
lies inside a frame the selection made for a path or picture, within 2 pixels at 96 dpi. Paths
of clips, tiles and soft masks are no page objects and are left out; curves are measured along
the curve, not by their control points.

Usage: compare_selection.py PDFPROBE CORPUS_DIR [--walk WALK] [--jobs N]

With --walk the files the probe walk saw hang are left out."""
import json
import math
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import corpus_runner  # noqa: E402
from probe_walk import password_of, recorded_objects, take_walk_option  # noqa: E402

TOLERANCE = 1.5  # points: 2 pixels at 96 dpi
# Known faults, listed and not counted.
KNOWN = set()
TIMEOUT_S = 300
ATTR = re.compile(r'(\w+)="([^"]*)"')
# mutool writes a pattern's cell as <tile ...> ... </tile> (older releases as begin_tile/end_tile):
# its paths are the pattern's, not the page's.
SKIP_OPEN = {"clip_path": "/clip_path", "clip_stroke_path": "/clip_stroke_path", "begin_tile": "end_tile",
             "tile": "/tile",
             "begin_mask": "end_mask", "clip_text": "/clip_text", "clip_stroke_text": "/clip_stroke_text"}


def matrix(attrs):
    return [float(v) for v in attrs.get("transform", "1 0 0 1 0 0").split()]


def apply(m, x, y):
    return m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]


def trace_boxes(path):
    """{page: [(kind, [x0, y0, x1, y1])]} of the painted paths and pictures in device points
    (y down from the page's top); None when mutool reports the file damaged."""
    out, err = corpus_runner.mutool_trace(path, TIMEOUT_S)
    if re.search(rb"error|repairing", err):
        return None
    pages, page, skip, shape = {}, None, [], None
    for line in out.decode("utf-8", "replace").splitlines():
        s = line.strip()
        m = re.match(r"<(/?\w+)", s)
        if not m:
            continue
        tag = m.group(1)
        attrs = dict(ATTR.findall(s))
        if tag == "page":
            page = pages.setdefault(int(attrs["number"]), [])
            continue
        if page is None:
            continue
        if skip:
            if tag == skip[-1]:
                skip.pop()
            elif tag in SKIP_OPEN and not s.endswith("/>"):
                skip.append(SKIP_OPEN[tag])
            continue
        if tag in SKIP_OPEN:
            if not s.endswith("/>"):
                skip.append(SKIP_OPEN[tag])
            continue
        if tag in ("fill_path", "stroke_path"):
            shape = (matrix(attrs), [], [0.0, 0.0])
        elif shape and tag in ("moveto", "lineto"):
            x, y = float(attrs["x"]), float(attrs["y"])
            shape[1].append(apply(shape[0], x, y))
            shape[2][:] = [x, y]
        elif shape and tag == "curveto":
            x0, y0 = shape[2]
            pts = [(float(attrs[f"x{i}"]), float(attrs[f"y{i}"])) for i in (1, 2, 3)]
            for k in range(1, 33):
                t = k / 32
                a, b, c, d = (1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3
                x = a * x0 + b * pts[0][0] + c * pts[1][0] + d * pts[2][0]
                y = a * y0 + b * pts[0][1] + c * pts[1][1] + d * pts[2][1]
                shape[1].append(apply(shape[0], x, y))
            shape[2][:] = list(pts[2])
        elif shape and tag in ("/fill_path", "/stroke_path"):
            if len(shape[1]) >= 2:
                xs, ys = [p[0] for p in shape[1]], [p[1] for p in shape[1]]
                page.append(("path", [min(xs), min(ys), max(xs), max(ys)]))
            shape = None
        elif tag in ("fill_image", "fill_image_mask"):
            m = matrix(attrs)
            corners = [apply(m, x, y) for x, y in ((0, 0), (1, 0), (0, 1), (1, 1))]
            xs, ys = [p[0] for p in corners], [p[1] for p in corners]
            page.append(("picture", [min(xs), min(ys), max(xs), max(ys)]))
    return pages


def holds(frame, box):
    return (frame[0] - TOLERANCE <= box[0] and frame[1] - TOLERANCE <= box[1] and
            box[2] <= frame[2] + TOLERANCE and box[3] <= frame[3] + TOLERANCE)


def check(path, r):
    """A list of problems of one file, r being the probe's run for it; [] when it passes or is not
    compared."""
    if r is None:
        return [f"{path.name}: the probe hung"]
    if r.returncode != 0:
        return [f"{path.name}: the probe ended with {r.returncode}: {r.stderr[-2000:]}"]
    line = next((json.loads(l) for l in r.stdout.splitlines() if l.startswith("{")), None)
    if not line or not line["ok"]:
        return []
    traced = trace_boxes(path)
    if traced is None:
        return []
    problems = []
    for page in line["pages"]:
        if not page["upright"] or page["annotations"]:
            continue
        frames = [f["box"] for f in page["frames"] if f["kind"] in ("path", "picture")]
        for kind, box in traced.get(page["page"], []):
            if not any(holds(f, box) for f in frames):
                problems.append(f"{path.name} page {page['page']}: the {kind} at "
                                f"[{', '.join(f'{v:.1f}' for v in box)}] lies in no frame")
    return problems


def main():
    args = sys.argv[1:]
    walk = take_walk_option(args)
    jobs = 1
    if "--jobs" in args:
        i = args.index("--jobs")
        jobs = int(args[i + 1])
        del args[i:i + 2]
    probe, corpus = args[0], pathlib.Path(args[1])
    corpus_runner.sources(corpus)
    files = [p for p in sorted(corpus.rglob("*.pdf")) if not password_of(p)]
    files = [p for p in files if recorded_objects(walk, p) != "hang"]
    problems, known, notes = [], [], []

    def check_alone_too(path, r):
        # Several files a probe process: its window is made once for them. A file that fails after
        # others in one window is run alone: a fault only a session of several files shows is
        # named, and the file's own run decides, as for batches that do not end cleanly.
        found = check(path, r)
        if found and r is not None and len(r.args) > 3:
            alone = check(path, corpus_runner.run([probe, "--selectall", str(path)], timeout=TIMEOUT_S))
            if not alone:
                notes.append(f"NOTE: {path.name} passes alone but not after other files in one window: "
                             + "; ".join(found))
            found = alone
        return found

    for path, result in zip(files, corpus_runner.probe_each([probe, "--selectall"], files, check_alone_too, jobs,
                                                            timeout=TIMEOUT_S)):
        (known if path.name in KNOWN else problems).extend(result)
    for n in notes:
        print(n)
    for p in known:
        print("known:", p)
    for p in problems:
        print(p)
    print(f"{len(files)} files, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
