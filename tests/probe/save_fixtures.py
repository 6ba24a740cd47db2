#!/usr/bin/env python3
"""Writes the small files the unchanged save is checked on (compare_saves.py), each one case that
a save has got wrong, into a folder (each sound for qpdf --check):

aes256-indirect-cf          AES-256 (R 6, empty user password) whose crypt filter /StdCF is an
                            object of its own, Flate page content
rc4-indirect-cf,U=user      RC4 128 through a crypt filter (V 4) kept in an object of its own,
                            the encryption dictionary's /Length indirect too
outline-open-closed         bookmarks open and closed (/Count with its sign), nested two deep
need-appearances            a form asking readers to draw its fields, its text field's stream
                            empty, a check box whose /DA names /ZaDb
renamed-catalog-keys        a catalog holding /oldAcroForm and /oldNames beside the real entries

usage: save_fixtures.py FOLDER"""
import pathlib
import re
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from pdfwrite import build, stream  # noqa: E402

HELV = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def text_page(text, flate=False, catalog_extra="", extra=()):
    """Catalog, page tree, one page showing `text`, its content and Helvetica, then `extra`."""
    content = f"BT /F1 18 Tf 20 100 Td ({text}) Tj ET".encode()
    if flate:
        body = stream("/Filter /FlateDecode", zlib.compress(content))
    else:
        body = stream("", content)
    return [f"<< /Type /Catalog /Pages 2 0 R {catalog_extra} >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R "
            "/Resources << /Font << /F1 5 0 R >> >> >>",
            body, HELV] + list(extra)


def dict_end(data, start):
    depth, k = 0, start
    while k < len(data):
        if data[k:k + 2] == b"<<":
            depth, k = depth + 1, k + 2
        elif data[k:k + 2] == b">>":
            depth, k = depth - 1, k + 2
            if depth == 0:
                return k
        else:
            k += 1
    raise ValueError("unterminated dictionary")


def indirect_crypt_filter(data):
    """An update appended to a file qpdf encrypted (classic table): the encryption dictionary
    again, its /StdCF and its /Length in objects of their own."""
    trailer = data[data.rindex(b"trailer") + 7:data.rindex(b"startxref")]
    size = int(re.search(rb"/Size (\d+)", trailer).group(1))
    enc = int(re.search(rb"/Encrypt (\d+) 0 R", trailer).group(1))
    prev = int(re.search(rb"startxref\s+(\d+)", data[data.rindex(b"startxref"):]).group(1))
    at = data.index(b"\n%d 0 obj" % enc)
    start = data.index(b"<<", at)
    d = data[start:dict_end(data, start)]
    cf = d.index(b"<<", d.index(b"/StdCF"))
    filt = d[cf:dict_end(d, cf)]
    d = d[:cf] + b"%d 0 R" % size + d[cf + len(filt):]
    length = re.search(rb"/Length (\d+)", d).group(1)
    d = re.sub(rb"/Length \d+", b"/Length %d 0 R" % (size + 1), d)
    out = bytearray(data if data.endswith(b"\n") else data + b"\n")
    entries = []
    for n, body in ((enc, d), (size, filt), (size + 1, length)):
        entries.append(b"%010d 00000 n \n" % len(out))
        out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n%d 1\n" % enc + entries[0] + b"%d 2\n" % size + entries[1] + entries[2]
    trailer = re.sub(rb"/Size \d+", b"/Size %d /Prev %d" % (size + 2, prev), trailer)
    out += b"trailer" + trailer + b"startxref\n%d\n%%%%EOF\n" % xref
    return bytes(out)


def encrypted(objects, qpdf_args):
    with tempfile.TemporaryDirectory() as td:
        plain, enc = pathlib.Path(td) / "p.pdf", pathlib.Path(td) / "e.pdf"
        plain.write_bytes(build(objects))
        subprocess.run(["qpdf", "--allow-weak-crypto", "--encrypt"] + qpdf_args +
                       ["--", "--object-streams=disable", str(plain), str(enc)], check=True)
        return indirect_crypt_filter(enc.read_bytes())


def outline_open_closed():
    return build(["<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                  "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 4 >>",
                  "<< /Title (Open) /Parent 4 0 R /Next 6 0 R /First 7 0 R /Last 8 0 R /Count 2 /Dest [3 0 R /Fit] >>",
                  "<< /Title (Closed) /Parent 4 0 R /Prev 5 0 R /First 9 0 R /Last 9 0 R /Count -1 "
                  "/Dest [3 0 R /Fit] >>",
                  "<< /Title (A) /Parent 5 0 R /Next 8 0 R /Dest [3 0 R /Fit] >>",
                  "<< /Title (B) /Parent 5 0 R /Prev 7 0 R /Dest [3 0 R /Fit] >>",
                  "<< /Title (C) /Parent 6 0 R /Dest [3 0 R /Fit] >>"])


def need_appearances():
    return build(["<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /NeedAppearances true "
                  "/DR << /Font << /Helv 6 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R] >>",
                  "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) /Rect [20 200 200 230] "
                  "/DA (/Helv 12 Tf 0 g) /AP << /N 7 0 R >> >>",
                  "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /V /Yes /AS /Yes /Rect [20 100 40 120] "
                  "/DA (/ZaDb 0 Tf 0 g) /MK << /CA (4) >> >>",
                  HELV,
                  stream("/Type /XObject /Subtype /Form /BBox [0 0 180 30]", "")])


def renamed_catalog_keys():
    return build(["<< /Type /Catalog /Pages 2 0 R /oldAcroForm << /Fields [] >> /oldNames 4 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                  "<< /Dests << /Names [] >> >>"])


CASES = {
    "aes256-indirect-cf": lambda: encrypted(text_page("Secret text", flate=True), ["", "owner", "256"]),
    "rc4-indirect-cf,U=user": lambda: encrypted(text_page("RC4 text"),
                                                ["user", "owner", "128", "--use-aes=n", "--force-V4"]),
    "outline-open-closed": outline_open_closed,
    "need-appearances": need_appearances,
    "renamed-catalog-keys": renamed_catalog_keys,
}


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    folder = pathlib.Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.glob("*.pdf"):
        old.unlink()
    for name, make in CASES.items():
        path = folder / (name + ".pdf")
        path.write_bytes(make())
        check = subprocess.run(["qpdf", "--check", "--password=" + ("user" if "U=user" in name else ""), str(path)],
                               capture_output=True, text=True)
        if check.returncode != 0:
            print(f"{path.name}: qpdf --check {check.returncode}: {check.stdout[-300:]}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
