#!/usr/bin/env python3
"""The layer check on a small tree of its own: a clean tree passes; an added
upward include fails until the allow-list names it; a stale or reasonless
allow-list entry fails; a file belongs to the longest ranked directory that
holds it; generated includes count by their path.

    check_layers_test.py <source tree>
"""
import os
import subprocess
import sys
import tempfile

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL {what}")


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


def run(tool, root):
    done = subprocess.run([sys.executable, tool, "--root", root], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


def main():
    tool = os.path.join(sys.argv[1], "tools", "check-layers")
    with tempfile.TemporaryDirectory() as root:
        write(root, "tools/layers/kernel.txt",
              "# floors of the fixture\n0 runtime/low\n1 runtime/mid\n2 runtime/high\n"
              "2 runtime/low/upper  # a nested package ranks on its own\n")
        write(root, "tools/layers/compiler.txt", "# nothing ranked\n")
        write(root, "tools/layers/allowed.txt", "# none\n")
        write(root, "runtime/low/Base.h", "#pragma once\n#include <cstdint>\n")
        write(root, "runtime/mid/Mid.cpp", '#include "runtime/low/Base.h"\n')
        write(root, "runtime/high/High.cpp",
              '#include "runtime/mid/Mid.h"\n#include "runtime/low/Base.h"\n')
        write(root, "runtime/low/upper/Upper.cpp", '#include "runtime/high/High.h"\n')
        write(root, "runtime/mid/Mid.h", "#pragma once\n")
        write(root, "runtime/high/High.h", "#pragma once\n")

        status, out, err = run(tool, root)
        expect(status == 0, f"a tree whose arrows point down passes ({status}: {err})")
        expect("0 upward includes" in out, f"and counts no upward include: {out}")

        # An upward include from the ground floor, and one written with a
        # generated file's path, which is not in the tree.
        write(root, "runtime/low/Base.cpp",
              '#include "runtime/low/Base.h"\n  #  include "runtime/mid/Mid.h"\n'
              '#include "runtime/high/Generated.inc"\n')
        status, out, err = run(tool, root)
        expect(status == 1, "an added upward include fails the check")
        expect("runtime/low/Base.cpp -> runtime/mid/Mid.h" in err, f"and is named: {err}")
        expect("runtime/low/Base.cpp -> runtime/high/Generated.inc" in err,
               f"a generated include counts by its path: {err}")
        expect("1  runtime/low -> runtime/mid" in out and "1  runtime/low -> runtime/high" in out,
               f"the count per package pair is printed: {out}")
        expect("2 upward includes between 2 package pairs" in out, f"and the totals: {out}")

        write(root, "tools/layers/allowed.txt",
              "runtime/low/Base.cpp -> runtime/mid/Mid.h  # fixture: kept for now\n"
              "runtime/low/Base.cpp -> runtime/high/Generated.inc  # fixture: generated\n")
        status, out, err = run(tool, root)
        expect(status == 0, f"listed upward includes pass ({status}: {err})")

        write(root, "tools/layers/allowed.txt",
              "runtime/low/Base.cpp -> runtime/mid/Mid.h  # fixture: kept for now\n"
              "runtime/low/Base.cpp -> runtime/high/Generated.inc\n")
        status, out, err = run(tool, root)
        expect(status == 1 and "names no reason" in err, f"an entry without reason fails: {err}")

        # The include goes away; its entry is stale and must be removed.
        write(root, "runtime/low/Base.cpp",
              '#include "runtime/low/Base.h"\n#include "runtime/high/Generated.inc"\n')
        write(root, "tools/layers/allowed.txt",
              "runtime/low/Base.cpp -> runtime/mid/Mid.h  # fixture: kept for now\n"
              "runtime/low/Base.cpp -> runtime/high/Generated.inc  # fixture: generated\n")
        status, out, err = run(tool, root)
        expect(status == 1, "a stale allow-list entry fails the check")
        expect("stale entry runtime/low/Base.cpp -> runtime/mid/Mid.h" in err, f"and is named: {err}")

        # An include that points down (the nested package ranks above its
        # parent) is free; a ranked package that does not exist is refused.
        write(root, "tools/layers/allowed.txt",
              "runtime/low/Base.cpp -> runtime/high/Generated.inc  # fixture: generated\n")
        write(root, "runtime/low/upper/More.cpp", '#include "runtime/mid/Mid.h"\n')
        status, out, err = run(tool, root)
        expect(status == 0, f"a nested package on a higher floor includes down freely ({err})")
        write(root, "tools/layers/compiler.txt", "3 compiler/gone\n")
        status, out, err = run(tool, root)
        expect(status == 1 and "compiler/gone does not exist" in err, f"a missing package: {err}")
    if failures:
        print(f"{len(failures)} failures")
        return 1
    print("check-layers behaves")
    return 0


if __name__ == "__main__":
    sys.exit(main())
