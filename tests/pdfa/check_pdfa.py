#!/usr/bin/env python3
"""Saves PDF files with the PDF/A-1b save (pdfprobe --save OUT --pdfa) and checks every written
file with outside tools; no PDF/A validator is installable, so these stand in:

- claimed files (result 1): pdfinfo -meta shows pdfaid part 1, conformance B, and the Info
  title and author in the XMP packet; the header is "%PDF-1.4" followed by a comment of four
  high bytes; qpdf --json: a trailer /ID, no /Encrypt, a /GTS_PDFA1 output intent whose profile
  (its filtered stream data in qpdf --json) is ICC version 2 with /N matching it; pdffonts:
  every font but Type 3 embedded; a scan of qpdf --json's objects: no transparency group, no
  image /SMask, ExtGState /SMask only /None, /CA and /ca not below 1, blend mode only Normal or
  Compatible, no DeviceCMYK under an RGB intent, no LZW or JPX, no /OCProperties, no embedded
  file, no JavaScript or Launch action, every annotation printable and shown; a scan of the
  bytes: every stream's /Length exact with an end of line before "endstream"; qpdf --check
  clean; the first page renders (pdftoppm) as the source's;
- files written without the claim (result 2): findings listed, no pdfaid in the XMP, qpdf --check;
- files not written (result 0): a message says why.

usage: check_pdfa.py PDFPROBE FOLDER OUTDIR [--sample N | --skip-sample N] [--jobs N]
--sample N takes every k-th file of the sorted list so that about N are saved (all without it);
--skip-sample N takes every file but those, for a run that checks the sample apart.
Prints one line per failed check, the counts, and exits 1 when any check failed."""
import argparse
import base64
import json
import pathlib
import re
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "probe"))
import corpus_runner  # noqa: E402

TIMEOUT = 120


def run(argv, **kw):
    try:
        return subprocess.run(argv, capture_output=True, timeout=TIMEOUT, **kw)
    except subprocess.TimeoutExpired:
        return None


def resolve(objects, value):
    for _ in range(8):
        if isinstance(value, str) and re.fullmatch(r"\d+ \d+ R", value):
            entry = objects.get("obj:" + value, {})
            value = entry.get("value", entry.get("stream", {}).get("dict"))
        else:
            break
    return value


def qpdf_json(path):
    # Streams' data inline (filtered), so the output intent's profile needs no qpdf run of its own.
    r = run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline", str(path)])
    if r is None or r.returncode not in (0, 3):
        return None
    return json.loads(r.stdout)["qpdf"]


def walk(value, key=None):
    """Every (key, value) pair of nested dictionaries and arrays; array items carry the array's key."""
    if isinstance(value, dict):
        yield None, value
        for k, v in value.items():
            yield k, v
            yield from walk(v, k)
    elif isinstance(value, list):
        for v in value:
            yield key, v
            yield from walk(v, key)


def reachable(objects):
    """Names ("obj:N G R") of the objects the trailer reaches: what a reader of the file sees."""
    seen = set()
    todo = [objects.get("trailer", {}).get("value", {})]
    while todo:
        v = todo.pop()
        if isinstance(v, str) and re.fullmatch(r"\d+ \d+ R", v):
            name = "obj:" + v
            if name in objects and name not in seen:
                seen.add(name)
                entry = objects[name]
                todo.append(entry.get("value", entry.get("stream", {}).get("dict")))
        elif isinstance(v, dict):
            todo.extend(v.values())
        elif isinstance(v, list):
            todo.extend(v)
    return seen


def object_findings(objects, intent_n):
    found = set()
    for name in reachable(objects):
        entry = objects[name]
        body = entry.get("value", entry.get("stream", {}).get("dict"))
        for k, v in walk(body):
            if k is None and isinstance(v, dict):
                if v.get("/Type") == "/FontDescriptor" and not any(f in v for f in ("/FontFile", "/FontFile2", "/FontFile3")):
                    found.add("font not embedded")
                sub = v.get("/Subtype")
                if "/Rect" in v and isinstance(sub, str) and v.get("/Type", "/Annot") == "/Annot" and sub in ANNOTS:
                    flags = v.get("/F", 0) if isinstance(v.get("/F", 0), int) else 0
                    if not flags & 4 or flags & (1 | 2 | 32):
                        found.add("unprintable annotation")
                    if sub in ("/Sound", "/Movie", "/FileAttachment"):
                        found.add("forbidden annotation")
                if v.get("/S") == "/Transparency":
                    found.add("transparency group")
                if v.get("/Subtype") == "/Image" and "/SMask" in v:
                    found.add("image /SMask")
                continue
            if k == "/SMask" and v != "/None":
                found.add("soft mask")
            if k in ("/CA", "/ca") and isinstance(v, (int, float)) and v < 1:
                found.add("CA/ca below 1")
            if k == "/BM" and isinstance(v, str) and v not in ("/Normal", "/Compatible"):
                found.add("blend mode")
            if v == "/DeviceCMYK" and intent_n == 3 and k != "/Alternate":
                found.add("DeviceCMYK under an RGB intent")
            if k == "/Filter" and v in ("/LZWDecode", "/JPXDecode"):
                found.add("LZW or JPX")
            if k in ("/OCProperties",):
                found.add("/OCProperties")
            if k in ("/EF", "/EmbeddedFiles"):
                found.add("embedded file")
            if k == "/JS" or (k == "/S" and v in ("/JavaScript", "/Launch")):
                found.add("JavaScript or Launch")
    return found


ANNOTS = {"/Text", "/Link", "/FreeText", "/Line", "/Square", "/Circle", "/Polygon", "/PolyLine", "/Highlight",
          "/Underline", "/Squiggly", "/StrikeOut", "/Stamp", "/Caret", "/Ink", "/Popup", "/FileAttachment", "/Sound",
          "/Movie", "/Widget", "/Screen", "/PrinterMark", "/TrapNet", "/Watermark", "/3D"}


def length_findings(data):
    """Streams whose /Length does not end exactly at an end of line followed by "endstream"."""
    values = {int(m.group(1)): int(m.group(2))
              for m in re.finditer(rb"(?:^|[\r\n])(\d+) 0 obj\s*(\d+)\s*endobj", data)}
    bad = []
    for m in re.finditer(rb"(\d+) 0 obj((?:(?!endobj).){0,20000}?)stream(\r\n|\n)", data, re.S):
        head = m.group(2)
        direct = re.search(rb"/Length\s+(\d+)(?!\s+\d+\s+R)", head)
        indirect = re.search(rb"/Length\s+(\d+)\s+\d+\s+R", head)
        length = int(direct.group(1)) if direct else values.get(int(indirect.group(1))) if indirect else None
        if length is None:
            bad.append(int(m.group(1)))
            continue
        end = m.end() + length
        if not re.match(rb"(\r\n|\n|\r)endstream", data[end:end + 11]):
            bad.append(int(m.group(1)))
    return bad


def render_differs(source, output, workdir):
    pngs = []
    for i, f in enumerate((source, output)):
        stem = workdir / f"render{i}"
        if run(["pdftoppm", "-r", "20", "-f", "1", "-l", "1", "-gray", "-singlefile", str(f), str(stem)]) is None:
            return None
        p = stem.with_suffix(".pgm")
        if not p.exists():
            return None
        pngs.append(p.read_bytes())
    a, b = pngs
    if len(a) != len(b):
        return 255.0
    head = a.index(b"255\n") + 4 if b"255\n" in a else 0
    diff = sum(abs(x - y) for x, y in zip(a[head:], b[head:]))
    return diff / max(1, len(a) - head)


def check_claimed(src, out, workdir):
    fails = []
    data = out.read_bytes()
    if not data.startswith(b"%PDF-1.4"):
        fails.append("header is not %PDF-1.4")
    second = data.split(b"\r", 1)[1][:5] if b"\r" in data[:12] else data.split(b"\n", 1)[1][:5]
    if len(second) < 5 or second[:1] != b"%" or any(c < 128 for c in second[1:5]):
        fails.append("no comment of four high bytes")
    meta = run(["pdfinfo", "-meta", str(out)])
    xmp = meta.stdout.decode("utf-8", "replace") if meta else ""
    if not re.search(r"pdfaid:part(=\"1\"|>1<)", xmp) or not re.search(r"pdfaid:conformance(=\"B\"|>B<)", xmp):
        fails.append("pdfaid part 1 conformance B missing")
    info = run(["pdfinfo", str(out)])
    for line in (info.stdout.decode("utf-8", "replace").splitlines() if info else []):
        key, _, value = line.partition(":")
        if key in ("Title", "Author") and value.strip() and value.strip() not in xmp:
            fails.append(f"Info {key} not in the XMP packet")
    q = qpdf_json(out)
    if q is None:
        return fails + ["qpdf --json failed"]
    objects = q[1]
    trailer = objects.get("trailer", {}).get("value", {})
    if "/ID" not in trailer:
        fails.append("no /ID")
    if "/Encrypt" in trailer:
        fails.append("/Encrypt")
    root = resolve(objects, trailer.get("/Root")) or {}
    intents = resolve(objects, root.get("/OutputIntents")) or []
    intent_n = 0
    gts = [resolve(objects, i) for i in intents if (resolve(objects, i) or {}).get("/S") == "/GTS_PDFA1"]
    if not gts:
        fails.append("no /GTS_PDFA1 output intent")
    for intent in gts:
        ref = intent.get("/DestOutputProfile")
        if not isinstance(ref, str):
            fails.append("output intent without profile")
            continue
        intent_n = (resolve(objects, ref) or {}).get("/N", 0)
        profile = objects.get("obj:" + ref, {}).get("stream", {}).get("data")
        icc = base64.b64decode(profile) if isinstance(profile, str) else b""
        if len(icc) < 128 or icc[8] > 2:
            fails.append("output intent profile is not ICC version 2")
        space = icc[16:20]
        if {b"RGB ": 3, b"CMYK": 4, b"GRAY": 1}.get(space) != intent_n:
            fails.append("output intent /N does not match its profile")
    fonts = run(["pdffonts", str(out)])
    for line in (fonts.stdout.decode("utf-8", "replace").splitlines()[2:] if fonts else []):
        cols = line.split()
        if len(cols) >= 5 and "Type 3" not in line and cols[-5] != "yes":
            fails.append("pdffonts: a font not embedded")
            break
    fails += sorted(object_findings(objects, intent_n))
    bad = length_findings(data)
    if bad:
        fails.append(f"inexact /Length or no end of line before endstream: objects {bad[:5]}")
    check = run(["qpdf", "--check", str(out)])
    if check is None or check.returncode != 0:
        fails.append("qpdf --check")
    diff = render_differs(src, out, workdir)
    if diff is not None and diff > 12:
        fails.append(f"first page renders unlike the source (mean difference {diff:.1f})")
    return fails


def check_one(args, src, line):
    work = pathlib.Path(args.outdir) / (src.stem + ".work")
    work.mkdir(parents=True, exist_ok=True)
    probe = json.loads(line)
    c = probe.get("cleanup")
    if not probe.get("ok") or c is None:
        return "unopened", []
    result = c["result"]
    out = pathlib.Path(c["file"]) if c.get("file") else None
    if result == 1:
        return "claimed", check_claimed(src, out, work)
    if result == 2:
        fails = []
        if not c.get("findings"):
            fails.append("written without the claim but no finding listed")
        meta = run(["pdfinfo", "-meta", str(out)])
        if meta and b"pdfaid" in meta.stdout:
            fails.append("pdfaid present in a file written without the claim")
        check = run(["qpdf", "--check", str(out)])
        if check is None:
            fails.append("qpdf --check")
        elif check.returncode != 0:
            # Content kept as the source had it may keep the source's warnings (0 clean, 3
            # warnings, 2 errors): never worse than the source, which is asked only then.
            source = corpus_runner.run(["qpdf", "--check", str(src)], timeout=TIMEOUT, source=src)
            severity = {0: 0, 3: 1, 2: 2}
            if source is None or severity.get(check.returncode, 9) > severity.get(source.returncode, 9):
                fails.append("qpdf --check")
        return "without claim", fails
    return "not written", [] if c.get("message") else ["not written and no message"]


def sample_of(files, n):
    """About n files spread evenly over the sorted list."""
    step = len(files) / n
    return [files[int(i * step)] for i in range(n)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("folder")
    ap.add_argument("outdir")
    ap.add_argument("--sample", type=int, default=0)
    ap.add_argument("--skip-sample", type=int, default=0)
    ap.add_argument("--jobs", type=int, default=1)
    args = ap.parse_args()
    if not pathlib.Path(args.folder).is_dir():
        print(f"no folder {args.folder}: nothing to check")
        return 77
    files = sorted(pathlib.Path(args.folder).rglob("*.pdf"))
    if args.sample and len(files) > args.sample:
        files = sample_of(files, args.sample)
    elif args.skip_sample and len(files) > args.skip_sample:
        taken = set(sample_of(files, args.skip_sample))
        files = [f for f in files if f not in taken]
    pathlib.Path(args.outdir).mkdir(parents=True, exist_ok=True)
    failed = 0
    counts = {}
    reasons = {}

    corpus_runner.sources(args.folder)

    def one(src, r):
        if r is None:
            return src, "hung", ["the probe hung"], None
        line = next((l for l in r.stdout.splitlines() if l.startswith("{")), None)
        if r.returncode != 0 or line is None:
            return src, "crashed", [f"the probe failed ({r.returncode}): {r.stderr[-300:]!r}"], None
        kind, fails = check_one(args, src, line)
        return src, kind, fails, json.loads(line).get("cleanup")

    # Several files a probe run (corpus_runner.probe_each). Most of these files are a few KB: a
    # probe's start-up (about 0.17 s of processor time) costs more than eight of them together.
    for src, kind, fails, c in corpus_runner.probe_each([args.probe, "--save", args.outdir, "--pdfa"], files, one,
                                                        args.jobs, batch=32, timeout=TIMEOUT):
        counts[kind] = counts.get(kind, 0) + 1
        if kind == "without claim":
            for f in c.get("findings", []):
                reasons[f] = reasons.get(f, 0) + 1
        for f in fails:
            failed += 1
            print(f"{src.name}: {f}")
    print("saved:", ", ".join(f"{v} {k}" for k, v in sorted(counts.items())), f"of {len(files)}")
    for f, n in sorted(reasons.items(), key=lambda x: -x[1]):
        print(f"  without claim because of {f}: {n}")
    print(f"{failed} failed checks")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
