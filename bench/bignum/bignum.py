#!/usr/bin/env python3
"""Big-number benchmark: BigNumbers.java on qrun against java in the same run.

    bignum.py --qrun QRUN --rt-jar RT_JAR [--java JAVA] [--javac JAVAC]
              [--digits 100000] [--repeats 3] [--smoke]

Compiles BigNumbers.java beside this script (javac -source 8 -target 8 against RT_JAR, into
a temporary directory), runs it on java and on qrun with the same arguments and prints, per
step (parse, multiply, square, print, divide, decimal-divide of DIGITS-digit numbers, then
products around the split thresholds), both times in milliseconds (the best of --repeats
runs inside the process) and the ratio qrun/java. The hashes both print must agree (exit 2
otherwise). There is no target: the figures are reported. --smoke runs at 2000 digits, once,
and checks only the outputs.
"""
import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile

here = pathlib.Path(__file__).resolve().parent
parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
parser.add_argument("--qrun", required=True)
parser.add_argument("--rt-jar", required=True)
parser.add_argument("--java", default=shutil.which("java"))
parser.add_argument("--javac", default=shutil.which("javac"))
parser.add_argument("--digits", type=int, default=100000)
parser.add_argument("--repeats", type=int, default=3)
parser.add_argument("--smoke", action="store_true")
args = parser.parse_args()
if args.smoke:
    args.digits, args.repeats = 2000, 1


def run(command, classes):
    done = subprocess.run([*command, "-cp", classes, "BigNumbers", str(args.digits),
                           str(args.repeats)], capture_output=True, text=True, timeout=1800)
    if done.returncode != 0:
        sys.exit(f"{command[0]}: status {done.returncode}\n{done.stderr[-3000:]}")
    times = {}
    for line in done.stderr.splitlines():
        name, _, ms = line.rpartition(" ")
        try:
            times[name] = float(ms)
        except ValueError:
            pass
    return done.stdout, times


with tempfile.TemporaryDirectory(prefix="bignum-") as classes:
    subprocess.run([args.javac, "-source", "8", "-target", "8", "-Xlint:-options",
                    "-bootclasspath", args.rt_jar, "-d", classes,
                    str(here / "BigNumbers.java")], check=True)
    java_out, java_times = run([args.java], classes)
    qrun_out, qrun_times = run([args.qrun], classes)
if java_out != qrun_out:
    print("outputs differ:\n--- java\n" + java_out + "--- qrun\n" + qrun_out)
    sys.exit(2)
if args.smoke:
    print("bignum smoke: outputs agree")
    sys.exit(0)
print(f"{'step (' + str(args.digits) + ' digits)':32} {'java ms':>10} {'qrun ms':>10} {'ratio':>7}")
for name, jt in java_times.items():
    qt = qrun_times.get(name, float("nan"))
    print(f"{name:32} {jt:10.2f} {qt:10.2f} {qt / jt if jt else float('nan'):7.2f}")
