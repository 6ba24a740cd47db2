#!/usr/bin/env python3
"""Text editing over the corpus, page 1 of every file with text: "Edit text..." answered OK
unchanged leaves the content byte for byte; the caret put into the first run of four characters
or more, Select all, Delete and Undo give the content back byte for byte; the save passes
qpdf --check with no more fault than the source and pdftotext reads the same page 1 as in the
source (or as in the file saved without an edit); the first text block's editor answered OK
unchanged leaves the content as it was; a line added at (72, 72) is found there by pdftotext, or
is refused with a message when the page's first font cannot show it.

Usage: textedit_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import json
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402
from probe_walk import password_of  # noqa: E402

TIMEOUT_S = 120
# Common letters: subset fonts hold them more often than not.
ADDED = "onset"
OPS = f"rewrite-all;caret long 0;selectall;delete;undo;block 0;add 72 72 12 {ADDED}"


def qpdf_fault(path, source=None):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def page1_text(path, password, source=None):
    r = corpus_runner.run(["pdftotext", "-q", "-f", "1", "-l", "1"] + (["-upw", password] if password else []) +
                          [str(path), "-"], timeout=TIMEOUT_S, source=source)
    return None if r is None or r.returncode != 0 else r.stdout


def page1_words(path):
    """Page 1's words of pdftotext -bbox: (text, xMin, yMax) each; None when Poppler does not read
    the page's content to its end."""
    r = corpus_runner.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", str(path), "-"], timeout=TIMEOUT_S)
    if r is None or r.returncode != 0 or "Syntax Error" in (r.stderr or ""):
        return None, 0, 0
    page = re.search(r'<page width="([-0-9.]+)" height="([-0-9.]+)"', r.stdout)
    width, height = float(page.group(1)), float(page.group(2))
    words = [(m.group(5), float(m.group(1)), float(m.group(4))) for m in re.finditer(
        r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>', r.stdout)]
    return words, width, height


def main():
    args, out, files = corpus_runner.walk_setup()
    # Files that need a password are opened by the other walks; the text ones keep to open files.
    files = [f for f in files if not password_of(f)]

    def check(path, r):
        if r is None:
            return ("fail", f"{path.name}: the probe hung")
        try:
            line = json.loads(r.stdout.splitlines()[0])
        except (ValueError, IndexError):
            return ("fail", f"{path.name}: no probe line")
        if not line.get("ok") and not line.get("steps"):
            return ("skip", "")
        steps = line["steps"]
        if len(steps) < 7:
            return ("fail", f"{path.name}: {len(steps)} steps")
        if not steps[0]["ok"] or not steps[0]["identical"]:
            return ("fail", f"{path.name}: Edit text... unchanged rewrote the content {steps[0]}")
        if not steps[1]["ok"]:
            return ("empty", "")  # no run to put the caret into
        for s in steps[2:5]:
            if not s["ok"]:
                return ("fail", f"{path.name}: {s['op']}: {s.get('error')}")
        if not steps[4]["identical"]:
            return ("fail", f"{path.name}: Undo after Select all and Delete left other content")
        if not steps[5]["ok"] and steps[5].get("error") != "no such block":
            return ("fail", f"{path.name}: block 0: {steps[5].get('error')}")
        if steps[5]["ok"] and not steps[5]["identical"]:
            return ("fail", f"{path.name}: the block editor answered OK unchanged rewrote the content")
        added = steps[6]
        if not added["ok"] and not added.get("messages") and added.get("error") != "no font on the page":
            return ("fail", f"{path.name}: add refused without a message: {added.get('error')}")
        saved = line.get("saved")
        if not saved:
            return ("fail", f"{path.name}: not saved")
        if qpdf_fault(saved) > qpdf_fault(path, source=path):
            return ("fail", f"{path.name}: qpdf --check finds more")
        # A source Poppler reads no text from (damaged beyond its repair) has nothing to compare.
        text, before = page1_text(saved, None), page1_text(path, None, source=path)
        if added["ok"] and before and before.strip():
            # The added line stands at (72, 72) of a page that reaches there (pdftotext measures
            # from the top); the rest of the page reads as before once its line is taken out
            # (pdftotext may join it to a block: empty lines are not compared then).
            words, width, height = page1_words(saved)
            found = [w for w in (words or []) if w[0] == ADDED]
            if words is not None and width > 100 and height > 100 and \
                    not any(abs(x - 72) <= 1 and abs(height - y - 72) <= 12 for _, x, y in found):
                return ("fail", f"{path.name}: pdftotext does not find the added line at (72, 72): {found}")
            text, before = without_added(text), without_added(before)
        strip = without_added if added["ok"] else (lambda t: t)
        if before and before.strip() and text != before and text != strip(page1_text(unchanged_save(path), None)):
            return ("fail", f"{path.name}: pdftotext reads another page 1")
        return ("pass", "")

    def without_added(text):
        """The lines but the added one and empty ones."""
        if not text:
            return text
        return "\n".join(line for line in text.splitlines() if line.strip() and line.strip() != ADDED)

    def unchanged_save(path):
        """The file saved without an edit: what a save alone changes (field appearances written,
        a damaged file repaired) is no edit's doing."""
        folder = out / ("unchanged-" + path.stem)
        corpus_runner.run([args.probe, "--save", str(folder), str(path)], timeout=TIMEOUT_S)
        return folder / (path.stem + ".pdf")

    argv = [args.probe, "--textop", OPS, "--save", str(out / "saved-{run}")]
    results = corpus_runner.probe_each(argv, files, check, args.jobs)
    counts = {"pass": 0, "fail": 0, "skip": 0, "empty": 0}
    for state, message in results:
        counts[state] += 1
        if message:
            print(message)
    print(f"{len(files)} files: {counts['pass']} passed, {counts['fail']} failed, {counts['empty']} without a run "
          f"to edit, {counts['skip']} not opened")
    return 1 if counts["fail"] else 0


if __name__ == "__main__":
    sys.exit(main())
