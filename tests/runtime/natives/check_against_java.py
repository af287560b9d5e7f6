#!/usr/bin/env python3
"""Runs a program on java 17 and on the staged qrun, both with
-Djava.library.path=<libraries> and the program's arguments: standard
output and exit status must be the same, and java must finish with status 0
printing the expected line (so that a program that runs nowhere fails).

    check_against_java.py <java> <qrun> <classes> <libraries> <expected line> <main> [arguments]
"""
import subprocess
import sys


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace"), \
        done.stderr.decode("utf-8", "replace")


def main():
    java, qrun, classes, libraries, expected, main = sys.argv[1:7]
    options = ["-Djava.library.path=" + libraries, "-cp", classes, main] + sys.argv[7:]
    want = run([java, "-XX:-ShowCodeDetailsInExceptionMessages"] + options)
    got = run([qrun] + options)
    if want[0] != 0 or expected not in want[1].splitlines():
        print("java itself did not run the program:\n" + want[1] + want[2])
        return 1
    failed = False
    if got[1] != want[1]:
        print("standard output differs\n--- java\n" + want[1] + "--- qrun\n" + got[1] +
              "--- qrun's standard error\n" + got[2])
        failed = True
    if got[0] != want[0]:
        print("exit status: java %d, qrun %d\n%s" % (want[0], got[0], got[2]))
        failed = True
    if not failed:
        print("1 passed, 0 failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
