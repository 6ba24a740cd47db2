#!/usr/bin/env python3
"""The Word reader on the committed Word fixtures, against outside readers.

For every tests/fixtures/word/*.doc: `pdfprobe --word --word-lines` must read it; its body text
must equal, word for word, what antiword and catdoc print (spaces, quotes and dashes normalised;
the list numbers, picture placeholders and field codes those tools add are left out); the
formats, page setup, header rules and pictures must be those fixtures.json says the source set
(pictures compared pixel for pixel, within JPEG rounding, with Pillow's decoding of the inserted
file); and every stream must equal python3-olefile's reading of the compound file.

Damaged and hostile files (HOSTILE_DIR/hostile-*.doc, made by make_hostile.py) must each give
a JSON line with a result or a message, in the time limit and without a sanitizer report.

Usage: compare_word.py PDFPROBE FIXTURE_DIR [HOSTILE_DIR]
"""
import hashlib
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

import olefile
from PIL import Image

TOL_MM = 0.15


def normalise(text):
    text = text.replace('\u2018', "'").replace('\u2019', "'").replace('\u201c', '"').replace('\u201d', '"')
    text = text.replace('|', ' ')  # antiword's table rules
    text = text.replace('\u2013', '-').replace('\u2014', '-').replace('\u00a0', ' ')
    words = text.split()
    return [w for w in words if w != '[pic]' and not re.fullmatch(r'\d+[.)]', w)]


def oracle_words(tool, path, drop):
    if tool == 'antiword':
        out = subprocess.run(['antiword', '-m', 'UTF-8.txt', str(path)], capture_output=True, text=True)
    else:
        out = subprocess.run(['catdoc', '-d', 'utf-8', str(path)], capture_output=True, text=True)
    words = normalise(out.stdout)
    return [w for w in words if w not in drop]


def remove_run(words, run):
    """words without the first occurrence of the word sequence run (a header's text)."""
    n = len(run)
    for i in range(len(words) - n + 1):
        if n and words[i:i + n] == run:
            return words[:i] + words[i + n:]
    return words


def near(a, b):
    return abs(a - b) <= TOL_MM


def check_file(probe, path, spec, failures):
    name = path.name
    out = subprocess.run([probe, '--word', '--word-lines', str(path)], capture_output=True, text=True, timeout=120)
    lines = [json.loads(l) for l in out.stdout.splitlines() if l.startswith('{')]
    if out.returncode != 0 or not lines or not lines[0].get('result'):
        failures.append(f'{name}: not read ({out.returncode}): {out.stdout[:300]} {out.stderr[-300:]}')
        return
    head, model = lines[0], lines[1:]

    def fail(text):
        failures.append(f'{name}: {text}')

    # Text against the outside readers.
    body = normalise(head['areas'][0]['text'])
    others = [normalise(a['text']) for a in head['areas'][1:] if a['text'].strip()]
    for tool in spec.get('oracles', ['antiword', 'catdoc']):
        words = oracle_words(tool, path, set(spec.get('drop', [])))
        for run in others:
            words = remove_run(words, run)
        if words != body:
            fail(f'text differs from {tool}:\n  ours   {" ".join(body)[:400]}\n  theirs {" ".join(words)[:400]}')

    # Streams against olefile.
    ole = olefile.OleFileIO(str(path))
    theirs = {'/'.join(entry): hashlib.md5(ole.openstream(entry).read()).hexdigest() for entry in ole.listdir()}
    ours = {s['path']: s['md5'] for s in head['streams']}
    if ours != theirs:
        fail(f'streams differ from olefile: ours {sorted(ours.items())} theirs {sorted(theirs.items())}')

    def line_with(text):
        for l in model:
            runs = ''.join(r['text'] for r in l['runs'])
            if text in runs:
                return l
        return None

    for want in spec.get('runs', []):
        found = None
        for l in model:
            for r in l['runs']:
                if want['text'] in r['text']:
                    found = r
                    break
            if found:
                break
        if not found:
            fail(f'no run holds {want["text"]!r}')
            continue
        for key in ('style', 'color', 'face'):
            if key in want and found[key] != want[key]:
                fail(f'run {want["text"]!r}: {key} {found[key]!r}, expected {want[key]!r}')
        if 'size' in want and abs(found['size'] - want['size']) > 0.01:
            fail(f'run {want["text"]!r}: size {found["size"]}, expected {want["size"]}')
        for bit in want.get('ops_bits', []):
            if not (found['ops'] >> bit) & 1:
                fail(f'run {want["text"]!r}: ops {found["ops"]:#x} lacks bit {bit}')
        if found['w_mm'] <= 0 or found['h_mm'] <= 0:
            fail(f'run {want["text"]!r}: not measured')

    for want in spec.get('lines', []):
        l = line_with(want['text'])
        if not l:
            fail(f'no line holds {want["text"]!r}')
            continue
        for key in ('format', 'zeilenabtyp', 'aufztyp', 'break'):
            if key in want and l[key] != want[key]:
                fail(f'line {want["text"]!r}: {key} {l[key]}, expected {want[key]}')
        for key in ('ezlinks', 'ezrechts', 'ezlinksfl', 'abvor', 'abnach', 'zeilenab'):
            if key in want and not near(l[key], want[key]):
                fail(f'line {want["text"]!r}: {key} {l[key]}, expected {want[key]}')
        if 'tabs' in want:
            tabs = l['tabs']
            if len(tabs) != len(want['tabs']) or any(not near(a[0], b[0]) or a[1:] != b[1:] for a, b in zip(tabs, want['tabs'])):
                fail(f'line {want["text"]!r}: tabs {tabs}, expected {want["tabs"]}')
        cell = l['cell']
        for key in ('cols', 'col', 'bk', 'transp'):
            if key in want and cell[key] != want[key]:
                fail(f'line {want["text"]!r}: cell {key} {cell[key]}, expected {want[key]}')
        if 'width' in want and not near(cell['width'], want['width']):
            fail(f'line {want["text"]!r}: cell width {cell["width"]}, expected {want["width"]}')
        if 'columns' in want:
            cols = l['columns']
            if cols[0] != want['columns'][0] or not near(cols[1], want['columns'][1]):
                fail(f'line {want["text"]!r}: columns {cols}, expected {want["columns"]}')

    if 'page' in spec:
        for key, value in spec['page'].items():
            if not near(head['page'][key], value):
                fail(f'page {key} {head["page"][key]}, expected {value}')
    if 'onall' in spec:
        got = [a['onall'] for a in head['areas'][1:7]]
        if got != spec['onall']:
            fail(f'onall {got}, expected {spec["onall"]}')
    for area, text in spec.get('areas', {}).items():
        if normalise(head['areas'][int(area)]['text']) != normalise(text):
            fail(f'area {area}: {head["areas"][int(area)]["text"]!r}, expected {text!r}')

    if 'picture' in spec:
        want = spec['picture']
        pics = [p for l in model for p in l['pictures']]
        if len(pics) != 1:
            fail(f'{len(pics)} pictures, expected 1')
        else:
            p = pics[0]
            if not near(p['w_mm'], want['w_mm']) or not near(p['h_mm'], want['h_mm']):
                fail(f'picture {p["w_mm"]} x {p["h_mm"]} mm, expected {want["w_mm"]} x {want["h_mm"]}')
            if (p['px_w'], p['px_h']) != (want['px_w'], want['px_h']):
                fail(f'picture {p["px_w"]} x {p["px_h"]} pixels, expected {want["px_w"]} x {want["px_h"]}')
            if 'file' not in want:
                check_ink(probe, path, want['ink'], fail)
                return
            pixels = Path(tempfile.mkdtemp()) / (path.stem + '.ppm')
            subprocess.run([probe, '--word', '--word-picture', str(pixels), str(path)], capture_output=True, timeout=120)
            if not pixels.exists():
                fail('picture pixels not written')
            else:
                ours_img = Image.open(pixels).convert('RGB')
                pixels.unlink()
                pixels.parent.rmdir()
                theirs_img = Image.open(path.parent / want['file']).convert('RGB')
                worst = max(abs(a - b) for pa, pb in zip(ours_img.getdata(), theirs_img.getdata()) for a, b in zip(pa, pb))
                if ours_img.size != theirs_img.size or worst > 2:
                    fail(f'picture pixels differ from Pillow (largest channel difference {worst})')


def check_ink(probe, path, ink, fail):
    """The played metafile covers as much of the picture with each colour as its shapes do."""
    pixels = Path(tempfile.mkdtemp()) / (path.stem + '.ppm')
    subprocess.run([probe, '--word', '--word-picture', str(pixels), str(path)], capture_output=True, timeout=120)
    if not pixels.exists():
        fail('metafile pixels not written')
        return
    img = Image.open(pixels).convert('RGB')
    pixels.unlink()
    pixels.parent.rmdir()
    data = list(img.getdata())
    share = {'blue': sum(1 for r, g, b in data if b > 200 and r < 60 and g < 60) / len(data),
             'red': sum(1 for r, g, b in data if r > 200 and g < 60 and b < 60) / len(data)}
    for colour, want in ink.items():
        if abs(share[colour] - want) > 0.03:
            fail(f'metafile {colour} covers {share[colour]:.3f}, the shapes {want:.3f}')


def main():
    probe, folder = sys.argv[1], Path(sys.argv[2])
    specs = json.loads((folder / 'fixtures.json').read_text(encoding='utf-8'))
    failures = []
    for name, spec in sorted(specs.items()):
        check_file(probe, folder / name, spec, failures)
    hostile = sorted(Path(sys.argv[3]).glob('hostile-*.doc')) if len(sys.argv) > 3 else []
    for path in hostile:
        try:
            out = subprocess.run([probe, '--word', str(path)], capture_output=True, text=True, timeout=60)
        except subprocess.TimeoutExpired:
            failures.append(f'{path.name}: no answer in 60 s')
            continue
        lines = [json.loads(l) for l in out.stdout.splitlines() if l.startswith('{')]
        if out.returncode != 0 or len(lines) != 1 or 'ERROR' in out.stderr:
            failures.append(f'{path.name}: exit {out.returncode}: {out.stderr[-500:]}')
        elif not lines[0]['result'] and not lines[0]['message']:
            failures.append(f'{path.name}: refused without a message')
    for f in failures:
        print('FAIL', f)
    print(f'{len(specs)} Word fixtures, {len(hostile)} hostile files, {len(failures)} failures')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
