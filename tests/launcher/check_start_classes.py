#!/usr/bin/env python3
"""What qrun compiles to start: Hello's start compiles only classes its start
uses, each once, and java.lang.Object alone (a class named in a compiled
class's code is compiled on its first use, not with the class naming it);
the standard exceptions bound on their first raise are not compiled for
Hello, and, raised by the runtime's natives, they are caught by their own
classes as on java 17.

    check_start_classes.py HOME HELLO_CLASSES FIXTURE_CLASSES JAVA"""
import collections
import os
import re
import subprocess
import sys
import tempfile

home, hello, fixture, java = sys.argv[1:5]
qrun = os.path.join(home, "bin", "qrun")
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


# Classes Hello's start never uses: the standard exceptions bound on their
# first raise, and library classes no start-up path reaches.
NOT_AT_START = [
    "java.lang.UnknownError", "java.lang.CloneNotSupportedException",
    "java.lang.IllegalAccessException", "java.lang.InstantiationException",
    "java.lang.NoSuchMethodException", "java.lang.NoSuchFieldException",
    "java.lang.IllegalArgumentException", "java.lang.IllegalThreadStateException",
    "java.lang.NumberFormatException", "java.lang.StringIndexOutOfBoundsException",
    "java.lang.IllegalStateException", "java.lang.SecurityException", "java.io.IOException",
    "java.io.UTFDataFormatException", "java.io.SyncFailedException",
    "java.io.InterruptedIOException", "java.util.zip.ZipException",
    "java.util.zip.DataFormatException", "java.util.Vector", "java.util.Stack",
    "java.util.LinkedList", "java.util.Collections", "java.util.Random",
    "java.io.RandomAccessFile", "java.io.BufferedReader", "java.lang.reflect.Array",
]
# Bound at start-up: raised by compiled code's traps, the compiler and the
# class road, where no class can be compiled.
AT_START = [
    "java.lang.Object", "java.lang.String", "java.lang.Throwable",
    "java.lang.NullPointerException", "java.lang.ArithmeticException",
    "java.lang.ClassCastException", "java.lang.InternalError", "java.lang.NoClassDefFoundError",
    "Hello",
]

r = subprocess.run([qrun, "-Dvex.jit.loud=true", "-cp", hello, "Hello"], env=ENV,
                   capture_output=True, text=True)
expect(r.returncode == 0 and "Hello, world!\n" in r.stdout,
       f"Hello: {r.returncode} {r.stdout[-200:]!r} {r.stderr[-500:]!r}")
compiles = re.findall(r"\[JIT compiler\] compile (\S+)\n"
                      r"\[JIT compiler\] compilation finished in \d+ms, classes: (\d+)\n", r.stdout)
compiled = collections.Counter(name for name, _ in compiles)
classes = dict(compiles)
expect(len(compiles) > 0, "no compilation reported by vex.jit.loud")
for name in AT_START:
    expect(name in compiled, f"{name} is not compiled at start")
for name in NOT_AT_START:
    expect(name not in compiled, f"{name} is compiled for Hello")
for name, count in compiled.items():
    expect(count == 1, f"{name} compiled {count} times")
# Object's code names String, Class and more, none of them compiled yet: its
# compilation takes in none of them, only the compiler-interface class that
# start-up loads before it.
expect(int(classes.get("java.lang.Object", "0")) <= 2,
       f"compiling java.lang.Object took in {classes.get('java.lang.Object')} classes")

with tempfile.TemporaryDirectory() as tmp:
    outputs = {}
    for name, command in (("java", [java]), ("qrun", [qrun])):
        target = os.path.join(tmp, name + ".raf")
        run = subprocess.run([*command, "-cp", fixture, "FirstRaises", target], env=ENV,
                             capture_output=True, text=True)
        outputs[name] = run
        expect(run.returncode == 0, f"FirstRaises on {name}: {run.returncode} {run.stderr!r}")
    expect(outputs["qrun"].stdout == outputs["java"].stdout,
           f"FirstRaises: qrun {outputs['qrun'].stdout!r}, java {outputs['java'].stdout!r}")
    expect(outputs["java"].stdout.endswith("done\n"), "FirstRaises did not finish on java")

print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
