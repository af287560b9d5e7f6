#!/usr/bin/env python3
"""Class initialisation and compilation deep in the stack, against java 17.

- A chain of 3,000 nested static initialisers (C0's initialiser reads C1,
  C1's reads C2, ...) on an 8 MB main thread (-Xss8m): every class is
  compiled and initialised where it is first used, and both print 3000.
- A class first used at the bottom of a recursion of N frames, for depths
  from shallow to far beyond the stack: qrun prints the class's value or
  catches StackOverflowError, never an InternalError of the compiler; the
  shallowest depth runs on both, and the deepest overflows on both.
"""
import os
import subprocess
import sys
import tempfile

qrun, java, javac, rt_jar = sys.argv[1:5]
failures = []
LEVELS = 3000


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(command, args, cwd):
    return subprocess.run([command, "-Xss8m", "-cp", cwd, *args], capture_output=True, text=True,
                          cwd=cwd, env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"}, timeout=300)


with tempfile.TemporaryDirectory() as work:
    chain = ["public class Chain {"]
    for i in range(LEVELS):
        value = f"C{i + 1}.v + 1" if i + 1 < LEVELS else "1"
        chain.append(f"  static class C{i} {{ static int v; static {{ v = {value}; }} }}")
    chain.append("  public static void main(String[] a) { System.out.println(C0.v); }\n}\n")
    with open(os.path.join(work, "Chain.java"), "w") as f:
        f.write("\n".join(chain))
    with open(os.path.join(work, "Deep.java"), "w") as f:
        f.write("public class Deep {\n"
                "  static class Late { static int v = 42; }\n"
                "  static int down(int n) { return n == 0 ? Late.v : down(n - 1) + 0; }\n"
                "  public static void main(String[] a) {\n"
                "    try { System.out.println(down(Integer.parseInt(a[0]))); }\n"
                "    catch (StackOverflowError e) { System.out.println(\"overflow\"); }\n"
                "  }\n}\n")
    # javac itself recurses once per nesting level.
    subprocess.run([javac, "-J-Xss64m", "-nowarn", "-source", "8", "-target", "8",
                    "-bootclasspath", rt_jar, "-d", work, os.path.join(work, "Chain.java"),
                    os.path.join(work, "Deep.java")], check=True, capture_output=True)

    ours, theirs = run(qrun, ["Chain"], work), run(java, ["Chain"], work)
    expect(theirs.returncode == 0 and theirs.stdout == f"{LEVELS}\n",
           f"java's chain: {theirs.returncode} {theirs.stdout!r} {theirs.stderr[:300]!r}")
    expect(ours.returncode == 0 and ours.stdout == theirs.stdout and ours.stderr == "",
           f"qrun's chain: {ours.returncode} {ours.stdout!r} {ours.stderr[:300]!r}")

    depths = [1000, 60000, 80000, 90000, 100000, 120000, 1000000]
    for depth in depths:
        ours = run(qrun, ["Deep", str(depth)], work)
        expect(ours.returncode == 0 and ours.stdout in ("42\n", "overflow\n") and
               ours.stderr == "", f"qrun at depth {depth}: {ours.returncode} {ours.stdout!r} "
               f"{ours.stderr[:300]!r}")
        if depth in (depths[0], depths[-1]):
            theirs = run(java, ["Deep", str(depth)], work)
            expect(theirs.returncode == 0 and ours.stdout == theirs.stdout,
                   f"depth {depth}: qrun {ours.stdout!r}, java {theirs.stdout!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
