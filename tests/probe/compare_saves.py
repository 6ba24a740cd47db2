#!/usr/bin/env python3
"""Saves every corpus file that opens, unchanged and edited (pdfprobe --save --edit), and checks
each written file against the source with outside tools:

- qpdf --check: no error, and no warning unless the source has warnings of its own;
- the page count of pdfinfo (one page fewer after the edit, which deletes the last page of two
  or more);
- pdftotext text, pdffonts and pdfimages -list equal to the source's (the edited file: the text
  and renders of the pages it kept, fonts and pictures a subset of the source's);
- each page rendered by Poppler equal to the source's page (rendercompare's rule);
- every reference of qpdf --json names an object that is present, unless the same reference
  dangled in the source;
- a protected source comes out protected (qpdf --is-encrypted);
- the unchanged save: pdfinfo's texts and dates (as moments), pdfdetach's files with their
  sizes, mutool show outline, pdfinfo -dests and the form values of qpdf --json (as qpdf reads
  them, line ends included) equal to the source's.

usage: compare_saves.py PDFPROBE RENDERCOMPARE FOLDER OUTDIR [--jobs N] [--dpi N] [--walk FILE]
With --walk (probe_walk's record), files the walk saw fail to open are not run again.
Prints one line per failed check and "N passed, N failed"; exits 1 when any check failed."""
import argparse
import datetime
import os
import json
import pathlib
import re
import shutil
import subprocess
import sys

import corpus_runner
from corpus_runner import TIMEOUT_S, run
from probe_walk import password_of, recorded_objects, take_walk_option

# Files whose only content object has a damaged header ("4 x obj") that the opening reads past.
CONTENT_HEADER_DAMAGED = {"bad26.pdf", "bad27.pdf"}


def pw(password):
    return ["--password=" + password] if password else []


def poppler_pw(password):
    return ["-upw", password] if password else []


def qpdf_check(path, password):
    r = run(["qpdf", "--check"] + pw(password) + [str(path)], source=path)
    return None if r is None else r.returncode


_PDFINFO = {}


def pdfinfo(path, password):
    """pdfinfo -isodates of path, asked once for the page count and the document's texts and dates
    (a written file is not changed after it is written)."""
    st = os.stat(path)
    key = (str(path), password, st.st_size, st.st_mtime_ns)
    if key not in _PDFINFO:
        _PDFINFO[key] = run(["pdfinfo", "-isodates"] + poppler_pw(password) + [str(path)], source=path)
    return _PDFINFO[key]


def page_count(path, password):
    r = pdfinfo(path, password)
    if r is None or r.returncode != 0:
        return None
    m = re.search(r"^Pages:\s+(\d+)", r.stdout, re.M)
    return int(m.group(1)) if m else None


def text_of(path, password, first=None, last=None):
    argv = ["pdftotext", "-q"] + poppler_pw(password)
    if first:
        argv += ["-f", str(first), "-l", str(last)]
    r = run(argv + [str(path), "-"], source=path)
    return None if r is None else r.stdout


def text_of_pages(path, password, first, last, pages):
    """pdftotext of pages first to last of a file of `pages` pages, cut from the text of the whole
    file, where every page ends in a form feed: the same text, and no second run of pdftotext
    (whose start-up costs more than most files' text). Asked alone when the form feeds do not
    count the pages."""
    whole = text_of(path, password)
    if whole is not None:
        parts = whole.split("\f")
        if len(parts) == pages + 1:
            return "".join(p + "\f" for p in parts[first - 1:last])
    return text_of(path, password, first, last)


# The form's standard fonts: appearances the save makes for fields without one show in them.
# A form's own Helvetica (/DR), and the save's form font (Arial), show once the save draws its
# fields and the form no longer asks readers to draw them.
FORM_FONTS = ("Helvetica Type 1 Custom no no no", "Helvetica Type 1 WinAnsi no no no",
              "ZapfDingbats Type 1 ZapfDingbats no no no", "Arial TrueType WinAnsi no no no")


def without_new_form_fonts(fonts_out, fonts_src):
    if fonts_out is None or fonts_src is None:
        return fonts_out
    return [f for f in fonts_out if f in fonts_src or f not in FORM_FONTS]


def fonts_of(path, password):
    r = run(["pdffonts"] + poppler_pw(password) + [str(path)], source=path)
    if r is None or r.returncode != 0:
        return None
    rows = r.stdout.splitlines()[2:]
    # The object number column is the writer's business; name, type, encoding and flags are not.
    return sorted(" ".join(row.split()[:-2]) for row in rows)


INFO_TEXTS = ("Title", "Subject", "Keywords", "Author", "Creator", "Producer")


def info_of(path, password):
    """pdfinfo's texts, and its dates as UTC moments (a date without a zone read as UTC)."""
    r = pdfinfo(path, password)
    if r is None or r.returncode != 0:
        return None
    values = {}
    for key in INFO_TEXTS:
        m = re.search(r"^%s:[ \t]*(.*)$" % key, r.stdout, re.M)
        values[key] = m.group(1).rstrip() if m else None
    for key in ("CreationDate", "ModDate"):
        m = re.search(r"^%s:\s*(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(Z|([+-])(\d\d):?(\d\d)?)?\s*$" % key,
                      r.stdout, re.M)
        if not m:
            values[key] = None
            continue
        moment = datetime.datetime(*(int(m.group(i)) for i in range(1, 7)), tzinfo=datetime.timezone.utc)
        if m.group(8):
            offset = datetime.timedelta(hours=int(m.group(9)), minutes=int(m.group(10) or 0))
            moment -= offset if m.group(8) == "+" else -offset
        values[key] = moment.isoformat()
    return values


def attachments_of(path, password, folder):
    """[(name, size)] of the embedded files pdfdetach lists and saves."""
    r = run(["pdfdetach", "-list"] + poppler_pw(password) + [str(path)])
    if r is None or r.returncode != 0:
        return None
    names = re.findall(r"^\s*\d+: (.*)$", r.stdout, re.M)
    files = []
    folder.mkdir(parents=True, exist_ok=True)
    for i, name in enumerate(names, 1):
        target = folder / str(i)
        run(["pdfdetach", "-save", str(i), "-o", str(target)] + poppler_pw(password) + [str(path)])
        files.append((name, target.stat().st_size if target.exists() else None))
    return files


def outline_of(path, password, source=False):
    """mutool show outline without the open/closed mark: items are written without /Count. A
    source MuPDF reads only with warnings (a damaged table) is no yardstick: None."""
    r = run(["mutool", "show"] + (["-p", password] if password else []) + [str(path), "outline"], source=path)
    if r is None or r.returncode != 0 or (source and re.search(r"warning|error", r.stderr)):
        return None
    return re.sub(r"(?m)^[-+|]", "", r.stdout)


def dests_of(path, password):
    r = run(["pdfinfo", "-dests"] + poppler_pw(password) + [str(path)], source=path)
    return None if r is None or r.returncode != 0 else r.stdout


def images_of(path, password):
    r = run(["pdfimages", "-list"] + poppler_pw(password) + [str(path)], source=path)
    if r is None or r.returncode != 0:
        return None
    rows = []
    for row in r.stdout.splitlines()[2:]:
        cols = row.split()
        if len(cols) > 12:
            del cols[10:12]  # object number and generation
        rows.append(" ".join(cols))
    return rows


def asks_for_appearances(path, password):
    """Whether the form asks readers to draw its fields (/NeedAppearances true, as qpdf reads it)."""
    r = run(["qpdf", "--json=2", "--json-key=acroform"] + pw(password) + [str(path)], source=path)
    try:
        return bool(json.loads(r.stdout)["acroform"].get("needappearances")) if r is not None else False
    except (ValueError, KeyError):
        return False


def lines_kept(text_src, text_out):
    """Every line of the source's text, in order, among the copy's lines."""
    out = iter((text_out or "").splitlines())
    return all(any(line == o for o in out) for line in (text_src or "").splitlines())


def field_values(path, password):
    """(full name, value) of each field qpdf lists; a button without a value reads /Off."""
    r = run(["qpdf", "--json=2", "--json-key=acroform"] + pw(password) + [str(path)], source=path)
    if r is None or r.returncode not in (0, 3):
        return None
    try:
        fields = json.loads(r.stdout)["acroform"]["fields"]
    except (ValueError, KeyError):
        return None
    return [(f["fullname"], "/Off" if f["value"] is None and f["fieldtype"] == "/Btn" else f["value"])
            for f in fields]


def page_sizes(path, password, last):
    """{page: (width, height)} in points as Poppler gives them."""
    r = run(["pdfinfo", "-f", "1", "-l", str(last)] + poppler_pw(password) + [str(path)], source=path)
    sizes = {}
    if r is not None:
        for m in re.finditer(r"^Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+)", r.stdout, re.M):
            sizes[int(m.group(1))] = (float(m.group(2)), float(m.group(3)))
    return sizes


def references(path, password):
    """(present object numbers, set of referenced numbers) from qpdf --json."""
    r = run(["qpdf", "--json=2", "--json-key=qpdf"] + pw(password) + [str(path)], source=path)
    if r is None or not r.stdout:
        return None
    try:
        objects = json.loads(r.stdout)["qpdf"][1]
    except (ValueError, KeyError, IndexError):
        return None
    present, named = set(), set()
    ref = re.compile(r"^(\d+) (\d+) R$")

    def walk(v):
        if isinstance(v, str):
            m = ref.match(v)
            if m:
                named.add(int(m.group(1)))
        elif isinstance(v, list):
            for x in v:
                walk(x)
        elif isinstance(v, dict):
            for x in v.values():
                walk(x)

    for key, value in objects.items():
        m = re.match(r"^obj:(\d+) \d+ R$", key)
        # qpdf lists an object it was asked for but could not find with the value null.
        if m and not (isinstance(value, dict) and value.get("value", 0) is None):
            present.add(int(m.group(1)))
        walk(value)
    return present, named


def renders(path, password, folder, dpi, first=None, last=None):
    """{page: file} of Poppler's render of the pages first to last (all without first); None on a
    hang. A source file is rendered whole once for every walk and pass (corpus_runner's cache)."""
    options = ["-r", dpi] + poppler_pw(password)
    if first and not corpus_runner._is_source(path):
        options += ["-f", first, "-l", last]
    status, pages = corpus_runner.pdftoppm(options, path, folder)
    if status is None:
        return None
    if first:
        pages = {p: f for p, f in pages.items() if first <= p <= last}
    return pages


def compare_renders(rendercompare, pairs):
    if not pairs:
        return []
    lines = "".join("%s\t%s\n" % (a, b) for a, b in pairs)
    r = subprocess.run([rendercompare, "--list"], input=lines, capture_output=True, text=True, timeout=TIMEOUT_S)
    return [line.split()[0] == "0" for line in r.stdout.splitlines()]


def walk_says_unopened(args, path):
    """True when the walk recorded that the file does not open: it is not saved then."""
    recorded = recorded_objects(args.walk, path) if args.walk and not password_of(path) else None
    return recorded not in (None, "hang") and (recorded[0] is None or not recorded[0].get("ok"))


def probe_argv(args, path):
    """The probe's save and edit of path, into a folder of each probe run (several files a run)."""
    password = password_of(path)
    return [args.probe, "--save", str(pathlib.Path(args.outdir) / "saved-{run}"), "--edit"] + \
        (["--password", password] if password else [])


def check_file(args, index, path, r):
    """The checks of path's save and edit; r is the probe's run (corpus_runner.probe_each)."""
    password = password_of(path)
    work = pathlib.Path(args.outdir) / str(index)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    failures = []
    if r is None:
        return [f"{path.name}: the probe hung"], 0
    line = next((l for l in r.stdout.splitlines() if l.startswith("{")), None)
    if r.returncode != 0 or line is None:
        return [f"{path.name}: the probe failed ({r.returncode}): {r.stderr[-400:]}"], 0
    probe = json.loads(line)
    if not probe.get("ok"):
        return [], 0  # a file that does not open is not saved
    checks = 0
    source_pages = page_count(path, password)
    source_check = qpdf_check(path, password)
    source_refs = references(path, password)
    source_encrypted = run(["qpdf", "--is-encrypted", str(path)], source=path).returncode == 0
    attachments_only = False
    if source_encrypted:
        # Only embedded files encrypted (streams and strings in the clear): the save copies them
        # as they are, with the encryption dictionary.
        shown = run(["qpdf", "--show-encryption"] + pw(password) + [str(path)], source=path)
        if shown is not None and re.search(r"^stream encryption method: none$", shown.stdout, re.M) and \
                re.search(r"^string encryption method: none$", shown.stdout, re.M):
            source_encrypted = False
            attachments_only = True
    # A protected output keeps the source's passwords: the password that opened the source
    # opens it.
    for kind in ("save", "edit"):
        saved = probe.get(kind)
        if saved is None:
            continue
        out = pathlib.Path(saved["file"])
        tag = f"{path.name} ({kind})"
        checks += 1
        if saved["result"] != 1 or not out.exists():
            # A save the program refuses with its message (what it cannot write yet) is no fault.
            if "not available yet" not in saved.get("message", ""):
                failures.append(f"{tag}: not saved ({saved.get('message', '')})")
            continue
        # A copy whose owner password was not known opens with the empty user password as its
        # source did (the owner password given then is not the copy's).
        if password and run(["qpdf", "--requires-password", str(out)]).returncode != 0:
            password = ""
        status = qpdf_check(out, password)
        # Errors and warnings only where the source has them too (damaged data is copied as it is).
        severity = {0: 0, 3: 1, 2: 2}
        if status not in severity or severity[status] > severity.get(source_check, 2):
            failures.append(f"{tag}: qpdf --check exit {status} (source {source_check})")
        if (source_encrypted or attachments_only) and run(["qpdf", "--is-encrypted", str(out)]).returncode != 0:
            failures.append(f"{tag}: the source is encrypted, the output is not")
        refs = references(out, password)
        if refs is not None and source_refs is not None:
            present, named = refs
            dangling = named - present
            source_dangling = source_refs[1] - source_refs[0]
            new = sorted(dangling - source_dangling)
            if new:
                failures.append(f"{tag}: references to missing objects {new[:10]}")
        pages = page_count(out, password)
        if source_pages is None:
            # Poppler cannot read the source: qpdf counts the pages of the copy.
            r = run(["qpdf", "--show-npages"] + pw(password) + [str(out)])
            pages = int(r.stdout.strip()) if r is not None and r.stdout.strip().isdigit() else None
        # The file holds the pages the program read; a damaged source whose pages Poppler
        # counts otherwise is compared by count only.
        read = probe.get("pages", 0)
        deleted = kind == "edit" and read >= 2
        expect = read - 1 if deleted else read
        if pages != expect:
            failures.append(f"{tag}: {pages} pages, expected {expect}")
            continue
        if source_pages != read:
            continue
        if kind == "save":
            text_src, text_out = text_of(path, password), text_of(out, password)
            # A form that asked readers to draw its fields no longer asks once the save drew every
            # one: Poppler then shows the fields' own looks (a push button's caption) beside the text.
            shown_anew = asks_for_appearances(path, password) and not asks_for_appearances(out, password)
            # A content object whose header is damaged hides its text from Poppler in the source;
            # the save writes the content the opening read, which Poppler then reads.
            hidden_in_source = path.name in CONTENT_HEADER_DAMAGED and not text_src.strip() and text_out.strip()
            if text_out != text_src and not (shown_anew and lines_kept(text_src, text_out)) and not hidden_in_source:
                failures.append(f"{tag}: pdftotext differs")
            fonts_src = fonts_of(path, password)
            if without_new_form_fonts(fonts_of(out, password), fonts_src) != fonts_src:
                failures.append(f"{tag}: pdffonts differs")
            if images_of(out, password) != images_of(path, password):
                failures.append(f"{tag}: pdfimages -list differs")
            # The document-level objects the save writes anew from what it read.
            info_out, info_src = info_of(out, password), info_of(path, password)
            if info_src is not None:
                # A text the source lacks is written empty: pdfinfo then shows it without a value.
                # A date only Poppler could not read is not compared; a string's stray last byte
                # (an odd UTF-16 length, a zero) shows as U+FFFD or NUL depending on the encoding.
                def norm(v):
                    return (v or "").rstrip("\x00\ufffd")
                for key, value in (info_out or {}).items():
                    if key.endswith("Date") and info_src[key] is None:
                        continue
                    if norm(value) != norm(info_src[key]):
                        failures.append(f"{tag}: pdfinfo {key} {value!r}, the source's {info_src[key]!r}")
            files_out = attachments_of(out, password, work / "files-out")
            # Poppler cannot decrypt embedded files encrypted on their own: their names only.
            files_src = attachments_of(path, password, work / "files-src")
            if attachments_only and files_src is not None and files_out is not None:
                files_src = [name for name, _ in files_src]
                files_out = [name for name, _ in files_out]
            if files_src is not None and files_out != files_src:
                failures.append(f"{tag}: pdfdetach {files_out}, the source's {files_src}")
            values_src = field_values(path, password)
            if values_src is not None and field_values(out, password) != values_src:
                changed = [v for v in zip(values_src, field_values(out, password) or []) if v[0] != v[1]]
                failures.append(f"{tag}: form values differ, source against copy: {changed[:3]}")
            outline_src = outline_of(path, password, source=True)
            if outline_src is not None and outline_of(out, password) != outline_src:
                failures.append(f"{tag}: mutool show outline differs")
            dests_src = dests_of(path, password)
            if dests_src is not None and dests_of(out, password) != dests_src:
                failures.append(f"{tag}: pdfinfo -dests differs")
        else:
            first, last = 2, expect
            if last >= first and text_of(out, password, first, last) != text_of_pages(path, password, first, last,
                                                                                        source_pages):
                failures.append(f"{tag}: pdftotext of the kept pages differs")
            fonts_src = fonts_of(path, password)
            fonts_out = without_new_form_fonts(fonts_of(out, password), fonts_src)
            if fonts_out is not None and fonts_src is not None and not set(fonts_out) <= set(fonts_src):
                failures.append(f"{tag}: pdffonts lists fonts the source has not")
        # Renders: every page of the unchanged save; the pages after the first of the edit.
        first = 1 if kind == "save" else 2
        if expect >= first:
            src = renders(path, password, work / f"src-{kind}", args.dpi, first, expect)
            dst = renders(out, password, work / f"out-{kind}", args.dpi, first, expect)
            if src is not None and dst is not None and src:
                # A page without a usable /MediaBox is shown, and saved, with the program's
                # default box, where Poppler takes its own: such pages are not compared.
                boxes = probe.get("boxes", [])
                # Asked for the pages the program read, the same question for both saves.
                sizes = page_sizes(path, password, read)
                def same_box(p):
                    i = p - 1
                    if i >= len(boxes) or p not in sizes:
                        return True
                    m = boxes[i]["crop"]
                    return abs((m[2] - m[0]) - sizes[p][0]) < 1 and abs((m[3] - m[1]) - sizes[p][1]) < 1
                src = {p: f for p, f in src.items() if same_box(p)}
                pairs = [(dst[p], src[p]) for p in sorted(src) if p in dst]
                if len(pairs) != len(src):
                    failures.append(f"{tag}: Poppler rendered {len(dst)} pages, the source {len(src)}")
                for (a, _), same in zip(pairs, compare_renders(args.rendercompare, pairs)):
                    if not same:
                        failures.append(f"{tag}: page {a.stem.split('-')[-1]} renders differently")
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
        for kind in ("save", "edit"):
            written = (probe.get(kind) or {}).get("file")
            if written:
                pathlib.Path(written).unlink(missing_ok=True)
    return failures, checks


def main():
    # Dates without a zone are compared as UTC, the zone the program then writes them in.
    os.environ["TZ"] = "UTC"
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("rendercompare")
    ap.add_argument("folder")
    ap.add_argument("outdir")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--dpi", type=int, default=36)
    argv = sys.argv[1:]
    walk = take_walk_option(argv)
    args = ap.parse_args(argv)
    args.walk = walk
    corpus_runner.sources(args.folder)
    files = sorted(p for p in pathlib.Path(args.folder).rglob("*") if p.is_file() and p.suffix.lower() == ".pdf")
    if not files:
        print(f"no PDF files under {args.folder}")
        return 1
    shutil.rmtree(args.outdir, ignore_errors=True)
    index = {str(f): i for i, f in enumerate(files)}
    todo = [f for f in files if not walk_says_unopened(args, f)]
    checked = dict(zip(map(str, todo), corpus_runner.probe_each(
        lambda f: probe_argv(args, f), todo, lambda f, r: check_file(args, index[str(f)], f, r), args.jobs,
        timeout=TIMEOUT_S * 2)))
    results = [checked.get(str(f), ([], 0)) for f in files]
    failed = passed = 0
    for failures, checks in results:
        for f in failures:
            print("FAIL " + f)
        failed += len(failures)
        passed += checks
    saved = sum(1 for _, c in results if c)
    print(f"{saved} of {len(files)} files saved and checked")
    print(f"{max(passed - failed, 0)} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
