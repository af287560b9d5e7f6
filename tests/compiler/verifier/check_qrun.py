#!/usr/bin/env python3
"""The verifier end to end: the hand-made bad classes of check_split.py (javac's
classes with one method's code or constant patched) are reached by a driver
program through Class.forName and getDeclaredMethods (and the Arith cases
by a static call too), under `java` and under
the staged qrun, by default, under -Xverify:all and under -Xverify:none.

    check_qrun.py QRUN

By default and under -Xverify:all both must end with the same status and the
same uncaught exception class (or print the same ACCEPT line); qrun's message
must be the table's, byte for byte (java's texts differ by design: ours name
class, method, signature and offset). Under -Xverify:none qrun loads every
case, as java does, and the driver prints ACCEPT. Last, a class returns a B as
a C and B is recompiled to extend another class: both refuse it at link.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_split import CASES, SOURCES, ClassFile  # noqa: E402

TIMEOUT = 120

DRIVER = """
public class Drive {
    public static void main(String[] args) throws Exception {
        Class<?> c = Class.forName(args[0]);
        c.getDeclaredMethods();
        System.out.println("ACCEPT " + c.getName());
    }
}
"""

# Reaches Arith by a static call instead: the error comes when the call
# links the class, before the method is looked up.
CALLER = """
public class DriveCall {
    public static void main(String[] args) {
        Arith.run();
        System.out.println("ACCEPT Arith");
    }
}
"""

UNCAUGHT = re.compile(r'Exception in thread "main" ([\w.$]+)(?:: )?')
# java's launcher reports a main class that fails to link this way instead.
MAIN_CLASS = re.compile(r'Error: Unable to initialize main class \S+\nCaused by: ([\w.$]+)(?:: )?')


def outcome(proc):
    """(status, ACCEPT line or exception class, message after the class)."""
    m = UNCAUGHT.search(proc.stderr) or MAIN_CLASS.search(proc.stderr)
    if m is None:
        return proc.returncode, proc.stdout.strip(), None
    rest = proc.stderr[m.end():]
    lines = []
    for line in rest.splitlines():
        if line.startswith("\tat ") or line.startswith("Caused by"):
            break
        lines.append(line)
    return proc.returncode, m.group(1), "\n".join(lines)


def run(cmd):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=TIMEOUT)


def main():
    qrun = sys.argv[1]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        src = tmp / "src"
        src.mkdir()
        for name, text in SOURCES.items():
            (src / f"{name}.java").write_text(text)
        (src / "Drive.java").write_text(DRIVER)
        (src / "DriveCall.java").write_text(CALLER)
        classes = tmp / "classes"
        subprocess.run(["javac", "-nowarn", "--release", "8", "-d", str(classes)] +
                       [str(p) for p in sorted(src.glob("*.java"))], check=True)
        for i, (label, cls, mutate, expected, message) in enumerate(CASES):
            d = tmp / "cases" / str(i)
            d.mkdir(parents=True)
            cf = ClassFile((classes / f"{cls}.class").read_bytes())
            mutate(cf)
            (d / f"{cls}.class").write_bytes(bytes(cf.data))
            # The patched class comes first; the driver and the other
            # classes the fixtures use come from javac's output.
            cp = f"{d}:{classes}"
            runs = [(flags, ["Drive", cls]) for flags in ([], ["-Xverify:all"], ["-Xverify:none"])]
            if cls == "Arith":
                runs += [(flags, ["DriveCall"]) for flags in ([], ["-Xverify:none"])]
            for flags, program in runs:
                ours = outcome(run([qrun] + flags + ["-cp", cp] + program))
                if flags == ["-Xverify:none"]:
                    want = (0, f"ACCEPT {cls}", None)
                    ok = ours == want
                else:
                    theirs = outcome(run(["java"] + flags + ["-Xshare:off", "-cp", cp] + program))
                    ok = ours[:2] == theirs[:2]
                    want = theirs
                    if ok and expected == "ACCEPT":
                        ok = ours[1] == f"ACCEPT {cls}"
                    elif ok:
                        ok = ours[1] == expected and ours[2] == message
                        want = (theirs[0], expected, message)
                tag = " ".join(flags + program[:1]) if flags else "default " + program[0]
                if ok:
                    print(f"ok {label} ({tag})")
                else:
                    print(f"FAIL {label} ({tag}):\n  want: {want!r}\n  got:  {ours!r}")
                    failures += 1
        failures += run_changed_hierarchy(qrun, tmp)
    print("failures:", failures)
    return 1 if failures else 0


HIERARCHY = {
    "C": "class C { }",
    "D": "class D { }",
    "B": "class B extends C { }",
    "P": """
public class P {
    static C up(B b) { return b; }
    static B make() { return new B(); }
    public static void main(String[] args) { System.out.println(up(make()) != null); }
}
""",
}


def run_changed_hierarchy(qrun, tmp):
    """P returns a B as a C; B is then recompiled to extend D instead, so P's
    areturn no longer verifies: java and qrun refuse P when it is linked."""
    src = tmp / "hierarchy"
    src.mkdir()
    for name, text in HIERARCHY.items():
        (src / f"{name}.java").write_text(text)
    good = tmp / "hierarchy-good"
    subprocess.run(["javac", "-nowarn", "--release", "8", "-d", str(good)] +
                   [str(src / f"{n}.java") for n in HIERARCHY], check=True)
    (src / "B.java").write_text("class B extends D { }")
    changed = tmp / "hierarchy-changed"
    subprocess.run(["javac", "-nowarn", "--release", "8", "-cp", str(good), "-d", str(changed),
                    str(src / "B.java")], check=True)
    failures = 0
    message = ('class: "P", method: "up", signature: "(LB;)LC;", offset 1\n'
               "Bad return type")
    for label, cp, want in [("hierarchy as compiled", str(good), (0, "true", None)),
                            ("superclass changed", f"{changed}:{good}",
                             (1, "java.lang.VerifyError", message))]:
        ours = outcome(run([qrun, "-cp", cp, "P"]))
        theirs = outcome(run(["java", "-Xshare:off", "-cp", cp, "P"]))
        ok = ours[:2] == theirs[:2] and ours == want
        if ok:
            print(f"ok {label}")
        else:
            print(f"FAIL {label}:\n  want: {want!r} (java {theirs[:2]!r})\n  got:  {ours!r}")
            failures += 1
    return failures


if __name__ == "__main__":
    sys.exit(main())
