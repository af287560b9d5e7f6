#!/usr/bin/env python3
"""A damaged rt.jar ends start-up with the fatal report, never a signal.

Private homes (qrun copied, the kernel, the natives and the compiler
linked) hold the staged rt.jar with one central-directory field of one
member changed: the stored size set to 0, both sizes cut short (a truncated
member), the uncompressed size alone changed, a size or the local-header
offset beyond the file. The members are java.lang.Object (the first class
the kernel reads) and java.io.BufferedInputStream (read while System starts,
where a lost class once recursed to a raw SIGSEGV). Every run ends with
status 9 and the report naming the archive and the member (or, for damage
that keeps the whole archive from opening, the archive and the reason).
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

home, profile = sys.argv[1:3]
runtime = os.path.join(home, f"profile{profile}", "jre")
rt_jar = os.path.join(runtime, "lib", "rt.jar")
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def record_of(data, member):
    """The offset of `member`'s central-directory record in the archive."""
    end = data.rfind(b"PK\x05\x06")
    at = struct.unpack_from("<I", data, end + 16)[0]
    while data[at:at + 4] == b"PK\x01\x02":
        name_length, extra, comment = struct.unpack_from("<HHH", data, at + 28)
        if data[at + 46:at + 46 + name_length].decode() == member:
            return at
        at += 46 + name_length + extra + comment
    raise SystemExit(f"{member} is not in {rt_jar}")


def damaged(member, edits):
    """The staged rt.jar with the little-endian u32 fields of `member`'s
    central-directory record set: edits are (field offset, value) pairs."""
    data = bytearray(original)
    at = record_of(data, member)
    for field, value in edits:
        struct.pack_into("<I", data, at + field, value)
    return bytes(data)


def private_home(root, jar):
    os.makedirs(os.path.join(root, "bin"))
    shutil.copy2(os.path.join(home, "bin", "qrun"), os.path.join(root, "bin", "qrun"))
    jre = os.path.join(root, f"profile{profile}", "jre")
    os.makedirs(os.path.join(jre, "lib"))
    os.symlink(os.path.realpath(os.path.join(runtime, "vexrt")), os.path.join(jre, "vexrt"))
    os.symlink(os.path.realpath(os.path.join(runtime, "lib", "amd64")),
               os.path.join(jre, "lib", "amd64"))
    with open(os.path.join(jre, "lib", "rt.jar"), "wb") as f:
        f.write(jar)
    return os.path.join(root, "bin", "qrun"), os.path.join(jre, "lib", "rt.jar")


with open(rt_jar, "rb") as f:
    original = f.read()
CSIZE, USIZE, LOCAL = 20, 24, 42
BEYOND = 0x7FFF0000
BANNER = "VEX RUNTIME HAS DETECTED UNRECOVERABLE ERROR: runtime error\n"
cases = []
for member in ("java/lang/Object.class", "java/io/BufferedInputStream.class"):
    usize = struct.unpack_from("<I", original, record_of(original, member) + USIZE)[0]
    entry = f"is damaged: entry {member}: "
    cases += [
        (member, "stored size 0", [(CSIZE, 0)], entry + "stored entry sizes differ"),
        (member, "truncated member", [(CSIZE, usize // 2), (USIZE, usize // 2)],
         entry + "CRC mismatch"),
        (member, "uncompressed size changed", [(USIZE, usize + 1)],
         entry + "stored entry sizes differ"),
        (member, "stored size beyond the file", [(CSIZE, BEYOND)],
         "cannot be opened: entry data out of bounds"),
        (member, "local header beyond the file", [(LOCAL, BEYOND)],
         "cannot be opened: entry data out of bounds"),
    ]

with tempfile.TemporaryDirectory() as work:
    classes = os.path.join(work, "classes")
    os.makedirs(classes)
    with open(os.path.join(classes, "Hello.java"), "w") as f:
        f.write('public class Hello { public static void main(String[] a) '
                '{ System.out.println("ran"); } }\n')
    subprocess.run(["javac", "-nowarn", "-source", "8", "-target", "8", "-bootclasspath", rt_jar,
                    "-d", classes, os.path.join(classes, "Hello.java")], check=True,
                   capture_output=True)
    for member, what, edits, text in cases:
        jar = damaged(member, edits)
        root = os.path.join(work, "home")
        shutil.rmtree(root, ignore_errors=True)
        qrun, jar_path = private_home(root, jar)
        result = subprocess.run([qrun, "-cp", classes, "Hello"], capture_output=True, text=True,
                                env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"}, timeout=60)
        label = f"{member}, {what}"
        if result.returncode < 0:
            expect(False, f"{label}: ended by {signal.Signals(-result.returncode).name}")
            continue
        expect(result.returncode == 9 and result.stdout == "" and BANNER in result.stderr and
               f"The class library archive {jar_path} {text}\n" in result.stderr,
               f"{label}: {result.returncode} {result.stderr!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
