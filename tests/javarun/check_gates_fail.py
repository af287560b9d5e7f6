#!/usr/bin/env python3
"""The checks that run Java programs on the staged qrun fail, never skip, when the launcher
is broken or missing or java is absent: CI passes a skip, so a skip would hide the fault.

check_gates_fail.py <source dir> <javac>

A stand-in installation whose bin/qrun prints a reason and exits with 9, and one without
bin/qrun, go to the type checks' stage two; the start-up benchmark's check runs with a PATH
on which no java lies. Each must end with status 1 and say why.
"""
import os
import stat
import subprocess
import sys
import tempfile

source, javac = sys.argv[1:3]
failures = []


def expect_failure(label, command, reason, env=None):
    done = subprocess.run(command, capture_output=True, text=True, timeout=300,
                          env=env or {"PATH": "/usr/bin:/bin", "LC_ALL": "C"})
    if done.returncode != 1 or reason not in done.stdout:
        failures.append(label)
        print(f"FAIL {label}: status {done.returncode}, output {done.stdout[-600:]!r}")


with tempfile.TemporaryDirectory(prefix="gates-") as tmp:
    broken = os.path.join(tmp, "broken")
    os.makedirs(os.path.join(broken, "bin"))
    qrun = os.path.join(broken, "bin", "qrun")
    with open(qrun, "w") as f:
        f.write('#!/bin/sh\necho "the start is not built" >&2\nexit 9\n')
    os.chmod(qrun, os.stat(qrun).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    stage2 = os.path.join(source, "tests", "runtime", "typechecks", "stage2.py")
    expect_failure("stage two, broken launcher",
                   [sys.executable, stage2, broken, javac, os.path.join(tmp, "scenarios")],
                   "the start is not built")
    expect_failure("stage two, no launcher",
                   [sys.executable, stage2, os.path.join(tmp, "absent"), javac,
                    os.path.join(tmp, "scenarios")],
                   "no staged launcher")
    # A PATH with python but no java.
    empty = os.path.join(tmp, "empty-path")
    os.mkdir(empty)
    expect_failure("start-up benchmark check, no java",
                   [sys.executable, os.path.join(source, "tests", "launcher", "check_bench_startup.py"),
                    os.path.join(source, "tools", "bench_startup"), qrun, tmp],
                   "no java", env={"PATH": empty, "LC_ALL": "C"})

print(f"{3 - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
