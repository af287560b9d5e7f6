#!/usr/bin/env python3
"""Loads every row of the reader's tables on java and compares decisions: the
reader rejects a row exactly when java's defineClass raises ClassFormatError
(or a subclass). Rows where the two differ on purpose are listed with their
reason in mutation_differences.txt; a listed row that agrees is reported too,
so the list stays true.

    check_mutations.py MUTATE LOADERDIR DIFFERENCES
"""
import os
import subprocess
import sys
import tempfile

FORMAT_ERRORS = ("java.lang.ClassFormatError", "java.lang.UnsupportedClassVersionError")


def main():
    mutate, loader_dir, differences_file = sys.argv[1:4]
    allowed = {}
    with open(differences_file) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            group, row, reason = line.split("\t")
            allowed[(group, row)] = reason
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([mutate, work], check=True)
        ours = {}
        with open(os.path.join(work, "manifest.tsv")) as f:
            for line in f:
                file, group, row, outcome = line.rstrip("\n").split("\t")
                ours[file] = (group, row, outcome)
        out = subprocess.run(["java", "-Xshare:auto", "-cp", loader_dir, "MutationLoader", work],
                             check=True, capture_output=True, text=True).stdout
    theirs = dict(line.split("\t", 1) for line in out.splitlines())
    problems = []
    agreed = 0
    for file, (group, row, outcome) in sorted(ours.items()):
        java = theirs.get(file, "missing")
        we_reject = outcome != "ACCEPT"
        java_rejects = java.split(":")[0] in FORMAT_ERRORS
        differs = we_reject != java_rejects
        listed = (group, row) in allowed
        if differs and not listed:
            problems.append(f"{group} / {row}: reader {outcome!r}, java {java!r}")
        elif listed and not differs:
            problems.append(f"{group} / {row}: listed as a difference but both agree")
        else:
            agreed += 1
    for (group, row) in allowed:
        if not any(g == group and r == row for g, r, _ in ours.values()):
            problems.append(f"{group} / {row}: listed but no such row")
    for p in problems:
        print(p)
    print(f"{agreed} passed, {len(problems)} failed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
