#!/usr/bin/env python3
"""javap's view of the javac-compiled CompilerInterface class: its
constructor, then one static native method per catalogue entry, in catalogue
order, with the entry's name and Java descriptor.

    check_compiler_interface.py <javap> <classes directory> <catalogue .inc>
"""
import re
import subprocess
import sys

CLASS = "com.corvantis.vex.runtime.compilerinterface.CompilerInterface"
ROW = re.compile(r'^QVM_RTS_PROC\((\d+), (\w+), \d, \d, \d, \d, "[^"]*", "([^"]*)",')


def main():
    javap, classes, catalogue = sys.argv[1:4]
    expected = []
    with open(catalogue, encoding="utf-8") as f:
        for line in f:
            m = ROW.match(line)
            if m:
                expected.append((m.group(2), m.group(3)))
    out = subprocess.run([javap, "-p", "-s", "-cp", classes, CLASS], capture_output=True,
                         text=True, check=True).stdout
    # javap prints each member, then its "descriptor:" line.
    members = []
    lines = out.splitlines()
    for i, line in enumerate(lines):
        if line.strip().startswith("descriptor:"):
            members.append((lines[i - 1].strip(), line.split(":", 1)[1].strip()))
    problems = []
    if not members or not members[0][0].startswith(f"public {CLASS}()") \
            or members[0][1] != "()V":
        problems.append(f"the first member is not the constructor: {members[:1]}")
    methods = members[1:]
    if len(methods) != 208 or len(expected) != 208:
        problems.append(f"{len(methods)} methods, {len(expected)} catalogue entries (208 expected)")
    for i, ((declaration, descriptor), (name, want)) in enumerate(zip(methods, expected)):
        if not declaration.startswith("public static native ") or f" {name}(" not in declaration:
            problems.append(f"method {i + 1}: '{declaration}' is not the static native {name}")
        if descriptor != want:
            problems.append(f"method {i + 1} {name}: descriptor {descriptor}, expected {want}")
    for problem in problems:
        print(problem)
    print(f"{len(methods)} methods checked")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
