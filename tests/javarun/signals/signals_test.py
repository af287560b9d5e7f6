"""Real signals sent to a Java program (Signals.java) under java 17 and under qrun: the same
standard output and exit status. Each scenario starts the program, waits for its "ready" line
(when it sends signals), sends them (waiting for each reply line the program prints) and then
reads the rest of its output.

usage: signals_test.py JAVA QRUN CLASSES"""
import os
import signal
import subprocess
import shutil
import sys
import tempfile

TIMEOUT = 60

# (name, mode, [(signal to send, line to wait for afterwards or None)], stdin text after the
# signals, expected status on java)
SCENARIOS = [
    ("api", "api", [], None, 0),
    ("sigterm-runs-hooks", "hooks", [(signal.SIGTERM, None)], None, 143),
    ("sigint-runs-hooks", "hooks", [(signal.SIGINT, None)], None, 130),
    ("sighup-runs-hooks", "hooks", [(signal.SIGHUP, None)], None, 129),
    ("sighup-handler-twice-then-sigterm", "handler",
     [(signal.SIGHUP, "again"), (signal.SIGHUP, "two"), (signal.SIGTERM, None)], None, 143),
    ("sigterm-ignored", "ignore", [(signal.SIGTERM, None)], "go\n", 0),
]

WORK = tempfile.mkdtemp(prefix="qvm-signals-")
TERMINATOR = os.path.join(WORK, "terminate")
CTRLC = os.path.join(WORK, "ctrlc")


def touch(path):
    return lambda: open(path, "w").close()


# qrun alone: with "vex.nosignals" the Java signal support is off, sun.misc.Signal knows no
# signal and SIGTERM is dropped; the signal-file watcher halts with status 1 once the
# "vex.terminator" file exists (no hooks) and raises SIGINT once the "vex.ctrlc.signal.file"
# file exists. (name, options, mode, sends, stdin, status, standard output)
QRUN_ONLY = [
    ("nosignals-drops-sigterm", ["-Dvex.nosignals=true"], "plain", [(signal.SIGTERM, None)],
     "go\n", 0, "Unknown signal: TERM\nready\nline go\nhook after 0\n"),
    ("terminator-file-halts", ["-Dvex.terminator=" + TERMINATOR], "hooks",
     [(touch(TERMINATOR), None)], None, 1, "ready\n"),
    ("ctrlc-file-raises-sigint", ["-Dvex.ctrlc.signal.file=" + CTRLC], "hooks",
     [(touch(CTRLC), None)], None, 130, "ready\nhook after 0\n"),
]


def run(launcher, classes, mode, sends, stdin_text):
    process = subprocess.Popen(launcher + ["-cp", classes, "Signals", mode],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True,
                               restore_signals=True, start_new_session=True)
    lines = []

    def read_until(wanted):
        while True:
            line = process.stdout.readline()
            if line == "":
                return False
            lines.append(line)
            if line.rstrip("\n") == wanted:
                return True

    try:
        if not sends or read_until("ready"):
            for sig, reply in sends:
                if callable(sig):
                    sig()  # an action of the test's own, such as making a trigger file
                else:
                    process.send_signal(sig)
                if reply is not None and not read_until(reply):
                    break
            if stdin_text is not None:
                process.stdin.write(stdin_text)
                process.stdin.flush()
        out, err = process.communicate(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        return "".join(lines) + out, "timeout", err
    return "".join(lines) + out, process.returncode, err


def main():
    java, qrun, classes = sys.argv[1:4]
    if not os.path.exists(os.path.join(classes, "Signals.class")):
        print("no Signals.class under " + classes)
        return 1
    failures = 0
    for name, mode, sends, stdin_text, status in SCENARIOS:
        java_out, java_status, java_err = run([java], classes, mode, sends, stdin_text)
        qrun_out, qrun_status, qrun_err = run([qrun], classes, mode, sends, stdin_text)
        problems = []
        if java_status != status:
            problems.append("java's status %r, the table says %r (%s)" % (java_status, status,
                                                                          java_err.strip()))
        if qrun_status != java_status:
            problems.append("status: java %r, qrun %r (%s)" % (java_status, qrun_status,
                                                             qrun_err.strip()[:400]))
        if qrun_out != java_out:
            problems.append("stdout: java %r, qrun %r" % (java_out, qrun_out))
        if problems:
            failures += 1
            print("FAIL %s: %s" % (name, "; ".join(problems)))
        else:
            print("ok %s: status %s, %d lines" % (name, qrun_status, java_out.count("\n")))
    for name, options, mode, sends, stdin_text, status, expected in QRUN_ONLY:
        out, got, err = run([qrun] + options, classes, mode, sends, stdin_text)
        if got != status or out != expected:
            failures += 1
            print("FAIL %s: status %r (want %r), stdout %r (want %r) %s" % (
                name, got, status, out, expected, err.strip()[:400]))
        else:
            print("ok %s: status %s" % (name, got))
    shutil.rmtree(WORK, ignore_errors=True)
    total = len(SCENARIOS) + len(QRUN_ONLY)
    print("%d passed, %d failed" % (total - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
