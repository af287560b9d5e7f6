#!/usr/bin/env python3
"""The uncaught out-of-memory report through the staged qrun, each way of
setting it.

A program fills a 16 MB heap with reachable chunks and never catches the
OutOfMemoryError, either on main or on a second thread ("hog") while main
waits for it and then prints a line of its own. java 17 is the oracle of
what the program prints before the error and of the trace's first line.

- By default, with "vex.gc.report.uncaught.out.of.memory=always" or "=once",
  with "vex.gc.report.uncaught.out.of.memory.only.once" on, and with the
  "never" switch undone by a later "vex.gc.do.not.report..." =false: the
  fatal "Uncaught exception: Out of memory", status 9, nothing more on
  standard output (main never prints after the hog).
- With "=never" or "vex.gc.do.not.report.uncaught.out.of.memory" on: the
  error reaches the thread's uncaught-exception handler as on java: the
  trace names the thread and OutOfMemoryError, main goes on after the hog,
  and the status is java's (1 on main, 0 on the hog).
- Any other value is refused with its warning, and the start fails as for
  any refused option on the command line.
"""
import os
import shutil
import subprocess
import sys
import tempfile

home, profile = sys.argv[1:3]
qrun = os.path.join(home, "bin", "qrun")
rt_jar = os.path.join(home, f"profile{profile}", "jre", "lib", "rt.jar")
java = shutil.which("java")
failures = []
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
HEAP = "-Xmx16m"
FATAL = "Uncaught exception: Out of memory"
OPTION = "vex.gc.report.uncaught.out.of.memory"

HOARD = r"""
import java.util.ArrayList;
import java.util.List;

public class Hoard {
  static void fill() {
    List<int[]> hoard = new ArrayList<int[]>();
    System.out.println("filling the heap on " + Thread.currentThread().getName());
    System.out.flush();
    while (true) {
      hoard.add(new int[64 * 1024]);
    }
  }
  public static void main(String[] args) throws Exception {
    if (args[0].equals("main")) {
      fill();
    }
    Thread hog = new Thread("hog") {
      @Override public void run() { fill(); }
    };
    hog.start();
    hog.join();
    System.out.println("main goes on after the hog");
  }
}
"""


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(command, cwd):
    r = subprocess.run(command, env=ENV, cwd=cwd, capture_output=True, text=True, timeout=180)
    return r.returncode, r.stdout, r.stderr


def first_line(text):
    return text.splitlines()[0] if text else ""


with tempfile.TemporaryDirectory() as classes:
    with open(os.path.join(classes, "Hoard.java"), "w") as f:
        f.write(HOARD)
    subprocess.run(["javac", "-nowarn", "-source", "8", "-target", "8", "-bootclasspath", rt_jar,
                    "-d", classes, os.path.join(classes, "Hoard.java")], check=True,
                   capture_output=True)

    def ours(where, options):
        return run([qrun, HEAP, *options, "-cp", classes, "Hoard", where], classes)

    theirs = {}
    for where in ("main", "thread"):
        if java is not None:
            theirs[where] = run([java, HEAP, "-cp", classes, "Hoard", where], classes)
        else:
            # Without the oracle: the program's own lines.
            on = "main" if where == "main" else "hog"
            after = "" if where == "main" else "main goes on after the hog\n"
            theirs[where] = (1 if where == "main" else 0, f"filling the heap on {on}\n{after}",
                             f'Exception in thread "{on}" java.lang.OutOfMemoryError')

    fatal_rows = [
        [],
        [f"-D{OPTION}=always"],
        [f"-D{OPTION}=once"],
        [f"-D{OPTION}.only.once=true"],
        [f"-D{OPTION}=never", "-Dvex.gc.do.not.report.uncaught.out.of.memory=false"],
    ]
    reported_rows = [
        [f"-D{OPTION}=never"],
        ["-Dvex.gc.do.not.report.uncaught.out.of.memory=true"],
        ["-Dvex.gc.do.not.report.uncaught.out.of.memory"],
        [f"-D{OPTION}=once", f"-D{OPTION}=never"],
    ]

    for where in ("main", "thread"):
        java_status, java_out, java_err = theirs[where]
        before = java_out.splitlines(keepends=True)[0]
        expect(before.startswith("filling the heap on "), f"{where}: java printed {java_out!r}")
        for options in fatal_rows:
            status, out, err = ours(where, options)
            expect(status == 9 and out == before and FATAL in err and
                   "Exception in thread" not in err,
                   f"{where} {options}: fatal expected: {status} {out!r} {err[-400:]!r}")
        for options in reported_rows:
            status, out, err = ours(where, options)
            ours_first = first_line(err)
            java_first = first_line(java_err)
            # The class and the thread as java names them; java adds a message
            # ("Java heap space") that ours does not carry.
            expect(status == java_status and out == java_out and FATAL not in err and
                   ours_first.split(":")[0] == java_first.split(":")[0],
                   f"{where} {options}: java {java_status} {java_out!r} {java_first!r}, "
                   f"ours {status} {out!r} {err[-400:]!r}")

    # A refused value: its warning (the error printer adds a newline), then,
    # as for every refused option of the command line, a failed start.
    for value in ("sometimes", "NEVER", ""):
        status, out, err = ours("main", [f"-D{OPTION}={value}"])
        warning = (f"Warning: Property setting -D{OPTION}={value} is ignored: incorrect "
                   "property value specified\n\n")
        expect(status == 9 and out == "" and
               err == f"{warning}Failed to set property {OPTION}\n"
                      "System properties cannot be initialized\n",
               f"refused {value!r}: {status} {out!r} {err[-400:]!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
