#!/usr/bin/env python3
"""Writes the small annotation and form files the save round trip is checked on, each one case
that a save has got wrong or could get wrong, into a folder (made sound by qpdf):

radio-two-pages      a radio group whose buttons stand on two pages, the second one on
listbox-two-values   a multiple-selection list box whose /V is an array of two values
signature            a signature field whose /V is a signature dictionary
parent-cycle         a widget whose /Parent chain leads back to itself
contents-reference   a note whose /Contents is an indirect string
squiggly             a squiggly underline (its /QuadPoints are required)
ink-two-strokes      an ink annotation with two strokes
square-without-c     a square without /C (a reader must not give it a black border), solid /BS
file-attachment      a file attachment with its own /AP and /FS
redact               a redaction annotation
stamp-own-ap         a standard stamp with an appearance of its own
freetext-lf          a free text whose /Contents breaks lines with LF alone
text-field-multiline a multi-line text field and a combo box, values set
field-values         text fields whose values a save once changed: an empty literal, an empty
                     hex string, LF inside and CR last, no /V but /Contents; a check box
                     without /V

usage: annot_fixtures.py FOLDER"""
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from pdfwrite import build, stream  # noqa: E402

PAGE = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << >> %s >>"
HELV = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def form(pages, objects, catalog_extra=""):
    """Object 1 catalog, 2 page tree, then the pages (each a text of extra page entries), then the
    objects given, numbered on from 3 + len(pages)."""
    kids = " ".join(f"{3 + i} 0 R" for i in range(len(pages)))
    body = [f"<< /Type /Catalog /Pages 2 0 R {catalog_extra} >>",
            f"<< /Type /Pages /Kids [{kids}] /Count {len(pages)} >>"]
    body += [PAGE % p for p in pages]
    return build(body + objects)


def box(color, w=20, h=20):
    return stream(f"/Type /XObject /Subtype /Form /BBox [0 0 {w} {h}]", f"{color} rg 0 0 {w} {h} re f")


def radio_two_pages():
    # 5 group, 6/7 buttons (page 1, page 2), 8..11 their on and off streams.
    return form(["/Annots [6 0 R]", "/Annots [7 0 R]"], [
        "<< /FT /Btn /Ff 49152 /T (choice) /V /Two /Kids [6 0 R 7 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [20 20 40 40] /P 3 0 R /AS /Off "
        "/MK << /CA (l) >> /AP << /N << /One 8 0 R /Off 9 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [20 20 40 40] /P 4 0 R /AS /Two "
        "/MK << /CA (l) >> /AP << /N << /Two 10 0 R /Off 11 0 R >> >> >>",
        box("0 0 1"), box("1 1 1"), box("0 0 1"), box("1 1 1"),
    ], "/AcroForm << /Fields [5 0 R] >>")


def listbox_two_values():
    return form(["/Annots [4 0 R]"], [
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 2097152 /T (list) /Rect [20 100 120 200] "
        "/Opt [(a) (b) (c)] /V [(a) (c)] /I [0 2] /DA (/Helv 10 Tf 0 g) /AP << /N 5 0 R >> >>",
        box("0.9 0.9 0.9", 100, 100), HELV,
    ], "/AcroForm << /Fields [4 0 R] /DR << /Font << /Helv 6 0 R >> >> /DA (/Helv 0 Tf 0 g) >>")


def signature():
    return form(["/Annots [4 0 R]"], [
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (sign) /Rect [20 20 120 60] /V 5 0 R /F 4 "
        "/AP << /N 6 0 R >> >>",
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Name (Someone) "
        "/M (D:20200101120000Z) /ByteRange [0 0 0 0] /Contents <00> >>",
        box("0.8 1 0.8", 100, 40),
    ], "/AcroForm << /Fields [4 0 R] /SigFlags 3 >>")


def parent_cycle():
    # 4 widget on the page, its parent 5, whose parent is 6, whose parent is 5 again.
    return form(["/Annots [4 0 R]"], [
        "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [20 20 120 40] /AP << /N 7 0 R >> >>",
        "<< /FT /Tx /T (inner) /Parent 6 0 R /Kids [4 0 R] /V (loop) >>",
        "<< /T (outer) /Parent 5 0 R /Kids [5 0 R] >>",
        box("1 0.9 0.9", 100, 20),
    ], "/AcroForm << /Fields [6 0 R] >>")


def contents_reference():
    return form(["/Annots [4 0 R]"], [
        "<< /Type /Annot /Subtype /Text /Rect [20 20 40 40] /Contents 5 0 R /C [1 1 0] /Name /Comment >>",
        "(kept by reference)",
    ])


def squiggly():
    return form(["/Annots [4 0 R]"], [
        "<< /Type /Annot /Subtype /Squiggly /Rect [20 20 120 40] /C [1 0 0] "
        "/QuadPoints [20 40 120 40 20 20 120 20] /AP << /N 5 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [20 20 120 40]", "1 0 0 RG 20 22 m 120 22 l S"),
    ])


def ink_two_strokes():
    return form(["/Annots [4 0 R]"], [
        "<< /Type /Annot /Subtype /Ink /Rect [10 10 200 200] /C [0 0 1] /BS << /W 2 >> "
        "/InkList [[20 20 100 100 180 20] [20 180 180 180]] >>",
    ])


def square_without_c():
    return form(["/Annots [4 0 R]"], [
        "<< /Type /Annot /Subtype /Square /Rect [50 50 150 150] /IC [0 1 0] /BS << /W 3 /S /S >> >>",
    ])


def file_attachment():
    return form(["/Annots [4 0 R]"], [
        "<< /Type /Annot /Subtype /FileAttachment /Rect [20 20 40 40] /Name /Paperclip /FS 5 0 R "
        "/Contents (attached) /AP << /N 7 0 R >> >>",
        "<< /Type /Filespec /F (hello.txt) /UF (hello.txt) /EF << /F 6 0 R >> >>",
        stream("/Type /EmbeddedFile", "hello"),
        box("0.5 0.5 1"),
    ])


def redact():
    return form(["/Annots [4 0 R]"], [
        "<< /Type /Annot /Subtype /Redact /Rect [20 20 120 60] /QuadPoints [20 60 120 60 20 20 120 20] "
        "/IC [0 0 0] /OverlayText (gone) >>",
    ])


def stamp_own_ap():
    return form(["/Annots [4 0 R]"], [
        "<< /Type /Annot /Subtype /Stamp /Name /Draft /Rect [20 100 220 160] /C [1 0 0] /AP << /N 5 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 60]", "0.2 0.6 0.2 rg 0 0 200 60 re f"),
    ])


def freetext_lf():
    return form(["/Annots [4 0 R]"], [
        "<< /Type /Annot /Subtype /FreeText /Rect [20 100 220 200] /DA (/Helv 12 Tf 0 0 1 rg) "
        "/Contents (first line\\nsecond line) /AP << /N 5 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /Font << /Helv 6 0 R >> >>",
               "BT /Helv 12 Tf 0 0 1 rg 2 80 Td (first line) Tj 0 -14 Td (second line) Tj ET"),
        HELV,
    ], "/AcroForm << /Fields [] /DR << /Font << /Helv 6 0 R >> >> >>")


def text_field_multiline():
    return form(["/Annots [4 0 R 5 0 R]"], [
        "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /T (notes) /Rect [20 150 220 250] "
        "/V (one\\r\\ntwo) /DA (/Helv 10 Tf 0 g) /AP << /N 6 0 R >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (pick) /Rect [20 100 220 120] "
        "/Opt [[(e1) (One)] [(e2) (Two)]] /V (e2) /DA (/Helv 10 Tf 0 g) /AP << /N 7 0 R >> >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /Font << /Helv 8 0 R >> >>",
               "/Tx BMC BT /Helv 10 Tf 0 g 2 88 Td (one) Tj 0 -12 Td (two) Tj ET EMC"),
        stream("/Type /XObject /Subtype /Form /BBox [0 0 200 20] /Resources << /Font << /Helv 8 0 R >> >>",
               "/Tx BMC BT /Helv 10 Tf 0 g 2 6 Td (Two) Tj ET EMC"),
        HELV,
    ], "/AcroForm << /Fields [4 0 R 5 0 R] /DR << /Font << /Helv 8 0 R >> >> /DA (/Helv 0 Tf 0 g) >>")


def field_values():
    rows = [("empty", "/V ()"), ("emptyhex", "/V <>"), ("lines", "/Ff 4096 /V (one\ntwo\r)"),
            ("tooltip", "/Contents (a tooltip)")]
    widgets = [f"<< /Type /Annot /Subtype /Widget /FT /Tx /T ({name}) /Rect [20 {40 + 50 * i} 220 {80 + 50 * i}] "
               f"/DA (/Helv 10 Tf 0 g) {entry} >>" for i, (name, entry) in enumerate(rows)]
    widgets.append("<< /Type /Annot /Subtype /Widget /FT /Btn /T (tick) /Rect [240 40 260 60] /AS /Off "
                   "/DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> /AP << /N << /Yes 10 0 R /Off 11 0 R >> >> >>")
    refs = " ".join(f"{4 + i} 0 R" for i in range(len(widgets)))
    return form([f"/Annots [{refs}]"], widgets + [HELV, box("0 0 1"), box("1 1 1")],
                f"/AcroForm << /Fields [{refs}] /DR << /Font << /Helv 9 0 R >> >> /DA (/Helv 0 Tf 0 g) >>")


FIXTURES = {
    "radio-two-pages": radio_two_pages,
    "listbox-two-values": listbox_two_values,
    "signature": signature,
    "parent-cycle": parent_cycle,
    "contents-reference": contents_reference,
    "squiggly": squiggly,
    "ink-two-strokes": ink_two_strokes,
    "square-without-c": square_without_c,
    "file-attachment": file_attachment,
    "redact": redact,
    "stamp-own-ap": stamp_own_ap,
    "freetext-lf": freetext_lf,
    "text-field-multiline": text_field_multiline,
    "field-values": field_values,
}


def main():
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, make in FIXTURES.items():
        raw = folder / (name + ".raw")
        raw.write_bytes(make())
        # qpdf rewrites each file soundly (exact offsets, /Length), as a file from elsewhere.
        subprocess.run(["qpdf", str(raw), str(folder / (name + ".pdf"))], check=True)
        raw.unlink()
    return 0


if __name__ == "__main__":
    sys.exit(main())
