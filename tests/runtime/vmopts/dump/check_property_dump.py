#!/usr/bin/env python3
"""The property dump's "vex." part against its golden text: a class runs
under qrun with options of every kind set (boolean, inverted, validated,
integer, string, a VM option), and the dump's "vex." lines and its
explicitly-set section must be the golden lines. The installation's
directory reads as <home>.

    check_property_dump.py <qrun> <javac> <golden> [--write]
"""
import os
import subprocess
import sys
import tempfile

OPTIONS = [
    "-Dvex.dump.all.properties", "-Dvex.gc.stat", "-Dvex.nosignals=false", "-Dvex.gc.ratio=5",
    "-Dvex.rt=server", "-Dvex.max.stack.trace.depth=99", "-Dvex.jit.verify.none=false",
    "-Dvex.do.not.cache.paths", "-Dvex.jit.progress.file=progress.txt", "-Dplain=value",
    "-Xmx64m",
]

SOURCE = "public class M { public static void main(String[] a) { System.out.println(\"ok\"); } }\n"


def vex_part(dump, home):
    lines = dump.replace(home, "<home>").split("\n")
    cut = lines.index("Explicitly set VM options and vex system properties:")
    return "\n".join([l for l in lines[:cut] if "vex." in l] + lines[cut:])


def main(argv):
    qrun, javac, golden = os.path.abspath(argv[1]), argv[2], argv[3]
    home = os.path.dirname(os.path.dirname(os.path.realpath(qrun)))
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "M.java"), "w") as f:
            f.write(SOURCE)
        subprocess.run([javac, "--release", "8", "-d", work, os.path.join(work, "M.java")],
                       check=True)
        run = subprocess.run([qrun] + OPTIONS + ["-cp", work, "M"], cwd=work,
                             capture_output=True, text=True, timeout=120)
        if run.returncode != 0 or run.stdout != "ok\n":
            print(f"qrun failed ({run.returncode}): {run.stdout!r} {run.stderr!r}")
            return 1
        with open(os.path.join(work, "vex.properties.dump")) as f:
            actual = vex_part(f.read(), home)
    if len(argv) > 4 and argv[4] == "--write":
        with open(golden, "w") as f:
            f.write(actual)
        return 0
    with open(golden) as f:
        expected = f.read()
    if actual != expected:
        print("the dump's vex part differs from", golden)
        print(actual)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
