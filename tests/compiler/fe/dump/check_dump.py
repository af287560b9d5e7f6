#!/usr/bin/env python3
"""Runs fe_model_dump over javac-built classes: every member descriptor must
equal `javap -s -p`, and the whole dump must equal the reviewed golden file."""
import pathlib
import re
import subprocess
import sys
import tempfile

CLASSES = ["java/lang/Object", "p/Named", "p/Labelled", "p/Shape", "p/Circle", "q/Square",
           "q/Empty"]


def javap_members(classdir, name):
    out = subprocess.run(["javap", "-s", "-p", "-cp", classdir, name.replace("/", ".")],
                         check=True, capture_output=True, text=True).stdout.splitlines()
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
    tool, src, golden = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    with tempfile.TemporaryDirectory() as classes:
        subprocess.run(["javac", "--release", "8", "-d", classes]
                       + [str(p) for p in sorted(src.rglob("*.java"))], check=True)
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
            if m and current and not line.endswith("abstract copy"):
                if "abstract copy" in line:
                    continue
                modelled[current].add((m.group(2), m.group(3)))
        for name in CLASSES[1:]:
            expected = javap_members(classes, name)
            if modelled.get(name) != expected:
                failures += 1
                print(f"{name}: model {sorted(modelled.get(name, []))} javap {sorted(expected)}")
    if dump != golden.read_text():
        failures += 1
        print("the dump differs from the golden file:\n" + dump)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
