"""Programs whose classes the compiler's descriptor writer or call lowering once got wrong, each
run on qrun against java 17 (tools/javarun_compare's table):
- Constants reads by getstatic the statics of a class and of an interface that were recompiled
  alone as constants (a ConstantValue of every primitive kind and a String), beside statics
  that <clinit> sets;
- the Runnable* and Comparable* programs were compiled against stand-ins of those interfaces that
  redeclare methods of Object, so they call them by invokeinterface and the calls resolve to
  Object's methods (hashCode, equals, toString, the final getClass); a class with one such call
  failed whole, so each shape is a program of its own;
- Deep has classes seven to nine levels deep, whose ancestors past the sixth the kernel reads
  and patches as 8-byte words (misaligned words abort the asan preset's qrun)."""

CASES = [
    {"name": "recompiled-constants", "main": "shapes.Constants"},
    {"name": "interface-call-hashCode", "main": "shapes.RunnableHashCode"},
    {"name": "interface-call-equals", "main": "shapes.RunnableEquals"},
    {"name": "interface-call-toString", "main": "shapes.RunnableToString"},
    {"name": "interface-call-getClass", "main": "shapes.RunnableGetClass"},
    {"name": "interface-calls-of-comparable", "main": "shapes.ComparableMethods"},
    {"name": "deep-classes", "main": "shapes.Deep"},
]
