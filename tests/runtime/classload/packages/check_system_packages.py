"""java.lang.Package's natives under the staged qrun: every registered package of the
bootstrap loader is named in internal form once and lies in the home's rt.jar (canonical
path), Package.getPackages reports each in dotted form, and names that are not registered
(also one that shares an ASCII prefix with a registered one) answer null.

    check_system_packages.py QRUN CLASSES"""
import os
import subprocess
import sys


def main():
    qrun, classes = sys.argv[1:3]
    run = subprocess.run([qrun, "-cp", classes, "SystemPackages"], capture_output=True,
                         text=True, timeout=120)
    if run.returncode != 0:
        sys.exit("qrun failed with %d:\n%s%s" % (run.returncode, run.stdout, run.stderr))
    lines = run.stdout.splitlines()
    home = lines[0].split(" ", 1)[1]
    rt_jar = os.path.realpath(os.path.join(home, "lib", "rt.jar"))
    registered = {}
    reported = []
    problems = []
    for line in lines[1:]:
        kind, name, *rest = line.split(" ")
        if kind == "registered":
            if name in registered:
                problems.append("registered twice: " + name)
            registered[name] = rest[0]
        elif kind == "package":
            reported.append(name)
        elif rest != ["null"]:
            problems.append("not registered, yet answered: " + line)
    for name in ("java/lang/", "java/util/", "java/io/"):
        if name not in registered:
            problems.append("missing " + name)
    for name, location in registered.items():
        if not name.endswith("/") or "." in name:
            problems.append("not an internal name: " + name)
        if location != rt_jar:
            problems.append("%s lies in %s, not %s" % (name, location, rt_jar))
    dotted = sorted(n[:-1].replace("/", ".") for n in registered)
    if sorted(set(reported)) != sorted(reported):
        problems.append("getPackages reports a name twice")
    missing = sorted(set(dotted) - set(reported))
    if missing:
        problems.append("getPackages lacks " + ", ".join(missing))
    if problems:
        sys.exit("\n".join(problems) + "\n\noutput:\n" + run.stdout)
    print("%d registered packages, all in %s" % (len(registered), rt_jar))


main()
