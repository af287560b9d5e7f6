#!/usr/bin/env python3
"""A replaceable method's wrapper forwards every argument to its replacement:
cg_run with cg.Natives.twice replaced by twiceReplacement (seven arguments,
some on the stack) must give what twiceReplacement gives under java 17, and
not what twice's own body gives.

    check_replacement.py <cg_run> <classdir> <library dir>"""
import shutil
import subprocess
import sys
import tempfile

CALLS = ["1 2 3 4.5 5 6 7", "-7 9223372036854775807 2147483647 -1e300 0 -2147483648 -1",
         "100 -3 8 0.75 -9 11 -13"]


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("failed (%d): %s\n%s%s" % (result.returncode, " ".join(command),
                                             result.stdout[-2000:], result.stderr[-2000:]))
    return result.stdout


def results(text):
    return [line.split(")", 1)[1] for line in text.splitlines()]


def main():
    cg_run, classes, libraries = sys.argv[1:4]
    java = shutil.which("java")
    if java is None:
        sys.exit("java is needed")
    with tempfile.TemporaryDirectory() as scratch:
        tables = {}
        for name in ("twice", "twiceReplacement"):
            tables[name] = scratch + "/" + name + ".calls"
            with open(tables[name], "w") as f:
                f.write("".join("%s %s\n" % (name, args) for args in CALLS))
        replaced = results(run([cg_run, classes, "cg.Natives", "--replace",
                                "twice=twiceReplacement", "--table", tables["twice"]]))
        own = results(run([cg_run, classes, "cg.Natives", "--table", tables["twice"]]))
        theirs = results(run([java, "-Djava.library.path=" + libraries, "-cp", classes,
                              "CgDriver", "cg.Natives", tables["twiceReplacement"]]))
    if replaced != theirs:
        sys.exit("the replaced method gives %s, java's replacement %s" % (replaced, theirs))
    if any(a == b for a, b in zip(replaced, own)):
        sys.exit("the replaced method gives its own body's results: %s" % own)
    print("%d forwarded calls agree with java 17" % len(replaced))


main()
