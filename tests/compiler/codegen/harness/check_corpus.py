#!/usr/bin/env python3
"""Runs each call table of the corpus through cg_run and through CgDriver on
java (default and -Xint) and requires the three outputs to be
byte-identical; cg_run runs each table twice, with the runtime data words
in its mapping (RIP-relative) and with their addresses loaded whole
(--far-data, the form in which the code reaches the kernel's data words),
and both outputs must be java's. The classes come from a class path of directories (the
table cg/<Name>.calls runs class cg.<Name>). A missing java fails the run.

    check_corpus.py [--library-path <dir>] <cg_run> <classpath> <table>...

java finds the JNI libraries of native methods in the library path."""
import os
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
    args = sys.argv[1:]
    java_options = []
    if args[:1] == ["--library-path"]:
        java_options.append("-Djava.library.path=" + args[1])
        args = args[2:]
    cg_run, classpath, tables = args[0], args[1], args[2:]
    java = shutil.which("java")
    if java is None:
        sys.exit("java is needed")
    calls = 0
    for table in tables:
        stem = pathlib.Path(table).stem
        name = "cg." + stem
        homes = [d for d in classpath.split(os.pathsep)
                 if os.path.exists(os.path.join(d, "cg", stem + ".class"))]
        if not homes:
            sys.exit("no class for " + table)
        ours = run([cg_run, homes[0], name, "--table", table])
        far = run([cg_run, homes[0], name, "--far-data", "--table", table])
        if far != ours:
            for a, b in zip(ours.splitlines(), far.splitlines()):
                if a != b:
                    print("cg_run: %s\ncg_run --far-data: %s" % (a, b))
            sys.exit("%s differs with the runtime data's addresses loaded whole" % table)
        for flags in ([], ["-Xint"]):
            theirs = run([java] + flags + java_options + ["-cp", classpath, "CgDriver", name,
                                                          table])
            if ours != theirs:
                for a, b in zip(ours.splitlines(), theirs.splitlines()):
                    if a != b:
                        print("cg_run: %s\njava %s: %s" % (a, " ".join(flags), b))
                sys.exit("%s differs from java %s" % (table, " ".join(flags)))
        calls += len(ours.splitlines())
    print("%d calls agree with java 17" % calls)


main()
