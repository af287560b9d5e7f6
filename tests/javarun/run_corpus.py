#!/usr/bin/env python3
"""Runs the corpus programs against the machine's java 17, in two builds of each.

Each program is compiled twice in the same run: with `javac -source 8 -target 8
-bootclasspath rt.jar` (our class library as the only platform API: a member our library lacks
or declares differently fails the compilation or links differently) and with `javac --release
8` (the platform's own Java 8 API: the golden build). Both builds run on java 17 with the same
arguments; stdout, stderr and the exit status must be identical, and the golden run must print
something. Compilation and runs happen in a temporary directory.

Usage: run_corpus.py <rt.jar> <corpus dir>
"""
import os
import subprocess
import sys
import tempfile
import unittest

RT_JAR = None
CORPUS = None
ENV = dict(os.environ, LC_ALL="C.UTF-8")


def compile_program(source, out_dir, options):
    os.makedirs(out_dir, exist_ok=True)
    # javac leaves a file of its arguments in its working directory when it fails.
    result = subprocess.run(["javac", "-encoding", "UTF-8", "-Xlint:-options", *options, "-d",
                             out_dir, os.path.abspath(source)], capture_output=True, text=True,
                            env=ENV, cwd=out_dir)
    return result


def run_program(class_dir, main):
    return subprocess.run(["java", "-XX:-ShowCodeDetailsInExceptionMessages", "-cp", class_dir,
                           main], capture_output=True, env=ENV, timeout=120, cwd=class_dir)


class Corpus(unittest.TestCase):
    def test_programs_behave_alike_on_both_apis(self):
        programs = sorted(f for f in os.listdir(CORPUS) if f.endswith(".java"))
        self.assertTrue(programs)
        with tempfile.TemporaryDirectory() as tmp:
            for program in programs:
                main = program[:-len(".java")]
                source = os.path.join(CORPUS, program)
                with self.subTest(program=main):
                    ours_dir = os.path.join(tmp, "ours", main)
                    golden_dir = os.path.join(tmp, "golden", main)
                    ours = compile_program(source, ours_dir, [
                        "-source", "8", "-target", "8", "-bootclasspath", RT_JAR, "-extdirs", ""])
                    self.assertEqual(ours.returncode, 0, "against rt.jar:\n" + ours.stderr)
                    golden = compile_program(source, golden_dir, ["--release", "8"])
                    self.assertEqual(golden.returncode, 0, golden.stderr)
                    ran_ours = run_program(ours_dir, main)
                    ran_golden = run_program(golden_dir, main)
                    self.assertNotEqual(ran_golden.stdout, b"")
                    self.assertEqual(ran_ours.returncode, ran_golden.returncode)
                    self.assertEqual(ran_ours.stdout.decode(errors="replace"),
                                     ran_golden.stdout.decode(errors="replace"))
                    self.assertEqual(ran_ours.stderr.decode(errors="replace"),
                                     ran_golden.stderr.decode(errors="replace"))


if __name__ == "__main__":
    RT_JAR, CORPUS = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v"])
