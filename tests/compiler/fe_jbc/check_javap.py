#!/usr/bin/env python3
"""Compares what the class-file reader kept of each class (cfdump) with
`javap -v -p` of the same file: versions, class flags, constant-pool tags and
plain Utf8 texts, and each member's descriptor and flags with, for code, its
stack, locals and exception-table rows.

    check_javap.py CFDUMP CLASSDIR...
"""
import pathlib
import re
import subprocess
import sys


def plain(text):
    # javap drops trailing blanks; both sides compare without them.
    text = text.rstrip(" ")
    if not text or text[0] == " " or "\\" in text:
        return "?"
    if any(ord(c) < 0x20 or ord(c) > 0x7E for c in text):
        return "?"
    return text


def javap_all(files):
    """One javap run over every file; its output split per class file."""
    out = subprocess.run(["javap", "-v", "-p"] + [str(f) for f in files], check=True,
                         capture_output=True, text=True).stdout.splitlines()
    parts = []
    for line in out:
        if line.startswith("Classfile "):
            parts.append([])
        parts[-1].append(line)
    if len(parts) != len(files):
        raise SystemExit(f"javap printed {len(parts)} classes for {len(files)} files")
    return parts


def from_javap(path, out):
    lines = [f"== {path}"]
    minor = major = None
    class_flags = None
    members = []
    in_pool = False
    current = None
    handlers_open = False
    for line in out:
        m = re.match(r"^  minor version: (\d+)$", line)
        if m:
            minor = m.group(1)
            continue
        m = re.match(r"^  major version: (\d+)$", line)
        if m:
            major = m.group(1)
            continue
        m = re.match(r"^  flags: \(0x([0-9a-f]{4})\)", line)
        if m and class_flags is None:
            class_flags = m.group(1)
            lines.append(f"version {major}.{minor}")
            lines.append(f"flags 0x{class_flags}")
            continue
        if line == "Constant pool:":
            in_pool = True
            continue
        if in_pool:
            m = re.match(r"^\s*#(\d+) = (\w+)", line)
            if m:
                index, tag = m.group(1), m.group(2)
                if tag == "Utf8":
                    text = line.split(" = ", 1)[1][19:]
                    lines.append(f"pool {index} Utf8 {plain(text)}")
                else:
                    lines.append(f"pool {index} {tag}")
                continue
            in_pool = False
        m = re.match(r"^    descriptor: (.*)$", line)
        if m:
            current = {"descriptor": m.group(1), "flags": None, "code": ""}
            members.append(current)
            handlers_open = False
            continue
        m = re.match(r"^    flags: \(0x([0-9a-f]{4})\)", line)
        if m and current is not None and current["flags"] is None:
            current["flags"] = m.group(1)
            continue
        m = re.match(r"^      stack=(\d+), locals=(\d+),", line)
        if m and current is not None:
            current["stack"], current["locals"], current["handlers"] = m.group(1), m.group(2), 0
            continue
        if line.strip() == "Exception table:":
            handlers_open = True
            continue
        if handlers_open:
            if re.match(r"^\s+from\s+to\s+target\s+type", line):
                continue
            if re.match(r"^\s+\d+\s+\d+\s+\d+\s+\S+", line):
                current["handlers"] += 1
                continue
            handlers_open = False
    for member in members:
        # javap lists fields first, then methods; a method descriptor starts
        # with '('.
        kind = "method" if member["descriptor"].startswith("(") else "field"
        text = f"{kind} {member['descriptor']} 0x{member['flags']}"
        if "stack" in member:
            text += f" stack={member['stack']} locals={member['locals']} handlers={member['handlers']}"
        lines.append(text)
    return lines


def main():
    cfdump = sys.argv[1]
    files = sorted(p for d in sys.argv[2:] for p in pathlib.Path(d).rglob("*.class"))
    if not files:
        print("no class files")
        return 1
    ours = subprocess.run([cfdump] + [str(f) for f in files], capture_output=True,
                          text=True).stdout.splitlines()
    theirs = [line for f, out in zip(files, javap_all(files)) for line in from_javap(f, out)]
    if ours != theirs:
        import difflib
        sys.stdout.writelines(difflib.unified_diff(
            [l + "\n" for l in theirs], [l + "\n" for l in ours], "javap", "cfdump", n=2))
        print(f"0 passed, 1 failed: {len(files)} classes")
        return 1
    print(f"{len(files)} classes match javap")
    return 0


if __name__ == "__main__":
    sys.exit(main())
