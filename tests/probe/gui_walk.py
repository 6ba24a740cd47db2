#!/usr/bin/env python3
"""Walks every page of every corpus file in the window as a user would (pdfprobe --guiwalk):
Select all, the pointer moved over a grid of each page, Select nothing, one annotation of the
page dragged. Files go to the probe in batches (one window a process); a batch that does not end
cleanly is run again file by file (corpus_runner), so a crash, a hang or a sanitizer's report is
the file's own.

A file fails when its run does not end cleanly, when a move or a drag's move rendered a page
(feedback is drawn over the page's cached picture) or when the walk raised a message. Files the
window does not open (a password not given, damage past repair; the opening has walks of its
own) have no pages to walk and are counted apart. The processor time of the probe runs is
printed.

Usage: gui_walk.py PDFPROBE FOLDER [--jobs N] [FILE_NAME...]"""
import argparse
import json
import pathlib
import resource
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from probe_walk import password_of  # noqa: E402

TIMEOUT_S = 300


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("folder")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("names", nargs="*")
    args = ap.parse_intermixed_args(argv)
    files = sorted(p for p in pathlib.Path(args.folder).rglob("*.pdf") if not args.names or p.name in args.names)
    failures, totals, unopened = [], {"pages": 0, "moves": 0, "drags": 0}, []

    def check(f, r):
        name = f"{f.parent.name}/{f.name}"
        if r is None:
            failures.append(f"{name}: the walk hung")
            return
        bad = [m for m in corpus_runner.SANITIZER_MARKS if m in r.stderr]
        info = None
        try:
            info = json.loads(r.stdout.splitlines()[0]) if r.stdout else None
        except ValueError:
            pass
        if r.returncode != 0 or bad or info is None:
            failures.append(f"{name}: exit {r.returncode} {bad} {r.stderr[-400:]}")
            return
        if not info["ok"]:
            unopened.append(name + (" (password)" if password_of(f) else ""))
            return
        for k in totals:
            totals[k] += info[k]
        if info["movepaints"] or info["dragpaints"]:
            failures.append(f"{name}: pages rendered during moves: {info['movepaints']} of {info['moves']} moves, "
                            f"{info['dragpaints']} in {info['drags']} drags")
        if info["messages"]:
            failures.append(f"{name}: the walk raised messages {info['messages'][:3]}")

    corpus_runner.probe_each([args.probe, "--guiwalk"], files, check, args.jobs, timeout=TIMEOUT_S)
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    for line in failures:
        print("FAIL", line)
    print("not opened:", ", ".join(sorted(unopened)) or "none")
    print(f"{len(files)} files ({len(unopened)} not opened), {totals['pages']} pages, {totals['moves']} moves, "
          f"{totals['drags']} annotation drags, {len(failures)} failures; probe CPU {used.ru_utime + used.ru_stime:.0f} s "
          f"(user {used.ru_utime:.0f}, system {used.ru_stime:.0f})")
    return 1 if failures or not totals["pages"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
