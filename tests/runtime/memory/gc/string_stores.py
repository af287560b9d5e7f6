"""Our String never stores a reference into a String outside String's constructors. A String
and its characters may share a KEY cell, and the incremental scanner skips KEY blocks into which
no reference was stored since they became incremental; stores made by compiled code carry no
barrier, so only a constructor (while the object is new) may store a reference into a String.
Checked over every class of rt.jar with `javap -c -p`: each putfield of a reference-typed field
of java.lang.String must lie in a constructor of java.lang.String."""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import zipfile

CLASS = re.compile(r"^(?:[a-z]+ )*(?:class|interface|enum) ([\w.$]+)")
METHOD = re.compile(r"^  (?:[\w.$<>\[\], ?]+ )?([\w.$<>]+)\(.*\)(?: throws [\w.$, ]+)?;$")
PUTFIELD = re.compile(r"\bputfield\s+#\d+\s+// Field (?:([\w/$]+)\.)?(\w+):(\S+)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rt-jar", required=True)
    parser.add_argument("--javap", default="javap")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="string-stores-") as tmp:
        with zipfile.ZipFile(args.rt_jar) as jar:
            names = [n for n in jar.namelist() if n.endswith(".class")]
            jar.extractall(tmp, names)
        done = subprocess.run([args.javap, "-c", "-p", *names], cwd=tmp, capture_output=True,
                              text=True, errors="replace")
    if done.returncode != 0:
        sys.exit(f"javap failed ({done.returncode}):\n{done.stderr[:2000]}")
    current, method, stores, violations = None, None, 0, []
    for line in done.stdout.splitlines():
        found = CLASS.match(line)
        if found:
            current, method = found.group(1).replace(".", "/"), None
            continue
        found = METHOD.match(line)
        if found:
            method = found.group(1)
            continue
        found = PUTFIELD.search(line)
        if not found:
            continue
        owner = found.group(1) or current
        if owner != "java/lang/String" or found.group(3)[0] not in "L[":
            continue
        stores += 1
        if not (current == "java/lang/String" and method == "java.lang.String"):
            violations.append(f"{current}.{method}: {line.strip()}")
    print(f"{len(names)} classes, {stores} reference stores into String fields")
    if stores == 0:
        print("FAIL no constructor stores String.value: the check no longer sees the stores")
        return 1
    for v in violations:
        print("FAIL a reference store into a String outside its constructors:", v)
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
