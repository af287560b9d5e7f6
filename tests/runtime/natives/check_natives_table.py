#!/usr/bin/env python3
"""tools/natives-table: JNI names against javac -h, the refusals, and the checked-in exports
fragment against the kernel's table.

usage: check_natives_table.py <source tree>
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE = None


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def run_tool(*args):
    return subprocess.run([sys.executable, os.path.join(SOURCE, "tools", "natives-table"), *args],
                          capture_output=True, text=True)


class NativesTable(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, text):
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def exports_of(self, table_text):
        table = self.write("t.tbl", table_text)
        result = run_tool(table, "--write-exports", self.path("out.txt"))
        self.assertEqual(result.returncode, 0, result.stderr)
        return [line for line in read(self.path("out.txt")).splitlines() if not line.startswith("#")]

    def test_names_are_the_ones_javac_writes_in_its_headers(self):
        # Overloads, underscores, '$', non-ASCII letters and array and class
        # parameters; javac -h is the oracle of each name.
        source = (
            "package p.q_r;\n"
            "public class N$x\u00e9 {\n"
            "  native void plain();\n"
            "  static native int f(int a);\n"
            "  static native int f(long[] a, String s);\n"
            "  native Object m_1(java.util.List<String>[][] a, char c);\n"
            "}\n")
        src_dir = os.path.join(self.dir.name, "src", "p", "q_r")
        os.makedirs(src_dir)
        with open(os.path.join(src_dir, "N$x\u00e9.java"), "w", encoding="utf-8") as f:
            f.write(source)
        subprocess.run(["javac", "-encoding", "UTF-8", "-h", self.path("h"), "-d",
                        self.path("c"), os.path.join(src_dir, "N$x\u00e9.java")], check=True)
        header = "".join(read(os.path.join(self.path("h"), n)) for n in os.listdir(self.path("h")))
        expected = sorted(re.findall(r"JNICALL (Java_\w+)", header))
        table = ("I p/q_r/N$x\u00e9 plain ()V a::b\n"
                 "S p/q_r/N$x\u00e9 f (I)I a::b\n"
                 "S p/q_r/N$x\u00e9 f ([JLjava/lang/String;)I a::b\n"
                 "I p/q_r/N$x\u00e9 m_1 ([[Ljava/util/List;C)Ljava/lang/Object; a::b\n")
        self.assertEqual(len(expected), 4)
        self.assertEqual(self.exports_of(table), expected)

    def test_malformed_tables_are_refused_naming_the_line(self):
        cases = [
            ("X a/B f ()V a::b\n", "expected <S|C|I>"),
            ("S a/B f (I a::b\n", "descriptor (I"),
            ("S a/B f (Q)V a::b\n", "bad type letter"),
            ("S a/B f ()VV a::b\n", "descriptor ()VV"),
            ("S a/B f ()V a::b\nS a/B f ()V c::d\n", "listed twice"),
            ("S a/B f ()V 1bad\n", "malformed body"),
            ("S a/B f-g ()V a::b\n", "malformed class or method"),
        ]
        for text, message in cases:
            with self.subTest(table=text):
                table = self.write("bad.tbl", "# comment\n" + text)
                out = self.path("never.cpp")
                result = run_tool(table, "--adapters", out)
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertRegex(result.stderr, r"bad\.tbl:\d+: ")
                self.assertFalse(os.path.exists(out), "nothing is written for a refused table")

    def test_adapters_pass_the_class_only_to_bodies_that_take_it(self):
        table = self.write("t.tbl", "S a/B s (JD)Z a::s\nC a/B c (Ljava/lang/Object;)[I a::c\n"
                                    "I a/B i (F)V a::i\n")
        result = run_tool(table, "--adapters", self.path("a.cpp"))
        self.assertEqual(result.returncode, 0, result.stderr)
        text = read(self.path("a.cpp"))
        self.assertIn("uint8_t Java_a_B_s(qkrn::thread::ExecEnv* env, uint64_t /*cls*/, "
                      "int64_t a0, double a1)", text)
        self.assertIn("return A::call(env, [&] { return a::s(env, a0, a1); });", text)
        self.assertIn("uint64_t Java_a_B_c(qkrn::thread::ExecEnv* env, uint64_t cls, uint64_t a0)",
                      text)
        self.assertIn("A::callObject(env, [&] { return a::c(env, A::object(cls), "
                      "A::object(a0)); });", text)
        self.assertIn("void Java_a_B_i(qkrn::thread::ExecEnv* env, uint64_t self, float a0)", text)

    def test_the_checked_in_fragment_matches_the_kernels_table(self):
        table = os.path.join(SOURCE, "runtime", "natives", "Natives.tbl")
        fragment = os.path.join(SOURCE, "exports", "qkrn", "natives.txt")
        self.assertEqual(run_tool(table, "--check-exports", fragment).returncode, 0)
        stale = self.write("stale.txt", read(fragment) + "Java_extra_Name\n")
        result = run_tool(table, "--check-exports", stale)
        self.assertEqual(result.returncode, 1)
        self.assertIn("--write-exports", result.stderr)


if __name__ == "__main__":
    SOURCE = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
