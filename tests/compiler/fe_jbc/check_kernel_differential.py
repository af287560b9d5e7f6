#!/usr/bin/env python3
"""The reader against the kernel's class-file parser, with java as the judge:
every input that the kernel accepts and the reader refuses
(fe_jbc_kernel_differential writes them) is defined on java in a fresh
loader. java must refuse it too with a ClassFormatError (or a subclass):
then the kernel is the laxer one and the reader keeps java's rule. An input
that java accepts fails the check unless the reader's reason is listed with
its cause in the differences file (the reason's numbers written as #).

    check_kernel_differential.py TOOL LOADERDIR DIFFERENCES CLASSDIR...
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


def main():
    tool, loader_dir, differences_file = sys.argv[1:4]
    listed = {}
    with open(differences_file) as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                reason, cause = line.split("\t")
                listed[reason] = cause
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.run([tool, work] + sys.argv[4:], check=True, capture_output=True,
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
    for name, reason in sorted(ours.items()):
        java = theirs.get(name, "missing")
        if java.split(":")[0] in FORMAT_ERRORS:
            laxer[key(reason)] += 1
        elif key(reason) in listed:
            used.add(key(reason))
        else:
            problems.append(f"{name}: kernel and java accept, the reader refuses: {reason!r} "
                            f"(java: {java!r})")
    for reason in sorted(set(listed) - used):
        problems.append(f"listed but not seen: {reason!r}")
    for reason, n in sorted(laxer.items()):
        print(f"kernel laxer than java ({n}): {reason}")
    for p in problems:
        print(p)
    print(f"{len(ours)} refused by the reader only, {sum(laxer.values())} of them refused by "
          f"java too, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
