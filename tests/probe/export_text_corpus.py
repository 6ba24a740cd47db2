#!/usr/bin/env python3
"""File > Export's text on every corpus file that opens, against pdftotext -layout.

The probe's --export-text (96 dpi, zoom 100) writes each file's text; a file passes when its
words (Latin ligatures spelled out, as pdftotext writes them), counted with their repeats, meet
Poppler's: recall and precision at least 0.95, and the words in the same order (the longest
common subsequence of the first 2,000 words of each, over the longer of the two) at least 0.9.
Files Poppler finds no words in pass when ours has none either. At least 95 % of the files that
open, but the KNOWN ones, must pass; every failure is named. The fixture checks of text_fixtures.py (a LibreOffice
sheet's CSV, skipped when LibreOffice Calc is missing; a Tesseract scan's invisible text) run first
and must pass.

Usage: export_text_corpus.py PDFPROBE FOLDER OUTDIR [--jobs N] [FILE_NAME...]"""
import collections
import json
import pathlib
import resource
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402
import text_fixtures  # noqa: E402

TIMEOUT_S = 300
ORDER_WORDS = 2000

# Files whose text differs from Poppler's for a reason outside a fault of the export, and why.
# Listed on every run, failing none; counted apart.
_NARROW = "word gaps narrower than a space of the pane's font write no space (the line builder's gap rule)"
_SPLIT = "runs of one or a few characters starting past the pane font's line end get a space before them"
_NONE = "Poppler reads no words; the repaired file's text is exported"
_ARABIC = "Arabic: Poppler writes it in visual order with direction marks"
KNOWN = {
    "003-pdflatex-image_pdflatex-image.pdf": _NARROW,
    "009-pdflatex-geotopo_GeoTopo-komprimiert.pdf": _NARROW,
    "021-pdfa_crazyones-pdfa.pdf": _NARROW,
    "issue-202.pdf": _NARROW,
    "011-google-doc-document_google-doc-document.pdf": _SPLIT,
    "022-pdfkit_pdfkit.pdf": _SPLIT,
    "007-imagemagick-images_imagemagick-images.pdf": "the text lies outside the 3.84-point page: Poppler drops it",
    "017-unreadable-meta-data_unreadablemetadata.pdf": _NONE,
    "bad26.pdf": _NONE,
    "bad27.pdf": _NONE,
    "012-libreoffice-form_libreoffice-form.pdf": "the values are in form fields, which the page text leaves out",
    "015-arabic_habibi.pdf": _ARABIC,
    "015-arabic_habibi-rotated.pdf": _ARABIC,
    "015-arabic_habibi-oneline-cmap.pdf": _ARABIC,
}


def lcs_length(x, y):
    """The length of the longest common subsequence of two word lists (bit-parallel, one bit per
    word of y). difflib's matching blocks are not one: on text that repeats a paragraph, one
    early mismatch makes them skip most of the page."""
    masks = {}
    for i, word in enumerate(y):
        masks[word] = masks.get(word, 0) | (1 << i)
    full = (1 << len(y)) - 1
    v = full
    for word in x:
        u = v & masks.get(word, 0)
        v = ((v + u) | (v - u)) & full
    return len(y) - bin(v).count("1")


# pdftotext spells out the Latin ligatures (U+FB00 to U+FB06) a font's glyph names give; ours keeps
# the character the glyph names. The words are the same either way.
LIGATURES = {0xFB00: "ff", 0xFB01: "fi", 0xFB02: "fl", 0xFB03: "ffi", 0xFB04: "ffl", 0xFB05: "st", 0xFB06: "st"}


def words(text):
    return text.translate(LIGATURES).split()


def scores(ours, theirs):
    """(recall, precision, order) of our words against Poppler's."""
    a, b = collections.Counter(ours), collections.Counter(theirs)
    common = sum((a & b).values())
    recall = common / len(theirs) if theirs else 1.0
    precision = common / len(ours) if ours else (1.0 if not theirs else 0.0)
    x, y = ours[:ORDER_WORDS], theirs[:ORDER_WORDS]
    order = lcs_length(x, y) / max(len(x), len(y)) if x or y else 1.0
    return recall, precision, order


def main(argv):
    args, out, files = corpus_runner.walk_setup(argv, with_passwords=False)
    fixtures = out / "fixtures"
    fixtures.mkdir()
    fixture_problems = text_fixtures.check_all(args.probe, fixtures)
    failures = []
    known = []
    counted = passed = 0

    def compare(f, r):
        nonlocal counted, passed
        name = f"{f.parent.name}/{f.name}"
        line = r.stdout.splitlines()[0] if r is not None and r.stdout else ""
        try:
            result = json.loads(line)
        except ValueError:
            failures.append(f"{name}: the probe {'hung' if r is None else 'failed'} ({(r.stderr if r else '')[-300:]})")
            counted += 1
            return
        if result.get("pages", 0) == 0:
            return  # does not open
        counted += 1
        if not result.get("ok"):
            failures.append(f"{name}: the export failed: {result.get('message')}")
            return
        ours = words(pathlib.Path(result["export"]).read_text(encoding="utf-8", errors="replace"))
        poppler = corpus_runner.run(["pdftotext", "-q", "-layout", "-enc", "UTF-8", str(f), "-"], timeout=TIMEOUT_S,
                                    source=f)
        if poppler is None or poppler.returncode != 0:
            counted -= 1  # nothing to compare with
            return
        recall, precision, order = scores(ours, words(poppler.stdout))
        good = recall >= 0.95 and precision >= 0.95 and order >= 0.9
        figures = f"recall {recall:.3f}, precision {precision:.3f}, order {order:.3f}"
        if f.name in KNOWN:
            counted -= 1
            known.append(f"{name}: {KNOWN[f.name]} ({'passes now' if good else figures})")
        elif good:
            passed += 1
        else:
            failures.append(f"{name}: {figures}")

    corpus_runner.probe_each(
        lambda f: [args.probe, "--export-text", str(out / "{run}" / "%s.txt")], files,
        lambda f, r: compare(f, r), args.jobs, timeout=TIMEOUT_S)
    for line in sorted(known):
        print("KNOWN", line)
    for line in sorted(failures):
        print("FAIL", line)
    for line in fixture_problems:
        print("FAIL fixture", line)
    usage = resource.getrusage(resource.RUSAGE_SELF), resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = sum(u.ru_utime + u.ru_stime for u in usage)
    share = passed / counted if counted else 1.0
    print(f"{len(files)} files, {counted + len(known)} opened, {len(known)} known, {passed} of the other {counted} "
          f"passed ({share:.1%}), {len(failures)} failures; "
          f"{cpu:.0f} CPU seconds")
    return 1 if share < 0.95 or fixture_problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
