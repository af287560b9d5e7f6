#!/usr/bin/env python3
"""Runs the corpus programs against the machine's java 17, in two builds of the corpus.

The corpus is compiled twice in the same run, each time in one javac call: with `javac
-source 8 -target 8 -bootclasspath rt.jar` (our class library as the only platform API: a
member our library lacks or declares differently fails the compilation or links differently)
and with `javac --release 8` (the platform's own Java 8 API: the golden build). Every case of
the table runs on java 17 over both builds (through tools/javarun_compare's runner: same
arguments, standard input and options); stdout, stderr and the exit status must be identical,
and the golden run must print something. Compilation and runs happen in temporary
directories.

Usage: run_corpus.py <rt.jar> <corpus dir> <case table>
"""
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import unittest

# Nothing is written into the source tree (no bytecode caches).
sys.dont_write_bytecode = True
import javarun_tool  # noqa: E402

RT_JAR = CORPUS = TABLE = None


def compile_corpus(out_dir, options):
    os.makedirs(out_dir, exist_ok=True)
    sources = [os.path.join(d, f) for d, _, files in os.walk(CORPUS) for f in files
               if f.endswith(".java")]
    # javac leaves a file of its arguments in its working directory when it fails.
    return subprocess.run(["javac", "-nowarn", "-encoding", "UTF-8", "-Xlint:-options",
                           *options, "-d", out_dir, *sources], capture_output=True, text=True,
                          env=dict(os.environ, LC_ALL="C.UTF-8"), cwd=out_dir)


class Corpus(unittest.TestCase):
    def test_programs_behave_alike_on_both_apis(self):
        tool = javarun_tool.load()
        cases, _ = tool.load_table(TABLE)
        self.assertTrue(cases)
        java = ["java", *tool.JAVA_OPTIONS]
        with tempfile.TemporaryDirectory() as tmp:
            ours_dir, golden_dir = os.path.join(tmp, "ours"), os.path.join(tmp, "golden")
            ours = compile_corpus(ours_dir, ["-source", "8", "-target", "8", "-bootclasspath",
                                             RT_JAR, "-extdirs", ""])
            self.assertEqual(ours.returncode, 0, "against rt.jar:\n" + ours.stderr)
            golden = compile_corpus(golden_dir, ["--release", "8"])
            self.assertEqual(golden.returncode, 0, golden.stderr)

            def both(case):
                return case, tool.run(java, case, ours_dir), tool.run(java, case, golden_dir)

            with concurrent.futures.ThreadPoolExecutor(3) as pool:
                for case, ran_ours, ran_golden in pool.map(both, cases):
                    with self.subTest(case=case["name"]):
                        self.assertNotEqual(ran_golden.stdout + ran_golden.stderr, "")
                        self.assertEqual(ran_ours.status, ran_golden.status)
                        self.assertEqual(ran_ours.stdout, ran_golden.stdout)
                        self.assertEqual(ran_ours.stderr, ran_golden.stderr)


if __name__ == "__main__":
    RT_JAR, CORPUS, TABLE = (os.path.abspath(a) for a in sys.argv[1:4])
    unittest.main(argv=[sys.argv[0], "-v"])
