#!/usr/bin/env python3
"""libqkrn.so and libqjit.so register themselves: the host loads the kernel,
then the compiler, with the descriptors' offsets taken from nm, and must
show the kernel first, the compiler second, the compiler's exporter slot
holding the kernel's handle, and the kernel alone again once the compiler
unloads.

    check_selfregistration.py <host> <libqkrn.so> <libqjit.so>
"""
import subprocess
import sys


def descriptor_offset(library):
    out = subprocess.run(["nm", "--defined-only", library], capture_output=True, text=True,
                         check=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[2] == "VR_ComponentDescriptor":
            return "0x" + fields[0]
    raise SystemExit(f"{library}: no VR_ComponentDescriptor in its symbol table")


def main():
    host, kernel, jit = sys.argv[1:4]
    result = subprocess.run([host, kernel, descriptor_offset(kernel), jit, descriptor_offset(jit)],
                            capture_output=True, text=True)
    print(result.stdout, result.stderr, sep="")
    failures = []
    lines = result.stdout.splitlines()
    registry = [line for line in lines if line.startswith("registry ")]
    if registry != ["registry kernel: libqkrn.so", "registry both: libqkrn.so",
                    "registry both: libqjit.so", "registry after: libqkrn.so"]:
        failures.append(f"registry {registry}")
    if "exporter libqkrn.so" not in lines:
        failures.append("no exporter record for libqkrn.so")
    checks = [line for line in lines if line.endswith(" ok") or line.endswith(" WRONG")]
    if len(checks) != 10 or any(line.endswith(" WRONG") for line in checks):
        failures.append(f"host checks {checks}")
    if result.returncode != 0:
        failures.append(f"exit status {result.returncode}")
    for failure in failures:
        print(f"FAIL {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
