#!/usr/bin/env python3
"""The file combiner over the corpus: every file pdfinfo opens without a password is combined with
itself and with the pdfLaTeX outline sample (pdfprobe --combine OUT X X 006) and compared with
qpdf's own combine (qpdf --empty --pages X X 006 -- ref.pdf):

- qpdf --check of our file is clean (for an input qpdf itself finds damaged: no errors);
- the page count (pdfinfo), the text of every page (pdftotext) and Poppler's render of every page
  (pdftoppm, compared by rendercompare) equal those of qpdf's file;
- the form fields' full names equal those of qpdf's file (qpdf renames a clash "+1", "+2");
- the outline is the inputs' outlines in turn, pages shifted (mutool show outline);
- the named destinations (pdfinfo -dests) and attachments (pdfdetach, bytes) are the inputs',
  which qpdf's file keeps none of.

Files qpdf cannot combine, or whose page count qpdf and pdfinfo do not agree on, are left out. A
protected file's password comes from its name and goes to the combiner for its attachments.

usage: combine_corpus.py PDFPROBE RENDERCOMPARE CORPUS [--jobs N] [--dpi N]"""
import argparse
import json
import os
import pathlib
import re
import shutil
import sys
import tempfile

import corpus_runner

TIMEOUT_S = 600
OUTLINE_SAMPLE = "py-pdf/006-pdflatex-outline_pdflatex-outline.pdf"


def run(argv, timeout=TIMEOUT_S, source=None, text=False, **kw):
    """The tool's run (bytes out unless text); an answer about a corpus file comes from the walks'
    cache."""
    return corpus_runner.run(argv, timeout, text=text, source=source, **kw)


def text_of(argv, timeout=TIMEOUT_S):
    """The tool's text output when it succeeds. The file asked about is the path in argv: the
    answer about a corpus file (the sample's, asked for every file) comes from the cache."""
    r = corpus_runner.run(argv, timeout, source=next((a for a in argv[1:] if isinstance(a, pathlib.Path)), None))
    return r.stdout if r is not None and r.returncode == 0 else None


def password_of(path):
    m = re.search(r"\bU=([^,.]+)", path.name) or re.search(r"\bO=([^,.]+)", path.name)
    return m.group(1) if m else ""


def pdfinfo_pages(path):
    out = text_of(["pdfinfo", path])
    m = re.search(r"^Pages:\s+(\d+)", out or "", re.M)
    return int(m.group(1)) if m else -1


def qpdf_pages(path):
    out = text_of(["qpdf", "--show-npages", path])
    return int(out) if out and out.strip().isdigit() else -1


def outline(path, shift=0):
    out = text_of(["mutool", "show", path, "outline"]) or ""
    items = []
    for line in out.splitlines():
        # The marker, a tab per level, the title, the target.
        m = re.match(r'^[|+-](\t+)"(.*)"(?:\t#page=(\d+))?', line)
        if m:
            page = int(m.group(3)) + shift if m.group(3) else 0
            items.append((len(m.group(1)) - 1, m.group(2), page))
    return items


def dests(path, shift=0):
    """[(page, destination, name)] as pdfinfo -dests lists them."""
    out = text_of(["pdfinfo", "-dests", path]) or ""
    found = []
    for line in out.splitlines()[1:]:
        m = re.match(r'^\s*(\d+) (\[.*\]) "(.*)"$', line)
        if m:
            found.append((int(m.group(1)) + shift, " ".join(m.group(2).split()), m.group(3)))
    return found


def renamed(names_per_input):
    """The names of each input as the combiner keeps them: a name an earlier input took gets the
    first "+n" free among the names taken and the input's own."""
    taken, result = set(), []
    for names in names_per_input:
        own, out = set(names), []
        for n in names:
            new = n
            if n in taken:
                k = 1
                while n + "+%d" % k in taken or n + "+%d" % k in own:
                    k += 1
                new = n + "+%d" % k
                own.add(new)
            out.append(new)
        taken.update(out)
        result.append(out)
    return result


def attachments(path, password, folder):
    """[(name, bytes)] of the files pdfdetach lists."""
    pw = ["-upw", password] if password else []
    out = text_of(["pdfdetach", *pw, "-list", path]) or ""
    names = [m.group(1) for m in (re.match(r"^\s*\d+: (.*)$", l) for l in out.splitlines()[1:]) if m]
    found = []
    for i, name in enumerate(names, 1):
        target = pathlib.Path(folder) / ("%d.bin" % i)
        run(["pdfdetach", *pw, "-save", i, "-o", target, path])
        found.append((name, target.read_bytes() if target.exists() else None))
        if target.exists():
            target.unlink()
    return found


def field_names(path):
    out = text_of(["qpdf", "--json", "--json-key=acroform", path])
    try:
        return [f["fullname"] for f in json.loads(out or "{}").get("acroform", {}).get("fields", [])]
    except json.JSONDecodeError:
        return None


def renders(path, folder, stem, dpi):
    _, pages = corpus_runner.pdftoppm(["-r", dpi], path, folder, prefix=stem)
    return [pages[k] for k in sorted(pages)]


def compare_renders(tool, pairs):
    if not pairs:
        return []
    r = run([tool, "--list"], input="".join("%s\t%s\n" % p for p in pairs), text=True)
    answers = r.stdout.splitlines() if r is not None else []
    return [i < len(answers) and answers[i].split()[:1] == ["0"] for i in range(len(pairs))]


def prepare(args, pdf):
    """A work folder holding qpdf's combine of pdf (ref.pdf), or None when the file is left out."""
    sample = pathlib.Path(args.corpus) / OUTLINE_SAMPLE
    if pdfinfo_pages(pdf) < 0:
        return None
    t = pathlib.Path(tempfile.mkdtemp(prefix="combine-"))
    r = run(["qpdf", "--empty", "--pages", pdf, pdf, sample, "--", t / "ref.pdf"])
    if r is None or r.returncode not in (0, 3) or qpdf_pages(pdf) != pdfinfo_pages(pdf):
        shutil.rmtree(t, ignore_errors=True)
        return None
    return t


def combine_args(args, pdf, t):
    password = password_of(pdf)
    return (["--password", password] if password else []) + \
        ["--combine", t / "out.pdf", pdf, pdf, pathlib.Path(args.corpus) / OUTLINE_SAMPLE]


def combine(args, work):
    """[the probe's combine run of each (pdf, folder) of work]. Several files go to one probe
    process (pdfprobe --batch): its start-up costs more than a small file's combine. A batch that
    does not end cleanly, or a file it left without output, runs again alone, so every failure
    is the file's own run."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    runs = [None] * len(work)
    if len(work) > 1:
        lines = "".join("\t".join(str(a) for a in combine_args(args, pdf, t)) + "\n" for pdf, t in work)
        r = run([args.probe, "--batch", "-"], TIMEOUT_S * len(work), input=lines, env=env, text=True, errors="replace")
        if r is not None and r.returncode == 0 and not any(m in r.stderr for m in corpus_runner.SANITIZER_MARKS):
            runs = [r if (t / "out.pdf").exists() else None for _, t in work]
        else:
            print("NOTE: a probe run of %d files did not end cleanly (%s); each file ran alone" %
                  (len(work), "a hang" if r is None else "exit %d" % r.returncode), flush=True)
    for i, (pdf, t) in enumerate(work):
        if runs[i] is None:
            (t / "out.pdf").unlink(missing_ok=True)
            runs[i] = run([args.probe] + combine_args(args, pdf, t), env=env, text=True, errors="replace")
    return runs


def check_file(args, pdf, t, r):
    """(name, [problems]) for one corpus file: r is the probe's combine run into t / "out.pdf"."""
    sample = pathlib.Path(args.corpus) / OUTLINE_SAMPLE
    password = password_of(pdf)
    try:
        tmp = str(t)
        ref, out = t / "ref.pdf", t / "out.pdf"
        problems = []
        if r is None or r.returncode != 0 or not out.exists():
            return (pdf.name, ["combine failed: %s" % (r.stdout[-400:] + r.stderr[-400:] if r else "timeout")])
        # qpdf --check: 0 clean, 3 warnings, 2 errors. Ours is no worse than the input itself.
        severity = {0: 0, 3: 1, 2: 2}
        own = run(["qpdf", "--check", pdf], source=pdf)
        check = run(["qpdf", "--check", out])
        if check is None or severity.get(check.returncode, 3) > severity.get(own.returncode if own else 0, 3):
            problems.append("qpdf --check: %s" % (check.stdout.decode("latin-1")[-300:] if check else "timeout"))
        n = pdfinfo_pages(out)
        if n != pdfinfo_pages(ref):
            problems.append("pages %d, qpdf %d" % (n, pdfinfo_pages(ref)))
            return (pdf.name, problems)
        if field_names(out) != field_names(ref):
            problems.append("fields %s, qpdf %s" % (field_names(out), field_names(ref)))
        x = pdfinfo_pages(pdf)
        want = outline(pdf) + outline(pdf, x) + outline(sample, 2 * x)
        if outline(out) != want:
            problems.append("outline differs: %s" % outline(out)[:5])
        inputs = [dests(pdf), dests(pdf, x), dests(sample, 2 * x)]
        names = renamed([[d[2] for d in i] for i in inputs])
        want = sorted((d[0], d[1], name) for i, ns in zip(inputs, names) for d, name in zip(i, ns))
        if sorted(dests(out)) != want:
            problems.append("named destinations differ (%d, want %d)" % (len(dests(out)), len(want)))
        want = sorted(attachments(pdf, password, tmp) * 2 + attachments(sample, "", tmp))
        if sorted(attachments(out, "", tmp)) != want:
            problems.append("attachments differ")
        # On an input qpdf finds damaged, the oracles' text and renders are no standard: Poppler
        # may read our repaired copy where it cannot read qpdf's.
        if own is not None and own.returncode != 0:
            return (pdf.name, problems)
        ours_text = (text_of(["pdftotext", out, "-"]) or "").split("\f")
        ref_text = (text_of(["pdftotext", ref, "-"]) or "").split("\f")
        differ = [k + 1 for k in range(n) if k >= len(ours_text) or k >= len(ref_text) or ours_text[k] != ref_text[k]]
        if differ:
            problems.append("text differs on pages %s" % differ[:10])
        ours_png, ref_png = renders(out, tmp, "ours", args.dpi), renders(ref, tmp, "ref", args.dpi)
        if len(ours_png) != len(ref_png):
            problems.append("renders: %d pages, qpdf's %d" % (len(ours_png), len(ref_png)))
        else:
            equal = compare_renders(args.rendercompare, list(zip(ours_png, ref_png)))
            bad = [k + 1 for k, e in enumerate(equal) if not e]
            if bad:
                problems.append("renders differ on pages %s" % bad[:10])
        return (pdf.name, problems)
    finally:
        shutil.rmtree(t, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("rendercompare")
    ap.add_argument("corpus")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--dpi", type=int, default=36)
    ap.add_argument("only", nargs="*")
    args = ap.parse_args()
    pdfs = sorted(p for p in pathlib.Path(args.corpus).rglob("*.pdf") if not args.only or p.name in args.only)
    corpus_runner.sources(args.corpus)
    compared, failed = 0, 0
    # The files are left out or given qpdf's combine, combined by the probe eight a process
    # (largest first), and checked.
    folders = corpus_runner.walk(lambda p: prepare(args, p), pdfs, args.jobs, corpus_runner.file_size)
    work = sorted(((p, t) for p, t in zip(pdfs, folders) if t is not None), key=lambda w: -corpus_runner.file_size(w[0]))
    batches = [work[i:i + 8] for i in range(0, len(work), 8)]
    runs = {}
    for batch, results in zip(batches, corpus_runner.walk(lambda b: combine(args, b), batches, args.jobs)):
        runs.update(zip((p for p, _ in batch), results))
    todo = [(p, t) for p, t in zip(pdfs, folders) if t is not None]
    checked = dict(zip((p for p, _ in todo), corpus_runner.walk(lambda w: check_file(args, w[0], w[1], runs[w[0]]), todo,
                                                                 args.jobs, corpus_runner.file_size)))
    for result in (checked.get(p) for p in pdfs):
        if result is None:
            continue
        compared += 1
        name, problems = result
        if problems:
            failed += 1
            print("FAIL %s: %s" % (name, "; ".join(problems)))
    print("%d files combined and compared, %d differ" % (compared, failed))
    return 1 if failed or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
