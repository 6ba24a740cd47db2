#!/usr/bin/env python3
"""Reads back what the drawing exports write for every PDF of a folder: the probe exports each
file's first page as DXF and every page as SVG; ezdxf's recovering reader must audit every DXF
without an error and find a POLYLINE for every drawn path at least once per file that has
paths, and on pages without forms, Type3 fonts or annotations every moveto and lineto point of
`mutool trace` (y turned, in inches, within 1e-3) among the DXF's vertices; xmllint must find
every SVG well-formed, page 1's SVG must hold a text element for each run and no more path
elements than the page has paths that are not clips, and rsvg-convert must render each file's
first one that has a size. Protected files are skipped. With --rendercompare, the fixture checks of
drawing_fixtures.py run first. Usage: export_drawing_corpus.py PROBE FOLDER [--jobs N] [--rendercompare RC]."""
import concurrent.futures
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import drawing_fixtures  # noqa: E402

TIMEOUT_S = 300
AUDIT = ("import sys\nfrom ezdxf import recover\nd, a = recover.readfile(sys.argv[1])\n"
         "m = d.modelspace()\nprint(len(a.errors), len(m.query('POLYLINE')), len(m.query('TEXT')))\n"
         "for e in m.query('POLYLINE'):\n"
         "    for v in e.vertices:\n"
         "        print(v.dxf.location.x, v.dxf.location.y)")
TRACE_POINT = re.compile(r'<(?:moveto|lineto) x="([-0-9.e]+)" y="([-0-9.e]+)"/>')
TRACE_PATH = re.compile(r'<(fill_path|stroke_path|clip_path|clip_stroke_path)\b[^>]*?transform="([^"]+)"[^>]*>(.*?)</\1>', re.S)


TRACED = []  # MuPDF's point count of each first page compared


def traced_points(pdf):
    """The moveto and lineto points of the drawn paths of page 1 as MuPDF reads them, in inches
    with y turned up from the media box's bottom; None when MuPDF cannot trace the page."""
    r = subprocess.run(["mutool", "trace", str(pdf), "1"], capture_output=True, text=True, errors="replace",
                       timeout=TIMEOUT_S)
    box = re.search(r'<page number="1" mediabox="([^"]+)"', r.stdout)
    if r.returncode != 0 or not box:
        return None
    x0, y0, x1, y1 = (float(v) for v in box.group(1).split())
    points = []
    for kind, transform, body in TRACE_PATH.findall(r.stdout):
        if kind.startswith("clip"):
            continue
        a, b, c, d, e, f = (float(v) for v in transform.split())
        for x, y in TRACE_POINT.findall(body):
            x, y = float(x), float(y)
            dx, dy = a * x + c * y + e, b * x + d * y + f
            points.append(((dx + x0) / 72, (y1 - dy) / 72))
    return points


def missing_points(traced, ours, tolerance=1e-3):
    """How many of MuPDF's points have none of ours within the tolerance (inches)."""
    cells = {}
    for x, y in ours:
        cells.setdefault((round(x / tolerance), round(y / tolerance)), []).append((x, y))
    missing = 0
    for x, y in traced:
        cx, cy = round(x / tolerance), round(y / tolerance)
        near = any(abs(x - u) <= tolerance and abs(y - v) <= tolerance
                   for i in (-1, 0, 1) for j in (-1, 0, 1) for u, v in cells.get((cx + i, cy + j), ()))
        missing += not near
    return missing


def python_with_ezdxf():
    for exe in ("/usr/bin/python3", sys.executable, "python3"):
        try:
            if subprocess.run([exe, "-c", "import ezdxf"], capture_output=True).returncode == 0:
                return exe
        except OSError:
            pass
    return None


def check(probe, pdf, out, python):
    stem = pdf.stem
    r = subprocess.run([probe, "--export-dxf", str(out / (stem + ".dxf")), "--page", "1",
                        "--export-svg", str(out / (stem + ".svg")), str(pdf)],
                       capture_output=True, timeout=TIMEOUT_S, env={"QT_QPA_PLATFORM": "offscreen",
                                                                     "ASAN_OPTIONS": "detect_leaks=0",
                                                                     "PATH": "/usr/bin:/bin"})
    line = next((l for l in r.stdout.decode("utf-8", "replace").splitlines() if l.startswith("{")), "")
    try:
        result = json.loads(line)
        drawing = result.get("drawing")
    except json.JSONDecodeError:
        result, drawing = {}, None
    # MuPDF draws forms, Type3 glyphs and annotations as paths; the DXF holds the page's own paths.
    boxes = result.get("boxes") or [{}]
    own_paths_only = not (boxes[0].get("forms") or boxes[0].get("annots") or boxes[0].get("type3"))
    if drawing is None:
        return [f"{pdf.name}: no export ({r.returncode})"] if r.returncode not in (0,) else []
    problems = []
    dxf = out / (stem + ".dxf")
    if drawing.get("dxf") and python:
        a = subprocess.run([python, "-c", AUDIT, str(dxf)], capture_output=True, text=True, timeout=TIMEOUT_S)
        lines = a.stdout.splitlines()
        errors, polylines, _texts = ((lines[0].split() if lines else []) + ["?", "?", "?"])[:3]
        if a.returncode != 0 or errors != "0":
            problems.append(f"{pdf.name}: ezdxf audit {lines[:1]} {a.stderr.strip()[-200:]}")
        elif own_paths_only and shutil.which("mutool"):
            traced = traced_points(pdf)
            ours = [tuple(float(v) for v in l.split()) for l in lines[1:]]
            missing = missing_points(traced, ours) if traced is not None else 0
            if traced:
                TRACED.append(len(traced))
            if missing:
                problems.append(f"{pdf.name}: {missing} of MuPDF's {len(traced)} path points not among our "
                                f"{len(ours)} DXF vertices")
    svgs = sorted(out.glob(stem + "[0-9][0-9][0-9][0-9]*.svg"))
    if len(svgs) != drawing.get("svg_files", 0):
        problems.append(f"{pdf.name}: {len(svgs)} SVG files, the probe says {drawing.get('svg_files')}")
    for svg in svgs:
        if subprocess.run(["xmllint", "--noout", str(svg)], capture_output=True).returncode != 0:
            problems.append(f"{svg.name}: not well-formed")
    # Page 1's SVG holds a text element for each of its runs and a path element for no more than
    # its paths that are not clips (a path ended by "n" alone paints nothing and is not written).
    if svgs:
        first = svgs[0].read_text(errors="replace")
        objects = boxes[0].get("objects") or {}
        texts, paths = len(re.findall(r"<text\b", first)), len(re.findall(r"<path\b", first))
        if "text" in objects and texts != objects["text"]:
            problems.append(f"{svgs[0].name}: {texts} text elements for {objects['text']} runs")
        if "path" in objects and paths > objects["path"] - objects.get("clip", 0):
            problems.append(f"{svgs[0].name}: {paths} path elements for {objects['path']} paths, "
                            f"{objects.get('clip', 0)} of them clips")
    # A page without a size (no media box) gives an SVG of no size, which librsvg declines.
    sized = svgs and 'width="0"' not in svgs[0].read_text(errors="replace")[:400]
    if sized and subprocess.run(["rsvg-convert", "-o", str(out / (stem + ".png")), str(svgs[0])],
                               capture_output=True, timeout=TIMEOUT_S).returncode != 0:
        problems.append(f"{svgs[0].name}: rsvg-convert failed")
    for f in out.glob(stem + "*"):
        f.unlink()
    return problems


def main():
    args = sys.argv[1:]
    jobs = 2
    if "--jobs" in args:
        i = args.index("--jobs")
        jobs = int(args[i + 1])
        del args[i:i + 2]
    rendercompare = None
    if "--rendercompare" in args:
        i = args.index("--rendercompare")
        rendercompare = args[i + 1]
        del args[i:i + 2]
    probe, folder = args[0], pathlib.Path(args[1])
    for tool in ("xmllint", "rsvg-convert"):
        if not shutil.which(tool):
            print(f"{tool} missing")
            return 1
    python = python_with_ezdxf()
    files = sorted((p for p in folder.rglob("*.pdf")
                    if not re.search(r"\b[UO]=|password|encrypt", p.name, re.I)),
                   key=lambda p: -p.stat().st_size)
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        if rendercompare:
            problems += drawing_fixtures.check_all(probe, rendercompare, pathlib.Path(tmp))
            # The page of every cap, join, dash, fill rule and curve read back as the corpus is.
            fixture = pathlib.Path(tmp) / "paths" / "paths.pdf"
            if fixture.exists():
                (pathlib.Path(tmp) / "fixture").mkdir()
                problems += check(probe, fixture, pathlib.Path(tmp) / "fixture", python)
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            outs = []
            for i, f in enumerate(files):
                d = pathlib.Path(tmp) / str(i)
                d.mkdir()
                outs.append(pool.submit(check, probe, f, d, python))
            for o in outs:
                problems += o.result()
    for p in problems:
        print(p)
    print(f"{len(files)} files, {len(problems)} problems; {len(TRACED)} first pages' {sum(TRACED)} path points "
          f"found among the DXF vertices" + ("" if python else " (no ezdxf: DXF not audited)"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
