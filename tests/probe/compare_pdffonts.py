#!/usr/bin/env python3
"""Opens every PDF of a folder with pdfprobe (one process per file, in parallel) and compares the
font records the program loaded with `pdffonts`: one record per font object that pdffonts lists
and none besides, with the same name, kind, embedded flag and ToUnicode flag.

Only files pdffonts reads (exit status 0) are compared. A file pdffonts reads without an error
message must open; a file it finds damaged is compared only when it opened. A protected file's
password comes from its name (U= user, O= owner).

pdffonts' type column names the program's own format for an embedded font ("TrueType" for a
/Type1 font with a TrueType program, "(OT)" for OpenType); the record keeps the dictionary's
/Subtype. Such a difference counts as agreement when the /Subtype that qpdf shows for the
object gives the record's kind. Type 3 fonts are "embedded" for pdffonts: their glyphs are in
the file.

Usage: compare_pdffonts.py PDFPROBE FOLDER [--jobs N]"""
import concurrent.futures
import json
import os
import pathlib
import re
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from probe_walk import run_probe, take_walk_option  # noqa: E402

TIMEOUT_S = 60

TYPE_OF_PDFFONTS = {
    "Type 1": "Type1", "Type 1C": "Type1", "Type 1C (OT)": "Type1",
    "TrueType": "TrueType", "TrueType (OT)": "TrueType",
    "Type 3": "Type3",
    "CID Type 0": "Type0", "CID Type 0C": "Type0", "CID Type 0C (OT)": "Type0",
    "CID TrueType": "Type0", "CID TrueType (OT)": "Type0",
}
TYPE_OF_SUBTYPE = {"Type1": "Type1", "Type1C": "Type1", "MMType1": "Type1", "TrueType": "TrueType",
                   "Type3": "Type3", "Type0": "Type0"}


def password_of(path: pathlib.Path) -> str:
    if path.name.startswith("005-libreoffice-writer-password"):
        return "openpassword"
    m = re.search(r"\bU=([^,.]+)", path.name) or re.search(r"\bO=([^,.]+)", path.name)
    return m.group(1) if m else ""


def run(argv, timeout=120):
    r = subprocess.run(argv, capture_output=True, timeout=timeout)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")


def parse_pdffonts(out: str):
    """The rows of pdffonts' table as dicts. A long name pushes the other columns right, and a
    name or type may hold blanks, so a row is read from its end: object ID (or "[none]"), uni,
    sub, emb, then the encoding, the type (one of the known names) and the name."""
    types = sorted(list(TYPE_OF_PDFFONTS) + ["unknown"], key=len, reverse=True)
    row = re.compile(r"^(.*?)\s+(" + "|".join(re.escape(t) for t in types) +
                     r")\s+(\S+)\s+(yes|no)\s+(yes|no)\s+(yes|no)\s+(\d+\s+\d+|\[none\])\s*$")
    rows, table = [], False
    for line in out.splitlines():
        if line.startswith("---"):
            table = True
            continue
        m = row.match(line) if table else None
        if not m:
            continue
        obj = gen = None
        if m.group(7) != "[none]":
            obj, gen = (int(v) for v in m.group(7).split())
        rows.append({"name": m.group(1).strip(), "type": m.group(2), "encoding": m.group(3),
                     "emb": m.group(4) == "yes", "uni": m.group(6) == "yes", "obj": obj, "gen": gen})
    return rows


def unescape_name(name: str) -> str:
    """A PDF name with its #xx escapes resolved, as pdffonts prints it."""
    return re.sub(r"#([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def dictionary_subtype(path, password, obj, gen):
    argv = ["qpdf"] + ([f"--password={password}"] if password else []) + [f"--show-object={obj},{gen}", str(path)]
    try:
        _, out, _ = run(argv)
    except subprocess.TimeoutExpired:
        return None
    m = re.search(r"/Subtype\s*/([A-Za-z0-9]+)", out)
    return m.group(1) if m else None


def compare_font(path, password, want, got):
    """The differences between one pdffonts row and one record."""
    problems = []
    if unescape_name(got["name"]) != (want["name"] if want["name"] != "[none]" else ""):
        problems.append(f"name {got['name']!r} != {want['name']!r}")
    want_type = TYPE_OF_PDFFONTS.get(want["type"], "other")
    if got["type"] != want_type:
        agreed = False
        if want["obj"] is not None and {got["type"], want_type} <= {"Type1", "TrueType"}:
            subtype = dictionary_subtype(path, password, want["obj"], want["gen"])
            agreed = TYPE_OF_SUBTYPE.get(subtype) == got["type"]
        if not agreed:
            problems.append(f"type {got['type']} != {want['type']!r}")
    embedded = got["embedded"] or got["type"] == "Type3"
    if embedded != want["emb"]:
        problems.append(f"embedded {str(got['embedded']).lower()} != {'yes' if want['emb'] else 'no'}")
    if got["tounicode"] != want["uni"]:
        problems.append(f"tounicode {str(got['tounicode']).lower()} != {'yes' if want['uni'] else 'no'}")
    return problems


def compare_file(probe, path: pathlib.Path, walk=None):
    """(state, fonts compared, problems); state is 'compared', 'skipped' or 'failed'."""
    password = password_of(path)
    argv = ["pdffonts"] + (["-upw", password] if password else []) + [str(path)]
    try:
        status, out, err = run(argv)
    except subprocess.TimeoutExpired:
        return "skipped", 0, []
    if status != 0:
        return "skipped", 0, []
    clean = "Error" not in err
    want = parse_pdffonts(out)
    if not want and not clean:
        # pdffonts lists the fonts of the pages it finds; a damaged page tree it cannot walk
        # (whose pages we recover) leaves it nothing to compare with.
        return "skipped", 0, []

    argv = [probe] + (["--password", password] if password else []) + [str(path)]
    try:
        r = run_probe(walk, argv, path, password, timeout=TIMEOUT_S)
    except subprocess.TimeoutExpired:
        return "failed", 0, ["probe hangs"]
    lines = [l for l in r.stdout.splitlines() if l.startswith("{")]
    if r.returncode != 0 or len(lines) != 1:
        return "failed", 0, [f"probe failed (status {r.returncode}) {r.stderr[-1500:]}"]
    got = json.loads(lines[0])
    if not got["ok"]:
        return ("failed", 0, ["a file pdffonts reads cleanly did not open"]) if clean else ("skipped", 0, [])

    records = [f for f in got.get("fonts", []) if not f["added"]]
    by_ref = {}
    direct = []
    for f in records:
        if f["obj"] > 0:
            by_ref.setdefault((f["obj"], f["gen"]), f)
        else:
            direct.append(f)
    problems, seen = [], set()
    for w in want:
        label = f"font {w['name']} ({w['type']}"
        if w["obj"] is None:
            # A direct font dictionary has no object: take a direct record of the same name.
            match = next((f for f in direct if unescape_name(f["name"]) == w["name"].replace("[none]", "")), None)
            if match:
                direct.remove(match)
            label += ", direct)"
        else:
            match = by_ref.get((w["obj"], w["gen"]))
            seen.add((w["obj"], w["gen"]))
            label += f", object {w['obj']} {w['gen']})"
        if match is None:
            problems.append(f"{label}: no font record")
            continue
        for p in compare_font(path, password, w, match):
            problems.append(f"{label}: {p}")
    for ref, f in sorted(by_ref.items()):
        if ref not in seen:
            problems.append(f"record {f['name'] or '[none]'} ({f['type']}, object {ref[0]} {ref[1]}): not listed by pdffonts")
    for f in direct:
        problems.append(f"record {f['name'] or '[none]'} ({f['type']}, direct): not listed by pdffonts")
    return "compared", len(want), problems


def main() -> int:
    args = sys.argv[1:]
    walk = take_walk_option(args)
    jobs = os.cpu_count() or 2
    if "--jobs" in args:
        i = args.index("--jobs")
        jobs = int(args[i + 1])
        del args[i:i + 2]
    probe, folder = args[0], pathlib.Path(args[1])
    files = sorted(p for p in folder.rglob("*") if p.is_file() and p.suffix.lower() == ".pdf")
    if not files:
        print(f"no PDF files under {folder}")
        return 1
    counts = {"compared": 0, "skipped": 0, "failed": 0}
    fonts, mismatches, bad_files = 0, 0, 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for f, (state, n, problems) in zip(files, pool.map(lambda f: compare_file(probe, f, walk), files)):
            counts[state] += 1
            fonts += n
            if problems:
                bad_files += 1
                mismatches += len(problems)
                for p in problems:
                    print(f"MISMATCH {f}: {p}")
    print(f"{counts['compared']} files compared ({fonts} fonts), {counts['failed']} failed to open, "
          f"{counts['skipped']} skipped (pdffonts cannot read them); "
          f"{mismatches} mismatches in {bad_files} files")
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
