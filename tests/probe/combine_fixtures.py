#!/usr/bin/env python3
"""The file combiner (pdfprobe --combine) on small fixture files made with pdfwrite.py, each
written file checked with the oracles: qpdf --check, pdfinfo, pdftotext, mutool show outline,
pdfinfo -dests, pdfdetach and qpdf --json (form fields, page labels). Damaged tables, cycles in
/Prev, /Kids and outlines, streams holding "endobj", inherited media boxes, references to no
object, and what the catalog keeps: forms with clashing names, named destinations, attachments,
scripts, page labels and the first input's viewer settings.

usage: combine_fixtures.py PDFPROBE [CORPUS]"""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from pdfwrite import build, stream  # noqa: E402

TIMEOUT_S = 120
FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
    return condition


def run(argv, **kw):
    return subprocess.run([str(a) for a in argv], capture_output=True, timeout=TIMEOUT_S, **kw)


def pages_doc(label, n, catalog="", pages_extra="", page_extra=None, more=(), text=None):
    """Objects: 1 catalog, 2 page-tree root, 3 font, page k at 4 + 2k with its content after it,
    then `more` from 4 + 2n on. page_extra(k) adds entries to page k's dictionary."""
    objs = ["<< /Type /Catalog /Pages 2 0 R %s >>" % catalog]
    kids = " ".join("%d 0 R" % (4 + 2 * k) for k in range(n))
    objs.append("<< /Type /Pages /Kids [%s] /Count %d %s >>" % (kids, n, pages_extra))
    objs.append(FONT)
    for k in range(n):
        extra = page_extra(k) if page_extra else ""
        objs.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Resources << /Font << /F1 3 0 R >> >> "
                    "/Contents %d 0 R %s >>" % (5 + 2 * k, extra))
        words = text(k) if text else "%s page %d" % (label, k + 1)
        objs.append(stream("", "BT /F1 20 Tf 30 150 Td (%s) Tj ET" % words))
    objs.extend(more)
    return objs


def write(folder, name, data):
    path = folder / name
    path.write_bytes(data if isinstance(data, bytes) else build(data))
    return path


def combine(probe, out, inputs, password=None):
    argv = [probe] + (["--password", password] if password else []) + ["--combine", out] + list(inputs)
    r = run(argv, text=True, errors="replace")
    line = next((l for l in r.stdout.splitlines() if l.startswith("{")), "{}")
    return json.loads(line)


def qpdf_clean(path):
    return run(["qpdf", "--check", path]).returncode == 0


def page_texts(path):
    n = pdfinfo_pages(path)
    texts = []
    for k in range(1, n + 1):
        r = run(["pdftotext", "-f", k, "-l", k, path, "-"], text=True, errors="replace")
        texts.append(" ".join(r.stdout.split()))
    return texts


def pdfinfo_pages(path):
    r = run(["pdfinfo", path], text=True, errors="replace")
    m = re.search(r"^Pages:\s+(\d+)", r.stdout, re.M)
    return int(m.group(1)) if m else -1


def outline(path):
    """mutool's outline: (depth, title, page) per item."""
    r = run(["mutool", "show", path, "outline"], text=True, errors="replace")
    items = []
    for line in r.stdout.splitlines():
        m = re.match(r'^(\s*)[|+-]\t"(.*)"\t#page=(\d+)', line)
        if m:
            items.append((len(m.group(1)), m.group(2), int(m.group(3))))
        else:
            m = re.match(r'^(\s*)[|+-]\t"(.*)"', line)
            if m:
                items.append((len(m.group(1)), m.group(2), 0))
    return items


def show(path, obj):
    return run(["qpdf", "--show-object=%s" % obj, path], text=True, errors="replace").stdout


def qpdf_json(path, key):
    r = run(["qpdf", "--json", "--json-key=" + key, path], text=True, errors="replace")
    try:
        return json.loads(r.stdout).get(key)
    except json.JSONDecodeError:
        return None


def field_names(path):
    acro = qpdf_json(path, "acroform") or {}
    return [f["fullname"] for f in acro.get("fields", [])]


# ---- the cases


def single_and_twice(probe, d):
    a = write(d, "a.pdf", pages_doc("A", 2))
    r = combine(probe, d / "one.pdf", [a])
    expect(r.get("result") == 1 and r.get("pages") == 2, "one input: %s" % r)
    expect(qpdf_clean(d / "one.pdf"), "one input: qpdf --check")
    # Object 1 is the new root; the input's root (2) is object 3, a kid of it.
    expect(re.search(r"/Kids \[ 3 0 R \]", show(d / "one.pdf", 1)), "one input: root kids " + show(d / "one.pdf", 1))
    expect("/Parent 1 0 R" in show(d / "one.pdf", 3), "one input: the input's root names the new root")
    r = combine(probe, d / "twice.pdf", [a, a])
    expect(qpdf_clean(d / "twice.pdf"), "twice: qpdf --check")
    expect(page_texts(d / "twice.pdf") == ["A page 1", "A page 2"] * 2, "twice: %s" % page_texts(d / "twice.pdf"))


def damaged_tables(probe, d):
    good = build(pages_doc("D", 2))
    start = int(re.search(rb"startxref\n(\d+)", good).group(1))
    row5 = re.search(rb"xref\n0 \d+\n(?:.{20}){5}(\d{10})", good, re.S)

    def cut(marker):
        return good[: good.rindex(b"%%EOF")] + marker

    def off_row(data):
        offset = int(row5.group(1)) + 2
        return data[: row5.start(1)] + b"%010d" % offset + data[row5.end(1):]

    def two_sections(data, loop=False):
        # A second section that redefines page 1's content; with loop, the first section's /Prev
        # leads back to the second.
        if loop:
            data = data.replace(b"/Root 1 0 R", b"/Root 1 0 R /Prev XXXXXXXXXX", 1)
        update = len(data)
        body = stream("", "BT /F1 20 Tf 30 150 Td (NEW page 1) Tj ET")
        data += b"5 0 obj\n" + body + b"\nendobj\n"
        xref = len(data)
        data += b"xref\n5 1\n%010d 00000 n \ntrailer\n<< /Size 8 /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
            update, start, xref)
        return data.replace(b"XXXXXXXXXX", b"%010d" % xref)

    cases = [
        ("cut %%EO", cut(b"%%EO"), "D page 1"),
        ("cut %%E", cut(b"%%E"), "D page 1"),
        ("startxref off", good.replace(b"startxref\n%d" % start, b"startxref\n%d" % (start - 3)), "D page 1"),
        ("row pointing wrong", off_row(good), "D page 1"),
        ("negative subsection", good.replace(b"xref\n0 8", b"xref\n0 -8"), "D page 1"),
        ("huge subsection", good.replace(b"xref\n0 8", b"xref\n0 99999999"), "D page 1"),
        ("two sections naming one object", two_sections(good), "NEW page 1"),
        ("/Prev loop", two_sections(good, loop=True), "NEW page 1"),
    ]
    expect(b"xref\n0 8" in good, "damaged tables: fixture layout")
    for name, data, first in cases:
        f = write(d, "damaged.pdf", data)
        r = combine(probe, d / "out.pdf", [f, f])
        expect(r.get("result") == 1 and r.get("pages") == 4 and r.get("skipped") == 0, "%s: %s" % (name, r))
        expect(qpdf_clean(d / "out.pdf"), "%s: qpdf --check" % name)
        texts = page_texts(d / "out.pdf")
        expect(texts[:2] == [first, "D page 2"] and texts[2:] == texts[:2], "%s: %s" % (name, texts))


def streams_and_references(probe, d):
    # "endobj" inside stream data (and a /Length given by reference) does not end the copy.
    objs = pages_doc("S", 1, text=lambda k: "endobj inside endobj")
    objs[4] = "<< /Length 6 0 R >>\nstream\nBT /F1 20 Tf 30 150 Td (endobj inside endobj) Tj ET\nendstream"
    objs.append(str(len("BT /F1 20 Tf 30 150 Td (endobj inside endobj) Tj ET")))
    s = write(d, "s.pdf", objs)
    # References to a free object and beyond the table become null, never another input's object.
    refs = build(pages_doc("R", 1, page_extra=lambda k: "/Annots [ 40 0 R ] /Free 6 0 R", more=["(unused)"]))
    row6 = re.search(rb"xref\n0 \d+\n(?:.{20}){6}\d{10} \d{5} (n)", refs, re.S)
    refs = refs[: row6.start(1)] + b"f" + refs[row6.end(1):]
    r_file = write(d, "refs.pdf", refs)
    big = write(d, "big.pdf", pages_doc("B", 30))
    r = combine(probe, d / "out.pdf", [s, big, r_file])
    expect(r.get("result") == 1 and r.get("pages") == 32, "streams and references: %s" % r)
    expect(qpdf_clean(d / "out.pdf"), "streams and references: qpdf --check")
    texts = page_texts(d / "out.pdf")
    expect(texts[0] == "endobj inside endobj" and texts[-1] == "R page 1", "streams and references: %s" % texts[:1])
    pages = run(["qpdf", "--show-pages", d / "out.pdf"], text=True).stdout
    last = re.findall(r"page \d+: (\d+) 0 R", pages)[-1]
    page = show(d / "out.pdf", last)
    expect("/Annots [ null ]" in page and "/Free null" in page, "references to no object: " + page)


def page_trees(probe, d):
    # A /Pages node without kids is no page; a node that names the root and itself again is read once.
    objs = pages_doc("T", 2, more=["<< /Type /Pages /Kids [] /Count 0 /Parent 2 0 R >>"])
    objs[1] = "<< /Type /Pages /Kids [4 0 R 8 0 R 6 0 R] /Count 2 >>"
    empty = write(d, "empty-node.pdf", objs)
    r = combine(probe, d / "out.pdf", [empty])
    expect(r.get("pages") == 2 and qpdf_clean(d / "out.pdf") and pdfinfo_pages(d / "out.pdf") == 2,
           "pages node without kids: %s" % r)
    objs = pages_doc("T", 2, more=["<< /Type /Pages /Kids [2 0 R 8 0 R 4 0 R] /Count 1 /Parent 2 0 R >>"])
    objs[1] = "<< /Type /Pages /Kids [4 0 R 8 0 R 6 0 R] /Count 2 >>"
    cycle = write(d, "cycle.pdf", objs)
    r = combine(probe, d / "out.pdf", [cycle, cycle])
    expect(r.get("result") == 1 and r.get("pages") == 4, "kids cycle: %s" % r)
    # The root's media box, written as read, reaches the pages that have none of their own unless
    # a node between them has one.
    objs = pages_doc("M", 3, pages_extra="/MediaBox [0 0 595.5 842.25]",
                     more=["<< /Type /Pages /Kids [8 0 R] /Count 1 /Parent 2 0 R /MediaBox [0 0 300 200] >>"])
    objs[1] = "<< /Type /Pages /Kids [4 0 R 6 0 R 10 0 R] /Count 3 /MediaBox [0 0 595.5 842.25] >>"
    for k in range(3):
        objs[3 + 2 * k] = objs[3 + 2 * k].replace("/MediaBox [0 0 400 300] ", "")
    objs[7] = objs[7].replace("/Parent 2 0 R", "/Parent 10 0 R")
    boxes = write(d, "boxes.pdf", objs)
    r = combine(probe, d / "out.pdf", [boxes])
    expect(qpdf_clean(d / "out.pdf"), "media boxes: qpdf --check")
    info = run(["pdfinfo", "-f", 1, "-l", 3, d / "out.pdf"], text=True).stdout
    sizes = re.findall(r"Page\s+\d+ size:\s+(\S+) x (\S+)", info)
    expect(sizes == [("595.5", "842.25"), ("595.5", "842.25"), ("300", "200")], "media boxes: %s" % sizes)


def outlines(probe, d):
    greek = "\u0393\u03b5\u03b9\u03ac"
    long_title = "L" * 300
    hex_greek = "<FEFF" + "".join("%04X" % ord(c) for c in greek) + ">"
    # Root 8; A (9) -> B (10) -> back to A; B's children B1 (11), B2 (12) whose /Next leads to B.
    # Both /Last entries name an object that does not exist, so only the loops end the chains.
    more = ["<< /Type /Outlines /First 9 0 R /Last 13 0 R /Count 2 >>",
            "<< /Title %s /Parent 8 0 R /Next 10 0 R /Dest [4 0 R /XYZ 0 300 0] /C [1 0 0] >>" % hex_greek,
            "<< /Title (%s) /Parent 8 0 R /Next 9 0 R /First 11 0 R /Last 13 0 R /Dest [6 1 R /Fit] >>" % long_title,
            "<< /Title (B1) /Parent 10 0 R /Next 12 0 R /A << /S /GoTo /D [6 1 R /Fit] >> >>",
            "<< /Title (B2) /Parent 10 0 R /Next 10 0 R /Dest [4 0 R /Fit] >>"]
    objs = pages_doc("O", 2, catalog="/Outlines 8 0 R", more=more)
    f = write(d, "outline.pdf", build(objs, gens={6: 1}).replace(b"/Kids [4 0 R 6 0 R]", b"/Kids [4 0 R 6 1 R]"))
    expect(qpdf_clean(f), "outlines: fixture")
    r = combine(probe, d / "out.pdf", [f, f])
    expect(r.get("result") == 1 and r.get("outline_items") == 8, "outlines: %s" % r)
    expect(qpdf_clean(d / "out.pdf"), "outlines: qpdf --check")
    one = [(0, greek, 1), (0, long_title, 2), (2, "B1", 2), (2, "B2", 1)]
    two = [(depth, title, page + 2) for depth, title, page in one]
    got = outline(d / "out.pdf")
    expect(got == one + two, "outlines: %s" % got)


def catalog_parts(probe, d, corpus):
    # Forms: a field "name", a parent "group" with kid "kid"; the second input names a field "name"
    # too. Named destinations: (chap) in the tree, /Intro in the /Dests dictionary, both used by
    # a link, an action and the outline. Attachments and scripts with clashing names.
    def form_doc(label, value, attachment, extra_fields=True):
        more = [
            # 8: form, 9: field "name" (widget on page 1), 10: "group", 11: "kid" (widget on page 1)
            "<< /Fields [9 0 R %s] /DA (/Helv 0 Tf 0 g) /DR << /Font << /%s 3 0 R >> >> /NeedAppearances %s %s >>"
            % ("10 0 R" if extra_fields else "", "Helv" if extra_fields else "ZaDb",
               "true" if extra_fields else "false", "/XFA 20 0 R" if extra_fields else ""),
            "<< /FT /Tx /T (name) /V (%s) /Type /Annot /Subtype /Widget /Rect [10 10 100 30] /P 4 0 R >>" % value,
            "<< /T (group) /Kids [11 0 R] >>",
            "<< /FT /Tx /T (kid) /Parent 10 0 R /Type /Annot /Subtype /Widget /Rect [10 40 100 60] /P 4 0 R >>",
            # 12: names, 13: dests tree, 14: dests dictionary, 15: link, 16: file spec, 17: file, 18: js
            "<< /Dests 13 0 R /EmbeddedFiles << /Names [(a.txt) 16 0 R] >> /JavaScript << /Names [(init) 18 0 R] >> >>",
            "<< /Names [(chap) [4 0 R /Fit]] >>",
            "<< /Intro [6 0 R /XYZ 0 200 0] >>",
            "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest (chap) >>",
            "<< /Type /Filespec /F (a.txt) /EF << /F 17 0 R >> >>",
            stream("/Type /EmbeddedFile", attachment),
            "<< /S /JavaScript /JS (app.alert\\(1\\);) >>",
            "<< /Type /Outlines /First 21 0 R /Last 21 0 R >>",
            "<< /XFA-data 1 >>",
            "<< /Title (to chap) /Parent 19 0 R /Dest (chap) >>",
            "<< /Type /Annot /Subtype /Link /Rect [0 60 50 90] /A << /S /GoTo /D /Intro >> >>",
        ]
        annots = lambda k: "/Annots [9 0 R 11 0 R 15 0 R 22 0 R]" if k == 0 else ""
        objs = pages_doc(label, 2, catalog="/AcroForm 8 0 R /Names 12 0 R /Dests 14 0 R /Outlines 19 0 R "
                         "/PageMode /UseOutlines /Lang (de) /OpenAction [6 0 R /Fit] "
                         "/PageLabels << /Nums [0 << /S /r >> 1 << /S /D /St 5 >> 9 << /S /A >>] >>"
                         if extra_fields else "/AcroForm 8 0 R /Names 12 0 R /Dests 14 0 R /Outlines 19 0 R",
                         page_extra=annots, more=more)
        if not extra_fields:
            objs[7] = objs[7].replace("/Fields [9 0 R ]", "/Fields [9 0 R]")
        return objs

    f = write(d, "form.pdf", form_doc("F", "one", "hello"))
    g = write(d, "other.pdf", form_doc("G", "two", "world", extra_fields=False))
    for fixture in (f, g):
        expect(qpdf_clean(fixture), "catalog parts: fixture %s" % fixture.name)
    r = combine(probe, d / "out.pdf", [f, f, g])
    out = d / "out.pdf"
    expect(r.get("result") == 1 and r.get("pages") == 6, "catalog parts: %s" % r)
    expect(qpdf_clean(out), "catalog parts: qpdf --check")
    # Field names as qpdf names them when it combines the same files.
    run(["qpdf", "--empty", "--pages", f, f, g, "--", d / "ref.pdf"])
    ours, theirs = field_names(out), field_names(d / "ref.pdf")
    expect(ours == theirs and "name+1" in ours and "group+1.kid" in ours, "field names: %s / %s" % (ours, theirs))
    acro = qpdf_json(out, "acroform") or {}
    expect(acro.get("needappearances") is True, "NeedAppearances: %s" % acro.get("needappearances"))
    form = show(out, re.search(r"/AcroForm (\d+) 0 R", show(out, "trailer") + show(out, catalog_number(out))).group(1))
    expect("/XFA" not in form and "/Helv" in form and "/ZaDb" in form, "merged form: " + form)
    # Named destinations: a clash renamed, the uses of the second copy following it.
    dests = run(["pdfinfo", "-dests", out], text=True).stdout
    found = sorted(re.findall(r"^\s*(\d+) \[.*\] \"(.*)\"$", dests, re.M), key=lambda x: x[1])
    expect(found == [("1", "Intro"), ("6", "Intro+1"), ("5", "Intro+2"), ("1", "chap"), ("3", "chap+1"), ("5", "chap+2")]
           or sorted(found) == sorted([("2", "Intro"), ("4", "Intro+1"), ("6", "Intro+2"), ("1", "chap"), ("3", "chap+1"),
                                       ("5", "chap+2")]), "named destinations: %s" % found)
    text = out.read_bytes().decode("latin-1")
    expect("/Dest (chap+1)" in text and "/D /Intro+1" in text and "/Dest (chap+2)" in text,
           "the second and third copies' uses follow their names")
    expect([p for _, _, p in outline(out)] == [1, 3, 5], "outline through renamed names: %s" % outline(out))
    # Attachments: every input's, a clash renamed, bytes kept.
    listed = run(["pdfdetach", "-list", out], text=True).stdout
    names = re.findall(r"^\s*\d+: (.*)$", listed, re.M)
    expect(names == ["a.txt", "a.txt+1", "a.txt+2"], "attachments: %s" % names)
    with tempfile.TemporaryDirectory() as tmp:
        for i, want in enumerate([b"hello", b"hello", b"world"], 1):
            run(["pdfdetach", "-save", i, "-o", pathlib.Path(tmp) / "x", out])
            expect((pathlib.Path(tmp) / "x").read_bytes() == want, "attachment %d bytes" % i)
    expect(re.search(r"/JavaScript \d+ 0 R", text) and "(init)" in text and "(init+1)" in text and "(init+2)" in text,
           "scripts: every input's, renamed")
    # The first input's viewer settings; page labels of every input on its own pages, none beyond.
    catalog = show(out, catalog_number(out))
    expect("/PageMode /UseOutlines" in catalog and "/Lang (de)" in catalog and "/OpenAction" in catalog,
           "viewer settings: " + catalog)
    labels = qpdf_json(out, "pagelabels") or []
    got = [(l["index"], l["label"].get("/S"), l["label"].get("/St")) for l in labels]
    expect(got == [(0, "/r", None), (1, "/D", 5), (2, "/r", None), (3, "/D", 5), (4, "/D", None)],
           "page labels: %s" % got)
    # Protected and object-stream inputs go through plain copies.
    if corpus:
        enc = pathlib.Path(corpus) / "qpdf" / "enc-R3,V2,U=view,O=view.pdf"
        objstm = pathlib.Path(corpus) / "qpdf" / "c-object-streams.pdf"
        r = combine(probe, d / "plain.pdf", [enc, objstm], password="view")
        expect(r.get("result") == 1 and all(i["plaincopy"] and i["state"] == "read" for i in r.get("inputs", [])),
               "plain copies: %s" % r)
        expect(qpdf_clean(d / "plain.pdf"), "plain copies: qpdf --check")


def catalog_number(path):
    return re.search(r"/Root (\d+) 0 R", show(path, "trailer")).group(1)


def main():
    probe = sys.argv[1]
    corpus = sys.argv[2] if len(sys.argv) > 2 else None
    with tempfile.TemporaryDirectory() as tmp:
        d = pathlib.Path(tmp)
        for case in (single_and_twice, damaged_tables, streams_and_references, page_trees, outlines):
            try:
                case(probe, d)
            except Exception as e:  # noqa: BLE001 - a case that breaks is a failure, the rest still run
                failures.append("%s: %r" % (case.__name__, e))
        try:
            catalog_parts(probe, d, corpus)
        except Exception as e:  # noqa: BLE001
            failures.append("catalog_parts: %r" % e)
    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
