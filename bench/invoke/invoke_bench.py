#!/usr/bin/env python3
"""Lambda, method-reference and method-handle calls, and first-call linkage, on qrun and java.

    invoke_bench.py --qrun QRUN --rt-jar RT_JAR [--java JAVA] [--javac JAVAC]
                    [--repeats N] [--calls N] [--sites N] [--smoke]

Compiles InvokeBench.java beside this script and a generated program of --sites lambda sites
(javac -source 8 -target 8 against RT_JAR, into a temporary directory) and reports, each time
the median of --repeats runs (default 5):

  - --calls (default 10^8) calls of an IntUnaryOperator through a lambda, a method reference
    and a capturing lambda, each against the same loop through an anonymous class, on qrun
    (target: at most 1.2x) and on java (reported);
  - --calls // 10 invokeExact calls of a static method handle against the direct call, on qrun,
    java -Xint and java (reported);
  - the first call of each of --sites (default 1000) lambda sites, the whole program's time per
    site, on qrun, java -Xint and java (reported).

The loops time themselves (standard error); every run's output must equal java's (exit 2
otherwise). Exits 1 when a target is missed. --smoke runs everything once at a small size and
checks only the outputs (the suite's run; nothing is timed there).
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
LAMBDA_TARGET = 1.2


def sites_program(directory, count):
    """LinkSites: `count` distinct lambda sites, each called once."""
    lines = ["import java.util.function.IntUnaryOperator;", "", "public class LinkSites {"]
    for i in range(count):
        lines.append(f"  static int s{i}(int x) {{ IntUnaryOperator f = y -> y + {i}; "
                     f"return f.applyAsInt(x); }}")
    lines.append("  public static void main(String[] args) {")
    lines.append("    long sum = 0;")
    for i in range(count):
        lines.append(f"    sum += s{i}({i});")
    lines.append("    System.out.println(sum);")
    lines.append("  }")
    lines.append("}")
    path = directory / "LinkSites.java"
    path.write_text("\n".join(lines) + "\n")
    return path


def timed(command, expected=None):
    """The run's output and its own time (standard error, ns) or the process's time."""
    start = time.monotonic()
    done = subprocess.run(command, check=True, capture_output=True, text=True)
    wall = time.monotonic() - start
    if expected is not None and done.stdout != expected:
        print(f"{' '.join(command)}: printed {done.stdout!r}, java {expected!r}")
        sys.exit(2)
    err = done.stderr.strip().splitlines()
    own = int(err[-1]) / 1e9 if err and err[-1].isdigit() else wall
    return done.stdout, own, wall


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qrun", required=True)
    parser.add_argument("--rt-jar", required=True)
    parser.add_argument("--java", default=shutil.which("java"))
    parser.add_argument("--javac", default=shutil.which("javac"))
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--calls", type=int, default=100_000_000)
    parser.add_argument("--sites", type=int, default=1000)
    parser.add_argument("--smoke", action="store_true")
    args = parser.parse_args()
    if not args.java or not args.javac:
        print("invoke_bench: java and javac are needed", file=sys.stderr)
        return 2
    calls = 10_000 if args.smoke else args.calls
    sites = 20 if args.smoke else args.sites
    repeats = 1 if args.smoke else args.repeats
    with tempfile.TemporaryDirectory() as classes:
        sources = [HERE / "InvokeBench.java", sites_program(pathlib.Path(classes), sites)]
        subprocess.run([args.javac, "-nowarn", "-source", "8", "-target", "8", "-bootclasspath",
                        args.rt_jar, "-d", classes] + [str(f) for f in sources],
                       check=True, capture_output=True)
        runners = {"qrun": [args.qrun, "-cp", classes],
                   "java -Xint": [args.java, "-Xint", "-cp", classes],
                   "java": [args.java, "-cp", classes]}
        loops = [("lambda", calls), ("methodref", calls), ("capturing", calls),
                 ("anonymous", calls), ("handle", calls // 10), ("direct", calls // 10)]
        jobs = [(r, m, n) for r in ("qrun", "java") for m, n in loops]
        jobs += [("java -Xint", "handle", calls // 10), ("java -Xint", "direct", calls // 10)]
        expected = {m: timed(runners["java"] + ["InvokeBench", m, str(n)])[0] for m, n in loops}
        expected["sites"] = timed(runners["java"] + ["LinkSites"])[0]
        samples = {}
        for _ in range(repeats):
            for runner, mode, n in jobs:
                _, own, _ = timed(runners[runner] + ["InvokeBench", mode, str(n)], expected[mode])
                samples.setdefault((runner, mode), []).append(own)
            for runner in runners:
                _, _, wall = timed(runners[runner] + ["LinkSites"], expected["sites"])
                samples.setdefault((runner, "sites"), []).append(wall)
        times = {key: statistics.median(v) for key, v in samples.items()}
    for (runner, mode), t in sorted(times.items()):
        print(f"{runner} {mode}: {t:.3f} s")
    if args.smoke:
        return 0
    failures = 0
    for mode in ("lambda", "methodref", "capturing"):
        q = times[("qrun", mode)] / times[("qrun", "anonymous")]
        j = times[("java", mode)] / times[("java", "anonymous")]
        ok = q <= LAMBDA_TARGET
        failures += 0 if ok else 1
        print(f"{'ok  ' if ok else 'MISS'} qrun {mode} / anonymous = {q:.3f} "
              f"(target <= {LAMBDA_TARGET}; java {j:.3f})")
    for runner in runners:
        r = times[(runner, "handle")] / times[(runner, "direct")]
        print(f"     {runner} invokeExact / direct = {r:.3f}")
    for runner in runners:
        print(f"     {runner} first call per site = "
              f"{1e6 * times[(runner, 'sites')] / sites:.1f} us (whole process / {sites})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
