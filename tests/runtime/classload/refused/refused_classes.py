#!/usr/bin/env python3
"""Class files that java 17 refuses or runs, made from javac's classes of java/ by changing a
few of their parts, run on java 17 and on qrun.

    refused_classes.py --java JAVA --qrun QRUN --classes DIR [--only NAME]...

Each case of CASES gives the class files of its class path (made by the functions below
from DIR, javac's output), its main class and arguments, and java's exit status. Both runs
happen in a fresh temporary directory. qrun must end with java's status and print java's
standard output, and it must raise what java raises: each "<class>: <message>" line java
prints (the launcher's report of a main class that failed to load, on standard error, or the
program's own print, on standard output) is expected from qrun with the same class and with
the message the case gives for java's, the text the run-time compiler's reader records for
the class (it words its refusals itself). qrun's standard error holds no fatal report and
no sanitizer's report.
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile

JAVA_OPTIONS = ["-XX:-ShowCodeDetailsInExceptionMessages"]
BASE_ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8"}
# The sanitizers' settings reach qrun (built with them, it needs its signal options).
BASE_ENV.update({k: v for k, v in os.environ.items()
                 if k in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")})
# "<class>: <message>" as a trace's head, a launcher's indented report or a program's print
# ("<name>: <class>: <message>").
RAISED = re.compile(r'^(?:\s*|Exception in thread "[^"]*" |\S+: )'
                    r"((?:[A-Za-z_$][\w$]*\.)+[A-Za-z_$][\w$]*(?:Error|Exception)): (.*)$")
# A fatal report, a compiler failure or a sanitizer's report: none of them is java's.
FATAL = ("UNRECOVERABLE ERROR", "java.lang.InternalError", "Sanitizer", "runtime error:")


class ClassFile:
    """A class file read into its parts and written back: the constant pool as raw entries,
    members and attributes as lists, so that a case changes one part."""

    SIZES = {3: 4, 4: 4, 5: 8, 6: 8, 7: 2, 8: 2, 9: 4, 10: 4, 11: 4, 12: 4, 15: 3, 16: 2, 18: 4}

    def __init__(self, data):
        self.data, self.pos = data, 0
        if self.u4() != 0xCAFEBABE:
            raise ValueError("not a class file")
        self.minor, self.major = self.u2(), self.u2()
        self.pool = [None]  # (tag, bytes after the tag); None after a long or double
        count = self.u2()
        while len(self.pool) < count:
            tag = data[self.pos]
            start = self.pos + 1
            size = 2 + struct.unpack_from(">H", data, start)[0] if tag == 1 else self.SIZES[tag]
            self.pool.append((tag, data[start:start + size]))
            self.pos = start + size
            if tag in (5, 6):
                self.pool.append(None)
        self.access, self.this, self.super = self.u2(), self.u2(), self.u2()
        self.interfaces = [self.u2() for _ in range(self.u2())]
        self.fields = [self.member() for _ in range(self.u2())]
        self.methods = [self.member() for _ in range(self.u2())]
        self.attributes = self.attribute_table()
        if self.pos != len(data):
            raise ValueError("bytes after the last attribute")

    def u2(self):
        self.pos += 2
        return struct.unpack_from(">H", self.data, self.pos - 2)[0]

    def u4(self):
        self.pos += 4
        return struct.unpack_from(">I", self.data, self.pos - 4)[0]

    def attribute_table(self):
        table = []
        for _ in range(self.u2()):
            name, size = self.u2(), self.u4()
            table.append([name, self.data[self.pos:self.pos + size]])
            self.pos += size
        return table

    def member(self):
        return [self.u2(), self.u2(), self.u2(), self.attribute_table()]

    def utf8(self, index):
        return self.pool[index][1][2:].decode()

    def utf8_index(self, text):
        for i, e in enumerate(self.pool):
            if e is not None and e[0] == 1 and e[1][2:] == text.encode():
                return i
        raise KeyError(text)

    def add_utf8(self, text):
        b = text.encode()
        self.pool.append((1, struct.pack(">H", len(b)) + b))
        return len(self.pool) - 1

    def set_utf8(self, index, text):
        b = text.encode()
        self.pool[index] = (1, struct.pack(">H", len(b)) + b)

    def rename(self, name):
        self.set_utf8(struct.unpack(">H", self.pool[self.this][1])[0], name)
        return self

    def bytes(self):
        def u2(v):
            return struct.pack(">H", v)

        def table(attributes):
            return u2(len(attributes)) + b"".join(
                u2(n) + struct.pack(">I", len(b)) + b for n, b in attributes)
        out = [struct.pack(">IHHH", 0xCAFEBABE, self.minor, self.major, len(self.pool))]
        out += [bytes([e[0]]) + e[1] for e in self.pool if e is not None]
        out += [u2(self.access), u2(self.this), u2(self.super), u2(len(self.interfaces))]
        out += [u2(i) for i in self.interfaces]
        for members in (self.fields, self.methods):
            out.append(u2(len(members)))
            out += [u2(a) + u2(n) + u2(d) + table(t) for a, n, d, t in members]
        out.append(table(self.attributes))
        return b"".join(out)


# ---- The class files of the cases, made from javac's classes (directory `javac`) ----

def javac_class(javac, name):
    with open(os.path.join(javac, name + ".class"), "rb") as f:
        return ClassFile(f.read())


def called_printl(javac, name="Hello"):
    """Hello, whose main calls PrintStream.printl. (a method name the format forbids)."""
    c = javac_class(javac, "Hello")
    c.set_utf8(c.utf8_index("println"), "printl.")
    return c.rename(name)


def twice_runnable(javac, name="Twice"):
    """Twice, naming Runnable twice among its interfaces."""
    c = javac_class(javac, "Twice")
    c.interfaces = [c.interfaces[0], c.interfaces[0]]
    return c.rename(name)


def renamed_member(kind, new, name="Members"):
    """Members, with fieldA or methodA renamed to `new`."""
    def make(javac):
        c = javac_class(javac, "Members")
        old = "fieldA" if kind == "field" else "methodA"
        for m in c.fields if kind == "field" else c.methods:
            if c.utf8(m[1]) == old:
                m[1] = c.add_utf8(new)
        return c.rename(name)
    return make


def versioned(major, minor):
    """Hello at another class-file version (its main has no branch: no frames needed)."""
    def make(javac):
        c = javac_class(javac, "Hello")
        c.major, c.minor = major, minor
        return c
    return make


def checkcast_q(javac, name="Cast49"):
    """A version-49 class whose main is aconst_null; checkcast "[Q"; pop; return."""
    pool = []

    def entry(raw):
        pool.append(raw)
        return len(pool)

    def utf8(text):
        return entry(b"\x01" + struct.pack(">H", len(text)) + text.encode())

    def klass(text):
        return entry(b"\x07" + struct.pack(">H", utf8(text)))
    this, sup, bad = klass(name), klass("java/lang/Object"), klass("[Q")
    main, signature, code = utf8("main"), utf8("([Ljava/lang/String;)V"), utf8("Code")
    body = b"\x01\xc0" + struct.pack(">H", bad) + b"\x57\xb1"
    attribute = struct.pack(">HHI", 1, 1, len(body)) + body + struct.pack(">HH", 0, 0)
    data = struct.pack(">IHHH", 0xCAFEBABE, 0, 49, len(pool) + 1) + b"".join(pool)
    data += struct.pack(">HHHHHH", 0x21, this, sup, 0, 0, 1)
    data += struct.pack(">HHHHHI", 0x9, main, signature, 1, code, len(attribute)) + attribute
    return data + struct.pack(">H", 0)


def with_attribute(where, name, body, times=1):
    """Shapes, with `times` attributes `name` of content `body` (or body(class file)) on the
    class, the field count, the method main, or inside main's Code."""
    def make(javac):
        c = javac_class(javac, "Shapes")
        content = body(c) if callable(body) else body
        extra = [[c.add_utf8(name), content] for _ in range(times)]
        if where == "class":
            c.attributes += extra
        elif where == "field":
            [f for f in c.fields if c.utf8(f[1]) == "count"][0][3].extend(extra)
        elif where == "method":
            [m for m in c.methods if c.utf8(m[1]) == "main"][0][3].extend(extra)
        else:
            main = [m for m in c.methods if c.utf8(m[1]) == "main"][0]
            code = [a for a in main[3] if c.utf8(a[0]) == "Code"][0]
            # max_stack, max_locals, the code, the handlers, then the attribute table.
            handlers_at = 8 + struct.unpack_from(">I", code[1], 4)[0]
            table_at = handlers_at + 2 + 8 * struct.unpack_from(">H", code[1], handlers_at)[0]
            count = struct.unpack_from(">H", code[1], table_at)[0]
            code[1] = (code[1][:table_at] + struct.pack(">H", count + times) +
                       code[1][table_at + 2:] +
                       b"".join(struct.pack(">HI", n, len(b)) + b for n, b in extra))
        return c
    return make


def unchanged(name):
    return lambda javac: javac_class(javac, name)


# One line, at a pc past every method's code.
LINE_PAST_THE_CODE = struct.pack(">HHH", 1, 999, 7)
REFUSED = ["BadCall", "BadTwice", "BadField", "BadMethod", "Cast49"]
LOADER_CLASSES = {
    "Loader": unchanged("Loader"),
    "BadCall": lambda j: called_printl(j, "BadCall"),
    "BadTwice": lambda j: twice_runnable(j, "BadTwice"),
    "BadField": renamed_member("field", "field.A", "BadField"),
    "BadMethod": renamed_member("method", "<methodA>", "BadMethod"),
    "Cast49": checkcast_q,
}
# java's message -> the message the compiler's reader records.
LOADER_MESSAGES = {
    'Illegal method name "printl." in class BadCall': "Invalid method name: printl.",
    'Illegal field name "field.A" in class BadField': "Invalid field name: field.A",
    'Illegal method name "<methodA>" in class BadMethod': "Invalid method name: <methodA>",
    'Illegal class name "[Q" in class file Cast49': "Invalid class name: [Q",
}

CASES = [
    {"name": "hello", "classes": {"Hello": unchanged("Hello")}, "main": "Hello"},
    # A main class the compiler's reader refuses: the error it recorded, not a crash.
    {"name": "call-of-printl.", "classes": {"Hello": called_printl}, "main": "Hello",
     "status": 1,
     "messages": {'Illegal method name "printl." in class Hello': "Invalid method name: printl."}},
    {"name": "field-name-with-dot", "classes": {"Members": renamed_member("field", "field.A")},
     "main": "Members", "status": 1,
     "messages": {'Illegal field name "field.A" in class Members': "Invalid field name: field.A"}},
    {"name": "field-name-with-slash", "classes": {"Members": renamed_member("field", "field/A")},
     "main": "Members", "status": 1,
     "messages": {'Illegal field name "field/A" in class Members': "Invalid field name: field/A"}},
    {"name": "field-name-with-bracket",
     "classes": {"Members": renamed_member("field", "[fieldA")}, "main": "Members", "status": 1,
     "messages": {'Illegal field name "[fieldA" in class Members': "Invalid field name: [fieldA"}},
    {"name": "method-name-in-angles",
     "classes": {"Members": renamed_member("method", "<methodA>")}, "main": "Members",
     "status": 1,
     "messages": {'Illegal method name "<methodA>" in class Members':
                  "Invalid method name: <methodA>"}},
    {"name": "method-name-with-semicolon",
     "classes": {"Members": renamed_member("method", "method;A")}, "main": "Members",
     "status": 1,
     "messages": {'Illegal method name "method;A" in class Members':
                  "Invalid method name: method;A"}},
    {"name": "checkcast-of-[Q-in-49", "classes": {"Cast49": checkcast_q}, "main": "Cast49",
     "status": 1,
     "messages": {'Illegal class name "[Q" in class file Cast49': "Invalid class name: [Q"}},
    # A class the kernel's parser refuses as java does, with java's message.
    {"name": "duplicate-interface", "classes": {"Twice": twice_runnable}, "main": "Twice",
     "status": 1},
    # The same classes loaded by a valid program, each twice: by Class.forName, and by
    # Class.forName without initialisation followed by getDeclaredMethods.
    {"name": "forName", "classes": LOADER_CLASSES, "main": "Loader", "args": ["init"] + REFUSED,
     "messages": LOADER_MESSAGES},
    {"name": "getDeclaredMethods", "classes": LOADER_CLASSES, "main": "Loader",
     "args": ["methods"] + REFUSED, "messages": LOADER_MESSAGES},
    # Attributes java reads in one table only, elsewhere skipped whatever their content.
    {"name": "line-table-on-a-method",
     "classes": {"Shapes": with_attribute("method", "LineNumberTable", LINE_PAST_THE_CODE)},
     "main": "Shapes"},
    {"name": "line-table-on-a-field",
     "classes": {"Shapes": with_attribute("field", "LineNumberTable", LINE_PAST_THE_CODE)},
     "main": "Shapes"},
    {"name": "line-table-on-the-class",
     "classes": {"Shapes": with_attribute("class", "LineNumberTable", LINE_PAST_THE_CODE)},
     "main": "Shapes"},
    {"name": "constant-of-length-3-on-an-instance-field",
     "classes": {"Shapes": with_attribute("field", "ConstantValue", b"\x00\x01\x02")},
     "main": "Shapes"},
    {"name": "constant-of-a-class-entry-on-an-instance-field",
     "classes": {"Shapes": with_attribute("field", "ConstantValue",
                                          lambda c: struct.pack(">H", c.this))},
     "main": "Shapes"},
    {"name": "exceptions-of-one-byte-in-code",
     "classes": {"Shapes": with_attribute("code", "Exceptions", b"\x00")}, "main": "Shapes"},
    {"name": "source-file-of-a-bad-index-in-code",
     "classes": {"Shapes": with_attribute("code", "SourceFile", b"\xff\xff")},
     "main": "Shapes"},
    {"name": "signature-of-one-byte-in-code",
     "classes": {"Shapes": with_attribute("code", "Signature", b"\x00")}, "main": "Shapes"},
    {"name": "two-type-annotation-lists-in-code",
     "classes": {"Shapes": with_attribute("code", "RuntimeVisibleTypeAnnotations", b"\x00\x00",
                                          2)},
     "main": "Shapes"},
    # Minor versions of 32768 and more, legal below major 56.
    {"name": "version-45.32768", "classes": {"Hello": versioned(45, 32768)}, "main": "Hello"},
    {"name": "version-49.65535", "classes": {"Hello": versioned(49, 65535)}, "main": "Hello"},
    {"name": "version-50.32768", "classes": {"Hello": versioned(50, 32768)}, "main": "Hello"},
    {"name": "version-51.40000", "classes": {"Hello": versioned(51, 40000)}, "main": "Hello"},
]


def run(command, cwd):
    p = subprocess.run(command, cwd=cwd, env=BASE_ENV, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=300)
    return (p.returncode, p.stdout.decode("utf-8", "replace"),
            p.stderr.decode("utf-8", "replace"))


def raised(text):
    return [m.groups() for m in map(RAISED.match, text.splitlines()) if m]


def check(case, java, qrun, javac):
    """The case's differences from java, as lines; none when qrun behaves as expected."""
    problems = []
    with tempfile.TemporaryDirectory() as work:
        classes = os.path.join(work, "classes")
        os.mkdir(classes)
        for name, make in case["classes"].items():
            made = make(javac)
            with open(os.path.join(classes, name + ".class"), "wb") as f:
                f.write(made.bytes() if isinstance(made, ClassFile) else made)
        command = ["-cp", classes, case["main"]] + case.get("args", [])
        j_status, j_out, j_err = run([java] + JAVA_OPTIONS + command, work)
        q_status, q_out, q_err = run([qrun] + command, work)
    messages = case.get("messages", {})
    expected_status = case.get("status", 0)
    if j_status != expected_status:
        problems.append(f"java's status is {j_status}, the table says {expected_status}")
    for message in messages:
        if message not in j_out + j_err:
            problems.append(f"java did not print the table's message {message!r}")
    if q_status != j_status:
        problems.append(f"status {q_status}, java's {j_status}")
    expected_out = j_out
    for theirs, ours in messages.items():
        expected_out = expected_out.replace(theirs, ours)
    if q_out != expected_out:
        problems.append(f"standard output {q_out!r}, expected {expected_out!r}")
    ours = raised(q_err)
    for cls, message in raised(j_err):
        if (cls, messages.get(message, message)) not in ours:
            problems.append(f"no {cls}: {messages.get(message, message)} on standard error")
    for fatal in FATAL:
        if fatal in q_err and fatal not in j_err:
            problems.append(f"standard error holds {fatal!r}")
    if problems:
        problems.append(f"qrun's standard error: {q_err!r}")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--java", required=True)
    parser.add_argument("--qrun", required=True)
    parser.add_argument("--classes", required=True, help="javac's classes of java/")
    parser.add_argument("--only", action="append", default=[])
    args = parser.parse_args()
    names = [c["name"] for c in CASES]
    unknown = [n for n in args.only if n not in names]
    if unknown:
        print("unknown cases: " + ", ".join(unknown))
        return 2
    failed = 0
    selected = [c for c in CASES if not args.only or c["name"] in args.only]
    # The runs happen in temporary directories: the paths are made absolute.
    qrun, classes = os.path.abspath(args.qrun), os.path.abspath(args.classes)
    for case in selected:
        problems = check(case, args.java, qrun, classes)
        print(("FAIL " if problems else "ok   ") + case["name"])
        for p in problems:
            print("     " + p)
        failed += bool(problems)
    print(f"{len(selected) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
