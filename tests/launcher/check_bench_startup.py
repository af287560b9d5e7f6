#!/usr/bin/env python3
"""tools/bench_startup over one round of each program: it runs both, prints
both medians, both ratios with their targets and qrun's compiler totals, and
ends with 0 (targets met) or 1 (missed), never 2 (a run failed)."""
import re
import shutil
import subprocess
import sys

tool, qrun, classes = sys.argv[1:4]
# java is the reference the tool measures against, installed with the other
# oracles (tools/install-deps): without it the check fails.
if shutil.which("java") is None:
    print("FAIL no java on PATH (tools/install-deps installs it)")
    sys.exit(1)
result = subprocess.run([sys.executable, tool, "--qrun", qrun, "--classes", classes,
                         "--warmups", "0", "--runs", "1"], capture_output=True, text=True)
out = result.stdout
checks = [
    (result.returncode in (0, 1), f"status {result.returncode}: {result.stderr!r}"),
    (re.search(r"^  qrun  median +[\d.]+ ms .*peak RSS median +[\d.]+ MiB$", out, re.M),
     "qrun's line"),
    (re.search(r"^  java  median +[\d.]+ ms .*peak RSS median +[\d.]+ MiB$", out, re.M),
     "java's line"),
    (re.search(r"^  qrun/java time: [\d.]+ \(target at most 0.2\) (met|MISSED)$", out, re.M),
     "the time ratio"),
    (re.search(r"^  qrun/java peak RSS: [\d.]+ \(target at most 0.5\) (met|MISSED)$", out, re.M),
     "the RSS ratio"),
    (re.search(r"^  qrun compiled [1-9]\d* classes in \d+ ms$", out, re.M), "compiler totals"),
    ((result.returncode == 1) == ("MISSED" in out), "the status follows the targets"),
]
failed = [what for ok, what in checks if not ok]
for what in failed:
    print("FAIL", what)
print(out)
sys.exit(1 if failed else 0)
