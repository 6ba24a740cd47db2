#!/usr/bin/python3
"""Generates src/fonts/GlyphTableData.inc: the Latin character-set table, the glyph-name table
and the ZapfDingbats code table.

Run once by hand when a source changes; the generated file is committed and the build does not
run this script. It needs Debian's python3-fonttools and fonts-urw-base35 (development only):

    apt-get install -y python3-fonttools fonts-urw-base35
    /usr/bin/python3 scripts/generate_glyph_tables.py

Sources:
- Glyph-name table: the Adobe Glyph List 2.0 ("glyphlist.txt", 4,281 names) as python3-fonttools
  ships it (fontTools.agl._aglText). Names with several Unicode values keep the first one.
- Latin table (the rows of ISO 32000-1, Annex D.2):
  - StandardEncoding: fontTools.encodings.StandardEncoding;
  - MacRomanEncoding: fontTools.encodings.MacRoman, codes 32 to 255 without 127 and without the
    glyphs of Apple's Mac OS Roman that the PDF MacRomanEncoding does not hold (the Symbol-font
    glyphs and the Apple logo); its second space at 202 becomes the extra "space" row;
  - WinAnsiEncoding: Python's cp1252 codec, glyph names from fontTools.agl (the glyph list for
    new fonts, else the one glyph-list name of that Unicode value); 160 and 173 are the second
    codes of space and hyphen (Annex D, notes on WinAnsiEncoding) and are not rows of their own;
  - PDFDocEncoding: defined below from ISO 32000-1, Annex D.3.
- ZapfDingbats table: the character metrics of the URW Dingbats face
  (/usr/share/fonts/type1/urw-base35/D050000L.afm, fonts-urw-base35), codes 32-126, 161-239 and
  241-254; the dingbat character of a name aN from the ITC Zapf Dingbats glyph list that
  fontTools.agl carries (_AGL_ZAPF_DINGBATS).
"""

import os
import sys

from fontTools import agl
from fontTools.encodings.MacRoman import MacRoman
from fontTools.encodings.StandardEncoding import StandardEncoding

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "src", "fonts", "GlyphTableData.inc")
DINGBATS_AFM = "/usr/share/fonts/type1/urw-base35/D050000L.afm"

# Apple's Mac OS Roman glyphs that PDF's MacRomanEncoding leaves out.
MAC_OS_ONLY = {
    "notequal", "infinity", "lessequal", "greaterequal", "partialdiff", "summation", "product",
    "pi", "integral", "Omega", "radical", "approxequal", "Delta", "lozenge", "apple",
}

# PDFDocEncoding where it differs from ISO Latin-1 (ISO 32000-1, Annex D.3). 0x7F, 0x9F and 0xAD
# are undefined; 0xA0 is the euro sign.
PDFDOC_SPECIAL = {
    0x18: 0x02D8, 0x19: 0x02C7, 0x1A: 0x02C6, 0x1B: 0x02D9,
    0x1C: 0x02DD, 0x1D: 0x02DB, 0x1E: 0x02DA, 0x1F: 0x02DC,
    0x80: 0x2022, 0x81: 0x2020, 0x82: 0x2021, 0x83: 0x2026,
    0x84: 0x2014, 0x85: 0x2013, 0x86: 0x0192, 0x87: 0x2044,
    0x88: 0x2039, 0x89: 0x203A, 0x8A: 0x2212, 0x8B: 0x2030,
    0x8C: 0x201E, 0x8D: 0x201C, 0x8E: 0x201D, 0x8F: 0x2018,
    0x90: 0x2019, 0x91: 0x201A, 0x92: 0x2122, 0x93: 0xFB01,
    0x94: 0xFB02, 0x95: 0x0141, 0x96: 0x0152, 0x97: 0x0160,
    0x98: 0x0178, 0x99: 0x017D, 0x9A: 0x0131, 0x9B: 0x0142,
    0x9C: 0x0153, 0x9D: 0x0161, 0x9E: 0x017E, 0xA0: 0x20AC,
}
PDFDOC_UNDEFINED = {0x7F, 0x9F, 0xAD}


def glyph_list():
    pairs = []
    for line in agl._aglText.splitlines():
        if not line or line.startswith("#"):
            continue
        name, values = line.split(";")
        pairs.append((name, int(values.split()[0], 16)))
    return pairs


GLYPHS = glyph_list()
NAME_TO_UV = dict(GLYPHS)


def name_of(uv):
    """Glyph name of a Unicode value: the glyph list for new fonts first, else the only name the
    glyph list gives it."""
    if uv in agl.UV2AGL:
        return agl.UV2AGL[uv]
    names = [n for n, v in GLYPHS if v == uv]
    if len(names) != 1:
        sys.exit("no unique glyph name for U+%04X: %r" % (uv, names))
    return names[0]


def first_codes(pairs):
    """name -> lowest code, from (code, name) pairs."""
    codes = {}
    for code, name in sorted(pairs):
        codes.setdefault(name, code)
    return codes


def standard_codes():
    return first_codes((c, n) for c, n in enumerate(StandardEncoding) if n != ".notdef")


def macroman_codes():
    pairs = []
    for c in range(32, 256):
        name = MacRoman[c]
        if c == 127 or name == ".notdef" or name in MAC_OS_ONLY:
            continue
        if c == 202:  # the second space, carried by the extra row
            assert name == "nbspace"
            continue
        pairs.append((c, name))
    return first_codes(pairs)


def winansi_codes():
    pairs = []
    for c in range(32, 256):
        if c in (127, 160, 173):
            continue
        try:
            ch = bytes([c]).decode("cp1252")
        except UnicodeDecodeError:
            continue
        pairs.append((c, name_of(ord(ch))))
    return first_codes(pairs)


def pdfdoc_codes():
    pairs = []
    for c in list(range(0x18, 0x20)) + list(range(32, 256)):
        if c in PDFDOC_UNDEFINED:
            continue
        pairs.append((c, name_of(PDFDOC_SPECIAL.get(c, c))))
    return first_codes(pairs)


def latin_rows():
    columns = [standard_codes(), macroman_codes(), winansi_codes(), pdfdoc_codes()]
    names = sorted(set().union(*columns))
    if len(names) != 229:
        sys.exit("expected 229 glyph names, got %d" % len(names))

    def fields(name, codes):
        out = [name]
        for col in codes:
            if col is None:
                out += ["#", "#"]
            else:
                out += [str(col), "%o" % col]
        return " ".join(out)

    rows = []
    for name in names:
        if name not in NAME_TO_UV:
            sys.exit("glyph name without Unicode value: " + name)
        row_codes = [col.get(name) for col in columns]
        rows.append(fields(name, row_codes))
        if name == "space":
            rows.append(fields("space", [32, 202, 32, 32]))
    return rows


def zapf_dingbats():
    entries = []
    with open(DINGBATS_AFM, encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            parts = [p.strip() for p in line.split(";")]
            code = int(parts[0].split()[1])
            name = next(p.split()[1] for p in parts if p.startswith("N "))
            if not (32 <= code <= 126 or 161 <= code <= 239 or 241 <= code <= 254):
                continue
            char = " "
            if name.startswith("a") and name[1:].isdigit():
                gid = int(name[1:])
                if gid < len(agl._AGL_ZAPF_DINGBATS):
                    char = agl._AGL_ZAPF_DINGBATS[gid]
            entries.append((char, name, "%03o" % code))
    if len(entries) != 188:
        sys.exit("expected 188 ZapfDingbats entries, got %d" % len(entries))
    return entries


def check(rows, glyphs):
    """The facts the program relies on; a changed source must not slip through."""
    expect = {
        "A 65 101 65 101 65 101 65 101",
        "AE 225 341 174 256 198 306 198 306",
        "Euro # # # # 128 200 160 240",
        "bullet 183 267 165 245 149 225 128 200",
        "zero 48 60 48 60 48 60 48 60",
        "space 32 40 32 40 32 40 32 40",
        "space 32 40 202 312 32 40 32 40",
        "quotesingle 169 251 39 47 39 47 39 47",
        "quoteright 39 47 213 325 146 222 144 220",
        "mu # # 181 265 181 265 181 265",
        "currency 168 250 219 333 164 244 164 244",
        "minus # # # # # # 138 212",
        "ring 202 312 251 373 # # 30 36",
        "hyphen 45 55 45 55 45 55 45 55",
    }
    missing = expect - set(rows)
    if missing:
        sys.exit("unexpected Latin rows, missing: %r" % sorted(missing))
    if len(rows) != 230 or len(glyphs) != 4281:
        sys.exit("table sizes changed")
    names = [n for n, _ in glyphs]
    if names != sorted(names) or len(set(names)) != len(names):
        sys.exit("glyph list not sorted or not unique")
    lookup = dict(glyphs)
    if (lookup["A"], lookup["zukatakana"], lookup["afii57636"]) != (65, 0x30BA, 0x20AA):
        sys.exit("glyph list edge entries changed")
    if any(v == 0 or v > 0xFFFF for v in lookup.values()):
        sys.exit("glyph list values outside 1..FFFF")


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def u16_literal(ch):
    if ch == " ":
        return 'u" "'
    return 'u"\\u%04X"' % ord(ch)


def main():
    rows = latin_rows()
    glyphs = glyph_list()
    dingbats = zapf_dingbats()
    check(rows, glyphs)

    out = []
    out.append("// Generated by scripts/generate_glyph_tables.py from the Adobe Glyph List 2.0,")
    out.append("// fontTools' encodings, cp1252, PDFDocEncoding and the URW Dingbats metrics.")
    out.append("// Do not edit; run the script again.")
    out.append("")
    out.append("// Latin character set (ISO 32000-1, Annex D.2): name, then code and octal code in")
    out.append("// StandardEncoding, MacRomanEncoding, WinAnsiEncoding and PDFDocEncoding (\"#\": absent).")
    out.append("static constexpr const char* kLatinCharsetRows[%d] = {" % len(rows))
    for r in rows:
        out.append("    %s," % c_string(r))
    out.append("};")
    out.append("")
    out.append("// Glyph name and Unicode value, sorted by name (byte order).")
    out.append("static constexpr GlyphListEntry kGlyphList[%d] = {" % len(glyphs))
    for name, uv in glyphs:
        out.append("    {%s, 0x%04X}," % (c_string(name), uv))
    out.append("};")
    out.append("")
    out.append("// ZapfDingbats: dingbat character, glyph name, code as three octal digits.")
    out.append("static constexpr TZapfDingbatsEntry kZapfDingbats[%d] = {" % len(dingbats))
    for char, name, code in dingbats:
        out.append("    {%s, %s, %s}," % (u16_literal(char), c_string(name), c_string(code)))
    out.append("};")
    with open(OUT, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")
    print("wrote %s: %d Latin rows, %d glyph names, %d dingbats"
          % (OUT, len(rows), len(glyphs), len(dingbats)))


if __name__ == "__main__":
    main()
