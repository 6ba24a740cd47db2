#!/usr/bin/env python3
"""Types into the first page of each corpus file through the probe and checks the save.

For every PDF of a folder (files that need a password are left out) whose first page Poppler
finds words on, the probe's --gesture, at 96 dpi and 100 %, puts the typing caret into the
middle of the page's first text run of four characters or more, types "Zq9", presses Backspace
and Enter, and saves. A page passes when

- qpdf --check finds no more fault in the save than in the source, and
- pdftotext reads "Zq" on the saved first page (white space left out), and besides it the
  same characters as on the source's (Enter moves text to other lines, so their order may
  change).

Pages without such a run are not counted. At least 90 % of the counted pages must pass, and
every failure that KNOWN does not list fails the walk. Prints one line a failure and the counts.

Usage: typing_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import collections
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402

TIMEOUT_S = 120
SCRIPT = """zoom 100
page 1
fit
caret long mid
type Zq9
key Backspace
key Enter
"""

# First pages that do not take the typing, and why. Listed on every run, failing none.
KNOWN = {
}


def text(path, source=None):
    r = corpus_runner.run(["pdftotext", "-q", "-f", "1", "-l", "1", str(path), "-"], timeout=TIMEOUT_S, source=source)
    return None if r is None or r.returncode != 0 else r.stdout


def qpdf_fault(path, source=None):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def check(name, source, saved, failures):
    problems = []
    if qpdf_fault(saved) > qpdf_fault(source, source):
        problems.append("qpdf --check finds more fault in the save than in the source")
    after = text(saved)
    before = text(source, source) or ""
    if after is None:
        problems.append("pdftotext cannot read the save")
    elif "Zq" not in re.sub(r"\s+", "", after):
        problems.append("the typed text is not read back")
    else:
        # Poppler marks right-to-left stretches by where the lines break: the marks do not count.
        plain = re.compile(r"[\s\u200e\u200f\u202a-\u202e]+")
        had = collections.Counter(plain.sub("", before))
        has = collections.Counter(plain.sub("", after)) - collections.Counter("Zq")
        # A form that asks readers to draw its fields gets them drawn by the save: their values
        # become page text the source's lacks.
        if had != has and not corpus_runner.asks_for_appearances(source):
            lost, new = had - has, has - had
            problems.append(f"the text changed: {''.join(lost.elements())[:20]!r} went, "
                            f"{''.join(new.elements())[:20]!r} came")
    failures.extend(f"{name}: {p}" for p in problems)
    return not problems


def main(argv):
    args, out, files = corpus_runner.walk_setup(argv, with_passwords=False)
    script = out / "type.txt"
    script.write_text(SCRIPT)
    with_text = [f for f in files if (text(f, f) or "").split()]

    failures, known = [], []
    counted = passed = 0

    def typed(f, r):
        nonlocal counted, passed
        name = f"{f.parent.name}/{f.name}"
        found = []
        line = r.stdout.splitlines()[0] if r is not None and r.stdout else ""
        saved = re.search(r'"saved":"([^"]+)"', line)
        if r is not None and '"unknown":"caret"' in line:
            return  # no run of four characters to type into
        counted += 1
        if r is None:
            found.append(f"{name}: the gesture run hung")
        elif '"ok":true' not in line:
            found.append(f"{name}: the gesture run failed ({r.stderr[-300:]})")
        elif '"unknown"' in line:
            found.append(f"{name}: a step of the gesture found nothing to act on ({line.strip()})")
        elif saved is None:
            found.append(f"{name}: the save failed")
        elif check(name, f, pathlib.Path(saved.group(1)), found):
            passed += 1
        for reason in found:
            (known if f.name in KNOWN else failures).append(reason)

    corpus_runner.probe_each([args.probe, "--gesture", str(script), "--save", str(out / "saved-{run}")], with_text,
                             typed, args.jobs, timeout=TIMEOUT_S)
    for line in known:
        print("KNOWN", line, "--", KNOWN[line.split(": ", 1)[0].split("/")[-1]])
    for line in failures:
        print("FAIL", line)
    share = passed / counted if counted else 1.0
    print(f"{len(files)} files, {len(with_text)} first pages with words, {counted} typed into, {passed} passed "
          f"({share:.1%}), {len(known)} known, {len(failures)} failures")
    return 0 if share >= 0.9 and not failures else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
