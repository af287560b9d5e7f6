#!/usr/bin/env python3
"""Runs cgn.Wrappers on java 17 and on the staged qrun (with the C side's
checks of the thread record, CGN_KERNEL_CHECKS=1), both with
-Djava.library.path=<libraries>: standard output and exit status must be
the same, and java's run must end with no failed check from C.

While a part is listed in PENDING, qrun's output must equal java's up to
that part's first line, and must still differ from there on: a part that
starts to run alike fails the test until it leaves the list.

    check_wrappers.py <java> <qrun> <classes> <libraries>
"""
import os
import subprocess
import sys

# Reviewed: the part of the program qrun does not run alike yet (the first
# line of java's output it covers), with the reason.
PENDING: dict[str, str] = {}


def run(command, extra_env):
    env = dict(os.environ)
    env.update(extra_env)
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=300, env=env)
    return done.returncode, done.stdout.decode("utf-8", "replace"), \
        done.stderr.decode("utf-8", "replace")


def main():
    java, qrun, classes, libraries = sys.argv[1:5]
    options = ["-Djava.library.path=" + libraries, "-cp", classes, "cgn.Wrappers"]
    want = run([java, "-XX:-ShowCodeDetailsInExceptionMessages"] + options, {})
    got = run([qrun] + options, {"CGN_KERNEL_CHECKS": "1"})
    lines = want[1].splitlines()
    if want[0] != 0 or not lines or lines[-1] != "checks from C: none":
        print("java itself did not run the program:\n" + want[1] + want[2])
        return 1
    same = got[0] == want[0] and got[1] == want[1]
    for prefix, reason in PENDING.items():
        cut = next((i for i, line in enumerate(lines) if line.startswith(prefix)), None)
        if cut is None:
            print(f"pending part {prefix!r} is not in java's output")
            return 1
        if same:
            print(f"qrun runs the pending part {prefix!r} alike now: take it off PENDING")
            return 1
        before = "".join(line + "\n" for line in lines[:cut])
        if not got[1].startswith(before):
            print("standard output differs before the pending part\n--- java\n" + before +
                  "--- qrun\n" + got[1] + "--- qrun's standard error\n" + got[2])
            return 1
        print(f"{cut} lines alike; pending from {prefix!r}: {reason}")
        return 0
    if not same:
        print("standard output or status differs\n--- java (status %d)\n%s--- qrun (status %d)\n"
              "%s--- qrun's standard error\n%s" % (want[0], want[1], got[0], got[1], got[2]))
        return 1
    print(f"{len(lines)} lines alike")
    return 0


if __name__ == "__main__":
    sys.exit(main())
