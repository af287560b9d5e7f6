#!/usr/bin/env python3
"""The bytecode reader against javap.

check_javap.py <dump tool> <spec>...   where a spec is DIR, DIR:N (every
class file below DIR, or a fixed sample of N of them, evenly spread over the
sorted list) or a class file.

For every method, the reader's instructions (pc, mnemonic, operands, absolute
targets, switch tables) printed by the dump tool must equal `javap -c -p`
normalised the same way. Also checks that the corpus holds every opcode that
javac emits. A missing javap fails the run.
"""
import os
import re
import shutil
import subprocess
import sys

# Entries that are no instruction of a class file; every other opcode must
# occur in the corpus (the hand-made class holds those javac never emits).
NOT_IN_CORPUS = {"breakpoint", "impdep1", "impdep2", "wide"}

INSN = re.compile(r"^\s*(\d+): ([a-z0-9_]+)\s*(.*)$")
CASE = re.compile(r"^\s*(-?\d+|default): (\d+)$")


def class_files(spec):
    path, _, count = spec.partition(":")
    if os.path.isfile(path):
        return [path]
    found = []
    for root, _, names in os.walk(path):
        found += [os.path.join(root, n) for n in names if n.endswith(".class")]
    found.sort()
    if count:
        n = int(count)
        if len(found) < n:
            sys.exit(f"{path}: {len(found)} class files, fewer than {n}")
        found = [found[i * len(found) // n] for i in range(n)]
    return found


def normalise_operands(text):
    text = text.split("//")[0].strip()
    return re.sub(r"\s+", " ", text)


def parse_javap(output):
    """Per class, per method with code: a list of normalised lines."""
    classes, methods, code, switch = [], None, None, None
    for line in output.splitlines():
        if switch is not None:
            m = CASE.match(line)
            if m:
                switch[1].append(m.groups())
                continue
            if line.strip() == "}":
                head, cases = switch
                default = [t for k, t in cases if k == "default"][0]
                body = " ".join(f"{k}:{t}" for k, t in cases if k != "default")
                code.append(f"{head} {body} default:{default}".replace("  ", " "))
                switch = None
                continue
            raise ValueError("unexpected line in a switch: " + line)
        if line.startswith("Compiled from"):
            continue
        if re.match(r"^\S.*\{$", line):
            methods = []
            classes.append(methods)
            continue
        if line.strip() == "Code:":
            code = []
            methods.append(code)
            continue
        m = INSN.match(line) if code is not None else None
        if m:
            pc, mnemonic, rest = m.groups()
            if mnemonic in ("tableswitch", "lookupswitch"):
                inner = re.search(r"//\s*(.*)$", rest).group(1).strip()
                switch = (f"{pc}: {mnemonic} {inner}", [])
                continue
            ops = normalise_operands(rest)
            code.append(f"{pc}: {mnemonic}" + (f" {ops}" if ops else ""))
            continue
        # A comment that holds a line break continues on the next line; the
        # code ends at a blank line or at the next member or table heading.
        if line.strip() == "" or re.match(r"^ {2,4}\S", line):
            code = None
    return classes


def parse_dump(output):
    classes, methods = [], None
    for line in output.splitlines():
        if line.startswith("class "):
            methods = []
            classes.append(methods)
        elif line.startswith("method "):
            methods.append([])
        elif line.startswith("error "):
            (methods[-1] if methods else methods).append(line)
        else:
            methods[-1].append(line)
    return classes


def main():
    tool, specs = sys.argv[1], sys.argv[2:]
    if shutil.which("javap") is None:
        sys.exit("javap is missing")
    files = [f for s in specs for f in class_files(s)]
    dump = subprocess.run([tool], input="\n".join(files), capture_output=True, text=True, errors="replace",
                          check=True).stdout
    ours = parse_dump(dump)
    if len(ours) != len(files):
        sys.exit(f"dump tool printed {len(ours)} classes for {len(files)} files")
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                         "compiler", "fe_jbc", "OpcodeNames.inc")
    all_opcodes = {m.group(1).lower() for m in re.finditer(r"QJIT_OPCODE_ID\((\w+)\)",
                                                          open(table).read())}
    seen, failures, compared = set(), 0, 0
    for start in range(0, len(files), 150):
        batch = files[start:start + 150]
        out = subprocess.run(["javap", "-c", "-p"] + batch, capture_output=True, text=True, errors="replace",
                             check=True).stdout
        theirs = parse_javap(out)
        if len(theirs) != len(batch):
            sys.exit(f"javap printed {len(theirs)} classes for {len(batch)} files")
        for k, path in enumerate(batch):
            mine, ref = ours[start + k], theirs[k]
            if len(mine) != len(ref):
                print(f"{path}: {len(mine)} methods with code, javap {len(ref)}")
                failures += 1
                continue
            for i, (a, b) in enumerate(zip(mine, ref)):
                compared += 1
                for line in b:
                    mnemonic = line.split()[1]
                    if mnemonic.endswith("_w") and mnemonic not in all_opcodes:
                        mnemonic = mnemonic[:-2]
                    seen.add(mnemonic)
                if a != b:
                    failures += 1
                    diff = next((x, y) for x, y in zip(a + ["<end>"], b + ["<end>"]) if x != y)
                    print(f"{path} method {i}: reader '{diff[0]}' javap '{diff[1]}'")
                    if failures > 20:
                        sys.exit("too many differences")
    missing = sorted(all_opcodes - NOT_IN_CORPUS - seen)
    if missing:
        print("corpus lacks opcodes: " + " ".join(missing))
        failures += 1
    print(f"{len(files)} classes, {compared} methods compared, {failures} differences")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
