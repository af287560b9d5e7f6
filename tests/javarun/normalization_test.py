"""Normalizer over unicode-data's NormalizationTest, cut back to the lines whose code points
Unicode 6.2 assigns (DerivedAge): the corpus program Normalizations checks each line's
invariants on qrun and must count every line and no failure. Usage:
normalization_test.py UCD_DIR QRUN CLASSES"""
import bz2
import os
import subprocess
import sys
import tempfile


def assigned_by_6_2(ucd):
    points = set()
    with open(os.path.join(ucd, "DerivedAge.txt"), encoding="utf-8") as f:
        for line in f:
            data = line.split("#")[0].strip()
            if not data:
                continue
            field, age = [x.strip() for x in data.split(";")]
            major, minor = (int(x) for x in age.split("."))
            if (major, minor) > (6, 2):
                continue
            first, _, last = field.partition("..")
            points.update(range(int(first, 16), int(last or first, 16) + 1))
    return points


def main():
    ucd, qrun, classes = sys.argv[1:4]
    test = os.path.join(ucd, "NormalizationTest.txt.bz2")
    if not os.path.exists(test):
        print("no " + test + ": skipped")
        return 77
    points = assigned_by_6_2(ucd)
    kept = []
    with bz2.open(test, "rt", encoding="utf-8") as f:
        for line in f:
            data = line.split("#")[0].strip()
            if not data or data.startswith("@"):
                continue
            fields = data.split(";")[:5]
            if all(int(p, 16) in points for field in fields for p in field.split()):
                kept.append(";".join(fields) + ";\n")
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "NormalizationTest-6.2.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.writelines(kept)
        run = subprocess.run([qrun, "-cp", classes, "Normalizations", path],
                             capture_output=True, text=True, timeout=600)
    print(run.stdout, end="")
    print(run.stderr, end="", file=sys.stderr)
    expected = "%d lines, 0 failed" % len(kept)
    lines = run.stdout.splitlines()
    if run.returncode != 0 or not lines or lines[-1] != expected or len(kept) < 10000:
        print("expected %r (status 0), got status %d" % (expected, run.returncode))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
