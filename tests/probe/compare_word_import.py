#!/usr/bin/env python3
"""The whole Word import (read, lay out, write the PDF) on the committed Word fixtures.

For every tests/fixtures/word/*.doc, `pdfprobe --word FILE --word-pdf OUT` must write a PDF that
qpdf --check passes; its pages are the paper plus 20 points (the box one unit smaller, as the
canvas writes it); pdftotext holds antiword's body words in reading order; its page count is
within one of LibreOffice's PDF of the same file (libreoffice/NAME.pdf, made once with
`soffice --headless --convert-to pdf` and committed) and at every page end the running word
count is within 5 % of the document's words of LibreOffice's; every face pdffonts lists is an
embedded TrueType font with WinAnsi encoding; left-aligned body lines start at the page's left
margin (the fixtures set no indents the reader takes); the two-column section lies in two x
bands; the inline pictures keep their pixel sizes (pdfimages -list against the inserted files).
Damaged and hostile files (HOSTILE_DIR/hostile-*.doc) must be laid out and written, or refused
with a message, within the time limit.

Usage: compare_word_import.py PDFPROBE FIXTURE_DIR [HOSTILE_DIR]
"""
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image

sys.path.insert(0, str(Path(__file__).parent))
from compare_word import normalise, oracle_words  # noqa: E402

MM_PER_PT = 25.39995 / 72
# Pages LibreOffice starts with a paragraph's "page break before", which the reader does not take
# (it reads page breaks as characters only): the page count differs by more than one there.
PAGE_BREAKS_NOT_READ = {'headers.doc'}


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, timeout=120, **kw)


def page_words(pdf):
    """Words of each page in reading order; tab leaders dropped, capitals and small capitals
    compared without case."""
    pages = run(['pdftotext', str(pdf), '-']).stdout.split('\f')
    if pages and not pages[-1].strip():
        pages = pages[:-1]
    return [[w.lower() for w in normalise(re.sub(r'[.\-_]{3,}', ' ', p))] for p in pages]


def is_subsequence(needle, hay):
    it = iter(hay)
    return all(any(w == h for h in it) for w in needle)


def line_starts(pdf):
    """(page, xMin, yMin, xMax, text) of every line pdftotext -bbox-layout finds."""
    out = run(['pdftotext', '-bbox-layout', str(pdf), '-']).stdout
    lines = []
    page = 0
    for token in re.finditer(r'<page |<line xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)"[^>]*>(.*?)</line>', out, re.S):
        if token.group(0).startswith('<page'):
            page += 1
        else:
            text = ' '.join(re.findall(r'>([^<]*)</word>', token.group(4)))
            lines.append((page, float(token.group(1)), float(token.group(2)), float(token.group(3)), text))
    return lines


def check_file(probe, path, wanted, failures, tmp):
    name = path.name
    pdf = tmp / (path.stem + '.pdf')

    def fail(text):
        failures.append(f'{name}: {text}')

    out = run([probe, '--word', str(path), '--word-pdf', str(pdf), '--seed', '1'])
    if out.returncode != 0 or not pdf.exists():
        fail(f'no PDF ({out.returncode}): {out.stdout[:300]} {out.stderr[-300:]}')
        return
    head = json.loads(run([probe, '--word', str(path)]).stdout.splitlines()[0])
    check = run(['qpdf', '--check', str(pdf)])
    if check.returncode != 0:
        fail(f'qpdf --check: {check.stdout[-300:]}')

    # Page size: the paper in points plus 20, the box one unit less.
    pw, ph = head['page']['printer']
    want = f'{pw * 72 // 600 + 19} x {ph * 72 // 600 + 19} pts'
    info = run(['pdfinfo', str(pdf)]).stdout
    if want not in info:
        fail(f'page size: expected {want}: {info}')

    # Body words in reading order.
    ours = page_words(pdf)
    flat = [w for p in ours for w in p]
    words = [w.lower() for w in oracle_words('antiword', path, set(wanted.get('drop', [])))]
    for area in head['areas'][1:]:
        body = [w.lower() for w in normalise(head['areas'][0]['text'])]
        for w in (w.lower() for w in normalise(area['text'])):
            if w in words and w not in body:
                words.remove(w)
    if not is_subsequence(words, flat):
        fail(f'antiword words not in order:\n  ours   {" ".join(flat)[:400]}\n  theirs {" ".join(words)[:400]}')

    # Pages against LibreOffice.
    lo = path.parent / 'libreoffice' / (path.stem + '.pdf')
    if lo.exists() and name not in PAGE_BREAKS_NOT_READ:
        theirs = page_words(lo)
        if abs(len(theirs) - len(ours)) > 1:
            fail(f'{len(ours)} pages, LibreOffice {len(theirs)}')
        total = max(1, sum(len(p) for p in theirs))
        a = b = 0
        for i in range(min(len(ours), len(theirs)) - 1):
            a += len(ours[i])
            b += len(theirs[i])
            if abs(a - b) > 0.05 * total:
                fail(f'page {i + 1} ends after {a} words, LibreOffice after {b} (of {total})')
    elif not lo.exists():
        fail(f'no LibreOffice PDF {lo}')

    # Fonts embedded as TrueType with WinAnsi (characters outside Windows-1252 through the same
    # face as an Identity-H font).
    fonts = run(['pdffonts', str(pdf)]).stdout.splitlines()[2:]
    if not any(re.search(r'\sTrueType\s+WinAnsi\s+yes\s', line) for line in fonts):
        fail(f'no embedded TrueType WinAnsi font: {fonts}')
    for line in fonts:
        if not re.search(r'(\sTrueType\s+WinAnsi|CID TrueType\s+Identity-H)\s+yes\s', line):
            fail(f'font not embedded TrueType: {line}')

    # Left-aligned lines start at the left margin.
    margin = head['page']['left'] / MM_PER_PT
    starts = line_starts(pdf)
    body = [x for (page, x, y, _, _) in starts if page == 1]
    if body and abs(min(body) - margin) > 1:
        fail(f'first column starts at {min(body):.2f}, margin {margin:.2f}')

    for want in wanted.get('lines', []):
        if 'columns' in want:
            n, gap = want['columns']
            width = head['page']['width'] - head['page']['left'] - head['page']['right']
            second = margin + ((width - gap * (n - 1)) / n + gap) / MM_PER_PT
            if not any(abs(x - second) <= 2 for (page, x, y, _, _) in starts):
                fail(f'no line starts in the second column at {second:.2f}: {sorted(set(round(l[1]) for l in starts))}')
        if want.get('format') == 2:
            # A right-aligned line ends at the right margin.
            right = (head['page']['width'] - head['page']['right']) / MM_PER_PT
            ends = [l[3] for l in starts if l[4] == want['text']]
            if not ends or abs(ends[0] - right) > 2:
                fail(f'{want["text"]!r} ends at {ends}, the right margin at {right:.2f}')

    # Inline pictures at their pixel sizes.
    picture = wanted.get('picture')
    if picture and 'file' in picture:
        source = path.parent / picture['file']
        if source.suffix in ('.jpg', '.png'):
            w, h = Image.open(source).size
            listed = run(['pdfimages', '-list', str(pdf)]).stdout
            if not re.search(rf'image\s+{w}\s+{h}\s', listed):
                fail(f'picture {source.name} ({w} x {h}) not in pdfimages -list:\n{listed}')


def main():
    probe, fixtures = sys.argv[1], Path(sys.argv[2])
    hostile = Path(sys.argv[3]) if len(sys.argv) > 3 else None
    fixturesets = json.loads((fixtures / 'fixtures.json').read_text())
    failures = []
    with tempfile.TemporaryDirectory() as tmpname:
        tmp = Path(tmpname)
        for path in sorted(fixtures.glob('*.doc')):
            check_file(probe, path, fixturesets.get(path.name, {}), failures, tmp)
        if hostile:
            for path in sorted(hostile.glob('hostile-*.doc')):
                pdf = tmp / 'hostile.pdf'
                try:
                    out = run([probe, '--word', str(path), '--word-pdf', str(pdf)])
                except subprocess.TimeoutExpired:
                    failures.append(f'{path.name}: time limit')
                    continue
                if 'AddressSanitizer' in out.stderr or 'runtime error' in out.stderr or not out.stdout.startswith('{'):
                    failures.append(f'{path.name}: {out.stderr[-400:]}')
                elif pdf.exists() and run(['qpdf', '--check', str(pdf)]).returncode != 0:
                    failures.append(f'{path.name}: written PDF fails qpdf --check')
                pdf.unlink(missing_ok=True)
    for f in failures:
        print(f)
    print(f'{len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
