#!/usr/bin/env python3
"""Small files redacted by the probe (--objectop redact:P:X1,Y1,X2,Y2) and checked with Poppler and
qpdf.

Each fixture names an area and the marker words under it. The save passes when

- qpdf --check is clean,
- pdftotext -bbox finds no marker word, and every other word at its place in the source (0.1),
- no object of the save (qpdf --show-object=N --filtered-stream-data) holds a marker word, as
  text or as hex,
- pictures (pdfimages): pixels under the area are white or cleared, the others equal the source's
  exactly; a picture another page shows is unchanged there.

Usage: redact_fixtures.py PDFPROBE OUTDIR"""
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import pdfwrite  # noqa: E402

TOLERANCE = 0.1
WORD = re.compile(r'<page width="([0-9.]+)" height="([0-9.]+)">|'
                  r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>')
FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def pdf(pages, extra=(), mediabox="[0 0 612 792]"):
    """pages: list of (content, resources, page dict extra). Objects: 1 catalog, 2 pages, 3 font,
    then each page and its content, then `extra` (numbered from 4 + 2 * pages)."""
    objs = ["<< /Type /Catalog /Pages 2 0 R >>", None, FONT]
    kids = []
    for content, resources, more in pages:
        n = len(objs) + 1
        kids.append(f"{n} 0 R")
        objs.append(f"<< /Type /Page /Parent 2 0 R /MediaBox {mediabox} /Resources << /Font << /F1 3 0 R >> "
                    f"{resources} >> /Contents {n + 1} 0 R {more} >>")
        objs.append(pdfwrite.stream("", content))
    objs[1] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(kids)} >>"
    objs.extend(extra)
    return pdfwrite.build(objs)


def first_extra(npages):
    return 4 + 2 * npages


def rgb_pixels(w, h):
    return bytes((x * 16 % 256 if c == 0 else y * 16 % 256 if c == 1 else (x + y) * 8 % 256)
                 for y in range(h) for x in range(w) for c in range(3))


def image(w, h, data, extra=""):
    return pdfwrite.stream(f"/Type /XObject /Subtype /Image /Width {w} /Height {h} /ColorSpace /DeviceRGB "
                           f"/BitsPerComponent 8 /Filter /FlateDecode {extra}", zlib.compress(data))


def mask(w, h):
    data = bytes(255 if (x + y) % 5 else 128 for y in range(h) for x in range(w))
    return pdfwrite.stream(f"/Type /XObject /Subtype /Image /Width {w} /Height {h} /ColorSpace /DeviceGray "
                           f"/BitsPerComponent 8 /Filter /FlateDecode", zlib.compress(data))


def text_line(x, y, words_text, size=20, op="Tj"):
    return f"BT /F1 {size} Tf {x} {y} Td ({words_text}) {op} ET\n"


def jpeg_picture():
    """A JPEG of 32 x 32 pixels with colour everywhere (four shaded quadrants), made by pdftoppm."""
    page = ("0.9 0.2 0.1 rg 0 16 16 16 re f 0.1 0.6 0.9 rg 16 16 16 16 re f 0.2 0.8 0.3 rg 0 0 16 16 re f "
            "0.7 0.7 0.1 rg 16 0 16 16 re f 0 0 0 RG 1 w 0 0 m 32 32 l S 0 32 m 32 0 l S\n")
    data = pdfwrite.build(["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 32 32] /Contents 4 0 R >>",
                           pdfwrite.stream("", page)])
    with tempfile.TemporaryDirectory() as tmp:
        source = pathlib.Path(tmp) / "q.pdf"
        source.write_bytes(data)
        subprocess.run(["pdftoppm", "-jpeg", "-r", "72", "-singlefile", str(source), str(source.with_suffix(""))],
                       check=True, timeout=60)
        return source.with_suffix(".jpg").read_bytes()


def objects_hold_bytes(path, needle):
    """The objects whose raw or filtered stream data hold the bytes."""
    r = subprocess.run(["qpdf", "--show-xref", str(path)], capture_output=True, text=True, timeout=60)
    found = []
    for m in re.finditer(r"^(\d+)/(\d+):", r.stdout, re.M):
        for how in ("--raw-stream-data", "--filtered-stream-data"):
            s = subprocess.run(["qpdf", f"--show-object={m.group(1)}", how, str(path)], capture_output=True,
                               timeout=60)
            if needle in s.stdout:
                found.append(m.group(1))
                break
    return found


def render(path, page, outdir, tag):
    root = outdir / tag
    subprocess.run(["pdftoppm", "-r", "72", "-f", str(page), "-l", str(page), "-singlefile", str(path), str(root)],
                   check=True, timeout=60)
    return read_pnm(root.with_suffix(".ppm"))


def jpeg_problems(source, saved, page, area, outdir):
    """Re-encoded, its pixels under the area cleared, those away from it close to the source's
    (within 48 per channel for 99 %), the render blank there and unchanged elsewhere; the old scan
    data gone."""
    problems = []
    old = pictures(source, page, outdir, "jpeg-src")
    new = pictures(saved, page, outdir, "jpeg-out")
    if len(old) != 1 or len(new) != 1 or old[0][:3] != new[0][:3]:
        return problems + [f"pictures: {[p[:3] for p in old]} -> {[p[:3] for p in new]}"]
    w, h, c, a = old[0]
    b = new[0][3]
    # The picture spans 100..260 x 400..560: 5 units a pixel, row 0 at the top.
    x1, y1, x2, y2 = area
    left, right = (x1 - 100) / 5, (x2 - 100) / 5
    top, bottom = (560 - y2) / 5, (560 - y1) / 5
    inside = [(x, y) for y in range(h) for x in range(w)
              if left + 1 <= x <= right - 2 and top + 1 <= y <= bottom - 2]
    away = [(x, y) for y in range(h) for x in range(w)
            if x < left - 2 or x > right + 1 or y < top - 2 or y > bottom + 1]
    px = lambda d, x, y: d[(y * w + x) * c:(y * w + x + 1) * c]  # noqa: E731
    if not all(all(v >= 230 or v <= 25 for v in px(b, x, y)) for x, y in inside):
        problems.append("pixels under the area are not cleared")
    close = sum(all(abs(p - q) <= 48 for p, q in zip(px(a, x, y), px(b, x, y))) for x, y in away)
    if close < 0.99 * len(away):
        problems.append(f"pixels away from the area changed: {close} of {len(away)} close")
    # The page as Poppler paints it: one colour under the area, the rest as before.
    rw, rh, rc, ra = render(source, page, outdir, "jpeg-page-src")
    _, _, _, rb = render(saved, page, outdir, "jpeg-page-out")
    pick = lambda d, x, y: d[(y * rw + x) * rc:(y * rw + x + 1) * rc]  # noqa: E731
    under = [pick(rb, x, y) for y in range(rh - y2 + 2, rh - y1 - 2) for x in range(x1 + 2, x2 - 2)]
    spread = max(max(p[i] for p in under) - min(p[i] for p in under) for i in range(rc))
    if spread > 25:
        problems.append(f"the render is not blank under the area (spread {spread})")
    outside = [(x, y) for y in range(rh) for x in range(rw)
               if not (x1 - 3 <= x <= x2 + 3 and rh - y2 - 3 <= y <= rh - y1 + 3)]
    near = sum(all(abs(p - q) <= 48 for p, q in zip(pick(ra, x, y), pick(rb, x, y))) for x, y in outside)
    if near < 0.99 * len(outside):
        problems.append(f"the render changed outside the area: {near} of {len(outside)} close")
    # A slice from the middle of the old scan data.
    scan = jpeg_picture()
    needle = scan[len(scan) // 2:len(scan) // 2 + 24]
    held = objects_hold_bytes(saved, needle)
    if held:
        problems.append("objects hold the old picture data: " + ", ".join(held))
    return problems


# name: (file bytes, page, area (x1, y1, x2, y2) in page units from the MediaBox corner or None
#        for the marker words' own boxes, marker words, picture check)
def fixtures():
    f = {}
    body = text_line(72, 700, "ALPHA SECRET OMEGA") + text_line(72, 600, "KEEP THIS LINE")
    f["literal"] = (pdf([(body, "", "")]), 1, None, ["SECRET"], None)
    hexed = "".join("%02X" % ord(c) for c in "ALPHA SECRET OMEGA")
    f["hex"] = (pdf([(f"BT /F1 20 Tf 72 700 Td <{hexed}> Tj ET\n" + text_line(72, 600, "KEEP"), "", "")]), 1, None,
                ["SECRET"], None)
    f["tj-array"] = (pdf([("BT /F1 20 Tf 72 700 Td [(ALPHA ) -250 (SEC) 120 (RET) -100 ( OMEGA)] TJ ET\n", "", "")]),
                     1, None, ["SECRET"], None)
    # What the text object shows after a redacted run stays where it was.
    f["run-after"] = (pdf([("BT /F1 20 Tf 72 700 Td (ALPHA SECRET) Tj ( TAIL) Tj (WORD) ' ET\n", "", "")]), 1, None,
                      ["SECRET"], None)
    f["quotes"] = (pdf([("BT /F1 20 Tf 24 TL 72 700 Td (FIRST) Tj 2 1 (ALPHA SECRET OMEGA) \" (NEXT) ' "
                         "( LAST) Tj ET\n", "", "")]), 1, None, ["SECRET"], None)
    f["next-line"] = (pdf([("BT /F1 20 Tf 24 TL 72 700 Td (FIRST) Tj (ALPHA SECRET OMEGA) ' ( LAST) Tj ET\n", "",
                            "")]), 1, None, ["SECRET"], None)
    f["turned-run"] = (pdf([("BT /F1 20 Tf 0 1 -1 0 300 200 Tm (UP SECRET DOWN) Tj ET\n" + text_line(72, 700, "KEEP"),
                             "", "")]), 1, None, ["SECRET"], None)
    f["whole-run"] = (pdf([(text_line(72, 700, "SECRET") + text_line(72, 600, "KEEP"), "", "")]), 1, None,
                      ["SECRET"], None)
    f["offset-mediabox"] = (pdf([("BT /F1 20 Tf 172 800 Td (ALPHA SECRET OMEGA) Tj ET\n"
                                  "q 100 0 0 100 300 300 cm /Im1 Do Q\n", "/XObject << /Im1 6 0 R >>", "")],
                                [image(16, 16, rgb_pixels(16, 16))], mediabox="[100 100 712 892]"),
                            1, [None, (200, 200, 250, 250)], ["SECRET"], "image")
    f["rotated-page"] = (pdf([(text_line(72, 700, "ALPHA SECRET OMEGA") + text_line(72, 400, "KEEP"), "",
                               "/Rotate 90")]), 1, (145, 690, 222, 722), ["SECRET"], None)
    f["actualtext"] = (pdf([("/Span << /ActualText (HIDDENWORD) >> BDC\n" + text_line(72, 700, "ALPHA SECRET OMEGA") +
                             "EMC\n" + text_line(72, 600, "KEEP"), "", "")]), 1, None, ["SECRET", "HIDDENWORD"], None)
    n = first_extra(1)
    f["form-text"] = (pdf([("q 1 0 0 1 72 600 cm /Fm1 Do Q\n" + text_line(72, 300, "KEEP"),
                            f"/XObject << /Fm1 {n} 0 R >>", "")],
                          [pdfwrite.stream(f"/Type /XObject /Subtype /Form /BBox [0 0 400 200] "
                                           f"/Resources << /Font << /F1 3 0 R >> >>",
                                           text_line(0, 100, "INFORM FORMSECRET STAYS"))]),
                      1, None, ["FORMSECRET"], None)
    # A picture with a soft mask that the second page shows too.
    n = first_extra(2)
    shared = f"/XObject << /Im1 {n} 0 R >>"
    f["shared-picture"] = (pdf([("q 160 0 0 160 100 400 cm /Im1 Do Q\n" + text_line(72, 700, "KEEP"), shared, ""),
                                ("q 160 0 0 160 100 400 cm /Im1 Do Q\n", shared, "")],
                               [image(16, 16, rgb_pixels(16, 16), f"/SMask {n + 1} 0 R"), mask(16, 16)]),
                           1, (140, 440, 200, 500), [], "image")
    f["inline-image"] = (pdf([("q 160 0 0 160 100 400 cm BI /W 8 /H 8 /CS /RGB /BPC 8 ID\n".encode() +
                               rgb_pixels(8, 8) + b"\nEI Q\n" + text_line(72, 700, "KEEP").encode(), "", "")]),
                         1, (100, 400, 180, 480), [], "image")
    n = first_extra(1)
    f["thumb-annots"] = (pdf([(text_line(72, 700, "ALPHA SECRET OMEGA"), "",
                               f"/Thumb {n} 0 R /Annots [{n + 1} 0 R {n + 2} 0 R]")],
                             [pdfwrite.stream("/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8",
                                              b"\x00\x40\x80\xff"),
                              "<< /Type /Annot /Subtype /Square /Rect [150 695 200 720] /Contents (NOTESECRET) >>",
                              "<< /Type /Annot /Subtype /Square /Rect [400 100 450 150] /Contents (OTHER) >>"]),
                         1, None, ["SECRET", "NOTESECRET"], None)
    f["paths"] = (pdf([("q 0 0 1 rg 100 100 50 50 re f Q\n1 0 0 RG 5 w 300 300 m 400 300 l S\n"
                        "q 50 50 20 20 re W n 0 1 0 rg 40 40 40 40 re f Q\n" + text_line(72, 700, "KEEP"), "", "")]),
                  1, (90, 90, 160, 160), [], "paths")
    # Two pages share one content stream: the other page keeps it.
    objs = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>", FONT]
    page_dict = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> " \
                "/Contents 6 0 R >>"
    objs += [page_dict, page_dict, pdfwrite.stream("", text_line(72, 700, "ALPHA SECRET OMEGA"))]
    f["shared-content"] = (pdfwrite.build(objs), 1, None, ["SECRET"], "other-page")
    # A picture whose data cannot be decoded goes whole.
    n = first_extra(1)
    f["undecodable-picture"] = (pdf([("q 100 0 0 100 100 400 cm /Im1 Do Q\n" + text_line(72, 700, "KEEP"),
                                      f"/XObject << /Im1 {n} 0 R >>", "")],
                                    [pdfwrite.stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace "
                                                     "/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                                                     b"BADPICTUREDATA" * 4)]),
                                1, (120, 420, 150, 450), ["BADPICTUREDATA"], "no-picture")
    # A JPEG picture: re-encoded with the area cleared; none of its old scan data left.
    n = first_extra(1)
    f["jpeg-picture"] = (pdf([("q 160 0 0 160 100 400 cm /Im1 Do Q\n" + text_line(72, 700, "KEEP"),
                               f"/XObject << /Im1 {n} 0 R >>", "")],
                             [pdfwrite.stream("/Type /XObject /Subtype /Image /Width 32 /Height 32 /ColorSpace "
                                              "/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode", jpeg_picture())]),
                         1, (140, 440, 200, 500), [], "jpeg")
    # A text field over the area goes with its value; the one beside it stays.
    n = first_extra(1)
    fields = f"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [{n} 0 R {n + 1} 0 R] >> >>"
    data = pdf([(text_line(72, 700, "ALPHA SECRET OMEGA"), "", f"/Annots [{n} 0 R {n + 1} 0 R]")],
               ["<< /Type /Annot /Subtype /Widget /FT /Tx /T (f1) /V (FIELDSECRET) /Rect [150 695 220 720] "
                "/P 4 0 R >>",
                "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f2) /V (other) /Rect [300 100 400 130] /P 4 0 R >>"])
    f["text-field"] = (data.replace(b"<< /Type /Catalog /Pages 2 0 R >>", fields.encode(), 1), 1, None,
                       ["SECRET", "FIELDSECRET"], None)
    return f


def words(path, page):
    r = subprocess.run(["pdftotext", "-q", "-f", str(page), "-l", str(page), "-bbox", str(path), "-"],
                       capture_output=True, text=True, timeout=60)
    out, height = [], 0.0
    for m in WORD.finditer(r.stdout):
        if m.group(1):
            height = float(m.group(2))
            continue
        out.append((m.group(7), *(float(m.group(i)) for i in range(3, 7))))
    return out, height


def objects_hold(path, markers):
    """The objects of the file whose data hold a marker, as text or hex."""
    r = subprocess.run(["qpdf", "--show-xref", str(path)], capture_output=True, text=True, timeout=60)
    found = []
    for m in re.finditer(r"^(\d+)/(\d+):", r.stdout, re.M):
        obj = m.group(1)
        for how in (["--filtered-stream-data"], []):
            s = subprocess.run(["qpdf", f"--show-object={obj}"] + how + [str(path)], capture_output=True, timeout=60)
            data = s.stdout.upper()
            for word in markers:
                if word.encode() in data or word.encode().hex().upper().encode() in data:
                    found.append(f"{obj}:{word}")
    return found


def read_pnm(path):
    data = path.read_bytes()
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    channels = 3 if parts[0] == b"P6" else 1
    w, h = int(parts[1]), int(parts[2])
    pixels = data[pos + 1:]
    return w, h, channels, pixels


def pictures(path, page, outdir, tag):
    root = outdir / f"{tag}-img"
    for old in outdir.glob(f"{tag}-img*"):
        old.unlink()
    subprocess.run(["pdfimages", "-f", str(page), "-l", str(page), str(path), str(root)], check=True, timeout=60)
    return [read_pnm(p) for p in sorted(outdir.glob(f"{tag}-img*"))]


def check(name, source, saved, page, area, markers, kind, outdir):
    problems = []
    r = subprocess.run(["qpdf", "--check", str(saved)], capture_output=True, text=True, timeout=60)
    if r.returncode != 0:
        problems.append("qpdf --check: " + r.stdout.strip().splitlines()[-1])
    before, height = words(source, page)
    after, _ = words(saved, page)
    if any(w[0] in markers for w in after):
        problems.append("a marker word is still there: " + ", ".join(w[0] for w in after if w[0] in markers))
    kept = sorted(w for w in before if w[0] not in markers)
    # A save draws form fields from their values: words only such a look shows are not compared.
    drawn = {"other"} if name == "text-field" else set()
    got = sorted(w for w in after if w[0] not in markers and w[0] not in drawn)
    if len(kept) != len(got) or any(a[0] != b[0] or any(abs(p - q) > TOLERANCE for p, q in zip(a[1:], b[1:]))
                                    for a, b in zip(kept, got)):
        problems.append(f"the other words moved or went: {kept} -> {got}")
    # Content another page shows keeps its words there.
    held = objects_hold(saved, markers) if kind != "other-page" else []
    if held:
        problems.append("objects hold marker words: " + ", ".join(held))
    if kind == "image":
        old = pictures(source, page, outdir, name + "-src")
        new = pictures(saved, page, outdir, name + "-out")
        if len(old) != len(new) or not old:
            problems.append(f"{len(old)} pictures before, {len(new)} after")
        else:
            w, h, c, a = old[0]
            w2, h2, c2, b = new[0]
            if (w, h, c) != (w2, h2, c2):
                problems.append("the picture changed its size")
            elif a == b:
                problems.append("no pixel was redacted")
            else:
                changed = [i // c for i in range(len(a)) if a[i] != b[i]]
                cleared = all(v in (255, 0) for i, v in enumerate(b) if a[i] != v)
                rows = sorted({p // w for p in changed})
                cols = sorted({p % w for p in changed})
                # The redacted pixels form one rectangle and every one of them is cleared.
                want = {(y, x) for y in range(rows[0], rows[-1] + 1) for x in range(cols[0], cols[-1] + 1)}
                if not cleared:
                    problems.append("redacted pixels are not cleared")
                if len(want) * c < len([1 for i in range(len(a)) if b[i] in (0, 255) and
                                        (i // c // w, i // c % w) in want]) or \
                        any(a[i] != b[i] for i in range(len(a)) if (i // c // w, i // c % w) not in want):
                    problems.append("pixels outside the redacted rectangle changed")
        if name == "shared-picture":
            other_src = pictures(source, 2, outdir, name + "-src2")
            other_out = pictures(saved, 2, outdir, name + "-out2")
            if [p[3] for p in other_src] != [p[3] for p in other_out]:
                problems.append("the picture of the other page changed")
    if kind == "jpeg":
        problems += jpeg_problems(source, saved, page, [int(v) for v in area[0]], outdir)
    if kind == "other-page":
        if words(source, 2)[0] != words(saved, 2)[0]:
            problems.append("the other page's words changed")
    if kind == "no-picture":
        listed = subprocess.run(["pdfimages", "-list", "-f", str(page), "-l", str(page), str(saved)],
                                capture_output=True, text=True, timeout=60).stdout
        if " image " in listed:
            problems.append("the undecodable picture is still drawn")
    if kind == "paths":
        t = subprocess.run(["mutool", "trace", str(saved), str(page)], capture_output=True, text=True, timeout=60)
        fills = len(re.findall(r"<fill_path", t.stdout))
        strokes = len(re.findall(r"<stroke_path", t.stdout))
        clips = len(re.findall(r"<clip_path", t.stdout))
        # The blue square goes; the red line and the clipped green square stay; the cover is one fill.
        if (fills, strokes, clips) != (2, 1, 1):
            problems.append(f"paths after: {fills} fills, {strokes} strokes, {clips} clips")
    return problems


def main():
    probe, outdir = sys.argv[1], pathlib.Path(sys.argv[2])
    shutil.rmtree(outdir, ignore_errors=True)
    outdir.mkdir(parents=True)
    failures = 0
    for name, (data, page, area, markers, kind) in fixtures().items():
        source = outdir / f"{name}.pdf"
        source.write_bytes(data)
        areas = area if isinstance(area, list) else [area]
        for i, a in enumerate(areas):
            if a is None:
                found, height = words(source, page)
                boxes = [w for w in found if w[0] in markers and not w[0].startswith("NOTE")]
                x1 = min(w[1] for w in boxes) + 1
                x2 = max(w[3] for w in boxes) - 1
                y1 = height - max(w[4] for w in boxes) + 1
                y2 = height - min(w[2] for w in boxes) - 1
                areas[i] = (x1, y1, x2, y2)
        ops = ";".join(f"redact:{page}:" + ",".join(f"{v:.2f}" for v in a) for a in areas)
        save = outdir / name
        save.mkdir()
        r = subprocess.run([probe, "--objectop", ops, "--save", str(save), str(source)], capture_output=True,
                           text=True, timeout=120)
        try:
            line = json.loads(r.stdout.splitlines()[0])
            op = line["objectop"]
        except (ValueError, IndexError, KeyError):
            print(f"{name}: no probe line: {r.stdout[:200]} {r.stderr[:400]}")
            failures += 1
            continue
        if not op.get("ok"):
            print(f"{name}: {op.get('failure')}")
            failures += 1
            continue
        problems = check(name, source, pathlib.Path(op["file"]), page, areas, markers, kind, outdir)
        if problems:
            failures += 1
            print(f"{name}: " + "; ".join(problems))
    print(f"{len(fixtures())} fixtures, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
