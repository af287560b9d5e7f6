"""Class initialisation run by qrun against java 17 (tools/javarun_compare's table): the
generated scenario program (InitScenarioData.h, main class Gen) and the main class's own
static initialiser (java/InitSelf.java, java/InitSelfFails.java), with eight other threads
waiting for it, one of them interrupted (java/InitWaitInterrupted.java), and with four waiting
for it to fail (java/InitWaitFails.java)."""

CASES = [
    {"name": "init-scenarios", "main": "Gen"},
    {"name": "init-self", "main": "InitSelf"},
    {"name": "init-self-fails", "main": "InitSelfFails", "status": 1},
    {"name": "init-wait-interrupted", "main": "InitWaitInterrupted"},
    {"name": "init-wait-fails", "main": "InitWaitFails", "status": 1},
]
