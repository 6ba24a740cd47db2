#!/usr/bin/env python3
"""Runs "Remove unused ressources and objects..." (pdfprobe --save OUT --reduce) on every corpus
file that opens and checks each written file against the source with outside tools:

- qpdf --check: no error, and no warning unless the source has warnings of its own;
- pdfinfo's page count, pdftotext's text and pdfimages -list equal to the source's;
- pdffonts: the fonts a subset of the source's (a font no page uses goes);
- no object is left that nothing reached from the trailer refers to, as qpdf IN OUT would drop
  (the source's object count is no yardstick: every save of ours writes a few document-level
  objects of its own), but for the writer's own default form fonts, which every save writes
  whether a form names them or not;
- a protected source comes out protected.

A file the command refuses (its message says why, the source is left as it was) is listed, not
failed. usage: compare_cleanup.py PDFPROBE FOLDER OUTDIR [--jobs N] [--walk FILE]
Prints one line per failed check and "N passed, N failed"; exits 1 when any check failed that
KNOWN does not list for its file."""
import argparse
import json
import pathlib
import re
import shutil
import sys

import corpus_runner
from compare_saves import fonts_of, images_of, page_count, pw, qpdf_check, run, text_of, without_new_form_fonts
from probe_walk import password_of, recorded_objects, take_walk_option

# Differences that are right, by file and kind of check: listed on every run, failing none, so
# that a new kind of failure on these files, or any failure elsewhere, still fails the walk.
# All are damaged files the opening repairs: Poppler reads less of them (no text, or no fonts and
# a fourth page qpdf and MuPDF do not find) than the repaired document that every save of ours
# writes, a plain save alike; bad40's text is the one qpdf's own repair reads.
KNOWN = {
    "017-unreadable-meta-data_unreadablemetadata.pdf": ("pages differ", "text differ", "images differ",
                                                        "fonts not a subset"),
    "bad-content.pdf": ("text differ",),
    "bad-direct-root.pdf": ("text differ",),
    "bad-encryption-length.pdf": ("text differ",),
    "bad40.pdf": ("text differ",),
    "bad7.pdf": ("text differ",),
    # Their content object's header is damaged ("4 x obj"): Poppler reads no text from the source;
    # the save writes the content the opening read, which Poppler then reads.
    "bad26.pdf": ("text differ",),
    "bad27.pdf": ("text differ",),
}


def split_known(path, fails):
    """The failures of a file that are not among its known faults, and the known ones."""
    kinds = KNOWN.get(path.name, ())
    known = [f for f in fails if any(f.split(": ", 1)[-1].startswith(k) for k in kinds)]
    return [f for f in fails if f not in known], known


def unreferenced_objects(path):
    """Object numbers of the file that nothing reached from the trailer names (references read
    from object bodies, never from stream data)."""
    data = pathlib.Path(path).read_bytes()
    bodies = {}
    for m in re.finditer(rb"(?:^|[\r\n])(\d+)\s+\d+\s+obj\b(.*?)endobj", data, re.S):
        # Stream data starts after the dictionary's ">>": the word inside damaged bytes is none.
        bodies[int(m.group(1))] = re.split(rb">>\s*stream\b", m.group(2), 1)[0]
    start = data.rfind(b"trailer")
    todo = [int(x) for x in re.findall(rb"(\d+)\s+\d+\s+R\b", data[start:])] if start >= 0 else []
    seen = set()
    while todo:
        n = todo.pop()
        if n in seen or n not in bodies:
            continue
        seen.add(n)
        todo += [int(x) for x in re.findall(rb"(\d+)\s+\d+\s+R\b", bodies[n])]
    return sorted(set(bodies) - seen)


def probe_argv(args, path):
    """The probe's command for path, but the file: files with the same one share a process."""
    password = password_of(path)
    out = pathlib.Path(args.outdir) / path.parent.name
    return [args.probe, "--save", str(out), "--reduce"] + (["--password", password] if password else [])


def check_file(path, r):
    """The checks of path's reduced copy; r is the probe's run (corpus_runner.probe_each)."""
    password = password_of(path)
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
    # No worse than the source: a damaged stream copied as it was keeps qpdf's complaint. qpdf
    # exits 3 for warnings, 2 for errors.
    severity = {0: 0, 3: 1, 2: 2}
    if rc != 0 and (rc not in severity or severity[rc] > severity.get(source_rc, -1)):
        fails.append(f"{path}: qpdf --check {rc} (source {source_rc})")
    encrypted = run(["qpdf", "--is-encrypted", str(path)])
    if encrypted is not None and encrypted.returncode == 0:
        if run(["qpdf", "--is-encrypted", str(written)]).returncode != 0:
            fails.append(f"{path}: written without protection")
    checks = [("pages", page_count), ("text", text_of), ("images", images_of)]
    # A form that asks readers to draw its fields gets them drawn by the save: their values become
    # page text the source's lacks.
    if corpus_runner.asks_for_appearances(path):
        checks = [c for c in checks if c[0] != "text"]
    for name, get in checks:
        a, b = get(path, password), get(written, password)
        if a is not None and a != b:
            fails.append(f"{path}: {name} differ")
    a = fonts_of(path, password)
    # Field appearances the save draws anew show in the form's standard fonts, as in every save.
    b = without_new_form_fonts(fonts_of(written, password), a)
    if a is not None and (b is None or not set(b) <= set(a)):
        fails.append(f"{path}: fonts not a subset of the source's")
    left = unreferenced_objects(written)
    if left:
        fails.append(f"{path}: objects nothing refers to: {left[:10]}")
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
    # The oracles' answers about the sources are the ones the saves' walk asks for: kept once.
    corpus_runner.sources(args.folder)
    for f in files:
        (pathlib.Path(args.outdir) / f.parent.name).mkdir(parents=True, exist_ok=True)
    passed = failed = knownfiles = 0
    refused = []
    results = corpus_runner.probe_each(lambda f: probe_argv(args, f), files, check_file, args.jobs)
    for path, (fails, notes) in zip(files, results):
        refused += notes
        fails, known = split_known(path, fails)
        for f in known:
            print(f"known fault: {f}")
        if fails:
            failed += 1
            for f in fails:
                print(f)
        elif known:
            knownfiles += 1
        else:
            passed += 1
    for note in refused:
        print(note)
    print(f"{passed} passed, {failed} failed, {knownfiles} with known faults only, {len(refused)} refused")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
