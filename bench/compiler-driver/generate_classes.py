#!/usr/bin/env python3
"""Writes the compiler-driver benchmark's classes: gen/C0.java .. gen/C<n-1>.java,
each a plain class of fields, a constructor, loops over an array, a switch,
a handler and static state, and a list of the files for javac.

usage: generate_classes.py <output dir> <count> [<further source>...]

The further sources (the driver's program fixtures) join the list.
"""
import pathlib
import sys

out = pathlib.Path(sys.argv[1])
count = int(sys.argv[2])
(out / "gen").mkdir(parents=True, exist_ok=True)
files = []
for i in range(count):
    text = f"""package gen;

public class C{i} {{
  private int count;
  private long total;
  private final int[] values = new int[{8 + i % 8}];
  static int created;

  public C{i}(int seed) {{
    count = seed;
    created++;
  }}

  public int step(int x) {{
    int r = x;
    for (int k = 0; k < values.length; k++) {{
      values[k] += r * {i % 7 + 1};
      r ^= values[k] >>> 3;
    }}
    count++;
    return r;
  }}

  public long sum() {{
    long s = total;
    for (int v : values) {{
      s += v;
    }}
    total = s;
    return s + count;
  }}

  public static int mix(int a, int b) {{
    switch (a & 3) {{
      case 0:
        return a + b;
      case 1:
        return a - b;
      case 2:
        return a * b;
      default:
        return b == 0 ? a : a / b;
    }}
  }}

  public int guarded(int[] a, int k) {{
    try {{
      return a[k] + step(k);
    }} catch (RuntimeException e) {{
      return -1;
    }}
  }}

  public static double scale(double d, float f) {{
    return d * {i}.5 + f;
  }}
}}
"""
    path = out / "gen" / f"C{i}.java"
    if not path.exists() or path.read_text() != text:
        path.write_text(text)
    files.append(str(path))
files += sys.argv[3:]
listing = "\n".join(files) + "\n"
lst = out / "sources.txt"
if not lst.exists() or lst.read_text() != listing:
    lst.write_text(listing)
