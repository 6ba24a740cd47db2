#!/usr/bin/python3
"""Generates src/fonts/Base14FontData.inc: the character-metrics lines of the standard fonts
that have built-in widths (Helvetica and Times in four faces each, Symbol, ZapfDingbats).

Run once by hand when the source changes; the generated file is committed and the build does
not run this script. It needs Debian's fonts-urw-base35 (development only):

    apt-get install -y fonts-urw-base35
    /usr/bin/python3 scripts/generate_base14_metrics.py

Source: the AFM files of Debian's fonts-urw-base35 (/usr/share/fonts/type1/urw-base35/), the
metric-compatible URW faces of the standard fonts:
    Helvetica              NimbusSans-Regular.afm      Times-Roman       NimbusRoman-Regular.afm
    Helvetica-Bold         NimbusSans-Bold.afm         Times-Bold        NimbusRoman-Bold.afm
    Helvetica-Oblique      NimbusSans-Italic.afm       Times-Italic      NimbusRoman-Italic.afm
    Helvetica-BoldOblique  NimbusSans-BoldItalic.afm   Times-BoldItalic  NimbusRoman-BoldItalic.afm
    Symbol                 StandardSymbolsPS.afm       ZapfDingbats      D050000L.afm

Each table holds the "C ..." lines of the file's character-metrics section in the file's order
(encoded characters by ascending code, then the unencoded ones), without the ".notdef" line.
The URW Latin faces carry 855 characters (Greek, Cyrillic, box drawing ...); their tables keep
the encoded characters and, of the unencoded ones, those of the standard Latin character set
with the Central European additions (LATIN_UNENCODED below), 315 lines. The URW files lack one
name of that set (commaaccent); its line is left blank at the end of the table, so every table
holds the number of lines the lookup expects.
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "src", "fonts", "Base14FontData.inc")
AFM_DIR = "/usr/share/fonts/type1/urw-base35"

# (identifier, base-font name, AFM file, lines held)
FONTS = [
    ("kHelvetica", "Helvetica", "NimbusSans-Regular.afm", 315),
    ("kHelveticaBold", "Helvetica-Bold", "NimbusSans-Bold.afm", 315),
    ("kHelveticaOblique", "Helvetica-Oblique", "NimbusSans-Italic.afm", 315),
    ("kHelveticaBoldOblique", "Helvetica-BoldOblique", "NimbusSans-BoldItalic.afm", 315),
    ("kTimesRoman", "Times-Roman", "NimbusRoman-Regular.afm", 315),
    ("kTimesBold", "Times-Bold", "NimbusRoman-Bold.afm", 315),
    ("kTimesBoldItalic", "Times-BoldItalic", "NimbusRoman-BoldItalic.afm", 315),
    ("kTimesItalic", "Times-Italic", "NimbusRoman-Italic.afm", 315),
    ("kSymbol", "Symbol", "StandardSymbolsPS.afm", 190),
    ("kZapfDingbats", "ZapfDingbats", "D050000L.afm", 202),
]

# Unencoded glyphs of the standard Latin character set and its Central European additions that
# the Latin tables keep (166 names).
LATIN_UNENCODED = set("""
Aacute Abreve Acircumflex Adieresis Agrave Amacron Aogonek Aring Atilde Cacute Ccaron Ccedilla
Dcaron Dcroat Delta Eacute Ecaron Ecircumflex Edieresis Edotaccent Egrave Emacron Eogonek Eth
Euro Gbreve Gcommaaccent Iacute Icircumflex Idieresis Idotaccent Igrave Imacron Iogonek
Kcommaaccent Lacute Lcaron Lcommaaccent Nacute Ncaron Ncommaaccent Ntilde Oacute Ocircumflex
Odieresis Ograve Ohungarumlaut Omacron Otilde Racute Rcaron Rcommaaccent Sacute Scaron Scedilla
Scommaaccent Tcaron Tcommaaccent Thorn Uacute Ucircumflex Udieresis Ugrave Uhungarumlaut Umacron
Uogonek Uring Yacute Ydieresis Zacute Zcaron Zdotaccent aacute abreve acircumflex adieresis agrave
amacron aogonek aring atilde brokenbar cacute ccaron ccedilla commaaccent copyright dcaron dcroat
degree divide eacute ecaron ecircumflex edieresis edotaccent egrave emacron eogonek eth gbreve
gcommaaccent greaterequal iacute icircumflex idieresis igrave imacron iogonek kcommaaccent lacute
lcaron lcommaaccent lessequal logicalnot lozenge minus mu multiply nacute ncaron ncommaaccent
notequal ntilde oacute ocircumflex odieresis ograve ohungarumlaut omacron onehalf onequarter
onesuperior otilde partialdiff plusminus racute radical rcaron rcommaaccent registered sacute
scaron scedilla scommaaccent summation tcaron tcommaaccent thorn threequarters threesuperior
trademark twosuperior uacute ucircumflex udieresis ugrave uhungarumlaut umacron uogonek uring
yacute ydieresis zacute zcaron zdotaccent
""".split())


def metric_lines(path):
    lines = []
    inside = False
    with open(path, encoding="latin-1") as f:
        for raw in f:
            line = raw.strip()
            if line.startswith("StartCharMetrics"):
                inside = True
            elif line.startswith("EndCharMetrics"):
                break
            elif inside and line.startswith("C "):
                lines.append(line)
    return lines


def field(line, key):
    parts = [p.strip() for p in line.split(";")]
    for p in parts:
        if p.startswith(key + " "):
            return p[len(key) + 1:].strip()
    return None


def table(afm, held):
    lines = [l for l in metric_lines(os.path.join(AFM_DIR, afm)) if field(l, "N") != ".notdef"]
    if held == 315:
        kept = [l for l in lines if int(field(l, "C")) != -1 or field(l, "N") in LATIN_UNENCODED]
        names = {field(l, "N") for l in kept}
        missing = sorted(LATIN_UNENCODED - names)
        kept += [""] * len(missing)
        lines = kept
    if len(lines) != held:
        sys.exit(f"{afm}: {len(lines)} lines, expected {held}")
    return lines


def main():
    LATIN_UNENCODED_COUNT = 166
    if len(LATIN_UNENCODED) != LATIN_UNENCODED_COUNT:
        sys.exit(f"LATIN_UNENCODED has {len(LATIN_UNENCODED)} names")
    out = []
    out.append("// Generated by scripts/generate_base14_metrics.py from the AFM files of Debian's")
    out.append("// fonts-urw-base35 (/usr/share/fonts/type1/urw-base35/). Do not edit; run the script again.")
    out.append("")
    for ident, name, afm, held in FONTS:
        lines = table(afm, held)
        out.append(f"// {name}: {afm}")
        out.append(f"static constexpr const char* {ident}[{held}] = {{")
        for l in lines:
            out.append('    "' + l.replace("\\", "\\\\").replace('"', '\\"') + '",')
        out.append("};")
        out.append("")
    with open(OUT, "w", encoding="ascii") as f:
        f.write("\n".join(out))
    print(f"wrote {OUT}")


if __name__ == "__main__":
    main()
