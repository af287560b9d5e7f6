#!/usr/bin/env python3
"""Writes cg/Shuffles.class (version 49): static methods whose results
depend on every stack shuffle, on jsr/ret (narrow and wide) and on goto_w,
instructions javac does not emit, and one with the largest frame.
Usage: make_shuffles.py <outdir>"""
import os
import struct
import sys

pool = []


def entry(tag, *parts):
    pool.append(bytes([tag]) + b"".join(parts))
    return len(pool)


def utf8(s):
    b = s.encode()
    return entry(1, struct.pack(">H", len(b)), b)


def u2(v):
    return struct.pack(">H", v)


def s2(v):
    return struct.pack(">h", v)


def s4(v):
    return struct.pack(">i", v)


this = entry(7, u2(utf8("cg/Shuffles")))
sup = entry(7, u2(utf8("java/lang/Object")))
code_name = utf8("Code")
methods = []


def method(name, desc, max_stack, max_locals, code):
    methods.append((utf8(name), utf8(desc), max_stack, max_locals, bytes(code)))


ILOAD = [0x1a, 0x1b, 0x1c, 0x1d]
LLOAD = [0x1e, 0x1f, 0x20, 0x21]
ISUB, IMUL, IADD, LADD, LMUL, I2L = 0x64, 0x68, 0x60, 0x61, 0x69, 0x85
SWAP, POP, POP2, DUP, DUP_X1, DUP_X2, DUP2, DUP2_X1, DUP2_X2 = (
    0x5f, 0x57, 0x58, 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e)
IRETURN, LRETURN = 0xac, 0xad


def ops(*xs):
    return bytes(xs)


# b - a
method("swapSub", "(II)I", 2, 2, ops(ILOAD[0], ILOAD[1], SWAP, ISUB, IRETURN))
# a b -> b a b -> b (a-b) -> b*(a-b)
method("dupX1", "(II)I", 3, 2, ops(ILOAD[0], ILOAD[1], DUP_X1, ISUB, IMUL, IRETURN))
# a b c -> c a b c -> c a (b-c) -> c a*(b-c) -> c - a*(b-c)
method("dupX2", "(III)I", 4, 3, ops(ILOAD[0], ILOAD[1], ILOAD[2], DUP_X2, ISUB, IMUL, ISUB,
                                     IRETURN))
# a b -> a b a b -> a b (a-b) -> a b*(a-b) -> a + b*(a-b)
method("dup2", "(II)I", 4, 2, ops(ILOAD[0], ILOAD[1], DUP2, ISUB, IMUL, IADD, IRETURN))
# a b c -> b c a b c -> b c a (b-c) -> b c a*(b-c) -> b c+a*(b-c) -> b*(c+a*(b-c))
method("dup2X1", "(III)I", 5, 3, ops(ILOAD[0], ILOAD[1], ILOAD[2], DUP2_X1, ISUB, IMUL, IADD,
                                      IMUL, IRETURN))
# a b c d -> c d a b c d -> ... -> c - d*(a + b*(c-d))
method("dup2X2", "(IIII)I", 6, 4, ops(ILOAD[0], ILOAD[1], ILOAD[2], ILOAD[3], DUP2_X2, ISUB,
                                       IMUL, IADD, IMUL, ISUB, IRETURN))
# a dup: a + a
method("dup", "(I)I", 2, 1, ops(ILOAD[0], DUP, IADD, IRETURN))
# long a, int b: a b pop -> a; b a pop2 -> b
method("popInt", "(JI)J", 3, 3, ops(LLOAD[0], ILOAD[2], POP, LRETURN))
method("pop2Long", "(JI)I", 3, 3, ops(ILOAD[2], LLOAD[0], POP2, IRETURN))
# 2a
method("dup2Long", "(J)J", 4, 2, ops(LLOAD[0], DUP2, LADD, LRETURN))
# int a, long b: a b -> b a b -> pop2 -> b a -> i2l -> b + a
method("dup2X1Long", "(IJ)J", 5, 3, ops(ILOAD[0], LLOAD[1], DUP2_X1, POP2, I2L, LADD, LRETURN))
# long a, long b: a b -> b a b -> b (a+b) -> b*(a+b)
method("dup2X2Long", "(JJ)J", 6, 4, ops(LLOAD[0], LLOAD[2], DUP2_X2, LADD, LMUL, LRETURN))
# int a, int b, long c: a b c -> c a b c -> c a b (pop2) -> c a+b -> c (a+b) i2l -> c + (a+b)
method("dup2X2Mixed", "(IIJ)J", 6, 4, ops(ILOAD[0], ILOAD[1], LLOAD[2], DUP2_X2, POP2, IADD,
                                          I2L, LADD, LRETURN))
# 0 iconst_0; 1 istore_1; 2 jsr +6 (8); 5 iload_1; 6 ireturn; 7 nop;
# 8 astore_2; 9 iinc 1 5; 12 ret 2
method("jsrRet", "()I", 1, 3,
       b"\x03\x3c\xa8" + s2(6) + b"\x1b\xac\x00\x4d\x84\x01\x05\xa9\x02")
# 0 jsr_w +8 (8); 5 iload_0; 6 ireturn; 7 nop; 8 wide astore 300;
# 12 wide iinc 0 -1000; 18 wide ret 300
method("wideRet", "(I)I", 1, 301,
       b"\xc9" + s4(8) + b"\x1a\xac\x00\xc4\x3a" + u2(300) + b"\xc4\x84" + u2(0) + s2(-1000)
       + b"\xc4\xa9" + u2(300))
# 0 iload_0; 1 goto_w +7 (8); 6 iconst_m1; 7 ireturn; 8 iconst_2; 9 imul;
# 10 goto_w -4 (6 is skipped: to 7) -- jumps back to the ireturn
method("gotoW", "(I)I", 2, 1,
       b"\x1a\xc8" + s4(7) + b"\x02\xac\x05\x68\xc8" + s4(-3))

# The largest frame a method can ask for: 65535 locals, 512 KB of slots.
method("hugeFrame", "(I)I", 1, 65535, ops(ILOAD[0], IRETURN))

out = [b"\xca\xfe\xba\xbe", u2(0), u2(49), u2(len(pool) + 1)] + pool
out += [u2(0x21), u2(this), u2(sup), u2(0), u2(0), u2(len(methods))]
for name, desc, max_stack, max_locals, code in methods:
    attr = u2(max_stack) + u2(max_locals) + struct.pack(">I", len(code)) + code + u2(0) + u2(0)
    out += [u2(0x09), u2(name), u2(desc), u2(1), u2(code_name), struct.pack(">I", len(attr)), attr]
out.append(u2(0))
os.makedirs(os.path.join(sys.argv[1], "cg"), exist_ok=True)
with open(os.path.join(sys.argv[1], "cg", "Shuffles.class"), "wb") as f:
    f.write(b"".join(out))
