"""The scanned-page editor against ImageMagick on a page this script renders: Liberation text in
two colours on a tinted, noisy ground.

1. `pdfprobe --separate` cuts the text mask into objects; ImageMagick's 4-connected components of
   the same mask must give the same count and the same boxes.
2. The page as a PDF picture: one word banded, moved 200 pixels down and a new line typed through
   `pdfprobe --scanned` with equal thresholds; the saved file passes `qpdf --check`, and its
   picture (`pdfimages`) differs from the rendered page only inside the word's old and new boxes
   and the typed line. Tesseract reads the word at its new place, the typed line and the line
   left alone.

usage: compare_scanned.py PDFPROBE"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdfwrite  # noqa: E402

W, H = 1200, 560


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, check=False, **kw)


def font():
    r = run(["fc-match", "-f", "%{file}", "Liberation Sans"])
    return r.stdout.strip()


def render(path):
    r = run(["convert", "-seed", "7", "-size", "%dx%d" % (W, H), "xc:#e6dcc8", "-attenuate", "0.3", "+noise", "Uniform",
             "-font", font(), "-pointsize", "60", "-fill", "#202020", "-annotate", "+40+120", "Vellumor scans, ij!",
             "-fill", "#303060", "-pointsize", "40", "-annotate", "+40+220", "Tinted ground 2026", "-depth", "8", path])
    if r.returncode:
        raise SystemExit("convert failed: " + r.stderr)


def components(mask):
    """Boxes [x, y, w, h] of the text components (black in the mask) by ImageMagick."""
    r = run(["convert", mask, "-colorspace", "gray", "-negate", "-define", "connected-components:verbose=true",
             "-connected-components", "4", "null:"])
    boxes = []
    for line in r.stdout.splitlines():
        m = re.match(r"\s*\d+: (\d+)x(\d+)\+(\d+)\+(\d+) .* gray\(255\)", line)
        if m:
            w, h, x, y = map(int, m.groups())
            boxes.append([x, y, w, h])
    return sorted(boxes)


def mae(a, b):
    """Normalised mean absolute error of two pictures."""
    out = run(["compare", "-metric", "MAE", a, b, "null:"]).stderr
    m = re.search(r"\(([0-9.e-]+)\)", out)
    return float(m.group(1)) if m else 1.0


def ae(a, b):
    out = run(["compare", "-metric", "AE", a, b, "null:"]).stderr.strip()
    return int(float(out.split()[0])) if out else 1 << 30


def crop(png, geometry, tmp, name, bilevel=False):
    out = os.path.join(tmp, name + ".png")
    args = ["convert", png, "-crop", geometry, "+repage"]
    if bilevel:
        args += ["-colorspace", "gray", "-threshold", "50%"]
    subprocess.run(args + [out], check=True)
    return out


def ocr(png, geometry, tmp, name):
    """What Tesseract reads in a part of the picture, as one line, blanks joined."""
    part = crop(png, geometry, tmp, name)
    r = run(["tesseract", part, "-", "--psm", "7"])
    return " ".join(r.stdout.split())


def picture_pdf(png, pdf):
    data = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 288 134.4] /Resources << /XObject << /Im1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        pdfwrite.stream("", "q 288 0 0 134.4 0 0 cm /Im1 Do Q\n"),
        pdfwrite.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                        "/BitsPerComponent 8 /Filter /FlateDecode" % (W, H), zlib.compress(data)),
    ]
    with open(pdf, "wb") as f:
        f.write(pdfwrite.build(objects))


def main():
    probe = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, "page.png")
        render(page)

        # 1. Objects against ImageMagick's components of the text mask.
        masks = os.path.join(tmp, "masks")
        r = run([probe, "--separate", page, "--masks", masks])
        if r.returncode:
            raise SystemExit("--separate failed: " + r.stdout + r.stderr)
        sep = json.loads(r.stdout)
        ours = sorted(sep["objects"])
        theirs = components(os.path.join(masks, "text-mask.png"))
        print("separation: m %d, peaks %s, b %d, t1 %d, t2 %d, %d objects, ImageMagick %d components"
              % (sep["m"], sep["peaks"], sep["b"], sep["t1"], sep["t2"], len(ours), len(theirs)))
        if ours != theirs:
            failures.append("objects differ from the components: %s" % [b for b in ours if b not in theirs][:5])
        if len(ours) < 25:
            failures.append("too few objects: %d" % len(ours))

        # 2. A word moved and a line typed on the page as a PDF picture.
        pdf = os.path.join(tmp, "in.pdf")
        picture_pdf(page, pdf)
        check = run(["qpdf", "--check", pdf])
        if check.returncode:
            raise SystemExit("fixture fails qpdf --check: " + check.stdout)
        equal = run([probe, "--separate", page, "--thresholds", "50", "50"])
        word = [o for o in json.loads(equal.stdout)["objects"] if 60 <= o[1] <= 95 and o[0] < 360]
        x1 = min(o[0] for o in word) - 1
        y1 = min(o[1] for o in word) - 1
        x2 = max(o[0] + o[2] for o in word)
        y2 = max(o[1] + o[3] for o in word)
        out = os.path.join(tmp, "out.pdf")
        script = "thresholds 50 50;band %d %d %d %d;move 0 200;text 40 540 48 Vellumor 2026;return" % (x1, y1, x2, y2)
        r = run([probe, "--scanned", script, "--save", out, pdf])
        print("scanned:", r.stdout.strip())
        result = json.loads(r.stdout) if r.stdout.strip() else {}
        if not result.get("saved"):
            failures.append("the edited page was not saved: " + r.stdout + r.stderr)
        else:
            check = run(["qpdf", "--check", out])
            if check.returncode:
                failures.append("qpdf --check: " + check.stdout)
            prefix = os.path.join(tmp, "img")
            run(["pdfimages", "-png", out, prefix])
            edited = prefix + "-000.png"
            # Everything outside the word's two places and the typed line is the rendered page,
            # apart from the writer's JPEG coding of the changed picture.
            cover = ["-fill", "black",
                     "-draw", "rectangle %d,%d %d,%d" % (x1, y1, x2, y2),
                     "-draw", "rectangle %d,%d %d,%d" % (x1, y1 + 200, x2, y2 + 200),
                     "-draw", "rectangle 30,480 900,550"]
            a, b = os.path.join(tmp, "a.png"), os.path.join(tmp, "b.png")
            subprocess.run(["convert", page] + cover + [a], check=True)
            subprocess.run(["convert", edited] + cover + [b], check=True)
            rest = mae(a, b)
            # The word's old place shows ground now; at the new place its letters, as black and
            # white, are the old place's.
            box = "%dx%d+%d+%d" % (x2 - x1, y2 - y1, x1, y1)
            moved = "%dx%d+%d+%d" % (x2 - x1, y2 - y1, x1, y1 + 200)
            old_place = mae(crop(page, box, tmp, "p1"), crop(edited, box, tmp, "e1"))
            letters = ae(crop(page, box, tmp, "p2", True), crop(edited, moved, tmp, "e2", True))
            area = (x2 - x1) * (y2 - y1)
            print("outside the edits MAE %.4f, old place MAE %.4f, moved letters differ in %d of %d pixels"
                  % (rest, old_place, letters, area))
            if rest > 0.01:
                failures.append("pixels outside the edits differ: MAE %.4f" % rest)
            if old_place < 0.03:
                failures.append("the word stayed at its old place")
            if letters > area * 0.02:
                failures.append("the moved letters differ from the word: %d pixels" % letters)
            if result.get("objects", 0) <= len(ours):
                failures.append("the typed line added no objects")
            if shutil.which("tesseract"):
                reads = {
                    "moved word": (ocr(edited, "%dx%d+%d+%d" % (x2 - x1 + 40, y2 - y1 + 40, x1 - 20, y1 + 180),
                                       tmp, "o1"), "Vellumor"),
                    "typed line": (ocr(edited, "900x90+20+470", tmp, "o2"), "Vellumor 2026"),
                    "line left alone": (ocr(edited, "800x80+20+160", tmp, "o3"), "Tinted ground 2026"),
                }
                for what, (read, expected) in reads.items():
                    print("tesseract, %s: %r" % (what, read))
                    if expected not in read:
                        failures.append("tesseract does not read %r in the %s: %r" % (expected, what, read))
            elif os.environ.get("VELLUMOR_REQUIRE_TOOLS"):
                failures.append("tesseract is missing")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
