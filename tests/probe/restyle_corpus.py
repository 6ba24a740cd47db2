#!/usr/bin/env python3
"""Restyles every object of each corpus file's first page and checks the save with qpdf, Poppler
and MuPDF.

For every PDF of a folder (files that need a password take it) the probe's --objectop selects
all objects of page 1, gives them the line colour red and the opacity 50 % / 50 %, and saves. A
file passes when

- qpdf --check finds no more fault in the save than in the source, and
- pdftotext -bbox reads the same words on page 1 at the same places (within 0.1) as in the
  probe's save of the file unchanged (a save draws form fields and mends what a reader missed).

Of the files where text or paths were restyled, mutool trace must paint red on page 1 in at least
95 %. Prints one
line a failure and the counts.

Usage: restyle_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import json
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402
from probe_walk import password_of  # noqa: E402

TIMEOUT_S = 120
TOLERANCE = 0.1
OPS = "select:1:all;color:line=FF0000;opacity:50,50"
RED_SHARE = 0.95

WORD = re.compile(r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>')
RED = re.compile(rb'color="1 0 0"')

# Files whose restyled save differs in words for a reason of their own. Listed, failing none.
KNOWN = {
    # The content stream is cut short in the file: Poppler reads nothing from the source or from
    # an unchanged save (which copies the stream), but the restyled page is written out whole.
    "bad26.pdf": "a damaged stream written anew shows its text",
    "bad27.pdf": "a damaged stream written anew shows its text",
}


def words(path, source=None):
    r = corpus_runner.run(["pdftotext", "-q", "-f", "1", "-l", "1", "-bbox", str(path), "-"], timeout=TIMEOUT_S,
                          source=source)
    if r is None or r.returncode != 0:
        return None
    return sorted((m.group(5), *(float(m.group(i)) for i in range(1, 5))) for m in WORD.finditer(r.stdout))


def same_words(a, b):
    """The same words at the same places; where float noise regroups the letters of a word
    ("a" "t" -> "at"), the same letters line by line."""
    if a is None or b is None:
        return a is b
    if len(a) == len(b) and all(x[0] == y[0] and all(abs(p - q) <= TOLERANCE for p, q in zip(x[1:], y[1:]))
                                for x, y in zip(a, b)):
        return True

    def letters(ws):
        return "".join(w[0] for w in sorted(ws, key=lambda w: (round(w[2]), w[1])))
    return letters(a) == letters(b)


def qpdf_fault(path, source=None):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def paints_red(path, password):
    r = corpus_runner.run(["mutool", "trace"] + (["-p", password] if password else []) + [str(path), "1"],
                          timeout=TIMEOUT_S, text=False)
    return r is not None and RED.search(r.stdout or b"") is not None


def main():
    args, out, files = corpus_runner.walk_setup(options=[("--verbose", {"action": "store_true"})])

    def argv(path):
        password = password_of(path)
        return [args.probe, "--objectop", OPS, "--save", str(out / "saved-{run}")] + \
            (["--password", password] if password else [])

    def check(path, r):
        if r is None:
            return ("fail", f"{path.name}: the probe hung", False, False)
        try:
            line = json.loads(r.stdout.splitlines()[0])
        except (ValueError, IndexError):
            return ("fail", f"{path.name}: no probe line", False, False)
        if not line.get("ok"):
            return ("skip", "", False, False)
        op = line.get("objectop")
        if not op:
            return ("skip", "", False, False)
        if not op.get("ok"):
            return ("fail", f"{path.name}: {op.get('failure')}", False, False)
        saved = pathlib.Path(op["file"])
        problems = []
        if qpdf_fault(saved) > qpdf_fault(path, source=path):
            problems.append("qpdf --check finds more")
        unchanged = plain.get(str(path))
        after = words(saved)
        # The unchanged save is the reference; a source whose damage only that save keeps (a
        # stream cut short that the restyled page writes anew) is compared with its own words.
        if not any(same_words(ref, after) for ref in (words(unchanged) if unchanged else None, words(path, source=path))):
            problems.append("the words differ from the unchanged save's")
        changed = op.get("changed", 0) > 0
        kinds = (line.get("boxes") or [{}])[0].get("objects", {})
        # Only text and paths take the line colour: pages of pictures alone are not counted.
        counted = changed and (kinds.get("text", 0) + kinds.get("path", 0)) > 0
        red = counted and paints_red(saved, password_of(path))
        if counted and not red and args.verbose:
            print(f"{path.name}: no red")
        if problems and path.name in KNOWN:
            return ("pass", f"{path.name}: known: {KNOWN[path.name]}", red, counted)
        if problems:
            return ("fail", f"{path.name}: " + "; ".join(problems), red, counted)
        return ("pass" if changed else "empty", "", red, counted)

    def plain_argv(path):
        password = password_of(path)
        return [args.probe, "--save", str(out / "plain-{run}")] + (["--password", password] if password else [])

    def plain_file(path, r):
        try:
            return json.loads(r.stdout.splitlines()[0])["save"]["file"]
        except (AttributeError, ValueError, IndexError, KeyError, TypeError):
            return None

    plain = dict(zip(map(str, files), corpus_runner.probe_each(plain_argv, files, plain_file, args.jobs)))
    results = corpus_runner.probe_each(argv, files, check, args.jobs)
    counts = {"pass": 0, "fail": 0, "skip": 0, "empty": 0}
    reds = restyled = 0
    for state, message, red, counted in results:
        counts[state] += 1
        reds += red
        restyled += counted
        if message:
            print(message)
    share = reds / restyled if restyled else 1.0
    print(f"{len(files)} files: {counts['pass']} restyled and passed, {counts['fail']} failed, "
          f"{counts['empty']} without objects, {counts['skip']} not opened; red in {reds} of {restyled} "
          f"({share:.0%})")
    return 1 if counts["fail"] or share < RED_SHARE else 0


if __name__ == "__main__":
    sys.exit(main())
