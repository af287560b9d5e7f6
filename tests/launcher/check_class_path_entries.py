#!/usr/bin/env python3
"""Which class-path entries the application loader searches as directories, on java 17 and on
the staged qrun: an existing directory whatever its name ("classes.jar/", "lib.zip/"); a
missing entry and a file that is no archive passed over without a word, ahead of the directory
that holds the class.

    check_class_path_entries.py <java> <qrun> <directory holding Hello.class>
"""
import os
import shutil
import subprocess
import sys
import tempfile


def run(command, cwd):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=120, cwd=cwd)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def main():
    java, qrun, sample = sys.argv[1:4]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as cwd:
        for name in ("classes.jar", "lib.ZIP"):
            os.mkdir(os.path.join(cwd, name))
            shutil.copy(os.path.join(sample, "Hello.class"), os.path.join(cwd, name))
        with open(os.path.join(cwd, "notes.txt"), "w") as f:
            f.write("not an archive\n")
        cases = [
            ("a directory named like a jar", ["-cp", "classes.jar", "Hello"]),
            ("a directory named like a zip, absolute", ["-cp", os.path.join(cwd, "lib.ZIP"),
                                                         "Hello"]),
            ("missing entries first", ["-cp", "missing.jar:missing-dir:classes.jar", "Hello"]),
            ("a file that is no archive first", ["-cp", "notes.txt:classes.jar", "Hello"]),
            ("an empty entry is the working directory, then the jar-named directory",
             ["-cp", ":classes.jar", "Hello"]),
        ]
        for what, args in cases:
            want = run([java] + args, cwd)
            got = run([qrun] + args, cwd)
            if want[0] == 0 and want[1] == "Hello, world!\n" and got == want:
                passed += 1
            else:
                failed += 1
                print("FAILED: %s\n  java %r\n  qrun %r" % (what, want, got))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
