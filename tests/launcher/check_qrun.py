#!/usr/bin/env python3
"""The staged qrun end to end: usage and unrecognized options (status 1),
options and VEXVMPROP reaching the kernel, the version banner, the runtime
found next to the launcher without the PATH marker, and the start past the
core initialisation: Hello runs, or the core-class bootstrap stops with
status 9 naming the first core class that does not bind."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

home, runtime, profile = sys.argv[1:4]
qrun = os.path.join(home, "bin", "qrun")
failures = []
# Where the start stops while core classes do not bind: the last line names
# the class and the compiler's failure.
CORE_CLASS_STOP = re.compile(
    r"Core class ([\w.$]+) cannot be compiled: java\.lang\.InternalError: "
    r"JIT compiler failed to compile \1( \(cause [\w.$]+\))?\n\Z")


def stopped_at_core_classes(result):
    """True when the start got past the core initialisation and stopped in the
    core-class bootstrap as it reports it (never a crash report)."""
    return (result.returncode == 9 and "UNRECOVERABLE ERROR" not in result.stderr and
            CORE_CLASS_STOP.search(result.stderr) is not None)


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(args, env=None, cwd=None):
    base = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
    base.update(env or {})
    return subprocess.run([qrun, *args], env=base, capture_output=True, text=True, cwd=cwd)


for args in ([], ["-help"], ["-?"], ["-cp"], ["-Xmx1g"]):
    r = run(args)
    expect(r.returncode == 1 and "Usage: qrun [-options] class [args...]\n" in r.stderr,
           f"usage for {args}: {r.returncode} {r.stderr!r}")
r = run(["-cp"])
expect(r.stderr.startswith("Error: -cp requires a class path\n"), "-cp alone")
for bad in ("-foo", "-jar", "-Xfoo", "--"):
    r = run([bad, "Main"])
    expect(r.returncode == 1 and r.stderr == f"Unrecognized option: {bad}\n" and r.stdout == "",
           f"{bad}: {r.returncode} {r.stderr!r}")

# Options reach the kernel's parser; failures there end with status 9.
too_large = ("Stack size specified in -Xss option is too large\n"
             "System properties cannot be initialized\n")
r = run(["-Xss3g", "-cp", ".", "Hello"])
expect(r.returncode == 9 and r.stderr == too_large, f"-Xss3g: {r.returncode} {r.stderr!r}")
r = run(["Hello"], env={"VEXVMPROP": '-Dq="a b" -Xss3g'})
expect(r.returncode == 9 and r.stderr == too_large, f"VEXVMPROP -Xss3g: {r.stderr!r}")
r = run(["-Xss99999999999999999999", "-Dvex.no.such=1", "Hello"])
expect(stopped_at_core_classes(r) and
       r.stderr.startswith("Warning: unknown VEX property: vex.no.such\n\n"),
       f"-Dvex.no.such: {r.returncode} {r.stderr!r}")

# Run by path from another directory, without the marker on PATH: the
# kernel and the Java home are found next to the launcher, core
# initialisation completes.
with tempfile.TemporaryDirectory() as cwd:
    r = run(["-cp", cwd, "Hello", "a", "b"], cwd=cwd)
    expect(stopped_at_core_classes(r), f"by path: {r.returncode} {r.stderr!r}")

# Hello itself: it prints "Hello, world!" once the core classes bind; until
# then the start stops where the bootstrap reports it.
javac = shutil.which("javac")
if javac is not None:
    with tempfile.TemporaryDirectory() as classes:
        with open(os.path.join(classes, "Hello.java"), "w") as source:
            source.write('public class Hello { public static void main(String[] a) '
                         '{ System.out.println("Hello, world!"); } }\n')
        subprocess.run([javac, "-nowarn", "-source", "8", "-target", "8", "-bootclasspath",
                        os.path.join(runtime, "lib", "rt.jar"), "-d", classes,
                        os.path.join(classes, "Hello.java")], check=True, capture_output=True)
        r = run(["-cp", classes, "Hello"])
        expect((r.returncode == 0 and r.stdout == "Hello, world!\n") or stopped_at_core_classes(r),
               f"Hello: {r.returncode} {r.stdout!r} {r.stderr!r}")

# The banner: -showversion prints it during core initialisation.
r = run(["-showversion", "Hello"])
expect(r.returncode == 9 and r.stderr.startswith(
    f'java version "1.8.0_91"\nJava(TM) SE Runtime Environment\n VEX Profile [{profile}]\n'
    " Runtime: Desktop [") and "\nComponents:\n" in r.stderr and
    "\nqrun: <no version info available>\n" in r.stderr and
    "\nlibqkrn.so: <no version info available>\n" in r.stderr and stopped_at_core_classes(r),
    f"-showversion: {r.stderr!r}")
r = run(["-version"])
expect(r.stderr.startswith('java version "1.8.0_91"\n'), f"-version: {r.stderr!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
