#!/usr/bin/env python3
"""The staged qrun end to end: usage and unrecognized options (status 1),
options and VEXVMPROP reaching the kernel, the version banner, the runtime
found next to the launcher without the PATH marker, and the start past the
Java-level start: Hello prints "Hello, world!" and a missing main class is
reported with status 1."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

home, runtime, profile = sys.argv[1:4]
qrun = os.path.join(home, "bin", "qrun")
failures = []
# A start that gets through the Java-level start and does not find the main
# class (never a crash report).
NO_MAIN = "Could not find the main class: Hello\n"


def started_without_main(result):
    return (result.returncode == 1 and "system exception" not in result.stderr and
            result.stderr.endswith(NO_MAIN))


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(args, env=None, cwd=None):
    base = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
    base.update(env or {})
    return subprocess.run([qrun, *args], env=base, capture_output=True, text=True, cwd=cwd)


for args in ([], ["-help"], ["-?"], ["-cp"], ["-Xmx1g"]):
    r = run(args)
    expect(r.returncode == 1 and "Usage: qrun [-options] class [args...]\n" in r.stderr,
           f"usage for {args}: {r.returncode} {r.stderr!r}")
r = run(["-cp"])
expect(r.stderr.startswith("Error: -cp requires a class path\n"), "-cp alone")
for bad in ("-foo", "-Xfoo", "--"):
    r = run([bad, "Main"])
    expect(r.returncode == 1 and r.stderr == f"Unrecognized option: {bad}\n" and r.stdout == "",
           f"{bad}: {r.returncode} {r.stderr!r}")

# Options reach the kernel's parser; failures there end with status 9.
too_large = ("Stack size specified in -Xss option is too large\n"
             "System properties cannot be initialized\n")
r = run(["-Xss3g", "-cp", ".", "Hello"])
expect(r.returncode == 9 and r.stderr == too_large, f"-Xss3g: {r.returncode} {r.stderr!r}")
r = run(["Hello"], env={"VEXVMPROP": '-Dq="a b" -Xss3g'})
expect(r.returncode == 9 and r.stderr == too_large, f"VEXVMPROP -Xss3g: {r.stderr!r}")
r = run(["-Xss99999999999999999999", "-Dvex.no.such=1", "Hello"])
expect(started_without_main(r) and
       r.stderr.startswith("Warning: unknown VEX property: vex.no.such\n\n"),
       f"-Dvex.no.such: {r.returncode} {r.stderr!r}")

# The options of the features this kernel does not build are known (no
# unknown-property warning), and giving any of them, whatever its value and
# origin, stops the start naming the feature and the option; left alone,
# they change nothing (the starts above and below).
unbuilt = [
    ("StartupAccelerator", "vex.sa.disable", "true"),
    ("StartupAccelerator", "vex.sa.disable", "false"),
    ("StartupAccelerator", "vex.sa.create.map", "run.wsm"),
    ("StartupAccelerator", "vex.sa.external.map", ""),
    ("StartupAccelerator", "vex.shutdown.by.timeout", "5"),
    ("WorkingSetReport", "vex.print.ws.size", ""),
    ("WorkingSetReport", "vex.print.ws.size", "libc.so.6"),
    ("VcfStatistics", "vex.vcf.stat", "true"),
]
for feature, option, value in unbuilt:
    text = f"{feature} not built: option {option} is set\n"
    for how, r in (("-D", run([f"-D{option}={value}", "-cp", ".", "Hello"])),
                   ("VEXVMPROP", run(["Hello"], env={"VEXVMPROP": f'-D{option}="{value}"'}))):
        expect(r.returncode == 9 and text in r.stderr and "unknown VEX property" not in r.stderr
               and r.stdout == "", f"{how} {option}={value!r}: {r.returncode} {r.stderr!r}")

# The run-time kind as the banner names it: -Xrt only after the bytecode
# launcher's marker, and only raising; "vex.rt" may lower it, a raise or an
# unknown name is refused with the warning; an unknown -Xrt kind fails the
# start without a text of its own.
WARNING = ("Warning: Property setting -Dvex.rt={} is ignored: incorrect property value "
           "specified\n\n")
kinds = [
    ([], "Desktop", ""),
    (["-Xrt:server"], "Desktop", ""),
    (["-XXvex.qjavaXX", "-Xrt:server"], "Server", ""),
    (["-XXvex.qjavaXX", "-Xrt=server", "-Xrt:classic"], "Server", ""),
    (["-Dvex.rt=classic"], "Classic", ""),
    (["-Dvex.rt=SERVER"], "Server", ""),
    (["-XXvex.qjavaXX", "-Xrt:desktop", "-Dvex.rt=server"], "Desktop", WARNING.format("server")),
    (["-XXvex.qjavaXX", "-Xrt:desktop", "-Dvex.rt=classic"], "Classic", ""),
    (["-Dvex.rt=nonsense"], "Desktop", WARNING.format("nonsense")),
]
for options, kind, warning in kinds:
    r = run([*options, "-version"])
    expect(r.returncode == 0 and r.stderr.startswith(warning + 'java version "1.8.0_91"\n') and
           f"\n Runtime: {kind} [" in r.stderr, f"kind {options}: {r.returncode} {r.stderr!r}")
r = run(["-XXvex.qjavaXX", "-Xrt:bogus", "-version"])
expect(r.returncode == 9 and r.stderr == "System properties cannot be initialized\n",
       f"-Xrt:bogus: {r.returncode} {r.stderr!r}")

# Run by path from another directory, without the marker on PATH: the
# kernel and the Java home are found next to the launcher, the start
# completes and the class loader finds no Hello there.
with tempfile.TemporaryDirectory() as cwd:
    r = run(["-cp", cwd, "Hello", "a", "b"], cwd=cwd)
    expect(started_without_main(r) and
           "java.lang.ClassNotFoundException: Hello\n" in r.stderr,
           f"by path: {r.returncode} {r.stderr!r}")

# Hello itself, built against our class library.
javac = shutil.which("javac")
if javac is not None:
    with tempfile.TemporaryDirectory() as classes:
        with open(os.path.join(classes, "Hello.java"), "w") as source:
            source.write('public class Hello { public static void main(String[] a) '
                         '{ System.out.println("Hello, world!"); } }\n')
        subprocess.run([javac, "-nowarn", "-source", "8", "-target", "8", "-bootclasspath",
                        os.path.join(runtime, "lib", "rt.jar"), "-d", classes,
                        os.path.join(classes, "Hello.java")], check=True, capture_output=True)
        r = run(["-cp", classes, "Hello"])
        expect(r.returncode == 0 and r.stdout == "Hello, world!\n" and r.stderr == "",
               f"Hello: {r.returncode} {r.stdout!r} {r.stderr!r}")

# A main that prints its arguments, and one whose exception escapes main:
# stdout and the exit status equal java's; stderr's first line (the
# uncaught exception) too.
MAIN = """public class Main {
  public static void main(String[] args) {
    for (String a : args) System.out.println(a);
    System.out.println(args.length);
    if (args.length > 0 && args[0].equals("throw")) {
      throw new IllegalStateException("boom " + args.length);
    }
  }
}
"""
java = shutil.which("java")
if javac is not None and java is not None:
    with tempfile.TemporaryDirectory() as classes:
        with open(os.path.join(classes, "Main.java"), "w") as source:
            source.write(MAIN)
        subprocess.run([javac, "-nowarn", "-source", "8", "-target", "8", "-bootclasspath",
                        os.path.join(runtime, "lib", "rt.jar"), "-d", classes,
                        os.path.join(classes, "Main.java")], check=True, capture_output=True)
        for args in (["a", "b c", ""], [], ["throw", "x"]):
            ours = run(["-cp", classes, "Main", *args])
            theirs = subprocess.run([java, "-XX:-ShowCodeDetailsInExceptionMessages", "-cp",
                                     classes, "Main", *args], capture_output=True, text=True)
            expect(ours.returncode == theirs.returncode and ours.stdout == theirs.stdout and
                   ours.stderr.split("\n")[0] == theirs.stderr.split("\n")[0],
                   f"Main {args}: {ours.returncode} {ours.stdout!r} {ours.stderr!r} against "
                   f"{theirs.returncode} {theirs.stdout!r} {theirs.stderr!r}")
        expect(theirs.returncode == 1 and theirs.stderr.startswith(
            'Exception in thread "main" java.lang.IllegalStateException: boom 2\n'),
            f"java's uncaught exception: {theirs.stderr!r}")

# Classes changed after their users were compiled: a default method made
# abstract, a field and a method removed, a class removed. The users reach
# these classes' members through run-time links; each linkage error is the
# one java raises, caught where java catches it.
CHANGED_V1 = {
    "J.java": "public interface J { default String m() { return \"default\"; } }\n",
    "K.java": "public class K implements J { }\n",
    "L.java": "public class L { public static int f = 3; public int g = 4;\n"
              "  public static int s() { return 5; } public int v() { return 6; } }\n",
    "Gone.java": "public class Gone { public static int x = 1; }\n",
    "Changed.java": """public class Changed {
  static String run(int i) {
    switch (i) {
      case 0: return ((J) (Object) new K()).m();
      case 1: return new K().m();
      case 2: return "" + L.f;
      case 3: return "" + new L().g;
      case 4: return "" + L.s();
      case 5: return "" + new L().v();
      default: return "" + Gone.x;
    }
  }
  public static void main(String[] a) {
    String[] what = {"interface", "virtual", "static field", "instance field",
                     "static method", "virtual method", "gone", "again"};
    for (int i = 0; i < what.length; ++i) {
      try { System.out.println(what[i] + " " + run(i)); }
      catch (Throwable t) { System.out.println(what[i] + " " + t.getClass().getName()); }
    }
  }
}
""",
}
CHANGED_V2 = {
    "J.java": "public interface J { String m(); }\n",
    "L.java": "public class L { public static int f2 = 3; public int g2 = 4;\n"
              "  public static int s2() { return 5; } public int v2() { return 6; } }\n",
}
if javac is not None and java is not None:
    with tempfile.TemporaryDirectory() as root:
        for version, sources in (("v1", CHANGED_V1), ("v2", CHANGED_V2)):
            os.makedirs(os.path.join(root, version, "src"))
            paths = []
            for name, text in sources.items():
                paths.append(os.path.join(root, version, "src", name))
                with open(paths[-1], "w") as source:
                    source.write(text)
            subprocess.run([javac, "-nowarn", "-source", "8", "-target", "8", "-bootclasspath",
                            os.path.join(runtime, "lib", "rt.jar"), "-cp",
                            os.path.join(root, "v1"), "-d", os.path.join(root, version),
                            *paths], check=True, capture_output=True)
        os.remove(os.path.join(root, "v1", "Gone.class"))
        cp = os.path.join(root, "v2") + ":" + os.path.join(root, "v1")
        ours = run(["-cp", cp, "Changed"])
        theirs = subprocess.run([java, "-cp", cp, "Changed"], capture_output=True, text=True)
        expect(theirs.returncode == 0 and "virtual java.lang.AbstractMethodError\n" in
               theirs.stdout and "again java.lang.NoClassDefFoundError\n" in theirs.stdout,
               f"java on changed classes: {theirs.returncode} {theirs.stdout!r}")
        expect(ours.returncode == theirs.returncode and ours.stdout == theirs.stdout,
               f"changed classes: {ours.returncode} {ours.stdout!r} {ours.stderr!r} against "
               f"{theirs.stdout!r}")

# The compiler's totals at the end count every compilation, the core
# classes' first: the loud log's per-compilation lines add up to them.
sample = os.path.join(os.path.dirname(os.path.abspath(home)), "samples", "hello")
r = run(["-Dvex.jit.loud=true", "-cp", sample, "Hello"])
compiled = re.findall(r"^\[JIT compiler\] compile (\S+)$", r.stdout, re.M)
finished = [int(n) for n in re.findall(r"^\[JIT compiler\] compilation finished in \d+ms, "
                                       r"classes: (\d+)$", r.stdout, re.M)]
totals = re.findall(r"^JITCompiler: total compilation time: \d+ms, classes: (\d+)$", r.stdout,
                    re.M)
expect(r.returncode == 0 and compiled[:1] == ["java.lang.Object"] and
       len(finished) == len(compiled) and totals == [str(sum(finished))] and
       "Hello, world!\n" in r.stdout, f"compiler totals: {r.returncode} {r.stdout[-300:]!r}")
r = run(["-Dvex.jit.show.total.time=true", "-cp", sample, "Hello"])
expect(r.returncode == 0 and re.fullmatch(
    r"Hello, world!\nJITCompiler: total compilation time: \d+ms, classes: " + totals[0] + "\n"
    if totals else "x", r.stdout) is not None, f"total time: {r.stdout!r}")

# Jar files on the class path are searched: two empty archives before the
# directory that holds Hello, without a word.
with tempfile.TemporaryDirectory() as cwd:
    for name in ("a.jar", "b.zip"):
        with open(os.path.join(cwd, name), "wb") as f:
            f.write(b"PK\x05\x06" + bytes(18))
    r = run(["-cp", f"a.jar:b.zip:{sample}", "Hello"], cwd=cwd)
    expect(r.returncode == 0 and r.stdout == "Hello, world!\n" and r.stderr == "",
           f"jar entries: {r.returncode} {r.stdout!r} {r.stderr!r}")

# Termination's built steps in their order: the compiler's totals in the
# clean-up that needs Java code, then the collector's statistics and its
# timing report ("vex.timings.log" in the current directory) among the exit
# actions.
with tempfile.TemporaryDirectory() as cwd:
    r = run(["-Dvex.jit.show.total.time=true", "-Dvex.show.total.alloc.size=true",
             "-Dvex.gc.timings=true", "-cp", sample, "Hello"], cwd=cwd)
    expect(r.returncode == 0 and re.fullmatch(
        r"Hello, world!\nJITCompiler: total compilation time: \d+ms, classes: \d+\n"
        r"Total Java heap allocation statistics: allocated \d+ Mb, reclaimed \d+ Mb\n"
        r"Total JIT O2 heap allocation statistics: allocated 0 Mb, reclaimed 0 Mb\n",
        r.stdout) is not None, f"termination steps: {r.returncode} {r.stdout!r} {r.stderr!r}")
    log = os.path.join(cwd, "vex.timings.log")
    expect(os.path.isfile(log) and os.path.getsize(log) > 0, "termination steps: no timings log")

# The banner: -showversion prints it during core initialisation.
r = run(["-showversion", "Hello"])
expect(r.stderr.startswith(
    f'java version "1.8.0_91"\nJava(TM) SE Runtime Environment\n VEX Profile [{profile}]\n'
    " Runtime: Desktop [") and "\nComponents:\n" in r.stderr and
    "\nqrun: <no version info available>\n" in r.stderr and
    "\nlibqkrn.so: <no version info available>\n" in r.stderr and started_without_main(r),
    f"-showversion: {r.stderr!r}")
r = run(["-version"])
expect(r.stderr.startswith('java version "1.8.0_91"\n'), f"-version: {r.stderr!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
