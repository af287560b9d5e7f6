#!/usr/bin/env python3
"""Times `uninstall -batch` of one very deep directory chain against `rm -rf`.

Usage: deep_vs_rm.py <uninstall binary> [depth] [rounds]

Each round builds, outside the timing, two twin chains of `depth` levels
(default 20,000), one file per level, far deeper than the descriptors a
removal holds and than PATH_MAX: the uninstaller's log names the chain as one
recursive directory. It times the uninstaller on one twin and rm -rf on the
other, alternating which goes first, and then the same at a quarter of the
depth. Prints each timing, the ratio against rm -rf at full depth, and how
each program's time grows from a quarter of the depth to the whole (4 for a
linear removal). Exits 1 when the uninstaller is over 1.5 times rm -rf, or
when its time grows more than 1.5 times as fast as rm's.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TARGET = 1.5


def build_chain(top, depth):
    os.mkdir(top)
    fd = os.open(top, os.O_RDONLY | os.O_DIRECTORY)
    for _ in range(depth):
        os.mkdir("d", dir_fd=fd)
        os.close(os.open("f", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
        below = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = below
    os.close(fd)


def stage_ours(root, program, depth):
    os.mkdir(root)
    build_chain(os.path.join(root, "deep"), depth)
    shutil.copy2(program, os.path.join(root, "uninstall"))
    lines = ["Install Log File, v2.2", "Benchmark", "", "", "", "2", "1",
             "recursivedirectory " + os.path.join(root, "deep")]
    with open(os.path.join(root, "install.log"), "wb") as log:
        log.write(("\n".join(lines) + "\n").encode("utf-32-le"))


def timed(command, place):
    subprocess.run(["sync", "-f", place], check=True)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def measure(program, depth, rounds, parent):
    ours_times, rm_times = [], []
    for number in range(rounds):
        ours = os.path.join(parent, "ours%d" % number)
        theirs = os.path.join(parent, "theirs%d" % number)
        stage_ours(ours, program, depth)
        build_chain(theirs, depth)
        steps = [lambda: ours_times.append(timed([os.path.join(ours, "uninstall"), "-batch"], parent)),
                 lambda: rm_times.append(timed(["rm", "-rf", theirs], parent))]
        if number % 2:
            steps.reverse()
        for step in steps:
            step()
        if os.path.lexists(os.path.join(ours, "deep")):
            print("depth %d: the uninstaller left the chain" % depth)
            sys.exit(1)
        print("depth %d round %d: uninstall %.3f s, rm -rf %.3f s"
              % (depth, number + 1, ours_times[-1], rm_times[-1]), flush=True)
        subprocess.run(["rm", "-rf", ours], check=True)
    return statistics.median(ours_times), statistics.median(rm_times)


def main():
    program = os.path.abspath(sys.argv[1])
    depth = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    parent = tempfile.mkdtemp(prefix="uninstall-deep-", dir=os.environ.get("BENCH_DIR"))
    try:
        ours_quarter, rm_quarter = measure(program, depth // 4, rounds, parent)
        ours_full, rm_full = measure(program, depth, rounds, parent)
    finally:
        subprocess.run(["rm", "-rf", parent])
    ratio = ours_full / rm_full
    ours_growth = ours_full / ours_quarter
    rm_growth = rm_full / rm_quarter
    print("depth %d: uninstall median %.3f s, rm -rf median %.3f s, ratio %.2f (target <= %.1f)"
          % (depth, ours_full, rm_full, ratio, TARGET))
    print("growth from depth %d to %d: uninstall x%.2f, rm -rf x%.2f (linear: x4)"
          % (depth // 4, depth, ours_growth, rm_growth))
    return 0 if ratio <= TARGET and ours_growth <= 1.5 * rm_growth else 1


if __name__ == "__main__":
    sys.exit(main())
