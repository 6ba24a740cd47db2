"""What the corpus walks share: running a tool with a hang limit, walking files with a pool of
workers (largest first, so no long file is left running alone at the end), and the answers of
the oracle tools about source files kept once for every walk.

Several walks ask qpdf and Poppler the same questions about the same source file (the saves, the
repair and the saved annotations each check the source with qpdf --check, read its text and
render its pages). With VELLUMOR_ORACLE_CACHE naming a folder (ctest sets one in the build
folder), the answer of a tool about a file under a folder given to `sources()` is kept there,
keyed by the file's path, size and modification time, the tool's own file and the arguments, and
read back by later questions. Files the walks write are never under a source folder, so their
answers are always fresh."""
import argparse
import concurrent.futures
import hashlib
import heapq
import itertools
import json
import locale
import os
import pathlib
import pickle
import re
import shutil
import subprocess
import tempfile
import threading

TIMEOUT_S = 300
_SOURCES = []  # resolved folders whose files do not change during a run
_MARK = "\0SOURCE\0"  # stands for the source file in a cache key, so its place in argv counts


def sources(*folders):
    """Declares folders whose files are inputs the walks only read."""
    for f in folders:
        _SOURCES.append(pathlib.Path(f).resolve())


def walk_setup(argv=None, with_passwords=True, options=()):
    """What every corpus walk starts with: its arguments (PROBE FOLDER OUTDIR [--jobs N]
    [FILE_NAME...], and `options`, (flag, keywords) pairs), OUTDIR emptied, FOLDER's answers
    kept, and the files to walk: every PDF under FOLDER or the named ones, without the files that
    need a password unless `with_passwords`. Returns (args, outdir, files)."""
    ap = argparse.ArgumentParser()
    ap.add_argument("probe")
    ap.add_argument("folder")
    ap.add_argument("outdir")
    ap.add_argument("--jobs", type=int, default=2)
    for flag, keywords in options:
        ap.add_argument(flag, **keywords)
    ap.add_argument("names", nargs="*")
    args = ap.parse_args(argv)
    sources(args.folder)
    out = pathlib.Path(args.outdir)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    files = sorted(p for p in pathlib.Path(args.folder).rglob("*.pdf") if not args.names or p.name in args.names)
    if not with_passwords:
        from probe_walk import password_of  # probe_walk imports this module
        files = [p for p in files if not password_of(p)]
    return args, out, files


def _cache_dir():
    d = os.environ.get("VELLUMOR_ORACLE_CACHE")
    return pathlib.Path(d) if d else None


def _is_source(path):
    p = pathlib.Path(path).resolve()
    return any(p == s or s in p.parents for s in _SOURCES)


def _key(argv, source):
    """The cache entry of argv about source, or None when the answer is not to be kept."""
    folder = _cache_dir()
    if folder is None or source is None or not _is_source(source):
        return None
    st = os.stat(source)
    tool = shutil.which(str(argv[0])) or str(argv[0])
    try:
        tst = os.stat(tool)
        tool_id = (tool, tst.st_size, tst.st_mtime_ns)
    except OSError:
        tool_id = (tool,)
    resolved = str(pathlib.Path(source).resolve())
    args = [_MARK if str(a) == str(source) else str(a) for a in argv[1:]]
    text = json.dumps([resolved, st.st_size, st.st_mtime_ns, tool_id, args])
    return folder / hashlib.sha1(text.encode()).hexdigest()


def _decoded(data):
    # As subprocess.run(text=True) gives it: the locale's encoding, universal newlines.
    text = data.decode(locale.getpreferredencoding(False), "replace")
    return text.replace("\r\n", "\n").replace("\r", "\n")


def run(argv, timeout=TIMEOUT_S, text=True, source=None, **kw):
    """subprocess.run(argv) with its output captured; None when it hangs. With source (the file
    argv asks about), the answer about a source file is kept and read back (see above)."""
    argv = [str(a) for a in argv]
    if isinstance(kw.get("input"), str) and not any(k in kw for k in ("encoding", "errors")):
        kw["input"] = kw["input"].encode(locale.getpreferredencoding(False))
    key = _key(argv, source) if not kw else None
    if key is not None and key.exists():
        with open(key, "rb") as f:
            status, out, err = pickle.load(f)
    else:
        try:
            r = subprocess.run(argv, capture_output=True, timeout=timeout, **kw)
        except subprocess.TimeoutExpired:
            return None
        if "text" in kw or "encoding" in kw or "errors" in kw or "universal_newlines" in kw:
            return r
        status, out, err = r.returncode, r.stdout, r.stderr
        if key is not None:
            _store_file(key, pickle.dumps((status, out, err)))
    if text:
        out, err = _decoded(out), _decoded(err)
    return subprocess.CompletedProcess(argv, status, out, err)



def asks_for_appearances(path):
    """Whether a form asks readers to draw its fields (/NeedAppearances true, as qpdf reads it).
    The program's save draws them, so Poppler's text of a saved copy holds the field values that
    the source's lacks."""
    r = run(["qpdf", "--json=2", "--json-key=acroform", str(path)], source=path)
    try:
        return bool(json.loads(r.stdout)["acroform"].get("needappearances")) if r is not None else False
    except (ValueError, KeyError):
        return False

def mutool_trace(path, timeout=TIMEOUT_S):
    """(stdout, stderr) of `mutool trace PATH` as bytes, kept like every oracle answer about a
    source file (three walks read the same traces). Raises subprocess.TimeoutExpired on a hang."""
    argv = ["mutool", "trace", str(path)]
    r = run(argv, timeout=timeout, text=False, source=path)
    if r is None:
        raise subprocess.TimeoutExpired(argv, timeout)
    return r.stdout, r.stderr


def _store_file(key, data):
    key.parent.mkdir(parents=True, exist_ok=True)
    fd, part = tempfile.mkstemp(dir=key.parent, prefix=".part-")
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    os.replace(part, key)


def poppler_pages(folder, prefix="p"):
    """{page: file} of the pages pdftoppm wrote as folder/prefix-N.ext."""
    found = {}
    pattern = re.compile(re.escape(prefix) + r"-0*(\d+)\.(?:png|ppm|pgm|pbm)")
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        m = pattern.fullmatch(name)
        if m:
            found[int(m.group(1))] = pathlib.Path(folder) / name
    return found


def pdftoppm(options, path, folder, prefix="p", timeout=TIMEOUT_S, keep=True):
    """Renders path with `pdftoppm -q OPTIONS PATH folder/prefix`: (status or None on a hang,
    {page: file}). Pages are written without compression (PPM: each is read once, and encoding
    PNG costs Poppler as much as the render), but a source file's renders are kept in the cache
    as PNG, unless keep is false (one use only), and the files returned are there."""
    options = [str(o) for o in options if o not in ("-png", "-q")]
    key = _key(["pdftoppm"] + options + ["-png", str(path)], path) if keep else None
    if key is None:
        pathlib.Path(folder).mkdir(parents=True, exist_ok=True)
        r = run(["pdftoppm", "-q"] + options + [path, pathlib.Path(folder) / prefix], timeout=timeout, text=False)
        return (None if r is None else r.returncode), poppler_pages(folder, prefix)
    done = key.with_suffix(".d")
    if not done.is_dir():
        key.parent.mkdir(parents=True, exist_ok=True)
        part = pathlib.Path(tempfile.mkdtemp(dir=key.parent, prefix=".part-"))
        r = run(["pdftoppm", "-q"] + options + ["-png", path, part / "p"], timeout=timeout, text=False)
        if r is None:
            shutil.rmtree(part, ignore_errors=True)
            return None, {}
        (part / "status").write_text(str(r.returncode))
        try:
            os.rename(part, done)
        except OSError:
            shutil.rmtree(part, ignore_errors=True)  # another walk kept the same renders first
    return int((done / "status").read_text()), poppler_pages(done)


def stretches(pages):
    """[(first, last)] of the runs of consecutive numbers in the sorted list pages: one Poppler run
    for each renders the pages asked for and no other."""
    runs = []
    for p in pages:
        if runs and runs[-1][1] == p - 1:
            runs[-1][1] = p
        else:
            runs.append([p, p])
    return [tuple(r) for r in runs]


def workers(jobs):
    """jobs, but no more than the processors this process may run on: on a machine of two cores
    (ctest -j2 gives a walk of four both), four workers would only take turns."""
    try:
        cores = len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        cores = os.cpu_count() or 1
    return max(1, min(jobs, cores))


def walk(check, items, jobs, size=None):
    """[check(item)] in the order of items, jobs at a time; with size (item -> number), the
    largest items start first."""
    order = sorted(range(len(items)), key=lambda i: -size(items[i])) if size else range(len(items))
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers(jobs)) as pool:
        futures = {i: pool.submit(check, items[i]) for i in order}
        return [futures[i].result() for i in range(len(items))]


def file_size(item):
    """The size of a path, or of the first path in a tuple: `walk`'s size for files."""
    path = next((x for x in item if isinstance(x, (str, os.PathLike))), None) if isinstance(item, tuple) else item
    try:
        return os.path.getsize(path)
    except (OSError, TypeError):
        return 0


SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


def probe_each(argv, files, check, jobs, batch=8, timeout=TIMEOUT_S, kind=None):
    """[check(file, run)] for every file, run being the probe's result for that file as if it had
    run alone as `argv + [file]` (returncode, its output: the file's JSON line first, standard
    error), or None when it hung. argv may be a function of the file (files with the same argv share runs); "{run}" in
    its items becomes a number of its own for each probe process (an output folder a run).

    The probe takes several files a run and prints one line for each: starting it costs more
    than many a small file (Qt and the sanitizers set up, the leak check at the end), so files go
    in batches of `batch`, jobs batches at a time, largest files first. A batch that does not end
    cleanly (a crash, a hang, a sanitizer's report, a leak) is run again one file a process, so
    every failure is the file's own and keeps its own standard error.

    With kind (file -> key), files of one kind share batches even where their argv differ (a
    points list or a script of each file's own): such a batch runs as `pdfprobe --batch -`, one
    line of arguments a file."""
    files = list(files)
    done = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers(jobs)) as pool:
        for results in pool.map(lambda task: task[1](), probe_tasks(argv, files, check, batch, timeout, kind)):
            done.update(results)
    return [done[str(f)] for f in files]


def probe_tasks(argv, files, check, batch=8, timeout=TIMEOUT_S, kind=None):
    """probe_each's work as [(size, task)], largest first, for a walk that schedules it beside
    other work (run_tasks): task() runs one batch and returns [(str(file), check(file, run))]."""
    files = list(files)
    argv_of = argv if callable(argv) else (lambda f: argv)
    groups = {}
    for f in sorted(files, key=lambda f: -file_size(f)):
        args = tuple(str(a) for a in argv_of(f))
        groups.setdefault(kind(f) if kind else args, []).append((args, f))
    batches = [fs[i:i + batch] for fs in groups.values() for i in range(0, len(fs), max(1, batch))]
    batches.sort(key=lambda b: -file_size(b[0][1]))
    numbers = iter(range(1 << 30))
    lock = threading.Lock()

    def start(work, limit):
        with lock:
            n = next(numbers)
        numbered = [[a.replace("{run}", str(n)) for a in args] + [str(f)] for args, f in work]
        if len(work) == 1 or all(x[:-1] == numbered[0][:-1] for x in numbered):
            return run(numbered[0][:-1] + [x[-1] for x in numbered], timeout=limit)
        if any("\t" in a or "\n" in a for x in numbered for a in x):
            raise ValueError("a probe argument holds a tab or a line break: %r" % numbered)
        return run([numbered[0][0], "--batch", "-"], timeout=limit,
                   input="".join("\t".join(x[1:]) + "\n" for x in numbered))

    def together(work):
        group = [f for _, f in work]
        r = start(work, timeout * len(group)) if len(group) > 1 else None
        # A file's output: its line ({"file": ...} in the order given) and the lines after it.
        out, names = {}, iter([str(f) for f in group])
        name = None
        if r is not None and r.returncode == 0 and not any(m in r.stderr for m in SANITIZER_MARKS):
            for l in r.stdout.splitlines(keepends=True):
                if l.startswith('{"file":'):
                    try:
                        named = json.loads(l).get("file")
                    except ValueError:
                        named = None
                    if named is not None:
                        name = next(names, None)
                        if named != name:
                            break
                if name is not None:
                    out.setdefault(name, []).append(l)
        if all(str(f) in out for f in group):
            runs = [subprocess.CompletedProcess(r.args, 0, "".join(out[str(f)]), "") for f in group]
        else:
            # A fault that only several files in one process show is still a fault of the
            # program (a user opens many files in a session): named, though each file's own run
            # decides.
            if len(group) > 1:
                print("NOTE: a probe run of %d files did not end cleanly (%s); each file ran alone" %
                      (len(group), "a hang" if r is None else "exit %d" % r.returncode), flush=True)
            runs = [start([w], timeout) for w in work]
        return [(str(f), check(f, x)) for f, x in zip(group, runs)]

    return [(file_size(work[0][1]), lambda work=work: together(work)) for work in batches]


def run_tasks(tasks, jobs):
    """Runs [(size, task)], jobs at a time, the largest waiting task first. A task returns the
    [(size, task)] it makes ready (or nothing): a walk's next step for a file starts while other
    files' first steps still run, so no core waits at the end of a step."""
    order = itertools.count()
    waiting = [(-size, next(order), task) for size, task in tasks]
    heapq.heapify(waiting)
    cv = threading.Condition()
    state = {"running": 0, "error": None}

    def worker():
        while True:
            with cv:
                while not waiting and state["running"] and state["error"] is None:
                    cv.wait()
                if not waiting or state["error"] is not None:
                    return
                task = heapq.heappop(waiting)[2]
                state["running"] += 1
            try:
                more = task() or []
            except BaseException as e:  # noqa: B902 -- handed to the caller below
                more = []
                with cv:
                    state["error"] = state["error"] or e
            with cv:
                state["running"] -= 1
                for size, t in more:
                    heapq.heappush(waiting, (-size, next(order), t))
                cv.notify_all()

    threads = [threading.Thread(target=worker) for _ in range(workers(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if state["error"] is not None:
        raise state["error"]
