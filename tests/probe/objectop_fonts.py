#!/usr/bin/env python3
"""The probe's --objectop font steps with a font name: a two-page file whose pages share /F1
(Helvetica) and whose first page also lists /F2 (Courier, on page 1 only).

- select:1:text;font:/F2,100 writes page 1's runs in Courier: pdffonts lists Courier on page 1,
  the words stay, the save passes qpdf --check;
- fontall:/F1,150 grows every run of both pages in the shared font, words kept;
- fontall:/F2,100 is refused (page 2 does not list /F2: its runs would name a font it lacks),
  and so is a name no page lists.

Usage: objectop_fonts.py PDFPROBE OUTDIR"""
import json
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import pdfwrite  # noqa: E402

HELV = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
COUR = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>"


def fixture(path):
    p1 = "BT /F1 12 Tf 72 700 Td (Shared words) Tj ET\nBT /F1 12 Tf 72 680 Td (second line) Tj ET\n"
    p2 = "BT /F1 12 Tf 72 700 Td (Page two) Tj ET\n"
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
        "/Resources << /Font << /F1 7 0 R /F2 8 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R "
        "/Resources << /Font << /F1 7 0 R >> >> >>",
        pdfwrite.stream("", p1),
        pdfwrite.stream("", p2),
        HELV,
        COUR,
    ]
    path.write_bytes(pdfwrite.build(objects))


def run(probe, ops, src, out):
    r = subprocess.run([probe, "--objectop", ops, "--save", str(out), str(src)], capture_output=True, text=True,
                       timeout=120)
    line = next((l for l in r.stdout.splitlines() if l.startswith("{")), "{}")
    return json.loads(line).get("objectop", {})


def text(path, page):
    return subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), str(path), "-"], capture_output=True,
                          text=True).stdout.split()


def main(argv):
    probe, outdir = argv[0], pathlib.Path(argv[1])
    shutil.rmtree(outdir, ignore_errors=True)
    outdir.mkdir(parents=True)
    src = outdir / "fonts.pdf"
    fixture(src)
    failures = []

    def saved_ok(name, got, pages_font=None):
        if not got.get("ok"):
            failures.append(f"{name}: {got}")
            return None
        saved = pathlib.Path(got["file"])
        if subprocess.run(["qpdf", "--check", str(saved)], capture_output=True).returncode != 0:
            failures.append(f"{name}: qpdf --check fails")
        for page in (1, 2):
            if text(saved, page) != text(src, page):
                failures.append(f"{name}: page {page} reads {text(saved, page)}")
        if pages_font:
            page, base = pages_font
            fonts = subprocess.run(["pdffonts", "-f", str(page), "-l", str(page), str(saved)], capture_output=True,
                                   text=True).stdout
            if base not in fonts:
                failures.append(f"{name}: pdffonts lists no {base} on page {page}")
        return saved

    one = outdir / "one"
    one.mkdir()
    got = run(probe, "select:1:text;font:/F2,100", src, one)
    if saved_ok("font:/F2", got, (1, "Courier")) and got.get("changed") != 2:
        failures.append(f"font:/F2: {got.get('changed')} runs changed, not 2")
    every = outdir / "every"
    every.mkdir()
    got = run(probe, "fontall:/F1,150", src, every)
    if saved_ok("fontall:/F1", got) and got.get("changed") != 3:
        failures.append(f"fontall:/F1: {got.get('changed')} runs changed, not 3")
    for ops in ("fontall:/F2,100", "fontall:/Nope,100", "select:1:text;font:/Nope,100"):
        got = run(probe, ops, src, every)
        if got.get("ok") or got.get("changed"):
            failures.append(f"{ops}: not refused ({got})")
    for line in failures:
        print("FAIL", line)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
