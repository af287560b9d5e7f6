#!/usr/bin/env python3
"""The reference checks of incoming arguments: cg_run with
--enrichment-checks runs cg.Refs.orElse with a null and an odd reference as
without the checks, and a non-zero even word ends the run in VR_FatalError
with the method's "Invalid reference in" text; without the checks the same
word passes.

    check_enrichment.py <cg_run> <classdir>"""
import subprocess
import sys


def run(cg_run, classes, options, args):
    command = [cg_run, classes, "cg.Refs"] + options + ["orElse"] + args.split()
    return subprocess.run(command, capture_output=True, text=True)


def main():
    cg_run, classes = sys.argv[1:3]
    checks = ["--enrichment-checks"]
    failures = []
    for options, args, expected in ((checks, "0 5", "orElse(0,5) = 5"),
                                    (checks, "17 5", "orElse(17,5) = 6"),
                                    ([], "16 5", "orElse(16,5) = 6")):
        result = run(cg_run, classes, options, args)
        if result.returncode != 0 or result.stdout.strip() != expected:
            failures.append("%s %s: (%d) %s%s" % (options, args, result.returncode,
                                                   result.stdout, result.stderr))
    bad = run(cg_run, classes, checks, "16 5")
    fatal = "cg_run: VR_FatalError: Invalid reference in cg/Refs.orElse"
    if bad.returncode != 2 or bad.stdout != "" or bad.stderr.strip() != fatal:
        failures.append("bad reference: (%d) %s%s" % (bad.returncode, bad.stdout, bad.stderr))
    if failures:
        sys.exit("\n".join(failures))
    print("null and odd references pass the checks; an even word ends in VR_FatalError")


main()
