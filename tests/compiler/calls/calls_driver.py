#!/usr/bin/env python3
"""Writes, for a call table cg/<Name>.calls and its class's source, the Java program
cg.<Name>Calls that makes the table's calls directly (no reflection, which qrun lacks) and
prints each result as CgDriver does: "name(args) = value" with floating values as their bit
patterns, or "name(args) throws <class>". The parameter and result types come from the
static methods' declarations in the source.

    calls_driver.py <Name.calls> <Name.java> <output directory>
"""
import pathlib
import re
import sys

DECLARATION = re.compile(r"^\s*(?:(?:public|private|protected|final|synchronized)\s+)*static\s+"
                         r"(?:(?:final|synchronized)\s+)*(\w+)\s+(\w+)\s*\(([^)]*)\)", re.M)

PARSE = {
    "int": "(int) {}L", "long": "{}L", "float": "Float.parseFloat(\"{}\")",
    "double": "Double.parseDouble(\"{}\")", "boolean": "({}L != 0)", "byte": "(byte) {}L",
    "short": "(short) {}L", "char": "(char) {}L",
}
SHOW = {
    "void": None, "long": "Long.toString(r)", "float": "Integer.toString(Float.floatToIntBits(r))",
    "double": "Long.toString(Double.doubleToLongBits(r))", "boolean": "(r ? \"1\" : \"0\")",
    "char": "Integer.toString(r)", "int": "Integer.toString(r)", "byte": "Integer.toString(r)",
    "short": "Integer.toString(r)",
}


def main():
    table, source, out = map(pathlib.Path, sys.argv[1:])
    name = table.stem
    methods = {}
    for result, method, params in DECLARATION.findall(source.read_text()):
        types = [p.split()[-2] for p in params.split(",") if p.strip()]
        methods.setdefault(method, (result, types))
    body = []
    for number, line in enumerate(table.read_text().splitlines(), 1):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        method, args = words[0], words[1:]
        if method not in methods:
            sys.exit(f"{table}:{number}: no static method {method} in {source}")
        result, types = methods[method]
        if len(types) != len(args) or result not in SHOW or any(t not in PARSE for t in types):
            sys.exit(f"{table}:{number}: cannot call {method}{tuple(types)} with {args}")
        shown = f"{method}({','.join(args)})"
        call = f"{name}.{method}({', '.join(PARSE[t].format(a) for t, a in zip(types, args))})"
        if result == "void":
            done = f"{call};\n      System.out.println(\"{shown} = void\");"
        else:
            done = f"{result} r = {call};\n      System.out.println(\"{shown} = \" + {SHOW[result]});"
        body.append(f"    try {{\n      {done}\n    }} catch (Throwable t) {{\n"
                    f"      System.out.println(\"{shown} throws \" + t.getClass().getName());\n"
                    f"    }}\n")
    out.mkdir(parents=True, exist_ok=True)
    (out / f"{name}Calls.java").write_text(
        f"package cg;\n\n// Generated from {table.name}: its calls, made directly.\n"
        f"public class {name}Calls {{\n  public static void main(String[] args) {{\n"
        + "".join(body) + "  }\n}\n")


main()
