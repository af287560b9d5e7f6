#!/usr/bin/env python3
"""The reader against the kernel's class-file parser, with java as the judge:
every input that the kernel accepts and the reader refuses
(fe_jbc_kernel_differential writes them) is defined on java in a fresh
loader. java must refuse it too with a ClassFormatError (or a subclass):
then the kernel is the laxer one and the reader keeps java's rule. An input
that java accepts fails the check unless the reader's reason is listed with
its cause in the differences file (the reason's numbers written as #).
An input that java refuses too is one the kernel should have refused: it
fails the check unless the reader's reason is listed, with the kernel's
documented rule that accepts it, in the kernel-laxer file.

    check_kernel_differential.py TOOL LOADERDIR DIFFERENCES KERNEL_LAXER CLASSDIR...
"""
import collections
import os
import re
import subprocess
import sys
import tempfile

FORMAT_ERRORS = ("java.lang.ClassFormatError", "java.lang.UnsupportedClassVersionError")


def key(reason):
    return re.sub(r"-?\d+", "#", reason)


def read_listed(path):
    listed = {}
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                reason, cause = line.split("\t")
                listed[reason] = cause
    return listed


def main():
    tool, loader_dir, differences_file, laxer_file = sys.argv[1:5]
    listed = read_listed(differences_file)
    laxer_listed = read_listed(laxer_file)
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.run([tool, work] + sys.argv[5:], check=True, capture_output=True,
                             text=True)
        print(run.stdout.strip())
        ours = {}
        with open(os.path.join(work, "manifest.txt")) as f:
            for line in f:
                name, reason = line.rstrip("\n").split("\t", 1)
                ours[name] = reason
        out = subprocess.run(["java", "-Xshare:auto", "-cp", loader_dir, "MutationLoader", work],
                             check=True, capture_output=True, text=True).stdout
    theirs = dict(line.split("\t", 1) for line in out.splitlines())
    laxer = collections.Counter()
    problems = []
    used = set()
    laxer_used = set()
    for name, reason in sorted(ours.items()):
        java = theirs.get(name, "missing")
        if java.split(":")[0] in FORMAT_ERRORS:
            laxer[key(reason)] += 1
            if key(reason) in laxer_listed:
                laxer_used.add(key(reason))
            else:
                problems.append(f"{name}: the kernel accepts what java refuses: reader "
                                f"{reason!r}, java {java!r}")
        elif key(reason) in listed:
            used.add(key(reason))
        else:
            problems.append(f"{name}: kernel and java accept, the reader refuses: {reason!r} "
                            f"(java: {java!r})")
    for reason in sorted(set(listed) - used):
        problems.append(f"listed but not seen: {reason!r}")
    for reason in sorted(set(laxer_listed) - laxer_used):
        problems.append(f"listed as kernel-laxer but not seen: {reason!r}")
    for reason, n in sorted(laxer.items()):
        print(f"kernel laxer than java ({n}){' (listed)' if reason in laxer_listed else ''}: "
              f"{reason}")
    for p in problems:
        print(p)
    print(f"{len(ours)} refused by the reader only, {sum(laxer.values())} of them refused by "
          f"java too, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
