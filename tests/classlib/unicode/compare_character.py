#!/usr/bin/env python3
"""Holds our Character and String (Unicode 6.2) against java 17 (Unicode 13.0) over every code
point.

CharacterDigest prints one hash per property and 4096 code points on both runtimes; where a hash
differs, it prints every code point of that chunk on both, and each differing answer must be
explained:
  - the code point was assigned after 6.2 (DerivedAge.txt of the Unicode data), or
  - java 17 names a block where ours has none and no block with a 6.2 code point (Blocks.txt)
    holds the code point, or
  - java 17 maps the case of the code point to a code point assigned after 6.2 where ours
    keeps it (Georgian capitals, Cherokee small letters...), or
  - differences.txt lists the code point and the property, with the reason.
A listed entry that no longer differs is an error too, so that the list stays exact.

Usage: compare_character.py JAVA QRUN CLASSES UCD_DIR DIFFERENCES [--all]
"""
import subprocess
import sys


def run(cmd):
    out = subprocess.run(cmd, capture_output=True, text=True, timeout=1200)
    if out.returncode != 0:
        sys.exit("%s failed (%d):\n%s" % (" ".join(cmd), out.returncode, out.stderr[-4000:]))
    return out.stdout


def parse_range(text):
    if ".." in text:
        a, b = text.split("..")
        return int(a, 16), int(b, 16)
    return int(text, 16), int(text, 16)


def later_code_points(path):
    """The code points that a Unicode version after 6.2 assigned."""
    later = set()
    ASSIGNED.clear()
    for line in open(path, encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        cps, version = [f.strip() for f in line.split(";")]
        major, minor = (int(x) for x in version.split("."))
        a, b = parse_range(cps)
        ASSIGNED.update(range(a, b + 1))
        if (major, minor) > (6, 2):
            later.update(range(a, b + 1))
    return later


def blocks_of_6_2(path, later):
    """The ranges of the blocks that hold a code point assigned by 6.2."""
    ranges = []
    for line in open(path, encoding="utf-8"):
        line = line.split("#")[0].strip()
        if not line:
            continue
        a, b = parse_range(line.split(";")[0].strip())
        if any(cp not in later and assigned_somewhere(cp) for cp in range(a, b + 1)):
            ranges.append((a, b))
    return ranges


ASSIGNED = set()


def assigned_somewhere(cp):
    return cp in ASSIGNED


CASE_PROPERTIES = {"toUpperCase", "toLowerCase", "toTitleCase", "charToUpperCase",
                   "charToLowerCase", "charToTitleCase"}
STRING_CASE_PROPERTIES = {"stringUpper", "stringLower"}


def utf16(cp):
    if cp < 0x10000:
        return [cp]
    cp -= 0x10000
    return [0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF)]


def code_points(units):
    out = []
    i = 0
    while i < len(units):
        u = units[i]
        if 0xD800 <= u < 0xDC00 and i + 1 < len(units) and 0xDC00 <= units[i + 1] < 0xE000:
            out.append(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00))
            i += 2
        else:
            out.append(u)
            i += 1
    return out


def to_later(prop, cp, theirs, ours, later):
    """Whether java 17 maps cp to a later code point where ours keeps cp."""
    if prop in CASE_PROPERTIES:
        return int(theirs, 16) in later and int(ours, 16) == cp
    if prop in STRING_CASE_PROPERTIES:
        kept = ours.split() == ["%x" % u for u in utf16(cp)]
        mapped = code_points([int(u, 16) for u in theirs.split()])
        return kept and any(c in later for c in mapped)
    return False


def listed(path):
    """(first, last, properties, line number) of each line of the differences file."""
    entries = []
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        body = line.split("#")[0].strip()
        if not body:
            continue
        fields = body.split()
        if len(fields) < 3:
            sys.exit("%s:%d: want 'RANGE PROPERTIES REASON...'" % (path, number))
        a, b = parse_range(fields[0])
        entries.append((a, b, set(fields[1].split(",")), number))
    return entries


def main():
    java, qrun, classes, ucd, differences = sys.argv[1:6]
    shown = 10 ** 9 if sys.argv[6:] == ["--all"] else 60
    theirs = run([java, "-cp", classes, "CharacterDigest", "digest"]).splitlines()
    ours = run([qrun, "-cp", classes, "CharacterDigest", "digest"]).splitlines()
    if len(theirs) != len(ours):
        sys.exit("digests differ in length: java %d, qrun %d" % (len(theirs), len(ours)))
    chunks = []
    for t, o in zip(theirs, ours):
        tp, tc, th = t.split()
        op, oc, oh = o.split()
        if (tp, tc) != (op, oc):
            sys.exit("digest lines out of step: %s / %s" % (t, o))
        if th != oh:
            chunks.append("%s:%s" % (tp, tc))
    later = later_code_points(ucd + "/DerivedAge.txt")
    old_blocks = blocks_of_6_2(ucd + "/Blocks.txt", later)
    entries = listed(differences)
    used = set()
    unexplained = []
    batch = 40
    for start in range(0, len(chunks), batch):
        part = chunks[start:start + batch]
        t_lines = run([java, "-cp", classes, "CharacterDigest", "detail"] + part).splitlines()
        o_lines = run([qrun, "-cp", classes, "CharacterDigest", "detail"] + part).splitlines()
        for t, o in zip(t_lines, o_lines):
            if t == o:
                continue
            prop, cp_hex, their_value = t.split(" ", 2)
            our_value = o.split(" ", 2)[2]
            cp = int(cp_hex, 16)
            if cp in later:
                continue
            if prop == "block" and our_value == "null" and not any(
                    a <= cp <= b for a, b in old_blocks):
                continue
            if to_later(prop, cp, their_value, our_value, later):
                continue
            hit = [e for e in entries if e[0] <= cp <= e[1] and prop in e[2]]
            if hit:
                for e in hit:
                    used.add((e[3], prop))
                continue
            unexplained.append("java: %s\nqrun: %s" % (t, o))
    failed = False
    if unexplained:
        failed = True
        print("%d answers differ from java 17 unexplained; the first %d:"
              % (len(unexplained), min(shown, len(unexplained))))
        for u in unexplained[:shown]:
            print(u)
    for a, b, props, number in entries:
        for prop in sorted(props):
            if (number, prop) not in used:
                failed = True
                print("%s:%d: %s no longer differs for U+%04X..U+%04X" %
                      (differences, number, prop, a, b))
    print("%d chunks of 4096 code points differ; every difference is explained"
          % len(chunks) if not failed else "FAILED")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
