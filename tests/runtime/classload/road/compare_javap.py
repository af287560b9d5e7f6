#!/usr/bin/env python3
"""Compares the class road's dump of loaded classes with javap -v -p.

Usage: compare_javap.py <dump file> <class dir>...

The dump holds one block per class, in this form (binary names):

    class corpus.Kinds
    super java.lang.Object            ("-" for none)
    interfaces java.lang.Runnable     (names in order, possibly none)
    flags 0x0021                      (class flags & 0x7631)
    field <name> <descriptor> 0x....  (flags & 0x50df, in file order)
    method <name> <descriptor> 0x.... (flags & 0x1dff, in file order)

The same block is made from javap's output for the class file of each
dumped class under the directories (the first directory that has it);
every dumped class must equal its javap block. Exit status 1
and the differences when one does not.
"""
import os
import re
import subprocess
import sys

CLASS_MASK, FIELD_MASK, METHOD_MASK = 0x7631, 0x50DF, 0x1DFF


def strip_generics(text):
    out, depth = [], 0
    for ch in text:
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def supertypes(declaration):
    """(super, interfaces) from javap's declaration line."""
    decl = strip_generics(declaration)
    is_interface = re.search(r"\binterface\b", decl) is not None
    extends = re.search(r"\bextends\s+(.*?)(?:\s+implements\b|$)", decl)
    implements = re.search(r"\bimplements\s+(.*)$", decl)

    def names(text):
        return [n.strip() for n in text.split(",") if n.strip()]

    if is_interface:
        return None, names(extends.group(1)) if extends else []
    return (names(extends.group(1))[0] if extends else None,
            names(implements.group(1)) if implements else [])


def member_name(line, class_name):
    text = line.strip()
    if text.startswith("static {}"):
        return "<clinit>"
    if "(" in text:
        name = text[: text.index("(")].split()[-1]
        return "<init>" if name == class_name else name
    return strip_generics(text.rstrip(";")).split()[-1]


def javap_blocks(class_dirs, wanted):
    """javap's blocks of the class files under the directories whose binary
    names are wanted (the first file of a name wins, as on a class path)."""
    files, seen = [], set()
    for d in class_dirs:
        for root, _, names in os.walk(d):
            for n in sorted(names):
                if not n.endswith(".class"):
                    continue
                path = os.path.join(root, n)
                name = os.path.relpath(path, d)[: -len(".class")].replace(os.sep, ".")
                if name in wanted and name not in seen:
                    seen.add(name)
                    files.append(path)
    blocks = {}
    env = dict(os.environ, LC_ALL="C.UTF-8")
    for start in range(0, len(files), 200):
        out = subprocess.run(
            ["javap", "-J-Dsun.stdout.encoding=UTF-8", "-J-Dstdout.encoding=UTF-8",
             "-v", "-p"] + files[start:start + 200],
            check=True, capture_output=True, env=env).stdout.decode("utf-8")
        for text in re.split(r"^Classfile ", out, flags=re.M)[1:]:
            name, block = parse_javap(text.splitlines())
            blocks[name] = block
    return blocks


def parse_javap(lines):
    i = 0
    while not re.match(r"^\S", lines[i]) or lines[i].startswith("/"):
        i += 1
    declaration = lines[i]
    flags = this = superclass = None
    members, in_members, pending = [], False, None
    for line in lines[i + 1:]:
        m = re.match(r"^  flags: \(0x([0-9a-f]{4})\)", line)
        if m and flags is None:
            flags = int(m.group(1), 16)
            continue
        # javap quotes a name that is no Java identifier ("a/b/package-info").
        m = re.match(r"^  this_class: #\d+\s+// \"?(.*?)\"?$", line)
        if m:
            this = m.group(1).replace("/", ".")
            continue
        m = re.match(r"^  super_class: #\d+\s+// \"?(.*?)\"?$", line)
        if m:
            superclass = m.group(1).replace("/", ".")
            continue
        if line == "{":
            in_members = True
            continue
        if not in_members:
            continue
        if re.match(r"^  \S", line):
            pending = [line, None]
        elif pending is not None and line.startswith("    descriptor: "):
            pending[1] = line[len("    descriptor: "):]
        elif pending is not None and pending[1] is not None and line.startswith("    flags: ("):
            mflags = int(line[len("    flags: (0x"):][:4], 16)
            descriptor = pending[1]
            if descriptor.startswith("("):
                members.append("method %s %s 0x%04x" % (
                    member_name(pending[0], this), descriptor, mflags & METHOD_MASK))
            else:
                members.append("field %s %s 0x%04x" % (
                    member_name(pending[0], this), descriptor, mflags & FIELD_MASK))
            pending = None
    _, interfaces = supertypes(declaration)
    block = ["class " + this, "super " + (superclass or "-"),
             "interfaces" + "".join(" " + n for n in interfaces),
             "flags 0x%04x" % (flags & CLASS_MASK)] + members
    return this, block


def from_modified_utf8(data):
    """Text of modified UTF-8 bytes (supplementary characters as surrogate
    pairs, NUL as C0 80)."""
    text = data.replace(b"\xc0\x80", b"\x00").decode("utf-8", "surrogatepass")
    return text.encode("utf-16-le", "surrogatepass").decode("utf-16-le")


def dump_blocks(path):
    blocks, current = {}, None
    with open(path, "rb") as f:
        for line in from_modified_utf8(f.read()).splitlines():
            if line.startswith("class "):
                current = line[len("class "):]
                blocks[current] = []
            blocks[current].append(line)
    return blocks


def main():
    ours = dump_blocks(sys.argv[1])
    theirs = javap_blocks(sys.argv[2:], set(ours))
    failures = 0
    for name, block in sorted(ours.items()):
        expected = theirs.get(name)
        if expected != block:
            failures += 1
            print("MISMATCH " + name)
            print("  ours:  " + "\n         ".join(block))
            print("  javap: " + ("\n         ".join(expected) if expected else "(no class file)"))
    print("%d classes compared, %d differ" % (len(ours), failures))
    return 1 if failures or not ours else 0


if __name__ == "__main__":
    sys.exit(main())
