#!/usr/bin/env python3
"""Runs the C host jnihost against the staged installation, each case in a
process of its own (one machine per process):

- the whole life of a machine, the kernel found through the marker on PATH,
  once through the kernel's invocation functions and once through the
  run-time compiler's forwarding ones: every answer on standard output, the
  program's own lines among them in order (DestroyJavaVM answers only after
  the program's non-daemon worker printed its last line), and on standard
  error only the trace that ExceptionDescribe printed;
- "vex.kill.threads.on.exit": after DestroyJavaVM the program's daemon
  thread has stopped with the option set and still runs without it;
- no marker on PATH (the kernel named to the host): JNI_CreateJavaVM
  answers -1 after the installation message, and writes null.

    check_jnihost.py <jnihost> <home> <classes>
"""
import os
import subprocess
import sys

ARGUMENTS = ["one", "two words", "", "\u00fcber \u20ac"]

# What the host prints of a machine's life (CLASSES: the class directory
# given as -Djava.class.path; -Xmx64m shows as the maximum memory). "Java
# sees" is what HostMain's describeCurrent answers on each attached thread
# (a generated name shows as Thread-<n>). The worker lists its group's live
# threads once DestroyJavaVM waits for it: the destroying thread has left
# the group before it waits.
LIFE = """default arguments 0x10008: 0
create 0x20000: -3, untouched 1
machines before: 0, count 0
create: 0
machines: 0, count 1, the same 1
second create: -5
GetEnv 0x20000: -1, env null 1
GetEnv 1.8: 0, the creator's 1
RegisterNatives: 0
add(2, 40): 42
add(MAX, 1): -2147483648
main of main: 4 arguments
  [one] 3 chars
  [two words] 9 chars
  [] 0 chars
  [\u00fcber \u20ac] 6 chars
class path CLASSES
max memory 64 MB
detach in a native method: -1
worker started, daemon false
main returned, exception 0
fail: 0, exception 1
after ExceptionDescribe, exception 0
a named thread:
  GetEnv before attaching: -2, env null 1
  attach: 0
  attach again: 0, same env 1
  GetEnv attached: 0, same env 1
  Java sees: host-worker, daemon false, group main
  detach: 0
  detach again: -2
a daemon thread:
  GetEnv before attaching: -2, env null 1
  attach: 0
  attach again: 0, same env 1
  GetEnv attached: 0, same env 1
  Java sees: host-daemon, daemon true, group main
  detach: 0
  detach again: -2
arguments of version 0x20000:
  GetEnv before attaching: -2, env null 1
  attach: 0
  attach again: 0, same env 1
  GetEnv attached: 0, same env 1
  Java sees: Thread-<n>, daemon false, group main
  detach: 0
  detach again: -2
a thread of the program's group:
  GetEnv before attaching: -2, env null 1
  attach: 0
  attach again: 0, same env 1
  GetEnv attached: 0, same env 1
  Java sees: grouped, daemon false, group host-group
  detach: 0
  detach again: -2
live threads: worker
worker done
DestroyJavaVM: 0
create after destroy: -5
machines after destroy: 0, count 1
"""

THROWN = 'Exception in thread "main" java.lang.IllegalStateException: bad input from the host'

NOT_FOUND = (
    "Fatal error: Corvantis VEX 11.00 installation cannot be found.\n\nHOW TO FIX:\n\n"
    "If you port compiled executables to other machines, please, use the CratemanII\n"
    "deployment wizard (see VEX User's Guide, \"Deployment Automation\" for details).\n\n"
    "Otherwise, include the VEX/bin directory into PATH or reinstall VEX.\n"
    # The diagnostic printer ends every message with a line break.
    "\n")

CASES = ("kernel", "compiler", "destroy elsewhere", "kill threads on exit", "no marker",
         "host without marker")
failed = set()


def expect(condition, message):
    if not condition:
        failed.add(message.split(":")[0])
        print("FAILED: " + message)


def run(host, arguments, path):
    environment = dict(os.environ)
    environment["PATH"] = path
    environment["LC_ALL"] = "C.UTF-8"
    # Under the sanitizers: the host ends with exit() after DestroyJavaVM,
    # where the leak checker would count the kernel's records that only
    # objects of the Java heap (no root region of its own) still reach.
    environment["ASAN_OPTIONS"] = environment.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    done = subprocess.run([host] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, env=environment, timeout=240)
    return done.returncode, done.stdout.decode("utf-8", "replace"), \
        done.stderr.decode("utf-8", "replace")


def check_trace(name, stderr):
    lines = stderr.splitlines()
    expect(lines[:1] == [THROWN], f"{name}: the trace's first line: {lines[:1]!r}")
    # HostMain.fail's one line makes both throwables: the cause's frame folds, as on java.
    expect("\tat HostMain.fail(HostMain.java:51)" in lines, f"{name}: no fail frame: {stderr!r}")
    expect("Caused by: java.lang.ArithmeticException: the cause" in lines,
           f"{name}: no cause: {stderr!r}")
    others = [line for line in lines[1:] if not line.startswith(("\tat ", "\t... ", "Caused by: "))]
    expect(others == [], f"{name}: other text on standard error: {others!r}")


def main():
    host, home, classes = sys.argv[1:4]
    path = f"/usr/bin:{home}/bin:/bin"
    for name, options in (("kernel", []), ("compiler", ["--via-compiler"])):
        status, out, err = run(host, options + ["main", classes] + ARGUMENTS, path)
        expect(status == 0, f"{name}: status {status}: {err!r}")
        life = LIFE.replace("CLASSES", classes)
        expect(out == life, f"{name}: standard output\n--- wanted\n{life}--- got\n{out}")
        check_trace(name, err)

    # DestroyJavaVM from a thread never attached: it attaches, leaves its
    # group and waits for the worker (the creator detached before).
    status, out, err = run(host, ["destroy-elsewhere", classes] + ARGUMENTS, path)
    life = LIFE.replace("CLASSES", classes).replace(
        "live threads: worker\nworker done\nDestroyJavaVM: 0\n",
        "the creator detaches: 0\nlive threads: worker\nworker done\n"
        "DestroyJavaVM from a new thread: 0\n")
    expect(status == 0 and out == life,
           f"destroy elsewhere: status {status}\n--- wanted\n{life}--- got\n{out}{err}")

    # "vex.kill.threads.on.exit": DestroyJavaVM cancels the program's daemon
    # thread only when the option is set.
    for kill, after in (("true", "none"), ("false", "some")):
        status, out, err = run(host, ["kill", classes, kill], path)
        wanted = f"create: 0\nticking 1\nDestroyJavaVM: 0\nticks after destroy: {after}\n"
        expect(status == 0 and out == wanted,
               f"kill threads on exit: {kill}: status {status} {out!r} {err!r}")

    # No marker on PATH: the kernel is given to the host by its file.
    kernel = f"{home}/profile1.8.0_91/jre/vexrt/libqkrn.so"
    status, out, err = run(host, ["--kernel", kernel, "create", classes], "/usr/bin:/bin")
    expect(status == 0, f"no marker: status {status}")
    expect(out == "create: -1, env null 1\n", f"no marker: {out!r}")
    expect(err == NOT_FOUND, f"no marker: standard error {err!r}")
    # The host itself finds nothing either.
    status, out, err = run(host, ["create", classes], "/usr/bin:/bin")
    expect(status == 1 and out == "no installation on PATH\n", f"host without marker: {out!r}")

    print(f"{len(CASES) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
