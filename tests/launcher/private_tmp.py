"""A private /tmp for the launcher's checks: a mount namespace of its own
with a fresh tmpfs on /tmp, so nothing is planted in the machine's shared
/tmp. Paths below the machine's /tmp that a run needs (a build tree there)
are bound back into the private /tmp at their own places: the machine's
/tmp stays open as descriptor 3 while the tmpfs is mounted, and each path is
bound from /proc/self/fd/3/... without canonicalising the source (which
would name the new, empty path). As a normal user the namespace is a user
namespace of its own (unshare -Urm), where the run is root."""
import os
import shlex
import subprocess

REAL_ROOT = os.getuid() == 0
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}


def kept_paths(*paths):
    """The trees below /tmp that hold these paths: for each real path there,
    its top directory under /tmp, so that a staged home whose files link
    elsewhere in the same tree (the build tree) keeps those too."""
    kept = set()
    for p in paths:
        real = os.path.realpath(p)
        if real.startswith("/tmp/"):
            kept.add("/tmp/" + real[len("/tmp/"):].split("/", 1)[0])
    return sorted(kept)


def run(script, keep=()):
    """Runs the shell script in the private /tmp, the paths of keep bound
    into it; answers the completed process (text output)."""
    bind = "".join(f"mkdir -p {shlex.quote(p)} && mount --no-canonicalize --bind "
                   f"/proc/self/fd/3{shlex.quote(p[4:])} {shlex.quote(p)} && " for p in keep)
    namespace = ["unshare", "--mount", "--propagation", "private"]
    if not REAL_ROOT:
        namespace[1:1] = ["--user", "--map-root-user"]
    setup = "exec 3</tmp && mount -t tmpfs -o mode=1777 qvm-private-tmp /tmp && " + bind + \
        "exec 3<&- && "
    return subprocess.run(namespace + ["sh", "-c", setup + script], env=ENV,
                          capture_output=True, text=True, timeout=300)
