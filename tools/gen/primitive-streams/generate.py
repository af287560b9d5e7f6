#!/usr/bin/env python3
"""Writes java.util.stream's IntStream, LongStream, DoubleStream and their pipelines from the
templates beside this script. The three element kinds share one text; $P, $p and $B stand for
the kind's name (Int), its Java type (int) and its box (Integer), $T for a conversion's target
kind. With --check, compares instead of writing and fails on a difference.

    tools/gen/primitive-streams/generate.py [--check]
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "..", "classlib", "src", "java", "util", "stream")
KINDS = {"Int": ("int", "Integer"), "Long": ("long", "Long"), "Double": ("double", "Double")}
CONVERSIONS = {"Int": ["Long", "Double"], "Long": ["Int", "Double"], "Double": ["Int", "Long"]}
WIDENINGS = {"Int": ["Long", "Double"], "Long": ["Double"], "Double": []}


def template(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return f.read()


def for_target(text, target):
    return text.replace("$T", target).replace("$t", KINDS[target][0])


def for_kind(text, kind):
    java_type, box = KINDS[kind]
    return (text.replace("$PTo", kind + "To").replace("$P", kind).replace("$p", java_type)
            .replace("$B", box).replace("$s", java_type))


def sources(kind):
    conv, wide = CONVERSIONS[kind], WIDENINGS[kind]
    decls = ("".join(for_target(template("conv_decl.tpl"), t) for t in conv)
             + "".join(for_target(template("as_decl.tpl"), t) for t in wide))
    impls = ("".join(for_target(template("conv_impl.tpl"), t) for t in conv)
             + "".join(for_target(template("as_impl.tpl"), t) for t in wide))
    imports = "".join("import java.util.function.%sTo%sFunction;\n" % (kind, t) for t in conv)
    ranges = template("range.tpl") if kind != "Double" else ""
    stream = (template("Stream.tpl").replace("$CONV_DECLS", decls).replace("$RANGE", ranges)
              .replace("$IMPORTS\n", imports))
    pipeline = (template("Pipeline.tpl").replace("$CONV_IMPLS", impls)
                .replace("$IMPORTS\n", imports))
    return {kind + "Stream.java": for_kind(stream, kind),
            kind + "Pipeline.java": for_kind(pipeline, kind)}


def main(argv):
    check = argv[1:] == ["--check"]
    stale = []
    for kind in KINDS:
        for name, text in sources(kind).items():
            path = os.path.join(OUT, name)
            if check:
                with open(path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(name)
            else:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
    if stale:
        print("out of date with tools/gen/primitive-streams (run generate.py): "
              + ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
