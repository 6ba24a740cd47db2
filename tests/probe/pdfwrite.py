"""Small PDF files for the comparison scripts and fixture generators: object bodies numbered from
1, a classic cross-reference table, and the RunLength encoder the generators need."""


def build(objects, version="1.4", root=1, binary_comment=True, gens=None):
    """A file of the given object bodies (str or bytes), numbered from 1; `root` is the catalog.
    `gens` maps an object number to a generation other than 0."""
    gens = gens or {}
    out = bytearray(b"%PDF-" + version.encode() + b"\n")
    if binary_comment:
        out += b"%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        body = body if isinstance(body, bytes) else body.encode("latin-1")
        out += b"%d %d obj\n" % (i + 1, gens.get(i + 1, 0)) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d %05d n \n" % (o, gens.get(i + 1, 0)) for i, o in enumerate(offsets))
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, root, xref)
    return bytes(out)


def stream(dict_text, data):
    """A stream object's body with its /Length."""
    dict_text = dict_text if isinstance(dict_text, bytes) else dict_text.encode("latin-1")
    data = data if isinstance(data, bytes) else data.encode("latin-1")
    return b"<< " + dict_text + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def runlength(data):
    """RunLengthDecode's encoding (ISO 32000-1 7.4.5): runs of 2 to 128 equal bytes, literals of
    up to 128, then the end marker."""
    out, i = bytearray(), 0
    while i < len(data):
        j = i
        while j < len(data) and j - i < 128 and data[j] == data[i]:
            j += 1
        if j - i >= 2:
            out += bytes([257 - (j - i), data[i]])
            i = j
            continue
        j = i + 1
        while j < len(data) and j - i < 128 and not (j + 1 < len(data) and data[j] == data[j + 1]):
            j += 1
        out += bytes([j - i - 1]) + data[i:j]
        i = j
    return bytes(out) + b"\x80"
