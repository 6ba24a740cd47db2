#!/usr/bin/env python3
"""Runs the program's batch verbs as a user would, without a display and with a settings folder of
its own, and checks each run's exit status, standard error and output files with outside tools:
every verb against a good, a missing, a damaged file, a protected file with and without its owner
password, and too few arguments. A failed run must leave its input byte for byte as it was, and no
run may write the options file.

usage: verbs_e2e.py VELLUMOR WORK_FOLDER [--shard K/N]

The runs fall into independent units (a verb's failure rows, the good cases of a kind); --shard
K/N runs the K-th of N shares of them, so several processes (one CTest each) can share the work.
Every unit lands in exactly one share."""
import hashlib
import json
import re
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "probe"))
import pdfwrite  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
WORK = os.path.abspath(sys.argv[2])
SHARD = sys.argv[sys.argv.index("--shard") + 1] if "--shard" in sys.argv else "1/1"
USER, OWNER = "us3r", "0wner"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def tool(*args):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=120)


# ---- fixtures ----------------------------------------------------------------------------------

RGB = b"".join(bytes((x * 60, y * 100, 200)) for y in range(3) for x in range(4))
GRAY = bytes(range(0, 250, 25))  # 5 x 2


def make_plain(path):
    """Two pages, the second turned a quarter; an RGB picture and a form on page 1, a grey picture
    on page 2."""
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 5 0 R"
        " /Resources << /XObject << /Im1 7 0 R /Fm1 8 0 R >> /Font << /F1 10 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 90 /Contents 6 0 R"
        " /Resources << /XObject << /Im2 9 0 R >> >> >>",
        pdfwrite.stream("", "q 40 0 0 30 10 10 cm /Im1 Do Q q /Fm1 Do Q BT /F1 12 Tf 60 60 Td (Hello) Tj ET"),
        pdfwrite.stream("", "q 50 0 0 20 10 10 cm /Im2 Do Q"),
        pdfwrite.stream("/Type /XObject /Subtype /Image /Width 4 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 8", RGB),
        pdfwrite.stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100]", "0 0 1 rg 120 10 30 30 re f"),
        pdfwrite.stream("/Type /XObject /Subtype /Image /Width 5 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8", GRAY),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    with open(path, "wb") as f:
        f.write(pdfwrite.build(objects))


def make_form(path):
    """One page with two text fields, "first" and "second", both empty."""
    objects = [
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R 5 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (first) /Rect [20 120 200 150] /P 3 0 R /DA (/Helv 12 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (second) /Rect [20 60 200 90] /P 3 0 R /DA (/Helv 12 Tf 0 g) >>",
    ]
    with open(path, "wb") as f:
        f.write(pdfwrite.build(objects))


def make_flow(path):
    """One page: "Hel" and "lo World" side by side on the upper line, "Other line" below it."""
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        pdfwrite.stream("", "BT /F1 20 Tf 20 150 Td (Hel) Tj ET\nBT /F1 20 Tf 50 150 Td (lo World) Tj ET\n"
                            "BT /F1 20 Tf 20 60 Td (Other line) Tj ET\n"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    with open(path, "wb") as f:
        f.write(pdfwrite.build(objects))


def gray_rows(pdf, folder):
    """Poppler's grey render at 72 dpi, as a list of rows of bytes, top first."""
    os.makedirs(folder, exist_ok=True)
    base = os.path.join(folder, "page")
    subprocess.run(["pdftoppm", "-r", "72", "-gray", "-singlefile", pdf, base], check=True, capture_output=True, timeout=120)
    with open(base + ".pgm", "rb") as f:
        data = f.read()
    magic, width, height, _, pixels = data.split(maxsplit=4)
    width, height = int(width), int(height)
    return [pixels[y * width:(y + 1) * width] for y in range(height)]


def form_values(path):
    data = json.loads(tool("qpdf", "--json=2", "--json-key=acroform", path).stdout)
    # JSON version 2 marks text strings with "u:".
    return {f["fullname"]: re.sub(r"^u:", "", f["value"]) for f in data["acroform"]["fields"]}


def make_fixtures(folder):
    os.makedirs(folder)
    plain = os.path.join(folder, "plain.pdf")
    make_plain(plain)
    make_form(os.path.join(folder, "form.pdf"))
    make_flow(os.path.join(folder, "flow.pdf"))
    assert tool("qpdf", "--check", plain).returncode == 0
    # Both passwords (AES-256), and a file anyone may read whose owner password is set (AES 128).
    subprocess.run(["qpdf", "--encrypt", USER, OWNER, "256", "--", plain, os.path.join(folder, "protected.pdf")], check=True)
    subprocess.run(["qpdf", "--encrypt", "", OWNER, "128", "--use-aes=y", "--", plain, os.path.join(folder, "readable.pdf")], check=True)
    with open(os.path.join(folder, "damaged.pdf"), "wb") as f:
        f.write(b"%PDF-1.4\nthis file lost its objects and its table\n%%EOF\n")
    return folder


# ---- runs --------------------------------------------------------------------------------------


class Run:
    def __init__(self, name, args, password=None, cwd=None):
        self.folder = os.path.join(WORK, "runs", name)
        os.makedirs(self.folder)
        config = os.path.join(self.folder, "config")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "VELLUMOR_PASSWORD")}
        env.update(QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=config)
        if password is not None:
            env["VELLUMOR_PASSWORD"] = password
        try:
            p = subprocess.run([PROGRAM] + args, cwd=cwd or self.folder, env=env, capture_output=True, text=True,
                               timeout=300)
            self.status, self.stderr = p.returncode, p.stderr
        except subprocess.TimeoutExpired:
            self.status, self.stderr = None, "(hung)"
        self.name = name
        options = os.path.join(config, "Quorvel", "Vellumor 3", "veloptions.dat")
        check(not os.path.exists(options), f"{name}: the options file was written")
        check(self.status is not None, f"{name}: the run did not end")

    def expect(self, status, text=None):
        check(self.status == status, f"{self.name}: status {self.status}, expected {status}; stderr: {self.stderr[-400:]}")
        if text:
            check(text.lower() in self.stderr.lower(), f"{self.name}: stderr lacks {text!r}: {self.stderr[-400:]}")


def copy_input(run_name, fixture):
    """The fixture copied into a folder of the run, so that every run writes over its own copy."""
    folder = os.path.join(WORK, "inputs", run_name)
    os.makedirs(folder)
    target = os.path.join(folder, "in.pdf")
    shutil.copy(os.path.join(WORK, "fixtures", fixture), target)
    return target


def qpdf_ok(path, password=None):
    args = ["qpdf", "--check", path] + ([f"--password={password}"] if password else [])
    r = tool(*args)
    return r.returncode in (0, 3), r.stdout + r.stderr


def page_rotations(path, password=None):
    args = ["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", path] + ([f"--password={password}"] if password else [])
    data = json.loads(tool(*args).stdout)
    objects = data["qpdf"][1]

    def value(ref):
        return objects.get("obj:" + ref, {}).get("value", {})

    rotations = []
    for page in data["pages"]:
        node, rotate = value(page["object"]), None
        while rotate is None and node:
            rotate = node.get("/Rotate")
            node = value(node["/Parent"]) if "/Parent" in node else None
        rotations.append(int(rotate or 0) % 360)
    return rotations


def pnm_images(pdf, folder, password=None):
    """The pictures of a file as pdfimages writes them (PPM or PGM), as (width, height, pixels)."""
    os.makedirs(folder, exist_ok=True)
    args = ["pdfimages"] + ([f"-upw", password] if password else []) + [pdf, os.path.join(folder, "img")]
    subprocess.run(args, check=True, capture_output=True, timeout=120)
    images = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        images.append((int(fields[1]), int(fields[2]), data[at + 1:]))
    return images


def listed_images(pdf):
    """(width, height) of every picture pdfimages -list names."""
    rows = tool("pdfimages", "-list", pdf).stdout.splitlines()[2:]
    return sorted((int(r.split()[3]), int(r.split()[4])) for r in rows if r.split()[2] == "image")


def bmp_size(path):
    with open(path, "rb") as f:
        head = f.read(26)
    return int.from_bytes(head[18:22], "little", signed=True), abs(int.from_bytes(head[22:26], "little", signed=True))


def mean_difference(a, b):
    if len(a[2]) != len(b[2]) or not a[2]:
        return 255
    return sum(abs(x - y) for x, y in zip(a[2], b[2])) / len(a[2])


# ---- the verb table ----------------------------------------------------------------------------

# The verbs that write their input again.
SAVING = {"ROTATE", "READALLPICS", "DECRYPT", "JAVASCRIPT"}


def extra_args(verb, run):
    out = os.path.join(WORK, "runs", run)
    return {
        "ROTATE": [],
        "DECRYPT": [],
        "PRINT": [],
        "PRINTTO": ["no-such-printer"],
        "WRITEALLPICS": [os.path.join(out, "pics")],
        "READALLPICS": [os.path.join(WORK, "fixtures", "pics")],
        "SHRINK": [os.path.join(out, "shrunk.pdf"), "abc", "50"],
        "PDFA1": [os.path.join(out, "pdfa.pdf")],
        "JAVASCRIPT": [os.path.join(WORK, "fixtures", "script.js")],
    }[verb]


VERBS = ["ROTATE", "DECRYPT", "PRINT", "PRINTTO", "WRITEALLPICS", "READALLPICS", "SHRINK", "PDFA1", "JAVASCRIPT"]


def verb_rows(verb):
    """One verb against the failures every verb must report the same way."""
    # Missing file.
    run = f"{verb}-missing"
    Run(run, [verb, os.path.join(WORK, "nowhere", "gone.pdf")] + extra_args(verb, run)).expect(
        1, None if verb == "PDFA1" else "no file")
    # Damaged file: not opened, left as it was.
    run = f"{verb}-damaged"
    src = copy_input(run, "damaged.pdf")
    before = sha(src)
    Run(run, [verb, src] + extra_args(verb, run)).expect(1)
    check(sha(src) == before, f"{run}: the input changed")
    # Too few arguments without a display: the usage, never a window waiting.
    Run(f"{verb}-short", [verb.lower()]).expect(2, "usage")
    # A protected file opened with the user password only.
    run = f"{verb}-user-password"
    src = copy_input(run, "protected.pdf")
    before = sha(src)
    r = Run(run, [verb, src] + extra_args(verb, run), password=USER)
    if verb in SAVING or verb == "SHRINK":
        r.expect(1, "owner password")
    elif verb == "WRITEALLPICS":
        r.expect(0)
    else:
        r.expect(1)
    check(sha(src) == before, f"{run}: the input changed")
    # No password at all, or a wrong one: the file cannot even be opened, and the run says why
    # (not that the file is damaged).
    for case, password, text in [("no-password", None, "password is needed"), ("wrong-password", "wrong", "password is wrong")]:
        run = f"{verb}-{case}"
        src = copy_input(run, "protected.pdf")
        before = sha(src)
        r = Run(run, [verb, src] + extra_args(verb, run), password=password)
        r.expect(1, text)
        check("not a valid PDF" not in r.stderr, f"{run}: called the file damaged: {r.stderr[-300:]}")
        check(sha(src) == before, f"{run}: the input changed")


def mistyped_cases():
    # A command line that is neither a verb nor a file to show ends at once with the usage, and
    # standard error holds the program's own words only.
    for name, args in [("replace-short", ["in.pdf", "Replace", "Hello"]), ("unknown-word", ["FOO", "in.pdf"]),
                       ("two-files", ["in.pdf", "other.pdf"])]:
        run = f"mistyped-{name}"
        src = copy_input(run, "plain.pdf")
        before = sha(src)
        r = Run(run, [src if a == "in.pdf" else a for a in args])
        r.expect(2, "usage")
        check(sha(src) == before, f"{run}: the input changed")
    r = Run("quiet-stderr", ["ROTATE", copy_input("quiet-stderr", "plain.pdf")])
    r.expect(0)
    check(not any(w in r.stderr for w in ("propagateSizeHints", "XDG_RUNTIME_DIR")), f"quiet-stderr: {r.stderr[-300:]}")


def replace_cases():
    # The source scope rewrites the content's bytes: the word shows reversed in pdftotext; the
    # verb words take any case.
    for name, args in [("source", ["Replace", "Hello", "With", "olleH"]),
                       ("source-lower", ["replace", "Hello", "with", "olleH"])]:
        src = copy_input(f"replace-{name}", "plain.pdf")
        Run(f"replace-{name}", [src] + args).expect(0)
        ok, report = qpdf_ok(src)
        check(ok, f"replace-{name}: qpdf --check: {report[-300:]}")
        text = tool("pdftotext", src, "-").stdout
        check("olleH" in text and "Hello" not in text, f"replace-{name}: text {text!r}")
    # Nothing found: the file is not written again.
    src = copy_input("replace-nothing", "plain.pdf")
    before = sha(src)
    Run("replace-nothing", [src, "Replace", "Absent", "With", "x"]).expect(0)
    check(sha(src) == before, "replace-nothing: the file was written")
    # Field values: "first" gets a value through the CSV verb's fixture form, then is replaced.
    form = copy_input("replace-fields", "form.pdf")
    csv = os.path.join(os.path.dirname(form), "values.csv")
    with open(csv, "wb") as f:
        f.write(b'"abc abc";"keep"\r\n')
    Run("replace-fields-fill", [form, csv]).expect(0)
    Run("replace-fields-run", [form, "Replace", "abc", "With", "x", "inFormFields"]).expect(0)
    ok, report = qpdf_ok(form)
    check(ok, f"replace-fields: qpdf --check: {report[-300:]}")
    values = form_values(form)
    check(values.get("first") == "x x" and values.get("second") == "keep", f"replace-fields: values {values}")
    # Inside text runs: the word replaced where a run holds it, the rest of the text kept.
    src = copy_input("replace-intext", "plain.pdf")
    before_text = tool("pdftotext", src, "-").stdout
    Run("replace-intext", [src, "Replace", "hello", "With", "olleH", "inText"]).expect(0)
    ok, report = qpdf_ok(src)
    check(ok, f"replace-intext: qpdf --check: {report[-300:]}")
    text = tool("pdftotext", src, "-").stdout
    check(text == before_text.replace("Hello", "olleH") and "olleH" in text, f"replace-intext: text {text!r}")
    # A word over two runs: inText leaves it, inTextFlow joins the runs and replaces it; the other
    # line and the render outside the word's line stay as they were.
    src = copy_input("replace-flow-intext", "flow.pdf")
    before = sha(src)
    Run("replace-flow-intext", [src, "Replace", "hello", "With", "olleH", "inText"]).expect(0)
    check(sha(src) == before, "replace-flow-intext: a word over two runs was replaced inside runs")
    src = copy_input("replace-intextflow", "flow.pdf")
    before_lines = tool("pdftotext", src, "-").stdout.splitlines()
    before_rows = gray_rows(src, os.path.join(WORK, "runs", "replace-intextflow-before"))
    Run("replace-intextflow", [src, "Replace", "hello", "With", "olleH", "inTextFlow"]).expect(0)
    ok, report = qpdf_ok(src)
    check(ok, f"replace-intextflow: qpdf --check: {report[-300:]}")
    lines = tool("pdftotext", src, "-").stdout.splitlines()
    check(lines[:1] == ["olleH World"] and lines[1:] == before_lines[1:], f"replace-intextflow: text {lines!r}")
    rows = gray_rows(src, os.path.join(WORK, "runs", "replace-intextflow-after"))
    # The upper line lies between 140 and 175 of the 200 points high page.
    changed = [y for y, (a, b) in enumerate(zip(before_rows, rows)) if a != b and not 25 <= y <= 60]
    check(len(rows) == len(before_rows) and not changed, f"replace-intextflow: render changed at rows {changed[:10]}")
    # An empty text is a usage error; a missing or protected file fails. The input stays.
    for name, fixture, args, status, text in [
            ("empty", "plain.pdf", ["Replace", "", "With", "x"], 2, "empty"),
            ("intextflow-empty", "flow.pdf", ["Replace", "", "With", "x", "inTextFlow"], 2, "empty"),
            ("intextflow-protected", "protected.pdf", ["Replace", "Hello", "With", "x", "inTextFlow"], 1, "password")]:
        src = copy_input(f"replace-{name}", fixture)
        before = sha(src)
        Run(f"replace-{name}", [src] + args).expect(status, text)
        check(sha(src) == before, f"replace-{name}: the input changed")
    Run("replace-intextflow-missing", [os.path.join(WORK, "no-such.pdf"), "Replace", "Hello", "With", "x",
                                       "inTextFlow"]).expect(1, "no file")


def pdfa_cases():
    # A page of shapes is written as PDF/A-1b; plain.pdf's Helvetica has no program to embed, so
    # its copy is written without the claim and the verb fails saying so. The input stays.
    shapes = os.path.join(WORK, "fixtures", "shapes.pdf")
    with open(shapes, "wb") as f:
        f.write(pdfwrite.build([
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
            pdfwrite.stream("", "1 0 0 rg 10 10 80 40 re f 0.5 g 100 10 80 40 re f"),
        ]))
    for case, fixture, status, text, claimed in [("good", "shapes.pdf", 0, None, True),
                                                 ("unembedded-font", "plain.pdf", 1, "without the PDF/A-1b identification", False)]:
        run = f"PDFA1-{case}"
        src = copy_input(run, fixture)
        before = sha(src)
        out = extra_args("PDFA1", run)[0]
        Run(run, ["PDFA1", src, out]).expect(status, text)
        check(sha(src) == before, f"{run}: the input changed")
        ok, report = qpdf_ok(out)
        check(ok, f"{run}: qpdf --check: {report[-300:]}")
        with open(out, "rb") as f:
            check(f.read(8) == b"%PDF-1.4", f"{run}: the header is not %PDF-1.4")
        meta = subprocess.run(["pdfinfo", "-meta", out], capture_output=True, timeout=120).stdout
        check((b"pdfaid:part" in meta) == claimed, f"{run}: pdfaid {'missing' if claimed else 'claimed'}")


def javascript_cases():
    # The script file becomes a document script of the saved file; a missing one fails.
    src = copy_input("JAVASCRIPT-good", "plain.pdf")
    Run("JAVASCRIPT-good", ["JAVASCRIPT", src, os.path.join(WORK, "fixtures", "script.js")]).expect(0)
    ok, report = qpdf_ok(src)
    check(ok, f"JAVASCRIPT-good: qpdf --check: {report[-300:]}")
    # pdfinfo prints a script as its string holds it: bytes, or UTF-16 behind a byte-order mark.
    scripts = subprocess.run(["pdfinfo", "-js", src], capture_output=True, timeout=120).stdout
    needle = "app.alert('hello');"
    check(needle.encode() in scripts or needle.encode("utf-16-be") in scripts,
          f"JAVASCRIPT-good: pdfinfo -js shows {scripts[-300:]!r}")
    src = copy_input("JAVASCRIPT-no-script", "plain.pdf")
    before = sha(src)
    Run("JAVASCRIPT-no-script", ["JAVASCRIPT", src, os.path.join(WORK, "fixtures", "none.js")]).expect(1, "script")
    check(sha(src) == before, "JAVASCRIPT-no-script: the input changed")


def rotate_cases():
    for case, fixture, password, expected in [
        ("plain", "plain.pdf", None, [180, 270]),
        ("owner", "protected.pdf", OWNER, [180, 270]),
        # Lower-case verb words are the same verb.
        ("lower", "plain.pdf", None, [180, 270]),
    ]:
        run = f"ROTATE-{case}"
        src = copy_input(run, fixture)
        verb = "rotate" if case == "lower" else "ROTATE"
        Run(run, [verb, src], password=password).expect(0)
        ok, text = qpdf_ok(src, password)
        check(ok, f"{run}: qpdf --check: {text[-300:]}")
        check(page_rotations(src, password) == expected, f"{run}: rotations {page_rotations(src, password)}")
        if password:
            # Written again with its protection: the user password still opens it, and only that.
            check(re.search(r"^Encrypted:\s+yes", tool("pdfinfo", "-upw", USER, src).stdout, re.M), f"{run}: lost its protection")


def picture_cases():
    src = copy_input("WRITEALLPICS-good", "plain.pdf")
    folder = os.path.join(WORK, "fixtures", "pics")
    Run("WRITEALLPICS-good", ["WRITEALLPICS", src, folder]).expect(0)
    bmps = sorted(f for f in os.listdir(folder) if f.endswith(".bmp"))
    check(sorted(bmp_size(os.path.join(folder, f)) for f in bmps) == listed_images(src),
          f"WRITEALLPICS: files {bmps} do not match pdfimages -list {listed_images(src)}")
    # The form between the two pictures has no file of its own.
    check(len(bmps) == 2, f"WRITEALLPICS: {bmps}")

    # A changed BMP file changes that picture only.
    rgb = next(f for f in bmps if bmp_size(os.path.join(folder, f)) == (4, 3))
    path = os.path.join(folder, rgb)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    start = int.from_bytes(data[10:14], "little")
    data[start:] = bytes(255 - b for b in data[start:])
    with open(path, "wb") as f:
        f.write(data)
    run = "READALLPICS-good"
    src = copy_input(run, "plain.pdf")
    Run(run, ["READALLPICS", src, folder]).expect(0)
    ok, text = qpdf_ok(src)
    check(ok, f"{run}: qpdf --check: {text[-300:]}")
    before = pnm_images(os.path.join(WORK, "fixtures", "plain.pdf"), os.path.join(WORK, "runs", run, "before"))
    after = pnm_images(src, os.path.join(WORK, "runs", run, "after"))
    check(len(after) == 2 and mean_difference(before[0], after[0]) > 60, f"{run}: the changed picture did not change")
    check(len(after) == 2 and mean_difference(before[1], after[1]) < 8, f"{run}: the other picture changed")

    # A missing folder is an error, not a silent save.
    run = "READALLPICS-nofolder"
    src = copy_input(run, "plain.pdf")
    before = sha(src)
    Run(run, ["READALLPICS", src, os.path.join(WORK, "nowhere")]).expect(1, "no folder")
    check(sha(src) == before, f"{run}: the input changed")


def shrink_and_decrypt_cases():
    run = "SHRINK-good"
    src = copy_input(run, "plain.pdf")
    before = sha(src)
    out = extra_args("SHRINK", run)[0]
    Run(run, ["SHRINK", src] + extra_args("SHRINK", run)).expect(0)
    check(sha(src) == before, f"{run}: the input changed")
    ok, text = qpdf_ok(out) if os.path.exists(out) else (False, "no output")
    check(ok, f"{run}: qpdf --check: {text[-300:]}")
    check(re.search(r"^Pages:\s+2$", tool("pdfinfo", out).stdout, re.M), f"{run}: pages lost")

    for case, fixture, password, status in [
        ("owner", "protected.pdf", OWNER, 0),
        ("plain", "plain.pdf", None, 0),
        # Anyone may read it, but only the owner may take its protection away.
        ("readable-no-owner", "readable.pdf", None, 1),
        ("readable-owner", "readable.pdf", OWNER, 0),
    ]:
        run = f"DECRYPT-{case}"
        src = copy_input(run, fixture)
        before = sha(src)
        r = Run(run, ["DECRYPT", src], password=password)
        r.expect(status, "owner password" if status else None)
        if status:
            check(sha(src) == before, f"{run}: the input changed")
            continue
        info = tool("pdfinfo", src).stdout
        check(re.search(r"^Encrypted:\s+no", info, re.M) and re.search(r"^Pages:\s+2$", info, re.M), f"{run}: pdfinfo: {info}")
        ok, text = qpdf_ok(src)
        check(ok, f"{run}: qpdf --check: {text[-300:]}")


def csv_cases():
    # "file.pdf data.csv" fills the fields by position and saves over the file.
    src = copy_input("csv-good", "form.pdf")
    csv = os.path.join(os.path.dirname(src), "data.csv")
    with open(csv, "wb") as f:
        f.write(b'"alpha";"be;ta"\r\n')
    Run("csv-good", [src, csv]).expect(0)
    ok, report = qpdf_ok(src)
    check(ok, f"csv-good: qpdf --check: {report[-300:]}")
    values = form_values(src)
    check(values == {"first": "alpha", "second": "be;ta"}, f"csv-good: saved values {values}")
    # A missing CSV file fails and leaves the document as it was.
    src = copy_input("csv-missing", "form.pdf")
    before = sha(src)
    Run("csv-missing", [src, os.path.join(os.path.dirname(src), "none.csv")]).expect(1, "could not read")
    check(sha(src) == before, "csv-missing: the input changed")


def print_cases():
    # An unknown printer fails clearly; the default printer is used when none is named (none on
    # a machine without a print service: the same clear failure).
    src = copy_input("PRINTTO-unknown", "plain.pdf")
    Run("PRINTTO-unknown", ["PRINTTO", src, "no-such-printer", "driver", "port"]).expect(1, "no printer named no-such-printer")
    has_default = tool("lpstat", "-d").stdout.strip().startswith("system default destination")
    if not has_default:
        src = copy_input("PRINTTO-default", "plain.pdf")
        Run("PRINTTO-default", ["PRINTTO", src]).expect(1, "no default printer")
        src = copy_input("PRINT-default", "plain.pdf")
        Run("PRINT-default", ["PRINT", src]).expect(1, "no default printer")


def pictures_unit():
    picture_cases()  # makes the picture folder READALLPICS reads
    verb_rows("READALLPICS")


# (name, program runs, cases): the independent units, each run in a work folder of its own share.
UNITS = [("pictures", 9, pictures_unit), ("rotate", 3, rotate_cases), ("shrink-decrypt", 5, shrink_and_decrypt_cases),
         ("print", 3, print_cases), ("csv", 2, csv_cases), ("javascript", 2, javascript_cases),
         ("replace", 13, replace_cases), ("mistyped", 4, mistyped_cases), ("pdfa", 2, pdfa_cases)] + \
        [(f"verb-{v}", 5, lambda v=v: verb_rows(v)) for v in VERBS if v != "READALLPICS"]


def share(k, n):
    """The units of share k (1-based) of n: the largest first, each to the share with the fewest
    runs so far."""
    loads, owner = [0] * n, {}
    for name, runs, _ in sorted(UNITS, key=lambda u: -u[1]):
        i = loads.index(min(loads))
        loads[i] += runs
        owner[name] = i
    return [u for u in UNITS if owner[u[0]] == k - 1]


def main():
    k, n = (int(x) for x in SHARD.split("/"))
    if not 1 <= k <= n:
        print(f"--shard {SHARD}: K must lie in 1..N", file=sys.stderr)
        return 2
    shutil.rmtree(WORK, ignore_errors=True)
    make_fixtures(os.path.join(WORK, "fixtures"))
    with open(os.path.join(WORK, "fixtures", "script.js"), "w") as f:
        f.write("app.alert('hello');\n")
    for name, _, cases in share(k, n):
        print(f"-- {name}", flush=True)
        cases()
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        return 1
    print("all verb checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
