#!/usr/bin/env python3
"""Small forms whose fields get their appearances from the program when filled and saved, each
with the line of values (one per widget, in page and list order) that fills it through the CSV
import. No field has an appearance of its own unless the case says so, and /NeedAppearances is
left out, so other readers show exactly the streams the save wrote.

text-single     single-line text fields in every quadding and every /MK /R rotation
text-multi      multi-line text fields in every quadding, one turned by 90
text-colours    colours of /DA (grey, RGB, CMYK), /MK background and border, fixed and automatic size
choice          a combo box and a list box
checks          check boxes, one with its own appearance, the others drawn by the program (one
                turned, with a dashed border; one beveled, one inset)
radio-pages     a radio group whose buttons stand on two pages
push            push buttons with captions, turned by every /MK /R, one with a dashed border, one
                beveled, one inset
formats         number, percent and date format scripts
comb            comb fields of six cells in every quadding, one value longer than its cells

usage: form_fixtures.py FOLDER   (writes NAME.pdf, made sound by qpdf, and NAME.csv)"""
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from annot_fixtures import HELV, box  # noqa: E402
from pdfwrite import build  # noqa: E402

PAGE = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << >> /Annots [%s] >>"
DR = "/DR << /Font << /Helv %d 0 R >> >> /DA (/Helv 0 Tf 0 g)"


def form(pages, fields, extra=(), kids_of=None):
    """Object 1 catalog, 2 page tree, 3.. pages; then the fields (each a widget body without /P,
    and the index of its page), then `extra` objects, then Helvetica. A field text may name other
    objects by {n}: the number of the n-th extra object."""
    first = 3 + pages
    fnum = {i: first + i for i in range(len(fields))}
    xbase = first + len(fields)
    helv = xbase + len(extra)
    fmt = {f"x{n}": xbase + n for n in range(len(extra))}
    fmt.update({f"f{n}": fnum[n] for n in fnum})
    annots = [[] for _ in range(pages)]
    bodies = []
    for i, (body, page) in enumerate(fields):
        if page is not None:
            annots[page].append(f"{fnum[i]} 0 R")
        bodies.append(body.format(**fmt).replace("<<P>>", f"/P {3 + page} 0 R" if page is not None else ""))
    roots = [f"{fnum[i]} 0 R" for i, (body, page) in enumerate(fields) if "/Parent" not in body]
    objects = [f"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [{' '.join(roots)}] {DR % helv} >> >>",
               "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(f"{3 + i} 0 R" for i in range(pages)), pages)]
    objects += [PAGE % " ".join(a) for a in annots]
    return build(objects + bodies + [e.format(**fmt) for e in extra] + [HELV])


def widget(kind, name, rect, more=""):
    return (f"<< /Type /Annot /Subtype /Widget <<P>> /FT /{kind} /T ({name}) /F 4 "
            f"/Rect [{' '.join(str(v) for v in rect)}] {more} >>")


def text_single():
    fields, values = [], []
    for q in range(3):
        for r, turn in enumerate((0, 90, 180, 270)):
            x, y = 10 + 130 * q, 10 + 95 * r
            rect = [x, y, x + 120, y + 22] if turn in (0, 180) else [x + 40, y, x + 62, y + 85]
            fields.append((widget("Tx", f"t{q}{turn}", rect, f"/Q {q} /DA (/Helv 10 Tf 0 g) /MK << /R {turn} >>"), 0))
            values.append(f"Quad {q} turn {turn}")
    return fields, [], values


def text_multi():
    fields, values = [], []
    for q in range(3):
        fields.append((widget("Tx", f"m{q}", [10 + 130 * q, 250, 130 + 130 * q, 390],
                              f"/Ff 4096 /Q {q} /DA (/Helv 9 Tf 0 g)"), 0))
        values.append("First line of the field\\r\\nsecond line wraps because it is rather long for it")
    fields.append((widget("Tx", "m90", [10, 10, 100, 230], "/Ff 4096 /DA (/Helv 0 Tf 0 g) /MK << /R 90 >>"), 0))
    values.append("Turned text that needs more than one line to stand in the field")
    return fields, [], values


def text_colours():
    cases = [
        ("grey", "/DA (/Helv 12 Tf 0.4 g)", ""),
        ("rgb", "/DA (/Helv 12 Tf 1 0 0 rg)", "/MK << /BG [1 1 0.6] /BC [0 0 1] >>"),
        ("cmyk", "/DA (/Helv 12 Tf 0 1 0 0 k)", "/MK << /BG [0.1] /BC [0 0 0 1] >>"),
        ("auto", "/DA (/Helv 0 Tf 0 0 1 rg)", "/MK << /BC [0 0.5 0] >> /BS << /W 2 /S /D >>"),
        ("beveled", "/DA (/Helv 9 Tf 0 g)", "/MK << /BG [0.8 0.8 1] /BC [0 0 0] >> /BS << /W 2 /S /B >>"),
        ("inset", "/DA (/Helv 9 Tf 0 g)", "/MK << /BG [1 1 1] /BC [0.3] >> /BS << /W 2 /S /I >>"),
        ("underline", "/DA (/Helv 9 Tf 0 g)", "/MK << /BC [1 0 0] >> /BS << /W 1 /S /U >>"),
    ]
    fields = [(widget("Tx", name, [20, 350 - 48 * i, 300, 380 - 48 * i], da + " " + mk), 0)
              for i, (name, da, mk) in enumerate(cases)]
    return fields, [], [f"Colour {name}" for name, _, _ in cases]


def choice():
    fields = [
        (widget("Ch", "combo", [20, 340, 220, 362], "/Ff 131072 /Opt [(Apple) (Banana) (Cherry)] "
                "/DA (/Helv 11 Tf 0 g) /MK << /BC [0 0 0] >>"), 0),
        (widget("Ch", "list", [20, 200, 220, 300], "/Opt [(Apple) (Banana) (Cherry) (Damson)] "
                "/DA (/Helv 11 Tf 0 g) /MK << /BC [0 0 0] /BG [1 1 1] >>"), 0),
    ]
    return fields, [], ["Banana", "Cherry"]


def checks():
    fields = [
        (widget("Btn", "own", [20, 340, 40, 360], "/V /Off /AS /Off /AP << /N << /Yes {x0} 0 R /Off {x1} 0 R >> >>"), 0),
        (widget("Btn", "drawn", [60, 340, 80, 360], "/V /Off /AS /Off /DA (/ZaDb 0 Tf 0 g) "
                "/MK << /BC [0 0 0] /CA (4) >>"), 0),
        (widget("Btn", "cross", [100, 340, 130, 370], "/V /Off /AS /Off /DA (/ZaDb 0 Tf 1 0 0 rg) "
                "/MK << /BC [0 0 1] /BG [1 1 0.8] /CA (8) >>"), 0),
        (widget("Btn", "left", [140, 340, 160, 360], "/V /Off /AS /Off /DA (/ZaDb 0 Tf 0 g) /MK << /BC [0 0 0] >>"), 0),
        (widget("Btn", "turned", [180, 330, 220, 370], "/V /Off /AS /Off /DA (/ZaDb 0 Tf 0 g) "
                "/MK << /BC [1 0 0] /BG [0.9 0.9 1] /R 90 >> /BS << /W 3 /S /D /D [4 2] >>"), 0),
        (widget("Btn", "raised", [240, 330, 280, 370], "/V /Off /AS /Off /DA (/ZaDb 0 Tf 0 g) "
                "/MK << /BC [0 0.6 0] /BG [1 1 1] >> /BS << /W 3 /S /B >>"), 0),
        (widget("Btn", "sunken", [300, 330, 340, 370], "/V /Off /AS /Off /DA (/ZaDb 0 Tf 0 g) "
                "/MK << /BC [0 0 0.8] >> /BS << /W 4 /S /I >>"), 0),
    ]
    return fields, [box("0 0 1").decode("latin-1"), box("1 1 1").decode("latin-1")], \
        ["ON", "ON", "ON", "OFF", "ON", "ON", "ON"]


def radio_pages():
    kid = "<< /Type /Annot /Subtype /Widget <<P>> /Parent {f0} 0 R /F 4 /Rect [%s] /AS /Off " \
          "/DA (/ZaDb 0 Tf 0 g) /MK << /BC [0 0 0] /CA (l) >> >>"
    fields = [
        ("<< /FT /Btn /Ff 49152 /T (pick) /V /Off /Kids [{f1} 0 R {f2} 0 R {f3} 0 R] >>", None),
        (kid % "20 340 40 360", 0),
        (kid % "60 340 80 360", 0),
        (kid % "20 340 40 360", 1),
    ]
    return fields, [], ["OFF", "OFF", "ON"], 2


def push():
    fields = [
        (widget("Btn", "go", [20, 330, 150, 360], "/Ff 65536 /DA (/Helv 12 Tf 0 g) "
                "/MK << /BG [0.75 0.75 0.75] /BC [0 0 0] /CA (Go) >> /BS << /W 2 /S /B >>"), 0),
        (widget("Btn", "turned", [200, 250, 230, 370], "/Ff 65536 /DA (/Helv 0 Tf 0 0 1 rg) "
                "/MK << /BG [1 1 1] /BC [1 0 0] /CA (Send) /R 90 >>"), 0),
        (widget("Btn", "down", [20, 250, 150, 280], "/Ff 65536 /DA (/Helv 0 Tf 0 g) "
                "/MK << /BC [0 0.5 0] /CA (Upside) /R 180 >> /BS << /W 1 /S /D >>"), 0),
        (widget("Btn", "up", [260, 250, 290, 370], "/Ff 65536 /DA (/Helv 0 Tf 0 g) "
                "/MK << /BG [0.9 0.9 0.9] /CA (Back) /R 270 >>"), 0),
        (widget("Btn", "pressed", [20, 170, 150, 210], "/Ff 65536 /DA (/Helv 0 Tf 0 g) "
                "/MK << /BG [0.95 0.95 0.95] /BC [0.2 0.2 0.8] /CA (Pressed) >> /BS << /W 3 /S /I >>"), 0),
    ]
    return fields, [], ["", "", "", "", ""]


def formats():
    cases = [
        ("money", 'AFNumber_Format\\(2, 0, 0, 0, "$", true\\);', "1234.5"),
        ("euro", 'AFNumber_Format\\(2, 2, 1, 0, " EUR", false\\);', "-98765.432"),
        ("share", "AFPercent_Format\\(1, 0\\);", "0.256"),
        ("day", 'AFDate_FormatEx\\("dd.mm.yyyy"\\);', "2016-03-05"),
    ]
    fields = [(widget("Tx", name, [20, 340 - 40 * i, 250, 364 - 40 * i],
                      f"/Q 2 /DA (/Helv 12 Tf 0 g) /MK << /BC [0 0 0] >> "
                      f"/AA << /F << /S /JavaScript /JS ({script}) >> >>"), 0)
              for i, (name, script, _) in enumerate(cases)]
    return fields, [], [v for _, _, v in cases]


def comb():
    fields = [(widget("Tx", f"comb{q}", [20, 340 - 40 * q, 200, 364 - 40 * q],
                      f"/Ff 16777216 /MaxLen 6 /Q {q} /DA (/Helv 12 Tf 0 g) /MK << /BC [0 0 0] >>"), 0)
              for q in range(3)]
    fields.append((widget("Tx", "combfull", [20, 220, 200, 244], "/Ff 16777216 /MaxLen 6 /DA (/Helv 0 Tf 0 0 1 rg)"), 0))
    return fields, [], ["123", "AB", "x", "ABCDEFGH"]


FIXTURES = {
    "text-single": text_single,
    "text-multi": text_multi,
    "text-colours": text_colours,
    "choice": choice,
    "checks": checks,
    "radio-pages": radio_pages,
    "push": push,
    "formats": formats,
    "comb": comb,
}


def csv_line(values):
    return ";".join('"%s"' % v for v in values).encode("cp1252") + b"\r\n"


def main():
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, make in FIXTURES.items():
        made = make()
        fields, extra, values = made[:3]
        pages = made[3] if len(made) > 3 else 1
        raw = folder / (name + ".raw")
        raw.write_bytes(form(pages, fields, extra))
        subprocess.run(["qpdf", str(raw), str(folder / (name + ".pdf"))], check=True)
        raw.unlink()
        (folder / (name + ".csv")).write_bytes(csv_line(values))
    return 0


if __name__ == "__main__":
    sys.exit(main())
