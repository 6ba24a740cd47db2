#!/usr/bin/env python3
"""Compares the embedded files the program lists ("Embedded files...") with poppler's pdfdetach:
for every PDF of a folder that pdfdetach reads, the probe's "embedded" list must name the same
files in the same order, and each size must equal the size of the file `pdfdetach -saveall`
writes. A protected file's password comes from its name (U= user, O= owner), as in the other
corpus passes; files pdfdetach cannot read are skipped. With `--walk FILE` the probe's runs come from probe_walk.py's
record of the corpus instead of running it here."""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from probe_walk import run_probe, take_walk_option  # noqa: E402

TIMEOUT_S = 120


def password_of(path: pathlib.Path) -> str:
    if path.name.startswith("005-libreoffice-writer-password"):
        return "openpassword"
    m = re.search(r"\bU=([^,.]+)", path.name) or re.search(r"\bO=([^,.]+)", path.name)
    return m.group(1) if m else ""


def detach(path: pathlib.Path, password: str):
    """[(name, size)] as pdfdetach lists and saves them, or None when it cannot read the file."""
    pw = ["-upw", password] if password else []
    r = subprocess.run(["pdfdetach", *pw, "-list", str(path)], capture_output=True, timeout=TIMEOUT_S)
    if r.returncode != 0:
        return None
    lines = r.stdout.decode("utf-8", "replace").splitlines()
    names = []
    for line in lines[1:]:
        m = re.match(r"\s*\d+: (.*)$", line)
        if m:
            names.append(m.group(1))
    if not names:
        return []
    with tempfile.TemporaryDirectory() as tmp:
        sizes = []
        for i in range(1, len(names) + 1):
            target = pathlib.Path(tmp) / f"{i}.bin"
            r = subprocess.run(["pdfdetach", *pw, "-save", str(i), "-o", str(target), str(path)],
                               capture_output=True, timeout=TIMEOUT_S)
            sizes.append(target.stat().st_size if r.returncode == 0 and target.exists() else None)
    return list(zip(names, sizes))


def main() -> int:
    args = sys.argv[1:]
    walk = take_walk_option(args)
    probe, folder = args[0], pathlib.Path(args[1])
    only = args[2:]  # optional file names to limit the pass to
    files = sorted(p for p in folder.rglob("*.pdf") if not only or p.name in only)
    failures, compared, with_files = [], 0, 0
    for f in files:
        password = password_of(f)
        expected = detach(f, password)
        if expected is None:
            continue
        # The probe runs where there is something to list (or a name tree that might list it).
        if not expected and b"/EmbeddedFile" not in f.read_bytes():
            continue
        argv = [probe, "--password", password, str(f)] if password else [probe, str(f)]
        try:
            r = run_probe(walk, argv, f, password, timeout=TIMEOUT_S)
        except subprocess.TimeoutExpired:
            failures.append(f"{f.name}: probe hangs")
            continue
        lines = [l for l in r.stdout.splitlines() if l.startswith("{")]
        if r.returncode != 0 or not lines:
            failures.append(f"{f.name}: probe failed ({r.returncode}) {r.stderr[-300:]}")
            continue
        got = json.loads(lines[-1])
        if not got.get("ok"):
            if expected:
                failures.append(f"{f.name}: did not open, pdfdetach lists {len(expected)} files")
            continue
        compared += 1
        listed = [(e["name"], e["size"]) for e in got.get("embedded", [])]
        if expected:
            with_files += 1
        if [n for n, _ in listed] != [n for n, _ in expected]:
            failures.append(f"{f.name}: names {[n for n, _ in listed]} != pdfdetach {[n for n, _ in expected]}")
            continue
        for (name, size), (_, want) in zip(listed, expected):
            if want is not None and size != want:
                failures.append(f"{f.name}: {name} has {size} bytes, pdfdetach saves {want}")
    for line in failures:
        print("FAIL", line)
    print(f"{compared} files compared, {with_files} with embedded files")
    print(f"{compared - len(failures)} passed, {len(failures)} failed")
    return 1 if failures or (not only and with_files == 0) else 0


if __name__ == "__main__":
    sys.exit(main())
