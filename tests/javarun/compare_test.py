#!/usr/bin/env python3
"""Tests of tools/javarun_compare: how it normalises traces, what its table checks refuse,
its table of reviewed per-run divergences, and whole runs of its qrun mode against stand-in
launchers (shell scripts over java) that behave like java, print something else, end with
another status, or cannot run Hello.

compare_test.py <javarun_compare> <case table> <corpus classes> <java> <javac> <divergences>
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

TOOL = TABLE = CLASSES = JAVA = JAVAC = DIVERGENCES = None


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
\tat java.lang.Integer.parseInt(Integer.java:12)
\tat java.lang.Integer.helper(Integer.java:40)
\tat Uncaught.midLevel(Uncaught.java:35)
\tat p.Own.run(Own.java:2)
\tat Uncaught.main(Uncaught.java:42)
\tSuppressed: java.io.IOException: close failed
\t\tat Uncaught.run(Uncaught.java:57)
\t\t... 1 more
Caused by: java.lang.ArrayIndexOutOfBoundsException: 5
\tat Uncaught.lowLevel(Uncaught.java:28)
\tat com.corvantis.vex.runtime.Internal.frame(Internal.java:3)
\tat Uncaught$$Lambda$1.run(Unknown Source)
\t... 2 more
a line the program printed itself
"""


class Normalise(unittest.TestCase):
    def setUp(self):
        self.tool = load_tool()
        self.divergences = {"java.lang.ArrayIndexOutOfBoundsException": "reason"}

    def test_library_and_proxy_frames_and_modules_are_dropped_locations_kept(self):
        self.assertEqual(self.tool.normalise(JAVA17_TRACE, self.divergences),
                         self.tool.normalise(OURS_TRACE, self.divergences))
        self.assertEqual(self.tool.normalise(JAVA17_TRACE, self.divergences).splitlines(), [
            'Exception in thread "main" java.lang.IllegalStateException: cannot continue',
            "\tat Uncaught.midLevel(Uncaught.java:35)", "\tat p.Own.run(Own.java:2)",
            "\tat Uncaught.main(Uncaught.java:42)",
            "\tSuppressed: java.io.IOException: close failed",
            "\t\tat Uncaught.run(Uncaught.java:57)", "\t\t... 1 more",
            "Caused by: java.lang.ArrayIndexOutOfBoundsException: <compared by class name>",
            "\tat Uncaught.lowLevel(Uncaught.java:28)", "\t... 2 more",
            "a line the program printed itself"])

    def test_more_lines_stay_only_where_every_counted_frame_is_the_programs(self):
        # A cause's "... n more" counts the last n frames of the trace enclosing it (the
        # frames it prints and those its own count stands for): the first cause's count
        # reaches a frame of the class library, the second's only the program's, and the
        # third's goes beyond the frames there are.
        text = ("java.lang.Error: top\n\tat Main.a(Main.java:3)\n"
                "\tat java.lang.Thread.run(Thread.java:1)\n\tat Main.main(Main.java:9)\n"
                "Caused by: java.lang.Error: one\n\tat Main.b(Main.java:5)\n\t... 2 more\n"
                "Caused by: java.lang.Error: two\n\tat Main.c(Main.java:7)\n\t... 1 more\n"
                "Caused by: java.lang.Error: three\n\t... 9 more\n")
        self.assertEqual(self.tool.normalise(text, {}).splitlines(), [
            "java.lang.Error: top", "\tat Main.a(Main.java:3)", "\tat Main.main(Main.java:9)",
            "Caused by: java.lang.Error: one", "\tat Main.b(Main.java:5)",
            "Caused by: java.lang.Error: two", "\tat Main.c(Main.java:7)", "\t... 1 more",
            "Caused by: java.lang.Error: three"])

    def test_what_still_differs_is_found(self):
        changed = [
            # a different message of a class outside the divergences
            OURS_TRACE.replace("cannot continue", "cannot go on"),
            # a different divergent class
            OURS_TRACE.replace("ArrayIndexOutOfBoundsException: 5", "ClassCastException: 5"),
            # another line or file of an own frame, another count of own shared frames
            OURS_TRACE.replace("Uncaught.java:35", "Uncaught.java:36"),
            OURS_TRACE.replace("(Own.java:2)", "(Unknown Source)"),
            OURS_TRACE.replace("\t\t... 1 more", "\t\t... 2 more"),
            # a missing own frame, an extra own frame, frames in another order
            OURS_TRACE.replace("\tat p.Own.run(Own.java:2)\n", ""),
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


class PerRunDivergences(unittest.TestCase):
    """The reviewed table of runs whose exception texts are qrun's by design."""

    ROW = "java.io.FileNotFoundException"

    def rows(self, *classes):
        tool = load_tool()
        return tool, [tool.Divergence("r", c, "w") for c in classes]

    def test_lines_of_a_listed_class_compare_by_class_name_wherever_they_stand(self):
        tool, rows = self.rows(self.ROW, "java.lang.CloneNotSupportedException")
        alike = [
            # printed by the program after its own text, with and without a message
            ("missing: java.io.FileNotFoundException: x.txt (No such file or directory)",
             "missing: java.io.FileNotFoundException: No such file or directory"),
            ("java.lang.CloneNotSupportedException: Identity$NotCloneable",
             "java.lang.CloneNotSupportedException"),
            # a trace's first line and its cause on standard error
            ('Exception in thread "main" java.io.FileNotFoundException: a (b)',
             'Exception in thread "main" java.io.FileNotFoundException'),
            ("Caused by: java.io.FileNotFoundException: a", "Caused by: java.io.FileNotFoundException: b"),
        ]
        for java, ours in alike:
            with self.subTest(java=java):
                self.assertEqual(tool.mask_divergent_lines(java + "\nnext\n", rows),
                                 tool.mask_divergent_lines(ours + "\nnext\n", rows))
        differ = [
            # another class, or the listed one with another class's name around it
            ("missing: java.io.FileNotFoundException: x", "missing: java.io.IOException: x"),
            ("java.io.FileNotFoundExceptions: a", "java.io.FileNotFoundExceptions: b"),
            ("my.java.io.FileNotFoundException: a", "my.java.io.FileNotFoundException: b"),
            # the text before the class is the program's and stays exact
            ("missing: java.io.FileNotFoundException: a", "lost: java.io.FileNotFoundException: a"),
            # the class not followed by ": " or the line's end
            ("java.io.FileNotFoundException was a", "java.io.FileNotFoundException was b"),
            # other lines of the same text
            ("java.io.FileNotFoundException: a\nline one", "java.io.FileNotFoundException: a\nline 1"),
            # a frame of the listed class is not its message
            ("\tat java.io.FileNotFoundException.<init>(A)", "\tat java.io.FileNotFoundException.<init>(B)"),
        ]
        for java, ours in differ:
            with self.subTest(java=java, ours=ours):
                self.assertNotEqual(tool.mask_divergent_lines(java, rows),
                                    tool.mask_divergent_lines(ours, rows))
        # No rows: the text is left as it is.
        self.assertEqual(tool.mask_divergent_lines(alike[0][0], []), alike[0][0])

    def test_compare_applies_a_run_s_rows_on_both_streams_and_nowhere_else(self):
        tool, rows = self.rows(self.ROW)
        run = tool.Run
        case = {"name": "r", "main": "M"}
        java = run(0, "missing: java.io.FileNotFoundException: f (No such file or directory)\n",
                   'Exception in thread "t" java.io.FileNotFoundException: f (No such)\n')
        ours = run(0, "missing: java.io.FileNotFoundException: No such file or directory\n",
                   'Exception in thread "t" java.io.FileNotFoundException: No such\n')
        self.assertEqual(tool.compare(case, java, ours, {}, rows), [])
        # Without the run's rows the same texts differ, on both streams.
        problems = tool.compare(case, java, ours, {})
        self.assertTrue(any("stdout" in p for p in problems), problems)
        self.assertTrue(any("stderr" in p for p in problems), problems)
        # The rows do not hide a different status or another line's change.
        self.assertTrue(tool.compare(case, java, run(1, ours.stdout, ours.stderr), {}, rows))
        self.assertTrue(tool.compare(case, java, run(0, ours.stdout + "more\n", ours.stderr),
                                     {}, rows))

    def test_a_fatal_end_row_wants_its_status_and_keeps_standard_output_exact(self):
        tool = load_tool()
        rows = [tool.Divergence("r", "exit status 9: Uncaught exception: Out of memory", "w")]
        self.assertEqual((rows[0].status, rows[0].report), (9, "Uncaught exception: Out of memory"))
        run = tool.Run
        case = {"name": "r", "main": "M", "status": 1}
        java = run(1, "filling\n", 'Exception in thread "main" java.lang.OutOfMemoryError: '
                   "Java heap space\n\tat M.main(M.java:9)\n")
        ours = run(9, "filling\n", "Fatal error: out of memory\nUncaught exception: Out of "
                   "memory\n")
        self.assertEqual(tool.compare(case, java, ours, {}, rows), [])
        self.assertTrue(tool.compare(case, java, ours, {}))
        for changed in (run(1, ours.stdout, ours.stderr), run(0, ours.stdout, ours.stderr),
                        run(9, "filling \n", ours.stderr), run(9, "", ours.stderr),
                        run(9, ours.stdout, ""), run(9, ours.stdout, "Fatal error: out of memory\n"),
                        run(9, ours.stdout, "x Uncaught exception: Out of memory\n")):
            with self.subTest(status=changed.status, stdout=changed.stdout):
                self.assertTrue(tool.compare(case, java, changed, {}, rows))

    def test_bad_rows_are_refused(self):
        tool = load_tool()
        cases = [{"name": "identity", "main": "Identity"}]
        good = "identity | java.lang.CloneNotSupportedException | w"
        bad = [
            "nosuch | java.lang.CloneNotSupportedException | w",
            "identity | CloneNotSupportedException | w",
            "identity | java.lang.CloneNotSupportedException | w | an extra field",
            "identity | java.lang.CloneNotSupportedException |",
            "identity | java.lang.CloneNotSupportedException",
            "identity java.lang.CloneNotSupportedException w",
            good + "\n" + good,
            "identity | exit status | w",
            "identity | exit status 9 | w",
            "identity | exit status nine: report | w",
            "identity | exit status 9: a | w\n"
            "identity | exit status 8: b | w",
        ]
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "divergences.txt")
            with open(path, "w") as f:
                f.write("# comment\n\n" + good + "\n")
            rows = tool.load_divergences(path, cases)
            self.assertEqual([(r.run, r.what, r.why) for r in rows["identity"]],
                             [("identity", "java.lang.CloneNotSupportedException", "w")])
            for text in bad:
                with self.subTest(table=text):
                    with open(path, "w") as f:
                        f.write(text + "\n")
                    with self.assertRaises(SystemExit):
                        tool.load_divergences(path, cases)

    def test_the_corpus_divergences_are_seen_on_java(self):
        """Each row's run exists and, on java, prints the row's class or ends with another
        status than the row's."""
        tool = load_tool()
        cases, _ = tool.load_table(TABLE)
        rows = tool.load_divergences(DIVERGENCES, cases)
        self.assertTrue(rows)
        by_name = {case["name"]: case for case in cases}
        for name, listed in rows.items():
            ran = tool.run([JAVA, *tool.JAVA_OPTIONS], by_name[name], CLASSES)
            for row in listed:
                with self.subTest(run=name, what=row.what):
                    if row.status is not None:
                        self.assertEqual(ran.status, by_name[name].get("status", 0))
                        self.assertNotEqual(ran.status, row.status)
                    else:
                        self.assertNotEqual(
                            tool.mask_divergent_lines(ran.stdout + ran.stderr, [row]),
                            ran.stdout + ran.stderr)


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
            'CASES = [{"name": "a", "main": "A", "env": ["TZ=UTC"]}]',
            'CASES = [{"name": "a", "main": "A", "env": {"TZ": 1}}]',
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
    def test_invokedynamic_only_in_the_lambda_programs(self):
        """Lambdas and method references run on qrun through their own programs (and the
        line-trace programs, whose traces show lambda frames); the rest of the corpus keeps to
        anonymous classes, so that its cases do not hang on linking."""
        files = [os.path.join(d, f) for d, _, names in os.walk(CLASSES) for f in names
                 if f.endswith(".class")]
        self.assertTrue(files)
        javap = os.path.join(os.path.dirname(JAVAC), "javap")
        listing = subprocess.run([javap, "-c", "-p", *files], capture_output=True, text=True,
                                 check=True).stdout
        self.assertIn("invokevirtual", listing)
        users = set()
        source = None
        for line in listing.splitlines():
            if line.startswith("Compiled from"):
                source = line.split('"')[1]
            elif "invokedynamic" in line:
                users.add(source)
        self.assertEqual(users, {"Lambdas.java", "LambdaRaces.java", "SelfTypedLambdas.java",
                                 "SerialLambdas.java", "MethodHandlesTour.java", "LineTraces.java",
                                 "LineTraceChains.java", "SimpleTimeZones.java", "Locales.java",
                                 "CopyOnWriteLists.java", "SkipLists.java", "ConcurrentMaps.java",
                                 "LinkedQueues.java", "ComparatorChains.java",
                                 "PrimitiveStreams.java", "StreamPipelines.java", "ThreadStates.java"})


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

    def compare(self, qrun, *cases, cwd=None, pending=None, divergences=None):
        only = [a for c in cases for a in ("--only", c)]
        listed = ["--pending", pending] if pending else []
        if divergences:
            listed += ["--divergences", divergences]
        return subprocess.run([sys.executable, "-B", TOOL, "qrun", "--table", TABLE,
                               "--classes", CLASSES, "--qrun", qrun, "--java", JAVA, "--javac",
                               JAVAC, *only, *listed], capture_output=True, text=True,
                              timeout=600, cwd=cwd)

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

    def test_a_case_s_environment_reaches_both_runs(self):
        # The Berlin case prints local times: a launcher that drops TZ prints UTC ones.
        with tempfile.TemporaryDirectory() as tmp:
            alike = self.launcher(tmp, "alike", f'exec "{JAVA}" "$@"')
            done = self.compare(alike, "formatter-tz-Europe-Berlin")
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            utc = self.launcher(tmp, "utc", f'exec env -u TZ "{JAVA}" "$@"')
            done = self.compare(utc, "formatter-tz-Europe-Berlin")
            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertIn("FAIL formatter-tz-Europe-Berlin", done.stdout)

    def test_pending_cases_must_differ_but_unstable_ones_may_pass_or_not(self):
        with tempfile.TemporaryDirectory() as tmp:
            pending = os.path.join(tmp, "pending.txt")
            with open(pending, "w") as f:
                f.write("# reviewed\narithmetic unstable: varies\nstdin unstable: varies\n"
                        "chars still differs\n")
            # stdin differs (no input), arithmetic and chars run alike.
            qrun = self.launcher(tmp, "qrun", 'case "$*" in *StdinEcho*) exec "' + JAVA +
                                 '" "$@" </dev/null;; esac\nexec "' + JAVA + '" "$@"')
            done = self.compare(qrun, "arithmetic", "stdin", "chars", pending=pending)
            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertIn("unstable arithmetic (alike this time)", done.stdout)
            self.assertIn("unstable stdin (differs this time)", done.stdout)
            self.assertIn("FAIL chars passes now", done.stdout)
            # Without the plain entry every outcome is accepted.
            with open(pending, "w") as f:
                f.write("arithmetic unstable: varies\nstdin unstable: varies\n")
            done = self.compare(qrun, "arithmetic", "stdin", "chars", pending=pending)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_a_divergent_message_passes_by_class_name(self):
        with tempfile.TemporaryDirectory() as tmp:
            qrun = self.launcher(tmp, "qrun",
                                 self.filter_stderr("s/Index 5 out of bounds for length 3/5/"))
            done = self.compare(qrun, "uncaught-index")
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_a_listed_run_s_exception_text_passes_and_nothing_else_does(self):
        """qrun's texts of the reviewed rows: CloneNotSupportedException without a message
        (identity) and FileNotFoundException without the path (files-and-streams), both on
        standard output."""
        stripped = {
            "identity": f'"{JAVA}" "$@" | sed "s/CloneNotSupportedException: .*/'
                        'CloneNotSupportedException/"',
            "files-and-streams": f'"{JAVA}" "$@" | sed "s/FileNotFoundException: .*/'
                                 'FileNotFoundException: No such file or directory/"',
        }
        with tempfile.TemporaryDirectory() as tmp:
            for name, body in stripped.items():
                with self.subTest(run=name):
                    hello = f'case "$*" in *Hello*) exec "{JAVA}" "$@";; esac\n'
                    qrun = self.launcher(tmp, "qrun-" + name, hello + body)
                    done = self.compare(qrun, name, divergences=DIVERGENCES)
                    self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                    self.assertIn(f"run {name}: java.", done.stdout)
                    # Without the table the text differs.
                    done = self.compare(qrun, name)
                    self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                    self.assertIn(f"FAIL {name}", done.stdout)
                    # A text difference beside the listed one still fails.
                    qrun = self.launcher(tmp, "qrun-more-" + name,
                                         hello + body + ' | sed "s/true/false/"')
                    done = self.compare(qrun, name, divergences=DIVERGENCES)
                    self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                    self.assertIn(f"FAIL {name}", done.stdout)
            # A row holds in its own run only.
            elsewhere = os.path.join(tmp, "elsewhere.txt")
            with open(elsewhere, "w") as f:
                f.write("files-and-streams | java.lang.CloneNotSupportedException | "
                        "another run's row\n")
            qrun = os.path.join(tmp, "qrun-identity")
            done = self.compare(qrun, "identity", divergences=elsewhere)
            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertIn("FAIL identity", done.stdout)

    def test_a_listed_fatal_end_passes_with_its_status_and_report_only(self):
        """oom-uncaught on qrun: java's standard output, then the fatal report and status 9
        in place of java's trace and 1."""
        out = f'"{JAVA}" "$@" 2>/dev/null\n'
        report = 'echo "Uncaught exception: Out of memory" >&2\n'
        bodies = {
            # stand-in body: passes with the table
            "report-and-9": (out + 'echo "Fatal error: out of memory" >&2\n' + report + "exit 9",
                             True),
            "as-java": (f'exec "{JAVA}" "$@"', False),
            "9-without-the-report": (out + "exit 9", False),
            "the-report-and-1": (out + report + "exit 1", False),
            "other-output": (f'"{JAVA}" "$@" 2>/dev/null | sed "s/heap/stack/"\n' + report +
                             "exit 9", False),
        }
        with tempfile.TemporaryDirectory() as tmp:
            for name, (body, passes) in bodies.items():
                with self.subTest(stand_in=name):
                    qrun = self.launcher(tmp, "qrun-" + name, 'case "$*" in *Hello*) exec "' +
                                         JAVA + '" "$@";; esac\n' + body)
                    done = self.compare(qrun, "oom-uncaught", divergences=DIVERGENCES)
                    self.assertEqual(done.returncode, 0 if passes else 1,
                                     done.stdout + done.stderr)
                    if passes:
                        # Without the table java's status and trace are wanted.
                        done = self.compare(qrun, "oom-uncaught")
                        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)

    def test_fails_while_hello_fails_and_shows_why(self):
        # A broken or missing launcher fails the run (never a skip, which CI would pass).
        with tempfile.TemporaryDirectory() as tmp:
            qrun = self.launcher(tmp, "qrun", 'echo "the start is not built" >&2; exit 9')
            done = self.compare(qrun, "arithmetic")
            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertIn("FAILED", done.stdout)
            self.assertIn("the start is not built", done.stdout)
            done = self.compare(os.path.join(tmp, "absent"), "arithmetic")
            self.assertEqual(done.returncode, 1)
            self.assertIn("FAILED: no launcher", done.stdout)
            # A launcher path relative to the caller's directory still names the launcher.
            done = self.compare(os.path.join(".", "qrun"), "arithmetic", cwd=tmp)
            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertIn("the start is not built", done.stdout)


if __name__ == "__main__":
    TOOL, TABLE, CLASSES, JAVA, JAVAC, DIVERGENCES = (os.path.abspath(a) if os.sep in a else a
                                                      for a in sys.argv[1:7])
    unittest.main(argv=[sys.argv[0], "-v"])
