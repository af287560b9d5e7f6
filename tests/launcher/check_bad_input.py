#!/usr/bin/env python3
"""Bad input through the staged qrun: never a signal, each case with its own
text and status.

- Broken main classes (corrupt, truncated at many points, a wrong version, a
  wrong name): the class road's exception, status 1, followed by "Could not
  find the main class: Main" only for a misnamed class (java's launcher
  also counts it as not found). java 17 is the oracle of each exception's class and
  text (it prints them after its own launcher line); the version error keeps
  Java 8's text and is compared by class.
- Main classes named with "/" separators, no main class named (an empty
  name: "Main class not specified."), main methods that cannot be
  launched (not static, not public, in an interface) and missing class-path
  entries.
- Private copies of the staged home (qrun copied, everything else linked
  entry by entry), each lacking one piece or holding a malformed
  class-to-library map: status 9 and the text that names what is missing.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

home, profile, java_without_tangent, shim_without_initialize = sys.argv[1:5]
runtime = os.path.join(home, f"profile{profile}", "jre")
rt_jar = os.path.join(runtime, "lib", "rt.jar")
failures = []
NOT_FOUND = "Could not find the main class: Main\n"


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(qrun, args, cwd):
    result = subprocess.run([qrun, *args], env={"PATH": "/usr/bin:/bin", "LC_ALL": "C"},
                            capture_output=True, text=True, cwd=cwd, timeout=120)
    # Never a signal, never the crash report of a fault.
    expect(result.returncode >= 0 and "system exception" not in result.stderr,
           f"{args}: ended by {signal.Signals(-result.returncode).name if result.returncode < 0 else result.returncode}: {result.stderr!r}")
    return result


def compile_java(directory, name, text, package=""):
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, name + ".java")
    with open(path, "w") as f:
        f.write(text)
    subprocess.run(["javac", "-nowarn", "-source", "8", "-target", "8", "-bootclasspath", rt_jar,
                    "-d", directory, path], check=True, capture_output=True)
    with open(os.path.join(directory, package, name + ".class"), "rb") as f:
        return f.read()


def after_constant_pool(data):
    """The offset of access_flags: the end of the constant pool."""
    count = struct.unpack(">H", data[8:10])[0]
    offset, index = 10, 1
    while index < count:
        tag = data[offset]
        if tag == 1:
            offset += 3 + struct.unpack(">H", data[offset + 1:offset + 3])[0]
        elif tag in (5, 6):
            offset += 9
            index += 1
        elif tag in (7, 8, 16, 19, 20):
            offset += 3
        elif tag == 15:
            offset += 4
        else:
            offset += 5
        index += 1
    return offset


def patched(data, offset, replacement):
    out = bytearray(data)
    out[offset:offset + len(replacement)] = replacement
    return bytes(out)


qrun = os.path.join(home, "bin", "qrun")
java = shutil.which("java")
with tempfile.TemporaryDirectory() as work:
    good = compile_java(os.path.join(work, "src"), "Main",
                        'public class Main { public static void main(String[] a) '
                        '{ System.out.println("ran"); } }\n')
    other = compile_java(os.path.join(work, "src"), "Other",
                         'public class Other { public static void main(String[] a) {} }\n')
    flags = after_constant_pool(good)

    # Broken main classes: (name, bytes, exception line or None for java's,
    # compare with java by class only).
    broken = [
        ("bad magic", patched(good, 0, b"\x00"), None, False),
        ("unknown constant tag", patched(good, 10, b"\xff"), None, False),
        ("constant pool count beyond the file", patched(good, 8, b"\xff\xff"), None, False),
        ("this class index out of range", patched(good, flags + 2, b"\xff\xf0"), None, False),
        ("superclass naming a Utf8 entry", patched(good, flags + 4, b"\x00\x04"), None, False),
        ("its own superclass", patched(good, flags + 4, good[flags + 2:flags + 4]), None, False),
        ("interface flag without abstract", patched(good, flags, b"\x02\x00"), None, False),
        ("another class's file", other, None, False),
        ("version 99", patched(good, 6, b"\x00\x63"),
         "java.lang.UnsupportedClassVersionError: Main : Unsupported major.minor version 99.0",
         True),
    ]
    for cut in sorted({0, 1, 4, 8, 9, 10, 11, 20, len(good) // 3, len(good) // 2,
                       len(good) - 2, len(good) - 1}):
        broken.append((f"truncated to {cut} bytes", good[:cut],
                       "java.lang.ClassFormatError: Truncated class file", False))
    for name, data, wanted, by_class in broken:
        directory = os.path.join(work, "broken")
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, "Main.class"), "wb") as f:
            f.write(data)
        ours = run(qrun, ["-cp", directory, "Main"], work)
        lines = ours.stderr.split("\n")
        exception = lines[0][len('Exception in thread "main" '):]
        # Only a class that is missing or misnamed is "not found"; a class
        # found and refused is reported by its error alone.
        not_found = exception.startswith("java.lang.NoClassDefFoundError")
        expect(ours.returncode == 1 and ours.stdout == "" and
               lines[0].startswith('Exception in thread "main" java.lang.') and
               ours.stderr.endswith(NOT_FOUND) == not_found and
               ("Could not find the main class" in ours.stderr) == not_found,
               f"{name}: {ours.returncode} {ours.stderr!r}")
        if wanted is not None:
            expect(exception == wanted, f"{name}: {exception!r}, wanted {wanted!r}")
        if java is not None:
            # java 17 names the same error on its second line ("\t<exception>"
            # or "Caused by: <exception>").
            theirs = subprocess.run([java, "-cp", directory, "Main"], capture_output=True,
                                    text=True, cwd=work)
            their_lines = theirs.stderr.split("\n")
            expect(their_lines[0].startswith("Error: Could not find or load main class ")
                   == not_found, f"{name}: java's launcher line {their_lines[0]!r}")
            their_line = their_lines[1].removeprefix("\t").removeprefix("Caused by: ")
            if by_class:
                exception, their_line = exception.split(":")[0], their_line.split(":")[0]
            expect(theirs.returncode == 1 and exception == their_line,
                   f"{name}: ours {exception!r}, java's {their_line!r}")
    # The class-file version check can be switched off.
    ours = run(qrun, ["-Dvex.ignore.class.file.version=true", "-cp",
                      os.path.join(work, "broken"), "Main"], work)
    expect(ours.returncode == 1 and "UnsupportedClassVersionError" not in ours.stderr,
           f"version check off: {ours.stderr!r}")

    # Main methods that cannot be launched. java 17 runs an interface's
    # static main; our launcher refuses it as the type is no class.
    launch = [
        ("not static", "public class Main { public void main(String[] a) {} }",
         'Exception in thread "main" java.lang.NoSuchMethodError: main\nMain method not found.\n'),
        ("not public", "public class Main { static void main(String[] a) {} }",
         "Main method not public.\n"),
        ("private", "public class Main { private static void main(String[] a) {} }",
         "Main method not public.\n"),
        ("in an interface", "public interface Main { static void main(String[] a) {} }",
         'Exception in thread "main" java.lang.NoSuchMethodError: main\nMain method not found.\n'),
        ("another signature", "public class Main { public static void main(String a) {} }",
         'Exception in thread "main" java.lang.NoSuchMethodError: main\nMain method not found.\n'),
        ("inherited", "class Base { public static void main(String[] a) "
         "{ System.out.println(\"base\"); } }\npublic class Main extends Base {}", ""),
    ]
    for name, source, err in launch:
        directory = os.path.join(work, "launch-" + name.replace(" ", "-"))
        compile_java(directory, "Main", source + "\n")
        ours = run(qrun, ["-cp", directory, "Main"], work)
        status = 0 if err == "" else 1
        expect(ours.returncode == status and ours.stderr == err,
               f"main {name}: {ours.returncode} {ours.stderr!r}")
        if java is not None and name != "in an interface":
            theirs = subprocess.run([java, "-cp", directory, "Main"], capture_output=True,
                                    text=True, cwd=work)
            expect(theirs.returncode == status and theirs.stdout == ours.stdout,
                   f"main {name}: java {theirs.returncode} {theirs.stdout!r}")

    # A main class named with '/' separators runs; a missing one is named
    # as written.
    packaged = os.path.join(work, "packaged")
    compile_java(packaged, "Main",
                 'package p; public class Main { public static void main(String[] a) '
                 '{ System.out.println("p.Main " + a.length); } }', package="p")
    for main, out, status in (("p/Main", "p.Main 1\n", 0), ("p.Main", "p.Main 1\n", 0),
                              ("no/Such", "", 1)):
        ours = run(qrun, ["-cp", packaged, main, "x"], work)
        expect(ours.returncode == status and ours.stdout == out and
               (status == 0 or ours.stderr.endswith(f"Could not find the main class: {main}\n")),
               f"main class {main}: {ours.returncode} {ours.stdout!r} {ours.stderr!r}")

    # No main class named: an empty name reaches the launcher as no class at
    # all; it loads nothing and says so, whatever else the command holds.
    # (java 17 words this case as a class not found: no oracle here.)
    unnamed = [
        ["-cp", packaged, ""],
        ["-cp", packaged, "", "p.Main", "x"],
        ["-Dp=v", "-ea", "-cp", packaged, ""],
        ["-showversion", "-cp", packaged, ""],
    ]
    for args in unnamed:
        ours = run(qrun, args, work)
        # -showversion's banner comes first, on standard error.
        banner, said, rest = ours.stderr.rpartition("Main class not specified.\n")
        expect(ours.returncode == 1 and ours.stdout == "" and said and rest == "" and
               (banner.startswith('java version "1.8.0_91"\n') if "-showversion" in args
                else banner == ""),
               f"no main class {args}: {ours.returncode} {ours.stdout!r} {ours.stderr!r}")
    # -version needs no class and launches nothing.
    ours = run(qrun, ["-version", "-cp", packaged, ""], work)
    expect(ours.returncode == 0 and ours.stderr.startswith('java version "1.8.0_91"\n') and
           "Main class" not in ours.stderr,
           f"-version with no main class: {ours.returncode} {ours.stderr!r}")

    # Class-path entries that do not exist: skipped when another holds the
    # class, the class not found when none does.
    good_dir = os.path.join(work, "src")
    missing = os.path.join(work, "no-such-directory")
    for entries, out, status in (([missing, good_dir], "ran\n", 0),
                                 ([good_dir, missing], "ran\n", 0),
                                 ([missing], "", 1),
                                 ([missing, os.path.join(work, "src", "Main.java")], "", 1)):
        ours = run(qrun, ["-cp", ":".join(entries), "Main"], work)
        expect(ours.returncode == status and ours.stdout == out and
               (status == 0 or ours.stderr.startswith(
                   'Exception in thread "main" java.lang.NoClassDefFoundError: Main\n') and
                ours.stderr.endswith(NOT_FOUND)),
               f"class path {entries}: {ours.returncode} {ours.stdout!r} {ours.stderr!r}")

    # Private homes, each lacking one piece.
    files = ["vexrt/dynlookup11008091.tbl", "vexrt/libqkrn.so", "vexrt/libqjit11008091.so",
             "lib/rt.jar", "lib/amd64/libjava.so", "lib/amd64/libzip.so",
             "lib/amd64/vexvm/libjvm.so"]

    def private_home(root, replace):
        """qrun copied (it finds the kernel and java.home next to itself),
        every other staged file linked, `replace` (path -> None to leave it
        out, bytes, or a file to link instead) applied."""
        os.makedirs(os.path.join(root, "bin"))
        shutil.copy2(qrun, os.path.join(root, "bin", "qrun"))
        jre = os.path.join(root, f"profile{profile}", "jre")
        for entry in files:
            target = os.path.join(jre, entry)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            what = replace.get(entry, os.path.realpath(os.path.join(runtime, entry)))
            if isinstance(what, bytes):
                with open(target, "wb") as f:
                    f.write(what)
            elif what is not None:
                os.symlink(what, target)
        return os.path.join(root, "bin", "qrun"), jre

    def fatal(text):
        return ("VEX RUNTIME HAS DETECTED UNRECOVERABLE ERROR: runtime error at " in text and
                "Please, contact the vendor of the application.\n" in text)

    homes = [
        ("no rt.jar", {"lib/rt.jar": None},
         lambda jre, err: err == "Core class java.lang.Object cannot be compiled: "
         "java.lang.ClassNotFoundException: java.lang.Object\n"),
        ("no libqjit", {"vexrt/libqjit11008091.so": None},
         lambda jre, err: err.startswith(
             "Core class java.lang.Object cannot be compiled: java.lang.InternalError: "
             f'Unable to load JIT compiler library "{jre}/vexrt/libqjit11008091.so": ') and
         "cannot open shared object file" in err),
        ("libqjit without its factory", {"vexrt/libqjit11008091.so": shim_without_initialize},
         lambda jre, err: err.startswith(
             "Core class java.lang.Object cannot be compiled: java.lang.InternalError: "
             "Unable to find JIT compiler class")),
        ("no libjvm.so", {"lib/amd64/vexvm/libjvm.so": None},
         lambda jre, err: err.startswith(
             f"FATAL ERROR: Unable to load {jre}/lib/amd64/vexvm/libjvm.so (") and
         "cannot open shared object file" in err),
        ("a shim without JVM_Initialize", {"lib/amd64/vexvm/libjvm.so": shim_without_initialize},
         lambda jre, err: err == "FATAL ERROR: Unable to find JVM_Initialize in "
         f"{jre}/lib/amd64/vexvm/libjvm.so\n\n"),
        ("no libjava.so", {"lib/amd64/libjava.so": None},
         lambda jre, err: err.startswith(f"FATAL ERROR: Unable to load {jre}/lib/amd64/libjava.so")),
        ("a java library without jtan", {"lib/amd64/libjava.so": java_without_tangent},
         lambda jre, err: err == f"ERROR: Unable to find jtan in {jre}/lib/amd64/libjava.so\n"),
        ("no libzip.so", {"lib/amd64/libzip.so": None},
         lambda jre, err: fatal(err) and
         f"Fatal Error: Unable to load '{jre}/lib/amd64/libzip.so' library." in err),
        ("no class-to-library map", {"vexrt/dynlookup11008091.tbl": None},
         lambda jre, err: err == "Unable to read dynamic components lookup table\n"),
    ]
    map_errors = [
        (b"C early\nD lib.so\n", "C or P line before any D line"),
        (b"P early\nD lib.so\n", "C or P line before any D line"),
        (b"D\n", "whitespace expected after command"),
        (b"D lib.so\nC\tOk\nD  \t\n", "non-empty name should follow command"),
        (b"D lib.so\nX name\n", "unexpected command X (0x58)"),
        (b"D lib.so\n\x01 name\n", "unexpected command \x01 (0x1)"),
    ]
    for text, message in map_errors:
        homes.append((f"map {text!r}", {"vexrt/dynlookup11008091.tbl": text},
                      lambda jre, err, m=message: fatal(err) and
                      f"Invalid class-to-DLL mapping file: {m}\n" in err))
    homes.append(("a well-formed map", {"vexrt/dynlookup11008091.tbl":
                                        b"D libone.so\r\nC a.b.C\rP x.y\n\nD lib two.so\n"},
                  None))
    for name, replace, check in homes:
        with tempfile.TemporaryDirectory() as root:
            private_qrun, jre = private_home(root, replace)
            ours = run(private_qrun, ["-cp", good_dir, "Main"], root)
            if check is None:
                expect(ours.returncode == 0 and ours.stdout == "ran\n" and ours.stderr == "",
                       f"{name}: {ours.returncode} {ours.stderr!r}")
            else:
                expect(ours.returncode == 9 and ours.stdout == "" and check(jre, ours.stderr),
                       f"{name}: {ours.returncode} {ours.stderr!r}")
    # No kernel at all: the component loader's text, status 1.
    with tempfile.TemporaryDirectory() as root:
        private_qrun, jre = private_home(root, {"vexrt/libqkrn.so": None})
        ours = run(private_qrun, ["-cp", good_dir, "Main"], root)
        expect(ours.returncode == 1 and ours.stderr.startswith(
            f"Unable to load {root}/bin/../profile{profile}/jre/vexrt/libqkrn.so "
            f"(referenced from {root}/bin/qrun)\n"), f"no kernel: {ours.returncode} {ours.stderr!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
