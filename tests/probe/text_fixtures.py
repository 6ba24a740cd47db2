"""Fixture checks of the text exports, run once by export_text_corpus.py:

- a table made by LibreOffice (a sheet saved as .ods, printed to PDF): the cells of our CSV
  export are the rows of the sheet's own `--convert-to csv` (LibreOffice's page header and footer
  lines around them are not sheet cells);
- a scan read by Tesseract into a PDF with an invisible text layer: the plain text export has no
  words, the export with invisible text has Poppler's words in Poppler's order."""
import csv
import html
import io
import pathlib
import shutil
import subprocess

TIMEOUT_S = 180
# One thread: Tesseract's threads wait on each other (10 s instead of 0.5 s on a busy machine).
ENV = {"QT_QPA_PLATFORM": "offscreen", "ASAN_OPTIONS": "detect_leaks=0", "PATH": "/usr/bin:/bin:/usr/local/bin",
       "HOME": "/tmp", "OMP_THREAD_LIMIT": "1"}
# Columns wider than their cells, the numbers last: runs that nearly touch (closer than a run's
# height) share a cell by design.
ROWS = [("Name", "City", "Amount"), ("Apples", "Berlin", 12), ("Pears", 'say "hi"', 7), ("Plums", "Zürich", 3.5)]


def flat_sheet(rows):
    """A flat OpenDocument sheet of the rows, three columns 1.6 inches wide."""
    def cell(v):
        if isinstance(v, str):
            return f'<table:table-cell office:value-type="string"><text:p>{html.escape(v)}</text:p></table:table-cell>'
        return f'<table:table-cell office:value-type="float" office:value="{v}"><text:p>{v}</text:p></table:table-cell>'
    body = "".join("<table:table-row>" + "".join(cell(v) for v in row) + "</table:table-row>" for row in rows)
    ns = " ".join(f'xmlns:{k}="urn:oasis:names:tc:opendocument:xmlns:{v}"' for k, v in (
        ("office", "office:1.0"), ("style", "style:1.0"), ("table", "table:1.0"), ("text", "text:1.0")))
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document {ns} office:version="1.2" '
            'office:mimetype="application/vnd.oasis.opendocument.spreadsheet"><office:automatic-styles>'
            '<style:style style:name="co1" style:family="table-column">'
            '<style:table-column-properties style:column-width="1.6in"/></style:style></office:automatic-styles>'
            '<office:body><office:spreadsheet><table:table table:name="Sheet1">'
            '<table:table-column table:style-name="co1" table:number-columns-repeated="3"/>'
            f'{body}</table:table></office:spreadsheet></office:body></office:document>\n')


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, timeout=TIMEOUT_S, env=ENV, **kw)


def decode(data):
    """Our CSV: UTF-8 with a byte-order mark when Windows-1252 lacks a character, else Windows-1252."""
    return data[3:].decode("utf-8") if data.startswith(b"\xef\xbb\xbf") else data.decode("cp1252")


def has_calc(office):
    """LibreOffice's spreadsheet module is installed beside soffice (the install script leaves it out)."""
    program = pathlib.Path(office).resolve().parent
    return (program / "libsclo.so").exists()


def check_sheet(probe, tmp, problems):
    office = shutil.which("soffice")
    if not office or not has_calc(office):
        # The sheet's fixture needs Calc to make its table; the walk goes on without it.
        print("SKIP sheet fixture: LibreOffice Calc missing")
        return
    tmp = tmp / "sheet"
    tmp.mkdir()
    (tmp / "sheet.fods").write_text(flat_sheet(ROWS), encoding="utf-8")
    profile = "-env:UserInstallation=" + (tmp / "profile").as_uri()
    base = [office, "--headless", profile]
    run(base + ["--convert-to", "ods", "--outdir", str(tmp), str(tmp / "sheet.fods")])
    run(base + ["--convert-to", "pdf", "--outdir", str(tmp), str(tmp / "sheet.ods")])
    run(base + ["--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", str(tmp / "back"),
                str(tmp / "sheet.ods")])
    if not (tmp / "sheet.pdf").exists() or not (tmp / "back" / "sheet.csv").exists():
        problems.append("sheet fixture: LibreOffice made no PDF or CSV")
        return
    sheet = list(csv.reader(io.StringIO((tmp / "back" / "sheet.csv").read_text(encoding="utf-8"))))
    run([probe, "--export-csv", str(tmp / "ours.csv"), str(tmp / "sheet.pdf")])
    if not (tmp / "ours.csv").exists():
        problems.append("sheet fixture: no CSV export")
        return
    ours = [row for row in csv.reader(io.StringIO(decode((tmp / "ours.csv").read_bytes())), delimiter=";") if row]
    at = next((i for i in range(len(ours)) if ours[i:i + len(sheet)] == sheet), None)
    if at is None:
        problems.append(f"sheet fixture: our cells {ours} do not hold the sheet's {sheet}")


def check_scan(probe, tmp, problems):
    if not shutil.which("tesseract") or not shutil.which("convert"):
        problems.append("tesseract or ImageMagick missing")
        return
    tmp = tmp / "scan"
    tmp.mkdir()
    lines = ("The quick brown fox jumps", "over the lazy dog 2026", "Invoice number 4711 paid")
    draw = []
    for i, line in enumerate(lines):
        draw += ["-annotate", f"+60+{120 + 100 * i}", line]
    run(["convert", "-size", "1400x500", "xc:white", "-fill", "black", "-font", "DejaVu-Sans", "-pointsize", "40",
         *draw, "-units", "PixelsPerInch", "-density", "150", str(tmp / "scan.png")])
    run(["tesseract", str(tmp / "scan.png"), str(tmp / "scan"), "pdf"])
    pdf = tmp / "scan.pdf"
    if not pdf.exists():
        problems.append("scan fixture: tesseract made no PDF")
        return
    poppler = run(["pdftotext", "-q", "-layout", "-enc", "UTF-8", str(pdf), "-"], text=True).stdout.split()
    if poppler != " ".join(lines).split():
        problems.append(f"scan fixture: Tesseract read {poppler}")
    run([probe, "--export-text", str(tmp / "plain.txt"), str(pdf)])
    run([probe, "--export-text", str(tmp / "invisible.txt"), "--invisible", str(pdf)])
    for name, want in (("plain.txt", []), ("invisible.txt", poppler)):
        out = tmp / name
        words = out.read_text(encoding="utf-8").split() if out.exists() else None
        if words != want:
            problems.append(f"scan fixture, {name}: {words} where Poppler gives {want}")


def check_all(probe, tmp):
    problems = []
    check_sheet(probe, pathlib.Path(tmp), problems)
    check_scan(probe, pathlib.Path(tmp), problems)
    return problems


if __name__ == "__main__":
    import sys
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        found = check_all(sys.argv[1], d)
    print("\n".join(found) or "fixtures equal")
    sys.exit(1 if found else 0)
