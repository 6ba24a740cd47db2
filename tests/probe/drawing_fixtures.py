"""Fixture checks of the drawing exports, run once by export_drawing_corpus.py:

- a page of paths (every cap, join, dash and fill rule, curves, no clip): rsvg-convert's picture
  of our SVG equals our render of the page (rendercompare); so does rsvg-convert's picture of
  emf2svg-conv's reading of our EMF, on the same page without dashes (the EMF pen is solid) and
  without the even-odd fill (emf2svg-conv drops the fill mode record), placed at the metafile's
  bounds one pixel lower (path points sit one pixel above the page's y);
- the flip-pages site of a 3-page file: chromium-headless-shell opens every spread from its file
  URL with the network refused, the template's mark says both pictures loaded, and the
  screenshot shows the spread's two JPEGs."""
import math
import pathlib
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import pdfwrite  # noqa: E402

TIMEOUT_S = 120
ENV = {"QT_QPA_PLATFORM": "offscreen", "ASAN_OPTIONS": "detect_leaks=0", "PATH": "/usr/bin:/bin:/usr/local/bin"}


def one_page_file(path, pages, size=(400, 400)):
    """A file of pages of the given content streams."""
    n = len(pages)
    objs = ["<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join("%d 0 R" % (3 + 2 * i) for i in range(n)), n)]
    for i, content in enumerate(pages):
        objs.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R >>" % (*size, 4 + 2 * i))
        objs.append(pdfwrite.stream("", content))
    path.write_bytes(pdfwrite.build(objs))


def path_page(dashes=True, evenodd=True):
    c = []
    for i, cap in enumerate((0, 1, 2)):
        c.append(f"{cap} J 10 w 0 0 0.8 RG 40 {360 - i * 25} m 140 {360 - i * 25} l S")
    for i, join in enumerate((0, 1, 2)):
        x = 180 + i * 60
        c.append(f"{join} j 0 J 8 w 0.7 0 0 RG {x} 300 m {x + 20} 360 l {x + 40} 300 l S")
    if dashes:
        c.append("1 w 0 0 0 RG [6 3] 0 d 40 270 m 360 270 l S [] 0 d")
        c.append("3 w 0 0.5 0 RG [12 4 2 4] 2 d 40 255 m 360 255 l S [] 0 d")
    star = "{0} 230 m {1} 130 l {2} 200 l {1} 200 l {2} 130 l h"
    c.append("0.9 0.5 0 rg " + star.format(100, 60, 140) + " f")
    if evenodd:
        c.append("0 0.4 0.9 rg " + star.format(230, 190, 270) + " f*")
    c.append("0 0 0 RG 2 w 0.9 0.9 0.2 rg 300 140 m 300 220 380 220 380 140 c 340 100 l h B")
    c.append("0.5 0 0.5 RG 4 w 1 J 1 j 40 60 m 80 120 140 0 200 80 c 260 40 l 320 100 340 60 360 90 c S")
    c.append("0.2 0.6 0.6 rg 40 20 60 20 re f 0 0 0 RG 1 w 120 20 60 20 re S")
    return "\n".join(c)


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, timeout=TIMEOUT_S, env=ENV, **kw)


def compare(rendercompare, ours, reference, problems, what):
    r = run([rendercompare, str(ours), str(reference)], text=True)
    if r.returncode != 0:
        problems.append(f"{what}: {r.stdout.strip() or r.stderr.strip()[-200:]} (rendercompare)")


def render(probe, pdf, out):
    """Our 96-dpi render of page 1."""
    run([probe, "--render", str(out), "--dpi", "96", str(pdf)])
    return out / (pdf.stem + "-1.png")


def png_size(path):
    data = path.read_bytes()[16:24]
    return struct.unpack(">II", data)


def check_paths(probe, rendercompare, tmp, problems):
    tmp = tmp / "paths"
    tmp.mkdir()
    full, plain = tmp / "paths.pdf", tmp / "solid.pdf"
    one_page_file(full, [path_page()])
    one_page_file(plain, [path_page(dashes=False, evenodd=False)])
    run([probe, "--export-svg", str(tmp / "paths.svg"), str(full)])
    svg = tmp / "paths0001.svg"
    ref = render(probe, full, tmp)
    if not svg.exists() or not ref.exists():
        problems.append("path fixture: no SVG or no render")
    else:
        w, h = png_size(ref)
        run(["rsvg-convert", "-w", str(w), "-h", str(h), "-b", "white", "-o", str(tmp / "svg.png"), str(svg)])
        compare(rendercompare, tmp / "svg.png", ref, problems, "path fixture, SVG")
    if not shutil.which("emf2svg-conv"):
        problems.append("emf2svg-conv missing")
        return
    emf = tmp / "solid.emf"
    run([probe, "--export-emf", str(emf), "--page", "1", str(plain)])
    ref = render(probe, plain, tmp)
    if not emf.exists() or not ref.exists():
        problems.append("path fixture: no EMF or no render")
        return
    left, top = struct.unpack_from("<2i", emf.read_bytes(), 8)
    run(["emf2svg-conv", "-i", str(emf), "-o", str(tmp / "emf.svg")])
    run(["rsvg-convert", "-b", "none", "-o", str(tmp / "emf-alone.png"), str(tmp / "emf.svg")])
    w, h = png_size(ref)
    run(["convert", "-size", f"{w}x{h}", "xc:white", str(tmp / "emf-alone.png"), "-geometry",
         f"+{left}+{top + 1}", "-composite", str(tmp / "emf.png")])
    compare(rendercompare, tmp / "emf.png", ref, problems, "path fixture, EMF through emf2svg-conv")


def ppm_pixels(png):
    """(width, height, rows of RGB bytes) of a PNG, through ImageMagick."""
    data = run(["convert", str(png), "-depth", "8", "ppm:-"]).stdout
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4][-w * h * 3:]


def check_flip_site(probe, rendercompare, tmp, problems):
    browser = shutil.which("chromium-headless-shell")
    if not browser:
        problems.append("chromium-headless-shell missing")
        return
    tmp = tmp / "flip"
    tmp.mkdir()
    pdf, site = tmp / "three.pdf", tmp / "site"
    colours = ("1 0 0", "0 0.6 0", "0 0 1")
    # A black square at a different place on each page tells the pages apart.
    one_page_file(pdf, [f"{c} rg 0 0 300 400 re f 0 0 0 rg {40 + 60 * i} {60 + 80 * i} 80 80 re f"
                        for i, c in enumerate(colours)], size=(300, 400))
    run([probe, "--flip-pages", str(site), "--dpi", "50", str(pdf)])
    page = site / "catalog.htm"
    if not page.exists():
        problems.append("flip site: no catalog.htm")
        return
    width = 465  # each picture 45 % of the window: 209 pixels, the JPEGs' width at 50 dpi
    base = [browser, "--headless", "--no-sandbox", "--disable-gpu", '--host-resolver-rules=MAP * ~NOTFOUND',
            "--proxy-server=127.0.0.1:9", "--user-data-dir=" + str(tmp / "profile")]
    for k in range(3):
        url = page.as_uri() + f"#spread={k}"
        dom = run(base + ["--dump-dom", url], text=True).stdout
        if f'data-loaded="spread{k}"' not in dom:
            problems.append(f"flip site, spread {k}: the pictures did not load")
            continue
        shot = tmp / f"spread{k}.png"
        run(base + [f"--window-size={width},400", f"--screenshot={shot}", url])
        if not shot.exists():
            problems.append(f"flip site, spread {k}: no screenshot")
            continue
        w, h, px = ppm_pixels(shot)
        shown = width * 0.45
        # Chromium puts an edge at x.5 on the next pixel.
        edge = [math.floor((width - 2 * shown) / 2 + side * shown + 0.5) for side in (0, 1)]
        column = edge[0] + 3
        top = next((y for y in range(h) if px[(y * w + column) * 3:(y * w + column) * 3 + 3] != b"PPP"), None)
        for side, n in ((0, 2 * k), (1, 2 * k + 1)):
            jpeg = site / f"catalogpage{n}.jpg"
            if top is None or not jpeg.exists():
                problems.append(f"flip site, spread {k}: picture {n} not found")
                continue
            jw, jh = png_size_jpeg(jpeg)
            crop = tmp / f"spread{k}-{n}.png"
            run(["convert", str(shot), "-crop", f"{jw}x{jh}+{edge[side]}+{top}", "+repage", str(crop)])
            compare(rendercompare, crop, jpeg, problems, f"flip site, spread {k}, picture {n}")


def png_size_jpeg(jpeg):
    r = run(["identify", "-format", "%w %h", str(jpeg)], text=True)
    w, h = r.stdout.split()
    return int(w), int(h)


def check_all(probe, rendercompare, tmp):
    problems = []
    check_paths(probe, rendercompare, tmp, problems)
    check_flip_site(probe, rendercompare, tmp, problems)
    return problems


if __name__ == "__main__":
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        found = check_all(sys.argv[1], sys.argv[2], pathlib.Path(d))
    print("\n".join(found) or "fixtures equal")
    sys.exit(1 if found else 0)
