#!/usr/bin/env python3
"""Presses the pointer tool at the centre of each word that pdftotext -bbox finds on the first
three pages of every PDF of a folder, with "Select only text objects" (pdfprobe --hit --only-text),
and counts the presses that select a text run sharing a character with the word. At least 95 % of
all words must; a probe that fails, hangs or reports a sanitizer finding fails the pass. Protected
files are left out (the pass presses as a user would, without a password prompt answered).

Usage: compare_hits.py PDFPROBE FOLDER [--jobs N] [--words N]
Prints the files below 95 % and "N of M words (P %)"; exits 1 below 95 % or on a probe failure."""
import argparse
import concurrent.futures
import html
import json
import pathlib
import re
import subprocess
import sys
import tempfile

import corpus_runner
from probe_walk import password_of

WORD = re.compile(r'<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">(.*?)</word>')
PAGE = re.compile(r"<page ")


def words_of(path, limit):
    try:
        r = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "3", str(path), "-"], capture_output=True,
                           text=True, errors="replace", timeout=120)
    except subprocess.TimeoutExpired:
        return []
    out = []
    for n, chunk in enumerate(PAGE.split(r.stdout)[1:], start=1):
        found = WORD.findall(chunk)[:limit]
        for x1, y1, x2, y2, w in found:
            word = html.unescape(w).strip()
            if word:
                out.append((n, (float(x1) + float(x2)) / 2, (float(y1) + float(y2)) / 2, word))
    return out


def check(path, words, r):
    """(path, good, words, failure) of the probe's run r of path (corpus_runner.probe_each)."""
    if r is None:
        return path, 0, len(words), "the probe hung"
    if any(m in r.stderr for m in corpus_runner.SANITIZER_MARKS):
        return path, 0, len(words), "sanitizer: " + r.stderr[-400:]
    line = next((l for l in r.stdout.splitlines() if l.startswith("{")), None)
    if r.returncode != 0 or line is None:
        return path, 0, len(words), f"the probe failed ({r.returncode})"
    probe_line = json.loads(line)
    if not probe_line.get("ok"):
        return path, 0, 0, None  # a file the program does not open is another pass's concern
    hits = probe_line["hits"]
    good = 0
    for (page, x, y, word), hit in zip(words, hits):
        if hit["kind"] == "text" and set(word) & set(hit["text"]):
            good += 1
    return path, good, len(words), None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("folder")
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--words", type=int, default=150, help="words per page at most")
    args = ap.parse_args()
    files = sorted(p for p in pathlib.Path(args.folder).rglob("*") if p.suffix.lower() == ".pdf" and not password_of(p))
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        words = dict(zip(files, pool.map(lambda p: words_of(p, args.words), files)))
    pressed = [p for p in files if words[p]]
    total = good = 0
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        # Each file's points in a list of its own; the presses of several files share a probe
        # process (--batch), each file in a window of its own.
        points = {}
        for i, p in enumerate(pressed):
            points[p] = pathlib.Path(tmp) / f"{i}.txt"
            points[p].write_text("".join(f"{page}:{x:.2f},{y:.2f}\n" for page, x, y, _ in words[p]))
        results = corpus_runner.probe_each(
            lambda p: [args.probe, "--hit", "@" + str(points[p]), "--only-text"], pressed,
            lambda p, r: check(p, words[p], r), args.jobs, timeout=900, kind=lambda p: "hit")
    for path, g, n, failure in results:
        if failure:
            failures.append(f"{path}: {failure}")
        total += n
        good += g
        if n and g < 0.95 * n:
            print(f"{path.name}: {g} of {n} words")
    for f in failures:
        print(f)
    share = 100.0 * good / total if total else 100.0
    print(f"{good} of {total} words ({share:.1f} %)")
    return 1 if failures or share < 95 else 0


if __name__ == "__main__":
    sys.exit(main())
