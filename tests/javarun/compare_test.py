#!/usr/bin/env python3
"""Tests of tools/javarun_compare: how it normalises traces, what its table checks refuse,
and whole runs of its qrun mode against stand-in launchers (shell scripts over java) that
behave like java, print something else, end with another status, or cannot run Hello.

compare_test.py <javarun_compare> <case table> <corpus classes> <java> <javac>
"""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

# Nothing is written into the source tree (no bytecode caches).
sys.dont_write_bytecode = True
import javarun_tool  # noqa: E402

TOOL = TABLE = CLASSES = JAVA = JAVAC = None


def load_tool():
    return javarun_tool.load(TOOL)


JAVA17_TRACE = """Exception in thread "main" java.lang.IllegalStateException: cannot continue
\tat java.base/java.lang.Integer.parseInt(Integer.java:668)
\tat Uncaught.midLevel(Uncaught.java:35)
\tat app//p.Own.run(Own.java:2)
\tat Uncaught.main(Uncaught.java:42)
\tSuppressed: java.io.IOException: close failed
\t\tat Uncaught.run(Uncaught.java:57)
\t\t... 1 more
Caused by: java.lang.ArrayIndexOutOfBoundsException: Index 5 out of bounds for length 3
\tat Uncaught.lowLevel(Uncaught.java:28)
\t... 2 more
a line the program printed itself
"""

OURS_TRACE = """Exception in thread "main" java.lang.IllegalStateException: cannot continue
\tat java.lang.Integer.parseInt(Unknown Source)
\tat java.lang.Integer.helper(Unknown Source)
\tat Uncaught.midLevel(Unknown Source)
\tat p.Own.run(Unknown Source)
\tat Uncaught.main(Unknown Source)
\tSuppressed: java.io.IOException: close failed
\t\tat Uncaught.run(Unknown Source)
Caused by: java.lang.ArrayIndexOutOfBoundsException: 5
\tat Uncaught.lowLevel(Unknown Source)
\tat com.corvantis.vex.runtime.Internal.frame(Unknown Source)
\t... 4 more
a line the program printed itself
"""


class Normalise(unittest.TestCase):
    def setUp(self):
        self.tool = load_tool()
        self.divergences = {"java.lang.ArrayIndexOutOfBoundsException": "reason"}

    def test_library_frames_locations_modules_and_more_lines_are_dropped(self):
        self.assertEqual(self.tool.normalise(JAVA17_TRACE, self.divergences),
                         self.tool.normalise(OURS_TRACE, self.divergences))
        self.assertEqual(self.tool.normalise(JAVA17_TRACE, self.divergences).splitlines(), [
            'Exception in thread "main" java.lang.IllegalStateException: cannot continue',
            "\tat Uncaught.midLevel", "\tat p.Own.run", "\tat Uncaught.main",
            "\tSuppressed: java.io.IOException: close failed", "\t\tat Uncaught.run",
            "Caused by: java.lang.ArrayIndexOutOfBoundsException: <compared by class name>",
            "\tat Uncaught.lowLevel", "a line the program printed itself"])

    def test_what_still_differs_is_found(self):
        changed = [
            # a different message of a class outside the divergences
            OURS_TRACE.replace("cannot continue", "cannot go on"),
            # a different divergent class
            OURS_TRACE.replace("ArrayIndexOutOfBoundsException: 5", "ClassCastException: 5"),
            # a missing own frame, an extra own frame, frames in another order
            OURS_TRACE.replace("\tat p.Own.run(Unknown Source)\n", ""),
            OURS_TRACE.replace("\tat Uncaught.main", "\tat Uncaught.extra(X)\n\tat Uncaught.main"),
            OURS_TRACE.replace("Uncaught.midLevel", "TMP").replace("p.Own.run",
                                                                    "Uncaught.midLevel")
            .replace("TMP", "p.Own.run"),
            # a lost suppressed exception, a lost cause, a lost line of the program
            OURS_TRACE.replace("\tSuppressed: java.io.IOException: close failed\n", ""),
            OURS_TRACE.replace("Caused by: ", ""),
            OURS_TRACE.replace("a line the program printed itself\n", ""),
        ]
        want = self.tool.normalise(JAVA17_TRACE, self.divergences)
        for text in changed:
            with self.subTest(text=text):
                self.assertNotEqual(self.tool.normalise(text, self.divergences), want)

    def test_compare_reports_status_stdout_and_stderr(self):
        run = self.tool.Run
        java = run(1, "out\n", JAVA17_TRACE)
        case = {"name": "c", "main": "M"}
        self.assertEqual(self.tool.compare(case, java, run(1, "out\n", OURS_TRACE),
                                           self.divergences), [])
        self.assertTrue(self.tool.compare(case, java, run(0, "out\n", OURS_TRACE),
                                          self.divergences))
        self.assertTrue(self.tool.compare(case, java, run(1, "out \n", OURS_TRACE),
                                          self.divergences))
        self.assertTrue(self.tool.compare(case, java, run(1, "out\n", ""), self.divergences))
        # Standard output is exact unless the case says otherwise, and stderr can be ignored.
        self.assertTrue(self.tool.compare(case, run(1, JAVA17_TRACE, ""),
                                          run(1, OURS_TRACE, ""), self.divergences))
        traces = dict(case, stdout="traces", stderr="ignore", why="w")
        self.assertEqual(self.tool.compare(traces, run(1, JAVA17_TRACE, "x"),
                                           run(1, OURS_TRACE, "y"), self.divergences), [])


class FloatText(unittest.TestCase):
    def test_text_longer_than_the_shortest_form_is_found(self):
        tool = load_tool()
        self.assertEqual(tool.overlong_float_texts(
            "1.23456789123456784E17 0.1 4.9E-324 1.0 -0.0 0.30000000000000004 1.4E-45 "
            "2.0000000000000004 [1.00000000000000011102230246251565404236316680908203125] "
            "3.4028235E38 1.2345678E7 0.100000001 12 1.0E23 2.0E-3 2.00000000000000004"),
            ["1.23456789123456784E17", "2.00000000000000004"])


class Table(unittest.TestCase):
    def test_bad_tables_are_refused(self):
        tool = load_tool()
        bad = [
            'CASES = [{"name": "a", "main": "A"}, {"name": "a", "main": "B"}]',
            'CASES = [{"name": "a", "main": "A", "stdin_text": ""}]',
            'CASES = [{"name": "a", "main": "A", "stderr": "ignore"}]',
            'CASES = [{"name": "a", "main": "A", "stdout": "traces"}]',
            'CASES = [{"name": "a", "main": "A", "stderr": "loose", "why": "w"}]',
            'CASES = []\nDIVERGENCES = {"java.lang.Error": ""}',
        ]
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "table.py")
            for text in bad:
                with self.subTest(table=text):
                    with open(path, "w") as f:
                        f.write(text + "\n")
                    with self.assertRaises(SystemExit):
                        tool.load_table(path)

    def test_the_corpus_table_names_existing_programs(self):
        cases, divergences = load_tool().load_table(TABLE)
        for case in cases:
            with self.subTest(case=case["name"]):
                self.assertTrue(os.path.exists(os.path.join(CLASSES, case["main"] + ".class")))
        mains = {case["main"] for case in cases}
        # Every other top-level class belongs to a program: it is declared in
        # the source file of a main (a program of several top-level classes).
        others = sorted(name for name in os.listdir(CLASSES)
                        if name.endswith(".class") and "$" not in name
                        and name[:-len(".class")] not in mains)
        if others:
            javap = os.path.join(os.path.dirname(JAVAC), "javap")
            listing = subprocess.run([javap, *[os.path.join(CLASSES, n) for n in others]],
                                     capture_output=True, text=True, check=True).stdout
            sources = [line.split('"')[1] for line in listing.splitlines()
                       if line.startswith("Compiled from ")]
            self.assertEqual(len(sources), len(others), listing)
            for name, source in zip(others, sources):
                with self.subTest(program=name):
                    self.assertIn(source[:-len(".java")], mains)


class CorpusClasses(unittest.TestCase):
    def test_no_invokedynamic(self):
        """Lambdas, method references and method handles are beyond what qrun runs in this
        round: the corpus keeps to anonymous classes."""
        files = [os.path.join(d, f) for d, _, names in os.walk(CLASSES) for f in names
                 if f.endswith(".class")]
        self.assertTrue(files)
        javap = os.path.join(os.path.dirname(JAVAC), "javap")
        listing = subprocess.run([javap, "-c", "-p", *files], capture_output=True, text=True,
                                 check=True).stdout
        self.assertIn("invokevirtual", listing)
        self.assertFalse("invokedynamic" in listing, [
            line.strip() for line in listing.splitlines()
            if "invokedynamic" in line or line.startswith("Compiled from")][:40])


class WholeRuns(unittest.TestCase):
    """The qrun mode against stand-in launchers over java."""

    def launcher(self, tmp, name, body):
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            f.write(f"#!/bin/sh\n{body}\n")
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        return path

    def filter_stderr(self, sed):
        """A launcher body that runs java and edits its standard error, keeping the status."""
        return (f'e=$(mktemp); "{JAVA}" "$@" 2>"$e"; s=$?; sed "{sed}" "$e" >&2; rm -f "$e"; '
                'exit $s')

    def compare(self, qrun, *cases, cwd=None):
        only = [a for c in cases for a in ("--only", c)]
        return subprocess.run([sys.executable, "-B", TOOL, "qrun", "--table", TABLE,
                               "--classes", CLASSES, "--qrun", qrun, "--java", JAVA, "--javac",
                               JAVAC, *only], capture_output=True, text=True, timeout=600,
                              cwd=cwd)

    def test_a_launcher_that_behaves_like_java_passes(self):
        with tempfile.TemporaryDirectory() as tmp:
            qrun = self.launcher(tmp, "qrun", f'exec "{JAVA}" "$@"')
            done = self.compare(qrun, "uncaught-caused", "exit-from-daemon", "stdin",
                                "asserts-package", "properties")
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            self.assertIn("5 of 5 cases alike", done.stdout)

    def test_differences_fail(self):
        with tempfile.TemporaryDirectory() as tmp:
            launchers = {
                "stdout": f'"{JAVA}" "$@" | sed "s/true/false/"',
                "status": f'"{JAVA}" "$@"; exit 9',
                # Java 8's text of the index exception: a reviewed divergence, so it passes
                # there, but a changed frame does not.
                "frames": self.filter_stderr("s/Uncaught.main/Uncaught.other/"),
                "stdin": f'exec "{JAVA}" "$@" </dev/null',
                "options": 'shift; exec "' + JAVA + '" "$@"',
            }
            for name, body in launchers.items():
                with self.subTest(launcher=name):
                    qrun = self.launcher(tmp, name, f'case "$*" in *Hello*) exec "{JAVA}" "$@";; '
                                                    f'esac\n{body}')
                    done = self.compare(qrun, "asserts-package", "uncaught-plain", "stdin")
                    self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                    self.assertIn("FAIL", done.stdout)

    def test_a_divergent_message_passes_by_class_name(self):
        with tempfile.TemporaryDirectory() as tmp:
            qrun = self.launcher(tmp, "qrun",
                                 self.filter_stderr("s/Index 5 out of bounds for length 3/5/"))
            done = self.compare(qrun, "uncaught-index")
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_skips_while_hello_fails_and_shows_why(self):
        with tempfile.TemporaryDirectory() as tmp:
            qrun = self.launcher(tmp, "qrun", 'echo "the start is not built" >&2; exit 9')
            done = self.compare(qrun, "arithmetic")
            self.assertEqual(done.returncode, 77, done.stdout + done.stderr)
            self.assertIn("SKIPPED", done.stdout)
            self.assertIn("the start is not built", done.stdout)
            done = self.compare(os.path.join(tmp, "absent"), "arithmetic")
            self.assertEqual(done.returncode, 77)
            # A launcher path relative to the caller's directory still names the launcher.
            done = self.compare(os.path.join(".", "qrun"), "arithmetic", cwd=tmp)
            self.assertEqual(done.returncode, 77, done.stdout + done.stderr)
            self.assertIn("the start is not built", done.stdout)


if __name__ == "__main__":
    TOOL, TABLE, CLASSES, JAVA, JAVAC = (os.path.abspath(a) if os.sep in a else a
                                         for a in sys.argv[1:6])
    unittest.main(argv=[sys.argv[0], "-v"])
