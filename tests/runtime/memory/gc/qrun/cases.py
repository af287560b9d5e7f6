# Collector programs of one class each, run on java 17 and on qrun by tools/javarun_compare;
# standard output and exit status must be the same.
HEAP = "-Xmx16m"
DIAGNOSTICS = ("the collector's trace and heap checker may write to standard error; standard "
               "output and status must be java's")

CASES = [
    {"name": "churn", "main": "GcChurn", "options": [HEAP]},
    {"name": "weak-refs", "main": "GcWeakRefs", "options": [HEAP]},
    {"name": "memory-usages", "main": "MemoryUsages"},
    # A dead object's address left in the compiled caller's scratch register, which its callees
    # save in their frames, keeps nothing alive.
    {"name": "dead-register", "main": "GcDeadRegister", "options": [HEAP]},
]
for _name, _main in (("churn", "GcChurn"), ("weak-refs", "GcWeakRefs")):
    for _option in ("vex.gc.trace", "vex.gc.heap.check"):
        CASES.append({"name": f"{_name}-{_option.rsplit('.', 1)[-1]}", "main": _main,
                      "options": [HEAP, f"-D{_option}=true"], "stderr": "ignore",
                      "why": DIAGNOSTICS})
