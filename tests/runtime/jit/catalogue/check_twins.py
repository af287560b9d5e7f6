#!/usr/bin/env python3
"""objdump's disassembly of every production thunk (in the kernel library)
and of its twin (in the harness executable) must be the same instructions,
but for the call of the body, which the twin makes to the probe, and the
jump that throws, which the twin makes to the harness's catcher.

    check_twins.py <objdump> <kernel library> <harness executable> <thunk list .inc>
"""
import re
import subprocess
import sys

ROW = re.compile(r"^QVM_THUNK\((\w+),")
TARGET = re.compile(r"<([^>+]+)(\+0x[0-9a-f]+)?>")


def instructions(objdump, binary, symbol):
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", "-M", "intel",
                          f"--disassemble={symbol}", binary],
                         capture_output=True, text=True, check=True).stdout
    body = []
    inside = False
    for line in out.splitlines():
        if line.endswith(f"<{symbol}>:"):
            inside = True
            continue
        if not inside:
            continue
        if not line.strip():
            if body:
                break
            continue
        parts = line.split("\t", 1)
        if len(parts) < 2:
            continue
        text = " ".join(parts[1].split("#")[0].split())
        target = TARGET.search(parts[1])
        mnemonic = text.split(" ", 1)[0]
        if mnemonic in ("call", "jmp") or mnemonic.startswith("j"):
            if target is not None:
                name, offset = target.group(1).replace("@plt", ""), target.group(2)
                if name in ("ExceptionHandling_throw0", "qvm_twin_throw0"):
                    name = "<throw>"
                if name == symbol:
                    text = f"{mnemonic} +{offset or '0x0'}"
                elif mnemonic == "call" and name != "qkrn_thunkExecEnv":
                    text = "call <body>"
                else:
                    text = f"{mnemonic} {name}"
        body.append(text)
    return body


def main():
    objdump, kernel, harness, listing = sys.argv[1:5]
    names = []
    with open(listing, encoding="utf-8") as f:
        for line in f:
            m = ROW.match(line)
            if m:
                names.append(m.group(1))
    failures = 0
    for name in names:
        production = instructions(objdump, kernel, f"qvm_thunk_{name}")
        twin = instructions(objdump, harness, f"qvm_twin_{name}")
        calls = sum(1 for line in production if line == "call <body>")
        if not production or production != twin or calls != 1:
            failures += 1
            print(f"FAIL {name}: {len(production)} and {len(twin)} instructions, "
                  f"{calls} body calls")
            for a, b in zip(production, twin):
                if a != b:
                    print(f"  {a!r} != {b!r}")
                    break
        else:
            print(f"ok   {name} ({len(production)} instructions)")
    if not names:
        print("no thunks listed")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
