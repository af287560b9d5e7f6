#!/usr/bin/env python3
"""compdemo end to end: the staged programs run from a shell with
PATH=<home>/bin:/usr/bin; the registry order, the descriptors' ranges (held
against readelf), the import slots and machine words (checked by compdemo
itself), slot 19, the start-up failures when the marker, the profile,
the kernel or PATH is missing, and a clean refusal (status 2, no signal)
when an exporter is junk so that compdemo is not registered.

    check_compdemo.py <home> <profile name> <marker>
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL {what}")


def run(command, env):
    return subprocess.run(["/bin/sh", "-c", command], env=env, capture_output=True)


def readelf_ranges(path):
    """{name: (address, size)} of .text, .got, jimport and the last PT_LOAD."""
    sections = {}
    out = subprocess.run(["readelf", "-SW", path], capture_output=True, text=True, check=True).stdout
    for m in re.finditer(r"^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)\s",
                         out, re.M):
        sections[m.group(1)] = (int(m.group(2), 16), int(m.group(3), 16))
    out = subprocess.run(["readelf", "-lW", path], capture_output=True, text=True, check=True).stdout
    loads = re.findall(r"^\s*LOAD\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+\s+"
                       r"0x([0-9a-f]+)", out, re.M)
    return {"text": sections[".text"], "got": sections[".got"], "jidata": sections["jimport"],
            "config": (int(loads[-1][0], 16), int(loads[-1][1], 16))}


def kernel_version_record(home, profile):
    """The version record the kernel's own configuration block gives: its
    header words and its CompatibilityString record, read with objcopy."""
    kernel = os.path.join(home, f"profile{profile}", "jre", "vexrt", "libqkrn.so")
    with tempfile.NamedTemporaryFile() as block:
        subprocess.run(["objcopy", "-O", "binary", "--only-section=config", kernel, block.name],
                       check=True)
        data = open(block.name, "rb").read()
    word = lambda offset: int.from_bytes(data[offset:offset + 4], "little")
    major, minor, java, count = word(8), word(12), word(20), word(24)
    compatibility, at = "", 36
    for _ in range(count):
        ident, length = word(at), word(at + 4)
        if ident == 26:
            compatibility = data[at + 8:at + 8 + length].split(b"\0")[0].decode()
        at += 8 + length
    return (f"version record of libqkrn.so: product {major}{minor:02d}, java {java} "
            f"(1.{java // 1000}.0_{java % 1000:02d}), compatibility [{compatibility}]")


def check_run(home, program, profile):
    env = {"PATH": f"{home}/bin:/usr/bin"}
    result = run(program, env)
    out = result.stdout.decode()
    expect(result.returncode == 0, f"{program} exits with 0 ({result.returncode}): "
                                   f"{result.stderr.decode()}")
    registered = re.findall(r"^registered (\S+) isEXE=(\d)$", out, re.M)
    expect(registered == [("libqkrn.so", "0"), ("libcompb.so", "0"), ("libcompa.so", "0"),
                          (program, "1")], f"{program}: registry order {registered}")
    version = re.findall(r"^version record .*$", out, re.M)
    want = kernel_version_record(home, profile)
    expect(version == [want], f"{program}: {version} against {want}")
    ranges = re.findall(r"^ranges (\S+) bias=(\S+) text=(\S+) got=(\S+) jidata=(\S+) config=(\S+)$",
                        out, re.M)
    expect(len(ranges) == 4, f"{program}: ranges of four components")
    for path, bias, *fields in ranges:
        expect(bias == "ok", f"{program}: load bias of {path}")
        want = readelf_ranges(path)
        for name, field in zip(("text", "got", "jidata", "config"), fields):
            start, size = (int(x, 16) for x in field.split("+"))
            expect((start, size) == want[name],
                   f"{program}: {name} of {path} is {field}, readelf says {want[name]}")
    checks = re.findall(r"^(.*) (ok|WRONG)$", out, re.M)
    expect(len(checks) >= 12, f"{program}: compdemo's own checks ran ({len(checks)})")
    for what, verdict in checks:
        expect(verdict == "ok", f"{program}: {what}")

    # The start entry runs the core initialisation; compdemo carries no
    # VEXProfile record, so the class-to-library map it names
    # (dynlookup1100.tbl) is missing and the start fails with status 9.
    result = run(f"{program} entry19", env)
    expect(result.returncode == 9 and result.stdout == b"" and
           result.stderr == b"Unable to read dynamic components lookup table\n",
           f"{program} entry19: {result.returncode} {result.stdout!r} {result.stderr!r}")


def check_removals(home, profile, marker):
    not_found = ("Fatal error: Corvantis VEX 11.00 installation cannot be found.\n\nHOW TO FIX:\n\n"
                 "If you deploy the compiled executables to other machines, please,\nuse the "
                 "CratemanII tool to prepare the installation package \n(see VEX User's Guide, "
                 "\"Deployment Automation\" for details).\n\nOtherwise, include the VEX/bin "
                 "directory into PATH or reinstall VEX.\n\n")
    with tempfile.TemporaryDirectory() as scratch:
        cases = []
        for case in ("marker", "profile", "kernel", "PATH"):
            copy = os.path.join(scratch, case)
            shutil.copytree(home, copy, symlinks=True)
            program = os.path.join(copy, "bin", "compdemo")
            profile_dir = os.path.join(copy, f"profile{profile}")
            kernel = os.path.join(profile_dir, "jre", "vexrt", "libqkrn.so")
            env = {"PATH": f"{copy}/bin:/usr/bin"}
            if case == "marker":
                os.remove(os.path.join(copy, "bin", marker))
                text = not_found
            elif case == "profile":
                shutil.rmtree(profile_dir)
                text = (f"Fatal error: \"{program}\" requires VEX profile \"{profile}\" that cannot "
                        f"be found (\"{profile_dir}\" does not exist).\n\nHOW TO FIX: run VEX Setup "
                        "to create a new VEX profile and then recompile the application.\n\n")
            elif case == "kernel":
                os.remove(kernel)
                text = (f"Fatal error: \"{program}\" requires an outdated or damaged VEX profile "
                        f"\"{profile}\" (located at \"{kernel}\").\n\nHOW TO FIX: run VEX Setup "
                        f"and repair VEX profile \"{profile}\".\n\n")
            else:
                env = {}
                text = not_found
            result = subprocess.run([program], env=env, capture_output=True)
            expect(result.returncode == 1, f"without the {case}: exit {result.returncode}")
            expect(result.stderr.decode() == text,
                   f"without the {case}: {result.stderr.decode()!r}")
            expect(result.stdout == b"", f"without the {case}: nothing on standard output")


def check_junk_exporter(home):
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "home")
        shutil.copytree(home, copy, symlinks=True)
        exporter = os.path.join(copy, "bin", "libcompb.so")
        os.remove(exporter)
        with open(exporter, "w") as f:
            f.write("junk\n")
        for program in ("compdemo", "compdemo-nopie"):
            result = subprocess.run([os.path.join(copy, "bin", program)],
                                    env={"PATH": f"{copy}/bin:/usr/bin"}, capture_output=True)
            err = result.stderr.decode()
            expect(result.returncode == 2,
                   f"{program} with a junk libcompb.so: exit {result.returncode}, not 2")
            expect(f"Unable to load {exporter} (referenced from " in err and
                   "compdemo: the kernel did not register this program\n" in err,
                   f"{program} with a junk libcompb.so: {err!r}")
            expect(b" ok\n" not in result.stdout,
                   f"{program} with a junk libcompb.so ran its checks")


def main():
    home, profile, marker = sys.argv[1:4]
    for program in ("compdemo", "compdemo-nopie"):
        check_run(home, program, profile)
    check_removals(home, profile, marker)
    check_junk_exporter(home)
    print("FAILED" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
