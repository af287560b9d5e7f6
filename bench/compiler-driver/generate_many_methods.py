#!/usr/bin/env python3
"""Writes many/M<n>.java for each count n given: one class of n trivial
static methods (each returns a small constant) and one that calls two.

    generate_many_methods.py <output directory> <n>...
"""
import os
import sys

out = sys.argv[1]
os.makedirs(os.path.join(out, "many"), exist_ok=True)
for count in map(int, sys.argv[2:]):
    lines = ["package many;", "", f"public class M{count} {{"]
    lines += [f"  static int m{i}() {{ return {i % 7}; }}" for i in range(count)]
    lines.append("  public static int sum() { return m1() + m2(); }")
    lines.append("}")
    with open(os.path.join(out, "many", f"M{count}.java"), "w") as f:
        f.write("\n".join(lines) + "\n")
