#!/usr/bin/env python3
"""The flowing search over the corpus against pdftotext.

Thirty words, chosen with a fixed seed from the words of five letters or more that Poppler reads
in the files, are searched in every file (files that need a password are left out) through
pdfprobe --search @LIST, each file opened once. A (file, word) pair agrees when the probe finds
the word on some page exactly when the file's pdftotext text, white space removed and upper-cased
(a to z only), holds it. At least 98 % of the pairs must agree; the others are listed.

Usage: search_corpus.py PDFPROBE OUTDIR FOLDER... [--jobs N]"""
import argparse
import json
import pathlib
import random
import re
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from probe_walk import password_of  # noqa: E402

TIMEOUT_S = 300
WORDS = 30
SEED = 71


def upper_az(s):
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in s)


def poppler_text(path):
    r = corpus_runner.run(["pdftotext", "-q", str(path), "-"], timeout=TIMEOUT_S, source=path)
    return "" if r is None or r.returncode != 0 else r.stdout


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("outdir")
    ap.add_argument("folders", nargs="+")
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args(argv)
    corpus_runner.sources(*args.folders)
    out = pathlib.Path(args.outdir)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    files = sorted(p for folder in args.folders for p in pathlib.Path(folder).rglob("*.pdf") if not password_of(p))
    texts = dict(zip(files, corpus_runner.walk(poppler_text, files, args.jobs)))
    # Words that several files hold, and words of one file: both kinds of pair are counted.
    vocabulary = sorted({w for t in texts.values() for w in re.findall(r"[A-Za-z]{5,}", t)})
    if not vocabulary:
        print("no words in the corpus")
        return 1
    words = random.Random(SEED).sample(vocabulary, min(WORDS, len(vocabulary)))
    listing = out / "words.txt"
    listing.write_text("".join(w + "\n" for w in words))
    plain = {f: upper_az(re.sub(r"\s+", "", t)) for f, t in texts.items()}

    agree = total = 0
    differ = []

    def compared(f, r):
        nonlocal agree, total
        line = r.stdout.splitlines()[0] if r is not None and r.stdout else ""
        try:
            pages = json.loads(line)["pages"]
        except (ValueError, KeyError):
            pages = None
        for k, w in enumerate(words):
            total += 1
            expected = upper_az(w) in plain[f]
            found = pages is not None and k < len(pages) and pages[k] > 0
            if found == expected:
                agree += 1
            else:
                differ.append(f"{f.parent.name}/{f.name}: {w!r} {'found' if found else 'not found'}, "
                              f"pdftotext {'holds' if expected else 'lacks'} it"
                              + ("" if pages is not None else " (the probe run failed)"))

    corpus_runner.probe_each([args.probe, "--search", "@" + str(listing)], files, compared, args.jobs,
                             timeout=TIMEOUT_S)
    for line in differ:
        print("DIFFER", line)
    share = agree / total if total else 1.0
    print(f"{len(files)} files, {len(words)} words, {total} pairs, {agree} agree ({share:.1%})")
    return 0 if share >= 0.98 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
