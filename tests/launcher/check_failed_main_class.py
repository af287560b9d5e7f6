#!/usr/bin/env python3
"""What the launcher says about a main class it could not run.

- A method the compiler refuses (a tableswitch whose low bound is above its
  high bound): the exception chain names the compiler's reason ("Malformed
  switch table"), and no "Could not find the main class" follows.
- java 17 is the oracle of "found or not": for each class below, qrun adds
  "Could not find the main class: Main" exactly when java's launcher says
  "Could not find or load main class Main" (a missing class, a missing
  superclass, a misnamed class file), and otherwise reports the error
  alone (a corrupt class file, a static initialiser that throws). Both end
  with status 1.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

home, profile = sys.argv[1:3]
rt_jar = os.path.join(home, f"profile{profile}", "jre", "lib", "rt.jar")
qrun = os.path.join(home, "bin", "qrun")
java = shutil.which("java")
failures = []
NOT_FOUND = "Could not find the main class: Main\n"


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def compile_java(directory, sources):
    os.makedirs(directory, exist_ok=True)
    paths = []
    for name, text in sources.items():
        paths.append(os.path.join(directory, name + ".java"))
        with open(paths[-1], "w") as f:
            f.write(text)
    subprocess.run(["javac", "-nowarn", "-source", "8", "-target", "8", "-bootclasspath", rt_jar,
                    "-d", directory, *paths], check=True, capture_output=True)


def run(command, directory):
    return subprocess.run([command, "-cp", directory, "Main"], capture_output=True, text=True,
                          env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"}, timeout=120)


with tempfile.TemporaryDirectory() as work:
    # The compiler's refusal carries its reason.
    switch = os.path.join(work, "switch")
    compile_java(switch, {"Main": "public class Main {\n"
                          "  static int f(int x) { switch (x) { case 1: return 10; case 2: "
                          "return 20; case 3: return 30; default: return 0; } }\n"
                          "  public static void main(String[] a) "
                          "{ System.out.println(f(a.length)); }\n}\n"})
    path = os.path.join(switch, "Main.class")
    data = bytearray(open(path, "rb").read())
    bounds = data.find(struct.pack(">ii", 1, 3))
    expect(bounds > 0, "the tableswitch's bounds are in the class file")
    struct.pack_into(">ii", data, bounds, 3, 1)
    with open(path, "wb") as f:
        f.write(data)
    # The verifier refuses the method first, as java's does: VerifyError.
    ours = run(qrun, switch)
    expect(ours.returncode == 1 and ours.stdout == "" and
           ours.stderr.startswith('Exception in thread "main" java.lang.VerifyError: ') and
           "tableswitch" in ours.stderr and "Could not find the main class" not in ours.stderr,
           f"malformed switch table, verified: {ours.returncode} {ours.stderr!r}")
    # Unverified, the compiler's refusal carries its reason.
    ours = subprocess.run([qrun, "-Xverify:none", "-cp", switch, "Main"], capture_output=True,
                          text=True, env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"}, timeout=120)
    chain = [line for line in ours.stderr.split("\n")
             if line.startswith(("Exception in thread", "Caused by: "))]
    expect(ours.returncode == 1 and ours.stdout == "" and
           chain[:1] == ['Exception in thread "main" java.lang.InternalError: '
                         'JIT compiler failed to compile Main'] and
           any("Malformed switch table" in line for line in chain) and
           "Could not find the main class" not in ours.stderr,
           f"malformed switch table, unverified: {ours.returncode} {ours.stderr!r}")

    # Found or not, with java's launcher as the judge.
    good = os.path.join(work, "good")
    compile_java(good, {"Main": "public class Main { public static void main(String[] a) {} }\n",
                        "Other": "public class Other { public static void main(String[] a) {} "
                        "}\n"})
    with open(os.path.join(good, "Main.class"), "rb") as f:
        main_bytes = f.read()
    with open(os.path.join(good, "Other.class"), "rb") as f:
        other_bytes = f.read()
    no_super = os.path.join(work, "no-super")
    compile_java(no_super, {"Base": "class Base {}\n",
                            "Main": "public class Main extends Base { "
                            "public static void main(String[] a) {} }\n"})
    os.remove(os.path.join(no_super, "Base.class"))
    throws = os.path.join(work, "throws")
    compile_java(throws, {"Main": "public class Main { static int zero; static int x = 1 / zero; "
                          "public static void main(String[] a) {} }\n"})
    cases = [("missing", {}), ("missing superclass", None), ("misnamed", {"Main": other_bytes}),
             ("bad magic", {"Main": b"\x00" + main_bytes[1:]}),
             ("truncated", {"Main": main_bytes[:len(main_bytes) // 2]}),
             ("initialiser throws", None)]
    for name, files in cases:
        if name == "missing superclass":
            directory = no_super
        elif name == "initialiser throws":
            directory = throws
        else:
            directory = os.path.join(work, name.replace(" ", "-"))
            os.makedirs(directory)
            for file, content in files.items():
                with open(os.path.join(directory, file + ".class"), "wb") as f:
                    f.write(content)
        ours = run(qrun, directory)
        theirs = run(java, directory)
        java_not_found = theirs.stderr.startswith("Error: Could not find or load main class Main")
        expect(ours.returncode == 1 and theirs.returncode == 1 and
               ours.stderr.startswith('Exception in thread "main" java.lang.') and
               ours.stderr.endswith(NOT_FOUND) == java_not_found and
               ("Could not find the main class" in ours.stderr) == java_not_found,
               f"{name}: ours {ours.returncode} {ours.stderr!r}, "
               f"java {theirs.returncode} {theirs.stderr!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
