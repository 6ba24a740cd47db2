#!/usr/bin/env python3
"""Merging and justifying text runs (pdfprobe --justify) on small files made with pdfwrite.py.
Runs that must merge and runs that must not stand on pages of their own; after the merge every
saved copy passes qpdf --check, reads the same in pdftotext -raw (white space removed), keeps
every glyph's origin, size and colour in mutool trace (within 0.01 pt) and renders alike in
Poppler, and only the pages where runs merged are written anew. A justified page's lines share their left edge in pdftotext -bbox
within a view pixel.

usage: justify_fixtures.py PDFPROBE"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from pdfwrite import build, stream  # noqa: E402

TIMEOUT_S = 120
failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(argv):
    return subprocess.run([str(a) for a in argv], capture_output=True, timeout=TIMEOUT_S)


def doc(contents):
    """Pages of the given contents; F1 Helvetica, F2 Times-Roman, G1 an opacity state."""
    n = len(contents)
    objs = ["<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (6 + 2 * k) for k in range(n)), n),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
            "<< /Type /ExtGState /ca 0.5 >>"]
    for k, content in enumerate(contents):
        objs.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
                    "/F2 4 0 R >> /ExtGState << /G1 5 0 R >> >> /Contents %d 0 R >>" % (7 + 2 * k))
        objs.append(stream("", content))
    return build(objs)


# Each page: (content, whether something on it merges).
MERGE_PAGES = [
    ("BT /F1 20 Tf 72 700 Td (Hel) Tj 33.37 0 Td (lo) Tj ET BT /F1 20 Tf 150.3 700 Td (there) Tj ET", True),
    ("BT /F1 20 Tf 72 700 Td [(ab) -300 (c) 120] TJ ET BT /F1 20 Tf 170.1 700 Td (de) Tj ET", True),
    ("q 1.5 0 0 1.5 20 30 cm BT 2 Tc 50 Tz /F1 10 Tf 40 300 Td (ab) Tj 33.3 0 Td (cd) Tj ET Q", True),
    ("BT /F1 20 Tf -1 0 0 -1 400 300 Tm (ab) Tj 50.5 0 Td (cd) Tj ET", True),
    ("BT /F1 20 Tf 0 1 -1 0 300 200 Tm (ab) Tj 44.4 0 Td (cd) Tj ET", True),
    # Must not merge: colour, render mode, spacing, scaling, rise, font, size, state, baseline.
    ("BT /F1 20 Tf 72 700 Td (abc) Tj 1 0 0 rg 100 0 Td (de) Tj ET", False),
    ("BT /F1 20 Tf 72 700 Td (abc) Tj 2 Tr 100 0 Td (de) Tj ET", False),
    ("BT /F1 20 Tf 72 700 Td (abc) Tj 1 Tc 100 0 Td (de) Tj ET", False),
    ("BT /F1 20 Tf 72 700 Td (abc) Tj 1 Tw 100 0 Td (de) Tj ET", False),
    ("BT /F1 20 Tf 72 700 Td (abc) Tj 90 Tz 100 0 Td (de) Tj ET", False),
    ("BT /F1 20 Tf 72 700 Td (abc) Tj 0.5 Ts 100 -0.5 Td (de) Tj ET", False),
    ("BT /F1 20 Tf 72 700 Td (abc) Tj /F2 20 Tf 100 0 Td (de) Tj ET", False),
    ("BT /F1 20 Tf 72 700 Td (abc) Tj /F1 21 Tf 100 0 Td (de) Tj ET", False),
    ("BT /F1 20 Tf 72 700 Td (abc) Tj /G1 gs 100 0 Td (de) Tj ET", False),
    ("BT /F1 20 Tf 72 700 Td (abc) Tj 100 0.0001 Td (de) Tj ET", False),
    ("BT /F1 20 Tf 72 700 Td (abc) Tj 1 0 0.2 1 172 700 Tm (de) Tj ET", False),
    ("BT /F1 20 Tf 72 700 Td (One) Tj 0 -40 Td (Two) Tj ET", False),
]

JUSTIFY_PAGE = ("BT /F1 20 Tf 100 700 Td (Alpha) Tj ET BT /F1 20 Tf 300 700 Td (beta) Tj ET "
                "BT /F1 20 Tf 150 650 Td (Gamma) Tj ET BT /F1 20 Tf 72 600 Td (Delta epsilon) Tj ET")


def raw_text(pdf, page):
    out = run(["pdftotext", "-raw", "-f", page, "-l", page, pdf, "-"]).stdout.decode("latin-1")
    return re.sub(r"\s+", "", out)


def glyphs(pdf):
    """Per page: (unicode, x, y, trm, colour) of every glyph in mutool's trace."""
    out = run(["mutool", "trace", pdf]).stdout.decode("utf-8", "replace")
    pages, colour, trm = [], "", ""
    for line in out.splitlines():
        if "<page " in line:
            pages.append([])
        m = re.search(r'<fill_text[^>]* color="([^"]*)"', line)
        if m:
            # A page written anew gives grey as RGB: the colour is compared, not its space.
            colour = m.group(1) if " " in m.group(1) else " ".join([m.group(1)] * 3)
        m = re.search(r'<span [^>]*trm="([^"]*)"', line)
        trm = m.group(1) if m else trm
        m = re.search(r'<g unicode="([^"]*)"[^>]* x="([^"]*)" y="([^"]*)"', line)
        if m:
            pages[-1].append((m.group(1), float(m.group(2)), float(m.group(3)), trm, colour))
    return pages


def render(pdf, page, stem):
    """Poppler's grey render of one page at 36 dpi, as bytes of a PGM file."""
    run(["pdftoppm", "-r", "36", "-gray", "-singlefile", "-f", page, "-l", page, pdf, stem])
    return pathlib.Path(str(stem) + ".pgm").read_bytes()


def renders_alike(a, b):
    """At most 0.3 % of the pixels differ by more than a rounding's worth."""
    if len(a) != len(b) or not a:
        return False
    return sum(1 for x, y in zip(a, b) if abs(x - y) > 40) <= 0.003 * len(a)


def probe(pdfprobe, ops, outdir, pdf, succeeds=True):
    r = run([pdfprobe, "--justify", ops, "--save", outdir, pdf])
    expect((r.returncode == 0) == succeeds, "%s: probe exit %d %s" % (ops, r.returncode, r.stderr[-400:]))
    try:
        return json.loads(r.stdout.decode().splitlines()[-1])
    except (ValueError, IndexError):
        failures.append("%s: no JSON line: %r" % (ops, r.stdout[-400:]))
        return None


def check_merge(pdfprobe, work):
    src = work / "merge.pdf"
    src.write_bytes(doc([c for c, _ in MERGE_PAGES]))
    outdir = work / "merged"
    outdir.mkdir()
    line = probe(pdfprobe, "merge", outdir, src)
    if not line:
        return
    out = pathlib.Path(line["saved"])
    expect(run(["qpdf", "--check", out]).returncode == 0, "merge: qpdf --check")
    changed = set(line["steps"][0]["pages"])
    want = {k + 1 for k, (_, merges) in enumerate(MERGE_PAGES) if merges}
    expect(changed == want, "merge: pages written anew %s, want %s" % (sorted(changed), sorted(want)))
    before, after = glyphs(src), glyphs(out)
    for k in range(len(MERGE_PAGES)):
        p = str(k + 1)
        expect(raw_text(src, p) == raw_text(out, p), "page %s: pdftotext -raw differs" % p)
        expect(renders_alike(render(src, p, work / "a"), render(out, p, work / "b")), "page %s: renders differ" % p)
        a, b = before[k], after[k] if k < len(after) else []
        if not expect(len(a) == len(b) and a, "page %s: %d glyphs, then %d" % (p, len(a), len(b))):
            continue
        for g, h in zip(a, b):
            same = g[0] == h[0] and g[3] == h[3] and g[4] == h[4]
            near = abs(g[1] - h[1]) <= 0.01 and abs(g[2] - h[2]) <= 0.01
            if not expect(same and near, "page %s: glyph %s then %s" % (p, g, h)):
                break


def check_justify(pdfprobe, work):
    src = work / "justify.pdf"
    src.write_bytes(doc([JUSTIFY_PAGE]))
    outdir = work / "justified"
    outdir.mkdir()
    line = probe(pdfprobe, "justify:1:left:0,1,2,3", outdir, src)
    if not line:
        return
    out = pathlib.Path(line["saved"])
    expect(line["steps"][0].get("message") == "", "justify: message %r" % line["steps"][0].get("message"))
    expect(run(["qpdf", "--check", out]).returncode == 0, "justify: qpdf --check")
    bbox = run(["pdftotext", "-bbox", out, "-"]).stdout.decode()
    words = {m.group(2): float(m.group(1)) for m in re.finditer(r'<word xMin="([-0-9.]+)"[^>]*>([^<]*)</word>', bbox)}
    for w in ("Alpha", "Gamma", "Delta"):
        expect(abs(words.get(w, -1) - 72) <= 0.75, "justify: %s starts at %s, not 72" % (w, words.get(w)))
    expect(abs(words.get("beta", 0) - words.get("Alpha", 0) - 200) <= 0.01, "justify: the first line's runs apart")
    line = probe(pdfprobe, "justify:1:left:9", outdir, src, succeeds=False)
    expect(line and not line["steps"][0]["ok"], "justify: a run that is not there is an error")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    pdfprobe = pathlib.Path(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        check_merge(pdfprobe, work)
        check_justify(pdfprobe, work)
    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
