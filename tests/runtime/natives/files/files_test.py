#!/usr/bin/env python3
"""java.io.File over prepared trees, on java 17 and on the staged qrun (FileTree.java):
links (followed, broken, a loop, deleted and renamed as links), the listing in the
directory's own order, modes as root and as an unprivileged user, deleteOnExit after
System.exit and at the normal end, and qrun's I/O trace lines (-Dvex.io.trace=true).

    files_test.py <java> <qrun> <classes>
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

NOBODY = 65534


def run(command, cwd, as_nobody=False):
    kwargs = {}
    if as_nobody:
        def drop():
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)
        kwargs["preexec_fn"] = drop
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          stdin=subprocess.DEVNULL, timeout=120, cwd=cwd,
                          env={"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}, **kwargs)
    return done.returncode, done.stdout.decode("utf-8", "replace"), \
        done.stderr.decode("utf-8", "replace")


def make_links(d):
    os.mkdir(os.path.join(d, "real"))
    with open(os.path.join(d, "real", "inner"), "w") as f:
        f.write("inner")
    with open(os.path.join(d, "file"), "w") as f:
        f.write("0123456789")
    os.utime(os.path.join(d, "file"), (1400000000, 1400000000))
    os.symlink("file", os.path.join(d, "filelink"))
    os.symlink("real", os.path.join(d, "dirlink"))
    os.symlink("nowhere", os.path.join(d, "broken"))
    os.symlink("loop", os.path.join(d, "loop"))
    # Enough names that the directory's order is not the order of creation.
    for i in range(40):
        open(os.path.join(d, "n%02d" % ((i * 17) % 40)), "w").close()


def make_perms(d):
    for mode in (0o000, 0o444, 0o644, 0o755, 0o111, 0o222):
        path = os.path.join(d, "m%03o" % mode)
        with open(path, "w") as f:
            f.write("x")
        os.chmod(path, mode)
    os.mkdir(os.path.join(d, "locked"))
    open(os.path.join(d, "locked", "f"), "w").close()
    os.chmod(os.path.join(d, "locked"), 0o555)


def make_names(d):
    # UTF-8 names within and beyond the BMP, and names that are not UTF-8 at all.
    for name in ("\u00e9".encode(), "x\U0001F600".encode(), "\u20ac\u4e2d".encode(),
                 b"bad\xff\xfe", b"cut\xe2\x82", b"over\xc0\xaf", b"sur\xed\xa0\x80"):
        open(os.path.join(os.fsencode(d), name), "w").close()
    # Seeded byte strings over the bytes where decoders differ: leads, continuations at their
    # range ends, bytes that never occur in UTF-8.
    rng = random.Random(43)
    alphabet = b"A\x80\x8f\x90\x9f\xa0\xbf\xc0\xc2\xdf\xe0\xed\xef\xf0\xf4\xf5\xff"
    for i in range(80):
        name = b"r%02d" % i + bytes(rng.choice(alphabet) for _ in range(rng.randint(1, 6)))
        open(os.path.join(os.fsencode(d), name), "w").close()


def make_trace(d):
    os.mkdir(os.path.join(d, "sub"))
    os.mkdir(os.path.join(d, "100%"))
    open(os.path.join(d, "sub", "one"), "w").close()
    open(os.path.join(d, "file"), "w").close()


def make_exit(d):
    os.mkdir(os.path.join(d, "sub"))
    for name in ("a", "sub/inner", "kept"):
        open(os.path.join(d, name), "w").close()


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAILED: " + what)


def whole_seconds(d):
    """Every time in the tree on a whole second: Java 8 reads modification times in seconds,
    java 17 in milliseconds (the "time" run checks that difference itself)."""
    for root, dirs, files in os.walk(d):
        for name in dirs + files:
            path = os.path.join(root, name)
            if not os.path.islink(path):
                os.utime(path, (1400000000, 1400000000))


def tree_state(d):
    state = []
    for root, dirs, files in os.walk(os.fsencode(d)):
        for name in sorted(dirs + files):
            path = os.path.join(root, name)
            st = os.lstat(path)
            size = st.st_size if os.path.isfile(path) and not os.path.islink(path) else 0
            state.append((os.path.relpath(path, os.fsencode(d)), oct(st.st_mode), size))
    return sorted(state)


def same_tree_runs(checks, work, java, qrun, classes, mode, make, as_nobody=False):
    """Each runtime on a fresh copy of the same tree (the copy keeps the directory order by
    being made by the same steps in a new directory, so the listing is compared through
    each runtime's own listing of its own tree against `ls -U`)."""
    results = []
    for name, launcher in (("java", [java, "-XX:-ShowCodeDetailsInExceptionMessages"]),
                           ("qrun", [qrun])):
        d = os.path.join(work, "%s-%s" % (mode, name))
        os.mkdir(d)
        make(d)
        whole_seconds(d)
        if as_nobody:
            os.chown(work, NOBODY, NOBODY)
            os.chmod(d, 0o777)
        order = subprocess.run(["ls", "-U", "-a", d], stdout=subprocess.PIPE,
                               check=True).stdout.decode("utf-8", "replace").split()
        order = [n for n in order if n not in (".", "..")]
        status, out, err = run(launcher + ["-cp", classes, "FileTree", mode, d], work,
                               as_nobody)
        # The listing line is the directory's own order, which differs between two trees.
        lines = out.splitlines()
        if lines and lines[0].startswith("list "):
            checks.check(lines[0] == "list " + ",".join(order),
                         "%s %s: listing in the directory's order\n  %s\n  ls -U: %s"
                         % (mode, name, lines[0], ",".join(order)))
            lines = lines[1:]
        results.append((status, lines, err, d))
    (js, jl, je, jd), (qs, ql, qe, qd) = results
    # What the runs changed is alike: the same names, kinds, modes and sizes in both trees.
    checks.check(tree_state(jd) == tree_state(qd),
                 "%s: the trees after the runs\n  java %s\n  qrun %s"
                 % (mode, tree_state(jd), tree_state(qd)))
    checks.check(js == 0 and len(jl) > 0, "%s: java ran (%d)\n%s" % (mode, js, je))
    checks.check(ql == jl and qs == js,
                 "%s%s: qrun as java\n--- java (%d)\n%s\n--- qrun (%d)\n%s\n%s"
                 % (mode, " as nobody" if as_nobody else "", js, "\n".join(jl), qs,
                    "\n".join(ql), qe))
    return results


def main():
    java, qrun, classes = sys.argv[1:4]
    checks = Checks()
    work = tempfile.mkdtemp(prefix="files-test-")
    try:
        os.chmod(work, 0o755)
        same_tree_runs(checks, work, java, qrun, classes, "links", make_links)
        same_tree_runs(checks, work, java, qrun, classes, "perms", make_perms)
        for _, _, _, d in same_tree_runs(checks, work, java, qrun, classes, "names",
                                         make_names):
            # Both runtimes wrote the names in UTF-8, a lone surrogate as '?'.
            made = sorted(n for n in os.listdir(os.fsencode(d))
                          if n.startswith(b"made") or n.startswith(b"lone"))
            checks.check(made == [b"lone?", b"made\xf0\x9f\x98\x80"],
                         "names written in %s: %r" % (d, made))
        if os.geteuid() == 0:
            nobody = os.path.join(work, "nobody")
            os.mkdir(nobody)
            os.chmod(nobody, 0o777)
            same_tree_runs(checks, nobody, java, qrun, classes, "perms", make_perms,
                           as_nobody=True)

        # deleteOnExit: after System.exit (status 3) and when main returns, the application's
        # hooks first (they still see the files), then the files in reverse order of
        # registration, so that a directory registered before its content goes too.
        for mode, status in (("exit", 3), ("end", 0)):
            for name, launcher in (("java", [java]), ("qrun", [qrun])):
                d = os.path.join(work, "%s-%s" % (mode, name))
                os.mkdir(d)
                make_exit(d)
                got = run(launcher + ["-cp", classes, "FileTree", mode, d], work)
                checks.check(got[0] == status and got[1] == "hook sees true\n",
                             "%s %s: status %d, output %r %s" % (mode, name, got[0], got[1],
                                                                 got[2]))
                checks.check(sorted(os.listdir(d)) == ["kept"],
                             "%s %s: left %s" % (mode, name, sorted(os.listdir(d))))

        # Modification times in whole seconds, as Java 8 reads them (java 17 keeps the
        # milliseconds); setLastModified keeps the milliseconds on disk.
        d = os.path.join(work, "time")
        os.mkdir(d)
        open(os.path.join(d, "file"), "w").close()
        os.utime(os.path.join(d, "file"), ns=(1400000000789000000, 1400000000789000000))
        seen = [run(launcher + ["-cp", classes, "FileTree", "time", d], work)[1]
                for launcher in ([java], [qrun])]
        checks.check(seen == ["1400000000789\n", "1400000000000\n"],
                     "times: java %r, qrun %r" % tuple(seen))

        # The trace: one line per listing and per canonicalization, on standard output among
        # the program's lines, a '%' printed as it is; java prints the program's lines alone.
        d = os.path.join(work, "trace")
        os.mkdir(d)
        make_trace(d)
        base = os.path.realpath(d)
        plain = run([java, "-cp", classes, "FileTree", "trace", d], work)
        traced = run([qrun, "-Dvex.io.trace=true", "-cp", classes, "FileTree", "trace", d], work)
        want = [
            '[I/O TRACE] canonicalize("%s") = "%s"' % (base, base),
            '[I/O TRACE] canonicalize("%s/sub/../file") = "%s/file"' % (base, base),
            "~/file",
            '[I/O TRACE] FileSystem.list()("%s/file") = "null"' % d,
            "true",
            '[I/O TRACE] FileSystem.list()("%s/sub") = "[one]"' % d,
            "1",
            '[I/O TRACE] FileSystem.list()("%s/100%%") = "[]"' % d,
            "0",
        ]
        checks.check(traced[0] == 0 and traced[1].splitlines() == want,
                     "trace lines\n--- want\n%s\n--- got (%d)\n%s%s"
                     % ("\n".join(want), traced[0], traced[1], traced[2]))
        untraced = [line for line in traced[1].splitlines() if not line.startswith("[I/O")]
        checks.check(plain[0] == 0 and untraced == plain[1].splitlines(),
                     "trace: the program's lines as java's\n%s\n%s" % (plain[1], traced[1]))
        quiet = run([qrun, "-cp", classes, "FileTree", "trace", d], work)
        checks.check(quiet[1] == plain[1], "no trace by default\n" + quiet[1])
    finally:
        for root, dirs, _ in os.walk(work):
            for name in dirs:
                os.chmod(os.path.join(root, name), 0o755)
        shutil.rmtree(work)
    print("%d passed, %d failed" % (checks.passed, checks.failed))
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
