#!/usr/bin/env python3
"""Turns a component description into the one assembly file that gives a compiled
component its configuration block (section "config"), import table
("jimport"), export table ("jexport"), descriptor and entry-table copy.

    generate_component.py --description <file> --output <file.S> --name-key-header <ImportNameKey.h>
                          [--postlink-options <file>] [--link-options <file>]
                          --set NAME=VALUE ...

--postlink-options writes the description's postlink knobs, one a line;
--link-options writes the linker options they imply as a response file.

The description is line-oriented ("#" starts a comment; values may be "quoted" with
\\", \\\\ and \\xNN escapes; ${NAME} is replaced by a --set value, a name without one is an
error; every number must fit in 32 bits, signed or unsigned: -2147483648 to
4294967295; an error names the line):

    header  [magic=N] [version=N] [major=N] [minor=N] [reserved=N] [java=N]
            [count=N] [key=N] [linker=N]
    record  <id or name> <"text" | number | true | false | hex:0011..> [length=N]
    imports magic=N
    import  <exporter file name> [stamp=N] [tag=N] [blocklength=N] [namelength=N]
    class   <dotted class name> <element number>... [hash=N] [tag=N] [namelength=N] [count=N]
    end     [tag=N]
    noend
    export  [stamp=N] [magic=N] [count=N] [hashes=N] [names=N] [entries=N]
    eclass  <dotted class name> <element symbol or 0>... [hash=N] [count=N] [name=N]
    truncate <config|jimport|jexport> <bytes>
    descriptor version=N
    copy    [entries=N] [minimum=N] [copied=N]
    postlink drop-symbol <name> | no-hash

Class names are stored masked with the kernel's fixed key; MainClass and
ServiceMainClass records are masked with the header's key when it is not 0.
Hashes are java.lang.String.hashCode of the dotted name. Exports are sorted
by signed hash; an element symbol becomes "sym - ." in the file, which the
post-link tool turns into the symbol's RVA.
"""
import argparse
import re
import shlex
import sys

RECORD_IDS = {
    "HeapLimit": 1, "StackLimit": 2, "EmitHistory": 3, "GenProfile": 4, "VMProperty": 5,
    "MainClass": 6, "Resource": 7, "ClassPath": 8, "NoStackTrace": 9, "NoUsageList": 10,
    "NTService": 11, "SingleComp": 12, "RTComponent": 13, "StandaloneResources": 14,
    "DLLRedirection": 15, "JREHome": 16, "VEXRuntime": 17, "NoSavingClasses": 18,
    "VEXProfile": 19, "BootClassPath": 20, "VersionInfo": 21, "SMPRuntimeFlag": 22,
    "RuntimeKind": 23, "VEXProfileName": 25, "CompatibilityString": 26, "HaveSplash": 27,
    "SplashMinTime": 28, "SplashCloseOnTitle": 29, "PackagingOptions": 30,
    "JITCacheComponent": 31, "SplashCloseOnAWTWindow": 32, "SplashCloseOnClick": 33,
    "ERCPWindowingSystem": 34, "IgnoreVEXVMPROP": 35, "MultiMain": 36, "ERCPVersion": 37,
    "ServiceMainClass": 38,
}
MASKED_RECORDS = {6, 38}
SECTIONS = ("config", "jimport", "jexport")


class DescriptionError(Exception):
    pass


def java_hash(text):
    """java.lang.String.hashCode of the text: over its UTF-16 units."""
    h = 0
    units = text.encode("utf-16-le", "surrogatepass")
    for i in range(0, len(units), 2):
        h = (31 * h + int.from_bytes(units[i:i + 2], "little")) & 0xFFFFFFFF
    return h - (1 << 32) if h & 0x80000000 else h


def jimp_slot_symbol(component, class_name, element):
    """The symbol of a JIMP slot, which qlink's code reaches (the same name as
    qvm::link::jimpSlotSymbol)."""
    return f"qvm.jimp:{component}:{class_name}:{element}"


def mask(data, key):
    """Every byte other than 0 and the key is XORed with the key."""
    if key == 0:
        return bytes(data)
    return bytes(b if b in (0, key) else b ^ key for b in data)


def padded(data):
    """The text, its zero byte and zero bytes up to a multiple of 4."""
    data = bytes(data) + b"\0"
    return data + b"\0" * (-len(data) % 4)


def u32(value):
    return (value & 0xFFFFFFFF).to_bytes(4, "little")


NUMBER_MIN = -(1 << 31)
NUMBER_MAX = (1 << 32) - 1


def number(text):
    """A number written in C's notation that fits in 32 bits."""
    try:
        value = int(text, 0)
    except ValueError:
        raise DescriptionError(f"number expected, not '{text}'")
    if not NUMBER_MIN <= value <= NUMBER_MAX:
        raise DescriptionError(f"number '{text}' does not fit in 32 bits")
    return value


def unquote(token):
    if not (len(token) >= 2 and token[0] == '"' and token[-1] == '"'):
        return None
    out = bytearray()
    body = token[1:-1]
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            n = body[i + 1]
            if n == "x":
                digits = body[i + 2:i + 4]
                if not re.fullmatch(r"[0-9A-Fa-f]{2}", digits):
                    raise DescriptionError(f"two hexadecimal digits expected after \\x in {token}")
                out.append(int(digits, 16))
                i += 4
                continue
            out.extend(n.encode())
            i += 2
            continue
        out.extend(c.encode("utf-8"))
        i += 1
    return bytes(out)


def name_of(token):
    """A class name, "quoted" when it holds a blank or "#"."""
    text = unquote(token)
    return token if text is None else text.decode("utf-8")


class Section:
    """Bytes with RVA fields (offset, symbol) that the post-link tool fixes."""

    def __init__(self):
        self.data = bytearray()
        self.rvas = []  # (offset, symbol)
        self.labels = []  # (offset, symbol): a hidden global symbol there

    def add(self, data):
        self.data.extend(data)

    def align(self, n):
        self.data.extend(b"\0" * (-len(self.data) % n))

    def put(self, offset, value):
        self.data[offset:offset + 4] = u32(value)


class Description:
    def __init__(self):
        self.header = {}
        self.records = []        # (id, data bytes, options)
        self.imports = []        # [name, options, [classes]]
        self.end = {"tag": 3}
        self.exports = None      # options
        self.eclasses = []       # (name, [symbols], options)
        self.truncate = {}
        self.descriptor_version = None
        self.copy_header = {}    # entry-table copy header words that override the kernel's
        self.import_magic = 0x504D494A
        self.postlink = []


def split_options(tokens):
    """The positional tokens and the options (name=number), each option's
    value checked as a number."""
    positional, options = [], {}
    for token in tokens:
        m = re.fullmatch(r"([a-z]+)=(.*)", token)
        if m and not token.startswith('"'):
            options[m.group(1)] = number(m.group(2))
        else:
            positional.append(token)
    return positional, options


MACRO = re.compile(r"\$\{([A-Za-z_]+)\}")


def substitute(raw, settings):
    """The line with every ${NAME} outside comments replaced by its setting;
    a name without a setting is an error."""
    try:
        meaningful = shlex.split(raw, comments=True, posix=False)
    except ValueError:
        meaningful = [raw]
    for token in meaningful:
        for m in MACRO.finditer(token):
            if m.group(1) not in settings:
                raise DescriptionError(f"unknown macro '${{{m.group(1)}}}'")
    return MACRO.sub(lambda m: settings.get(m.group(1), m.group(0)), raw)


def check_options(options, allowed, where):
    for key in options:
        if key not in allowed:
            raise DescriptionError(f"{where}: unknown option '{key}'")


def parse(path, settings):
    description = Description()
    try:
        with open(path, "rb") as f:
            lines = f.read().split(b"\n")
    except OSError as e:
        raise DescriptionError(f"{path}: {e.strerror}")
    for number_, encoded in enumerate(lines, 1):
        where = f"{path}:{number_}"
        try:
            try:
                raw = encoded.decode("utf-8")
            except UnicodeDecodeError:
                raise DescriptionError("the line is not UTF-8 text")
            line = substitute(raw, settings)
            try:
                tokens = shlex.split(line, comments=True, posix=False)
            except ValueError as e:
                raise DescriptionError(str(e))
            if not tokens:
                continue
            word, rest = tokens[0], tokens[1:]
            positional, options = split_options(rest)
            if word == "header":
                check_options(options, {"magic", "version", "major", "minor", "reserved", "java",
                                        "count", "key", "linker"}, where)
                description.header.update(options)
            elif word == "record":
                check_options(options, {"length"}, where)
                if len(positional) != 2:
                    raise DescriptionError(f"{where}: record <id> <value> expected")
                ident = RECORD_IDS.get(positional[0])
                if ident is None:
                    ident = number(positional[0])
                value = positional[1]
                text = unquote(value)
                if text is not None:
                    data = ("text", text)
                elif value in ("true", "false"):
                    data = ("bytes", u32(1 if value == "true" else 0))
                elif value.startswith("hex:"):
                    try:
                        data = ("bytes", bytes.fromhex(value[4:]))
                    except ValueError:
                        raise DescriptionError(f"hexadecimal bytes expected, not '{value}'")
                else:
                    data = ("bytes", u32(number(value)))
                description.records.append((ident, data, options))
            elif word == "imports":
                check_options(options, {"magic"}, where)
                if "magic" not in options:
                    raise DescriptionError("imports magic=N expected")
                description.import_magic = options["magic"]
            elif word == "import":
                check_options(options, {"stamp", "tag", "blocklength", "namelength"}, where)
                if len(positional) != 1:
                    raise DescriptionError(f"{where}: import <exporter> expected")
                name = unquote(positional[0]) or positional[0].encode()
                description.imports.append([name, options, []])
            elif word == "class":
                check_options(options, {"hash", "tag", "namelength", "count"}, where)
                if not description.imports:
                    raise DescriptionError(f"{where}: class before any import")
                if not positional:
                    raise DescriptionError(f"{where}: class <name> <elements> expected")
                elements = [number(x) for x in positional[1:]]
                description.imports[-1][2].append((name_of(positional[0]), elements, options))
            elif word == "end":
                check_options(options, {"tag"}, where)
                description.end = {"tag": options.get("tag", 3)}
            elif word == "noend":
                description.end = None
            elif word == "export":
                check_options(options, {"stamp", "magic", "count", "hashes", "names", "entries"},
                              where)
                description.exports = options
            elif word == "eclass":
                check_options(options, {"hash", "count", "name"}, where)
                if not positional:
                    raise DescriptionError(f"{where}: eclass <name> <element symbols> expected")
                description.eclasses.append((name_of(positional[0]), positional[1:], options))
            elif word == "truncate":
                if len(positional) != 2 or positional[0] not in SECTIONS:
                    raise DescriptionError(f"{where}: truncate <config|jimport|jexport> <bytes> expected")
                limit = number(positional[1])
                if limit < 0:
                    raise DescriptionError(f"truncate: a byte count expected, not {limit}")
                description.truncate[positional[0]] = limit
            elif word == "descriptor":
                check_options(options, {"version"}, where)
                if "version" not in options:
                    raise DescriptionError("descriptor version=N expected")
                description.descriptor_version = options["version"]
            elif word == "copy":
                check_options(options, {"entries", "minimum", "copied"}, where)
                description.copy_header = dict(options)
            elif word == "postlink":
                knob = " ".join(positional)
                if knob != "no-hash" and not re.fullmatch(r"drop-symbol \S+", knob):
                    raise DescriptionError(f"{where}: unknown postlink knob '{knob}'")
                description.postlink.append(knob)
            else:
                raise DescriptionError(f"{where}: unknown line '{word}'")
        except DescriptionError as e:
            if str(e).startswith(path):
                raise
            raise DescriptionError(f"{where}: {e}")
    return description


def build_config(description, settings):
    h = {"magic": 0x00425043, "version": 4, "major": int(settings["PRODUCT_MAJOR"]),
         "minor": int(settings["PRODUCT_MINOR"]), "reserved": 0,
         "java": int(settings["JAVA_VERSION_CODE"]), "count": len(description.records), "key": 0,
         "linker": 7}
    h.update(description.header)
    s = Section()
    for field in ("magic", "version", "major", "minor", "reserved", "java", "count", "key",
                  "linker"):
        s.add(u32(h[field]))
    key = h["key"] & 0xFF
    for ident, (kind, value), options in description.records:
        if kind == "text":
            if ident in MASKED_RECORDS:
                value = mask(value, key)
            data = padded(value)
        else:
            data = value
        s.add(u32(ident))
        s.add(u32(options.get("length", len(data))))
        s.add(data)
    return s


def build_imports(description, name_key):
    s = Section()
    labelled = set()
    s.add(u32(description.import_magic))
    for name, options, classes in description.imports:
        at = len(s.data)
        stored = padded(name)
        s.add(u32(options.get("tag", 1)))
        s.add(b"\0" * 8)
        s.add(u32(0))  # block length, below
        s.add(u32(options.get("namelength", len(stored))))
        s.add(stored)
        s.add(u32(options.get("stamp", 0)))
        for class_name, elements, coptions in classes:
            stored_class = padded(mask(class_name.encode("utf-8"), name_key))
            s.add(u32(coptions.get("tag", 2)))
            s.add(u32(coptions.get("hash", java_hash(class_name))))
            s.add(u32(coptions.get("namelength", len(stored_class))))
            s.add(stored_class)
            s.add(u32(coptions.get("count", len(elements))))
            for x in elements:
                s.add(u32(x))
            s.align(8)  # from the section start, which the kit aligns to 8
            for i, x in enumerate(elements):
                symbol = jimp_slot_symbol(name.decode("utf-8", "replace"), class_name, x)
                if symbol not in labelled:
                    labelled.add(symbol)
                    s.labels.append((len(s.data) + 8 * i, symbol))
            s.add(b"\0" * (8 * len(elements)))
        block = len(s.data) - (at + 12)
        s.put(at + 12, options.get("blocklength", block))
    if description.end is not None:
        s.add(u32(description.end["tag"]))
    return s


def build_exports(description, name_key):
    options = description.exports or {}
    classes = []
    for name, symbols, coptions in description.eclasses:
        h = coptions.get("hash", java_hash(name))
        h = h - (1 << 32) if h & 0x80000000 else h
        classes.append((h, name, symbols, coptions))
    classes.sort(key=lambda c: c[0])  # signed; stable for equal hashes
    k = len(classes)
    s = Section()
    hashes, names, entries = 24, 24 + 4 * k, 24 + 8 * k
    s.add(u32(options.get("magic", 0x5058454A)))
    s.add(u32(options.get("stamp", 0)))
    s.add(u32(options.get("count", k)))
    s.add(u32(options.get("hashes", hashes)))
    s.add(u32(options.get("names", names)))
    s.add(u32(options.get("entries", entries)))
    s.add(b"\0" * (12 * k))
    for i, (h, name, _, coptions) in enumerate(classes):
        s.put(hashes + 4 * i, h)
        s.put(names + 4 * i, coptions.get("name", len(s.data)))
        s.add(padded(mask(name.encode("utf-8"), name_key)))
    for i, (h, name, symbols, coptions) in enumerate(classes):
        s.put(entries + 4 * i, len(s.data))
        s.add(u32(coptions.get("count", len(symbols))))
        for symbol in symbols:
            if symbol == "0":
                s.add(u32(0))
            else:
                s.rvas.append((len(s.data), symbol))
                s.add(u32(0))
    return s


def emit_section(out, name, flags, section, limit):
    data = section.data if limit is None else section.data[:limit]
    rvas = {offset: symbol for offset, symbol in section.rvas if offset + 4 <= len(data)}
    labels = {}
    for offset, symbol in section.labels:
        if offset + 8 <= len(data):
            labels.setdefault(offset, []).append(symbol)
    out.append(f'        .section {name},"{flags}",@progbits')
    out.append("        .p2align 3")
    out.append(f".Lqvm_{name}:")
    i = 0
    while i < len(data):
        for symbol in labels.get(i, ()):
            text = '"' + symbol.replace("\\", "\\\\").replace('"', '\\"') + '"'
            out += [f"        .globl {text}", f"        .hidden {text}", f"{text}:"]
        if i in rvas:
            out.append(f"        .long {rvas[i]} - .")
            i += 4
            continue
        j = i
        while j < len(data) and j - i < 16 and j not in rvas and (j == i or j not in labels):
            j += 1
        out.append("        .byte " + ", ".join(f"0x{b:02x}" for b in data[i:j]))
        i = j
    return sorted(o for o in rvas)


def generate(description, settings, name_key):
    config = build_config(description, settings)
    imports = build_imports(description, name_key)
    exports = build_exports(description, name_key)
    macros = {"entries": "QVM_COPY_ENTRY_COUNT", "minimum": "QVM_COPY_ENTRY_MINIMUM",
              "copied": "QVM_COPY_ENTRIES_COPIED"}
    out = [
        "// Generated by the component kit from a component description; do not edit.",
        "#define QVM_COPY_BINDING .weak",
        *(f"#define {macros[k]} {v}" for k, v in sorted(description.copy_header.items())),
        '#include "runtime/bincomps/RuntimeEntryCopy.inc"',
    ]
    emit_section(out, "config", "a", config, description.truncate.get("config"))
    emit_section(out, "jimport", "aw", imports, description.truncate.get("jimport"))
    fields = emit_section(out, "jexport", "a", exports, description.truncate.get("jexport"))
    # The offsets of the RVA fields in jexport, for the post-link tool; the
    # section is not loaded.
    out.append('        .section .qvm.rvafields,"",@progbits')
    for offset in fields:
        out.append(f"        .long {offset}")
    if description.descriptor_version is not None:
        out += [
            '        .section .rodata.qvm_kit_descriptor_version,"a",@progbits',
            "        .p2align 2",
            "        .globl qvm_kit_descriptor_version",
            "        .hidden qvm_kit_descriptor_version",
            "        .type qvm_kit_descriptor_version, @object",
            "qvm_kit_descriptor_version:",
            f"        .long {description.descriptor_version}",
            "        .size qvm_kit_descriptor_version, 4",
        ]
    # Every component has a ".got", which the linker script names.
    out += ['        .section .got,"aw",@progbits', "        .p2align 3", "        .quad 0"]
    out.append('        .section .note.GNU-stack,"",@progbits')
    return "\n".join(out) + "\n"


def read_name_key(header):
    with open(header, encoding="utf-8") as f:
        m = re.search(r"kImportNameKey\s*=\s*(0x[0-9A-Fa-f]+|\d+)", f.read())
    if not m:
        raise DescriptionError(f"{header}: kImportNameKey not found")
    return int(m.group(1), 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--description", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--name-key-header", required=True)
    parser.add_argument("--postlink-options")
    parser.add_argument("--link-options")
    parser.add_argument("--set", action="append", default=[])
    args = parser.parse_args()
    try:
        settings = {}
        for setting in args.set:
            name, equals, value = setting.partition("=")
            if not equals:
                raise DescriptionError(f"--set {setting}: NAME=VALUE expected")
            settings[name] = value
        description = parse(args.description, settings)
        text = generate(description, settings, read_name_key(args.name_key_header))
    except DescriptionError as e:
        print(f"component description: {e}", file=sys.stderr)
        return 1
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(text)
    if args.postlink_options:
        with open(args.postlink_options, "w", encoding="utf-8") as f:
            f.write("\n".join(description.postlink) + ("\n" if description.postlink else ""))
    if args.link_options:
        # The linker's options as a response file: a component whose post-link
        # step removes DT_HASH is linked with the GNU hash table only.
        style = "gnu" if "no-hash" in description.postlink else "both"
        with open(args.link_options, "w", encoding="utf-8") as f:
            f.write(f"-Wl,--hash-style={style}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
