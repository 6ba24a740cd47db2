#!/usr/bin/env python3
"""The walks' runner: a batch that does not end cleanly must leave each file its own verdict, and
a kept answer must never stand for a file that changed or one the walks wrote.

usage: test_corpus_runner.py (unittest; needs pdftoppm and qpdf on the path)"""
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import textwrap
import threading
import unittest
from unittest import mock

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import corpus_runner  # noqa: E402

# A stand-in for the probe: one line a file; a file named "crash" fails a run of several files
# (as a fault that only shows after another file would), "hang" sleeps, "leak" fails every run.
# Options before the files ("--mark M") show in each file's line; "--batch -" reads one run's
# arguments a line, tab-separated.
FAKE_PROBE = textwrap.dedent("""\
    #!/usr/bin/env python3
    import json, sys, time
    runs = [l.rstrip("\\n").split("\\t") for l in sys.stdin] if sys.argv[1:] == ["--batch", "-"] else [sys.argv[1:]]
    files = [f for args in runs for f in args if not f.startswith("--") and "mark" not in f]
    for args in runs:
        mark = args[args.index("--mark") + 1] if "--mark" in args else None
        for f in args[2:] if mark else args:
            if "hang" in f:
                time.sleep(30)
            if "crash" in f and len(files) > 1:
                sys.stderr.write("ERROR: AddressSanitizer: heap-use-after-free\\n")
                sys.exit(1)
            print(json.dumps({"file": f, "together": len(files), "mark": mark}))
            print(json.dumps({"object": 1}))
    sys.exit(23 if any("leak" in f for f in files) else 0)
    """)

MINIMAL_PDF = (b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
               b"2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
               b"3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 72 72]>>endobj\n"
               b"trailer<</Root 1 0 R>>\n%%EOF\n")


class ProbeEach(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.probe = pathlib.Path(self.dir.name) / "probe"
        self.probe.write_text(FAKE_PROBE)
        self.probe.chmod(0o755)

    def tearDown(self):
        self.dir.cleanup()

    def each(self, names, batch=4, timeout=corpus_runner.TIMEOUT_S):
        files = [str(pathlib.Path(self.dir.name) / n) for n in names]
        return dict(zip(names, corpus_runner.probe_each(
            [str(self.probe)], files, lambda f, r: r, 2, batch=batch, timeout=timeout)))

    def test_clean_batches_give_each_file_its_own_lines(self):
        runs = self.each(["a", "b", "c", "d", "e"], batch=2)
        together = []
        for name, r in runs.items():
            lines = r.stdout.splitlines()
            self.assertEqual(r.returncode, 0)
            first = json.loads(lines[0])
            self.assertEqual(first["file"], str(pathlib.Path(self.dir.name) / name))
            together.append(first["together"])
            self.assertEqual(lines[1:], ['{"object": 1}'])
        self.assertEqual(sorted(together), [1, 2, 2, 2, 2])

    def test_a_failed_batch_runs_each_file_alone(self):
        cases = [
            # (files, the file whose run fails alone, its exit status)
            (["a", "crash", "b"], None, None),       # a fault only several files show
            (["a", "leak", "b"], "leak", 23),         # the leak check at the end
        ]
        for names, failing, status in cases:
            with self.subTest(names=names):
                runs = self.each(names)
                for name in names:
                    r = runs[name]
                    self.assertIn('"together": 1', r.stdout)  # ran alone
                    self.assertEqual(r.returncode, status if name == failing else 0)

    def test_files_of_a_kind_share_a_process_with_arguments_of_their_own(self):
        cases = [
            # (files, batch size, the files each run held)
            (["a", "b", "c"], 4, [3, 3, 3]),
            (["a", "crash", "b"], 4, [1, 1, 1]),    # a failed batch: each file alone, its own mark
        ]
        for names, batch, together in cases:
            with self.subTest(names=names):
                files = [str(pathlib.Path(self.dir.name) / n) for n in names]
                runs = corpus_runner.probe_each(
                    lambda f: [str(self.probe), "--mark", "mark-" + pathlib.Path(f).name], files,
                    lambda f, r: json.loads(r.stdout.splitlines()[0]), 2, batch=batch, kind=lambda f: "one")
                self.assertEqual([r["file"] for r in runs], files)
                self.assertEqual([r["mark"] for r in runs], ["mark-" + n for n in names])
                self.assertEqual([r["together"] for r in runs], together)

    def test_a_hang_is_the_hanging_file_only(self):
        runs = self.each(["a", "hang"], timeout=2)
        self.assertIsNone(runs["hang"])
        self.assertEqual(runs["a"].returncode, 0)


class RunTasks(unittest.TestCase):
    def test_follow_ups_run_and_the_largest_waiting_task_goes_first(self):
        done = []

        def step(name, then=()):
            def task():
                done.append(name)
                return then
            return task

        # One worker: the order is the schedule. b's follow-up (size 9) goes ahead of the
        # smaller first steps still waiting; a's (size 1) after them.
        tasks = [(5, step("a", [(1, step("a2"))])), (7, step("b", [(9, step("b2"))])), (3, step("c")), (4, step("d"))]
        corpus_runner.run_tasks(tasks, 1)
        self.assertEqual(done, ["b", "b2", "a", "d", "c", "a2"])

    def test_a_follow_up_starts_while_another_first_step_still_runs(self):
        # Two workers: "slow" is still running when "quick"'s follow-up is ready; it must not wait.
        started, slow_may_end = threading.Event(), threading.Event()

        def slow():
            started.set()
            self.assertTrue(slow_may_end.wait(10), "the follow-up waited for the slow first step")

        def quick():
            started.wait(10)
            return [(1, slow_may_end.set)]

        with mock.patch.object(corpus_runner, "workers", lambda jobs: jobs):  # whatever cores this test has
            corpus_runner.run_tasks([(2, slow), (1, quick)], 2)

    def test_a_failing_task_fails_the_run(self):
        def fail():
            raise ValueError("broken")

        with self.assertRaises(ValueError):
            corpus_runner.run_tasks([(1, fail), (2, lambda: None), (3, lambda: [(0, fail)])], 2)


class OracleCache(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        top = pathlib.Path(self.dir.name)
        self.sources, self.written = top / "corpus", top / "written"
        self.sources.mkdir()
        self.written.mkdir()
        os.environ["VELLUMOR_ORACLE_CACHE"] = str(top / "cache")
        corpus_runner._SOURCES.clear()
        corpus_runner.sources(self.sources)

    def tearDown(self):
        os.environ.pop("VELLUMOR_ORACLE_CACHE", None)
        corpus_runner._SOURCES.clear()
        self.dir.cleanup()

    def pages(self, path):
        r = corpus_runner.run(["qpdf", "--show-npages", path], source=path)
        return r.stdout.strip()

    def test_an_answer_is_kept_for_an_unchanged_source_only(self):
        for folder in (self.sources, self.written):
            with self.subTest(folder=folder.name):
                pdf = folder / "a.pdf"
                pdf.write_bytes(MINIMAL_PDF)
                self.assertEqual(self.pages(pdf), "1")
                # Another page: another size and time, so the kept answer no longer stands.
                two = MINIMAL_PDF.replace(b"/Kids[3 0 R]/Count 1", b"/Kids[3 0 R 3 0 R]/Count 2")
                pdf.write_bytes(two)
                os.utime(pdf, ns=(os.stat(pdf).st_atime_ns, os.stat(pdf).st_mtime_ns + 10**9))
                self.assertEqual(self.pages(pdf), "2")
        kept = list(pathlib.Path(os.environ["VELLUMOR_ORACLE_CACHE"]).iterdir())
        self.assertEqual(len(kept), 2)  # the source's two answers; none about the written file

    def test_renders_of_a_source_are_kept_and_others_are_uncompressed(self):
        src, out = self.sources / "a.pdf", self.written / "a.pdf"
        for f in (src, out):
            f.write_bytes(MINIMAL_PDF)
        first = corpus_runner.pdftoppm(["-r", "36"], src, self.written / "r1")
        again = corpus_runner.pdftoppm(["-r", "36", "-q"], src, self.written / "r2")
        self.assertEqual(first, again)
        self.assertEqual(first[0], 0)
        self.assertEqual(first[1][1].suffix, ".png")
        status, pages = corpus_runner.pdftoppm(["-r", "36", "-png"], out, self.written / "r3")
        self.assertEqual((status, sorted(pages)), (0, [1]))
        self.assertEqual(pages[1].suffix, ".ppm")
        self.assertTrue(pages[1].read_bytes().startswith(b"P6"))


class PageRanges(unittest.TestCase):
    def test_stretches_are_runs_of_consecutive_pages(self):
        for pages, runs in (([], []), ([4], [(4, 4)]), ([1, 2, 3, 5, 7, 8], [(1, 3), (5, 5), (7, 8)])):
            with self.subTest(pages=pages):
                self.assertEqual(corpus_runner.stretches(pages), runs)

    def test_a_range_renders_each_page_as_a_run_of_its_own(self):
        # Pages that differ (a square in a place of each page's own), so a page given for another shows.
        objects = [b"<</Type/Catalog/Pages 2 0 R>>",
                   b"<</Type/Pages/Kids[3 0 R 5 0 R 7 0 R 9 0 R]/Count 4>>"]
        for i in range(4):
            content = b"%d 10 20 20 re f" % (10 * i)
            objects += [b"<</Type/Page/Parent 2 0 R/MediaBox[0 0 72 72]/Contents %d 0 R>>" % (4 + 2 * i),
                        b"<</Length %d>>stream\n%s\nendstream" % (len(content), content)]
        pdf = b"%PDF-1.4\n" + b"".join(b"%d 0 obj%sendobj\n" % (n, o) for n, o in enumerate(objects, 1)) + \
            b"trailer<</Root 1 0 R>>\n%%EOF\n"
        with tempfile.TemporaryDirectory() as top:
            path = pathlib.Path(top) / "four.pdf"
            path.write_bytes(pdf)
            status, ranged = corpus_runner.pdftoppm(["-r", "36", "-f", "2", "-l", "4"], path, pathlib.Path(top) / "s")
            self.assertEqual((status, sorted(ranged)), (0, [2, 3, 4]))
            for p in (2, 3, 4):
                _, alone = corpus_runner.pdftoppm(["-r", "36", "-f", p, "-l", p], path, pathlib.Path(top) / f"a{p}")
                self.assertEqual(alone[p].read_bytes(), ranged[p].read_bytes())
            self.assertNotEqual(ranged[2].read_bytes(), ranged[3].read_bytes())


if __name__ == "__main__":
    unittest.main(verbosity=2)
