#!/usr/bin/env python3
"""The loader through components built with the kit: each case is one
component that the host loads after the real kernel (and the exporters it
needs); its whole standard output, standard error and exit status are
compared with what is expected. A component the loader refuses prints its
link error, stays unregistered, and the process goes on.

    check_kitloader.py <host> <libqkrn.so> <components dir> <on-path dir>
"""
import os
import shutil
import subprocess
import sys
import tempfile

failures = []


def run(host, steps, env=None):
    result = subprocess.run([host, *steps], capture_output=True, text=True,
                            env=env if env is not None else {"PATH": "/usr/bin:/bin"})
    return result.returncode, result.stdout, result.stderr


def expect(name, got, want):
    if got != want:
        failures.append(name)
        print(f"FAIL {name}\n  got  {got!r}\n  want {want!r}")


def main():
    host, kernel, components, path_dir = sys.argv[1:5]

    def comp(name):
        return os.path.join(components, f"lib{name}.so")

    exporter = comp("kbx")
    failed = lambda case, detail: f"Failed to load {comp('kc_' + case)}: {detail}\n"
    incompatible = lambda case, detail: failed(case, f"incompatible with libkbx.so: {detail}")
    profiles = lambda case, own: (
        f"Error: application components are binary incompatible:\n\n\"{comp('kc_' + case)}\" is "
        f"created using\nVEX profile: [{own}];\n\n\"{kernel}\" is created using\nVEX profile: "
        "[1.8.0_91].\n\nHOW TO FIX: run VEX Setup to activate an appropriate VEX profile and then "
        "recompile the application.\n\n")
    broken = comp("kbroken")
    _, broken_text, _ = run(host, ["dlerror", broken])
    broken_text = broken_text.splitlines()[0][len("dlerror "):]

    # (case, exporters loaded first, registered, standard error)
    cases = [
        ("only-end", [], 1, ""),
        ("stamp-zero", [exporter], 1, ""),
        ("no-jidata", [], 1, ""),
        ("bad-import-magic", [exporter], 0,
         failed("bad_import_magic", "invalid import section (magic 504d494b)")),
        ("tag-7", [exporter], 0, failed("tag_7", "unknown import tag 7")),
        ("no-end", [exporter], 0,
         failed("no_end", "invalid import section (record at offset 40 exceeds the section)")),
        ("not-registered", [comp("kplain")], 0,
         failed("not_registered", "imported component libkplain.so links to another runtime")),
        ("no-jedata", [comp("kbx_nojedata")], 0, failed("no_jedata", "export section not found")),
        ("bad-export-magic", [comp("kbx_badmagic")], 0,
         failed("bad_export_magic", "invalid export section (magic 5158454a)")),
        ("stamps-differ", [exporter], 0, failed("stamps_differ", "inconsistency with libkbx.so")),
        ("redirection-miss", [], 0,
         failed("redirection_miss", "no DLL redirection for libkmissing.so in config section")),
        ("not-on-path", [], 0,
         f"Unable to find libknowhere.so (referenced from {comp('kc_not_on_path')})\n\nIf you "
         "port compiled executables to other machines, please, use the Crateman II\ndeployment "
         "utility (see VEX User's Guide, \"Deployment Automation\" for details).\n\n"),
        ("fails-to-load", [], 0,
         f"Unable to load {broken} (referenced from {comp('kc_fails_to_load')})\nThe reason: "
         f"{broken_text}\n\n"),
        ("hash-miss", [exporter], 0, incompatible("hash_miss", "unable to find no.Such")),
        ("wrong-name", [exporter], 0, incompatible("wrong_name", "unable to find Ab")),
        ("element-count", [exporter], 0,
         incompatible("element_count", "unable to find 3 element of p.A")),
        ("descriptor-4", [], 0, failed("descriptor_4", "its startup is inconsistent with runtime")),
        *[(c, [], 0, failed(c.replace("-", "_"), "inconsistency of RT method tables"))
          for c in ("entries-421", "entries-423", "copied-149", "copied-147")],
        ("linker-6", [], 0,
         failed("linker_6", "incorrect linker generated data version (expected 7, found 6)")),
        ("minor-1", [], 0, failed("minor_1", "incompatible VEX version")),
        ("java-7080", [], 0, failed("java_7080", "incompatible VEX profile")),
        ("compat-other", [], 0, profiles("compat_other", "1.8.0_92")),
        ("compat-absent", [], 0, profiles("compat_absent", "")),
        ("no-text", [], 0, failed("no_text", "unable to find code section")),
    ]
    for case, first, registered, err in cases:
        name = case.replace("-", "_")
        steps = ["open", kernel]
        out = "open libqkrn.so\n"
        for library in first:
            steps += ["open", library]
            out += f"open {os.path.basename(library)}" + (
                "\n" if "kplain" in library else " registered 1\n")
        steps += ["open", comp("kc_" + name)]
        out += f"open libkc_{name}.so registered {registered}\ncontinued\n"
        code, got_out, got_err = run(host, steps)
        expect(case, (code, got_out, got_err), (0, out, err))

    # Bound: every slot holds the exporter's element, 0 where its RVA is 0;
    # a class asking for no element is not looked up.
    code, out, err = run(host, ["open", kernel, "open", exporter, "open", comp("kc_bound"),
                                "slots", comp("kc_bound")])
    expect("bound", (code, out, err), (0, (
        "open libqkrn.so\nopen libkbx.so registered 1\nopen libkc_bound.so registered 1\n"
        "exporter libkbx.so handle ok\nslot p.A[0] public_kbx_p_A_0\nslot p.A[1] 0\n"
        "slot p.A[2] public_kbx_p_A_2\nslot BB[1] public_kbx_BB_1\nslot BB[0] public_kbx_BB_0\n"
        "slot Aa[0] public_kbx_Aa_0\nimport table ok\ncontinued\n"), ""))

    # RuntimeKind "TURBO" ends the process.
    code, out, err = run(host, ["open", kernel, "open", comp("kc_turbo")])
    expect("turbo", (code, out, "Unable to set hardwired runtime kind" in err.splitlines()),
           (9, "open libqkrn.so\n", True))

    # Unloading an importer unregisters it through slot 134, which releases
    # the reference its binding took on the exporter.
    code, out, err = run(host, ["open", kernel, "open", exporter, "open", comp("kc_stamp_zero"),
                                "close", exporter, "loaded", exporter,
                                "close", comp("kc_stamp_zero"), "loaded", comp("kc_stamp_zero"),
                                "loaded", exporter])
    expect("unregistering releases the exporter", (code, out, err), (0, (
        "open libqkrn.so\nopen libkbx.so registered 1\nopen libkc_stamp_zero.so registered 1\n"
        "close libkbx.so 0\nloaded libkbx.so 1\nclose libkc_stamp_zero.so 0\n"
        "loaded libkc_stamp_zero.so 0\nloaded libkbx.so 0\ncontinued\n"), ""))

    check_replaced_exporter(host, kernel, exporter, comp("kc_bound"))
    check_search_path(host, kernel, comp("kc_on_path"), os.path.join(path_dir, "libkbpath.so"))
    print("FAILED" if failures else "passed")
    return 1 if failures else 0


def check_replaced_exporter(host, kernel, exporter, importer):
    """An exporter whose file is replaced (another file renamed over it)
    after it registered: binding to it is the fatal reload error, exit 9.
    The same steps without the replacement bind."""
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "libkbx.so")
        shutil.copy(exporter, copy)
        head = "open libqkrn.so\nopen libkbx.so registered 1\n"
        code, out, err = run(host, ["open", kernel, "open", copy, "open", importer])
        expect("exporter kept", (code, out, err),
               (0, head + f"open {os.path.basename(importer)} registered 1\ncontinued\n", ""))
        code, out, err = run(host, ["open", kernel, "open", copy, "replace", exporter, copy,
                                    "open", importer])
        expect("exporter replaced", (code, out, err), (9, head + "replace libkbx.so 1\n", (
            "\nVEX RUNTIME HAS DETECTED UNRECOVERABLE ERROR: runtime error\n"
            f"Reloading of libkbx.so ({copy}) component results in different handle\n"
            "Please, report this error to the support service of the Java runtime.\n"
            "Extra information about error is saved in the \"<stderr>\" file.\n\n")))


def check_search_path(host, kernel, importer, on_path):
    """An exporter not yet loaded is looked for in the kernel's directory,
    then the executable's, then PATH: copies of the kernel, the host and the
    exporter in three directories, removed one at a time."""
    with tempfile.TemporaryDirectory() as scratch:
        dirs = {d: os.path.join(scratch, d) for d in ("kernel", "exe", "path")}
        for d in dirs.values():
            os.mkdir(d)
        own_kernel = os.path.join(dirs["kernel"], "libqkrn.so")
        own_host = os.path.join(dirs["exe"], "host")
        shutil.copy(kernel, own_kernel)
        shutil.copy(host, own_host)
        for d in dirs.values():
            shutil.copy(on_path, d)
        for where in ("kernel", "exe", "path", None):
            env = {"PATH": dirs["path"] + ":/usr/bin:/bin"}
            code, out, err = run(own_host, ["open", own_kernel, "open", importer,
                                            "origin", "libkbpath.so"], env)
            if where is None:
                expect("search path: nowhere", (code, out.splitlines()[1]),
                       (0, f"open {os.path.basename(importer)} registered 0"))
                continue
            found = os.path.join(dirs[where], "libkbpath.so")
            expect(f"search path: {where}", (code, out, err),
                   (0, f"open libqkrn.so\nopen {os.path.basename(importer)} registered 1\n"
                       f"origin libkbpath.so {found}\ncontinued\n", ""))
            os.remove(found)


if __name__ == "__main__":
    sys.exit(main())
