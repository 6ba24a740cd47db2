#!/usr/bin/env python3
"""Walks every page of every corpus file in the window as a user would (pdfprobe --guiwalk):
Select all, the pointer moved over a grid of each page, Select nothing, one annotation of the
page dragged. Files go to the probe in batches (one window a process); a batch that does not end
cleanly is run again file by file (corpus_runner), so a crash, a hang or a sanitizer's report is
the file's own.

A file fails when its run does not end cleanly, when a move or a drag's move rendered a page
(feedback is drawn over the page's cached picture) or when the walk raised a message. A file that
fails after others in one window is walked again alone: its own run decides, and a fault only a
session of several files shows is named in a note. Files the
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
    failures, notes, totals, unopened = [], [], {"pages": 0, "moves": 0, "drags": 0}, []

    def walked(f, r):
        """The failures of f's walk in run r, and its JSON line when it ran."""
        name = f"{f.parent.name}/{f.name}"
        if r is None:
            return [f"{name}: the walk hung"], None
        bad = [m for m in corpus_runner.SANITIZER_MARKS if m in r.stderr]
        info = None
        try:
            info = json.loads(r.stdout.splitlines()[0]) if r.stdout else None
        except ValueError:
            pass
        if r.returncode != 0 or bad or info is None:
            return [f"{name}: exit {r.returncode} {bad} {r.stderr[-400:]}"], None
        found = []
        if info["ok"] and (info["movepaints"] or info["dragpaints"]):
            found.append(f"{name}: pages rendered during moves: {info['movepaints']} of {info['moves']} moves, "
                         f"{info['dragpaints']} in {info['drags']} drags")
        if info["ok"] and info["messages"]:
            found.append(f"{name}: the walk raised messages {info['messages'][:3]}")
        return found, info

    def check(f, r):
        found, info = walked(f, r)
        if found and info is not None and len(r.args) > 3:
            # The window walked other files before this one: the file's own walk decides.
            alone, info = walked(f, corpus_runner.run([args.probe, "--guiwalk", str(f)], timeout=TIMEOUT_S))
            if not alone:
                notes.append(f"NOTE: {f.parent.name}/{f.name} passes alone but not after other files in one "
                             "window: " + "; ".join(found))
            found = alone
        failures.extend(found)
        if info is None:
            return
        if not info["ok"]:
            unopened.append(f"{f.parent.name}/{f.name}" + (" (password)" if password_of(f) else ""))
            return
        for k in totals:
            totals[k] += info[k]

    corpus_runner.probe_each([args.probe, "--guiwalk"], files, check, args.jobs, timeout=TIMEOUT_S)
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    for line in notes:
        print(line)
    for line in failures:
        print("FAIL", line)
    print("not opened:", ", ".join(sorted(unopened)) or "none")
    print(f"{len(files)} files ({len(unopened)} not opened), {totals['pages']} pages, {totals['moves']} moves, "
          f"{totals['drags']} annotation drags, {len(failures)} failures; probe CPU {used.ru_utime + used.ru_stime:.0f} s "
          f"(user {used.ru_utime:.0f}, system {used.ru_stime:.0f})")
    return 1 if failures or not totals["pages"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
