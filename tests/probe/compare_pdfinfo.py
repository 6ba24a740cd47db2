#!/usr/bin/env python3
"""Opens every PDF of a folder with pdfprobe (one process per file) and compares what the
document model holds with independent readers: the page count, every page's media box, crop box
and rotation with `pdfinfo -box`, the number of named destinations with `pdfinfo -dests`, the number of
bookmarks and of embedded files with `qpdf --json`.

Files that take the rewriting road (cross-reference streams, object streams, encryption) are
compared too; a protected file's password comes from its name (U= user, O= owner). A file both
oracles read without complaint must open; a file they find damaged is compared only when it
opened.

Every file qpdf opens, with warnings or without, must open with as many pages as qpdf finds by
walking the page tree (`qpdf --json` pages; `--show-npages` prints the root's /Count, which
damaged files get wrong). A file in which qpdf finds no page agrees when it is refused: a document
without pages is no document here; where the page tree's root object is missing, the pages that
name it as their parent are taken (no more than pdfinfo counts). Files qpdf cannot open are
skipped.

A file pdfinfo opens without a password (a document that encrypts only its embedded files) must
open without one too, with pdfinfo's page count.

Every probe run must end normally with one JSON line and no sanitizer report: this is the corpus
pass that catches crashes, hangs and memory faults on real files.

Usage: compare_pdfinfo.py PDFPROBE FOLDER [--jobs N] [--walk FILE]
(--walk: the probe's runs recorded by probe_walk.py instead of running it here)"""
import concurrent.futures
import json
import pathlib
import re
import subprocess
import sys
import threading

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from probe_walk import run_probe, take_walk_option  # noqa: E402

TIMEOUT_S = 120  # a hang; sanitizer builds under a loaded test run are slow
TOLERANCE = 0.011  # pdfinfo prints two decimals


def needs_rewriting_road(path: pathlib.Path) -> str:
    data = path.read_bytes()
    if re.search(rb"/Type\s*/XRef\b", data) or b"/XRefStm" in data:
        return "cross-reference stream"
    if re.search(rb"/Type\s*/ObjStm\b", data):
        return "object streams"
    if re.search(rb"trailer\s*<<[^>]*?/Encrypt\b", data, re.S) or re.search(rb"/Encrypt\s+\d+\s+\d+\s+R", data):
        return "encrypted"
    return ""


# The password of the file a worker thread compares; the oracles get it too.
_current = threading.local()


def current_password() -> str:
    return getattr(_current, "password", "")


def password_of(path: pathlib.Path) -> str:
    if path.name.startswith("005-libreoffice-writer-password"):
        return "openpassword"
    m = re.search(r"\bU=([^,.]+)", path.name) or re.search(r"\bO=([^,.]+)", path.name)
    return m.group(1) if m else ""


def run(argv):
    password = current_password()
    if password and argv[0] == "pdfinfo":
        argv = [argv[0], "-upw", password] + argv[1:]
    elif password and argv[0] == "qpdf":
        argv = [argv[0], f"--password={password}"] + argv[1:]
    r = subprocess.run(argv, capture_output=True, timeout=120)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")


def pdfinfo_pages(path):
    """(clean, pages, {page: {"media":..., "crop":..., "rot":...}}); clean is False when pdfinfo
    reports any error."""
    status, out, err = run(["pdfinfo", str(path)])
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    if status != 0 or not m:
        return False, None, {}
    n = int(m.group(1))
    clean = "Error" not in err
    if n == 0:
        return clean, 0, {}
    status, out, err2 = run(["pdfinfo", "-box", "-f", "1", "-l", str(n), str(path)])
    clean = clean and status == 0 and "Error" not in err2
    pages = {}
    for line in out.splitlines():
        m = re.match(r"Page\s+(\d+)\s+(MediaBox|CropBox):\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)", line)
        if m:
            pages.setdefault(int(m.group(1)), {})[m.group(2)] = [float(v) for v in m.groups()[2:]]
        m = re.match(r"Page\s+(\d+)\s+rot:\s+(-?\d+)", line)
        if m:
            pages.setdefault(int(m.group(1)), {})["rot"] = int(m.group(2))
    return clean, n, pages


def catalog_has_dests_dictionary(path):
    """Whether the catalog itself has /Dests (the older form, which the program does not read;
    it reads the /Dests name tree of /Names)."""
    _, trailer, _ = run(["qpdf", "--show-object=trailer", str(path)])
    m = re.search(r"/Root (\d+) (\d+) R", trailer)
    if not m:
        return True
    _, catalog, _ = run(["qpdf", f"--show-object={m.group(1)},{m.group(2)}", str(path)])
    return "/Dests" in catalog


def pdfinfo_dests(path):
    if catalog_has_dests_dictionary(path):
        return None
    status, out, _ = run(["pdfinfo", "-dests", str(path)])
    if status != 0:
        return None
    return sum(1 for line in out.splitlines() if line.rstrip().endswith('"'))


def count_outlines(items):
    return sum(1 + count_outlines(i.get("kids", [])) for i in items)


def qpdf_counts(path):
    """(bookmarks, attachments, clean, pages) as qpdf reads them, or None when qpdf cannot open
    the file."""
    status, out, _ = run(["qpdf", "--json", "--json-key=outlines", "--json-key=attachments",
                          "--json-key=pages", str(path)])
    if status not in (0, 3):
        return None
    try:
        j = json.loads(out)
    except json.JSONDecodeError:
        return None
    return (count_outlines(j.get("outlines", [])), len(j.get("attachments", {})), status == 0,
            len(j.get("pages", [])))


def clip(crop, media):
    """The crop box as pdfinfo shows it: clipped to the media box."""
    return [max(crop[0], media[0]), max(crop[1], media[1]), min(crop[2], media[2]), min(crop[3], media[3])]


def same_box(a, b):
    return all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


class Outcome:
    def __init__(self, failure=None, compared=False, qpdf_opened=False):
        self.failure, self.compared, self.qpdf_opened = failure, compared, qpdf_opened


def check(probe, f, walk=None) -> Outcome:
    """One file: the probe's run and its comparison with the oracles."""
    password = password_of(f)
    _current.password = password
    argv = [probe, "--password", password, str(f)] if password else [probe, str(f)]
    try:
        r = run_probe(walk, argv, f, password, timeout=TIMEOUT_S)
    except subprocess.TimeoutExpired:
        return Outcome(f"{f}: hang")
    lines = [l for l in r.stdout.splitlines() if l.startswith("{")]
    if r.returncode != 0 or len(lines) != 1:
        return Outcome(f"{f}: probe failed (status {r.returncode})\n{r.stderr[-2000:]}")
    if "Sanitizer" in r.stderr or "runtime error:" in r.stderr:
        return Outcome(f"{f}: sanitizer report\n{r.stderr[-3000:]}")
    got = json.loads(lines[0])
    clean, npages, info = pdfinfo_pages(f)
    counts = qpdf_counts(f)
    clean = clean and counts is not None and counts[2]
    opened = got["ok"]
    qpdf_opened = False
    if counts is not None:
        qpages = counts[3]
        if not opened and qpages > 0:
            return Outcome(f"{f}: qpdf opens it with {qpages} pages, it did not open")
        recovered = qpages == 0 and opened and npages is not None and 0 < got["pages"] <= npages
        if opened and got["pages"] != qpages and not recovered:
            return Outcome(f"{f}: pages {got['pages']} != qpdf {qpages}")
        if recovered:
            return Outcome(qpdf_opened=True)
        qpdf_opened = True
    if not opened:
        if clean and npages:
            return Outcome(f"{f}: a file both oracles read cleanly did not open", qpdf_opened=qpdf_opened)
        return Outcome(qpdf_opened=qpdf_opened)
    if npages is None:
        return Outcome(qpdf_opened=qpdf_opened)
    problems = []
    # Without any /MediaBox the program uses its own default page (594 x 842), where
    # pdfinfo uses US letter.
    # (Only readable in files without compressed object streams or encryption.)
    no_mediabox = not needs_rewriting_road(f) and b"/MediaBox" not in f.read_bytes()
    if got["pages"] != npages:
        problems.append(f"pages {got['pages']} != pdfinfo {npages}")
    else:
        for k, page in enumerate(got["boxes"], start=1):
            want = info.get(k, {})
            media = page["media"]
            if no_mediabox:
                want = {k: v for k, v in want.items() if k == "rot"}
                if not same_box(media, [0, 0, 594, 842]):
                    problems.append(f"page {k} media {media} is not the default page")
            if "MediaBox" in want and not same_box(media, want["MediaBox"]):
                problems.append(f"page {k} media {media} != {want['MediaBox']}")
            if "CropBox" in want and not same_box(clip(page["crop"], media), want["CropBox"]):
                problems.append(f"page {k} crop {page['crop']} != {want['CropBox']}")
            rot = page["rotate"] % 360
            if rot % 90 != 0:
                rot = 0  # pdfinfo shows a rotation that is no multiple of 90 as 0
            if "rot" in want and rot != want["rot"] % 360:
                problems.append(f"page {k} rotation {page['rotate']} != {want['rot']}")
    if counts is not None and clean:
        outlines, attachments = counts[0], counts[1]
        if got["outline_items"] != outlines:
            problems.append(f"bookmarks {got['outline_items']} != qpdf {outlines}")
        if got["embedded_files"] != attachments:
            problems.append(f"embedded files {got['embedded_files']} != qpdf {attachments}")
    dests = pdfinfo_dests(f) if clean else None
    if dests is not None and got["named_dests"] != dests:
        problems.append(f"named destinations {got['named_dests']} != pdfinfo {dests}")
    if password:
        _current.password = ""
        _, plain_pages, _ = pdfinfo_pages(f)
        if plain_pages:
            r = run_probe(walk, [probe, str(f)], f, "", timeout=TIMEOUT_S)
            lines = [l for l in r.stdout.splitlines() if l.startswith("{")]
            plain = json.loads(lines[0]) if len(lines) == 1 else {"ok": False, "pages": 0}
            if not plain["ok"] or plain["pages"] != plain_pages:
                problems.append(f"without a password: pages {plain['pages']} != pdfinfo {plain_pages}")
    return Outcome(f"{f}: " + "; ".join(problems[:8]) if problems else None, True, qpdf_opened)


def main() -> int:
    args = sys.argv[1:]
    walk = take_walk_option(args)
    jobs = 4
    if "--jobs" in args:
        i = args.index("--jobs")
        jobs = int(args[i + 1])
        del args[i:i + 2]
    probe, folder = args[0], pathlib.Path(args[1])
    files = sorted(p for p in folder.rglob("*") if p.is_file() and p.suffix.lower() == ".pdf")
    if not files:
        print(f"no PDF files under {folder}")
        return 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        outcomes = list(pool.map(lambda f: check(probe, f, walk), files))
    failures = [o.failure for o in outcomes if o.failure]
    compared = [f for f, o in zip(files, outcomes) if o.compared]
    skipped = sum(1 for f in compared if needs_rewriting_road(f))
    for msg in failures:
        print("FAIL", msg)
    print(f"{sum(o.qpdf_opened for o in outcomes)} opened with qpdf's page count, {len(compared)} compared "
          f"with pdfinfo ({skipped} of them need the rewriting road), {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
