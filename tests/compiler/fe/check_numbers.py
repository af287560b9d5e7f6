#!/usr/bin/env python3
"""Checks the compiler's number values against Python's int and '%g'."""
import math
import struct
import subprocess
import sys

MOD = 1 << 96
SIGNED_FORMS = {3, 4, 5, 6, 7}  # shortint, integer, longint, longlongint, ZZ
BOOLEAN = 15


def words(value):
    v = value % MOD
    return [(v >> 64) & 0xFFFFFFFF, (v >> 32) & 0xFFFFFFFF, v & 0xFFFFFFFF]


def signed96(w2, w1, w0):
    v = (w2 << 64) | (w1 << 32) | w0
    return v - MOD if v >> 95 else v


def signed_bits(v):
    n = 8
    while not (-(1 << (n - 1)) <= v < (1 << (n - 1))):
        n += 8
    return n


def real_text(value, is_float):
    if math.isnan(value):
        return "indef. value"
    if math.isinf(value):
        return "inf. value"
    if value == 0.0 and math.copysign(1.0, value) < 0:
        return "-0.0f" if is_float else "-0.0"
    return ("%g" % value) + ("f" if is_float else "")


def main():
    out = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    failures = checked = 0
    for line in out.splitlines():
        f = line.split()
        kind = f[0]
        if kind == "words":
            w2, w1, w0, bits, neg = map(int, f[1:])
            v = signed96(w2, w1, w0)
            ok = bits == signed_bits(v) and neg == (1 if v < 0 else 0)
        elif kind in ("long", "int"):
            v = int(f[1])
            ok = list(map(int, f[2:5])) == words(v)
        elif kind == "limit":
            form, size = int(f[1]), int(f[2])
            bits = 8 * size
            if form in SIGNED_FORMS:
                hi, lo = (1 << (bits - 1)) - 1, -(1 << (bits - 1))
            else:
                hi, lo = (1 << bits) - 1, 0
            ok = list(map(int, f[3:6])) == words(hi) and list(map(int, f[6:9])) == words(lo)
        elif kind == "double":
            value = struct.unpack("<d", struct.pack("<Q", int(f[1])))[0]
            ok = " ".join(f[2:]) == real_text(value, False)
        elif kind == "float":
            value = struct.unpack("<f", struct.pack("<I", int(f[1])))[0]
            ok = " ".join(f[2:]) == real_text(value, True)
        else:
            ok = False
        checked += 1
        if not ok:
            failures += 1
            if failures <= 20:
                print("MISMATCH:", line)
    print(f"{checked} values checked, {failures} mismatches")
    sys.exit(1 if failures or checked < 1000 else 0)


if __name__ == "__main__":
    main()
