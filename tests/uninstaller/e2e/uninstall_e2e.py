#!/usr/bin/env python3
"""End-to-end checks of the uninstall program on real trees.

Usage: uninstall_e2e.py <uninstall binary> <group> <locale dir>

Every case builds its own tree under a fresh 0755 mkdtemp parent: a copy of
the program and an install.log encoded by iconv as UTF-32LE. It runs the
program with a timeout and checks the exit status, the exact output and the
tree afterwards.
"""
import fcntl
import hashlib
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

PROGRAM = None
LOCALE_DIR = None
PRODUCT = "Test Product"
PROMPT_EN = ("Are you sure you want to completely remove Test Product from your "
             "computer (yes/no)?: ")
DONE_EN = "All components of Test Product were successfully removed from your computer.\n"
NOBODY = 65534

FAILURES = []
SKIP_STATUS = 77  # reported to CTest as a skipped test


class Skipped(Exception):
    pass


def skip(reason):
    raise Skipped(reason)


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def log_text(items, product=PRODUCT, language=1, hook="", count=None, header="Install Log File, v2.2"):
    lines = [header, product, "", hook, "", str(language), str(len(items) if count is None else count)]
    lines += ["%s %s" % item for item in items]
    return "\n".join(lines) + "\n"


def encode_utf32(text):
    """UTF-32LE through iconv, as the packaging tool's log is."""
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", "UTF-32LE"], input=text.encode("utf-8"),
                          stdout=subprocess.PIPE, check=True).stdout


class Tree:
    def __init__(self, items=None, raw_log=None, **log_args):
        self.parent = tempfile.mkdtemp(prefix="uninstall-e2e-")
        os.chmod(self.parent, 0o755)
        self.root = os.path.join(self.parent, "app dir")
        os.mkdir(self.root)
        self.program = os.path.join(self.root, "uninstall")
        shutil.copy2(PROGRAM, self.program)
        if raw_log is not None:
            self.write_log(raw_log)
        elif items is not None:
            self.write_log(encode_utf32(log_text(items, **log_args)))

    def write_log(self, data):
        with open(os.path.join(self.root, "install.log"), "wb") as f:
            f.write(data)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def make_file(self, relative, content="data\n", mode=None):
        full = self.path(relative)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(content)
        if mode is not None:
            os.chmod(full, mode)
        return full

    def cleanup(self):
        subprocess.run(["chmod", "-R", "u+rwx", self.parent], stderr=subprocess.DEVNULL)
        shutil.rmtree(self.parent, ignore_errors=True)


def run(tree, args=(), stdin_text=None, env=None, stdin=None, program=None, cwd=None, user=None,
        timeout=30):
    command = [program or tree.program] + list(args)
    if user is not None:
        command = ["setpriv", "--reuid", str(user), "--regid", str(user), "--clear-groups"] + command
    environment = {"PATH": "/usr/bin:/bin", "LANG": "C"}
    if env:
        environment.update(env)
    if stdin is None:
        stdin = subprocess.PIPE if stdin_text is not None else subprocess.DEVNULL
    result = subprocess.run(command, input=stdin_text.encode() if stdin_text is not None else None,
                            stdin=None if stdin_text is not None else stdin, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=environment, cwd=cwd or tree.parent,
                            timeout=timeout)
    return result.returncode, result.stdout, result.stderr


def exists(path):
    return os.path.lexists(path)


# ---------------------------------------------------------------- confirmation

def group_confirmation():
    items = [("file", "data/a.txt"), ("directory", "data")]

    def fresh():
        tree = Tree(items)
        tree.make_file("data/a.txt")
        return tree

    for args in (["-batch"], ["first", "-batch"], ["-batch", "last"], ["x", "-batch", "y"]):
        tree = fresh()
        status, out, _ = run(tree, args)
        check(status == 0, "batch %s: status %d" % (args, status))
        check(out.decode() == DONE_EN, "batch %s: output %r" % (args, out))
        check(not exists(tree.path("data")), "batch %s: data remains" % args)
        tree.cleanup()

    for args in (["--batch"], ["batch"], ["-BATCH"], []):
        tree = fresh()
        status, out, _ = run(tree, args, stdin_text="no\n")
        check(status == 0 and out.decode() == PROMPT_EN, "%s asks: %d %r" % (args, status, out))
        check(exists(tree.path("data/a.txt")), "%s: tree not intact" % args)
        tree.cleanup()

    for answer in ("no\n", "NO\n", "No\n"):
        tree = fresh()
        status, out, _ = run(tree, stdin_text=answer)
        check(status == 0 and out.decode() == PROMPT_EN, "answer %r: %d %r" % (answer, status, out))
        check(exists(tree.path("data/a.txt")), "answer %r: tree not intact" % answer)
        tree.cleanup()

    tree = fresh()
    status, out, _ = run(tree, stdin_text="maybe\ny\nYES\n")
    check(status == 0, "maybe/y/YES status %d" % status)
    check(out.decode() == PROMPT_EN * 3 + DONE_EN, "maybe/y/YES output %r" % out)
    check(not exists(tree.path("data")), "maybe/y/YES: not removed")
    tree.cleanup()

    # No answer: end of input at once, or standard input closed.
    tree = fresh()
    status, out, _ = run(tree, stdin=subprocess.DEVNULL)
    check(status == 255 and out.decode() == PROMPT_EN + "\n", "/dev/null: %d %r" % (status, out))
    check(exists(tree.path("data/a.txt")), "/dev/null: tree not intact")
    status, out, _ = run(tree, program="/bin/sh", args=["-c", 'exec "$0" 0<&-', tree.program])
    check(status == 255 and out.decode() == PROMPT_EN + "\n", "0<&-: %d %r" % (status, out))
    check(exists(tree.path("data/a.txt")), "0<&-: tree not intact")
    # A line that is not valid text in the locale matches neither word.
    status, out, _ = run(tree, stdin_text="\udcff".encode("utf-8", "surrogateescape").decode("latin-1") + "\nno\n",
                         env={"LANG": "C.UTF-8"})
    check(status == 0 and out.decode() == PROMPT_EN * 2, "invalid line: %d %r" % (status, out))
    tree.cleanup()

    # Started through a symbolic link elsewhere: the log beside the real file.
    tree = fresh()
    elsewhere = tempfile.mkdtemp()
    link = os.path.join(elsewhere, "uninstall")
    os.symlink(tree.program, link)
    with open(os.path.join(elsewhere, "install.log"), "wb") as f:
        f.write(encode_utf32(log_text([], product="Wrong Product")))
    status, out, _ = run(tree, ["-batch"], program=link, cwd=elsewhere)
    check(status == 0 and out.decode() == DONE_EN, "symlink: %d %r" % (status, out))
    check(not exists(tree.path("data")), "symlink: not removed")
    shutil.rmtree(elsewhere)
    tree.cleanup()

    group_confirmation_tmux()


def group_confirmation_tmux():
    if shutil.which("tmux") is None:
        check(False, "tmux is not installed")
        return
    tree = Tree([("file", "data/a.txt"), ("directory", "data")])
    tree.make_file("data/a.txt")
    session = "uninstall-e2e-%d" % os.getpid()
    socket = os.path.join(tree.parent, "tmux.sock")
    tmux = ["tmux", "-S", socket]
    done = os.path.join(tree.parent, "status")
    subprocess.run(tmux + ["new-session", "-d", "-s", session, "-x", "200", "-y", "20",
                           "sh -c '\"$0\"; echo $? > \"$1\"' '%s' '%s'" % (tree.program, done)],
                   check=True, env={"PATH": "/usr/bin:/bin", "LANG": "C", "TERM": "xterm"})
    try:
        deadline = time.time() + 20
        screen = ""
        while time.time() < deadline:
            screen = subprocess.run(tmux + ["capture-pane", "-p", "-t", session],
                                    stdout=subprocess.PIPE).stdout.decode()
            if "(yes/no)?:" in screen:
                break
            time.sleep(0.05)
        check("Are you sure you want to completely remove Test Product" in screen,
              "tmux: no prompt before input: %r" % screen)
        subprocess.run(tmux + ["send-keys", "-t", session, "yes", "Enter"], check=True)
        while time.time() < deadline and not os.path.exists(done):
            time.sleep(0.05)
        check(os.path.exists(done) and open(done).read().strip() == "0", "tmux: status")
        check(not exists(tree.path("data")), "tmux: not removed")
    finally:
        subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        tree.cleanup()


# ------------------------------------------------------------------- languages

LOCALES = {
    # name: (charset, yes word, no word)
    "en_US.UTF-8": ("utf-8", "yes", "no"),
    "de_DE.UTF-8": ("utf-8", "ja", "nein"),
    "fr_FR.UTF-8": ("utf-8", "oui", "non"),
    "ru_RU.UTF-8": ("utf-8", "yes", "no"),
    "ja_JP.UTF-8": ("utf-8", "yes", "no"),
    "pl_PL.UTF-8": ("utf-8", "yes", "no"),
    "es_ES.UTF-8": ("utf-8", "SÍ", "no"),
    "it_IT.UTF-8": ("utf-8", "Si", "No"),
    "pt_BR.UTF-8": ("utf-8", "sim", "não"),
}


def ensure_locales():
    """Generates the test locales once into LOCALE_DIR (used through LOCPATH)."""
    os.makedirs(LOCALE_DIR, exist_ok=True)
    wanted = [(name.split(".")[0], "UTF-8", name) for name in LOCALES]
    wanted.append(("de_DE", "ISO-8859-1", "de_DE.ISO-8859-1"))
    with open(os.path.join(LOCALE_DIR, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        for source, charset, name in wanted:
            target = os.path.join(LOCALE_DIR, name)
            if os.path.isdir(target):
                continue
            # Written under another name and renamed when whole: a run
            # stopped part way (a test timeout) leaves no half locale that
            # later runs would take for a complete one.
            partial = target + ".partial"
            shutil.rmtree(partial, ignore_errors=True)
            result = subprocess.run(["localedef", "-i", source, "-f", charset, partial],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if not os.path.isdir(partial):
                check(False, "localedef %s failed: %s" % (name, result.stdout.decode()))
                continue
            os.rename(partial, target)


def locale_env(name):
    return {"LOCPATH": LOCALE_DIR, "LANG": name}


def group_languages():
    ensure_locales()
    items = [("file", "data/a.txt"), ("directory", "data")]
    prompts = {}
    for name, (charset, yes, no) in LOCALES.items():
        tree = Tree(items, language=1)
        tree.make_file("data/a.txt")
        status, out, _ = run(tree, stdin_text="%s\n" % no, env=locale_env(name))
        try:
            prompt = out.decode(charset)
        except UnicodeDecodeError:
            prompt = None
        check(prompt is not None and PRODUCT in prompt, "%s: prompt %r" % (name, out))
        check(status == 0 and exists(tree.path("data/a.txt")), "%s: no word removed" % name)
        prompts[name] = prompt
        status, out, _ = run(tree, stdin_text="%s\n" % yes, env=locale_env(name))
        check(status == 0 and not exists(tree.path("data")), "%s: yes word %r kept the tree (%d %r)"
              % (name, yes, status, out))
        tree.cleanup()
    check(len(set(prompts.values())) == len(LOCALES), "prompts are not all different")

    # English yes under German asks again.
    tree = Tree(items)
    tree.make_file("data/a.txt")
    status, out, _ = run(tree, stdin_text="yes\nja\n", env=locale_env("de_DE.UTF-8"))
    text = out.decode()
    check(status == 0 and text.count("(ja/nein)?: ") == 2, "German yes: %r" % text)
    tree.cleanup()

    # A missing log reports in the locale's language.
    for name, caption in (("de_DE.UTF-8", "Schwerwiegender Fehler: "), ("fr_FR.UTF-8", "Erreur Grave: ")):
        tree = Tree()
        status, out, _ = run(tree, ["-batch"], env=locale_env(name))
        check(status == 255 and out.decode().startswith(caption), "%s missing log: %r" % (name, out))
        tree.cleanup()

    # Language 5 (German) by locale encoding; language 3 (Russian) falls back.
    german_prompt = "Möchten Sie Test Product wirklich vollständig von Ihrem Computer entfernen (ja/nein)?: "
    cases = [
        (5, {"LANG": "C"}, PROMPT_EN.encode()),
        (5, {"LANG": "C.UTF-8"}, german_prompt.encode("utf-8")),
        (5, locale_env("de_DE.ISO-8859-1"), german_prompt.encode("latin-1")),
        (3, locale_env("de_DE.ISO-8859-1"), PROMPT_EN.encode()),
        (3, {"LANG": "xx_YY.UTF-8"}, PROMPT_EN.encode()),
    ]
    for language, env, expected in cases:
        tree = Tree(items, language=language)
        status, out, _ = run(tree, stdin_text="no\nnein\n", env=env)
        check(status == 0 and out in (expected, expected * 2), "language %d under %s: %r" % (language, env, out))
        tree.cleanup()


# --------------------------------------------------------------------- running

def running_report(paths):
    return ("Severe error: The following executables are still running:\n\n" +
            "".join(p + "\n" for p in paths) +
            "\nPlease, exit the respective applications and try again.\n")


def start(path, *args):
    process = subprocess.Popen([path] + list(args), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    deadline = time.time() + 10
    while time.time() < deadline:  # until the process runs the program
        try:
            if os.stat("/proc/%d/exe" % process.pid).st_ino == os.stat(path).st_ino:
                break
        except OSError:
            pass
        time.sleep(0.01)
    return process


def group_running():
    items = [("file", "bin/app"), ("directory", "bin")]

    def fresh():
        tree = Tree(items)
        os.makedirs(tree.path("bin"))
        shutil.copy2("/bin/sleep", tree.path("bin/app"))
        return tree

    tree = fresh()
    process = start(tree.path("bin/app"), "60")
    status, out, _ = run(tree, ["-batch"])
    check(status == 255, "running: status %d" % status)
    check(out.decode() == running_report(["bin/app"]), "running: output %r" % out)
    check(exists(tree.path("bin/app")) and process.poll() is None, "running: tree or process gone")
    process.kill()
    process.wait()
    status, out, _ = run(tree, ["-batch"])
    check(status == 0 and out.decode() == DONE_EN and not exists(tree.path("bin")),
          "after kill: %d %r" % (status, out))
    tree.cleanup()

    # Started only through a hard link outside the tree.
    tree = fresh()
    link = os.path.join(tree.parent, "hardlink")
    os.link(tree.path("bin/app"), link)
    process = start(link, "60")
    status, out, _ = run(tree, ["-batch"])
    check(status == 255 and out.decode() == running_report(["bin/app"]),
          "hard link: %d %r" % (status, out))
    process.kill()
    process.wait()
    tree.cleanup()

    # Not counted: a copy running elsewhere, a script run by its interpreter,
    # and the uninstaller itself when the log names it.
    tree = Tree([("file", "bin/app"), ("file", "bin/script.sh"), ("file", "uninstall"),
                 ("directory", "bin")])
    os.makedirs(tree.path("bin"))
    shutil.copy2("/bin/sleep", tree.path("bin/app"))
    copy = os.path.join(tree.parent, "copy")
    shutil.copy2("/bin/sleep", copy)
    tree.make_file("bin/script.sh", "sleep 60\n", 0o755)
    copy_process = start(copy, "60")
    script_process = subprocess.Popen(["sh", tree.path("bin/script.sh")], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL, start_new_session=True)
    status, out, _ = run(tree, ["-batch"])
    check(status == 0 and out.decode() == DONE_EN, "not counted: %d %r" % (status, out))
    check(not exists(tree.path("bin")) and not exists(tree.program), "not counted: not removed")
    for p in (copy_process, script_process):
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
    tree.cleanup()


# ----------------------------------------------------------------- undeletable

def group_undeletable():
    if os.getuid() != 0:
        return skip("needs root to switch to an unprivileged user with setpriv")
    undeletable = ("Severe error: Cannot delete the following files:\n\n%s\n\nEnsure they are not "
                   "being used by other applications and you have the necessary permissions.\n")
    for case in ("read-only file", "read-only directory"):
        tree = Tree([("file", "data/a.txt"), ("file", "data/b.txt"), ("directory", "data")])
        tree.make_file("data/a.txt")
        tree.make_file("data/b.txt")
        subprocess.run(["chown", "-R", "%d:%d" % (NOBODY, NOBODY), tree.root], check=True)
        if case == "read-only file":
            os.chmod(tree.path("data/b.txt"), 0o444)
            listed = "data/b.txt"
        else:
            os.chmod(tree.path("data"), 0o555)
            listed = "data\ndata/b.txt\ndata/a.txt"
        status, out, _ = run(tree, ["-batch"], user=NOBODY)
        check(status == 255, "%s: status %d" % (case, status))
        check(out.decode() == undeletable % listed, "%s: output %r" % (case, out))
        check(exists(tree.path("data/a.txt")) and exists(tree.path("data/b.txt")), "%s: removed" % case)
        tree.cleanup()


def group_immutable():
    """Root may delete anything but an immutable or append-only file: one
    among 30 logged files stops the run before removal, and the list names
    it."""
    if os.getuid() != 0:
        return skip("chattr +i needs root")
    undeletable = ("Severe error: Cannot delete the following files:\n\n%s\n\nEnsure they are not "
                   "being used by other applications and you have the necessary permissions.\n")
    names = ["data/f%02d.txt" % i for i in range(30)]
    for flag in ("i", "a"):
        tree = Tree([("file", name) for name in names] + [("directory", "data")])
        try:
            for name in names:
                tree.make_file(name)
            locked = tree.path("data/f17.txt")
            if subprocess.run(["chattr", "+" + flag, locked], stderr=subprocess.DEVNULL).returncode:
                return skip("the file system of %s takes no +%s flag" % (tree.parent, flag))
            try:
                status, out, _ = run(tree, ["-batch"])
            finally:
                subprocess.run(["chattr", "-" + flag, locked], check=True)
            check(status == 255, "+%s: status %d" % (flag, status))
            check(out.decode() == undeletable % "data/f17.txt", "+%s: output %r" % (flag, out))
            left = [name for name in names if exists(tree.path(name))]
            check(left == names, "+%s: removed %s" % (flag, sorted(set(names) - set(left))))
        finally:
            tree.cleanup()


def group_resolved_climbs():
    """A ".." is refused in the path that would be removed: after the blanks
    around the logged text are trimmed and a leading "~" is expanded."""
    parent = tempfile.mkdtemp(prefix="uninstall-e2e-")
    try:
        os.chmod(parent, 0o755)
        outside = os.path.join(parent, "outside")
        os.mkdir(outside)
        victims = {}
        for name in ("blank.txt", "tab.txt", "home.txt", "homedir.txt", "trailing.txt"):
            victims[name] = os.path.join(outside, name)
            with open(victims[name], "w") as f:
                f.write("outside " + name)
        os.mkdir(os.path.join(parent, "home"))
        logged = [
            ("file", " ../outside/blank.txt"),        # two blanks after the keyword
            ("file", "\t../outside/tab.txt"),         # a blank, then a tab
            ("file", "~..%s" % victims["home.txt"]),  # ~name expands to /home/name
            ("file", "~/../outside/homedir.txt"),     # ~/ expands to $HOME
            ("file", "../outside/trailing.txt\t "),   # blanks after the path
            ("file", "keep/../gone.txt "),
            ("file", " kept.txt\t"),
        ]
        tree = Tree(logged)
        # The program directory sits beside "outside" and "home".
        shutil.rmtree(tree.parent)
        tree.parent = parent
        tree.root = os.path.join(parent, "app dir")
        os.mkdir(tree.root)
        tree.program = os.path.join(tree.root, "uninstall")
        shutil.copy2(PROGRAM, tree.program)
        tree.write_log(encode_utf32(log_text(logged)))
        tree.make_file("kept.txt")
        tree.make_file("gone.txt")
        status, out, _ = run(tree, ["-batch"], env={"HOME": os.path.join(parent, "home")},
                             cwd=tree.root)
        expected = "Warning: " + "".join("Unable to delete file %s\n" % path for _, path in logged[:6])
        check(status == 1, "climbs: status %d" % status)
        check(out.decode() == expected, "climbs: output %r" % out)
        for name, path in sorted(victims.items()):
            check(exists(path), "climbs: %s outside was removed" % name)
        check(exists(tree.path("gone.txt")), "climbs: keep/../gone.txt was removed")
        check(not exists(tree.path("kept.txt")), "climbs: a blank-padded plain path stays")
    finally:
        subprocess.run(["chmod", "-R", "u+rwx", parent], stderr=subprocess.DEVNULL)
        shutil.rmtree(parent, ignore_errors=True)


# ------------------------------------------------------------------------ hook

HOOK_SOURCE = r"""
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
int %s(void) {
  FILE *f = fopen(getenv("HOOK_MARKER"), "a");
  fprintf(f, "called %%d\n", access(getenv("HOOK_WITNESS"), F_OK) == 0);
  fclose(f);
  if (chdir("/") != 0) return 99;
  return atoi(getenv("HOOK_RESULT"));
}
"""


def build_hook(directory, entry, extra=""):
    source = os.path.join(directory, "hook.c")
    with open(source, "w") as f:
        f.write((HOOK_SOURCE % entry) + extra)
    library = os.path.join(directory, "libhook.so")
    subprocess.run(["gcc", "-shared", "-fPIC", "-o", library, source], check=True)
    return library


def group_hook():
    def fresh(entry, extra=""):
        tree = Tree()
        library = build_hook(tree.parent, entry, extra)
        tree.write_log(encode_utf32(log_text([("file", "data/a.txt"), ("directory", "data")],
                                             hook=library)))
        tree.make_file("data/a.txt")
        marker = os.path.join(tree.parent, "marker")
        env = {"HOOK_MARKER": marker, "HOOK_WITNESS": tree.path("data/a.txt"), "HOOK_RESULT": "0"}
        return tree, library, marker, env

    for entry in ("PreUninstall", "_PreUninstall"):
        tree, library, marker, env = fresh(entry)
        status, out, _ = run(tree, ["-batch"], env=env)
        check(status == 0 and out.decode() == DONE_EN, "%s: %d %r" % (entry, status, out))
        check(open(marker).read() == "called 1\n", "%s: hook not called once before removal" % entry)
        check(not exists(tree.path("data")), "%s: relative paths moved by the hook's chdir" % entry)
        tree.cleanup()

    tree, library, marker, env = fresh("PreUninstall")
    env["HOOK_RESULT"] = "3"
    status, out, _ = run(tree, ["-batch"], env=env)
    check(status == 255, "result 3: status %d" % status)
    check(out.decode() == "Severe error: 'PreUninstall' call from '%s' failed - exit code 3\n" % library,
          "result 3: output %r" % out)
    check(exists(tree.path("data/a.txt")), "result 3: removed")
    tree.cleanup()

    tree, library, marker, env = fresh("OtherEntry")
    status, out, _ = run(tree, ["-batch"], env=env)
    check(status == 255 and out.decode() ==
          "Severe error: Cannot find 'PreUninstall' dll entry in '%s'\n" % library,
          "no entry: %d %r" % (status, out))
    tree.cleanup()

    tree, library, marker, env = fresh("PreUninstall", "void missing_function(void);\n"
                                       "void use(void) { missing_function(); }\n")
    status, out, _ = run(tree, ["-batch"], env=env)
    check(status == 255 and out.decode() == "Severe error: Cannot load library '%s'\n" % library,
          "unresolved symbol: %d %r" % (status, out))
    os.remove(library)
    status, out, _ = run(tree, ["-batch"], env=env)
    check(status == 255 and out.decode() == "Severe error: Cannot load library '%s'\n" % library,
          "missing library: %d %r" % (status, out))
    check(exists(tree.path("data/a.txt")), "hook failures: removed")
    tree.cleanup()


# ----------------------------------------------------------------------- items

def checksum(path):
    digest = hashlib.sha256()
    for base, dirs, files in sorted(os.walk(path)):
        dirs.sort()
        for name in sorted(files):
            with open(os.path.join(base, name), "rb") as f:
                digest.update(name.encode() + f.read())
    return digest.hexdigest()


def group_items():
    # Kinds that do not exist here are reported; the files still go.
    tree = Tree([("file", "a.txt"), ("pathentry", "/opt/bin"), ("file", "b.txt"),
                 ("registrykey", "HKLM\\Software\\Test"), ("ntservice", "testsvc"), ("file", "c.txt")])
    for name in ("a.txt", "b.txt", "c.txt"):
        tree.make_file(name)
    status, out, _ = run(tree, ["-batch"])
    check(status == 1, "kinds: status %d" % status)
    check(out.decode() == "Warning: Unable to remove '/opt/bin' from 'PATH' environment variable\n"
          "Unable to delete registry key HKLM\\Software\\Test\nUnable to uninstall Windows service testsvc\n",
          "kinds: output %r" % out)
    check(not any(exists(tree.path(n)) for n in ("a.txt", "b.txt", "c.txt")), "kinds: files remain")
    tree.cleanup()

    # An unlogged file keeps its directory.
    tree = Tree([("file", "data/a.txt"), ("directory", "data")])
    tree.make_file("data/a.txt")
    tree.make_file("data/unlogged.txt")
    status, out, _ = run(tree, ["-batch"])
    check(status == 1 and out.decode() == "Warning: Unable to delete directory data\n",
          "unlogged: %d %r" % (status, out))
    check(exists(tree.path("data/unlogged.txt")) and not exists(tree.path("data/a.txt")), "unlogged: tree")
    tree.cleanup()

    # Blanks, non-ASCII names (also under the C locale) and long paths.
    long_dir = "/".join(["d" * 60 + str(i) for i in range(10)])
    names = ["with blank/a b.txt", "grüße/naïve ファイル.txt", long_dir + "/" + "f" * 100]
    for env in ({"LANG": "C"}, {"LANG": "C.UTF-8"}):
        items = [("file", n) for n in names] + [("recursivedirectory", "with blank"),
                                                 ("recursivedirectory", "grüße"),
                                                 ("recursivedirectory", "d" * 60 + "0")]
        tree = Tree(items)
        for n in names:
            tree.make_file(n)
        check(len(tree.path(names[2])) > 511, "long path is short")
        status, out, _ = run(tree, ["-batch"], env=env)
        check(status == 0 and out.decode() == DONE_EN, "names under %s: %d %r" % (env, status, out))
        check(sorted(os.listdir(tree.root)) == ["install.log", "uninstall"],
              "names under %s: left %s" % (env, os.listdir(tree.root)))
        tree.cleanup()

    # Links to the outside lose only the link.
    tree = Tree([("file", "filelink"), ("directory", "dirlink"), ("recursivedirectory", "rdirlink"),
                 ("file", "dangling"), ("recursivedirectory", "inside")])
    outside = os.path.join(tree.parent, "outside")
    os.makedirs(os.path.join(outside, "dir/sub"))
    for name in ("file.txt", "dir/x.txt", "dir/sub/y.txt"):
        with open(os.path.join(outside, name), "w") as f:
            f.write(name)
    before = checksum(outside)
    os.symlink(os.path.join(outside, "file.txt"), tree.path("filelink"))
    os.symlink(os.path.join(outside, "dir"), tree.path("dirlink"))
    os.symlink(os.path.join(outside, "dir"), tree.path("rdirlink"))
    os.symlink(os.path.join(outside, "nothing"), tree.path("dangling"))
    tree.make_file("inside/own.txt")
    os.symlink(os.path.join(outside, "dir"), tree.path("inside/dirlink"))
    os.symlink(os.path.join(outside, "file.txt"), tree.path("inside/filelink"))
    os.symlink(os.path.join(outside, "nothing"), tree.path("inside/dangling"))
    status, out, _ = run(tree, ["-batch"])
    check(status == 0 and out.decode() == DONE_EN, "links: %d %r" % (status, out))
    check(sorted(os.listdir(tree.root)) == ["install.log", "uninstall"], "links: left %s" % os.listdir(tree.root))
    check(checksum(outside) == before, "links: targets changed")
    tree.cleanup()

    # A tree deeper than 4,096 path bytes goes whole.
    tree = Tree([("recursivedirectory", "deep")])
    depth_path = tree.path("deep")
    os.mkdir(depth_path)
    fd = os.open(depth_path, os.O_RDONLY)
    for level in range(1200):
        os.mkdir("level%04d" % level, dir_fd=fd)
        with open(os.open("f", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd), "w") as f:
            f.write("x")
        child = os.open("level%04d" % level, os.O_RDONLY, dir_fd=fd)
        os.close(fd)
        fd = child
    os.close(fd)
    status, out, _ = run(tree, ["-batch"])
    check(status == 0 and out.decode() == DONE_EN and not exists(depth_path), "deep: %d %r" % (status, out))
    tree.cleanup()


# ------------------------------------------------------------------------ logs

def group_logs():
    good = log_text([("file", "a.txt")])
    corrupted = [
        ("BOM", b"\xff\xfe\x00\x00" + encode_utf32(good)),
        ("v2.1 header", encode_utf32(good.replace("v2.2", "v2.1"))),
        ("UTF-8 text", good.encode("utf-8")),
        ("CRLF header", encode_utf32(good.replace("v2.2\n", "v2.2\r\n", 1))),
        ("truncated item", encode_utf32(good[:-1])),
        ("N above lines", encode_utf32(log_text([("file", "a.txt")], count=2))),
        ("unknown keyword", encode_utf32(log_text([("folder", "a")]))),
        ("capitalised keyword", encode_utf32(log_text([("File", "a.txt")]))),
        ("item without blank", encode_utf32(log_text([]).replace("\n0\n", "\n1\n") + "file\n")),
        ("non-numeric language", encode_utf32(log_text([], language="en"))),
        ("non-numeric N", encode_utf32(log_text([], count="many"))),
        ("language 0", encode_utf32(log_text([], language=0))),
        ("language 11", encode_utf32(log_text([], language=11))),
        ("empty path", encode_utf32(log_text([("file", "")]))),
        ("blank path", encode_utf32(log_text([("file", "   ")]))),
    ]
    for name, data in corrupted:
        tree = Tree(raw_log=data)
        status, out, _ = run(tree, ["-batch"])
        expected = "Severe error: Installation log file %s corrupted\n" % tree.path("install.log")
        check(status == 255 and out.decode() == expected, "%s: %d %r" % (name, status, out))
        tree.cleanup()

    fine = [
        ("size not a multiple of 4", encode_utf32(good) + b"\x01\x02"),
        ("N below lines", encode_utf32(log_text([("file", "a.txt"), ("file", "b.txt")], count=1))),
        ("repeated items", encode_utf32(log_text([("file", "a.txt"), ("file", "a.txt")]))),
    ]
    for name, data in fine:
        tree = Tree(raw_log=data)
        tree.make_file("a.txt")
        tree.make_file("b.txt")
        status, out, _ = run(tree, ["-batch"])
        check(status == 0 and out.decode() == DONE_EN and not exists(tree.path("a.txt")),
              "%s: %d %r" % (name, status, out))
        tree.cleanup()

    tree = Tree()
    status, out, _ = run(tree, ["-batch"])
    check(status == 255 and out.decode() == "Severe error: Unable to read file %s\n" % tree.path("install.log"),
          "missing: %d %r" % (status, out))
    os.mkdir(tree.path("install.log"))
    status, out, _ = run(tree, ["-batch"])
    check(status == 255 and out.decode() == "Severe error: Unable to read file %s\n" % tree.path("install.log"),
          "directory: %d %r" % (status, out))
    tree.cleanup()



def group_logs_root():
    if os.getuid() != 0:
        return skip("an unreadable log needs root to switch users")
    tree = Tree([("file", "a.txt")])
    os.chmod(tree.path("install.log"), 0o600)
    status, out, _ = run(tree, ["-batch"], user=NOBODY)
    check(status == 255 and out.decode() == "Severe error: Unable to read file %s\n" % tree.path("install.log"),
          "unreadable: %d %r" % (status, out))
    tree.cleanup()

# ----------------------------------------------------------------------- mends

def listing(path):
    """Every entry below path, links not followed: type and content or target."""
    entries = []
    for base, dirs, files in os.walk(path):
        dirs.sort()
        for name in sorted(dirs + files):
            full = os.path.join(base, name)
            relative = os.path.relpath(full, path)
            mode = os.lstat(full).st_mode
            if stat.S_ISLNK(mode):
                entries.append((relative, "link", os.readlink(full)))
            elif stat.S_ISDIR(mode):
                entries.append((relative, "dir", ""))
            else:
                with open(full, "rb") as f:
                    entries.append((relative, "file", hashlib.sha256(f.read()).hexdigest()))
    return sorted(entries)


ATTACK_ITEMS = [
    ("file", "bin/tool"), ("directory", "bin"),
    # a linked parent directory: only the link goes
    ("file", "data/x.txt"), ("recursivedirectory", "data/sub"), ("directory", "data"),
    # a link deeper in the chain
    ("file", "a/b/c/f.txt"), ("directory", "a"),
    # a climb through ".."
    ("file", "sub/../../outside/victim.txt"),
    # a link logged itself
    ("file", "lnk"),
]
ATTACK_WARNING = ("Warning: Unable to delete file data/x.txt\nUnable to delete directory data/sub\n"
                  "Unable to delete file a/b/c/f.txt\nUnable to delete directory a\n"
                  "Unable to delete file sub/../../outside/victim.txt\n"
                  "Unable to delete file %s/via/abs.txt\n")


def stage_attacks():
    """An installation whose log reaches outside through links and "..";
    answers the tree and the outside directory."""
    parent = tempfile.mkdtemp(prefix="uninstall-e2e-")
    os.chmod(parent, 0o755)
    items = ATTACK_ITEMS + [("file", os.path.join(parent, "via/abs.txt"))]
    shutil.rmtree(parent)
    tree = Tree(items)
    # The log names the absolute item below this tree's own parent.
    tree.write_log(encode_utf32(log_text(ATTACK_ITEMS + [("file", os.path.join(tree.parent, "via/abs.txt"))])))
    outside = os.path.join(tree.parent, "outside")
    for name in ("x.txt", "sub/y.txt", "sub/deeper/z.txt", "mirror/c/f.txt", "victim.txt",
                 "abs.txt", "target.txt"):
        full = os.path.join(outside, name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write("outside " + name)
    tree.make_file("bin/tool", "tool", 0o755)
    os.symlink(outside, tree.path("data"))
    os.makedirs(tree.path("a"))
    os.symlink(os.path.join(outside, "mirror"), tree.path("a/b"))
    os.symlink(os.path.join(outside, "target.txt"), tree.path("lnk"))
    os.symlink(outside, os.path.join(tree.parent, "via"))
    return tree, outside


def check_attacks_outcome(tree, outside, before, label):
    check(listing(outside) == before, "%s: outside changed" % label)
    check(sorted(os.listdir(tree.root)) == ["a", "install.log", "uninstall"],
          "%s: left %s" % (label, sorted(os.listdir(tree.root))))
    check(os.listdir(tree.path("a")) == ["b"] and os.path.islink(tree.path("a/b")),
          "%s: a/b" % label)


def run_in_tmux(tree, answer, env=None):
    """Runs the program in a terminal, types the answer at its prompt; answers
    the exit status and the screen."""
    session = "uninstall-e2e-%d" % os.getpid()
    socket = os.path.join(tree.parent, "tmux.sock")
    tmux = ["tmux", "-S", socket]
    done = os.path.join(tree.parent, "status")
    environment = {"PATH": "/usr/bin:/bin", "LANG": "C", "TERM": "xterm"}
    environment.update(env or {})
    subprocess.run(tmux + ["new-session", "-d", "-s", session, "-x", "200", "-y", "30",
                           "sh -c '\"$0\"; echo $? > \"$1\"; sleep 60' '%s' '%s'" % (tree.program, done)],
                   check=True, env=environment)
    screen = ""
    try:
        deadline = time.time() + 20
        while time.time() < deadline:
            screen = subprocess.run(tmux + ["capture-pane", "-p", "-t", session],
                                    stdout=subprocess.PIPE).stdout.decode(errors="replace")
            if "(yes/no)?:" in screen:
                break
            time.sleep(0.05)
        subprocess.run(tmux + ["send-keys", "-t", session, answer, "Enter"], check=True)
        while time.time() < deadline and not (os.path.exists(done) and open(done).read().endswith("\n")):
            time.sleep(0.05)
        screen = subprocess.run(tmux + ["capture-pane", "-p", "-t", session],
                                stdout=subprocess.PIPE).stdout.decode(errors="replace")
    finally:
        subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)
    status = int(open(done).read()) if os.path.exists(done) else None
    return status, screen


def group_mends():
    # Link attacks and a climb, in batch mode and answered at a terminal.
    tree, outside = stage_attacks()
    before = listing(outside)
    status, out, _ = run(tree, ["-batch"])
    check(status == 1, "attacks batch: status %d" % status)
    check(out.decode() == ATTACK_WARNING % tree.parent, "attacks batch: output %r" % out)
    check_attacks_outcome(tree, outside, before, "attacks batch")
    tree.cleanup()

    if shutil.which("tmux") is None:
        check(False, "tmux is not installed")
    else:
        tree, outside = stage_attacks()
        before = listing(outside)
        status, screen = run_in_tmux(tree, "yes")
        check(status == 1, "attacks at a terminal: status %r: %s" % (status, screen))
        check("Unable to delete file data/x.txt" in screen, "attacks at a terminal: %s" % screen)
        check_attacks_outcome(tree, outside, before, "attacks at a terminal")
        tree.cleanup()

    # An answer holding a NUL is no answer: asked again, then the input ends.
    tree, outside = stage_attacks()
    whole = listing(tree.parent)
    for answer in (b"yes\0junk\n", b"yes\0\n"):
        result = subprocess.run([tree.program], input=answer, stdout=subprocess.PIPE,
                                env={"PATH": "/usr/bin:/bin", "LANG": "C"}, cwd=tree.parent, timeout=30)
        check(result.returncode == 255, "answer %r: status %d" % (answer, result.returncode))
        check(result.stdout.decode() == PROMPT_EN + PROMPT_EN + "\n", "answer %r: %r" % (answer, result.stdout))
        check(listing(tree.parent) == whole, "answer %r: something removed" % answer)
    tree.cleanup()

    # A FIFO in place of the log is unreadable, at once.
    tree = Tree()
    tree.make_file("a.txt")
    os.mkfifo(tree.path("install.log"))
    try:
        status, out, _ = run(tree, ["-batch"], timeout=10)
        check(status == 255 and out.decode() == "Severe error: Unable to read file %s\n" % tree.path("install.log"),
              "FIFO log: %d %r" % (status, out))
    except subprocess.TimeoutExpired:
        check(False, "FIFO log: the run blocked")
    check(exists(tree.path("a.txt")), "FIFO log: removed")
    tree.cleanup()

    # A NUL inside a logged path makes the log corrupted.
    tree = Tree([("file", "keep.txt\0zzz"), ("file", "other.txt")])
    tree.make_file("keep.txt")
    tree.make_file("other.txt")
    status, out, _ = run(tree, ["-batch"])
    check(status == 255 and out.decode() == "Severe error: Installation log file %s corrupted\n"
          % tree.path("install.log"), "NUL path: %d %r" % (status, out))
    check(exists(tree.path("keep.txt")) and exists(tree.path("other.txt")), "NUL path: removed")
    tree.cleanup()

    # A product name the locale cannot show: shown as UTF-8, and the status
    # tells what happened.
    product = "\u041f\u0440\u043e\u0434\u0443\u043a\u0442"
    done = ("All components of %s were successfully removed from your computer.\n" % product).encode()
    prompt = ("Are you sure you want to completely remove %s from your computer (yes/no)?: "
              % product).encode()
    for args, answer in ((["-batch"], None), ([], "yes\n")):
        tree = Tree([("file", "a.txt")], product=product)
        tree.make_file("a.txt")
        status, out, _ = run(tree, args, stdin_text=answer)
        expected = done if answer is None else prompt + done
        check(status == 0 and out == expected, "product %s: %d %r" % (args, status, out))
        check(not exists(tree.path("a.txt")), "product %s: not removed" % args)
        tree.cleanup()

    # A program directory whose name is not text in the locale.
    for lang in ("C.UTF-8", "C"):
        parent = tempfile.mkdtemp(prefix="uninstall-e2e-").encode()
        os.chmod(parent, 0o755)
        root = os.path.join(parent, b"caf\xe9")
        os.makedirs(os.path.join(root, b"data"))
        shutil.copy2(PROGRAM, os.path.join(root, b"uninstall"))
        with open(os.path.join(root, b"data/a.txt"), "w") as f:
            f.write("a")
        with open(os.path.join(root, b"install.log"), "wb") as f:
            f.write(encode_utf32(log_text([("file", "data/a.txt"), ("directory", "data")])))
        result = subprocess.run([os.path.join(root, b"uninstall"), "-batch"], stdout=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, env={"PATH": "/usr/bin:/bin", "LANG": lang},
                                cwd=parent, timeout=30)
        check(result.returncode == 0 and result.stdout.decode() == DONE_EN,
              "Latin-1 directory under %s: %d %r" % (lang, result.returncode, result.stdout))
        check(sorted(os.listdir(root)) == [b"install.log", b"uninstall"],
              "Latin-1 directory under %s: left %s" % (lang, os.listdir(root)))
        shutil.rmtree(parent)

    # A logged link to a program that some process runs: only the link goes.
    tree = Tree([("file", "bin/runner"), ("directory", "bin")])
    os.makedirs(tree.path("bin"))
    program = os.path.join(tree.parent, "program")
    shutil.copy2("/bin/sleep", program)
    os.symlink(program, tree.path("bin/runner"))
    process = start(program, "60")
    status, out, _ = run(tree, ["-batch"])
    check(status == 0 and out.decode() == DONE_EN, "running link: %d %r" % (status, out))
    check(not exists(tree.path("bin")) and exists(program) and process.poll() is None,
          "running link: tree or program")
    process.kill()
    process.wait()
    tree.cleanup()


def group_skips():
    """The groups that need root, run without it, say so through their status."""
    script = os.path.abspath(__file__)
    for group in ("undeletable", "logs_root"):
        command = ["/usr/bin/python3", script, PROGRAM, group, LOCALE_DIR]
        if os.getuid() == 0:
            command = ["setpriv", "--reuid", str(NOBODY), "--regid", str(NOBODY), "--clear-groups"] + command
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                env={"PATH": "/usr/bin:/bin", "LANG": "C"}, cwd="/", timeout=60)
        check(result.returncode == SKIP_STATUS and result.stdout.decode().startswith("SKIP: "),
              "%s without root: %d %r" % (group, result.returncode, result.stdout))


GROUPS = {
    "confirmation": group_confirmation,
    "languages": group_languages,
    "running": group_running,
    "undeletable": group_undeletable,
    "hook": group_hook,
    "items": group_items,
    "logs": group_logs,
    "logs_root": group_logs_root,
    "mends": group_mends,
    "skips": group_skips,
    "immutable": group_immutable,
    "resolved_climbs": group_resolved_climbs,
}


def main():
    global PROGRAM, LOCALE_DIR
    PROGRAM, group, LOCALE_DIR = sys.argv[1], sys.argv[2], sys.argv[3]
    try:
        GROUPS[group]()
    except Skipped as reason:
        print("SKIP: %s" % reason)
        return SKIP_STATUS
    if FAILURES:
        print("%d failure(s)" % len(FAILURES))
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
