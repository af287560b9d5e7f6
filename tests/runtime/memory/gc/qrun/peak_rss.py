"""Peak memory of qrun with no heap limit. GcUnlimitedChurn allocates about a gigabyte of
short-lived objects while its live data stays tiny, so without -Xmx the heap must still be
collected as it grows. The run's peak resident size (the kernel's figure from wait4, which takes
in the runtime process that qrun waits for) must stay under a fixed bound, and not far above the
same program's under -Xmx64m, measured in the same test (the reference also absorbs what a
sanitizer adds). A third run turns the ratio check off and sets the physical-memory barrier to
the whole machine's memory, so only the low-physical-memory collections bound the heap. Standard
output and status must be java 17's."""
import argparse
import os
import sys
import tempfile

MB = 1024 * 1024
MAIN = "GcUnlimitedChurn"


def measured(argv, directory):
    """Runs argv with stdout to a file and stderr discarded; answers (status, stdout, peak
    resident bytes of it and the descendants it waited for)."""
    path = os.path.join(directory, "stdout")
    pid = os.fork()
    if pid == 0:
        try:
            out = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            null = os.open(os.devnull, os.O_WRONLY)
            os.dup2(out, 1)
            os.dup2(null, 2)
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    with open(path, "rb") as f:
        text = f.read()
    return os.waitstatus_to_exitcode(status), text, usage.ru_maxrss * 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qrun", required=True)
    parser.add_argument("--java", default="")
    parser.add_argument("--classes", required=True)
    parser.add_argument("--iterations", default="1000000")
    parser.add_argument("--bound-mb", type=int, default=256)
    parser.add_argument("--over-reference-mb", type=int, default=64)
    parser.add_argument("--sanitized", action="store_true",
                        help="a sanitizer's own memory makes the fixed bound meaningless")
    args = parser.parse_args()

    program = ["-cp", args.classes, MAIN, args.iterations]
    failures = []
    with tempfile.TemporaryDirectory(prefix="qvm-peak-rss") as directory:
        status, out, peak = measured([args.qrun, *program], directory)
        ref_status, ref_out, ref_peak = measured([args.qrun, "-Xmx64m", *program], directory)
        # A third of the work: without those collections it would take gigabytes.
        short = ["-cp", args.classes, MAIN, str(int(args.iterations) // 3)]
        barrier = os.sysconf("SC_PHYS_PAGES") * os.sysconf("SC_PAGE_SIZE")
        phys_status, phys_out, phys_peak = measured(
            [args.qrun, "-Dvex.gc.ratio=0", f"-Dvex.gc.phys.mem.barrier={barrier}", *short],
            directory)
        expected = short_expected = None
        if args.java:
            java_status, expected, _ = measured([args.java, *program], directory)
            short_status, short_expected, _ = measured([args.java, *short], directory)
            if java_status != 0 or short_status != 0:
                failures.append(f"java exited with status {java_status} or {short_status}")
        print(f"peak resident size: {peak // MB} MB without a heap limit, "
              f"{ref_peak // MB} MB with -Xmx64m, {phys_peak // MB} MB collected for low "
              f"physical memory only")
        if status != 0 or ref_status != 0 or phys_status != 0:
            failures.append(f"qrun exited with status {status} ({ref_status} with -Xmx64m, "
                            f"{phys_status} for low physical memory)")
        for name, text, want in (("without a heap limit", out, expected),
                                 ("with -Xmx64m", ref_out, expected),
                                 ("for low physical memory", phys_out, short_expected)):
            if want is not None and text != want:
                failures.append(f"output {name} {text!r} differs from java's {want!r}")
        if not args.sanitized and phys_peak > args.bound_mb * MB:
            failures.append(f"peak {phys_peak // MB} MB collected for low physical memory "
                            f"passes the bound of {args.bound_mb} MB")
        if phys_peak > ref_peak + args.over_reference_mb * MB:
            failures.append(f"peak {phys_peak // MB} MB collected for low physical memory is "
                            f"more than {args.over_reference_mb} MB above the -Xmx64m run's "
                            f"{ref_peak // MB} MB")
        if not args.sanitized and peak > args.bound_mb * MB:
            failures.append(f"peak {peak // MB} MB passes the bound of {args.bound_mb} MB")
        if peak > ref_peak + args.over_reference_mb * MB:
            failures.append(f"peak {peak // MB} MB is more than {args.over_reference_mb} MB "
                            f"above the -Xmx64m run's {ref_peak // MB} MB")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
