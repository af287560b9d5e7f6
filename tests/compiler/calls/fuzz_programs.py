#!/usr/bin/env python3
"""Differential fuzzing of the back end on whole programs: generates, from a
seed, random well-typed Java programs over objects (a class hierarchy of
three levels with an interface, a subinterface and a default method, fields
of several kinds, an interface-typed one and a static one, constructors
chaining to their superclasses), arrays of references and primitives and
arrays of arrays, casts and type tests, virtual, super and interface calls,
exceptions (the harness's and the program's own classes) thrown several
calls deep and caught, synchronized blocks and
methods; compiles them with javac and requires cg_run (linked
mode) and java 17 (default and -Xint) to print the same results, through
check_corpus.py.

    fuzz_programs.py <cg_run> <driver classpath> <work dir> [--seed S] [--count N]

Program n is the static method cg.Fuzz.p<n>(int) with its own classes
(F<n>A, F<n>B, ...); each is called with three arguments. The same seed
always gives the same programs."""
import argparse
import os
import pathlib
import random
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
CHECK = HERE.parent / "codegen" / "harness" / "check_corpus.py"


class Program:
    def __init__(self, rng, n):
        self.r = rng
        self.n = n
        self.k = [rng.randint(1, 97) for _ in range(16)]

    def const(self):
        return str(self.r.choice([0, 1, 2, 3, 5, 7, 31, 255, 1000, -1, -17, 65536,
                                  self.r.randint(-100000, 100000)]))

    def int_expr(self, names, depth=2):
        r = self.r
        if depth == 0 or r.random() < 0.3:
            return r.choice(names + [self.const()])
        a = self.int_expr(names, depth - 1)
        b = self.int_expr(names, depth - 1)
        op = r.choice(["+", "-", "*", "^", "&", "|", "<<", ">>", ">>>", "/", "%"])
        if op in ("<<", ">>", ">>>"):
            return "(%s %s %d)" % (a, op, r.randint(0, 40))
        return "(%s %s %s)" % (a, op, b)

    def classes(self):
        n, k, e = self.n, self.k, self.int_expr
        super_m = ("super.m(x, y) + %d" % k[3]) if self.r.random() < 0.6 else "(int) y - x"
        default_body = "f(x) ^ %d" % k[4]
        c_g = ("    public int g(int x) {\n      return F%dJ.super.g(x) + %d;\n    }\n" % (n, k[5])
               if self.r.random() < 0.5 else "")
        return f"""
interface F{n}I {{
  int f(int x);

  default int g(int x) {{
    return {default_body};
  }}
}}

interface F{n}J extends F{n}I {{
  long h(long y);
}}

abstract class F{n}A implements F{n}I {{
  int a;
  long b;
  double d;
  char c;
  F{n}A link;
  F{n}I peer;
  byte[] bytes;
  long[][] grid;
  static long total;

  F{n}A(int s) {{
    a = s * {k[0]};
    b = (long) s << {k[1] % 40};
    d = s / {k[2]}.0;
    c = (char) s;
    bytes = new byte[s & 7];
    for (int i = 0; i < bytes.length; i++) bytes[i] = (byte) (s * i);
    grid = new long[2][s & 3];
  }}

  synchronized int sync(int x) {{
    a += x;
    return a ^ x;
  }}

  abstract int k(int x);

  int m(int x, long y) {{
    return (int) (x * {k[6]}L + y) ^ a;
  }}

  public int f(int x) {{
    return k(x) + a;
  }}
}}

class F{n}B extends F{n}A {{
  F{n}B(int s) {{
    super(s + {k[7]});
  }}

  int k(int x) {{
    return {e(["x", "a", "(int) b", "c"])};
  }}

  int m(int x, long y) {{
    return {super_m};
  }}
}}

class F{n}C extends F{n}B implements F{n}J {{
  F{n}C(int s) {{
    super(s ^ {k[8]});
    link = new F{n}B(s);
    peer = (s & 1) == 0 ? new F{n}D(s) : link;
  }}

  int k(int x) {{
    return {e(["x", "a", "link.a"])};
  }}

  public long h(long y) {{
    return y * {k[9]} + b;
  }}
{c_g}}}

class F{n}E extends RuntimeException {{
  final int v;

  F{n}E(int v) {{
    this.v = v;
  }}
}}

class F{n}F extends F{n}E {{
  F{n}F(int v) {{
    super(v * 3);
  }}
}}

class F{n}D implements F{n}J {{
  int z;

  F{n}D(int s) {{
    z = s;
  }}

  public int f(int x) {{
    return {e(["x", "z"])};
  }}

  public long h(long y) {{
    return y - z;
  }}
}}
"""

    def statement(self):
        n, r, k = self.n, self.r, self.k
        choices = [
            "h = h * 31 + o.m(x + i, h);",
            "h = h * 31 + o.f(i);",
            "h ^= ((F%dI) o).g(x);" % n,
            "if (o instanceof F%dC) h += ((F%dJ) o).h(h);" % (n, n),
            "h += ((F%dC) o).h(i);" % n,
            "h += o.a / (x - %d);" % k[10],
            "o.a += i; o.b ^= h; o.d = o.d * 0.5 + i; h += (long) o.d + o.c;",
            "h += o.bytes[i & %d];" % (k[11] % 8),
            "synchronized (is[0]) { o.a++; h += o.a; }",
            "h += helper%d(o, i);" % n,
            "h += is[i % is.length].f(i);",
            "h += o.link != null ? o.link.k(i) : 0;",
            "Object q = i %% 2 == 0 ? o : is[0]; if (q instanceof F%dJ) h += 5; "
            "if (q instanceof F%dB) h += 7;" % (n, n),
            "h += ((F%dJ) is[i %% is.length]).h(i);" % n,
            "objs[(i + 1) % objs.length] = o.link; h += 3;",
            "F%dA t = o; o.link = t.link == null ? o : null; h += o.link == null ? 1 : 2;" % n,
            "h += o.sync(i);",
            "h += o.peer != null ? o.peer.f(i) + o.peer.g(i) : 7;",
            "F%dA.total += h & 0xff; h += F%dA.total;" % (n, n),
            "o.grid[i & 1][i % 3] = h; h += o.grid[1 - (i & 1)].length;",
            "h += raise%d(o.a + i);" % n,
        ]
        return r.choice(choices)

    def method(self):
        n, k, r = self.n, self.k, self.r
        body = "\n        ".join("{ " + self.statement() + " }"
                                   for _ in range(r.randint(3, 7)))
        count = r.randint(1, 6)
        return f"""
  static int helper{n}(F{n}A o, int i) {{
    return o.link.a / (i - {k[12] % 5}) + o.k(i);
  }}

  static int raise{n}(int v) {{
    if ((v & 3) == 1) throw new F{n}E(v);
    if ((v & 3) == 2) throw new F{n}F(v);
    return v;
  }}

  static long p{n}(int x) {{
    long h = {k[13]};
    F{n}A[] objs = new F{n}A[{count}];
    for (int i = 0; i < objs.length; i++) {{
      int sel = (x + i * {k[14]}) & 3;
      objs[i] = sel == 0 ? new F{n}B(x + i) : sel == 1 ? new F{n}C(x - i) : sel == 2 ? null
          : new F{n}B(i);
    }}
    F{n}I[] is = {{new F{n}D(x), new F{n}C(x + 1), objs[0]}};
    for (int i = 0; i < objs.length; i++) {{
      F{n}A o = objs[i];
      try {{
        {body}
      }} catch (F{n}F e) {{
        h = h * 31 + e.v + 5;
      }} catch (F{n}E e) {{
        h = h * 31 + e.v;
      }} catch (NullPointerException e) {{
        h = h * 31 + 1;
      }} catch (ArithmeticException e) {{
        h = h * 31 + 2;
      }} catch (ClassCastException e) {{
        h = h * 31 + 3;
      }} catch (ArrayIndexOutOfBoundsException e) {{
        h = h * 31 + 4;
      }}
    }}
    return h;
  }}
"""


def generate(seed, count):
    rng = random.Random(seed)
    programs = [Program(rng, n) for n in range(count)]
    source = ["package cg;\n\n// Generated by fuzz_programs.py, seed %d.\npublic class Fuzz {" % seed]
    source += [p.method() for p in programs]
    source.append("}\n")
    source += [p.classes() for p in programs]
    table = []
    for p in programs:
        for x in (rng.randint(-20, 20), rng.randint(-1000, 1000), rng.randint(-2**31, 2**31 - 1)):
            table.append("p%d %d" % (p.n, x))
    return "\n".join(source), "\n".join(table) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cg_run")
    parser.add_argument("classpath")
    parser.add_argument("work")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=200)
    args = parser.parse_args()
    javac = shutil.which("javac")
    if javac is None:
        sys.exit("javac is needed")
    work = pathlib.Path(args.work) / ("seed%d" % args.seed)
    shutil.rmtree(work, ignore_errors=True)
    (work / "src" / "cg").mkdir(parents=True)
    source, table = generate(args.seed, args.count)
    (work / "src" / "cg" / "Fuzz.java").write_text(source)
    (work / "Fuzz.calls").write_text(table)
    classes = work / "classes"
    result = subprocess.run([javac, "--release", "8", "-nowarn", "-d", str(classes),
                             str(work / "src" / "cg" / "Fuzz.java")],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("javac failed:\n" + result.stderr[-3000:])
    env = dict(os.environ, CG_RUN_LINKED="1")
    result = subprocess.run([sys.executable, str(CHECK), args.cg_run,
                             str(classes) + os.pathsep + args.classpath, str(work / "Fuzz.calls")],
                            capture_output=True, text=True, env=env)
    sys.stdout.write(result.stdout)
    sys.stderr.write(result.stderr)
    if result.returncode != 0:
        sys.exit("seed %d: the harness and java differ (programs in %s)" % (args.seed, work))
    print("seed %d: %d programs agree with java 17" % (args.seed, args.count))


main()
