#!/usr/bin/env python3
"""The Replace verb across flowing text over the corpus: in each file the most frequent word of
five letters or more that pdftotext reads is replaced by itself reversed
(`vellumor COPY Replace WORD With DROW inTextFlow`), on a copy.

A file passes when the verb ends with status 0, its output finds no more fault in `qpdf --check`
than the source, and a file the verb says it changed nothing in keeps its bytes. The reversed
word must show in the copy's pdftotext text (white space removed, upper-cased) in at least 90 %
of the files; the others are listed (text the page content does not hold, such as form fields,
or a word the flowing text does not join, such as one broken at a line's end, stays). Files that
need a password are left out; files the program cannot open are listed.

Usage: replace_flow_corpus.py VELLUMOR FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import collections
import hashlib
import os
import pathlib
import re
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402

TIMEOUT_S = 300
SHARE = 0.90


def plain(text):
    return "".join(c for c in text if not c.isspace()).upper()


def poppler_text(path, source=None):
    r = corpus_runner.run(["pdftotext", "-q", str(path), "-"], timeout=TIMEOUT_S, source=source)
    return None if r is None or r.returncode != 0 else r.stdout


def qpdf_fault(path, source=None):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def pick_word(text):
    """The most frequent word of five ASCII letters or more whose reversal is another text that the
    page does not hold already; None when there is none."""
    whole = plain(text)
    counts = collections.Counter(re.findall(r"[A-Za-z]{5,}", text))
    for word, _ in sorted(counts.items(), key=lambda kv: (-kv[1], kv[0])):
        drow = word[::-1]
        if drow.upper() != word.upper() and drow.upper() not in whole:
            return word
    return None


def sha(path):
    return hashlib.sha256(pathlib.Path(path).read_bytes()).hexdigest()


def main():
    args, out, files = corpus_runner.walk_setup(with_passwords=False)
    env = dict(os.environ, XDG_CONFIG_HOME=str(out / "settings"))

    def check(path):
        text = poppler_text(path, source=path)
        word = pick_word(text) if text else None
        if not word:
            return ("nowords", "")
        copy = out / path.name
        shutil.copyfile(path, copy)
        before = sha(copy)
        r = corpus_runner.run([args.probe, str(copy), "Replace", word, "With", word[::-1], "inTextFlow"],
                              timeout=TIMEOUT_S, env=env)
        if r is None:
            return ("fail", f"{path.name}: the verb hung")
        if any(mark in r.stderr for mark in corpus_runner.SANITIZER_MARKS):
            return ("fail", f"{path.name}: sanitizer report\n{r.stderr[-2000:]}")
        if r.returncode != 0:
            return ("unopened", f"{path.name}: status {r.returncode}: {r.stderr.strip()[-200:]}")
        said = re.match(r"(\d+) runs changed", r.stdout)
        changed = int(said.group(1)) if said else -1
        if changed == 0:
            if sha(copy) != before:
                return ("fail", f"{path.name}: nothing changed, yet written")
            return ("missing", f"{path.name}: {word!r} not replaced")
        if qpdf_fault(copy) > qpdf_fault(path, source=path):
            return ("fail", f"{path.name}: qpdf --check finds more")
        after = poppler_text(copy)
        if after is not None and word[::-1].upper() in plain(after):
            return ("shown", "")
        return ("missing", f"{path.name}: {word!r} -> {word[::-1]!r}: {changed} runs changed, not in pdftotext")

    results = corpus_runner.walk(check, files, args.jobs, size=corpus_runner.file_size)
    counts = collections.Counter(state for state, _ in results)
    for state, message in results:
        if message:
            print(("FAIL " if state == "fail" else "") + message)
    replaced = counts["shown"] + counts["missing"]
    share = counts["shown"] / replaced if replaced else 1.0
    print(f"{len(files)} files: {replaced} replaced, the reversed word shown in {counts['shown']} ({share:.0%}); "
          f"{counts['nowords']} without a word, {counts['unopened']} not opened, "
          f"{counts['fail']} failed")
    return 1 if counts["fail"] or share < SHARE else 0


if __name__ == "__main__":
    sys.exit(main())
