#!/usr/bin/env python3
"""The resolution scenarios and the linking fuzzer's programs run under the
staged qrun: each driver's standard output and exit status must be java
17's (expected.txt, made at build time). A Hello program compiled here must
print "Hello, world!" first; a launcher that cannot run it fails the test
(status 1) with the reason.

stage2.py <qvm home> <javac> <scenarios output dir>
"""
import os
import subprocess
import sys
import tempfile

home, javac, scenarios = sys.argv[1:4]
qrun = os.path.join(home, "bin", "qrun")
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}


def run(args, timeout=600):
    return subprocess.run([qrun, *args], env=ENV, capture_output=True, text=True,
                          timeout=timeout)


def broken(reason):
    print(f"FAILED: {reason}")
    sys.exit(1)


if not os.access(qrun, os.X_OK):
    broken(f"no staged launcher at {qrun}")
with tempfile.TemporaryDirectory() as tmp:
    with open(os.path.join(tmp, "Hello.java"), "w") as f:
        f.write('public class Hello {\n  public static void main(String[] a) {\n'
                '    System.out.println("Hello, world!");\n  }\n}\n')
    subprocess.run([javac, "--release", "8", "-d", tmp, os.path.join(tmp, "Hello.java")],
                   check=True)
    try:
        hello = run(["-cp", tmp, "Hello"], timeout=120)
    except subprocess.TimeoutExpired:
        broken("qrun -cp <dir> Hello did not finish within 120 s")
    if hello.returncode != 0 or hello.stdout != "Hello, world!\n":
        broken("qrun cannot run Hello (status %d, stdout %r, stderr %r)" %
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
PENDING = {}


def final_mutations(out):
    """The fuzzer's programs whose v2 makes a class or a method final."""
    programs = set()
    with open(os.path.join(out, "mutations.txt")) as f:
        for line in f:
            words = line.split()
            if len(words) >= 3 and words[2] in ("final-class", "final-method"):
                programs.add(words[0])
    return programs


def listed_divergence(name, out, java, ours):
    """A line of the listed divergence: a final superclass or method gives
    VerifyError under Java 8's verification, where java 17 raises
    IncompatibleClassChangeError (the fuzzer's programs only)."""
    if name != "fuzz" or not java.startswith("p") or " site " not in java:
        return False
    program = java.split()[0][1:]
    return (program in final_mutations(out) and
            java.endswith(": java.lang.IncompatibleClassChangeError") and
            ours == java.replace("IncompatibleClassChangeError", "VerifyError"))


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
    listed = [d for d in differ if listed_divergence(name, out, d[1], d[2])]
    differ = [d for d in differ if d not in listed]
    if listed:
        print(f"{name}: {len(listed)} lines of the listed divergence (VerifyError for a final "
              f"superclass or method, java 17: IncompatibleClassChangeError)")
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
