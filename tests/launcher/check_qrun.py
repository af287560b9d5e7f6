#!/usr/bin/env python3
"""The staged qrun end to end: usage and unrecognized options (status 1),
options and VEXVMPROP reaching the kernel, the version banner, the runtime
found next to the launcher without the PATH marker, and the core-class
bootstrap that is not built yet (status 9 after core initialisation)."""
import os
import subprocess
import sys
import tempfile

home, runtime, profile = sys.argv[1:4]
qrun = os.path.join(home, "bin", "qrun")
failures = []
NOT_BUILT = "Core classes cannot be compiled at start-up yet: the Java-level start is not built\n"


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
expect(r.returncode == 9 and r.stderr ==
       "Warning: unknown VEX property: vex.no.such\n\n" + NOT_BUILT,
       f"-Dvex.no.such: {r.returncode} {r.stderr!r}")

# Run by path from another directory, without the marker on PATH: the
# kernel and the Java home are found next to the launcher, core
# initialisation completes.
with tempfile.TemporaryDirectory() as cwd:
    r = run(["-cp", cwd, "Hello", "a", "b"], cwd=cwd)
    expect(r.returncode == 9 and r.stderr.endswith(NOT_BUILT),
           f"by path: {r.returncode} {r.stderr!r}")

# The banner: -showversion prints it during core initialisation.
r = run(["-showversion", "Hello"])
expect(r.returncode == 9 and r.stderr.startswith(
    f'java version "1.8.0_91"\nJava(TM) SE Runtime Environment\n VEX Profile [{profile}]\n'
    " Runtime: Desktop [") and "\nComponents:\n" in r.stderr and
    "\nqrun: <no version info available>\n" in r.stderr and
    "\nlibqkrn.so: <no version info available>\n" in r.stderr and r.stderr.endswith(NOT_BUILT),
    f"-showversion: {r.stderr!r}")
r = run(["-version"])
expect(r.stderr.startswith('java version "1.8.0_91"\n'), f"-version: {r.stderr!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
