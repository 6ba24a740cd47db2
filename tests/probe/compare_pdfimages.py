#!/usr/bin/env python3
"""Opens PDF files with pdfprobe (several files a process, in parallel) and compares the picture
records with `pdfimages -list` by object number: every image, stencil, mask and soft mask that
pdfimages lists must have its record, with the same kind, size, colour space, components, bits per
component and coding. A mask row carries its picture's object number; its record is the one the
picture's record names as its mask.

With --pixels every listed image is also decoded (pdfprobe --pictures) and compared with
`pdfimages -png`: exactly for bilevel pictures and lossless device colour, within 1 level for 16-bit
samples (their high byte against a rounded one), within 2 for JPEG, JPEG 2000 and pictures coloured
through a tint transform or lookup table, within 48 for ICC-based and Lab pictures (no profile is
applied). CMYK pictures, and 8-bit pictures indexed over CMYK, are compared with the program's plain formula applied to the CMYK samples
of `pdfimages -tiff` or the indexes and table qpdf decodes. A picture pdfimages reports damaged
must get no pixels or the same ones. pdfimages writes 1-bit pictures that are not grey (stencils, masks, indexed
and separation pictures) as bare bits: they must split the pixels alike. Where pdfimages' JBIG2
decoder gives other pixels, jbig2dec decodes the stream as second opinion. DeviceN pictures of several colorants are
compared in their list entry only (their pixels, through the tint transform, are checked against renders elsewhere).

Only files pdfimages reads (exit status 0) are compared. A protected file's password comes from its
name (U= user, O= owner).

Usage: compare_pdfimages.py PDFPROBE FILE_OR_FOLDER... [--pixels] [--own-jbig2] [--jobs N]"""
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import corpus_runner  # noqa: E402

TIMEOUT_S = 120


def password_of(path: pathlib.Path) -> str:
    if path.name.startswith("005-libreoffice-writer-password"):
        return "openpassword"
    m = re.search(r"\bU=([^,.]+)", path.name) or re.search(r"\bO=([^,.]+)", path.name)
    return m.group(1) if m else ""


def run(argv, timeout=TIMEOUT_S):
    r = subprocess.run(argv, capture_output=True, timeout=timeout)
    return r.returncode, r.stdout, r.stderr.decode("utf-8", "replace")


def parse_list(out: str):
    rows = []
    for line in out.splitlines()[2:]:
        f = line.split()
        # Inline images are page objects of the content, not picture records.
        if len(f) < 12 or f[10] == "[inline]":
            continue
        rows.append({"page": int(f[0]), "num": int(f[1]), "type": f[2], "w": int(f[3]), "h": int(f[4]),
                     "cs": f[5], "comp": int(f[6]), "bpc": int(f[7]), "enc": f[8], "obj": int(f[10])})
    return rows


def pixels(png: pathlib.Path, fmt="rgb"):
    """(width, height, bytes) of a picture file as 8-bit samples of fmt (rgb, cmyk)."""
    # The size line first, then the samples: one ImageMagick process a picture.
    status, out, _ = run(["convert", str(png), "-depth", "8", "-print", "%w %h\n", fmt + ":-"])
    if status != 0 or b"\n" not in out:
        return None
    size, out = out.split(b"\n", 1)
    w, h = (int(v) for v in size.decode().split()[:2])
    return w, h, out


def ink_to_channel(ink, k):
    """The program's plain CMYK formula for one channel (interpret/ColorConversion.cpp)."""
    return max(0, 255 - ink - k)


def tolerance(row, record):
    if record.get("enc") in ("jpeg", "jpx") or row["enc"] in ("jpeg", "jpx"):
        return 48 if row["cs"] in ("icc", "lab") else 2
    if row["cs"] in ("icc", "lab"):
        return 48
    if record.get("base") in ("icc", "lab"):
        return 48
    if row["bpc"] == 16:
        return 1
    if row["cs"] in ("sep", "index"):
        return 2
    return 0


def compare_partition(want, got):
    """pdfimages writes 1-bit pictures of other spaces than grey, stencils and masks as their bits,
    without their colours and in a polarity of its own: the two pictures must split the pixels
    alike, each colour of one standing for one colour of the other."""
    to_want, to_got = {}, {}
    w, g = want[2], got[2]
    for i in range(0, min(len(w), len(g)), 3):
        a, b = w[i:i + 3], g[i:i + 3]
        if to_want.setdefault(b, a) != a or to_got.setdefault(a, b) != b:
            return [f"pixel {i // 3} splits the picture otherwise than pdfimages"]
    return []


def indexed_cmyk_picture(path, password, obj, folder):
    """An 8-bit picture indexed over DeviceCMYK through the program's formula, from its indexes and
    lookup table as qpdf decodes them (pdfimages converts such tables its own way)."""
    pw = [f"--password={password}"] if password else []
    _, d, _ = run(["qpdf"] + pw + [f"--show-object={obj}", str(path)])
    m = re.search(rb"/Indexed\s*/DeviceCMYK\s+\d+\s+(<[0-9A-Fa-f\s]*>|(\d+)\s+\d+\s+R)", d)
    w = re.search(rb"/Width\s+(\d+)", d)
    h = re.search(rb"/Height\s+(\d+)", d)
    if not m or not w or not h:
        return None
    if m.group(2):
        table = run(["qpdf"] + pw + [f"--show-object={int(m.group(2))}", "--filtered-stream-data", str(path)])[1]
    else:
        table = bytes.fromhex(re.sub(rb"[<>\s]", b"", m.group(1)).decode())
    indexes = run(["qpdf"] + pw + [f"--show-object={obj}", "--filtered-stream-data", str(path)])[1]
    rgb = bytearray()
    for i in indexes[:int(w.group(1)) * int(h.group(1))]:
        c, m_, y, k = (table[4 * i:4 * i + 4] + bytes(4))[:4]
        rgb += bytes((ink_to_channel(c, k), ink_to_channel(m_, k), ink_to_channel(y, k)))
    return int(w.group(1)), int(h.group(1)), bytes(rgb)


def jbig2dec_picture(path, password, obj, folder):
    """A JBIG2 picture decoded by jbig2dec from its stream and globals as qpdf gives them: the
    second opinion where pdfimages' own decoder gives up on a stream."""
    pw = [f"--password={password}"] if password else []
    _, d, _ = run(["qpdf"] + pw + [f"--show-object={obj}", str(path)])
    page, globals_ = folder / f"{obj}.jb2", folder / f"{obj}.glob"
    page.write_bytes(run(["qpdf"] + pw + [f"--show-object={obj}", "--raw-stream-data", str(path)])[1])
    argv = ["jbig2dec", "--embedded", "-t", "pbm", "-o", str(folder / f"{obj}.pbm")]
    m = re.search(rb"/JBIG2Globals\s+(\d+)\s+\d+\s+R", d)
    if m:
        globals_.write_bytes(run(["qpdf"] + pw + [f"--show-object={int(m.group(1))}", "--filtered-stream-data",
                                                  str(path)])[1])
        argv.append(str(globals_))
    run(argv + [str(page)])
    return folder / f"{obj}.pbm"


def compare_pixels(row, record, want_png, got_png, tiff, want=None):
    if not got_png.exists():
        return ["no pixels decoded"]
    if row["cs"] == "devn" and row["comp"] > 1:
        return []
    got = pixels(got_png)
    if want is not None:
        pass
    elif row["cs"] == "cmyk" and tiff is not None and tiff.exists():
        cmyk = pixels(tiff, "cmyk")
        if cmyk is None:
            return ["pdfimages' TIFF cannot be read"]
        w, h, data = cmyk
        rgb = bytearray()
        for i in range(0, len(data), 4):
            c, m, y, k = data[i:i + 4]
            rgb += bytes((ink_to_channel(c, k), ink_to_channel(m, k), ink_to_channel(y, k)))
        want = (w, h, bytes(rgb))
    else:
        want = pixels(want_png)
    if want is None or got is None:
        return ["a picture file cannot be read"]
    if want[:2] != got[:2]:
        return [f"size {got[0]}x{got[1]} != {want[0]}x{want[1]}"]
    if want[2] == got[2]:
        return []  # equal samples pass every rule below; the loops are for the others
    if row["bpc"] == 1 and row["cs"] != "gray":
        return compare_partition(want, got)
    limit = tolerance(row, record)
    worst, count = 0, 0
    for a, b in zip(want[2], got[2]):
        d = abs(a - b)
        if d > limit:
            count += 1
        worst = max(worst, d)
    if count:
        return [f"{count} of {len(want[2])} samples differ by more than {limit} (at most {worst})"]
    return []


def probe_argv(probe, path, with_pixels, own_jbig2, pictures):
    """The probe's command for path, but the file; "{run}" names a pictures folder a process."""
    password = password_of(path)
    argv = [probe] + (["--password", password] if password else [])
    if with_pixels:
        argv += ["--pictures", str(pictures / "{run}")]
    return argv + (["--own-jbig2"] if own_jbig2 else [])


def compare_file(path: pathlib.Path, r, with_pixels: bool):
    """(state, pictures compared, problems); state is 'compared', 'skipped' or 'failed'. r is the
    probe's run for path (corpus_runner.probe_each)."""
    password = password_of(path)
    pw = ["-upw", password] if password else []
    try:
        status, out, _ = run(["pdfimages", "-list"] + pw + [str(path)])
    except subprocess.TimeoutExpired:
        return "skipped", 0, []
    if status != 0:
        return "skipped", 0, []
    rows = parse_list(out.decode("utf-8", "replace"))
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        if r is None:
            return "failed", 0, ["probe hangs"]
        # The folder the probe process that read this file wrote its pictures into.
        got_dir = pathlib.Path(r.args[r.args.index("--pictures") + 1]) if "--pictures" in r.args else None
        lines = [l for l in r.stdout.splitlines() if l.startswith("{")]
        if r.returncode != 0 or not lines:
            return "failed", 0, [f"probe failed (status {r.returncode}) {r.stderr[-1500:]}"]
        got = json.loads(lines[0])
        if not got["ok"]:
            return ("failed", 0, ["a file with pictures that pdfimages reads did not open"]) if rows else ("skipped", 0, [])
        records = {}
        for p in got.get("pictures", []):
            records.setdefault(p["obj"], p)
        errors = ""
        if with_pixels and rows:
            (tmp / "want").mkdir()
            errors = run(["pdfimages", "-png"] + pw + [str(path), str(tmp / "want" / "i")])[2]
            if any(row["cs"] == "cmyk" for row in rows):
                (tmp / "tiff").mkdir()
                run(["pdfimages", "-tiff"] + pw + [str(path), str(tmp / "tiff" / "i")])
        problems, seen = [], set()
        for row in rows:
            label = f"{row['type']} {row['num']} (object {row['obj']})"
            record = records.get(row["obj"])
            if record and row["type"] in ("mask", "smask"):
                record = records.get(record.get("mask"))
            if record is None:
                problems.append(f"{label}: no picture record")
                continue
            if (row["num"], row["obj"]) in seen:
                continue
            seen.add((row["num"], row["obj"]))
            fields = [("kind", "type"), ("w", "w"), ("h", "h"), ("cs", "cs"), ("comp", "comp"), ("bpc", "bpc"),
                      ("enc", "enc")]
            for mine, theirs in fields:
                a, b = record[mine], row[theirs]
                # A JPEG 2000 picture without /ColorSpace has its colours in the codestream only.
                if record["enc"] == "jpx" and mine in ("cs", "comp") and record["cs"] == "none":
                    continue
                if a != b:
                    problems.append(f"{label}: {mine} {a} != {b}")
            if with_pixels:
                stem = path.stem
                got_png = got_dir / f"{stem}-{record['obj']}.png"
                want_png = tmp / "want" / f"i-{row['num']:03d}.png"
                tiff = tmp / "tiff" / f"i-{row['num']:03d}.tif"
                computed = None
                if record.get("base") == "cmyk" and row["bpc"] == 8:
                    computed = indexed_cmyk_picture(path, password, row["obj"], tmp)
                found = compare_pixels(row, record, want_png, got_png, tiff, computed)
                # A picture pdfimages reports damaged and leaves blank has no pixels here.
                if found == ["no pixels decoded"] and "Error" in errors:
                    found = []
                if found and row["enc"] == "jbig2":
                    found = compare_pixels(row, record, jbig2dec_picture(path, password, row["obj"], tmp), got_png, None)
                for p in found:
                    problems.append(f"{label}: {p}")
        return "compared", len(rows), problems


def main() -> int:
    args = sys.argv[1:]
    jobs = max(1, (os.cpu_count() or 2) // 2)
    if "--jobs" in args:
        i = args.index("--jobs")
        jobs = int(args[i + 1])
        del args[i:i + 2]
    with_pixels = "--pixels" in args
    own_jbig2 = "--own-jbig2" in args
    args = [a for a in args if a not in ("--pixels", "--own-jbig2")]
    probe = args[0]
    files = []
    for a in args[1:]:
        p = pathlib.Path(a)
        files += sorted(q for q in p.rglob("*") if q.suffix.lower() == ".pdf") if p.is_dir() else [p]
    if not files:
        print("no PDF files given")
        return 1
    counts = {"compared": 0, "skipped": 0, "failed": 0}
    pictures, mismatches, bad_files = 0, 0, 0
    with tempfile.TemporaryDirectory() as decoded:
        decoded = pathlib.Path(decoded)
        results = corpus_runner.probe_each(lambda f: probe_argv(probe, f, with_pixels, own_jbig2, decoded), files,
                                           lambda f, r: compare_file(f, r, with_pixels), jobs, timeout=TIMEOUT_S)
        for f, (state, n, problems) in zip(files, results):
            counts[state] += 1
            pictures += n
            if problems:
                bad_files += 1
                mismatches += len(problems)
                for p in problems:
                    print(f"MISMATCH {f}: {p}")
    print(f"{counts['compared']} files compared ({pictures} pictures listed), {counts['failed']} failed, "
          f"{counts['skipped']} skipped (pdfimages cannot read them); {mismatches} mismatches in {bad_files} files")
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
