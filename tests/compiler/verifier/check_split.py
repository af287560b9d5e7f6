#!/usr/bin/env python3
"""Checks the stack-map verifier (the tool verifier_split_check) against
`java -Xverify:all` and against real class files.

    check_split.py TOOL bad RT_JAR            hand-made bad class files
    check_split.py TOOL corpus RT_JAR DIR...  every class verifies
    check_split.py TOOL mutate RT_JAR DIR...  seeded mutations never crash
    check_split.py TOOL jars JAR...           every class of the jars verifies
    check_split.py TOOL diff RT_JAR ROOT COUNT  mutants judged as java judges them

bad: fixtures are compiled with `javac --release 8` and one method's code,
or a constant, is patched in place. Each fixture is given to an oracle
program under `java -Xverify:all`, which defines the class in a fresh loader
and asks for its declared methods (which links, so verifies, it), and to the tool: both
must agree on VerifyError or acceptance, and the tool's message must be the
table's, byte for byte.

corpus: the tool runs over every class file of the directories and of our
rt.jar (class path: the directories and rt.jar) and must accept all of them.

jars: the class path is the jars and, for the platform classes they use,
the class headers of the JDK's --release 8 API signatures (lib/ct.sym:
superclass, interfaces, flags and members, no code). Jars that are not
installed are reported and left out; at least one must be.

diff: COUNT seeded mutants of the classes of one class-path root, each
judged by java (in a fresh loader that defines the root's classes itself)
and by the tool, must get the same verdict: ACCEPT or VerifyError. Mutants
that either reader refuses as malformed are counted apart.

mutate: a fixed seed mutates bytes of the code of real class files; the
tool must end normally for every mutant (a verdict, never a signal, an
internal assertion or a hang).
"""
import os
import pathlib
import random
import struct
import subprocess
import sys
import tempfile
import zipfile

TIMEOUT = 600


# ---- a small class-file reader and patcher ----

class ClassFile:
    def __init__(self, data):
        self.data = bytearray(data)
        self.utf8 = {}
        self.utf8_pos = {}
        self.pool = {}
        pos = 10
        count = struct.unpack(">H", data[8:10])[0]
        i = 1
        while i < count:
            tag = data[pos]
            if tag == 1:
                n = struct.unpack(">H", data[pos + 1:pos + 3])[0]
                self.utf8[i] = data[pos + 3:pos + 3 + n].decode("utf-8", "replace")
                self.utf8_pos[i] = pos + 3
                pos += 3 + n
            elif tag in (5, 6):
                self.pool[i] = (tag, pos)
                pos += 9
                i += 1
            elif tag in (7, 8, 16, 19, 20):
                self.pool[i] = (tag, pos)
                pos += 3
            elif tag == 15:
                self.pool[i] = (tag, pos)
                pos += 4
            else:
                self.pool[i] = (tag, pos)
                pos += 5
            i += 1
        pos += 6
        nif = struct.unpack(">H", data[pos:pos + 2])[0]
        pos += 2 + 2 * nif
        self.methods = {}
        for kind in ("field", "method"):
            n = struct.unpack(">H", data[pos:pos + 2])[0]
            pos += 2
            for _ in range(n):
                name_i, desc_i, nattr = struct.unpack(">HHH", data[pos + 2:pos + 8])
                pos += 8
                for _ in range(nattr):
                    an, alen = struct.unpack(">HI", data[pos:pos + 6])
                    if kind == "method" and self.utf8.get(an) == "Code":
                        code_len = struct.unpack(">I", data[pos + 10:pos + 14])[0]
                        key = self.utf8[name_i] + self.utf8[desc_i]
                        self.methods[key] = (pos + 14, code_len, pos + 6)
                    pos += 6 + alen

    def code(self, method):
        start, length, _ = self.methods[method]
        return start, length

    def patch(self, method, old, new, nth=0):
        """Replaces the nth occurrence of the byte string old in the code."""
        assert len(old) == len(new)
        start, length = self.code(method)
        body = bytes(self.data[start:start + length])
        at = -1
        for _ in range(nth + 1):
            at = body.find(old, at + 1)
            assert at >= 0, (method, old.hex())
        self.data[start + at:start + at + len(new)] = new

    def rename_utf8(self, old, new):
        assert len(old) == len(new)
        for i, s in self.utf8.items():
            if s == old:
                p = self.utf8_pos[i]
                self.data[p:p + len(new)] = new.encode()
                return
        raise AssertionError(old)

    def class_index(self, name):
        for i, (tag, pos) in self.pool.items():
            if tag == 7:
                ni = struct.unpack(">H", self.data[pos + 1:pos + 3])[0]
                if self.utf8.get(ni) == name:
                    return i
        raise AssertionError(name)

    def methodref_index(self, cls, name):
        for i, (tag, pos) in self.pool.items():
            if tag == 10:
                ci, nti = struct.unpack(">HH", self.data[pos + 1:pos + 5])
                ntag, npos = self.pool[nti]
                ni = struct.unpack(">H", self.data[npos + 1:npos + 3])[0]
                cni = struct.unpack(">H", self.data[self.pool[ci][1] + 1:self.pool[ci][1] + 3])[0]
                if self.utf8.get(cni) == cls and self.utf8.get(ni) == name:
                    return i
        raise AssertionError((cls, name))

    def set_ref_class(self, ref, cls_index):
        pos = self.pool[ref][1]
        self.data[pos + 1:pos + 3] = struct.pack(">H", cls_index)


# ---- fixtures ----

SOURCES = {
    "Arith": """
public class Arith {
    static int add(int x) { int a = 1; return a + x; }
    static int local(int x) { return x; }
    static int under() { return 1; }
    static int ret() { return 7; }
    static void run() { }
    static int branch(int x) { if (x > 0) return 1; return 2; }
    static int loop(int n) { int s = 0; for (int i = 0; i < n; i++) s += i; return s; }
}""",
    "Fields": """
public class Fields {
    static int i;
    static void put() { i = 1; }
}""",
    "Objs": """
public class Objs {
    static int use() { Object o = new Object(); return o.hashCode(); }
    Objs() { super(); }
    static int iface(java.util.List<String> l) { return l.size(); }
}""",
    "Base": "public class Base { public Base() { } }",
    "Mid": "public class Mid extends Base { public Mid() { super(); } }",
    "Leaf": """
public class Leaf extends Mid {
    public Leaf() { super(); }
    static Class<?> base() { return Base.class; }
}""",
}


def atoff(cls, method, sig, offset, detail):
    return f'class: "{cls}", method: "{method}", signature: "{sig}", offset {offset}\n{detail}'


def plain(cls, method, sig, detail):
    return f'class: "{cls}", method: "{method}", signature: "{sig}"\n{detail}'


def grandparent_init(cf):
    # Leaf.<init> calls Base.<init>, skipping its direct superclass Mid.
    ref = cf.methodref_index("Mid", "<init>")
    cf.set_ref_class(ref, cf.class_index("Base"))


# (name, class, mutation, java's outcome, our message or None for acceptance)
CASES = [
    ("valid", "Arith", lambda cf: None, "ACCEPT", None),
    ("int operand is a float", "Arith",
     lambda cf: cf.patch("add(I)I", b"\x04\x3c", b"\x0b\x3c"), "java.lang.VerifyError",
     atoff("Arith", "add", "(I)I", 1, "Bad type on operand stack")),
    ("iload of a float local", "Arith",
     lambda cf: cf.patch("local(I)I", b"\x1a\xac", b"\x22\xac"), "java.lang.VerifyError",
     atoff("Arith", "local", "(I)I", 0, "Bad local variable type")),
    ("stack underflow", "Arith",
     lambda cf: cf.patch("under()I", b"\x04\xac", b"\x00\xac"), "java.lang.VerifyError",
     atoff("Arith", "under", "()I", 1, "Operand stack underflow")),
    ("return type", "Arith",
     lambda cf: cf.patch("ret()I", b"\x10\x07\xac", b"\x10\x07\xae"), "java.lang.VerifyError",
     atoff("Arith", "ret", "()I", 2, "Bad type on operand stack")),
    ("falls off the end", "Arith",
     lambda cf: cf.patch("run()V", b"\xb1", b"\x00"), "java.lang.VerifyError",
     atoff("Arith", "run", "()V", 1, "Control flow falls through code end")),
    ("wrong type to a field", "Fields",
     lambda cf: cf.patch("put()V", b"\x04\xb3", b"\x01\xb3"), "java.lang.VerifyError",
     atoff("Fields", "put", "()V", 1, "Bad type on operand stack")),
    ("uninitialized object used", "Objs",
     lambda cf: cf.patch("use()I", b"\x59\xb7\x00\x03", b"\x59\x00\x00\x00"),
     "java.lang.VerifyError", atoff("Objs", "use", "()I", 9, "Bad type on operand stack")),
    ("return before super()", "Objs",
     lambda cf: cf.patch("<init>()V", b"\x2a\xb7\x00\x03", b"\x00\x00\x00\x00"),
     "java.lang.VerifyError",
     atoff("Objs", "<init>", "()V", 4, "Constructor must call super() or this() before return")),
    ("branch into the middle of an instruction", "Arith",
     lambda cf: cf.patch("branch(I)I", b"\x9e\x00\x05", b"\x9e\x00\x04"), "java.lang.VerifyError",
     atoff("Arith", "branch", "(I)I", 1, "Expecting a stackmap frame at branch target 5")),
    ("missing stack map", "Arith",
     lambda cf: cf.rename_utf8("StackMapTable", "StackMapTablX"), "java.lang.VerifyError",
     atoff("Arith", "branch", "(I)I", 1, "Expecting a stackmap frame at branch target 6")),
    ("invokeinterface count byte", "Objs",
     lambda cf: cf.patch("iface(Ljava/util/List;)I", b"\x01\x00\xac", b"\x02\x00\xac"),
     "java.lang.VerifyError",
     atoff("Objs", "iface", "(Ljava/util/List;)I", 1,
           "Inconsistent args count operand in invokeinterface")),
    ("constructor skips its direct superclass", "Leaf", grandparent_init,
     "java.lang.VerifyError", atoff("Leaf", "<init>", "()V", 1, "Bad <init> method call")),
]

ORACLE = """
import java.nio.file.*;
public class Oracle {
    // Loads the classes of one directory itself, one class's bytes replaced.
    static class Loader extends ClassLoader {
        final Path root; final String name; final byte[] bytes;
        Loader(Path root, String name, byte[] bytes) {
            super(ClassLoader.getPlatformClassLoader());
            this.root = root; this.name = name; this.bytes = bytes;
        }
        protected Class<?> findClass(String n) throws ClassNotFoundException {
            try {
                byte[] b = n.equals(name) ? bytes
                         : Files.readAllBytes(root.resolve(n.replace('.', '/') + ".class"));
                return defineClass(n, b, 0, b.length);
            } catch (java.io.IOException e) { throw new ClassNotFoundException(n); }
        }
    }
    public static void main(String[] args) throws Exception {
        Path root = Paths.get(args[0]);
        boolean detail = Boolean.getBoolean("detail");
        for (int i = 1; i + 1 < args.length; i += 2) {
            String name = args[i];
            byte[] b = Files.readAllBytes(Paths.get(args[i + 1]));
            try {
                Class.forName(name, false, new Loader(root, name, b)).getDeclaredMethods();
                System.out.println("ACCEPT");
            } catch (Throwable t) {
                String m = String.valueOf(t.getMessage());
                int nl = m.indexOf('\\n');
                System.out.println(t.getClass().getName()
                    + (detail ? " " + (nl < 0 ? m : m.substring(0, nl)).replace(' ', '_') : ""));
            }
        }
    }
}
"""


def run_bad(tool, rt_jar):
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        rt = class_dirs(rt_jar, [], tmp)[0]
        tmp = pathlib.Path(tmp)
        src = tmp / "src"
        src.mkdir()
        for name, text in SOURCES.items():
            (src / f"{name}.java").write_text(text)
        (tmp / "Oracle.java").write_text(ORACLE)
        classes = tmp / "classes"
        subprocess.run(["javac", "-nowarn", "--release", "8", "-d", str(classes)] +
                       [str(p) for p in sorted(src.glob("*.java"))], check=True)
        subprocess.run(["javac", "-nowarn", "-d", str(tmp / "oracle"), str(tmp / "Oracle.java")],
                       check=True)
        mutants = tmp / "mutants"
        mutants.mkdir()
        paths = []
        for i, (label, cls, mutate, _, _) in enumerate(CASES):
            cf = ClassFile((classes / f"{cls}.class").read_bytes())
            mutate(cf)
            d = mutants / str(i)
            d.mkdir()
            p = d / f"{cls}.class"
            p.write_bytes(bytes(cf.data))
            paths.append(p)
        pairs = []
        for (label, cls, _, _, _), p in zip(CASES, paths):
            pairs += [cls, str(p)]
        oracle = subprocess.run(["java", "-Xverify:all", "-Xshare:off", "-cp",
                                 str(tmp / "oracle"), "Oracle", str(classes)] + pairs,
                                capture_output=True, text=True, timeout=TIMEOUT)
        verdicts = oracle.stdout.split()
        if len(verdicts) != len(CASES):
            print("oracle:", oracle.stdout, oracle.stderr)
            return 1
        for i, (label, cls, _, expected, message) in enumerate(CASES):
            if verdicts[i] != expected:
                print(f"FAIL {label}: java says {verdicts[i]}, the table {expected}")
                failures += 1
                continue
            out = run_tool(tool, [str(classes), rt], [paths[i]])
            lines = out.stdout.splitlines()
            if out.returncode != 0 or not lines:
                print(f"FAIL {label}: tool status {out.returncode}\n{out.stdout}{out.stderr}")
                failures += 1
                continue
            if expected == "ACCEPT":
                ok = lines[0].startswith("ok ")
                got = lines[0]
            else:
                ok = lines[0].startswith("fail ") and lines[0].endswith(" 1 7")
                got = "\n".join(lines[1:-1])
                ok = ok and got == message
            if not ok:
                print(f"FAIL {label}:\n  expected: {message!r}\n  got: {out.stdout!r}")
                failures += 1
            else:
                print(f"ok {label}")
    return failures


def roots(d):
    """A class-path root, or a directory of roots (one per subdirectory) when
    it holds no class file of the unnamed package and no package directory
    whose classes sit right under it."""
    d = pathlib.Path(d)
    if any(d.glob("*.class")) or not d.is_dir():
        return [d]
    subdirs = sorted(p for p in d.iterdir() if p.is_dir())
    if subdirs and all(not any(p.glob("*.class")) for p in subdirs):
        return subdirs
    return [d]


def class_dirs(rt_jar, dirs, tmp):
    rt = pathlib.Path(tmp) / "rt"
    with zipfile.ZipFile(rt_jar) as z:
        z.extractall(rt, [n for n in z.namelist() if n.endswith(".class")])
    out = [str(rt)]
    for d in dirs:
        out += [str(r) for r in roots(d)]
    return out


def run_tool(tool, cp, files):
    args = [tool]
    for d in cp:
        args += ["-cp", d]
    return subprocess.run(args + [str(f) for f in files], capture_output=True, text=True,
                          timeout=TIMEOUT)


def run_corpus(tool, rt_jar, dirs):
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        cp = class_dirs(rt_jar, dirs, tmp)
        counts = {}
        for root in cp:
            files = sorted(pathlib.Path(root).rglob("*.class"))
            # Each root is searched first for its own classes, then rt.jar.
            out = run_tool(tool, [root, cp[0]], files)
            if out.returncode != 0:
                print(out.stdout[-4000:], out.stderr[-4000:])
                failures += 1
            lines = out.stdout.splitlines()
            i = 0
            while i < len(lines):
                word = lines[i].split(" ", 1)[0]
                counts[word] = counts.get(word, 0) + 1
                if word in ("fail", "internal"):
                    print(lines[i])
                    j = i + 1
                    while j < len(lines) and lines[j] != ".":
                        print("  " + lines[j])
                        j += 1
                    failures += 1
                    i = j
                i += 1
        print("verdicts:", counts)
    return failures


def api8(tmp):
    """The --release 8 API signatures of the running JDK, as class headers."""
    javac = pathlib.Path(subprocess.run(["readlink", "-f", subprocess.run(
        ["which", "javac"], capture_output=True, text=True).stdout.strip()],
        capture_output=True, text=True).stdout.strip())
    ct = javac.parent.parent / "lib" / "ct.sym"
    out = pathlib.Path(tmp) / "api8"
    with zipfile.ZipFile(ct) as z:
        for name in z.namelist():
            parts = name.split("/")
            if len(parts) < 3 or "8" not in parts[0] or not name.endswith(".sig"):
                continue
            p = out / ("/".join(parts[2:])[:-4] + ".class")
            if not p.exists():
                p.parent.mkdir(parents=True, exist_ok=True)
                p.write_bytes(z.read(name))
    return str(out)


def run_jars(tool, jars):
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        present = [j for j in jars if os.path.exists(j)]
        for j in jars:
            if j not in present:
                print("not installed:", j)
        if not present:
            return 1
        dirs = []
        for i, j in enumerate(present):
            d = pathlib.Path(tmp) / f"jar{i}"
            with zipfile.ZipFile(j) as z:
                z.extractall(d, [n for n in z.namelist()
                                 if n.endswith(".class") and not n.startswith("META-INF/")])
            dirs.append(str(d))
        cp = dirs + [api8(tmp)]
        for j, d in zip(present, dirs):
            files = sorted(pathlib.Path(d).rglob("*.class"))
            out = run_tool(tool, cp, files)
            counts = {}
            for line in out.stdout.splitlines():
                word = line.split(" ", 1)[0]
                if word in ("ok", "fail", "skip", "parse", "internal"):
                    counts[word] = counts.get(word, 0) + 1
                if word in ("fail", "internal", "parse"):
                    print(line)
                    failures += 1
            if out.returncode != 0:
                failures += 1
            print(os.path.basename(j), counts)
    return failures


def mutate_code(data, rng, count):
    cf = ClassFile(data)
    methods = list(cf.methods.values())
    if not methods:
        return None
    out = bytearray(data)
    for _ in range(count):
        start, length, attr = rng.choice(methods)
        kind = rng.randrange(4)
        if kind == 0 and length > 0:
            out[start + rng.randrange(length)] = rng.randrange(256)
        elif kind == 1 and length > 0:
            p = start + rng.randrange(length)
            out[p] = (out[p] + rng.choice((1, -1, 16))) & 0xFF
        elif kind == 2:
            # max_stack or max_locals
            p = attr + rng.choice((0, 1, 2, 3))
            out[p] = rng.randrange(256)
        else:
            # bytes after the code: the exception table and the StackMapTable
            end = attr + 8 + length
            if end < len(out):
                p = end + rng.randrange(min(64, len(out) - end))
                out[p] = rng.randrange(256)
    return bytes(out)


def run_mutate(tool, rt_jar, dirs):
    rng = random.Random(20261229)
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        cp = class_dirs(rt_jar, dirs, tmp)
        originals = []
        for root in cp[1:]:
            originals += sorted(pathlib.Path(root).rglob("*.class"))
        originals += rng.sample(sorted(pathlib.Path(cp[0]).rglob("*.class")), 300)
        outdir = pathlib.Path(tmp) / "mutants"
        outdir.mkdir()
        mutants = []
        for n in range(4000):
            src = rng.choice(originals)
            m = mutate_code(src.read_bytes(), rng, rng.randrange(1, 4))
            if m is None:
                continue
            p = outdir / f"m{n}.class"
            p.write_bytes(m)
            mutants.append(p)
        verdicts = {}
        for k in range(0, len(mutants), 500):
            batch = mutants[k:k + 500]
            out = run_tool(tool, cp, batch)
            for line in out.stdout.splitlines():
                w = line.split(" ", 1)[0]
                if w in ("ok", "fail", "skip", "parse", "internal"):
                    verdicts[w] = verdicts.get(w, 0) + 1
                    if w == "internal":
                        print(line)
            if out.returncode != 0:
                print(f"FAIL batch {k}: status {out.returncode}\n{out.stderr[-2000:]}")
                failures += 1
        print("mutants:", len(mutants), "verdicts:", verdicts)
    return failures


def run_diff(tool, rt_jar, root, count, show):
    """Mutants of the classes under root, judged by java and by the tool."""
    rng = random.Random(41)
    with tempfile.TemporaryDirectory() as tmp:
        rt = class_dirs(rt_jar, [], tmp)[0]
        tmp = pathlib.Path(tmp)
        originals = sorted(pathlib.Path(root).rglob("*.class"))
        (tmp / "Oracle.java").write_text(ORACLE)
        subprocess.run(["javac", "-nowarn", "-d", str(tmp / "oracle"), str(tmp / "Oracle.java")],
                       check=True)
        mutants = []
        pairs = []
        for n in range(count):
            src = rng.choice(originals)
            m = mutate_code(src.read_bytes(), rng, 1)
            if m is None:
                continue
            p = tmp / f"m{n}" / "M.class"
            p.parent.mkdir()
            p.write_bytes(m)
            mutants.append(p)
            pairs += [str(src.relative_to(root))[:-6].replace("/", "."), str(p)]
        lines = subprocess.run(["java", "-Xverify:all", "-Xshare:off", "-Ddetail=true", "-cp",
                                str(tmp / "oracle"), "Oracle", str(root)] + pairs,
                               capture_output=True, text=True, timeout=TIMEOUT).stdout.splitlines()
        java = [line.split(" ")[0] for line in lines]
        details = [line.split(" ", 1)[1] if " " in line else "" for line in lines]
        ours = []
        for p in mutants:
            out = run_tool(tool, [str(root), rt], [p]).stdout.splitlines()
            first = out[0].split() if out else ["none"]
            if first[0] == "fail":
                ours.append(("java.lang.VerifyError" if first[-1] == "7" else
                             "java.lang.ClassFormatError", "\n".join(out[1:-1])))
            elif first[0] == "parse":
                ours.append(("java.lang.ClassFormatError", ""))
            elif first[0] in ("ok", "skip"):
                ours.append(("ACCEPT", ""))
            else:
                ours.append(("CRASH " + " ".join(first), ""))
        table = {}
        for p, j, jd, (o, msg) in zip(mutants, java, details, ours):
            if j == "java.lang.ClassFormatError" or o == "java.lang.ClassFormatError":
                key = "format"
            else:
                key = f"java {j} / ours {o}"
            table[key] = table.get(key, 0) + 1
            if show and key != "format" and j != o:
                print(key, p, jd, "|", msg.replace("\n", " | ")[:300])
        for k, v in sorted(table.items()):
            print(f"{v:6d}  {k}")
        return sum(v for k, v in table.items()
                   if k != "format" and k.split(" / ours ")[0][5:] != k.split(" / ours ")[1])


def main():
    tool, mode = sys.argv[1], sys.argv[2]
    if mode == "bad":
        failures = run_bad(tool, sys.argv[3])
    elif mode == "diff":
        failures = run_diff(tool, sys.argv[3], sys.argv[4], int(sys.argv[5]), True)
    elif mode == "jars":
        failures = run_jars(tool, sys.argv[3:])
    elif mode == "corpus":
        failures = run_corpus(tool, sys.argv[3], sys.argv[4:])
    else:
        failures = run_mutate(tool, sys.argv[3], sys.argv[4:])
    print("failures:", failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
