#!/usr/bin/env python3
"""Runs "Remove unused ressources and objects..." (pdfprobe --save OUT --reduce) on every corpus
file that opens and checks each written file against the source with outside tools:

- qpdf --check: no error, and no warning unless the source has warnings of its own;
- pdfinfo's page count, pdftotext's text and pdfimages -list equal to the source's;
- pdffonts: the fonts a subset of the source's (a font no page uses goes);
- no more objects than qpdf keeps when it rewrites the written file (qpdf IN OUT drops what
  nothing refers to): nothing unreferenced is left (the source's own count is no yardstick, since
  every save of ours writes a few document-level objects of its own), but for the writer's own
  default form fonts, which every save writes whether a form names them or not;
- a protected source comes out protected.

A file the command refuses (its message says why, the source is left as it was) is listed, not
failed. usage: compare_cleanup.py PDFPROBE FOLDER OUTDIR [--jobs N] [--walk FILE]
Prints one line per failed check and "N passed, N failed"; exits 1 when any check failed."""
import argparse
import concurrent.futures
import json
import pathlib
import re
import shutil
import sys

from compare_saves import fonts_of, images_of, page_count, pw, qpdf_check, run, text_of
from probe_walk import password_of, recorded_objects, take_walk_option

def object_count(path, password):
    r = run(["qpdf", "--show-xref"] + pw(password) + [str(path)])
    if r is None or r.returncode not in (0, 3):
        return None
    return len(re.findall(r"^\d+/\d+: (?:uncompressed|compressed)", r.stdout, re.M))


def writer_default_fonts(path):
    """The two default form fonts (/Helv, /ZaDb) every save of ours writes, when nothing names
    them: the writer's own, not left over by the removal."""
    data = pathlib.Path(path).read_bytes()
    count = 0
    for m in re.finditer(rb"(\d+) 0 obj\s*<<\s*/Type /Font\s*/Subtype /\w+\s*/Name /(?:Helv|ZaDb)\b", data):
        if not re.search(rb"(?<![\d])" + m.group(1) + rb"\s+0\s+R\b", data):
            count += 1
    return count


def check_file(args, path):
    password = password_of(path)
    out = pathlib.Path(args.outdir) / path.parent.name
    out.mkdir(parents=True, exist_ok=True)
    argv = [args.probe, "--save", str(out), "--reduce"] + (["--password", password] if password else []) + [str(path)]
    r = run(argv)
    if r is None:
        return [f"{path}: the probe hung"], []
    line = next((l for l in r.stdout.splitlines() if l.startswith("{")), None)
    if r.returncode != 0 or line is None:
        return [f"{path}: the probe failed ({r.returncode})"], []
    probe = json.loads(line)
    if not probe.get("ok") or "cleanup" not in probe:
        return [], []  # does not open: nothing to reduce
    result = probe["cleanup"]
    if result["result"] != 1:
        return [], [f"{path}: refused: {result['message']}"]
    written = pathlib.Path(result["file"])
    fails = []
    source_rc = qpdf_check(path, password)
    rc = qpdf_check(written, password)
    # No worse than the source: a damaged stream copied as it was keeps qpdf's complaint.
    if rc != 0 and (source_rc == 0 or source_rc is None or rc > source_rc):
        fails.append(f"{path}: qpdf --check {rc} (source {source_rc})")
    encrypted = run(["qpdf", "--is-encrypted", str(path)])
    if encrypted is not None and encrypted.returncode == 0:
        if run(["qpdf", "--is-encrypted", str(written)]).returncode != 0:
            fails.append(f"{path}: written without protection")
    checks = [("pages", page_count), ("text", text_of), ("images", images_of)]
    for name, get in checks:
        a, b = get(path, password), get(written, password)
        if a is not None and a != b:
            fails.append(f"{path}: {name} differ")
    a, b = fonts_of(path, password), fonts_of(written, password)
    if a is not None and (b is None or not set(b) <= set(a)):
        fails.append(f"{path}: fonts not a subset of the source's")
    kept = pathlib.Path(args.outdir) / "qpdf" / (path.stem + ".pdf")
    kept.parent.mkdir(parents=True, exist_ok=True)
    q = run(["qpdf"] + pw(password) + [str(written), str(kept)])
    if q is not None and q.returncode in (0, 3):
        ours, theirs = object_count(written, password), object_count(kept, password)
        if ours is not None and theirs is not None and ours > theirs + writer_default_fonts(written):
            fails.append(f"{path}: {ours} objects, qpdf keeps {theirs}")
    return fails, []


def main():
    args_list = sys.argv[1:]
    walk = take_walk_option(args_list)
    p = argparse.ArgumentParser()
    p.add_argument("probe")
    p.add_argument("folder")
    p.add_argument("outdir")
    p.add_argument("--jobs", type=int, default=1)
    args = p.parse_args(args_list)
    shutil.rmtree(args.outdir, ignore_errors=True)
    files = sorted(pathlib.Path(args.folder).rglob("*.pdf"))
    if walk:
        # Files the walk saw fail to open are not run again.
        files = [f for f in files if recorded_objects(walk, f) not in ("hang",) and
                 (recorded_objects(walk, f) is None or (recorded_objects(walk, f)[0] or {}).get("ok", True))]
    passed = failed = 0
    refused = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for fails, notes in pool.map(lambda f: check_file(args, f), files):
            refused += notes
            if fails:
                failed += 1
                for f in fails:
                    print(f)
            else:
                passed += 1
    for note in refused:
        print(note)
    print(f"{passed} passed, {failed} failed, {len(refused)} refused")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
