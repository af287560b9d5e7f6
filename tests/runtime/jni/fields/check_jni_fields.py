#!/usr/bin/env python3
"""Runs JniFields (a Java program over the gcc-built libjnifields.so, loaded by
System.loadLibrary) on java 17 and on the staged qrun: standard output, standard
error and the exit status must be identical, and java must have exited 0.

    check_jni_fields.py <java> <qrun> <classes> <libraries>
"""
import subprocess
import sys


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace"), \
        done.stderr.decode("utf-8", "replace")


def main():
    java, qrun, classes, libraries = sys.argv[1:5]
    common = ["-Djava.library.path=" + libraries, "-cp", classes, "JniFields"]
    expected = run([java] + common)
    if expected[0] != 0:
        print(f"java exited {expected[0]}:\n{expected[1]}{expected[2]}")
        return 1
    got = run([qrun] + common)
    failed = False
    for what, e, g in zip(("exit status", "standard output", "standard error"), expected, got):
        if e != g:
            failed = True
            print(f"FAILED {what}:\n--- java\n{e}\n--- qrun\n{g}")
    if failed:
        return 1
    print(f"identical on java and qrun: {len(expected[1].splitlines())} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
