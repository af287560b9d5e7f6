#!/usr/bin/env python3
"""Checks what the compiler's class-file record answers for javac-built class
files against javap: the magic (read from the file itself), the versions, the
tag of every constant-pool slot (the slot after a Long or Double is empty) and
the name of every class entry."""
import pathlib
import re
import subprocess
import sys

TAGS = {
    "Utf8": 1, "Integer": 3, "Float": 4, "Long": 5, "Double": 6, "Class": 7,
    "String": 8, "Fieldref": 9, "Methodref": 10, "InterfaceMethodref": 11,
    "NameAndType": 12, "MethodHandle": 15, "MethodType": 16, "InvokeDynamic": 18,
}
ENTRY = re.compile(r"^\s*#(\d+) = (\w+)\s+(.*)$")


def expected_for(path):
    text = subprocess.run(["javap", "-v", str(path)], check=True, capture_output=True,
                          text=True).stdout
    lines = []
    magic = path.read_bytes()[:4].hex().upper()
    lines.append("magic " + magic)
    lines.append("minor " + re.search(r"minor version: (\d+)", text).group(1))
    lines.append("major " + re.search(r"major version: (\d+)", text).group(1))
    pool = text.split("Constant pool:\n", 1)[1].split("{", 1)[0]
    slots = {}
    count = 0
    for line in pool.splitlines():
        m = ENTRY.match(line)
        if not m:
            continue
        index, kind, rest = int(m.group(1)), m.group(2), m.group(3)
        tag = TAGS[kind]
        entry = "#%d %d" % (index, tag)
        if tag == 7:
            name = rest.split("//", 1)[1].strip().strip('"')
            entry += " " + name
        slots[index] = entry
        count = index + (2 if tag in (5, 6) else 1)
    for i in range(1, count):
        lines.append(slots.get(i, "#%d 0" % i))
    return lines


def main():
    tool, classdir = sys.argv[1], pathlib.Path(sys.argv[2])
    files = sorted(classdir.rglob("*.class"))
    if len(files) < 2:
        print("expected the javac-built classes in", classdir)
        return 1
    failed = False
    for path in files:
        want = expected_for(path)
        got = subprocess.run([tool, str(path)], capture_output=True, text=True)
        if got.returncode != 0:
            print(path, "tool failed:", got.stderr)
            failed = True
            continue
        have = got.stdout.splitlines()
        if have != want:
            failed = True
            print("mismatch for", path)
            for i in range(max(len(have), len(want))):
                a = have[i] if i < len(have) else "<none>"
                b = want[i] if i < len(want) else "<none>"
                if a != b:
                    print("  record:", a, " javap:", b)
        else:
            print(path.name, "agrees:", len(have) - 3, "slots")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
