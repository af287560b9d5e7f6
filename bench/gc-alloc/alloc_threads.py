#!/usr/bin/env python3
"""Many allocating threads on qrun against java in the same run.

    bench/gc-alloc/alloc_threads.py <qrun> [--java java] [--counts 50,250,500] [--repeats 3]

AllocThreads.java (N threads, 2,000 short strings each, a shared counter
under one monitor) is compiled for Java 8 into a temporary directory and run
at each N on java and on qrun; the best of the repeats is taken. The report
gives each N's seconds and the ratio qrun / java, then how qrun's time grows
from the smallest N to the largest against linear growth (the ratio of the
times divided by the ratio of the counts: at most 1 is linear or better).
Both runs must print N * 2000. Not run by CTest: a full run takes minutes
while the convoy lasts.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def best_time(command, expected, repeats, timeout):
    best = None
    for _ in range(repeats):
        start = time.monotonic()
        try:
            done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None
        elapsed = time.monotonic() - start
        if done.returncode != 0 or done.stdout.strip() != str(expected):
            sys.exit(f"{command[0]}: status {done.returncode}, output {done.stdout.strip()!r}, "
                     f"expected {expected}\n{done.stderr}")
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("qrun")
    parser.add_argument("--java", default="java")
    parser.add_argument("--javac", default="javac")
    parser.add_argument("--counts", default="50,250,500")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=600)
    args = parser.parse_args()
    counts = [int(c) for c in args.counts.split(",")]
    classes = tempfile.mkdtemp(prefix="alloc-threads-")
    try:
        subprocess.run([args.javac, "-source", "8", "-target", "8", "-nowarn", "-d", classes,
                        os.path.join(HERE, "AllocThreads.java")], check=True,
                       capture_output=True)
        times = {}
        for n in counts:
            java = best_time([args.java, "-cp", classes, "AllocThreads", str(n)], n * 2000,
                             args.repeats, args.timeout)
            qrun = best_time([args.qrun, "-cp", classes, "AllocThreads", str(n)], n * 2000,
                             args.repeats, args.timeout)
            times[n] = qrun
            if qrun is None:
                print(f"N={n}: java {java:.2f} s, qrun over {args.timeout:.0f} s")
            else:
                print(f"N={n}: java {java:.2f} s, qrun {qrun:.2f} s, ratio {qrun / java:.2f}")
        low, high = counts[0], counts[-1]
        if len(counts) > 1 and times[low] and times[high]:
            growth = (times[high] / times[low]) / (high / low)
            print(f"growth N={low}->{high}: time x{times[high] / times[low]:.2f} for counts "
                  f"x{high / low:.2f}, {growth:.2f} of linear")
    finally:
        shutil.rmtree(classes, ignore_errors=True)


if __name__ == "__main__":
    main()
