"""Programs whose classes the compiler's descriptor writer once got wrong, each run on qrun
against java 17 (tools/javarun_compare's table):
- Constants reads by getstatic the statics of a class and of an interface that were recompiled
  alone as constants (a ConstantValue of every primitive kind and a String), beside statics
  that <clinit> sets."""

CASES = [
    {"name": "recompiled-constants", "main": "shapes.Constants"},
]
