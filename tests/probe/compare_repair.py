#!/usr/bin/env python3
"""Runs "Repair opened file..." (pdfprobe --save OUT --repair: every page written anew from its
objects) on every corpus file that opens, and checks each written file against its source:

- qpdf --check: no error, and no warning unless the source has warnings of its own;
- pdfinfo's page count no lower than the source's, and every character of pdftotext's text kept;
- Poppler renders of source and output equal by rendercompare's rule on at least 95 % of all
  pages compared; the pages that differ are listed, not failed one by one.

A page whose content could not be decoded is kept as it was, so it renders as the source too.
usage: compare_repair.py PDFPROBE RENDERCOMPARE FOLDER OUTDIR [--dpi N] [--jobs N] [--walk FILE]
Prints one line per failed check and per differing page, then the figures; exits 1 when a check
failed or fewer than 95 % of the pages render equal."""
import argparse
import collections
import json
import pathlib
import shutil
import sys

import corpus_runner
from compare_saves import compare_renders, page_count, qpdf_check, renders, text_of
from probe_walk import password_of, recorded_objects, take_walk_option

GOAL = 0.95
# qpdf --check exits 0 when clean, 3 with warnings only, 2 with errors.
SEVERITY = {0: 0, 3: 1, 2: 2}
# Faults found by this walk and not mended yet: printed, not failed (each is named in the issue).
KNOWN = {}


def lost_characters(source, written):
    """The characters of the source's text the written file's text lacks, white space left out:
    each run is a block of its own now, so pdftotext may break words and lines elsewhere, and a
    page only we could read gives more text, never less."""
    if source is None:
        return ""
    have = collections.Counter("".join((written or "").split()))
    lost = collections.Counter("".join(source.split())) - have
    return "".join(sorted(lost.elements()))


def probe_argv(args, path):
    """The probe's repair of path, into a folder of each probe run (several files a run); the
    repair interprets every page itself, so the report's interpretation is left out."""
    password = password_of(path)
    return [args.probe, "--no-interpret", "--save", str(pathlib.Path(args.outdir) / "repaired-{run}"), "--repair"] + \
        (["--password", password] if password else [])


def check_file(args, index, path, r):
    """(failures, pages compared, pages differing as text lines, milliseconds); r is the probe's
    run (corpus_runner.probe_each)."""
    password = password_of(path)
    work = pathlib.Path(args.outdir) / str(index)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    if r is None:
        return [f"{path}: the probe hung"], 0, [], 0
    line = next((l for l in r.stdout.splitlines() if l.startswith("{")), None)
    if r.returncode != 0 or line is None:
        return [f"{path}: the probe failed ({r.returncode})"], 0, [], 0
    probe = json.loads(line)
    if not probe.get("ok") or "cleanup" not in probe:
        return [], 0, [], 0  # does not open: nothing to repair
    result = probe["cleanup"]
    if result["result"] != 1:
        fails = [f"{path}: not written: {result['message']}"]
        if path.name in KNOWN:
            fails = [f"known fault ({KNOWN[path.name]}): {f}" for f in fails]
        return fails, 0, [], 0
    written = pathlib.Path(result["file"])
    fails = []
    source_rc = qpdf_check(path, password)
    rc = qpdf_check(written, password)
    if rc != 0 and (source_rc == 0 or source_rc is None or SEVERITY.get(rc, 9) > SEVERITY.get(source_rc, 9)):
        fails.append(f"{path}: qpdf --check {rc} (source {source_rc})")
    # A source whose pages Poppler cannot all find may come out with more; a damaged one where
    # Poppler finds more than the opening did keeps the pages opened: the repair loses none.
    pages, out_pages = page_count(path, password), page_count(written, password)
    if pages is not None and probe.get("pages") is not None:
        pages = min(pages, probe["pages"])
    if pages is not None and (out_pages is None or out_pages < pages):
        fails.append(f"{path}: pages {out_pages}, the source {pages}")
    lost = lost_characters(text_of(path, password), text_of(written, password))
    if lost:
        fails.append(f"{path}: pdftotext lost {len(lost)} characters: {lost[:40]!r}")
    differing = []
    compared = 0
    src = renders(path, password, work / "src", args.dpi)
    dst = renders(written, password, work / "out", args.dpi)
    if src and dst:
        pairs = [(dst[p], src[p]) for p in sorted(src) if p in dst]
        compared = len(pairs)
        for (a_png, _), same in zip(pairs, compare_renders(args.rendercompare, pairs)):
            if not same:
                differing.append(f"{path}: page {a_png.stem.split('-')[-1]} renders differently")
    if not fails and not differing:
        shutil.rmtree(work, ignore_errors=True)
        written.unlink(missing_ok=True)
    if fails and path.name in KNOWN:
        fails = [f"known fault ({KNOWN[path.name]}): {f}" for f in fails]
    return fails, compared, differing, float(result.get("ms", 0))


def main():
    args_list = sys.argv[1:]
    walk = take_walk_option(args_list)
    p = argparse.ArgumentParser()
    p.add_argument("probe")
    p.add_argument("rendercompare")
    p.add_argument("folder")
    p.add_argument("outdir")
    p.add_argument("--dpi", type=int, default=36)
    p.add_argument("--jobs", type=int, default=1)
    args = p.parse_args(args_list)
    shutil.rmtree(args.outdir, ignore_errors=True)
    corpus_runner.sources(args.folder)
    files = sorted(pathlib.Path(args.folder).rglob("*.pdf"))
    if walk:
        files = [f for f in files if recorded_objects(walk, f) not in ("hang",) and
                 (recorded_objects(walk, f) is None or (recorded_objects(walk, f)[0] or {}).get("ok", True))]
    failed = compared = 0
    differing = []
    ms = 0.0
    index = {str(f): i for i, f in enumerate(files)}
    for fails, n, diff, t in corpus_runner.probe_each(lambda f: probe_argv(args, f), files,
                                                      lambda f, r: check_file(args, index[str(f)], f, r), args.jobs):
        compared += n
        differing += diff
        ms += t
        if fails and fails[0].startswith("known fault"):
            for f in fails:
                print(f)
        elif fails:
            failed += 1
            for f in fails:
                print(f)
    for d in differing:
        print(d)
    equal = compared - len(differing)
    share = equal / compared if compared else 1
    print(f"{len(files)} files, {failed} failed; pages rendering equal: {equal} of {compared} "
          f"({100 * share:.1f} %, goal {100 * GOAL:.0f} %); repair and save {ms / 1000:.1f} s in all")
    return 1 if failed or share < GOAL else 0


if __name__ == "__main__":
    sys.exit(main())
