#!/usr/bin/env python3
"""Line numbers from rewritten LineNumberTables, on qrun against java 17.

    check_patched_lines.py <javac> <java> <qrun> <LinePatch.java>

Compiles LinePatch.java (javac --release 8, -g:lines,source), rewrites every method's
LineNumberTable in the class file and runs each variant on java and on qrun: standard
output (the program prints the elements of its frames, file and line) must be identical.
Variants: the table as javac wrote it, its entries reversed (unordered start_pc), every
entry doubled with another line after it (repeated start_pc: the first in table order holds
at the exact offset), lines 0 and 65535 in turn, one entry per instruction (each instruction
its own line, numbered by its offset), the table dropped from every method (frames read
"(LinePatch.java)"), and the SourceFile attribute naming another constant's text
("LineNumberTable"). java drops an entry equal to the one before it (the first compared
with pc 0, line 0), so line 0 at pc 0 reads -1 on both. Bad input (an entry starting beyond
the code; a SourceFile index 0, of another constant kind or beyond the pool) is refused by
both with the same ClassFormatError text, status 1.
"""
import os
import struct
import subprocess
import sys
import tempfile

# Bytes of each opcode's operands, for the instructions javac writes in LinePatch (no
# switch, no wide): the one-entry-per-instruction variant walks the code with it.
OPERANDS = {0x10: 1, 0x11: 2, 0x12: 1, 0x13: 2, 0x14: 2, 0x15: 1, 0x16: 1, 0x17: 1,
            0x18: 1, 0x19: 1, 0x36: 1, 0x37: 1, 0x38: 1, 0x39: 1, 0x3a: 1, 0x84: 2,
            0xbc: 1, 0xbd: 2, 0xc0: 2, 0xc1: 2, 0xb2: 2, 0xb3: 2, 0xb4: 2, 0xb5: 2,
            0xb6: 2, 0xb7: 2, 0xb8: 2, 0xbb: 2, 0xc6: 2, 0xc7: 2, 0xa7: 2, 0xa8: 2}
OPERANDS.update({op: 2 for op in range(0x99, 0xa7)})
OPERANDS.update({0xb9: 4, 0xba: 4, 0xc5: 3, 0xc8: 4})


class ClassFile:
    """Just enough of a class file to find and replace attributes by name."""

    def __init__(self, data):
        self.data = data
        self.utf8 = {}
        pos = 10
        count = struct.unpack_from(">H", data, 8)[0]
        index = 1
        while index < count:
            tag = data[pos]
            if tag == 1:
                length = struct.unpack_from(">H", data, pos + 1)[0]
                self.utf8[index] = data[pos + 3:pos + 3 + length].decode("utf-8")
                pos += 3 + length
            elif tag in (3, 4, 9, 10, 11, 12, 18):
                pos += 5
            elif tag in (5, 6):
                pos += 9
                index += 1
            elif tag in (7, 8, 16):
                pos += 3
            elif tag == 15:
                pos += 4
            else:
                raise SystemExit(f"constant tag {tag} not handled")
            index += 1
        self.pool_end = pos

    def name(self, index):
        return self.utf8.get(index)


def rewrite(data, line_table, source_file):
    """The class file with each method's LineNumberTable (attribute body bytes) replaced by
    line_table(code bytes, entries) (None drops it) and SourceFile's text index by
    source_file(index) (or kept)."""
    cf = ClassFile(data)
    out = bytearray(data[:cf.pool_end])
    pos = cf.pool_end
    out += data[pos:pos + 6]
    interfaces = struct.unpack_from(">H", data, pos + 6)[0]
    out += data[pos + 6:pos + 8 + 2 * interfaces]
    pos += 8 + 2 * interfaces

    def attributes(pos, code=None):
        count = struct.unpack_from(">H", data, pos)[0]
        pos += 2
        kept = []
        for _ in range(count):
            name_index, length = struct.unpack_from(">HI", data, pos)
            body = data[pos + 6:pos + 6 + length]
            name = cf.name(name_index)
            if name == "Code":
                body = rewrite_code(body)
            elif name == "LineNumberTable" and code is not None:
                n = struct.unpack_from(">H", body, 0)[0]
                entries = [struct.unpack_from(">HH", body, 2 + 4 * i) for i in range(n)]
                entries = line_table(code, entries)
                body = None if entries is None else struct.pack(">H", len(entries)) + b"".join(
                    struct.pack(">HH", pc, line) for pc, line in entries)
            elif name == "SourceFile" and code is None and source_file:
                body = struct.pack(">H", source_file(cf))
            if body is not None:
                kept.append(struct.pack(">HI", name_index, len(body)) + bytes(body))
            pos += 6 + length
        return struct.pack(">H", len(kept)) + b"".join(kept), pos

    def rewrite_code(body):
        code_length = struct.unpack_from(">I", body, 4)[0]
        code = body[8:8 + code_length]
        handlers = struct.unpack_from(">H", body, 8 + code_length)[0]
        head = 8 + code_length + 2 + 8 * handlers
        nested, _ = attributes_of(body, head, code)
        return body[:head] + nested

    def attributes_of(buffer, pos, code):
        nonlocal data
        saved = data
        data = buffer
        try:
            return attributes(pos, code)
        finally:
            data = saved

    for _ in range(2):  # fields, then methods
        members = struct.unpack_from(">H", data, pos)[0]
        out += data[pos:pos + 2]
        pos += 2
        for _ in range(members):
            out += data[pos:pos + 6]
            table, pos = attributes(pos + 6, b"")
            out += table
    table, pos = attributes(pos)
    out += table
    return bytes(out)


def instruction_starts(code):
    starts, pc = [], 0
    while pc < len(code):
        starts.append(pc)
        pc += 1 + OPERANDS.get(code[pc], 0)
    return starts


VARIANTS = {
    "as-written": lambda code, e: e,
    "reversed": lambda code, e: list(reversed(e)),
    "doubled": lambda code, e: [x for pc, line in e for x in ((pc, line), (pc, line + 1000))],
    "zero-and-max": lambda code, e: [(pc, 0 if i % 2 == 0 else 65535)
                                     for i, (pc, _) in enumerate(e)],
    "per-instruction": lambda code, e: [(pc, 100 + pc) for pc in instruction_starts(code)],
    "dropped": lambda code, e: None,
}


def main():
    javac, java, qrun, source = sys.argv[1:5]
    failures = []
    with tempfile.TemporaryDirectory(prefix="patched-lines-") as tmp:
        subprocess.run([javac, "--release", "8", "-g:lines,source", "-d", tmp, source],
                       check=True)
        path = os.path.join(tmp, "LinePatch.class")
        with open(path, "rb") as f:
            original = f.read()
        renamed = ("renamed-source", VARIANTS["as-written"],
                   lambda cf: next(i for i, t in cf.utf8.items() if t == "LineNumberTable"))
        cases = [(name, table, None) for name, table in VARIANTS.items()] + [renamed]
        # Bad input: both refuse the class with the same ClassFormatError text.
        as_written = VARIANTS["as-written"]
        refused = [
            ("start beyond the code", lambda code, e: e + [(len(code) + 3, 7)], None),
            ("SourceFile index 0", as_written, lambda cf: 0),
            ("SourceFile not a Utf8",
             as_written, lambda cf: next(i for i in range(1, 1 << 16) if i not in cf.utf8)),
            ("SourceFile beyond the pool", as_written, lambda cf: 60000),
        ]
        for name, table, source_file in refused:
            with open(path, "wb") as f:
                f.write(rewrite(original, table, source_file))
            runs = [subprocess.run(command + ["-cp", tmp, "LinePatch"], capture_output=True,
                                   text=True, timeout=120)
                    for command in ([java], [qrun])]
            texts = [[line.strip() for line in r.stderr.splitlines()
                      if "java.lang.ClassFormatError: " in line] for r in runs]
            want = texts[0][0].split("ClassFormatError: ", 1)[1] if texts[0] else None
            got = [t.split("ClassFormatError: ", 1)[1] for t in texts[1]]
            if want is None or runs[1].returncode != 1 or runs[1].stdout or want not in got:
                failures.append(f"{name}: java {runs[0].returncode} {runs[0].stderr!r}, "
                                f"qrun {runs[1].returncode} {runs[1].stderr!r}")
            else:
                print(f"{name}: refused alike ({want})")
        for name, table, source_file in cases:
            with open(path, "wb") as f:
                f.write(rewrite(original, table, source_file))
            env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}
            env.update({k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")})
            runs = [subprocess.run(command + ["-cp", tmp, "LinePatch"], capture_output=True,
                                   text=True, env=env, timeout=120)
                    for command in ([java, "-XX:-ShowCodeDetailsInExceptionMessages"], [qrun])]
            if runs[0].returncode != 0:
                failures.append(f"{name}: java failed: {runs[0].stderr}")
            elif (runs[1].returncode, runs[1].stdout) != (0, runs[0].stdout):
                failures.append(f"{name}: qrun status {runs[1].returncode}\n  java:\n"
                                f"{runs[0].stdout}  qrun:\n{runs[1].stdout}{runs[1].stderr}")
            else:
                print(f"{name}: alike ({len(runs[0].stdout.splitlines())} lines)")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
