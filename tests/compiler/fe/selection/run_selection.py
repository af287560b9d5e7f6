#!/usr/bin/env python3
"""Selection and access against `java`.

`build` (a build step) compiles the fixtures with `javac --release 8` in two
stages (v1, then the v2 changes against v1, overlaid) and one class per site
against the stage the site names; `check` (the test) runs the sites on `java`
and the same queries through the object model (fe_select_tool), and compares
the two tables line by line.
The expected table comes from `java` on every run; it is never written down.
Rows that name a JVMS 8 answer and a Java 17 answer check the model against
the first and `java` against the second (rules that changed after Java 8).
"""
import pathlib
import shutil
import subprocess
import sys


def javac(out, sources, classpath=None):
    out.mkdir(parents=True, exist_ok=True)
    cmd = ["javac", "--release", "8", "-nowarn", "-d", str(out)]
    if classpath:
        cmd += ["-cp", classpath]
    subprocess.run(cmd + [str(s) for s in sources], check=True)


def read_rows(fixtures):
    rows = []
    for line in (fixtures / "sites.txt").read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        rows.append(line.split("|"))
    return rows


def build(fixtures, out):
    """The build step: every javac run, into `out` (merged/ and sites/)."""
    tmp = out / "tmp"
    shutil.rmtree(out, ignore_errors=True)
    v1, v2, merged, sites_out = tmp / "v1", tmp / "v2", out / "merged", out / "sites"
    javac(v1, sorted((fixtures / "v1").rglob("*.java")))
    javac(v2, sorted((fixtures / "v2").rglob("*.java")), str(v1))
    shutil.copytree(v1, merged)
    shutil.copytree(v2, merged, dirs_exist_ok=True)
    rows = read_rows(fixtures)
    src = tmp / "src"
    for n, pkg, stage, expr, *_ in rows:
        path = src / stage / pkg / f"Site{n}.java"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(f"package {pkg};\npublic class Site{n} {{\n"
                        f"  public static String run() {{ return {expr}; }}\n}}\n")
    main_src = src / "merged" / "Main.java"
    main_src.parent.mkdir(parents=True, exist_ok=True)
    calls = "\n".join(
        f'    try {{ String r = {pkg}.Site{n}.run(); System.out.println("site {n}: " + '
        f'(r.endsWith(".f") ? "got " : "ran ") + r); }} catch (Throwable e) {{ '
        f'System.out.println("site {n}: " + e.getClass().getSimpleName()); }}'
        for n, pkg, *_ in rows)
    main_src.write_text("public class Main {\n  public static void main(String[] a) {\n"
                        + calls + "\n  }\n}\n")
    # Sites of the first stage see only v1; the others and Main see v2 too.
    if (src / "v1").exists():
        javac(sites_out, sorted((src / "v1").rglob("*.java")), str(v1))
    javac(sites_out, sorted((src / "merged").rglob("*.java")), f"{merged}:{sites_out}")
    shutil.rmtree(tmp)


def check(tool, fixtures, out):
    """The test: runs the sites on `java` and through the model, compares."""
    merged, sites_out = out / "merged", out / "sites"
    rows = read_rows(fixtures)
    java = subprocess.run(["java", "-XX:TieredStopAtLevel=1", "-XX:+UseSerialGC", "-Xshare:auto",
                           "-cp", f"{merged}:{sites_out}", "Main"], check=True,
                          capture_output=True, text=True).stdout.splitlines()
    model = subprocess.run([tool, str(merged), str(sites_out), str(fixtures / "sites.txt")],
                           check=True, capture_output=True, text=True).stdout.splitlines()
    failures = 0
    if len(java) != len(rows) or len(model) != len(rows):
        print(f"row counts differ: {len(rows)} sites, java {len(java)}, model {len(model)}")
        failures += 1
    for row, j, m in zip(rows, java, model):
        n = row[0]
        if len(row) > 5:
            jvms8, java17 = row[5], row[6]
            ok = j == f"site {n}: {java17}" and m == f"site {n}: {jvms8}"
            note = f" (JVMS 8 answer {jvms8}; java 17 applies a later rule: {java17})"
        else:
            ok = j == m
            note = ""
        print(("ok   " if ok else "DIFF ") + f"java: {j:45} model: {m}{note}")
        failures += 0 if ok else 1
    sys.exit(1 if failures else 0)


def main():
    if sys.argv[1] == "build":
        build(pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]))
    else:
        check(sys.argv[2], pathlib.Path(sys.argv[3]), pathlib.Path(sys.argv[4]))


if __name__ == "__main__":
    main()
