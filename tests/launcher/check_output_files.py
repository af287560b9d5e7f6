#!/usr/bin/env python3
"""The files the kernel writes in the working directory (the property dump
"vex.properties.dump" with -Dvex.dump.all.properties=true, the collector's
phase report "vex.timings.log" with -Dvex.gc.timings=true) through the
staged qrun, with each name planted beforehand as another user would in a
shared writable directory: a link to a victim file, a dangling link, a FIFO
with no reader, another user's file (as root) and a hard link to the victim.

The run ends normally and never blocks; the victim, the planted entry and
another user's content are untouched; what the file would have held goes to
the kernel's next place (the dump to standard error with "Failed to create
vex.properties.dump", the report to standard output). A fresh name is made
and written. The same runs again in a private /tmp (a mount namespace with
its own tmpfs; a user namespace for a normal user) with /tmp as the working
directory, where the files are made exclusively (O_EXCL).
"""
import os
import shlex
import subprocess
import sys
import tempfile

home, classes = (os.path.abspath(p) for p in sys.argv[1:3])
qrun = os.path.join(home, "bin", "qrun")
failures = []
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import private_tmp  # noqa: E402

real_root = private_tmp.REAL_ROOT
OPTIONS = "-Dvex.dump.all.properties=true -Dvex.gc.timings=true"
RUN = f"timeout 60 {shlex.quote(qrun)} {OPTIONS} -cp {shlex.quote(classes)} Hello"
DUMP, TIMINGS = "vex.properties.dump", "vex.timings.log"

PLANTS = [  # (what, shell commands planting {name} in the working directory)
    ("a link to the victim", "ln -s victim/precious {name}"),
    ("a dangling link", "ln -s victim/absent {name}"),
    ("a FIFO", "mkfifo {name}"),
    ("another user's file", "echo theirs > {name} && chown 65534 {name} && chmod 666 {name}"),
    ("a hard link to the victim", "ln victim/precious {name}"),
]


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


# Prints, after the run, its status, the victim's text and each name's kind
# and text (a regular file's first line).
REPORT = ('echo "status $?"; cat victim/precious; for f in ' + DUMP + " " + TIMINGS +
          '; do if [ -L $f ]; then echo "$f link"; elif [ -p $f ]; then echo "$f fifo"; '
          'elif [ -f $f ]; then echo "$f file $(stat -c %h $f) $(head -c 30 $f | head -1)"; '
          'else echo "$f none"; fi; done')


def check(where, run):
    """run(script) runs a shell script in a working directory holding
    victim/precious (text "keep")."""
    fresh = run(f"{RUN}; {REPORT}")
    lines = fresh.stdout.splitlines()
    expect(fresh.returncode == 0 and lines[:3] == ["Hello, world!", "status 0", "keep"] and
           lines[3] == f"{DUMP} file 1 Defined system properties:" and
           lines[4].startswith(f"{TIMINGS} file 1 ") and len(lines[4]) > len(TIMINGS) + 8 and
           fresh.stderr == "",
           f"{where}, fresh names: {fresh.stdout!r} {fresh.stderr!r}")
    for what, plant in PLANTS:
        if "chown" in plant and not real_root:
            continue
        script = " && ".join(plant.format(name=n) for n in (DUMP, TIMINGS))
        result = run(f"{script} && {RUN}; {REPORT}")
        lines = result.stdout.splitlines()
        kind = {"a link to the victim": "link", "a dangling link": "link", "a FIFO": "fifo",
                "another user's file": "file 1 theirs",
                "a hard link to the victim": "file 3 keep"}[what]
        expect(lines[:1] == ["Hello, world!"] and "status 0" in lines and
               lines[-3:] == ["keep", f"{DUMP} {kind}", f"{TIMINGS} {kind}"] and
               # The report printed between Hello's line and the status.
               lines.index("status 0") > 1 and
               result.stderr.startswith(f"Failed to create {DUMP}. Tried to print there: "
                                        "Defined system properties:"),
               f"{where}, {what}: {result.stdout!r} {result.stderr!r}")


def in_directory(script):
    with_victim = "mkdir victim && echo keep > victim/precious && " + script
    with tempfile.TemporaryDirectory() as work:
        return subprocess.run(["sh", "-c", with_victim], cwd=work, capture_output=True,
                              text=True, env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"},
                              timeout=300)


check("the working directory", in_directory)

def in_private_tmp(script):
    return private_tmp.run("cd /tmp && mkdir victim && echo keep > victim/precious && " + script,
                           private_tmp.kept_paths(home, classes))


if in_private_tmp("true").returncode == 0:
    check("/tmp", in_private_tmp)
else:
    print("no private mount namespace: the /tmp runs are left out")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
