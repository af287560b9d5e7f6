#!/usr/bin/env python3
"""Writes jars with one damaged member or directory for the boot class-path
tests: <out>/crc.jar (p/A.class's recorded CRC-32 changed), <out>/data.jar
(a byte of its compressed data altered),
<out>/central.jar (the central directory's first record signature broken),
<out>/truncated.jar (cut inside the member data). Each would hold p/A.class
with the bytes given on the command line."""
import struct
import sys
import zipfile

out, content = sys.argv[1], sys.argv[2].encode()
path = out + "/good.jar"
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("p/A.class", content * 20)
raw = bytearray(open(path, "rb").read())
n, m = struct.unpack_from("<HH", raw, 26)
data = 30 + n + m

start = struct.unpack_from("<I", raw, raw.rfind(b"PK\x05\x06") + 16)[0]

crc = bytearray(raw)
for at in (14, start + 16):
    crc[at] ^= 0x01
open(out + "/crc.jar", "wb").write(crc)

altered = bytearray(raw)
altered[data + 2] ^= 0x10
open(out + "/data.jar", "wb").write(altered)

central = bytearray(raw)
central[start] ^= 0xFF
open(out + "/central.jar", "wb").write(central)

open(out + "/truncated.jar", "wb").write(raw[:data + 5])
