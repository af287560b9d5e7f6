#!/usr/bin/env python3
"""Rewrites class files to older class-file versions and checks that the
reader and java agree on every copy.

A copy gets major version 45 to 50 (minor 0) and loses its StackMapTable
attributes (which version 50 may keep and older versions do not know); a
class with a constant that older versions lack (method handles, method types,
dynamic call sites) is refused. The reader (cfdump) must read every copy, with
the default options and with VerifyAll, and java must define every copy.

    downversion.py CFDUMP LOADERDIR CLASSDIR...
"""
import pathlib
import struct
import subprocess
import sys
import tempfile


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        chunk = self.data[self.pos:self.pos + n]
        if len(chunk) != n:
            raise ValueError("truncated")
        self.pos += n
        return chunk

    def u1(self):
        return self.take(1)[0]

    def u2(self):
        return struct.unpack(">H", self.take(2))[0]

    def u4(self):
        return struct.unpack(">I", self.take(4))[0]


def attributes(r, utf8, out, strip):
    """Copies an attribute table, dropping StackMapTable when `strip`."""
    count = r.u2()
    kept = []
    for _ in range(count):
        name_index = r.u2()
        length = r.u4()
        start = r.pos
        name = utf8.get(name_index)
        if name == "Code":
            body = bytearray(r.take(8))
            code_length = struct.unpack(">I", body[4:8])[0]
            body += r.take(code_length)
            handlers = r.u2()
            body += struct.pack(">H", handlers) + r.take(8 * handlers)
            nested = bytearray()
            attributes(r, utf8, nested, strip)
            body += nested
        else:
            body = r.take(length)
        if r.pos - start != length:
            raise ValueError("attribute length")
        if strip and name == "StackMapTable":
            continue
        kept.append(struct.pack(">HI", name_index, len(body)) + bytes(body))
    out += struct.pack(">H", len(kept))
    for k in kept:
        out += k


def downversion(data, major):
    r = Reader(data)
    out = bytearray(r.take(4))
    r.take(4)
    out += struct.pack(">HH", 0, major)
    count = r.u2()
    pool_start = r.pos
    utf8 = {}
    i = 1
    while i < count:
        tag = r.u1()
        if tag == 1:
            utf8[i] = r.take(r.u2()).decode("utf-8", "replace")
        elif tag in (3, 4):
            r.take(4)
        elif tag in (5, 6):
            r.take(8)
            i += 1
        elif tag in (7, 8):
            r.take(2)
        elif tag in (9, 10, 11, 12):
            r.take(4)
        else:
            return None  # a constant that older versions lack
        i += 1
    out += struct.pack(">H", count) + data[pool_start:r.pos]
    out += r.take(6)  # flags, this, super
    interfaces = r.u2()
    out += struct.pack(">H", interfaces) + r.take(2 * interfaces)
    for _ in range(2):
        members = r.u2()
        out += struct.pack(">H", members)
        for _ in range(members):
            out += r.take(6)
            attributes(r, utf8, out, True)
    attributes(r, utf8, out, True)
    return bytes(out)


def main():
    cfdump, loader = sys.argv[1], sys.argv[2]
    files = sorted(p for d in sys.argv[3:] for p in pathlib.Path(d).rglob("*.class"))
    with tempfile.TemporaryDirectory() as work:
        written = []
        for f in files:
            for major in range(45, 51):
                data = downversion(f.read_bytes(), major)
                if data is None:
                    continue
                target = pathlib.Path(work) / f"{f.stem}.{major}.class"
                target.write_bytes(data)
                written.append(target)
        if not written:
            print("0 passed, 1 failed: no class to rewrite")
            return 1
        ours = []
        for options in ([], ["--verify-all"]):
            ours += subprocess.run([cfdump] + options + [str(w) for w in written],
                                   capture_output=True, text=True).stdout.splitlines()
        java = subprocess.run(["java", "-cp", loader, "MutationLoader", work], check=True,
                              capture_output=True, text=True).stdout.splitlines()
    failed = [line for line in ours if line.startswith("error")]
    failed += [line for line in java if not line.endswith("\tACCEPT")]
    for line in failed:
        print(line)
    print(f"{3 * len(written) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
