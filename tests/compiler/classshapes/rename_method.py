#!/usr/bin/env python3
"""Writes a copy of a class file in which one method name of its constant pool reads another
way: the CONSTANT_Utf8 entry OLD becomes NEW (a caller compiled against a stand-in's method
then names a method javac does not let a source declare).

    rename_method.py IN.class OUT.class OLD NEW
"""
import os
import struct
import sys

# The constant pool's entry sizes past the tag, for the fixed-size tags.
FIXED = {3: 4, 4: 4, 5: 8, 6: 8, 7: 2, 8: 2, 9: 4, 10: 4, 11: 4, 12: 4, 15: 3, 16: 2, 17: 4,
         18: 4, 19: 2, 20: 2}


def rename(data, old, new):
    count = struct.unpack_from(">H", data, 8)[0]
    out, pos, index, found = bytearray(data[:10]), 10, 1, 0
    while index < count:
        tag = data[pos]
        if tag == 1:
            length = struct.unpack_from(">H", data, pos + 1)[0]
            text = data[pos + 3:pos + 3 + length]
            if text == old:
                text, found = new, found + 1
            out += bytes([1]) + struct.pack(">H", len(text)) + text
            pos += 3 + length
        elif tag in FIXED:
            out += data[pos:pos + 1 + FIXED[tag]]
            pos += 1 + FIXED[tag]
        else:
            raise SystemExit(f"constant {index}: unknown tag {tag}")
        index += 2 if tag in (5, 6) else 1
    if found != 1:
        raise SystemExit(f"{old!r} is {found} constants, not one")
    return bytes(out + data[pos:])


def main():
    source, target, old, new = sys.argv[1:]
    with open(source, "rb") as f:
        data = f.read()
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
        f.write(rename(data, old.encode(), new.encode()))


if __name__ == "__main__":
    main()
