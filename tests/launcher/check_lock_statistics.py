#!/usr/bin/env python3
"""The signal-file watcher's lock-statistics trigger through the staged qrun.

A program sets up four threads and reports "ready" once they have had time
to settle:
"holder" sleeps inside `synchronized (gate)`, "blocked" waits to enter the
same Gate, "waiter" waits in `mailbox.wait()` (a Mailbox that nobody holds)
and "spinner" loops. With "vex.lock.stat" on and the trigger file
"/tmp/vex.lockstat" present, standard output must carry, about every
500 ms, the dump: a line of 75 '-', then per thread `Thread <tid> ["name"]`
and its state line, the blocked thread naming the Gate and the holder
(`(locked by thread <holder's tid> ["holder"])`), the waiter naming the
Mailbox without a holder, the spinner exactly two lines. Every id is a task
of the process (/proc/<pid>/task, read while the threads run). Without the
option, or without the file, nothing but the program's lines (java 17 is
their oracle).

The trigger path is fixed, so qrun runs in a private /tmp (a mount namespace
with its own tmpfs). Where none can be made, the machine's /tmp is used: the
file is created exclusively (skip, status 77, when it exists already) and
removed afterwards; CTest serialises the test on that file.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

home, profile = sys.argv[1:3]
qrun = os.path.join(home, "bin", "qrun")
rt_jar = os.path.join(home, f"profile{profile}", "jre", "lib", "rt.jar")
java = shutil.which("java")
TRIGGER = "/tmp/vex.lockstat"
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
failures = []

PICTURE = r"""
public class LockPicture {
  static class Gate { }
  static class Mailbox { }
  static volatile boolean spin = true;

  public static void main(String[] args) throws Exception {
    final Gate gate = new Gate();
    final Mailbox mailbox = new Mailbox();
    final Object held = new Object();
    final boolean[] posted = {false};
    Thread holder = new Thread("holder") {
      @Override public void run() {
        synchronized (gate) {
          synchronized (held) { held.notifyAll(); }
          try { Thread.sleep(60000); } catch (InterruptedException e) { }
        }
      }
    };
    synchronized (held) {
      holder.start();
      held.wait();
    }
    Thread blocked = new Thread("blocked") {
      @Override public void run() { synchronized (gate) { } }
    };
    Thread waiter = new Thread("waiter") {
      @Override public void run() {
        synchronized (mailbox) {
          while (!posted[0]) {
            try { mailbox.wait(); } catch (InterruptedException e) { return; }
          }
        }
      }
    };
    Thread spinner = new Thread("spinner") {
      @Override public void run() { long n = 0; while (spin) n++; }
    };
    blocked.start();
    waiter.start();
    spinner.start();
    // Time to block and to wait (the dumps while main sleeps are looked at).
    Thread.sleep(300);
    System.out.println("program: ready");
    System.out.flush();
    Thread.sleep(Integer.parseInt(args[0]));
    synchronized (mailbox) { posted[0] = true; mailbox.notifyAll(); }
    spin = false;
    holder.interrupt();
    holder.join();
    blocked.join();
    waiter.join();
    spinner.join();
    System.out.println("program: done");
  }
}
"""

SEPARATOR = "-" * 75
THREAD = re.compile(r'^Thread ([0-9A-F]+) \["(.*)"\]$')
STATE = re.compile(r"^     (not started yet|running|terminated|"
                   r"(blocked|waiting|timed waiting) on 0x([0-9a-f]{16}) @ (.+))$")
LOCKED_BY = re.compile(r'^     \(locked by thread ([0-9A-F]+) \["(.*)"\]\)$')


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def parse_dumps(lines, check=expect):
    """The program's own lines and the dumps (lists of entries), checking
    that every dump line has its form."""
    program, dumps, entry = [], [], None
    for line in lines:
        if line.startswith("program: "):
            program.append(line)
        elif line == SEPARATOR:
            dumps.append([])
            entry = None
        elif (m := THREAD.match(line)) and dumps:
            entry = {"tid": int(m.group(1), 16), "name": m.group(2), "lines": [line]}
            dumps[-1].append(entry)
        elif entry is not None and len(entry["lines"]) == 1 and (m := STATE.match(line)):
            entry["lines"].append(line)
            entry["state"] = m.group(2) or m.group(1)
            entry["object"] = m.group(3)
            entry["class"] = m.group(4)
        elif entry is not None and len(entry["lines"]) == 2 and (m := LOCKED_BY.match(line)):
            entry["lines"].append(line)
            entry["holder"] = (int(m.group(1), 16), m.group(2))
        else:
            check(False, f"a line of no known form: {line!r}")
    for dump in dumps:
        for e in dump:
            check(len(e["lines"]) >= 2, f"an entry without its state line: {e['lines']}")
    return program, dumps


def picture_seen(dump):
    """Whether one dump shows the scene the program set up."""
    by_name = {e["name"]: e for e in dump}
    needed = ("holder", "blocked", "waiter", "spinner", "main", "Signal file watcher")
    if not all(n in by_name for n in needed):
        return False
    holder, blocked = by_name["holder"], by_name["blocked"]
    waiter, spinner = by_name["waiter"], by_name["spinner"]
    return (blocked.get("state") == "blocked" and
            blocked.get("class") == "LockPicture$Gate" and
            blocked.get("holder") == (holder["tid"], "holder") and
            waiter.get("state") == "waiting" and waiter.get("class") == "LockPicture$Mailbox" and
            "holder" not in waiter and
            spinner["lines"] == [spinner["lines"][0], "     running"] and
            by_name["Signal file watcher"].get("state") == "running")


def private_tmp_works():
    probe = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                            "mount -t tmpfs qvm-private-tmp /tmp"], capture_output=True)
    return probe.returncode == 0


# The private /tmp would hide a build tree (or working directory) below
# /tmp: there the machine's /tmp is used.
BELOW_TMP = any(os.path.realpath(p).startswith("/tmp/") for p in (qrun, os.getcwd()))
PRIVATE = not BELOW_TMP and private_tmp_works()


def start(options, trigger, classes, millis):
    """Starts qrun (as the process itself, so its pid is the program's)."""
    command = [qrun, *options, "-cp", classes, "LockPicture", str(millis)]
    if PRIVATE:
        touch = f"touch {TRIGGER} && " if trigger else ""
        script = f'mount -t tmpfs qvm-private-tmp /tmp && {touch}exec "$@"'
        command = ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
                   *command]
    return subprocess.Popen(command, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)


def run(options, trigger, classes, millis=1600):
    """Runs the program; answers status, output lines, stderr and the task
    ids the process had once the program was ready."""
    created = False
    if trigger and not PRIVATE:
        fd = os.open(TRIGGER, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
        os.close(fd)
        created = True
    try:
        process = start(options, trigger, classes, millis)
        assert process.stdout is not None
        lines, tasks = [], set()
        deadline = time.monotonic() + 120
        for line in process.stdout:
            lines.append(line.rstrip("\n"))
            if line == "program: ready\n":
                tasks = {int(t) for t in os.listdir(f"/proc/{process.pid}/task")}
            if time.monotonic() > deadline:
                process.kill()
                break
        err = process.stderr.read() if process.stderr else ""
        status = process.wait(timeout=60)
        return status, lines, err, tasks
    finally:
        if created:
            os.unlink(TRIGGER)


if not PRIVATE and os.path.lexists(TRIGGER):
    print(f"skipped: {TRIGGER} exists and no private /tmp can be made")
    sys.exit(77)

# The private /tmp hides the machine's: the classes live in the working
# directory (the test's build directory under CTest).
with tempfile.TemporaryDirectory(dir=os.getcwd() if PRIVATE else None) as classes:
    with open(os.path.join(classes, "LockPicture.java"), "w") as f:
        f.write(PICTURE)
    subprocess.run(["javac", "-nowarn", "-source", "8", "-target", "8", "-bootclasspath", rt_jar,
                    "-d", classes, os.path.join(classes, "LockPicture.java")], check=True,
                   capture_output=True)
    expected_program = ["program: ready", "program: done"]
    if java is not None:
        r = subprocess.run([java, "-cp", classes, "LockPicture", "100"], env=ENV,
                           capture_output=True, text=True, timeout=120)
        expect(r.returncode == 0 and r.stdout.splitlines() == expected_program,
               f"java: {r.returncode} {r.stdout!r} {r.stderr!r}")

    # Each class compiles on first use, so on a loaded machine the threads
    # may take longer than the program's sleep to reach their places: the
    # dump run is repeated with a longer sleep before it counts as failed.
    for millis in (1600, 4000, 10000):
        status, lines, err, tasks = run(["-Dvex.lock.stat=true"], True, classes, millis)
        if any(picture_seen(d) for d in parse_dumps(lines, check=lambda ok, what: None)[1]):
            break
    program, dumps = parse_dumps(lines)
    expect(status == 0 and program == expected_program and err == "",
           f"dump run: {status} {program} {err!r}")
    # Sleeping 1.6 s with a poll of 500 ms: at least two dumps while ready.
    expect(len(dumps) >= 2, f"dump run: {len(dumps)} dumps")
    expect(any(picture_seen(d) for d in dumps),
           "no dump shows the blocked, waiting and running threads:\n" + "\n".join(lines))
    ids = {e["tid"] for d in dumps for e in d} | {e["holder"][0] for d in dumps for e in d
                                                   if "holder" in e}
    expect(bool(tasks) and ids <= tasks,
           f"ids that are no task of the process: {sorted(ids - tasks)} (tasks {sorted(tasks)})")

    for options, trigger, what in ((["-Dvex.lock.stat=false"], True, "option off"),
                                   ([], True, "option absent"),
                                   (["-Dvex.lock.stat=true"], False, "no trigger file")):
        status, lines, err, _ = run(options, trigger, classes, millis=1100)
        expect(status == 0 and lines == expected_program and err == "",
               f"{what}: {status} {lines} {err!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
