#!/usr/bin/env python3
"""Runs fe_model_dump over javac-built classes (compiled at build time): every
member descriptor must equal `javap -s -p`, and the whole dump must equal the
reviewed golden file."""
import pathlib
import re
import subprocess
import sys

CLASSES = ["java/lang/Object", "p/Named", "p/Labelled", "p/Shape", "p/Circle", "q/Square",
           "q/Empty"]


def javap_all(classdir, names):
    """javap of every class in one run: the members of each, by class name."""
    out = subprocess.run(["javap", "-J-XX:TieredStopAtLevel=1", "-J-XX:+UseSerialGC", "-s", "-p",
                          "-cp", classdir] + [n.replace("/", ".") for n in names],
                         check=True, capture_output=True, text=True).stdout.splitlines()
    parts, current = [], None
    for line in out:
        if line.startswith("Compiled from"):
            current = []
            parts.append(current)
        elif current is not None:
            current.append(line)
    if len(parts) != len(names):
        sys.exit(f"javap printed {len(parts)} classes for {len(names)}")
    return {name: javap_members(part, name) for name, part in zip(names, parts)}


def javap_members(out, name):
    members = set()
    for prev, line in zip(out, out[1:]):
        m = re.match(r"\s+descriptor: (\S+)", line)
        if not m:
            continue
        decl = prev.strip().rstrip(";")
        head = decl.split("(")[0].split()
        member = head[-1].split(".")[-1]
        if "(" in decl and member == name.split("/")[-1].split("$")[-1]:
            member = "<init>"
        if decl.startswith("static {}"):
            member = "<clinit>"
        members.add((member, m.group(1)))
    return members


def main():
    tool, classes, golden = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3])
    dump = subprocess.run([tool, classes] + CLASSES, check=True, capture_output=True,
                          text=True).stdout
    failures = 0
    current = None
    modelled = {}
    for line in dump.splitlines():
        if line.startswith("class "):
            current = line.split()[1]
            modelled[current] = set()
        m = re.match(r"  (field|method) (\S+) (\S+)", line)
        if m and current and "abstract copy" not in line:
            modelled[current].add((m.group(2), m.group(3)))
    javap = javap_all(classes, CLASSES[1:])
    for name in CLASSES[1:]:
        expected = javap[name]
        if modelled.get(name) != expected:
            failures += 1
            print(f"{name}: model {sorted(modelled.get(name, []))} javap {sorted(expected)}")
    if dump != golden.read_text():
        failures += 1
        print("the dump differs from the golden file:\n" + dump)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
