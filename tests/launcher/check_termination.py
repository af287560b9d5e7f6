#!/usr/bin/env python3
"""Termination through the staged qrun: the exit statuses of every way out,
against java 17 where the two agree.

- System.exit(n) and Runtime.halt(n) for n in 0, 5, 255, -1, 256 (the
  status is n's low byte): stdout and status equal java's; the hooks run for
  exit, not for halt.
- Eight threads calling System.exit(11..18) at once: one status of theirs
  wins, the hook and the compiler's totals print once, no caller returns,
  main never wakes (java 17 the oracle of the output; ten runs).
- A signal whose default action ends the process (TERM, INT, HUP) while
  main sleeps: the Java-level shutdown runs the hook and the status is
  128+n, as on java.
- -version: status 0, the banner, nothing loaded (main never runs).
- Every way out removes the run's temporary directory
  (/tmp/corvantis-vex-<user>/vex-<pid>).
"""
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

home, profile = sys.argv[1:3]
qrun = os.path.join(home, "bin", "qrun")
rt_jar = os.path.join(home, f"profile{profile}", "jre", "lib", "rt.jar")
java = shutil.which("java")
failures = []
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
TEMP_PARENT = f"/tmp/corvantis-vex-{pwd.getpwuid(os.getuid()).pw_name}"

ENDS = r"""
public class Ends {
  static void hook() {
    Runtime.getRuntime().addShutdownHook(new Thread() {
      @Override public void run() { System.out.println("hook runs"); System.out.flush(); }
    });
  }
  public static void main(String[] args) throws Exception {
    String mode = args[0];
    hook();
    if (mode.equals("exit")) {
      System.out.println("exit " + args[1]);
      System.exit(Integer.parseInt(args[1]));
    } else if (mode.equals("halt")) {
      System.out.println("halt " + args[1]);
      System.out.flush();
      Runtime.getRuntime().halt(Integer.parseInt(args[1]));
    } else if (mode.equals("racers")) {
      final Object gate = new Object();
      final boolean[] open = {false};
      for (int i = 1; i <= 8; i++) {
        final int status = 10 + i;
        new Thread("racer-" + i) {
          @Override public void run() {
            synchronized (gate) {
              while (!open[0]) {
                try { gate.wait(); } catch (InterruptedException e) { }
              }
            }
            System.exit(status);
            System.out.println("returned from exit");
          }
        }.start();
      }
      synchronized (gate) { open[0] = true; gate.notifyAll(); }
      Thread.sleep(20000);
      System.out.println("main must not wake");
    } else if (mode.equals("sleep")) {
      System.out.println("sleeping");
      System.out.flush();
      Thread.sleep(20000);
      System.out.println("main must not wake");
    }
    System.out.println("main returns");
  }
}
"""


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def temp_gone(pid):
    return not os.path.lexists(os.path.join(TEMP_PARENT, f"vex-{pid}"))


def start(command, cwd):
    return subprocess.Popen(command, env=ENV, cwd=cwd, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def finish(process):
    out, err = process.communicate(timeout=120)
    return process.returncode, out, err


with tempfile.TemporaryDirectory() as classes:
    with open(os.path.join(classes, "Ends.java"), "w") as f:
        f.write(ENDS)
    subprocess.run(["javac", "-nowarn", "-source", "8", "-target", "8", "-bootclasspath", rt_jar,
                    "-d", classes, os.path.join(classes, "Ends.java")], check=True,
                   capture_output=True)

    def ours(*args, options=()):
        process = start([qrun, *options, "-cp", classes, "Ends", *args], classes)
        status, out, err = finish(process)
        expect(temp_gone(process.pid), f"{args}: the temporary directory stays")
        return status, out, err

    def theirs(*args):
        if java is None:
            return None
        r = subprocess.run([java, "-cp", classes, "Ends", *args], env=ENV, cwd=classes,
                           capture_output=True, text=True, timeout=120)
        return r.returncode, r.stdout, r.stderr

    for mode in ("exit", "halt"):
        for n in ("0", "5", "255", "-1", "256"):
            status, out, err = ours(mode, n)
            hooks = "hook runs\n" if mode == "exit" else ""
            expect(status == int(n) & 0xFF and out == f"{mode} {n}\n{hooks}" and err == "",
                   f"{mode} {n}: {status} {out!r} {err!r}")
            other = theirs(mode, n)
            expect(other is None or other[:2] == (status, out),
                   f"{mode} {n}: java {other} against {status} {out!r}")

    status, out, err = ours("return")
    expect((status, out, err) == (0, "main returns\nhook runs\n", ""),
           f"return: {status} {out!r} {err!r}")

    for attempt in range(10):
        status, out, err = ours("racers", options=["-Dvex.jit.show.total.time=true"])
        totals = re.findall(r"^JITCompiler: total compilation time: \d+ms, classes: \d+$", out,
                            re.M)
        rest = re.sub(r"^JITCompiler: .*\n", "", out, flags=re.M)
        expect(11 <= status <= 18 and rest == "hook runs\n" and len(totals) == 1 and err == "",
               f"racers {attempt}: {status} {out!r} {err!r}")
    other = theirs("racers")
    expect(other is None or (11 <= other[0] <= 18 and other[1] == "hook runs\n"),
           f"racers on java: {other}")

    for name in ("TERM", "INT", "HUP"):
        process = start([qrun, "-cp", classes, "Ends", "sleep"], classes)
        assert process.stdout is not None
        line = process.stdout.readline()
        time.sleep(0.2)
        process.send_signal(getattr(signal, "SIG" + name))
        status, out, err = finish(process)
        number = getattr(signal, "SIG" + name)
        expect(line == "sleeping\n" and status == 128 + number and out == "hook runs\n" and
               err == "",
               f"SIG{name}: {status} {line!r} {out!r} {err!r}")
        expect(temp_gone(process.pid), f"SIG{name}: the temporary directory stays")

    status, out, err = ours("exit", "4", options=["-version"])
    expect(status == 0 and out == "" and err.startswith('java version "1.8.0_91"\n'),
           f"-version: {status} {out!r} {err!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
