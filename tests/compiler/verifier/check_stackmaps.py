#!/usr/bin/env python3
"""Compares the frames that the StackMapTable reader decodes (the dump tool)
with `javap -v -p` of the same class files: javap prints each frame as a
delta from the one before; this script sums the deltas (offsets, locals and
stack in items, and the frame's uninitialised-this flag) and requires the
dump's absolute frames to be the same, method by method.

    check_stackmaps.py DUMP (CLASSDIR | JAR)...
"""
import pathlib
import re
import subprocess
import sys
import tempfile
import zipfile

BATCH = 400


def class_files(paths, tmp):
    files = []
    for i, p in enumerate(paths):
        p = pathlib.Path(p)
        if p.suffix == ".jar":
            out = pathlib.Path(tmp) / f"jar{i}"
            with zipfile.ZipFile(p) as z:
                names = [n for n in z.namelist() if n.endswith(".class")]
                z.extractall(out, names)
            files += sorted(out.rglob("*.class"))
        else:
            files += sorted(p.rglob("*.class"))
    return files


def split_items(text):
    text = text.strip()
    assert text.startswith("[") and text.endswith("]"), text
    inner = text[1:-1].strip()
    return [x.strip() for x in inner.split(", ")] if inner else []


def javap_methods(lines):
    """[(descriptor, flags, [raw frame dicts])] of one class, in file order."""
    methods = []
    i = 0
    while i < len(lines):
        line = lines[i]
        m = re.match(r"^    descriptor: (\(.*)$", line)
        if m:
            flags = 0
            fm = re.match(r"^    flags: \((0x[0-9a-f]+)\)", lines[i + 1]) if i + 1 < len(lines) else None
            if fm:
                flags = int(fm.group(1), 16)
            methods.append([m.group(1), flags, []])
        elif line.startswith("      StackMapTable: number_of_entries = "):
            frames = methods[-1][2]
            i += 1
            while i < len(lines) and lines[i].startswith("        "):
                fm = re.match(r"^        frame_type = (\d+)", lines[i])
                if fm:
                    frames.append({"type": int(fm.group(1))})
                else:
                    km = re.match(r"^          (offset_delta|locals|stack) = (.*)$", lines[i])
                    if km:
                        frames[-1][km.group(1)] = km.group(2)
                i += 1
            continue
        i += 1
    return methods


def descriptor_items(desc):
    items = []
    i = 1
    while desc[i] != ")":
        j = i
        while desc[j] == "[":
            j += 1
        if desc[j] == "L":
            j = desc.index(";", j)
        text = desc[i:j + 1]
        i = j + 1
        if text.startswith("["):
            items.append(f'class "{text}"')
        elif text.startswith("L"):
            items.append("class " + text[1:-1])
        else:
            items.append({"B": "int", "C": "int", "S": "int", "Z": "int", "I": "int",
                          "F": "float", "J": "long", "D": "double"}[text])
    return items


def expected_frames(cls, name, desc, flags, raw):
    locals_ = []
    flag = 0
    if not flags & 0x0008:
        if name == "<init>" and cls != "java/lang/Object":
            locals_.append("this")
            flag = 2
        else:
            locals_.append("class " + cls if not cls.startswith("[") else f'class "{cls}"')
    locals_ += descriptor_items(desc)
    out = []
    offset = -1
    for f in raw:
        t = f["type"]
        delta = int(f.get("offset_delta", t if t < 64 else t - 64))
        offset = delta if offset < 0 else offset + delta + 1
        stack = []
        if t < 64 or t == 251:
            pass
        elif t < 128 or t == 247:
            stack = split_items(f["stack"])
            if "this" in stack:
                flag |= 2
        elif 248 <= t <= 250:
            k = 251 - t
            locals_ = locals_[:-k] if k <= len(locals_) else []
            flag = 2 if "this" in locals_ else 0
        elif 252 <= t <= 254:
            new = split_items(f["locals"])
            locals_ = locals_ + new
            if "this" in new:
                flag |= 2
        elif t == 255:
            locals_ = split_items(f.get("locals", "[]"))
            stack = split_items(f.get("stack", "[]"))
            flag = 2 if "this" in locals_ or "this" in stack else 0
        else:
            raise SystemExit(f"reserved frame type {t} from javap")
        out.append(f"frame {offset} flags={flag} locals=[{fmt(locals_)}] stack=[{fmt(stack)}]")
    return out


def fmt(items):
    return (" " + ", ".join(items) + " ") if items else " "


def run(dump, files):
    problems = []
    methods = frames = 0
    for start in range(0, len(files), BATCH):
        batch = [str(f) for f in files[start:start + BATCH]]
        ours = subprocess.run([dump] + batch, capture_output=True, text=True, check=True)
        theirs = subprocess.run(["javap", "-v", "-p"] + batch, capture_output=True, text=True,
                                check=True).stdout.splitlines()
        per_class = []
        for line in theirs:
            if line.startswith("Classfile "):
                per_class.append([])
            per_class[-1].append(line)
        our_classes = ours.stdout.split("== ")[1:]
        if len(per_class) != len(batch) or len(our_classes) != len(batch):
            raise SystemExit("class counts differ in a batch")
        for path, text, jlines in zip(batch, our_classes, per_class):
            lines = text.splitlines()[1:]
            cls = lines[0].split(" ", 1)[1]
            mine = []
            for line in lines[1:]:
                if line.startswith("method "):
                    _, name, desc = line.split(" ", 2)
                    mine.append([name, desc, []])
                else:
                    mine[-1][2].append(line)
            jm = javap_methods(jlines)
            if [d for _, d, _ in mine] != [d for d, _, _ in jm]:
                problems.append(f"{path}: method lists differ")
                continue
            for (name, desc, got), (_, flags, raw) in zip(mine, jm):
                methods += 1
                want = expected_frames(cls, name, desc, flags, raw)
                frames += len(want)
                if got != want:
                    problems.append(f"{path} {name}{desc}:\n  ours  {got}\n  javap {want}")
    return files, methods, frames, problems


def main():
    dump, paths = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as tmp:
        files = class_files(paths, tmp)
        if not files:
            raise SystemExit("no class files")
        files, methods, frames, problems = run(dump, files)
    for p in problems[:30]:
        print(p)
    print(f"{len(files)} classes, {methods} methods, {frames} frames, {len(problems)} differences")
    return 1 if problems or frames == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
