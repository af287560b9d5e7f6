#!/usr/bin/env python3
"""What qrun compiles to start: Hello's start compiles each class once;
the core classes after java.lang.Class, the standard exceptions bound at
start-up and the library classes every start runs are compiled in a few
compilations (each through the library class that names a group), not one
compilation each; the standard exceptions that only the runtime's natives
and conversions raise, bound at start-up with the others, are caught by
their own classes as on java 17.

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


# Every standard exception is bound at start-up (a raise may come where no
# class can be compiled: inside a compilation, with the class road's locks
# held). None is compiled on its own.
BOUND_AT_START = [
    "java.lang.StackOverflowError", "java.lang.ArithmeticException",
    "java.lang.NullPointerException", "java.lang.ArrayStoreException",
    "java.lang.ArrayIndexOutOfBoundsException", "java.lang.IllegalMonitorStateException",
    "java.lang.LinkageError", "java.lang.ClassFormatError", "java.lang.NoClassDefFoundError",
    "java.lang.InternalError", "java.lang.OutOfMemoryError", "java.lang.ClassNotFoundException",
    "java.lang.InterruptedException", "java.lang.ClassCastException", "java.lang.ThreadDeath",
    "java.lang.UnknownError", "java.lang.CloneNotSupportedException",
    "java.lang.IllegalAccessException", "java.lang.InstantiationException",
    "java.lang.NoSuchMethodException", "java.lang.NoSuchFieldException",
    "java.lang.IllegalArgumentException", "java.lang.IllegalThreadStateException",
    "java.lang.NumberFormatException", "java.lang.StringIndexOutOfBoundsException",
    "java.lang.IllegalStateException", "java.lang.SecurityException", "java.io.IOException",
    "java.io.UTFDataFormatException", "java.io.SyncFailedException",
    "java.io.InterruptedIOException", "java.util.zip.ZipException",
    "java.util.zip.DataFormatException",
]
TOGETHER = "com.corvantis.vex.runtime.excepts.StartupExceptionClasses"
CORE_TOGETHER = "com.corvantis.vex.runtime.bootstrap.StartupCoreClasses"
# Hello's start, compilation by compilation: Object, String (whose
# initializer compiles its comparator) and Class alone, then the groups;
# alone after them only the main class and a class whose user is compiled before the groups
# (String's coding through the charsets, first used by the main class's output).
START = [
    "java.lang.Object", "java.lang.String", "java.lang.String$CaseInsensitiveOrder",
    "java.lang.Class", CORE_TOGETHER, TOGETHER,
    "com.corvantis.vex.runtime.bootstrap.StartupSystemClasses",
    "com.corvantis.vex.runtime.bootstrap.StartupLauncherClasses",
    "Hello", "java.lang.StringCoding",
]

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
expect([name for name, _ in compiles] == START,
       f"Hello's start compiles {[name for name, _ in compiles]}, expected {START}")
# The preallocated exceptions' classes are core classes: the core classes'
# step compiles them (with the other core classes after Class) before the
# exceptions are bound; none has a compilation of its own.
together = dict(compiles)
expect(int(together.get(CORE_TOGETHER, 0)) >= 27,
       f"{CORE_TOGETHER} took in {together.get(CORE_TOGETHER)} classes")
for name in BOUND_AT_START:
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
    # Their raises compile nothing: every class they raise was bound at
    # start-up.
    run = subprocess.run([qrun, "-Dvex.jit.loud=true", "-cp", fixture, "FirstRaises",
                          os.path.join(tmp, "loud.raf")], env=ENV, capture_output=True, text=True)
    raised = set(re.findall(r"\[JIT compiler\] compile (\S+)\n", run.stdout))
    expect(run.returncode == 0 and "FirstRaises" in raised,
           f"FirstRaises, loud: {run.returncode} {run.stderr!r}")
    for name in BOUND_AT_START:
        expect(name not in raised, f"FirstRaises compiles {name}")

print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
