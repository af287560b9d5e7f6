#!/usr/bin/env python3
"""Jars on the application class path through the staged qrun, against java 17: -cp with jars
(classes, resources as jar: URLs, a manifest Class-Path chain with a missing entry and a
cycle), CLASSPATH, "dir/*", -jar (Main-Class, Class-Path, its error texts and statuses), a
damaged jar on -cp passed over, a zip64 jar, Debian's commons-cli and guava through drivers,
and an archive qrun writes read back by Python's zipfile."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

qrun, java, javac, rt_jar, source_dir, corpus_classes = sys.argv[1:7]
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def run(command, cwd, env=None):
    base = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "TZ": "UTC"}
    base.update(env or {})
    return subprocess.run(command, cwd=cwd, env=base, capture_output=True, text=True, timeout=240)


def both(args, cwd, env=None, what=None):
    """Runs args on qrun and java; expects the same status, output and error text."""
    q = run([qrun, *args], cwd, env)
    j = run([java, *args], cwd, env)
    expect((q.returncode, q.stdout, q.stderr) == (j.returncode, j.stdout, j.stderr),
           f"{what or args}: qrun {q.returncode} {q.stdout!r} {q.stderr!r}\n"
           f"  java {j.returncode} {j.stdout!r} {j.stderr!r}")
    return q


def make_jar(path, root, names, manifest=None):
    """A jar by Python's zipfile: the manifest first (when given), then the files."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        if manifest is not None:
            z.writestr("META-INF/MANIFEST.MF", manifest)
        for name in names:
            z.write(os.path.join(root, name), name)


with tempfile.TemporaryDirectory() as work:
    classes = os.path.join(work, "classes")
    sources = [os.path.join(source_dir, "app", "Main.java"),
               os.path.join(source_dir, "lib", "Greeting.java")]
    subprocess.run([javac, "-source", "8", "-target", "8", "-bootclasspath", rt_jar, "-nowarn",
                    "-d", classes, *sources], check=True, capture_output=True)
    with open(os.path.join(classes, "app", "message.txt"), "w") as f:
        f.write("hello from the jar\n")
    os.makedirs(os.path.join(work, "lib"))
    make_jar(os.path.join(work, "lib", "lib.jar"), classes, ["lib/Greeting.class"],
             "Manifest-Version: 1.0\r\nClass-Path: ../app.jar\r\n\r\n")
    make_jar(os.path.join(work, "app.jar"), classes, ["app/Main.class", "app/message.txt"],
             "Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n"
             "Class-Path: missing.jar lib/lib.jar\r\n\r\n")
    # The same classes in a jar without a manifest, and split over two jars of one directory.
    make_jar(os.path.join(work, "plain.jar"), classes,
             ["app/Main.class", "app/message.txt", "lib/Greeting.class"])
    os.makedirs(os.path.join(work, "jars"))
    make_jar(os.path.join(work, "jars", "one.jar"), classes, ["app/Main.class",
                                                              "app/message.txt"])
    make_jar(os.path.join(work, "jars", "two.JAR"), classes, ["lib/Greeting.class"])

    both(["-cp", "plain.jar", "app.Main"], work)
    both(["-cp", "app.jar", "app.Main", "x"], work, what="-cp with Class-Path")
    both(["app.Main"], work, {"CLASSPATH": "plain.jar"}, what="CLASSPATH")
    both(["-cp", "jars/*", "app.Main"], work, what="dir/*")
    both(["-jar", "app.jar", "first", "second"], work, what="-jar")
    # Names with a space: on -cp as they are, in a Class-Path as %20.
    make_jar(os.path.join(work, "with space.jar"), classes, ["lib/Greeting.class"])
    make_jar(os.path.join(work, "spaced.jar"), classes, ["app/Main.class", "app/message.txt"],
             "Manifest-Version: 1.0\r\nMain-Class: app.Main\r\n"
             "Class-Path: with%20space.jar\r\n\r\n")
    both(["-jar", "spaced.jar"], work, what="Class-Path with %20")
    both(["-cp", "jars/one.jar:with space.jar", "app.Main"], work, what="-cp with a space")
    both(["-cp", "nothing-here", "-jar", "app.jar"], work, what="-jar over -cp")
    # What -jar sets: java.class.path the jar alone, sun.java.command "FILE args".
    props = os.path.join(work, "props")
    os.makedirs(props)
    with open(os.path.join(props, "Props.java"), "w") as f:
        f.write("public class Props { public static void main(String[] a) { for (String k : "
                "new String[] {\"java.class.path\", \"sun.java.command\"}) "
                "System.out.println(k + \"=\" + System.getProperty(k)); } }\n")
    subprocess.run([javac, "-source", "8", "-target", "8", "-bootclasspath", rt_jar, "-nowarn",
                    "-d", props, os.path.join(props, "Props.java")], check=True,
                   capture_output=True)
    make_jar(os.path.join(work, "props.jar"), props, ["Props.class"],
             "Manifest-Version: 1.0\r\nMain-Class: Props\r\n\r\n")
    both(["-Dsun.java.command=x", "-jar", "props.jar", "a", "b c"], work, what="-jar properties")
    both(["-cp", props, "Props", "a"], work, {"CLASSPATH": "ignored"}, what="-cp properties")
    # "dir/*" expands in java.class.path itself, from -cp and from CLASSPATH (one jar there).
    os.makedirs(os.path.join(work, "propjars"))
    shutil.copy(os.path.join(work, "props.jar"), os.path.join(work, "propjars", "p.jar"))
    os.makedirs(os.path.join(work, "nojars"))
    both(["-cp", "propjars/*:nojars/*:absent/*", "Props"], work, what="-cp dir/* property")
    both(["Props"], work, {"CLASSPATH": "propjars/*"}, what="CLASSPATH dir/*")

    # Damaged jars: on -cp they are passed over; with -jar java's texts and status 1.
    with open(os.path.join(work, "text.jar"), "w") as f:
        f.write("this is not a zip archive\n")
    with open(os.path.join(work, "app.jar"), "rb") as f:
        whole = f.read()
    with open(os.path.join(work, "truncated.jar"), "wb") as f:
        f.write(whole[: len(whole) // 2])
    make_jar(os.path.join(work, "nomain.jar"), classes, ["lib/Greeting.class"],
             "Manifest-Version: 1.0\r\n\r\n")
    make_jar(os.path.join(work, "nomanifest.jar"), classes, ["lib/Greeting.class"])
    both(["-cp", "text.jar:truncated.jar:plain.jar", "app.Main"], work, what="damaged on -cp")
    for jar in ("absent.jar", "text.jar", "truncated.jar", "nomain.jar", "nomanifest.jar",
                "jars"):
        both(["-jar", jar], work, what=f"-jar {jar}")
    q = run([qrun, "-jar"], work)
    expect(q.returncode == 1 and q.stderr.startswith(
        "Error: -jar requires a jar file\nUsage: qrun") and "-jar" in q.stderr.split("\n", 1)[1],
        f"-jar alone: {q.returncode} {q.stderr!r}")

    # zip64: 70,000 entries (Python writes the zip64 end records), on -cp and through ZipFile.
    with zipfile.ZipFile(os.path.join(work, "big.jar"), "w", zipfile.ZIP_DEFLATED) as z:
        for name in ("app/Main.class", "app/message.txt", "lib/Greeting.class"):
            z.write(os.path.join(classes, name), name)
        for i in range(70000):
            z.writestr(f"e/{i}.txt", f"entry {i}\n")
    both(["-cp", "big.jar", "app.Main"], work, what="zip64 jar on -cp")
    counter = os.path.join(work, "counter")
    subprocess.run([javac, "-source", "8", "-target", "8", "-bootclasspath", rt_jar, "-nowarn",
                    "-d", counter, os.path.join(source_dir, "ZipCount.java")], check=True,
                   capture_output=True)
    both(["-cp", counter, "ZipCount", "big.jar", "truncated.jar", "text.jar", "app.jar"], work,
         what="ZipFile over zip64 and damaged archives")

    # Debian's commons-cli through a driver, by -cp and by -jar (Class-Path naming it).
    cli = "/usr/share/java/commons-cli.jar"
    if os.path.exists(cli):
        driver = os.path.join(work, "driver")
        subprocess.run([javac, "-source", "8", "-target", "8", "-bootclasspath", rt_jar,
                        "-nowarn", "-cp", cli, "-d", driver,
                        os.path.join(source_dir, "CliDriver.java")], check=True,
                       capture_output=True)
        both(["-cp", f"{driver}:{cli}", "CliDriver", "-v", "-n", "3", "a", "b"], work,
             what="commons-cli by -cp")
        make_jar(os.path.join(work, "cli-driver.jar"), driver, ["CliDriver.class"],
                 f"Manifest-Version: 1.0\r\nMain-Class: CliDriver\r\nClass-Path: {cli}\r\n\r\n")
        both(["-jar", "cli-driver.jar", "--count=7"], work, what="commons-cli by -jar")

    # zip64 written: 70,000 entries by ZipOutputStream on both, the same bytes (TZ=UTC), read
    # back by Python's zipfile and by java.
    writer = os.path.join(work, "writer")
    subprocess.run([javac, "-source", "8", "-target", "8", "-bootclasspath", rt_jar, "-nowarn",
                    "-d", writer, os.path.join(source_dir, "ZipWrite.java")], check=True,
                   capture_output=True)
    both(["-cp", writer, "ZipWrite", "ours.zip", "70000"], work, what="ZipWrite on qrun")
    os.rename(os.path.join(work, "ours.zip"), os.path.join(work, "ours-qrun.zip"))
    run([java, "-cp", writer, "ZipWrite", "ours.zip", "70000"], work)
    with open(os.path.join(work, "ours-qrun.zip"), "rb") as f:
        ours = f.read()
    with open(os.path.join(work, "ours.zip"), "rb") as f:
        theirs = f.read()
    expect(ours == theirs, f"ZipOutputStream zip64 bytes: {len(ours)} against java's {len(theirs)}")
    with zipfile.ZipFile(os.path.join(work, "ours-qrun.zip")) as z:
        expect(len(z.infolist()) == 70000 and z.testzip() is None and
               z.read("e/69999.txt") == b"entry 69999\n", "zip64 archive through zipfile")
    both(["-cp", counter, "ZipCount", "ours-qrun.zip"], work, what="ZipFile over our zip64")

    # Archives of the zip tool (-0, -9, from standard input: data descriptors, -fz: zip64
    # records), of the jar tool, and gzip's streams, read by ZipFile, ZipInputStream and
    # GZIPInputStream as java reads them.
    tools = os.path.join(work, "tools")
    os.makedirs(os.path.join(tools, "in", "sub"))
    for i, size in enumerate((0, 1, 5000, 70000)):
        with open(os.path.join(tools, "in", "sub" if i % 2 else "", f"f{i}.txt"), "wb") as f:
            f.write(bytes((k * 7 + k // 300) % 251 for k in range(size)))
    dumper = os.path.join(work, "dumper")
    subprocess.run([javac, "-source", "8", "-target", "8", "-bootclasspath", rt_jar, "-nowarn",
                    "-d", dumper, os.path.join(source_dir, "ArchiveDump.java")], check=True,
                   capture_output=True)
    made = []
    if shutil.which("zip"):
        for name, flags in (("stored.zip", ["-0"]), ("best.zip", ["-9"]), ("zip64.zip", ["-fz"])):
            subprocess.run(["zip", "-q", "-r", *flags, os.path.join("..", name), "."],
                           cwd=os.path.join(tools, "in"), check=True)
            made.append(name)
        with open(os.path.join(tools, "in", "f2.txt"), "rb") as f:
            subprocess.run(["zip", "-q", "-", "-"], stdin=f, check=True,
                           stdout=open(os.path.join(tools, "stdin.zip"), "wb"))
        made.append("stdin.zip")
    subprocess.run(["jar", "--create", "--file", os.path.join(tools, "tool.jar"), "-C",
                    os.path.join(tools, "in"), "."], check=True)
    made.append("tool.jar")
    if shutil.which("gzip"):
        for level in ("-1", "-9"):
            with open(os.path.join(tools, "in", "sub", "f3.txt"), "rb") as f:
                data = subprocess.run(["gzip", level, "-c"], stdin=f, check=True,
                                      capture_output=True).stdout
            with open(os.path.join(tools, f"f3{level}.gz"), "wb") as f:
                f.write(data + data)  # two members
            made.append(f"f3{level}.gz")
    both(["-cp", dumper, "ArchiveDump", *made], tools, what="archives of the tools")

    # Debian's cdi-api: its Class-Path is absolute and continued, one of its jars missing; and
    # plexus-utils2 (multi-release) read as Java 8 reads it, its versioned entries ignored.
    names = os.path.join(work, "names")
    subprocess.run([javac, "-source", "8", "-target", "8", "-bootclasspath", rt_jar, "-nowarn",
                    "-d", names, os.path.join(source_dir, "ClassNames.java")], check=True,
                   capture_output=True)
    cdi = "/usr/share/java/cdi-api.jar"
    if os.path.exists(cdi):
        both(["-cp", f"{names}:{cdi}", "ClassNames", "javax.enterprise.context.ApplicationScoped",
              "javax.inject.Inject", "javax.interceptor.Interceptor", "javax.el.ELContext"],
             work, what="cdi-api's Class-Path")
    plexus = "/usr/share/java/plexus-utils2.jar"
    if os.path.exists(plexus):
        both(["-cp", f"{names}:{plexus}", "ClassNames", "org.codehaus.plexus.util.StringUtils",
              "org.codehaus.plexus.util.xml.Xpp3Dom", "org.codehaus.plexus.util.NoSuch"],
             work, what="plexus-utils2 (multi-release)")

    # Debian's guava through a driver by -cp (built with --release 8: guava's own classes name
    # members our library does not have, which the driver does not reach).
    guava = "/usr/share/java/guava.jar"
    if os.path.exists(guava):
        driver = os.path.join(work, "guava-driver")
        subprocess.run([javac, "--release", "8", "-nowarn", "-cp", guava, "-d", driver,
                        os.path.join(source_dir, "GuavaDriver.java")], check=True,
                       capture_output=True)
        both(["-cp", f"{driver}:{guava}", "GuavaDriver"], work, what="guava by -cp")

    # Corpus programs by -jar: a jar holding only a manifest whose Class-Path names the
    # corpus's jar (absolute) and whose Main-Class is the program.
    corpus_jar = os.path.join(os.path.dirname(corpus_classes), "corpus.jar")
    if os.path.exists(corpus_jar):
        for main in ("Arithmetic", "ZipStreams", "Enums"):
            runs = os.path.join(work, "run-" + main)
            os.makedirs(runs)
            with zipfile.ZipFile(os.path.join(runs, "program.jar"), "w") as z:
                z.writestr("META-INF/MANIFEST.MF", f"Manifest-Version: 1.0\r\nMain-Class: {main}"
                           f"\r\nClass-Path: {corpus_jar}\r\n\r\n")
            both(["-jar", "program.jar"], runs, what=f"{main} by -jar")

    # An archive qrun writes (the corpus's ZipStreams) read by Python's zipfile.
    scratch = os.path.join(work, "scratch")
    os.makedirs(scratch)
    q = run([qrun, "-cp", corpus_classes, "ZipStreams"], scratch)
    expect(q.returncode == 0, f"ZipStreams on qrun: {q.returncode} {q.stderr[-500:]!r}")
    for name in ("streams.zip", "streams.jar"):
        path = os.path.join(scratch, name)
        try:
            with zipfile.ZipFile(path) as z:
                expect(z.testzip() is None, f"{name}: a member's CRC is wrong")
                listing = [(i.filename, i.file_size, i.compress_type) for i in z.infolist()]
                if name == "streams.zip":
                    expect(z.comment == b"archive comment", f"{name}: comment {z.comment!r}")
                    expect(listing[:4] == [("dir/", 0, 8), ("dir/a.txt", 3000, 8),
                                           ("stored.bin", 500, 0),
                                           ("ünïcödé/€.txt", 5, 8)],
                           f"{name}: {listing}")
                    expect(z.read("ünïcödé/€.txt") == b"hello", f"{name}: unicode member")
                else:
                    expect(z.read("META-INF/MANIFEST.MF").startswith(
                        b"Manifest-Version: 1.0\r\n"), f"{name}: manifest")
        except (OSError, zipfile.BadZipFile) as e:
            expect(False, f"{name}: {e}")
    # The same archives and the zip64 one through unzip -t and jar tf.
    for path in (os.path.join(scratch, "streams.zip"), os.path.join(scratch, "streams.jar"),
                 os.path.join(work, "ours-qrun.zip")):
        if shutil.which("unzip"):
            r = subprocess.run(["unzip", "-tq", path], capture_output=True, text=True)
            expect(r.returncode == 0 and "No errors detected" in r.stdout,
                   f"unzip -t {path}: {r.returncode} {r.stdout[-300:]!r}")
        r = subprocess.run(["jar", "tf", path], capture_output=True, text=True)
        expect(r.returncode == 0 and r.stdout.count("\n") >= 2,
               f"jar tf {path}: {r.returncode} {r.stderr[-300:]!r}")

if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print("jars: all cases as on java")
