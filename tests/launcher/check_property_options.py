#!/usr/bin/env python3
"""The -D properties that the launcher and the class library act on, through
the staged qrun against java 17 in the same run:

- "java.class.path" given by -D: alone, before and after -cp, and over
  CLASSPATH; the last setting names the directory the main class comes from,
  as with java;
- "line.separator" given by -D (CR LF, two letters, empty): what println
  writes, byte for byte.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

home, profile, java = sys.argv[1:4]
qrun = os.path.join(home, "bin", "qrun")
rt_jar = os.path.join(home, f"profile{profile}", "jre", "lib", "rt.jar")
failures = []
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}

WHERE = r"""
public class Where {
  public static void main(String[] args) {
    System.out.println("%s " + System.getProperty("java.class.path"));
    System.out.print("line");
    System.out.println();
    System.out.println(1);
    System.out.println("two");
  }
}
"""


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(launcher, options, cwd, classpath_env=None):
    env = dict(ENV)
    if classpath_env is not None:
        env["CLASSPATH"] = classpath_env
    r = subprocess.run([launcher, *options, "Where"], env=env, cwd=cwd, capture_output=True,
                       timeout=120)
    return r.returncode, r.stdout, r.stderr


with tempfile.TemporaryDirectory() as root:
    for name in ("a", "b", "c"):
        directory = os.path.join(root, name)
        os.mkdir(directory)
        with open(os.path.join(directory, "Where.java"), "w") as f:
            f.write(WHERE % name)
        subprocess.run(["javac", "-nowarn", "-source", "8", "-target", "8", "-bootclasspath",
                        rt_jar, "-d", directory, os.path.join(directory, "Where.java")],
                       check=True, capture_output=True)

    a, b, c = (os.path.join(root, name) for name in ("a", "b", "c"))
    # A relative "b" from the working directory "c", where a lost setting
    # shows as "c " (the default ".").
    shutil.copytree(b, os.path.join(c, "b"))
    cases = [  # (options, CLASSPATH)
        (["-Djava.class.path=" + b], None),
        (["-Djava.class.path=b"], None),
        (["-cp", a, "-Djava.class.path=" + b], None),
        (["-Djava.class.path=" + b, "-cp", a], None),
        (["-Djava.class.path=" + b], a),
        (["-Djava.class.path=" + a, "-Djava.class.path=b"], None),
        ([], a),
        ([], None),
        (["-Dline.separator=\r\n", "-cp", a], None),
        (["-Dline.separator=XY", "-cp", a], None),
        (["-Dline.separator=", "-cp", a], None),
    ]
    # Every run in its own process, four at a time.
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        runs = [(options, classpath_env, pool.submit(run, qrun, options, c, classpath_env),
                 pool.submit(run, java, options, c, classpath_env))
                for options, classpath_env in cases]
        for options, classpath_env, ours, theirs in runs:
            ours, theirs = ours.result(), theirs.result()
            expect(ours[:2] == theirs[:2] and ours[0] == 0,
                   f"{options} CLASSPATH={classpath_env}: qrun {ours} against java {theirs}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
