#!/usr/bin/env python3
"""Writes the zip archives of the zip-library tests into a directory.

Sound archives (Python's zipfile): stored.zip, deflated.zip, descriptors.zip
(written to an unseekable stream, so every member has a data descriptor) and
empty.zip; expected.txt lists, per archive, each member's name, size and
CRC-32 as zipfile reads them, one "archive<TAB>name<TAB>size<TAB>crc" line
each, and contents/<archive>/<index> holds its bytes.

Damaged archives, each a copy of deflated.zip with one defect:
bad-central.zip (a central-directory signature broken), bad-crc.zip (a data
byte of big.bin flipped), truncated.zip (the file cut inside the members),
short-size.zip / long-size.zip (big.bin's declared size one below / above
the real one, central directory and local header alike), bad-offset.zip
(big.bin's local-header offset pointing past the central directory),
not-a-zip.zip (text). zip64-count.zip (70,000 members: zip64 end record and
locator) and its damaged copies zip64-huge-count.zip (a total of 2^40) and
zip64-bad-locator.zip (the locator pointing past the end).
"""
import io
import os
import struct
import sys
import zipfile
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

members = [
    ("empty.txt", b""),
    ("a/b/c.class", bytes(range(256)) * 3),
    ("big.bin", b"".join(struct.pack("<I", (i * 2654435761) & 0xFFFFFFFF) for i in range(40000))
     + b"tail" * 5000),
    ("dir/", b""),
    ("caf\u00e9.txt", "na\u00efve text\n".encode() * 50),
]


class Unseekable(io.RawIOBase):
    def __init__(self, sink):
        self.sink = sink

    def writable(self):
        return True

    def write(self, b):
        self.sink.write(b)
        return len(b)

    def seekable(self):
        return False

    def tell(self):
        raise OSError("unseekable")


def write(name, method, unseekable=False):
    path = os.path.join(out, name)
    with open(path, "wb") as f:
        target = Unseekable(f) if unseekable else f
        with zipfile.ZipFile(target, "w", method) as z:
            for n, data in members:
                z.writestr(n, data)
    return path


write("stored.zip", zipfile.ZIP_STORED)
deflated = write("deflated.zip", zipfile.ZIP_DEFLATED)
write("descriptors.zip", zipfile.ZIP_DEFLATED, unseekable=True)
with zipfile.ZipFile(os.path.join(out, "empty.zip"), "w"):
    pass

with open(os.path.join(out, "expected.txt"), "w", encoding="utf-8") as e:
    for archive in ("stored.zip", "deflated.zip", "descriptors.zip", "empty.zip"):
        with zipfile.ZipFile(os.path.join(out, archive)) as z:
            os.makedirs(os.path.join(out, "contents", archive), exist_ok=True)
            for i, info in enumerate(z.infolist()):
                data = z.read(info)
                assert zlib.crc32(data) == info.CRC
                with open(os.path.join(out, "contents", archive, str(i)), "wb") as c:
                    c.write(data)
                flags = info.flag_bits
                e.write(f"{archive}\t{info.filename}\t{info.file_size}\t{info.CRC}\t{flags}\n")

raw = bytearray(open(deflated, "rb").read())
end = raw.rfind(b"PK\x05\x06")
central = struct.unpack_from("<I", raw, end + 16)[0]


def central_record(name):
    at = central
    while raw[at:at + 4] == b"PK\x01\x02":
        n, m, k = struct.unpack_from("<HHH", raw, at + 28)
        if raw[at + 46:at + 46 + n] == name:
            return at
        at += 46 + n + m + k
    raise KeyError(name)


def save(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


big = central_record(b"big.bin")
local = struct.unpack_from("<I", raw, big + 42)[0]
data_start = local + 30 + sum(struct.unpack_from("<HH", raw, local + 26))
size = struct.unpack_from("<I", raw, big + 24)[0]

damaged = bytearray(raw)
damaged[central_record(b"a/b/c.class")] ^= 0xFF
save("bad-central.zip", damaged)

damaged = bytearray(raw)
damaged[data_start + 100] ^= 0x01
save("bad-crc.zip", damaged)

save("truncated.zip", raw[:data_start + 1000])

for name, delta in (("short-size.zip", -1), ("long-size.zip", 1)):
    damaged = bytearray(raw)
    struct.pack_into("<I", damaged, big + 24, size + delta)
    struct.pack_into("<I", damaged, local + 22, size + delta)
    save(name, damaged)

damaged = bytearray(raw)
struct.pack_into("<I", damaged, big + 42, central + 10)
save("bad-offset.zip", damaged)

save("not-a-zip.zip", b"this is plain text, not an archive\n" * 10)

# zip64: 70,000 members make zipfile write a zip64 end record and its locator;
# damaged copies lie in the zip64 record (a total of 2^40 members, a locator
# pointing past the end).
with zipfile.ZipFile(os.path.join(out, "zip64-count.zip"), "w", zipfile.ZIP_STORED) as z:
    for i in range(70000):
        z.writestr(f"e/{i}", f"{i}\n")
raw64 = bytearray(open(os.path.join(out, "zip64-count.zip"), "rb").read())
locator = raw64.rfind(b"PK\x06\x07")
record = struct.unpack_from("<Q", raw64, locator + 8)[0]
assert raw64[record:record + 4] == b"PK\x06\x06"
damaged = bytearray(raw64)
struct.pack_into("<QQ", damaged, record + 24, 1 << 40, 1 << 40)
save("zip64-huge-count.zip", damaged)
damaged = bytearray(raw64)
struct.pack_into("<Q", damaged, locator + 8, len(raw64) + 100)
save("zip64-bad-locator.zip", damaged)
