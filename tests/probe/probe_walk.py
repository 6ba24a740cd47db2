#!/usr/bin/env python3
"""Runs pdfprobe --objects --annotations once over every PDF of a folder (one process per file, as the corpus
passes do) and keeps each run's exit status, output and the end of its standard error in one
JSON-lines file, so the passes that ask the probe for its plain JSON line (pdfinfo, pdffonts,
pdfdetach) or for its object lines (interpreter, pictures) read the walk instead of opening every
file again. The object lines are kept apart ("objects"): the recorded output is the plain run's.
A protected file's password comes from its name; such a file is also opened without a password.

Usage: probe_walk.py PDFPROBE FOLDER OUTPUT [--jobs N]

The passes call `run_probe(walk, argv, path, password)`: the recorded run when the walk holds it,
otherwise a live run of argv. `recorded_objects(walk, path)` gives the file line and object lines
of the run without a password."""
import json
import os
import pathlib
import re
import subprocess
import sys

import corpus_runner

TIMEOUT_S = 120  # a hang; sanitizer builds under a loaded test run are slow
STDERR_TAIL = 20000  # enough for a sanitizer report's summary


def password_of(path: pathlib.Path) -> str:
    if path.name.startswith("005-libreoffice-writer-password"):
        return "openpassword"
    m = re.search(r"\bU=([^,.]+)", path.name) or re.search(r"\bO=([^,.]+)", path.name)
    return m.group(1) if m else ""


def key(path, password: str) -> str:
    return f"{pathlib.Path(path).resolve()}\0{password}"


def record(path: pathlib.Path, password: str, r) -> dict:
    """The walk's entry of the probe's run r of path (corpus_runner.probe_each; None: it hung)."""
    entry = {"file": str(path.resolve()), "password": password}
    if r is None:
        entry["timeout"] = True
        return entry
    # The file's line comes first; the object lines after it are what --objects added.
    plain, objects, seen = [], [], False
    for line in r.stdout.splitlines(keepends=True):
        if line.startswith("{"):
            if seen:
                objects.append(line.rstrip("\n"))
                continue
            seen = True
        plain.append(line)
    entry.update(status=r.returncode, stdout="".join(plain), objects=objects, stderr=r.stderr[-STDERR_TAIL:])
    return entry


class Walk:
    """The recorded runs of one walk, looked up by file and password."""

    def __init__(self, path):
        self.runs = {}
        with open(path, encoding="utf-8") as f:
            for line in f:
                e = json.loads(line)
                self.runs[key(e["file"], e["password"])] = e


def run_probe(walk, argv, path, password: str, timeout=TIMEOUT_S):
    """subprocess.run(argv)'s result for the probe's plain run of path; TimeoutExpired on a hang."""
    e = walk.runs.get(key(path, password)) if walk else None
    if e is None:
        return subprocess.run(argv, capture_output=True, timeout=timeout, text=True, errors="replace")
    if e.get("timeout"):
        raise subprocess.TimeoutExpired(argv, TIMEOUT_S)
    return subprocess.CompletedProcess(argv, e["status"], e["stdout"], e["stderr"])


def recorded_objects(walk, path):
    """(file line as a dict, [object lines as dicts]) of the walk's run of path without a password;
    None when the walk holds no such run, "hang" when it hung. A run that ended early gives what it
    printed, as a live run would."""
    e = walk.runs.get(key(path, "")) if walk else None
    if e is None:
        return None
    if e.get("timeout"):
        return "hang"
    lines = [json.loads(l) for l in e["stdout"].splitlines() if l.startswith("{")]
    if not lines:
        return (None, [])
    return lines[0], [json.loads(l) for l in e.get("objects", [])]


def take_walk_option(args):
    """Removes `--walk FILE` from args; the loaded walk, or None."""
    if "--walk" not in args:
        return None
    i = args.index("--walk")
    path = args[i + 1]
    del args[i:i + 2]
    return Walk(path)


def main() -> int:
    args = sys.argv[1:]
    jobs = 4
    if "--jobs" in args:
        i = args.index("--jobs")
        jobs = int(args[i + 1])
        del args[i:i + 2]
    probe, folder, output = args[0], pathlib.Path(args[1]), pathlib.Path(args[2])
    files = sorted(p for p in folder.rglob("*") if p.is_file() and p.suffix.lower() == ".pdf")
    if not files:
        print(f"no PDF files under {folder}")
        return 1
    # Several files a probe run; a protected file runs again without its password, in a second
    # pass (a file appears once in a pass).
    def argv(password):
        return [probe, "--objects", "--annotations"] + (["--password", password] if password else [])

    entries = corpus_runner.probe_each(lambda f: argv(password_of(f)), files,
                                       lambda f, r: record(f, password_of(f), r), jobs, timeout=TIMEOUT_S)
    protected = [f for f in files if password_of(f)]
    entries += corpus_runner.probe_each(argv(""), protected, lambda f, r: record(f, "", r), jobs, timeout=TIMEOUT_S)
    partial = output.with_name(output.name + ".part")
    with open(partial, "w", encoding="utf-8") as out:
        for e in entries:
            out.write(json.dumps(e) + "\n")
    os.replace(partial, output)
    hangs = sum(1 for e in entries if e.get("timeout"))
    print(f"{len(entries)} probe runs over {len(files)} files into {output} ({hangs} hangs)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
