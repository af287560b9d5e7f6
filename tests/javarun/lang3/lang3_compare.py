#!/usr/bin/env python3
"""commons-lang3 (the Debian jar) through a driver, on java 17 and on qrun.

    lang3_compare.py --jar JAR --rt-jar RT_JAR --qrun QRUN --javac JAVAC --java JAVA

Extracts the jar into a temporary directory (qrun's class path takes directories), compiles
Lang3Functions.java beside this script against RT_JAR and the classes, runs it on java and on
qrun and compares standard output and the exit status. Exits 77 (skipped) when the jar is
absent.
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import zipfile

HERE = pathlib.Path(__file__).resolve().parent


def main():
    parser = argparse.ArgumentParser()
    for option in ("--jar", "--rt-jar", "--qrun", "--javac", "--java"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    if not os.path.exists(args.jar):
        print(f"lang3_compare: {args.jar} is absent")
        return 77
    with tempfile.TemporaryDirectory() as work:
        classes = os.path.join(work, "classes")
        with zipfile.ZipFile(args.jar) as jar:
            jar.extractall(classes)
        subprocess.run([args.javac, "-nowarn", "-source", "8", "-target", "8", "-bootclasspath",
                        args.rt_jar, "-cp", classes, "-d", classes,
                        str(HERE / "Lang3Functions.java")], check=True, capture_output=True)
        env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}
        runs = {}
        for name, launcher in (("java", [args.java]), ("qrun", [args.qrun])):
            done = subprocess.run(launcher + ["-cp", classes, "Lang3Functions"],
                                  capture_output=True, text=True, env=env, cwd=work,
                                  timeout=300)
            runs[name] = done
        java, qrun = runs["java"], runs["qrun"]
        if (java.stdout, java.returncode) != (qrun.stdout, qrun.returncode):
            print("java:", java.returncode, java.stdout, java.stderr, sep="\n")
            print("qrun:", qrun.returncode, qrun.stdout, qrun.stderr, sep="\n")
            return 1
        print(qrun.stdout, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
