#!/usr/bin/env python3
"""The run's temporary directory through the staged qrun, in a private /tmp
(a mount namespace of its own with a fresh tmpfs, so nothing is planted in
the machine's shared /tmp):

- a fresh /tmp: both levels made 0700, the run's level gone after the exit;
- a planted per-user level (a link to a victim directory, a directory open
  to others, one owned by another user, a file): the start stops with
  "Unsafe temporary directory <path>: <reason>" and status 9, the victim is
  untouched and nothing else is printed (no removal warning at exit);
- a planted run level (a link named vex-<pid>, planted by a shell that then
  execs qrun under that pid): the same refusal, the link left alone;
- a stale run level holding a link to the victim and a file: emptied
  without following the link, the program runs, the level is gone after.

Skips (status 77) where no private mount namespace can be made.
"""
import os
import pwd
import shlex
import subprocess
import sys

home, classes = sys.argv[1:3]
qrun = os.path.join(home, "bin", "qrun")
user = pwd.getpwuid(os.getuid()).pw_name
parent = f"/tmp/corvantis-vex-{user}"
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def private(script):
    """Runs a shell script in a mount namespace whose /tmp is a new tmpfs
    holding /tmp/victim/precious."""
    setup = "mount -t tmpfs qvm-private-tmp /tmp && mkdir /tmp/victim && " \
            "echo keep > /tmp/victim/precious && "
    return subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                           setup + script], env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"},
                          capture_output=True, text=True, timeout=300)


def under_tmp(path):
    return os.path.realpath(path).startswith("/tmp/")


# The private /tmp would hide a build tree that lies below /tmp.
if under_tmp(qrun) or under_tmp(classes):
    print("skipped: the build tree lies below /tmp, which the private mount namespace hides")
    sys.exit(77)

probe = private("true")
if probe.returncode != 0:
    print(f"skipped: no private mount namespace ({probe.stderr.strip()})")
    sys.exit(77)

RUN = f"{shlex.quote(qrun)} -cp {shlex.quote(classes)} Hello"
# After each run: its status, then what /tmp holds, then the victim's file.
REPORT = ('echo "status $?"; find /tmp -mindepth 1 -printf "%p %m %l\\n" | sort; '
          'cat /tmp/victim/precious')
HELLO = "Hello, world!\n"
STOP = "System properties cannot be initialized\n"

result = private(f"{RUN}; {REPORT}")
expect(result.stdout == f"{HELLO}status 0\n{parent} 700 \n/tmp/victim 755 \n"
       f"/tmp/victim/precious 644 \nkeep\n" and result.stderr == "",
       f"fresh: {result.stdout!r} {result.stderr!r}")

planted_parent = [
    ("a link", "ln -s /tmp/victim {p}", "not a directory"),
    ("open to others", "mkdir -m 0777 {p}", "access mode is not 0700"),
    ("another user's", "mkdir -m 0700 {p} && chown 65534 {p}", "owned by another user"),
    ("a file", "echo x > {p}", "not a directory"),
]
for what, plant, reason in planted_parent:
    if "chown" in plant and os.getuid() != 0:
        continue
    result = private(plant.format(p=parent) + f" && {RUN}; {REPORT}")
    lines = result.stdout.splitlines()
    expect(result.stderr == f"Unsafe temporary directory {parent}: {reason}\n{STOP}" and
           lines[0] == "status 9" and lines[-1] == "keep" and
           "/tmp/victim/precious 644 " in lines and
           not any(line.startswith("/tmp/victim/") and "precious" not in line for line in lines),
           f"parent {what}: {result.stdout!r} {result.stderr!r}")

# The run level: planted for the pid qrun will have (the shell's, kept by exec).
result = private(f"mkdir -m 0700 {parent} && "
                 f"sh -c 'ln -s /tmp/victim {parent}/vex-$$; exec {RUN}'; {REPORT}")
lines = result.stdout.splitlines()
leaf_lines = [line for line in lines if line.startswith(f"{parent}/vex-")]
expect(result.stderr.startswith(f"Unsafe temporary directory {parent}/vex-") and
       result.stderr.endswith(f": not a directory\n{STOP}") and lines[0] == "status 9" and
       len(leaf_lines) == 1 and leaf_lines[0].endswith(" 777 /tmp/victim") and
       lines[-1] == "keep", f"planted run level: {result.stdout!r} {result.stderr!r}")

result = private(f"mkdir -m 0700 {parent} && "
                 f"sh -c 'mkdir -m 0700 {parent}/vex-$$ && ln -s /tmp/victim {parent}/vex-$$/link "
                 f"&& echo stale > {parent}/vex-$$/stale && exec {RUN}'; {REPORT}")
expect(result.stdout == f"{HELLO}status 0\n{parent} 700 \n/tmp/victim 755 \n"
       f"/tmp/victim/precious 644 \nkeep\n" and result.stderr == "",
       f"stale run level: {result.stdout!r} {result.stderr!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
