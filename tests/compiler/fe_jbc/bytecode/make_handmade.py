#!/usr/bin/env python3
"""Writes bc/Handmade.class (version 49.0) with the instructions javac never
emits: jsr and ret (also jsr_w and a widened ret), swap, nop, goto_w and
every stack shuffle, and a run of constant pushes before a static call
inside a subroutine method (for the prepass). Usage: make_handmade.py <output dir>."""
import os
import struct
import sys

pool = []


def utf8(s):
    pool.append(b"\x01" + struct.pack(">H", len(s)) + s.encode())
    return len(pool)


def klass(name):
    i = utf8(name)
    pool.append(b"\x07" + struct.pack(">H", i))
    return len(pool)


def u2(v):
    return struct.pack(">H", v & 0xFFFF)


def s2(v):
    return struct.pack(">h", v)


def s4(v):
    return struct.pack(">i", v)


def entry(tag, *indexes):
    pool.append(bytes([tag]) + b"".join(struct.pack(">H", i) for i in indexes))
    return len(pool)


this = klass("bc/Handmade")
sup = klass("java/lang/Object")
code_name = utf8("Code")
literal = entry(8, utf8("literal"))
target = entry(10, this, entry(12, utf8("intrinsic"), utf8("(ILjava/lang/String;)V")))

methods = []


def method(name, desc, max_stack, max_locals, code):
    methods.append((utf8(name), utf8(desc), max_stack, max_locals, bytes(code)))


# 0 iconst_0; 1 istore_1; 2 jsr +6 (8); 5 iload_1; 6 ireturn; 7 nop;
# 8 astore_2; 9 iinc 1 5; 12 ret 2
method("jsrRet", "()I", 1, 3,
       b"\x03\x3c\xa8" + s2(6) + b"\x1b\xac\x00\x4d\x84\x01\x05\xa9\x02")
# 0 jsr_w +8 (8); 5 iload_0; 6 ireturn; 7 nop; 8 wide astore 300; 12 wide ret 300
method("wideRet", "(I)I", 1, 301,
       b"\xc9" + s4(8) + b"\x1a\xac\x00\xc4\x3a" + u2(300) + b"\xc4\xa9" + u2(300))
# Stack shuffles on ints and longs, then goto_w over a nop.
shuffle = (b"\x04\x05\x5f\x5a\x5b\x57\x57\x57\x57"  # iconst_1 iconst_2 swap dup_x1 dup_x2 pop x4
           b"\x04\x0a\x5d\x58\x57\x58"  # iconst_1 lconst_1 dup2_x1 pop2 pop pop2
           b"\x0a\x0a\x5e\x58\x58\x58"  # lconst_1 lconst_1 dup2_x2 pop2 pop2 pop2
           b"\x04\x05\x5c\x58\x58"  # iconst_1 iconst_2 dup2 pop2 pop2
           b"\x0a\x5c\x58\x58")  # lconst_1 dup2 pop2 pop2
method("shuffles", "()V", 6, 0, shuffle + b"\xc8" + s4(6) + b"\x00\xb1")

# 0 iconst_5; 1 ldc "literal"; 3 invokestatic intrinsic; 6 jsr +4 (10);
# 9 return; 10 astore_0; 11 ret 0
method("intrinsicRun", "()V", 2, 1,
       b"\x08\x12" + bytes([literal]) + b"\xb8" + u2(target) + b"\xa8" + s2(4)
       + b"\xb1\x4b\xa9\x00")

out = [b"\xca\xfe\xba\xbe", u2(0), u2(49), u2(len(pool) + 1)] + pool
out += [u2(0x21), u2(this), u2(sup), u2(0), u2(0), u2(len(methods))]
for name, desc, max_stack, max_locals, code in methods:
    attr = u2(max_stack) + u2(max_locals) + struct.pack(">I", len(code)) + code + u2(0) + u2(0)
    out += [u2(0x09), u2(name), u2(desc), u2(1), u2(code_name), struct.pack(">I", len(attr)), attr]
out.append(u2(0))
os.makedirs(os.path.join(sys.argv[1], "bc"), exist_ok=True)
with open(os.path.join(sys.argv[1], "bc", "Handmade.class"), "wb") as f:
    f.write(b"".join(out))
