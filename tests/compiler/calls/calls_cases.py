"""The call tables of the linked-mode corpus (corpus/*.calls) made by javac-built drivers
(calls_driver.py) that take the whole per-class road under qrun: each class compiled by the
run-time compiler's driver and back end and placed by the kernel, against java 17
(tools/javarun_compare's table). OneClass (java/single) is a program of one application class
over the same paths (objects, fields, arrays of every kind and up to 255 dimensions, type tests
and casts against the class library's classes and interfaces and against arrays, locks,
exceptions, literals), one case per part and one with them all. Its failures include an array
of Integer.MAX_VALUE longs, which must raise OutOfMemoryError on both runs: without a heap limit
the kernel's heap may grow to its largest region and the array would take 16 GB, so both run
under -Xmx256m."""

# A heap limit for the OneClass cases (see above).
HEAP = ["-Xmx256m"]

CASES = [
    {"name": "linked-calls", "main": "cg.LinkedCalls"},
    {"name": "objects-calls", "main": "cg.ObjectsCalls"},
    {"name": "init-calls", "main": "cg.InitCalls"},
    {"name": "one-class", "main": "OneClass", "options": HEAP},
    {"name": "one-class-fields", "main": "OneClass", "args": ["fields"], "options": HEAP},
    {"name": "one-class-arrays", "main": "OneClass", "args": ["arrays"], "options": HEAP},
    {"name": "one-class-failures", "main": "OneClass", "args": ["failures"], "options": HEAP},
    {"name": "one-class-types", "main": "OneClass", "args": ["types"], "options": HEAP},
    {"name": "one-class-casts", "main": "OneClass", "args": ["casts"], "options": HEAP},
    {"name": "one-class-calls", "main": "OneClass", "args": ["calls"], "options": HEAP},
]
