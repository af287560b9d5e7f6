#!/usr/bin/env python3
"""Times `uninstall -batch` against `rm -rf` of a twin tree.

Usage: uninstall_vs_rm.py <uninstall binary> [rounds] [--scattered] [--user NAME]

--scattered: the log lists the files in a seeded random order, not grouped by
directory, and the directories after them, deepest first.
--user NAME: both removals run as that user (the twins are given to it; with
root to switch users), whose checks look at each item's permission bits.

One run measures on two file systems: memory (a tmpfs, $BENCH_TMPFS_DIR or
/dev/shm) and disk ($BENCH_DISK_DIR, else the directory of the binary, which
lies in the build tree); $BENCH_DIR alone measures on that directory only.

Each round builds, outside the timing, two twin trees on one file system:
100,000 files (1,000 of them executable) in 1,000 directories three levels
deep, plus a copy of the program and a newest-first install log naming every
file and directory. It then times the uninstaller on one twin and rm -rf on
the other, alternating which goes first. The second twin is a `cp -a` copy
of the first.

Before each timed removal the file system's dirty data is written out
(`sync -f`, outside the timing), so that neither removal pays for the
writeback of the trees' creation or of the other removal: on a disk that
writeback can otherwise land in whichever timing runs next and swing single
rounds by a factor of ten. Prints each round (wall and processor time, and
the round's ratio), both wall-time medians, their ratio and the median of
the rounds' ratios (each round's two removals run seconds apart, so the
machine's load changes little between them); exits 1 when either ratio is
above 1.5 on either file system.

On a disk the timings are mostly the file system's metadata writes; in memory
they are the two programs' own system calls and processing: the uninstaller's
running and deletability checks (one look per logged file) and its removal (one unlink per file) against rm's
walk.
"""
import os
import pwd
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TARGET = 1.5
FANOUT = 10          # 10 x 10 x 10 = 1,000 leaf directories
FILES_PER_DIR = 100  # 100,000 files


SCATTERED = False
USER = None  # (uid, gid) both removals run as


def build_twin(root, program):
    os.mkdir(root)
    created = []  # in creation order; the log lists it newest first
    for a in range(FANOUT):
        for b in range(FANOUT):
            for c in range(FANOUT):
                leaf = os.path.join(root, "d%d" % a, "e%d" % b, "f%d" % c)
                for level in (os.path.dirname(os.path.dirname(leaf)), os.path.dirname(leaf), leaf):
                    if not os.path.isdir(level):
                        os.mkdir(level)
                        created.append(("directory", level))
                for i in range(FILES_PER_DIR):
                    path = os.path.join(leaf, "file%03d" % i)
                    fd = os.open(path, os.O_WRONLY | os.O_CREAT, 0o755 if i == 0 else 0o644)
                    os.write(fd, b"x")
                    os.close(fd)
                    created.append(("file", path))
    shutil.copy2(program, os.path.join(root, "uninstall"))
    lines = ["Install Log File, v2.2", "Benchmark", "", "", "", "2", str(len(created))]
    if SCATTERED:
        files = [item for item in created if item[0] == "file"]
        random.Random(1).shuffle(files)
        directories = [item for item in reversed(created) if item[0] == "directory"]
        ordered = files + directories
    else:
        ordered = list(reversed(created))
    lines += ["%s %s" % item for item in ordered]
    with open(os.path.join(root, "install.log"), "wb") as log:
        log.write(("\n".join(lines) + "\n").encode("utf-32-le"))


def settle(place):
    """Writes out the dirty data of the file system holding `place`."""
    subprocess.run(["sync", "-f", place], check=True)


def timed(command, place):
    """The command's wall time and the processor time (user + system) it used,
    started with the file system's dirty data written out."""
    settle(place)
    if USER is not None:
        command = ["setpriv", "--reuid", str(USER[0]), "--regid", str(USER[1]), "--clear-groups"] + command
    before = os.times()
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = os.times()
    cpu = (after.children_user - before.children_user) + (after.children_system - before.children_system)
    return wall, cpu


def file_system_type(path):
    result = subprocess.run(["stat", "-f", "-c", "%T", path], stdout=subprocess.PIPE, text=True)
    return result.stdout.strip() or "unknown"


def measure(program, rounds, place):
    """Rounds of both removals below `place`; answers the wall-time ratio."""
    uninstall_times, rm_times, round_ratios = [], [], []
    parent = tempfile.mkdtemp(prefix="uninstall-bench-", dir=place)
    if USER is not None:
        os.chown(parent, *USER)
    try:
        for round_number in range(rounds):
            ours = os.path.join(parent, "ours%d" % round_number)
            theirs = os.path.join(parent, "theirs%d" % round_number)
            built = time.perf_counter()
            build_twin(ours, program)
            # The twin is a copy of the first tree, modes and all; cp does
            # that far faster than building it file by file again.
            subprocess.run(["cp", "-a", ours, theirs], check=True)
            if USER is not None:
                for tree in (ours, theirs):
                    subprocess.run(["chown", "-R", "%d:%d" % USER, tree], check=True)
            print("round %d: twins built in %.1f s" % (round_number + 1, time.perf_counter() - built),
                  flush=True)
            steps = [lambda: uninstall_times.append(
                         timed([os.path.join(ours, "uninstall"), "-batch"], parent)),
                     lambda: rm_times.append(timed(["rm", "-rf", theirs], parent))]
            if round_number % 2:
                steps.reverse()
            for step in steps:
                step()
            round_ratios.append(uninstall_times[-1][0] / rm_times[-1][0])
            print("round %d: uninstall %.3f s (cpu %.3f s), rm -rf %.3f s (cpu %.3f s), ratio %.2f"
                  % (round_number + 1, uninstall_times[-1][0], uninstall_times[-1][1],
                     rm_times[-1][0], rm_times[-1][1], round_ratios[-1]), flush=True)
            shutil.rmtree(ours, ignore_errors=True)
    finally:
        shutil.rmtree(parent, ignore_errors=True)
    ours_median = statistics.median(t[0] for t in uninstall_times)
    rm_median = statistics.median(t[0] for t in rm_times)
    ratio = max(ours_median / rm_median, statistics.median(round_ratios))
    cpu_ratio = statistics.median(t[1] for t in uninstall_times) / statistics.median(t[1] for t in rm_times)
    print("processor time: median ratio %.2f (shown, not gated)" % cpu_ratio)
    print("uninstall -batch median %.3f s, rm -rf median %.3f s, ratio of medians %.2f, "
          "median of the rounds' ratios %.2f (target <= %.1f for both)"
          % (ours_median, rm_median, ours_median / rm_median, statistics.median(round_ratios),
             TARGET), flush=True)
    return ratio


def places(program):
    """(name, directory) of each file system to measure on."""
    if os.environ.get("BENCH_DIR"):
        return [("given", os.environ["BENCH_DIR"])]
    memory = os.environ.get("BENCH_TMPFS_DIR", "/dev/shm")
    # The build tree lies on a disk; the system's temporary directory may not.
    disk = os.environ.get("BENCH_DISK_DIR", os.path.dirname(program))
    return [("memory", memory), ("disk", disk)]


def main():
    global SCATTERED, USER
    arguments = sys.argv[1:]
    if "--scattered" in arguments:
        arguments.remove("--scattered")
        SCATTERED = True
    if "--user" in arguments:
        at = arguments.index("--user")
        entry = pwd.getpwnam(arguments[at + 1])
        USER = (entry.pw_uid, entry.pw_gid)
        del arguments[at:at + 2]
    program = os.path.abspath(arguments[0])
    rounds = int(arguments[1]) if len(arguments) > 1 else 9
    print("log %s, run as %s" % ("scattered" if SCATTERED else "grouped by directory",
                                 "uid %d" % USER[0] if USER else "uid %d" % os.getuid()))
    results = []
    for name, place in places(program):
        kind = file_system_type(place)
        print("== %s: %s (%s)" % (name, place, kind), flush=True)
        if name == "memory" and kind != "tmpfs":
            print("warning: %s is not a tmpfs" % place)
        if name == "disk" and kind in ("tmpfs", "ramfs"):
            print("warning: %s is not on a disk" % place)
        results.append((name, kind, measure(program, rounds, place)))
    print("summary:")
    for name, kind, ratio in results:
        print("  %-6s (%s): uninstall / rm -rf = %.2f (target <= %.1f) %s"
              % (name, kind, ratio, TARGET, "ok" if ratio <= TARGET else "MISSED"))
    return 0 if all(ratio <= TARGET for _, _, ratio in results) else 1


if __name__ == "__main__":
    sys.exit(main())
