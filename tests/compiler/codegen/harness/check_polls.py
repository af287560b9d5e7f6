#!/usr/bin/env python3
"""Runs endless compiled loops with the poll page protected: an empty loop
(a branch to itself), a backward loop and a switch loop must each fault at
their poll within 10 ms of being entered."""
import re
import subprocess
import sys

cg_run, classes = sys.argv[1], sys.argv[2]
for call in (["forever"], ["backward", "3"], ["switching", "5"]):
    r = subprocess.run([cg_run, classes, "cg.Spin", "--poll"] + call, capture_output=True,
                       text=True, timeout=60)
    m = re.fullmatch(r"poll after (\d+) us\n", r.stdout)
    if r.returncode != 0 or m is None:
        sys.exit("%s: status %d, %r %r" % (call[0], r.returncode, r.stdout, r.stderr))
    if int(m.group(1)) >= 10000:
        sys.exit("%s: poll only after %s us" % (call[0], m.group(1)))
    print(call[0], r.stdout.strip())
