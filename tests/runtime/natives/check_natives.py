#!/usr/bin/env python3
"""Every native method of rt.jar (but the generated CompilerInterface's) has an adapter that
the class road's native linking finds through the "java" library's handle, or, for the
bootstrap loader's classes, through the zip library's (java.util.zip's natives), or sits on the
reviewed list pending.txt.

usage: check_natives.py <rt.jar> <libjava.so> <natives_lookup> [<libzip.so>]

The natives and their descriptors come from javap over rt.jar; each native's JNI names (the
short one, then the long one with the mangled parameters) are looked up by natives_lookup,
which opens the library and calls dlsym on its handle, as the kernel does. The library must
need libqkrn.so and define jsin, jcos and jtan.
"""
import os
import re
import subprocess
import sys
import unittest
import zipfile

RT_JAR = LIBRARY = LOOKUP = ZIP_LIBRARY = None
PENDING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pending.txt")


def mangle(text):
    out = []
    for ch in text:
        if ch.isascii() and ch.isalnum():
            out.append(ch)
        elif ch in "./":
            out.append("_")
        elif ch == "_":
            out.append("_1")
        elif ch == ";":
            out.append("_2")
        elif ch == "[":
            out.append("_3")
        else:
            data = ch.encode("utf-16-be")
            out.extend("_0" + data[i:i + 2].hex() for i in range(0, len(data), 2))
    return "".join(out)


def natives():
    """(javap spelling "class.name(parameters)", internal class name, method, descriptor)."""
    with zipfile.ZipFile(RT_JAR) as jar:
        names = [n for n in jar.namelist()
                 if n.endswith(".class") and "/compilerinterface/" not in n]
    jar_url = "jar:file:" + os.path.abspath(RT_JAR) + "!/"
    out = subprocess.run(["javap", "-p", "-s", *[jar_url + n for n in names]], check=True,
                         capture_output=True, text=True).stdout
    found, current, lines = [], None, out.splitlines()
    for i, line in enumerate(lines):
        m = re.search(r"(?:class|interface) ([\w.$]+)", line)
        if m and not line.startswith(" "):
            current = m.group(1).split("<")[0]
        elif " native " in line and current:
            m = re.search(r"([\w$]+)\(([^)]*)\)", line)
            descriptor = lines[i + 1].split("descriptor:")[1].strip()
            found.append((f"{current}.{m.group(1)}({m.group(2)})", current.replace(".", "/"),
                          m.group(1), descriptor))
    return found


def look_up(names, library=None):
    out = subprocess.run([LOOKUP, library or LIBRARY], input="".join(n + "\n" for n in names),
                         check=True, capture_output=True, text=True).stdout
    return {line.split()[1] for line in out.splitlines() if line.startswith("found ")}


def pending():
    listed = {}
    with open(PENDING) as f:
        for line in f:
            text, _, reason = line.partition("#")
            if text.strip():
                listed[text.strip()] = reason.strip()
    return listed


class NativesOfTheClassLibrary(unittest.TestCase):
    def test_every_native_is_adapted_or_reviewed(self):
        all_natives = natives()
        self.assertGreater(len(all_natives), 100)
        counts = {}
        for _, cls, method, _ in all_natives:
            counts[(cls, method)] = counts.get((cls, method), 0) + 1
        short = {n: f"Java_{mangle(c)}_{mangle(m)}" for n, c, m, _ in all_natives}
        long = {n: f"{short[n]}__{mangle(d[1:d.index(')')])}" for n, _, _, d in all_natives}
        names = sorted(set(short.values()) | set(long.values()))
        found = look_up(names)
        if ZIP_LIBRARY:
            found |= look_up(names, ZIP_LIBRARY)
        listed = pending()
        for spelling, cls, method, _ in all_natives:
            overloaded = counts[(cls, method)] > 1
            adapted = long[spelling] in found or (not overloaded and short[spelling] in found)
            with self.subTest(native=spelling):
                if overloaded:
                    self.assertNotIn(short[spelling], found,
                                     "an overloaded native must be exported by its long name only")
                if adapted:
                    self.assertFalse(spelling in listed, "adapted, so no longer pending")
                else:
                    self.assertTrue(spelling in listed, "neither adapted nor on pending.txt")
                    self.assertTrue(listed[spelling], "a pending native needs its reason")
        spellings = {n for n, _, _, _ in all_natives}
        self.assertEqual(sorted(set(listed) - spellings), [], "pending natives that are gone")

    def test_the_library_needs_the_kernel_and_defines_the_strict_functions(self):
        dynamic = subprocess.run(["readelf", "-d", LIBRARY], check=True, capture_output=True,
                                 text=True).stdout
        self.assertIn("Shared library: [libqkrn.so]", dynamic)
        self.assertEqual(look_up(["jsin", "jcos", "jtan", "Java_no_such_Native"]),
                         {"jsin", "jcos", "jtan"})


if __name__ == "__main__":
    RT_JAR, LIBRARY, LOOKUP = sys.argv[1:4]
    ZIP_LIBRARY = sys.argv[4] if len(sys.argv) > 4 else None
    unittest.main(argv=sys.argv[:1])
