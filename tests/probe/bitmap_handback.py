"""The bitmap editor's hand-back: one picture of each small fixture (Flate RGB, DCT, 8-bit
indexed, CCITT with /Decode [1 0], image mask), or each corpus file's first picture with
--corpus, goes through the editor window (pdfprobe --edit-picture), is inverted, turned 90 degrees
clockwise and saved. Then:
  - pdfimages -png of that picture equals ImageMagick's -negate -rotate 90 of the source's
    (exactly for lossless pictures, PSNR >= 35 dB for JPEG; the /Decode fixture by pdftoppm
    renders, since its source picture is shown inverted; CMYK pictures are not compared, as
    Poppler's conversion to RGB is not ours);
  - every other picture stream is byte-identical (qpdf --show-object N --raw-stream-data);
  - pdftotext is unchanged and qpdf --check is clean;
  - with --discard the picture stream stays as it was, too.
usage: bitmap_handback.py PDFPROBE WORKDIR [--corpus DIR] [--jobs N]"""

import concurrent.futures
import os
import re
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdfwrite  # noqa: E402

SCRIPT = "negate\nrotright\n"


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, timeout=300, **kw)


def tiff_strip(path):
    """The single strip of a little- or big-endian TIFF file."""
    data = open(path, "rb").read()
    e = "<" if data[:2] == b"II" else ">"
    (ifd,) = struct.unpack(e + "I", data[4:8])
    (n,) = struct.unpack(e + "H", data[ifd:ifd + 2])
    tags = {}
    for k in range(n):
        tag, typ, count, value = struct.unpack(e + "HHII", data[ifd + 2 + 12 * k:ifd + 14 + 12 * k])
        if typ == 3 and count == 1:
            value = struct.unpack(e + "H", data[ifd + 10 + 12 * k:ifd + 12 + 12 * k])[0]
        tags[tag] = value
    return data[tags[273]:tags[273] + tags[279]]


def page(content, xobjects):
    names = " ".join("/Im%d %d 0 R" % (k, o) for k, o in enumerate(xobjects))
    return ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 48 80] /Contents 4 0 R "
            "/Resources << /XObject << %s >> /Font << /F1 5 0 R >> >> >>" % names)


def fixture(kind, work):
    """A one-page file: the picture under test as object 6 at one point per pixel in the top
    48 x 48 of the page, another picture as object 7 and a line of text below it. Returns its path."""
    w = h = 48
    rgb = bytes((x * 5 + y) % 256 for y in range(h) for x in range(w) for _ in range(3))
    rgb = bytes((v + i * 37) % 256 for i, v in enumerate(rgb))
    if kind == "flate":
        pic = pdfwrite.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 "
                              "/ColorSpace /DeviceRGB /Filter /FlateDecode" % (w, h), zlib.compress(rgb))
    elif kind == "dct":
        ppm = os.path.join(work, "src.ppm")
        open(ppm, "wb").write(b"P6 %d %d 255\n" % (w, h) + bytes(v for y in range(h) for x in range(w) for v in (x * 5, y * 5, 128)))
        jpg = os.path.join(work, "src.jpg")
        run(["convert", ppm, "-quality", "95", jpg], check=True)
        pic = pdfwrite.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 "
                              "/ColorSpace /DeviceRGB /Filter /DCTDecode" % (w, h), open(jpg, "rb").read())
    elif kind == "indexed":
        idx = bytes((x // 12 + (y // 12) * 4) % 4 for y in range(h) for x in range(w))
        pic = pdfwrite.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 8 "
                              "/ColorSpace [/Indexed /DeviceRGB 3 <FF000000FF000000FFC0C0C0>] /Filter /FlateDecode"
                              % (w, h), zlib.compress(idx))
    elif kind in ("ccitt", "mask"):
        pbm = os.path.join(work, "src.pbm")
        rows = bytearray()
        for y in range(h):
            bits = [1 if (x < y or (x // 6 + y // 6) % 3 == 0) else 0 for x in range(w)]
            rows += bytes(sum(b << (7 - i) for i, b in enumerate(bits[k:k + 8])) for k in range(0, w, 8))
        open(pbm, "wb").write(b"P4 %d %d\n" % (w, h) + bytes(rows))
        if kind == "mask":
            pic = pdfwrite.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /ImageMask true "
                                  "/BitsPerComponent 1 /Filter /FlateDecode" % (w, h), zlib.compress(bytes(rows)))
        else:
            tif = os.path.join(work, "src.tif")
            run(["convert", pbm, "-compress", "Group4", "-define", "tiff:rows-per-strip=%d" % h, tif], check=True)
            pic = pdfwrite.stream("/Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 1 "
                                  "/ColorSpace /DeviceGray /Decode [1 0] /Filter /CCITTFaxDecode "
                                  "/DecodeParms << /K -1 /Columns %d /Rows %d /BlackIs1 true >>" % (w, h, w, h),
                                  tiff_strip(tif))
    other = pdfwrite.stream("/Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 "
                            "/ColorSpace /DeviceGray /Filter /FlateDecode", zlib.compress(bytes(range(0, 160, 10))))
    content = b"q 48 0 0 48 0 32 cm /Im0 Do Q q 8 0 0 8 0 0 cm /Im1 Do Q BT /F1 6 Tf 10 4 Td (Hand back) Tj ET"
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page(content, [6, 7]),
               pdfwrite.stream("", content), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", pic, other]
    path = os.path.join(work, "%s.pdf" % kind)
    open(path, "wb").write(pdfwrite.build(objects))
    return path


def images(pdf, outdir):
    """Object number -> PNG file of pdfimages -png."""
    os.makedirs(outdir, exist_ok=True)
    listing = run(["pdfimages", "-list", pdf]).stdout.decode("latin-1").splitlines()[2:]
    r = run(["pdfimages", "-png", pdf, os.path.join(outdir, "i")])
    images.damaged = b"Error" in r.stderr
    files = sorted(f for f in os.listdir(outdir) if f.startswith("i-"))
    out = {}
    for line, f in zip(listing, files):
        fields = line.split()
        if len(fields) > 10 and fields[2] in ("image", "stencil") and fields[10].isdigit():
            out.setdefault(int(fields[10]), os.path.join(outdir, f))
    return out


def raw(pdf, obj):
    return run(["qpdf", "--show-object=%d" % obj, "--raw-stream-data", pdf]).stdout


def metric(a, b, kind):
    r = run(["compare", "-metric", kind, a, b, "null:"])
    try:
        return float(r.stderr.decode().split()[0])
    except (ValueError, IndexError):
        return None


def four_colour(pdf, obj):
    """Whether the picture's colours are CMYK (directly, through a palette or an ICC profile):
    ours and Poppler's conversions to RGB differ, so its pixels are not compared."""
    text = run(["qpdf", "--show-object=%d" % obj, pdf]).stdout
    for ref in set(re.findall(rb"(\d+) 0 R", text)):
        text += run(["qpdf", "--show-object=%s" % ref.decode(), pdf]).stdout
    return b"DeviceCMYK" in text or re.search(rb"/N 4\b", text) is not None


def check(pdfprobe, pdf, obj, work, lossy=False, by_render=False):
    """Problems found with one file's picture `obj`."""
    problems = []
    compare_pixels = not four_colour(pdf, obj)
    src = images(pdf, os.path.join(work, "src"))
    # A source Poppler cannot decode whole (a damaged JPEG) has no pixels to compare with.
    compare_pixels = compare_pixels and not images.damaged
    others = [o for o in src if o != obj]
    script = os.path.join(work, "script.txt")
    open(script, "w").write(SCRIPT)
    for discard in (False, True):
        out = os.path.join(work, "discard" if discard else "edit")
        os.makedirs(out, exist_ok=True)
        cmd = [pdfprobe, "--edit-picture", str(obj), script] + (["--discard"] if discard else []) + ["--save", out, pdf]
        r = run(cmd, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        saved = os.path.join(out, os.path.splitext(os.path.basename(pdf))[0] + "-edited.pdf")
        if r.returncode != 0 or not os.path.exists(saved):
            problems.append("probe failed%s: %s %s" % (" (discard)" if discard else "", r.stdout[-400:], r.stderr[-400:]))
            continue
        if run(["qpdf", "--check", saved]).returncode not in (0, 3):
            problems.append("qpdf --check fails on " + saved)
        if run(["pdftotext", saved, "-"]).stdout != run(["pdftotext", pdf, "-"]).stdout:
            problems.append("pdftotext differs")
        for o in others + ([obj] if discard else []):
            if raw(saved, o) != raw(pdf, o):
                problems.append("object %d changed%s" % (o, " (discard)" if discard else ""))
        if discard or not compare_pixels:
            continue
        if by_render:
            a, b = os.path.join(work, "srcpage"), os.path.join(work, "editpage")
            # The picture's square at the top of the page at four device pixels a picture pixel,
            # sampled back to one: a renderer's half-pixel placement then decides nothing.
            run(["pdftoppm", "-r", "288", "-png", "-singlefile", pdf, a])
            run(["pdftoppm", "-r", "288", "-png", "-singlefile", saved, b])
            expected = os.path.join(work, "expected.png")
            run(["convert", a + ".png", "-crop", "192x192+0+0", "+repage", "-sample", "48x48", "-negate", "-rotate", "90",
                 expected])
            run(["convert", b + ".png", "-crop", "192x192+0+0", "+repage", "-sample", "48x48", b + "-top.png"])
            ae = metric(expected, b + "-top.png", "AE")
            if ae != 0:
                problems.append("render differs by %s pixels" % ae)
            continue
        edited = images(saved, os.path.join(work, "edited"))
        if obj not in edited:
            problems.append("picture %d missing after the save" % obj)
            continue
        expected = os.path.join(work, "expected.png")
        run(["convert", src[obj], "-negate", "-rotate", "90", expected])
        if lossy:
            psnr = metric(expected, edited[obj], "PSNR")
            if psnr is None or (psnr != float("inf") and psnr < 35):
                problems.append("PSNR %s dB" % psnr)
        else:
            ae = metric(expected, edited[obj], "AE")
            if ae != 0:
                problems.append("%s pixels differ" % ae)
    return problems


def first_picture(pdf):
    listing = run(["pdfimages", "-list", pdf]).stdout.decode("latin-1").splitlines()[2:]
    for line in listing:
        f = line.split()
        # Inline pictures are no objects: the first picture stored as one is taken.
        if len(f) > 10 and f[2] in ("image", "stencil") and f[10].isdigit():
            return int(f[10]), f[8]
    return None, None


def main():
    args = sys.argv[1:]
    jobs = 2
    if "--jobs" in args:
        k = args.index("--jobs")
        jobs = int(args[k + 1])
        del args[k:k + 2]
    corpus = None
    if "--corpus" in args:
        k = args.index("--corpus")
        corpus = args[k + 1]
        del args[k:k + 2]
    pdfprobe, work = args[0], args[1]
    os.makedirs(work, exist_ok=True)
    failures = []
    if corpus is None:
        for kind in ("flate", "dct", "indexed", "ccitt", "mask"):
            d = os.path.join(work, kind)
            os.makedirs(d, exist_ok=True)
            pdf = fixture(kind, d)
            for p in check(pdfprobe, pdf, 6, d, lossy=kind == "dct", by_render=kind == "ccitt"):
                failures.append("%s: %s" % (kind, p))
    else:
        files = sorted(os.path.join(d, f) for d, _, names in os.walk(corpus) for f in names if f.lower().endswith(".pdf"))

        def one(pdf):
            obj, enc = first_picture(pdf)
            if obj is None:
                return []
            d = os.path.join(work, re.sub(r"[^A-Za-z0-9_.-]", "_", os.path.basename(pdf)))
            os.makedirs(d, exist_ok=True)
            return ["%s: %s" % (pdf, p) for p in check(pdfprobe, pdf, obj, d, lossy=enc in ("jpeg", "jpx"))]

        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for found in pool.map(one, files):
                failures += found
    for f in failures:
        print(f)
    print("%d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
