#!/usr/bin/env python3
"""Runs pdfprobe over every PDF of a folder, one process per file, and fails on a crash, a
hang (over 20 s for one file), a sanitizer report or output that is not one JSON line."""
import concurrent.futures
import json
import os
import pathlib
import subprocess
import sys

TIMEOUT_S = 20


def main() -> int:
    probe, folder = sys.argv[1], pathlib.Path(sys.argv[2])
    files = sorted(p for p in folder.rglob("*") if p.is_file() and p.suffix.lower() == ".pdf")
    if not files:
        print(f"no PDF files under {folder}")
        return 1
    def probe_one(f):
        """Returns (json line, None) or (None, failure text)."""
        try:
            r = subprocess.run([probe, str(f)], capture_output=True, timeout=TIMEOUT_S, text=True, errors="replace")
        except subprocess.TimeoutExpired:
            return None, f"{f}: hang (over {TIMEOUT_S} s)"
        if r.returncode != 0:
            return None, f"{f}: exit status {r.returncode}\n{r.stderr[-3000:]}"
        if "Sanitizer" in r.stderr or "runtime error:" in r.stderr:
            return None, f"{f}: sanitizer report\n{r.stderr[-3000:]}"
        lines = r.stdout.strip().splitlines()
        try:
            obj = json.loads(lines[0]) if len(lines) == 1 else None
        except json.JSONDecodeError:
            obj = None
        if obj is None or obj.get("file") != str(f):
            return None, f"{f}: bad output {r.stdout[:500]!r}"
        return lines[0], None

    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for line, failure in pool.map(probe_one, files):
            if failure:
                failures.append(failure)
            else:
                print(line)
    for msg in failures:
        print("FAIL", msg)
    print(f"{len(files) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
