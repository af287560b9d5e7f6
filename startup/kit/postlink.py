#!/usr/bin/env python3
"""The kit's post-link step for a compiled component, run on the linked file:

- the section symbols ".text", ".got", ".jidata" and ".jedata" (which the
  linker script defines and the linker leaves as NOTYPE of size 0) become
  STT_SECTION symbols with their sections' sizes, so that the kernel finds
  them in the dynamic symbol table;
- each export RVA field ("sym - ." as linked) becomes the symbol's RVA, and
  so does each RVA field of qlink's output that .qvm.rva32 and .qvm.rva64
  list (32- and 64-bit fields, "sym - . + addend" as linked);
- the file must have DT_HASH, DT_INIT and DT_FINI (unless told otherwise),
  "config" as its last PT_LOAD, read-only, and the four symbols at their
  sections.

    postlink.py <file> [--no-init] [--no-hash] [--drop-symbol NAME]...

The result is written to a temporary file beside the input, flushed to disk
and renamed over it, so that an interrupted run leaves the input whole. A
refused file is left exactly as it was and the tool fails; removing a bad
build output is the build system's business (startup/kit/postlink.cmake).
"""
import argparse
import os
import struct
import sys
import tempfile

SHT_DYNSYM = 11
SHT_NOBITS = 8
SHF_ALLOC = 2
STT_SECTION = 3
PT_LOAD = 1
PF_W = 2
DT = {"DT_NULL": 0, "DT_HASH": 4, "DT_INIT": 12, "DT_FINI": 13}
SYMBOLS = {".text": ".text", ".got": ".got", ".jidata": "jimport", ".jedata": "jexport"}


class Refused(Exception):
    pass


class Elf:
    def __init__(self, data):
        self.data = data
        if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
            raise Refused("not a 64-bit little-endian ELF file")
        (self.phoff, self.shoff) = struct.unpack_from("<QQ", data, 32)
        (self.phentsize, self.phnum, self.shentsize, self.shnum, self.shstrndx) = \
            struct.unpack_from("<HHHHH", data, 54)
        self.sections = []
        for i in range(self.shnum):
            fields = struct.unpack_from("<IIQQQQIIQQ", data, self.shoff + i * self.shentsize)
            self.sections.append(dict(zip(
                ("name", "type", "flags", "addr", "offset", "size", "link", "info", "align",
                 "entsize"), fields)))
        names = self.sections[self.shstrndx]
        for s in self.sections:
            s["name"] = self.string(names["offset"] + s["name"])
        self.segments = []
        for i in range(self.phnum):
            fields = struct.unpack_from("<IIQQQQQQ", data, self.phoff + i * self.phentsize)
            self.segments.append(dict(zip(
                ("type", "flags", "offset", "vaddr", "paddr", "filesz", "memsz", "align"),
                fields)))

    def string(self, offset):
        end = self.data.index(b"\0", offset)
        return self.data[offset:end].decode()

    def section(self, name):
        for s in self.sections:
            if s["name"] == name:
                return s
        return None

    def dynamic_tags(self):
        dynamic = self.section(".dynamic")
        if dynamic is None:
            raise Refused("no .dynamic section")
        tags = {}
        for at in range(dynamic["offset"], dynamic["offset"] + dynamic["size"], 16):
            tag, value = struct.unpack_from("<qQ", self.data, at)
            if tag == 0:
                break
            tags.setdefault(tag, value)
        return tags


def postlink(path, no_init, no_hash, dropped):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    elf = Elf(data)

    # The dynamic section.
    tags = elf.dynamic_tags()
    if no_hash:
        if DT["DT_HASH"] in tags:
            raise Refused("DT_HASH is present although the component was built without it")
    elif DT["DT_HASH"] not in tags:
        raise Refused("DT_HASH is missing")
    if not no_init:
        for name in ("DT_INIT", "DT_FINI"):
            if DT[name] not in tags:
                raise Refused(f"{name} is missing")

    # The last PT_LOAD is "config", read-only.
    config = elf.section("config")
    loads = [s for s in elf.segments if s["type"] == PT_LOAD]
    if config is None or not loads:
        raise Refused("no config section or no PT_LOAD")
    last = loads[-1]
    if last["vaddr"] != config["addr"] or last["memsz"] < config["size"]:
        raise Refused(f"config (at {config['addr']:#x}) is not the last PT_LOAD "
                      f"(at {last['vaddr']:#x})")
    if last["flags"] & PF_W:
        raise Refused("the last PT_LOAD is writable")

    # The section symbols.
    dynsym = next((s for s in elf.sections if s["type"] == SHT_DYNSYM), None)
    if dynsym is None:
        raise Refused("no dynamic symbol table")
    strings = elf.sections[dynsym["link"]]
    found = {}
    for at in range(dynsym["offset"], dynsym["offset"] + dynsym["size"], 24):
        name_offset, info, other, shndx, value, size = struct.unpack_from("<IBBHQQ", data, at)
        name = elf.string(strings["offset"] + name_offset)
        if name in SYMBOLS:
            found[name] = (at, info, other, shndx, value)
    for name, section_name in SYMBOLS.items():
        if name not in found:
            raise Refused(f"the symbol {name} is not in the dynamic symbol table")
        section = elf.section(section_name)
        if section is None:
            raise Refused(f"no section {section_name}")
        at, info, other, shndx, value = found[name]
        if value != section["addr"]:
            raise Refused(f"{name} is at {value:#x}, {section_name} at {section['addr']:#x}")
        if name in dropped:
            continue
        struct.pack_into("<IBBHQQ", data, at,
                         struct.unpack_from("<I", data, at)[0], (info & 0xF0) | STT_SECTION,
                         other, shndx, value, section["size"])

    # The export RVAs.
    jexport = elf.section("jexport")
    fields = elf.section(".qvm.rvafields")
    if fields is not None:
        for at in range(fields["offset"], fields["offset"] + fields["size"], 4):
            offset = struct.unpack_from("<I", data, at)[0]
            if offset + 4 > jexport["size"]:
                raise Refused(f"RVA field {offset} is outside jexport")
            field = jexport["offset"] + offset
            relative = struct.unpack_from("<i", data, field)[0]
            rva = (jexport["addr"] + offset + relative) & 0xFFFFFFFF
            struct.pack_into("<I", data, field, rva)

    # The RVA fields qlink writes in any section ("sym - . + addend" as
    # linked): .qvm.rva32 and .qvm.rva64 list their link-time addresses.
    for list_name, width in ((".qvm.rva32", 4), (".qvm.rva64", 8)):
        listed = elf.section(list_name)
        if listed is None:
            continue
        for at in range(listed["offset"], listed["offset"] + listed["size"], 8):
            address = struct.unpack_from("<Q", data, at)[0]
            holder = next((s for s in elf.sections
                           if s["flags"] & SHF_ALLOC and s["type"] != SHT_NOBITS
                           and s["addr"] <= address and address + width <= s["addr"] + s["size"]),
                          None)
            if holder is None:
                raise Refused(f"RVA field at {address:#x} ({list_name}) lies in no loaded section")
            field = holder["offset"] + address - holder["addr"]
            fmt = "<i" if width == 4 else "<q"
            rva = address + struct.unpack_from(fmt, data, field)[0]
            if not 0 <= rva < (1 << (8 * width)) or (width == 4 and rva >= 1 << 32):
                raise Refused(f"RVA field at {address:#x}: {rva:#x} does not fit in {width} bytes")
            struct.pack_into("<I" if width == 4 else "<Q", data, field, rva)

    replace(path, data)


def replace(path, data):
    """Writes data to a temporary file in path's directory, with path's mode,
    syncs it and renames it over path (over the file a link names, keeping
    the link)."""
    path = os.path.realpath(path)
    mode = os.stat(path).st_mode & 0o7777
    directory = os.path.dirname(os.path.abspath(path))
    fd, temporary = tempfile.mkstemp(prefix=f".{os.path.basename(path)}.", suffix=".postlink",
                                     dir=directory)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fchmod(f.fileno(), mode)
            os.fsync(f.fileno())
        os.rename(temporary, path)
    except BaseException:
        try:
            os.remove(temporary)
        except OSError:
            pass
        raise
    try:
        # The rename itself is made durable with the directory.
        dirfd = os.open(directory, os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(dirfd)
        finally:
            os.close(dirfd)
    except OSError:
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("file")
    parser.add_argument("--no-init", action="store_true")
    parser.add_argument("--no-hash", action="store_true")
    parser.add_argument("--drop-symbol", action="append", default=[])
    args = parser.parse_args()
    try:
        postlink(args.file, args.no_init, args.no_hash, set(args.drop_symbol))
    except (Refused, ValueError, IndexError, struct.error, UnicodeDecodeError, OSError) as e:
        print(f"{args.file}: refused: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
