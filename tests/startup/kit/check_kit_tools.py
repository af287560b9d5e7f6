#!/usr/bin/env python3
"""The kit's build tools given bad input: each fails with a message that
names the file (and, for a component description, the line), never a Python
traceback, and leaves its input byte for byte as it was.

    check_kit_tools.py <postlink.py> <generate_component.py> <ImportNameKey.h> <component>
                       <cmake> <postlink.cmake>

<component> is a kit-built shared object, already post-linked. The build's
step around the tool (postlink.cmake) is the one that removes a refused
output, so that the next build links it again.
"""
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL {what}")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def c_library():
    """The C library this process runs with, from its own memory map."""
    with open("/proc/self/maps") as maps:
        for line in maps:
            path = line.split()[-1]
            if os.path.basename(path).startswith("libc.so"):
                return path
    raise RuntimeError("no C library in /proc/self/maps")


def check_postlink_refusals(postlink, component, scratch):
    def truncated(path):
        with open(component, "rb") as f:
            data = f.read(4096)
        with open(path, "wb") as f:
            f.write(data)

    def copy_of(source):
        return lambda path: shutil.copyfile(source, path)

    def text(path):
        with open(path, "w") as f:
            f.write("not a library\n")

    cases = [
        # (name, make the input, extra options, words the message must hold)
        ("a text file", text, [], "not a 64-bit little-endian ELF file"),
        ("an empty file", lambda p: open(p, "wb").close(), [], "refused"),
        ("the C library", copy_of(c_library()), [], "refused"),
        ("a component cut at 4 KiB", truncated, [], "refused"),
        ("a component with DT_HASH told it has none", copy_of(component), ["--no-hash"],
         "DT_HASH is present"),
    ]
    for name, make, options, words in cases:
        directory = tempfile.mkdtemp(dir=scratch)
        path = os.path.join(directory, "libinput.so")
        make(path)
        os.chmod(path, 0o640)
        before = digest(path)
        result = subprocess.run([sys.executable, postlink, path, *options], capture_output=True,
                                text=True)
        expect(result.returncode == 1, f"postlink, {name}: exit {result.returncode}")
        expect(result.stderr.startswith(f"{path}: ") and words in result.stderr,
               f"postlink, {name}: message {result.stderr!r}")
        expect("Traceback" not in result.stderr, f"postlink, {name}: a traceback")
        expect(os.path.exists(path) and digest(path) == before,
               f"postlink, {name}: the input changed or went")
        expect(not os.path.exists(path) or stat.S_IMODE(os.stat(path).st_mode) == 0o640,
               f"postlink, {name}: mode changed")
        expect(os.listdir(directory) == ["libinput.so"],
               f"postlink, {name}: left {sorted(os.listdir(directory))}")


def check_postlink_replaces(postlink, component, scratch):
    """An accepted file is replaced whole through a link: a new file in its
    place with its mode, the link kept, nothing left beside it. (The content
    itself is checked by the kit's output tests.)"""
    directory = tempfile.mkdtemp(dir=scratch)
    path = os.path.join(directory, "libaccepted.so")
    link = os.path.join(directory, "liblink.so")
    shutil.copyfile(component, path)
    os.chmod(path, 0o751)
    os.symlink("libaccepted.so", link)
    inode = os.stat(path).st_ino
    # A post-linked component passes every check again.
    result = subprocess.run([sys.executable, postlink, link], capture_output=True, text=True)
    expect(result.returncode == 0, f"postlink, accepted file: exit {result.returncode} "
                                   f"{result.stderr}")
    expect(os.path.islink(link) and os.readlink(link) == "libaccepted.so",
           "postlink, accepted file: the link was replaced")
    expect(os.stat(path).st_ino != inode, "postlink, accepted file: rewritten in place")
    expect(stat.S_IMODE(os.stat(path).st_mode) == 0o751, "postlink, accepted file: mode lost")
    expect(sorted(os.listdir(directory)) == ["libaccepted.so", "liblink.so"],
           f"postlink, accepted file: left {sorted(os.listdir(directory))}")


def check_build_step(cmake, step, postlink, component, scratch):
    directory = tempfile.mkdtemp(dir=scratch)
    refused = os.path.join(directory, "librefused.so")
    accepted = os.path.join(directory, "libaccepted.so")
    with open(refused, "w") as f:
        f.write("not a library\n")
    shutil.copyfile(component, accepted)
    for path, status, kept in ((refused, "failure", False), (accepted, "success", True)):
        result = subprocess.run([cmake, f"-DPYTHON={sys.executable}", f"-DTOOL={postlink}", "-P",
                                 step, "--", path, "--drop-symbol", ".text"],
                                capture_output=True, text=True)
        expect((result.returncode == 0) == kept,
               f"build step on {os.path.basename(path)}: {status} expected, exit "
               f"{result.returncode} {result.stderr}")
        expect(os.path.exists(path) == kept,
               f"build step on {os.path.basename(path)}: kept {os.path.exists(path)}")


SETTINGS = ["PRODUCT_MAJOR=11", "PRODUCT_MINOR=0", "JAVA_VERSION_CODE=8091", "PROFILE_NAME=p",
            "COMPATIBILITY_TEXT=c"]


def check_generator(generator, key_header, scratch):
    head = 'record VEXProfileName "${PROFILE_NAME}"\n'
    cases = [
        # (name, the description after the first line, failing line, words of the message)
        ("a record number of 47 bits", "record 1 99999999999999\n", 2,
         "number '99999999999999' does not fit in 32 bits"),
        ("a header word of 33 bits", "# the key\nheader key=0x100000000\n", 3,
         "number '0x100000000' does not fit in 32 bits"),
        ("an element number of 2^32", "import libx.so\nclass a.B 1 4294967296\n", 3,
         "number '4294967296' does not fit in 32 bits"),
        ("a hash below -2^31", "import libx.so\nclass a.B 1 hash=-2147483649\n", 3,
         "number '-2147483649' does not fit in 32 bits"),
        ("a record id of 2^40", "record 0x10000000000 1\n", 2, "does not fit in 32 bits"),
        ("an unknown macro", 'record CompatibilityString "${NO_SUCH_SETTING}"\n', 2,
         "unknown macro '${NO_SUCH_SETTING}'"),
        ("an unknown macro unquoted", "record 5 ${PROFILE}\n", 2, "unknown macro '${PROFILE}'"),
        ("hex bytes that are not hex", "record 1 hex:0g\n", 2, "hexadecimal bytes expected"),
        ("a \\x escape without digits", 'record 5 "ab\\xZZ"\n', 2, "hexadecimal digits"),
        ("imports without its magic", "imports\n", 2, "imports magic=N expected"),
        ("a negative truncation", "truncate config -1\n", 2, "a byte count expected"),
        ("a line that is not UTF-8", 'record 5 "\xff"\n', 2, "not UTF-8"),
        ("an unknown postlink knob", "postlink strip-all\n", 2,
         "unknown postlink knob 'strip-all'"),
    ]
    # The generator calls its input a component description, in its usage too.
    usage = subprocess.run([sys.executable, generator, "--help"], capture_output=True,
                           text=True).stdout
    expect("--description" in usage and "component description" in usage
           and "spec" not in usage.lower(), f"generator: its usage names a description: {usage!r}")
    for name, body, line, words in cases:
        directory = tempfile.mkdtemp(dir=scratch)
        spec = os.path.join(directory, "bad.spec")
        output = os.path.join(directory, "out.S")
        with open(spec, "wb") as f:
            f.write((head + body).encode("latin-1"))
        with open(output, "w") as f:
            f.write("previous output\n")
        before = digest(spec)
        result = subprocess.run(
            [sys.executable, generator, "--description", spec, "--output", output,
             "--name-key-header", key_header, *[f"--set={s}" for s in SETTINGS]],
            capture_output=True, text=True)
        expect(result.returncode == 1, f"generator, {name}: exit {result.returncode}")
        expect(f"{spec}:{line}: " in result.stderr and words in result.stderr,
               f"generator, {name}: message {result.stderr!r}")
        expect("Traceback" not in result.stderr, f"generator, {name}: a traceback")
        expect(digest(spec) == before, f"generator, {name}: the description changed")
        with open(output) as f:
            expect(f.read() == "previous output\n", f"generator, {name}: output written")

    # The limits themselves are accepted, and a macro in a comment is no error.
    directory = tempfile.mkdtemp(dir=scratch)
    spec = os.path.join(directory, "edges.spec")
    output = os.path.join(directory, "out.S")
    with open(spec, "w") as f:
        f.write(head + "# ${NOT_A_SETTING} in a comment\nrecord 1 0xFFFFFFFF\n"
                       "record 2 -2147483648\nimport libx.so\nclass a.B 4294967295 hash=-2147483648\n")
    result = subprocess.run(
        [sys.executable, generator, "--description", spec, "--output", output,
         "--name-key-header", key_header, *[f"--set={s}" for s in SETTINGS]],
        capture_output=True, text=True)
    expect(result.returncode == 0, f"generator, limits: exit {result.returncode} {result.stderr}")

    # The postlink knobs, and the linker options they imply: DT_HASH only
    # where the post-link step keeps it.
    for knobs, style in (("", "both"), ("postlink no-hash\npostlink drop-symbol .jedata\n", "gnu")):
        directory = tempfile.mkdtemp(dir=scratch)
        spec = os.path.join(directory, "knobs.spec")
        with open(spec, "w") as f:
            f.write(head + knobs)
        postlink = os.path.join(directory, "out.postlink")
        link = os.path.join(directory, "out.linkopts")
        knob_result = subprocess.run(
            [sys.executable, generator, "--description", spec, "--output", os.path.join(directory, "o.S"),
             "--postlink-options", postlink, "--link-options", link,
             "--name-key-header", key_header, *[f"--set={s}" for s in SETTINGS]],
            capture_output=True, text=True)
        expect(knob_result.returncode == 0, f"generator, knobs {knobs!r}: {knob_result.stderr}")
        if knob_result.returncode == 0:
            with open(postlink) as f:
                expect(f.read() == knobs.replace("postlink ", ""),
                       f"generator, knobs {knobs!r}: the knob file")
            with open(link) as f:
                expect(f.read() == f"-Wl,--hash-style={style}\n",
                       f"generator, knobs {knobs!r}: the linker options")
    if result.returncode == 0:
        config = section_bytes(output, "config")
        # Record 1 holds ff ff ff ff, record 2 holds 00 00 00 80.
        expect(bytes.fromhex("01000000 04000000 ffffffff") in config,
               "generator, limits: record 1 is not 0xFFFFFFFF")
        expect(bytes.fromhex("02000000 04000000 00000080") in config,
               "generator, limits: record 2 is not -2^31")


def section_bytes(assembly, name):
    """The bytes that the generated assembly file gives a section."""
    data = bytearray()
    inside = False
    with open(assembly) as f:
        for line in f:
            words = line.split()
            if words and words[0] == ".section":
                inside = words[1].split(",")[0] == name
            elif inside and words and words[0] == ".byte":
                data.extend(int(x.rstrip(","), 16) for x in words[1:])
    return bytes(data)


def main():
    postlink, generator, key_header, component, cmake, step = sys.argv[1:7]
    with tempfile.TemporaryDirectory() as scratch:
        check_postlink_refusals(postlink, component, scratch)
        check_postlink_replaces(postlink, component, scratch)
        check_generator(generator, key_header, scratch)
        check_build_step(cmake, step, postlink, component, scratch)
    print("FAILED" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
