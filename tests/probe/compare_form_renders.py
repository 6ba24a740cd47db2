#!/usr/bin/env python3
"""Forms filled through the CSV import and saved by the probe, then shown by other readers: every
page of each saved file, with /NeedAppearances removed (so Poppler and MuPDF draw the streams the
save wrote, not their own), rendered by pdftoppm and mutool draw and by the probe, and compared
through rendercompare (compare_renders.py's walk). Each saved file must pass qpdf --check and
carry the CSV's values, as qpdf reads them.

The fixtures come from form_fixtures.py with their CSV lines; further forms (the corpus's) are
filled with "Value k" for the k-th widget, "ON" for check boxes and one button of each radio
group, a choice field's last option.

usage: compare_form_renders.py PDFPROBE RENDERCOMPARE OUTDIR [FORM.pdf ...] [--jobs J]"""
import argparse
import concurrent.futures
import json
import pathlib
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import compare_renders  # noqa: E402
import form_fixtures  # noqa: E402
from compare_annotations import run_tool  # noqa: E402


def fill_line(probe, pdf, work):
    """A CSV line for a form that comes without one: a value for each widget the export lists,
    chosen by qpdf's view of the same widgets (in the same page order): "ON" for a check box and
    for the first button of each radio group, a choice field's last option, "Value k" otherwise."""
    exported = work / (pdf.stem + ".blank.csv")
    r = run_tool([probe, "--csv-export", str(exported), str(pdf)])
    if r is None or r.returncode != 0 or not exported.exists():
        return None
    line = exported.read_bytes().decode("cp1252").rstrip("\r\n")
    count = len(line.split('";"')) if line else 0
    fields = json.loads(run_tool(["qpdf", "--json", "--json-key=acroform", str(pdf)]).stdout)["acroform"]["fields"]
    if len(fields) != count:
        return None
    values, groups = [], set()
    for k, f in enumerate(fields):
        if f["isradiobutton"]:
            values.append("OFF" if f["fullname"] in groups else "ON")
            groups.add(f["fullname"])
        elif f["ischeckbox"]:
            values.append("ON")
        elif f["ischoice"] and f["choices"]:
            values.append(f["choices"][-1][2:] if f["choices"][-1].startswith("u:") else f["choices"][-1])
        else:
            values.append(f"Value {k + 1}")
    return form_fixtures.csv_line(values)


def without_need_appearances(src, dst):
    """Writes src without /NeedAppearances in its form dictionary, through qpdf's JSON update."""
    r = run_tool(["qpdf", "--json-output=2", "--json-key=qpdf", str(src)])
    data = json.loads(r.stdout)["qpdf"][1]
    root = run_tool(["qpdf", "--show-object=trailer", str(src)]).stdout
    rootref = root.split("/Root ")[1].split(" R")[0] + " R"
    catalog = data["obj:" + rootref]["value"]
    form = catalog.get("/AcroForm")
    if isinstance(form, str):
        key, form = "obj:" + form, data["obj:" + form]["value"]
    else:
        key = "obj:" + rootref
    if form is None or "/NeedAppearances" not in form:
        shutil.copyfile(src, dst)
        return
    del form["/NeedAppearances"]
    update = {"qpdf": [{"jsonversion": 2, "pushedinheritedpageresources": False, "calledgetallpages": False,
                        "maxobjectid": 0},
                       {key: data[key]}]}
    patch = dst.with_suffix(".json")
    patch.write_text(json.dumps(update))
    subprocess.run(["qpdf", str(src), f"--update-from-json={patch}", str(dst)], check=True)
    patch.unlink()


def fill_and_save(args, pdf, csv, saved):
    """Fills and saves one form; the failures found on the way."""
    tag = pdf.name
    work = pathlib.Path(args.outdir) / "work" / pdf.stem
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    line = csv.read_bytes() if csv else fill_line(args.pdfprobe, pdf, work)
    if line is None:
        return [f"{tag}: the blank form's values could not be exported"]
    (work / "fill.csv").write_bytes(line)
    r = run_tool([args.pdfprobe, "--csv-import", str(work / "fill.csv"), "--save", str(work), str(pdf)])
    info = compare_renders.probe_line(r)
    out = pathlib.Path(info.get("save", {}).get("file", ""))
    if not info.get("csv", {}).get("import") or info["save"].get("result") != 1 or not out.is_file():
        return [f"{tag}: not filled and saved ({r.stderr[-300:] if r else 'hung'})"]
    failures = []
    if run_tool(["qpdf", "--check", str(out)]).returncode != 0:
        failures.append(f"{tag}: qpdf --check fails on the saved file")
    target = saved / pdf.name
    without_need_appearances(out, target)
    # The values qpdf reads are the CSV's, widget by widget in page order (a radio group's value
    # counts once per widget: its on state or /Off).
    acro = json.loads(run_tool(["qpdf", "--json", "--json-key=acroform", str(target)]).stdout)["acroform"]
    wanted = [v.strip('"').replace("\\r\\n", "\r\n") for v in line.decode("cp1252").rstrip("\r\n").split('";"')]
    for k, (want, field) in enumerate(zip(wanted, acro["fields"])):
        value = field.get("value")
        value = value[2:] if isinstance(value, str) and value.startswith("u:") else value
        state = field.get("annotation", {}).get("appearancestate")
        if want in ("ON", "OFF"):
            ok = (state not in (None, "/Off")) == (want == "ON")
        else:
            # The program keeps a line break as CR alone.
            ok = isinstance(value, str) and value.replace("\r\n", "\r") == want.replace("\r\n", "\r")
        if not ok:
            failures.append(f"{tag}: widget {k + 1} reads {value!r} / {state}, not {want!r}")
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("pdfprobe")
    ap.add_argument("rendercompare")
    ap.add_argument("outdir")
    ap.add_argument("forms", nargs="*")
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()
    out = pathlib.Path(args.outdir)
    shutil.rmtree(out, ignore_errors=True)
    fixtures, saved = out / "fixtures", out / "saved"
    saved.mkdir(parents=True)
    subprocess.run([sys.executable, form_fixtures.__file__, str(fixtures)], check=True)
    jobs = [(p, p.with_suffix(".csv")) for p in sorted(fixtures.glob("*.pdf"))]
    jobs += [(pathlib.Path(f), None) for f in args.forms]
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        failures = [f for fl in pool.map(lambda j: fill_and_save(args, j[0], j[1], saved), jobs) for f in fl]
    args.dpi = 72
    rows = []
    for _, result in compare_renders.walk(args, compare_renders.pdfs_under(str(saved)), True, False):
        rows += (result or {}).get("render", [])
    for pdf, page, verdict, share, mushare, *_ in rows:
        if verdict not in ("poppler", "mupdf"):
            failures.append(f"{pathlib.Path(pdf).name}: page {page} differs from Poppler ({share:.4f}) "
                            f"and MuPDF ({mushare:.4f})")
    for line in failures:
        print("FAIL", line)
    print(f"{len(jobs)} forms filled and saved, {len(rows)} pages compared, {len(failures)} failures")
    return 1 if failures or not rows else 0


if __name__ == "__main__":
    sys.exit(main())
