"""The resident size after a large drop. RssDrop holds 400 MB of arrays (1 MB and 4 KB ones),
drops them, calls System.gc() three times and churns, and prints how far its VmRSS stands above
its start when it held the arrays, after the first call and at the end. By default the memory
the collections freed is buffered and given back by the later collections: the end must be at
most 48 MB above the start, and the "GC flushed" and "Mut flushed" figures of vex.gcstat.log
must account for the drop. With "vex.gc.disable.buffering" every collection gives back all it
freed: already the first call brings the size within 48 MB. Under the sanitizers the resident
size includes their shadow memory, so only the statistics are checked."""
import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

BOUND_MB = 48
LINE = re.compile(rb"held (\d+) MB, after the first call (-?\d+) MB, at the end (-?\d+) MB")
PAIR = re.compile(rb"(GC flushed|Mut flushed)\(BlockMem/LargeMem\): (\d+)K/(\d+)K")


def run(qrun, classes, options, cwd):
    done = subprocess.run([qrun, *options, "-cp", classes, "RssDrop"], cwd=cwd,
                          capture_output=True, timeout=300)
    found = LINE.search(done.stdout)
    if done.returncode != 0 or found is None:
        sys.exit(f"qrun {' '.join(options)}: status {done.returncode}\n"
                 f"{done.stdout.decode(errors='replace')}{done.stderr.decode(errors='replace')}")
    return tuple(int(found.group(i)) for i in (1, 2, 3))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qrun", required=True)
    parser.add_argument("--classes", required=True)
    parser.add_argument("--sanitized", action="store_true")
    args = parser.parse_args()
    failures = []
    with tempfile.TemporaryDirectory(prefix="rss-drop-") as cwd:
        held, first, end = run(args.qrun, args.classes, ["-Dvex.gc.stat=true"], cwd)
        print(f"buffering on: held {held} MB, after the first call {first} MB, end {end} MB")
        if held < 350:
            failures.append(f"the program held only {held} MB")
        if not args.sanitized and end > BOUND_MB:
            failures.append(f"buffering on: the end is {end} MB above the start")
        logs = glob.glob(os.path.join(cwd, "vex.gcstat.log*"))
        if len(logs) != 1:
            sys.exit(f"expected one statistics log, found {logs}")
        with open(logs[0], "rb") as f:
            pairs = PAIR.findall(f.read())
        flushed = sum(int(block) + int(large) for _, block, large in pairs) // 1024
        print(f"flushed by collections and allocations: {flushed} MB")
        if flushed < held - BOUND_MB:
            failures.append(f"the logs account for {flushed} MB of a {held} MB drop")
        held, first, end = run(args.qrun, args.classes, ["-Dvex.gc.disable.buffering=true"], cwd)
        print(f"buffering off: held {held} MB, after the first call {first} MB, end {end} MB")
        if not args.sanitized and first > BOUND_MB:
            failures.append(f"buffering off: the first call leaves {first} MB above the start")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
