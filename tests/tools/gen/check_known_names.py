#!/usr/bin/env python3
"""tools/gen/known-names on small data files: a well-formed file gives the
rows its families and helpers spell, in number order; a gap or a repeat in
the row numbers, an unknown order and a malformed helper name are refused
with the line named, and nothing is written.

    check_known_names.py <known-names>
"""
import os
import subprocess
import sys
import tempfile

failures = []


def run(generator, data):
    with tempfile.TemporaryDirectory() as work:
        rows = os.path.join(work, "rows")
        out = os.path.join(work, "out.inc")
        with open(rows, "w") as f:
            f.write(data)
        result = subprocess.run([sys.executable, generator, rows, out], capture_output=True,
                                text=True)
        text = open(out).read() if os.path.exists(out) else None
        return result.returncode, result.stderr, text


def expect(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL", what)


def main(generator):
    good = ("class java/lang/Object standard\n"
            "class com/x/Y dialect\n"
            "row 1 0 equals (Ljava/lang/Object;)Z  # a comment\n"
            "family 2 1 H get{T} (&I){L}\n"
            "row 0 0 <init> ()V\n"
            "concat 10 1\n"
            "  concat_sS4\n"
            "  concat_ic\n")
    code, err, text = run(generator, good)
    expect(code == 0, f"a good file is taken: {err}")
    if text is not None:
        expect('    {"com/x/Y", KnownClassGroup::Dialect},\n' in text, "class groups")
        expect('    {0, "<init>", "()V"},  // 0\n    {0, "equals", "(Ljava/lang/Object;)Z"},  // 1\n'
               in text, "rows in number order, comments dropped")
        expect('    {1, "getByte", "(&I)B"},  // 2\n' in text, "a family's first row")
        expect('    {1, "getDouble", "(&I)D"},  // 9\n' in text, "a family's last row")
        expect('    {1, "concat_sS4", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"},'
               '  // 10\n' in text, "a helper's descriptor from its shape")
        expect("kKnownMethodRows[12]" in text, "the row count")
    for data, what in [
        ("row 0 0 a ()V\nrow 2 0 b ()V\n", "missing [1]"),
        ("row 0 0 a ()V\nrow 0 0 b ()V\n", "line 2: row 0 given twice"),
        ("family 0 1 Q get{T} (){L}\n", "unknown order Q"),
        ("concat 0 1\n  concat_sx\n", "unknown shape letter x"),
        ("class a/B nowhere\n", "unknown group nowhere"),
        ("  concat_s\n", "outside a concat block"),
    ]:
        code, err, text = run(generator, data)
        expect(code == 1 and what in err and text is None, f"refused: {what!r} -> {code} {err!r}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
