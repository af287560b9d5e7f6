#!/usr/bin/env python3
"""Checks the registry's standard classes and rows against a class library:
classes 0-8 and 10-27 must exist, and rows 1-4, 12-30 and 52 must name a
method of their class with that name and descriptor, as javap shows them.
One line per miss ("row 3: java/util/Vector.size()I missing").

    known_names_contract.py DUMP_TOOL JAVAP [CLASSDIR [PENDING]]

Without a class directory the running JDK's own library is read. PENDING
lists the misses that a class library may still have (one line each, '#'
comments): then only other misses fail, and so does a listed miss that is
no longer missing, so that the list only shrinks.
"""
import os
import re
import subprocess
import sys

CLASSES = list(range(0, 9)) + list(range(10, 28))
ROWS = list(range(1, 5)) + list(range(12, 31)) + [52]


def registry(tool):
    classes, rows = {}, {}
    for line in subprocess.run([tool], check=True, capture_output=True,
                               text=True).stdout.splitlines():
        parts = line.split(" ")
        if parts[0] == "class":
            classes[int(parts[1])] = parts[2]
        elif parts[0] == "row":
            rows[int(parts[1])] = (int(parts[2]), parts[3], parts[4])
    return classes, rows


def members(javap, classpath, names):
    """Method name+descriptor sets per class, from one javap -s -p run."""
    if classpath:
        # Only the class files of the given directory: javap would fall back
        # to the JDK's own classes for a name.
        args = [os.path.join(classpath, n + ".class") for n in names]
        args = [a for a in args if os.path.exists(a)]
        if not args:
            return {}
    else:
        args = [n.replace("/", ".") for n in names]
    run = subprocess.run([javap, "-s", "-p"] + args, capture_output=True, text=True)
    found, current, pending = {}, None, None
    header = re.compile(r"^(?:[\w$.]+ )*(?:class|interface|enum) ([\w$.]+)")
    for line in run.stdout.splitlines():
        m = header.match(line)
        if m and not line.startswith(" "):
            current = m.group(1).split("<")[0].replace(".", "/")
            found[current] = set()
            continue
        stripped = line.strip()
        if stripped.startswith("descriptor: ") and current and pending is not None:
            found[current].add(pending + stripped[len("descriptor: "):])
            pending = None
        elif "(" in stripped and current:
            name = stripped.split("(")[0].split(" ")[-1]
            if name.replace(".", "/") == current or name == current.split("/")[-1]:
                name = "<init>"
            pending = name
        else:
            pending = None
    return found


def main():
    tool, javap = sys.argv[1], sys.argv[2]
    classpath = sys.argv[3] if len(sys.argv) > 3 else None
    classes, rows = registry(tool)
    names = sorted({classes[c] for c in CLASSES})
    found = members(javap, classpath, names)
    misses = []
    for c in CLASSES:
        if classes[c] not in found:
            misses.append("class %d: %s missing" % (c, classes[c]))
    for k in ROWS:
        cls, name, desc = rows[k]
        owner = classes[cls]
        if owner not in found or name + desc not in found[owner]:
            misses.append("row %d: %s.%s%s missing" % (k, owner, name, desc))
    for line in misses:
        print(line)
    print("%d classes, %d rows checked, %d missing" % (len(CLASSES), len(ROWS), len(misses)))
    if len(sys.argv) > 4:
        with open(sys.argv[4]) as f:
            pending = {l.strip() for l in f if l.strip() and not l.startswith("#")}
        unexpected = [m for m in misses if m not in pending]
        present = sorted(pending - set(misses))
        for line in unexpected:
            print("not pending: " + line)
        for line in present:
            print("no longer missing, remove from the pending list: " + line)
        return 1 if unexpected or present else 0
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
