#!/usr/bin/env python3
"""Checks the harness's register check on a callee that changes every
preserved register, then runs endless compiled loops with the poll page
protected: an empty loop (a branch to itself), a backward loop and a switch
loop must each fault at their poll within 10 ms of being entered."""
import re
import subprocess
import sys

cg_run, classes = sys.argv[1], sys.argv[2]
# The trampoline's register check itself: a callee changing every preserved
# register is seen to change each of them.
r = subprocess.run([cg_run, "--selftest"], capture_output=True, text=True, timeout=60)
if r.returncode != 0 or r.stdout != "clobbered 0xffff\n":
    sys.exit("self-test: status %d, %r %r" % (r.returncode, r.stdout, r.stderr))
for call in (["forever"], ["backward", "3"], ["switching", "5"]):
    r = subprocess.run([cg_run, classes, "cg.Spin", "--poll"] + call, capture_output=True,
                       text=True, timeout=60)
    m = re.fullmatch(r"poll after (\d+) us\n", r.stdout)
    if r.returncode != 0 or m is None:
        sys.exit("%s: status %d, %r %r" % (call[0], r.returncode, r.stdout, r.stderr))
    if int(m.group(1)) >= 10000:
        sys.exit("%s: poll only after %s us" % (call[0], m.group(1)))
    print(call[0], r.stdout.strip())
