#!/usr/bin/env python3
"""The splash screen through a qrun whose executable descriptor asks for one
(standins/PackagedLauncher.cpp), run from private homes: the launcher copied
into bin (it finds the kernel and java.home next to itself), every staged
file linked, and lib/amd64/libsplashscreen.so the recording stand-in, the
stand-in without SplashLoadFile, or absent.

The program prints what the stand-in recorded before main ran, then its
arguments, so the splash must come between the Java-level start and main.

- An image block: "loaded", SplashInit, SplashLoadMemory with the block's
  bytes and length, before main; the program runs as on plain qrun.
- A file name (with or without a block): SplashLoadFile with it instead.
- showSplash clear, or set with an empty block (or none) and no file name:
  the library is not even opened.
- No library: nothing shown, nothing reported, the program runs.
- A library without SplashLoadFile: the fatal "Invalid splash library
  \"<path>\"", status 9, main never runs.
- -version: the splash (the start shows it before any launcher), the
  banner and status 0, main never runs.
"""
import os
import shutil
import subprocess
import sys
import tempfile

home, profile, launcher, recording, invalid = sys.argv[1:6]
staged_jre = os.path.join(home, f"profile{profile}", "jre")
rt_jar = os.path.join(staged_jre, "lib", "rt.jar")
failures = []

MAIN = r"""
import java.io.FileInputStream;
import java.io.IOException;

public class SplashMain {
  public static void main(String[] args) throws IOException {
    StringBuilder seen = new StringBuilder();
    try {
      FileInputStream in = new FileInputStream(args[0]);
      int c;
      while ((c = in.read()) != -1) seen.append((char) c);
      in.close();
    } catch (IOException e) {
      seen.append("(nothing recorded)\n");
    }
    System.out.print("main sees:\n" + seen);
    for (int i = 1; i < args.length; i++) System.out.println("arg " + args[i]);
  }
}
"""


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def link_tree(source, target, keep_real):
    """Mirrors source into target with links, except the directories named
    in keep_real (relative paths), which are made real to be changed."""
    os.makedirs(target, exist_ok=True)
    for name in os.listdir(source):
        s, t = os.path.join(source, name), os.path.join(target, name)
        relative = os.path.relpath(s, staged_jre)
        if os.path.isdir(s) and any(k == relative or k.startswith(relative + "/")
                                    for k in keep_real):
            link_tree(s, t, keep_real)
        else:
            os.symlink(os.path.realpath(s), t)


def private_home(root, library):
    os.makedirs(os.path.join(root, "bin"))
    private_launcher = os.path.join(root, "bin", "qrun")
    shutil.copy2(launcher, private_launcher)
    jre = os.path.join(root, f"profile{profile}", "jre")
    link_tree(staged_jre, jre, ["lib/amd64"])
    if library is not None:
        os.symlink(library, os.path.join(jre, "lib", "amd64", "libsplashscreen.so"))
    return private_launcher, jre


def run(private_launcher, classes, record, splash, extra_options=()):
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C", "QVM_SPLASH_RECORD": record, **splash}
    r = subprocess.run([private_launcher, *extra_options, "-cp", classes, "SplashMain", record,
                        "one", "two"], env=env, cwd=classes, capture_output=True, text=True,
                       timeout=120)
    recorded = open(record).read() if os.path.exists(record) else None
    if os.path.exists(record):
        os.unlink(record)
    return r.returncode, r.stdout, r.stderr, recorded


def shown(lines):
    return "main sees:\n" + "".join(line + "\n" for line in lines) + "arg one\narg two\n"


NOTHING = shown(["(nothing recorded)"])

with tempfile.TemporaryDirectory() as work:
    classes = os.path.join(work, "classes")
    os.makedirs(classes)
    with open(os.path.join(classes, "SplashMain.java"), "w") as f:
        f.write(MAIN)
    subprocess.run(["javac", "-nowarn", "-source", "8", "-target", "8", "-bootclasspath", rt_jar,
                    "-d", classes, os.path.join(classes, "SplashMain.java")], check=True,
                   capture_output=True)
    record = os.path.join(work, "splash.record")

    launcher_path, jre = private_home(os.path.join(work, "recording"), recording)
    image = "IMAGE-bytes_0123456789"
    rows = [
        ("an image block", {"QVM_SPLASH_IMAGE": image},
         ["loaded", "SplashInit", f"SplashLoadMemory {image} {len(image)}"]),
        ("a one-byte block", {"QVM_SPLASH_IMAGE": "x"},
         ["loaded", "SplashInit", "SplashLoadMemory x 1"]),
        ("a file name", {"QVM_SPLASH_FILE": "/images/splash.png"},
         ["loaded", "SplashInit", "SplashLoadFile /images/splash.png"]),
        ("a file name and a block", {"QVM_SPLASH_FILE": "splash.gif", "QVM_SPLASH_IMAGE": image},
         ["loaded", "SplashInit", "SplashLoadFile splash.gif"]),
        ("a file name without a block", {"QVM_SPLASH_FILE": "s.png", "QVM_SPLASH_NO_BLOCK": "1"},
         ["loaded", "SplashInit", "SplashLoadFile s.png"]),
        ("showSplash clear", {"QVM_SPLASH_SHOW": "0", "QVM_SPLASH_IMAGE": image}, None),
        ("an empty block and no file", {}, None),
        ("no block and no file", {"QVM_SPLASH_NO_BLOCK": "1"}, None),
    ]
    for what, splash, calls in rows:
        status, out, err, recorded = run(launcher_path, classes, record, splash)
        expected = shown(calls) if calls is not None else NOTHING
        expect(status == 0 and out == expected and err == "" and
               recorded == (None if calls is None else "".join(c + "\n" for c in calls)),
               f"{what}: {status} {out!r} {err!r} {recorded!r}")

    status, out, err, recorded = run(launcher_path, classes, record, {"QVM_SPLASH_IMAGE": image},
                                     ["-version"])
    # The start shows the splash whatever the launcher then does; -version
    # launches nothing.
    expect(status == 0 and out == "" and err.startswith('java version "') and
           recorded == f"loaded\nSplashInit\nSplashLoadMemory {image} {len(image)}\n",
           f"-version: {status} {out!r} {err!r} {recorded!r}")

    launcher_path, jre = private_home(os.path.join(work, "absent"), None)
    for splash in ({"QVM_SPLASH_IMAGE": image}, {"QVM_SPLASH_FILE": "splash.png"}):
        status, out, err, recorded = run(launcher_path, classes, record, splash)
        expect(status == 0 and out == NOTHING and err == "" and recorded is None,
               f"no library {splash}: {status} {out!r} {err!r} {recorded!r}")

    launcher_path, jre = private_home(os.path.join(work, "invalid"), invalid)
    status, out, err, recorded = run(launcher_path, classes, record, {"QVM_SPLASH_IMAGE": image})
    path = os.path.join(jre, "lib", "amd64", "libsplashscreen.so")
    expect(status == 9 and out == "" and f'Invalid splash library "{path}"' in err and
           recorded == "loaded\n",
           f"invalid library: {status} {out!r} {err!r} {recorded!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
