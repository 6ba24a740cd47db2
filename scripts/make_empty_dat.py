#!/usr/bin/env python3
"""Writes resources/empty.dat: the template of new pages and new files, one empty A4 page
(595 x 842 units) in a classic PDF file with a cross-reference table. Run it from the repository
root; the output is the same byte for byte on every run."""
import sys

objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> /Contents 4 0 R >>",
    b"<< /Length 0 >>\nstream\n\nendstream",
]

out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
offsets = []
for number, body in enumerate(objects, start=1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n" % (len(objects) + 1)
out += b"0000000000 65535 f\r\n"
for offset in offsets:
    out += b"%010d 00000 n\r\n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)

target = sys.argv[1] if len(sys.argv) > 1 else "resources/empty.dat"
with open(target, "wb") as f:
    f.write(out)
