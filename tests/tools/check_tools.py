#!/usr/bin/env python3
"""The project's shell tools on machines unlike a developer's:

- tools/check-format in a tree that is not a git checkout checks every C and
  C++ source found on disk (outside build/ and hidden directories), with
  clang-format as the judge;
- tools/install-deps run by a user who is neither root nor has sudo names
  the missing packages and the command that installs them, and fails.

    check_tools.py <source tree>
"""
import os
import shutil
import subprocess
import sys
import tempfile

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL {what}")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def copy_tools(source, tree, names):
    os.makedirs(os.path.join(tree, "tools"), exist_ok=True)
    for name in names:
        shutil.copy2(os.path.join(source, "tools", name), os.path.join(tree, "tools", name))


def check_format_outside_git(source, scratch):
    tree = os.path.join(scratch, "exported")
    copy_tools(source, tree, ["sources", "check-format", "format"])
    shutil.copy2(os.path.join(source, ".clang-format"), tree)
    tidy = "int answer() {\n  return 42;\n}\n"
    untidy = "int   answer( ){return 42;}\n"
    write(os.path.join(tree, "runtime", "a.cpp"), tidy)
    write(os.path.join(tree, "runtime", "deep", "b.h"), "#pragma once\n" + tidy)
    # Left alone: build trees and hidden directories.
    write(os.path.join(tree, "build", "default", "generated.cpp"), untidy)
    write(os.path.join(tree, ".cache", "x.cpp"), untidy)
    write(os.path.join(tree, "runtime", ".hidden", "y.cpp"), untidy)
    env = dict(os.environ, GIT_CEILING_DIRECTORIES=scratch)
    check = [os.path.join(tree, "tools", "check-format")]

    listed = subprocess.run([os.path.join(tree, "tools", "sources")], capture_output=True,
                            env=env)
    expect(sorted(listed.stdout.split(b"\0")[:-1]) == [b"runtime/a.cpp", b"runtime/deep/b.h"],
           f"sources outside git: {listed.stdout!r} {listed.stderr!r}")

    result = subprocess.run(check, capture_output=True, text=True, env=env)
    expect(result.returncode == 0, f"check-format on a tidy tree: {result.returncode} "
                                   f"{result.stderr}")

    for name in ("c.cpp", "sub/d.c", "e.hpp"):
        bad = os.path.join(tree, "runtime", name)
        write(bad, untidy)
        result = subprocess.run(check, capture_output=True, text=True, env=env)
        expect(result.returncode != 0 and f"runtime/{name}" in result.stderr,
               f"check-format misses runtime/{name}: {result.returncode} {result.stderr}")
        # The formatter fixes what the checker found, and only that.
        subprocess.run([os.path.join(tree, "tools", "format")], check=True, env=env)
        with open(bad) as f:
            expect(f.read() == tidy, f"format left runtime/{name} untidy")
        with open(os.path.join(tree, "build", "default", "generated.cpp")) as f:
            expect(f.read() == untidy, "format touched the build tree")
        result = subprocess.run(check, capture_output=True, text=True, env=env)
        expect(result.returncode == 0, f"check-format after format: {result.stderr}")


def check_install_deps_without_root(source, scratch):
    tree = os.path.join(scratch, "unprivileged")
    copy_tools(source, tree, ["install-deps"])
    write(os.path.join(tree, "tools", "packages.d", "a.txt"),
          "# wanted\nqvm-test-absent-alpha\ncoreutils  # present everywhere\n")
    write(os.path.join(tree, "tools", "packages.d", "b.txt"), "qvm-test-absent-beta\n")
    # A PATH of the real tools the script needs, an id that answers a
    # user's number, and neither sudo nor apt-get.
    bin_dir = os.path.join(scratch, "bin")
    os.makedirs(bin_dir)
    for tool in ("bash", "sed", "sort", "grep", "dirname", "dpkg-query", "cat"):
        real = shutil.which(tool)
        expect(real is not None, f"{tool} is not installed")
        if real:
            os.symlink(real, os.path.join(bin_dir, tool))
    write(os.path.join(bin_dir, "id"), "#!/bin/sh\necho 1000\n")
    os.chmod(os.path.join(bin_dir, "id"), 0o755)
    result = subprocess.run([os.path.join(tree, "tools", "install-deps")], capture_output=True,
                            text=True, env={"PATH": bin_dir})
    expect(result.returncode == 1, f"install-deps without root: exit {result.returncode}")
    expect("command not found" not in result.stderr, f"install-deps: {result.stderr}")
    expect("missing: qvm-test-absent-alpha qvm-test-absent-beta\n" in result.stderr,
           f"install-deps names the packages: {result.stderr!r}")
    expect("apt-get install -y --no-install-recommends qvm-test-absent-alpha "
           "qvm-test-absent-beta" in result.stderr,
           f"install-deps says how to install them: {result.stderr!r}")
    expect("coreutils" not in result.stderr, "install-deps lists an installed package")


def main():
    source = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as scratch:
        check_format_outside_git(source, scratch)
        check_install_deps_without_root(source, scratch)
    print("FAILED" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
