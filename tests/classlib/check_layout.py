#!/usr/bin/env python3
"""Checks the fields of the built class library that the kernel reads by layout.

javap (the machine's JDK) reads the classes out of rt.jar; their instance fields are laid out
as the kernel's constants assume: superclass fields first, then the class's own in declaration
order, the first at offset 4 from the body, each at its natural alignment (references, long and
double 8, int and float 4, short and char 2, byte and boolean 1). The expected offsets of String
and Class come from the kernel's own headers, so a change on either side is caught.

Also checks that Object and String hold no string literals (the kernel binds them before any
literal can exist).

Usage: check_layout.py <rt.jar> <source root>
"""
import os
import re
import subprocess
import sys
import unittest

RT_JAR = None
SOURCE = None

SIZES = {"J": 8, "D": 8, "I": 4, "F": 4, "S": 2, "C": 2, "B": 1, "Z": 1}


def javap(*args):
    """javap over classes named by their dotted names, read from rt.jar itself (by URL, so
    that the JDK's own java.* classes never stand in for ours)."""
    import os
    jar = "jar:file:" + os.path.abspath(RT_JAR) + "!/"
    args = [a if a.startswith("-") else jar + a.replace(".", "/") + ".class" for a in args]
    out = subprocess.run(["javap", *args], check=True, capture_output=True, text=True).stdout
    return out


_fields_cache = {}


def declared_fields(cls):
    """(name, descriptor, is_static) of cls's fields in class-file order, and its superclass."""
    if cls in _fields_cache:
        return _fields_cache[cls]
    out = javap("-p", "-s", cls)
    header = next(line for line in out.splitlines() if re.search(r"\b(class|interface) ", line))
    m = re.search(r" extends ([\w.$]+)", header)
    sup = m.group(1) if m and "class " in header else None
    if sup is None and cls != "java.lang.Object":
        sup = "java.lang.Object"
    fields = []
    lines = out.splitlines()
    for i, line in enumerate(lines):
        s = line.strip()
        if s.endswith(";") and "(" not in s and i + 1 < len(lines) and \
                lines[i + 1].strip().startswith("descriptor:"):
            name = s.rstrip(";").split()[-1]
            desc = lines[i + 1].strip().split(None, 1)[1]
            fields.append((name, desc, " static " in " " + s + " "))
    _fields_cache[cls] = (fields, sup)
    return fields, sup


def instance_layout(cls):
    """name -> (offset, descriptor) of every instance field of cls, inherited ones included."""
    fields, sup = declared_fields(cls)
    layout = {} if sup is None else dict(instance_layout(sup))
    end = max([off + SIZES.get(d[0], 8) for off, d in layout.values()], default=4)
    for name, desc, static in fields:
        if static:
            continue
        size = SIZES.get(desc[0], 8)
        end = (end + size - 1) // size * size
        layout[name] = (end, desc)
        end += size
    return layout


def kernel_constants():
    """The String and Class body offsets that the kernel's headers declare."""
    decl = open(f"{SOURCE}/runtime/jobject/declared/ExportedDeclarations.h").read()
    string = {m.group(1): int(m.group(2), 0) for m in
              re.finditer(r"O\(JavaString_Instance, (\w+), (\w+)\)", decl)}
    cls = open(f"{SOURCE}/runtime/typedesc/classobj/ClassObject.h").read()
    body = {m.group(1): int(m.group(2), 16) for m in
            re.finditer(r"static constexpr uint32_t (\w+) = 0x([0-9a-fA-F]+);", cls)}
    return string, body


def natives():
    """Every native method of rt.jar as "class.name(parameters)" (javap's own spelling), less
    the generated CompilerInterface's, which are the runtime entry table's."""
    import zipfile
    with zipfile.ZipFile(RT_JAR) as jar:
        classes = [n[:-len(".class")].replace("/", ".") for n in jar.namelist()
                   if n.endswith(".class") and "/compilerinterface/" not in n]
    found = set()
    out = javap("-p", *classes)
    current = None
    for line in out.splitlines():
        m = re.search(r"(?:class|interface) ([\w.$]+)", line)
        if m and not line.startswith(" "):
            current = m.group(1).split("<")[0]
        elif " native " in line and current:
            m = re.search(r"([\w$]+)\(([^)]*)\)", line)
            found.add(f"{current}.{m.group(1)}({m.group(2)})")
    return found


class KernelReadLayouts(unittest.TestCase):
    def test_string_fields_match_the_kernel_offsets(self):
        string, _ = kernel_constants()
        self.assertEqual(set(string), {"offset", "value", "count", "hash"})
        layout = instance_layout("java.lang.String")
        expected_types = {"offset": "I", "value": "[C", "count": "I", "hash": "I"}
        for name, off in string.items():
            self.assertIn(name, layout)
            self.assertEqual(layout[name], (off, expected_types[name]), name)
        own = [n for n, _, s in declared_fields("java.lang.String")[0] if not s]
        self.assertEqual(own, ["offset", "value", "count", "hash"])

    def test_class_fields_match_the_kernel_offsets(self):
        _, body = kernel_constants()
        layout = instance_layout("java.lang.Class")
        rows = [("name", "NAME", "Ljava/lang/String;"),
                ("classLoader", "CLASS_LOADER", "Ljava/lang/ClassLoader;"),
                ("classFileData", "CLASS_FILE_DATA", "J"),
                ("protectionDomain", "PROTECTION_DOMAIN", "Ljava/security/ProtectionDomain;")]
        for field, constant, desc in rows:
            with self.subTest(field=field):
                self.assertEqual(layout[field], (body[constant], desc))
        end = max(off + SIZES.get(d[0], 8) for off, d in layout.values())
        self.assertEqual(end, body["MIN_SIZE"])

    def test_reference_fields_follow_the_collector_contract(self):
        ref = instance_layout("java.lang.ref.Reference")
        refs = sorted((off, n) for n, (off, d) in ref.items() if d[0] in "L[")
        self.assertEqual([n for _, n in refs], ["referent", "queue", "next", "discovered"])
        # Offsets from the reference (body + 1) that the collector uses.
        for name, from_ref in [("referent", 0x07), ("next", 0x17), ("discovered", 0x1F)]:
            self.assertEqual(ref[name][0] - 1, from_ref, name)
        soft = instance_layout("java.lang.ref.SoftReference")
        self.assertEqual(soft["timestamp"], (0x28, "J"))
        for cls in ["java.lang.ref.WeakReference", "java.lang.ref.PhantomReference",
                    "java.lang.ref.FinalReference", "java.lang.ref.SoftReference"]:
            with self.subTest(cls=cls):
                layout = instance_layout(cls)
                lowest = min((off, n) for n, (off, d) in layout.items() if d[0] in "L[")
                self.assertEqual(lowest[1], "referent")
        statics = {n: d for n, d, s in declared_fields("java.lang.ref.Reference")[0] if s}
        self.assertEqual(statics.get("lock"), "Ljava/lang/Object;")
        self.assertEqual(statics.get("pending"), "Ljava/lang/ref/Reference;")
        soft_statics = {n: d for n, d, s in declared_fields("java.lang.ref.SoftReference")[0] if s}
        self.assertEqual(soft_statics.get("clock"), "J")

    def test_thread_declares_every_field_the_kernel_reads(self):
        fields = {n: (d, s) for n, d, s in declared_fields("java.lang.Thread")[0]}
        rows = [("name", "[C", False), ("priority", "I", False), ("eetop", "J", False),
                ("group", "Ljava/lang/ThreadGroup;", False),
                ("contextClassLoader", "Ljava/lang/ClassLoader;", False),
                ("inheritedAccessControlContext", "Ljava/security/AccessControlContext;", False),
                ("throwableFromStop", "Ljava/lang/Throwable;", False), ("tid", "J", False),
                ("threadStatus", "I", False), ("daemon", "Z", False), ("stillborn", "Z", False),
                ("EMPTY_STACK_TRACE", "[Ljava/lang/StackTraceElement;", True)]
        for name, desc, static in rows:
            with self.subTest(field=name):
                self.assertEqual(fields.get(name), (desc, static))

    def test_the_generated_compiler_interface_is_part_of_the_library(self):
        import zipfile
        with zipfile.ZipFile(RT_JAR) as jar:
            names = set(jar.namelist())
        self.assertIn("com/corvantis/vex/runtime/compilerinterface/CompilerInterface.class", names)
        self.assertIn("java/lang/Object.class", names)
        # Nothing of the machine's JDK slipped in: every class comes from a source file of
        # classlib/src (nested classes from their top-level class's file), or is the generated
        # CompilerInterface, one of the Unicode tables of tools/gen/UnicodeTables.java (or the
        # normalization data of tools/gen/NormalizationTables.java), a generated zone table
        # (tools/gen/ZoneRules.java), the number-format data of tools/gen/NumberLocales.java or
        # a generated locale-data table (tools/gen/CalendarNames.java, CurrencyNames.java).
        sources = {"com/corvantis/vex/unicode/UnicodeProperties",
                   "com/corvantis/vex/unicode/UnicodeNames",
                   "com/corvantis/vex/unicode/NormalizationData",
                   "com/corvantis/vex/data/text/NumberLocaleData",
                   "com/corvantis/vex/data/locale/CalendarData",
                   "com/corvantis/vex/data/locale/CurrencyData"}
        root = os.path.join(SOURCE, "classlib", "src")
        for directory, _, files in os.walk(root):
            for f in files:
                if f.endswith(".java"):
                    sources.add(os.path.relpath(os.path.join(directory, f[:-5]), root))
        zone_tables = re.compile(r"com/corvantis/vex/data/zone/(ZoneData[0-9]+|ZoneIds)\.class")
        foreign = [n for n in names if n.endswith(".class") and "/compilerinterface/" not in n
                   and not zone_tables.fullmatch(n)
                   and n[:-len(".class")].split("$")[0] not in sources]
        self.assertEqual(foreign, [])

    def test_file_descriptor_fields_match_the_stream_natives(self):
        # The stream natives read fd and the kernel's open file, virtualFile (a long), by layout.
        own = [(n, d) for n, d, s in declared_fields("java.io.FileDescriptor")[0] if not s]
        self.assertEqual(own[:2], [("fd", "I"), ("virtualFile", "J")])
        layout = instance_layout("java.io.FileDescriptor")
        self.assertEqual(layout["fd"], (4, "I"))
        self.assertEqual(layout["virtualFile"], (8, "J"))
        for cls in ["java.io.FileInputStream", "java.io.FileOutputStream",
                    "java.io.RandomAccessFile"]:
            with self.subTest(cls=cls):
                fields = {n: d for n, d, s in declared_fields(cls)[0] if not s}
                self.assertEqual(fields.get("fd"), "Ljava/io/FileDescriptor;")

    def test_every_native_is_on_the_reviewed_list(self):
        # natives.txt names each native the kernel must supply; a native added to the library
        # without review, or a listed one that disappeared, fails here.
        listed = set()
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "natives.txt")) as f:
            for line in f:
                line = line.split("#", 1)[0].strip()
                if line:
                    listed.add(line)
        found = natives()
        self.assertTrue(found)
        self.assertEqual(sorted(found - listed), [], "natives not on the list")
        self.assertEqual(sorted(listed - found), [], "listed natives that are gone")

    def test_object_and_string_hold_no_string_literals(self):
        for cls in ["java.lang.Object", "java.lang.String"]:
            with self.subTest(cls=cls):
                code = javap("-c", "-p", cls)
                literals = [line.strip() for line in code.splitlines()
                            if re.search(r"\bldc(_w)?\b.*// String ", line)]
                self.assertEqual(literals, [])

    def test_every_kernel_raised_exception_class_exists_with_its_constructors(self):
        # The standard exception codes 0-49 and the classes raised by name; a message
        # constructor for all but ThreadDeath and SyncFailedException's lack of a no-arg one.
        names = """StackOverflowError ArithmeticException NullPointerException ArrayStoreException
        ArrayIndexOutOfBoundsException IllegalMonitorStateException Error LinkageError
        ClassCircularityError ClassFormatError UnsupportedClassVersionError
        ExceptionInInitializerError IncompatibleClassChangeError AbstractMethodError
        IllegalAccessError InstantiationError NoSuchFieldError NoSuchMethodError
        NoClassDefFoundError UnsatisfiedLinkError VerifyError VirtualMachineError InternalError
        OutOfMemoryError UnknownError Exception ClassNotFoundException CloneNotSupportedException
        IllegalAccessException InstantiationException InterruptedException NoSuchMethodException
        NoSuchFieldException RuntimeException ClassCastException IllegalArgumentException
        IllegalThreadStateException NumberFormatException IndexOutOfBoundsException
        StringIndexOutOfBoundsException NegativeArraySizeException IllegalStateException
        SecurityException ThreadDeath AssertionError""".split()
        classes = ["java.lang." + n for n in names] + [
            "java.io.IOException", "java.io.UTFDataFormatException", "java.io.SyncFailedException",
            "java.io.InterruptedIOException", "java.util.zip.ZipException",
            "java.util.zip.DataFormatException", "java.io.FileNotFoundException"]
        out = javap("-public", *classes)
        blocks = re.split(r"\n(?=(?:public )?(?:abstract )?class )", out)
        by_class = {}
        for block in blocks:
            m = re.search(r"class ([\w.]+)", block)
            if m:
                by_class[m.group(1)] = block
        for cls in classes:
            with self.subTest(cls=cls):
                self.assertIn(cls, by_class)
                block = by_class[cls]
                self.assertIn(" extends ", block.splitlines()[0] if "extends" in block else "x extends")
                simple = cls.rsplit(".", 1)[1]
                no_arg = f"public {cls}();" in block
                with_message = f"public {cls}(java.lang.String);" in block
                if simple == "SyncFailedException":
                    self.assertFalse(no_arg)
                    self.assertTrue(with_message)
                elif simple == "ThreadDeath":
                    self.assertTrue(no_arg)
                elif simple == "AssertionError":
                    self.assertTrue(no_arg)
                    self.assertIn(f"public {cls}(java.lang.Object);", block)
                elif simple == "VirtualMachineError":
                    self.assertIn("abstract class", block)
                else:
                    self.assertTrue(no_arg and with_message, block)
        self.assertIn("public java.lang.ExceptionInInitializerError(java.lang.Throwable);",
                      by_class["java.lang.ExceptionInInitializerError"])


if __name__ == "__main__":
    RT_JAR, SOURCE = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v"])
