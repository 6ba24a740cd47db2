#!/usr/bin/env python3
"""Places a picture on the pages of each corpus file and converts each file to grey, through
the probe's --pictureop.

For every PDF of a folder (files that need a password are left out) a 64 x 48 picture whose
magenta is keyed out goes in front on page 1 and behind the content of every even page, and the
document is saved. A file passes when

- qpdf --check finds no more fault in the save than in the source,
- pdfimages -list counts the source's pictures plus one for each page the picture went on,
- pdftotext reads the same characters (white space left out) as in the source or in the
  probe's save of the file unchanged, and
- Poppler's renders of page 1 (36 dpi, grey) differ in no more pixels than the picture covers,
  plus 1 %.

Then the file is converted to grey and saved: every picture pdfimages -png gives of it, masks
aside, has red = green = blue (ImageMagick's type: Grayscale or Bilevel).

Files the program does not open are not counted. At least 95 % of the counted files must pass;
the others are listed. Prints one line a failure and the counts.

Usage: pictures_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import collections
import json
import pathlib
import re
import struct
import sys
import tempfile
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402

TIMEOUT_S = 240
DPI = 36
PIXEL_STEP = 96
SHARE_SLACK = 0.01
RECT = (20, 20, 84, 68)  # 64 x 48 units from the page's lower left corner
UNDECODED = "The content of the page could not be decoded!"

# Files whose save differs for a reason of their own. Listed, failing none.
KNOWN = {
    # The content stream is cut short in the file: Poppler reads nothing from the source, but the
    # page written with the picture is whole.
    "bad26.pdf": "a damaged stream written anew shows its text",
    "bad27.pdf": "a damaged stream written anew shows its text",
    # Garbage in the content: Poppler stops reading the page before the picture placed after it.
    "bad39.pdf": "Poppler gives up on the damaged content before the picture",
    "issue-117.pdf": "Poppler gives up on the damaged content before the picture",
}


def picture_png(path):
    """64 x 48 RGB: colour bands, with a magenta block (the key) in the middle."""
    rows = []
    for y in range(48):
        row = bytearray([0])
        for x in range(64):
            if 24 <= x < 40 and 16 <= y < 32:
                row += b"\xff\x00\xff"
            else:
                row += bytes([x * 4, y * 5, 255 - x * 4])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 64, 48, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
    path.write_bytes(png)


def run(args, source=None):
    r = corpus_runner.run(args, timeout=TIMEOUT_S, source=source)
    return None if r is None or r.returncode != 0 else r.stdout


def qpdf_fault(path, source=None):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def image_rows(path, source=None):
    out = run(["pdfimages", "-list", str(path)], source)
    if out is None:
        return None
    return [line.split() for line in out.splitlines()[2:] if line.strip()]


def page_count(path, source=None):
    out = run(["pdfinfo", str(path)], source) or ""
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else 0


def grey(path, folder, name):
    stem = pathlib.Path(folder) / name
    if run(["pdftoppm", "-r", str(DPI), "-gray", "-f", "1", "-l", "1", "-singlefile", str(path), str(stem)]) is None:
        return None
    data = stem.with_suffix(".pgm").read_bytes()
    head = data.split(maxsplit=4)
    w, h = int(head[1]), int(head[2])
    return w, h, data[len(data) - w * h:]


def render_share(source, saved):
    with tempfile.TemporaryDirectory() as d:
        a, b = grey(source, d, "a"), grey(saved, d, "b")
    if a is None or b is None:
        return None, 0
    (wa, ha, pa), (wb, hb, pb) = a, b
    if (wa, ha) != (wb, hb) or wa * ha == 0:
        return None, 0
    differ = sum(1 for x, z in zip(pa, pb) if abs(x - z) > PIXEL_STEP)
    picture = (RECT[2] - RECT[0]) * (RECT[3] - RECT[1]) * (DPI / 72) ** 2
    return differ / (wa * ha), picture / (wa * ha)


def text(path, source=None):
    out = run(["pdftotext", "-q", str(path), "-"], source)
    return None if out is None else collections.Counter(re.sub(r"\s+", "", out))


def all_grey(path):
    with tempfile.TemporaryDirectory() as d:
        rows = image_rows(path) or []
        if run(["pdfimages", "-png", str(path), str(pathlib.Path(d) / "i")]) is None:
            return "pdfimages -png failed"
        files = sorted(pathlib.Path(d).glob("i-*.png"))
        for row, f in zip(rows, files):
            if len(row) > 2 and row[2] in ("smask", "stencil", "mask"):
                continue
            kind = run(["identify", "-format", "%[type]", str(f)])
            if kind is not None and kind.strip() not in ("Grayscale", "Bilevel", "GrayscaleAlpha", "GrayscaleMatte"):
                return f"picture {f.name} is {kind.strip()}"
    return ""


def main(argv):
    args, out, files = corpus_runner.walk_setup(argv, with_passwords=False)
    picture = out / "keyed.png"
    picture_png(picture)
    rect = ",".join(map(str, RECT))
    placed_ops = f"add:{picture}:1:{rect}:key=FF00FF,0;add:{picture}:2:{rect}:back:every=2,2"
    failures = []
    counted = passed = 0

    def line_of(r):
        try:
            return json.loads(r.stdout.splitlines()[0])
        except (AttributeError, ValueError, IndexError):
            return None

    def placed(f, r):
        name = f"{f.parent.name}/{f.name}"
        line = line_of(r)
        if r is None:
            return [f"{name}: the probe hung"]
        if line is None:
            return [f"{name}: no probe line ({(r.stderr or '')[-300:]})"]
        if not line.get("opened"):
            return None
        if line.get("save") != 1:
            return [f"{name}: the save failed"]
        saved = pathlib.Path(line["saved"])
        problems = []
        if qpdf_fault(saved) > qpdf_fault(f, f):
            problems.append("qpdf --check finds more fault in the save than in the source")
        pages = page_count(f, f)
        before, after = image_rows(f, f), image_rows(saved)
        # A page whose content could not be decoded takes no picture (message 53).
        placedall = UNDECODED not in line.get("messages", [])
        if placedall and before is not None and after is not None and len(after) != len(before) + 1 + pages // 2:
            problems.append(f"pdfimages lists {len(after)} pictures, not {len(before)} + 1 + {pages // 2}")
        # The probe's unchanged save is the reference too: a save mends what a reader missed in
        # a damaged source (a content stream cut short).
        unchanged = plain.get(str(f))
        references = [text(f, f)] + ([text(unchanged)] if unchanged else [])
        if text(saved) not in references:
            problems.append("the text differs")
        share, allowed = render_share(f, saved)
        if share is not None and share > allowed + SHARE_SLACK:
            problems.append(f"page 1's render differs in {share:.1%} of its pixels")
        if problems and f.name in KNOWN:
            return []
        return [f"{name}: {p}" for p in problems]

    def greyed(f, r):
        name = f"{f.parent.name}/{f.name}"
        line = line_of(r)
        if r is None:
            return [f"{name}: grey: the probe hung"]
        if line is None or not line.get("opened"):
            return None
        if line.get("save") != 1:
            return [f"{name}: grey: the save failed"]
        if image_rows(f, f) is None:
            return []  # Poppler cannot read the source's pictures either
        problem = all_grey(pathlib.Path(line["saved"]))
        return [f"{name}: grey: {problem}"] if problem else []

    def plain_file(f, r):
        line = line_of(r)
        try:
            return line["save"]["file"]
        except (TypeError, KeyError):
            return None

    plain = dict(zip(map(str, files), corpus_runner.probe_each([args.probe, "--save", str(out / "plain-{run}")],
                                                               files, plain_file, args.jobs, timeout=TIMEOUT_S)))
    first = corpus_runner.probe_each([args.probe, "--pictureop", placed_ops, "--save", str(out / "placed-{run}")],
                                     files, placed, args.jobs, timeout=TIMEOUT_S)
    second = corpus_runner.probe_each([args.probe, "--pictureop", "convert:gray", "--save", str(out / "grey-{run}")],
                                      files, greyed, args.jobs, timeout=TIMEOUT_S)
    for f, a, b in zip(files, first, second):
        if a is None and b is None:
            continue
        counted += 1
        problems = (a or []) + (b or [])
        failures.extend(problems)
        passed += not problems
    for line in failures:
        print("FAIL", line)
    share = passed / counted if counted else 1.0
    print(f"{len(files)} files, {counted} counted, {passed} passed ({share:.1%}), {len(failures)} failures")
    return 0 if share >= 0.95 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
