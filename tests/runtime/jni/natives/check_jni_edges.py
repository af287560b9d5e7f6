#!/usr/bin/env python3
"""Runs JniEdges (a Java program over the gcc-built libjniedges.so, loaded
by System.loadLibrary) on the staged qrun, each case in its own process:

- "calls", "privileged", "fresh", "nulls", "close-race": against java 17 (both with -Xmx32m):
  standard output, exit status and standard error but for the frames'
  lines equal. 3,000 native calls of 1,000 local
  references each and 10,000 unpopped frames must not exhaust the heap;
  the kernel's doPrivileged natives answer as java's; FindClass, MonitorEnter
  and MonitorExit given null raise as java's; 100,000 fresh objects
  come back intact while another thread collects;
  eight writers and a closer on one stream end cleanly.
- the kernel's own answers (java answers otherwise or not at all): local
  capacity requests, a double DeleteGlobalRef, the fourteen services of the
  virtual-machine shim's table, and the texts of FatalError and of
  DeleteLocalRef given a global reference.

    check_jni_edges.py <java> <qrun> <classes> <libraries> <shim>
"""
import os
import subprocess
import sys
import tempfile

CAPACITY = """EnsureLocalCapacity(-1): -1, pending java.lang.IllegalArgumentException
EnsureLocalCapacity(1048577): -1, pending java.lang.IllegalArgumentException
EnsureLocalCapacity(1048576): 0, pending none
EnsureLocalCapacity(0): 0, pending none
PushLocalFrame(-1): -1, pending java.lang.OutOfMemoryError
PushLocalFrame(2147483647): -1, pending java.lang.OutOfMemoryError
PushLocalFrame(268435456): -1, pending java.lang.OutOfMemoryError
PushLocalFrame(0): 0, pending none
"""

GLOBALS = ("after a double delete: distinct handles 1, first holds b 1, second holds c 1, "
           "both global 1\n")

JVMI = """entries present: 14
0 current millis within 2 s: 1
1 signal 3 ignored
2 class name: java.lang.String
3 slept at least 25 ms: 1
4 library entry found 1, unknown null 1
5 latest user-defined loader is JniEdges's: 1
6 caller class at depth 0: JniEdges
6 caller class at depth 1: JniEdges
7 loader of JniEdges is its own 1, of String null 1
8 boot loader finds String 1; JniEdges null 1, pending java.lang.ClassNotFoundException
9 array copy 0 1 2 3 0; negative length: java.lang.ArrayIndexOutOfBoundsException
10 OS file set, pending none
11-13 the kernel's invocation functions 1 1 1
written through the set descriptor
"""

# FatalError's report: the kernel's fatal-error banner around the text.
FATAL_STATUS = 9

results = {}


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=600)
    return done.returncode, done.stdout.decode("utf-8", "replace"), \
        done.stderr.decode("utf-8", "replace")


def not_frames(text):
    return [line for line in text.splitlines() if not line.startswith("\tat ")]


def record(case, problems):
    results[case] = problems
    for p in problems:
        print(f"FAILED {case}: {p}")


def main():
    java, qrun, classes, libraries, shim = sys.argv[1:6]
    common = ["-Xmx32m", "-Djava.library.path=" + libraries, "-cp", classes, "JniEdges"]
    with tempfile.TemporaryDirectory() as work:
        for case in (["calls"], ["privileged"], ["fresh"], ["nulls"],
                     ["close-race", os.path.join(work, "race.txt")]):
            want = run([java, "-XX:-ShowCodeDetailsInExceptionMessages"] + common + case)
            got = run([qrun] + common + case)
            problems = []
            if want[0] != 0:
                problems.append(f"java itself failed ({want[0]}): {want[2]}")
            if got[1] != want[1]:
                problems.append("standard output differs\n--- java\n" + want[1] + "--- qrun\n" +
                                got[1] + "--- qrun's standard error\n" + got[2])
            if got[0] != want[0]:
                problems.append(f"status: java {want[0]}, qrun {got[0]}: {got[2]}")
            # Standard error (ExceptionDescribe's traces) alike but for the
            # frames' locations.
            if not_frames(got[2]) != not_frames(want[2]):
                problems.append("standard error differs\n--- java\n" + want[2] + "--- qrun\n" +
                                got[2])
            if case[0] == "close-race" and os.path.getsize(case[1]) == 0:
                problems.append("the writers wrote nothing")
            record(case[0], problems)

    lazy = "Lazy initialised\n"
    for case, wanted in ((["capacity"], CAPACITY), (["globals"], GLOBALS),
                         (["jvmi", shim], JVMI)):
        status, out, err = run([qrun] + common + case)
        problems = []
        if status != 0 or out != lazy + wanted:
            problems.append(f"status {status}\n--- wanted\n{lazy + wanted}--- got\n{out}{err}")
        record(case[0], problems)

    for case, text in ((["fatal"], "FATAL ERROR in native method: stopped by the library"),
                       (["delete-global"], "FATAL ERROR in native method: JNI DeleteLocalRef : "
                                           "tried to delete non local reference")):
        status, out, err = run([qrun] + common + case)
        problems = []
        if status != FATAL_STATUS or out != lazy + "before\n" or text not in err.splitlines():
            problems.append(f"status {status}, standard output {out!r}, standard error {err!r}")
        record(case[0], problems)

    failed = sum(1 for p in results.values() if p)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
