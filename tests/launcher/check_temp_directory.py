#!/usr/bin/env python3
"""The run's temporary directory through the staged qrun, in a private /tmp
(tests/launcher/private_tmp.py: a mount namespace of its own with a fresh
tmpfs, so nothing is planted in the machine's shared /tmp). A build tree
below /tmp is bound back into the private /tmp at its own path, so the check
runs wherever the tree lies; as a normal user the namespace is a user
namespace of its own (unshare -Urm).

- a fresh /tmp: both levels made 0700, the run's level gone after the exit;
- a planted per-user level (a link to a victim directory, a directory open
  to others, one owned by another user, a file) or a planted run level (a
  link named vex-<pid>, planted by a shell that then execs qrun under that
  pid): refused and never entered; the run goes on in a fresh private
  directory (/tmp/corvantis-vex-<user>-XXXXXX/vex-<pid>) with one warning
  naming the refused path, and that directory is gone after the exit while
  the planted level and the victim stay as they were;
- the private directory goes where -Djava.io.tmpdir names, else where
  TMPDIR names;
- a stale run level holding a link to the victim and a file: emptied
  without following the link, the program runs, the level is gone after;
- the run directories of dead processes (vex-<pid> of a pid that no longer
  runs) are removed at the next start without following their links; a
  living process's directory stays;
- a uid without a password-database entry runs (as with java), its
  per-user level named by the number;
- a deleted working directory: the start stops with the reason, as java's
  does.

Skips (status 77) where no private mount namespace can be made.
"""
import os
import pwd
import shlex
import shutil
import sys

home, classes = (os.path.abspath(p) for p in sys.argv[1:3])
qrun = os.path.join(home, "bin", "qrun")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import private_tmp  # noqa: E402

real_root = private_tmp.REAL_ROOT
# In a user namespace of its own the run is root there.
user = pwd.getpwuid(os.getuid()).pw_name if real_root else "root"
parent = f"/tmp/corvantis-vex-{user}"
failures = []
java = shutil.which("java")


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


kept = private_tmp.kept_paths(home, classes)


def private(script):
    """Runs a shell script in the private /tmp, holding
    /tmp/victim/precious (and the bound build tree)."""
    return private_tmp.run("mkdir /tmp/victim && echo keep > /tmp/victim/precious && " + script,
                           kept)


probe = private("true")
if probe.returncode != 0:
    print(f"skipped: no private mount namespace ({probe.stderr.strip()})")
    sys.exit(77)

RUN = f"{shlex.quote(qrun)} -cp {shlex.quote(classes)} Hello"
# After each run: its status, then what /tmp holds (the bound tree left
# out), then the victim's file.
PRUNE = "".join(f" -path {shlex.quote(p)} -prune -o" for p in kept)
REPORT = (f'echo "status $?"; find /tmp -mindepth 1{PRUNE} -printf "%p %m %l\\n" | sort; '
          f'cat /tmp/victim/precious')
HELLO = "Hello, world!\n"
STOP = "System properties cannot be initialized\n"
VICTIM = "/tmp/victim 755 \n/tmp/victim/precious 644 \n"


def listing(result):
    """The report's lines but the bound tree's own mount points."""
    return [line for line in result.stdout.splitlines()
            if not any(p.startswith(line.split(" ")[0] + "/") or line.split(" ")[0] == p
                       for p in kept)]


result = private(f"{RUN}; {REPORT}")
expect(listing(result) == ["Hello, world!", "status 0", f"{parent} 700 ", "/tmp/victim 755 ",
                           "/tmp/victim/precious 644 ", "keep"] and result.stderr == "",
       f"fresh: {result.stdout!r} {result.stderr!r}")


def warned(stderr, refused, reason, base="/tmp"):
    """One warning naming the refused path and the private directory."""
    prefix = f"Warning: unsafe temporary directory {refused}: {reason}; using " \
             f"{base}/corvantis-vex-{user}-"
    return stderr.startswith(prefix) and stderr.count("\n") == 1 and \
        stderr.endswith(" instead\n") and "/vex-" in stderr


planted_parent = [
    ("a link", "ln -s /tmp/victim {p}", "not a directory", f"{parent} 777 /tmp/victim"),
    ("open to others", "mkdir -m 0777 {p}", "access mode is not 0700", f"{parent} 777 "),
    ("another user's", "mkdir -m 0700 {p} && chown 65534 {p}", "owned by another user",
     f"{parent} 700 "),
    ("a file", "echo x > {p}", "not a directory", f"{parent} 644 "),
]
for what, plant, reason, stays in planted_parent:
    if "chown" in plant and not real_root:
        continue
    result = private(plant.format(p=parent) + f" && {RUN}; {REPORT}")
    expect(warned(result.stderr, parent, reason) and
           listing(result) == ["Hello, world!", "status 0", stays, "/tmp/victim 755 ",
                               "/tmp/victim/precious 644 ", "keep"],
           f"parent {what}: {result.stdout!r} {result.stderr!r}")

# The private directory where TMPDIR names.
result = private(f"mkdir /tmp/elsewhere && ln -s /tmp/victim {parent} && "
                 f"TMPDIR=/tmp/elsewhere {RUN}; {REPORT}")
expect(warned(result.stderr, parent, "not a directory", "/tmp/elsewhere") and
       listing(result) == ["Hello, world!", "status 0", f"{parent} 777 /tmp/victim",
                           "/tmp/elsewhere 755 ", "/tmp/victim 755 ",
                           "/tmp/victim/precious 644 ", "keep"],
       f"TMPDIR: {result.stdout!r} {result.stderr!r}")

# java.io.tmpdir given on the command line wins over TMPDIR.
RUN_TMPDIR = f"{shlex.quote(qrun)} -Djava.io.tmpdir=/tmp/given -cp {shlex.quote(classes)} Hello"
result = private(f"mkdir /tmp/elsewhere /tmp/given && ln -s /tmp/victim {parent} && "
                 f"TMPDIR=/tmp/elsewhere {RUN_TMPDIR}; {REPORT}")
expect(warned(result.stderr, parent, "not a directory", "/tmp/given") and
       listing(result) == ["Hello, world!", "status 0", f"{parent} 777 /tmp/victim",
                           "/tmp/elsewhere 755 ", "/tmp/given 755 ", "/tmp/victim 755 ",
                           "/tmp/victim/precious 644 ", "keep"],
       f"java.io.tmpdir: {result.stdout!r} {result.stderr!r}")

# The run level: planted for the pid qrun will have (the shell's, kept by exec).
result = private(f"mkdir -m 0700 {parent} && "
                 f"sh -c 'ln -s /tmp/victim {parent}/vex-$$; exec {RUN}'; {REPORT}")
lines = listing(result)
leaf_lines = [line for line in lines if line.startswith(f"{parent}/vex-")]
expect(result.stderr.startswith(f"Warning: unsafe temporary directory {parent}/vex-") and
       ": not a directory; using /tmp/corvantis-vex-" in result.stderr and
       lines[:2] == ["Hello, world!", "status 0"] and len(leaf_lines) == 1 and
       leaf_lines[0].endswith(" 777 /tmp/victim") and lines[-1] == "keep" and
       not any(line.startswith(f"{parent}-") for line in lines),
       f"planted run level: {result.stdout!r} {result.stderr!r}")

result = private(f"mkdir -m 0700 {parent} && "
                 f"sh -c 'mkdir -m 0700 {parent}/vex-$$ && ln -s /tmp/victim {parent}/vex-$$/link "
                 f"&& echo stale > {parent}/vex-$$/stale && exec {RUN}'; {REPORT}")
expect(listing(result) == ["Hello, world!", "status 0", f"{parent} 700 ", "/tmp/victim 755 ",
                           "/tmp/victim/precious 644 ", "keep"] and result.stderr == "",
       f"stale run level: {result.stdout!r} {result.stderr!r}")

# A dead run's directory (the pid of a shell that has ended) and a living
# one's (pid 1, this namespace's first process or init).
result = private(f"mkdir -m 0700 {parent} && dead=$(sh -c 'echo $$') && "
                 f"mkdir -m 0700 {parent}/vex-$dead {parent}/vex-1 && "
                 f"ln -s /tmp/victim {parent}/vex-$dead/link && "
                 f"ln -s /tmp/victim/precious {parent}/vex-$dead/file && {RUN}; {REPORT}")
expect(listing(result) == ["Hello, world!", "status 0", f"{parent} 700 ", f"{parent}/vex-1 700 ",
                           "/tmp/victim 755 ", "/tmp/victim/precious 644 ", "keep"] and
       result.stderr == "", f"dead runs: {result.stdout!r} {result.stderr!r}")

# A uid that the password database does not know (only real root can take one).
if real_root and shutil.which("setpriv") is not None:
    stranger = 54321
    while True:
        try:
            pwd.getpwuid(stranger)
            stranger += 1
        except KeyError:
            break
    result = private(f"setpriv --reuid={stranger} --regid={stranger} --clear-groups {RUN}; "
                     f"{REPORT}")
    expect(listing(result) == ["Hello, world!", "status 0", f"/tmp/corvantis-vex-{stranger} 700 ",
                               "/tmp/victim 755 ", "/tmp/victim/precious 644 ", "keep"] and
           result.stderr == "", f"no passwd entry: {result.stdout!r} {result.stderr!r}")

# A deleted working directory: both refuse to start, each with its reason.
result = private(f"mkdir /tmp/gone && cd /tmp/gone && rmdir /tmp/gone && {RUN}; {REPORT}")
expect(result.stdout.startswith("status 9\n") and result.stderr ==
       "Could not determine the current working directory: No such file or directory\n" + STOP,
       f"deleted working directory: {result.stdout!r} {result.stderr!r}")
if java is not None:
    oracle = private(f"mkdir /tmp/gone && cd /tmp/gone && rmdir /tmp/gone && "
                     f"{shlex.quote(java)} -cp {shlex.quote(classes)} Hello; echo \"status $?\"")
    expect(oracle.stdout.endswith("status 1\n") and
           "working directory" in oracle.stdout + oracle.stderr,
           f"java in a deleted working directory: {oracle.stdout!r} {oracle.stderr!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
