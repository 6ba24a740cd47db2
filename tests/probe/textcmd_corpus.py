#!/usr/bin/env python3
"""Commands on whole text runs over the corpus: each file's first page has its first text run
deleted and the characters of the document counted, and the save is checked with qpdf and
Poppler.

For every PDF of a folder (files that need a password take it) the probe's --textcmd counts the
characters and deletes run 0 of page 1, then saves. A file passes when qpdf --check finds no
more fault in the save than in the source. The count without white space is compared with the
non-space characters `pdftotext -raw` reads (its default layout joins words broken at a line's
end and drops their hyphens); the files where they differ are listed with the share of equal
counts (the text of form fields, which the count leaves out, makes most differences), which does
not decide the result.

Usage: textcmd_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402
from probe_walk import password_of  # noqa: E402

TIMEOUT_S = 120
OPS = "count;delete:1:0"
BIDI_MARKS = set("\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069")


def qpdf_fault(path, source=None):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def poppler_chars(path, password):
    r = corpus_runner.run(["pdftotext", "-raw", "-q"] + (["-upw", password] if password else []) + [str(path), "-"],
                          timeout=TIMEOUT_S, source=path)
    if r is None or r.returncode != 0:
        return None
    # Poppler marks the direction of right-to-left text with control characters the page does not hold.
    return sum(1 for c in r.stdout if not c.isspace() and c != "\f" and c not in BIDI_MARKS)


def main():
    args, out, files = corpus_runner.walk_setup()

    def argv(path):
        password = password_of(path)
        return [args.probe, "--textcmd", OPS, "--save", str(out / "saved-{run}")] + \
            (["--password", password] if password else [])

    def check(path, r):
        if r is None:
            return ("fail", f"{path.name}: the probe hung", None)
        try:
            line = json.loads(r.stdout.splitlines()[0])
        except (ValueError, IndexError):
            return ("fail", f"{path.name}: no probe line", None)
        op = line.get("textcmd") if line.get("ok") else None
        if not op:
            return ("skip", "", None)
        if not op.get("file"):
            return ("fail", f"{path.name}: not saved", None)
        steps = op.get("steps", [])
        counted = (op.get("nospace"), poppler_chars(path, password_of(path)))
        if qpdf_fault(pathlib.Path(op["file"])) > qpdf_fault(path, source=path):
            return ("fail", f"{path.name}: qpdf --check finds more", counted)
        # A page without text runs has no run 0: nothing to delete.
        return ("pass" if len(steps) > 1 and steps[1] == "" else "empty", "", counted)

    results = corpus_runner.probe_each(argv, files, check, args.jobs)
    counts = {"pass": 0, "fail": 0, "skip": 0, "empty": 0}
    equal = withtext = 0
    for (state, message, counted), path in zip(results, files):
        counts[state] += 1
        if message:
            print(message)
        if counted and counted[1]:
            withtext += 1
            if counted[0] == counted[1]:
                equal += 1
            else:
                print(f"{path.name}: counted {counted[0]}, pdftotext {counted[1]}")
    share = equal / withtext if withtext else 1.0
    print(f"{len(files)} files: {counts['pass']} deleted and passed, {counts['fail']} failed, "
          f"{counts['empty']} without text, {counts['skip']} not opened; counts equal in {equal} of {withtext} "
          f"({share:.0%})")
    return 1 if counts["fail"] else 0


if __name__ == "__main__":
    sys.exit(main())
