#!/usr/bin/env python3
"""Writes java.nio's typed buffers (CharBuffer, ShortBuffer, IntBuffer, LongBuffer, FloatBuffer,
DoubleBuffer), their heap forms, their views over heap byte buffers (ByteBufferAs*Buffer{B,L,RB,RL})
and over direct byte buffers (Direct*Buffer{U,S,RU,RS}) from the templates beside this script.
$T, $t and $S stand for the kind's name (Int), its Java type (int) and its size in bytes; $b,
$BN and $BBOX for the integral type that carries its bits, that type's name and its box.
With --check, compares instead of writing and fails on a difference.

    tools/gen/nio-buffers/generate.py [--check]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "..", "classlib", "src", "java", "nio")

# kind: (java type, size, bits type, bits name, bits box, value from bits, bits from value x)
KINDS = {
    "Char": ("char", 2, "char", "Char", "Character", "bits", "x"),
    "Short": ("short", 2, "short", "Short", "Short", "bits", "x"),
    "Int": ("int", 4, "int", "Int", "Integer", "bits", "x"),
    "Long": ("long", 8, "long", "Long", "Long", "bits", "x"),
    "Float": ("float", 4, "int", "Int", "Integer", "Float.intBitsToFloat(bits)",
              "Float.floatToRawIntBits(x)"),
    "Double": ("double", 8, "long", "Long", "Long", "Double.longBitsToDouble(bits)",
               "Double.doubleToRawLongBits(x)"),
}

SAME = {
    "Float": "x == y || (Float.isNaN(x) && Float.isNaN(y))",
    "Double": "x == y || (Double.isNaN(x) && Double.isNaN(y))",
}
COMPARE = {
    "Float": "x < y ? -1 : x > y ? 1 : x == y ? 0 : Float.isNaN(x) ? (Float.isNaN(y) ? 0 : 1) : -1",
    "Double": ("x < y ? -1 : x > y ? 1 : x == y ? 0 : Double.isNaN(x) ? (Double.isNaN(y) ? 0 : 1)"
               " : -1"),
}
BOXES = {"Char": "Character", "Short": "Short", "Int": "Integer", "Long": "Long"}

CLASS_TO_STRING = """
  @Override
  public String toString() {
    return getClass().getName() + "[pos=" + position() + " lim=" + limit() + " cap="
        + capacity() + "]";
  }
"""
CHAR_TO_STRING = """
  @Override
  public String toString() {
    int pos = position();
    int lim = limit();
    StringBuilder sb = new StringBuilder(Math.max(0, lim - pos));
    for (int i = pos; i < lim; i++) {
      sb.append(getAt(i));
    }
    return sb.toString();
  }
"""


def template(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return f.read()


def for_kind(text, kind):
    java_type, size, bits, bits_name, bits_box, from_bits, to_bits = KINDS[kind]
    same = SAME.get(kind, "x == y")
    compare = COMPARE.get(kind, BOXES.get(kind, "") + ".compare(x, y)")
    to_bits_raw = to_bits
    return (text.replace("$TOSTRING", "").replace("$FROMBITS", from_bits)
            .replace("$TOBITSRAW", to_bits_raw).replace("$TOBITS", to_bits)
            .replace("$SAME", same).replace("$COMPARE", compare).replace("$BBOX", bits_box)
            .replace("$BN", bits_name).replace("$T", kind).replace("$t", java_type)
            .replace("$S", str(size)).replace("$b", bits))


def buffer_class(kind):
    text = template("Buffer.tpl")
    is_char = kind == "Char"
    text = (text.replace("$IMPORTS\n", "\nimport java.io.IOException;\n" if is_char else "")
            .replace("$IFACES", ", Appendable, CharSequence, Readable" if is_char else "")
            .replace("$STATICS\n", "")
            .replace("$TOSTRING\n", CHAR_TO_STRING if is_char else CLASS_TO_STRING)
            .replace("$CHARS", template("chars.tpl") if is_char else ""))
    if is_char:
        # wrap(CharSequence) follows wrap(char[]); the chars template carries both.
        text = text.replace("$CHARS", "")
    return for_kind(text, kind)


def sources(kind):
    out = {kind + "Buffer.java": buffer_class(kind),
           "Heap%sBuffer.java" % kind: for_kind(template("Heap.tpl").replace("$HEAPCHARS", ""),
                                                kind),
           "Heap%sBufferR.java" % kind: for_kind(template("HeapR.tpl"), kind),
           "ByteBufferAs%sBuffer.java" % kind: for_kind(template("ByteView.tpl"), kind),
           "Direct%sBuffer.java" % kind: for_kind(template("Direct.tpl"), kind)}
    for suffix, desc, big, ro in (("B", "big-endian", "true", "false"),
                                  ("L", "little-endian", "false", "false"),
                                  ("RB", "read-only big-endian", "true", "true"),
                                  ("RL", "read-only little-endian", "false", "true")):
        text = (template("ByteViewKind.tpl").replace("$SUFFIX", suffix).replace("$KIND", desc)
                .replace("$BIG", big).replace("$RO", ro))
        out["ByteBufferAs%sBuffer%s.java" % (kind, suffix)] = for_kind(text, kind)
    for suffix, desc, swap, ro in (("U", "native-order", "false", "false"),
                                   ("S", "byte-swapped", "true", "false"),
                                   ("RU", "read-only native-order", "false", "true"),
                                   ("RS", "read-only byte-swapped", "true", "true")):
        text = (template("DirectKind.tpl").replace("$SUFFIX", suffix).replace("$KIND", desc)
                .replace("$SWAP", swap).replace("$RO", ro))
        out["Direct%sBuffer%s.java" % (kind, suffix)] = for_kind(text, kind)
    return out


def main(argv):
    check = argv[1:] == ["--check"]
    stale = []
    for kind in KINDS:
        for name, text in sources(kind).items():
            path = os.path.join(OUT, name)
            if check:
                try:
                    with open(path, encoding="utf-8") as f:
                        if f.read() != text:
                            stale.append(name)
                except FileNotFoundError:
                    stale.append(name)
            else:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    if stale:
        print("stale generated buffers (run tools/gen/nio-buffers/generate.py): "
              + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
