#!/usr/bin/env python3
"""Runs each call table of the corpus through cg_run and through CgDriver on
java (default and -Xint) and requires the three outputs to be
byte-identical. A missing java fails the run."""
import pathlib
import shutil
import subprocess
import sys


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("failed (%d): %s\n%s%s" % (result.returncode, " ".join(command),
                                             result.stdout[-2000:], result.stderr[-2000:]))
    return result.stdout


def main():
    cg_run, classes, tables = sys.argv[1], sys.argv[2], sys.argv[3:]
    java = shutil.which("java")
    if java is None:
        sys.exit("java is needed")
    calls = 0
    for table in tables:
        name = "cg." + pathlib.Path(table).stem
        ours = run([cg_run, classes, name, "--table", table])
        for flags in ([], ["-Xint"]):
            theirs = run([java] + flags + ["-cp", classes, "CgDriver", name, table])
            if ours != theirs:
                for a, b in zip(ours.splitlines(), theirs.splitlines()):
                    if a != b:
                        print("cg_run: %s\njava %s: %s" % (a, " ".join(flags), b))
                sys.exit("%s differs from java %s" % (table, " ".join(flags)))
        calls += len(ours.splitlines())
    print("%d calls agree with java 17" % calls)


main()
