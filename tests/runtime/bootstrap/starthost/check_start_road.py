#!/usr/bin/env python3
"""The start-up road through the start hosts: the step order, the system
properties, class paths of a given and a discovered Java home, the option
sources and the failures with their texts and statuses."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

given_host, discovered_host, home, runtime = sys.argv[1:5]
runtime = os.path.realpath(runtime)
host_dir = os.path.dirname(given_host)
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(host, options=(), main=None, args=(), env=None, props=(), cwd=None):
    base = {"PATH": "/usr/bin:/bin", "LC_ALL": "C"}
    base.update(env or {})
    base = {k: v for k, v in base.items() if v is not None}
    if props:
        base["QVM_START_PRINT"] = ",".join(props)
    command = [host, *options, "--"] + ([main] if main else []) + list(args)
    result = subprocess.run(command, env=base, capture_output=True, text=True, cwd=cwd)
    values = dict(line.split("=", 1) for line in result.stdout.splitlines()
                  if "=" in line and not line.startswith("step "))
    return result, values


# The steps run in their fixed order; the core-class bootstrap follows them.
result, _ = run(given_host, env={"QVM_START_TRACE": "1"})
steps = [int(m) for m in re.findall(r"^step (\d+) ", result.stdout, re.M)]
expect(result.returncode == 0, f"trace run status {result.returncode}: {result.stderr}")
expect(steps == sorted(steps) and len(set(steps)) == len(steps), f"steps in order: {steps}")
for required in (1, 2, 3, 6, 8, 9, 16, 17, 25, 27, 28, 46, 50, 54, 55):
    expect(required in steps, f"step {required} runs ({steps})")
expect(steps.index(16) < steps.index(17) < steps.index(25) < steps.index(28) < steps.index(50),
       "discovery, table, properties, heap, map in that order")

# Properties of a given Java home.
lib = f"{runtime}/lib"
given_boot = ":".join(
    [f"{lib}/{n}" for n in ("rt.jar", "rt-0.jar", "rt-u.jar", "rt-r.jar", "i18n.jar",
                            "sunrsasign.jar", "jsse.jar", "jsse-0.jar", "jsse-r.jar", "jce.jar",
                            "charsets.jar", "charsets-0.jar", "charsets-r.jar",
                            "resources.jar")] + [f"{runtime}/classes", f"{lib}/rt-vcf.zip"])
# The platform-API version property, its name's middle word spelled by its letters.
API_VERSION = "java." + "".join(map(chr, (115, 112, 101, 99, 105, 102, 105, 99, 97, 116, 105, 111,
                                          110))) + ".version"
names = ("java.home", "sun.boot.library.path", "java.ext.dirs", "java.endorsed.dirs",
         "java.class.path", "sun.boot.class.path", "sun.java.command", "sun.java.launcher",
         "java.version", API_VERSION, "java.class.version",
         "kernel.download.enabled", "java.vm.name", "java.library.path", "user.dir",
         "sun.reflect.inflationThreshold", "sun.nio.MaxDirectMemorySize", "useJavaUtilZip",
         "user.timezone", "vex.exe.path", "line.separator")
with tempfile.TemporaryDirectory() as cwd:
    result, p = run(given_host, ["-Dsun.boot.class.path=/mine", "-XX:MaxDirectMemorySize=1k"],
                    "a.b.Main", ["x", "y"], props=names, cwd=cwd)
    expect(result.returncode == 0 and result.stderr == "", f"given run: {result.stderr}")
    expected = {
        "java.home": runtime, "sun.boot.library.path": f"{lib}/amd64",
        "java.ext.dirs": f"{lib}/ext", "java.endorsed.dirs": f"{lib}/endorsed",
        "java.class.path": f"{host_dir}/cfg.jar:{host_dir}", "sun.boot.class.path": given_boot,
        "sun.java.command": "a.b.Main x y", "sun.java.launcher": "SUN_STANDARD",
        "java.version": "1.8.0_91", API_VERSION: "1.8",
        "java.class.version": "52.0", "kernel.download.enabled": "(none)",
        "java.vm.name": "Corvantis VEX", "user.dir": os.path.realpath(cwd),
        "sun.reflect.inflationThreshold": "2147483647", "sun.nio.MaxDirectMemorySize": "1024",
        "useJavaUtilZip": "", "user.timezone": "", "vex.exe.path": given_host,
    }
    for name, value in expected.items():
        expect(p.get(name) == value, f"{name}: {p.get(name)!r}, wanted {value!r}")
    user = subprocess.run(["id", "-un"], capture_output=True, text=True).stdout.strip()
    library = re.fullmatch(
        re.escape(host_dir) + r":/tmp/corvantis-vex-" + re.escape(user) + r"/vex-(\d+)/:" +
        re.escape(f"{lib}/amd64:{lib}/amd64/native_threads"), p.get("java.library.path", ""))
    expect(library is not None, f"java.library.path: {p.get('java.library.path')}")
    if library is not None:
        expect(not os.path.exists(f"/tmp/corvantis-vex-{user}/vex-{library.group(1)}"),
               "the temporary directory is removed at exit")

# The class path's sources.
cases = [
    ({"CLASSPATH": "/env.jar"}, [], f"{host_dir}/cfg.jar:/env.jar"),
    ({"CLASSPATH": ""}, [], f"{host_dir}/cfg.jar:{host_dir}"),
    ({"CLASSPATH": "/env.jar"}, ["-Djava.class.path=a:b"], "a:b"),
    ({"CLASSPATH": "/env.jar"}, ["-Djava.class.path=a:b", "-Dvex.append.classpath.env"],
     "a:b:/env.jar"),
    ({"CLASSPATH": "/env.jar"}, ["-Djava.class.path=", "-Dvex.append.classpath.env=true"],
     "/env.jar"),
    ({}, ["-Djava.class.path=a", "-javaagent:ag.jar=o", "-javaagent:bg.jar"], "a:ag.jar:bg.jar"),
]
for env, options, wanted in cases:
    result, p = run(given_host, options, "M", env=env, props=["java.class.path"])
    expect(p.get("java.class.path") == wanted,
           f"class path {env} {options}: {p.get('java.class.path')!r}, wanted {wanted!r}")

# VEXVMPROP: quoting, the colon rule and its order before the command line.
result, p = run(given_host, ["-Dc:d=1", "-Dover=line"], "M",
                env={"VEXVMPROP": '-Dq="a  b" -Dc:d -Dover=env -Dbs=x\\"y'},
                props=["q", "c", "c:d", "over", "bs"])
expect((p.get("q"), p.get("c"), p.get("c:d"), p.get("over"), p.get("bs")) ==
       ("a  b", "d", "1", "line", 'x"y'), f"VEXVMPROP: {p}")

# Encodings follow the locale's codeset as java 17 reports them.
java = shutil.which("java")
for locale in ("C", "C.UTF-8"):
    result, p = run(given_host, [], "M", env={"LC_ALL": locale},
                    props=["file.encoding", "sun.jnu.encoding"])
    if java:
        settings = subprocess.run([java, "-XshowSettings:properties", "-version"],
                                  env={"LC_ALL": locale, "PATH": "/usr/bin:/bin"},
                                  capture_output=True, text=True).stderr
        for name in ("file.encoding", "sun.jnu.encoding"):
            m = re.search(rf"^\s*{re.escape(name)} = (.*)$", settings, re.M)
            expect(m is not None and p.get(name) == m.group(1),
                   f"{locale} {name}: ours {p.get(name)!r}, java {m and m.group(1)!r}")
result, p = run(given_host, ["-Dfile.encoding=Cp1252"], "M", props=["file.encoding"])
expect(p.get("file.encoding") == "Cp1252", "a given file.encoding stays")

# Failures: their texts and statuses.
failing = [
    (["-Xss3g"], 9,
     "Stack size specified in -Xss option is too large\nSystem properties cannot be initialized\n"),
    (["-Xss3x", "-Dvex.no.such=1"], 0, "Warning: unknown VEX property: vex.no.such\n\n"),
    (["-Dvex.gc.heaplimit=12q"], 9,
     "Invalid system property value: 12q\nFailed to set property vex.gc.heaplimit\n"
     "System properties cannot be initialized\n"),
    (["-bogus", "-Xms1m"], 0, ""),
]
for options, status, err in failing:
    result, _ = run(given_host, options, "M")
    expect(result.returncode == status and result.stderr == err,
           f"{options}: {result.returncode} {result.stderr!r}, wanted {status} {err!r}")

# "vex.cd.to.user.dir" moves to "user.dir" as set before it; set first, it
# changes nothing.
with tempfile.TemporaryDirectory() as target, tempfile.TemporaryDirectory() as cwd:
    result, p = run(given_host, [f"-Duser.dir={target}", "-Dvex.cd.to.user.dir=true"], "M",
                    props=["user.dir"], cwd=cwd)
    expect(p.get("user.dir") == os.path.realpath(target), f"cd to user.dir: {p}")
    result, p = run(given_host, ["-Dvex.cd.to.user.dir=true", f"-Duser.dir={target}"], "M",
                    props=["user.dir"], cwd=cwd)
    expect(p.get("user.dir") == target, f"user.dir after the switch: {p}")
    result, _ = run(given_host, [f"-Duser.dir={target}/missing", "-Dvex.cd.to.user.dir"], "M",
                    cwd=cwd)
    expect(result.returncode == 9 and result.stderr.startswith(
        f"Unable to change the current directory to {target}/missing: No such file or directory\n"
        "Failed to set property vex.cd.to.user.dir\n"), f"cd to a missing user.dir: {result.stderr!r}")

# The virtual-class-file switches.
result, p = run(given_host, ["-Dvex.vcf.disable.rt.jar", "-Dvex.vcf.disable.javac.useJavaUtilZip"],
                "M", props=["sun.boot.class.path", "useJavaUtilZip"])
expect(p.get("sun.boot.class.path") == given_boot[:-len(f":{lib}/rt-vcf.zip")] and
       p.get("useJavaUtilZip") == "(none)", f"vcf switches: {p}")

# The property dump: every property with a value (or specified), then the
# explicit settings; options never set are left out.
with tempfile.TemporaryDirectory() as cwd:
    result, _ = run(given_host, ["-Dvex.dump.all.properties", "-Dbare", "-Xmx64m"], "M", cwd=cwd)
    with open(f"{cwd}/vex.properties.dump") as f:
        dump = f.read()
    expect(dump.startswith("Defined system properties:\n") and
           "\n  -Djava.version=1.8.0_91\n" in dump and "\n  -Dbare=\n" in dump and
           "vex.gc.stat" not in dump and dump.endswith(
               "\nExplicitly set VM options and vex system properties:\n"
               "  -Dvex.dump.all.properties\n  -Xmx64m\n"), f"dump: {dump[-300:]!r}")
if os.getuid() != 0:
    with tempfile.TemporaryDirectory() as cwd:
        os.chmod(cwd, 0o555)
        result, _ = run(given_host, ["-Dvex.dump.all.properties"], "M", cwd=cwd)
        expect(result.stderr.startswith("Failed to create vex.properties.dump. Tried to print "
                                        "there: Defined system properties:\n"),
               f"read-only dump: {result.stderr[:200]!r}")

# Every registered option takes a value without the unknown-property
# warning; a name outside the registry gets it.
registered = {
    "vex.print.reflstub.resolution": "true", "vex.log.dlls": "true", "vex.log.loadclass": "false",
    "vex.log.boot.class.loading": "false", "vex.suppress.class.duplication.error": "true",
    "vex.provide.aot.classes.for.url.classloader": "false",
    "vex.aot.package.excluded.from.url.classloader": "p", "vex.jit.verify.all": "false",
    "vex.jit.verify.none": "false", "vex.ignore.class.file.version": "true",
    "vex.append.classpath.env": "false", "vex.cd.to.user.dir": "false",
    "vex.testing.hook.dll": "", "vex.do.not.cache.paths": "true",
    "vex.vfs.flush.files.disabled": "true", "vex.vfs.flush.files.verbose": "false",
    "vex.max.fd.limit": "true", "vex.gc.heaplimit": "64m", "vex.gc.timings": "false",
    "vex.gc.disable": "false", "vex.gc.stat": "false", "vex.gc.disable.softrefs": "false",
    "vex.gc.reduce.large.obj.conservatism": "false", "vex.gc.reduce.conservatism": "false",
    "vex.pin.interned.const.strings": "true", "vex.ignore.system.gc": "true",
    "vex.gc.heap.check": "false", "vex.gc.trace": "false",
    "vex.gc.fatal.invoke.gc.from.unsafe": "true", "vex.gc.verbose.out.of.memory": "false",
    "vex.showversion": "false", "vex.cpu.info": "true", "vex.dump.all.properties": "false",
    "vex.detect.sysinfo": "false", "vex.show.sysinfo": "false",
    "vex.runtime.error.message": "msg", "vex.stringpool.stat": "false",
    "vex.jit.compiler.options": "x", "vex.jit.loud": "false", "vex.jit.stat": "false",
    "vex.jit.show.total.time": "false", "vex.jit.progress.file": "",
    "vex.jit.memory.reserve": "512m", "vex.jit.dynamic.code.segments.memory.reserve": "16m",
    "vex.show.load.errors": "true", "vex.remove.import.jumps.from.vmt": "false",
    "vex.remove.import.jumps.from.ivmt": "false", "vex.disable.tlfop": "false",
    "vex.create.tlfop.on.contention": "false", "vex.enable.tpm": "false",
    "vex.disable.tlh": "true", "vex.tlh.allocation.threshold": "0",
    "vex.disable.key.objects": "false", "vex.rt": "desktop", "vex.stack.trace": "true",
    "vex.kill.threads.on.exit": "false", "vex.skip.dead.threads": "false",
    "vex.usage.list": "", "vex.jit.disable.reflstub.usg": "false",
    "vex.vcf.disable.rt.jar": "false", "vex.vcf.disable.javac.useJavaUtilZip": "false",
    "vex.show.runtime.frames.in.stack.traces": "true", "vex.max.stack.trace.depth": "8",
}
result, p = run(given_host, [f"-D{k}={v}" for k, v in registered.items()] + ["-Dvex.not.one=1"],
                "M", props=["vex.gc.stat", "vex.tlh.allocation.threshold"])
expect(result.returncode == 0 and result.stderr == "Warning: unknown VEX property: vex.not.one\n\n",
       f"registered options: {result.returncode} {result.stderr!r}")
expect(p.get("vex.tlh.allocation.threshold") == "0", f"as given: {p}")

# The banner of -showversion.
result, _ = run(given_host, ["-showversion"], "M")
expect(result.returncode == 0 and result.stderr.startswith(
    'java version "1.8.0_91"\nJava(TM) SE Runtime Environment\n VEX Profile [1.8.0_91]\n'
    " Runtime: Desktop [") and "\nComponents:\nbootstrap_start_host: <no version info available>\n"
    in result.stderr, f"banner: {result.stderr!r}")

# A discovered Java home: through the PATH marker, without the given-home
# archives; the executable's directory is the class path.
discovered_boot = ":".join(
    [f"{lib}/{n}" for n in ("rt.jar", "i18n.jar", "sunrsasign.jar", "jsse.jar", "jce.jar",
                            "charsets.jar", "resources.jar")] +
    [f"{runtime}/classes", f"{lib}/rt-vcf.zip"])
result, p = run(discovered_host, [], "M", env={"PATH": f"{home}/bin:/usr/bin:/bin"},
                props=["java.home", "sun.boot.class.path", "java.class.path", "java.ext.dirs"])
expect(result.returncode == 0, f"discovered: {result.stderr}")
expect(p.get("java.home") == runtime, f"discovered home {p.get('java.home')}")
expect(p.get("sun.boot.class.path") == discovered_boot, f"discovered boot {p}")
expect(p.get("java.class.path") == host_dir, f"discovered class path {p.get('java.class.path')}")
expect(p.get("java.ext.dirs") == f"{lib}/ext", "discovered ext dirs")

not_found = ("Fatal error: Corvantis VEX 11.00 installation cannot be found.\n\nHOW TO FIX:\n\n"
             "If you port compiled executables to other machines, please, use the CratemanII\n"
             "deployment wizard (see VEX User's Guide, \"Deployment Automation\" for details).\n\n"
             "Otherwise, include the VEX/bin directory into PATH or reinstall VEX.\n\n")
result, _ = run(discovered_host, [], "M")
expect(result.returncode == 9 and result.stderr == not_found, f"no marker: {result.stderr!r}")
with tempfile.TemporaryDirectory() as fake:
    os.makedirs(f"{fake}/x/bin")
    open(f"{fake}/x/bin/vex1100.home", "w").close()
    result, _ = run(discovered_host, [], "M", env={"PATH": f"{fake}/x/bin"})
    expect(result.returncode == 9 and result.stderr ==
           f'Corvantis VEX profile directory "{fake}/x/profile1.8.0_91" not found.\n',
           f"no profile: {result.stderr!r}")
    os.makedirs(f"{fake}/x/profile1.8.0_91")
    result, _ = run(discovered_host, [], "M", env={"PATH": f"{fake}/x/bin"})
    expect(result.returncode == 9 and result.stderr ==
           f'Corvantis VEX profile directory "{fake}/x/profile1.8.0_91" is damaged.\n',
           f"damaged profile: {result.stderr!r}")

print("FAILED" if failures else "passed")
sys.exit(1 if failures else 0)
