#!/usr/bin/env python3
"""Runs fe_declare_dump over a javac-built multi-package program: every
declared member's name, descriptor and access flags must equal `javap -v -p`
(the class's access flags too), within the flags the front end keeps from
the file (it adds bits of its own above them), and the whole dump must equal
the reviewed golden file.

    check_declare_dump.py TOOL CLASSDIR BOOTDIR GOLDEN

The boot directory holds the java.* stand-ins that the program's classes
name.
"""
import pathlib
import re
import subprocess
import sys

CLASS_MASK, FIELD_MASK, METHOD_MASK = 0x7631, 0x50DF, 0x1DFF
CLASSES = ["p/Main", "p/Base", "p/Base$Key", "p/Main$Counter", "q/Named", "q/Shape", "q/Shape$1",
           "q/Broken"]


def javap(classdir, names):
    """(class flags, {(name, descriptor): flags}) of each class, from one run."""
    out = subprocess.run(["javap", "-v", "-p", "-cp", classdir]
                         + [n.replace("/", ".") for n in names],
                         check=True, capture_output=True, text=True).stdout.splitlines()
    result, members, current = {}, None, None
    for i, line in enumerate(out):
        if line.startswith("Classfile "):
            current = names[len(result)]
            members = {}
            result[current] = [None, members]
        m = re.match(r"  flags: \(0x([0-9a-f]+)\)", line)
        if m and current and result[current][0] is None:
            result[current][0] = int(m.group(1), 16)
        d = re.match(r"    descriptor: (\S+)", line)
        if d and i + 1 < len(out):
            decl = out[i - 1].strip().rstrip(";")
            head = decl.split("(")[0].split()
            member = head[-1].split(".")[-1]
            simple = current.split("/")[-1]
            if "(" in decl and member in (simple, simple.split("$")[-1]):
                member = "<init>"
            if decl.startswith("static {}"):
                member = "<clinit>"
            f = re.match(r"    flags: \(0x([0-9a-f]+)\)", out[i + 1])
            mask = METHOD_MASK if "(" in decl or member == "<clinit>" else FIELD_MASK
            members[(member, d.group(1))] = (int(f.group(1), 16) if f else 0) & mask
    return result


def main():
    tool, classdir, bootdir, golden = sys.argv[1:4] + [pathlib.Path(sys.argv[4])]
    dump = subprocess.run([tool, classdir + ":" + bootdir] + CLASSES, check=True,
                          capture_output=True, text=True).stdout
    declared, access, current = {}, {}, None
    for line in dump.splitlines():
        if line.startswith("class "):
            current = line.split()[1]
            declared[current] = {}
        m = re.match(r"  access 0x([0-9a-f]+)", line)
        if m:
            access[current] = int(m.group(1), 16)
        m = re.match(r"  (field|method) (\S+) (\S+) access 0x([0-9a-f]+)", line)
        if m:
            mask = FIELD_MASK if m.group(1) == "field" else METHOD_MASK
            declared[current][(m.group(2), m.group(3))] = int(m.group(4), 16) & mask
    failures = []
    present = [n for n in CLASSES if n != "q/Broken"]
    for name, (flags, members) in javap(classdir, present).items():
        if access.get(name, 0) & CLASS_MASK != flags & CLASS_MASK:
            failures.append(f"{name}: access {access.get(name)!r}, javap {flags:#x}")
        if declared.get(name) != members:
            failures.append(f"{name}: declared {sorted(declared.get(name, {}).items())}\n"
                            f"  javap {sorted(members.items())}")
    if dump != golden.read_text():
        failures.append("the dump differs from the golden file:\n" + dump)
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
