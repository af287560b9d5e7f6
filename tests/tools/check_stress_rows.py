#!/usr/bin/env python3
"""tools/stress stays runnable: every row names a test program of the build tree, its
filter selects cases of that program, its variable is one the program reads, and --list
prints every row with its full-scale setting.

check_stress_rows.py <source dir> <build dir>
"""
import os
import runpy
import subprocess
import sys

source, build = sys.argv[1:3]
tool = os.path.join(source, "tools", "stress")
rows = runpy.run_path(tool)["ROWS"]
failures = []
checks = 0


def check(condition, what):
    global checks
    checks += 1
    if not condition:
        failures.append(what)
        print("FAIL " + what)


for name, program, environment, selected, _ in rows:
    path = os.path.join(build, "bin", program)
    if not os.access(path, os.X_OK):
        check(False, f"{name}: no program {path}")
        continue
    listing = subprocess.run([path, "--gtest_list_tests"] +
                             (["--gtest_filter=" + selected] if selected else []),
                             capture_output=True, text=True, timeout=120).stdout
    cases = [line for line in listing.splitlines() if line.startswith("  ")]
    expected = len(selected.split(":")) if selected else 1
    check(len(cases) >= expected, f"{name}: the filter selects {len(cases)} case(s)")
    # The variable is read by the program's own code (its name is in the binary).
    with open(path, "rb") as f:
        image = f.read()
    for variable in environment:
        check(variable.encode() in image, f"{name}: {program} never reads {variable}")

listed = subprocess.run([sys.executable, tool, "--list", "--build", build],
                        capture_output=True, text=True, timeout=60)
check(listed.returncode == 0, f"--list: status {listed.returncode}")
for name, _, environment, _, _ in rows:
    for variable, value in environment.items():
        check(f"{name}: " in listed.stdout and f"{variable}={value}" in listed.stdout,
              f"--list does not show {name} with {variable}={value}")
refused = subprocess.run([sys.executable, tool, "--only", "no-such-row", "--build", build],
                         capture_output=True, text=True, timeout=60)
check(refused.returncode == 2 and "no row no-such-row" in refused.stderr,
      f"--only with an unknown row: status {refused.returncode}")

print(f"{checks - len(failures)} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
