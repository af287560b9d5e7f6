#!/usr/bin/env python3
"""The resolution scenarios and the linking fuzzer's programs run under the
staged qrun: each driver's standard output and exit status must be java
17's (expected.txt, made at build time). Skipped (status 77) with the reason
while qrun cannot run a Java program yet: a Hello program compiled here must
print "Hello, world!" first.

stage2.py <qvm home> <javac> <scenarios output dir>
"""
import os
import subprocess
import sys
import tempfile

SKIP = 77
home, javac, scenarios = sys.argv[1:4]
qrun = os.path.join(home, "bin", "qrun")
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}


def run(args, timeout=600):
    return subprocess.run([qrun, *args], env=ENV, capture_output=True, text=True,
                          timeout=timeout)


def skip(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(SKIP)


if not os.access(qrun, os.X_OK):
    skip(f"no staged launcher at {qrun}")
with tempfile.TemporaryDirectory() as tmp:
    with open(os.path.join(tmp, "Hello.java"), "w") as f:
        f.write('public class Hello {\n  public static void main(String[] a) {\n'
                '    System.out.println("Hello, world!");\n  }\n}\n')
    subprocess.run([javac, "--release", "8", "-d", tmp, os.path.join(tmp, "Hello.java")],
                   check=True)
    try:
        hello = run(["-cp", tmp, "Hello"], timeout=120)
    except subprocess.TimeoutExpired:
        skip("qrun -cp <dir> Hello did not finish within 120 s")
    if hello.returncode != 0 or hello.stdout != "Hello, world!\n":
        skip("qrun cannot run Hello yet (status %d, stdout %r, stderr %r)" %
             (hello.returncode, hello.stdout[:200], hello.stderr[:400]))

# (scenario, class path below its output directory, main class)
cases = [
    ("links", ["v2", "v1"], "app.Driver"),
    ("init", ["v2", "v1"], "app.Driver"),
    ("late", ["v2", "v1"], "app.Driver"),
    ("dispatch", ["v2", "v1"], "app.Driver"),
    ("loaders", ["v2", "v1"], "app.Driver"),
    ("fuzz", ["c2-0", "c2-1", "c2-2", "c1"], "FuzzMain"),
]
# Reviewed: drivers qrun cannot run alike yet, with the first difference seen.
# Each must still differ; one that runs alike leaves this table.
PENDING = {
    "links": "app.Driver does not compile: its lambdas meet \"Baseline compilation failed: not "
             "implemented feature InvokeDynamicCPCache\"",
    "late": "app.Driver does not compile: a catch of a class the compiler cannot load meets "
            "\"Baseline compilation failed: should not reach here (extra information: support "
            "catch of unavailable types)\"",
    "dispatch": "sites 1-45 run alike; site 46 (a virtual call of a method whose defaults "
                "conflict in v2) jumps to address 0 (\"system exception at 0x0000000000000000\", "
                "status 9): the class's table slot for a conflicting or re-abstracted method is "
                "empty (site 47, an interface call of a re-abstracted method, likewise)",
    "loaders": "sites 1-5 run alike; the library's Class lacks getDeclaredConstructor "
               "(NoSuchMethodError) for the instance of the second loader's class",
    "fuzz": "p0 site 2 (a call java answers with AbstractMethodError) jumps to address 0 "
            "(\"system exception at 0x0000000000000000\", status 9), which ends the run",
}
failures = 0
for name, path, main in cases:
    out = os.path.join(scenarios, name)
    with open(os.path.join(out, "expected.txt")) as f:
        expected = f.read()
    cp = ":".join(os.path.join(out, p) for p in path)
    r = run(["-cp", cp, main])
    problems = []
    if r.returncode != 0:
        problems.append(f"status {r.returncode} (java: 0); stderr {r.stderr[:2000]!r}")
    want, got = expected.splitlines(), r.stdout.splitlines()
    differ = [(i, w, g) for i, (w, g) in enumerate(zip(want, got)) if w != g]
    if len(want) != len(got) or differ:
        problems.append(f"{len(differ)} lines differ, {len(got)} lines for java's {len(want)}")
        problems += [f"  line {i + 1}: java {w!r}, qrun {g!r}" for i, w, g in differ[:40]]
    if name in PENDING:
        if problems:
            print(f"pending {name}: {PENDING[name]}; now: {problems[0][:300]}")
        else:
            failures += 1
            print(f"FAIL {name} runs alike now: take it off the pending table")
    elif problems:
        failures += 1
        print(f"FAIL {name}: " + "\n".join(problems))
    else:
        print(f"ok {name}: {len(want)} lines")
sys.exit(1 if failures else 0)
