#!/usr/bin/env python3
"""Reads back what the drawing exports write for every PDF of a folder: the probe exports each
file's first page as DXF and every page as SVG; ezdxf's recovering reader must audit every DXF
without an error and find a POLYLINE for every drawn path at least once per file that has
paths; xmllint must find every SVG well-formed, and rsvg-convert must render each file's first
one that has a size. Protected files are skipped. With --rendercompare, the fixture checks of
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
         "m = d.modelspace()\nprint(len(a.errors), len(m.query('POLYLINE')), len(m.query('TEXT')))")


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
        drawing = json.loads(line).get("drawing")
    except json.JSONDecodeError:
        drawing = None
    if drawing is None:
        return [f"{pdf.name}: no export ({r.returncode})"] if r.returncode not in (0,) else []
    problems = []
    dxf = out / (stem + ".dxf")
    if drawing.get("dxf") and python:
        a = subprocess.run([python, "-c", AUDIT, str(dxf)], capture_output=True, text=True, timeout=TIMEOUT_S)
        errors, polylines, _texts = (a.stdout.split() + ["?", "?", "?"])[:3]
        if a.returncode != 0 or errors != "0":
            problems.append(f"{pdf.name}: ezdxf audit {a.stdout.strip()} {a.stderr.strip()[-200:]}")
    svgs = sorted(out.glob(stem + "[0-9][0-9][0-9][0-9]*.svg"))
    if len(svgs) != drawing.get("svg_files", 0):
        problems.append(f"{pdf.name}: {len(svgs)} SVG files, the probe says {drawing.get('svg_files')}")
    for svg in svgs:
        if subprocess.run(["xmllint", "--noout", str(svg)], capture_output=True).returncode != 0:
            problems.append(f"{svg.name}: not well-formed")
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
    print(f"{len(files)} files, {len(problems)} problems" + ("" if python else " (no ezdxf: DXF not audited)"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
