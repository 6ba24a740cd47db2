#!/usr/bin/env python3
"""Compares the pictures and colours the interpreter makes (pdfprobe --objects) with independent
readers, on fixtures written here and on every corpus page that names no form XObject:

- `pdfimages -list`: per page the number of image placements (inline ones too; soft masks and
  masks are no placements) and the sorted horizontal and vertical resolutions computed from our
  matrices and the pictures' pixel sizes, within 1 ppi (pdfimages rounds).
- `mutool trace`: each picture object's CTM equals the matrix of the trace's fill_image or
  fill_image_mask in order, after undoing the page flip, within 0.01; content of hidden layers
  makes neither (the fixture's hidden images are left out of both).
- `pdftoppm` (`mutool draw -N` where a CMYK alternate is involved): the fill colour of each
  rectangle of the colour fixture, filled in Separation and DeviceN spaces (up to six colorants)
  with tint transforms of types 0, 2, 3 and 4 onto grey, RGB, CMYK and Lab, in Lab, Indexed (hex,
  literal and stream lookups, a Lab base) and ICC-based spaces, is within 8 per channel of the
  rendered pixel at its centre.
- The "resources" counts of the fixtures.

Usage: compare_pictures.py PDFPROBE CORPUS_DIR [--walk WALK] (the corpus files' objects from
probe_walk.py's record, as compare_interpreter.py takes them)"""
import math
import pathlib
import re
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import corpus_runner  # noqa: E402
from compare_interpreter import Report, probe, unflip  # noqa: E402
from probe_walk import take_walk_option  # noqa: E402
import pdfwrite  # noqa: E402
from pdfwrite import stream  # noqa: E402

# Placements that differ for a known reason: {file name: ({page: pictures we make}, reason)}.
KNOWN = {
    "017-unreadable-meta-data_unreadablemetadata.pdf": ({1: 1, 2: 0, 3: 0}, "a broken cross-reference table: pdfimages and "
                                                           "mutool find no image, the repaired table does"),
    "issue-117.pdf": ({1: 1}, "pdfimages stops at the broken page content that we and mutool read on"),
}
MATRIX_TOLERANCE = 0.01
PPI_TOLERANCE = 1
COLOUR_TOLERANCE = 8


# --- fixtures -------------------------------------------------------------------------------

def build(objects):
    return pdfwrite.build(objects, "1.5")


def pictures_fixture():
    """Image XObjects under turned and scaled matrices, a stencil mask, inline images (plain,
    Flate, indexed) and hidden content: a layer switched off in /OCProperties, both as marked
    content and as an image's own /OC."""
    rgb = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0]) * 3  # 4 x 3 RGB
    flate = zlib.compress(bytes(range(0, 256, 16)) * 2)  # 8 x 4 grey
    content = (
        b"q 200 0 0 100 50 600 cm /Im1 Do Q\n"
        b"q 0 80 -120 0 400 500 cm /Im1 Do Q\n"
        b"q 1 0 0 1 0 0 cm 30 0 0 30 20 20 cm /Im1 Do Q\n"
        b"q 1 0 0 rg 64 0 0 32 300 300 cm /Mask Do Q\n"
        b"q 50 0 0 40 100 100 cm BI /W 4 /H 3 /BPC 8 /CS /RGB ID\n" + rgb + b"\nEI Q\n"
        b"q 40 20 -20 40 450 100 cm BI /W 8 /H 4 /BPC 8 /CS /G /F /Fl ID\n" + flate + b"\nEI Q\n"
        b"q 10 0 0 10 500 700 cm BI /W 2 /H 1 /BPC 1 /CS [/I /RGB 1 <FF0000 0000FF>] ID\n\x80\nEI Q\n"
        b"/OC /Off BDC q 100 0 0 100 300 400 cm /Im1 Do Q EMC\n"
        b"q 100 0 0 100 100 400 cm /Hidden Do Q\n")
    return build([
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [7 0 R] /D << /OFF [7 0 R] /Order [7 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /XObject << /Im1 5 0 R /Mask 6 0 R /Hidden 8 0 R >> /Properties << /Off 7 0 R >> >> >>",
        stream("", content),
        stream("/Type /XObject /Subtype /Image /Width 4 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceRGB", rgb),
        stream("/Type /XObject /Subtype /Image /Width 16 /Height 8 /ImageMask true /BitsPerComponent 1",
               bytes([0xF0, 0x0F]) * 8),
        "<< /Type /OCG /Name (Off) >>",
        stream("/Type /XObject /Subtype /Image /Width 4 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceRGB "
               "/OC 7 0 R", rgb),
    ])


# Colour spaces of the colour fixture: (resource name, value, operands of scn, needs CMYK).
SAMPLED = "9 0 R"


def colour_spaces():
    ramp = lambda c0, c1: f"<< /FunctionType 2 /Domain [0 1] /C0 [{c0}] /C1 [{c1}] /N 1 >>"
    return [
        ("SepGray", f"[/Separation /Spot1 /DeviceGray {ramp('1', '0')}]", "0.3", False),
        ("SepRgb", f"[/Separation /Spot2 /DeviceRGB {ramp('1 1 1', '0.2 0.4 0.8')}]", "0.7", False),
        ("SepCmyk", f"[/Separation /Spot3 /DeviceCMYK {ramp('0 0 0 0', '0.1 0.9 0.2 0')}]", "0.8", True),
        ("SepLab", "[/Separation /Spot4 [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] "
                   f"{ramp('100 0 0', '50 60 -30')}]", "1", False),
        ("SepSampled", f"[/Separation /Spot5 /DeviceRGB {SAMPLED}]", "0.5", False),
        ("SepStitch", "[/Separation /Spot6 /DeviceRGB << /FunctionType 3 /Domain [0 1] /Bounds [0.5] "
                      f"/Encode [0 1 0 1] /Functions [{ramp('1 0 0', '0 1 0')} {ramp('0 1 0', '0 0 1')}] >>]",
         "0.75", False),
        ("SepCalc", "[/Separation /Spot7 /DeviceRGB 10 0 R]", "0.4", False),
        ("NGray", "[/DeviceN [/A /B] /DeviceGray 11 0 R]", "0.2 0.3", False),
        ("NCmyk", "[/DeviceN [/Cyan /Magenta /Yellow /Spot] /DeviceCMYK 12 0 R]", "0.1 0.5 0.2 0.3", True),
        ("Lab", "[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>]", "60 40 -20", False),
        ("IdxHex", "[/Indexed /DeviceRGB 2 <FF0000 00FF00 3366CC>]", "2", False),
        ("IdxLit", "[/Indexed /DeviceGray 1 (\\000\\200)]", "1", False),
        ("IdxStream", "[/Indexed /DeviceRGB 1 13 0 R]", "1", False),
        ("Icc", "[/ICCBased 14 0 R]", "0.1 0.6 0.3", False),
        ("N5Rgb", "[/DeviceN [/A /B /C /D /E] /DeviceRGB 15 0 R]", "0.1 0.2 0.3 0.4 0.5", False),
        ("N6Cmyk", "[/DeviceN [/A /B /C /D /E /F] /DeviceCMYK 16 0 R]", "0.1 0.6 0.2 0.1 0.9 0.9", True),
        ("IdxLab", "[/Indexed [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-100 100 -100 100] >>] 1 "
                   "<FF8080 80C83C>]", "1", False),
    ]


def colours_fixture(with_cmyk):
    spaces = [s for s in colour_spaces() if s[3] == with_cmyk]
    content = ""
    centres = []
    for i, (name, _, operands, _) in enumerate(spaces):
        x, y = 40 + (i % 4) * 130, 650 - (i // 4) * 130
        content += f"/{name} cs {operands} scn {x} {y} 100 100 re f\n"
        centres.append((name, x + 50, y + 50))
    resources = " ".join(f"/{name} {value}" for name, value, _, _ in spaces)
    # Samples are not interpolated: the tint hits the middle sample exactly.
    sampled = stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [3] /BitsPerSample 8",
                     bytes([255, 0, 0, 0, 255, 0, 0, 0, 255]))
    calc = stream("/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", "{ dup 0.5 mul exch 1 exch sub 0.25 }")
    ngray = stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ add 1 exch sub }")
    ncmyk = stream("/FunctionType 4 /Domain [0 1 0 1 0 1 0 1] /Range [0 1 0 1 0 1 0 1]", "{ }")
    lookup = stream("/Filter /FlateDecode", zlib.compress(bytes([10, 20, 30, 200, 100, 50])))
    icc = stream("/N 3 /Alternate /DeviceRGB", b"no profile")
    # DeviceN of more than four colorants: the first three (RGB) or four (CMYK) inputs are the colour.
    n5 = stream("/FunctionType 4 /Domain [" + "0 1 " * 5 + "] /Range [" + "0 1 " * 3 + "]", "{ pop pop }")
    n6 = stream("/FunctionType 4 /Domain [" + "0 1 " * 6 + "] /Range [" + "0 1 " * 4 + "]", "{ pop pop }")
    data = build([
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /ColorSpace << {resources} >> >> >>",
        stream("", content),
        "null", "null", "null", "null",
        sampled, calc, ngray, ncmyk, lookup, icc, n5, n6,
    ])
    return data, centres


def write_fixtures(folder):
    files = {"pictures": pictures_fixture()}
    colours = {}
    for cmyk in (False, True):
        data, centres = colours_fixture(cmyk)
        name = "colours-cmyk" if cmyk else "colours"
        files[name] = data
        colours[name] = (centres, cmyk)
    paths = {}
    for name, data in files.items():
        path = folder / f"{name}.pdf"
        path.write_bytes(data)
        check = subprocess.run(["qpdf", "--check", str(path)], capture_output=True)
        if check.returncode != 0:
            raise SystemExit(f"fixture {name} not sound: {check.stdout.decode()}")
        paths[name] = path
    return paths, colours


# --- readers --------------------------------------------------------------------------------

def pdfimages_list(path):
    """{page: [(width, height, xppi, yppi)]} of the placements (no soft masks or masks)."""
    r = subprocess.run(["pdfimages", "-list", str(path)], capture_output=True, timeout=600)
    pages = {}
    for line in r.stdout.decode("utf-8", "replace").splitlines()[2:]:
        f = line.split()
        if len(f) < 14 or f[2] in ("smask", "mask"):
            continue
        pages.setdefault(int(f[0]), []).append((int(f[3]), int(f[4]), int(f[-4]), int(f[-3])))
    return pages


ATTR = re.compile(r'(\w+)="([^"]*)"')


def trace_images(path):
    """{page: (box, [matrix])} of fill_image and fill_image_mask; None for a damaged file."""
    out, err = corpus_runner.mutool_trace(path, 600)
    if re.search(rb"error|repairing", err):
        return None
    pages = {}
    page = None
    for line in out.decode("utf-8", "replace").splitlines():
        s = line.strip()
        m = re.match(r"<(\w+)", s)
        if not m:
            continue
        attrs = dict(ATTR.findall(s))
        if m.group(1) == "page":
            page = pages.setdefault(int(attrs["number"]), ([float(v) for v in attrs["mediabox"].split()], []))
        elif page is not None and m.group(1) in ("fill_image", "fill_image_mask"):
            page[1].append(tuple(float(v) for v in attrs["transform"].split()))
    return pages


def render(path, cmyk):
    """(width, height, pixels) of page 1 at 72 dpi."""
    with tempfile.TemporaryDirectory() as tmp:
        out = pathlib.Path(tmp) / "page"
        if cmyk:
            subprocess.run(["mutool", "draw", "-N", "-c", "rgb", "-r", "72", "-F", "pnm", "-o", str(out) + ".ppm",
                            str(path), "1"], capture_output=True, timeout=120, check=True)
            data = pathlib.Path(str(out) + ".ppm").read_bytes()
        else:
            subprocess.run(["pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile", str(path), str(out)],
                           capture_output=True, timeout=120, check=True)
            data = pathlib.Path(str(out) + ".ppm").read_bytes()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    return int(header.group(1)), int(header.group(2)), data[header.end():]


# --- comparisons ----------------------------------------------------------------------------

def ppi(o):
    a, b, c, d = o["ctm"][:4]
    w, h = math.hypot(a, b), math.hypot(c, d)
    if w == 0 or h == 0:
        return None
    return (o["pw"] * 72 / w, o["ph"] * 72 / h)


def compare_placements(where, pics, listed, report):
    """Our picture objects of one page against pdfimages' rows of that page."""
    images = [o for o in pics if not o["form"]]
    report.count("placements", len(listed))
    if len(images) != len(listed):
        report.fail(where, f"{len(images)} pictures, pdfimages lists {len(listed)}")
        return
    ours = sorted((round(p[0]), round(p[1])) for p in (ppi(o) for o in images) if p)
    theirs = sorted((x, y) for _, _, x, y in listed)
    if len(ours) != len(theirs) or any(abs(a - c) > PPI_TOLERANCE or abs(b - d) > PPI_TOLERANCE
                                       for (a, b), (c, d) in zip(ours, theirs)):
        report.fail(where, f"resolutions {ours}, pdfimages {theirs}")


def compare_transforms(where, pics, traced, report):
    box, matrices = traced
    report.count("image transforms", len(matrices))
    if len(pics) != len(matrices):
        report.fail(where, f"{len(pics)} pictures, mutool traces {len(matrices)} images")
        return
    for i, (o, t) in enumerate(zip(pics, matrices)):
        # The trace's matrix is in device space (the page flipped) and begins with the image's own
        # flip of y (v to 1 - v) before the CTM.
        a, b, c, d, e, f = unflip(t, box)
        expect = (a, b, -c, -d, e + c, f + d)
        if any(abs(a - b) > MATRIX_TOLERANCE for a, b in zip(o["ctm"], expect)):
            report.fail(where, f"picture {i}: ctm {o['ctm']}, trace {expect}")


def compare_colours(name, path, objects, centres, cmyk, report):
    width, height, pixels = render(path, cmyk)
    fills = [o for o in objects if o["kind"] == "path"]
    if len(fills) != len(centres):
        report.fail(name, f"{len(fills)} rectangles, {len(centres)} expected")
        return
    for o, (space, x, y) in zip(fills, centres):
        i = 3 * ((height - 1 - int(y)) * width + int(x))
        theirs = tuple(pixels[i:i + 3])
        c = o["col2"]
        ours = (c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF)
        report.count("colours")
        if any(abs(a - b) > COLOUR_TOLERANCE for a, b in zip(ours, theirs)):
            report.fail(name, f"/{space}: ours {ours}, rendered {theirs}")


def main():
    args = sys.argv[1:]
    walk = take_walk_option(args)
    pdfprobe, corpus = args[0], pathlib.Path(args[1])
    corpus_runner.sources(corpus)  # mutool's traces of the corpus are kept for the other walks
    report = Report()
    with tempfile.TemporaryDirectory() as tmp:
        fixtures, colours = write_fixtures(pathlib.Path(tmp))
        files = list(fixtures.values()) + sorted(corpus.rglob("*.pdf"))
        results = probe(pdfprobe, files, walk)
        for path in files:
            if results.get(str(path)) == "hang":
                report.fail(path.name, "the probe hangs")
                continue
            record, objects = results.get(str(path), (None, []))
            if not record or not record.get("ok"):
                continue
            for name, (centres, cmyk) in colours.items():
                if path == fixtures[name]:
                    compare_colours(name, path, objects, centres, cmyk, report)
                    spaces = record["resources"]["colorspaces"]
                    if sum(spaces.values()) != len(centres):
                        report.fail(name, f"colour spaces {spaces}, {len(centres)} in the file")
            if path in colours or path in (fixtures["colours"], fixtures["colours-cmyk"]):
                continue
            listed = pdfimages_list(path)
            traced = trace_images(path)
            for number, box in enumerate(record["boxes"], start=1):
                if box.get("forms", 0) or box.get("type3") or box.get("annots"):
                    continue
                where = f"{path.name} page {number}"
                pics = [o for o in objects if o["page"] == number and o["kind"] == "picture"]
                bad = [o for o in pics if not o["range_ok"]]
                if bad:
                    report.fail(where, f"{len(bad)} pictures whose byte range holds no Do or inline image")
                if path.name in KNOWN:
                    known = KNOWN[path.name][0].get(number, 0)
                    if len(pics) != known:
                        report.fail(where, f"{len(pics)} pictures, {known} known")
                else:
                    compare_placements(where, pics, listed.get(number, []), report)
                if traced is not None and number in traced:
                    compare_transforms(where, pics, traced[number], report)
    for what, n in sorted(report.counts.items()):
        print(f"{what}: {n} compared")
    for f in report.failures:
        print("FAIL", f)
    return 1 if report.failures else 0


if __name__ == "__main__":
    sys.exit(main())
