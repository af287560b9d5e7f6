#!/usr/bin/env python3
"""The entry-table generator accepts the project's definition file and
refuses each kind of damage to it with a message naming the problem.

    check_generator.py <generator> <definition file>
"""
import os
import subprocess
import sys
import tempfile


def run(generator, text, directory):
    definition = os.path.join(directory, "entries.def")
    output = os.path.join(directory, "entries.inc")
    with open(definition, "w", encoding="utf-8") as f:
        f.write(text)
    if os.path.exists(output):
        os.remove(output)
    result = subprocess.run([sys.executable, generator, definition, output],
                            capture_output=True, text=True)
    return result.returncode, result.stderr, os.path.exists(output)


def main():
    generator, definition = sys.argv[1:3]
    with open(definition, encoding="utf-8") as f:
        good = f.read()
    lines = good.splitlines()

    def line_of(slot):
        for i, line in enumerate(lines):
            fields = line.split("#", 1)[0].split()
            if fields and fields[0] == str(slot):
                return i
        raise AssertionError(f"slot {slot} not in the definition file")

    def replaced(slot, new_line):
        copy = list(lines)
        copy[line_of(slot)] = new_line
        return "\n".join(copy) + "\n"

    def dropped(slot):
        copy = list(lines)
        del copy[line_of(slot)]
        return "\n".join(copy) + "\n"

    def swapped(a, b):
        copy = list(lines)
        ia, ib = line_of(a), line_of(b)
        fa, fb = copy[ia].split(None, 1), copy[ib].split(None, 1)
        copy[ia], copy[ib] = f"{a} {fb[1]}", f"{b} {fa[1]}"
        return "\n".join(copy) + "\n"

    cases = [
        ("the project's file", good, 0, None),
        ("a slot listed twice", good + "5 reserved\n", 1, "slot 5 is listed twice"),
        ("a name listed twice", replaced(420, "420 VR_FatalError compiled proc"), 1,
         "VR_FatalError is already in slot"),
        ("a gap", dropped(200), 1, "slot 200 is missing"),
        ("the last slot missing", dropped(421), 1, "slot 421 is missing"),
        ("a slot past the end", good + "422 reserved\n", 1, "beyond the last slot 421"),
        ("VR_EntryPoint moved", swapped(19, 20), 1, "slot 19 must hold VR_EntryPoint (found in slot 20)"),
        ("the JNI trio reordered", swapped(0, 1), 1, "slot 0 must hold JNI_CreateJavaVM"),
        ("the allocation family reordered", swapped(60, 61), 1, "slot 60 must hold VR_NEW64"),
        ("slot 134 reserved", replaced(134, "134 reserved"), 1,
         "slot 134 must hold VR_UnregisterComponent (missing)"),
        ("VR_EXPAND_ARRAY moved", swapped(18, 17), 1, "slot 18 must hold VR_EXPAND_ARRAY"),
        ("an unknown convention", replaced(3, "3 VR_FatalError pascal proc"), 1,
         "convention must be c or compiled"),
        ("an unknown kind", replaced(3, "3 VR_FatalError compiled thing"), 1,
         "kind must be proc or data"),
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as directory:
        for name, text, status, message in cases:
            code, err, wrote = run(generator, text, directory)
            ok = code == status and (message is None or message in err) and wrote == (status == 0)
            if not ok:
                failures += 1
                print(f"FAIL {name}: status {code}, wrote {wrote}, stderr:\n{err}")
            else:
                print(f"ok   {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
