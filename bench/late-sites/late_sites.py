#!/usr/bin/env python3
"""Type checks and `new` at sites whose type was not loaded when they were compiled.

    late_sites.py --qrun QRUN --rt-jar RT_JAR [--java JAVA] [--javac JAVAC]
                  [--repeats N] [--smoke]

Writes the two tree programs from one text (TREES below), compiles them and
ArrayChecks.java beside this script (javac -source 8 -target 8 against
RT_JAR, into a temporary directory) and runs, in the same run:

  - ArrayChecks (`instanceof` plus a cast against an array of a nested class)
    on qrun and on `java -Xint`: qrun's time at most 1.0x the interpreter's;
  - NestedTrees (binary trees of a nested node class, allocated by the outer
    class: sites linked at run time) and TopTrees (the same with a top-level
    node class allocating itself: sites known when compiled) on qrun: the
    nested form at most 1.05x the top-level one.

Each time is the median of --repeats runs (default 7) of the whole process,
the programs taking turns.
Prints every ratio and exits 1 when one misses its target, 2 when a program's
output differs from java's. --smoke runs each program once at a small size
and checks only the outputs (the suite's run; nothing is timed there).
"""
import argparse
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
PROGRAMS = ["ArrayChecks", "NestedTrees", "TopTrees"]
# (program, argument) at full scale and at the smoke run's scale.
FULL = {"ArrayChecks": "20000000", "NestedTrees": "18", "TopTrees": "18"}
SMOKE = {"ArrayChecks": "20000", "NestedTrees": "8", "TopTrees": "8"}
# (measured, reference, target): time(measured) / time(reference) <= target.
RATIOS = [
    (("qrun", "ArrayChecks"), ("java -Xint", "ArrayChecks"), 1.0),
    (("qrun", "NestedTrees"), ("qrun", "TopTrees"), 1.05),
]


# Binary trees, as the node class's body and the code that allocates and
# walks the trees, for a node class named {n}.
NODE = """  {n} l, r;

  {n}({n} l, {n} r) {{
    this.l = l;
    this.r = r;
  }}
"""
TREES = """  static {n} make(int d) {{
    return d == 0 ? new {n}(null, null) : new {n}(make(d - 1), make(d - 1));
  }}

  static int check({n} n) {{
    return n.l == null ? 1 : 1 + check(n.l) + check(n.r);
  }}

  public static void main(String[] args) {{
    int depth = Integer.parseInt(args[0]);
    long total = 0;
    for (int round = 0; round < 20; round++) total += check(make(depth));
    System.out.println(total);
  }}
"""


def tree_programs(directory):
    """NestedTrees: a nested node class, allocated by the outer class, whose
    sites the compiler links at run time (they name a class of the program's
    loader other than the one compiled). TopTrees: a top-level node class that
    allocates itself, so that every site is known when compiled."""
    nested_node = "".join("  " + line if line.strip() else line
                          for line in NODE.format(n="Node").splitlines(True))
    (directory / "NestedTrees.java").write_text(
        "public class NestedTrees {\n  static final class Node {\n" + nested_node + "  }\n\n"
        + TREES.format(n="Node") + "}\n")
    (directory / "TopTrees.java").write_text(
        "public class TopTrees {\n" + NODE.format(n="TopTrees") + "\n"
        + TREES.format(n="TopTrees") + "}\n")
    return [directory / "NestedTrees.java", directory / "TopTrees.java"]


def run(command):
    start = time.monotonic()
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return time.monotonic() - start, out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qrun", required=True)
    parser.add_argument("--rt-jar", required=True)
    parser.add_argument("--java", default=shutil.which("java"))
    parser.add_argument("--javac", default=shutil.which("javac"))
    parser.add_argument("--repeats", type=int, default=7)
    parser.add_argument("--smoke", action="store_true")
    args = parser.parse_args()
    if not args.java or not args.javac:
        print("late_sites: java and javac are needed", file=sys.stderr)
        return 2
    sizes = SMOKE if args.smoke else FULL
    with tempfile.TemporaryDirectory() as classes:
        sources = [HERE / "ArrayChecks.java"] + tree_programs(pathlib.Path(classes))
        subprocess.run([args.javac, "-nowarn", "-source", "8", "-target", "8", "-bootclasspath",
                        args.rt_jar, "-d", classes] + [str(f) for f in sources],
                       check=True, capture_output=True)
        runners = {"qrun": [args.qrun, "-cp", classes],
                   "java -Xint": [args.java, "-Xint", "-cp", classes]}
        expected = {p: run([args.java, "-cp", classes, p, sizes[p]])[1] for p in PROGRAMS}
        wanted = sorted({m for r in RATIOS for m in r[:2]})
        samples = {m: [] for m in wanted}
        # The runs take turns, so that a change in the machine's load falls
        # on every program alike.
        for _ in range(1 if args.smoke else args.repeats):
            for runner, program in wanted:
                seconds, out = run(runners[runner] + [program, sizes[program]])
                if out != expected[program]:
                    print(f"{runner} {program}: printed {out!r}, java {expected[program]!r}")
                    return 2
                samples[(runner, program)].append(seconds)
        times = {m: statistics.median(samples[m]) for m in wanted}
        for runner, program in wanted:
            print(f"{runner} {program} {sizes[program]}: {times[(runner, program)]:.3f} s")
    if args.smoke:
        return 0
    failures = 0
    for measured, reference, target in RATIOS:
        ratio = times[measured] / times[reference]
        ok = ratio <= target
        failures += 0 if ok else 1
        print(f"{'ok  ' if ok else 'MISS'} {' '.join(measured)} / {' '.join(reference)} = "
              f"{ratio:.3f} (target <= {target})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
