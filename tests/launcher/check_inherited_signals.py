#!/usr/bin/env python3
"""SIGINT, SIGTERM and SIGHUP that qrun inherits as ignored (nohup, a
background job) stay ignored, against java 17 in the same run.

A small launcher sets SIG_IGN on the chosen signals and execs the runtime,
as nohup does for SIGHUP; `nohup` itself is one more launcher. The program
installs its own sun.misc.Signal handler on INT, TERM and HUP and puts the
previous one back, printing what each call answered (SIG_IGN for an ignored
signal, whose handler is never installed), then waits on standard input
while the test sends INT, TERM and HUP. Standard output and the status are
java's: an ignored signal changes nothing, the first one not ignored runs
the shutdown hook and ends the process with 128 + its number.
"""
import concurrent.futures
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

home, profile, java = sys.argv[1:4]
qrun = os.path.join(home, "bin", "qrun")
rt_jar = os.path.join(home, f"profile{profile}", "jre", "lib", "rt.jar")
failures = []
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}

IGNORED = r"""
import sun.misc.Signal;
import sun.misc.SignalHandler;

public class Ignored {
  static String describe(SignalHandler h) {
    return h == SignalHandler.SIG_IGN ? "SIG_IGN" : h == SignalHandler.SIG_DFL ? "SIG_DFL"
        : "handler";
  }

  public static void main(String[] args) throws Exception {
    Runtime.getRuntime().addShutdownHook(new Thread() {
      @Override public void run() { System.out.println("hook runs"); }
    });
    SignalHandler mine = new SignalHandler() {
      public void handle(Signal sig) { System.out.println("handled " + sig); }
    };
    for (String name : new String[] {"INT", "TERM", "HUP"}) {
      Signal signal = new Signal(name);
      SignalHandler previous = Signal.handle(signal, mine);
      SignalHandler restored = Signal.handle(signal, previous);
      System.out.println(name + " " + describe(previous) + " " + describe(restored));
    }
    System.out.println("ready");
    System.out.flush();
    System.in.read();
    System.out.println("main returns");
  }
}
"""

# Execs argv[2:] with the signals named in argv[1] (comma-separated) ignored.
IGNORING_LAUNCHER = """import os, signal, sys
for name in filter(None, sys.argv[1].split(",")):
    signal.signal(getattr(signal, "SIG" + name), signal.SIG_IGN)
os.execv(sys.argv[2], sys.argv[2:])
"""


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(prefix, runtime, classes, sent):
    """Runs the program under the prefix, sends the signals once it is ready,
    then ends its wait; answers (status, stdout)."""
    process = subprocess.Popen([*prefix, runtime, "-cp", classes, "Ignored"], env=ENV,
                               cwd=classes, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    assert process.stdout is not None and process.stdin is not None
    lines = []
    while not lines or lines[-1] not in ("ready\n", ""):
        lines.append(process.stdout.readline())
    for name in sent:
        process.send_signal(getattr(signal, "SIG" + name))
        time.sleep(0.3)
    try:
        out, _ = process.communicate("x\n", timeout=60)
    except (subprocess.TimeoutExpired, BrokenPipeError):
        process.kill()
        out, _ = process.communicate()
    return process.returncode, "".join(lines) + out


with tempfile.TemporaryDirectory() as classes:
    with open(os.path.join(classes, "Ignored.java"), "w") as f:
        f.write(IGNORED)
    subprocess.run(["javac", "-nowarn", "-source", "8", "-target", "8", "-bootclasspath", rt_jar,
                    "-d", classes, os.path.join(classes, "Ignored.java")], check=True,
                   capture_output=True)

    def ignoring(names):
        return [sys.executable, "-c", IGNORING_LAUNCHER, names]

    cases = [  # (what, the launcher's prefix, the signals sent)
        ("all three ignored", ignoring("INT,TERM,HUP"), ["INT", "TERM", "HUP"]),
        ("INT ignored", ignoring("INT"), ["INT", "TERM"]),
        ("TERM ignored", ignoring("TERM"), ["TERM", "HUP"]),
        ("HUP ignored", ignoring("HUP"), ["HUP", "INT"]),
        ("none ignored", ignoring(""), ["HUP"]),
    ]
    nohup = shutil.which("nohup")
    if nohup is not None:
        cases.append(("nohup", [nohup], ["HUP", "TERM"]))
    # Every run in its own process, four at a time.
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        runs = [(what, pool.submit(run, prefix, qrun, classes, sent),
                 pool.submit(run, prefix, java, classes, sent)) for what, prefix, sent in cases]
        for what, ours, theirs in runs:
            expect(ours.result() == theirs.result(),
                   f"{what}: qrun {ours.result()} against java {theirs.result()}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
