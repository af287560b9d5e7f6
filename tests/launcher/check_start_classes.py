#!/usr/bin/env python3
"""What qrun compiles to start: Hello's start compiles each class once,
and the standard exceptions bound at start-up in one compilation (through
the library class that names them all), not one compilation each; the
standard exceptions bound on their first raise, raised by the runtime's
natives, are caught by their own classes as on java 17.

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


# Bound at start-up: raised by compiled code's traps, the compiler and the
# class road, where no class can be compiled. None is compiled on its own.
BOUND_AT_START = [
    "java.lang.StackOverflowError", "java.lang.ArithmeticException",
    "java.lang.NullPointerException", "java.lang.ArrayStoreException",
    "java.lang.ArrayIndexOutOfBoundsException", "java.lang.IllegalMonitorStateException",
    "java.lang.LinkageError", "java.lang.ClassFormatError", "java.lang.NoClassDefFoundError",
    "java.lang.InternalError", "java.lang.OutOfMemoryError", "java.lang.ClassNotFoundException",
    "java.lang.InterruptedException", "java.lang.ClassCastException", "java.lang.ThreadDeath",
]
TOGETHER = "com.corvantis.vex.runtime.excepts.StartupExceptionClasses"

r = subprocess.run([qrun, "-Dvex.jit.loud=true", "-cp", hello, "Hello"], env=ENV,
                   capture_output=True, text=True)
expect(r.returncode == 0 and "Hello, world!\n" in r.stdout,
       f"Hello: {r.returncode} {r.stdout[-200:]!r} {r.stderr[-500:]!r}")
compiles = re.findall(r"\[JIT compiler\] compile (\S+)\n"
                      r"\[JIT compiler\] compilation finished in \d+ms, classes: (\d+)\n", r.stdout)
compiled = collections.Counter(name for name, _ in compiles)
expect("java.lang.Object" in compiled and "Hello" in compiled,
       f"Object and Hello are not both compiled: {sorted(compiled)}")
expect(TOGETHER in compiled, f"{TOGETHER} is not compiled at start")
# The preallocated exceptions' classes are core classes: the core classes'
# step compiles each before the exceptions are bound (a compilation takes in
# only classes already loaded, and none of these is loaded before its turn).
PREALLOCATED = {
    "java.lang.OutOfMemoryError", "java.lang.StackOverflowError",
    "java.lang.NullPointerException", "java.lang.ArrayIndexOutOfBoundsException",
}
for name in PREALLOCATED:
    expect(name in compiled, f"{name} is not compiled by the core classes' step")
for name in BOUND_AT_START:
    if name not in PREALLOCATED:
        expect(name not in compiled, f"{name} has a compilation of its own")
for name, count in compiled.items():
    expect(count == 1, f"{name} compiled {count} times")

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
