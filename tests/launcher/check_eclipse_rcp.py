#!/usr/bin/env python3
"""The Eclipse RCP launch through the packaged launcher entered as an RCP
executable (kind 3) with the launcher-library suffix "test", from private
homes (the launcher copied into bin, every staged file linked) whose
lib/amd64 holds the recording libercplauncher_test.so, or not.

- run(String[]) of a new instance of the main class gets the program's
  arguments; its result is the exit status, after eclipseLauncherAtExit
  with it (3, 0, 255, -1 as 255).
- run throws, the class has no run, its run is static, or the class is
  missing: "Exception in thread \"main\" " and the trace on standard
  error, eclipseLauncherAtExit(-1), status 255.
- No launcher library: the UnsatisfiedLinkError's trace, status 255, and no
  eclipseLauncherAtExit.
- -version: the banner, status 0, nothing loaded or run.
"""
import os
import shutil
import subprocess
import sys
import tempfile

home, profile, launcher, rcp_library = sys.argv[1:5]
staged_jre = os.path.join(home, f"profile{profile}", "jre")
rt_jar = os.path.join(staged_jre, "lib", "rt.jar")
failures = []

SOURCES = {
    "RcpApp.java": r"""
public class RcpApp {
  public int run(String[] args) {
    System.out.println("run " + args.length + " " + String.join(",", args));
    if (args[0].equals("throw")) throw new IllegalStateException("from run");
    return Integer.parseInt(args[0]);
  }
}
""",
    "RcpBase.java": r"""
public class RcpBase {
  public int run(String[] args) { System.out.println("inherited run"); return 4; }
}
""",
    "RcpChild.java": "public class RcpChild extends RcpBase { }\n",
    "RcpStatic.java": r"""
public class RcpStatic {
  public static int run(String[] args) { System.out.println("static run"); return 5; }
}
""",
    "RcpNone.java": "public class RcpNone { public static void main(String[] a) { } }\n",
}


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def private_home(root, library):
    os.makedirs(os.path.join(root, "bin"))
    private_launcher = os.path.join(root, "bin", "qrun")
    shutil.copy2(launcher, private_launcher)
    jre = os.path.join(root, f"profile{profile}", "jre")
    for directory, _, names in os.walk(staged_jre):
        target = os.path.join(jre, os.path.relpath(directory, staged_jre))
        os.makedirs(target, exist_ok=True)
        for name in names:
            os.symlink(os.path.realpath(os.path.join(directory, name)),
                       os.path.join(target, name))
    if library is not None:
        os.symlink(library, os.path.join(jre, "lib", "amd64", "libercplauncher_test.so"))
    return private_launcher


def run(private_launcher, classes, record, main, *args, options=()):
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "QVM_RCP_RECORD": record,
           "QVM_ENTRY_KIND": "3", "QVM_RCP_SUFFIX": "test", "QVM_SPLASH_SHOW": "0"}
    r = subprocess.run([private_launcher, *options, "-cp", classes, main, *args], env=env,
                       cwd=classes, capture_output=True, text=True, timeout=120)
    recorded = None
    if os.path.exists(record):
        with open(record) as f:
            recorded = f.read()
        os.unlink(record)
    return r.returncode, r.stdout, r.stderr, recorded


with tempfile.TemporaryDirectory() as work:
    classes = os.path.join(work, "classes")
    os.makedirs(classes)
    for name, text in SOURCES.items():
        with open(os.path.join(classes, name), "w") as f:
            f.write(text)
    subprocess.run(["javac", "-nowarn", "-source", "8", "-target", "8", "-bootclasspath", rt_jar,
                    "-d", classes, *[os.path.join(classes, n) for n in SOURCES]], check=True,
                   capture_output=True)
    record = os.path.join(work, "rcp.record")
    with_library = private_home(os.path.join(work, "with"), rcp_library)

    for value, status_expected in (("3", 3), ("0", 0), ("255", 255), ("-1", 255)):
        status, out, err, recorded = run(with_library, classes, record, "RcpApp", value, "b")
        expect(status == status_expected and out == f"run 2 {value},b\n" and err == "" and
               recorded == f"loaded\natExit {value}\n",
               f"run returns {value}: {status} {out!r} {err!r} {recorded!r}")

    status, out, err, recorded = run(with_library, classes, record, "RcpChild", "x")
    expect(status == 4 and out == "inherited run\n" and recorded == "loaded\natExit 4\n",
           f"inherited run: {status} {out!r} {err!r} {recorded!r}")

    failing = [
        ("RcpApp", ["throw"], "run 1 throw\n", "java.lang.IllegalStateException: from run"),
        ("RcpStatic", ["x"], "", "java.lang.NoSuchMethodError: run"),
        ("RcpNone", ["x"], "", "java.lang.NoSuchMethodError: run"),
        ("Missing", ["x"], "", "java.lang.NoClassDefFoundError: Missing"),
    ]
    for main, args, out_expected, first in failing:
        status, out, err, recorded = run(with_library, classes, record, main, *args)
        expect(status == 255 and out == out_expected and
               err.startswith(f'Exception in thread "main" {first}\n') and
               recorded == "loaded\natExit -1\n",
               f"{main} {args}: {status} {out!r} {err[:300]!r} {recorded!r}")

    status, out, err, recorded = run(with_library, classes, record, "RcpApp", "3",
                                     options=["-version"])
    expect(status == 0 and out == "" and err.startswith('java version "') and recorded is None,
           f"-version: {status} {out!r} {err[:100]!r} {recorded!r}")

    without_library = private_home(os.path.join(work, "without"), None)
    status, out, err, recorded = run(without_library, classes, record, "RcpApp", "3")
    expect(status == 255 and out == "" and
           err.startswith('Exception in thread "main" java.lang.UnsatisfiedLinkError') and
           recorded is None,
           f"no launcher library: {status} {out!r} {err[:300]!r} {recorded!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
