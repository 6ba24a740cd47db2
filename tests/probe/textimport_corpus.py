#!/usr/bin/env python3
"""Imports a text file into each corpus file through the probe and checks the save.

The text is 100 numbered UTF-8 lines (with its byte-order mark) full of umlauts and sharp s,
imported as File > "Import text file..." does in Liberation Serif 12, embedded. For every PDF of
a folder that the program opens (files that need a password are left out) the save passes when

- qpdf --check finds no more fault in it than in the source,
- it has two pages more than the document had (61 lines fill a page at 12 points),
- pdftotext reads the 100 lines in order on those two pages, every umlaut as it was,
- pdffonts lists Liberation Serif embedded on them, and
- MuPDF's structured text puts the first line's first character at the left margin (54) on the
  first baseline (776 above the bottom of the A4 page the import appends).

Every failure that KNOWN does not list fails the walk. Prints one line a failure and the counts.

Usage: textimport_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import json
import pathlib
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
from compare_annotations import qpdf_severity  # noqa: E402

TIMEOUT_S = 120
LINES = [f"Zeile {i:03d}: Grüße aus Köln, Äpfel und Öl für Übermut, Maß ÄÖÜäöüß" for i in range(1, 101)]
FACE = "Liberation Serif"

# Files the import does not pass on, and why. Listed on every run, failing none.
KNOWN = {
    "issue-1503.pdf": "Poppler cannot make the source's page 11 (its contents are a number), kept as it was, "
                      "and then reads no text or font on the pages after it; MuPDF reads the 100 lines",
}


def qpdf_fault(path, source=None):
    r = corpus_runner.run(["qpdf", "--check", str(path)], timeout=TIMEOUT_S, source=source)
    return 2 if r is None else qpdf_severity(r.returncode)


def tool(argv):
    r = corpus_runner.run(argv, timeout=TIMEOUT_S)
    return None if r is None or r.returncode != 0 else r.stdout


def first_character(saved, page):
    """(x, y from the bottom) of the first character MuPDF finds on page, or None."""
    out = tool(["mutool", "draw", "-q", "-F", "stext", "-o", "-", str(saved), str(page)])
    height = re.search(r'<page [^>]*height="([0-9.]+)"', out or "")
    char = re.search(r'<char [^>]*x="([-0-9.]+)" y="([-0-9.]+)"', out or "")
    if not height or not char:
        return None
    return float(char.group(1)), float(height.group(1)) - float(char.group(2))


def check(source, line, saved):
    problems = []
    if qpdf_fault(saved) > qpdf_fault(source, source):
        problems.append("qpdf --check finds more fault in the save than in the source")
    pages = line.get("pages", 0)
    if pages != line.get("before", -1) + 2:
        problems.append(f"{line.get('before')} pages became {pages}, not two more")
        return problems
    first = pages - 1
    text = tool(["pdftotext", "-q", "-enc", "UTF-8", "-f", str(first), "-l", str(pages), str(saved), "-"])
    got = [l.strip() for l in (text or "").splitlines() if l.strip()]
    if got != LINES:
        wrong = next((i for i, (a, b) in enumerate(zip(got, LINES)) if a != b), min(len(got), len(LINES)))
        problems.append(f"pdftotext reads {len(got)} lines, line {wrong + 1} "
                        f"{got[wrong] if wrong < len(got) else None!r}")
    fonts = tool(["pdffonts", "-f", str(first), "-l", str(pages), str(saved)]) or ""
    if not any(re.match(r"(?:[A-Z]{6}\+)?" + re.escape(FACE) + r"\s", l) and " yes " in l for l in fonts.splitlines()):
        problems.append(f"pdffonts lists no embedded {FACE} on the new pages")
    place = first_character(saved, first)
    if place is None or abs(place[0] - 54) > 0.01 or abs(place[1] - 776) > 0.01:
        problems.append(f"the first character stands at {place}, not (54, 776)")
    return problems


def main(argv):
    args, out, files = corpus_runner.walk_setup(argv, with_passwords=False)
    lines = out / "lines.txt"
    lines.write_text("\n".join(LINES) + "\n", encoding="utf-8-sig")

    saved_as = {f: out / f"saved-{i}.pdf" for i, f in enumerate(files)}
    failures, known, notopened = [], [], []
    passed = 0

    def imported(f, r):
        nonlocal passed
        name = f"{f.parent.name}/{f.name}"
        first = r.stdout.splitlines()[0] if r is not None and r.stdout else ""
        try:
            line = json.loads(first)
        except ValueError:
            line = {}
        found = []
        if r is None:
            found.append("the import hung")
        elif any(m in r.stderr for m in corpus_runner.SANITIZER_MARKS):
            found.append(f"a sanitizer report ({r.stderr[-300:]})")
        elif line.get("opened") is False:
            notopened.append(name)
            return
        elif not line.get("saved"):
            found.append(f"the import or its save failed ({first.strip()[:300]})")
        else:
            found += check(f, line, saved_as[f])
        if not found:
            passed += 1
        for reason in found:
            (known if f.name in KNOWN else failures).append(f"{name}: {reason}")

    def argv_of(f):
        return [args.probe, "--import-text", str(lines), "--font", FACE, "--size", "12", "--embed", "--save",
                str(saved_as[f])]

    corpus_runner.probe_each(argv_of, files, imported, args.jobs, batch=1, timeout=TIMEOUT_S)
    for line in known:
        print("KNOWN", line, "--", KNOWN[line.split(": ", 1)[0].split("/")[-1]])
    for line in failures:
        print("FAIL", line)
    if notopened:
        print("NOT OPENED", ", ".join(notopened))
    print(f"{len(files)} files, {len(notopened)} not opened, {passed} passed, {len(known)} known, "
          f"{len(failures)} failures")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
