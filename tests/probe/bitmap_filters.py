"""The bitmap editor's picture operations (pdfprobe --bitmap `filter` lines) against ImageMagick
and numpy, on fixtures made here: a 200 x 150 photo-like picture, its 8- and 4-bit forms and 1-bit
line art.
  - kernels equal -virtual-pixel edge -morphology Correlate with the kernel's scale and bias
    (within 1 where the divisor rounds: ours truncates); the contour then -negate;
  - mirrors, quarter turns, borders (-splice), canvas (-extent), negation and brightness
    (-evaluate add) exactly; grey within 1 of -grayscale Rec601Luma;
  - resizing by PSNR (-sample) and mean difference (-filter Triangle -resize), free turns by
    size and by pixels taken from the source;
  - error diffusion and nearest colour against -remap with the same palette;
  - the popularity palette against numpy's counts, noise by its rate and size, mosaic blocks;
  - Escape part way leaves the picture byte-identical and takes no undo point.
usage: bitmap_filters.py PDFPROBE WORKDIR"""

import json
import os
import struct
import subprocess
import sys

try:
    import numpy as np
except ImportError:
    # Debian's numpy belongs to the system's interpreter, which may not be the first on PATH.
    if os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") and os.path.exists("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    raise

PROBE = None
WORK = None
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def run(cmd):
    r = subprocess.run(cmd, capture_output=True, timeout=300)
    if r.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(cmd), r.stderr.decode(errors="replace")))
    return r.stdout


def load(path):
    """The picture as a height x width x 3 array of 8-bit RGB."""
    data = run(["convert", path, "-depth", "8", "-alpha", "off", "ppm:-"])
    # Header: P6, width, height, maximum, each followed by one whitespace byte, then the samples.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    w, h = int(fields[1]), int(fields[2])
    return np.frombuffer(data[at + 1:at + 1 + w * h * 3], dtype=np.uint8).reshape(h, w, 3).astype(np.int32)


def magick(src, args, name):
    out = os.path.join(WORK, name + ".png")
    run(["convert", src] + args + ["-depth", "8", "PNG24:" + out])
    return load(out)


def probe(src, script, name):
    """Runs the script on src; the result picture and the probe's JSON line."""
    sp = os.path.join(WORK, name + ".txt")
    with open(sp, "w") as f:
        f.write(script)
    out = os.path.join(WORK, name + "-ours.png")
    line = run([PROBE, "--bitmap", sp, src, out])
    return load(out), json.loads(line.decode().strip().splitlines()[-1])


def psnr(a, b):
    mse = np.mean((a - b) ** 2.0)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def box(a, n=5):
    """A box blur of n x n, edges repeated."""
    p = n // 2
    padded = np.pad(a.astype(np.float64), ((p, p), (p, p), (0, 0)), mode="edge")
    out = np.zeros(a.shape, dtype=np.float64)
    for dy in range(n):
        for dx in range(n):
            out += padded[dy:dy + a.shape[0], dx:dx + a.shape[1]]
    return out / (n * n)


def fixtures():
    photo = os.path.join(WORK, "photo.png")
    run(["convert", "-seed", "7", "-size", "200x150", "plasma:orange-navy", "-blur", "0x1.2",
         "-type", "TrueColor", "PNG24:" + photo])
    eight = os.path.join(WORK, "photo8.bmp")
    run(["convert", photo, "+dither", "-colors", "200", "-type", "Palette", "BMP3:" + eight])
    four = os.path.join(WORK, "photo4.bmp")
    run(["convert", photo, "+dither", "-colors", "16", "-type", "Palette", "BMP3:" + four])
    art = os.path.join(WORK, "art1.bmp")
    run(["convert", "-size", "200x150", "xc:white", "-fill", "black", "-draw", "circle 100,75 100,20",
         "-draw", "rectangle 10,10 60,40", "-draw", "line 0,149 199,0", "-monochrome", "-type", "Bilevel",
         "BMP3:" + art])
    grey = os.path.join(WORK, "grey.png")
    run(["convert", "-size", "200x150", "xc:rgb(128,128,128)", "-type", "TrueColor", "PNG24:" + grey])
    return photo, eight, four, art, grey


# Built-in kernels by menu item: divisor, bias, 3 x 3 or 5 x 5 rows.
KERNELS = {
    "Eckenhervorheben1": (1, 0, [-1, -1, -1, -1, 9, -1, -1, -1, -1]),
    "Eckenfinden1": (1, 0, [-1, -1, -1, -1, 8, -1, -1, -1, -1]),
    "HorizontaleEckenfinden1": (1, 0, [-1, 0, 1, -1, 0, 1, -1, 0, 1]),
    "VertikaleEckenfinden1": (1, 0, [-1, -1, -1, 0, 0, 0, 1, 1, 1]),
    "SchwachWeichzeichnen1": (5, 0, [0, 1, 0, 1, 1, 1, 0, 1, 0]),
    "Soften1": (9, 0, [1] * 9),
    "StarkSoften1": (25, 0, [1] * 25),
    "Sharpen1": (12, 0, [-1, -1, -1, -1, 20, -1, -1, -1, -1]),
    "StarkSchrfen1": (36, 0, [-1] * 12 + [60] + [-1] * 12),
    "Emboss1": (1, 128, [-1, 0, 1, -1, 0, 1, -1, 0, 1]),
    "EmbossVertikal1": (1, 128, [-1, -1, -1, 0, 0, 0, 1, 1, 1]),
}


def five(rows):
    if len(rows) == 25:
        return rows
    out = [0] * 25
    for i, v in enumerate(rows):
        out[(i // 3 + 1) * 5 + i % 3 + 1] = v
    return out


def correlate(photo, div, bias, weights, name):
    args = ["-virtual-pixel", "edge", "-define", "convolve:scale=%.12g" % (1.0 / div),
            "-define", "convolve:bias=%.12g%%" % (bias * 100.0 / 255),
            "-morphology", "Correlate", "5x5:" + ",".join(str(w) for w in weights)]
    return magick(photo, args, name)


def test_kernels(photo):
    for item, (div, bias, rows) in KERNELS.items():
        ours, _ = probe(photo, "filter kernel %s\n" % item, "k-" + item)
        theirs = correlate(photo, div, bias, five(rows), "k-" + item + "-im")
        diff = np.abs(ours - theirs).max()
        # ImageMagick rounds the scaled sum, the editor truncates it toward zero.
        check(diff <= (0 if div == 1 else 1), "kernel %s differs by %d" % (item, diff))
    # A user kernel, asymmetric so a mirrored reading shows, with a bias below zero.
    user = [2, 0, -1, 0, 3, 1, 4, 0, 0, -2, 0, 0, 5, 0, 0, 1, -3, 0, 2, 0, 0, 0, 1, 0, 1]
    ours, _ = probe(photo, "filter DibFilter 14 -20 %s\n" % " ".join(map(str, user)), "k-user")
    theirs = correlate(photo, 14, -20, user, "k-user-im")
    diff = np.abs(ours - theirs).max()
    check(diff <= 1, "user kernel differs by %d" % diff)
    ours, _ = probe(photo, "filter TraceContour\n", "k-contour")
    theirs = correlate(photo, 1, 0, five(KERNELS["Eckenfinden1"][2]), "k-contour-im")
    check(np.array_equal(ours, 255 - theirs), "trace contour is not the negated edge kernel")


def test_exact(photo, eight, four, art):
    cases = [
        ("FlipH", ["-flop"]), ("FlipV", ["-flip"]), ("RotRight", ["-rotate", "90"]),
        ("Rot180", ["-rotate", "180"]), ("RotLeft", ["-rotate", "270"]),
    ]
    for src in (photo, eight, four, art):
        tag = os.path.splitext(os.path.basename(src))[0]
        for op, args in cases:
            ours, _ = probe(src, "filter %s\n" % op, "x-%s-%s" % (op, tag))
            theirs = magick(src, args, "x-%s-%s-im" % (op, tag))
            check(ours.shape == theirs.shape and np.array_equal(ours, theirs), "%s on %s" % (op, tag))
    # Borders and canvas in col2 (0x00BBGGRR 0x00336699 is #996633).
    ours, _ = probe(photo, "col2 0x336699\nfilter AddBorders 7 3 11 5\n", "x-borders")
    theirs = magick(photo, ["-background", "#996633", "-gravity", "northwest", "-splice", "11x7",
                            "-gravity", "southeast", "-splice", "5x3"], "x-borders-im")
    check(ours.shape == theirs.shape and np.array_equal(ours, theirs), "AddBorders")
    for w, h, left, top in ((260, 170, 30, 10), (120, 100, -40, -25), (230, 90, 12, -30)):
        ours, _ = probe(photo, "col2 0x336699\nfilter NewCanvas %d %d %d %d\n" % (w, h, left, top), "x-canvas")
        theirs = magick(photo, ["-background", "#996633", "-extent", "%dx%d%+d%+d" % (w, h, -left, -top)],
                        "x-canvas-im")
        check(ours.shape == theirs.shape and np.array_equal(ours, theirs), "NewCanvas %d %d %d %d" % (w, h, left, top))
    for src in (photo, eight):
        ours, _ = probe(src, "filter DibInvert\n", "x-negate")
        check(np.array_equal(ours, magick(src, ["-negate"], "x-negate-im")), "DibInvert on " + src)
    for amount in (40, -70):
        ours, _ = probe(photo, "filter Helligkeit %d\n" % amount, "x-bright")
        theirs = magick(photo, ["-evaluate", "add", "%.12g%%" % (amount * 100.0 / 255)], "x-bright-im")
        check(np.array_equal(ours, theirs), "Helligkeit %d" % amount)
    ours, _ = probe(photo, "filter DibGrayscale\n", "x-grey")
    theirs = magick(photo, ["-grayscale", "Rec601Luma"], "x-grey-im")
    check(np.abs(ours - theirs).max() <= 1, "grey differs by %d" % np.abs(ours - theirs).max())
    check((ours[:, :, 0] == ours[:, :, 1]).all() and (ours[:, :, 1] == ours[:, :, 2]).all(), "grey is not grey")


def test_geometry(photo):
    src = load(photo)
    ours, _ = probe(photo, "filter Resize 310 170 0\n", "g-sample")
    theirs = magick(photo, ["-sample", "310x170!"], "g-sample-im")
    check(ours.shape == theirs.shape and psnr(ours, theirs) >= 30, "nearest resize PSNR %.1f" % psnr(ours, theirs))
    ours, _ = probe(photo, "filter Resize 90 61 0\n", "g-sample2")
    theirs = magick(photo, ["-sample", "90x61!"], "g-sample2-im")
    check(ours.shape == theirs.shape and psnr(ours, theirs) >= 30, "nearest shrink PSNR %.1f" % psnr(ours, theirs))
    ours, _ = probe(photo, "filter Resize 333 260 1\n", "g-bilinear")
    theirs = magick(photo, ["-filter", "Triangle", "-resize", "333x260!"], "g-bilinear-im")
    mean = np.abs(ours - theirs).mean() if ours.shape == theirs.shape else 999
    check(mean <= 2, "bilinear resize mean difference %.2f" % mean)
    colours = set(map(tuple, src.reshape(-1, 3)))
    col2 = (0x12, 0x34, 0x56)
    for angle in (30, 45, 100):
        ours, _ = probe(photo, "col2 0x563412\nfilter DibRotxxx %d 1 0\n" % angle, "g-rot")
        theirs = magick(photo, ["-background", "black", "-rotate", str(angle)], "g-rot-im")
        check(abs(ours.shape[0] - theirs.shape[0]) <= 2 and abs(ours.shape[1] - theirs.shape[1]) <= 2,
              "turn %d: size %s against %s" % (angle, ours.shape[:2], theirs.shape[:2]))
        foreign = [p for p in set(map(tuple, ours.reshape(-1, 3))) if p not in colours and p != col2]
        check(not foreign, "turn %d made colours %s" % (angle, foreign[:3]))
        # Clockwise: the source's top-left corner region lands right of the top middle.
        check(np.array_equal(ours[0, 0], col2), "turn %d: corner is not col2" % angle)


def read_palette(path):
    data = open(path, "rb").read()
    check(len(data) == 1028, "palette file of %d bytes" % len(data))
    version, count = struct.unpack("<HH", data[:4])
    check(version == 768 and count in (16, 256), "palette file version %d count %d" % (version, count))
    return np.array([list(data[4 + 4 * i:7 + 4 * i]) for i in range(count)], dtype=np.int32)


def test_dithering(photo):
    src = load(photo)
    for bits, count in ((8, 256), (4, 16)):
        palfile = os.path.join(WORK, "std%d.pal" % bits)
        ours_fs, _ = probe(photo, "filter DepthDownTo %d %d 0 0 1\nfilter savepal %s\n" % (bits, count, palfile),
                           "d-fs%d" % bits)
        pal = read_palette(palfile)
        palpng = os.path.join(WORK, "pal%d.ppm" % bits)
        with open(palpng, "wb") as f:
            f.write(b"P6 %d 1 255\n" % len(pal) + bytes(pal.astype(np.uint8).reshape(-1)))
        theirs_fs = magick(photo, ["-dither", "FloydSteinberg", "-remap", palpng], "d-fs%d-im" % bits)
        means = np.abs(ours_fs.reshape(-1, 3).mean(0) - src.reshape(-1, 3).mean(0)).max()
        their_means = np.abs(theirs_fs.reshape(-1, 3).mean(0) - src.reshape(-1, 3).mean(0)).max()
        # Sixteen colours cannot hold every mean: there ImageMagick's own offset is the bound.
        limit = 1.5 if bits == 8 else max(1.5, their_means + 0.5)
        check(means <= limit, "%d-bit error diffusion: channel means off by %.2f, ImageMagick's by %.2f" %
              (bits, means, their_means))
        ours_err = np.abs(box(ours_fs) - box(src)).mean()
        their_err = np.abs(box(theirs_fs) - box(src)).mean()
        check(ours_err <= their_err + 2, "%d-bit error diffusion: blurred error %.2f, theirs %.2f" % (bits, ours_err, their_err))
        ours_n, _ = probe(photo, "filter DepthDownTo %d %d 0 0 0\n" % (bits, count), "d-near%d" % bits)
        theirs_n = magick(photo, ["+dither", "-remap", palpng], "d-near%d-im" % bits)
        equal = np.all(ours_n == theirs_n, axis=2).mean()
        check(equal >= 0.95, "%d-bit nearest: %.1f %% equal" % (bits, 100 * equal))
        d_ours = ((ours_n - src) ** 2).sum(2)
        d_theirs = ((theirs_n - src) ** 2).sum(2)
        check((d_ours <= d_theirs).all(), "%d-bit nearest: %d pixels farther than ImageMagick's" %
              (bits, (d_ours > d_theirs).sum()))


def test_popularity(photo):
    src = load(photo)
    for bits, n, shift in ((8, 256, 4), (8, 40, 4), (4, 16, 5)):
        palfile = os.path.join(WORK, "pop.pal")
        probe(photo, "filter DepthDownTo %d %d 1 0 0\nfilter savepal %s\n" % (bits, n, palfile), "p-pop")
        pal = read_palette(palfile)[:n]
        keys = ((src[:, :, 0] >> shift) << 10) | ((src[:, :, 1] >> shift) << 5) | (src[:, :, 2] >> shift)
        counts = np.bincount(keys.reshape(-1), minlength=32768)
        ranked = np.sort(counts)[::-1][:n]
        got = counts[((pal[:, 0] >> shift) << 10) | ((pal[:, 1] >> shift) << 5) | (pal[:, 2] >> shift)]
        # Ties may come in either order; the counts must be those of the most frequent keys.
        check(np.array_equal(got, ranked), "popularity %d bits %d colours: counts %s, expected %s" %
              (bits, n, got[:6], ranked[:6]))


def test_noise_and_mosaic(photo, grey):
    for stark, wahrs in ((40, 30), (9, 75)):
        ours, _ = probe(grey, "seed 11\nfilter AddNoise %d %d\n" % (stark, wahrs), "n-noise")
        changed = np.any(ours != 128, axis=2).mean() * 100
        check(abs(changed - wahrs) <= 1 + (100.0 / stark ** 3 * wahrs), "noise %d %d changed %.2f %%" % (stark, wahrs, changed))
        check(np.abs(ours - 128).max() <= stark // 2, "noise %d moved a channel by %d" % (stark, np.abs(ours - 128).max()))
    for bw, bh in ((7, 5), (16, 16)):
        src = load(photo)
        ours, _ = probe(photo, "filter MosaikEffekt %d %d\n" % (bw, bh), "n-mosaic")
        bad = 0
        for y in range(0, src.shape[0], bh):
            for x in range(0, src.shape[1], bw):
                block = ours[y:y + bh, x:x + bw]
                bad += not (block == src[y, x]).all()
        check(bad == 0, "mosaic %dx%d: %d blocks not their top-left pixel" % (bw, bh, bad))


def test_escape(photo, eight):
    before = load(photo)
    lines = ["filter DibInvert", "filter kernel Soften1", "filter Gamma 2", "filter AddNoise 40 50",
             "filter DelNoise 10", "filter DibErodeFilter", "filter Perspektive 40 1 1", "filter Woelben 1.4 1 1",
             "filter MosaikEffekt 5 5", "filter DepthDownTo 8 256 0 0 1", "filter DepthDownTo 8 64 1 0 0",
             "filter DepthDownTo 4 16 0 0 2", "filter StretchHistogramm"]
    for line in lines:
        ours, info = probe(photo, "escape 50\n%s\n" % line, "e-escape")
        check(np.array_equal(ours, before) and info["undo"] == 0 and not info["changed"],
              "Escape during '%s' changed the picture (undo %d, changed %s)" % (line, info["undo"], info["changed"]))
        _, info = probe(photo, "%s\n" % line, "e-done")
        check(info["undo"] == 1 and info["changed"], "'%s' took %d undo points" % (line, info["undo"]))


def main():
    global PROBE, WORK
    PROBE, WORK = sys.argv[1], sys.argv[2]
    os.makedirs(WORK, exist_ok=True)
    photo, eight, four, art, grey = fixtures()
    for name, test in (("kernels", lambda: test_kernels(photo)),
                       ("exact", lambda: test_exact(photo, eight, four, art)),
                       ("geometry", lambda: test_geometry(photo)),
                       ("dithering", lambda: test_dithering(photo)),
                       ("popularity", lambda: test_popularity(photo)),
                       ("noise and mosaic", lambda: test_noise_and_mosaic(photo, grey)),
                       ("escape", lambda: test_escape(photo, eight))):
        before = len(failures)
        try:
            test()
        except Exception as e:  # noqa: BLE001
            failures.append("%s: %s" % (name, e))
        print("%s: %s" % (name, "ok" if len(failures) == before else "FAILED"))
    for f in failures:
        print(f)
    print("%d problems" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
